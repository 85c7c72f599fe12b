// The voxel grid: its box and cells, the listing of triangles, the entry and exit of rays and
// the ray-triangle test with its tie-breaks.
#include "voxelgrid.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

using namespace lustrel;

namespace {

RayScene sceneOf(const std::vector<std::array<V3, 3>>& triangles) {
    RayScene s;
    for (const auto& t : triangles) {
        RayTriangle tri;
        for (int k = 0; k < 3; ++k) {
            tri.v[k] = int32_t(s.vertices.size());
            s.vertices.push_back({t[k], {0, 0, 1}});
        }
        s.triangles.push_back(tri);
    }
    return s;
}

bool listed(const VoxelGrid& g, CellIndex c, uint32_t tri) {
    const auto list = g.cellTriangles(c);
    return std::find(list.begin(), list.end(), tri) != list.end();
}

// Whether any point of the triangle (sampled densely) lies in the cell.
bool touches(const VoxelGrid& g, CellIndex c, const std::array<V3, 3>& t) {
    // Strictly inside the cell, so that a point on a face does not claim both neighbours.
    const V3 margin = g.cellSize() * 1e-4f;
    const V3 lo = g.cellLower(c) + margin, hi = g.cellUpper(c) - margin;
    const int n = 60;
    for (int i = 0; i <= n; ++i)
        for (int j = 0; i + j <= n; ++j) {
            const float a = float(i) / n, b = float(j) / n;
            const V3 p = t[0] + (t[1] - t[0]) * a + (t[2] - t[0]) * b;
            if (p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z &&
                p.z <= hi.z)
                return true;
        }
    return false;
}

} // namespace

TEST(raytraceVoxel, BoxReachesBelowAndAboveTheScene) {
    const RayScene s = sceneOf({{V3{0, 0, 0}, V3{10, 0, 0}, V3{0, 20, 5}}});
    VoxelGrid g;
    ASSERT_TRUE(g.build(s, 10, 10, 10));
    EXPECT_FLOAT_EQ(g.lower().x, -0.139f);
    EXPECT_FLOAT_EQ(g.cellSize().x, 1.0379f);
    EXPECT_FLOAT_EQ(g.upper().x, g.lower().x + 10 * g.cellSize().x);
    EXPECT_FLOAT_EQ(g.lower().y, -0.278f);
    EXPECT_FLOAT_EQ(g.cellSize().z, 1.0379f * 5 / 10);
    // 1.39 % of the extent below, 2.4 % above.
    EXPECT_NEAR(g.upper().y, 20 * 1.024f, 1e-3f);
    // Epsilon: 0.00001 of the smallest box edge (z here).
    EXPECT_FLOAT_EQ(g.epsilon(), 0.00001f * (g.upper().z - g.lower().z));
    EXPECT_EQ(g.cellLower({2, 3, 4}).y, g.lower().y + 3 * g.cellSize().y);
}

TEST(raytraceVoxel, DivisionFollowsTheSettingWithinLimits) {
    const RayScene s = sceneOf({{V3{0, 0, 0}, V3{1, 0, 0}, V3{0, 1, 1}}});
    VoxelGrid g;
    ASSERT_TRUE(g.build(s, 20, 10, 10));
    EXPECT_EQ(g.division(0), 20);
    ASSERT_TRUE(g.build(s, 0, -5, 5000));
    EXPECT_EQ(g.division(0), 1);
    EXPECT_EQ(g.division(1), 1);
    EXPECT_EQ(g.division(2), 1024);
}

TEST(raytraceVoxel, FlatAndEmptyScenesStillHaveCells) {
    VoxelGrid g;
    ASSERT_TRUE(g.build(sceneOf({}), 10, 10, 10));
    EXPECT_GT(g.cellSize().x, 0);
    CellIndex c;
    EXPECT_TRUE(g.findEntryCell({0, 0, 0}, {1, 0, 0}, c));
    Hit h;
    EXPECT_FALSE(g.walk(c, {0, 0, 0}, {1, 0, 0}, makeRayFrame({1, 0, 0}), -1, -1, h));

    // A floor: all z equal.
    ASSERT_TRUE(g.build(sceneOf({{V3{-5, -5, 0}, V3{5, -5, 0}, V3{5, 5, 0}}}), 10, 10, 10));
    EXPECT_GT(g.cellSize().z, 0);
    EXPECT_TRUE(std::isfinite(g.epsilon()));
    const V3 d{0, 0, -1};
    ASSERT_TRUE(g.findEntryCell({3, -3, 10}, d, c));
    ASSERT_TRUE(g.walk(c, {3, -3, 10}, d, makeRayFrame(d), -1, -1, h));
    EXPECT_NEAR(h.t, 10, 1e-4f);
}

