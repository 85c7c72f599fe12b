// The extrusion: its side and caps for open, closed, clockwise and smooth profiles (names, vertex
// and face counts, closedness, winding and normals), normalisation of the profile, the outline,
// the one-sided flag and the VRML kind, repeated points dropped with their flags, the scene-file
// record in both forms with its exact bytes, and records whose counts the file cannot hold.
#include "geometry/pull.h"

#include "base/blockstream.h"
#include "base/renderstream.h"
#include "geometry/indexedmesh.h"
#include "geometry/outline.h"
#include "model/drawinfo.h"
#include "model/engine.h"
#include "text/cp932.h"

#include "primitivesuites.h"
#include "primitivetest_support.h"
#include "qvtest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using primtest::Built;
using primtest::BuiltOutlines;
using primtest::facesOf;
using primtest::framedRecord;
using primtest::inspect;
using primtest::le32;
using primtest::leFloats;
using primtest::load;
using primtest::QuietMessages;
using primtest::readBytes;
using primtest::save;
using primtest::stripLengths;
using primtest::writeBytes;

using Profile = std::vector<ProfilePoint>;
using Flags = std::vector<int32_t>;

// Counter-clockwise and open, because the last point does not return to the first. The
// constructor's own profile is compared with these four points.
const Profile kDiamond = {{0, -0.5f}, {0.5f, 0}, {0, 0.5f}, {-0.5f, 0}};
// A profile is closed by repeating its first point at the end, so this one has five points and
// four sides.
const Profile kDiamondClosed = {{0, -0.5f}, {0.5f, 0}, {0, 0.5f}, {-0.5f, 0}, {0, -0.5f}};
const Profile kSquare = {
    {-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}, {-0.5f, -0.5f}};
// The corners of kSquare in the opposite order, starting and ending at the same corner.
const Profile kSquareCw = {
    {-0.5f, -0.5f}, {-0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, -0.5f}, {-0.5f, -0.5f}};
// An L of six corners, closed, counter-clockwise: not convex, so the caps need the triangulator.
const Profile kEll = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}, {0, 0}};

// A unit-sized extrusion of the profile. The flags are taken by value, so padding them leaves the
// caller's list alone. The sectType is assigned after the profile and nothing is built yet, so a
// test can still change the placement or the flags before it calls rebuildMeshes.
std::unique_ptr<Qvc_Pull> makePull(const Profile& points, int32_t sectType, Flags flags = {}) {
    auto pull = std::make_unique<Qvc_Pull>();
    pull->placement.setSize(1, 1, 1);
    // Missing flags become 0, a corner, so that setProfile has one flag to read for each point; a
    // case may give {} for a profile without smooth points.
    flags.resize(points.size(), 0);
    // EXPECT rather than ASSERT, because a fatal assertion needs a function that returns void.
    EXPECT_EQ(pull->setProfile(int32_t(points.size()), points.data(), flags.data()), 0);
    pull->sectType = sectType;
    return pull;
}

// ---- Meshes: a table of profiles ---------------------------------------------------------------

struct PullCase {
    const char* name;
    Profile points;
    // 0 asks for the side alone, 1 for the caps as well.
    int32_t sectType;
    Flags flags;
    // The expected meshes in build order: the side, then the caps at z -0.5 and +0.5. The faces
    // and vertices below run parallel to this list.
    std::vector<const char*> meshNames;
    std::vector<int> faces;
    std::vector<int> vertices;
    // True where the side and caps together leave no edge open, which takes both a closed profile
    // and caps.
    bool closedSolid;
    int32_t oneSided;
    // Points in each strip. For n points these are n strips of 2, then two of n, and with sectType
    // 1 two more of 2; the open diamond gives 2, 2, 2, 2, 4, 4.
    std::vector<int32_t> outlineStrips;
};

