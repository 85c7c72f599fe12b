// The ring primitive: its meshes for every combination of cuts (names, vertex and face counts,
// closed solids wound outwards with outward normals, the band and section normals), its
// outline, the one-sided flag and the VRML kind, the setters' limits, the scene-file record in
// both forms with its exact bytes, and records whose counts the setters would never give.
#include "geometry/ring.h"

#include "base/blockstream.h"
#include "base/renderstream.h"
#include "base/table.h"
#include "geometry/indexedmesh.h"
#include "geometry/outline.h"
#include "geometry/polygon.h"
#include "geometry/stripmesh.h"
#include "model/drawinfo.h"
#include "model/engine.h"
#include "text/cp932.h"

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
#include <tuple>
#include <vector>

namespace {

using primtest::Built;
using primtest::BuiltOutlines;
using primtest::expectWholeOrNothingWhenMemoryRunsOut;
using primtest::facesOf;
using primtest::FailAllocations;
using primtest::framedRecord;
using primtest::inspect;
using primtest::le32;
using primtest::leFloats;
using primtest::load;
using primtest::QuietMessages;
using primtest::readBytes;
using primtest::save;
using Solid = primtest::GridSolid;

constexpr double kPiTest = 3.14159265358979;

// ---- Independent checks of a set of meshes ---------------------------------------------------

// The volume of the elliptic torus: the cross-section's area times the path of its centre.
double torusVolume(float ratio) {
    // In the unit space the outer radius is 0.5 and the hole's radius is 0.5 * ratio, so the
    // tube's radial half-width a is a quarter of (1 - ratio) and its half-height b is 0.5. For
    // ratio 0.5, a is 0.125 and the centre runs at radius 0.375, which gives a volume of about
    // 0.4626.
    const double a = 0.25 * (1.0 - ratio), b = 0.5, centre = 0.5 - a;
    return kPiTest * a * b * 2.0 * kPiTest * centre;
}

// The same for the built torus: an m-gon inscribed in the ellipse, carried round an n-gon
// (its faces are planar trapezoids, so the polygonal form of Pappus's rule is exact).
double polygonalTorusVolume(float ratio, int32_t m, int32_t n) {
    const double a = 0.25 * (1.0 - ratio), b = 0.5, centre = 0.5 - a;
    // The m-gon's area replaces pi * a * b by 0.5 * m * sin(2 pi / m) * a * b. It holds for the
    // ellipse because stretching a circle scales the inscribed polygon by the same factor.
    const double section = 0.5 * m * std::sin(2 * kPiTest / m) * a * b;
    // The path 2 pi becomes n * sin(2 pi / n), the sum of n flat wedges. For ratio 0.5 at 8 by 16
    // the result is about 0.4059, against 0.4626 for the smooth torus.
    return section * centre * n * std::sin(2 * kPiTest / n);
}

// ---- Bytes of the scene file -----------------------------------------------------------------

const std::string kSpares = le32(-1) + le32(-1);

// The ring's own part of a record, 40 bytes in this order: ratio, two division counts, four
// angles, sectType and two spare words of -1. Both record forms end their expected bytes with it,
// so a change of field order or width shows up in the exact comparisons.
std::string ringFields(const Qvc_Ring& r) {
    return leFloats({r.innerRatio}) + le32(r.tubeDivisions) + le32(r.revolutionDivisions) +
           leFloats({r.tubeStart, r.tubeEnd, r.revolutionStart, r.revolutionEnd}) +
           le32(r.sectType) + kSpares;
}

// A size of 1 in each direction makes mesh coordinates equal to unit-space ones, so the tests can
// compare them with plain numbers such as radius 0.5. A new ring would otherwise take its size
// from drawInfo().baseSize.
std::unique_ptr<Qvc_Ring> unitRing() {
    auto ring = std::make_unique<Qvc_Ring>();
    ring->placement.setSize(1, 1, 1);
    return ring;
}

// Compares only the ring's own fields, and exactly, since copying or storing a float must not
// change it. Placement, unitFactor and oneSided are left out; tests that care about them check
// them separately.
void expectSameParameters(const Qvc_Ring& a, const Qvc_Ring& b) {
    EXPECT_EQ(a.innerRatio, b.innerRatio);
    EXPECT_EQ(a.tubeDivisions, b.tubeDivisions);
    EXPECT_EQ(a.revolutionDivisions, b.revolutionDivisions);
    EXPECT_EQ(a.tubeStart, b.tubeStart);
    EXPECT_EQ(a.tubeEnd, b.tubeEnd);
    EXPECT_EQ(a.revolutionStart, b.revolutionStart);
    EXPECT_EQ(a.revolutionEnd, b.revolutionEnd);
    EXPECT_EQ(a.sectType, b.sectType);
}

} // namespace

// ---- A new ring ---------------------------------------------------------------------------

