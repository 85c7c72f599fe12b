// The sweep: its side and section faces for open and closed profiles along straight, bent and
// vertical paths (names, vertex and face counts, closedness, winding and normals), the section
// frames, smoothing across the profile and along the path, the outline, the path kept in unit
// space under the placement, repeated profile points dropped with their flags, the scene-file
// record in both forms with its exact bytes, old versions, and counts the file cannot hold.
#include "geometry/sweep.h"

#include "base/blockstream.h"
#include "base/renderstream.h"
#include "geometry/indexedmesh.h"
#include "geometry/outline.h"
#include "geometry/polygonex.h"
#include "model/colour.h"
#include "model/drawinfo.h"
#include "model/engine.h"
#include "model/image.h"
#include "model/model.h"
#include "model/shape.h"
#include "model/texture.h"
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
using primtest::expectVector;
using primtest::facesOf;
using primtest::framedRecord;
using primtest::inspect;
using primtest::le32;
using primtest::leFloats;
using primtest::load;
using primtest::QuietMessages;
using primtest::save;
using primtest::stripLengths;
using primtest::writeBytes;

using Profile = std::vector<ProfilePoint>;
using Path = std::vector<Vector3>;
using Flags = std::vector<int32_t>;

// Builds small sweeps through makeSweep and compares their rebuilt meshes, outlines and saved
// bytes with values worked out by hand. The meshes come in a fixed order: the side first, then the
// start and end sections when sectType is 1. The table from sweepCases feeds both the mesh checks
// and the file round trips, so a new case is tested in both. sweepFields turns a sweep into the
// bytes its path and profile should have in a file, and the same string serves to tell whether two
// sweeps are equal. oneSided is worked out by rebuildMeshes, so the tests read it only after a
// rebuild.
const Profile kTriangle = {{0.5f, -0.5f}, {0, 0.5f}, {-0.5f, -0.5f}};
// The first point is repeated at the end, and that is what makes the profile closed; kTriangle has
// no such repeat and stays open. The points run counter-clockwise, which gives a solid with
// outward faces.
const Profile kSquare = {
    {-0.25f, -0.25f}, {0.25f, -0.25f}, {0.25f, 0.25f}, {-0.25f, 0.25f}, {-0.25f, -0.25f}};
const Path kStraight = {{0, -0.5f, 0}, {0, 0.5f, 0}};
// The path runs up world y to the origin and turns there towards world x, so the bend's section
// passes through the origin. That keeps the expected coordinates at the bend simple.
const Path kBent = {{0, -0.5f, 0}, {0, 0, 0}, {0.5f, 0, 0}};
const Path kBentFour = {{0, -0.5f, 0}, {0, 0, 0}, {0.5f, 0, 0}, {0.5f, 0.5f, 0}};
// Half the size of the constructor's triangle, so that it fits round the bends.
const Profile kSmallTriangle = {{0.25f, -0.25f}, {0, 0.25f}, {-0.25f, -0.25f}};

// The size is set to 1 before setPath, because setPath converts world points to unit space through
// the placement. With unit size the points given are the points stored. Short flag lists are
// filled up with 0, so a test names flags only where it needs them.
std::unique_ptr<Qvc_Sweep> makeSweep(const Path& path, const Profile& profile, int32_t sectType,
                                     Flags pathFlags = {}, Flags profileFlags = {}) {
    auto sweep = std::make_unique<Qvc_Sweep>();
    sweep->placement.setSize(1, 1, 1);
    pathFlags.resize(path.size(), 0);
    profileFlags.resize(profile.size(), 0);
    EXPECT_EQ(sweep->setPath(int32_t(path.size()), path.data(), pathFlags.data()), 0);
    EXPECT_EQ(sweep->setProfile(int32_t(profile.size()), profile.data(), profileFlags.data()), 0);
    sweep->sectType = sectType;
    return sweep;
}

// An absent string becomes a visible marker, so it can be compared with, and printed beside, an
// ordinary one.
std::string text(const std::optional<std::string>& t) {
    return t ? *t : "<none>";
}

// ---- Meshes: a table of sweeps -----------------------------------------------------------------

struct SweepCase {
    const char* name;
    Path path;
    Profile profile;
    int32_t sectType;
    Flags pathFlags, profileFlags;
    // This list, faces and vertices run in parallel, with entry i of each describing mesh i.
    std::vector<const char*> meshNames;
    std::vector<int> faces;
    std::vector<int> vertices;
    // True only where the profile closes and both sections are built; an open triangle stays open
    // even with its sections, since no side face covers its third edge.
    bool closedSolid;
    int32_t oneSided;
    // Strip lengths in order: first one strip along the path for each distinct profile point, then
    // one section strip for each path point. The closed square has 5 points but 4 path strips, as
    // its last point repeats the first. An open profile with sections adds one strip of 2 at each
    // end for the edge that closes the section.
    std::vector<int32_t> outlineStrips;
};

