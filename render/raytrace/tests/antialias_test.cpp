// The anti-alias sample tables of the three types, through the library's table builder and
// through InitTwo and the exported getters.
#include "antialias.h"
#include "lustrel.h"
#include "qvtest.h"
#include "raystate.h"
#include "scenewriter.h"

#include <cmath>
#include <gtest/gtest.h>

using lustrel::AntiTable;
using lustrel::buildAntiAliasTable;

// Each sample sits at the centre of one cell of a 3 x 3 split of the pixel, measured from the
// pixel's middle: entry 5 is i = 1, j = 2, so it lies at (0, 1/3).
TEST(raytraceAntiAlias, GridLevelThreeHasNineSamplesAtThirds) {
    AntiTable t;
    buildAntiAliasTable(1, 3, t);
    ASSERT_EQ(t.count, 9);
    const float third = 1.0f / 3.0f;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const int e = i * 3 + j; // the first index runs along x
            EXPECT_NEAR(t.x[e], (i - 1) * third, 1e-6f);
            EXPECT_NEAR(t.y[e], (j - 1) * third, 1e-6f);
            EXPECT_FLOAT_EQ(t.weight[e], 1.0f / 9.0f);
        }
}

TEST(raytraceAntiAlias, GridLevelsOneToEight) {
    for (int n = 1; n <= 8; ++n) {
        SCOPED_TRACE(n);
        AntiTable t;
        buildAntiAliasTable(1, n, t);
        ASSERT_EQ(t.count, n * n);
        float sum = 0;
        for (int e = 0; e < n * n; ++e) {
            sum += t.weight[e];
            // The bounds are strict: a sample is a cell centre, so even at n = 8 the first one is
            // at 0.5/8 - 0.5 = -0.4375 and none falls on the pixel's border.
            EXPECT_GT(t.x[e], -0.5f);
            EXPECT_LT(t.x[e], 0.5f);
        }
        EXPECT_NEAR(sum, 1.0f, 1e-5f);
        EXPECT_FLOAT_EQ(t.x[0], 0.5f / n - 0.5f);
        // Entry n - 1 ends the first run of y, still at the lowest x; for n = 4 it is 3.5/4 - 0.5
        // = 0.375.
        EXPECT_FLOAT_EQ(t.y[n - 1], (n - 0.5f) / n - 0.5f);
    }
}

