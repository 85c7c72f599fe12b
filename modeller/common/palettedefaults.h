// The values of the Palette key that the palette strip starts with, kept by the main window,
// changed by the strip and written back at shut-down; and the strip's drag data, which the
// drawing areas and the hierarchy window take.
#pragma once

#include <cstdint>

struct PaletteDefaults {
    int32_t type = 1;
    int32_t position[3] = {1, 1, 1};
    int32_t colourTarget = 2, textureTarget = 2, textureAxis = 0, textureMethod = 3;
    int32_t partsFileKind = 0;
    int32_t dxfFace = 1, dxfPoly = 1, dxfMesh = 1, dxfUnit = 0;
};

// The MIME type of a palette drag: the entry's kind index and list position, as text.
inline constexpr char kPaletteMimeType[] = "application/x-quorvel-palette-entry";
