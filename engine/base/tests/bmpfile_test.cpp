// The BMP header and pixel readers on real files: every depth they decode, the colour table,
// padding, and damaged headers whose sizes do not fit the file.
#include "base/bmpfile.h"
#include "lefields.h"
#include "model/engine.h"
#include "model/tests/enginetest_support.h"
#include "qvtest.h"

#include "vendra.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// A bitmap laid out field by field; rows are file rows (bottom row first) without padding.
struct BmpLayout {
    // The defaults give one 24-bit pixel without a colour table, so a test sets just the fields it
    // is about. Nothing ties the fields together: colorsUsed may disagree with the palette stored,
    // which several tests need.
    int32_t width = 1;
    int32_t height = 1;
    uint16_t bits = 24;
    uint32_t compression = 0;
    uint32_t colorsUsed = 0;
    // Space beyond the 40 bytes written field by field is filled with zeros.
    uint32_t infoSize = 40;
    std::vector<std::array<uint8_t, 4>> palette; // blue, green, red, reserved
    std::vector<std::vector<uint8_t>> rows;
};

using qvtest::put16;
using qvtest::put32;

// Multi-byte fields are little-endian. The layout is 14 bytes of file header, infoSize bytes of
// information header, the colour table, then the rows.
std::vector<uint8_t> buildBmp(const BmpLayout& s) {
    std::vector<uint8_t> out = {'B', 'M'};
    const uint32_t tableBytes = uint32_t(s.palette.size() * 4);
    put32(out, 0); // file size, not used by the readers
    put32(out, 0);
    // Offset of the first row: 16 colours give 14 + 40 + 64 = 118.
    put32(out, 14 + s.infoSize + tableBytes);
    put32(out, s.infoSize);
    put32(out, uint32_t(s.width));
    put32(out, uint32_t(s.height));
    put16(out, 1);
    put16(out, s.bits);
    put32(out, s.compression);
    put32(out, 0);
    put32(out, 2835);
    put32(out, 2835);
    put32(out, s.colorsUsed);
    put32(out, 0);
    while (out.size() < 14 + s.infoSize)
        out.push_back(0);
    for (const auto& entry : s.palette)
        out.insert(out.end(), entry.begin(), entry.end());
    for (const auto& row : s.rows) {
        out.insert(out.end(), row.begin(), row.end());
        // Rows are filled up to a multiple of four, so 9 bytes get 3 more. 0xEE is not zero, so
        // padding taken for pixels changes the picture.
        std::size_t padded = row.size();
        while (padded % 4 != 0) {
            out.push_back(0xEE);
            ++padded;
        }
    }
    return out;
}

// An open file holding the bytes, closed at the end of the test.
class BmpFile {
public:
    // If the file cannot be opened, file_ stays null and the destructor leaves it alone. The
    // destructor body closes the handle before dir_ is destroyed, as members go after the body.
    explicit BmpFile(const std::vector<uint8_t>& bytes) {
        qvtest::writeFile(dir_.file("image.bmp"), bytes);
        file_ = std::fopen(dir_.file("image.bmp").c_str(), "rb");
    }
    ~BmpFile() {
        if (file_)
            std::fclose(file_);
    }
    FILE* get() const { return file_; }

private:
    qvtest::TempDir dir_;
    FILE* file_ = nullptr;
};

// The outputs start at -1, so a reader that clears them to 0 can be told from one that never
// touched them.
struct Header {
    int16_t width = -1, height = -1, bits = -1;
    int32_t palette = -1, compression = -1;
    int32_t result = 0;
};

Header readHeader(const std::vector<uint8_t>& bytes) {
    BmpFile file(bytes);
    Header h;
    h.result =
        Qvi_GetBmpHeader(file.get(), &h.width, &h.height, &h.bits, &h.palette, &h.compression);
    return h;
}

struct Pixels {
    int32_t result = 0;
    int16_t width = -1, height = -1;
    std::vector<uint8_t> rgba;
};

// capacity is the size of the output buffer in bytes and must be at least width * height * 4. The
// 0x55 filling shows afterwards whether anything was written.
Pixels readPixels(const std::vector<uint8_t>& bytes, std::size_t capacity) {
    BmpFile file(bytes);
    Pixels p;
    p.rgba.assign(capacity, 0x55);
    p.result = Qvi_GetBmpData(file.get(), &p.width, &p.height, p.rgba.data());
    return p;
}

// Expected output: each pixel given as red, green, blue is followed by alpha 255.
std::vector<uint8_t> rgba(std::initializer_list<std::array<uint8_t, 3>> pixels) {
    std::vector<uint8_t> out;
    for (const auto& p : pixels)
        out.insert(out.end(), {p[0], p[1], p[2], 255});
    return out;
}

