// The fuzzing entry of the terrain parameter-file reader: bytes that are taken must write back
// to the same bytes.
#include "terrainfile.h"

#include <cstring>

// Refused bytes are a normal result and return 0. A difference after the round trip traps, so that
// the driver sees a crash on that input.
int fuzzTerrainParameters(const uint8_t* data, std::size_t size) {
    terrain::TerrainParameters p;
    if (!terrain::parseParameters(data, size, &p))
        return 0;
    const std::vector<uint8_t> again = terrain::formatParameters(p);
    if (again.size() != size || std::memcmp(again.data(), data, size) != 0)
        __builtin_trap();
    return 0;
}

// The grids have 441, 4160, 4 and 20002 points: an ordinary one, one just above the 4096 points of
// a single block, the smallest possible, and a thin one with exactly the 10000 cells allowed.
std::vector<std::vector<uint8_t>> terrainParameterSeeds() {
    std::vector<std::vector<uint8_t>> seeds;
    struct Grid {
        const char* name;
        int32_t width, depth, xi, yi;
    };
    for (const Grid& g : {Grid{"\x83\x47\x83\x8c\x83\x78", 100, 100, 5, 5}, Grid{"", 63, 64, 1, 1},
                          Grid{"a", 1, 1, 1, 1}, Grid{"thin", 10000, 1, 1, 1}}) {
        terrain::TerrainParameters p;
        p.name = g.name;
        p.width = g.width;
        p.depth = g.depth;
        p.xInterval = g.xi;
        p.yInterval = g.yi;
        const int64_t points =
            (terrain::cellCount(g.width, g.xi) + 1) * (terrain::cellCount(g.depth, g.yi) + 1);
        // Heights run from -5 to 24 and repeat, so negative values are in the seeds too.
        for (int64_t k = 0; k < points; ++k)
            p.heights.push_back(int32_t(k % 30) - 5);
        seeds.push_back(terrain::formatParameters(p));
    }
    return seeds;
}