std::vector<SweepCase> sweepCases() {
    // Side faces number (path points - 1) x (profile points - 1), so the square on four path
    // points has 3 x 4 = 12. Unshared corners give 4 vertices a face. Smooth inner path points
    // leave each side with 2 corners at each section, 4 x 4 x 2 = 32 instead of 48. With the whole
    // profile smooth on a straight path, each section needs just its 4 distinct points, 8 in all.
    return {
        {"the constructor's prism",
         kStraight,
         kTriangle,
         0,
         {},
         {},
         {"側面"},
         {2},
         {8},
         false,
         0,
         {2, 2, 2, 3, 3}},
        {"open triangle with sections",
         kStraight,
         kTriangle,
         1,
         {},
         {},
         {"側面", "始点側断面", "終点側断面"},
         {2, 1, 1},
         {8, 3, 3},
         false,
         0,
         {2, 2, 2, 3, 3, 2, 2}},
        {"closed square with sections",
         kStraight,
         kSquare,
         1,
         {},
         {},
         {"側面", "始点側断面", "終点側断面"},
         {4, 2, 2},
         {16, 4, 4},
         true,
         1,
         {2, 2, 2, 2, 5, 5}},
        {"closed square, every profile point smooth",
         kStraight,
         kSquare,
         1,
         {},
         {1, 1, 1, 1, 1},
         {"側面", "始点側断面", "終点側断面"},
         {4, 2, 2},
         {8, 4, 4},
         true,
         1,
         {2, 2, 2, 2, 5, 5}},
        // The top and bottom faces keep one normal round the bend: their corners there are
        // shared (32 - 4).
        {"closed square round a right angle",
         kBent,
         kSquare,
         1,
         {},
         {},
         {"側面", "始点側断面", "終点側断面"},
         {8, 2, 2},
         {28, 4, 4},
         true,
         1,
         {3, 3, 3, 3, 5, 5, 5}},
        {"closed square round two bends, smooth at both inner points",
         kBentFour,
         kSquare,
         1,
         {0, 1, 1, 0},
         {},
         {"側面", "始点側断面", "終点側断面"},
         {12, 2, 2},
         {32, 4, 4},
         true,
         1,
         {4, 4, 4, 4, 5, 5, 5, 5}},
        {"triangle round a right angle, smooth at the bend",
         kBent,
         kSmallTriangle,
         0,
         {0, 1, 0},
         {},
         {"側面"},
         {4},
         {12},
         false,
         0,
         {3, 3, 3, 3, 3, 3}},
    };
}

TEST(SweepMeshes, NamesCountsClosednessAndNormalsForEverySweep) {
    for (const SweepCase& c : sweepCases()) {
        SCOPED_TRACE(c.name);
        auto sweep = makeSweep(c.path, c.profile, c.sectType, c.pathFlags, c.profileFlags);
        Built b;
        sweep->rebuildMeshes(b.count, b.meshes);
        // The count must match before the tables are compared, since those are indexed by mesh.
        ASSERT_EQ(b.count, c.meshNames.size());
        primtest::expectMeshTable(b, c.meshNames, c.faces, c.vertices);
        primtest::expectClosedOrOpen(b, c.closedSolid);
        EXPECT_EQ(sweep->oneSided, c.oneSided);
        // The VRML kind follows sectType alone: the open triangle with sections gives 0 just as
        // the closed squares do.
        EXPECT_EQ(sweep->getVRMLKind(), c.sectType == 0 ? 1 : 0);

        BuiltOutlines o;
        sweep->rebuildOutlines(o.count, o.outlines);
        ASSERT_EQ(o.count, 1);
        EXPECT_EQ(stripLengths(*o.outlines[0]), c.outlineStrips);
    }
}

TEST(SweepMeshes, TheConstructorsPrismLiesInThePlanesOfTheTrianglesSides) {
    // The constructor takes its size from drawInfo().baseSize, so the defaults must be back in
    // place before the sweep is made; otherwise a value left by another test would get in.
    drawInfo().setDefaults();
    Qvc_Sweep sweep;
    EXPECT_EQ(sweep.getType(), kShapeSweep);
    EXPECT_EQ(sweep.reserved, 1);
    EXPECT_EQ(sweep.sectType, 0);
    ASSERT_EQ(sweep.pathCount(), 2);
    expectVector(sweep.pathPoints()[0], 0, -0.5f, 0, 0);
    expectVector(sweep.pathPoints()[1], 0, 0.5f, 0, 0);
    ASSERT_EQ(sweep.profileCount(), 3);
    EXPECT_EQ(sweep.profile.points()[2].x, -0.5f);
    EXPECT_EQ(sweep.placement.size.x, drawInfo().baseSize);

    // The constructor's size is replaced by 1, so that the unit points checked above are also the
    // world points of the mesh.
    sweep.placement.setSize(1, 1, 1);
    Built b;
    sweep.rebuildMeshes(b.count, b.meshes);
    ASSERT_EQ(b.count, 1);
    const Qvc_Mesh& side = *b.meshes[0];
    const auto faces = facesOf(side);
    ASSERT_EQ(faces.size(), 2u);
    // Profile x along world x, profile y along world z.
    for (uint16_t v : faces[0]) {
        const Vector3 p = side.vertexAt(v);
        // The side from (0.5, -0.5) to (0, 0.5) is the line z = 0.5 - 2x: x = 0.5 gives -0.5 and x
        // = 0 gives 0.5. Its outward normal has the direction (2, 1), which divided by its length
        // gives 2/√5 and 1/√5.
        EXPECT_NEAR(p.z, 0.5f - 2 * p.x, 1e-6f); // through (0.5, -0.5) and (0, 0.5)
        EXPECT_EQ(std::fabs(p.y), 0.5f);
        expectVector(side.normalAt(v), 2 / std::sqrt(5.0f), 0, 1 / std::sqrt(5.0f));
    }
    for (uint16_t v : faces[1]) {
        const Vector3 p = side.vertexAt(v);
        EXPECT_NEAR(p.z, 0.5f + 2 * p.x, 1e-6f); // through (0, 0.5) and (-0.5, -0.5)
        expectVector(side.normalAt(v), -2 / std::sqrt(5.0f), 0, 1 / std::sqrt(5.0f));
    }
    std::unique_ptr<Qvc_ShapeDef> copy(sweep.clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getType(), kShapeSweep);
    primtest::expectPolygonAndFailedClone(sweep);
}

