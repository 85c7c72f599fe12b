// The prism and pyramid primitive: its meshes for a table of parameter sets (names, counts,
// closedness, outward unit normals, volumes, the one-sided flag and the VRML kind), its flat
// side faces and end polygons, its outline, the setters' limits, its scene-file record in both
// forms (with the limits applied to what a file holds), and the render-file slots.
#include "geometry/pole.h"

#include "base/blockstream.h"
#include "base/renderstream.h"
#include "base/table.h"
#include "base/vrmlstream.h"
#include "geometry/indexedmesh.h"
#include "geometry/outline.h"
#include "geometry/polygon.h"
#include "geometry/stripmesh.h"
#include "model/colour.h"
#include "model/engine.h"
#include "text/cp932.h"

#include "primitivesuites.h"
#include "primitivetest_support.h"
#include "qvtest.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace primtest;

// Falls short of pi by about 6e-10, so a full turn built from it misses by about 1.2e-9 radians,
// far below what a float can show at radius 1. corner(n, n, ...) can therefore stand for corner(0,
// n, ...).
constexpr double kPiUsed = 3.141592653;

// A pole of height 1 and bottom diameter 1 at the origin, with the parameters through the
// setters.
struct Parameters {
    // Top radius over bottom radius: 1 gives a prism, 0 an apex and no top polygon, 0.5 a top of
    // radius 0.25 over a bottom of 0.5.
    float ratio = 1;
    int32_t sides = 8;
    // Just the value 1 closes the ends; the tests below expect 0, 2 and -1 to leave the pole open.
    int32_t sectType = 0;
};

// Ratio and sides pass through the setters and come out limited. A test that needs an out-of-range
// value has to write the field after this call.
std::unique_ptr<Qvc_Pole> makePole(const Parameters& p) {
    auto pole = std::make_unique<Qvc_Pole>();
    // A new pole measures 1000 on each axis, so without this the unit-sized volumes and corners
    // expected below would not match.
    pole->placement.setSize(1, 1, 1);
    pole->setTopRatio(p.ratio);
    pole->setSides(p.sides);
    pole->sectType = p.sectType;
    return pole;
}

// A frustum of the regular polygon of radius 0.5.
double poleVolume(const Parameters& p) {
    // The base is cut into n triangles from the centre, each 0.5 * r * r * sin(2 pi / n) with r *
    // r = 0.25. Four sides give 4 * 0.5 * 0.25 * 1 = 0.5, the area of a square with diagonal 1.
    const double base = p.sides * 0.5 * 0.25 * std::sin(2 * kPiUsed / p.sides);
    // The height is 1 and the top area is ratio squared times the base. Ratio 1 gives the whole
    // base area as volume, ratio 0 a third of it.
    return base * (1 + p.ratio + p.ratio * p.ratio) / 3;
}

// Corner i of n, counted counter-clockwise from +X. Halves of a step come from doubling n:
// corner(1, 8, ...) lies at 45 degrees, midway between the first two corners of a square.
Vector3 corner(int32_t i, int32_t n, float radius, float z) {
    const double a = 2 * kPiUsed * i / n;
    return {radius * float(std::cos(a)), radius * float(std::sin(a)), z};
}

// Side face, top face and bottom face in Japanese. The table test converts these literals with
// qvtext::sj before it compares them with a mesh's name.
const char* const kSide = "側面";
const char* const kTop = "上面";
const char* const kBottom = "底面";

// Faces share no vertices, and each face adds one index beyond its corners. Eight quads therefore
// take 8 * 4 = 32 vertices and 8 * 5 = 40 indexes, eight triangles 24 and 32, and an octagonal end
// 8 and 9.
struct MeshShape {
    const char* name;
    int32_t vertices, faces, indexes;
};

struct MeshCase {
    const char* label;
    Parameters parameters;
    // In build order: side, then top if there is one, then bottom. The test matches by position,
    // so a row must keep this order.
    std::vector<MeshShape> meshes;
    bool closed;
    // In each row a closed solid goes with one-sided 1 and VRML kind 0, an open one with 0 and 1.
    int32_t oneSided, vrmlKind;
};

