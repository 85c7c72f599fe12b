// Colours: the material values that shapes refer to by index into the colour table. The table
// also lends the 14 material slots of the OpenGL back end to the colours being drawn, numbers the
// colours of a scene file through its index map, merges equal colours when a file is read, and
// writes the colours into render files, X files and VRML worlds.
#pragma once

#include "base/glbackend.h"
#include "base/table.h"
#include "geometry/base.h"

#include "vendra.h"

#include <cstdint>

class Qvc_FileStream;
class Qvc_RenderBinaryStream;
class Qvc_RenderTextStream;
class Qvc_VrmlStream;
class Qvc_XFileStream;

class Qvc_Color : public Qvc_Base {
public:
    Qvc_Color() { reset(-1); }
    ~Qvc_Color() override = default;

    // The default material ("color"), with the given own index.
    void reset(int32_t ownIndex);
    // The sixteen material values and the name (cut to 31 bytes); the type is not touched.
    void set(const float ambientColour[3], const float objectColour[3],
             const float specularColour[3], const float emissionColour[3], float opacityValue,
             float refraction, float reflection, float highlightValue, const char* text);
    // At most 31 bytes, never cutting a two-byte character; null gives an empty name.
    void setName(const char* text);

    // The 68-byte record of the interface and the colour file.
    void toRecord(ColorRecord& record) const;
    // The values, the name and the type of the record.
    void fromRecord(const ColorRecord& record, const char* text);

    // 1 when the sixteen values compare equal as floats and the types are equal (the name does
    // not count), else 0.
    static int32_t equals(const Qvc_Color& a, const Qvc_Color& b);
    // The object colour as a Windows colour value: red in bits 0-7, green 8-15, blue 16-23, each
    // component times 255 truncated (and kept within 0-255), 255 in the high byte.
    uint32_t toColorRef() const;
    // Builds material slot 0-13 from the colour (view 3's context). False when nothing could be
    // built: a bad slot, the default-material mode, or no perspective context.
    bool makeMaterial(int32_t slot) const;

    // ---- Scene file ---------------------------------------------------------------------------
    // The colour as a shape's colour record: its file index, and the material values only the
    // first time the colour is written (file index above the written-colours counter). A colour
    // that the save driver has not numbered gets the next file index here, so that the bodies
    // always follow in file-index order. 0, or the first negative code of a write.
    int32_t saveFile(Qvc_FileStream& stream);
    int32_t saveFilePlain(Qvc_FileStream& stream);
    // Reads a colour record of either form: the colour index it stands for (read before under
    // the same file index, an existing equal colour, or a new colour). -12 (reported) for a
    // damaged record: a name longer than the field or the file, a failed read, a file index
    // that the index map cannot take; -17 (reported) when no colour can be had. A record that
    // names no file index (-1) stands for the default colour.
    static int32_t loadFile(Qvc_FileStream& stream);

    // ---- Writers --------------------------------------------------------------------------------
    // The colour's Material node: DEF COLOR_<index> with its fields the first time (written
    // becomes 1), USE COLOR_<index> when written is already 1. The VRML writer keeps the flag of
    // each colour for its stream.
    void vrmlFileOut(Qvc_VrmlStream& stream, int32_t& written) const;
    void vrmlUse(Qvc_VrmlStream& stream) const;
    // One material of the render file's material list ("NORMAL", "TRANS" or "MIRROR" and its
    // values); 0 or the first negative code of a write.
    int32_t raytraceFileOut(Qvc_RenderTextStream& stream) const;
    int32_t binaryFileOut(Qvc_RenderBinaryStream& stream) const;
    // The body of the X file's Material block; the power is highlight x 128 when the switch is 1.
    int32_t xFileOut(Qvc_XFileStream& stream, int32_t powerSwitch) const;

    // "NORMAL", "TRANS" (opacity not exactly 1) or "MIRROR" (type 1, whatever the opacity).
    const char* renderKind() const;

    int32_t index;
    char name[32];
    float ambient[3];
    float object[3];
    float specular[3];
    float emission[3];
    float opacity;
    float refractiveIndex;
    float reflectance;
    float highlight;
    int32_t type;         // 0 normal, 1 mirror
    int32_t materialSlot; // GL material slot 0-13 lent for drawing, -1 none
};