TEST(SweepMeshes, SectionsFaceBackAtTheStartAndForwardAtTheEnd) {
    auto sweep = makeSweep(kStraight, kSquare, 1);
    Built b;
    sweep->rebuildMeshes(b.count, b.meshes);
    ASSERT_EQ(b.count, 3);
    // Mesh 1 is the start section at y = -0.5 and mesh 2 the end section at y = 0.5. Their normals
    // point against and along the path, so both look out of the solid.
    for (int m : {1, 2}) {
        const Qvc_Mesh& section = *b.meshes[m];
        for (uint16_t k = 0; k < section.vertexCount(); ++k) {
            expectVector(section.normalAt(k), 0, m == 1 ? -1.0f : 1.0f, 0);
            EXPECT_EQ(section.vertexAt(k).y, m == 1 ? -0.5f : 0.5f);
        }
    }
    // A clockwise profile turns everything inwards: the solid's volume comes out negative.
    Profile clockwise(kSquare.rbegin(), kSquare.rend());
    // Reversing the square keeps its first and last points equal, so the profile is still closed
    // and all edges still pair up. Only the sign of the volume shows that the solid is inside out.
    auto inward = makeSweep(kStraight, clockwise, 1);
    Built c;
    inward->rebuildMeshes(c.count, c.meshes);
    ASSERT_EQ(c.count, 3);
    EXPECT_EQ(inspect(c).unmatchedEdges, 0);
    EXPECT_LT(inspect(c).volume, 0.0);
    EXPECT_EQ(inspect(c).inwardNormals, 0); // normals follow the winding
}

