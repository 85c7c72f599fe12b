// The fast paths of the walk: GridWalk must give the very exits of cellExit and nextCell, and
// the cell search (several triangles at a time, at whatever width the processor offers) the
// very hit of the plain triangle test applied to the cell's list in order.
#include "voxelgrid.h"

#include <cstring>
#include <gtest/gtest.h>
#include <random>

using namespace lustrel;

namespace {

// A cloud of small random triangles, dense enough that cells hold lists of every length, plus
// two large ones that cross many cells.
RayScene cloud(uint32_t seed, int count) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> pos(-5, 5), off(-0.6f, 0.6f);
    RayScene s;
    auto add = [&](V3 a, V3 b, V3 c) {
        RayTriangle t;
        for (int k = 0; k < 3; ++k)
            t.v[k] = int32_t(s.vertices.size() + k);
        s.vertices.push_back({a, {0, 0, 1}});
        s.vertices.push_back({b, {0, 0, 1}});
        s.vertices.push_back({c, {0, 0, 1}});
        s.triangles.push_back(t);
    };
    for (int i = 0; i < count; ++i) {
        const V3 c{pos(rng), pos(rng), pos(rng)};
        add(c, c + V3{off(rng), off(rng), off(rng)}, c + V3{off(rng), off(rng), off(rng)});
    }
    add({-5, -5, 0}, {5, -5, 0}, {5, 5, 0});
    add({-5, -5, -5}, {5, 5, 5}, {-5, 5, 0});
    return s;
}

bool sameBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Directions: random ones, and axis-aligned ones with signed zeros.
std::vector<V3> directions(std::mt19937& rng, int random) {
    std::vector<V3> out = {{1, 0, 0},        {-1, 0, 0},
                           {0, 1, 0},        {0, -1, 0},
                           {0, 0, 1},        {0, 0, -1},
                           {-0.0f, 0, 1},    {0.6f, 0.8f, 0},
                           {0, -0.6f, 0.8f}, {0.57735f, 0.57735f, 0.57735f}};
    std::normal_distribution<float> n(0, 1);
    for (int i = 0; i < random; ++i)
        out.push_back(normalise(V3{n(rng), n(rng), n(rng)}));
    return out;
}

TEST(raytraceGridWalk, GivesTheExitsOfCellExitAndNextCell) {
    const RayScene s = cloud(7, 400);
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> pos(-7, 7);
    for (const auto& div : {std::array<int, 3>{10, 10, 10}, {7, 3, 19}, {1, 1, 1}}) {
        VoxelGrid g;
        ASSERT_TRUE(g.build(s, div[0], div[1], div[2]));
        for (const V3 d : directions(rng, 300)) {
            const V3 p{pos(rng), pos(rng), pos(rng)}; // inside the box or outside it
            CellIndex c;
            if (!g.findEntryCell(p, d, c))
                continue;
            GridWalk way(g, p, d, c);
            for (int steps = 0;; ++steps) {
                ASSERT_LT(steps, 10000);
                const CellExit e = g.cellExit(p, d, c);
                ASSERT_EQ(way.cell(), c);
                ASSERT_EQ(way.exit().axis, e.axis);
                ASSERT_EQ(way.exit().step, e.step);
                ASSERT_TRUE(sameBits(way.exit().t, e.t));
                const bool more = g.nextCell(e, c);
                ASSERT_EQ(way.next(), more);
                if (!more)
                    break;
            }
        }
    }
}

TEST(raytraceGridWalk, CellSearchGivesThePlainTestsHit) {
    const RayScene s = cloud(3, 3000);
    VoxelGrid g;
    ASSERT_TRUE(g.build(s, 6, 5, 4)); // long lists of every length
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> pos(-5, 5);
    int hits = 0;
    for (const V3 d : directions(rng, 400)) {
        const V3 origin{pos(rng), pos(rng), pos(rng)};
        const RayFrame frame = makeRayFrame(d);
        const int32_t excluded1 = int32_t(rng() % s.triangles.size()), excluded2 = -1;
        CellIndex c;
        ASSERT_TRUE(g.findEntryCell(origin, d, c));
        for (GridWalk way(g, origin, d, c);;) {
            const float tExit = way.exit().t;
            // The search's rule, one triangle after the other.
            Hit want;
            bool wanted = false;
            float best = tExit;
            for (const uint32_t tri : g.cellTriangles(way.cell())) {
                if (int32_t(tri) == excluded1 || int32_t(tri) == excluded2)
                    continue;
                const RayTriangle& T = s.triangles[tri];
                float t, w[3];
                if (!intersectTriangle(frame, origin, s.vertices[T.v[0]].position,
                                       s.vertices[T.v[1]].position, s.vertices[T.v[2]].position, t,
                                       w))
                    continue;
                if (std::abs(t - best) >= g.epsilon() && t < best) {
                    best = t;
                    wanted = true;
                    want.triangle = int32_t(tri);
                    want.t = t;
                    std::copy(w, w + 3, want.w);
                }
            }
            Hit got;
            ASSERT_EQ(g.intersectCell(way.cell(), tExit, origin, frame, excluded1, excluded2, got),
                      wanted);
            if (wanted) {
                ++hits;
                EXPECT_EQ(got.triangle, want.triangle);
                EXPECT_TRUE(sameBits(got.t, want.t));
                for (int k = 0; k < 3; ++k)
                    EXPECT_TRUE(sameBits(got.w[k], want.w[k]));
            }
            if (!way.next())
                break;
        }
    }
    EXPECT_GT(hits, 100); // the rays do meet triangles
}

} // namespace
