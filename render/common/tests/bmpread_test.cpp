// The bounded BMP reader: header fields checked against the file and the palette.
#include "bmpread.h"
#include "lefields.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

// A BMP with the given bit count, size, palette entries and colours-used field; pixels zero.
std::vector<uint8_t> bmp(int bits, int w, int h, int paletteEntries, uint32_t coloursUsed,
                         int extraGap = 0) {
    // Rows are padded to whole groups of 4 bytes: 3 pixels of 24 bits are 72 bits, which round up
    // to 96, a stride of 12.
    const int stride = ((bits * w + 31) / 32) * 4;
    // The pixels follow the 54 header bytes and the palette; extraGap moves them further back
    // without adding an entry.
    const std::size_t offset = 54 + 4 * std::size_t(paletteEntries) + std::size_t(extraGap);
    std::vector<uint8_t> b(offset + std::size_t(stride) * std::size_t(h < 0 ? -h : h), 0);
    auto put = [&](std::size_t at, uint32_t v) { qvtest::store32(b, at, v); };
    b[0] = 'B';
    b[1] = 'M';
    put(2, uint32_t(b.size()));
    put(10, uint32_t(offset));
    put(14, 40);
    put(18, uint32_t(w));
    put(22, uint32_t(h));
    b[26] = 1;
    b[28] = uint8_t(bits);
    put(46, coloursUsed);
    // A small i puts i + 1 into blue, green and red alike, so that a colour read back tells its
    // entry: entry 1 is 0x020202.
    for (int i = 0; i < paletteEntries; ++i)
        put(54 + 4 * std::size_t(i), 0x00010101u * uint32_t(i + 1));
    return b;
}

qvrender::BmpStatus read(const std::vector<uint8_t>& b, qvrender::BmpPicture& p) {
    return qvrender::readBmpBytes(b.data(), b.size(), p);
}

TEST(RenderCommonBmp, PaletteIsBoundedByTheBitsTheFieldAndTheRoom) {
    // The expected count is the smallest of three bounds: 2^bits, the used field unless it is 0,
    // and the whole entries that fit between byte 54 and the pixels. In {4, 20, 0} the bits cut 20
    // to 16; with the gap of 2, 14 bytes hold 3 entries; a used field of 0xFFFFFFFF leaves the
    // room's 2.
    struct Case {
        int bits, entries;
        uint32_t used;
        int gap, expected;
    } cases[] = {
        {8, 256, 0, 0, 256}, {8, 4, 4, 0, 4},   {8, 4, 0, 0, 4},   // room for only 4
        {8, 16, 2, 0, 2},    {4, 16, 0, 0, 16}, {4, 20, 0, 0, 16}, // at most 2^bits
        {1, 2, 0, 0, 2},     {8, 0, 0, 0, 0},   {8, 3, 0, 2, 3},   {8, 2, 0xFFFFFFFF, 0, 2},
    };
    for (const Case& c : cases) {
        qvrender::BmpPicture p;
        ASSERT_EQ(read(bmp(c.bits, 3, 2, c.entries, c.used, c.gap), p), qvrender::BmpStatus::Ok)
            << c.bits << "/" << c.entries;
        EXPECT_EQ(p.paletteCount(), c.expected) << c.bits << "/" << c.entries << "/" << c.used;
        // Sources of 1 and 4 bits report 8 as well, since their indices are widened to a byte
        // each; sourceBitCount keeps the file's own depth.
        EXPECT_EQ(p.bitCount, 8);
        EXPECT_EQ(p.sourceBitCount, c.bits);
    }
}

TEST(RenderCommonBmp, IndicesWithoutEntryReadBlackAndOutsideReadsBlack) {
    auto b = bmp(8, 2, 1, 2, 2);
    b[54 + 8] = 1;   // pixel 0 uses entry 1 (0x020202)
    b[54 + 9] = 250; // pixel 1 uses no entry
    qvrender::BmpPicture p;
    ASSERT_EQ(read(b, p), qvrender::BmpStatus::Ok);
    uint8_t c[3];
    p.bgrAt(0, 0, c);
    EXPECT_EQ(c[0], 2);
    p.bgrAt(1, 0, c);
    EXPECT_EQ(c[0] | c[1] | c[2], 0);
    p.bgrAt(5, 0, c);
    EXPECT_EQ(c[0] | c[1] | c[2], 0);
    const qvrender::BmpPicture wide = qvrender::toBgr24(p);
    EXPECT_EQ(wide.bitCount, 24);
    // Two pixels of 3 bytes are 6, padded to 8. Byte 3 is the blue of the second pixel, whose
    // index 250 has no entry.
    EXPECT_EQ(wide.stride, 8);
    EXPECT_EQ(wide.pixels[0], 2);
    EXPECT_EQ(wide.pixels[3], 0);
}

