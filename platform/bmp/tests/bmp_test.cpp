// The shared BMP parser on files laid out field by field: every decodable depth, top-down rows, the
// palette rules and row starts the readers choose, and damaged headers whose counts and offsets do
// not fit the file.
#include "bmp/bmp.h"
#include "lefields.h"
#include "qvtest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <utility>
#include <vector>

namespace {

// A bitmap: rows are file rows (the first stored first) without padding; the builder pads each to 4
// bytes with 0xEE. tableEntries colour entries lie behind the information header, colour i being
// blue i, green i + 100, red i + 200.
struct BmpLayout {
    // The defaults describe a 1 by 1 picture of 24 bits with no colour table, so a test sets just
    // the fields it is about. Nothing ties the fields to each other or to rows, which lets a test
    // describe a file that contradicts itself.
    int32_t width = 1;
    int32_t height = 1;
    uint16_t bits = 24;
    uint32_t compression = 0;
    // The count the header declares. It is independent of tableEntries, the number of entries
    // really written.
    uint32_t used = 0;
    uint32_t infoSize = 40;
    uint32_t tableEntries = 0;
    int64_t pixelOffset = -1; // -1: right behind the colour table
    std::vector<std::vector<uint8_t>> rows;
};

using qvtest::put16;
using qvtest::put32;

// Writes the headers field by field, then the table, the gap and the rows. Nothing is checked
// against width or height, so the rows stored may be more or fewer than the header promises.
std::vector<uint8_t> build(const BmpLayout& s) {
    // 14 bytes of file header, the information header, then 4 bytes a colour: 16 colours give 14 +
    // 40 + 64 = 118.
    const uint32_t behindTable = 14 + s.infoSize + 4 * s.tableEntries;
    const uint32_t offset = s.pixelOffset >= 0 ? uint32_t(s.pixelOffset) : behindTable;
    std::vector<uint8_t> out = {'B', 'M'};
    // The file size field stays 0; the parse helpers below hand the real size to the parser
    // separately.
    put32(out, 0);
    put32(out, 0);
    put32(out, offset);
    put32(out, s.infoSize);
    put32(out, uint32_t(s.width));
    // The cast keeps the two's complement bits, so a top-down height of -3 is stored as
    // 0xFFFFFFFD.
    put32(out, uint32_t(s.height));
    put16(out, 1);
    put16(out, s.bits);
    put32(out, s.compression);
    put32(out, 0);
    put32(out, 2835);
    put32(out, 2835);
    put32(out, s.used);
    put32(out, 0);
    // The fields above fill exactly 54 bytes, so this changes nothing for the usual 40-byte
    // header; a larger infoSize gets zeros behind the known fields.
    out.resize(14 + s.infoSize, 0);
    for (uint32_t i = 0; i < s.tableEntries; ++i)
        out.insert(out.end(), {uint8_t(i), uint8_t(i + 100), uint8_t(i + 200), 0});
    // Two steps make the rows start exactly at offset: this one can only grow the file, filling a
    // gap with 0x77, and the next cuts table bytes off when the offset lies before the table's
    // end.
    out.resize(std::max<std::size_t>(out.size(), offset), 0x77);
    out.resize(offset);
    for (const auto& row : s.rows) {
        out.insert(out.end(), row.begin(), row.end());
        // Nine data bytes get three of padding, eight get none. The 0xEE value makes padding show
        // up if it is ever decoded as pixels.
        for (std::size_t n = row.size(); n % 4 != 0; ++n)
            out.push_back(0xEE);
    }
    return out;
}

// Gives the parser at most kHeaderBytes of data but the size of the whole file, so offsets and
// rows have to be judged from the size alone. A file shorter than the headers passes just the
// bytes it has.
qvbmp::Fault parse(const std::vector<uint8_t>& bytes, const qvbmp::Rules& rules,
                   qvbmp::Layout& layout) {
    const std::size_t head = std::min<std::size_t>(bytes.size(), qvbmp::kHeaderBytes);
    return qvbmp::parse(bytes.data(), head, int64_t(bytes.size()), rules, layout);
}

// For tests that compare the fault alone; the layout is dropped.
qvbmp::Fault parse(const std::vector<uint8_t>& bytes, const qvbmp::Rules& rules = {}) {
    qvbmp::Layout layout;
    return parse(bytes, rules, layout);
}

// The same entries as build writes, for calling decodeRow without a file around them.
std::vector<uint8_t> colourTable(uint32_t entries) {
    std::vector<uint8_t> table;
    for (uint32_t i = 0; i < entries; ++i)
        table.insert(table.end(), {uint8_t(i), uint8_t(i + 100), uint8_t(i + 200), 0});
    return table;
}

// Red, green, blue of the builder's colour i.
std::vector<uint8_t> rgbOf(std::initializer_list<uint32_t> indexes) {
    // The table stores blue first, the decoded pixels red first, hence the reversed order. Sums
    // wrap at 256 just as in the builder: index 255 gives 199, 99, 255.
    std::vector<uint8_t> out;
    for (uint32_t i : indexes)
        out.insert(out.end(), {uint8_t(i + 200), uint8_t(i + 100), uint8_t(i)});
    return out;
}

std::vector<uint8_t> withAlpha(const std::vector<uint8_t>& rgb) {
    std::vector<uint8_t> out;
    for (std::size_t i = 0; i + 2 < rgb.size(); i += 3)
        out.insert(out.end(), {rgb[i], rgb[i + 1], rgb[i + 2], 255});
    return out;
}

// Lifts the depth and compression checks, so that a header with an absurd bit count gets as far as
// the size arithmetic.
qvbmp::Rules laxRules() {
    qvbmp::Rules rules;
    rules.depths = qvbmp::kAnyDepth;
    rules.compressed = true;
    return rules;
}

} // namespace