TEST(RingNew, FlatFullTorusOfDefaultParameters) {
    // The ring takes its size from drawInfo() when it is constructed, so the defaults have to be
    // in place before the next line.
    drawInfo().setDefaults();
    Qvc_Ring ring;
    EXPECT_EQ(ring.getType(), kShapeRing);
    EXPECT_EQ(ring.innerRatio, 0.5f);
    EXPECT_EQ(ring.tubeDivisions, 8);
    EXPECT_EQ(ring.revolutionDivisions, 16);
    EXPECT_EQ(ring.tubeStart, 0.0f);
    EXPECT_EQ(ring.tubeEnd, 360.0f);
    EXPECT_EQ(ring.revolutionStart, 0.0f);
    EXPECT_EQ(ring.revolutionEnd, 360.0f);
    EXPECT_EQ(ring.sectType, 0);
    EXPECT_TRUE(ring.isFull());
    // A quarter of the default height, the full base size across.
    const float base = drawInfo().baseSize;
    EXPECT_EQ(ring.placement.size.x, base);
    EXPECT_EQ(ring.placement.size.y, base);
    EXPECT_EQ(ring.placement.size.z, base * 0.25f);

    Built b;
    ring.rebuildMeshes(b.count, b.meshes);
    ASSERT_EQ(b.count, 1);
    EXPECT_EQ(std::string(b.meshes[0]->name()), qvtext::sj("側面"));
    // Read after the rebuild, because the build is what settles this flag for the shape's cuts.
    EXPECT_EQ(ring.oneSided, 1);
    EXPECT_EQ(ring.getVRMLKind(), 1);
    // Outer diameter the base size, height a quarter of it.
    EXPECT_NEAR(b.meshes[0]->boxMax().x, base * 0.5f, base * 1e-4f);
    // The height is base * 0.25 and the ring is centred on its origin, so the top lies at half of
    // that, base * 0.125.
    EXPECT_NEAR(b.meshes[0]->boxMax().z, base * 0.125f, base * 1e-4f);
}

TEST(RingNew, CloneCopiesEveryParameterAndNewPolygonIsEmpty) {
    // The values set below differ from the constructor's (0.25 for 0.5, 5 for 8, 7 for 16 and so
    // on), so a parameter left out of clone() would show as a default in the copy.
    auto ring = unitRing();
    ring->setInnerRatio(0.25f);
    ring->setDivision(0, 5);
    ring->setDivision(1, 7);
    ring->setTubeRange(10, 300);
    ring->setRevolutionRange(-30, 200);
    ring->sectType = 1;
    ring->placement.setLocation(1, 2, 3);
    ring->unitFactor = 0.5f;
    ring->oneSided = 1;
    // clone() hands back a raw pointer that the caller owns, as does newPolygon() below; the
    // unique_ptr takes it over at once so that a failing ASSERT does not leak it.
    std::unique_ptr<Qvc_ShapeDef> copy(ring->clone());
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->getType(), kShapeRing);
    expectSameParameters(*ring, static_cast<const Qvc_Ring&>(*copy));
    EXPECT_EQ(copy->placement.location.z, 3.0f);
    EXPECT_EQ(copy->unitFactor, 0.5f);
    EXPECT_EQ(copy->oneSided, 1);
    std::unique_ptr<Qvc_Polygon> polygon(ring->newPolygon());
    ASSERT_NE(polygon, nullptr);
    EXPECT_EQ(polygon->getType(), kShapePolygon);
    EXPECT_EQ(polygon->vertexCount, 0);

    // copyFrom is the base's: the ring parameters stay.
    Qvc_Ring other;
    other.copyFrom(*ring);
    EXPECT_EQ(other.innerRatio, 0.5f);
    EXPECT_EQ(other.tubeDivisions, 8);
    EXPECT_EQ(other.placement.location.x, 1.0f);
}

// ---- Meshes for every combination of cuts ---------------------------------------------------

namespace {

// The kinds in the order in which the build hands them out: the tube's wall, the band across a cut
// tube, then the sections at the two ends of a cut revolution. The tests match meshes by index, so
// this order is part of what they check.
enum MeshKind { kSide, kBand, kStart, kEnd };

// One combination of parameters and what the build must make of it. m counts the divisions round
// the tube and n those round the axis. In these rows vrmlKind is 1 when the side is the only mesh
// and 0 when closing meshes were added, and oneSided is 1 exactly for the closed shapes.
struct RingCase {
    const char* name;
    float ratio;
    int32_t m, n;
    float tubeStart, tubeEnd, revolutionStart, revolutionEnd;
    int32_t sectType;
    std::vector<MeshKind> meshes;
    // Differs from sectType where there is nothing to close: a full ring given 1 ends with 0.
    int32_t sectAfter; // sectType after the build
    int32_t oneSided;
    int32_t vrmlKind; // after the build
    bool closed;
    bool flatSection = false; // two tube divisions: a sheet whose normals lie in its plane
};

// Returns the name as written in this source; callers pass it through qvtext::sj before comparing
// it with a mesh's stored name. The default branch stands for kEnd.
const char* meshName(MeshKind kind) {
    switch (kind) {
    case kSide:
        return "側面";
    case kBand:
        return "断面";
    case kStart:
        return "始点側断面";
    default:
        return "終点側断面";
    }
}

const std::vector<RingCase>& ringCases() {
    // Other tests pick rows by index: 2 is the closed revolution cut and 4 the ring cut both ways
    // with all four meshes. New rows belong after these, or those tests change their subject.
    static const std::vector<RingCase> cases = {
        {"default full ring", 0.5f, 8, 16, 0, 360, 0, 360, 0, {kSide}, 0, 1, 1, true},
        {"full ring clears sectType", 0.5f, 8, 16, 0, 360, 0, 360, 1, {kSide}, 0, 1, 1, true},
        {"revolution 0-270 closed",
         0.5f,
         8,
         16,
         0,
         360,
         0,
         270,
         1,
         {kSide, kStart, kEnd},
         1,
         1,
         0,
         true},
        {"tube 0-180 closed by the band",
         0.5f,
         8,
         16,
         0,
         180,
         0,
         360,
         1,
         {kSide, kBand},
         1,
         1,
         0,
         true},
        {"both cut and closed",
         0.3f,
         6,
         12,
         10,
         350,
         45,
         315,
         1,
         {kSide, kBand, kStart, kEnd},
         1,
         1,
         0,
         true},
        {"revolution cut left open", 0.5f, 8, 16, 0, 360, 0, 270, 0, {kSide}, 0, 0, 1, false},
        {"tube cut left open", 0.5f, 8, 16, -90, 90, 0, 360, 0, {kSide}, 0, 0, 1, false},
        {"largest divisions, thin ratio", 0.99f, 40, 80, 0, 360, 0, 360, 0, {kSide}, 0, 1, 1, true},
        {"fewest divisions, no hole", 0.0f, 2, 2, 0, 360, 0, 360, 0, {kSide}, 0, 1, 1, true, true},
        {"largest divisions, cut both ways",
         0.1f,
         40,
         80,
         30,
         300,
         -100,
         100,
         1,
         {kSide, kBand, kStart, kEnd},
         1,
         1,
         0,
         true},
    };
    return cases;
}

// Ratio, divisions and ranges go through the setters, but the rows already lie within the limits,
// so they are stored as given. sectType is assigned directly and stays as given until a mesh build
// clears it.
std::unique_ptr<Qvc_Ring> makeRing(const RingCase& c) {
    auto ring = unitRing();
    ring->setInnerRatio(c.ratio);
    ring->setDivision(0, c.m);
    ring->setDivision(1, c.n);
    ring->setTubeRange(c.tubeStart, c.tubeEnd);
    ring->setRevolutionRange(c.revolutionStart, c.revolutionEnd);
    ring->sectType = c.sectType;
    return ring;
}

} // namespace

