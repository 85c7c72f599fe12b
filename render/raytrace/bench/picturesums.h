// Checksums of the benchmark rooms' pictures as the ray tracer made them before it was made
// faster: the benchmarks check every picture they render against them, so that a change of
// speed never passes as one while it changes a pixel. FNV-1a (64 bits) of the picture's bytes
// (the BMP's pixel rows), 1024 x 768, one sample per pixel.
#pragma once

#include "renderloop.h"

#include <cstdint>
#include <optional>

namespace roomscene {

struct PictureSum {
    bool heavy;
    Vec voxels;
    uint64_t sum;
};

inline constexpr PictureSum kPictureSums[] = {
    {false, {10, 10, 10}, 0xc56b273d3c919d74ull}, {false, {20, 16, 6}, 0xab94cf57bd7c699bull},
    {false, {40, 32, 12}, 0x38fb9d6d951bec94ull}, {true, {10, 10, 10}, 0x929985016ef6d120ull},
    {true, {20, 16, 6}, 0x933929a58917dcbeull},   {true, {40, 32, 12}, 0x1137a49da6250507ull},
};

inline uint64_t pictureSum(const lustrelrender::Image& img) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (uint8_t b : img.bits) {
        h ^= b;
        h *= 0x100000001b3ull;
    }
    return h;
}

// The kept checksum of a room's 1024 x 768 picture with that grid, if there is one.
inline std::optional<uint64_t> keptSum(bool heavy, Vec voxels) {
    for (const PictureSum& p : kPictureSums)
        if (p.heavy == heavy && p.voxels.x == voxels.x && p.voxels.y == voxels.y &&
            p.voxels.z == voxels.z)
            return p.sum;
    return std::nullopt;
}

} // namespace roomscene