TEST(BmpParser, DecodesTheHeaderFieldsInTheirOrder) {
    std::vector<uint8_t> b(qvbmp::kHeaderBytes);
    // Each byte holds its position plus one, so an expected value spells out which bytes a field
    // was read from. The file size at positions 2 to 5 holds 3, 4, 5, 6 and reads 0x06050403, low
    // byte first; a shifted field or a wrong byte order would give another number.
    for (std::size_t i = 0; i < b.size(); ++i)
        b[i] = uint8_t(i + 1);
    qvbmp::FileHeader file;
    qvbmp::InfoHeader info;
    qvbmp::decodeHeaders(b.data(), file, info);
    EXPECT_EQ(file.type[0], 1);
    EXPECT_EQ(file.type[1], 2);
    EXPECT_EQ(file.fileSize, 0x06050403u);
    EXPECT_EQ(file.reserved1, 0x0807u);
    EXPECT_EQ(file.reserved2, 0x0A09u);
    EXPECT_EQ(file.pixelOffset, 0x0E0D0C0Bu);
    EXPECT_EQ(info.size, 0x1211100Fu);
    EXPECT_EQ(info.width, 0x16151413);
    EXPECT_EQ(info.height, 0x1A191817);
    EXPECT_EQ(info.planes, 0x1C1Bu);
    EXPECT_EQ(info.bitCount, 0x1E1Du);
    EXPECT_EQ(info.compression, 0x2221201Fu);
    EXPECT_EQ(info.sizeImage, 0x26252423u);
    EXPECT_EQ(info.xPelsPerMeter, 0x2A292827);
    EXPECT_EQ(info.yPelsPerMeter, 0x2E2D2C2B);
    EXPECT_EQ(info.clrUsed, 0x3231302Fu);
    EXPECT_EQ(info.clrImportant, 0x36353433u);
}