// Empty braces take the defaults of Parameters: ratio 1, 8 sides, sectType 0. A closed row with
// ratio 0 lists two meshes instead of three, because the top has shrunk to the apex.
const MeshCase kMeshCases[] = {
    {"new pole: an open octagonal prism", {}, {{kSide, 32, 8, 40}}, false, 0, 1},
    {"closed prism",
     {1, 8, 1},
     {{kSide, 32, 8, 40}, {kTop, 8, 1, 9}, {kBottom, 8, 1, 9}},
     true,
     1,
     0},
    {"closed pyramid", {0, 8, 1}, {{kSide, 24, 8, 32}, {kBottom, 8, 1, 9}}, true, 1, 0},
    {"open pyramid", {0, 8, 0}, {{kSide, 24, 8, 32}}, false, 0, 1},
    {"closed triangular prism",
     {1, 3, 1},
     {{kSide, 12, 3, 15}, {kTop, 3, 1, 4}, {kBottom, 3, 1, 4}},
     true,
     1,
     0},
    {"closed truncated hexagonal pyramid",
     {0.5f, 6, 1},
     {{kSide, 24, 6, 30}, {kTop, 6, 1, 7}, {kBottom, 6, 1, 7}},
     true,
     1,
     0},
    {"largest side count",
     {1, 100, 1},
     {{kSide, 400, 100, 500}, {kTop, 100, 1, 101}, {kBottom, 100, 1, 101}},
     true,
     1,
     0},
    {"triangular pyramid", {0, 3, 1}, {{kSide, 9, 3, 12}, {kBottom, 3, 1, 4}}, true, 1, 0},
    {"sectType 2 closes nothing", {1, 8, 2}, {{kSide, 32, 8, 40}}, false, 0, 1},
};

} // namespace

// ---- Meshes ------------------------------------------------------------------------------

TEST(PoleMeshes, TableOfParameterSets) {
    for (const MeshCase& c : kMeshCases) {
        SCOPED_TRACE(c.label);
        auto pole = makePole(c.parameters);
        Built b;
        pole->rebuildMeshes(b.count, b.meshes);
        // Fatal, because the loop below indexes the built meshes by the table's count and would
        // run past a shorter array.
        ASSERT_EQ(b.count, c.meshes.size());
        for (size_t i = 0; i < c.meshes.size(); ++i) {
            SCOPED_TRACE(c.meshes[i].name);
            const Qvc_Mesh& mesh = *b.meshes[i];
            EXPECT_EQ(std::string(mesh.name()), qvtext::sj(c.meshes[i].name));
            EXPECT_EQ(mesh.vertexCount(), c.meshes[i].vertices);
            EXPECT_EQ(faceCount(mesh), c.meshes[i].faces);
            EXPECT_EQ(mesh.indexCount(), c.meshes[i].indexes);
            // The vertex storage is sized exactly, with no spare room left after the build.
            EXPECT_EQ(mesh.capacity(), mesh.vertexCount());
            EXPECT_EQ(mesh.texCoords(), nullptr);
            // The side is an indexed mesh, top and bottom strip meshes of one run.
            const auto* strip = dynamic_cast<Qvc_StripMesh*>(b.meshes[i]);
            EXPECT_EQ(strip != nullptr, i > 0);
            if (strip) {
                EXPECT_EQ(strip->runCount(), 1);
            }
        }
        // Read after rebuildMeshes, so this is the flag as the build leaves it.
        EXPECT_EQ(pole->oneSided, c.oneSided);
        EXPECT_EQ(pole->getVRMLKind(), c.vrmlKind);

        // All meshes are analysed together: an edge of the side is matched by the top or bottom
        // polygon, so the side alone would count as open.
        const Solid solid = analyse(b, 1e-5f);
        EXPECT_EQ(solid.closed, c.closed) << solid.openEdges << " open edges";
        if (!c.closed) {
            EXPECT_GT(solid.openEdges, 0);
        }
        EXPECT_EQ(solid.badNormals, 0);
        if (c.closed) {
            // An open surface encloses nothing, so volume is compared for closed rows alone. The
            // closed octagonal prism should give about 0.7071 and the pyramid a third of that,
            // 0.2357.
            const double volume = poleVolume(c.parameters);
            EXPECT_NEAR(solid.volume, volume, 1e-5 * volume);
        }
    }
}

