// The triangulator against outlines whose triangulation can be checked independently: every
// triangle lies inside the outline (its centroid passes a crossing-number test, sample points
// are covered exactly once), the areas add up to the outline's, the orientation follows the
// outline's, and every edge mask hides exactly the edges that are not on the outline.
#include "geometry/triangulator.h"

#include "model/engine.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

// Coordinates are doubles so that the checks keep more precision than the floats handed to the
// triangulator. A point's position in its Outline is also the vertex index the triangulator gives
// it, which is why the checks can look triangle corners up in the outline directly.
struct P2 {
    double x, y;
};

using Outline = std::vector<P2>;

// ---- Independent 2D geometry --------------------------------------------------------------------

double signedArea(const Outline& poly) {
    // Shoelace sum over each side, including the closing one through the modulo. The result is
    // positive for a counterclockwise outline and negative for a clockwise one; the unit square
    // from (0, 0) sums to 0 + 1 + 1 + 0 = 2 and gives 1. Callers rely on the sign, so take fabs
    // where only the size matters.
    double sum = 0.0;
    for (size_t i = 0; i < poly.size(); ++i) {
        const P2 a = poly[i], b = poly[(i + 1) % poly.size()];
        sum += a.x * b.y - b.x * a.y;
    }
    return sum * 0.5;
}

// Half the cross product of the two sides leaving a, signed like signedArea: (0, 0), (4, 0), (1,
// 3) gives 0.5 * (4 * 3 - 1 * 0) = 6, and swapping two corners gives -6.
double triangleArea(P2 a, P2 b, P2 c) {
    return 0.5 * ((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y));
}

// Even-odd rule with a ray from p towards larger x: each side crossed flips the answer. The
// orientation of the outline does not matter. Points on the outline itself may fall either way, so
// callers keep away from it.
bool insideByCrossings(const Outline& poly, P2 p) {
    bool inside = false;
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const P2 a = poly[i], b = poly[j];
        // Comparing both ends with the same strict test counts a corner at exactly p.y for one of
        // its sides only when the outline passes through that height. It also skips horizontal
        // sides, so the division by b.y - a.y is never by zero.
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) {
            inside = !inside;
        }
    }
    return inside;
}