TEST(RingMeshes, NamesCountsClosednessAndNormalsForEveryCut) {
    for (const RingCase& c : ringCases()) {
        SCOPED_TRACE(c.name);
        auto ring = makeRing(c);
        Built b;
        ring->rebuildMeshes(b.count, b.meshes);
        // An ASSERT, because the loop below indexes c.meshes by the number of built meshes and
        // would run past its end on a mismatch.
        ASSERT_EQ(b.count, c.meshes.size());
        EXPECT_EQ(ring->sectType, c.sectAfter);
        EXPECT_EQ(ring->oneSided, c.oneSided);
        EXPECT_EQ(ring->getVRMLKind(), c.vrmlKind);
        for (uint16_t i = 0; i < b.count; ++i) {
            const Qvc_Mesh& mesh = *b.meshes[i];
            SCOPED_TRACE(meshName(c.meshes[i]));
            EXPECT_EQ(std::string(mesh.name()), qvtext::sj(meshName(c.meshes[i])));
            EXPECT_EQ(mesh.texCoords(), nullptr);
            EXPECT_EQ(mesh.capacity(), mesh.vertexCount()); // compacted
            const auto faces = facesOf(mesh);
            switch (c.meshes[i]) {
            case kSide:
                ASSERT_NE(dynamic_cast<const Qvc_IndexedMesh*>(&mesh), nullptr);
                // The grid repeats its first row and column at the seam even when the ring is
                // full. At 8 by 16 that makes 9 * 17 = 153 vertices for 128 four-sided faces.
                EXPECT_EQ(mesh.vertexCount(), (c.m + 1) * (c.n + 1));
                EXPECT_EQ(faces.size(), size_t(c.m * c.n));
                break;
            case kBand:
                ASSERT_NE(dynamic_cast<const Qvc_IndexedMesh*>(&mesh), nullptr);
                // Two rows of n + 1 vertices, one along each edge of the tube's cut: 34 vertices
                // and 16 faces for 16 divisions.
                EXPECT_EQ(mesh.vertexCount(), 2 * (c.n + 1));
                EXPECT_EQ(faces.size(), size_t(c.n));
                break;
            default:
                ASSERT_NE(dynamic_cast<const Qvc_StripMesh*>(&mesh), nullptr);
                // A section is a single polygon through the m + 1 points of one cross-section, so
                // a full tube's first and last points coincide and both are counted.
                EXPECT_EQ(mesh.vertexCount(), c.m + 1);
                ASSERT_EQ(faces.size(), 1u);
                EXPECT_EQ(faces[0].size(), size_t(c.m + 1));
            }
            for (const auto& face : faces)
                if (c.meshes[i] == kSide || c.meshes[i] == kBand) {
                    EXPECT_EQ(face.size(), 4u);
                }
        }
        const Solid s = inspect(b);
        EXPECT_EQ(s.nonUnitNormals, 0);
        // With two tube divisions the shape collapses to a flat sheet whose normals lie in it, so
        // inward and outward cannot be told apart there.
        if (!c.flatSection) {
            EXPECT_EQ(s.inwardNormals, 0);
        }
        // Closedness is judged over all the meshes together: the side's open edges must be matched
        // by those of the band and sections. A ring left open must show unmatched edges, which
        // also proves that the check can fail.
        if (c.closed) {
            EXPECT_EQ(s.unmatchedEdges, 0);
            EXPECT_GT(s.volume, 0.0);
        } else {
            EXPECT_GT(s.unmatchedEdges, 0);
        }
    }
}

