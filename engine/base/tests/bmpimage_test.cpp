// Texture images loaded from real BMP files: every depth with odd widths (row padding), the
// pixel offset and the colour table, palette and RGB modes, the RGB/RGBA switch, and damaged
// headers. RGB results are compared with netpbm's bmptopnm, an independent reader run as a child
// process.
#include "avi/tests/childprocess.h"
#include "base/bmpimage.h"
#include "lefields.h"
#include "qvtest.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

using Rgb = std::array<uint8_t, 3>;

// A bitmap laid out field by field. Pixels are given top row first: colour indexes for depths
// up to 8, 0xRRGGBB otherwise. The padding of each row is filled with 0xEE, so that a reader
// that takes padding for pixels shears the picture visibly.
struct BmpFixture {
    // The header fields are stored as given and need not agree with the palette or the pixels.
    // pixels must hold width * rows() values, since buildBmp reads that many.
    int32_t width = 1;
    int32_t height = 1; // negative: rows stored top row first
    uint16_t bits = 24;
    std::vector<Rgb> palette;
    uint32_t infoSize = 40;
    uint32_t compression = 0;
    // Left at 0, this tells the reader nothing about the table's length, and the pixel offset
    // alone bounds the stored entries.
    uint32_t clrUsed = 0;
    int64_t pixelOffset = -1; // -1: right behind the colour table
    std::vector<uint32_t> pixels;
    // Cuts the padding from the row stored last, which is the top row unless height is negative.
    bool lastRowUnpadded = false;

    int32_t rows() const { return height < 0 ? -height : height; }
    // Bits rounded up to whole 32-bit units: 13 pixels of 24 bits are 312 bits, so 10 units or 40
    // bytes, of which 39 are data.
    uint32_t rowBytes() const { return ((uint32_t(width) * bits + 31) / 32) * 4; }
};

using qvtest::put16;
using qvtest::put32;

// Packs one row of width pixels into its file form. The row starts zeroed because depths 1 and 4
// put several pixels into a byte with OR.
std::vector<uint8_t> packRow(const BmpFixture& s, const uint32_t* pixels) {
    std::vector<uint8_t> row(s.rowBytes(), 0);
    // Bytes that hold pixels, rounded up: 5 pixels of 4 bits need 3, and the remaining byte of the
    // 4-byte row is padding.
    const uint32_t dataBytes = (uint32_t(s.width) * s.bits + 7) / 8;
    std::fill(row.begin() + dataBytes, row.end(), 0xEE);
    for (int32_t x = 0; x < s.width; ++x) {
        const uint32_t v = pixels[x];
        switch (s.bits) {
        case 1:
            // The leftmost pixel goes to bit 7, the next one to bit 6, and so on.
            row[x / 8] |= uint8_t((v & 1) << (7 - x % 8));
            break;
        case 4:
            // Even columns take the high half of the byte, odd ones the low half.
            row[x / 2] |= uint8_t((v & 15) << (x % 2 ? 0 : 4));
            break;
        case 8:
            row[x] = uint8_t(v);
            break;
        case 16: // 5 bits each of red, green, blue
            // The top five bits of each channel are kept. The 16-bit word has blue in bits 0 to 4,
            // green in 5 to 9 and red in 10 to 14, so green is split: three bits in this low byte,
            // two in the next. Pure red 0xFF0000 gives the bytes 00 7C.
            row[2 * x] = uint8_t(((v >> 3) & 31) | (((v >> 11) & 7) << 5));
            row[2 * x + 1] = uint8_t(((v >> 14) & 3) | (((v >> 19) & 31) << 2));
            break;
        case 24:
            row[3 * x] = uint8_t(v);
            row[3 * x + 1] = uint8_t(v >> 8);
            row[3 * x + 2] = uint8_t(v >> 16);
            break;
        case 32:
            row[4 * x] = uint8_t(v);
            row[4 * x + 1] = uint8_t(v >> 8);
            row[4 * x + 2] = uint8_t(v >> 16);
            // A filler that is no part of the colour; expectedRgb leaves it out, so a reader must
            // skip it.
            row[4 * x + 3] = 0x5A;
            break;
        }
    }
    return row;
}