TEST(BmpParser, EveryDecodableDepthGivesItsLayoutAndColours) {
    struct Case {
        const char* what;
        uint16_t bits;
        int32_t width;
        uint32_t tableEntries;
        std::vector<uint8_t> row;
        // The stored row with its padding and without: three 24-bit pixels take 9 bytes, padded to
        // 12.
        int64_t rowBytes, rowDataBytes;
        std::vector<uint8_t> indexes; // for palette depths
        std::vector<uint8_t> rgb;
    };
    // In the first case 0xA5 0x40 is 10100101 01 followed by six unused bits. In the 4-bit case
    // the high half of a byte comes first and the last half is unused. The 16-bit words are
    // 0x7C00, 0x03E0, 0x001F and 0x4210. The 99 in the 32-bit pixels must not reach the output.
    const Case cases[] = {
        // Ten pixels from two bytes, high bit first; two bytes of padding.
        {"1 bit",
         1,
         10,
         2,
         {0xA5, 0x40},
         4,
         2,
         {1, 0, 1, 0, 0, 1, 0, 1, 0, 1},
         rgbOf({1, 0, 1, 0, 0, 1, 0, 1, 0, 1})},
        {"4 bit", 4, 3, 16, {0x1F, 0x30}, 4, 2, {1, 15, 3}, rgbOf({1, 15, 3})},
        {"8 bit", 8, 5, 256, {0, 1, 2, 3, 255}, 8, 5, {0, 1, 2, 3, 255}, rgbOf({0, 1, 2, 3, 255})},
        // 5-5-5: red, green, blue, and 16 of each widened to 132.
        {"16 bit",
         16,
         4,
         0,
         {0x00, 0x7C, 0xE0, 0x03, 0x1F, 0x00, 0x10, 0x42},
         8,
         8,
         {},
         {255, 0, 0, 0, 255, 0, 0, 0, 255, 132, 132, 132}},
        {"24 bit", 24, 3, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9}, 12, 9, {}, {3, 2, 1, 6, 5, 4, 9, 8, 7}},
        {"32 bit", 32, 2, 0, {1, 2, 3, 99, 4, 5, 6, 99}, 8, 8, {}, {3, 2, 1, 6, 5, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BmpLayout s;
        s.bits = c.bits;
        s.width = c.width;
        s.tableEntries = c.tableEntries;
        s.rows = {c.row};
        const std::vector<uint8_t> bytes = build(s);
        qvbmp::Layout layout;
        // An assertion that ends the test, because the offsets in the layout are used below to
        // index the file.
        ASSERT_EQ(parse(bytes, {}, layout), qvbmp::Fault::None);
        EXPECT_EQ(layout.width, c.width);
        EXPECT_EQ(layout.height, 1);
        EXPECT_FALSE(layout.topDown);
        EXPECT_EQ(layout.bitCount, c.bits);
        EXPECT_EQ(layout.tableOffset, 54);
        // The declared count stays 0 here, which stands for the full table of the depth: 2, 16 or
        // 256 colours, and none above 8 bits.
        EXPECT_EQ(layout.paletteEntries, c.tableEntries);
        EXPECT_EQ(layout.pixelOffset, 54 + 4 * int64_t(c.tableEntries));
        EXPECT_EQ(layout.rowBytes, c.rowBytes);
        EXPECT_EQ(layout.rowDataBytes, c.rowDataBytes);
        EXPECT_EQ(layout.info.bitCount, c.bits);

        const uint8_t* row = bytes.data() + qvbmp::rowOffset(layout, 0);
        const uint8_t* table = bytes.data() + layout.tableOffset;
        // Filled with 0x55 so that a byte the decoder leaves unwritten differs from the expected
        // colours.
        std::vector<uint8_t> rgb(3 * std::size_t(c.width), 0x55);
        qvbmp::decodeRow(row, c.width, c.bits, table, layout.paletteEntries, 3, rgb.data());
        EXPECT_EQ(rgb, c.rgb);
        std::vector<uint8_t> rgba(4 * std::size_t(c.width), 0x55);
        qvbmp::decodeRow(row, c.width, c.bits, table, layout.paletteEntries, 4, rgba.data());
        // With four channels the alpha is 255 at each depth, also at 32 bits, where the file's
        // fourth byte is 99.
        EXPECT_EQ(rgba, withAlpha(c.rgb));
        if (c.bits <= 8) {
            std::vector<uint8_t> indexes(std::size_t(c.width), 0x55);
            qvbmp::widenIndexes(row, c.width, c.bits, indexes.data());
            EXPECT_EQ(indexes, c.indexes);
        }
    }
}

TEST(BmpParser, AnIndexWithoutColourEntryReadsBlack) {
    const std::vector<uint8_t> table = colourTable(2);
    // Index 1 is the last entry of the table, 2 the first one past it and 200 far outside. The
    // table buffer ends right behind entry 1, so the entry count passed to decodeRow is what must
    // keep the lookup inside it.
    const uint8_t row[3] = {1, 2, 200};
    uint8_t rgb[9];
    qvbmp::decodeRow(row, 3, 8, table.data(), 2, 3, rgb);
    EXPECT_EQ(std::vector<uint8_t>(rgb, rgb + 9),
              (std::vector<uint8_t>{201, 101, 1, 0, 0, 0, 0, 0, 0}));
}

TEST(BmpParser, RowsAreFoundBottomUpOrTopDown) {
    // The same stored rows under both signs of the height; the layout reports 3 either way and
    // keeps the direction in topDown.
    for (const int32_t height : {3, -3}) {
        SCOPED_TRACE(height);
        BmpLayout s;
        s.height = height;
        s.rows = {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}}; // as stored
        const std::vector<uint8_t> bytes = build(s);
        qvbmp::Layout layout;
        ASSERT_EQ(parse(bytes, {}, layout), qvbmp::Fault::None);
        EXPECT_EQ(layout.height, 3);
        EXPECT_EQ(layout.topDown, height < 0);
        // The stored first row is the bottom of a bottom-up picture, the top of a top-down one.
        const uint8_t topRow = height < 0 ? 1 : 3;
        // rowOffset counts picture rows from the top. With 4 bytes a row, row 0 lies at 54 + 2 * 4
        // = 62 bottom-up and at 54 top-down. Each row is filled with its own number, so one byte
        // identifies it.
        EXPECT_EQ(bytes[std::size_t(qvbmp::rowOffset(layout, 0))], topRow);
        EXPECT_EQ(bytes[std::size_t(qvbmp::rowOffset(layout, 1))], 2);
        EXPECT_EQ(bytes[std::size_t(qvbmp::rowOffset(layout, 2))], 4 - topRow);

        qvbmp::Rules bottomUpOnly;
        // Without topDown a negative height is refused as a bad size, while the bottom-up file
        // still parses.
        bottomUpOnly.topDown = false;
        EXPECT_EQ(parse(bytes, bottomUpOnly), height < 0 ? qvbmp::Fault::Size : qvbmp::Fault::None);
    }
}

