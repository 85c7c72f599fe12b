// A bounded reader of Windows BMP files for the renderers' textures and background pictures:
// every header field is checked against the file's size and the palette before anything is
// allocated or read, and a pixel index without palette entry reads black.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace qvrender {

struct BmpPicture {
    int32_t width = 0;
    int32_t height = 0;           // always positive; top-down files are turned bottom-up
    int32_t sourceBitCount = 0;   // bits per pixel in the file: 1, 4, 8 or 24
    int32_t bitCount = 0;         // 8 (one palette index per byte) or 24 (blue, green, red)
    int32_t stride = 0;           // bytes per row of `pixels`, a multiple of 4
    std::vector<uint8_t> palette; // 4 bytes per entry: blue, green, red, reserved
    std::vector<uint8_t> pixels;  // stride x height bytes, row 0 = the bottom row of the picture

    bool empty() const { return pixels.empty(); }
    int32_t paletteCount() const { return int32_t(palette.size() / 4); }
    // Blue, green, red of column x of row `rowFromBottom`; black outside the picture and for an
    // index without palette entry.
    void bgrAt(int32_t x, int32_t rowFromBottom, uint8_t out[3]) const;
};

enum class BmpStatus {
    Ok,
    CannotOpen,  // the file cannot be opened or read
    NotBmp,      // it does not start with "BM" or its header is shorter than 54 bytes
    Unsupported, // compressed, an info header other than Windows' (40 bytes or more), 16 or 32
                 // bits, or another bit count
    Damaged,     // sizes or offsets that do not fit the file
    TooLarge,    // more pixels than a renderer takes (see kMaxBmpPixels)
};

// Pictures above this many pixels are refused before any memory is taken.
inline constexpr int64_t kMaxBmpPixels = int64_t(1) << 28;

// Reads an uncompressed BMP of 1, 4, 8 or 24 bits. Palettes: the colours-used count, or 2 to the
// bit count when it is 0, at most 2 to the bit count and at most what fits between the info header
// and the pixel data. 1- and 4-bit pixels are widened to one index byte each (bitCount 8).
BmpStatus readBmp(std::string_view cp932Path, BmpPicture& out);
BmpStatus readBmpBytes(const uint8_t* data, std::size_t size, BmpPicture& out);

// An 8-bit picture widened to 24 bits through its palette (a 24-bit one is copied).
BmpPicture toBgr24(const BmpPicture& in);

} // namespace qvrender
