// Little-endian fields for the tests that build binary files by hand or check what was written:
// fields as byte strings to concatenate, fields read back out of a byte buffer or stored over its
// bytes, and files taken and given whole as byte strings.
#pragma once

#include "qvtest.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace qvtest {

// ---- Fields as bytes ---------------------------------------------------------------------------

inline std::string le16(uint16_t v) {
    return std::string{char(v & 0xff), char(v >> 8)};
}

inline std::string le32(int32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i)
        s[i] = char((uint32_t(v) >> (8 * i)) & 0xff);
    return s;
}

inline std::string leFloat(float f) {
    return le32(std::bit_cast<int32_t>(f));
}

inline std::string leFloats(std::initializer_list<float> values) {
    std::string s;
    for (float f : values)
        s += leFloat(f);
    return s;
}

// A double as the files hold it: its low word first.
inline std::string leDouble(double d) {
    const uint64_t bits = std::bit_cast<uint64_t>(d);
    return le32(int32_t(uint32_t(bits))) + le32(int32_t(uint32_t(bits >> 32)));
}

// ---- Fields read back --------------------------------------------------------------------------

inline uint16_t le16At(const std::vector<uint8_t>& b, std::size_t at) {
    return uint16_t(b[at] | b[at + 1] << 8);
}

inline uint32_t le32At(const std::vector<uint8_t>& b, std::size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
           uint32_t(b[at + 3]) << 24;
}

// ---- Fields stored in place -------------------------------------------------------------------

// Over the bytes at `at` of a buffer that already holds them: a header filled in, or a field of a
// good file damaged.
inline void store16(std::vector<uint8_t>& b, std::size_t at, uint16_t v) {
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}

inline void store32(std::vector<uint8_t>& b, std::size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + std::size_t(i)] = uint8_t(v >> (8 * i));
}

// ---- Files as byte strings ---------------------------------------------------------------------

inline std::string readBytes(const std::string& path) {
    const std::vector<uint8_t> bytes = readFile(path);
    return std::string(bytes.begin(), bytes.end());
}

inline void writeBytes(const std::string& path, const std::string& bytes) {
    writeFile(path, std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

} // namespace qvtest
