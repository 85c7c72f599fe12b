// The terrain wizard's scripts as the engine reads them: each block becomes one polygon shape of
// the part, covering the block's columns, rows and heights.
#include "terrainfile.h"

#include "qvtest.h"
#include "vendra.h"

#include <gtest/gtest.h>

namespace {

// Ties the engine to a scope, so Qvi_Terminate also runs when a failed ASSERT returns early. In
// the load test it is declared after the temporary directory and so ends before the directory
// object is destroyed.
struct EngineSession {
    EngineSession() { Qvi_Initialize(); }
    ~EngineSession() { Qvi_Terminate(); }
};

// Heights belong to the corners of cells, hence one more than the cell count each way: 100 by 100
// at interval 5 gives 20 x 20 cells and 21 * 21 = 441 heights. The values cycle through 0 to 40,
// below maxHeight.
terrain::TerrainParameters grid(int32_t width, int32_t depth, int32_t xi, int32_t yi) {
    terrain::TerrainParameters p;
    p.name = "ridge";
    p.width = width;
    p.depth = depth;
    p.xInterval = xi;
    p.yInterval = yi;
    p.maxHeight = 50;
    const int64_t cx = terrain::cellCount(width, xi);
    const int64_t cy = terrain::cellCount(depth, yi);
    p.heights.resize(std::size_t((cx + 1) * (cy + 1)));
    for (std::size_t k = 0; k < p.heights.size(); ++k)
        p.heights[k] = int32_t(k % 41);
    return p;
}

// The name is allocated here and freed here, after the load has returned; the result is kept in
// between.
int32_t loadWizardScript(int32_t part, const std::string& path) {
    QvBasicString name = qvAllocBasicString(path.data(), uint32_t(path.size()));
    const int32_t result = Qvi_LoadWizardScript(part, &name, 0);
    qvFreeBasicString(name);
    return result;
}

struct GridCase {
    int32_t width, depth, xi, yi;
    std::size_t blocks;
};

class TerrainScriptLoad : public ::testing::TestWithParam<GridCase> {};

TEST_P(TerrainScriptLoad, EveryBlockBecomesAPolygonShapeOverItsCells) {
    const GridCase c = GetParam();
    const terrain::TerrainParameters p = grid(c.width, c.depth, c.xi, c.yi);
    const auto cx = int32_t(terrain::cellCount(c.width, c.xi));
    const auto cy = int32_t(terrain::cellCount(c.depth, c.yi));
    const std::vector<terrain::Block> blocks = terrain::splitIntoBlocks(cx, cy);
    // Ties the split to a number written in the case. The later shape count alone would only
    // compare the script with the same split.
    ASSERT_EQ(blocks.size(), c.blocks);

    qvtest::TempDir dir;
    const std::string path = dir.file("terrain script.qzs");
    qvtest::writeText(path, terrain::shapeScript(p, cx, cy));
    EngineSession engine;
    const int32_t part = Qvi_CreateChildParts(0);
    ASSERT_GE(part, 0);
    ASSERT_EQ(loadWizardScript(part, path), 0);
    const int32_t model = Qvi_GetPartsModelIndex(part);
    ASSERT_GE(model, 0);
    // Must stop the test on a mismatch, because the loop uses each block's index as a shape index.
    ASSERT_EQ(Qvi_GetShapeNum(model), int32_t(blocks.size()));
    for (std::size_t s = 0; s < blocks.size(); ++s) {
        SCOPED_TRACE(s);
        EXPECT_EQ(Qvi_GetShapeType(model, int32_t(s)), 0);
        Vector3 lo{}, hi{};
        ASSERT_EQ(Qvi_GetShapeBoundary(model, int32_t(s), 0, &lo), 0);
        ASSERT_EQ(Qvi_GetShapeBoundary(model, int32_t(s), 1, &hi), 0);
        const terrain::Block& b = blocks[s];
        // The script has no unit record: its metres become the engine's millimetres.
        EXPECT_FLOAT_EQ(lo.x, 1000.0f * float(b.x0 * c.xi));
        EXPECT_FLOAT_EQ(hi.x, 1000.0f * float(b.x1 * c.xi));
        // Rows run against the y axis, so y1 gives the lower bound. With 64 rows at interval 1, a
        // block over rows 0 to 10 spans y from 54000 to 64000.
        EXPECT_FLOAT_EQ(lo.y, 1000.0f * float((cy - b.y1) * c.yi));
        EXPECT_FLOAT_EQ(hi.y, 1000.0f * float((cy - b.y0) * c.yi));
    }
}

INSTANTIATE_TEST_SUITE_P(Grids, TerrainScriptLoad,
                         ::testing::Values(GridCase{100, 100, 5, 5, 1},  // 20 x 20 cells
                                           GridCase{100, 100, 1, 1, 4},  // 100 x 100
                                           GridCase{63, 64, 1, 1, 2},    // 63 x 64
                                           GridCase{6000, 1, 1, 1, 3},   // one row of cells
                                           GridCase{1, 9000, 1, 1, 5})); // one column

// Blocks cover every cell exactly once and each holds one, also for thin grids.
TEST(TerrainBlocks, CoverEveryCellOnce) {
    // The first element names std::pair so that the list's type can be deduced; the other braces
    // then convert to it.
    for (auto [cx, cy] : {std::pair{20, 20},
                          {100, 100},
                          {63, 64},
                          {6000, 1},
                          {1, 6000},
                          {2, 5000},
                          {4999, 2},
                          {1, 1},
                          {64, 63}}) {
        SCOPED_TRACE(std::to_string(cx) + "x" + std::to_string(cy));
        std::vector<int> covered(std::size_t(cx) * cy, 0);
        for (const terrain::Block& b : terrain::splitIntoBlocks(cx, cy)) {
            // An empty block would add nothing to the counts below and pass unnoticed, so its
            // extent is checked here.
            ASSERT_LT(b.x0, b.x1);
            ASSERT_LT(b.y0, b.y1);
            for (int i = b.x0; i < b.x1; ++i)
                for (int j = b.y0; j < b.y1; ++j)
                    ++covered[std::size_t(i) * cy + j];
        }
        // A 0 here is a gap between blocks, a 2 an overlap.
        for (int n : covered)
            ASSERT_EQ(n, 1);
    }
}

} // namespace