// The three channels differ in spite of the name, so a swapped order is noticed. Values wrap at
// 256: entry 255 is stored as blue 253, green 254, red 255.
std::vector<std::array<uint8_t, 4>> greyPalette(int n) {
    std::vector<std::array<uint8_t, 4>> palette;
    for (int i = 0; i < n; ++i)
        palette.push_back({uint8_t(i * 3), uint8_t(i * 2), uint8_t(i), 0});
    return palette;
}

} // namespace

TEST(BmpHeader, ReadsTheFieldsAndLeavesTheFileAtTheColourTable) {
    BmpLayout s;
    s.width = 3;
    s.height = 2;
    s.bits = 8;
    s.colorsUsed = 16;
    s.palette = greyPalette(16);
    s.rows = {{0, 1, 2}, {3, 4, 5}};
    BmpFile file(buildBmp(s));
    int16_t w = 0, h = 0, bits = 0;
    int32_t palette = 0, compression = -1;
    ASSERT_EQ(Qvi_GetBmpHeader(file.get(), &w, &h, &bits, &palette, &compression), 0);
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 2);
    EXPECT_EQ(bits, 8);
    EXPECT_EQ(palette, 16);
    EXPECT_EQ(compression, 0);
    // The position is part of the contract: right behind both headers, at byte 54, where the
    // colour table starts.
    EXPECT_EQ(std::ftell(file.get()), 14 + 40);
    EXPECT_EQ(engineLastError(), 0);
}

TEST(BmpHeader, PaletteSizeFollowsColoursUsedAndDepth) {
    struct Case {
        uint16_t bits;
        uint32_t used;
        int32_t palette;
    };
    // A colours-used field above what the depth can index is capped at 2 to the depth.
    const Case cases[] = {{8, 16, 16}, {8, 0, 256},   {4, 0, 16},  {1, 0, 2}, {24, 0, 0},
                          {24, 7, 0},  {8, 300, 256}, {4, 20, 16}, {1, 5, 2}};
    for (const Case& c : cases) {
        BmpLayout s;
        s.bits = c.bits;
        s.colorsUsed = c.used;
        // The table is really stored at the length the header claims, because a claim longer than
        // the file is refused. A count of 0 stands for the full table, such as 256 entries at 8
        // bits. The 24-bit case with 7 stores 7 entries and still reports a palette of 0.
        const int entries = c.bits <= 8 ? (c.used ? int(c.used) : 1 << c.bits) : int(c.used);
        s.palette = greyPalette(entries);
        s.rows = {std::vector<uint8_t>(4, 0)};
        const Header h = readHeader(buildBmp(s));
        EXPECT_EQ(h.result, 0) << c.bits << " " << c.used;
        EXPECT_EQ(h.palette, c.palette) << c.bits << " " << c.used;
    }
}

TEST(BmpHeader, RefusesWhatIsNoBitmapOrDoesNotFitTheFile) {
    enginetest::BoxRecorder boxes;
    BmpLayout good;
    good.rows = {{1, 2, 3}};
    const std::vector<uint8_t> bmp = buildBmp(good);

    // Gives a copy of the valid file with one 32-bit field overwritten. Offset 14 is the
    // information header's size, 18 the width and 22 the height.
    auto with = [&](std::size_t at, uint32_t value) {
        std::vector<uint8_t> bytes = bmp;
        qvtest::store32(bytes, at, value);
        return bytes;
    };
    std::vector<uint8_t> ba = bmp;
    ba[1] = 'A';
    std::vector<uint8_t> xm = bmp;
    xm[0] = 'X';
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int32_t code;
    };
    // Three codes are told apart: -2200 for a signature or header kind that is not accepted, -12
    // for data that ends too early, and -2203 for sizes outside 1 to 32767. Sizes are handed out
    // as int16_t, so 32768 is the first height that no longer fits.
    const std::vector<Case> cases = {
        {"BA", ba, -2200},
        {"XM", xm, -2200},
        {"empty file", {}, -12},
        {"cut in the information header", std::vector<uint8_t>(bmp.begin(), bmp.begin() + 30), -12},
        {"header size past the end", with(14, 4000), -12},
        {"OS/2 header", with(14, 12), -2200},
        {"width 0", with(18, 0), -2203},
        {"negative height (top-down)", with(22, uint32_t(-2)), -2203},
        {"width above 32767", with(18, 40000), -2203},
        {"height above 32767", with(22, 32768), -2203},
    };
    for (const Case& c : cases) {
        const Header h = readHeader(c.bytes);
        EXPECT_EQ(h.result, c.code) << c.what;
        EXPECT_EQ(engineLastError(), c.code) << c.what;
        EXPECT_EQ(h.width, 0) << c.what; // the outputs are cleared first
        EXPECT_EQ(h.palette, 0) << c.what;
    }
    EXPECT_EQ(boxes.boxes.size(), cases.size()); // each refusal is shown
    // This call comes after the boxes are counted, so the test does not settle whether a null file
    // shows one.
    EXPECT_EQ(Qvi_GetBmpHeader(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), -12);
}

