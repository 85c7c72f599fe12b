// A Windows bitmap read from a file (the z-buffer renderer's picture): its info block and pixel
// bytes, checked against the file before anything is allocated.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace glimmoth {

class CDib {
public:
    // Replaces the contents with the bitmap in the file (CP932 path). On failure the CDib is
    // empty and message holds the text to show ("read error 1", "Invalid bitmap file",
    // "Read error 1").
    bool Read(const std::string& path, std::string* message);
    bool ReadBytes(const std::vector<uint8_t>& file, std::string* message);
    void Free();

    bool empty() const { return bits_.empty(); }
    const std::vector<uint8_t>& info() const { return info_; }
    const std::vector<uint8_t>& bits() const { return bits_; }
    int32_t width() const;
    int32_t height() const; // as stored: negative for a top-down picture
    int32_t bitCount() const;
    int32_t colourCount() const { return colours_; }
    // Blue, green, red, reserved of colour table entry i (i below colourCount()).
    const uint8_t* colour(int32_t i) const { return &info_[40 + 4 * size_t(i)]; }

private:
    std::vector<uint8_t> info_;
    std::vector<uint8_t> bits_;
    int32_t colours_ = 0;
};

} // namespace glimmoth
