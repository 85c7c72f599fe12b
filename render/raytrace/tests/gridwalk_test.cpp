// The fast paths of the walk: GridWalk must give the very exits of cellExit and nextCell, and
// the cell search (several triangles at a time, at whatever width the processor offers) the
// very hit of the plain triangle test applied to the cell's list in order.
#include "voxelgrid.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <random>

using namespace lustrel;

namespace {

// Adds a triangle of three vertices of its own.
void addTriangle(RayScene& s, V3 a, V3 b, V3 c) {
    RayTriangle t;
    for (int k = 0; k < 3; ++k)
        t.v[k] = int32_t(s.vertices.size() + k);
    s.vertices.push_back({a, {0, 0, 1}});
    s.vertices.push_back({b, {0, 0, 1}});
    s.vertices.push_back({c, {0, 0, 1}});
    s.triangles.push_back(t);
}

// A cloud of small random triangles, dense enough that cells hold lists of every length, plus
// two large ones that cross many cells.
RayScene cloud(uint32_t seed, int count) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> pos(-5, 5), off(-0.6f, 0.6f);
    RayScene s;
    auto add = [&](V3 a, V3 b, V3 c) { addTriangle(s, a, b, c); };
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

struct RayCase {
    V3 origin, d;
};

// Walks every ray through the grid and checks in each cell that intersectCell gives the hit of
// the search's rule applied to the cell's list in order, one triangle after the other, bit for
// bit. Returns the number of hits and, in treeHits, those in cells searched through a tree.
int checkCellSearch(const RayScene& s, const VoxelGrid& g, const std::vector<RayCase>& rays,
                    std::mt19937& rng, int& treeHits) {
    int hits = 0;
    treeHits = 0;
    for (const RayCase& r : rays) {
        const V3 origin = r.origin, d = r.d;
        const RayFrame frame = makeRayFrame(d);
        const int32_t excluded1 = int32_t(rng() % s.triangles.size()), excluded2 = -1;
        CellIndex c;
        if (!g.findEntryCell(origin, d, c))
            continue;
        for (GridWalk way(g, origin, d, c);;) {
            const float tExit = way.exit().t;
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
            EXPECT_EQ(g.intersectCell(way.cell(), tExit, origin, frame, excluded1, excluded2, got),
                      wanted);
            if (wanted) {
                ++hits;
                treeHits += g.hasTree(way.cell()) ? 1 : 0;
                EXPECT_EQ(got.triangle, want.triangle);
                EXPECT_TRUE(sameBits(got.t, want.t));
                for (int k = 0; k < 3; ++k)
                    EXPECT_TRUE(sameBits(got.w[k], want.w[k]));
            }
            if (!way.next())
                break;
        }
    }
    return hits;
}

TEST(raytraceGridWalk, CellSearchGivesThePlainTestsHit) {
    const RayScene s = cloud(3, 3000);
    VoxelGrid g;
    ASSERT_TRUE(g.build(s, 6, 5, 4)); // long lists of every length
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> pos(-5, 5);
    std::vector<RayCase> rays;
    for (const V3 d : directions(rng, 400))
        rays.push_back({{pos(rng), pos(rng), pos(rng)}, d});
    int trees = 0;
    EXPECT_GT(checkCellSearch(s, g, rays, rng, trees), 100); // the rays do meet triangles
    EXPECT_GT(trees, 50);
}

// Fine spheres crowding one cell, each listed twice (the second copy in reversed winding), so
// that hits tie exactly and lie within epsilon of each other at shared edges and vertices:
// the crowded cells' trees must pick what the list would, whichever copy and neighbour comes
// first. Rays aim at vertices, edge midpoints and random points of the spheres, from near and
// from far outside the grid.
RayScene heap(uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(0, 1);
    RayScene s;
    auto add = [&](V3 a, V3 b, V3 c) { addTriangle(s, a, b, c); };
    add({-10, -10, -10}, {10, -10, -10}, {10, 10, 10}); // the grid's extent
    for (int k = 0; k < 12; ++k) {
        const V3 centre{u(rng) * 1.5f, u(rng) * 1.5f, u(rng) * 1.5f};
        const float r = 0.2f + 0.3f * u(rng);
        const int slices = 24, stacks = 12;
        auto at = [&](int i, int j) {
            const float th = 3.14159265f * float(j) / stacks, ph = 6.2831853f * float(i) / slices;
            return centre +
                   V3{std::sin(th) * std::cos(ph), std::sin(th) * std::sin(ph), std::cos(th)} * r;
        };
        for (int j = 0; j < stacks; ++j)
            for (int i = 0; i < slices; ++i) {
                add(at(i, j), at(i + 1, j), at(i + 1, j + 1));
                add(at(i, j), at(i + 1, j + 1), at(i, j + 1));
                if ((i + j) % 3 == 0)
                    add(at(i + 1, j + 1), at(i + 1, j), at(i, j)); // a coplanar twin
            }
    }
    return s;
}

TEST(raytraceGridWalk, CrowdedCellsFindTheListsHitThroughTheirTrees) {
    const RayScene s = heap(11);
    VoxelGrid g;
    ASSERT_TRUE(g.build(s, 8, 8, 8));
    std::mt19937 rng(17);
    std::uniform_real_distribution<float> u(0, 1);
    std::normal_distribution<float> n(0, 1);
    std::vector<RayCase> rays;
    for (int k = 0; k < 4000; ++k) {
        const RayTriangle& T = s.triangles[1 + rng() % (s.triangles.size() - 1)];
        const V3 a = s.vertices[T.v[0]].position, b = s.vertices[T.v[1]].position,
                 c = s.vertices[T.v[2]].position;
        V3 target;
        switch (k % 3) {
        case 0:
            target = a; // a vertex, shared by up to six triangles
            break;
        case 1:
            target = (a + b) * 0.5f; // an edge
            break;
        default: {
            const float x = u(rng), y = u(rng) * (1 - x);
            target = a + (b - a) * x + (c - a) * y;
        }
        }
        const float distance = k % 4 == 0 ? 60.0f : 3.0f; // from outside the grid too
        const V3 origin = target + normalise(V3{n(rng), n(rng), n(rng)}) * distance;
        rays.push_back({origin, normalise(target - origin)});
    }
    int trees = 0;
    EXPECT_GT(checkCellSearch(s, g, rays, rng, trees), 3000);
    EXPECT_GT(trees, 3000);
}

} // namespace