double distanceToSegment(P2 p, P2 a, P2 b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len2 = dx * dx + dy * dy;
    // t is the position of p's foot along the segment, 0 at a and 1 at b. A segment of no length
    // takes t = 0, which turns the result into the distance to a and avoids dividing by zero.
    double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0.0;
    // Without the clamp this would be the distance to the endless line, and a point beyond an end
    // would wrongly count as close to the side.
    t = std::fmax(0.0, std::fmin(1.0, t));
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// The tolerance is an absolute distance and the comparison is strict, so a tolerance of 0 never
// matches. Callers scale it by extentOf to make it fit outlines of different sizes.
bool onOutline(const Outline& poly, P2 p, double tolerance) {
    for (size_t i = 0; i < poly.size(); ++i) {
        if (distanceToSegment(p, poly[i], poly[(i + 1) % poly.size()]) < tolerance) {
            return true;
        }
    }
    return false;
}

// The lowest and highest value over x and y taken together, not a width: x from 10 to 20 with y
// from 0 to 5 gives 20. It serves only as a length scale for tolerances. An empty outline would
// leave the starting values and give a negative result.
double extentOf(const Outline& poly) {
    double lo = 1e300, hi = -1e300;
    for (const P2& p : poly) {
        lo = std::fmin(lo, std::fmin(p.x, p.y));
        hi = std::fmax(hi, std::fmax(p.x, p.y));
    }
    return hi - lo;
}

// ---- Planes: how a 2D outline is laid into 3D ---------------------------------------------------

struct Plane {
    // Becomes part of generated test names, so it may hold only letters, digits and underscores,
    // as GoogleTest requires.
    const char* name;
    Vector3 origin, e1, e2; // point = origin + x e1 + y e2
    int16_t axis;           // the projection axis expected
};

// The products and sums are done in double, because p is double, and each coordinate is rounded to
// float once at the end. The vectors e1 and e2 are close to unit length and perpendicular, so
// shapes and areas in the plane stay those of the 2D outline.
Vector3 lay(const Plane& plane, P2 p) {
    return Vector3{float(plane.origin.x + p.x * plane.e1.x + p.y * plane.e2.x),
                   float(plane.origin.y + p.x * plane.e1.y + p.y * plane.e2.y),
                   float(plane.origin.z + p.x * plane.e1.z + p.y * plane.e2.z)};
}

// The order is part of the tests: the large outlines and the pinned cases pick planes by number,
// and the random stars take them in turn. Inserting or moving an entry changes which plane they
// get and with it the pinned fingerprints. XYmirrored swaps e1 and e2, so a counterclockwise
// outline looks clockwise from positive z.
const Plane kPlanes[] = {
    {"XY", {0, 0, 5}, {1, 0, 0}, {0, 1, 0}, Qvc_Triangulator::kAxisZ},
    {"XYmirrored", {0, 0, -2}, {0, 1, 0}, {1, 0, 0}, Qvc_Triangulator::kAxisZ},
    {"YZ", {3, 0, 0}, {0, 1, 0}, {0, 0, 1}, Qvc_Triangulator::kAxisX},
    {"ZX", {0, 7, 0}, {0, 0, 1}, {1, 0, 0}, Qvc_Triangulator::kAxisY},
    // Turned 35 degrees about x: the normal (0, -0.57, 0.82) still faces z.
    {"TiltedTowardZ", {1, 2, 3}, {1, 0, 0}, {0, 0.819152f, 0.573576f}, Qvc_Triangulator::kAxisZ},
    // Turned 65 degrees about y: the normal (0.91, 0, 0.42) faces x.
    {"TiltedTowardX", {0, 0, 0}, {0.422618f, 0, -0.906308f}, {0, 1, 0}, Qvc_Triangulator::kAxisX},
    // Normal (0.27, -0.93, 0.27) after turns about two axes: y dominates.
    {"TiltedTowardY",
     {-4, 1, 2},
     {0.96225f, 0.27217f, 0},
     {-0.07407f, 0.26189f, 0.96225f},
     Qvc_Triangulator::kAxisY},
};

// ---- Running and checking -----------------------------------------------------------------------

struct Result {
    // triangles[i] and masks[i] belong together. The three numbers are vertex indexes in the order
    // the triangulator stored them, and that order decides which side each mask bit stands for.
    std::vector<std::array<int, 3>> triangles;
    std::vector<uint16_t> masks;
    // Stays 0 when the triangulator chose no projection axis, as for a plain three-point outline.
    int16_t axis = 0;
};

// Runs one outline through the triangulator and copies out what the checks need, so the Result
// outlives the local object. Pass keep to examine the triangulator afterwards, for example its
// cleaned outline list or concave flags; it is re-initialised here, so whatever it held is lost.
Result triangulateOutline(const Outline& outline, const Plane& plane,
                          Qvc_Triangulator* keep = nullptr) {
    Qvc_Triangulator local;
    Qvc_Triangulator& t = keep != nullptr ? *keep : local;
    t.init();
    for (const P2& p : outline) {
        const Vector3 v = lay(plane, p);
        // addVertex returns the new vertex's index, or a negative value when it refuses. A refusal
        // would shift the later indexes against the outline, so it is reported here rather than
        // showing up as odd triangles.
        EXPECT_GE(t.addVertex(v.x, v.y, v.z), 0);
    }
    t.triangulate();
    Result r;
    r.axis = t.projectionAxis();
    for (int i = 0; i < t.triangleCount(); ++i) {
        const TriTriangle& tri = t.triangleAt(i);
        r.triangles.push_back({tri.corners[0], tri.corners[1], tri.corners[2]});
        r.masks.push_back(t.getEdgeMask(i));
    }
    return r;
}

// The properties every polygon-mode result must have, checked in the outline's own 2D frame.
void checkCovers(const Outline& outline, const Result& r, size_t expectedTriangles) {
    // A wrong count ends this function, but not the calling test, since ASSERT only returns from
    // the function it stands in. That also requires checkCovers to return void.
    ASSERT_EQ(expectedTriangles, r.triangles.size());
    const double area = signedArea(outline);
    const double scale = extentOf(outline);
    double sum = 0.0;
    for (size_t t = 0; t < r.triangles.size(); ++t) {
        const P2 a = outline[r.triangles[t][0]], b = outline[r.triangles[t][1]],
                 c = outline[r.triangles[t][2]];
        const double ta = triangleArea(a, b, c);
        // The product is positive only when both areas have the same sign, so one test serves
        // clockwise and counterclockwise outlines. A triangle of zero area fails too.
        EXPECT_GT(ta * area, 0.0) << "triangle " << t << " turns against the outline";
        sum += std::fabs(ta);
        const P2 centroid{(a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3};
        EXPECT_TRUE(insideByCrossings(outline, centroid)) << "triangle " << t << " lies outside";
        // Each edge is hidden exactly when it does not run along the outline.
        const P2 corners[3] = {a, b, c};
        // Bit k of the mask belongs to the edge from corner k to the next one, with bit 2 for the
        // edge from corner 2 back to corner 0. The edge's middle decides whether it runs along the
        // outline: both ends of a diagonal are outline points as well, so they would tell nothing.
        for (int k = 0; k < 3; ++k) {
            const P2 from = corners[k], to = corners[(k + 1) % 3];
            const P2 middle{(from.x + to.x) / 2, (from.y + to.y) / 2};
            const bool side = onOutline(outline, middle, scale * 1e-6);
            // Compares in both directions: a diagonal left visible fails, and so does an outline
            // side that was hidden.
            EXPECT_EQ(!side, (r.masks[t] >> k & 1) != 0)
                << "triangle " << t << " edge " << k << " mask " << r.masks[t];
        }
    }
    // Equal areas alone do not prove a correct cover, because an overlap could make up for a gap
    // of the same size. The sample points below rule that out.
    EXPECT_NEAR(std::fabs(area), sum, std::fabs(area) * 1e-5);
    // Sample points: inside the outline covered exactly once, outside never.
    double x0 = 1e300, x1 = -1e300, y0 = 1e300, y1 = -1e300;
    for (const P2& p : outline) {
        x0 = std::fmin(x0, p.x), x1 = std::fmax(x1, p.x);
        y0 = std::fmin(y0, p.y), y1 = std::fmax(y1, p.y);
    }
    // Gives 24 x 24 = 576 samples over the bounding box. The uneven offsets keep them strictly
    // within it, from 0.31 / 23.7 = 0.013 to 23.31 / 23.7 = 0.984 of the width, and help them miss
    // the edges of regular shapes.
    const int steps = 23;
    for (int i = 0; i <= steps; ++i) {
        for (int j = 0; j <= steps; ++j) {
            const P2 p{x0 + (x1 - x0) * (i + 0.31) / (steps + 0.7),
                       y0 + (y1 - y0) * (j + 0.43) / (steps + 0.9)};
            // Close to an outline side or a triangle edge, rounding decides which side a point
            // falls on, so such samples are left out of the comparison. The margin is a hundred
            // times wider than the one used for the edge masks.
            bool nearEdge = onOutline(outline, p, scale * 1e-4);
            int covering = 0;
            for (const auto& tri : r.triangles) {
                const P2 a = outline[tri[0]], b = outline[tri[1]], c = outline[tri[2]];
                nearEdge = nearEdge || distanceToSegment(p, a, b) < scale * 1e-4 ||
                           distanceToSegment(p, b, c) < scale * 1e-4 ||
                           distanceToSegment(p, c, a) < scale * 1e-4;
                const double s0 = triangleArea(p, a, b), s1 = triangleArea(p, b, c),
                             s2 = triangleArea(p, c, a);
                // The point is inside when it lies on the same side of all three edges. Accepting
                // either sign makes this work for both orientations.
                if ((s0 > 0 && s1 > 0 && s2 > 0) || (s0 < 0 && s1 < 0 && s2 < 0)) {
                    ++covering;
                }
            }
            if (!nearEdge) {
                // A count of 2 where 1 is expected means overlapping triangles, 0 means a gap, and
                // 1 where 0 is expected means a triangle reaches out of the outline.
                EXPECT_EQ(insideByCrossings(outline, p) ? 1 : 0, covering)
                    << "sample (" << p.x << ", " << p.y << ")";
            }
        }
    }
}

// ---- Outlines -----------------------------------------------------------------------------------

Outline scaled(Outline o, double s) {
    for (P2& p : o) {
        p.x *= s, p.y *= s;
    }
    return o;
}

// Turns the orientation round and renumbers the corners as well: corner i becomes n - 1 - i.
Outline reversed(Outline o) {
    return Outline(o.rbegin(), o.rend());
}

// Gives 2 * tips corners, counterclockwise, alternating between the two radii and starting with an
// outer one at angle turn. Equal radii make a regular polygon, so star(3, 10, 10) is a hexagon.
Outline star(int tips, double outer, double inner, double turn = 0.0) {
    Outline o;
    for (int i = 0; i < 2 * tips; ++i) {
        const double a = turn + 3.14159265358979 * i / tips;
        const double r = i % 2 == 0 ? outer : inner;
        o.push_back({r * std::cos(a), r * std::sin(a)});
    }
    return o;
}

// A base [0, 2·teeth] x [0, 1] with teeth [2k + 0.5, 2k + 1.5] x [1, 4] on top.
Outline comb(int teeth) {
    // The teeth are added from right to left to keep the outline counterclockwise. It has 4 *
    // teeth + 4 corners, none in line with its two neighbours, so cleaning removes nothing:
    // comb(4) has 20 corners and needs 18 triangles.
    Outline o{{0, 0}, {2.0 * teeth, 0}, {2.0 * teeth, 1}};
    for (int k = teeth - 1; k >= 0; --k) {
        o.push_back({2.0 * k + 1.5, 1.0});
        o.push_back({2.0 * k + 1.5, 4.0});
        o.push_back({2.0 * k + 0.5, 4.0});
        o.push_back({2.0 * k + 0.5, 1.0});
    }
    o.push_back({0.0, 1.0});
    return o;
}

// Eighteen corners, each a right-angle turn, so none is cleaned away and the case table expects 16
// triangles.
Outline spiral() {
    // A hand-made square spiral corridor of width 1.
    return {{0, 0}, {6, 0},   {6, 6},     {0, 6},     {0, 2},   {4, 2}, {4, 4}, {2, 4}, {2, 3},
            {3, 3}, {3, 3.5}, {3.5, 3.5}, {3.5, 2.5}, {1, 2.5}, {1, 5}, {5, 5}, {5, 1}, {0, 1}};
}

struct PolygonCase {
    const char* name;
    Outline outline;
    // A value of 0 is a marker, not an expectation: CoversTheOutlineExactly replaces it with the
    // number of corners less 2.
    size_t triangles; // n - 2 of the cleaned outline
};

// Builds the table anew on each call. Tests refer to entries by position, and
// everyFixtureInEveryPlane hashes the results in this order, so adding, removing or moving an
// entry changes the FixturesInEveryPlane fingerprint.
std::vector<PolygonCase> polygonCases() {
    return {
        {"Triangle", scaled({{0, 0}, {4, 0}, {1, 3}}, 10), 1},
        {"Square", scaled({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 10), 2},
        {"SquareClockwise", scaled({{0, 0}, {0, 1}, {1, 1}, {1, 0}}, 10), 2},
        {"ConvexHexagon", star(3, 10, 10), 4},
        {"ConvexPentagon", scaled({{0, 0}, {4, -1}, {6, 2}, {3, 5}, {-1, 3}}, 5), 3},
        {"LShape", scaled({{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}, 10), 4},
        {"LShapeClockwise", reversed(scaled({{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}, 10)),
         4},
        {"UShape", scaled({{0, 0}, {3, 0}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}}, 10), 6},
        {"UShapeClockwise",
         reversed(scaled({{0, 0}, {3, 0}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}}, 10)), 6},
        {"TShape", scaled({{0, 2}, {1, 2}, {1, 0}, {2, 0}, {2, 2}, {3, 2}, {3, 3}, {0, 3}}, 10), 6},
        {"Arrow", scaled({{0, 0}, {4, 2}, {0, 4}, {1, 2}}, 10), 2},
        {"StarFive", star(5, 20, 8), 8},
        {"StarTwelveTurned", star(12, 30, 18, 0.1), 22},
        {"Comb", scaled(comb(4), 10), 0}, // n - 2, filled in by the test
        {"CombClockwise", reversed(scaled(comb(3), 10)), 0},
        {"TShapeClockwise",
         reversed(scaled({{0, 2}, {1, 2}, {1, 0}, {2, 0}, {2, 2}, {3, 2}, {3, 3}, {0, 3}}, 10)), 6},
        {"Spiral", scaled(spiral(), 10), 16},
        {"Zigzag", scaled({{0, 0}, {1, 2}, {2, 0}, {3, 2}, {4, 0}, {5, 2}, {5, 3}, {0, 3}}, 10), 6},
    };
}

// The parameter is a pair of positions: first into polygonCases(), then into kPlanes.
class TriangulatorPolygonTest : public ::testing::TestWithParam<std::tuple<int, int>> {};

TEST_P(TriangulatorPolygonTest, CoversTheOutlineExactly) {
    auto cases = polygonCases();
    // Refers into the local copy, so filling in the triangle count below does not reach other
    // tests.
    PolygonCase& c = cases[std::get<0>(GetParam())];
    if (c.triangles == 0) {
        c.triangles = c.outline.size() - 2;
    }
    const Plane& plane = kPlanes[std::get<1>(GetParam())];
    SCOPED_TRACE(std::string(c.name) + " in " + plane.name);
    const Result r = triangulateOutline(c.outline, plane);
    // A triangle is added as it is, before any axis is chosen.
    EXPECT_EQ(c.outline.size() == 3 ? 0 : plane.axis, r.axis);
    checkCovers(c.outline, r, c.triangles);
}

// Runs each outline in each plane, 18 x 7 = 126 tests with names such as Square_XY. Both ranges
// come from the tables, so a new row is picked up without a change here.
INSTANTIATE_TEST_SUITE_P(TriangulatorShapesAndPlanes, TriangulatorPolygonTest,
                         ::testing::Combine(::testing::Range(0, int(polygonCases().size())),
                                            ::testing::Range(0, int(std::size(kPlanes)))),
                         [](const ::testing::TestParamInfo<std::tuple<int, int>>& info) {
                             return std::string(polygonCases()[std::get<0>(info.param)].name) +
                                    "_" + kPlanes[std::get<1>(info.param)].name;
                         });

// Random star-shaped outlines (simple, mostly concave), every other one clockwise; round k
// lies in plane k modulo the planes.
std::vector<Outline> randomStarOutlines() {
    // The fixed seed repeats the same outlines on each run. The RandomStars fingerprint depends on
    // them, so the seed, the ranges and the order in which numbers are drawn must stay. The
    // distributions' exact output is left to the standard library, so the fingerprint depends on
    // that too.
    std::mt19937 random(20240611);
    std::uniform_real_distribution<double> radius(15.0, 100.0), jitter(-0.3, 0.3);
    std::vector<Outline> out;
    for (int round = 0; round < 60; ++round) {
        // From 5 to 44 corners over the first 40 rounds, then 5 to 24 again.
        const int n = 5 + round % 40;
        Outline outline;
        for (int i = 0; i < n; ++i) {
            // The jitter moves a corner by at most 0.3 of a step, so neighbouring angles stay at
            // least 0.4 of a step apart and always increase. That keeps the outline from crossing
            // itself whatever the radii. The widest gap, 1.6 steps of 72 degrees with five
            // corners, is still below 180 degrees.
            const double a = 2 * 3.14159265358979 * (i + 0.5 + jitter(random)) / n;
            const double r = radius(random);
            outline.push_back({r * std::cos(a), r * std::sin(a)});
        }
        out.push_back(round % 2 == 1 ? reversed(outline) : outline);
    }
    return out;
}

TEST(TriangulatorRandomTest, StarShapedOutlinesAreCoveredExactly) {
    const std::vector<Outline> outlines = randomStarOutlines();
    for (size_t round = 0; round < outlines.size(); ++round) {
        const Plane& plane = kPlanes[round % std::size(kPlanes)];
        SCOPED_TRACE("round " + std::to_string(round) + " in " + plane.name);
        // Expecting two triangles fewer than corners relies on the cleaning passes finding no
        // repeated or collinear points in these outlines.
        checkCovers(outlines[round], triangulateOutline(outlines[round], plane),
                    outlines[round].size() - 2);
    }
}

TEST(TriangulatorRandomTest, WavyCircleIsCoveredExactly) {
    // Long smooth concave arcs: the short chords along them all lie outside.
    Outline outline;
    // Nine waves bring the radius between 90 and 110, with 400 corners.
    for (int i = 0; i < 400; ++i) {
        const double a = 2 * 3.14159265358979 * i / 400;
        const double r = 100 * (1 + 0.1 * std::sin(9 * a));
        outline.push_back({r * std::cos(a), r * std::sin(a)});
    }
    // Plane 0 is XY and plane 5 is TiltedTowardX, so the shape is tried once lying flat and once
    // tilted with a different projection axis.
    for (const Plane& plane : {kPlanes[0], kPlanes[5]}) {
        SCOPED_TRACE(plane.name);
        checkCovers(outline, triangulateOutline(outline, plane), outline.size() - 2);
    }
}

TEST(TriangulatorRandomTest, LargeStarIsCoveredExactly) {
    // 1000 tips make 2000 corners, every second one concave, and 1998 triangles.
    const Outline outline = star(1000, 100, 60);
    checkCovers(outline, triangulateOutline(outline, kPlanes[0]), outline.size() - 2);
}

// ---- The triangles themselves ----------------------------------------------------------------
//
// Faster searches must find exactly the triangles the outlines always gave: every triangle's
// corners and mask, in order, folded into one FNV-1a value per case.

uint64_t fingerprint(const std::vector<Result>& results) {
    uint64_t h = 1469598103934665603ull;
    // Feeds a value in as eight bytes, lowest first, taken by shifting rather than from memory, so
    // the fingerprint does not depend on the machine's byte order.
    auto mix = [&](uint64_t value) {
        for (int k = 0; k < 8; ++k) {
            h ^= (value >> (8 * k)) & 0xff;
            h *= 1099511628211ull;
        }
    };
    for (const Result& r : results) {
        // Folding in the count marks where each result begins. Without it, a triangle moving from
        // the end of one result to the start of the next would be harder to tell apart.
        mix(r.triangles.size());
        mix(uint64_t(r.axis));
        for (size_t t = 0; t < r.triangles.size(); ++t) {
            // Corners go in as stored, so a triangle that covers the same area but starts at
            // another corner changes the fingerprint. This is stricter than checkCovers, which
            // accepts any valid triangulation.
            for (int corner : r.triangles[t]) {
                mix(uint64_t(corner));
            }
            mix(r.masks[t]);
        }
    }
    return h;
}

// The outlines of the triangulation benchmark, built in single precision as it builds them.
Outline benchmarkOutline(int points, bool wavy) {
    Outline o;
    for (int i = 0; i < points; ++i) {
        const double a = 2 * 3.14159265358979 * i / points;
        // The wavy form has 25 waves with radii from 90 to 110; the other is a star whose corners
        // alternate between 100 and 60, so points should be even for it to close properly.
        const double r = wavy ? 100.0 * (1.0 + 0.1 * std::sin(25 * a)) : (i % 2 == 0 ? 100 : 60);
        o.push_back({float(r * std::cos(a)), float(r * std::sin(a))});
    }
    return o;
}

// A circle of radius 100 with deep waves, in single precision: the first cut of each long
// piece reaches across a wave.
Outline wavyOutline(int points, int waves, double amplitude) {
    Outline o;
    for (int i = 0; i < points; ++i) {
        const double a = 2 * 3.14159265358979 * i / points;
        // The amplitude must stay below 1 to keep the radius positive. With 0.3 it runs from 70 to
        // 130, with 0.5 from 50 to 150.
        const double r = 100.0 * (1.0 + amplitude * std::sin(waves * a));
        o.push_back({float(r * std::cos(a)), float(r * std::sin(a))});
    }
    return o;
}

// Three turns of a band 12 wide winding out from radius 10: every cut across it is long and the
// band's far turns lie close by.
Outline spiralBand(int points) {
    Outline inner, outer;
    for (int i = 0; i < points / 2; ++i) {
        // The angle runs from 0 to just under three turns and the inner radius from 10 to about
        // 161. One turn adds 8 * 2 pi, about 50, so with a band 12 wide roughly 38 stays free
        // between neighbouring turns and the outline does not touch itself.
        const double a = 6 * 3.14159265358979 * i / (points / 2), r = 10 + 8 * a;
        inner.push_back({float(r * std::cos(a)), float(r * std::sin(a))});
        outer.push_back({float((r + 12) * std::cos(a)), float((r + 12) * std::sin(a))});
    }
    // Going out along the inner edge and back along the outer one joins both into a single closed
    // outline.
    inner.insert(inner.end(), outer.rbegin(), outer.rend());
    return inner;
}

struct PinnedCase {
    const char* name;
    // A plain function pointer, so a lambda in the table must not capture anything. The outlines
    // are built only when the case runs.
    std::vector<Result> (*run)();
    // Covers corners, masks, axes and order together. Change it only when a different
    // triangulation is intended; a failing test prints the value it got in hex, ready to compare.
    uint64_t expected;
};

std::vector<Result> everyFixtureInEveryPlane() {
    std::vector<Result> out;
    for (const PolygonCase& c : polygonCases()) {
        // Planes vary fastest. The order of both loops enters the fingerprint.
        for (const Plane& plane : kPlanes) {
            out.push_back(triangulateOutline(c.outline, plane));
        }
    }
    return out;
}

std::vector<Result> randomStars() {
    const std::vector<Outline> outlines = randomStarOutlines();
    std::vector<Result> out;
    for (size_t round = 0; round < outlines.size(); ++round) {
        // Pairs outlines and planes just as StarShapedOutlinesAreCoveredExactly does, so the
        // triangles pinned here are the same ones whose coverage is checked there.
        out.push_back(triangulateOutline(outlines[round], kPlanes[round % std::size(kPlanes)]));
    }
    return out;
}

// Takes positions in kPlanes. The star comes first in all the planes given, then the wavy circle;
// both that order and the order of the list enter the fingerprint.
std::vector<Result> starsAndWaves(int points, std::initializer_list<int> planes) {
    std::vector<Result> out;
    for (const bool wavy : {false, true}) {
        for (const int plane : planes) {
            out.push_back(triangulateOutline(benchmarkOutline(points, wavy), kPlanes[plane]));
        }
    }
    return out;
}

const PinnedCase kPinnedCases[] = {
    {"FixturesInEveryPlane", everyFixtureInEveryPlane, 0xdf0d39e5b8cdc84eull},
    {"RandomStars", randomStars, 0xd298bb0efc1e75b0ull},
    {"StarAndWavyCircle400",
     [] {
         // All seven planes at this size; the larger sizes below use only planes 0 and 5.
         return starsAndWaves(400, {0, 1, 2, 3, 4, 5, 6});
     },
     0xb49571a0ea7a686dull},
    {"StarAndWavyCircle2000",
     [] {
         return starsAndWaves(2000, {0, 5});
     },
     0x72fdc41b23df0776ull},
    // Pinned with the slower search the ring replaced.
    {"StarAndWavyCircle10000",
     [] {
         return starsAndWaves(10000, {0, 5});
     },
     0xb8354a25a3fad0e1ull},
    // Pinned with the search that gathered every corner's candidates in bands.
    {"DeepWavesAndSpiralBand",
     [] {
         return std::vector<Result>{
             triangulateOutline(wavyOutline(3000, 9, 0.3), kPlanes[0]),
             triangulateOutline(wavyOutline(3000, 9, 0.3), kPlanes[5]),
             triangulateOutline(reversed(wavyOutline(2000, 7, 0.5)), kPlanes[2]),
             triangulateOutline(spiralBand(1000), kPlanes[0]),
         };
     },
     0x7bd65d875545f53dull},
};

// GoogleTest finds this by argument-dependent lookup and shows the case's name in its messages,
// where it would otherwise dump the bytes of the struct.
void PrintTo(const PinnedCase& c, std::ostream* out) {
    *out << c.name;
}

class TriangulatorPinnedTest : public ::testing::TestWithParam<PinnedCase> {};

TEST_P(TriangulatorPinnedTest, GivesTheSameTrianglesAsAlways) {
    // The streamed message is evaluated only on failure, so the second run of the case costs
    // nothing when the test passes.
    EXPECT_EQ(GetParam().expected, fingerprint(GetParam().run()))
        << std::hex << "0x" << fingerprint(GetParam().run());
}

INSTANTIATE_TEST_SUITE_P(TriangulatorPinned, TriangulatorPinnedTest,
                         ::testing::ValuesIn(kPinnedCases),
                         [](const ::testing::TestParamInfo<PinnedCase>& info) {
                             return std::string(info.param.name);
                         });

// ---- Worked cases --------------------------------------------------------------------

TEST(TriangulatorTest, SquareIsAZigzagFromTheFirstCorner) {
    // The two triangles share the diagonal 1-3. It is the second edge of the first triangle, hence
    // bit 1 and mask 2, and the first edge of the second, hence bit 0 and mask 1.
    const Result r = triangulateOutline({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, kPlanes[0]);
    ASSERT_EQ(2u, r.triangles.size());
    EXPECT_EQ((std::array<int, 3>{0, 1, 3}), r.triangles[0]);
    EXPECT_EQ((std::array<int, 3>{3, 1, 2}), r.triangles[1]);
    EXPECT_EQ(2, r.masks[0]); // 1-3 is the diagonal
    EXPECT_EQ(1, r.masks[1]); // 3-1 is the diagonal
}

// The sides are 10, 1, about 1.12 and about 9.12 long, starting with 0-1. Corner 2 lies between
// the sides of 1 and 1.12, the shortest neighbouring pair, so the strip starts there and not at
// corner 0.
TEST(TriangulatorTest, ZigzagStartsAtTheShortestPairOfSides) {
    // Corner 2 has the two shortest sides: (2, 3, 1), then (1, 3, 0).
    const Result r = triangulateOutline({{0, 0}, {10, 0}, {10, 1}, {9, 1.5}}, kPlanes[0]);
    ASSERT_EQ(2u, r.triangles.size());
    EXPECT_EQ((std::array<int, 3>{2, 3, 1}), r.triangles[0]);
    EXPECT_EQ((std::array<int, 3>{1, 3, 0}), r.triangles[1]);
}

TEST(TriangulatorTest, RepeatedClosingPointDropsTheFirstEntry) {
    Qvc_Triangulator t;
    const Result r =
        triangulateOutline({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, kPlanes[0], &t);
    // Removing an entry shortens the outline list but does not renumber vertices: the list becomes
    // 1, 2, 3, 4, and the triangles below still use those original indexes.
    ASSERT_EQ(4, t.outlineCount());
    EXPECT_EQ(1, t.outlineEntry(0));
    EXPECT_EQ(4, t.outlineEntry(3));
    ASSERT_EQ(2u, r.triangles.size());
    EXPECT_EQ((std::array<int, 3>{1, 2, 4}), r.triangles[0]);
    EXPECT_EQ((std::array<int, 3>{4, 2, 3}), r.triangles[1]);
    t.release();
}

struct CleaningCase {
    const char* name;
    Outline outline;
    std::vector<int> cleaned; // vertex indexes kept, in order
};

TEST(TriangulatorTest, CleaningRemovesRepeatedAndCollinearPoints) {
    const CleaningCase cases[] = {
        {"ThreeCollinear", {{0, 0}, {1, 1}, {2, 2}}, {2}},
        {"TwoPoints", {{0, 0}, {1, 0}}, {1}},
        {"MiddleOfASide", {{0, 0}, {5, 0}, {10, 0}, {10, 10}, {0, 10}}, {0, 2, 3, 4}},
        {"TwoOnOneSide", {{0, 0}, {2, 0}, {7, 0}, {10, 0}, {10, 10}, {0, 10}}, {0, 3, 4, 5}},
        {"Repeated",
         {{0, 0}, {0, 0}, {10, 0}, {10, 10}, {10, 10}, {10, 10}, {0, 10}},
         {0, 2, 3, 6}},
        {"RepeatedOnASide", {{0, 0}, {5, 0}, {5, 0}, {10, 0}, {10, 10}, {0, 10}}, {0, 3, 4, 5}},
        {"AllTheSame", {{1, 1}, {1, 1}, {1, 1}}, {0}},
        // A spike back along its own side: the point before the tip and the tip go.
        {"Spike", {{0, 0}, {10, 0}, {10, 10}, {10, 15}, {10, 5}, {0, 10}}, {0, 1, 4, 5}},
    };
    for (const CleaningCase& c : cases) {
        SCOPED_TRACE(c.name);
        Qvc_Triangulator t;
        // The returned Result is not needed; triangulate leaves the cleaned outline in t, and that
        // is what gets compared.
        triangulateOutline(c.outline, kPlanes[0], &t);
        std::vector<int> kept;
        for (int i = 0; i < t.outlineCount(); ++i) {
            kept.push_back(t.outlineEntry(i));
        }
        EXPECT_EQ(c.cleaned, kept);
        // With fewer than three entries left there is nothing to cut, and no triangle may appear.
        if (c.cleaned.size() < 3) {
            EXPECT_EQ(0, t.triangleCount());
        }
    }
}

TEST(TriangulatorTest, LShapeSplitsOnceAlongTheLastOfEqualShortestDiagonals) {
    // The concave corner 3 sees corners 5, 0 and 1 at the same distance; the last one tested
    // (corner 1) wins, cutting off (1, 2, 3) and leaving the convex pentagon 3, 4, 5, 0, 1.
    Qvc_Triangulator t;
    const Result r =
        triangulateOutline({{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}, kPlanes[0], &t);
    ASSERT_EQ(4u, r.triangles.size());
    EXPECT_EQ((std::array<int, 3>{1, 2, 3}), r.triangles[0]);
    EXPECT_EQ(4, r.masks[0]); // 3-1 is the diagonal
    // The flag is kept in the vertex record under the original index and can still be read after
    // the triangulation. Its sense is the reverse of convexFlags, which gives 0 for a concave
    // corner.
    EXPECT_EQ(1, t.vertexAt(3).concave);
    for (int v : {0, 1, 2, 4, 5}) {
        EXPECT_EQ(0, t.vertexAt(v).concave) << v;
    }
}

// From corner 3 at (4, 9), corner 5 is about 4.1 away, corner 0 about 9.8 and corner 1 about 10.8.
// Corners 2 and 4 are its neighbours and make no diagonal. The cut 3-5 therefore leaves 3, 4, 5 as
// a triangle of its own.
TEST(TriangulatorTest, ShortestDiagonalWins) {
    // A notch: the concave corner 3 is nearest to corner 5.
    const Result r =
        triangulateOutline({{0, 0}, {10, 0}, {10, 10}, {4, 9}, {3, 10}, {0, 10}}, kPlanes[0]);
    ASSERT_EQ(4u, r.triangles.size());
    bool found = false;
    for (size_t t = 0; t < r.triangles.size(); ++t) {
        // Comparing sets ignores where the triangle stands in the list and which corner it starts
        // with; only the choice of diagonal is tested.
        const std::set<int> corners(r.triangles[t].begin(), r.triangles[t].end());
        found = found || corners == std::set<int>{3, 4, 5};
    }
    EXPECT_TRUE(found);
}

TEST(TriangulatorTest, OrientationFollowsTheOutline) {
    for (const bool clockwise : {false, true}) {
        Outline o = star(5, 20, 8);
        if (clockwise) {
            o = reversed(o);
        }
        Qvc_Triangulator t;
        triangulateOutline(o, kPlanes[0], &t);
        ASSERT_EQ(8, t.triangleCount());
        for (int i = 0; i < t.triangleCount(); ++i) {
            Vector3 a, b, c;
            ASSERT_EQ(1, t.getTriangle(i, a, b, c));
            // Twice the signed area seen from positive z, negative for a clockwise triangle. It
            // uses the coordinates from getTriangle, so this also checks that the corners are read
            // back in stored order.
            const float z = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
            EXPECT_EQ(clockwise, z < 0) << i;
        }
    }
}

TEST(TriangulatorTest, VerticalOutlineIsTestedInYZ) {
    Qvc_Triangulator t;
    t.init();
    // The L shape again, scaled by 10 and standing in the plane x = 2. Projecting along any axis
    // but x would flatten it to a line.
    for (const Vector3& v : {Vector3{2, 0, 0}, Vector3{2, 20, 0}, Vector3{2, 20, 10},
                             Vector3{2, 10, 10}, Vector3{2, 10, 20}, Vector3{2, 0, 20}}) {
        t.addVertex(v.x, v.y, v.z);
    }
    t.triangulate();
    EXPECT_EQ(Qvc_Triangulator::kAxisX, t.projectionAxis());
    EXPECT_EQ(4, t.triangleCount());
    EXPECT_EQ(1, t.vertexAt(3).concave);
    // Dropping x maps y to u and z to v, so vertex 4 at (2, 10, 20) becomes (10, 20).
    const TriPoint p = t.project(t.vertexAt(4));
    EXPECT_EQ(10.0f, p.u);
    EXPECT_EQ(20.0f, p.v);
}

TEST(TriangulatorTest, ProjectionAxisTies) {
    struct AxisCase {
        const char* name;
        std::vector<Vector3> points;
        int16_t axis;
    };
    const AxisCase cases[] = {
        {"Flat in z", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, 3},
        {"Flat in x", {{0, 0, 0}, {0, 1, 0}, {0, 0, 1}}, 1},
        {"Flat in y", {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}}, 2},
        // Normal (1, 1, 0): Y wins the tie with X.
        {"X and Y tie", {{0, 0, 0}, {1, -1, 0}, {1, -1, 1}, {0, 0, 1}}, 2},
        // Normal (0, 1, 1): Z wins the tie with Y.
        {"Y and Z tie", {{0, 0, 0}, {1, 0, 0}, {1, 1, -1}, {0, 1, -1}}, 3},
        // Normal (1, 0, 1): Z wins the tie with X.
        {"X and Z tie", {{0, 0, 0}, {0, 1, 0}, {1, 1, -1}, {1, 0, -1}}, 3},
        {"All zero", {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}}, 3},
        {"One point", {{1, 2, 3}}, 1},
    };
    for (const AxisCase& c : cases) {
        SCOPED_TRACE(c.name);
        Qvc_Triangulator t;
        t.init();
        std::vector<uint16_t> list;
        for (const Vector3& v : c.points) {
            // The axis is chosen from a list of vertex indexes, not from coordinates. Calling it
            // directly avoids the cleaning passes, which would shorten the collinear case before
            // the choice is made.
            list.push_back(uint16_t(t.addVertex(v.x, v.y, v.z)));
        }
        EXPECT_EQ(c.axis, t.chooseProjectionAxis(list.data(), int32_t(list.size())));
    }
}

TEST(TriangulatorTest, SidesMarkedInvisibleByFacesAreHidden) {
    // A DXF face: four vertices and one face whose second corner hides the side 1-2.
    Qvc_Triangulator t;
    t.init();
    for (const Vector3& v :
         {Vector3{0, 0, 0}, Vector3{1, 0, 0}, Vector3{1, 1, 0}, Vector3{0, 1, 0}}) {
        t.addVertex(v.x, v.y, v.z);
    }
    // The first argument is the corner's place in the face, the second a vertex number counted
    // from 1. A negative number hides the side from that corner to the next one. Here the faces
    // add no triangles of their own; they only tell the outline's triangles which sides to hide.
    EXPECT_EQ(1, t.addFaceCorner(0, 1));
    EXPECT_EQ(1, t.addFaceCorner(1, -2));
    EXPECT_EQ(1, t.addFaceCorner(2, 3));
    EXPECT_EQ(1, t.addFaceCorner(3, -4));
    t.triangulate();
    ASSERT_EQ(2, t.triangleCount());
    // (0, 1, 3): 1-3 diagonal; 3-0 follows corner 4, which is negative.
    EXPECT_EQ(2 | 4, t.getEdgeMask(0));
    // (3, 1, 2): 3-1 diagonal; 1-2 follows corner 2, which is negative.
    EXPECT_EQ(1 | 2, t.getEdgeMask(1));
}

TEST(TriangulatorTest, TriangleSideRefusals) {
    struct RefusalCase {
        const char* name;
        std::vector<Vector3> points;
        int triangles;
    };
    // The refused short side is about 0.00007 long and the accepted one 0.0002, so the length
    // limit is pinned to the range between them. Three points in line are refused whatever the
    // length of their sides.
    const RefusalCase cases[] = {
        {"Good", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, 1},
        {"Short side", {{0, 0, 0}, {0.00005f, 0.00005f, 0}, {0, 1, 0}}, 0},
        {"Collinear", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, 0},
        {"Just long enough", {{0, 0, 0}, {0.0002f, 0, 0}, {0, 1, 0}}, 1},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        Qvc_Triangulator t;
        t.init();
        for (const Vector3& v : c.points) {
            t.addVertex(v.x, v.y, v.z);
        }
        // Through the face path, which skips the cleaning passes.
        t.addFaceCorner(0, 1);
        t.addFaceCorner(1, 2);
        t.addFaceCorner(2, 3);
        // The fourth corner was never set and stays 0, which makes the face a single triangle.
        t.addFaceTriangles();
        EXPECT_EQ(c.triangles, t.triangleCount());
    }
}

// ---- Grid mode ----------------------------------------------------------------------------------

struct GridCase {
    int rows, columns;
    // Must be 0 or 1, because the values are added to the cell counts as well as tested as flags.
    int rowsClosed, columnsClosed;
};

// A patch of a torus: a closed direction goes once round, an open one along part of an arc, so
// that closing joins real neighbours and no cell is flat.
Vector3 gridPoint(const GridCase& g, int r, int c) {
    const double turn = 2 * 3.14159265358979;
    // A closed direction divides the full turn by the number of points, so the last one is
    // followed by the first without repeating it. An open direction steps by a fixed angle and
    // stays short of a full turn at the sizes used here.
    const double a = g.rowsClosed ? turn * r / g.rows : 0.3 + 0.5 * r;
    const double b = g.columnsClosed ? turn * c / g.columns : 0.4 * c;
    const double ring = 10 + 4 * std::cos(a);
    return Vector3{float(ring * std::cos(b)), float(ring * std::sin(b)), float(4 * std::sin(a))};
}

class TriangulatorGridTest : public ::testing::TestWithParam<GridCase> {};

TEST_P(TriangulatorGridTest, EveryGridLineShowsOnceAndNoDiagonal) {
    const GridCase g = GetParam();
    Qvc_Triangulator t;
    t.init();
    for (int r = 0; r < g.rows; ++r) {
        for (int c = 0; c < g.columns; ++c) {
            const Vector3 p = gridPoint(g, r, c);
            t.addVertex(p.x, p.y, p.z);
        }
    }
    // The vertices are already in place, row by row; the grid settings only say how to read that
    // list.
    t.setMode(Qvc_Triangulator::kModeGrid);
    t.setGridRows(int16_t(g.rows));
    t.setGridColumns(int16_t(g.columns));
    t.rowsClosed = int16_t(g.rowsClosed);
    t.columnsClosed = int16_t(g.columnsClosed);
    t.triangulate();
    // An open direction has one cell fewer than points; closing it adds the cell that joins the
    // last to the first. For 3 x 5 with closed rows that is 3 x 4 cells and 24 triangles.
    const int cellRows = g.rows - 1 + g.rowsClosed, cellColumns = g.columns - 1 + g.columnsClosed;
    ASSERT_EQ(2 * cellRows * cellColumns, t.triangleCount());

    // A multiset rather than a set, so that a line shown by both cells sharing it counts twice and
    // fails the comparison.
    std::multiset<std::pair<int, int>> shown;
    for (int i = 0; i < t.triangleCount(); ++i) {
        const TriTriangle& tri = t.triangleAt(i);
        for (int k = 0; k < 3; ++k) {
            if ((tri.mask >> k & 1) == 0) {
                const int a = tri.corners[k], b = tri.corners[(k + 1) % 3];
                // The smaller index goes first, since the two triangles at a line may run along it
                // in opposite directions.
                shown.insert({std::min(a, b), std::max(a, b)});
            }
        }
    }
    std::multiset<std::pair<int, int>> lines;
    // Numbers the vertices row by row, which must match the order in which they were added above.
    auto v = [&](int r, int c) { return r * g.columns + c; };
    auto addLine = [&](int a, int b) { lines.insert({std::min(a, b), std::max(a, b)}); };
    for (int r = 0; r < g.rows; ++r) {
        for (int c = 0; c + 1 < g.columns; ++c) {
            addLine(v(r, c), v(r, c + 1));
        }
        if (g.columnsClosed) {
            addLine(v(r, g.columns - 1), v(r, 0));
        }
    }
    for (int c = 0; c < g.columns; ++c) {
        for (int r = 0; r + 1 < g.rows; ++r) {
            addLine(v(r, c), v(r + 1, c));
        }
        if (g.rowsClosed) {
            addLine(v(g.rows - 1, c), v(0, c));
        }
    }
    EXPECT_EQ(lines, shown);
}

// Each closed direction has at least three points. With two, the closing line would join the same
// pair as the ordinary one and be expected twice.
INSTANTIATE_TEST_SUITE_P(TriangulatorGrids, TriangulatorGridTest,
                         ::testing::Values(GridCase{2, 3, 0, 0}, GridCase{3, 4, 0, 0},
                                           GridCase{4, 3, 0, 1}, GridCase{3, 5, 1, 0},
                                           GridCase{3, 4, 1, 1}, GridCase{5, 6, 1, 1},
                                           GridCase{2, 2, 0, 0}),
                         [](const ::testing::TestParamInfo<GridCase>& info) {
                             const GridCase g = info.param;
                             // The suffixes are needed for unique names: 3 x 4 appears once open
                             // and once closed both ways.
                             return std::to_string(g.rows) + "x" + std::to_string(g.columns) +
                                    (g.rowsClosed ? "_rowsClosed" : "") +
                                    (g.columnsClosed ? "_columnsClosed" : "");
                         });

TEST(TriangulatorTest, GridTwoByThreeMasks) {
    Qvc_Triangulator t;
    t.init();
    for (int r = 0; r < 2; ++r) {
        for (int c = 0; c < 3; ++c) {
            t.addVertex(float(c), float(r), 0);
        }
    }
    t.setMode(2);
    t.setGridRows(2);
    t.setGridColumns(3);
    t.triangulate();
    ASSERT_EQ(4, t.triangleCount());
    // In the first cell, mask 2 hides the diagonal 3-1 and mask 1 hides the same line in the other
    // triangle. In the second cell, mask 3 hides the diagonal 4-2 and also side 1-4, which the
    // first cell already shows.
    const uint16_t masks[] = {2, 1, 3, 1};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(masks[i], t.getEdgeMask(i)) << i;
    }
    const std::array<int, 3> corners[] = {{0, 3, 1}, {1, 3, 4}, {1, 4, 2}, {2, 4, 5}};
    for (int i = 0; i < 4; ++i) {
        const TriTriangle& tri = t.triangleAt(i);
        EXPECT_EQ(corners[i], (std::array<int, 3>{tri.corners[0], tri.corners[1], tri.corners[2]}));
    }
}

TEST(TriangulatorTest, GridThatNeedsMoreVerticesGivesNothing) {
    // Eight vertices are available. 3 x 3 needs 9 and 2 x 5 needs 10; the others have fewer than
    // two rows or columns. 1 x 8 and 8 x 1 would fit, but even with closing switched on they give
    // no cells.
    const int sizes[][2] = {{3, 3}, {2, 5}, {-1, 3}, {1, 8}, {8, 1}, {0, 0}};
    for (const auto& size : sizes) {
        Qvc_Triangulator t;
        t.init();
        for (int i = 0; i < 8; ++i) {
            t.addVertex(float(i % 4), float(i / 4), 0);
        }
        t.setMode(2);
        t.setGridRows(int16_t(size[0]));
        t.setGridColumns(int16_t(size[1]));
        t.rowsClosed = 1;
        t.columnsClosed = 1;
        t.triangulate();
        EXPECT_EQ(0, t.triangleCount()) << size[0] << " x " << size[1];
    }
}

TEST(TriangulatorTest, OtherModesDoNothing) {
    // The three vertices would make a triangle in the default mode, so a count of 0 comes from the
    // mode alone.
    for (const int16_t mode : {int16_t(3), int16_t(-1), int16_t(99)}) {
        Qvc_Triangulator t;
        t.init();
        t.addVertex(0, 0, 0);
        t.addVertex(1, 0, 0);
        t.addVertex(0, 1, 0);
        t.setMode(mode);
        t.triangulate();
        EXPECT_EQ(0, t.triangleCount());
    }
}

// ---- Four-corner faces --------------------------------------------------------------------------

struct FaceCase {
    const char* name;
    // Vertex numbers counted from 1. A negative number hides the side that starts at this corner,
    // and 0 means there is no corner.
    std::array<int32_t, 4> corners;
    std::vector<std::array<int, 3>> triangles;
    std::vector<uint16_t> masks;
};

TEST(TriangulatorTest, FourCornerFacesAndTheirInvisibleEdges) {
    // A four-corner face splits along the line between its second and fourth corners, giving (0,
    // 1, 3) and (1, 2, 3). That diagonal is bit 1 in the first triangle and bit 2 in the second,
    // hence masks 2 and 4. Hiding the second corner's side 1-2 adds bit 0 to the second, making 5;
    // hiding the last side 3-0 adds bit 2 to the first, making 6.
    const FaceCase cases[] = {
        {"AllVisible", {1, 2, 3, 4}, {{0, 1, 3}, {1, 2, 3}}, {2, 4}},
        {"FirstHidden", {-1, 2, 3, 4}, {{0, 1, 3}, {1, 2, 3}}, {3, 4}},
        {"SecondHidden", {1, -2, 3, 4}, {{0, 1, 3}, {1, 2, 3}}, {2, 5}},
        {"ThirdHidden", {1, 2, -3, 4}, {{0, 1, 3}, {1, 2, 3}}, {2, 6}},
        {"LastHidden", {1, 2, 3, -4}, {{0, 1, 3}, {1, 2, 3}}, {6, 4}},
        {"AllHidden", {-1, -2, -3, -4}, {{0, 1, 3}, {1, 2, 3}}, {7, 7}},
        {"Triangle", {1, 2, 3, 0}, {{0, 1, 2}}, {0}},
        {"TriangleClosingHidden", {1, 2, -3, 0}, {{0, 1, 2}}, {4}},
        {"TriangleAllHidden", {-1, -2, -3, 0}, {{0, 1, 2}}, {7}},
        {"CornerOutside", {1, 2, 9, 4}, {{0, 1, 3}}, {2}},
        {"CornerMissing", {1, 0, 0, 0}, {}, {}},
        {"RepeatedCorner", {1, 2, 2, 4}, {{0, 1, 3}}, {2}},
    };
    for (const FaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        Qvc_Triangulator t;
        t.init();
        for (const Vector3& v :
             {Vector3{0, 0, 0}, Vector3{1, 0, 0}, Vector3{1, 1, 0}, Vector3{0, 1, 0}}) {
            t.addVertex(v.x, v.y, v.z);
        }
        for (int k = 0; k < 4; ++k) {
            // Storing a corner succeeds even when its number is 0 or refers to no vertex. Such
            // numbers matter only when the triangles are built, where CornerOutside and
            // RepeatedCorner each lose just the affected triangle.
            EXPECT_EQ(1, t.addFaceCorner(k, c.corners[k]));
        }
        t.addFaceTriangles();
        ASSERT_EQ(c.triangles.size(), size_t(t.triangleCount()));
        for (size_t i = 0; i < c.triangles.size(); ++i) {
            const TriTriangle& tri = t.triangleAt(int(i));
            EXPECT_EQ(c.triangles[i],
                      (std::array<int, 3>{tri.corners[0], tri.corners[1], tri.corners[2]}));
            EXPECT_EQ(c.masks[i], tri.mask);
        }
    }
}

TEST(TriangulatorTest, FaceCornersBuildFaces) {
    Qvc_Triangulator t;
    t.init();
    EXPECT_EQ(0, t.addFaceCorner(1, 5)); // no face yet
    EXPECT_EQ(0, t.addFaceCorner(4, 5));
    // Corner place 0 starts a new face, and the other places fill in the latest one. That is why
    // place 1 was refused before this call, while place 4 is refused because a face has only
    // places 0 to 3.
    EXPECT_EQ(1, t.addFaceCorner(0, 7));
    EXPECT_EQ(1, t.addFaceCorner(2, -3));
    EXPECT_EQ(1, t.addFaceCorner(0, 1));
    ASSERT_EQ(2, t.faceCount());
    // Places that were never set read 0, the same as a missing corner.
    EXPECT_EQ((std::array<int32_t, 4>{7, 0, -3, 0}),
              (std::array<int32_t, 4>{t.faceAt(0).corners[0], t.faceAt(0).corners[1],
                                      t.faceAt(0).corners[2], t.faceAt(0).corners[3]}));
    EXPECT_EQ(1, t.faceAt(1).corners[0]);
    EXPECT_EQ(0, t.faceAt(1).corners[1]);
}

// ---- The 2D tests -------------------------------------------------------------------------------

TEST(TriangulatorTest, PointInPolygon) {
    const TriPoint square[] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
    const TriPoint lShape[] = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
    struct PointCase {
        TriPoint p;
        const TriPoint* polygon;
        int count;
        // 1 is inside, 2 outside and 0 on the outline, including its corners. Do not test the
        // result as a yes or no: outside is not zero.
        int expected;
    };
    const PointCase cases[] = {
        {{2, 2}, square, 4, 1},       {{5, 2}, square, 4, 2},       {{-1, -1}, square, 4, 2},
        {{2, 0}, square, 4, 0},       {{4, 2}, square, 4, 0},       {{0, 0}, square, 4, 0},
        {{1.5f, 1.5f}, lShape, 6, 2}, {{0.5f, 1.5f}, lShape, 6, 1}, {{1.5f, 0.5f}, lShape, 6, 1},
        {{1, 1.5f}, lShape, 6, 0},
    };
    for (const PointCase& c : cases) {
        EXPECT_EQ(c.expected, Qvc_Triangulator::pointInPolygon(c.p, c.polygon, c.count))
            << c.p.u << ", " << c.p.v;
    }
    // Clockwise counts as well.
    const TriPoint clockwise[] = {{0, 0}, {0, 4}, {4, 4}, {4, 0}};
    EXPECT_EQ(1, Qvc_Triangulator::pointInPolygon({1, 1}, clockwise, 4));
}

TEST(TriangulatorTest, LineIntersections) {
    struct LineCase {
        const char* name;
        TriPoint a, b, c, d;
        int result;
        TriPoint x;
    };
    const LineCase cases[] = {
        {"Degenerate", {0, 0}, {0, 0}, {1, 0}, {1, 1}, -1, {}},
        {"Vertical both apart", {0, 0}, {0, 1}, {1, 0}, {1, 1}, 0, {}},
        {"Vertical both same", {0, 0}, {0, 1}, {0.0005f, 2}, {0.0005f, 3}, 2, {}},
        {"Vertical and horizontal", {1, 0}, {1, 5}, {0, 2}, {3, 2}, 1, {1, 2}},
        {"Vertical and sloped", {1, 0}, {1, 5}, {0, 0}, {2, 2}, 1, {1, 1}},
        {"Horizontal and vertical", {0, 2}, {3, 2}, {1, 0}, {1, 5}, 1, {1, 2}},
        {"Horizontal both apart", {0, 0}, {1, 0}, {0, 1}, {1, 1}, 0, {}},
        {"Horizontal both same", {0, 0}, {1, 0}, {2, 0}, {3, 0}, 2, {}},
        {"Horizontal and sloped", {0, 1}, {4, 1}, {0, 0}, {2, 2}, 1, {1, 1}},
        {"Sloped and vertical", {0, 0}, {2, 2}, {1, -3}, {1, 3}, 1, {1, 1}},
        {"Sloped and horizontal", {0, 0}, {2, 2}, {-3, 1}, {3, 1}, 1, {1, 1}},
        {"Parallel", {0, 0}, {1, 1}, {0, 1}, {1, 2}, 0, {}},
        {"Same line", {0, 0}, {1, 1}, {2, 2}, {3, 3}, 2, {}},
        {"Crossing", {0, 0}, {2, 2}, {0, 2}, {2, 0}, 1, {1, 1}},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts with values no case expects, so reporting a crossing without writing the point
        // would fail.
        TriPoint x{-99, -99};
        EXPECT_EQ(c.result, Qvc_Triangulator::intersectLines(c.a, c.b, c.c, c.d, x));
        if (c.result == 1) {
            EXPECT_NEAR(c.x.u, x.u, 1e-5);
            EXPECT_NEAR(c.x.v, x.v, 1e-5);
        }
    }
}

TEST(TriangulatorTest, PointOnSegmentAndCrossings) {
    // -1 means between the ends, 0 at an end and 1 beyond them. The points tested here lie on the
    // segment's line. An end is met within a small tolerance, as 2.0005 against 2 shows below.
    EXPECT_EQ(-1, Qvc_Triangulator::pointOnSegment({1, 1}, {0, 0}, {2, 2}));
    EXPECT_EQ(0, Qvc_Triangulator::pointOnSegment({0, 0}, {0, 0}, {2, 2}));
    EXPECT_EQ(1, Qvc_Triangulator::pointOnSegment({3, 3}, {0, 0}, {2, 2}));
    EXPECT_EQ(-1, Qvc_Triangulator::pointOnSegment({0, 1}, {0, 0}, {0, 2})); // vertical
    EXPECT_EQ(1, Qvc_Triangulator::pointOnSegment({0, 3}, {0, 0}, {0, 2}));
    EXPECT_EQ(0, Qvc_Triangulator::pointOnSegment({0, 2.0005f}, {0, 0}, {0, 2}));
    EXPECT_EQ(-1, Qvc_Triangulator::pointOnSegment({1, 5}, {0, 5}, {2, 5})); // horizontal

    // The first two points are the segment and the last two the edge. Their roles differ when the
    // crossing falls on an end, so the pairs cannot be swapped. 2 reports overlapping pieces of
    // the same line, which is also nonzero.
    EXPECT_EQ(1, Qvc_Triangulator::segmentsCross({0, 0}, {2, 2}, {0, 2}, {2, 0}));
    // The crossing at an end of the edge counts; at an end of the segment it does not.
    EXPECT_EQ(1, Qvc_Triangulator::segmentsCross({0, 0}, {2, 2}, {1, 1}, {2, 0}));
    EXPECT_EQ(0, Qvc_Triangulator::segmentsCross({1, 1}, {2, 2}, {0, 2}, {2, 0}));
    EXPECT_EQ(0, Qvc_Triangulator::segmentsCross({0, 0}, {1, 1}, {3, 0}, {3, 1})); // boxes apart
    EXPECT_EQ(2, Qvc_Triangulator::segmentsCross({0, 0}, {2, 2}, {1, 1}, {3, 3}));
    EXPECT_TRUE(Qvc_Triangulator::boxesOverlap({0, 0}, {1, 1}, {1, 1}, {2, 2})); // touching
}

TEST(TriangulatorTest, ConvexFlags) {
    const TriPoint lShape[] = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
    uint8_t flags[6];
    Qvc_Triangulator::convexFlags(lShape, 6, flags);
    // 1 marks a convex corner, and 0 the concave one at (1, 1). Reversing the list moves that
    // corner from index 3 to index 2 without changing its flag, so the result does not depend on
    // the orientation.
    EXPECT_EQ((std::vector<uint8_t>{1, 1, 1, 0, 1, 1}), std::vector<uint8_t>(flags, flags + 6));
    const TriPoint clockwise[] = {{0, 2}, {1, 2}, {1, 1}, {2, 1}, {2, 0}, {0, 0}};
    Qvc_Triangulator::convexFlags(clockwise, 6, flags);
    EXPECT_EQ((std::vector<uint8_t>{1, 1, 0, 1, 1, 1}), std::vector<uint8_t>(flags, flags + 6));
}

// ---- Capacities and the 65,535 cap --------------------------------------------------------------

TEST(TriangulatorTest, ArraysGrowInSteps) {
    Qvc_Triangulator t;
    t.init();
    EXPECT_EQ(0, t.vertexCapacity());
    for (int i = 0; i < 13; ++i) {
        EXPECT_EQ(i, t.addVertex(float(i), float(i * i), 0));
    }
    // After the same 13 additions the vertex array and the outline list have different capacities,
    // since each grows on its own.
    EXPECT_EQ(24, t.vertexCapacity());
    EXPECT_EQ(20, t.outlineCapacity());
    for (int i = 0; i < 11; ++i) {
        t.addFaceCorner(0, 1);
    }
    EXPECT_EQ(20, t.faceCapacity());
    t.release();
    EXPECT_EQ(0, t.vertexCount());
    EXPECT_EQ(0, t.vertexCapacity());
    EXPECT_EQ(0, t.outlineCount());
    EXPECT_EQ(0, t.faceCount());
    EXPECT_EQ(0, t.triangleCount());
    // Filled beforehand to show that a refused read leaves the output untouched.
    Vector3 v{7, 7, 7};
    EXPECT_EQ(0, t.getVertex(0, v));
    EXPECT_EQ(7.0f, v.x);
}

TEST(TriangulatorTest, VerticesStopAt65535) {
    Qvc_Triangulator t;
    t.init();
    for (int i = 0; i < 65535; ++i) {
        ASSERT_EQ(i, t.addVertex(float(i), 0, 0));
    }
    // The last growth stops exactly at the cap instead of going past it. The highest index is then
    // 65534, which still fits the 16-bit index lists.
    EXPECT_EQ(65535, t.vertexCapacity());
    // Clears anything left by earlier calls, so the error found below must come from the refused
    // vertex.
    clearEngineError();
    EXPECT_EQ(-1, t.addVertex(1, 2, 3));
    EXPECT_EQ(kErrMemory, engineLastError());
    // The refused vertex must leave no trace in either list, otherwise the outline would refer to
    // a vertex that does not exist.
    EXPECT_EQ(65535, t.vertexCount());
    EXPECT_EQ(65535, t.outlineCount());
    Vector3 last;
    ASSERT_EQ(1, t.getVertex(65534, last));
    EXPECT_EQ(65534.0f, last.x);
}

TEST(TriangulatorTest, TrianglesStopAt65535) {
    // A 200 x 200 grid would make 79,202 triangles.
    Qvc_Triangulator t;
    t.init();
    for (int r = 0; r < 200; ++r) {
        for (int c = 0; c < 200; ++c) {
            t.addVertex(float(c), float(r), float((r * c) % 7));
        }
    }
    t.setMode(2);
    t.setGridRows(200);
    t.setGridColumns(200);
    clearEngineError();
    // Reaching the cap is an error but not a loss: the triangles made up to that point stay and
    // can be read, as the last index below shows.
    EXPECT_EQ(kErrMemory, t.triangulate());
    EXPECT_EQ(kErrMemory, engineLastError());
    EXPECT_EQ(65535, t.triangleCount());
    EXPECT_EQ(65535, t.triangleCapacity());
    Vector3 a, b, c;
    EXPECT_EQ(1, t.getTriangle(65534, a, b, c));
    EXPECT_EQ(0, t.getTriangle(65535, a, b, c));
}

TEST(TriangulatorTest, FacesStopAt65535) {
    Qvc_Triangulator t;
    t.init();
    for (int i = 0; i < 65535; ++i) {
        ASSERT_EQ(1, t.addFaceCorner(0, i + 1));
    }
    clearEngineError();
    EXPECT_EQ(0, t.addFaceCorner(0, 1));
    EXPECT_EQ(kErrMemory, engineLastError());
    EXPECT_EQ(65535, t.faceCount());
    // A corner is 32 bits wide and signed. In 16 bits this number would turn negative and read as
    // a hidden side.
    EXPECT_EQ(65535, t.faceAt(65534).corners[0]);
}

TEST(TriangulatorTest, FailedVertexAllocationsLeaveTheRecordAsItWas) {
    // The pointer array, the vertex record and the outline index list, in that order.
    for (int failing = 0; failing < 3; ++failing) {
        Qvc_Triangulator t;
        t.init();
        clearEngineError();
        // Lets the given number of allocations succeed and makes the next one fail; -1 switches
        // this off. The setting is shared by all triangulators, so it must be switched off before
        // anything else allocates.
        Qvc_Triangulator::failAllocationAfter(failing);
        EXPECT_EQ(-1, t.addVertex(1, 2, 3)) << failing;
        Qvc_Triangulator::failAllocationAfter(-1);
        EXPECT_EQ(kErrMemory, engineLastError());
        EXPECT_EQ(0, t.vertexCount());
        EXPECT_EQ(0, t.outlineCount());
        // Getting index 0 shows that the failed attempt used up no index and that the record can
        // still grow.
        EXPECT_EQ(0, t.addVertex(4, 5, 6));
        EXPECT_EQ(1, t.outlineCount());
    }
}

// Whatever allocation fails during the work, what was made stays inside the outline, nothing
// overlaps, and a missing triangle comes with -16.
TEST(TriangulatorTest, FailedWorkAllocationsGiveFewerTrianglesNeverWrongOnes) {
    const Outline outline = scaled(comb(3), 10);
    // Moves the failure one allocation further each time. Once the work needs fewer allocations
    // than that, triangulate succeeds, and the complete result is checked instead.
    for (int failing = 0; failing < 60; ++failing) {
        SCOPED_TRACE("allocation " + std::to_string(failing));
        Qvc_Triangulator t;
        t.init();
        for (const P2& p : outline) {
            // All coordinates are multiples of 5 and exact in float, so the checks below can use
            // the double outline without allowing for conversion.
            t.addVertex(float(p.x), float(p.y), 0);
        }
        clearEngineError();
        // Switched on only after the vertices are in, so the failure falls within triangulate and
        // not while the outline is being built.
        Qvc_Triangulator::failAllocationAfter(failing);
        const int32_t result = t.triangulate();
        Qvc_Triangulator::failAllocationAfter(-1);
        // The returned code and the engine's last error must agree, also for success, where the
        // cleared error stays 0.
        EXPECT_EQ(result, engineLastError());
        double sum = 0.0;
        for (int i = 0; i < t.triangleCount(); ++i) {
            const TriTriangle& tri = t.triangleAt(i);
            const P2 a = outline[tri.corners[0]], b = outline[tri.corners[1]],
                     c = outline[tri.corners[2]];
            EXPECT_TRUE(insideByCrossings(outline, {(a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3}));
            sum += std::fabs(triangleArea(a, b, c));
        }
        // With the centroid test above, this catches overlaps: triangles lying on top of each
        // other can push the sum past the outline's area. The small factor allows for rounding.
        EXPECT_LE(sum, std::fabs(signedArea(outline)) * (1 + 1e-9));
        if (result == 0) {
            EXPECT_EQ(outline.size() - 2, t.triangleCount());
        } else {
            EXPECT_EQ(kErrMemory, result);
        }
    }
}

TEST(TriangulatorTest, OutOfRangeReadsAreRefused) {
    Qvc_Triangulator t;
    t.init();
    Vector3 a{1, 1, 1}, b = a, c = a;
    EXPECT_EQ(0, t.getTriangle(0, a, b, c));
    EXPECT_EQ(0, t.getTriangle(-1, a, b, c));
    // Out of range reads as 0, the same value as a triangle with all sides visible, so the mask
    // alone does not tell whether the triangle exists.
    EXPECT_EQ(0, t.getEdgeMask(3));
    EXPECT_EQ(1.0f, a.x);
}

TEST(TriangulatorTest, InitReleasesWhatTheRecordHeld) {
    Qvc_Triangulator t;
    t.init();
    t.addVertex(0, 0, 0);
    t.setMode(2);
    t.setGridRows(4);
    t.rowsClosed = 1;
    // A second init on a used record must clear the vertices as well as the mode, the grid sizes
    // and the closing flags, so that the next outline does not start in grid mode.
    t.init();
    EXPECT_EQ(0, t.vertexCount());
    EXPECT_EQ(0, t.mode());
    EXPECT_EQ(0, t.gridRows());
    EXPECT_EQ(0, t.rowsClosed);
    EXPECT_EQ(0, t.projectionAxis());
}

} // namespace