// The rows are packed first because the file size field needs their total. Then come the headers,
// the colour table, any gap up to the pixel offset, and the rows.
std::vector<uint8_t> buildBmp(const BmpFixture& s) {
    const uint32_t tableBytes = uint32_t(4 * s.palette.size());
    const uint32_t offset =
        s.pixelOffset >= 0 ? uint32_t(s.pixelOffset) : 14 + s.infoSize + tableBytes;
    std::vector<uint8_t> body;
    for (int32_t r = 0; r < s.rows(); ++r) {
        // Bottom row first unless the height says otherwise.
        const int32_t y = s.height < 0 ? r : s.rows() - 1 - r;
        // pixels is in picture order, so y picks the picture row that belongs at file row r. With
        // 4 rows and a positive height, file row 0 is picture row 3.
        std::vector<uint8_t> row = packRow(s, s.pixels.data() + std::size_t(y) * s.width);
        // For 5 pixels of 8 bits the last row keeps 5 bytes instead of 8.
        if (s.lastRowUnpadded && r + 1 == s.rows())
            row.resize((uint32_t(s.width) * s.bits + 7) / 8);
        body.insert(body.end(), row.begin(), row.end());
    }
    std::vector<uint8_t> out = {'B', 'M'};
    put32(out, offset + uint32_t(body.size()));
    put32(out, 0);
    put32(out, offset);
    put32(out, s.infoSize);
    put32(out, uint32_t(s.width));
    put32(out, uint32_t(s.height));
    put16(out, 1);
    put16(out, s.bits);
    put32(out, s.compression);
    put32(out, 0); // image size
    put32(out, 2835);
    put32(out, 2835);
    put32(out, s.clrUsed);
    put32(out, 0);
    // An information header longer than 40 bytes is filled with zeros, so the colour table always
    // starts at 14 + infoSize.
    out.resize(14 + s.infoSize, 0);
    // Table entries are stored blue, green, red, zero.
    for (const Rgb& c : s.palette) {
        out.insert(out.end(), {c[2], c[1], c[0], 0});
    }
    // A gap before the rows is filled with 0x77. The second resize acts only when the offset lies
    // inside the table, which it then cuts short, so the rows start exactly at offset either way.
    out.resize(std::max<std::size_t>(out.size(), offset), 0x77);
    out.resize(offset);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// A made-up but repeatable colour for each number.
Rgb colourOf(uint32_t n) {
    // Each channel wraps at 256. The multipliers are odd, so no value of a channel repeats within
    // 256 entries. Entry 0 is 11, 3, 200 and not black, which keeps stored entries apart from
    // lacking ones.
    return {uint8_t(37 * n + 11), uint8_t(91 * n + 3), uint8_t(53 * n + 200)};
}

std::vector<Rgb> palette(std::size_t n) {
    std::vector<Rgb> p;
    for (std::size_t i = 0; i < n; ++i)
        p.push_back(colourOf(uint32_t(i)));
    return p;
}

// Pixels that differ from row to row and column to column.
std::vector<uint32_t> pattern(const BmpFixture& s) {
    // Needs width, height and bits to be set already. Up to 8 bits the values stay below 2 to the
    // depth, so a full table has a colour for each; deeper pixels spread over 24 bits.
    std::vector<uint32_t> p;
    for (int32_t y = 0; y < s.rows(); ++y)
        for (int32_t x = 0; x < s.width; ++x) {
            const uint32_t n = uint32_t(7 * y + 3 * x + 1);
            if (s.bits <= 8)
                p.push_back(n % (1u << s.bits));
            else
                p.push_back((n * 0x2F1B37u) & 0xFFFFFF);
        }
    return p;
}

// What the file's pixels are in RGB, top row first, as the fixture describes them.
std::vector<uint8_t> expectedRgb(const BmpFixture& s) {
    std::vector<uint8_t> out;
    for (uint32_t v : s.pixels) {
        Rgb c{0, 0, 0};
        if (s.bits <= 8) {
            // An index beyond the stored entries keeps the black that c starts with.
            if (v < s.palette.size())
                c = s.palette[v];
        } else if (s.bits == 16) {
            // Five bits become eight by repeating the top three at the bottom, so that 31 gives
            // 255, 16 gives 132 and 0 stays 0.
            auto widen = [](uint32_t five) { return uint8_t((five << 3) | (five >> 2)); };
            c = {widen((v >> 19) & 31), widen((v >> 11) & 31), widen((v >> 3) & 31)};
        } else {
            c = {uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
        }
        out.insert(out.end(), c.begin(), c.end());
    }
    return out;
}

// bmptopnm's reading of the file as RGB, top row first (P4, P5 and P6 output); empty when the
// reader is missing or refuses the file.
std::vector<uint8_t> netpbmRgb(const std::string& path) {
    // Runs the external reader and turns its output into plain RGB. P5 and P4 pictures are widened
    // to three equal channels, so callers can compare bytes whatever format came out.
    const qvchild::Output o = qvchild::run({"bmptopnm", "-quiet", path});
    if (o.status != 0)
        return {};
    const std::string& t = o.out;
    std::size_t at = 0;
    // Takes the next header word from the shared position at, passing white space and comment
    // lines that start with '#'.
    auto token = [&]() {
        while (at < t.size() && (isspace(uint8_t(t[at])) || t[at] == '#')) {
            if (t[at] == '#')
                at = t.find('\n', at);
            else
                ++at;
        }
        const std::size_t start = at;
        while (at < t.size() && !isspace(uint8_t(t[at])))
            ++at;
        return t.substr(start, at - start);
    };
    const std::string magic = token();
    const int w = std::stoi(token());
    const int h = std::stoi(token());
    if (magic != "P4")
        token(); // maxval 255
    // Exactly one white-space byte divides the header from the pixels. Skipping more would lose
    // pixel bytes that happen to look like white space.
    ++at;
    std::vector<uint8_t> out;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (magic == "P6") {
                const std::size_t i = at + 3 * (std::size_t(y) * w + x);
                out.insert(out.end(), {uint8_t(t[i]), uint8_t(t[i + 1]), uint8_t(t[i + 2])});
            } else if (magic == "P5") {
                const uint8_t g = uint8_t(t[at + std::size_t(y) * w + x]);
                out.insert(out.end(), {g, g, g});
            } else { // P4: 1 is black
                // P4 rows are packed eight pixels to a byte and each begins on a new byte, so a
                // width of 13 takes 2 bytes a row.
                const std::size_t rowBytes = (std::size_t(w) + 7) / 8;
                const uint8_t byte = uint8_t(t[at + std::size_t(y) * rowBytes + x / 8]);
                const uint8_t v = (byte >> (7 - x % 8)) & 1 ? 0 : 255;
                out.insert(out.end(), {v, v, v});
            }
        }
    return out;
}

bool hasNetpbm() {
    // Any status from 0 up counts as present, even when the program answers this call with a
    // nonzero exit.
    return qvchild::run({"bmptopnm", "-version"}).status >= 0;
}

// Copies the image's buffer for comparison. bytesPerPixel must match the image's present form, 1
// for indexes, 3 for RGB and 4 for RGBA, as a larger number would read past the end. An image
// without pixels gives an empty vector.
std::vector<uint8_t> pixelsOf(const Qvc_BmpImage& image, std::size_t bytesPerPixel) {
    const uint8_t* p = image.getPixels();
    if (!p)
        return {};
    return std::vector<uint8_t>(p, p + std::size_t(image.getWidth()) * image.getHeight() *
                                           bytesPerPixel);
}

// The test framework builds a new fixture for each test, so each has a directory object of its
// own. Within one test, write puts each file at the same name unless told otherwise, replacing the
// one before.
class BmpImages : public ::testing::Test {
protected:
    qvtest::TempDir dir;
    std::string write(const BmpFixture& s, const std::string& name = "t.bmp") {
        const std::string path = dir.file(name);
        qvtest::writeFile(path, buildBmp(s));
        return path;
    }
    std::string writeBytes(const std::vector<uint8_t>& bytes) {
        const std::string path = dir.file("raw.bmp");
        qvtest::writeFile(path, bytes);
        return path;
    }
};

BmpFixture withPattern(int32_t width, int32_t height, uint16_t bits) {
    BmpFixture s;
    s.width = width;
    s.height = height;
    s.bits = bits;
    // Up to 8 bits the table is complete, with 2 to the depth entries, so no pixel reads as black
    // for want of a colour.
    if (bits <= 8)
        s.palette = palette(std::size_t(1) << bits);
    s.pixels = pattern(s);
    return s;
}

TEST_F(BmpImages, OddWidthsOfEveryDepthReadAsAnIndependentReaderReadsThem) {
    const uint16_t depths[] = {1, 4, 8, 16, 24, 32};
    // These widths give rows with and without padding: 8 pixels of 8 bits need none, while 3
    // pixels of 24 bits are 9 bytes and need 3.
    const int32_t widths[] = {1, 3, 5, 7, 8, 13};
    for (uint16_t bits : depths) {
        for (int32_t width : widths) {
            SCOPED_TRACE(std::to_string(bits) + " bits, width " + std::to_string(width));
            const BmpFixture s = withPattern(width, 4, bits);
            const std::string path = write(s);
            Qvc_BmpImage rgb(path.c_str());
            ASSERT_TRUE(rgb.loadedFlag);
            EXPECT_FALSE(rgb.paletteFlag);
            EXPECT_EQ(rgb.getWidth(), width);
            EXPECT_EQ(rgb.getHeight(), 4);
            EXPECT_EQ(pixelsOf(rgb, 3), expectedRgb(s));
            // 16-bit files are held against expectedRgb alone. For the others an empty answer
            // fails the comparison, so the reader must also accept the file.
            if (hasNetpbm() && bits != 16) {
                EXPECT_EQ(pixelsOf(rgb, 3), netpbmRgb(path)) << "bmptopnm reads it otherwise";
            }

            Qvc_BmpImage indexed;
            // Mode 1 asks for the indexes themselves. That works up to 8 bits; deeper files have
            // no table and come out as RGB, just as in the other mode.
            indexed.create(path.c_str(), 1);
            ASSERT_TRUE(indexed.loadedFlag);
            if (bits <= 8) {
                EXPECT_TRUE(indexed.paletteFlag);
                const std::vector<uint8_t> want(s.pixels.begin(), s.pixels.end());
                EXPECT_EQ(pixelsOf(indexed, 1), want);
            } else {
                EXPECT_FALSE(indexed.paletteFlag);
                EXPECT_EQ(pixelsOf(indexed, 3), expectedRgb(s));
            }
        }
    }
}

TEST_F(BmpImages, EightBitTableEndsAtThePixelOffset) {
    // With 16 entries stored (pixel offset 118), indexes from 16 on read as black; with 256
    // (pixel offset 1078) every index has its colour.
    for (std::size_t stored : {16u, 256u}) {
        SCOPED_TRACE(stored);
        BmpFixture s;
        s.width = 3;
        s.height = 1;
        s.bits = 8;
        s.palette = palette(stored);
        s.pixels = {3, 20, 200};
        const std::string path = write(s);
        // Byte 10 is the low byte of the pixel offset; 1078 is 0x436, so 0x36 is expected.
        EXPECT_EQ(buildBmp(s)[10], stored == 16 ? 118 : 1078 & 0xFF);
        Qvc_BmpImage rgb(path.c_str());
        ASSERT_TRUE(rgb.loadedFlag);
        std::vector<uint8_t> want;
        for (uint32_t i : s.pixels) {
            const Rgb c = i < stored ? colourOf(i) : Rgb{0, 0, 0};
            want.insert(want.end(), c.begin(), c.end());
        }
        EXPECT_EQ(pixelsOf(rgb, 3), want);

        Qvc_BmpImage indexed;
        indexed.create(path.c_str(), 1);
        // The palette size follows the depth, even if just 16 entries are stored. The rest are
        // black.
        ASSERT_EQ(indexed.getPaletteSize(), 256);
        float red[256], green[256], blue[256], alpha[256];
        indexed.getPaletteRgb(red, green, blue);
        indexed.getPaletteAlpha(alpha);
        // Palette channels are given as floats from 0 to 1: the red of entry 3 is 122, so about
        // 0.478.
        EXPECT_FLOAT_EQ(red[3], colourOf(3)[0] * (1.0f / 255.0f));
        EXPECT_FLOAT_EQ(green[15], colourOf(15)[1] * (1.0f / 255.0f));
        EXPECT_FLOAT_EQ(blue[200], stored == 256 ? colourOf(200)[2] * (1.0f / 255.0f) : 0.0f);
        // An entry that was not stored is black and so gets alpha 0, like any black entry.
        EXPECT_FLOAT_EQ(alpha[200], stored == 256 ? 1.0f : 0.0f);
        EXPECT_EQ(pixelsOf(indexed, 1), (std::vector<uint8_t>{3, 20, 200}));
    }
}

TEST_F(BmpImages, IndexesPastTheStoredEntriesReadAsBlack) {
    BmpFixture s;
    s.width = 5;
    s.height = 2;
    s.bits = 4;
    s.palette = palette(2); // the pixel offset leaves room for two entries
    s.pixels = {0, 1, 2, 15, 1, 7, 0, 1, 9, 1};
    const std::string path = write(s);
    Qvc_BmpImage rgb(path.c_str());
    ASSERT_TRUE(rgb.loadedFlag);
    EXPECT_EQ(pixelsOf(rgb, 3), expectedRgb(s));
    const std::vector<uint8_t> pixels = pixelsOf(rgb, 3);
    // Bytes 6 to 8 are the third pixel, with index 2, the first index without an entry. The OR is
    // 0 only if all three bytes are.
    EXPECT_EQ(pixels[6] | pixels[7] | pixels[8], 0);
    if (hasNetpbm()) {
        const std::vector<uint8_t> other = netpbmRgb(path);
        // The other reader may refuse such a file, which gives an empty vector. If it does read
        // it, just the first two pixels are compared, as their indexes 0 and 1 are the ones with
        // stored colours.
        if (!other.empty()) {
            EXPECT_EQ(std::vector<uint8_t>(pixels.begin(), pixels.begin() + 6),
                      std::vector<uint8_t>(other.begin(), other.begin() + 6));
        }
    }
}

TEST_F(BmpImages, FourBitPaletteRowsTakeTheHighNibbleFirst) {
    BmpFixture s;
    s.width = 8;
    s.height = 2;
    s.bits = 4;
    s.palette = palette(16);
    s.pixels = {1, 2, 3, 4, 5, 6, 7, 8, 15, 14, 13, 12, 11, 10, 9, 0};
    const std::vector<uint8_t> bytes = buildBmp(s);
    // Byte 118 is the first behind 54 bytes of headers and 16 entries of 4. The bottom row starts
    // with indexes 15 and 14, packed as 0xFE.
    EXPECT_EQ(bytes[118], 0xFE) << "the file's first row is the bottom row";
    Qvc_BmpImage image;
    image.create(write(s).c_str(), 1);
    ASSERT_TRUE(image.paletteFlag);
    EXPECT_EQ(image.getPaletteSize(), 16);
    EXPECT_EQ(pixelsOf(image, 1), std::vector<uint8_t>(s.pixels.begin(), s.pixels.end()));
}

TEST_F(BmpImages, TrueColourRowsComeTopRowFirstAsRedGreenBlue) {
    BmpFixture s;
    s.width = 4;
    s.height = 2;
    s.bits = 24;
    s.pixels = {0x010203, 0x040506, 0x070809, 0x0A0B0C, 0x101112, 0x131415, 0x161718, 0x191A1B};
    const std::vector<uint8_t> file = buildBmp(s);
    // Byte 54 is the first pixel byte, as there is no colour table. It is the blue part of
    // 0x101112, the first pixel of the bottom row.
    EXPECT_EQ(file[54], 0x12) << "the file's first row holds the bottom row, blue first";
    const std::string path = write(s);
    Qvc_BmpImage rgbMode(path.c_str());
    Qvc_BmpImage paletteMode;
    paletteMode.create(path.c_str(), 1);
    // A file without a palette must give the same RGB bytes whichever mode it is loaded in.
    for (const Qvc_BmpImage* loaded : {&rgbMode, &paletteMode}) {
        const Qvc_BmpImage& image = *loaded;
        ASSERT_TRUE(image.loadedFlag);
        EXPECT_FALSE(image.paletteFlag);
        const std::vector<uint8_t> want = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12,
                                           16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27};
        EXPECT_EQ(pixelsOf(image, 3), want);
    }
}

