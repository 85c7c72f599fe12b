// GIF files (gif.cpp): the version of a file and the conversion of its first image, both through
// the error convention.
#pragma once

#include <cstdint>

// 0 for GIF87a, 1 for GIF89a (kept as the last error, as the code is), or a negative code.
int32_t checkGifFormat(const char* fileName);
// Writes the first image of the source as the destination, with the transparency the mode and
// the black key give; 0 or a negative code.
int32_t convertGifFormat(const char* source, const char* destination, int32_t mode,
                         int32_t blackKey);
