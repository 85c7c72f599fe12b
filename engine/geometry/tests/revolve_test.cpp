// The solid of revolution: its side and triangulated sections for open and closed profiles
// (names, vertex sharing, face counts, closed solids wound outwards with outward normals,
// smoothing and smooth flags), its outline, the one-sided flag and the VRML kind, the setters'
// limits, the scene-file record in both forms with its exact bytes, profiles with repeated
// points and their flags, profiles of 5,000 points, and records whose counts no setter gives.
#include "geometry/revolve.h"

#include "base/blockstream.h"
#include "base/renderstream.h"
#include "base/table.h"
#include "geometry/indexedmesh.h"
#include "geometry/outline.h"
#include "geometry/polygon.h"
#include "model/drawinfo.h"
#include "model/engine.h"
#include "text/cp932.h"

#include "primitivetest_support.h"
#include "qvtest.h"

#include <gtest/gtest.h>

#include <bit>
#include <chrono>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <map>
#include <memory>
#include <set>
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

// Expected angles, normals and volumes are worked out in double from this constant. The
// comparisons allow errors of about 1e-7 and more, far above what its cut-off digits add.
constexpr double kPiTest = 3.14159265358979;

// ---- Bytes of the scene file -----------------------------------------------------------------

const std::string kSpares = le32(-1) + le32(-1);

// Builds the solid's own fields from its getters: 16 bytes up to the count, 8 a point, 4 a flag
// and 20 at the end, so 36 + 12 a point. Besides giving the expected file bytes, it serves as a
// snapshot: tests compare the strings before and after a load to see that no field changed.
std::string revolveFields(const Qvc_Revolve& r) {
    std::string bytes =
        le32(r.segments) + leFloats({r.startAngle, r.endAngle}) + le32(r.pointCount());
    for (int32_t i = 0; i < r.pointCount(); ++i)
        bytes += leFloats({r.points()[i].x, r.points()[i].y});
    // The flags follow as a block behind all the points; they are not interleaved with them.
    for (int32_t i = 0; i < r.pointCount(); ++i)
        bytes += le32(r.flags()[i]);
    // sectType is written twice. The loader goes by the second word, which
    // TheSecondSectTypeWordIsTheOneThatCounts pins down.
    return bytes + le32(r.smoothing) + le32(r.sectType) + le32(r.sectType) + kSpares;
}

// Where the solid's fields begin in each form (behind the shared record, and in the framed
// form behind the solid's own begin marker), and the size of the whole record.
constexpr size_t kPlainShared = 52, kFramedShared = 8 + 160;
// The framed form has 8 further bytes behind the solid's fields. A two-point solid takes 52 + 36 +
// 24 = 112 bytes plain and 168 + 8 + 36 + 24 = 236 framed.
size_t recordSize(bool framed, size_t points) {
    return (framed ? kFramedShared + 8 : kPlainShared) + 36 + 12 * points;
}

using Profile = std::vector<ProfilePoint>;

// Points are (radius, height). The order matters: running down the outside makes the side's
// normals point away from the axis. Neither point touches the axis and the ends differ, so the
// tube is an open profile.
const Profile kTube = {{0.5f, 0.5f}, {0.5f, -0.5f}};
// Top, out and down the outside, back in along the bottom, up the axis: faces wound outwards.
const Profile kConeClosed = {{0, 0.5f}, {0.5f, -0.5f}, {0, -0.5f}, {0, 0.5f}};
// The closed cone without its last step up the axis. That step sweeps no area, so with sections
// both cones enclose the same volume, but the solid reports itself one-sided just for the closed
// one.
const Profile kConeOpen = {{0, 0.5f}, {0.5f, -0.5f}, {0, -0.5f}};
// Half the cross-section of a cylinder of radius 0.5 and height 1. Five stored points give four
// segments, the last of them on the axis, where its faces have no area but still count as faces.
const Profile kSquareClosed = {{0, 0.5f}, {0.5f, 0.5f}, {0.5f, -0.5f}, {0, -0.5f}, {0, 0.5f}};

// From the top of the axis round the outside to the bottom, `count` points.
Profile halfCircle(int32_t count) {
    // count must be at least 2: the step divides by count - 1, and the pinning of both ends needs
    // elements to exist.
    Profile p;
    for (int32_t i = 0; i < count; ++i) {
        const double t = kPiTest * i / (count - 1);
        p.push_back({float(0.5 * std::sin(t)), float(0.5 * std::cos(t))});
    }
    // The sine of the rounded pi is a tiny number, not 0, so the last point would stand just off
    // the axis. Both ends are pinned to exactly 0 to let the faces there close on the axis.
    p.front().x = 0.0f;
    p.back().x = 0.0f;
    return p;
}

// Angles, profile and segments go through the setters, so their limits apply as they would to a
// caller; smoothing and sectType are plain fields. Size 1 keeps mesh coordinates equal to the
// scaled profile. Empty flags are passed as null, which the setter takes as all corners.
std::unique_ptr<Qvc_Revolve> makeRevolve(const Profile& points, const std::vector<int32_t>& flags,
                                         int32_t segments, float start, float end,
                                         int32_t smoothing, int32_t sectType) {
    auto r = std::make_unique<Qvc_Revolve>();
    r->placement.setSize(1, 1, 1);
    r->setAngleRange(start, end);
    r->smoothing = smoothing;
    r->sectType = sectType;
    // A non-fatal check, because gtest's fatal assertions return without a value and cannot stand
    // in a function that returns one.
    EXPECT_EQ(r->setProfile(int32_t(points.size()), points.data(),
                            flags.empty() ? nullptr : flags.data()),
              0);
    // Set after the profile, since the limit depends on the number of points: a hundred points
    // allow 40 segments, two allow 80.
    r->setSegments(segments);
    return r;
}

// No two vertices of a mesh are equal in position and normal: the mesh shares them.
int32_t repeatedVertices(const Qvc_Mesh& mesh) {
    // Each vertex becomes a key of six floats compared exactly. Vertices that share a position but
    // differ in normal, as at a hard corner, count as different, and so do those that differ by
    // rounding.
    std::set<std::vector<float>> seen;
    int32_t repeated = 0;
    for (uint16_t k = 0; k < mesh.vertexCount(); ++k) {
        const Vector3 p = mesh.vertexAt(k), n = mesh.normalAt(k);
        std::vector<float> key = {p.x, p.y, p.z, n.x, n.y, n.z};
        for (float& v : key)
            v += 0.0f; // -0 and 0 are one value
        repeated += seen.insert(key).second ? 0 : 1;
    }
    return repeated;
}

// The polygonal volume of a wedge of `segments` faces of a prism with the given radius and
// height, and of a cone on it.
double wedgeVolume(double radius, double height, int32_t segments, double sweepDegrees) {
    // Adds up the flat triangles under the faces rather than the true sector. For radius 0.5,
    // height 1 and 4 segments over 90 degrees: 0.125 * sin(22.5°) * 4 = 0.1913, where the round
    // wedge has 0.1963. Callers divide by 3 for a cone, giving 0.0638.
    return 0.5 * radius * radius * segments * std::sin(sweepDegrees / segments * kPiTest / 180) *
           height;
}

