// The values of the Palette key that the palette strip starts with, kept by the main window,
// changed by the strip and written back at shut-down.
#pragma once

#include <cstdint>

struct PaletteDefaults {
    int32_t type = 1;
    int32_t position[3] = {1, 1, 1};
    int32_t colourTarget = 2, textureTarget = 2, textureAxis = 0, textureMethod = 3;
    int32_t partsFileKind = 0;
    int32_t dxfFace = 1, dxfPoly = 1, dxfMesh = 1, dxfUnit = 0;
};