// The vertex counts follow from the flags: a side face between corner points has 4 vertices of its
// own, so the square's side has 4 * 4 = 16, while smooth points share a pair and leave 4 * 2 = 8.
// A cap has one vertex a distinct point and two triangles fewer than that, so the L has 6 vertices
// and 4 triangles. The open diamond gets caps across its whole outline but no fourth side, and so
// stays open.
std::vector<PullCase> pullCases() {
    return {
        {"open diamond", kDiamond, 0, {}, {"側面"}, {3}, {12}, false, 0, {2, 2, 2, 2, 4, 4}},
        {"open diamond with caps over the whole outline",
         kDiamond,
         1,
         {},
         {"側面", "底面", "上面"},
         {3, 2, 2},
         {12, 4, 4},
         false,
         0,
         {2, 2, 2, 2, 4, 4, 2, 2}},
        {"closed square with caps",
         kSquare,
         1,
         {},
         {"側面", "底面", "上面"},
         {4, 2, 2},
         {16, 4, 4},
         true,
         1,
         {2, 2, 2, 2, 2, 5, 5, 2, 2}},
        {"closed square without caps",
         kSquare,
         0,
         {},
         {"側面"},
         {4},
         {16},
         false,
         0,
         {2, 2, 2, 2, 2, 5, 5}},
        {"closed square, every point smooth, shares one vertex pair a point",
         kSquare,
         1,
         {1, 1, 1, 1, 1},
         {"側面", "底面", "上面"},
         {4, 2, 2},
         {8, 4, 4},
         true,
         1,
         {2, 2, 2, 2, 2, 5, 5, 2, 2}},
        {"closed L with caps",
         kEll,
         1,
         {},
         {"側面", "底面", "上面"},
         {6, 4, 4},
         {24, 6, 6},
         true,
         1,
         {2, 2, 2, 2, 2, 2, 2, 7, 7, 2, 2}},
        {"two points: one side, no caps",
         {{0, 0}, {1, 1}},
         1,
         {},
         {"側面"},
         {1},
         {4},
         false,
         0,
         {2, 2, 2, 2, 2, 2}},
    };
}

TEST(PullMeshes, NamesCountsClosednessAndNormalsForEveryProfile) {
    drawInfo().setDefaults();
    for (const PullCase& c : pullCases()) {
        SCOPED_TRACE(c.name);
        auto pull = makePull(c.points, c.sectType, c.flags);
        Built b;
        pull->rebuildMeshes(b.count, b.meshes);
        // Fatal, because expectMeshTable indexes the three lists of the case by mesh number and an
        // extra mesh would read past their ends.
        ASSERT_EQ(b.count, c.meshNames.size());
        primtest::expectMeshTable(b, c.meshNames, c.faces, c.vertices);
        primtest::expectClosedOrOpen(b, c.closedSolid);
        // Read after the build, which works the flag out: makePull assigns sectType directly, and
        // the same square gives 1 with caps and 0 without.
        EXPECT_EQ(pull->oneSided, c.oneSided);
        // The kind follows sectType and not the caps really built: the two-point case has sectType
        // 1, gets no caps and still gives 0.
        EXPECT_EQ(pull->getVRMLKind(), c.sectType == 0 ? 1 : 0);

        BuiltOutlines o;
        pull->rebuildOutlines(o.count, o.outlines);
        ASSERT_EQ(o.count, 1);
        EXPECT_EQ(stripLengths(*o.outlines[0]), c.outlineStrips);
    }
}