TEST(raytraceVoxel, TriangleIsListedInEveryCellItCrosses) {
    const std::vector<std::array<V3, 3>> tris = {
        {V3{0.5f, 0.5f, 0.5f}, V3{9.5f, 2, 1}, V3{3, 9.5f, 9}}, // across many slabs
        {V3{5.2f, 1, 1}, V3{5.3f, 8, 2}, V3{5.25f, 4, 9}},      // within one x slab
        {V3{1, 1, 1}, V3{1, 8, 8}, V3{9, 1, 8}},                // two vertices share x
        {V3{2, 2, 2}, V3{8, 2, 2}, V3{8, 7, 7}},                // B and C share x
        {V3{0, 0, 0}, V3{10, 10, 10}, V3{10, 0, 10}},           // the whole diagonal
    };
    const RayScene s = sceneOf(tris);
    VoxelGrid g;
    ASSERT_TRUE(g.build(s, 10, 10, 10));
    for (uint32_t t = 0; t < tris.size(); ++t) {
        SCOPED_TRACE(t);
        for (int i = 0; i < 10; ++i)
            for (int j = 0; j < 10; ++j)
                for (int k = 0; k < 10; ++k) {
                    const CellIndex c{i, j, k};
                    if (touches(g, c, tris[t])) {
                        EXPECT_TRUE(listed(g, c, t)) << i << " " << j << " " << k;
                    }
                }
    }
    // A cell lists a triangle at most once.
    for (int i = 0; i < 10; ++i)
        for (int j = 0; j < 10; ++j)
            for (int k = 0; k < 10; ++k) {
                auto list = g.cellTriangles({i, j, k});
                std::vector<uint32_t> sorted(list.begin(), list.end());
                std::sort(sorted.begin(), sorted.end());
                EXPECT_TRUE(std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end());
            }
}

TEST(raytraceVoxel, EntryCellInsideOnTheUpperFaceAndOutside) {
    const RayScene s = sceneOf({{V3{0, 0, 0}, V3{10, 0, 10}, V3{0, 10, 10}}});
    VoxelGrid g;
    ASSERT_TRUE(g.build(s, 10, 10, 10));
    CellIndex c;
    ASSERT_TRUE(g.findEntryCell({5, 5, 5}, {1, 0, 0}, c));
    EXPECT_EQ(c, (CellIndex{int32_t((5 - g.lower().x) / g.cellSize().x), c.j, c.k}));
    // On the upper face: inside, in the last cell.
    ASSERT_TRUE(g.findEntryCell({g.upper().x, 5, 5}, {-1, 0, 0}, c));
    EXPECT_EQ(c.i, 9);
    // From outside through the lower x face.
    ASSERT_TRUE(g.findEntryCell({-20, 5, 5}, {1, 0, 0}, c));
    EXPECT_EQ(c.i, 0);
    // From outside through the upper z face.
    ASSERT_TRUE(g.findEntryCell({5, 5, 40}, {0, 0, -1}, c));
    EXPECT_EQ(c.k, 9);
    // Away from the box, or beside it: no entry.
    EXPECT_FALSE(g.findEntryCell({-20, 5, 5}, {-1, 0, 0}, c));
    EXPECT_FALSE(g.findEntryCell({-20, 50, 5}, {1, 0, 0}, c));
}

TEST(raytraceVoxel, ARayAlongAnAxisNeverStepsAcross) {
    const RayScene s = sceneOf({{V3{0, 0, 0}, V3{10, 0, 10}, V3{0, 10, 10}}});
    VoxelGrid g;
    ASSERT_TRUE(g.build(s, 10, 10, 10));
    CellIndex c;
    const V3 p{0.3f, 4.4f, 7.7f}, d{1, 0, 0};
    ASSERT_TRUE(g.findEntryCell(p, d, c));
    const CellIndex start = c;
    for (;;) {
        const CellExit e = g.cellExit(p, d, c);
        if (e.axis >= 0) {
            EXPECT_EQ(e.axis, 0);
            EXPECT_EQ(e.step, 1);
        }
        if (!g.nextCell(e, c))
            break;
        EXPECT_EQ(c.j, start.j);
        EXPECT_EQ(c.k, start.k);
    }
    EXPECT_EQ(c.i, 9);
    // -0 counts as no direction at all.
    const CellExit e = g.cellExit(p, V3{-0.0f, -0.0f, 1}, start);
    EXPECT_EQ(e.axis, 2);
    EXPECT_EQ(e.step, 1);
}

