// The terrain wizard's two files, without any window: the terrain parameter file (everything
// needed to reopen a terrain) and the text script of polygon blocks that the modeller loads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace terrain {

constexpr int32_t kMaxCells = 10000;
constexpr std::size_t kMaxNameBytes = 255;
constexpr int64_t kPointsPerBlock = 4096;

struct TerrainParameters {
    std::string name; // CP932 bytes
    int32_t unit = 0;
    int32_t width = 100;
    int32_t depth = 100;
    int32_t minHeight = 0;
    int32_t maxHeight = 25;
    int32_t xInterval = 5;
    int32_t yInterval = 5;
    int32_t radius = 15;
    // (cellsX + 1) * (cellsY + 1) heights, column by column, row 0 at the far edge.
    std::vector<int32_t> heights;
};

// ceil(extent / interval) without overflow; 0 for a non-positive extent or interval.
int64_t cellCount(int64_t extent, int64_t interval);

// The bytes of a parameter file (heights as given; the caller keeps their count right).
std::vector<uint8_t> formatParameters(const TerrainParameters& p);

// Reads a parameter file's bytes. The bytes may come back from a scene file written by someone
// else, so a file is taken only when the name has at most 255 bytes, width, depth and both
// intervals are at least 1, the grid has at most 10000 cells and the length is exactly that of
// the header, the name and every height. False (and *out untouched) otherwise.
bool parseParameters(const uint8_t* data, std::size_t size, TerrainParameters* out);

// One block of the script: columns x0..x1 and rows y0..y1 of points, both inclusive.
struct Block {
    int32_t x0, x1, y0, y1;
};

// Splits the grid into blocks of about 4096 points, neighbours sharing their border points.
// Every block holds at least one cell and together they cover every cell once.
std::vector<Block> splitIntoBlocks(int32_t cellsX, int32_t cellsY);

// The script text (CR LF line ends), the grid given by its parameters and heights.
std::string shapeScript(const TerrainParameters& p, int32_t cellsX, int32_t cellsY);

} // namespace terrain

// Entry point for a fuzzing driver (terrainfuzz.cpp): parses the bytes as a parameter file and,
// when they are taken, writes them again and checks that the result is the same bytes.
int fuzzTerrainParameters(const uint8_t* data, std::size_t size);
// The seeds of that driver: parameter files as the wizard writes them.
std::vector<std::vector<uint8_t>> terrainParameterSeeds();