TEST(PullMeshes, TheConstructorsDiamondIsOpenOnOneSide) {
    drawInfo().setDefaults();
    Qvc_Pull pull;
    EXPECT_EQ(pull.getType(), kShapePull);
    EXPECT_EQ(pull.sectType, 0);
    // Fatal, because the loop below reads four points and four flags.
    ASSERT_EQ(pull.pointCount(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(pull.profile.points()[i].x, kDiamond[i].x);
        EXPECT_EQ(pull.profile.points()[i].y, kDiamond[i].y);
        EXPECT_EQ(pull.profile.flags()[i], 0);
    }
    // A new shape takes its size from the shared draw settings, which is why the test resets them
    // first.
    EXPECT_EQ(pull.placement.size.x, drawInfo().baseSize);
    // With size 1 the extrusion runs from z -0.5 to +0.5, so the heights below can be compared
    // exactly.
    pull.placement.setSize(1, 1, 1);
    Built b;
    pull.rebuildMeshes(b.count, b.meshes);
    ASSERT_EQ(b.count, 1);
    // No face joins (-0.5, 0) back to (0, -0.5): nothing lies in the quadrant x < 0, y < 0.
    for (uint16_t k = 0; k < b.meshes[0]->vertexCount(); ++k) {
        const Vector3 p = b.meshes[0]->vertexAt(k);
        EXPECT_FALSE(p.x < -0.01f && p.y < -0.01f);
        EXPECT_TRUE(p.z == 0.5f || p.z == -0.5f);
    }
    std::unique_ptr<Qvc_ShapeDef> copy(pull.clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getType(), kShapePull);
    primtest::expectPolygonAndFailedClone(pull);
}

TEST(PullMeshes, SideFacesRunCounterClockwiseFromOutsideWithOutwardNormals) {
    auto pull = makePull(kSquare, 0);
    Built b;
    pull->rebuildMeshes(b.count, b.meshes);
    ASSERT_EQ(b.count, 1);
    const Qvc_Mesh& side = *b.meshes[0];
    for (const auto& face : facesOf(side)) {
        // The corners are read by position below, so a face of another size has to end the test
        // here.
        ASSERT_EQ(face.size(), 4u);
        // The order (P[k+1], -0.5), (P[k+1], +0.5), (P[k], +0.5), (P[k], -0.5).
        const Vector3 a = side.vertexAt(face[0]), b1 = side.vertexAt(face[1]),
                      c = side.vertexAt(face[2]);
        EXPECT_EQ(a.z, -0.5f);
        EXPECT_EQ(b1.z, 0.5f);
        EXPECT_EQ(a.x, b1.x);
        Vector3 newell;
        // Traced for the side from (-0.5, -0.5) to (0.5, -0.5): the first edge is (0, 0, 1), the
        // second (-1, 0, 0), and their cross product (0, -1, 0) points away from the square.
        crossProduct(subtractVectors(b1, a), subtractVectors(c, b1), newell);
        const Vector3 n = side.normalAt(face[0]);
        // The middle of the side at z 0. The square is centred on the origin, so this vector is
        // also the outward direction to compare with.
        const Vector3 centre{(a.x + c.x) / 2, (a.y + c.y) / 2, 0};
        EXPECT_GT(dotProduct(newell, centre), 0.0f); // wound outwards
        // A unit normal along the outward direction gives the distance of the side from the
        // centre, half the width of 1. A tilted or unnormalised normal would give another number.
        EXPECT_NEAR(dotProduct(n, centre), 0.5f, 1e-5f);
    }
}

TEST(PullMeshes, AClockwiseProfileHasTheSameCapsAndInwardSideNormals) {
    auto ccw = makePull(kSquare, 1);
    auto cw = makePull(kSquareCw, 1);
    Built a, b;
    ccw->rebuildMeshes(a.count, a.meshes);
    cw->rebuildMeshes(b.count, b.meshes);
    ASSERT_EQ(a.count, 3);
    ASSERT_EQ(b.count, 3);
    // Mesh 0 is the side and is checked separately below; 1 is the cap at z -0.5 and 2 the cap at
    // z +0.5.
    for (int m : {1, 2}) {
        SCOPED_TRACE(m);
        const float z = m == 1 ? -0.5f : 0.5f;
        for (const Qvc_Mesh* mesh : {a.meshes[m], b.meshes[m]}) {
            for (const auto& face : facesOf(*mesh)) {
                const Vector3 p = mesh->vertexAt(face[0]), q = mesh->vertexAt(face[1]),
                              r = mesh->vertexAt(face[2]);
                Vector3 n;
                crossProduct(subtractVectors(q, p), subtractVectors(r, p), n);
                // One test serves both caps: at the bottom a normal pointing down times -0.5 is
                // positive, at the top a normal pointing up times 0.5 is.
                EXPECT_GT(n.z * z, 0.0f); // faces out of the solid
                // The stored normal is checked apart from the winding, since either could be wrong
                // while the other is right.
                EXPECT_EQ(mesh->normalAt(face[0]).z, m == 1 ? -1.0f : 1.0f);
                EXPECT_EQ(p.z, z);
            }
        }
    }
    for (uint16_t k = 0; k < b.meshes[0]->vertexCount(); ++k) {
        const Vector3 p = b.meshes[0]->vertexAt(k), n = b.meshes[0]->normalAt(k);
        // On the left side, run upwards from (-0.5, -0.5) to (-0.5, 0.5), the normal is (1, 0),
        // and its product with either end is -0.5.
        EXPECT_LT(n.x * p.x + n.y * p.y, 0.0f); // current + 90 degrees: inwards
    }
}

TEST(PullMeshes, OnlyThePlacementSizeSetsTheDimensions) {
    // The extents 2 and 4 are each scaled to 1 on their own axis, so this profile has to build the
    // same mesh as the one from (0, 0) to (1, 1).
    auto big = makePull({{0, 0}, {2, 4}}, 0);
    auto unit = makePull({{0, 0}, {1, 1}}, 0);
    Built a, b;
    big->rebuildMeshes(a.count, a.meshes);
    unit->rebuildMeshes(b.count, b.meshes);
    ASSERT_EQ(a.count, 1);
    ASSERT_EQ(b.count, 1);
    ASSERT_EQ(a.meshes[0]->vertexCount(), b.meshes[0]->vertexCount());
    for (uint16_t k = 0; k < a.meshes[0]->vertexCount(); ++k) {
        // A tolerance of 0 asks for equal coordinates, not merely close ones.
        primtest::expectVector(a.meshes[0]->vertexAt(k), b.meshes[0]->vertexAt(k).x,
                               b.meshes[0]->vertexAt(k).y, b.meshes[0]->vertexAt(k).z, 0);
        primtest::expectVector(a.meshes[0]->normalAt(k), b.meshes[0]->normalAt(k).x,
                               b.meshes[0]->normalAt(k).y, b.meshes[0]->normalAt(k).z, 0);
    }
    // The stored profile keeps its own units.
    EXPECT_EQ(big->profile.points()[1].y, 4.0f);
}

TEST(PullMeshes, APlacedSolidStaysClosedWithUnitOutwardNormals) {
    auto pull = makePull(kEll, 1);
    // Three different sizes stretch the normals unevenly, so they have to be brought back to unit
    // length after the placement is applied.
    pull->placement.setSize(3, 2, 5);
    pull->placement.setRotation(30, -20, 70);
    pull->placement.setLocation(1, 2, 3);
    Built b;
    pull->rebuildMeshes(b.count, b.meshes);
    const auto solid = inspect(b);
    EXPECT_EQ(solid.unmatchedEdges, 0);
    EXPECT_EQ(solid.inwardNormals, 0);
    EXPECT_EQ(solid.nonUnitNormals, 0);
    // The L fills three quarters of its bounding square.
    EXPECT_NEAR(solid.volume, 0.75 * 3 * 2 * 5, 1e-3);
}

TEST(PullMeshes, SmoothPointsShareOneNormalBetweenTheirSides) {
    // A closed diamond, every point smooth: the seam point (0, -0.5) lies where the two side
    // directions are either side of 180 degrees, and still gets the outward normal.
    auto pull = makePull(kDiamondClosed, 0, {1, 1, 1, 1, 1});
    Built b;
    pull->rebuildMeshes(b.count, b.meshes);
    ASSERT_EQ(b.count, 1);
    const Qvc_Mesh& side = *b.meshes[0];
    EXPECT_EQ(side.vertexCount(), 8); // one top and one bottom vertex a point
    for (uint16_t k = 0; k < side.vertexCount(); ++k) {
        const Vector3 p = side.vertexAt(k), n = side.normalAt(k);
        // At each point of the diamond the shared normal points straight away from the centre.
        const float r = std::hypot(p.x, p.y);
        // At (0.5, 0) the sides meeting there have normals (0.707, -0.707) and (0.707, 0.707),
        // whose mean direction is (1, 0), the point divided by its distance.
        EXPECT_NEAR(n.x, p.x / r, 1e-5f);
        EXPECT_NEAR(n.y, p.y / r, 1e-5f);
    }
    // Only the middle point of an open profile is smoothed; its ends stay flat.
    auto open = makePull({{-0.5f, 0}, {0, -0.5f}, {0.5f, 0}}, 0, {1, 1, 1});
    Built o;
    open->rebuildMeshes(o.count, o.meshes);
    ASSERT_EQ(o.count, 1);
    // Two sides of 4 vertices make 8, and the smooth middle point saves one pair.
    EXPECT_EQ(o.meshes[0]->vertexCount(), 6);
}

TEST(PullMeshes, FewerThanTwoPointsBuildNothing) {
    // No point, one point, and two equal points that count as one once the repeat is dropped.
    for (const Profile& points : {Profile{}, Profile{{1, 1}}, Profile{{1, 1}, {1, 1}}}) {
        SCOPED_TRACE(points.size());
        auto pull = makePull(points, 1);
        Built b;
        pull->rebuildMeshes(b.count, b.meshes);
        EXPECT_EQ(b.count, 0);
        // The null array matters as well as the count, because a caller may test either to see
        // whether anything was built.
        EXPECT_EQ(b.meshes, nullptr);
    }
    // An empty profile still gives one empty outline.
    auto pull = makePull({}, 0);
    BuiltOutlines o;
    pull->rebuildOutlines(o.count, o.outlines);
    ASSERT_EQ(o.count, 1);
    EXPECT_EQ(o.outlines[0]->pointCount(), 0);
}

TEST(PullMeshes, TransparentTextureLeavesTheSolidTwoSided) {
    auto pull = makePull(kSquare, 1);
    // Set before the build, which takes it into account. The same square with caps and without
    // this flag is one-sided, as the table of cases shows.
    pull->transparentTexture = 1;
    Built b;
    pull->rebuildMeshes(b.count, b.meshes);
    EXPECT_EQ(b.count, 3);
    EXPECT_EQ(pull->oneSided, 0);
}

TEST(PullMeshes, OutOfMemoryHandsBackNothingOrEverything) {
    // The side and two caps make 3 meshes, and the first build that meets no failure must have
    // been allowed more than 3 allocations. The lambda makes a new shape for each attempt, so
    // nothing left by a failed build reaches the next.
    primtest::expectWholeOrNothingWhenMemoryRunsOut([] { return makePull(kEll, 1); }, 3, 3);
}

TEST(PullMeshes, RepeatedPointsAreDroppedWithTheirFlags) {
    // Point 1 repeats point 0; point 3 is the only smooth one and must stay smooth as point 2.
    auto pull = makePull({{0, 0}, {0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}, 0, {0, 0, 0, 1, 0, 0});
    Built b;
    pull->rebuildMeshes(b.count, b.meshes);
    // Six points become five. The last point equals the first but is kept, since only neighbours
    // count as repeats and the last one closes the profile.
    ASSERT_EQ(pull->pointCount(), 5);
    const Flags expected = {0, 0, 1, 0, 0};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(pull->profile.flags()[i], expected[size_t(i)]) << i;
    EXPECT_EQ(pull->profile.points()[2].x, 1.0f);
    EXPECT_EQ(pull->profile.points()[2].y, 1.0f);
    // The smooth corner (1, 1) shares its vertices between its two sides: 16 - 2.
    EXPECT_EQ(b.meshes[0]->vertexCount(), 14);

    // And so in the file.
    qvtest::TempDir dir;
    // Saved after the build, so the file has to hold the five remaining points with their shifted
    // flags.
    save(*pull, dir.file("pull.qzm"), true);
    Qvc_Pull back;
    ASSERT_EQ(load(back, dir.file("pull.qzm"), true), 0);
    ASSERT_EQ(back.pointCount(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(back.profile.flags()[i], expected[size_t(i)]) << i;
}

TEST(PullSetters, ProfileCopiesAndGivesBack) {
    Qvc_Pull pull;
    const Profile points = {{1, 2}, {3, 4}, {5, 6}};
    const Flags flags = {1, 0, 1};
    ASSERT_EQ(pull.setProfile(3, points.data(), flags.data()), 0);
    ProfilePoint out[2] = {};
    int32_t outFlags[2] = {};
    int32_t count = 0;
    pull.getProfile(count, out, outFlags, 2); // only as many as the caller has room for
    // The count reports all the stored points even though room was given for two, so a caller can
    // tell that the copy is partial.
    EXPECT_EQ(count, 3);
    EXPECT_EQ(out[1].x, 3.0f);
    EXPECT_EQ(outFlags[0], 1);
    // Without flags every point is a corner; a negative count empties the profile.
    ASSERT_EQ(pull.setProfile(3, points.data(), nullptr), 0);
    // This flag was 1 in the call before, so a null list has to overwrite the old flags and not
    // leave them standing.
    EXPECT_EQ(pull.profile.flags()[2], 0);
    ASSERT_EQ(pull.setProfile(-4, points.data(), flags.data()), 0);
    EXPECT_EQ(pull.pointCount(), 0);

    QuietMessages quiet;
    ASSERT_EQ(pull.setProfile(3, points.data(), flags.data()), 0);
    {
        // The next allocation fails. The inner block ends the failure before the checks that
        // follow.
        primtest::FailAllocations fail(0);
        EXPECT_EQ(pull.setProfile(2, points.data(), flags.data()), kErrMemory);
    }
    // A failed setProfile keeps the old profile whole: still three points, with the last one
    // unchanged.
    EXPECT_EQ(pull.pointCount(), 3);
    EXPECT_EQ(pull.profile.points()[2].y, 6.0f);
}

// ---- Scene file --------------------------------------------------------------------------------

const std::string kSpares = le32(-1) + le32(-1);

// The extrusion's own fields as the file holds them: the count, the points as x and y, then the
// flags, sectType and two spare words. Tests use it both as the expected bytes and as a snapshot
// for comparing two extrusions.
std::string pullFields(const Qvc_Pull& pull) {
    std::string bytes = le32(pull.pointCount());
    for (int32_t i = 0; i < pull.pointCount(); ++i)
        bytes += leFloats({pull.profile.points()[i].x, pull.profile.points()[i].y});
    for (int32_t i = 0; i < pull.pointCount(); ++i)
        bytes += le32(pull.profile.flags()[i]);
    return bytes + le32(pull.sectType) + kSpares;
}

TEST(PullFile, PlainAndFramedRecordsHoldTheProfileExactly) {
    qvtest::TempDir dir;
    // Smooth and corner flags are mixed unevenly so that a shifted or reordered flag shows in the
    // bytes.
    auto pull = makePull(kEll, 1, {0, 1, 0, 1, 0, 0, 1});
    pull->placement.setLocation(1, 0, 0);
    pull->unitFactor = 2.0f;
    const std::string fields = pullFields(*pull);
    // 4 for the count, 7 points of 8 bytes and 7 flags of 4, then 12 for sectType and the spares:
    // 100 bytes.
    EXPECT_EQ(fields.size(), 4u + 7 * 12 + 12);

    // The factor 2 turns location 1 into 2 and size 1 into 2, while the profile is written
    // unscaled. The 52 bytes ahead of the fields are nine floats and four spare words.
    primtest::expectSavedRecord(*pull, dir.file("plain.qzm"), false,
                                leFloats({2, 0, 0, 0, 0, 0, 2, 2, 2}) + kSpares + kSpares + fields,
                                52 + fields.size());
    const std::string offset = leFloats({1, 0, 0, 0, 0, 0, 1, 1, 1}) + kSpares;
    // The 160 bytes are the shared record: ten markers of 8 bytes would be 80, but eight stand
    // here for 64, with two placements of 44 and the factor and spare word of 4 each. The 8 on
    // either side is the marker pair round the whole record.
    primtest::expectSavedRecord(*pull, dir.file("framed.qzm"), true,
                                framedRecord(offset, 2.0f, fields), 8 + 160 + fields.size() + 8);
    for (bool framed : {false, true}) {
        SCOPED_TRACE(framed);
        primtest::expectLoadedRecord<Qvc_Pull>(
            dir.file(framed ? "framed.qzm" : "plain.qzm"), framed,
            [&](const Qvc_Pull& back) { EXPECT_EQ(pullFields(back), fields); });
    }
}

TEST(PullFile, EveryCaseRoundTripsInBothForms) {
    qvtest::TempDir dir;
    for (bool framed : {false, true})
        for (const PullCase& c : pullCases()) {
            SCOPED_TRACE(testing::Message() << c.name << (framed ? " framed" : " plain"));
            auto pull = makePull(c.points, c.sectType, c.flags);
            save(*pull, dir.file("pull.qzm"), framed);
            Qvc_Pull back;
            ASSERT_EQ(load(back, dir.file("pull.qzm"), framed), 0);
            // Compares the count, points, flags and sectType; the placement is covered by the
            // exact records above.
            EXPECT_EQ(pullFields(back), pullFields(*pull));
        }
}

TEST(PullFile, CountsTheFileCannotHoldAreRefusedAndKeepTheExtrusion) {
    qvtest::TempDir dir;
    const std::string shared = leFloats({0, 0, 0, 0, 0, 0, 1, 1, 1}) + kSpares + kSpares;
    const std::string twoPoints = leFloats({0, 0, 1, 1}) + le32(0) + le32(0);
    struct Case {
        const char* name;
        std::string fields;
    };
    // With the count 4 the points and flags need 4 * 12 = 48 bytes, but 24 + 4 + 8 = 36 follow.
    // 70000 is above 65535, and 0x40000000 points of 8 bytes wrap to 0 in 32 bits, so a size
    // worked out in 32 bits would look small. The cut at 20 bytes keeps both points and one of the
    // two flags.
    const Case cases[] = {
        {"negative count", le32(-1) + twoPoints + le32(1) + kSpares},
        {"count beyond the file", le32(4) + twoPoints + le32(1) + kSpares},
        {"count beyond 16 bits", le32(70000) + twoPoints + le32(1) + kSpares},
        {"huge count", le32(0x40000000) + twoPoints + le32(1) + kSpares},
        {"truncated after the points", le32(2) + twoPoints.substr(0, 20)},
        {"no spare words", le32(2) + twoPoints + le32(1)},
    };
    QuietMessages quiet;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(dir.file("bad.qzm"), shared + c.fields);
        // The target starts with five points and sectType 0, unlike any of the records, so a
        // partly applied load would show.
        auto pull = makePull(kSquare, 0);
        const std::string before = pullFields(*pull);
        EXPECT_EQ(load(*pull, dir.file("bad.qzm"), false), kErrRead);
        // A refused record must leave the count, points, flags and sectType all as they were.
        EXPECT_EQ(pullFields(*pull), before);
    }
    // The same bytes with the right count load.
    writeBytes(dir.file("good.qzm"), shared + le32(2) + twoPoints + le32(1) + kSpares);
    Qvc_Pull pull;
    ASSERT_EQ(load(pull, dir.file("good.qzm"), false), 0);
    EXPECT_EQ(pull.pointCount(), 2);
    EXPECT_EQ(pull.sectType, 1);
}

// ---- Render files -------------------------------------------------------------------------------

// The extrusion in the suites every primitive shares (primitivesuites.h): the ell, closed.
struct Pull {
    static std::unique_ptr<Qvc_Pull> renderShape() { return makePull(kEll, 1); }
    // Has to match what renderShape builds: the side and two caps.
    static constexpr uint16_t renderMeshes = 3;
};

} // namespace

namespace primtest {
// The first Pull is the prefix of the generated test names, the last is the type above that
// supplies the shape.
INSTANTIATE_TYPED_TEST_SUITE_P(Pull, PrimitiveRender, Pull);
} // namespace primtest

namespace {

// ---- Large profiles
// ------------------------------------------------------------------------------

TEST(PullLarge, AProfileBeyondSixteenBitCountsFailsCleanly) {
    QuietMessages quiet;
    // 16,384 sides fit a mesh (65,536 corners do not): one point fewer builds.
    for (int32_t points : {16384, 16385}) {
        SCOPED_TRACE(points);
        auto circle = Profile(size_t(points));
        for (int32_t i = 0; i < points; ++i) {
            // Dividing by the number of points stops one step short of the start, so the circle is
            // open and has one side fewer than points.
            const double a = 6.283185307 * i / points;
            circle[size_t(i)] = {float(std::cos(a)), float(std::sin(a))};
        }
        auto pull = makePull(circle, 0);
        // Cleared on each pass, so the error read below can only come from this build.
        clearEngineError();
        Built b;
        pull->rebuildMeshes(b.count, b.meshes);
        // 16383 sides of 4 corners make 65532 vertices, which a 16-bit count holds; one more point
        // makes 65536, one above its limit.
        if (points == 16384) {
            ASSERT_EQ(b.count, 1);
            EXPECT_EQ(facesOf(*b.meshes[0]).size(), 16383u);
        } else {
            EXPECT_EQ(b.count, 0);
            EXPECT_EQ(b.meshes, nullptr);
            EXPECT_EQ(engineLastError(), kErrMemory);
        }
    }
    // Beyond what a file can count, the profile is refused as a whole.
    Qvc_Pull pull;
    Profile many(70000, ProfilePoint{0, 0});
    // The points are all equal and would collapse to one, yet the refusal goes by the count handed
    // in.
    EXPECT_EQ(pull.setProfile(70000, many.data(), nullptr), kErrMemory);
    // The four points are the constructor's diamond, left in place.
    EXPECT_EQ(pull.pointCount(), 4);
}

} // namespace
