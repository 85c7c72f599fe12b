/*
 * Turns the first bytes of a bitmap file into a checked Layout and unpacks single rows into
 * indexes or colours. parse() decodes both headers, then tests them step by step and returns the
 * first fault; later steps rely on earlier ones, as the table needs a valid depth and the row
 * sizes need valid sides. A caller takes a row's place from rowOffset(), reads the bytes itself
 * and hands them to widenIndexes() or decodeRow(), which check no bounds. Sizes and offsets are
 * computed in 64 bits, so header values cannot wrap them.
 */
#include "bmp/bmp.h"

#include <algorithm>

namespace qvbmp {

namespace {

uint16_t load16(const uint8_t* b) {
    return static_cast<uint16_t>(b[0] | b[1] << 8);
}

uint32_t load32(const uint8_t* b) {
    // Each byte is widened before the shift, because a byte of 128 or more shifted by 24 would not
    // fit a signed int.
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

// Widens 5 bits of a 16-bit pixel to 8.
uint8_t widen5(uint32_t c) {
    // Repeating the top bits at the bottom reaches both ends of the range: 0 stays 0, 16 becomes
    // 132 and 31 becomes 248 | 7 = 255.
    return static_cast<uint8_t>((c << 3) | (c >> 2));
}

// The leftmost pixel sits in the highest bits. With 1 bit, x = 10 is byte 1, shifted right by 7 -
// 2 = 5; with 4 bits, an even x takes the high half of its byte.
uint32_t indexAt(const uint8_t* row, int32_t x, int32_t bits) {
    switch (bits) {
    case 1:
        return (row[x >> 3] >> (7 - (x & 7))) & 1u;
    case 4:
        return (x & 1) ? row[x >> 1] & 0x0Fu : uint32_t(row[x >> 1] >> 4);
    default:
        return row[x];
    }
}

Fault checkSides(const InfoHeader& info, const Rules& rules) {
    // INT32_MIN is refused here because its negation, below and in parse(), would overflow.
    if (info.width <= 0 || info.height == 0 || info.height == INT32_MIN)
        return Fault::Size;
    if (info.height < 0 && !rules.topDown)
        return Fault::Size;
    const int32_t height = info.height < 0 ? -info.height : info.height;
    if (rules.maxSide > 0 && (info.width > rules.maxSide || height > rules.maxSide))
        return Fault::Size;
    if (rules.maxPixels > 0 && int64_t(info.width) * height > rules.maxPixels)
        return Fault::TooLarge;
    return Fault::None;
}

// The colour table and the start of the rows.
Fault placeTable(const InfoHeader& info, uint32_t pixelOffsetField, int64_t fileSize,
                 const Rules& rules, Layout& layout) {
    const int32_t bits = info.bitCount;
    // Stays 0 for depths above 8 bits, which makes the kept count 0 under each palette rule.
    const int64_t indexable = bits >= 1 && bits <= 8 ? int64_t(1) << bits : 0;
    const int64_t declared = info.clrUsed != 0 ? int64_t(info.clrUsed) : indexable;
    int64_t room = 0;
    if (rules.rowStart == RowStart::BehindTable) {
        room = bits >= 24 ? 0 : declared;
        // The rows follow the declared count even when fewer entries are kept: 8 bits with 300
        // colours and the table at 54 puts the rows at 54 + 1200 = 1254, while at most 256 entries
        // are kept.
        layout.pixelOffset = layout.tableOffset + 4 * room;
        if (layout.pixelOffset > fileSize)
            return Fault::Palette;
    } else {
        layout.pixelOffset = pixelOffsetField;
        if (layout.pixelOffset < layout.tableOffset || layout.pixelOffset > fileSize)
            return Fault::PixelOffset;
        // Whole entries that fit in front of the rows: a table at 54 and rows at 118 leave 64 / 4
        // = 16.
        room = (layout.pixelOffset - layout.tableOffset) / 4;
    }
    int64_t kept = 0;
    switch (rules.palette) {
    case PaletteRule::Declared:
        kept = std::min(declared, indexable);
        break;
    case PaletteRule::Room:
        kept = std::min(indexable, room);
        break;
    case PaletteRule::DeclaredAndRoom:
        kept = std::min({declared, indexable, room});
        break;
    }
    // Matters for PaletteRule::Declared with RowStart::PixelOffset, where the count is not bounded
    // by the room; in the other combinations the table already ends at or before the rows.
    if (layout.tableOffset + 4 * kept > fileSize)
        return Fault::Palette;
    layout.paletteEntries = static_cast<uint32_t>(kept);
    return Fault::None;
}

} // namespace

// Reads 54 bytes from b without a length check, so parse() calls it only after its test for short
// input.
void decodeHeaders(const uint8_t* b, FileHeader& file, InfoHeader& info) {
    file.type[0] = b[0];
    file.type[1] = b[1];
    file.fileSize = load32(b + 2);
    file.reserved1 = load16(b + 6);
    file.reserved2 = load16(b + 8);
    file.pixelOffset = load32(b + 10);
    const uint8_t* i = b + kFileHeaderBytes;
    info.size = load32(i);
    info.width = int32_t(load32(i + 4));
    info.height = int32_t(load32(i + 8));
    info.planes = load16(i + 12);
    info.bitCount = load16(i + 14);
    info.compression = load32(i + 16);
    info.sizeImage = load32(i + 20);
    info.xPelsPerMeter = int32_t(load32(i + 24));
    info.yPelsPerMeter = int32_t(load32(i + 28));
    info.clrUsed = load32(i + 32);
    info.clrImportant = load32(i + 36);
}

Fault parse(const uint8_t* head, std::size_t headBytes, int64_t fileSize, const Rules& rules,
            Layout& layout) {
    layout = Layout{};
    if (!head)
        headBytes = 0;
    // A wrong first byte names a file that is no bitmap even when it is too short to be one.
    static constexpr uint8_t kSignature[2] = {'B', 'M'};
    for (std::size_t i = 0; i < 2 && i < headBytes; ++i)
        if (head[i] != kSignature[i])
            return Fault::NotBmp;
    if (headBytes < std::size_t(kHeaderBytes) || fileSize < kHeaderBytes)
        return Fault::ShortHeader;

    decodeHeaders(head, layout.file, layout.info);
    const InfoHeader& info = layout.info;
    if (info.size < kInfoHeaderBytes)
        return Fault::CoreHeader;
    layout.tableOffset = kFileHeaderBytes + int64_t(info.size);
    if (layout.tableOffset > fileSize)
        return Fault::InfoPastEnd;
    if (info.compression != 0 && !rules.compressed)
        return Fault::Compressed;
    if (!acceptsDepth(rules.depths, info.bitCount))
        return Fault::Depth;
    // Has to come before the height is negated below.
    if (const Fault sides = checkSides(info, rules); sides != Fault::None)
        return sides;
    layout.width = info.width;
    layout.topDown = info.height < 0;
    layout.height = layout.topDown ? -info.height : info.height;
    layout.bitCount = info.bitCount;
    if (const Fault table = placeTable(info, layout.file.pixelOffset, fileSize, rules, layout);
        table != Fault::None)
        return table;

    // 5 pixels of 24 bits are 120 bits: 15 bytes of data in a row of 16.
    const int64_t rowBits = int64_t(layout.bitCount) * layout.width;
    layout.rowDataBytes = (rowBits + 7) / 8;
    layout.rowBytes = (rowBits + 31) / 32 * 4;
    if (rules.checkRows && !rowsFit(layout, fileSize))
        return Fault::Rows;
    return Fault::None;
}

bool rowsFit(const Layout& layout, int64_t fileSize) {
    if (layout.height < 1 || layout.pixelOffset > fileSize)
        return false;
    const int64_t room = fileSize - layout.pixelOffset;
    if (layout.rowDataBytes > room)
        return false;
    // (height - 1) full rows in front of the last one, compared by division so that no product
    // of the sides can overflow.
    const int64_t before = layout.height - 1;
    // 3 rows of 16 bytes with 15 of data need 2 * 16 + 15 = 47. With 47 bytes of room (47 - 15) /
    // 2 = 16 passes; with 46 the division gives 15 and fails. A single row returns early, before a
    // division by zero.
    return before == 0 || layout.rowBytes <= (room - layout.rowDataBytes) / before;
}

int64_t rowOffset(const Layout& layout, int32_t rowFromTop) {
    // In a bottom-up file of 3 rows the top row is file row 2. rowFromTop is not checked against
    // the height.
    const int64_t fileRow = layout.topDown ? rowFromTop : int64_t(layout.height) - 1 - rowFromTop;
    return layout.pixelOffset + layout.rowBytes * fileRow;
}

void widenIndexes(const uint8_t* row, int32_t width, int32_t bits, uint8_t* out) {
    for (int32_t x = 0; x < width; ++x)
        out[x] = static_cast<uint8_t>(indexAt(row, x, bits));
}

void decodeRow(const uint8_t* row, int32_t width, int32_t bits, const uint8_t* table,
               uint32_t entries, int channels, uint8_t* out) {
    for (int32_t x = 0; x < width; ++x, out += channels) {
        switch (bits) {
        case 1:
        case 4:
        case 8: {
            const uint32_t index = indexAt(row, x, bits);
            // With entries at 0 the table is never read.
            if (index < entries) {
                out[0] = table[4 * index + 2];
                out[1] = table[4 * index + 1];
                out[2] = table[4 * index];
            } else {
                out[0] = out[1] = out[2] = 0;
            }
            break;
        }
        case 16: {
            // The masks drop the top bit, so 0x7C00 and 0xFC00 both give pure red.
            const uint32_t v = load16(row + 2 * x);
            out[0] = widen5((v >> 10) & 31u);
            out[1] = widen5((v >> 5) & 31u);
            out[2] = widen5(v & 31u);
            break;
        }
        case 24:
            out[0] = row[3 * x + 2];
            out[1] = row[3 * x + 1];
            out[2] = row[3 * x];
            break;
        default: // 32: blue, green, red, unused
            out[0] = row[4 * x + 2];
            out[1] = row[4 * x + 1];
            out[2] = row[4 * x];
            break;
        }
        if (channels == 4)
            out[3] = 255;
    }
}

} // namespace qvbmp