TEST(BmpHeader, AColourTableLongerThanTheFileIsRefused) {
    enginetest::BoxRecorder boxes;
    BmpLayout s;
    s.bits = 8;
    // 0x7FFFFFFF entries of 4 bytes need 0x1FFFFFFFC bytes, which 32 bits would cut to 0xFFFFFFFC.
    // Capping the count at the 256 that 8 bits can index does not rescue the file: the claimed
    // table has to fit, and both readers refuse it.
    s.colorsUsed = 0x7FFFFFFF; // would ask for 8 GB of colour table
    s.palette = greyPalette(4);
    s.rows = {{0}};
    EXPECT_EQ(readHeader(buildBmp(s)).result, -12);
    Pixels p = readPixels(buildBmp(s), 4);
    EXPECT_EQ(p.result, -12);
}

TEST(BmpData, TrueColourRowsComeTopRowFirstWithoutPadding) {
    BmpLayout s;
    s.width = 3;
    // Each 9-byte row takes 12 bytes in the file. The first expected pixel, 12, 11, 10, comes from
    // the start of the second file row with blue and red exchanged.
    s.height = 2;
    // Bottom row, then top row; blue, green, red per pixel.
    s.rows = {{1, 2, 3, 4, 5, 6, 7, 8, 9}, {10, 11, 12, 13, 14, 15, 16, 17, 18}};
    const Pixels p = readPixels(buildBmp(s), 24);
    ASSERT_EQ(p.result, 0);
    EXPECT_EQ(p.width, 3);
    EXPECT_EQ(p.height, 2);
    EXPECT_EQ(p.rgba,
              rgba({{12, 11, 10}, {15, 14, 13}, {18, 17, 16}, {3, 2, 1}, {6, 5, 4}, {9, 8, 7}}));
}

TEST(BmpData, PaletteDepthsDecodeThroughTheColourTable) {
    const std::vector<std::array<uint8_t, 4>> palette = {
        {0, 0, 0, 0}, {255, 0, 0, 0}, {0, 255, 0, 0}, {0, 0, 255, 0}};
    struct Case {
        const char* what;
        uint16_t bits;
        int32_t width;
        std::vector<uint8_t> row;
        std::vector<uint8_t> expected;
    };
    // Colours as red, green, blue, while the table above is in file order: its entry 1, {255, 0,
    // 0, 0}, is blue.
    const std::array<uint8_t, 3> k{0, 0, 0}, b{0, 0, 255}, g{0, 255, 0}, r{255, 0, 0};
    const Case cases[] = {
        // 10 pixels from 2 bytes, high bit first; the other 2 bytes of the row are padding.
        {"1 bit", 1, 10, {0xA5, 0x40}, rgba({b, k, b, k, k, b, k, b, k, b})},
        {"4 bit", 4, 3, {0x12, 0x30}, rgba({b, g, r})},
        {"8 bit", 8, 4, {3, 2, 1, 0}, rgba({r, g, b, k})},
    };
    for (const Case& c : cases) {
        BmpLayout s;
        s.bits = c.bits;
        s.width = c.width;
        // Four entries are more than 1 bit can index. The rows still start behind all four, at 54
        // + 16 = 70.
        s.colorsUsed = 4;
        s.palette = palette;
        s.rows = {c.row};
        const Pixels p = readPixels(buildBmp(s), c.expected.size());
        EXPECT_EQ(p.result, 0) << c.what;
        EXPECT_EQ(p.rgba, c.expected) << c.what;
    }
}

TEST(BmpData, AnIndexPastTheColourTableGivesBlack) {
    BmpLayout s;
    s.bits = 8;
    s.width = 2;
    s.colorsUsed = 2;
    s.palette = {{10, 20, 30, 0}, {40, 50, 60, 0}};
    // Index 200 has no entry in a table of two. It becomes opaque black and does not make the read
    // fail.
    s.rows = {{1, 200}};
    const Pixels p = readPixels(buildBmp(s), 8);
    ASSERT_EQ(p.result, 0);
    EXPECT_EQ(p.rgba, rgba({{60, 50, 40}, {0, 0, 0}}));
}

