/*
 * Reads a BMP from a C file that is already open, giving header fields or a buffer of 4-byte
 * pixels. The readers share one layout step, which measures the stream from its current position,
 * has the headers parsed and leaves the file at the colour table. The pixel path then reads that
 * table, checks that the rows fit and decodes them one at a time. Layout offsets count from the
 * position on entry, so that must be the bitmap's first byte. The file stays open for the caller.
 */
#include "base/bmpfile.h"

#include "base/error.h"
#include "bmp/bmp.h"

#include <cstring>
#include <new>
#include <sys/types.h>
#include <vector>

namespace {

// Bytes from the file's current position to its end, the position left as it was; -1 when the file
// cannot be measured (a pipe, say).
int64_t bytesToEnd(FILE* file) {
    // Measures by seeking to the end and back, so a stream that cannot seek fails here. A file of
    // 1000 bytes standing at 200 gives 800; a position beyond the end gives -1.
    const off_t start = ftello(file);
    if (start < 0 || fseeko(file, 0, SEEK_END) != 0)
        return -1;
    const off_t end = ftello(file);
    if (fseeko(file, start, SEEK_SET) != 0 || end < start)
        return -1;
    return static_cast<int64_t>(end - start);
}

bool readBytes(FILE* file, uint8_t* bytes, std::size_t count) {
    return std::fread(bytes, 1, count, file) == count;
}

// The header reader reports every depth and compression (the pixel reader refuses what it cannot
// decode), refuses top-down rows, and finds the rows behind the colour table, whatever the pixel
// offset field says.
constexpr qvbmp::Rules headerRules() {
    qvbmp::Rules rules;
    rules.depths = qvbmp::kAnyDepth;
    rules.compressed = true;
    rules.topDown = false;
    rules.maxSide = kBmpMaxSide;
    rules.palette = qvbmp::PaletteRule::Declared;
    rules.rowStart = qvbmp::RowStart::BehindTable;
    rules.checkRows = false;
    return rules;
}

// Folds the parser's faults into the engine's codes. A fault without a case of its own becomes
// kErrRead, so one added later still counts as an error.
int32_t errorOf(qvbmp::Fault fault) {
    switch (fault) {
    case qvbmp::Fault::None:
        return 0;
    case qvbmp::Fault::NotBmp:
    case qvbmp::Fault::CoreHeader: // the OS/2 header lays its fields out differently
        return kErrNotBmp;
    case qvbmp::Fault::Compressed:
    case qvbmp::Fault::Depth:
        return kErrBmpCompressed;
    case qvbmp::Fault::Size:
    case qvbmp::Fault::TooLarge:
        return kErrBmpSize;
    default:
        return kErrRead;
    }
}

// Reads and checks both headers from the file's current position and leaves the file at the colour
// table; size is what the file holds from that position on.
int32_t readLayout(FILE* file, qvbmp::Layout& layout, int64_t& size) {
    layout = qvbmp::Layout{};
    if (!file || std::ferror(file) || std::feof(file))
        return kErrRead;
    const off_t base = ftello(file);
    size = bytesToEnd(file);
    if (base < 0 || size <= 0)
        return kErrRead;
    uint8_t head[qvbmp::kHeaderBytes];
    const std::size_t got = std::fread(head, 1, sizeof head, file);
    if (const int32_t result = errorOf(qvbmp::parse(head, got, size, headerRules(), layout)))
        return result;
    // This seek also clears the end-of-file mark that a short header read may have set.
    if (fseeko(file, base + static_cast<off_t>(layout.tableOffset), SEEK_SET) != 0)
        return kErrRead;
    return 0;
}

// The casts to 16 bits lose nothing for the two sides, since headerRules limits them to
// kBmpMaxSide, 32767, the largest int16_t.
void storeHeaderOutputs(const BmpHeader& h, int16_t* width, int16_t* height, int16_t* bitCount,
                        int32_t* paletteSize, int32_t* compression) {
    if (width)
        *width = static_cast<int16_t>(h.width);
    if (height)
        *height = static_cast<int16_t>(h.height);
    if (bitCount)
        *bitCount = static_cast<int16_t>(h.bitCount);
    if (paletteSize)
        *paletteSize = h.paletteSize;
    if (compression)
        *compression = h.compression;
}

} // namespace

