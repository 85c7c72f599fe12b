// Golden images of the drawing tests: PNG files (8-bit RGBA, written with stored deflate blocks,
// so that no compression library is needed and any viewer opens them), read back and compared
// with a tolerance. QV_UPDATE_GOLDEN=1 in the environment writes the drawn frame as the new
// golden image instead of comparing.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace golden {

// RGBA rows, bottom row first, as qvReadSurfacePixels gives them.
struct Image {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> rgba;

    // Offset in bytes of a pixel in the bottom-up rows: with width 4, pixel(1, 2) is at (2 * 4 +
    // 1) * 4 = 36. There is no range check, so x and y must lie inside the image.
    const uint8_t* pixel(int32_t x, int32_t y) const {
        return rgba.data() + (static_cast<std::size_t>(y) * width + x) * 4;
    }
};

// Passing an earlier result as crc continues the sum over the next bytes, since the inversion at
// the end is undone by the one at the start.
inline uint32_t crc32(const uint8_t* data, std::size_t n, uint32_t crc = 0) {
    static uint32_t table[256];
    static bool made = false;
    if (!made) {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[i] = c;
        }
        made = true;
    }
    crc = ~crc;
    for (std::size_t i = 0; i < n; ++i)
        crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

inline void putBigEndian(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v >> 24));
    out.push_back(uint8_t(v >> 16));
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}