TEST_F(BmpImages, RowsStoredTopDownAndAShortLastRowAreRead) {
    BmpFixture topDown = withPattern(3, -3, 24);
    Qvc_BmpImage a(write(topDown).c_str());
    ASSERT_TRUE(a.loadedFlag);
    // The negative height concerns the row order alone; the image reports 3 rows.
    EXPECT_EQ(a.getHeight(), 3);
    EXPECT_EQ(pixelsOf(a, 3), expectedRgb(topDown));

    BmpFixture shortLast = withPattern(5, 3, 8);
    // The top row, last in the file, ends after its 5 pixels without the 3 padding bytes, and the
    // image must still load.
    shortLast.lastRowUnpadded = true;
    Qvc_BmpImage b(write(shortLast).c_str());
    ASSERT_TRUE(b.loadedFlag);
    EXPECT_EQ(pixelsOf(b, 3), expectedRgb(shortLast));
}

TEST_F(BmpImages, LongerInformationHeadersPutTheTableBehindThem) {
    BmpFixture s = withPattern(3, 2, 8);
    // The colour table now starts at 14 + 108 = 122. A reader that expects it at 54 would take
    // header bytes for colours.
    s.infoSize = 108;
    Qvc_BmpImage image(write(s).c_str());
    ASSERT_TRUE(image.loadedFlag);
    EXPECT_EQ(pixelsOf(image, 3), expectedRgb(s));
}