TEST(RenderCommonBmp, OneAndFourBitPixelsAreWidened) {
    auto one = bmp(1, 10, 1, 2, 0);
    // The highest bit is the leftmost pixel, so 0x40 in the second byte, its bit 6, is pixel 8 +
    // 1.
    one[54 + 8] = 0xA0; // 1 0 1 0 0 0 0 0
    one[54 + 9] = 0x40; // pixel 9 set
    qvrender::BmpPicture p;
    ASSERT_EQ(read(one, p), qvrender::BmpStatus::Ok);
    const uint8_t want[10] = {1, 0, 1, 0, 0, 0, 0, 0, 0, 1};
    EXPECT_EQ(std::memcmp(p.pixels.data(), want, 10), 0);
    auto four = bmp(4, 3, 1, 16, 0);
    // The high half of a byte comes first: 0x5C gives 5 and 12, and 0x70 gives 7 with its low half
    // as padding.
    four[54 + 64] = 0x5C;
    four[54 + 65] = 0x70;
    ASSERT_EQ(read(four, p), qvrender::BmpStatus::Ok);
    EXPECT_EQ(p.pixels[0], 5);
    EXPECT_EQ(p.pixels[1], 12);
    EXPECT_EQ(p.pixels[2], 7);
}

TEST(RenderCommonBmp, TheLastRowMayLackItsPadding) {
    auto b = bmp(24, 3, 2, 0, 0);
    b.resize(b.size() - 3); // 9 pixel bytes of the last row, no padding
    qvrender::BmpPicture p;
    EXPECT_EQ(read(b, p), qvrender::BmpStatus::Ok);
    // The 21 bytes before this, a full row of 12 and 9 of the last, are the fewest that pass. With
    // 20 the read fails, and p must also lose the picture of the read before.
    b.resize(b.size() - 1);
    EXPECT_EQ(read(b, p), qvrender::BmpStatus::Damaged);
    EXPECT_TRUE(p.empty());
}

TEST(RenderCommonBmp, RefusedHeaders) {
    using S = qvrender::BmpStatus;
    auto set32 = [](std::vector<uint8_t> b, std::size_t at, uint32_t v) {
        qvtest::store32(b, at, v);
        return b;
    };
    const auto good = bmp(24, 4, 4, 0, 0);
    auto sixteen = good;
    sixteen[28] = 16;
    auto thirtyTwo = good;
    thirtyTwo[28] = 32;
    // 2^32 pixels must give TooLarge although the file is far too short for them as well, so that
    // limit comes before the check of the rows. INT_MIN has no positive int32 counterpart. Five
    // rows need 60 bytes where the good file has 48.
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        S status;
    } cases[] = {
        {"not BM", set32(good, 0, 0x4D41), S::NotBmp},
        {"too short", std::vector<uint8_t>(good.begin(), good.begin() + 40), S::NotBmp},
        {"core header", set32(good, 14, 12), S::Unsupported},
        {"info header past the end", set32(good, 14, 0x7FFFFFFF), S::Damaged},
        {"RLE", set32(good, 30, 1), S::Unsupported},
        {"16 bits", sixteen, S::Unsupported},
        {"32 bits", thirtyTwo, S::Unsupported},
        {"width 0", set32(good, 18, 0), S::Damaged},
        {"height 0", set32(good, 22, 0), S::Damaged},
        {"height INT_MIN", set32(good, 22, 0x80000000), S::Damaged},
        {"too many pixels", set32(set32(good, 18, 0x10000), 22, 0x10000), S::TooLarge},
        {"offset inside the header", set32(good, 10, 20), S::Damaged},
        {"offset past the end", set32(good, 10, 0xFFFFFFFF), S::Damaged},
        {"rows past the end", set32(good, 22, 5), S::Damaged},
    };
    for (const Case& c : cases) {
        qvrender::BmpPicture p;
        EXPECT_EQ(read(c.bytes, p), c.status) << c.what;
        EXPECT_TRUE(p.empty()) << c.what;
    }
    qvrender::BmpPicture p;
    EXPECT_EQ(qvrender::readBmp("/nonexistent.bmp", p), S::CannotOpen);
    EXPECT_EQ(qvrender::readBmpBytes(nullptr, 0, p), S::NotBmp);
}

} // namespace
