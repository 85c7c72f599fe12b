// The bitmap routines the modeller calls by path: the size fields of a BMP file, and a reduced
// copy of one (the thumbnail of a saved scene). Every size the file states is checked against
// what the file holds before anything is read or allocated, and the reduced copy is written
// under a temporary name and put in place only when complete.
#include "io/bmpexport.h"

#include "base/bmpfile.h"
#include "base/filestream.h"
#include "bmp/bmp.h"
#include "io/renderfile.h"
#include "model/engine.h"
#include "paths/paths.h"

#include "vendra.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kOutputHeaderBytes = 54;

void put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

// The whole file, or false when it cannot be opened (open stays false) or read.
bool readWholeFile(const std::string& path, std::vector<uint8_t>& bytes, bool& opened) {
    FILE* file = qvpath::openFile(path, "rb");
    opened = file != nullptr;
    if (!file)
        return false;
    bytes.clear();
    uint8_t buffer[65536];
    std::size_t got;
    bool ok = true;
    try {
        while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
            bytes.insert(bytes.end(), buffer, buffer + got);
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    ok = ok && !std::ferror(file);
    std::fclose(file);
    return ok;
}

// The reduction decodes uncompressed bottom-up rows of 8 or 24 bits, keeps the colours-used
// count of colour entries (all 256 when it is 0), and takes the rows at the pixel offset.
constexpr qvbmp::Rules reductionRules() {
    qvbmp::Rules rules;
    rules.depths = qvbmp::depthBit(8) | qvbmp::depthBit(24);
    rules.topDown = false;
    rules.maxSide = kBmpMaxSide;
    rules.palette = qvbmp::PaletteRule::Declared;
    return rules;
}

// What the reduction needs of the source, checked against the file's length.
int32_t parseSource(const std::vector<uint8_t>& file, qvbmp::Layout& s) {
    const std::size_t head = std::min<std::size_t>(file.size(), qvbmp::kHeaderBytes);
    switch (qvbmp::parse(file.data(), head, int64_t(file.size()), reductionRules(), s)) {
    case qvbmp::Fault::None:
        return 0;
    case qvbmp::Fault::Compressed:
    case qvbmp::Fault::Depth:
        return kErrBmpCompressed;
    case qvbmp::Fault::Size:
        return kErrBmpSize;
    default:
        return kErrRead;
    }
}

// The reduced rows, bottom row first, each padded to 4 bytes: every n-th pixel of every n-th
// row for palette images, the mean of each n x n block (cut at the right and top edges) for
// true colour.
std::vector<uint8_t> reducePixels(const std::vector<uint8_t>& file, const qvbmp::Layout& s,
                                  int32_t n, int32_t newWidth, int32_t newHeight) {
    const int32_t bytesPerPixel = s.bitCount / 8;
    const std::size_t outRow = (std::size_t(bytesPerPixel) * newWidth + 3) / 4 * 4;
    std::vector<uint8_t> out(outRow * std::size_t(newHeight), 0);
    auto pixel = [&](int32_t x, int32_t y) {
        return &file[s.pixelOffset + s.rowBytes * uint64_t(y) + uint64_t(x) * bytesPerPixel];
    };
    for (int32_t oy = 0; oy < newHeight; ++oy) {
        uint8_t* row = &out[outRow * std::size_t(oy)];
        for (int32_t ox = 0; ox < newWidth; ++ox) {
            if (s.bitCount == 8) {
                row[ox] = *pixel(ox * n, oy * n);
                continue;
            }
            const int32_t x0 = ox * n, y0 = oy * n;
            const int32_t x1 = std::min(x0 + n, s.width), y1 = std::min(y0 + n, s.height);
            uint64_t sum[3] = {0, 0, 0};
            for (int32_t y = y0; y < y1; ++y)
                for (int32_t x = x0; x < x1; ++x) {
                    const uint8_t* p = pixel(x, y);
                    for (int c = 0; c < 3; ++c)
                        sum[c] += p[c];
                }
            const uint64_t count = uint64_t(x1 - x0) * uint64_t(y1 - y0);
            for (int c = 0; c < 3; ++c)
                row[3 * ox + c] = static_cast<uint8_t>(sum[c] / count);
        }
    }
    return out;
}

} // namespace

