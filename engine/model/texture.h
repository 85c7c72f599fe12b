// Textures: an image joined with the mapping that derives texture coordinates from a mesh. Every
// shape and mesh with a texture has a record of its own.
#pragma once

#include "table.h"

#include <cstdint>

class Qvc_Texture {
public:
    int32_t index = -1;
    int32_t image = -1; // image index
    int32_t method = 0; // 0 to 7
    int32_t axis = 0;   // 0 to 3
    float sizeU = 1.0f;
    float sizeV = 1.0f;
    int32_t mixSwitch = 0;         // bit 0: the picture mixed with the lit colour
    int32_t transparentSwitch = 0; // bit 1: black pixels transparent
    int32_t decalSwitch = 0;       // bit 2: decal
    int32_t reverse = 0;
    float rotation = 0.0f; // degrees, 0 to 270

    // Takes the other's image (one more reference to it) and all its mapping values; false
    // when the image cannot count another reference (its own values are kept then).
    bool copyFrom(const Qvc_Texture& other);
    // Gives back its reference to the image (the image record goes with its last reference),
    // then image -1 and index -1.
    void release();
};

// The table grows by 2 for a texture made from a file and for its index map, by 3 for a copied or
// loaded texture.
constexpr uint16_t kTextureTableStep = 2;
constexpr uint16_t kTextureCopyStep = 3;

using TextureTable = Table<Qvc_Texture>;
TextureTable& textureTable();

// Frees the old table and makes n empty slots; false when memory runs out.
bool initTextureTable(uint16_t n);
void freeTextureTable();

// The texture record of a used slot, or null for an index outside the table or an empty slot.
const Qvc_Texture* findTexture(int32_t index);
// A new texture record in the first empty slot (its own index set), the table grown by 3 when
// none is empty; its index, or -1 (-16 reported when memory runs out).
int32_t newTextureIndex();
// A new record copied from a used one (the image counted once more); its index, or -1.
int32_t copyTexture(int32_t index);
// For a used slot: the record's release, then the record deleted, the slot emptied and its
// index-map entry -1. Nothing for any other index.
void freeTexture(int32_t index);
// Binds the texture for drawing: for -1, a free slot or while texture drawing is off, unbinds
// (bindTextureImage off); otherwise binds its image's picture with its three switch bits.
void applyTexture(int32_t index);