TEST_F(BmpImages, PixelOffsetIsHonouredBehindAGap) {
    BmpFixture s = withPattern(3, 2, 24);
    // The rows start at byte 154 and the gap is filled with 0x77, so pixels read straight behind
    // the headers would not match.
    s.pixelOffset = 54 + 100; // 100 bytes of something else before the rows
    Qvc_BmpImage image(write(s).c_str());
    ASSERT_TRUE(image.loadedFlag);
    EXPECT_EQ(pixelsOf(image, 3), expectedRgb(s));
    if (hasNetpbm()) {
        EXPECT_EQ(pixelsOf(image, 3), netpbmRgb(dir.file("t.bmp")));
    }
}

TEST_F(BmpImages, SetAlphaSwitchesTrueColourBetweenThreeAndFourBytes) {
    BmpFixture s;
    s.width = 3;
    s.height = 1;
    s.bits = 24;
    s.pixels = {0x000000, 0x000001, 0xFFFFFF};
    Qvc_BmpImage image(write(s).c_str());
    ASSERT_TRUE(image.loadedFlag);
    const std::vector<uint8_t> rgb = pixelsOf(image, 3);

    image.setAlpha(true);
    EXPECT_TRUE(image.rgbaFlag);
    // Exact black gets alpha 0 and everything else 255. The second pixel, 0x000001, differs from
    // black by one step of blue and stays opaque.
    EXPECT_EQ(pixelsOf(image, 4),
              (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 1, 255, 255, 255, 255, 255}));
    // A second call with the same value must not convert again, since the buffer already has four
    // bytes a pixel. Byte 7 is the alpha of the second pixel.
    image.setAlpha(true);
    EXPECT_EQ(pixelsOf(image, 4)[7], 255) << "already RGBA: left alone";

    image.setAlpha(false);
    EXPECT_FALSE(image.rgbaFlag);
    // Going back drops the alpha bytes and gives the same RGB bytes as before the switch.
    EXPECT_EQ(pixelsOf(image, 3), rgb);
    image.setAlpha(false);
    EXPECT_EQ(pixelsOf(image, 3), rgb);
}

