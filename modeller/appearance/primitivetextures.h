// Taking the per-mesh textures off the selected shape, or off every shape of a part subtree,
// before a whole-shape texture or colour is given.
#pragma once

#include <cstdint>

void RemovePrimitiveTexture();
void RemovePrimitiveTextureFromParts(int32_t parts);
