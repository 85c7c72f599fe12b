// Picture files for the texture and image tests: small uncompressed BMP files written byte by
// byte (file header, information header, colour table, rows bottom-up padded to 4 bytes), and a
// file that begins like a bitmap but cannot be read as one.
#pragma once

#include "qvtest.h"

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace texturetest {

// Colours as 0xRRGGBB.
constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF,
                   kBlack = 0x000000, kYellow = 0xFFFF00;

using qvtest::put16;
using qvtest::put32;

// A bitmap of the depth (8 or 24) whose pixels are given top row first: colours for 24 bits,
// indexes into the palette for 8 bits.
inline std::vector<uint8_t> bitmap(int32_t width, int32_t height, int32_t bits,
                                   const std::vector<uint32_t>& pixels,
                                   const std::vector<uint32_t>& palette = {}) {
    const uint32_t rowBytes = ((uint32_t(width) * uint32_t(bits) + 31) / 32) * 4;
    const uint32_t tableBytes = bits <= 8 ? 4u * (1u << bits) : 0u;
    const uint32_t offset = 14 + 40 + tableBytes;
    std::vector<uint8_t> b;
    b.push_back('B');
    b.push_back('M');
    put32(b, offset + rowBytes * uint32_t(height));
    put32(b, 0);
    put32(b, offset);
    put32(b, 40);
    put32(b, uint32_t(width));
    put32(b, uint32_t(height));
    put16(b, 1);
    put16(b, uint32_t(bits));
    put32(b, 0);
    put32(b, rowBytes * uint32_t(height));
    put32(b, 2835);
    put32(b, 2835);
    put32(b, 0);
    put32(b, 0);
    for (uint32_t i = 0; i < tableBytes / 4; ++i) {
        const uint32_t c = i < palette.size() ? palette[i] : 0;
        b.push_back(uint8_t(c));       // blue
        b.push_back(uint8_t(c >> 8));  // green
        b.push_back(uint8_t(c >> 16)); // red
        b.push_back(0);
    }
    for (int32_t row = height - 1; row >= 0; --row) {
        const std::size_t start = b.size();
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t p = pixels[std::size_t(row) * std::size_t(width) + std::size_t(x)];
            if (bits == 8) {
                b.push_back(uint8_t(p));
            } else {
                b.push_back(uint8_t(p));
                b.push_back(uint8_t(p >> 8));
                b.push_back(uint8_t(p >> 16));
            }
        }
        while (b.size() - start < rowBytes)
            b.push_back(0);
    }
    return b;
}

inline void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A 2 x 2 true-colour picture: red, green on the top row, blue, white below.
inline void writeChecker(const std::string& path) {
    writeBytes(path, bitmap(2, 2, 24, {kRed, kGreen, kBlue, kWhite}));
}

// A 2 x 2 palette picture: yellow and black on the top row, blue and white below.
inline void writePaletteChecker(const std::string& path) {
    writeBytes(path, bitmap(2, 2, 8, {1, 0, 2, 3}, {kBlack, kYellow, kBlue, kWhite}));
}

// Begins with "BM" and a header that promises rows the file does not hold.
inline void writeUnreadable(const std::string& path) {
    std::vector<uint8_t> b = bitmap(4, 4, 24, std::vector<uint32_t>(16, kRed));
    b.resize(60);
    writeBytes(path, b);
}

} // namespace texturetest