// One row of the table: the fields up to sectType are the input handed to makeRevolve, the rest is
// what the build must give.
struct RevolveCase {
    const char* name;
    Profile points;
    std::vector<int32_t> flags;
    int32_t segments;
    float start, end;
    int32_t smoothing, sectType;
    // Whether the two section meshes are expected, so three meshes instead of one. It is not the
    // same as sectType: a full turn has no cut planes and builds none even with sectType 1.
    bool sections;
    // The flag's value after rebuildMeshes. The rows expect 1 just where the profile returns to
    // its first point and the sections are built.
    int32_t oneSided;
    bool closedSolid;
    // Triangles in each of the two sections: the distinct profile points less two, so 1 for a
    // cone, 2 for the square and 49 for 51 points of a half circle.
    int32_t sectionTriangles;
    double volume; // 0: not checked
    // Relative to the volume. Rows using wedgeVolume know the polygonal volume and can ask for
    // 1e-5; the half circles are measured against the true sphere, 4/3 * pi * 0.125 = 0.5236, so
    // 0.005 and 0.02 must take up what the flat faces cut off.
    double tolerance;
};

// Other tests pick rows by index: 7 is the square's quarter turn with sections, 9 the same with
// all flags smooth. A row inserted before these shifts them, so add new ones at the end or adjust
// the indices.
const std::vector<RevolveCase>& revolveCases() {
    static const std::vector<RevolveCase> cases = {
        {"default open tube", kTube, {}, 16, 0, 360, 1, 0, false, 0, false, 0, 0, 0},
        {"half turn of the tube", kTube, {}, 16, 0, 180, 1, 1, false, 0, false, 0, 0, 0},
        {"closed cone, quarter turn, sections",
         kConeClosed,
         {},
         4,
         0,
         90,
         1,
         1,
         true,
         1,
         true,
         1,
         wedgeVolume(0.5, 1, 4, 90) / 3,
         1e-5},
        {"open cone, quarter turn, sections",
         kConeOpen,
         {},
         4,
         0,
         90,
         1,
         1,
         true,
         0,
         true,
         1,
         wedgeVolume(0.5, 1, 4, 90) / 3,
         1e-5},
        {"closed cone, quarter turn, open",
         kConeClosed,
         {},
         4,
         0,
         90,
         1,
         0,
         false,
         0,
         false,
         0,
         0,
         0},
        {"closed square, full turn",
         kSquareClosed,
         {},
         16,
         0,
         360,
         1,
         0,
         false,
         0,
         true,
         0,
         wedgeVolume(0.5, 1, 16, 360),
         1e-5},
        {"closed square, full turn, sectType ignored",
         kSquareClosed,
         {},
         16,
         0,
         360,
         1,
         1,
         false,
         0,
         true,
         0,
         wedgeVolume(0.5, 1, 16, 360),
         1e-5},
        {"closed square, quarter turn, sections",
         kSquareClosed,
         {},
         16,
         0,
         90,
         1,
         1,
         true,
         1,
         true,
         2,
         wedgeVolume(0.5, 1, 16, 90),
         1e-5},
        {"closed square, faceted",
         kSquareClosed,
         {},
         16,
         -45,
         45,
         0,
         1,
         true,
         1,
         true,
         2,
         wedgeVolume(0.5, 1, 16, 90),
         1e-5},
        {"closed square, smooth corners",
         kSquareClosed,
         {1, 1, 1, 1, 1},
         16,
         0,
         90,
         1,
         1,
         true,
         1,
         true,
         2,
         wedgeVolume(0.5, 1, 16, 90),
         1e-5},
        {"half circle, largest segments", halfCircle(51), std::vector<int32_t>(51, 1), 80, 0, 270,
         1, 1, true, 0, true, 49, 0.75 * 4.0 / 3.0 * kPiTest * 0.125, 0.005},
        {"half circle, full turn", halfCircle(20), std::vector<int32_t>(20, 1), 32, 0, 360, 1, 0,
         false, 0, true, 0, 4.0 / 3.0 * kPiTest * 0.125, 0.02},
    };
    return cases;
}

std::unique_ptr<Qvc_Revolve> makeRevolve(const RevolveCase& c) {
    return makeRevolve(c.points, c.flags, c.segments, c.start, c.end, c.smoothing, c.sectType);
}

} // namespace

// ---- A new solid of revolution --------------------------------------------------------------

TEST(RevolveNew, AnOpenTubeOfSixteenQuadrilaterals) {
    // The new solid's size is compared with the shared draw settings below, so they are put back
    // to their defaults before the constructor runs.
    drawInfo().setDefaults();
    Qvc_Revolve r;
    EXPECT_EQ(r.getType(), kShapeRevolve);
    EXPECT_EQ(r.segments, 16);
    EXPECT_EQ(r.startAngle, 0.0f);
    EXPECT_EQ(r.endAngle, 360.0f);
    EXPECT_EQ(r.smoothing, 1);
    EXPECT_EQ(r.sectType, 0);
    ASSERT_EQ(r.pointCount(), 2);
    EXPECT_EQ(r.points()[0].x, 0.5f);
    EXPECT_EQ(r.points()[0].y, 0.5f);
    EXPECT_EQ(r.points()[1].x, 0.5f);
    EXPECT_EQ(r.points()[1].y, -0.5f);
    EXPECT_EQ(r.flags()[0], 0);
    EXPECT_EQ(r.flags()[1], 0);
    EXPECT_FALSE(r.isClosed());
    EXPECT_EQ(r.getVRMLKind(), 1);
    EXPECT_EQ(r.placement.size.z, drawInfo().baseSize);

    r.placement.setSize(1, 1, 1);
    Built b;
    r.rebuildMeshes(b.count, b.meshes);
    ASSERT_EQ(b.count, 1);
    const Qvc_Mesh& side = *b.meshes[0];
    EXPECT_EQ(std::string(side.name()), qvtext::sj("側面"));
    EXPECT_EQ(facesOf(side).size(), 16u);
    // Two vertices a column, shared by the faces either side; column 16 (360) is its own.
    EXPECT_EQ(side.vertexCount(), 34);
    EXPECT_EQ(r.oneSided, 0);
    // At radius 0.5 a unit normal pointing straight out has a dot product of 0.5 with the
    // position. An inward normal would give -0.5, and a tilted one less than 0.5.
    for (uint16_t k = 0; k < side.vertexCount(); ++k) {
        const Vector3 p = side.vertexAt(k), n = side.normalAt(k);
        EXPECT_NEAR(std::hypot(p.x, p.y), 0.5f, 1e-6f);
        EXPECT_NEAR(n.x * p.x + n.y * p.y, 0.5f, 1e-5f); // outwards, horizontally
        EXPECT_NEAR(n.z, 0.0f, 1e-6f);
    }

    BuiltOutlines o;
    r.rebuildOutlines(o.count, o.outlines);
    ASSERT_EQ(o.count, 1);
    EXPECT_EQ(o.outlines[0]->stripCount(), 2 + 16); // 2 parallels, 16 meridians
    // Each parallel has 17 points because it ends with its start point again, and each meridian
    // has the profile's two: 34 + 32 = 66.
    EXPECT_EQ(o.outlines[0]->pointCount(), 2 * 17 + 16 * 2);
}

