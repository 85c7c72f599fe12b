// Colour files (colorfile.cpp): one colour's data appended behind the modeller's BMP sample
// picture.
#pragma once

#include "vendra.h"

#include <cstdint>
#include <string>

// Appends the file header, the format, the colour record and its name; the bytes of the last
// write, or a negative code (reported).
int32_t saveColourFile(const char* fileName, int32_t offset, const ColorRecord* record,
                       const char* name);
// Reads the colour record and its name from offset bytes into the file; the name's length, or a
// negative code (reported). The record and the name are given only on success.
int32_t loadColourFile(const char* fileName, int32_t offset, ColorRecord* record,
                       std::string& name);