// Turning and moving keep the volume, while stretching by 2, 3 and 4 multiplies it by 24: the
// octagonal prism grows from about 0.707 to 16.97. Unequal factors also tilt the slanted side
// normals, which must still be unit length and point outward.
TEST(PoleMeshes, ClosedUnderATurnedStretchedPlacement) {
    for (const Parameters& p : {Parameters{1, 8, 1}, Parameters{0, 5, 1}, Parameters{0.3f, 7, 1}}) {
        auto pole = makePole(p);
        Built placed;
        pole->buildMeshes(placed.count, placed.meshes,
                          Qvc_Offset({10, 20, 30}, {30, -45, 60}, {2, 3, 4}));
        const Solid s = analyse(placed, 1e-4f);
        EXPECT_TRUE(s.closed) << s.openEdges;
        EXPECT_EQ(s.badNormals, 0);
        EXPECT_NEAR(s.volume, 24.0 * poleVolume(p), 1e-4 * s.volume);
    }
}

TEST(PoleMeshes, EachSideFaceHasItsOwnNormal) {
    auto prism = makePole({1, 4, 0});
    // Size 2 puts the corners at radius 1 and the ends at z = 1 and -1, so the expected
    // coordinates are whole numbers.
    prism->placement.setSize(2, 2, 2);
    Built b;
    prism->rebuildMeshes(b.count, b.meshes);
    ASSERT_EQ(b.count, 1);
    const Qvc_Mesh& side = *b.meshes[0];
    ASSERT_EQ(side.vertexCount(), 16);
    // Face i: top i, bottom i, bottom i + 1, top i + 1, counter-clockwise from outside.
    expectVector(side.vertexAt(0), 1, 0, 1);
    expectVector(side.vertexAt(1), 1, 0, -1);
    expectVector(side.vertexAt(2), 0, 1, -1);
    expectVector(side.vertexAt(3), 0, 1, 1);
    const float h = float(std::sqrt(0.5));
    for (int32_t face = 0; face < 4; ++face) {
        SCOPED_TRACE(face);
        // Face i spans corners i and i + 1 of the square, so its normal points along the odd
        // eighth 2 * i + 1. Face 2 gives corner 5 of 8, at 225 degrees: (-0.707, -0.707, 0).
        const Vector3 expected = corner(2 * face + 1, 8, 1.0f, 0.0f); // between two corners
        for (int32_t k = 0; k < 4; ++k)
            expectVector(side.normalAt(4 * face + k), expected.x, expected.y, 0);
        // Each face takes five indexes: its corner count, then its vertex numbers. Face 2 starts
        // at index 10 and reads 4, 8, 9, 10, 11.
        EXPECT_EQ(side.indexAt(5 * face), 4);
        for (int32_t k = 0; k < 4; ++k)
            EXPECT_EQ(side.indexAt(5 * face + 1 + k), 4 * face + k);
    }
    expectVector(side.normalAt(0), h, h, 0);

    // A pyramid's faces are triangles from the apex; its normals lean up.
    auto pyramid = makePole({0, 4, 0});
    Built p;
    pyramid->rebuildMeshes(p.count, p.meshes);
    const Qvc_Mesh& faces = *p.meshes[0];
    // Three vertices a face, not four: the apex is stored once per triangle rather than as a top
    // edge of length zero.
    ASSERT_EQ(faces.vertexCount(), 12);
    expectVector(faces.vertexAt(0), 0, 0, 0.5f);
    expectVector(faces.vertexAt(1), 0.5f, 0, -0.5f);
    expectVector(faces.vertexAt(2), 0, 0.5f, -0.5f);
    // The face through (0.5, 0, -0.5), (0, 0.5, -0.5) and the apex lies in x + y + z / 2 = 0.25.
    Vector3 n;
    // The plane's coefficients are the normal's direction. The length of (1, 1, 0.5) is 1.5, so
    // the unit normal is about (0.667, 0.667, 0.333).
    normalizeVector({1.0f, 1.0f, 0.5f}, n);
    expectVector(faces.normalAt(0), n.x, n.y, n.z);
    EXPECT_EQ(faces.indexAt(0), 3);
}