TEST(RevolveNew, CloneCopiesTheProfileAndCopyFromLeavesIt) {
    // Row 9 has five points, all flagged smooth, so neither of its arrays could be mistaken for
    // the two corner points of a new solid. The 5 in the memory comparisons below is this row's
    // point count.
    auto r = makeRevolve(revolveCases()[9]);
    r->placement.setLocation(4, 5, 6);
    r->unitFactor = 0.5f;
    std::unique_ptr<Qvc_ShapeDef> copy(r->clone());
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->getType(), kShapeRevolve);
    const auto& c = static_cast<const Qvc_Revolve&>(*copy);
    EXPECT_EQ(c.segments, r->segments);
    EXPECT_EQ(c.startAngle, r->startAngle);
    EXPECT_EQ(c.endAngle, r->endAngle);
    EXPECT_EQ(c.smoothing, r->smoothing);
    EXPECT_EQ(c.sectType, r->sectType);
    ASSERT_EQ(c.pointCount(), r->pointCount());
    EXPECT_NE(c.points(), r->points()); // arrays of its own
    EXPECT_NE(c.flags(), r->flags());
    EXPECT_EQ(std::memcmp(c.points(), r->points(), sizeof(ProfilePoint) * 5), 0);
    EXPECT_EQ(std::memcmp(c.flags(), r->flags(), sizeof(int32_t) * 5), 0);
    EXPECT_EQ(c.placement.location.y, 5.0f);
    EXPECT_EQ(c.unitFactor, 0.5f);

    // copyFrom takes over the shared part, such as the placement, but not the profile: the target
    // keeps its own two points.
    Qvc_Revolve other;
    other.copyFrom(*r);
    EXPECT_EQ(other.pointCount(), 2);
    EXPECT_EQ(other.placement.location.x, 4.0f);

    std::unique_ptr<Qvc_Polygon> polygon(r->newPolygon());
    ASSERT_NE(polygon, nullptr);
    EXPECT_EQ(polygon->vertexCount, 0);
}

// ---- Meshes -------------------------------------------------------------------------------

TEST(RevolveMeshes, NamesCountsClosednessAndNormalsForEveryProfile) {
    for (const RevolveCase& c : revolveCases()) {
        SCOPED_TRACE(c.name);
        auto r = makeRevolve(c);
        Built b;
        r->rebuildMeshes(b.count, b.meshes);
        ASSERT_EQ(b.count, c.sections ? 3 : 1);
        EXPECT_EQ(r->oneSided, c.oneSided);
        EXPECT_EQ(r->getVRMLKind(), 1);
        const char* names[3] = {"側面", "始点側断面", "終点側断面"};
        const int32_t n = int32_t(c.points.size()), s = c.segments;
        for (uint16_t i = 0; i < b.count; ++i) {
            SCOPED_TRACE(names[i]);
            const Qvc_Mesh& mesh = *b.meshes[i];
            ASSERT_NE(dynamic_cast<const Qvc_IndexedMesh*>(&mesh), nullptr);
            EXPECT_EQ(std::string(mesh.name()), qvtext::sj(names[i]));
            // The mesh must have room for exactly the vertices it holds, with no slack left from
            // an estimate made before sharing.
            EXPECT_EQ(mesh.capacity(), mesh.vertexCount());
            EXPECT_EQ(repeatedVertices(mesh), 0);
            const auto faces = facesOf(mesh);
            if (i == 0) {
                // Every pair of neighbouring points sweeps one face a segment, including pairs on
                // the axis. The closed square at 16 segments gives 4 * 16 = 64, of which 16 have
                // no area.
                EXPECT_EQ(faces.size(), size_t((n - 1) * s));
                // Four corners a face is the most possible, reached when nothing is shared;
                // smoothing and flat neighbours bring it down.
                EXPECT_LE(mesh.vertexCount(), 4 * (n - 1) * s);
                for (const auto& face : faces) {
                    EXPECT_EQ(face.size(), 4u);
                }
            } else {
                EXPECT_EQ(faces.size(), size_t(c.sectionTriangles));
                for (const auto& face : faces) {
                    EXPECT_EQ(face.size(), 3u);
                }
            }
        }
        const Solid solid = primtest::expectClosedOrOpen(b, c.closedSolid);
        // A volume of 0 in the row means there is no value to check, as for solids that are left
        // open.
        if (c.volume > 0) {
            EXPECT_NEAR(solid.volume, c.volume, c.volume * c.tolerance);
        }
    }
}

TEST(RevolveMeshes, SectionsLieInTheCutPlanesAndFaceOut) {
    auto r = makeRevolve(kSquareClosed, {}, 8, 30, 120, 1, 1);
    Built b;
    r->rebuildMeshes(b.count, b.meshes);
    ASSERT_EQ(b.count, 3);
    for (int k = 0; k < 2; ++k) {
        // The first section faces against the sweep, the second along it, so the outward normals
        // are (sin g, -cos g) and (-sin g, cos g). At 30 degrees that is (0.5, -0.866), at 120
        // degrees (-0.866, -0.5).
        const double g = (k == 0 ? 30.0 : 120.0) * kPiTest / 180;
        const double nx = k == 0 ? std::sin(g) : -std::sin(g);
        const double ny = k == 0 ? -std::cos(g) : std::cos(g);
        const Qvc_Mesh& section = *b.meshes[1 + k];
        ASSERT_GT(section.vertexCount(), 0);
        for (uint16_t v = 0; v < section.vertexCount(); ++v) {
            const Vector3 p = section.vertexAt(v), n = section.normalAt(v);
            EXPECT_NEAR(n.x, nx, 1e-5);
            EXPECT_NEAR(n.y, ny, 1e-5);
            EXPECT_NEAR(n.z, 0.0f, 1e-6f);
            EXPECT_NEAR(p.x * nx + p.y * ny, 0.0, 1e-5); // in the plane through the axis
        }
    }
}