TEST_F(BmpImages, PaletteImagesKeepTheirIndexesAndCarryTheBlackKeyInTheAlphaMap) {
    BmpFixture s;
    s.width = 3;
    s.height = 1;
    s.bits = 8;
    s.palette = palette(4);
    // Makes entry 0 black, which colourOf never gives for it, so the alpha map has one stored
    // entry to mark as transparent.
    s.palette[0] = {0, 0, 0};
    s.pixels = {0, 1, 3};
    Qvc_BmpImage image;
    image.create(write(s).c_str(), 1);
    ASSERT_TRUE(image.paletteFlag);
    float alpha[256];
    image.getPaletteAlpha(alpha);
    EXPECT_EQ(alpha[0], 0.0f);
    EXPECT_EQ(alpha[1], 1.0f);
    EXPECT_EQ(alpha[3], 1.0f);
    EXPECT_EQ(alpha[4], 0.0f) << "entries not stored are black";

    image.setAlpha(true);
    // With indexes the switch changes just the flag. Pixels stay one byte each, because
    // transparency is carried by the palette's alpha map.
    EXPECT_TRUE(image.rgbaFlag);
    EXPECT_EQ(pixelsOf(image, 1), (std::vector<uint8_t>{0, 1, 3}));
    image.setAlpha(false);
    EXPECT_FALSE(image.rgbaFlag);
    EXPECT_EQ(pixelsOf(image, 1), (std::vector<uint8_t>{0, 1, 3}));
}