TEST(PoleMeshes, TopAndBottomPolygons) {
    auto pole = makePole({0.5f, 6, 1});
    Built b;
    pole->rebuildMeshes(b.count, b.meshes);
    ASSERT_EQ(b.count, 3);
    const Qvc_Mesh& top = *b.meshes[1];
    const Qvc_Mesh& bottom = *b.meshes[2];
    for (int32_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        // The top counter-clockwise from above, the bottom clockwise (counter-clockwise from
        // below); both start on +X.
        const Vector3 t = corner(i, 6, 0.25f, 0.5f);
        // Walks the corners backwards from +X: i = 0, 1, 2 gives corners 0, 5, 4. The remainder
        // brings i = 0 back from corner 6 to corner 0.
        const Vector3 u = corner((6 - i) % 6, 6, 0.5f, -0.5f);
        expectVector(top.vertexAt(i), t.x, t.y, t.z);
        expectVector(bottom.vertexAt(i), u.x, u.y, u.z);
        expectVector(top.normalAt(i), 0, 0, 1);
        expectVector(bottom.normalAt(i), 0, 0, -1);
    }
    // A placement turns the end normals without stretching them.
    Built turned;
    // Turning by 90 degrees about X carries +Z to -Y. The stretch by 5 lies along the normal
    // itself, so a normal scaled like a point would come out with length 5.
    pole->buildMeshes(turned.count, turned.meshes, Qvc_Offset({0, 0, 0}, {90, 0, 0}, {1, 1, 5}));
    expectVector(turned.meshes[1]->normalAt(0), 0, -1, 0);
}

TEST(PoleMeshes, SidesStoredOutsideTheLimitsAreBuiltWithinThem) {
    struct Case {
        int32_t sides, built;
    } cases[] = {{0, 3}, {1, 3}, {-40, 3}, {100000, 100}, {INT32_MAX, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sides);
        auto pole = makePole({});
        // Written straight to the field, past the setter, so the mesh and outline builders have to
        // apply the limits themselves. With INT32_MAX sides the vertex count, four times that,
        // would not fit in 32 bits.
        pole->sides = c.sides;
        Built b;
        pole->rebuildMeshes(b.count, b.meshes);
        ASSERT_EQ(b.count, 1);
        EXPECT_EQ(b.meshes[0]->vertexCount(), 4 * c.built);
        BuiltOutlines o;
        pole->rebuildOutlines(o.count, o.outlines);
        ASSERT_EQ(o.count, 1);
        // One strip each for top and bottom, then one more side edge than there are sides. A
        // stored 0 is built as 3 sides and gives 2 + 3 + 1 = 6 strips.
        EXPECT_EQ(o.outlines[0]->stripCount(), 2 + c.built + 1);
    }
}

// ---- Outlines ----------------------------------------------------------------------------

TEST(PoleOutlines, TopBottomAndSideEdges) {
    struct Case {
        Parameters parameters;
        bool top;
    } cases[] = {{{}, true},           {{1, 8, 1}, true}, {{0, 8, 1}, false},
                 {{0.5f, 6, 0}, true}, {{1, 3, 1}, true}, {{0, 100, 1}, false}};
    for (const Case& c : cases) {
        const int32_t n = c.parameters.sides;
        SCOPED_TRACE(testing::Message() << c.parameters.ratio << ", " << n);
        auto pole = makePole(c.parameters);
        BuiltOutlines o;
        pole->rebuildOutlines(o.count, o.outlines);
        ASSERT_EQ(o.count, 1);
        std::vector<int32_t> expected;
        if (c.top)
            expected.push_back(n + 1);
        // A polygon of n corners needs n + 1 points, because the strip returns to its first
        // corner. A pyramid has just the bottom one.
        expected.push_back(n + 1);
        // There are n + 1 side edges of two points each; the extra one repeats the edge at corner
        // 0.
        expected.insert(expected.end(), size_t(n) + 1, 2);
        EXPECT_EQ(stripLengths(*o.outlines[0]), expected);
        // Each polygon contributes n + 1 points and the edges 2 * (n + 1). Eight sides give 36
        // points with a top and 27 without.
        EXPECT_EQ(o.outlines[0]->pointCount(), (c.top ? 4 : 3) * (n + 1));
    }
}