// 200 degrees is less than a full turn, so both solids also have sections, whose normals must not
// depend on smoothing.
TEST(RevolveMeshes, SmoothingChangesOnlyTheSideNormals) {
    auto smooth = makeRevolve(kSquareClosed, {}, 12, 0, 200, 1, 1);
    auto faceted = makeRevolve(kSquareClosed, {}, 12, 0, 200, 0, 1);
    Built a, b;
    smooth->rebuildMeshes(a.count, a.meshes);
    faceted->rebuildMeshes(b.count, b.meshes);
    ASSERT_EQ(a.count, 3);
    ASSERT_EQ(b.count, 3);
    const auto facesA = facesOf(*a.meshes[0]), facesB = facesOf(*b.meshes[0]);
    ASSERT_EQ(facesA.size(), facesB.size());
    int32_t differentNormals = 0;
    // Vertices are reached through the faces, corner by corner. Comparing them by index would
    // fail, because the two meshes share vertices differently and so number them differently.
    for (size_t f = 0; f < facesA.size(); ++f)
        for (size_t k = 0; k < 4; ++k) {
            const Vector3 pa = a.meshes[0]->vertexAt(facesA[f][k]);
            const Vector3 pb = b.meshes[0]->vertexAt(facesB[f][k]);
            EXPECT_TRUE(vectorsEqual(pa, pb));
            const Vector3 na = a.meshes[0]->normalAt(facesA[f][k]);
            const Vector3 nb = b.meshes[0]->normalAt(facesB[f][k]);
            differentNormals += vectorsEqual(na, nb) ? 0 : 1;
            // Faceted: one normal a face, along its middle angle.
            EXPECT_TRUE(vectorsEqual(nb, b.meshes[0]->normalAt(facesB[f][0])) ||
                        vectorsEqual(nb, b.meshes[0]->normalAt(facesB[f][1])));
        }
    // Without a real difference somewhere the test would also pass if smoothing were ignored.
    EXPECT_GT(differentNormals, 0);
    for (int k = 1; k < 3; ++k) {
        ASSERT_EQ(a.meshes[k]->vertexCount(), b.meshes[k]->vertexCount());
        for (uint16_t v = 0; v < a.meshes[k]->vertexCount(); ++v) {
            EXPECT_TRUE(vectorsEqual(a.meshes[k]->normalAt(v), b.meshes[k]->normalAt(v)));
        }
    }
}

TEST(RevolveMeshes, SmoothFlagsAverageTheNormalsAcrossAPoint) {
    // The outside corner (0.5, 0.5) smooth: up and out meet at 45 degrees.
    auto r = makeRevolve(kSquareClosed, {0, 1, 0, 0, 0}, 8, 0, 360, 1, 0);
    Built b;
    r->rebuildMeshes(b.count, b.meshes);
    ASSERT_EQ(b.count, 1);
    const Qvc_Mesh& side = *b.meshes[0];
    int32_t atCorner = 0;
    for (uint16_t k = 0; k < side.vertexCount(); ++k) {
        const Vector3 p = side.vertexAt(k), n = side.normalAt(k);
        // Keeps the rim of the top: height 0.5 and well away from the axis, where the other end of
        // the top segment lies at the same height.
        if (std::fabs(p.z - 0.5f) > 1e-6f || std::hypot(p.x, p.y) < 0.4f)
            continue;
        ++atCorner;
        // The top points up and the side points out, so the mean direction has equal parts of
        // both, 0.7071 each. The next check divides by the radius 0.5 to get the outward part of
        // the normal alone.
        EXPECT_NEAR(n.z, std::sqrt(0.5), 1e-5);
        EXPECT_NEAR((n.x * p.x + n.y * p.y) / 0.5, std::sqrt(0.5), 1e-5);
    }
    // Eight segments have nine columns, as the one at 360 degrees is stored apart from the one at
    // 0. A hard corner would need two vertices a column, 18 in all.
    EXPECT_EQ(atCorner, 9); // one shared vertex a column
}

TEST(RevolveMeshes, SmoothingAcrossTheSeamOfAClosedProfileTakesTheShortWayRound) {
    // The first point (0, 0.5) smooth on a closed profile: the axis segment (pointing in, at
    // -180) and the top segment (pointing up, at 90) meet there. Their directions straddle
    // ±180, and a plain mean of the angles would point the normal down into the solid.
    auto r = makeRevolve(kSquareClosed, {1, 0, 0, 0, 0}, 8, 0, 360, 1, 0);
    // The plain mean is (-180 + 90) / 2 = -45 degrees, a height part of -0.7071. Taking -180 as
    // 180 first gives 135 degrees and +0.7071, which the loop expects.
    Built b;
    r->rebuildMeshes(b.count, b.meshes);
    ASSERT_EQ(b.count, 1);
    const Qvc_Mesh& side = *b.meshes[0];
    int32_t atSeam = 0;
    for (uint16_t k = 0; k < side.vertexCount(); ++k) {
        const Vector3 p = side.vertexAt(k), n = side.normalAt(k);
        if (std::fabs(p.z - 0.5f) > 1e-6f || std::hypot(p.x, p.y) > 1e-6f)
            continue;
        ++atSeam;
        EXPECT_NEAR(n.z, std::sqrt(0.5), 1e-5); // up, and towards the axis
        // On the axis the position gives no outward direction to measure against, so just the
        // length of the horizontal part is checked.
        EXPECT_NEAR(std::hypot(n.x, n.y), std::sqrt(0.5), 1e-5);
    }
    // The top's start and the axis's end take the same mean: one vertex a column.
    EXPECT_EQ(atSeam, 9);
    EXPECT_EQ(inspect(b).inwardNormals, 0);
}

TEST(RevolveMeshes, AProfileOnTheAxisBuildsADegenerateSide) {
    // The largest radius is 0, so there is nothing to scale radii by. The build must leave them at
    // 0, where dividing 0 by 0 would give NaN, and still hand back its six faces without area.
    auto r = makeRevolve({{0, 1}, {0, 3}}, {}, 6, 0, 360, 1, 0);
    Built b;
    r->rebuildMeshes(b.count, b.meshes);
    ASSERT_EQ(b.count, 1);
    EXPECT_EQ(facesOf(*b.meshes[0]).size(), 6u);
    for (uint16_t k = 0; k < b.meshes[0]->vertexCount(); ++k) {
        const Vector3 p = b.meshes[0]->vertexAt(k);
        EXPECT_EQ(p.x, 0.0f);
        EXPECT_NEAR(p.y, 0.0f, 1e-7f);
        // Height scaled to a range of 1 but not shifted: 1 and 3 over 2.
        EXPECT_TRUE(std::fabs(p.z - 0.5f) < 1e-6f || std::fabs(p.z - 1.5f) < 1e-6f) << p.z;
    }
}

TEST(RevolveMeshes, TheProfileIsScaledToRadiusHalfAndHeightOne) {
    // Radii are scaled by 0.5 over the largest, here 1/8, and heights by 1 over their range, here
    // 1/4: radius 2 becomes 0.25 and height 10 becomes 2.5. Vertices 0 and 1 are the two points of
    // the column at angle 0, so their x shows the radius directly.
    auto r = makeRevolve({{2, 10}, {4, 6}}, {}, 4, 0, 360, 1, 0);
    r->placement.setLocation(1, 2, 3);
    r->placement.setSize(2, 2, 2);
    Built b;
    r->rebuildMeshes(b.count, b.meshes);
    ASSERT_EQ(b.count, 1);
    const Qvc_Mesh& side = *b.meshes[0];
    // (2, 10) → (0.25, 2.5), (4, 6) → (0.5, 1.5); then size 2 and location (1, 2, 3).
    EXPECT_NEAR(side.vertexAt(0).x, 1.5f, 1e-5f);
    EXPECT_NEAR(side.vertexAt(0).z, 8.0f, 1e-5f);
    EXPECT_NEAR(side.vertexAt(1).x, 2.0f, 1e-5f);
    EXPECT_NEAR(side.vertexAt(1).z, 6.0f, 1e-5f);
}

