// Windows bitmap files (BMP) read from a C file the engine has opened: the header reader and the
// pixel reader behind the background image. Their codes are returned, not reported. Every
// size the header gives is checked against the length of the file before anything is allocated
// or read, so a damaged or hostile file gives an error code, never a read past its end.
#pragma once

#include "vendra.h"

#include <cstdint>
#include <cstdio>

// Codes of the bitmap readers.
enum BmpError : int32_t {
    kErrNotBmp = -2200,        // the file does not begin with "BM", or its headers do not fit
    kErrBmpCompressed = -2201, // compressed, or a pixel depth the reader does not decode
    kErrBmpSize = -2203,       // width or height not positive, or above kBmpMaxSide
};

// The largest width and height accepted: the engine keeps image sides in 16-bit fields.
constexpr int32_t kBmpMaxSide = 32767;

// What the header reader finds: the fields of the two headers it keeps, and where the colour
// table and the pixel rows begin.
struct BmpHeader {
    int32_t width = 0;
    int32_t height = 0;
    int32_t bitCount = 0;
    int32_t compression = 0;
    int32_t paletteSize = 0; // entries the colour table holds for the reader
    int64_t tableOffset = 0; // 14 + information header size
    int64_t pixelOffset = 0; // where the colour table ends
    int64_t rowBytes = 0;    // one file row, padded to 4 bytes
    int64_t fileSize = 0;
};

// Reads and checks both headers from the file's current position (its start) and leaves the file
// at the colour table. 0, or a negative code, not reported: the exported routines report it.
int32_t readBmpHeader(FILE* file, BmpHeader& header);

// Bytes of the pixel buffer readBmpPixels fills for the header (width x height x 4), computed
// in 64 bits.
int64_t bmpBufferBytes(const BmpHeader& header);

// The header fields the outs ask for (each may be null; all 0 before a header is read); 0, or a
// negative code, not reported.
int32_t readBmpHeaderFields(FILE* file, int16_t* width, int16_t* height, int16_t* bitCount,
                            int32_t* paletteSize, int32_t* compression);
// Reads the file from its current position (its start) into pixels, 4 bytes a pixel, bottom row
// first, giving its width and height (0 before a header is read); 0, or a negative code, not
// reported (kErrMemory for a null buffer).
int32_t readBmpPixels(FILE* file, int16_t* width, int16_t* height, uint8_t* pixels);