TEST(SweepFrames, AVerticalPathTakesTheFixedFrame) {
    struct Case {
        const char* name;
        Path path;
        float upY; // the profile's y runs along world y this way
    };
    // For the path along y, the profile's y runs along world z, which cannot stand across a path
    // that itself follows z. In the fixed frame, profile x stays on world x and profile y takes
    // world -y going up and +y going down. The sign changes with the direction so that the frame
    // keeps its handedness.
    const Case cases[] = {
        {"upwards", {{0, 0, -0.5f}, {0, 0, 0.5f}}, -1.0f},
        {"downwards", {{0, 0, 0.5f}, {0, 0, -0.5f}}, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto sweep = makeSweep(c.path, {{0.5f, 0}, {0, 0.25f}}, 0);
        BuiltOutlines o;
        sweep->rebuildOutlines(o.count, o.outlines);
        ASSERT_EQ(o.count, 1);
        // Strip 0 runs along the path through profile point 0 (x 0.5 along world x), strip 1
        // through point 1 (y 0.25 along ±y).
        const Qvc_PointList& outline = *o.outlines[0];
        expectVector(outline.pointAt(0), 0.5f, 0, c.path[0].z);
        // The path has two points, so strip 0 fills points 0 and 1 and strip 1 starts at point 2.
        expectVector(outline.pointAt(2), 0, 0.25f * c.upY, c.path[0].z);
    }
}

TEST(SweepFrames, TheSectionAtARightAngleIsTurnedFortyFiveDegreesAndNotWidened) {
    auto sweep = makeSweep(kBent, kSquare, 0);
    BuiltOutlines o;
    sweep->rebuildOutlines(o.count, o.outlines);
    ASSERT_EQ(o.count, 1);
    const Qvc_PointList& outline = *o.outlines[0];
    // Strips 0-3 run along the path (3 points each), then the sections of 5 points: section i
    // starts at point 12 + 5i.
    const int32_t middle = 12 + 5;
    // The section's corner stays 0.25 from the path across the bend, so turning it by 45 degrees
    // gives 0.25 x √0.5, about 0.177, in x and in y. A mitred joint would need 0.25 in each.
    const float h = std::sqrt(0.5f) * 0.25f;
    expectVector(outline.pointAt(middle), -h, h, -0.25f);     // profile (-0.25, -0.25)
    expectVector(outline.pointAt(middle + 1), h, -h, -0.25f); // profile (0.25, -0.25)
    expectVector(outline.pointAt(middle + 2), h, -h, 0.25f);
    // The neighbouring sections stand across their own path directions.
    expectVector(outline.pointAt(12), -0.25f, -0.5f, -0.25f);
    // The third section starts 10 points after the first. The path runs along world x there, so
    // the profile's x of -0.25 comes out as +0.25 in y.
    expectVector(outline.pointAt(12 + 10), 0.5f, 0.25f, -0.25f);
}

TEST(SweepMeshes, SmoothingAlongThePathBlendsOnlyInnerPoints) {
    // Smooth at every point: only the bend blends, so the faces before and after it share their
    // corners there, and the ends keep their own.
    auto sweep = makeSweep(kBent, kSmallTriangle, 0, {1, 1, 1});
    Built b;
    sweep->rebuildMeshes(b.count, b.meshes);
    ASSERT_EQ(b.count, 1);
    const Qvc_Mesh& side = *b.meshes[0];
    EXPECT_EQ(side.vertexCount(), 12); // 16 corners, 4 shared at the bend
    int32_t atBend = 0;
    for (uint16_t k = 0; k < side.vertexCount(); ++k) {
        const Vector3 p = side.vertexAt(k), n = side.normalAt(k);
        // The bend's section lies in the plane x = -y; the cells either side of it mirror each
        // other in that plane, so each blended normal lies in it too.
        if (std::fabs(p.x + p.y) < 1e-5f) {
            // Only vertices of the bend's section get here. In the start section x + y is at most
            // -0.25 and in the end section at least 0.25, far outside the tolerance.
            ++atBend;
            EXPECT_NEAR(n.x + n.y, 0.0f, 1e-5f);
        }
    }
    EXPECT_EQ(atBend, 4); // the middle point keeps a corner normal for each of its two sides
}

TEST(SweepMeshes, FewerThanTwoPathOrProfilePointsBuildNothing) {
    struct Case {
        Path path;
        Profile profile;
    };
    // The last case has two profile points, but they are equal. They collapse to one, so it must
    // build nothing, just like the case with a single point.
    const Case cases[] = {{{}, kTriangle},
                          {{{0, 0, 0}}, kTriangle},
                          {kStraight, {{0, 0}}},
                          {kStraight, {}},
                          {kStraight, {{1, 1}, {1, 1}}}};
    for (const Case& c : cases) {
        auto sweep = makeSweep(c.path, c.profile, 1);
        Built b;
        sweep->rebuildMeshes(b.count, b.meshes);
        EXPECT_EQ(b.count, 0);
        // An empty result has a null array as well as a count of 0.
        EXPECT_EQ(b.meshes, nullptr);
        BuiltOutlines o;
        // The test goes by the sizes given, so the pair of equal profile points, with size 2, is
        // checked for meshes only.
        if (c.profile.size() < 2 || c.path.size() < 2) {
            sweep->rebuildOutlines(o.count, o.outlines);
            EXPECT_EQ(o.count, 0);
        }
    }
}

TEST(SweepMeshes, TransparentTextureLeavesTheSolidTwoSided) {
    auto sweep = makeSweep(kStraight, kSquare, 1);
    // The same sweep with an opaque texture gives oneSided 1 in the table. The flag is set before
    // the rebuild, which is where oneSided is decided.
    sweep->transparentTexture = 1;
    Built b;
    sweep->rebuildMeshes(b.count, b.meshes);
    EXPECT_EQ(b.count, 3);
    EXPECT_EQ(sweep->oneSided, 0);
}

TEST(SweepMeshes, APlacedSweepStaysClosedWithUnitOutwardNormals) {
    auto sweep = makeSweep(kBentFour, kSquare, 1);
    // The placement changes after setPath, so the stored unit path stays as it was and the whole
    // solid is stretched, turned and moved. Three different sizes make the scaling uneven, so
    // normals that were merely scaled like the points would no longer be right.
    sweep->placement.setSize(3, 2, 5);
    sweep->placement.setRotation(30, -20, 70);
    sweep->placement.setLocation(1, 2, 3);
    Built b;
    sweep->rebuildMeshes(b.count, b.meshes);
    primtest::expectClosedOrOpen(b, true);
}

TEST(SweepMeshes, OutOfMemoryHandsBackNothingOrEverything) {
    // A function that makes the sweep is passed instead of a sweep, so the helper can begin with a
    // fresh one.
    primtest::expectWholeOrNothingWhenMemoryRunsOut([] { return makeSweep(kBentFour, kSquare, 1); },
                                                    3, 3);
}

TEST(SweepMeshes, RepeatedProfilePointsAreDroppedWithTheirFlags) {
    // Points 1 and 2 are equal and one of them goes. The flag set at index 3, for (0.25, 0.25),
    // must move to index 2 along with its point. The last point equals the first but is not its
    // neighbour in the list, so it stays and the profile remains closed.
    auto sweep = makeSweep(kStraight,
                           {{-0.25f, -0.25f},
                            {0.25f, -0.25f},
                            {0.25f, -0.25f},
                            {0.25f, 0.25f},
                            {-0.25f, 0.25f},
                            {-0.25f, -0.25f}},
                           0, {}, {0, 0, 0, 1, 0, 0});
    Built b;
    sweep->rebuildMeshes(b.count, b.meshes);
    ASSERT_EQ(sweep->profileCount(), 5);
    const Flags expected = {0, 0, 1, 0, 0};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(sweep->profile.flags()[i], expected[size_t(i)]) << i;
    // The smooth corner (0.25, 0.25) shares its two corners along the path: 16 - 2.
    EXPECT_EQ(b.meshes[0]->vertexCount(), 14);

    // The file must hold the shortened profile, with 5 points and the moved flag.
    qvtest::TempDir dir;
    save(*sweep, dir.file("sweep.qzm"), false);
    Qvc_Sweep back;
    ASSERT_EQ(load(back, dir.file("sweep.qzm"), false), 0);
    ASSERT_EQ(back.profileCount(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(back.profile.flags()[i], expected[size_t(i)]) << i;
}

TEST(SweepMeshes, RepeatedPathPointsAreLeftOutOfTheBuildWithTheirFlags) {
    // The repeat of the bend is left out; the bend keeps its own smooth flag.
    const Path repeated = {kBent[0], kBent[1], kBent[1], kBent[2], kBent[2]};
    // The bend is flagged 1 and its repeat 0, while the end is flagged 0 and its repeat 1.
    // Matching the clean sweep shows that the first point of each equal pair supplies the flag.
    auto sweep = makeSweep(repeated, kSmallTriangle, 0, {0, 1, 0, 0, 1});
    auto clean = makeSweep(kBent, kSmallTriangle, 0, {0, 1, 0});
    Built a, b;
    sweep->rebuildMeshes(a.count, a.meshes);
    clean->rebuildMeshes(b.count, b.meshes);
    ASSERT_EQ(a.count, 1);
    ASSERT_EQ(b.count, 1);
    EXPECT_EQ(facesOf(*a.meshes[0]), facesOf(*b.meshes[0]));
    ASSERT_EQ(a.meshes[0]->vertexCount(), 12);
    for (uint16_t k = 0; k < a.meshes[0]->vertexCount(); ++k) {
        const Vector3 p = b.meshes[0]->vertexAt(k), n = b.meshes[0]->normalAt(k);
        // The tolerance is 0: leaving out the repeats must give exactly the clean sweep's numbers,
        // not merely close ones.
        expectVector(a.meshes[0]->vertexAt(k), p.x, p.y, p.z, 0);
        expectVector(a.meshes[0]->normalAt(k), n.x, n.y, n.z, 0);
    }
    BuiltOutlines o;
    sweep->rebuildOutlines(o.count, o.outlines);
    ASSERT_EQ(o.count, 1);
    // Three path strips of 3 points and three sections show that the outline also counts 3 path
    // points and not the 5 stored.
    EXPECT_EQ(stripLengths(*o.outlines[0]), (std::vector<int32_t>{3, 3, 3, 3, 3, 3}));
    // The stored path keeps what was set.
    EXPECT_EQ(sweep->pathCount(), 5);
    // Unlike the profile, the stored path is not shortened; the repeats are skipped while
    // building.
    EXPECT_EQ(sweep->pathFlags()[4], 1);
    // A path of one point repeated builds nothing.
    auto still = makeSweep({kBent[0], kBent[0]}, kSquare, 1);
    Built c;
    still->rebuildMeshes(c.count, c.meshes);
    EXPECT_EQ(c.count, 0);
}

// ---- The path under the placement --------------------------------------------------------------

TEST(SweepPath, SetAndGetGiveTheSamePointsAndFollowThePlacement) {
    Qvc_Sweep sweep;
    // The placement must be complete before setPath, which stores the world points in the unit
    // space of that moment. Here the first point equals the location, so it is stored as the
    // origin.
    sweep.placement.setSize(2, 3, 4);
    sweep.placement.setRotation(10, 20, 30);
    sweep.placement.setLocation(1, 2, 3);
    const Path path = {{1, 2, 3}, {2, 2, 3}, {2, 5, 4}, {-1, 0, 7}};
    const Flags flags = {0, 1, 1, 0};
    ASSERT_EQ(sweep.setPath(4, path.data(), flags.data()), 0);
    expectVector(sweep.pathPoints()[0], 0, 0, 0); // the location is the unit space's origin

    Vector3 out[4];
    int32_t outFlags[4] = {};
    int32_t count = 0;
    sweep.getPath(count, out, outFlags, 4);
    ASSERT_EQ(count, 4);
    for (int i = 0; i < 4; ++i) {
        // Going to unit space and back passes through the rotation and three divisions, so the
        // points agree only within a small tolerance, while the flags come back exactly.
        expectVector(out[i], path[i].x, path[i].y, path[i].z, 1e-5f);
        EXPECT_EQ(outFlags[i], flags[size_t(i)]);
    }
    // The path moves with the shape.
    sweep.placement.setLocation(2, 2, 3);
    // The count returned is the full number of path points, 4, even though there is room for just
    // 2. A caller must therefore not read that many entries from a smaller array. Moving the
    // location by 1 in x moves the returned points by 1 as well.
    sweep.getPath(count, out, outFlags, 2); // no more than the caller's room
    EXPECT_EQ(count, 4);
    expectVector(out[1], path[1].x + 1, path[1].y, path[1].z, 1e-5f);

    // A size of 0 does not divide by zero.
    sweep.placement.setSize(0, 3, 4);
    ASSERT_EQ(sweep.setPath(4, path.data(), flags.data()), 0);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(std::isfinite(sweep.pathPoints()[i].x));
}

TEST(SweepPath, CloneCopiesEverythingButTheReservedWord) {
    auto sweep = makeSweep(kBentFour, kSquare, 1, {0, 1, 0, 1}, {1, 0, 0, 1, 0});
    // Set to a value other than the constructor's 1, so that a copied word would show.
    sweep->reserved = 7;
    sweep->placement.setLocation(4, 5, 6);
    std::unique_ptr<Qvc_ShapeDef> copy(sweep->clone());
    ASSERT_NE(copy, nullptr);
    const auto& c = static_cast<const Qvc_Sweep&>(*copy);
    EXPECT_EQ(c.reserved, 1);
    EXPECT_EQ(c.sectType, 1);
    ASSERT_EQ(c.pathCount(), 4);
    ASSERT_EQ(c.profileCount(), 5);
    // The two sweeps must have separate path arrays; with a shared one, a change to either would
    // reach both.
    EXPECT_NE(c.pathPoints(), sweep->pathPoints());
    EXPECT_EQ(c.pathFlags()[3], 1);
    EXPECT_EQ(c.profile.flags()[3], 1);
    expectVector(c.pathPoints()[2], 0.5f, 0, 0, 0);
    EXPECT_EQ(c.placement.location.x, 4.0f);

    QuietMessages quiet;
    Qvc_Sweep target;
    {
        // The inner block ends the forced failure before the checks below. A failed assign must
        // leave the target with the constructor's 2 path points and 3 profile points, not half of
        // the new data.
        primtest::FailAllocations fail(1);
        EXPECT_EQ(target.assign(*sweep), kErrMemory);
    }
    EXPECT_EQ(target.pathCount(), 2); // as it was
    EXPECT_EQ(target.profileCount(), 3);
}

// ---- Scene file --------------------------------------------------------------------------------

const std::string kThreeSpares = le32(-1) + le32(-1) + le32(-1);
// Spare words are written as -1 in four bytes each, so two take 8 bytes and three take 12.
const std::string kTwoSpares = le32(-1) + le32(-1);

// All points come before all flags, for the path and for the profile alike. The placement is not
// part of the string, so sweeps that differ only in size or location compare equal here. Floats
// are compared by their bytes, which makes the comparison exact.
std::string sweepFields(const Qvc_Sweep& s) {
    std::string bytes = le32(s.pathCount()) + le32(s.reserved);
    for (int32_t i = 0; i < s.pathCount(); ++i)
        bytes += leFloats({s.pathPoints()[i].x, s.pathPoints()[i].y, s.pathPoints()[i].z});
    for (int32_t i = 0; i < s.pathCount(); ++i)
        bytes += le32(s.pathFlags()[i]);
    bytes += le32(s.sectType) + le32(s.profileCount());
    for (int32_t i = 0; i < s.profileCount(); ++i)
        bytes += leFloats({s.profile.points()[i].x, s.profile.points()[i].y});
    for (int32_t i = 0; i < s.profileCount(); ++i)
        bytes += le32(s.profile.flags()[i]);
    return bytes + kThreeSpares;
}

TEST(SweepFile, PlainAndFramedRecordsHoldPathAndProfileExactly) {
    qvtest::TempDir dir;
    auto sweep = makeSweep(kBent, kSquare, 1, {0, 1, 0}, {1, 0, 0, 0, 1});
    // The reserved word is written as it stands, so a value other than the constructor's shows
    // that it survives saving and loading, though clone resets it.
    sweep->reserved = 5;
    sweep->placement.setLocation(1, 0, 0);
    // The two forms treat this factor differently. The plain record has it multiplied in, so the
    // location 1 and the sizes 1 are all written as 2; the framed record keeps them at 1 and holds
    // the 2 separately.
    sweep->unitFactor = 2.0f;
    const std::string fields = sweepFields(*sweep);
    // 8 bytes for the path count and reserved word, 3 path points of 12 bytes with a 4-byte flag
    // each, 8 for the section type and profile count, 5 profile points of 8 bytes with a flag
    // each, and 12 spare bytes: 136 in all.
    EXPECT_EQ(fields.size(), 8u + 3 * 16 + 8 + 5 * 12 + 12);
    // The path is stored in unit space: the location does not move it.
    EXPECT_EQ(fields.substr(8, 12), leFloats({0, -0.5f, 0}));

    // The fields start 52 bytes in: nine floats for location, rotation and size take 36, and the
    // two pairs of spare words take 16.
    primtest::expectSavedRecord(*sweep, dir.file("plain.qzm"), false,
                                leFloats({2, 0, 0, 0, 0, 0, 2, 2, 2}) + kTwoSpares + kTwoSpares +
                                    fields,
                                52 + fields.size());
    const std::string offset = leFloats({1, 0, 0, 0, 0, 0, 1, 1, 1}) + kTwoSpares;
    primtest::expectSavedRecord(*sweep, dir.file("framed.qzm"), true,
                                framedRecord(offset, 2.0f, fields), 8 + 160 + fields.size() + 8);
    // Both forms must give back the same path and profile, as the unit factor touches only the
    // placement.
    for (bool framed : {false, true}) {
        SCOPED_TRACE(framed);
        primtest::expectLoadedRecord<Qvc_Sweep>(
            dir.file(framed ? "framed.qzm" : "plain.qzm"), framed,
            [&](const Qvc_Sweep& back) { EXPECT_EQ(sweepFields(back), fields); });
    }
}

TEST(SweepFile, EveryCaseRoundTripsInBothForms) {
    qvtest::TempDir dir;
    for (bool framed : {false, true})
        for (const SweepCase& c : sweepCases()) {
            SCOPED_TRACE(testing::Message() << c.name << (framed ? " framed" : " plain"));
            auto sweep = makeSweep(c.path, c.profile, c.sectType, c.pathFlags, c.profileFlags);
            save(*sweep, dir.file("sweep.qzm"), framed);
            // A new sweep for each load, so that nothing read for the case before can stand in for
            // data that was not read.
            Qvc_Sweep back;
            ASSERT_EQ(load(back, dir.file("sweep.qzm"), framed), 0);
            EXPECT_EQ(sweepFields(back), sweepFields(*sweep));
        }
}

TEST(SweepFile, AFileOfVersionOneOrLessReadsNothing) {
    qvtest::TempDir dir;
    auto sweep = makeSweep(kBent, kSquare, 1);
    save(*sweep, dir.file("sweep.qzm"), false);
    for (int32_t version : {0, 1}) {
        Qvc_BlockStream in(dir.file("sweep.qzm").c_str(), "rb", 10);
        // The file holds a full record, and only the version set on the stream makes the sweep
        // skip it. The call still returns 0, takes no bytes and leaves the constructor's path and
        // profile.
        in.setVersion(version);
        Qvc_Sweep back;
        back.placement.setSize(1, 1, 1);
        const int64_t before = in.remainingBytes();
        EXPECT_EQ(back.loadFile(in), 0);
        EXPECT_EQ(in.remainingBytes(), before);
        // The size set above plays no part in this comparison, since sweepFields leaves out the
        // placement.
        EXPECT_EQ(sweepFields(back), sweepFields(Qvc_Sweep()));
    }
}

TEST(SweepFile, CountsTheFileCannotHoldAreRefusedAndKeepTheSweep) {
    qvtest::TempDir dir;
    const std::string shared = leFloats({0, 0, 0, 0, 0, 0, 1, 1, 1}) + kTwoSpares + kTwoSpares;
    // Two points of 12 bytes and two flags, 32 bytes, to go with a path count of 2.
    const std::string path = leFloats({0, -0.5f, 0, 0, 0.5f, 0}) + le32(0) + le32(0);
    // Three points of 8 bytes and three flags, 36 bytes, to go with a profile count of 3. Cutting
    // at 36 in the last case keeps the whole profile and leaves off only what should follow it.
    const std::string profile = leFloats({0, 0, 1, 0, 0, 1}) + le32(0) + le32(0) + le32(0);
    struct Case {
        const char* name;
        std::string fields;
    };
    // The counts have to be checked against the bytes left before room is made for them. A path
    // count of 9 would need 9 x 16 = 144 bytes where 32 + 8 + 36 = 76 remain, and a profile count
    // of 5 would need 60 where 36 remain.
    const Case cases[] = {
        {"negative path count", le32(-2) + le32(1) + path + le32(1) + le32(3) + profile},
        {"path count beyond the file", le32(9) + le32(1) + path + le32(1) + le32(3) + profile},
        {"path count beyond 16 bits", le32(65536) + le32(1) + path + le32(1) + le32(3) + profile},
        {"negative profile count", le32(2) + le32(1) + path + le32(1) + le32(-3) + profile},
        {"profile count beyond the file", le32(2) + le32(1) + path + le32(1) + le32(5) + profile},
        {"profile count beyond 16 bits",
         le32(2) + le32(1) + path + le32(1) + le32(0x7fffffff) + profile},
        {"no spare words", le32(2) + le32(1) + path + le32(1) + le32(3) + profile.substr(0, 36)},
    };
    QuietMessages quiet;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(dir.file("bad.qzm"), shared + c.fields);
        // This sweep differs from the file in path count, profile and section type, so a partly
        // applied read would show up in the comparison.
        auto sweep = makeSweep(kBent, kSquare, 0);
        const std::string before = sweepFields(*sweep);
        EXPECT_EQ(load(*sweep, dir.file("bad.qzm"), false), kErrRead);
        EXPECT_EQ(sweepFields(*sweep), before);
    }
    // The same pieces with true counts and the three spare words do load, which shows that the
    // pieces themselves are well formed.
    writeBytes(dir.file("good.qzm"),
               shared + le32(2) + le32(1) + path + le32(1) + le32(3) + profile + kThreeSpares);
    Qvc_Sweep sweep;
    ASSERT_EQ(load(sweep, dir.file("good.qzm"), false), 0);
    EXPECT_EQ(sweep.pathCount(), 2);
    EXPECT_EQ(sweep.profileCount(), 3);
    EXPECT_EQ(sweep.sectType, 1);
}

// ---- Through the shape record
// --------------------------------------------------------------------

// The shape of each profile kind (and of the plug-in polygon) is made by its type code, written
// in the plain and the framed form and read back into a new shape of the right kind.
TEST(ProfileShapes, EachKindRoundTripsThroughTheShapeRecord) {
    // The model functions below need the engine running, so this comes before createModel and has
    // its counterpart at the end of the test.
    ASSERT_EQ(Qvi_Initialize(), 0);
    QuietMessages quiet;
    qvtest::TempDir dir;
    const int32_t model = createModel();
    ASSERT_GE(model, 0);
    Qvc_Model& m = *getModel(model);
    const int32_t pullAt = m.createShape(kShapePull);
    const int32_t sweepAt = m.createShape(kShapeSweep);
    const int32_t pluginAt = m.createShape(kShapePolygonEx);
    ASSERT_GE(pullAt, 0);
    ASSERT_GE(sweepAt, 0);
    ASSERT_GE(pluginAt, 0);
    auto& pull = static_cast<Qvc_Pull&>(*m.shape(pullAt)->primitive);
    auto& sweep = static_cast<Qvc_Sweep&>(*m.shape(sweepAt)->primitive);
    auto& plugin = static_cast<Qvc_PolygonEx&>(*m.shape(pluginAt)->primitive);
    pull.sectType = 1;
    ASSERT_EQ(pull.setProfile(int32_t(kSquare.size()), kSquare.data(), nullptr), 0);
    // setUnitPath takes the points as unit coordinates, whatever size createShape gave the sweep.
    // That is why the point read back can be compared with a tolerance of 0. A null flag array is
    // accepted.
    ASSERT_EQ(sweep.setUnitPath(int32_t(kBent.size()), kBent.data(), nullptr), 0);
    writeBytes(dir.file("params.dat"), "parameters");
    // The plug-in's data comes from the named file, so the bytes written just above must come back
    // as the shape's data after loading.
    ASSERT_EQ(plugin.setPlugin(12, "plug", nullptr, dir.file("params.dat").c_str()), 0);

    // Version 8 is written with saveFilePlain and version 10 with saveFile. The reading side is
    // given the same version, as it has to pick the matching form.
    for (int32_t version : {8, 10}) {
        for (int32_t at : {pullAt, sweepAt, pluginAt}) {
            SCOPED_TRACE(testing::Message() << "version " << version << " shape " << at);
            const std::string path = dir.file("shape.qzm");
            {
                // The inner block ends the writing stream's life before the same path is opened
                // for reading.
                Qvc_BlockStream out(path.c_str(), "wb", 10);
                out.setVersion(version);
                // The tables and written counters are shared by the whole program. They are reset
                // for each file, so nothing noted while writing or reading the previous shape
                // carries over into this one.
                colorTable().clearIndexMap();
                textureTable().clearIndexMap();
                imageTable().clearIndexMap();
                setColorsWrittenCounter(-1);
                setTexturesWrittenCounter(-1);
                setImagesWrittenCounter(-1);
                const Qvc_Shape& shape = *m.shape(at);
                ASSERT_EQ(version > 8 ? shape.saveFile(out) : shape.saveFilePlain(out), 0);
            }
            Qvc_BlockStream in(path.c_str(), "rb", 10);
            in.setVersion(version);
            colorTable().clearIndexMap();
            textureTable().clearIndexMap();
            imageTable().clearIndexMap();
            // The shape read is appended to the model, which keeps it.
            const Qvc_Shape* back = Qvc_Shape::loadFile(in, model);
            ASSERT_NE(back, nullptr);
            ASSERT_NE(back->primitive, nullptr);
            // Loading appends to the same model, so the index still refers to the shape that was
            // written, and its type can be compared with the new one's.
            const int32_t type = m.shape(at)->primitive->getType();
            ASSERT_EQ(back->primitive->getType(), type);
            // Nothing may be left over: the reader has to take exactly the bytes the writer
            // produced, in both forms.
            EXPECT_EQ(in.remainingBytes(), 0);
            if (type == kShapePull) {
                const auto& p = static_cast<const Qvc_Pull&>(*back->primitive);
                EXPECT_EQ(p.sectType, 1);
                EXPECT_EQ(p.pointCount(), 5);
            } else if (type == kShapeSweep) {
                const auto& p = static_cast<const Qvc_Sweep&>(*back->primitive);
                ASSERT_EQ(p.pathCount(), 3);
                expectVector(p.pathPoints()[2], 0.5f, 0, 0, 0);
            } else {
                const auto& p = static_cast<const Qvc_PolygonEx&>(*back->primitive);
                EXPECT_EQ(p.pluginId, 12);
                EXPECT_EQ(text(p.name), "plug");
                EXPECT_EQ(std::string(p.data.begin(), p.data.end()), "parameters");
            }
        }
    }
    Qvi_Terminate();
}

// ---- Render files -------------------------------------------------------------------------------

// The sweep in the suites every primitive shares (primitivesuites.h): the square along the bent
// path, closed.
struct Sweep {
    static std::unique_ptr<Qvc_Sweep> renderShape() { return makeSweep(kBent, kSquare, 1); }
    // The side and the two sections, as sectType is 1.
    static constexpr uint16_t renderMeshes = 3;
};

} // namespace

namespace primtest {
// GoogleTest needs a typed suite to be instantiated in the namespace that declares it, so the
// unnamed namespace is closed before this line and opened again after it.
INSTANTIATE_TYPED_TEST_SUITE_P(Sweep, PrimitiveRender, Sweep);
} // namespace primtest

namespace {

// ---- Large sweeps
// --------------------------------------------------------------------------------

TEST(SweepLarge, ASweepBeyondSixteenBitCountsFailsCleanly) {
    QuietMessages quiet;
    // 199 steps by 199 sides make 39601 faces. Even if neighbouring faces share corners along the
    // straight path, each side needs 2 at each of the 200 sections: 199 x 200 x 2 = 79600
    // vertices, more than 16 bits can count.
    Path path(200);
    for (int32_t i = 0; i < 200; ++i)
        path[size_t(i)] = {0, -0.5f + float(i) / 199, 0};
    Profile profile(200);
    // The y value alternates between 0 and 0.1, so no two neighbouring points are equal and
    // neighbouring sides have different normals. Their corners therefore cannot be merged across
    // the profile.
    for (int32_t i = 0; i < 200; ++i)
        profile[size_t(i)] = {float(i) / 400, float(i % 2) * 0.1f};
    auto sweep = makeSweep(path, profile, 1);
    // Cleared after the sweep is set up, so the error read below comes from the rebuild.
    clearEngineError();
    Built b;
    sweep->rebuildMeshes(b.count, b.meshes);
    EXPECT_EQ(b.count, 0);
    EXPECT_EQ(engineLastError(), kErrMemory);
    BuiltOutlines o;
    // The outline is too large as well: 200 strips of 200 points along the path and 200 sections
    // of 200 points make 80000 points before any closing edges.
    sweep->rebuildOutlines(o.count, o.outlines);
    EXPECT_EQ(o.count, 0);
    // Fewer path points fit.
    ASSERT_EQ(sweep->setUnitPath(40, path.data(), nullptr), 0);
    // With 40 path points there are 39 x 199 = 7761 faces and at most 4 x 7761 = 31044 vertices,
    // which fits. The same sweep must build normally after its earlier failure.
    sweep->rebuildMeshes(b.count, b.meshes);
    ASSERT_EQ(b.count, 3);
    EXPECT_EQ(facesOf(*b.meshes[0]).size(), 39u * 199u);
}

} // namespace
