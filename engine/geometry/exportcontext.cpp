/*
 * Keeps two callbacks that are installed from elsewhere and forwards each query to its callback,
 * answering 0 while none is installed or after null is set.
 */
#include "geometry/exportcontext.h"

namespace {

ColourSlotCount gColourSlots = nullptr;
TextureMappingNumber gMappingNumber = nullptr;

} // namespace

void setColourSlotCount(ColourSlotCount count) {
    gColourSlots = count;
}

void setTextureMappingNumber(TextureMappingNumber number) {
    gMappingNumber = number;
}

int32_t colourSlotCount() {
    return gColourSlots ? gColourSlots() : 0;
}

int32_t textureMappingNumber(int32_t texture) {
    return gMappingNumber ? gMappingNumber(texture) : 0;
}