int32_t readBmpHeader(FILE* file, BmpHeader& header) {
    header = BmpHeader{};
    qvbmp::Layout layout;
    int64_t size = 0;
    if (const int32_t result = readLayout(file, layout, size); result < 0)
        return result;
    header.width = layout.width;
    header.height = layout.height;
    header.bitCount = layout.bitCount;
    header.compression = static_cast<int32_t>(layout.info.compression);
    header.paletteSize = static_cast<int32_t>(layout.paletteEntries);
    header.tableOffset = layout.tableOffset;
    header.pixelOffset = layout.pixelOffset;
    header.rowBytes = layout.rowBytes;
    header.fileSize = size;
    return 0;
}

int64_t bmpBufferBytes(const BmpHeader& header) {
    // The factors are widened before multiplying: 32767 x 32767 x 4 is 4294705156, more than a
    // signed 32-bit integer can hold.
    return int64_t(header.width) * int64_t(header.height) * 4;
}

int32_t readBmpHeaderFields(FILE* file, int16_t* width, int16_t* height, int16_t* bitCount,
                            int32_t* paletteSize, int32_t* compression) {
    BmpHeader header;
    // The header is still all zeros here, so a failed read leaves zeros in the outs the caller
    // passed.
    storeHeaderOutputs(header, width, height, bitCount, paletteSize, compression);
    const int32_t result = readBmpHeader(file, header);
    if (result < 0)
        return result;
    storeHeaderOutputs(header, width, height, bitCount, paletteSize, compression);
    return 0;
}

int32_t readBmpPixels(FILE* file, int16_t* width, int16_t* height, uint8_t* pixels) {
    // Saved before readLayout moves the file, because the row seeks below add it to offsets
    // counted from the bitmap's start.
    const off_t base = file ? ftello(file) : -1;
    if (width)
        *width = 0;
    if (height)
        *height = 0;
    qvbmp::Layout layout;
    int64_t size = 0;
    const int32_t result = readLayout(file, layout, size);
    if (result < 0)
        return result;
    if (width)
        *width = static_cast<int16_t>(layout.width);
    if (height)
        *height = static_cast<int16_t>(layout.height);
    // headerRules lets compressed files and other depths through so that the header reader can
    // report them; the refusal therefore has to come here, before a row is decoded.
    if (layout.info.compression != 0 ||
        !qvbmp::acceptsDepth(qvbmp::kDecodableDepths, layout.info.bitCount))
        return kErrBmpCompressed;

    // The colour table, blue, green, red, reserved per entry, lies where the header left the file.
    std::vector<uint8_t> table;
    try {
        table.resize(4 * std::size_t(layout.paletteEntries));
    } catch (const std::bad_alloc&) {
        return kErrMemory;
    }
    if (!table.empty() && !readBytes(file, table.data(), table.size()))
        return kErrRead;
    if (!pixels)
        return kErrMemory;
    // headerRules leaves checkRows off, so this is where a file too short for its rows is caught,
    // before the row buffer is sized from rowBytes.
    if (!qvbmp::rowsFit(layout, size))
        return kErrRead;

    std::vector<uint8_t> row;
    try {
        row.resize(static_cast<std::size_t>(layout.rowBytes));
    } catch (const std::bad_alloc&) {
        return kErrMemory;
    }
    uint8_t* out = pixels;
    // The output has no padding: a picture 5 pixels wide takes 20 bytes a row, whatever rowBytes
    // is.
    const int64_t outRowBytes = int64_t(layout.width) * 4;
    for (int32_t y = 0; y < layout.height; ++y) {
        const int64_t at = qvbmp::rowOffset(layout, y);
        if (fseeko(file, base + static_cast<off_t>(at), SEEK_SET) != 0)
            return kErrRead;
        std::memset(row.data(), 0, row.size());
        if (!readBytes(file, row.data(), static_cast<std::size_t>(layout.rowDataBytes)))
            return kErrRead;
        qvbmp::decodeRow(row.data(), layout.width, layout.bitCount, table.data(),
                         layout.paletteEntries, 4, out);
        out += outRowBytes;
    }
    return 0;
}