inline uint32_t getBigEndian(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// The length counts the data alone, while the CRC covers type and data, so both are joined in body
// first. type must have at least four characters.
inline void putChunk(std::vector<uint8_t>& out, const char* type,
                     const std::vector<uint8_t>& data) {
    putBigEndian(out, uint32_t(data.size()));
    std::vector<uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    putBigEndian(out, crc32(body.data(), body.size()));
}

inline bool writePng(const std::string& path, const Image& image) {
    std::vector<uint8_t> raw; // filter byte 0, then the row, top row first
    // PNG stores the top row first and Image the bottom row first, so the rows are walked from
    // height - 1 down to 0.
    for (int32_t y = image.height - 1; y >= 0; --y) {
        raw.push_back(0);
        const uint8_t* row = image.pixel(0, y);
        raw.insert(raw.end(), row, row + image.width * 4);
    }
    // The zlib header: deflate with a 32K window. Read as the number 0x7801 it must be a multiple
    // of 31.
    std::vector<uint8_t> z = {0x78, 0x01};
    // A stored block holds at most 65535 bytes, as its length has 16 bits. A 200 x 100 image gives
    // 100 * 801 = 80100 raw bytes, so blocks of 65535 and 14565. The raw.empty() test lets an
    // empty image still get its one final block.
    for (std::size_t at = 0; at < raw.size() || raw.empty();) {
        const std::size_t n = std::min<std::size_t>(65535, raw.size() - at);
        const bool last = at + n >= raw.size();
        // Bit 0 marks the final block and the two bits above it, zero here, mean stored. The
        // length and its complement follow, low byte first, unlike the big-endian PNG fields.
        z.push_back(last ? 1 : 0);
        z.push_back(uint8_t(n));
        z.push_back(uint8_t(n >> 8));
        z.push_back(uint8_t(~n));
        z.push_back(uint8_t(~n >> 8));
        z.insert(z.end(), raw.begin() + at, raw.begin() + at + n);
        at += n;
        if (last)
            break;
    }
    // The Adler-32 sum that ends a zlib stream, taken over the raw bytes and not over the block
    // headers.
    uint32_t a = 1, b = 0;
    for (uint8_t c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    putBigEndian(z, b << 16 | a);

    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    putBigEndian(header, uint32_t(image.width));
    putBigEndian(header, uint32_t(image.height));
    header.insert(header.end(), {8, 6, 0, 0, 0}); // 8 bits, RGBA, deflate, no filter, no interlace
    putChunk(out, "IHDR", header);
    putChunk(out, "IDAT", z);
    putChunk(out, "IEND", {});
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
    return bool(file);
}

// Reads what writePng writes (stored blocks, filter 0); false for anything else.
inline bool readPng(const std::string& path, Image& image) {
    std::ifstream file(path, std::ios::binary);
    // A file that can't be opened gives an empty vector, which the size test below turns into
    // false.
    const std::vector<uint8_t> in((std::istreambuf_iterator<char>(file)),
                                  std::istreambuf_iterator<char>());
    if (in.size() < 8 || in[0] != 0x89 || in[1] != 'P')
        return false;
    std::vector<uint8_t> z;
    // The 12 bytes are length, type and CRC around the data. The CRC is stepped over, not
    // compared.
    for (std::size_t at = 8; at + 12 <= in.size();) {
        const uint32_t n = getBigEndian(&in[at]);
        if (at + 12 + n > in.size())
            return false;
        const std::string type(reinterpret_cast<const char*>(&in[at + 4]), 4);
        const uint8_t* data = &in[at + 8];
        if (type == "IHDR") {
            // The length is tested first, so that data[8] to data[12] are known to exist.
            if (n != 13 || data[8] != 8 || data[9] != 6 || data[12] != 0)
                return false;
            image.width = int32_t(getBigEndian(data));
            image.height = int32_t(getBigEndian(data + 4));
        } else if (type == "IDAT") {
            z.insert(z.end(), data, data + n);
        }
        at += 12 + n;
    }
    std::vector<uint8_t> raw;
    // Starts behind the two header bytes. Each block has a five-byte head, and the final bit ends
    // the loop before the checksum is taken for a block.
    for (std::size_t at = 2; at + 5 <= z.size();) {
        const uint8_t head = z[at];
        if ((head & 6) != 0)
            return false; // a compressed block: not ours
        const std::size_t n = std::size_t(z[at + 1]) | std::size_t(z[at + 2]) << 8;
        if (at + 5 + n > z.size())
            return false;
        raw.insert(raw.end(), z.begin() + at + 5, z.begin() + at + 5 + n);
        at += 5 + n;
        if (head & 1)
            break;
    }
    const std::size_t stride = std::size_t(image.width) * 4 + 1;
    // Rejects missing or surplus rows before anything is copied. The size fields may already be
    // changed when false is returned, so image is only usable after true.
    if (image.width <= 0 || image.height <= 0 || raw.size() != stride * image.height)
        return false;
    image.rgba.assign(std::size_t(image.width) * image.height * 4, 0);
    for (int32_t r = 0; r < image.height; ++r) {
        if (raw[r * stride] != 0)
            return false;
        // Turns the rows back to bottom-up: with height 3, file row 0 goes to y = 2.
        const int32_t y = image.height - 1 - r;
        std::copy(raw.begin() + r * stride + 1, raw.begin() + (r + 1) * stride,
                  image.rgba.begin() + std::size_t(y) * image.width * 4);
    }
    return true;
}

// How far two images lie apart: pixels whose largest channel difference passes the tolerance.
struct Difference {
    // When this is false no pixel was compared and both counts stay 0, so test it before them.
    bool sameSize = false;
    int32_t pixelsOver = 0;
    int32_t largest = 0;
};

inline Difference compare(const Image& a, const Image& b, int32_t tolerance) {
    Difference d;
    d.sameSize = a.width == b.width && a.height == b.height && a.rgba.size() == b.rgba.size();
    if (!d.sameSize)
        return d;
    for (std::size_t i = 0; i < a.rgba.size(); i += 4) {
        int32_t worst = 0;
        // Red, green and blue only; alpha does not count.
        for (int k = 0; k < 3; ++k) {
            const int32_t diff = std::abs(int32_t(a.rgba[i + k]) - int32_t(b.rgba[i + k]));
            worst = diff > worst ? diff : worst;
        }
        d.largest = worst > d.largest ? worst : d.largest;
        // A difference equal to the tolerance still passes: with tolerance 2, 2 is accepted and 3
        // is counted.
        if (worst > tolerance)
            ++d.pixelsOver;
    }
    return d;
}

inline bool updating() {
    const char* v = std::getenv("QV_UPDATE_GOLDEN");
    return v && std::string(v) == "1";
}

} // namespace golden
