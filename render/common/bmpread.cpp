/*
 * Turns a BMP file or a block of bytes into a BmpPicture with bottom-up rows of 8 or 24 bits.
 * readBmp loads the file up to a limit and hands the bytes to readBmpBytes, which has qvbmp::parse
 * judge the header under pictureRules and translates its fault through statusOf. Only after an Ok
 * are palette and pixels copied, at the places the layout gives. bgrAt then looks up single
 * pixels, and toBgr24 uses it to widen a whole picture.
 */
#include "bmpread.h"

#include "bmp/bmp.h"
#include "paths/paths.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace qvrender {

namespace {

// The renderers take uncompressed pictures of 1, 4, 8 or 24 bits, top-down ones too, up to
// kMaxBmpPixels, with the colours-used count of entries bounded by the depth and by the room
// before the pixel offset.
constexpr qvbmp::Rules pictureRules() {
    qvbmp::Rules rules;
    rules.depths =
        qvbmp::depthBit(1) | qvbmp::depthBit(4) | qvbmp::depthBit(8) | qvbmp::depthBit(24);
    rules.maxPixels = kMaxBmpPixels;
    rules.palette = qvbmp::PaletteRule::DeclaredAndRoom;
    return rules;
}

BmpStatus statusOf(qvbmp::Fault fault) {
    switch (fault) {
    case qvbmp::Fault::None:
        return BmpStatus::Ok;
    case qvbmp::Fault::NotBmp:
    case qvbmp::Fault::ShortHeader:
        return BmpStatus::NotBmp;
    case qvbmp::Fault::CoreHeader: // the OS/2 core header has another layout
    case qvbmp::Fault::Compressed:
    case qvbmp::Fault::Depth:
        return BmpStatus::Unsupported;
    case qvbmp::Fault::TooLarge:
        return BmpStatus::TooLarge;
    default:
        // Every fault not named above counts as damage, including one added to the enum later.
        return BmpStatus::Damaged;
    }
}

} // namespace

void BmpPicture::bgrAt(int32_t x, int32_t rowFromBottom, uint8_t out[3]) const {
    // Black is set first, so each path that finds no pixel or no palette entry leaves a defined
    // colour.
    out[0] = out[1] = out[2] = 0;
    if (x < 0 || rowFromBottom < 0 || x >= width || rowFromBottom >= height || pixels.empty())
        return;
    const std::size_t row = std::size_t(rowFromBottom) * std::size_t(stride);
    if (bitCount == 24) {
        std::memcpy(out, &pixels[row + 3 * std::size_t(x)], 3);
    } else if (bitCount == 8) {
        const unsigned index = pixels[row + std::size_t(x)];
        // Pixel values are taken from the file unchecked, so the test belongs here: with 10
        // entries, index 9 reads bytes 36 to 38 and index 10 stays black.
        if (index < unsigned(paletteCount()))
            std::memcpy(out, &palette[4 * index], 3);
    }
}

BmpStatus readBmpBytes(const uint8_t* data, std::size_t size, BmpPicture& out) {
    out = BmpPicture();
    qvbmp::Layout layout;
    // The parser gets just the header bytes but the full size, against which it can hold the
    // offsets. Null data counts as an empty header.
    const std::size_t head = data ? std::min<std::size_t>(size, qvbmp::kHeaderBytes) : 0;
    const BmpStatus status =
        statusOf(qvbmp::parse(data, head, int64_t(size), pictureRules(), layout));
    if (status != BmpStatus::Ok)
        return status;

    BmpPicture picture;
    picture.width = layout.width;
    picture.height = layout.height;
    picture.sourceBitCount = layout.bitCount;
    if (layout.bitCount <= 8) {
        const uint8_t* table = data + layout.tableOffset;
        picture.palette.assign(table, table + 4 * std::size_t(layout.paletteEntries));
        picture.bitCount = 8;
        // Widened indexes take one byte each whatever the source depth, so the stride comes from
        // the width and not from the file's rows: width 5 gives 8.
        picture.stride = int32_t((uint64_t(layout.width) + 3) & ~uint64_t(3));
    } else {
        picture.bitCount = 24;
        picture.stride = int32_t(layout.rowBytes);
    }
    // Zero filling also gives the padding at the end of each row a fixed value.
    picture.pixels.assign(std::size_t(picture.stride) * std::size_t(layout.height), 0);

    for (int32_t r = 0; r < layout.height; ++r) {
        // Rows are asked for from the top while r counts from the bottom: with height 3, r = 0
        // fetches row 2.
        const uint8_t* src = data + qvbmp::rowOffset(layout, layout.height - 1 - r);
        uint8_t* dst = &picture.pixels[std::size_t(r) * std::size_t(picture.stride)];
        if (layout.bitCount == 24)
            std::memcpy(dst, src, std::size_t(layout.rowDataBytes));
        else
            qvbmp::widenIndexes(src, layout.width, layout.bitCount, dst);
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
        // Tested before the insert, so the buffer never grows past the limit. Four bytes per pixel
        // cover the worst padding: a 24-bit row one pixel wide takes 4 bytes.
        if (bytes.size() + n > limit) {
            tooLarge = true;
            break;
        }
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    // fread returns 0 at the end of the file and on an error alike; the stream must be asked which
    // it was before it is closed.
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
    // Three bytes per pixel rounded up to a multiple of 4: width 5 gives 15, then 16. The palette
    // of the result stays empty.
    out.stride = int32_t((3 * int64_t(in.width) + 3) & ~int64_t(3));
    out.pixels.assign(std::size_t(out.stride) * std::size_t(out.height), 0);
    for (int32_t r = 0; r < in.height; ++r)
        for (int32_t x = 0; x < in.width; ++x)
            in.bgrAt(x, r, &out.pixels[std::size_t(r) * out.stride + 3 * std::size_t(x)]);
    return out;
}

} // namespace qvrender
