// The bitmap routines the modeller calls by path (bmpexport.cpp): the size fields of a BMP file,
// and a reduced copy of one. Both report their failures through the error convention.
#pragma once

#include <cstdint>

// The file's size, width, height and bit count fields (each out may be null; width, height and
// file size 0 before they are read); 0, -11 when the file cannot be opened, -19 when it is no
// BMP file, or the code of a short read (the last error 0 then).
int32_t readBmpSize(const char* path, int32_t* width, int32_t* height, int32_t* bitCount,
                    int32_t* fileSize);
// Writes every n-th pixel of every n-th row (8 bits) or the mean of each n x n block (24 bits)
// of the source as the destination, under a temporary name put in place when complete; 0 or a
// negative code.
int32_t writeThinnedBmp(const char* source, const char* destination, uint16_t n);
