// The 64-byte text that opens the suite's scene and colour files: the product word and version
// text of the current product row, blank-filled, with no terminator.
#pragma once

#include <array>
#include <cstdint>

constexpr int32_t kFileHeaderSize = 64;

std::array<char, kFileHeaderSize> currentFileHeader();
