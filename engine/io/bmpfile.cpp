/*
 * Reads a BMP image from a stream the caller has already opened and decodes it to four bytes per
 * pixel, top row first. readBmpHeader checks the headers against the bytes left in the stream,
 * works out where the rows lie and leaves the stream at the colour table. Qvi_GetBmpData carries
 * on from there to read the palette, then seeks to each row and decodes it into the caller's
 * buffer. Offsets in BmpHeader count from where the stream stood at the start, so the image need
 * not begin at byte 0.
 */
#include "io/bmpfile.h"

#include "model/engine.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <sys/types.h>
#include <vector>

namespace {

constexpr int64_t kFileHeaderBytes = 14;
constexpr int64_t kInfoHeaderBytes = 40;

// Bytes from the file's current position to its end, the position left as it was; -1 when the
// file cannot be measured (a pipe, say).
int64_t bytesToEnd(FILE* file) {
    // The position is saved and restored because readBmpHeader goes on reading from it once the
    // length is known.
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

bool readUint16(FILE* file, uint32_t& value) {
    uint8_t b[2];
    if (!readBytes(file, b, 2))
        return false;
    // Built low byte first, whatever the machine's own byte order: 0x36 0x04 gives 0x0436, or
    // 1078.
    value = uint32_t(b[0]) | uint32_t(b[1]) << 8;
    return true;
}

bool readUint32(FILE* file, uint32_t& value) {
    uint8_t b[4];
    if (!readBytes(file, b, 4))
        return false;
    value = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    return true;
}

bool decodableDepth(int32_t bits) {
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// Widens 5 bits of a 16-bit pixel to 8.
uint8_t widen5(uint32_t c) {
    // Repeating the top bits in the low ones makes the range end at full brightness: 31 gives 248
    // | 7 = 255, and 16 gives 128 | 4 = 132.
    return static_cast<uint8_t>((c << 3) | (c >> 2));
}

struct Rgb {
    uint8_t r, g, b;
};

// One file row into width pixels red, green, blue, 255. An index past the colour table gives
// black rather than a read past it.
void decodeRow(const uint8_t* row, int32_t width, int32_t bits, const std::vector<Rgb>& palette,
               uint8_t* out) {
    auto put = [&out](uint8_t r, uint8_t g, uint8_t b) {
        out[0] = r;
        out[1] = g;
        out[2] = b;
        out[3] = 255;
        out += 4;
    };
    auto putIndex = [&](uint32_t index) {
        if (index < palette.size())
            put(palette[index].r, palette[index].g, palette[index].b);
        else
            put(0, 0, 0);
    };
    for (int32_t x = 0; x < width; ++x) {
        switch (bits) {
        case 1:
            putIndex((row[x >> 3] >> (7 - (x & 7))) & 1u);
            break;
        case 4:
            putIndex((x & 1) ? row[x >> 1] & 0x0Fu : row[x >> 1] >> 4);
            break;
        case 8:
            putIndex(row[x]);
            break;
        case 16: {
            const uint32_t v = uint32_t(row[2 * x]) | uint32_t(row[2 * x + 1]) << 8;
            put(widen5((v >> 10) & 31u), widen5((v >> 5) & 31u), widen5(v & 31u));
            break;
        }
        case 24:
            put(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
            break;
        default: // 32
            put(row[4 * x + 2], row[4 * x + 1], row[4 * x]);
            break;
        }
    }
}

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

// On success the stream stands at the colour table. Depth and compression are recorded but not
// judged, so Qvi_GetBmpHeader can describe an image that Qvi_GetBmpData refuses. After a failure
// the header may be partly filled, so test the result first.
int32_t readBmpHeader(FILE* file, BmpHeader& header) {
    header = BmpHeader{};
    if (!file || std::ferror(file) || std::feof(file))
        return kErrRead;
    const off_t base = ftello(file);
    const int64_t size = bytesToEnd(file);
    if (base < 0 || size <= 0)
        return kErrRead;

    uint8_t magic = 0;
    if (!readBytes(file, &magic, 1))
        return kErrRead;
    if (magic != 'B')
        return kErrNotBmp;
    if (!readBytes(file, &magic, 1))
        return kErrRead;
    if (magic != 'M')
        return kErrNotBmp;

    // File size, two reserved words and the pixel offset are not used: the rows are found
    // behind the colour table.
    uint8_t skipped[12];
    if (!readBytes(file, skipped, sizeof skipped))
        return kErrRead;

    uint32_t infoSize, width, height, planes, bits, compression, imageSize, xRes, yRes, used,
        important;
    if (!readUint32(file, infoSize) || !readUint32(file, width) || !readUint32(file, height) ||
        !readUint16(file, planes) || !readUint16(file, bits) || !readUint32(file, compression) ||
        !readUint32(file, imageSize) || !readUint32(file, xRes) || !readUint32(file, yRes) ||
        !readUint32(file, used) || !readUint32(file, important))
        return kErrRead;
    // A shorter header (the OS/2 form) lays its fields out differently.
    if (infoSize < kInfoHeaderBytes)
        return kErrNotBmp;
    // Longer headers move the table on: an infoSize of 124 puts it at 138. The sum is 64-bit, so a
    // huge infoSize cannot wrap past the check below.
    const int64_t tableOffset = kFileHeaderBytes + int64_t(infoSize);
    if (tableOffset > size)
        return kErrRead;
    if (fseeko(file, base + static_cast<off_t>(tableOffset), SEEK_SET) != 0)
        return kErrRead;

    const int32_t w = static_cast<int32_t>(width);
    const int32_t h = static_cast<int32_t>(height);
    // Top-down bitmaps (negative height) are refused with the rest.
    if (w <= 0 || h <= 0 || w > kBmpMaxSide || h > kBmpMaxSide)
        return kErrBmpSize;

    header.width = w;
    header.height = h;
    header.bitCount = static_cast<int32_t>(bits);
    header.compression = static_cast<int32_t>(compression);
    header.tableOffset = tableOffset;
    header.fileSize = size;
    // Palette images keep a colour table; deeper images may carry one that the rows follow.
    // A colours-used field beyond what the depth can index still tells where the rows begin,
    // but the reader keeps no more entries than a pixel can name.
    int64_t tableEntries = used;
    // For 8 bits after a 40-byte header, used = 0 means 256 entries and rows at 54 + 1024 = 1078;
    // used = 300 keeps 256 entries but puts the rows at 54 + 1200 = 1254.
    if (header.bitCount >= 1 && header.bitCount <= 8) {
        const int64_t indexable = int64_t(1) << header.bitCount;
        if (used == 0)
            tableEntries = indexable;
        header.paletteSize = static_cast<int32_t>(std::min(tableEntries, indexable));
    } else if (header.bitCount >= 24) {
        tableEntries = 0;
    }
    header.pixelOffset = tableOffset + 4 * tableEntries;
    if (header.pixelOffset > size)
        return kErrRead;
    // Rounds the bits up to whole bytes, then to a multiple of 4: 5 pixels of 24 bits take 15
    // bytes, stored as 16.
    header.rowBytes = ((int64_t(header.bitCount) * w + 7) / 8 + 3) / 4 * 4;
    return 0;
}

// The size of the buffer Qvi_GetBmpData fills for this header.
int64_t bmpBufferBytes(const BmpHeader& header) {
    return int64_t(header.width) * int64_t(header.height) * 4;
}

extern "C" {

QV_API int32_t Qvi_GetBmpHeader(FILE* file, int16_t* width, int16_t* height, int16_t* bitCount,
                                int32_t* paletteSize, int32_t* compression) {
    BmpHeader header;
    // Stores the values of a fresh header first, so a failed read does not leave the caller's old
    // values in the outputs.
    storeHeaderOutputs(header, width, height, bitCount, paletteSize, compression);
    const int32_t result = readBmpHeader(file, header);
    if (result < 0)
        return setEngineError(result);
    storeHeaderOutputs(header, width, height, bitCount, paletteSize, compression);
    clearEngineError();
    return 0;
}

// The pixel buffer must have room for bmpBufferBytes of the image, since no length is passed in. A
// failure while reading rows leaves the rows decoded so far in it.
QV_API int32_t Qvi_GetBmpData(FILE* file, int16_t* width, int16_t* height, uint8_t* pixels) {
    // Taken before readBmpHeader moves the stream; the row seeks below add it to the header's
    // offsets.
    const off_t base = file ? ftello(file) : -1;
    BmpHeader header;
    if (width)
        *width = 0;
    if (height)
        *height = 0;
    const int32_t result = readBmpHeader(file, header);
    if (result < 0)
        return setEngineError(result);
    // Stored before the depth, compression and pixel data are checked, so a later failure still
    // reports the size.
    if (width)
        *width = static_cast<int16_t>(header.width);
    if (height)
        *height = static_cast<int16_t>(header.height);
    // decodeRow treats a depth it does not list as 32 bits, so other depths must be stopped here.
    if (header.compression != 0 || !decodableDepth(header.bitCount))
        return setEngineError(kErrBmpCompressed);

    std::vector<Rgb> palette;
    if (header.bitCount <= 8) {
        try {
            palette.resize(static_cast<std::size_t>(header.paletteSize));
        } catch (const std::bad_alloc&) {
            return setEngineError(kErrMemory);
        }
        // The stream is still at the colour table, whose entries are blue, green, red and an
        // unused byte.
        for (Rgb& entry : palette) {
            uint8_t bgrx[4];
            if (!readBytes(file, bgrx, 4))
                return setEngineError(kErrRead);
            entry = {bgrx[2], bgrx[1], bgrx[0]};
        }
    }
    if (!pixels)
        return setEngineError(kErrMemory);

    // Every row must lie in the file; the last row may lack its padding.
    const int64_t usedRowBytes = (int64_t(header.bitCount) * header.width + 7) / 8;
    // For example, 5 x 2 pixels of 24 bits at offset 54 need 54 + 16 + 15 = 85 bytes.
    if (header.pixelOffset + header.rowBytes * (header.height - 1) + usedRowBytes > header.fileSize)
        return setEngineError(kErrRead);

    std::vector<uint8_t> row;
    try {
        row.resize(static_cast<std::size_t>(header.rowBytes));
    } catch (const std::bad_alloc&) {
        return setEngineError(kErrMemory);
    }
    uint8_t* out = pixels;
    const int64_t outRowBytes = int64_t(header.width) * 4;
    // Row 0 in the file is the bottom of the picture, so counting down fills the buffer from the
    // top.
    for (int32_t r = header.height - 1; r >= 0; --r) {
        const int64_t at = header.pixelOffset + header.rowBytes * r;
        if (fseeko(file, base + static_cast<off_t>(at), SEEK_SET) != 0)
            return setEngineError(kErrRead);
        std::memset(row.data(), 0, row.size());
        // Only the bytes that hold pixels are read, so a last row without padding is not taken for
        // a short read.
        if (!readBytes(file, row.data(), static_cast<std::size_t>(usedRowBytes)))
            return setEngineError(kErrRead);
        decodeRow(row.data(), header.width, header.bitCount, palette, out);
        out += outRowBytes;
    }
    clearEngineError();
    return 0;
}

} // extern "C"