TEST_F(BmpImages, HeadersAreCompletedAndPaletteSizesBounded) {
    struct Case {
        uint16_t bits;
        int32_t paletteSize;
        uint32_t clrUsed;
    };
    // The fixture leaves the image size and the colours-used field at 0, so the values expected
    // here are filled in on loading. 24-bit images report a palette size of 256 although they have
    // no table.
    const Case cases[] = {{1, 2, 2}, {4, 16, 16}, {8, 256, 256}, {24, 256, 1u << 24}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        Qvc_BmpImage image;
        image.create(write(withPattern(5, 3, c.bits)).c_str(), 1);
        ASSERT_TRUE(image.loadedFlag);
        EXPECT_EQ(image.getPaletteSize(), c.paletteSize);
        // sizeImage counts pixels, 5 * 3 = 15, at every depth tried here. It is not the number of
        // bytes, which would be 45 for the 24-bit case without padding.
        EXPECT_EQ(image.infoHeader.sizeImage, 15u);
        EXPECT_EQ(image.infoHeader.clrUsed, c.clrUsed);
        EXPECT_EQ(image.fileHeader.type[0], 'B');
    }
}

TEST_F(BmpImages, CreateEmptiesTheImage) {
    const std::string path = write(withPattern(3, 3, 8));
    Qvc_BmpImage image(path.c_str());
    ASSERT_TRUE(image.loadedFlag);
    image.textureName = 42;
    image.setAlpha(true);
    // Mode 0 loads nothing even though the path is good: it leaves the image empty, with flags,
    // texture name, sizes and pixels reset.
    image.create(path.c_str(), 0);
    EXPECT_FALSE(image.loadedFlag);
    EXPECT_FALSE(image.rgbaFlag);
    EXPECT_FALSE(image.paletteFlag);
    EXPECT_EQ(image.textureName, 0u);
    EXPECT_EQ(image.getPixels(), nullptr);
    EXPECT_EQ(image.getWidth(), 0);
    // The array has just two elements, so an emptied image must not fill in a whole 256-entry map.
    // The 9 shows whether entry 0 was written.
    float alpha[2] = {9, 9};
    image.getPaletteAlpha(alpha);
    EXPECT_EQ(alpha[0], 0.0f);
}

