#include "bmpread.h"

#include "paths/paths.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace qvrender {

namespace {

uint32_t u32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t u16(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}

constexpr std::size_t kFileHeader = 14;
constexpr uint32_t kInfoHeader = 40;

} // namespace

void BmpPicture::bgrAt(int32_t x, int32_t rowFromBottom, uint8_t out[3]) const {
    out[0] = out[1] = out[2] = 0;
    if (x < 0 || rowFromBottom < 0 || x >= width || rowFromBottom >= height || pixels.empty())
        return;
    const std::size_t row = std::size_t(rowFromBottom) * std::size_t(stride);
    if (bitCount == 24) {
        std::memcpy(out, &pixels[row + 3 * std::size_t(x)], 3);
    } else if (bitCount == 8) {
        const unsigned index = pixels[row + std::size_t(x)];
        if (index < unsigned(paletteCount()))
            std::memcpy(out, &palette[4 * index], 3);
    }
}

BmpStatus readBmpBytes(const uint8_t* data, std::size_t size, BmpPicture& out) {
    out = BmpPicture();
    if (!data || size < kFileHeader + kInfoHeader || data[0] != 'B' || data[1] != 'M')
        return BmpStatus::NotBmp;
    const uint64_t pixelOffset = u32(data + 10);
    const uint32_t infoSize = u32(data + 14);
    if (infoSize < kInfoHeader)
        return BmpStatus::Unsupported; // the OS/2 core header has another layout
    if (kFileHeader + uint64_t(infoSize) > size)
        return BmpStatus::Damaged;
    const int32_t width = int32_t(u32(data + 18));
    const int32_t rawHeight = int32_t(u32(data + 22));
    const uint16_t bits = u16(data + 28);
    const uint32_t compression = u32(data + 30);
    const uint32_t coloursUsed = u32(data + 46);
    if (compression != 0)
        return BmpStatus::Unsupported;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24)
        return BmpStatus::Unsupported;
    if (width <= 0 || rawHeight == 0 || rawHeight == INT32_MIN)
        return BmpStatus::Damaged;
    const bool topDown = rawHeight < 0;
    const int32_t height = topDown ? -rawHeight : rawHeight;
    if (int64_t(width) * height > kMaxBmpPixels)
        return BmpStatus::TooLarge;

    // Everything the header names must lie inside the file: the palette between the info header
    // and the pixel data, the rows behind the pixel offset (the last row may lack its padding).
    const uint64_t paletteStart = kFileHeader + uint64_t(infoSize);
    if (pixelOffset < paletteStart || pixelOffset > size)
        return BmpStatus::Damaged;
    const uint64_t fileStride = (uint64_t(bits) * uint64_t(width) + 31) / 32 * 4;
    const uint64_t lastRowBytes = (uint64_t(bits) * uint64_t(width) + 7) / 8;
    if (pixelOffset + fileStride * uint64_t(height - 1) + lastRowBytes > size)
        return BmpStatus::Damaged;

    BmpPicture picture;
    picture.width = width;
    picture.height = height;
    picture.sourceBitCount = bits;
    if (bits <= 8) {
        const uint64_t most = uint64_t(1) << bits;
        uint64_t count = coloursUsed != 0 ? coloursUsed : most;
        if (count > most)
            count = most;
        const uint64_t room = (pixelOffset - paletteStart) / 4;
        if (count > room)
            count = room;
        picture.palette.assign(data + paletteStart, data + paletteStart + 4 * count);
        picture.bitCount = 8;
        picture.stride = int32_t((uint64_t(width) + 3) & ~uint64_t(3));
    } else {
        picture.bitCount = 24;
        picture.stride = int32_t(fileStride);
    }
    picture.pixels.assign(std::size_t(picture.stride) * std::size_t(height), 0);

    for (int32_t r = 0; r < height; ++r) {
        const int32_t fileRow = topDown ? height - 1 - r : r;
        const uint8_t* src = data + pixelOffset + fileStride * uint64_t(fileRow);
        uint8_t* dst = &picture.pixels[std::size_t(r) * std::size_t(picture.stride)];
        switch (bits) {
        case 24:
        case 8:
            std::memcpy(dst, src, std::size_t(lastRowBytes));
            break;
        case 4:
            for (int32_t x = 0; x < width; ++x)
                dst[x] = (x & 1) ? (src[x >> 1] & 0x0F) : (src[x >> 1] >> 4);
            break;
        case 1:
            for (int32_t x = 0; x < width; ++x)
                dst[x] = (src[x >> 3] >> (7 - (x & 7))) & 1;
            break;
        }
    }
    out = std::move(picture);
    return BmpStatus::Ok;
}

BmpStatus readBmp(std::string_view cp932Path, BmpPicture& out) {
    out = BmpPicture();
    FILE* file = qvpath::openFile(cp932Path, "rb");
    if (!file)
        return BmpStatus::CannotOpen;
    std::vector<uint8_t> bytes;
    uint8_t chunk[64 * 1024];
    // The biggest picture taken, with its header and a palette, bounds what is read.
    const std::size_t limit = std::size_t(kMaxBmpPixels) * 4 + (1u << 20);
    bool tooLarge = false;
    for (;;) {
        const std::size_t n = std::fread(chunk, 1, sizeof chunk, file);
        if (n == 0)
            break;
        if (bytes.size() + n > limit) {
            tooLarge = true;
            break;
        }
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed)
        return BmpStatus::CannotOpen;
    if (tooLarge)
        return BmpStatus::TooLarge;
    return readBmpBytes(bytes.data(), bytes.size(), out);
}

BmpPicture toBgr24(const BmpPicture& in) {
    if (in.bitCount == 24 || in.empty())
        return in;
    BmpPicture out;
    out.width = in.width;
    out.height = in.height;
    out.sourceBitCount = in.sourceBitCount;
    out.bitCount = 24;
    out.stride = int32_t((3 * int64_t(in.width) + 3) & ~int64_t(3));
    out.pixels.assign(std::size_t(out.stride) * std::size_t(out.height), 0);
    for (int32_t r = 0; r < in.height; ++r)
        for (int32_t x = 0; x < in.width; ++x)
            in.bgrAt(x, r, &out.pixels[std::size_t(r) * out.stride + 3 * std::size_t(x)]);
    return out;
}

} // namespace qvrender
