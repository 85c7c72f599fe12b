// What the shapes' render-file and X-file writers ask of the scene they write: the number of
// colour slots (the extra "TRANS" material follows them) and a texture's number in the export's
// mapping table. The model installs the first, the file layer the second.
#pragma once

#include <cstdint>

using ColourSlotCount = int32_t (*)();
using TextureMappingNumber = int32_t (*)(int32_t texture);
void setColourSlotCount(ColourSlotCount count);
void setTextureMappingNumber(TextureMappingNumber number);

// 0 without an installed count.
int32_t colourSlotCount();
// 0 without an installed table.
int32_t textureMappingNumber(int32_t texture);
