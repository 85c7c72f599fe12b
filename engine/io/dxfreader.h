// The DXF reader's entry for the engine's own callers (the interface and the script reader).
#pragma once

#include <cstdint>

// The kinds of entity read.
enum DxfOption : int32_t { kOptionFace = 0x1, kOptionPolygon = 0x10, kOptionMesh = 0x100 };

// Options: 0x1 3D faces, 0x10 closed 3D polylines, 0x100 polygon and polyface meshes. File unit
// 0 mm, 1 cm, 2 m, 3 inch. The new child part's index; -2 a bad parent, -2400 the file cannot be
// read or its ENTITIES section ends early, -2401 no entity of the chosen kinds (all reported).
int32_t readDxfFile(const char* fileName, int32_t options, int32_t fileUnit, int32_t parent);