TEST(RingMeshes, VolumeIsThatOfTheInscribedTorus) {
    struct Case {
        float ratio;
        int32_t m, n;
    } cases[] = {{0.5f, 8, 16}, {0.5f, 40, 80}, {0.0f, 40, 80}, {0.9f, 40, 80}, {0.2f, 3, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ratio << " " << c.m << "x" << c.n);
        auto ring = unitRing();
        ring->setInnerRatio(c.ratio);
        ring->setDivision(0, c.m);
        ring->setDivision(1, c.n);
        Built b;
        ring->rebuildMeshes(b.count, b.meshes);
        const double expected = polygonalTorusVolume(c.ratio, c.m, c.n);
        // The tolerance is relative, since the volume shrinks as the ratio nears 1 and a fixed one
        // would mean less for the thin ring.
        EXPECT_NEAR(inspect(b).volume, expected, expected * 1e-4);
        // Inscribed polygons hold less than the smooth torus, and come close at 40 by 80.
        EXPECT_LT(expected, torusVolume(c.ratio));
        // Only the finest division comes close enough. At 40 by 80 the built volume is about
        // 0.9949 of the smooth one, while at 8 by 16 it is about 0.877.
        if (c.m == 40) {
            EXPECT_GT(expected, 0.99 * torusVolume(c.ratio));
        }
    }
}

TEST(RingMeshes, TheBandUnderAHalfTubeFacesDown) {
    auto ring = unitRing();
    // Tube angle 0 is the inner equator, 90 the top and 180 the outer equator, so this range keeps
    // the upper half and the band closes it from below, in the plane z = 0.
    ring->setTubeRange(0, 180);
    ring->sectType = 1;
    Built b;
    ring->rebuildMeshes(b.count, b.meshes);
    ASSERT_EQ(b.count, 2);
    const Qvc_Mesh& band = *b.meshes[1];
    for (uint16_t k = 0; k < band.vertexCount(); ++k) {
        const Vector3 n = band.normalAt(k);
        EXPECT_NEAR(n.x, 0.0f, 1e-5f);
        EXPECT_NEAR(n.y, 0.0f, 1e-5f);
        EXPECT_NEAR(n.z, -1.0f, 1e-5f);
        EXPECT_NEAR(band.vertexAt(k).z, 0.0f, 1e-6f);
    }
    // From the outer equator in to the inner one.
    EXPECT_NEAR(band.boxMax().x, 0.5f, 1e-5f);
    // Rows are n + 1 = 17 vertices long, so index 1 is still in the first, outer row and index 17
    // starts the inner one. If the two rows were interleaved, vertex 1 would lie at radius 0.25
    // instead.
    EXPECT_NEAR(vectorLength(band.vertexAt(1)), 0.5f, 1e-5f);
    EXPECT_NEAR(vectorLength(band.vertexAt(17)), 0.25f, 1e-5f);
}

TEST(RingMeshes, TheBandOfATubeGapAtTheInnerEquatorFacesTheAxis) {
    auto ring = unitRing();
    // The gap of 20 degrees is centred on the inner equator. Its edges both lie at radius 0.375 -
    // 0.125 * cos 10, about 0.252, and at heights of about +0.087 and -0.087, so the band is an
    // upright wall round the hole.
    ring->setTubeRange(10, 350);
    ring->sectType = 1;
    Built b;
    ring->rebuildMeshes(b.count, b.meshes);
    ASSERT_EQ(b.count, 2);
    const Qvc_Mesh& band = *b.meshes[1];
    for (uint16_t k = 0; k < band.vertexCount(); ++k) {
        const Vector3 p = band.vertexAt(k), n = band.normalAt(k);
        const float radius = std::hypot(p.x, p.y);
        // The normal points from the vertex towards the axis, horizontally.
        EXPECT_NEAR(n.z, 0.0f, 1e-5f);
        // With n.z zero, a dot product of -radius means that a unit normal points straight at the
        // axis; any sideways turn would make it smaller in size.
        EXPECT_NEAR(n.x * p.x + n.y * p.y, -radius, 1e-5f);
    }
}

TEST(RingMeshes, SectionsFaceOutOfTheCut) {
    auto ring = unitRing();
    // The tube stays full, so there is no band and the sections are meshes 1 and 2. The removed
    // quarter lies between 270 and 360 degrees, where x is positive and y negative, and both
    // sections must face into it.
    ring->setRevolutionRange(0, 270);
    ring->sectType = 1;
    Built b;
    ring->rebuildMeshes(b.count, b.meshes);
    ASSERT_EQ(b.count, 3);
    const Qvc_Mesh& start = *b.meshes[1];
    const Qvc_Mesh& end = *b.meshes[2];
    // The loop and the index 2 below rely on 8 tube divisions, thus 9 points at steps of 45
    // degrees.
    ASSERT_EQ(start.vertexCount(), 9);
    ASSERT_EQ(end.vertexCount(), 9);
    for (uint16_t k = 0; k < 9; ++k) {
        const Vector3 ns = start.normalAt(k), ne = end.normalAt(k);
        EXPECT_NEAR(ns.y, -1.0f, 1e-5f); // the start plane y = 0 faces -y
        EXPECT_NEAR(ne.x, 1.0f, 1e-5f);  // the end plane x = 0 (at 270) faces +x
        EXPECT_NEAR(start.vertexAt(k).y, 0.0f, 1e-6f);
        EXPECT_NEAR(end.vertexAt(k).x, 0.0f, 1e-6f);
    }
    // The start section runs from the tube end down to the tube start, the end one up.
    EXPECT_NEAR(start.vertexAt(2).z, -0.5f, 1e-5f); // 360 - 90 = 270: the bottom
    // The two sections run round the tube in opposite directions because they face opposite ways
    // along the revolution; with the same direction one of them would be wound inwards.
    EXPECT_NEAR(end.vertexAt(2).z, 0.5f, 1e-5f);    // 90: the top
}