TEST_F(BmpImages, DamagedFilesLeaveTheImageUnloaded) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    // The undamaged file has 1110 bytes: 54 of headers, 1024 of colour table, and four rows of 8
    // bytes with 5 pixels each.
    const BmpFixture good = withPattern(5, 4, 8);
    const std::vector<uint8_t> goodBytes = buildBmp(good);
    auto withField = [&](std::size_t at, uint32_t value) {
        std::vector<uint8_t> b = goodBytes;
        qvtest::store32(b, at, value);
        return b;
    };
    auto cut = [&](std::size_t size) {
        return std::vector<uint8_t>(goodBytes.begin(), goodBytes.begin() + long(size));
    };
    cases.push_back({"empty", {}});
    // The XOR changes both letters, leaving 'C' and 'L' where 'B' and 'M' were.
    cases.push_back({"not BM", withField(0, 0x00004D42 ^ 0x0101)});
    cases.push_back({"file header only", cut(14)});
    cases.push_back({"information header cut", cut(40)});
    cases.push_back({"colour table cut", cut(300)});
    // Losing up to 3 bytes would cost just the last row's padding, which is allowed. Six bytes
    // take 3 pixels as well.
    cases.push_back({"rows cut", cut(goodBytes.size() - 6)});
    cases.push_back({"width 40000", withField(18, 40000)});
    cases.push_back({"height 40000", withField(22, 40000)});
    cases.push_back({"negative width", withField(18, uint32_t(-5))});
    cases.push_back({"height 0", withField(22, 0)});
    // The lowest int has no positive counterpart, so it cannot be turned into a row count by
    // changing its sign.
    cases.push_back({"height of the lowest int", withField(22, 0x80000000u)});
    cases.push_back({"30000 x 30000 in a small file", withField(18, 30000)});
    // Both sides have to be replaced in the same copy, so the bytes pushed above with the width
    // alone are overwritten here. The rows would need 900 million bytes.
    cases.back().bytes = [&] {
        std::vector<uint8_t> b = withField(18, 30000);
        qvtest::store32(b, 22, 30000);
        return b;
    }();
    // Offset 10 holds the place of the first row. It has to lie behind the headers and inside the
    // file, which the three values here each fail to do.
    cases.push_back({"pixel offset past the end", withField(10, 0x7FFFFFF0)});
    cases.push_back({"pixel offset inside the headers", withField(10, 20)});
    cases.push_back({"pixel offset 0", withField(10, 0)});
    cases.push_back({"information header of 12 bytes", withField(14, 12)});
    // With the 14 bytes of the file header added this is 0xFFFFFFFE, and one table entry of 4
    // bytes more would wrap to 2 in 32 bits.
    cases.push_back({"information header past the end", withField(14, 0xFFFFFFF0u)});
    cases.push_back({"run-length compressed", withField(30, 1)});
    cases.push_back({"bit fields", withField(30, 3)});
    std::vector<uint8_t> twoBits = goodBytes;
    // Byte 28 is the low byte of the 16-bit depth field; the high byte is already 0.
    twoBits[28] = 2;
    cases.push_back({"2 bits a pixel", twoBits});
    std::vector<uint8_t> zeroBits = goodBytes;
    zeroBits[28] = 0;
    cases.push_back({"0 bits a pixel", zeroBits});

    // The clock covers all cases in both modes together, so one huge allocation or read for a
    // claimed size would stand out.
    const auto started = std::chrono::steady_clock::now();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = writeBytes(c.bytes);
        Qvc_BmpImage rgb(path.c_str());
        EXPECT_FALSE(rgb.loadedFlag);
        EXPECT_EQ(rgb.getPixels(), nullptr);
        EXPECT_EQ(rgb.getWidth(), 0);
        // The second load goes through create in palette mode, which must refuse the same files
        // and leave paletteFlag unset.
        Qvc_BmpImage indexed;
        indexed.create(path.c_str(), 1);
        EXPECT_FALSE(indexed.loadedFlag);
        EXPECT_FALSE(indexed.paletteFlag);
        EXPECT_EQ(indexed.getPixels(), nullptr);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5))
        << "nothing is allocated or read for sizes the file does not hold";

    Qvc_BmpImage missing(dir.file("missing.bmp").c_str());
    EXPECT_FALSE(missing.loadedFlag);
    // A directory and a null path must end like a missing file, as an image that is not loaded.
    Qvc_BmpImage folder(dir.path().c_str());
    EXPECT_FALSE(folder.loadedFlag);
    Qvc_BmpImage none(nullptr);
    EXPECT_FALSE(none.loadedFlag);

    // The same file undamaged loads.
    Qvc_BmpImage fine(writeBytes(goodBytes).c_str());
    // Shows that the refusals above come from the changed bytes and not from the file they started
    // from.
    EXPECT_TRUE(fine.loadedFlag);
}

} // namespace
