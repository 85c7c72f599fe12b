// The VRML world driver (vrmlwriter.cpp).
#pragma once

#include <cstdint>

// Writes the parts' subtree (0: the scene with every viewpoint) as a VRML 2.0 world, under a
// temporary name renamed over the file when complete. The flag bits 0x800, 0x1000 and 0x2000
// name the texture, sound and script folders of the save; the image format is kept for the node
// writers. 0, or a negative code (reported).
int32_t saveVrmlWorld(int32_t parts, const char* fileName, int32_t flags, const char* textureFolder,
                      const char* soundFolder, const char* scriptFolder, int32_t imageFormat);