// Material slot 0 to 13 from the colour, compiled into list slot + 1 in view 3's context (the
// current-view index becomes 3).
void makeMaterialList(int32_t slot, const Qvc_Color& colour);

// A shape's colour record for its colour index: the colour's record, or for an index whose slot
// is empty a record that names no file index, which reads back as the default colour.
int32_t saveColorRecord(Qvc_FileStream& stream, int32_t index);
int32_t saveColorRecordPlain(Qvc_FileStream& stream, int32_t index);

// ---- The colour table ---------------------------------------------------------------------------

constexpr uint16_t kColorTableStep = 2;
// The material slots (kMaterialSlots) are the back end's (base/glbackend.h).

using ColorTable = Table<Qvc_Color>;
ColorTable& colorTable();

// An index within the table (0 up to the capacity minus 1), and one whose slot holds a colour.
bool isColorIndex(int32_t index);
bool isUsedColorIndex(int32_t index);
Qvc_Color* getColor(int32_t index); // null for an empty or out-of-range slot

// The colour new shapes take.
int32_t currentColorIndex();
void setCurrentColorIndex(int32_t index);

// Frees the table, makes n empty slots and colour 0 "デフォルト色", the current colour; false
// (and an empty table) when memory runs out.
bool initColorTable(uint16_t n);
// Deletes every colour, frees the table and every material slot.
void clearColorTable();
// A new default colour in the first empty slot (the table grows by 2 when none is left); its
// index, or -1 with nothing created (-16 reported when memory runs out).
int32_t newColor();
// Deletes the colour, empties its slot and index-map entry and frees the material slot it holds.
// Nothing for an empty slot.
void deleteColor(int32_t index);
// The lowest other index whose colour equals colour `index`, else -1.
int32_t findEqualColor(int32_t index);
// The index of the last used colour + 1 (0 for an empty table): the number of colour materials
// of the render files, which give every slot below the last used colour a material, so that
// colour c is material c + 1 and the extra material "TRANS" is getColorTableLength() + 1.
int32_t getColorTableLength();

// The index map (file indexes while saving, colour indexes while loading). Setting entry n
// grows the table by one step when n is not below the capacity; false for an index one step
// does not reach (a damaged file) or when the table cannot grow.
bool setColorIndexMap(int32_t n, int32_t value);
int32_t getColorIndexMap(int32_t n);
// Colour records written or read by the current save or load.
int32_t colorsWrittenCounter();
void setColorsWrittenCounter(int32_t count);

// ---- Material slots -----------------------------------------------------------------------------

// Selects the colour's material for the faces that follow, lending it a material slot (the
// least used one is taken over when none is free). A colour that is not in the table draws in
// the default material.
void selectColorMaterial(int32_t index, int32_t oneSided);
// After the colour's values changed: the slot it holds is rebuilt.
void updateColorMaterial(int32_t index);
// The perspective view's line colour while shading is off: the colour's object colour.
void setColorLineColor(int32_t index);
// Every slot freed and no colour holding one; the next selection builds its material afresh.
// For a perspective context that is made anew, whose material lists are empty.
void resetColorMaterials();
// The colour holding the slot (-1 free) and the slot's use count.
int32_t materialSlotOwner(int32_t slot);
int32_t materialSlotUseCount(int32_t slot);

// ---- Material lists of the output files ---------------------------------------------------------

// "#MATERIAL" with the count getColorTableLength() + 1, one material per colour slot below the
// last used colour (a NORMAL default material for an empty slot), then the extra material
// "TRANS". 0 or the first negative code of a write.
int32_t raytraceColorFileOut(Qvc_RenderTextStream& stream);
int32_t binaryColorFileOut(Qvc_RenderBinaryStream& stream);
// The Material blocks "color<index>" of every used colour, for the X file's meshes.
int32_t xColorFileOut(Qvc_XFileStream& stream, int32_t powerSwitch);

// The extra material "TRANS" of the render files, for translucent meshes.
int32_t transMaterialText(Qvc_RenderTextStream& stream);
int32_t transMaterialBinary(Qvc_RenderBinaryStream& stream);