TEST(RingMeshes, PlacementSizesTurnsThenMovesAndNormalsFollowTheSize) {
    auto ring = unitRing();
    // Three unequal steps make the order visible: (0.375, 0, 0.5) is sized to (0.75, 0, 4), turned
    // to (0, 0.75, 4) and moved to (10, 20.75, 34). Moving before turning would give a different
    // point.
    ring->placement.setLocation(10, 20, 30);
    ring->placement.setRotation(0, 0, 90);
    ring->placement.setSize(2, 2, 8);
    Built b;
    ring->rebuildMeshes(b.count, b.meshes);
    ASSERT_EQ(b.count, 1);
    const Qvc_Mesh& side = *b.meshes[0];
    // Row 2 (90 degrees, the top) at column 0 (φ = 0): (0.375, 0, 0.5) in the unit space.
    const Vector3 expected = ring->placement.transformPoint({0.375f, 0.0f, 0.5f});
    // A row holds 17 vertices and the rows are 45 degrees apart, so row 2 starts at index 34.
    const Vector3 top = side.vertexAt(2 * 17);
    EXPECT_NEAR(top.x, expected.x, 1e-4f);
    EXPECT_NEAR(top.y, expected.y, 1e-4f);
    EXPECT_NEAR(top.z, expected.z, 1e-4f);
    // The same point again in plain numbers, so the check does not rest on transformPoint alone.
    EXPECT_NEAR(top.x, 10.0f, 1e-4f);
    EXPECT_NEAR(top.y, 20.75f, 1e-4f);
    EXPECT_NEAR(top.z, 34.0f, 1e-4f);
    // Row 1 (45 degrees) at column 0: (-cos 45, 0, 0.25 sin 45) divided by (2, 2, 8).
    const Vector3 n = side.normalAt(17);
    // Normals are divided by the size where points are multiplied, or they would no longer stand
    // upright on a stretched surface. Here (-0.354, 0.0221) has unit length as about (-0.998,
    // 0.062); multiplying would tilt it to (-0.707, 0.707).
    const double nx = -std::cos(kPiTest / 4) / 2, nz = 0.25 * std::sin(kPiTest / 4) / 8;
    const double length = std::hypot(nx, nz);
    EXPECT_NEAR(n.x, 0.0f, 1e-5f);
    EXPECT_NEAR(n.y, nx / length, 1e-5f); // turned a quarter about z: x becomes y
    EXPECT_NEAR(n.z, nz / length, 1e-5f);
}

TEST(RingMeshes, TransparentTextureLeavesTheRingTwoSided) {
    for (const RingCase& c : ringCases()) {
        SCOPED_TRACE(c.name);
        auto ring = makeRing(c);
        // Set before the build, which decides oneSided. The closed rows matter here: without the
        // transparent texture they would end with 1.
        ring->transparentTexture = 1;
        Built b;
        ring->rebuildMeshes(b.count, b.meshes);
        EXPECT_EQ(ring->oneSided, 0);
    }
}

TEST(RingMeshes, OutOfMemoryHandsBackNothingOrEverything) {
    const RingCase& c = ringCases()[4]; // four meshes
    // The helper is given a way to make the ring, not a finished one. The row with both cuts has
    // the most meshes, which leaves the most places for an allocation to fail with some meshes
    // already made.
    expectWholeOrNothingWhenMemoryRunsOut([&] { return makeRing(c); }, 4, 8);
}

// ---- Outlines -----------------------------------------------------------------------------

TEST(RingOutlines, RowsSectionsAndCutLines) {
    for (const RingCase& c : ringCases()) {
        SCOPED_TRACE(c.name);
        auto ring = makeRing(c); // sectType as given: outlines do not clear it
        BuiltOutlines o;
        ring->rebuildOutlines(o.count, o.outlines);
        ASSERT_EQ(o.count, 1);
        const auto* outline = dynamic_cast<const Qvc_StripOutline*>(o.outlines[0]);
        ASSERT_NE(outline, nullptr);
        const int32_t m = c.m, n = c.n;
        const bool cutLines = c.sectType == 1;
        // First come m + 1 strips round the axis, then n + 1 round the tube, then n + 1 cut lines
        // if sectType is 1, even for a full ring. At 8 by 16 that is 9 + 17 = 26 strips, or 43
        // with cut lines, and 306 or 340 points.
        ASSERT_EQ(outline->stripCount(), (m + 1) + (n + 1) + (cutLines ? n + 1 : 0));
        EXPECT_EQ(outline->pointCount(), 2 * (m + 1) * (n + 1) + (cutLines ? 2 * (n + 1) : 0));
        EXPECT_EQ(outline->capacity(), outline->pointCount());
        // strip runs on through the three loops below, so each one starts where the last group
        // ended. After the first loop, first is the index of the first cross-section's first
        // point.
        int32_t strip = 0, first = 0;
        for (; strip <= m; ++strip) {
            EXPECT_EQ(outline->stripLength(strip), n + 1);
            first += n + 1;
        }
        // The first cross-section lies at the last column.
        const float phiEnd = float(ring->revolutionEnd * kPiTest / 180);
        const Vector3 q = outline->pointAt(first);
        // The expected angle goes through sine and cosine too, so both sides fall in atan2's
        // range: an end of 315 degrees is compared as -45.
        EXPECT_NEAR(std::atan2(q.y, q.x), std::atan2(std::sin(phiEnd), std::cos(phiEnd)), 1e-4);
        for (; strip <= m + n + 1; ++strip) {
            EXPECT_EQ(outline->stripLength(strip), m + 1);
        }
        for (; strip < outline->stripCount(); ++strip) {
            // A cut line joins the tube's two ends at one revolution step, hence two points.
            EXPECT_EQ(outline->stripLength(strip), 2);
        }
        EXPECT_EQ(ring->sectType, c.sectType);
    }
}

