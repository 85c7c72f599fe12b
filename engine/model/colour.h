// Colours: material values that shapes refer to by index into the colour table.
#pragma once

#include "table.h"

#include <cstdint>

class Qvc_Color {
public:
    Qvc_Color() { reset(-1); }
    virtual ~Qvc_Color() = default;

    // The default material ("color"), with the given own index.
    void reset(int32_t ownIndex);
    // At most 31 bytes.
    void setName(const char* text);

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

constexpr uint16_t kColorTableStep = 2;

using ColorTable = Table<Qvc_Color>;
ColorTable& colorTable();

// The colour table's current colour.
int32_t currentColorIndex();
void setCurrentColorIndex(int32_t index);

// Frees the table, makes n empty slots and colour 0 "デフォルト色", the current colour; false when
// memory runs out.
bool initColorTable(uint16_t n);
// Deletes every colour and frees the table.
void clearColorTable();
// A new default colour in the first empty slot (the table grows by 2 when none is left); its
// index, or -1 with nothing created.
int32_t newColor();