// Weights depend on the place in the grid and may be negative, yet still sum to 1: for n = 4, four
// corners, eight edge samples and four inner ones give -0.0604 + 0.4168 + 0.6436 = 1.
TEST(raytraceAntiAlias, WeightedGridWeights) {
    struct Case {
        int n;
        float corner, edge, inner;
    } cases[] = {
        {2, 0.25f, 0.25f, 0.25f},
        {3, 0.0223f, 0.1301f, 0.3903f}, // corner, edge middle, centre
        {4, -0.0151f, 0.0521f, 0.1609f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        AntiTable t;
        buildAntiAliasTable(2, c.n, t);
        ASSERT_EQ(t.count, c.n * c.n);
        float sum = 0;
        for (int e = 0; e < t.count; ++e)
            sum += t.weight[e];
        EXPECT_NEAR(sum, 1.0f, 1e-5f);
        EXPECT_NEAR(t.weight[0], c.corner, 1e-4f);
        EXPECT_NEAR(t.weight[1], c.edge, 1e-4f); // (0, 1): beside the corner
        // For n = 3 this is entry 4, the centre. An even grid has no centre sample, so n = 4 takes
        // entry 5, at (1, 1), and for n = 2 entry 3 is just another corner of equal weight.
        const int middle = (c.n / 2) * c.n + c.n / 2;
        EXPECT_NEAR(t.weight[c.n == 4 ? 5 : middle], c.inner, 1e-4f);
    }
    AntiTable one;
    buildAntiAliasTable(2, 1, one);
    ASSERT_EQ(one.count, 1);
    EXPECT_EQ(one.x[0], 0.0f);
    EXPECT_EQ(one.y[0], 0.0f);
    EXPECT_FLOAT_EQ(one.weight[0], 1.0f);
}

TEST(raytraceAntiAlias, FixedPatternsInTheirOrder) {
    struct Case {
        int level;
        float firstX, firstY, lastX, lastY;
    } cases[] = {
        {1, 0, 0, 0, 0},
        {2, -0.25f, 0.25f, 0.25f, -0.25f},
        {3, 0.0033922635f, 0.33179674f, -0.2738171f, -0.5868446f},
        {4, -0.125f, -0.25f, 0.125f, 0.25f},
        {5, 0, 0, -0.4f, 0.2f},
        {6, -0.035353534f, -0.035353534f, -0.7979798f, -0.7979798f},
        {8, 0.0625f, -0.0625f, -0.3125f, -0.1875f},
        {9, 0, 0, 0.33333334f, -0.44444445f},
        {12, -0.083333336f, 0.125f, 0.083333336f, 0.375f},
        {16, -0.125f, -0.0625f, 0.125f, 0.3125f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        AntiTable t;
        buildAntiAliasTable(3, c.level, t);
        ASSERT_EQ(t.count, c.level);
        // Positions are compared exactly, and both ends of the table are checked, so a reordered
        // pattern fails even when it holds the same points.
        EXPECT_EQ(t.x[0], c.firstX);
        EXPECT_EQ(t.y[0], c.firstY);
        EXPECT_EQ(t.x[c.level - 1], c.lastX);
        EXPECT_EQ(t.y[c.level - 1], c.lastY);
        for (int k = 0; k < c.level; ++k)
            EXPECT_FLOAT_EQ(t.weight[k], 1.0f / c.level);
    }
    AntiTable t;
    buildAntiAliasTable(3, 16, t);
    EXPECT_EQ(t.x[9], -0.325f); // the pattern's own values, not a regular grid's
    EXPECT_EQ(t.y[14], -0.1875f);
}

TEST(raytraceAntiAlias, UnknownTypeLeavesTheTable) {
    AntiTable t;
    buildAntiAliasTable(1, 2, t);
    // Level 5 would give 25 samples as a grid or 5 as a pattern, so a count of 4 can only be left
    // over from the 2 x 2 grid.
    buildAntiAliasTable(4, 5, t);
    EXPECT_EQ(t.count, 4);
    buildAntiAliasTable(0, 3, t);
    EXPECT_EQ(t.count, 4);
}

TEST(raytraceAntiAlias, ADamagedPairGivesOneSampleInsteadOfEndingTheProcess) {
    AntiTable t;
    // Filling nine entries first shows that the bad level replaces the table, unlike an unknown
    // type, which keeps it.
    buildAntiAliasTable(1, 3, t);
    ::testing::internal::CaptureStdout();
    buildAntiAliasTable(3, 7, t);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "Tolvane_Raytracer ERROR : Antiareas level error (1 - 6,8,9,12,16) !!\n");
    EXPECT_EQ(t.count, 1);
    EXPECT_EQ(t.x[0], 0.0f);
    EXPECT_EQ(t.weight[0], 1.0f);
}

TEST(raytraceAntiAlias, InitTwoHandsTheTableOut) {
    qvtest::TempDir dir;
    const std::string path = dir.file("a.qza");
    lustrelscene::Scene scene;
    scene.extraSections = "#ANTI-LEVEL 3 5\r\n";
    qvtest::writeText(path, scene.text());
    FormatAll();
    ASSERT_EQ(InitOne(path.c_str()), 0);
    // InitOne has read the section by now, but the count stays 1 until InitTwo builds the table.
    EXPECT_EQ(GetNumAnti(), 1);
    SetViewNo(0);
    InitTwo();
    ASSERT_EQ(GetNumAnti(), 5);
    // Both getters return pairs: positions as x and y, weights in the first member with 0 in the
    // second.
    const AntiStr xy = GetAntiXY(), w = GetAntiFact();
    EXPECT_FLOAT_EQ(xy.pair[1].first, -0.2f);
    EXPECT_FLOAT_EQ(xy.pair[1].second, -0.4f);
    EXPECT_FLOAT_EQ(w.pair[4].first, 0.2f);
    EXPECT_EQ(w.pair[4].second, 0.0f);
    // The exported calls share state across the process, so it is cleared here for the tests that
    // follow.
    FreeObjects();
    FormatAll();
}
