/*
 * Turns a terrain's parameters and heights into two forms: a binary parameter file that can be
 * read back, and a text script of polygon blocks that is written but not read here. The writer and
 * the reader share one layout, a name length, the name, eight integers and the heights, so a field
 * added to one must be added to the other at the same place. For the script the grid is first
 * split into blocks, then each block's points are written, followed by its cells with point
 * numbers that start again at 0. No state is kept between calls.
 */
#include "terrainfile.h"

#include <cmath>
#include <cstdio>

namespace terrain {

namespace {

// Low byte first whatever the machine; going through unsigned keeps the sign out of the shifts, so
// -5 is stored as FB FF FF FF.
void put32(std::vector<uint8_t>& out, int32_t value) {
    const auto v = uint32_t(value);
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

int32_t get32(const uint8_t* p) {
    return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                   uint32_t(p[3]) << 24);
}

void line(std::string& out, const std::string& text) {
    out += text;
    out += "\r\n";
}

std::string format(const char* fmt, double x, double y, double z) {
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, fmt, x, y, z);
    return buffer;
}

int32_t ceilDiv(int64_t a, int64_t b) {
    return int32_t((a + b - 1) / b);
}

} // namespace

int64_t cellCount(int64_t extent, int64_t interval) {
    if (extent <= 0 || interval <= 0)
        return 0;
    // A part cell counts as a whole one: 103 by 5 gives 107 / 5 = 21. The 64-bit operands keep the
    // sum from overflowing near the int32 limit.
    return (extent + interval - 1) / interval;
}

std::vector<uint8_t> formatParameters(const TerrainParameters& p) {
    std::vector<uint8_t> out;
    put32(out, int32_t(p.name.size()));
    out.insert(out.end(), p.name.begin(), p.name.end());
    for (int32_t v :
         {p.unit, p.width, p.depth, p.minHeight, p.maxHeight, p.xInterval, p.yInterval, p.radius})
        put32(out, v);
    for (int32_t h : p.heights)
        put32(out, h);
    return out;
}

bool parseParameters(const uint8_t* data, std::size_t size, TerrainParameters* out) {
    if (!data || size < 4)
        return false;
    const int32_t n = get32(data);
    // 36 is the length field plus the eight integers, 4 + 32. This check comes before the name and
    // the fields are touched, so the reads below stay inside the data.
    if (n < 0 || std::size_t(n) > kMaxNameBytes || size < 36 + std::size_t(n))
        return false;
    TerrainParameters p;
    p.name.assign(reinterpret_cast<const char*>(data + 4), std::size_t(n));
    const uint8_t* field = data + 4 + n;
    int32_t* targets[] = {&p.unit,      &p.width,     &p.depth,     &p.minHeight,
                          &p.maxHeight, &p.xInterval, &p.yInterval, &p.radius};
    for (int32_t* target : targets) {
        *target = get32(field);
        field += 4;
    }
    if (p.width < 1 || p.depth < 1 || p.xInterval < 1 || p.yInterval < 1)
        return false;
    const int64_t cellsX = cellCount(p.width, p.xInterval);
    const int64_t cellsY = cellCount(p.depth, p.yInterval);
    // Both counts are below 2^31, so their product fits 64 bits.
    if (cellsX * cellsY > kMaxCells)
        return false;
    const int64_t points = (cellsX + 1) * (cellsY + 1);
    // The exact length is checked before the resize, so the memory taken is bounded by the bytes
    // that came in.
    if (size != 36 + std::size_t(n) + 4 * std::size_t(points))
        return false;
    p.heights.resize(std::size_t(points));
    for (int64_t i = 0; i < points; ++i)
        p.heights[std::size_t(i)] = get32(field + 4 * i);
    *out = std::move(p);
    return true;
}