TEST(raytraceVoxel, TriangleTestWeightsEdgesAndBothSides) {
    const V3 v0{0, 0, 0}, v1{1, 0, 0}, v2{0, 1, 0};
    float t, w[3];
    const RayFrame down = makeRayFrame({0, 0, -1});
    ASSERT_TRUE(intersectTriangle(down, {0.25f, 0.25f, 2}, v0, v1, v2, t, w));
    EXPECT_FLOAT_EQ(t, 2);
    EXPECT_NEAR(w[0], 0.5f, 1e-6f);
    EXPECT_NEAR(w[1], 0.25f, 1e-6f);
    EXPECT_NEAR(w[2], 0.25f, 1e-6f);
    // The back side is hit too.
    ASSERT_TRUE(intersectTriangle(makeRayFrame({0, 0, 1}), {0.25f, 0.25f, -3}, v0, v1, v2, t, w));
    EXPECT_FLOAT_EQ(t, 3);
    // A point on an edge counts as inside.
    EXPECT_TRUE(intersectTriangle(down, {0.5f, 0, 1}, v0, v1, v2, t, w));
    EXPECT_NEAR(w[2], 0, 1e-6f);
    // Outside, behind, and closer than 1e-6.
    EXPECT_FALSE(intersectTriangle(down, {0.75f, 0.75f, 1}, v0, v1, v2, t, w));
    EXPECT_FALSE(intersectTriangle(down, {0.25f, 0.25f, -1}, v0, v1, v2, t, w));
    EXPECT_FALSE(intersectTriangle(down, {0.25f, 0.25f, 5e-7f}, v0, v1, v2, t, w));
    // A ray in the triangle's plane: no area in the ray's frame.
    EXPECT_FALSE(intersectTriangle(makeRayFrame({1, 0, 0}), {-1, 0.2f, 0}, v0, v1, v2, t, w));
}

TEST(raytraceVoxel, CellSearchLeavesHitsNearTheExitAndNearTheBest) {
    // Two parallel triangles across the ray, closer together than epsilon.
    const RayScene s = sceneOf({{V3{-5, -5, 0}, V3{5, -5, 0}, V3{0, 5, 0}},
                                {V3{-5, -5, 0.00002f}, V3{5, -5, 0.00002f}, V3{0, 5, 0.00002f}},
                                {V3{-5, -5, 20}, V3{5, -5, 20}, V3{0, 5, 20}}});
    VoxelGrid g;
    ASSERT_TRUE(g.build(s, 1, 1, 1)); // one cell: every triangle in it
    ASSERT_GT(g.epsilon(), 0.00002f);
    const V3 o{0, 0, 10}, d{0, 0, -1};
    const RayFrame f = makeRayFrame(d);
    Hit h;
    ASSERT_TRUE(g.intersectCell({0, 0, 0}, 1e30f, o, f, -1, -1, h));
    // The second triangle lies within epsilon of the first's distance: the first found stays
    // although the second is nearer.
    EXPECT_EQ(h.triangle, 0);
    ASSERT_TRUE(g.intersectCell({0, 0, 0}, 1e30f, o, f, 0, -1, h));
    EXPECT_EQ(h.triangle, 1);
    // A hit within epsilon of the exit distance is left for a later cell.
    EXPECT_FALSE(g.intersectCell({0, 0, 0}, 10.0f, o, f, 1, -1, h));
    EXPECT_FALSE(g.intersectCell({0, 0, 0}, 9.99f, o, f, 1, -1, h));
    EXPECT_TRUE(g.intersectCell({0, 0, 0}, 10.1f, o, f, 1, -1, h));
    // Excluded triangles are passed over.
    EXPECT_FALSE(g.intersectCell({0, 0, 0}, 1e30f, o, f, 0, 1, h));
}

TEST(raytraceVoxel, WalkFindsTheNearestHitAcrossCells) {
    std::vector<std::array<V3, 3>> tris;
    for (int i = 0; i < 10; ++i) {
        const float x = 1.5f + i;
        tris.push_back({V3{x, -1, -1}, V3{x, 10, -1}, V3{x, -1, 10}});
    }
    const RayScene s = sceneOf(tris);
    VoxelGrid g;
    ASSERT_TRUE(g.build(s, 7, 3, 3));
    for (int i = 0; i < 10; ++i) {
        const V3 o{1.0f + i, 1, 1}, d = normalise(V3{1, 0.05f, 0.02f});
        CellIndex c;
        ASSERT_TRUE(g.findEntryCell(o, d, c));
        Hit h;
        ASSERT_TRUE(g.walk(c, o, d, makeRayFrame(d), -1, -1, h));
        EXPECT_EQ(h.triangle, i);
        EXPECT_NEAR(h.t * d.x, 0.5f, 1e-4f);
    }
}
