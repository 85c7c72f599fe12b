// Uncompressed BMP files written pixel by pixel, for the tests that load a picture the engine
// must read: 24-bit true colour, and 8-bit with a colour table.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qvtest {

struct Rgb {
    uint8_t r, g, b;
};

// A 24-bit bitmap whose pixel (x, y), y counted from the top, is colour(x, y): its bytes, or
// written to a file.
std::vector<uint8_t> bmp24(int32_t width, int32_t height,
                           const std::function<Rgb(int32_t, int32_t)>& colour);
void writeBmp24(const std::string& path, int32_t width, int32_t height,
                const std::function<Rgb(int32_t, int32_t)>& colour);

// An 8-bit bitmap with the colour table and the index of pixel (x, y), y counted from the top.
void writeBmp8(const std::string& path, int32_t width, int32_t height,
               const std::vector<Rgb>& table,
               const std::function<uint8_t(int32_t, int32_t)>& index);

} // namespace qvtest