TEST(RingOutlines, CutLinesOfAFullTubeHaveNoLength) {
    auto ring = unitRing();
    ring->setRevolutionRange(0, 180);
    ring->sectType = 1;
    BuiltOutlines o;
    ring->rebuildOutlines(o.count, o.outlines);
    ASSERT_EQ(o.count, 1);
    const Qvc_PointList& outline = *o.outlines[0];
    // The cut lines come last in the outline: 17 of them, for 16 revolution divisions, with two
    // points each.
    const int32_t cutStart = outline.pointCount() - 2 * 17;
    for (int32_t k = cutStart; k < outline.pointCount(); k += 2) {
        const Vector3 a = outline.pointAt(k), b = outline.pointAt(k + 1);
        // A full tube ends where it starts, so both points of a line coincide, apart from rounding
        // in the sine and cosine of 360 degrees.
        EXPECT_NEAR(vectorLength(subtractVectors(a, b)), 0.0f, 1e-5f);
    }
}

TEST(RingOutlines, OutOfMemoryHandsBackNothing) {
    QuietMessages quiet;
    for (int32_t after = 0; after < 3; ++after) {
        auto ring = unitRing();
        // Cleared in each round, so that the error left by the round before cannot satisfy the
        // check below.
        clearEngineError();
        BuiltOutlines o;
        {
            // The inner block confines the failures to the rebuild: the ring exists before it, and
            // the checks, which may allocate themselves, run after it.
            FailAllocations fail(after);
            ring->rebuildOutlines(o.count, o.outlines);
        }
        EXPECT_EQ(o.count, 0);
        EXPECT_EQ(o.outlines, nullptr);
        EXPECT_EQ(engineLastError(), kErrMemory);
    }
}

// ---- Setters ------------------------------------------------------------------------------

TEST(RingSetters, InnerRatioAndDivisionsAreLimited) {
    struct RatioCase {
        float given, stored;
    } ratios[] = {{1.0f, 0.99f}, {-0.2f, 0.0f},  {0.3f, 0.3f},
                  {0.0f, 0.0f},  {0.99f, 0.99f}, {std::numeric_limits<float>::quiet_NaN(), 0.0f},
                  {1e30f, 0.99f}};
    // Not-a-number needs its own row because comparisons with it are false, so a clamp can let it
    // through; it has to end as 0. Values beyond the range stop at 0 or 0.99.
    for (const RatioCase& c : ratios) {
        Qvc_Ring ring;
        ring.setInnerRatio(c.given);
        EXPECT_EQ(ring.innerRatio, c.stored) << c.given;
    }
    struct DivisionCase {
        int32_t index, count, tube, revolution;
    } divisions[] = {{0, 100, 40, 16}, {1, 100, 8, 80}, {1, 0, 8, 2},
                     {0, -5, 2, 16},   {0, 7, 7, 16},   {1, 80, 8, 80},
                     {0, 40, 40, 16},  {2, 5, 8, 16},   {-1, 5, 8, 16}};
    // Index 0 is limited to 2 to 40 and index 1 to 2 to 80; other indices change nothing. Both
    // counts are checked on a fresh ring, so a write to the wrong one shows.
    for (const DivisionCase& c : divisions) {
        SCOPED_TRACE(testing::Message() << c.index << ", " << c.count);
        Qvc_Ring ring;
        ring.setDivision(c.index, c.count);
        EXPECT_EQ(ring.tubeDivisions, c.tube);
        EXPECT_EQ(ring.revolutionDivisions, c.revolution);
    }
}

TEST(RingSetters, AngleRangesAreNormalised) {
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float start, end, storedStart, storedEnd;
    } cases[] = {
        {400, 10, 40, 370},   {-360, 0, 0, 0},        {0, 720, 0, 360},    {10, 10, 10, 10},
        {720, 720, 360, 720}, {-400, -500, -40, 220}, {350, 10, 350, 370}, {0, 360, 0, 360},
        {-90, 90, -90, 90},   {inf, 0, 0, 360},       {0, -inf, 0, 360},   {1080, 0, 360, 360},
    };
    // The start moves by whole turns into the range above -360 and up to 360. The end then moves
    // by whole turns until it is no less than the start and at most one turn beyond it. For -400
    // and -500 the start becomes -40, and the end passes -140, still below it, and stops at 220.
    // Equal angles stay an empty range, and an infinite angle gives 0 to 360.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " .. " << c.end);
        Qvc_Ring ring;
        ring.setTubeRange(c.start, c.end);
        EXPECT_EQ(ring.tubeStart, c.storedStart);
        EXPECT_EQ(ring.tubeEnd, c.storedEnd);
        ring.setRevolutionRange(c.start, c.end);
        EXPECT_EQ(ring.revolutionStart, c.storedStart);
        EXPECT_EQ(ring.revolutionEnd, c.storedEnd);
    }
    // Huge angles end at once, inside the range.
    Qvc_Ring ring;
    // At 1e30 neighbouring floats lie much further apart than 360, so taking off one turn at a
    // time would leave the value unchanged and loop for ever. Only the limits are checked, since
    // no exact angle survives at that scale.
    ring.setTubeRange(1e30f, -1e30f);
    EXPECT_GT(ring.tubeStart, -360.0f);
    EXPECT_LE(ring.tubeStart, 360.0f);
    EXPECT_GE(ring.tubeEnd, ring.tubeStart);
    EXPECT_LE(ring.tubeEnd - ring.tubeStart, 360.0f);
}