TEST(RevolveMeshes, FewerThanTwoPointsBuildNothing) {
    for (int32_t n : {0, 1}) {
        auto r = makeRevolve(Profile(kTube.begin(), kTube.begin() + n), {}, 16, 0, 360, 1, 0);
        Built b;
        r->rebuildMeshes(b.count, b.meshes);
        EXPECT_EQ(b.count, 0);
        EXPECT_EQ(b.meshes, nullptr);
        BuiltOutlines o;
        r->rebuildOutlines(o.count, o.outlines);
        ASSERT_EQ(o.count, 1);
        // The outline is made even when there is no mesh. One point gives 17 points on its
        // parallel and one on each of 16 meridians, 33 in all; no points give an empty outline.
        EXPECT_EQ(o.outlines[0]->pointCount(), n * 17 + n * 16);
    }
}

// Row 7 is otherwise one-sided, being closed with sections, so the texture alone must account for
// the 0. The meshes themselves stay the same three.
TEST(RevolveMeshes, TransparentTextureLeavesTheSolidTwoSided) {
    auto r = makeRevolve(revolveCases()[7]);
    r->transparentTexture = 1;
    Built b;
    r->rebuildMeshes(b.count, b.meshes);
    ASSERT_EQ(b.count, 3);
    EXPECT_EQ(r->oneSided, 0);
}

TEST(RevolveMeshes, OutOfMemoryHandsBackNothingOrEverything) {
    expectWholeOrNothingWhenMemoryRunsOut([] { return makeRevolve(revolveCases()[7]); }, 3, 6);
}

// ---- Outlines -----------------------------------------------------------------------------

TEST(RevolveOutlines, ParallelsAndMeridiansClosedInTheCutPlanes) {
    for (const RevolveCase& c : revolveCases()) {
        SCOPED_TRACE(c.name);
        auto r = makeRevolve(c);
        BuiltOutlines o;
        r->rebuildOutlines(o.count, o.outlines);
        ASSERT_EQ(o.count, 1);
        const auto* outline = dynamic_cast<const Qvc_StripOutline*>(o.outlines[0]);
        ASSERT_NE(outline, nullptr);
        const int32_t n = int32_t(c.points.size()), s = c.segments;
        // Exact comparison works because the rows' full turns are 0 and 360, which floats hold
        // without rounding.
        const bool full = c.end - c.start == 360.0f;
        // On a full turn the last meridian would lie on the first, so it is left out; a partial
        // turn has one in each cut plane as well as those between.
        const int32_t meridians = full ? s : s + 1;
        // With sections on an open profile of three points or more, the cut planes also show the
        // edge from the last point back to the first. A closed profile already has it, and two
        // points would just retrace their one segment.
        const bool closing =
            n > 2 && c.sectType == 1 && !full &&
            !(c.points.front().x == c.points.back().x && c.points.front().y == c.points.back().y);
        ASSERT_EQ(outline->stripCount(), n + meridians);
        // For the open cone over a quarter turn: 3 parallels of 5 points, 5 meridians of 3, and
        // one extra point on each of the two outer meridians, so 15 + 15 + 2 = 32.
        EXPECT_EQ(outline->pointCount(), n * (s + 1) + meridians * n + (closing ? 2 : 0));
        for (int32_t i = 0; i < n; ++i) {
            EXPECT_EQ(outline->stripLength(i), s + 1);
        }
        for (int32_t j = 0; j < meridians; ++j) {
            const bool end = j == 0 || j == meridians - 1;
            EXPECT_EQ(outline->stripLength(n + j), n + (closing && end ? 1 : 0)) << j;
        }
        if (closing) {
            // The first meridian (the end plane) returns to its first point.
            const int32_t first = n * (s + 1);
            // The points of all parallels come first, so the first meridian starts at n * (s + 1)
            // and its added point lies n further on: 15 and 18 for the open cone.
            const Vector3 a = outline->pointAt(first), z = outline->pointAt(first + n);
            EXPECT_TRUE(vectorsEqual(a, z));
        }
    }
}

// ---- Setters ------------------------------------------------------------------------------

TEST(RevolveSetters, SegmentsAreLimitedByTheirRangeAndThePointCount) {
    // A count is raised to at least 2, then held to 80 and to 4096 over the number of points,
    // rounded down but at least 1. So 52 points allow 78 (4096 / 52 = 78.8) and 2049 allow 1,
    // where the point limit overrides the minimum of 2. No points means no division, and 80 holds.
    struct Case {
        int32_t points, count, stored;
    } cases[] = {
        {2, 100, 80},   {100, 100, 40}, {3000, 100, 1}, {2, 1, 2},     {2, 0, 2},
        {2, -5, 2},     {51, 100, 80},  {52, 100, 78},  {51, 50, 50},  {2048, 100, 2},
        {2049, 100, 1}, {4096, 100, 1}, {4097, 100, 1}, {5000, 16, 1}, {0, 100, 80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.points << " points, " << c.count);
        Qvc_Revolve r;
        // halfCircle needs two points or more, so the row without points passes a longer array
        // with a count of 0, which stores an empty profile.
        const Profile points = halfCircle(std::max(c.points, 2));
        ASSERT_EQ(r.setProfile(c.points, points.data(), nullptr), 0);
        r.setSegments(c.count);
        EXPECT_EQ(r.segments, c.stored);
    }
}

TEST(RevolveSetters, AngleRangeIsNormalised) {
    const float inf = std::numeric_limits<float>::infinity();
    // A start of 400 becomes 40, and an end of 10 then lies before it, so it is moved a turn on to
    // 370. For -400 and -500 the remainders are -40 and -140, and the end becomes 220. A sweep of
    // 720 is cut to one turn, while equal angles stay an empty sweep. If either angle is not
    // finite, both fall back to 0 and 360.
    struct Case {
        float start, end, storedStart, storedEnd;
    } cases[] = {{400, 10, 40, 370}, {-360, 0, 0, 0},           {0, 720, 0, 360},
                 {10, 10, 10, 10},   {-400, -500, -40, 220},    {0, 90, 0, 90},
                 {inf, 0, 0, 360},   {0, std::nanf(""), 0, 360}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " .. " << c.end);
        Qvc_Revolve r;
        r.setAngleRange(c.start, c.end);
        EXPECT_EQ(r.startAngle, c.storedStart);
        EXPECT_EQ(r.endAngle, c.storedEnd);
    }
}