TEST(PoleOutlines, PointsOfThePolygonsAndTheEdges) {
    auto pole = makePole({0.5f, 3, 1});
    // Moves the ends to z = 10.5 and 9.5, which shows that the outline is built under the pole's
    // own placement.
    pole->placement.setLocation(0, 0, 10);
    BuiltOutlines o;
    pole->rebuildOutlines(o.count, o.outlines);
    ASSERT_EQ(o.count, 1);
    const Qvc_PointList& outline = *o.outlines[0];
    std::vector<Vector3> expected;
    for (int32_t i = 0; i <= 3; ++i) // the top, closed by its first corner again
        expected.push_back(corner(i, 3, 0.25f, 10.5f));
    for (int32_t i = 0; i <= 3; ++i)
        expected.push_back(corner(i, 3, 0.5f, 9.5f));
    for (int32_t i = 3; i >= 0; --i) { // the side edges from the last corner back
        expected.push_back(corner(i, 3, 0.25f, 10.5f));
        expected.push_back(corner(i, 3, 0.5f, 9.5f));
    }
    // Fatal, so that the loop does not read past the end of a shorter outline.
    ASSERT_EQ(outline.pointCount(), int32_t(expected.size()));
    for (size_t k = 0; k < expected.size(); ++k) {
        SCOPED_TRACE(k);
        expectVector(outline.pointAt(int32_t(k)), expected[k].x, expected[k].y, expected[k].z);
    }

    // A pyramid's edges all start at the apex.
    auto pyramid = makePole({0, 8, 1});
    BuiltOutlines p;
    pyramid->rebuildOutlines(p.count, p.outlines);
    const Qvc_PointList& edges = *p.outlines[0];
    ASSERT_EQ(edges.stripCount(), 10);
    // The bottom strip fills points 0 to 8, so edge e starts at point 9 + 2 * e; the last edge, e
    // = 8, takes points 25 and 26.
    for (int32_t e = 0; e < 9; ++e)
        expectVector(edges.pointAt(9 + 2 * e), 0, 0, 0.5f);
}

// ---- Setters -----------------------------------------------------------------------------

TEST(PoleSetters, RatioAndSidesAreHeldToTheirLimits) {
    const float inf = std::numeric_limits<float>::infinity();
    // The range is 0 to 1 with both ends allowed. NaN must become 0, yet each ordering comparison
    // with NaN is false, so a clamp that just tests "below 0" and "above 1" would let it through.
    const struct {
        float in, out;
    } ratios[] = {{-1, 0},  {2, 1},    {0.3f, 0.3f},      {0, 0}, {-0.0f, 0}, {1, 1},
                  {inf, 1}, {-inf, 0}, {std::nanf(""), 0}};
    for (const auto& c : ratios) {
        SCOPED_TRACE(c.in);
        Qvc_Pole pole;
        pole.setTopRatio(c.in);
        EXPECT_EQ(pole.topRatio, c.out);
        // -0.0f compares equal to 0, so the check above cannot see a stored negative zero; the
        // sign bit can.
        EXPECT_FALSE(std::signbit(pole.topRatio));
    }
    // The range is 3 to 100 with both ends allowed: 2 rises to 3 and 101 drops to 100.
    const struct {
        int32_t in, out;
    } sides[] = {{2, 3}, {200, 100}, {3, 3},         {100, 100},      {101, 100},
                 {8, 8}, {-9, 3},    {INT32_MIN, 3}, {INT32_MAX, 100}};
    for (const auto& c : sides) {
        SCOPED_TRACE(c.in);
        Qvc_Pole pole;
        pole.setSides(c.in);
        EXPECT_EQ(pole.sides, c.out);
    }
}

// ---- Slots -------------------------------------------------------------------------------

TEST(PoleSlots, TypeCloneCopyAndPolygon) {
    // Ratio, sides and sectType all differ from a new pole's values, so a field left uncopied
    // shows up. The first callback expects these values, the second a new pole's 8 sides and ratio
    // 1.
    auto pole = makePole({0.4f, 12, 1});
    pole->placement.setLocation(1, 2, 3);
    pole->unitFactor = 0.5f;
    pole->oneSided = 1;
    expectSharedSlots(
        *pole, kShapePole,
        [](const Qvc_Pole& c) {
            EXPECT_EQ(c.topRatio, 0.4f);
            EXPECT_EQ(c.sides, 12);
            EXPECT_EQ(c.sectType, 1);
        },
        [](const Qvc_Pole& other) {
            EXPECT_EQ(other.sides, 8);
            EXPECT_EQ(other.topRatio, 1.0f);
        });
}

TEST(PoleSlots, ANewPoleAndItsVrmlKind) {
    Qvc_Pole pole;
    expectVector(pole.placement.size, 1000, 1000, 1000);
    EXPECT_EQ(pole.topRatio, 1.0f);
    EXPECT_EQ(pole.sides, 8);
    EXPECT_EQ(pole.sectType, 0);
    // Always an IndexedFaceSet: solid only when closed.
    const struct { int32_t sectType, kind; } kinds[] = {{0, 1}, {1, 0}, {2, 1}, {-1, 1}};
    // No mesh is built here, so the kind has to follow from sectType itself. Values 2 and -1 show
    // that it is compared with 1, not merely tested for being nonzero.
    for (const auto& k : kinds) {
        pole.sectType = k.sectType;
        EXPECT_EQ(pole.getVRMLKind(), k.kind) << k.sectType;
    }
}