// ---- Scene file ---------------------------------------------------------------------------

TEST(RingFile, PlainRecordIsNinetyTwoBytesWithTheFactorFoldedIn) {
    qvtest::TempDir dir;
    const std::string path = dir.file("ring8.qzm");
    auto ring = makeRing(ringCases()[4]);
    ring->placement.setLocation(1, 0, 0);
    // The plain form has no place for the factor, so the location 1 is written as 2 and the sizes
    // 1 as 2; the loaded ring then has factor 1 and the same extent.
    ring->unitFactor = 2.0f;
    save(*ring, path, false);
    const std::string expected =
        leFloats({2, 0, 0, 0, 0, 0, 2, 2, 2}) + kSpares + kSpares + ringFields(*ring);
    // Nine floats of placement and four spare words make 52 bytes, and the ring's fields add 40.
    EXPECT_EQ(expected.size(), 92u);
    EXPECT_EQ(readBytes(path), expected);
    // Spells out the first fields by value, for the comparison above relies on ringFields for
    // their order.
    EXPECT_EQ(ringFields(*ring).substr(0, 12),
              leFloats({0.3f}) + le32(6) + le32(12)); // ratio and divisions first

    Qvc_Ring back;
    EXPECT_EQ(load(back, path, false), 0);
    expectSameParameters(*ring, back);
    EXPECT_EQ(back.placement.location.x, 2.0f);
    EXPECT_EQ(back.unitFactor, 1.0f);
}

TEST(RingFile, FramedRecordKeepsThePlacementAndTheFactor) {
    qvtest::TempDir dir;
    const std::string path = dir.file("ring10.qzm");
    auto ring = makeRing(ringCases()[2]);
    ring->placement.setLocation(1, 0, 0);
    ring->unitFactor = 2.0f;
    save(*ring, path, true);
    // Unlike the plain form, the placement is written unscaled, with location 1 and sizes 1, and
    // the factor 2 is stored on its own.
    const std::string offset = leFloats({1, 0, 0, 0, 0, 0, 1, 1, 1}) + kSpares;
    const std::string expected = framedRecord(offset, 2.0f, ringFields(*ring));
    EXPECT_EQ(expected.size(), 216u);
    EXPECT_EQ(readBytes(path), expected);

    Qvc_Ring back;
    EXPECT_EQ(load(back, path, true), 0);
    expectSameParameters(*ring, back);
    EXPECT_EQ(back.placement.location.x, 1.0f);
    EXPECT_EQ(back.unitFactor, 2.0f);
}

TEST(RingFile, EveryCaseRoundTripsInBothForms) {
    qvtest::TempDir dir;
    for (bool framed : {false, true})
        for (const RingCase& c : ringCases()) {
            SCOPED_TRACE(testing::Message() << c.name << (framed ? " framed" : " plain"));
            const std::string path = dir.file("ring.qzm");
            auto ring = makeRing(c);
            save(*ring, path, framed);
            // The size does not depend on the parameters, because the record holds the counts and
            // angles and no mesh data.
            EXPECT_EQ(qvtest::readFile(path).size(), framed ? 216u : 92u);
            Qvc_Ring back;
            ASSERT_EQ(load(back, path, framed), 0);
            // Has to come before the rebuild below: building the full ring given sectType 1 clears
            // that field in the original, and the two would no longer agree.
            expectSameParameters(*ring, back);
            // The loaded ring builds the same meshes.
            Built a, b;
            ring->rebuildMeshes(a.count, a.meshes);
            back.placement = ring->placement;
            back.rebuildMeshes(b.count, b.meshes);
            ASSERT_EQ(a.count, b.count);
            for (uint16_t i = 0; i < a.count; ++i) {
                EXPECT_EQ(a.meshes[i]->vertexCount(), b.meshes[i]->vertexCount());
            }
        }
}

