// The X-file writer (xfilewriter.cpp).
#pragma once

#include <cstdint>

// Writes the parts' subtree as an X file with its pictures in the folder named after the file,
// under a temporary name put in place when complete; 0, or a negative code (reported).
int32_t exportXFile(int32_t parts, const char* fileName);