// ---- What every primitive shares (primitivesuites.h) --------------------------------------

namespace {

// The type argument of the four shared suites instantiated below; its static members give them the
// shapes to build and the results to expect.
struct Pole {
    using Shape = Qvc_Pole;

    // Scene file: a plain record of 72 bytes, a framed one of 196.
    static std::unique_ptr<Qvc_Pole> odd() {
        auto pole = makePole({0.25f, 6, 1});
        pole->placement.setLocation(1, 0, 0);
        pole->unitFactor = 2.0f;
        return pole;
    }
    // Sides, ratio, sectType, two spare words.
    static std::string oddParameters() {
        // Five little-endian words, 20 bytes, in file order: sides comes before the ratio, unlike
        // in Parameters. Keep the values in step with odd() and expectOddParameters.
        return le32(6) + leFloats({0.25f}) + le32(1) + le32(-1) + le32(-1);
    }
    static void expectOddParameters(const Qvc_Pole& p) {
        EXPECT_EQ(p.topRatio, 0.25f);
        EXPECT_EQ(p.sides, 6);
        EXPECT_EQ(p.sectType, 1);
    }
    // The plain size adds up as 44 bytes of placement (nine floats and two words), two more words,
    // then the 20 parameter bytes: 44 + 8 + 20 = 72.
    static constexpr size_t plainBytes = 72, framedBytes = 196;
    // Positions in the plain record, whose parameters start at byte 52: 50 lies before them, 56
    // just after the sides, 62 inside sectType and 68 between the two spare words.
    static std::vector<size_t> cuts() { return {50, 56, 62, 68}; }
    static void expectNewParameters(const Qvc_Pole& back) {
        EXPECT_EQ(back.sides, 8);
        EXPECT_EQ(back.topRatio, 1.0f);
        EXPECT_EQ(back.sectType, 0);
    }

    // Meshes: side, top and bottom; without the bottom the octagon's 8 edges are open.
    static std::unique_ptr<Qvc_Pole> closed() { return makePole({1, 8, 1}); }
    static constexpr int holeEdges = 8;
    // A single negative factor mirrors the shape, which turns counter-clockwise faces clockwise
    // and the solid inside out unless the build makes up for it.
    static Qvc_Offset mirror() { return Qvc_Offset({0, 0, 0}, {0, 0, 0}, {1, -1, 1}); }
    static std::unique_ptr<Qvc_Pole> memoryShape() { return makePole({0.5f, 5, 1}); }
    static constexpr int32_t memoryTries = 30;
    // Side, top and bottom: memoryShape has a ratio above 0 and sectType 1, so all three exist.
    static constexpr uint16_t memoryMeshes = 3;
    static constexpr int fewestFailures = 6;
    static void expectWholeOutline(const Qvc_PointList& outline) {
        // Five sides with a top: two polygons of 6 points and 6 edges of 2, 24 in all.
        EXPECT_EQ(outline.pointCount(), 4 * 5 + 4);
    }

    // The base writes the transform, and no node: a new pole, open.
    static std::unique_ptr<Qvc_Pole> vrmlShape() {
        auto pole = std::make_unique<Qvc_Pole>();
        pole->sectType = -1;
        return pole;
    }
};

} // namespace

namespace primtest {
// The first argument is the prefix of the generated test names, the last is the struct above. The
// macro uses names that the suite's registration declares in its own namespace, hence the reopened
// primtest.
INSTANTIATE_TYPED_TEST_SUITE_P(Pole, PrimitiveFile, Pole);
INSTANTIATE_TYPED_TEST_SUITE_P(Pole, PrimitiveMeshes, Pole);
INSTANTIATE_TYPED_TEST_SUITE_P(Pole, PrimitiveOneSided, Pole);
INSTANTIATE_TYPED_TEST_SUITE_P(Pole, PrimitiveVrml, Pole);
} // namespace primtest

// ---- Scene file --------------------------------------------------------------------------