std::vector<Block> splitIntoBlocks(int32_t cellsX, int32_t cellsY) {
    const int64_t columns = int64_t(cellsX) + 1;
    const int64_t rows = int64_t(cellsY) + 1;
    const int64_t points = columns * rows;
    int32_t blocksX = 1;
    int32_t blocksY = 1;
    if (points > kPointsPerBlock) {
        // 101 x 101 points are 10201, so b = 3, which gives 2 x 2 blocks of 51 x 51 points.
        const int64_t b = (points + kPointsPerBlock - 1) / kPointsPerBlock;
        blocksX = int32_t(std::ceil(std::sqrt(double(b))));
        blocksY = ceilDiv(b, blocksX);
        // A thin grid cannot give every block of the square split a cell: the blocks then run
        // along the long axis only.
        if (blocksY > cellsY) {
            blocksY = cellsY;
            blocksX = ceilDiv(b, blocksY);
        }
        // The same for a grid of few columns: 1 x 10000 cells give b = 5 and first 3 x 2 blocks,
        // which become 1 x 5.
        if (blocksX > cellsX) {
            blocksX = cellsX;
            blocksY = std::min<int32_t>(cellsY, ceilDiv(b, blocksX));
        }
    }
    const int32_t w = int32_t(columns / blocksX);
    const int32_t h = int32_t(rows / blocksY);
    std::vector<Block> blocks;
    for (int32_t jb = 0; jb < blocksY; ++jb) {
        for (int32_t k = 0; k < blocksX; ++k) {
            Block b;
            b.x0 = k * w;
            // x1 is also the next block's x0, so the surface has no gap there; the last block
            // takes what the division left over.
            b.x1 = k == blocksX - 1 ? cellsX : std::min((k + 1) * w, cellsX);
            b.y0 = jb * h;
            b.y1 = jb == blocksY - 1 ? cellsY : std::min((jb + 1) * h, cellsY);
            blocks.push_back(b);
        }
    }
    return blocks;
}

std::string shapeScript(const TerrainParameters& p, int32_t cellsX, int32_t cellsY) {
    const std::vector<Block> blocks = splitIntoBlocks(cellsX, cellsY);
    const int32_t rows = cellsY + 1;
    std::string out;
    line(out, "1");
    line(out, "SHAP");
    line(out, "PART");
    line(out, std::to_string(p.name.size()) + " " + p.name);
    line(out, "0 0 0");
    line(out, "0 0 0");
    line(out, "1 1 1");
    line(out, std::to_string(blocks.size()));
    for (const Block& b : blocks) {
        line(out, "POLY");
        line(out, "4 POLY");
        line(out, "0 0 0");
        line(out, "0 0 0");
        line(out, "1 1 1");
        line(out, "-1");
        line(out, "-1");
        line(out, std::to_string((b.y1 - b.y0 + 1) * (b.x1 - b.x0 + 1)));
        // The nearest row goes first: y is counted from row cellsY, so it grows as r falls. The
        // heights lie column by column, hence l * rows + r.
        for (int32_t r = b.y1; r >= b.y0; --r)
            for (int32_t l = b.x0; l <= b.x1; ++l)
                out += format("%f %f %f\r\n", double(l) * p.xInterval,
                              double(cellsY - r) * p.yInterval,
                              double(p.heights[std::size_t(l) * rows + r]));
        line(out, "0");
        line(out, std::to_string((b.y1 - b.y0) * (b.x1 - b.x0)));
        const int32_t w = b.x1 - b.x0 + 1;
        for (int32_t m = b.y0; m < b.y1; ++m) {
            for (int32_t n = b.x0; n < b.x1; ++n) {
                // Point numbers count within the block, w to a row. With w = 21 the first cell
                // gives 0 1 22 21 0, the first point repeated to close the outline.
                const int32_t k = (m - b.y0) * w + (n - b.x0);
                line(out, "5");
                line(out, std::to_string(k) + " " + std::to_string(k + 1) + " " +
                              std::to_string(k + w + 1) + " " + std::to_string(k + w) + " " +
                              std::to_string(k));
                line(out, "0");
            }
        }
    }
    line(out, "0");
    line(out, "EXIT");
    return out;
}

} // namespace terrain