TEST(BmpParser, PaletteRulesAndRowStarts) {
    using R = qvbmp::PaletteRule;
    using S = qvbmp::RowStart;
    struct Case {
        const char* what;
        uint16_t bits;
        // The count declared in the header and the number of entries the file really holds.
        uint32_t used, stored;
        int64_t gap; // bytes between the stored table and the rows
        R rule;
        S start;
        qvbmp::Fault fault;
        // Compared, like pixelOffset, only where no fault is expected.
        uint32_t kept;
        int64_t pixelOffset;
    };
    // Room is the whole entries between byte 54 and the pixel offset: with a gap of 2 that is (68
    // - 54) / 4 = 3. The depth caps what is kept, but not where BehindTable starts the rows: 300
    // declared colours keep 256, yet the rows begin at 54 + 1200.
    const Case cases[] = {
        {"declared 0: all 256", 8, 0, 256, 0, R::Declared, S::PixelOffset, qvbmp::Fault::None, 256,
         1078},
        {"declared 16", 8, 16, 16, 0, R::Declared, S::PixelOffset, qvbmp::Fault::None, 16, 118},
        {"declared above the depth", 4, 20, 20, 0, R::Declared, S::PixelOffset, qvbmp::Fault::None,
         16, 134},
        {"room ignores the count", 8, 2, 16, 0, R::Room, S::PixelOffset, qvbmp::Fault::None, 16,
         118},
        {"room bounded by the depth", 1, 0, 4, 0, R::Room, S::PixelOffset, qvbmp::Fault::None, 2,
         70},
        {"both bounds: the count", 8, 2, 16, 0, R::DeclaredAndRoom, S::PixelOffset,
         qvbmp::Fault::None, 2, 118},
        {"both bounds: the room", 8, 0, 4, 0, R::DeclaredAndRoom, S::PixelOffset,
         qvbmp::Fault::None, 4, 70},
        {"a gap before the rows counts as room", 8, 0, 3, 2, R::Room, S::PixelOffset,
         qvbmp::Fault::None, 3, 68},
        {"true colour keeps none", 24, 5, 5, 0, R::DeclaredAndRoom, S::PixelOffset,
         qvbmp::Fault::None, 0, 74},
        // A table declared past the pixel offset: the declared count runs past the end of the file,
        // the bounded rules keep what lies before the rows.
        {"declared past the pixel offset and the file", 8, 256, 4, 0, R::Declared, S::PixelOffset,
         qvbmp::Fault::Palette, 0, 0},
        {"declared past the pixel offset, bounded", 8, 256, 4, 0, R::DeclaredAndRoom,
         S::PixelOffset, qvbmp::Fault::None, 4, 70},
        {"behind the table: the declared count", 8, 300, 300, 0, R::Declared, S::BehindTable,
         qvbmp::Fault::None, 256, 54 + 1200},
        {"behind the table: 16 bits carry the count", 16, 3, 3, 0, R::Declared, S::BehindTable,
         qvbmp::Fault::None, 0, 66},
        {"behind the table: 24 bits carry none", 24, 3, 3, 0, R::Declared, S::BehindTable,
         qvbmp::Fault::None, 0, 54},
        {"behind the table: past the end", 8, 0x7FFFFFFF, 4, 0, R::Declared, S::BehindTable,
         qvbmp::Fault::Palette, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BmpLayout s;
        s.bits = c.bits;
        s.width = 4;
        s.used = c.used;
        s.tableEntries = c.stored;
        // The header's offset points behind the stored table and the gap whatever the rule.
        // BehindTable must ignore it: the 24-bit case stores 66 here and expects 54.
        s.pixelOffset = 54 + 4 * int64_t(c.stored) + c.gap;
        // One row of four pixels, rounded up to whole bytes: 1 byte at 1 bit, 2 at 4 bits, 12 at
        // 24 bits.
        s.rows = {std::vector<uint8_t>(std::size_t((4 * c.bits + 7) / 8), 0)};
        qvbmp::Rules rules;
        rules.palette = c.rule;
        rules.rowStart = c.start;
        qvbmp::Layout layout;
        ASSERT_EQ(parse(build(s), rules, layout), c.fault);
        if (c.fault == qvbmp::Fault::None) {
            EXPECT_EQ(layout.paletteEntries, c.kept);
            EXPECT_EQ(layout.pixelOffset, c.pixelOffset);
        }
    }
}

TEST(BmpParser, DamagedAndRefusedHeaders) {
    using F = qvbmp::Fault;
    // The undamaged file has 54 + 3 * 12 = 90 bytes; the cases below change or cut a copy of it.
    BmpLayout goodSpec;
    goodSpec.width = 3; // 9 bytes a row and 3 of padding
    goodSpec.height = 3;
    goodSpec.rows = {std::vector<uint8_t>(9, 1), std::vector<uint8_t>(9, 2),
                     std::vector<uint8_t>(9, 3)};
    const std::vector<uint8_t> good = build(goodSpec);
    // Overwrites 32-bit fields by file position: 10 is the pixel offset, 14 the information
    // header's size, 18 the width, 22 the height, 30 the compression. It takes a list so that both
    // sides can change together.
    auto set32 = [&good](std::initializer_list<std::pair<std::size_t, uint32_t>> fields) {
        std::vector<uint8_t> b = good;
        for (const auto& [at, v] : fields)
            qvtest::store32(b, at, v);
        return b;
    };
    // Low byte first, so 0x4142 at position 0 spells "BA".
    auto set16 = [&good](std::size_t at, uint16_t v) {
        std::vector<uint8_t> b = good;
        b[at] = uint8_t(v);
        b[at + 1] = uint8_t(v >> 8);
        return b;
    };
    // The size must not exceed that of the good file, since the end iterator is not checked.
    auto cut = [&good](std::size_t size) {
        return std::vector<uint8_t>(good.begin(), good.begin() + long(size));
    };
    qvbmp::Rules capped;
    // The limit is inclusive: sides of 32767 pass it and fail later for their missing rows, 40000
    // fails as a size.
    capped.maxSide = 32767;
    qvbmp::Rules fewPixels;
    // Two sides of 0x10000 make 2^32 pixels, which would be 0 in 32 bits and slip under this
    // limit.
    fewPixels.maxPixels = int64_t(1) << 28;
    qvbmp::Rules eightOnly;
    eightOnly.depths = qvbmp::depthBit(8);
    qvbmp::Rules compressedToo;
    compressedToo.compressed = true;

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        qvbmp::Rules rules;
        F fault;
    };
    // Some faults depend on the order of the checks: a lone X is no bitmap, while a lone B is
    // merely too short. The last row ends at 54 + 24 + 9 = 87, so a file cut to 87 bytes parses
    // and one cut to 86 does not.
    const Case cases[] = {
        {"undamaged", good, {}, F::None},
        {"empty", {}, {}, F::ShortHeader},
        {"X", {'X'}, {}, F::NotBmp},
        {"B alone", {'B'}, {}, F::ShortHeader},
        {"BA", set16(0, 0x4142), {}, F::NotBmp},
        {"cut in the information header", cut(30), {}, F::ShortHeader},
        {"OS/2 header", set32({{14, 12}}), {}, F::CoreHeader},
        {"information header past the end", set32({{14, 4000}}), {}, F::InfoPastEnd},
        {"run-length", set32({{30, 1}}), {}, F::Compressed},
        {"run-length where compression is taken", set32({{30, 1}}), compressedToo, F::None},
        {"2 bits", set16(28, 2), {}, F::Depth},
        {"0 bits", set16(28, 0), {}, F::Depth},
        {"24 bits where only 8 are taken", good, eightOnly, F::Depth},
        {"width 0", set32({{18, 0}}), {}, F::Size},
        {"negative width", set32({{18, uint32_t(-4)}}), {}, F::Size},
        {"height 0", set32({{22, 0}}), {}, F::Size},
        {"height of the lowest int", set32({{22, 0x80000000u}}), {}, F::Size},
        {"width above the largest side", set32({{18, 40000}}), capped, F::Size},
        {"height above the largest side", set32({{22, 40000}}), capped, F::Size},
        {"sides at the largest", set32({{18, 32767}, {22, 32767}}), capped, F::Rows},
        {"oversized without a cap: the rows do not fit", set32({{18, 40000}}), {}, F::Rows},
        {"too many pixels", set32({{18, 0x10000}, {22, 0x10000}}), fewPixels, F::TooLarge},
        {"largest sides and depth: no overflow",
         [&] {
             std::vector<uint8_t> b = set32({{18, 0x7FFFFFFF}, {22, 0x7FFFFFFF}});
             // Positions 28 and 29 hold the bit count, now 65535. A row then takes about 1.8e13
             // bytes, and 2^31 - 1 of them exceed 64 bits, so the fit must be decided without
             // overflowing.
             b[28] = 0xFF;
             b[29] = 0xFF;
             return b;
         }(),
         laxRules(), F::Rows},
        {"pixel offset inside the headers", set32({{10, 20}}), {}, F::PixelOffset},
        {"pixel offset 0", set32({{10, 0}}), {}, F::PixelOffset},
        {"pixel offset past the end", set32({{10, 0x7FFFFFF0}}), {}, F::PixelOffset},
        {"truncated rows", cut(good.size() - 3 - 1), {}, F::Rows},
        {"the last row without its padding", cut(good.size() - 3), {}, F::None},
        {"one row more than stored", set32({{22, 4}}), {}, F::Rows},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(parse(c.bytes, c.rules), c.fault);
    }
    qvbmp::Layout layout;
    // Called directly because the helpers take both pointer and sizes from a vector; here the
    // sizes promise data that the null pointer does not have.
    EXPECT_EQ(qvbmp::parse(nullptr, 54, 100, {}, layout), F::ShortHeader);
}

TEST(BmpParser, RowsFitWithoutTheLastRowsPadding) {
    qvbmp::Layout layout;
    layout.height = 3;
    layout.pixelOffset = 54;
    layout.rowBytes = 12;
    layout.rowDataBytes = 9;
    // Two full rows of 12 bytes and the 9 data bytes of the last; one byte less must fail.
    EXPECT_TRUE(qvbmp::rowsFit(layout, 54 + 24 + 9));
    EXPECT_FALSE(qvbmp::rowsFit(layout, 54 + 24 + 8));
    layout.height = 1;
    EXPECT_TRUE(qvbmp::rowsFit(layout, 54 + 9));
    // The rows would start past the end of the file, so the space left is negative.
    layout.pixelOffset = 60;
    EXPECT_FALSE(qvbmp::rowsFit(layout, 59));
    // Rows times row bytes overflows 64 bits here; the answer must still be no, even for the
    // largest file size.
    layout.height = INT32_MAX;
    layout.rowBytes = INT64_MAX / 2;
    EXPECT_FALSE(qvbmp::rowsFit(layout, INT64_MAX));
}