TEST(PoleFile, LoadingHoldsTheValuesToTheSettersLimits) {
    struct Case {
        const char* label;
        int32_t sides;
        float ratio;
        int32_t wantSides;
        float wantRatio;
    } cases[] = {
        {"sides 0", 0, 1, 3, 1},         {"sides 100000", 100000, 1, 100, 1},
        {"negative sides", -7, 1, 3, 1}, {"ratio out of range", 8, 7, 8, 1},
        {"negative ratio", 8, -2, 8, 0}, {"NaN ratio", 8, std::nanf(""), 8, 0},
    };
    qvtest::TempDir dir;
    for (const Case& c : cases) {
        for (bool framed : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.label << (framed ? ", framed" : ", plain"));
            const std::string path = dir.file("damaged.qzm");
            // The record is put together by hand, since the setters would limit these values
            // before they reached a file.
            const std::string parameters =
                le32(c.sides) + leFloats({c.ratio}) + le32(1) + le32(-1) + le32(-1);
            const std::string offset = leFloats({0, 0, 0, 0, 0, 0, 1, 1, 1}) + le32(-1) + le32(-1);
            // Both forms carry the same parameters. The plain one has two more words between
            // placement and parameters.
            writeBytes(path, framed ? framedRecord(offset, 1.0f, parameters)
                                    : offset + le32(-1) + le32(-1) + parameters);
            Qvc_BlockStream in(path.c_str(), "rb", 10);
            // The version decides which form loadFile expects, 10 for framed and 8 for plain, so
            // it must be set before loading.
            in.setVersion(framed ? 10 : 8);
            Qvc_Pole back;
            // A value out of range is no load error: the call still returns 0 and the field holds
            // the nearest limit, or 0 for a NaN ratio.
            ASSERT_EQ(back.loadFile(in), 0);
            EXPECT_EQ(back.sides, c.wantSides);
            EXPECT_EQ(back.topRatio, c.wantRatio);
            EXPECT_EQ(back.sectType, 1);
            Built b;
            back.rebuildMeshes(b.count, b.meshes);
            // Two meshes are enough when the ratio ends up as 0, since the pyramid has no top; the
            // other cases build three.
            ASSERT_GE(b.count, 2);
            EXPECT_EQ(faceCount(*b.meshes[0]), c.wantSides);
            EXPECT_TRUE(analyse(b, 1e-5f).closed);
        }
    }
}

TEST(PoleFile, APoleSavedWithOutOfRangeFieldsLoadsWithinTheLimits) {
    qvtest::TempDir dir;
    const std::string path = dir.file("raw.qzm");
    auto pole = makePole({});
    pole->sides = 0;
    pole->topRatio = -3.0f;
    // A fatal assertion inside save would just return from that helper. The wrapper stops this
    // test too, before it loads a file that was not written.
    ASSERT_NO_FATAL_FAILURE(save(*pole, path, true));
    Qvc_Pole back;
    ASSERT_EQ(load(back, path, true), 0);
    EXPECT_EQ(back.sides, 3);
    EXPECT_EQ(back.topRatio, 0.0f);
}

// ---- Render files ------------------------------------------------------------------------

TEST(PoleRender, OneRecordAMeshUnderTheScaledPlacement) {
    ASSERT_TRUE(initColorTable(4));
    // Called on the class, not on a pole: it resets state that outlives a single shape, so the
    // text below does not depend on what was rendered earlier.
    Qvc_ShapeDef::resetLastNormals();
    qvtest::TempDir dir;
    auto pole = makePole({1, 3, 1});
    pole->unitFactor = 2.0f;

    const std::string text = dir.file("pole.qza");
    const std::string written = renderText(*pole, text, 0, -1, 0);
    // The first vertex: the top corner on +X, (1, 0, 1) with the unit factor 2.
    EXPECT_EQ(written.substr(0, 20), "M 1 0 0\r\n12\r\n1 0 1  ");
    const int records = occurrences(written, "M 1 0 0\r\n");
    EXPECT_EQ(records, 3);
    // The side's six triangles, then one each for top and bottom.
    EXPECT_NE(written.find("\r\n6\r\n"), std::string::npos);

    const std::string binary = dir.file("pole.qzb");
    renderBinary(*pole, binary, 0, -1, 0);
    // Side: 12 vertices and 6 triangles; top and bottom: 3 vertices and 1 triangle each.
    EXPECT_EQ(readBytes(binary).size(), size_t((21 + 288 + 72) + 2 * (21 + 72 + 12)));
}