TEST(RingFile, CountsOutsideTheSettersLimitsAreLimitedOnLoad) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        float ratio;
        int32_t tube, revolution;
        float angles[4];
        float storedRatio;
        int32_t storedTube, storedRevolution;
        float storedAngles[4];
    } cases[] = {
        {"divisions 0", 0.5f, 0, 0, {0, 360, 0, 360}, 0.5f, 2, 2, {0, 360, 0, 360}},
        {"divisions 100000",
         0.5f,
         100000,
         100000,
         {0, 360, 0, 360},
         0.5f,
         40,
         80,
         {0, 360, 0, 360}},
        {"negative divisions", 0.5f, -3, INT32_MIN, {0, 360, 0, 360}, 0.5f, 2, 2, {0, 360, 0, 360}},
        {"ratio beyond 1", 7.0f, 8, 16, {0, 360, 0, 360}, 0.99f, 8, 16, {0, 360, 0, 360}},
        {"ratio not a number", nan, 8, 16, {0, 360, 0, 360}, 0.0f, 8, 16, {0, 360, 0, 360}},
        {"angles outside", 0.5f, 8, 16, {400, 10, -400, -500}, 0.5f, 8, 16, {40, 370, -40, 220}},
        {"angles not numbers", 0.5f, 8, 16, {nan, 10, 0, nan}, 0.5f, 8, 16, {0, 360, 0, 360}},
    };
    qvtest::TempDir dir;
    for (bool framed : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << (framed ? " framed" : " plain"));
            const std::string path = dir.file("bad.qzm");
            auto ring = unitRing();
            // Fields set directly, as only a damaged or hand-made file would hold them.
            ring->innerRatio = c.ratio;
            ring->tubeDivisions = c.tube;
            ring->revolutionDivisions = c.revolution;
            ring->tubeStart = c.angles[0];
            ring->tubeEnd = c.angles[1];
            ring->revolutionStart = c.angles[2];
            ring->revolutionEnd = c.angles[3];
            save(*ring, path, framed);
            // A new ring for each record, so that the values compared below come from this load or
            // from the constructor.
            Qvc_Ring back;
            ASSERT_EQ(load(back, path, framed), 0);
            EXPECT_EQ(back.innerRatio, c.storedRatio);
            EXPECT_EQ(back.tubeDivisions, c.storedTube);
            EXPECT_EQ(back.revolutionDivisions, c.storedRevolution);
            // The angles follow the same rules as in the setters: 400 and 10 become 40 and 370,
            // and a range with either end not a number becomes 0 to 360.
            EXPECT_EQ(back.tubeStart, c.storedAngles[0]);
            EXPECT_EQ(back.tubeEnd, c.storedAngles[1]);
            EXPECT_EQ(back.revolutionStart, c.storedAngles[2]);
            EXPECT_EQ(back.revolutionEnd, c.storedAngles[3]);
            // And it builds a mesh within 16-bit counts.
            Built b;
            back.rebuildMeshes(b.count, b.meshes);
            ASSERT_EQ(b.count, 1);
            // At the limits of 40 and 80 this is 41 * 81 = 3321 vertices, whereas 100000 divisions
            // each way would go far beyond 16 bits. sectType is left at 0, so the side is the only
            // mesh.
            EXPECT_EQ(b.meshes[0]->vertexCount(), (c.storedTube + 1) * (c.storedRevolution + 1));
        }
}

TEST(RingFile, ATruncatedRecordReportsTheReadErrorAndKeepsTheParameters) {
    QuietMessages quiet;
    qvtest::TempDir dir;
    const std::string path = dir.file("short.qzm");
    // This row differs from the defaults in all eight ring parameters, so even one field taken
    // over from a short record would be noticed.
    auto ring = makeRing(ringCases()[4]);
    save(*ring, path, false);
    std::vector<uint8_t> bytes = qvtest::readFile(path);
    // The ring's fields start at byte 52. Keeping 56 bytes ends the record after the ratio, 70
    // ends it in the middle of tubeEnd, and 88 leaves out only the last spare word. In that last
    // case all the parameters could be read, yet the ring must still keep its own.
    for (size_t keep : {size_t(56), size_t(70), bytes.size() - 4}) {
        SCOPED_TRACE(keep);
        qvtest::writeFile(path, std::vector<uint8_t>(bytes.begin(), bytes.begin() + keep));
        Qvc_Ring back;
        clearEngineError();
        EXPECT_EQ(load(back, path, false), kErrRead);
        EXPECT_EQ(engineLastError(), kErrRead);
        expectSameParameters(back, Qvc_Ring());
    }
}

// ---- Render files -------------------------------------------------------------------------

TEST(RingRender, OneMeshRecordPerMeshInBothRenderFiles) {
    qvtest::TempDir dir;
    Qvc_ShapeDef::resetLastNormals();
    // This row yields the side, the band and both sections, so the files hold records of indexed
    // meshes as well as strips.
    auto ring = makeRing(ringCases()[4]);
    ring->unitFactor = 2.0f;
    Built b;
    {
        // The meshes are built here with the factor applied to the placement, to supply the counts
        // from which the sizes of both files are worked out.
        Qvc_Offset scaled = ring->scaledPlacement();
        ring->buildMeshes(b.count, b.meshes, scaled);
    }
    ASSERT_EQ(b.count, 4);
    const std::string text = dir.file("ring.qza"), binary = dir.file("ring.qzb");
    primtest::renderText(*ring, text, 2, -1, 0);
    primtest::renderBinary(*ring, binary, 2, -1, 0);
    // Each record: "M 3 0 0", the vertex count, the vertices, the triangle count, the
    // triangles; in the binary file 21 bytes of header and counts, 24 a vertex, 12 a triangle.
    std::string expectedHead;
    size_t lines = 0, binaryBytes = 0;
    for (uint16_t i = 0; i < b.count; ++i) {
        const Qvc_Mesh& mesh = *b.meshes[i];
        const int32_t triangles = primtest::triangleCount(mesh);
        // The 3 stands for the header line and the two count lines; after them each vertex and
        // each triangle takes one line.
        lines += 3 + mesh.vertexCount() + triangles;
        binaryBytes += 21 + 24 * size_t(mesh.vertexCount()) + 12 * size_t(triangles);
        if (i == 0)
            expectedHead = "M 3 0 0\r\n" + std::to_string(mesh.vertexCount()) + "\r\n";
    }
    const std::string written = qvtest::readText(text);
    // Only the first record's opening is compared as text; for this ring the side has 7 * 13 = 91
    // vertices, so the second line is 91. The later records are covered by the totals of lines and
    // bytes.
    EXPECT_TRUE(written.starts_with(expectedHead)) << written.substr(0, 40);
    size_t count = 0;
    for (char ch : written)
        count += ch == '\n';
    EXPECT_EQ(count, lines);
    EXPECT_EQ(qvtest::readFile(binary).size(), binaryBytes);
}