int32_t readBmpSize(const char* path, int32_t* width, int32_t* height, int32_t* bitCount,
                    int32_t* fileSize) {
    if (width)
        *width = 0;
    if (height)
        *height = 0;
    if (fileSize)
        *fileSize = 0;
    Qvc_FileStream file(path, "rb");
    if (!file.isOpen())
        return setEngineError(kErrOpen);
    char magic[2] = {0, 0};
    // A short read is reported by the stream; the word goes back to 0 behind it.
    int32_t result = file.read(magic, 1, 2, 0);
    if (result < 0) {
        clearEngineError();
        return result;
    }
    if (magic[0] != 'B' || magic[1] != 'M')
        return setEngineError(-19);
    int32_t size = 0, w = 0, h = 0;
    int16_t planes = 0, bits = 0;
    if ((result = file.readInt32(size)) < 0 || (result = file.seek(18, 0)) < 0 ||
        (result = file.readInt32(w)) < 0 || (result = file.readInt32(h)) < 0 ||
        (result = file.readInt16(planes)) < 0 || (result = file.readInt16(bits)) < 0) {
        clearEngineError();
        return result;
    }
    if (width)
        *width = w;
    if (height)
        *height = h;
    if (bitCount)
        *bitCount = bits;
    if (fileSize)
        *fileSize = size;
    clearEngineError();
    return 0;
}

int32_t writeThinnedBmp(const char* source, const char* destination, uint16_t n) {
    // A factor of 0 names no reduction.
    if (n == 0)
        return setEngineError(kErrBadSubIndex);
    const char* sourceName = source;
    const char* targetName = destination;
    if (!sourceName || !*sourceName || !targetName || !*targetName)
        return setEngineError(kErrOpen);

    std::vector<uint8_t> file;
    bool opened = false;
    if (!readWholeFile(sourceName, file, opened))
        return setEngineError(opened ? kErrRead : kErrOpen);
    qvbmp::Layout s;
    if (const int32_t result = parseSource(file, s); result < 0)
        return setEngineError(result);

    const int32_t newWidth = (s.width + n - 1) / n;
    const int32_t newHeight = (s.height + n - 1) / n;
    // The copy gets a plain 40-byte information header with its colour table right behind it,
    // whatever longer header the source had.
    const uint32_t pixelOffset = kOutputHeaderBytes + 4 * s.paletteEntries;
    const uint32_t outRowBytes = (uint32_t(s.bitCount) * uint32_t(newWidth) / 8 + 3) / 4 * 4;
    std::vector<uint8_t> out;
    try {
        out.reserve(pixelOffset + std::size_t(outRowBytes) * newHeight);
        out.push_back('B');
        out.push_back('M');
        put32(out, outRowBytes * uint32_t(newHeight) + pixelOffset);
        put32(out, 0);
        put32(out, pixelOffset);
        put32(out, 40);
        put32(out, uint32_t(newWidth));
        put32(out, uint32_t(newHeight));
        put16(out, 1);
        put16(out, uint32_t(s.bitCount));
        for (int i = 0; i < 4; ++i)
            put32(out, 0);
        put32(out, s.bitCount == 8 && s.info.clrUsed != 0 ? s.paletteEntries : 0);
        put32(out, 0);
        out.insert(out.end(), file.begin() + s.tableOffset,
                   file.begin() + s.tableOffset + 4 * s.paletteEntries);
        const std::vector<uint8_t> rows = reducePixels(file, s, n, newWidth, newHeight);
        out.insert(out.end(), rows.begin(), rows.end());
    } catch (const std::bad_alloc&) {
        return setEngineError(kErrMemory);
    }

    qvpath::ReplacingFile output(qvpath::toFileSystem(targetName));
    if (!output.isOpen())
        return setEngineError(kErrOpen);
    if (!output.write(out.data(), out.size()) || !output.commit())
        return setEngineError(kErrWrite);
    clearEngineError();
    return 0;
}
