// The anti-alias sample table: an offset within the pixel and a weight for every sample that
// the caller traces per pixel.
#pragma once

#include <cstdint>

namespace lustrel {

struct AntiTable;

// Whether a level is allowed for a type: 1..8 for the grids (types 1, 2), one of 1..6, 8, 9,
// 12, 16 for the fixed patterns (type 3). Other types take any level (they build no table).
bool antiLevelAllowed(int32_t type, int32_t level);

// Writes "Tolvane_Raytracer ERROR : Antiareas level error (...) !!" and a line end to standard
// output, the range named for the type.
void reportAntiLevel(int32_t type);

// Builds the table for the type and level. An unknown type leaves the table as it was. A level
// the type does not allow (only reachable through a damaged state) is reported and gives one
// sample at the pixel's point with weight 1, instead of ending the process.
void buildAntiAliasTable(int32_t type, int32_t level, AntiTable& table);

} // namespace lustrel