// A colour table longer than the depth can index: the rows still begin behind all of it, and
// only the indexable entries are used.
TEST(BmpData, AnOverlongColourTableIsSkippedWhole) {
    BmpLayout s;
    s.bits = 8;
    s.width = 2;
    s.colorsUsed = 300;
    s.palette = greyPalette(300);
    // The rows start at 54 + 1200 = 1254. A reader that skipped just 256 entries would take entry
    // 256, which wraps to four zero bytes, for the row and give two black pixels.
    s.rows = {{1, 255}};
    const Pixels p = readPixels(buildBmp(s), 8);
    ASSERT_EQ(p.result, 0);
    EXPECT_EQ(p.rgba, rgba({{1, 2, 3}, {255, 254, 253}}));
}

TEST(BmpData, SixteenAndThirtyTwoBitRows) {
    BmpLayout s16;
    s16.bits = 16;
    s16.width = 2;
    // 5-5-5: pure red, then pure blue.
    s16.rows = {{0x00, 0x7C, 0x1F, 0x00}};
    EXPECT_EQ(readPixels(buildBmp(s16), 8).rgba, rgba({{255, 0, 0}, {0, 0, 255}}));

    BmpLayout s32;
    s32.bits = 32;
    s32.width = 2;
    // The fourth byte of each pixel is ignored: it is 0 here, and the alpha that comes out is 255.
    s32.rows = {{1, 2, 3, 0, 4, 5, 6, 0}};
    EXPECT_EQ(readPixels(buildBmp(s32), 8).rgba, rgba({{3, 2, 1}, {6, 5, 4}}));
}

TEST(BmpData, RefusesCompressedAndUnreadableFiles) {
    enginetest::BoxRecorder boxes;
    BmpLayout rle;
    rle.bits = 8;
    rle.compression = 1;
    rle.palette = greyPalette(256);
    rle.rows = {{0}};
    Pixels p = readPixels(buildBmp(rle), 4);
    // Compression is refused by the pixel reader, after the header has been accepted; that is why
    // the width is already filled in.
    EXPECT_EQ(p.result, -2201);
    EXPECT_EQ(p.width, 1); // the header's sizes are given before the refusal
    EXPECT_EQ(p.rgba, std::vector<uint8_t>(4, 0x55));

    BmpLayout twoBit;
    twoBit.bits = 2;
    twoBit.palette = greyPalette(4);
    twoBit.rows = {{0}};
    EXPECT_EQ(readPixels(buildBmp(twoBit), 4).result, -2201);

    BmpLayout cut;
    cut.width = 4;
    cut.height = 3;
    cut.rows = {std::vector<uint8_t>(12, 1), std::vector<uint8_t>(12, 2),
                std::vector<uint8_t>(12, 3)};
    std::vector<uint8_t> bytes = buildBmp(cut);
    // The rows are 12 bytes without padding, so the 5 lost bytes are pixels of the top row, the
    // last in the file. The two complete rows before it are not delivered either.
    bytes.resize(bytes.size() - 5);
    p = readPixels(bytes, 4 * 3 * 4);
    EXPECT_EQ(p.result, -12);
    EXPECT_EQ(p.rgba, std::vector<uint8_t>(48, 0x55)); // nothing decoded from a short file

    BmpLayout fine;
    fine.rows = {{1, 2, 3}};
    BmpFile file(buildBmp(fine));
    int16_t w = 0, h = 0;
    EXPECT_EQ(Qvi_GetBmpData(file.get(), &w, &h, nullptr), -16);
    // Three refused reads and the null buffer make four boxes.
    EXPECT_EQ(boxes.boxes.size(), 4u);
}

TEST(BmpData, TheLastRowMayLackItsPadding) {
    BmpLayout s;
    s.width = 1;
    s.height = 2;
    s.rows = {{1, 2, 3}, {4, 5, 6}};
    std::vector<uint8_t> bytes = buildBmp(s);
    // The file still holds all 6 pixel bytes and lacks just one of filling, so it must load,
    // whereas a file with missing pixel bytes is refused.
    bytes.pop_back(); // one padding byte of the top row
    const Pixels p = readPixels(bytes, 8);
    ASSERT_EQ(p.result, 0);
    EXPECT_EQ(p.rgba, rgba({{6, 5, 4}, {3, 2, 1}}));
}

TEST(BmpData, BufferBytesAreComputedInSixtyFourBits) {
    BmpHeader h;
    h.width = 32767;
    h.height = 32767;
    // The product is 4294705156, about twice what a signed 32-bit int can hold, so the
    // multiplication has to be widened before it is done.
    EXPECT_EQ(bmpBufferBytes(h), int64_t(32767) * 32767 * 4);
    EXPECT_GT(bmpBufferBytes(h), int64_t(INT32_MAX));
}
