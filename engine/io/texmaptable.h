// The texture-mapping table of the render-file and X-file writers: the short list of texture
// images, with the three switches a renderer needs, that those files carry in place of the
// engine's texture records. Every textured mesh refers to an entry by its number (from 1 in
// insertion order; render files call it the image-mapping number, 0 meaning no texture; X
// files use the number minus 1). One table for the engine, cleared and filled anew for every
// file written.
#pragma once

#include <cstdint>
#include <vector>

// One entry; two entries are equal when all four fields are.
struct TexMapRecord {
    int32_t image = -1;      // image index in the engine's image table
    int32_t transparent = 0; // black pixels transparent (switch bit 1)
    int32_t modulation = 0;  // the picture shaded with the lighting (switch bit 0)
    int32_t seal = 0;        // stuck on like a seal (switch bit 2)
    bool operator==(const TexMapRecord&) const = default;
};

class Qvc_TexMapTable {
public:
    // The single table, created empty on the first call.
    static Qvc_TexMapTable& instance();

    // The number (1 and up) of the entry for the texture, appended when no equal entry exists;
    // -1 when the index is negative or not a texture of the texture table, when its image
    // index names no image, or when memory runs out (-16 recorded): the writer then writes the
    // mesh without texture.
    int32_t add(int32_t texture);
    // Removes every entry; the next add numbers from 1 again.
    void clear();

    int32_t count() const { return static_cast<int32_t>(records_.size()); }
    // Entry number n (1 … count); null outside.
    const TexMapRecord* entry(int32_t number) const;

private:
    Qvc_TexMapTable() = default;
    std::vector<TexMapRecord> records_;
};