TEST(RevolveSetters, ProfileCopiesAndGivesBack) {
    Qvc_Revolve r;
    const Profile points = {{1, 2}, {3, 4}, {5, 6}};
    const int32_t flags[3] = {1, 0, 1};
    ASSERT_EQ(r.setProfile(3, points.data(), flags), 0);
    ASSERT_EQ(r.pointCount(), 3);
    EXPECT_NE(r.points(), points.data());
    ProfilePoint out[3] = {};
    // Filled with 7, a value the profile does not hold, so the 0 read back below proves that the
    // flag was written.
    int32_t outFlags[3] = {7, 7, 7};
    int32_t count = 0;
    r.getProfile(count, out, outFlags, 3);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(out[2].x, 5.0f);
    EXPECT_EQ(out[2].y, 6.0f);
    EXPECT_EQ(outFlags[0], 1);
    EXPECT_EQ(outFlags[1], 0);
    // A smaller array takes what fits; the count still tells the whole.
    ProfilePoint one[1] = {};
    // The flag array may be left out when just the points are wanted.
    r.getProfile(count, one, nullptr, 1);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(one[0].x, 1.0f);
    // No flags given: all corners. A negative count or no points: an empty profile.
    ASSERT_EQ(r.setProfile(2, points.data(), nullptr), 0);
    EXPECT_EQ(r.flags()[0], 0);
    EXPECT_EQ(r.flags()[1], 0);
    ASSERT_EQ(r.setProfile(-4, points.data(), flags), 0);
    EXPECT_EQ(r.pointCount(), 0);
    ASSERT_EQ(r.setProfile(3, nullptr, flags), 0);
    EXPECT_EQ(r.pointCount(), 0);
}

TEST(RevolveSetters, OutOfMemoryKeepsTheOldProfile) {
    QuietMessages quiet;
    Qvc_Revolve r;
    const Profile points = halfCircle(10);
    // The profile consists of two arrays, points and flags, so the failure is tried at the first
    // allocation and again after one has succeeded. In both rounds the old profile must survive
    // whole.
    for (int32_t after = 0; after < 2; ++after) {
        clearEngineError();
        {
            // Confined to its own block so that allocations work again before the checks below,
            // which may need memory themselves.
            FailAllocations fail(after);
            EXPECT_EQ(r.setProfile(10, points.data(), nullptr), kErrMemory);
        }
        EXPECT_EQ(engineLastError(), kErrMemory);
        ASSERT_EQ(r.pointCount(), 2);
        EXPECT_EQ(r.points()[1].y, -0.5f);
    }
    // With no memory at all, clone hands back null rather than a copy without its profile.
    FailAllocations fail(0);
    EXPECT_EQ(r.clone(), nullptr);
}

// ---- Repeated points and their smooth flags -------------------------------------------------

namespace {

// (0.3, 0.5) twice, then (0.5, 0) smooth, then (0.3, -0.5): the smooth flag belongs to the
// third stored point, the second after the repeat is removed.
const Profile kRepeated = {{0.3f, 0.5f}, {0.3f, 0.5f}, {0.5f, 0.0f}, {0.3f, -0.5f}};
// If the repeat were taken out of the points alone, the flags would begin 0, 0, 1 and the smooth
// one would land on (0.3, -0.5). Moving them together gives 0, 1, 0.
const std::vector<int32_t> kRepeatedFlags = {0, 0, 1, 0};

} // namespace

TEST(RevolveProfile, RepeatedPointsGoWithTheirFlagsOnBuildAndSoInTheFile) {
    qvtest::TempDir dir;
    for (bool framed : {false, true}) {
        SCOPED_TRACE(framed ? "framed" : "plain");
        auto r = makeRevolve(kRepeated, kRepeatedFlags, 16, 0, 360, 1, 0);
        // setProfile stores the points as given, repeat included. It is rebuildMeshes that removes
        // it, and it changes the stored profile, so point counts read before a build may no longer
        // hold after it.
        ASSERT_EQ(r->pointCount(), 4);
        Built b;
        r->rebuildMeshes(b.count, b.meshes);
        ASSERT_EQ(b.count, 1);
        // The stored profile lost the repeat; the smooth flag stayed on (0.5, 0).
        ASSERT_EQ(r->pointCount(), 3);
        EXPECT_EQ(r->points()[1].x, 0.5f);
        EXPECT_EQ(r->flags()[0], 0);
        EXPECT_EQ(r->flags()[1], 1);
        EXPECT_EQ(r->flags()[2], 0);
        // Smooth at (0.5, 0): the two segments share its vertex in every column.
        EXPECT_EQ(b.meshes[0]->vertexCount(), 3 * 17);
        // Three points leave two segments of 16 faces. The repeat would have added 16 faces
        // without height.
        EXPECT_EQ(facesOf(*b.meshes[0]).size(), 2u * 16);

        const std::string path = dir.file("repeated.qzm");
        // Saved after the build, so the file holds three points: 52 + 36 + 36 = 124 bytes plain,
        // 248 framed.
        save(*r, path, framed);
        EXPECT_EQ(qvtest::readFile(path).size(), recordSize(framed, 3));
        Qvc_Revolve back;
        ASSERT_EQ(load(back, path, framed), 0);
        ASSERT_EQ(back.pointCount(), 3);
        EXPECT_EQ(back.flags()[1], 1);
        EXPECT_EQ(back.flags()[2], 0);
        back.placement.setSize(1, 1, 1);
        Built again;
        back.rebuildMeshes(again.count, again.meshes);
        ASSERT_EQ(again.count, 1);
        EXPECT_EQ(again.meshes[0]->vertexCount(), 3 * 17);
    }
}

// ---- Scene file ---------------------------------------------------------------------------

TEST(RevolveFile, PlainRecordHoldsTheProfileWithTheFactorFoldedIn) {
    qvtest::TempDir dir;
    const std::string path = dir.file("revolve8.qzm");
    auto r = makeRevolve(revolveCases()[9]);
    r->placement.setLocation(1, 0, 0);
    // The plain form has no field for the factor, so saving multiplies it into the location and
    // the size: 1 becomes 2 in both. The profile is written unscaled.
    r->unitFactor = 2.0f;
    save(*r, path, false);
    const std::string expected =
        leFloats({2, 0, 0, 0, 0, 0, 2, 2, 2}) + kSpares + kSpares + revolveFields(*r);
    EXPECT_EQ(expected.size(), 52u + 36 + 12 * 5);
    EXPECT_EQ(readBytes(path), expected);
    // Segments, angles, the count, then the first point.
    EXPECT_EQ(revolveFields(*r).substr(0, 24),
              le32(16) + leFloats({0, 90}) + le32(5) + leFloats({0, 0.5f}));

    Qvc_Revolve back;
    ASSERT_EQ(load(back, path, false), 0);
    EXPECT_EQ(revolveFields(back), revolveFields(*r));
    EXPECT_EQ(back.placement.location.x, 2.0f);
    // The factor already lives in the placement that was read, so it must come back as 1; keeping
    // 2 would scale the solid twice.
    EXPECT_EQ(back.unitFactor, 1.0f);
}

