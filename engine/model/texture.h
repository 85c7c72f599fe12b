// Textures: an image joined with the mapping that derives texture coordinates from a mesh. Every
// shape and mesh with a texture has a record of its own; copies are made whenever one texture is
// given to several shapes, while the image is shared and counted (image.h).
#pragma once

#include "base/table.h"
#include "geometry/meshtexture.h"

#include <cstdint>

class Qvc_FileStream;

// The mapping values (method, axis, sizes, reverse, rotation) are those of Qvc_TextureMapping.
class Qvc_Texture : public Qvc_TextureMapping {
public:
    int32_t index = -1;
    int32_t image = -1;            // image index
    int32_t mixSwitch = 0;         // bit 0: the picture mixed with the lit colour
    int32_t transparentSwitch = 0; // bit 1: black pixels transparent
    int32_t decalSwitch = 0;       // bit 2: decal

    // Gives back the reference to the old image (the image record goes with its last reference)
    // and stores the new index; the caller has counted the new reference already.
    void setImage(int32_t newImage);
    // Takes the other's image (one more reference to it) and all its mapping values; false
    // when the image cannot count another reference (its own values are kept then).
    bool copyFrom(const Qvc_Texture& other);
    // Gives back its reference to the image (the image record goes with its last reference),
    // then image -1 and index -1.
    void release();

    // The switches packed as bit 0 + 2 × bit 1 + 4 × bit 2, and stored from such a word.
    int32_t switches() const;
    void setSwitches(int32_t word);

    // The texture record in a level-9 block (framed form) and plainly (format 8, int32 -1 in
    // place of switch bit 2), with the image record of its image. For mapping methods 4 and 7 the
    // two sizes are written divided by the unit factor (the record keeps its own values). The
    // file index is the record's index-map entry; a texture the save driver left unnumbered is
    // numbered here in the order of writing. 0, or the first negative code of a write.
    int32_t saveFile(Qvc_FileStream& stream, float unitFactor = 1.0f) const;
    int32_t saveFilePlain(Qvc_FileStream& stream, float unitFactor = 1.0f) const;
    // Reads a texture record of either form into a new record: its index, or -1 for a record
    // that holds no texture. A picture that is missing or cannot be read leaves the texture with
    // an unloaded image. A damaged record gives -12 and memory running out -16 (both reported),
    // with nothing left of the texture being read.
    static int32_t loadFile(Qvc_FileStream& stream);

private:
    int32_t writeRecord(Qvc_FileStream& stream, float unitFactor, bool plain) const;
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
Qvc_Texture* getTexture(int32_t index);
// A new texture record in the first empty slot (its own index set), the table grown by 3 when
// none is empty; its index, or -1 (-16 reported when memory runs out).
int32_t newTextureIndex();
// A new texture record for the picture file (findImage with reading) in the first empty slot,
// the table grown by 2 when none is empty: its index; -2000 (not reported) when the picture
// cannot be read, -16 (reported) when memory runs out; nothing is made then.
int32_t createTexture(const char* fileName);
// A new record copied from a used one (the image counted once more); its index, or -1.
int32_t copyTexture(int32_t index);
// For a used slot: the record's release, then the record deleted, the slot emptied and its
// index-map entry -1. Nothing for any other index.
void freeTexture(int32_t index);
// Binds the texture for drawing: for -1, a free slot or while texture drawing is off, unbinds
// (bindTextureImage off); otherwise binds its image's picture with its three switch bits (an
// unloaded image draws untextured).
void applyTexture(int32_t index);

// The index map while saving (texture index -> file index) and loading (file index -> texture
// index); setting entry n grows the table by one step when n is not below the capacity; false
// for an entry one step does not reach or when the table cannot grow.
bool setTextureIndexMap(int32_t n, int32_t value);
int32_t getTextureIndexMap(int32_t n);
// Texture records written or read by the current save or load.
int32_t texturesWrittenCounter();
void setTexturesWrittenCounter(int32_t count);

// The textures whose image has a name and no picture, walked with one cursor from slot 0: the
// next such texture's index with its image's name (owned by the image), or -1 and "" at the end.
// An image used by several textures is reported once for each.
int32_t firstUnloadedImage(const char** name);
int32_t nextUnloadedImage(const char** name);