TEST(RevolveFile, FramedRecordKeepsThePlacementAndTheFactor) {
    qvtest::TempDir dir;
    const std::string path = dir.file("revolve10.qzm");
    Qvc_Revolve r;
    r.placement.setSize(1, 1, 1);
    r.placement.setLocation(1, 0, 0);
    r.unitFactor = 2.0f;
    save(r, path, true);
    // The framed form stores the factor in a field of its own, so the placement is written as it
    // stands, with location 1 and size 1 despite the factor of 2.
    const std::string offset = leFloats({1, 0, 0, 0, 0, 0, 1, 1, 1}) + kSpares;
    const std::string expected = framedRecord(offset, 2.0f, revolveFields(r));
    EXPECT_EQ(expected.size(), recordSize(true, 2));
    EXPECT_EQ(readBytes(path), expected);

    Qvc_Revolve back;
    ASSERT_EQ(load(back, path, true), 0);
    EXPECT_EQ(revolveFields(back), revolveFields(r));
    EXPECT_EQ(back.placement.location.x, 1.0f);
    EXPECT_EQ(back.unitFactor, 2.0f);
}

TEST(RevolveFile, EveryCaseRoundTripsInBothForms) {
    qvtest::TempDir dir;
    // The rows were built through the setters, so the limits applied on loading must change
    // nothing and the fields have to match bit for bit.
    for (bool framed : {false, true})
        for (const RevolveCase& c : revolveCases()) {
            SCOPED_TRACE(testing::Message() << c.name << (framed ? " framed" : " plain"));
            const std::string path = dir.file("revolve.qzm");
            auto r = makeRevolve(c);
            save(*r, path, framed);
            EXPECT_EQ(qvtest::readFile(path).size(), recordSize(framed, c.points.size()));
            Qvc_Revolve back;
            ASSERT_EQ(load(back, path, framed), 0);
            EXPECT_EQ(revolveFields(back), revolveFields(*r));
        }
}

TEST(RevolveFile, TheSecondSectTypeWordIsTheOneThatCounts) {
    qvtest::TempDir dir;
    const std::string path = dir.file("sect.qzm");
    Qvc_Revolve r;
    save(r, path, false);
    std::vector<uint8_t> bytes = qvtest::readFile(path);
    // Smoothing, sectType, sectType, two spares at the end.
    bytes[bytes.size() - 16] = 0; // the first sectType word
    // Words are little-endian and a new solid's sectType is 0, so setting the lowest byte makes
    // the whole word 1. Counted from the end: smoothing at 20, the two sectType words at 16 and
    // 12, the spares at 8 and 4.
    bytes[bytes.size() - 12] = 1; // the second
    qvtest::writeFile(path, bytes);
    Qvc_Revolve back;
    ASSERT_EQ(load(back, path, false), 0);
    EXPECT_EQ(back.sectType, 1);
}

TEST(RevolveFile, SegmentCountsOutsideTheSettersLimitsAreLimitedOnLoad) {
    struct Case {
        const char* name;
        int32_t points, segments;
        float start, end;
        int32_t storedSegments;
        float storedStart, storedEnd;
    } cases[] = {
        {"segments 0", 2, 0, 0, 360, 2, 0, 360},
        {"segments 100000", 2, 100000, 0, 360, 80, 0, 360},
        {"segments 100000 on 100 points", 100, 100000, 0, 360, 40, 0, 360},
        {"segments 16 on 5,000 points", 5000, 16, 0, 360, 1, 0, 360},
        {"negative segments", 3, INT32_MIN, 0, 360, 2, 0, 360},
        {"angles outside", 2, 16, 400, 10, 16, 40, 370},
        {"angles not numbers", 2, 16, std::nanf(""), 10, 16, 0, 360},
    };
    qvtest::TempDir dir;
    for (bool framed : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << (framed ? " framed" : " plain"));
            const std::string path = dir.file("bad.qzm");
            Qvc_Revolve r;
            r.placement.setSize(1, 1, 1);
            const Profile points = halfCircle(c.points);
            ASSERT_EQ(r.setProfile(c.points, points.data(), nullptr), 0);
            // Fields set directly, as only a damaged or hand-made file would hold them.
            r.segments = c.segments;
            r.startAngle = c.start;
            r.endAngle = c.end;
            save(r, path, framed);
            Qvc_Revolve back;
            ASSERT_EQ(load(back, path, framed), 0);
            EXPECT_EQ(back.segments, c.storedSegments);
            EXPECT_EQ(back.startAngle, c.storedStart);
            EXPECT_EQ(back.endAngle, c.storedEnd);
            // And it builds within 16-bit counts.
            back.placement.setSize(1, 1, 1);
            Built b;
            back.rebuildMeshes(b.count, b.meshes);
            ASSERT_EQ(b.count, 1);
            // The limits exist for this: 4,999 rows of 16 faces with four vertices each would need
            // 319,936 vertices, while one segment needs at most 19,996. A hundred points at 40
            // segments need at most 15,840.
            EXPECT_EQ(facesOf(*b.meshes[0]).size(), size_t((c.points - 1) * c.storedSegments));
        }
}

TEST(RevolveFile, PointCountsTheFileCannotHoldAreRefused) {
    QuietMessages quiet;
    // The file holds two points, so even a count of 3 asks for 12 bytes more than it has. A
    // negative count is refused here, though setProfile takes one as an empty profile.
    struct Case {
        const char* name;
        int32_t count;
    } cases[] = {{"100000 points", 100000},
                 {"3 points", 3},
                 {"negative", -1},
                 {"the most", INT32_MAX},
                 {"the least", INT32_MIN}};
    qvtest::TempDir dir;
    for (bool framed : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << (framed ? " framed" : " plain"));
            const std::string path = dir.file("count.qzm");
            Qvc_Revolve original;
            save(original, path, framed);
            std::vector<uint8_t> bytes = qvtest::readFile(path);
            // The count lies behind the segments and the two angles, 12 bytes into the solid's
            // fields: at 64 in the plain form and 180 in the framed one.
            const size_t at = (framed ? kFramedShared : kPlainShared) + 12;
            storeLittleEndian32(&bytes[at], uint32_t(c.count));
            qvtest::writeFile(path, bytes);

            // The target differs from the file in segments, end angle, profile, smoothing and
            // sectType, so a load that stored some of them before failing would show up in the
            // comparison.
            auto r = makeRevolve(kConeClosed, {1, 0, 1, 0}, 4, 0, 90, 0, 1);
            const std::string before = revolveFields(*r);
            clearEngineError();
            EXPECT_EQ(load(*r, path, framed), kErrRead);
            EXPECT_EQ(engineLastError(), kErrRead);
            EXPECT_EQ(revolveFields(*r), before);
        }
}

TEST(RevolveFile, AnEmptyProfileLoadsAndBuildsNothing) {
    qvtest::TempDir dir;
    for (bool framed : {false, true}) {
        const std::string path = dir.file("empty.qzm");
        Qvc_Revolve r;
        ASSERT_EQ(r.setProfile(0, nullptr, nullptr), 0);
        save(r, path, framed);
        EXPECT_EQ(qvtest::readFile(path).size(), recordSize(framed, 0));
        Qvc_Revolve back;
        ASSERT_EQ(load(back, path, framed), 0);
        EXPECT_EQ(back.pointCount(), 0);
        // The limit on segments depends on the point count, which is 0 here; the stored 16 must
        // come through unchanged.
        EXPECT_EQ(back.segments, 16);
        Built b;
        back.rebuildMeshes(b.count, b.meshes);
        EXPECT_EQ(b.count, 0);
    }
}

TEST(RevolveFile, ATruncatedRecordReportsTheReadErrorAndKeepsTheSolid) {
    QuietMessages quiet;
    qvtest::TempDir dir;
    const std::string path = dir.file("short.qzm");
    auto original = makeRevolve(revolveCases()[9]);
    save(*original, path, false);
    const std::vector<uint8_t> bytes = qvtest::readFile(path);
    // The whole record has 148 bytes. The cuts fall behind the segments (56), before the count
    // (64), inside the first point (70), behind the fourth (100) and before the last spare word
    // (144). The last one shows that missing spares are an error too, though they carry no
    // setting.
    for (size_t keep : {size_t(56), size_t(64), size_t(70), size_t(100), bytes.size() - 4}) {
        SCOPED_TRACE(keep);
        qvtest::writeFile(path, std::vector<uint8_t>(bytes.begin(), bytes.begin() + keep));
        Qvc_Revolve back;
        const std::string before = revolveFields(back);
        clearEngineError();
        EXPECT_EQ(load(back, path, false), kErrRead);
        EXPECT_EQ(engineLastError(), kErrRead);
        EXPECT_EQ(revolveFields(back), before);
    }
}

// ---- Large profiles -------------------------------------------------------------------------

TEST(RevolveLarge, FiveThousandPointsKeepOneSegmentAndBuild) {
    const Profile points = halfCircle(5000);
    struct Case {
        const char* name;
        bool smooth;
        float end;
        int32_t sectType;
        int32_t sideVertices; // -1: at most four a face
        uint16_t meshes;
    } cases[] = {
        {"corners, full turn", false, 360, 0, -1, 1},
        {"smooth, full turn", true, 360, 0, 2 * 5000, 1},
        {"smooth, quarter turn with sections", true, 90, 1, 2 * 5000, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = makeRevolve(points, std::vector<int32_t>(5000, c.smooth ? 1 : 0), 16, 0, c.end, 1,
                             c.sectType);
        EXPECT_EQ(r->segments, 1); // 4096 / 5000 would be 0
        r->setSegments(80);
        EXPECT_EQ(r->segments, 1);
        // The time covers meshes, outline and the checks between them. The limit is generous and
        // meant to catch work that grows far faster than the number of points, above all in
        // cutting the sections into triangles.
        const auto started = std::chrono::steady_clock::now();
        Built b;
        r->rebuildMeshes(b.count, b.meshes);
        ASSERT_EQ(b.count, c.meshes);
        const Qvc_Mesh& side = *b.meshes[0];
        EXPECT_EQ(facesOf(side).size(), 4999u);
        if (c.sideVertices >= 0) {
            EXPECT_EQ(side.vertexCount(), c.sideVertices);
        } else {
            EXPECT_LE(side.vertexCount(), 4 * 4999);
        }
        EXPECT_EQ(repeatedVertices(side), 0);
        for (uint16_t k = 1; k < b.count; ++k) {
            // A polygon of 5,000 corners splits into two triangles fewer than its corners.
            EXPECT_EQ(facesOf(*b.meshes[k]).size(), 4998u); // the convex half disc
        }
        BuiltOutlines o;
        r->rebuildOutlines(o.count, o.outlines);
        ASSERT_EQ(o.count, 1);
        // With one segment a full turn has a single meridian, a quarter turn one in each cut
        // plane. That makes 10,000 + 5,000 = 15,000 outline points, or 20,002 with sections and
        // their two closing points.
        const int32_t meridians = c.end == 360 ? 1 : 2;
        const int32_t closing = c.sectType == 1 ? 2 : 0; // the open profile's cut planes
        EXPECT_EQ(o.outlines[0]->stripCount(), 5000 + meridians);
        EXPECT_EQ(o.outlines[0]->pointCount(), 5000 * 2 + meridians * 5000 + closing);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        EXPECT_LT(seconds, 5.0);
        // Checked just with sections, which close the solid: every edge must then meet its partner
        // across side and sections.
        if (c.sectType == 1) {
            const Solid solid = inspect(b);
            EXPECT_EQ(solid.unmatchedEdges, 0);
            EXPECT_GT(solid.volume, 0.0);
        }
    }
}

TEST(RevolveLarge, AProfileBeyondSixteenBitCountsFailsCleanly) {
    QuietMessages quiet;
    // 20,000 corner points: 4 vertices a face would need 79,996 vertices in one mesh.
    const Profile points = halfCircle(20000);
    auto r = makeRevolve(points, {}, 16, 0, 360, 1, 0);
    EXPECT_EQ(r->segments, 1);
    clearEngineError();
    Built b;
    r->rebuildMeshes(b.count, b.meshes);
    // A mesh too large for its counts fails in the same way as one that runs out of memory:
    // nothing is handed back and kErrMemory is set.
    EXPECT_EQ(b.count, 0);
    EXPECT_EQ(b.meshes, nullptr);
    EXPECT_EQ(engineLastError(), kErrMemory);
    // 20,000 × 2 parallels and 20,000 on the meridian still fit one outline.
    BuiltOutlines o;
    r->rebuildOutlines(o.count, o.outlines);
    ASSERT_EQ(o.count, 1);
    EXPECT_EQ(o.outlines[0]->pointCount(), 60000);
}

// ---- Render files -------------------------------------------------------------------------

TEST(RevolveRender, OneMeshRecordPerMeshInTheBinaryFile) {
    qvtest::TempDir dir;
    // The last normals belong to the class, not to one shape, so they are cleared to keep earlier
    // renders from affecting these files.
    Qvc_ShapeDef::resetLastNormals();
    auto r = makeRevolve(revolveCases()[7]);
    Built b;
    r->rebuildMeshes(b.count, b.meshes);
    ASSERT_EQ(b.count, 3);
    const std::string binary = dir.file("revolve.qzb"), text = dir.file("revolve.qza");
    primtest::renderBinary(*r, binary, 0, -1, 0);
    primtest::renderText(*r, text, 0, -1, 0);
    // The expected size is worked out from the three meshes built above, so a mesh left out or
    // written twice changes it.
    const size_t bytes = primtest::binaryRenderBytes(b);
    EXPECT_EQ(qvtest::readFile(binary).size(), bytes);
    EXPECT_TRUE(qvtest::readText(text).starts_with("M 1 0 0\r\n"));
}
