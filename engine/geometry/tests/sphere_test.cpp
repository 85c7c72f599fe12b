// The sphere primitive: its meshes for a table of parameter sets (names, counts, closedness,
// outward unit normals, the one-sided flag and the VRML kind), caps and sections, its outline,
// the setters' limits, its scene-file record in both forms (with the limits applied to what a
// file holds), and the render-file slots.
#include "geometry/sphere.h"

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

// The expected volumes and coordinates are worked out with pi cut after nine decimals.
constexpr double kPiUsed = 3.141592653;

// A sphere of diameter 1 at the origin, with the parameters through the setters.
struct Parameters {
    // The defaults equal those of a new sphere, so makeSphere({}) is the full 8 by 16 ball. The
    // tables fill this struct by position, so the order of the fields must not change.
    int32_t latitude = 8, longitude = 16;
    float top = 90, bottom = -90, start = 0, end = 360;
    int32_t sectType = 0;
};

// The angles and divisions pass through the setters and come out limited and normalised. A test
// that needs values outside the limits must write the fields afterwards. sectType is stored as
// given.
std::unique_ptr<Qvc_Sphere> makeSphere(const Parameters& p) {
    auto sphere = std::make_unique<Qvc_Sphere>();
    // A new sphere is 1000 in size; here the radius becomes 0.5.
    sphere->placement.setSize(1, 1, 1);
    sphere->setDivision(0, p.latitude);
    sphere->setDivision(1, p.longitude);
    sphere->setLatitudeRange(p.top, p.bottom);
    sphere->setLongitudeRange(p.start, p.end);
    sphere->sectType = p.sectType;
    return sphere;
}

// The mesh names, listed in the order a build delivers its meshes: side, top, bottom, start
// section, end section. They are converted with qvtext::sj before being compared with what a mesh
// holds.
const char* const kSide = "側面";
const char* const kTop = "上面";
const char* const kBottom = "底面";
const char* const kStart = "始点側断面";
const char* const kEnd = "終点側断面";

// One mesh expected of a build.
struct MeshShape {
    // The index count includes a leading corner count for each face, so a quad takes 5 entries, a
    // triangle 4 and a nine-cornered section 10.
    const char* name;
    int32_t vertices, faces, indexes;
};

// The input parameters and what a build must produce from them. sectTypeAfter is separate from the
// parameters because building may reset sectType.
struct MeshCase {
    const char* label;
    Parameters parameters;
    std::vector<MeshShape> meshes;
    bool closed;
    int32_t oneSided, vrmlKind, sectTypeAfter;
    // Volume of the mesh relative to the ideal solid (0 when not checked): it lies below and
    // near 1 for a fine enough mesh.
    double idealVolume;
};

// The volume of a ball of diameter 1, pi / 6 or about 0.524.
const double kBall = kPiUsed / 6.0;

// The counts follow from the divisions. For 8 by 16 the side has 9 x 17 = 153 vertices and 8 x 16
// = 128 quads, or 640 indexes. A cap has its centre and 17 rim points, 18 vertices in all, with 16
// triangles and 64 indexes. A section has one vertex for each row plus an axis point for each cut
// latitude: 7 + 2 = 9 for the band of 6 divisions.
const MeshCase kMeshCases[] = {
    {"new sphere: full, 8 by 16", {}, {{kSide, 153, 128, 640}}, true, 1, 2, 0, kBall},
    {"full sphere with sectType 1 clears it",
     {8, 16, 90, -90, 0, 360, 1},
     {{kSide, 153, 128, 640}},
     true,
     1,
     2,
     0,
     kBall},
    {"hemisphere with its bottom closed",
     {8, 16, 90, 0, 0, 360, 1},
     {{kSide, 153, 128, 640}, {kBottom, 18, 16, 64}},
     true,
     1,
     0,
     1,
     kBall / 2},
    {"open hemisphere", {8, 16, 90, 0, 0, 360, 0}, {{kSide, 153, 128, 640}}, false, 0, 1, 0, 0},
    {"quarter sphere with both sections",
     {8, 16, 90, -90, 0, 90, 1},
     {{kSide, 153, 128, 640}, {kStart, 9, 1, 10}, {kEnd, 9, 1, 10}},
     true,
     1,
     0,
     1,
     kBall / 4},
    {"band and sector closed all round",
     {6, 12, 60, -30, 30, 300, 1},
     {{kSide, 91, 72, 360},
      {kTop, 14, 12, 48},
      {kBottom, 14, 12, 48},
      {kStart, 9, 1, 10},
      {kEnd, 9, 1, 10}},
     true,
     1,
     0,
     1,
     0},
    {"open band and sector",
     {6, 12, 60, -30, 30, 300, 0},
     {{kSide, 91, 72, 360}},
     false,
     0,
     1,
     0,
     0},
    {"cap above the equator only",
     {4, 10, 90, 30, 0, 360, 1},
     {{kSide, 55, 40, 200}, {kBottom, 12, 10, 40}},
     true,
     1,
     0,
     1,
     0},
    {"largest divisions", {50, 80}, {{kSide, 4131, 4000, 20000}}, true, 1, 1, 0, kBall},
    {"smallest divisions but three", {2, 3}, {{kSide, 12, 6, 30}}, true, 1, 1, 0, 0},
};

} // namespace

// ---- Meshes ------------------------------------------------------------------------------

TEST(SphereMeshes, TableOfParameterSets) {
    for (const MeshCase& c : kMeshCases) {
        SCOPED_TRACE(c.label);
        auto sphere = makeSphere(c.parameters);
        Built b;
        sphere->rebuildMeshes(b.count, b.meshes);
        // Must be fatal, since the loop below indexes b.meshes by the expected count.
        ASSERT_EQ(b.count, c.meshes.size());
        for (size_t i = 0; i < c.meshes.size(); ++i) {
            SCOPED_TRACE(c.meshes[i].name);
            const Qvc_Mesh& mesh = *b.meshes[i];
            EXPECT_EQ(std::string(mesh.name()), qvtext::sj(c.meshes[i].name));
            EXPECT_EQ(mesh.vertexCount(), c.meshes[i].vertices);
            EXPECT_EQ(faceCount(mesh), c.meshes[i].faces);
            EXPECT_EQ(mesh.indexCount(), c.meshes[i].indexes);
            EXPECT_EQ(mesh.capacity(), mesh.vertexCount()); // compacted
            EXPECT_EQ(mesh.texCoords(), nullptr);
        }
        // Surfaces of revolution are indexed meshes, sections strip meshes.
        EXPECT_NE(dynamic_cast<Qvc_IndexedMesh*>(b.meshes[0]), nullptr);
        // Checked after the build, because building sets oneSided and may clear sectType. In this
        // table oneSided is 1 exactly for the closed solids.
        EXPECT_EQ(sphere->oneSided, c.oneSided);
        EXPECT_EQ(sphere->sectType, c.sectTypeAfter);
        EXPECT_EQ(sphere->getVRMLKind(), c.vrmlKind);

        const Solid solid = analyse(b, 1e-5f);
        EXPECT_EQ(solid.closed, c.closed) << solid.openEdges << " open edges";
        // An open case must really show open edges along its cut.
        if (!c.closed) {
            EXPECT_GT(solid.openEdges, 0);
        }
        EXPECT_EQ(solid.badNormals, 0);
        if (c.closed) {
            EXPECT_GT(solid.volume, 0.0);
        }
        // The vertices lie on the sphere and the flat faces inside it, so the mesh is smaller than
        // the ideal solid. The 8 by 16 ball reaches about 0.94 of it, which leaves room above the
        // bound of 0.85.
        if (c.idealVolume > 0) {
            EXPECT_LT(solid.volume, c.idealVolume);
            EXPECT_GT(solid.volume, 0.85 * c.idealVolume);
        }
    }
}

TEST(SphereMeshes, ClosedUnderATurnedStretchedPlacement) {
    for (const Parameters& p : {Parameters{}, Parameters{6, 12, 60, -30, 30, 300, 1},
                                Parameters{8, 16, 90, 0, -45, 45, 1}}) {
        // Built without makeSphere, since buildMeshes takes the placement as an argument and the
        // sphere's own size of 1000 must not come into it.
        Qvc_Sphere sphere;
        sphere.setDivision(0, p.latitude);
        sphere.setDivision(1, p.longitude);
        sphere.setLatitudeRange(p.top, p.bottom);
        sphere.setLongitudeRange(p.start, p.end);
        sphere.sectType = p.sectType;
        Built unit, placed;
        sphere.buildMeshes(unit.count, unit.meshes, Qvc_Offset({0, 0, 0}, {0, 0, 0}, {1, 1, 1}));
        sphere.buildMeshes(placed.count, placed.meshes,
                           Qvc_Offset({10, 20, 30}, {30, -45, 60}, {2, 3, 4}));
        // The placed meshes have coordinates of up to about 30, where neighbouring floats lie some
        // 2e-6 apart, so they get a tolerance ten times wider than the unit meshes.
        const Solid a = analyse(unit, 1e-5f), s = analyse(placed, 1e-4f);
        EXPECT_TRUE(s.closed) << s.openEdges;
        EXPECT_EQ(s.badNormals, 0);
        // The placement's size multiplies the volume by 2 x 3 x 4.
        EXPECT_NEAR(s.volume, 24.0 * a.volume, 1e-3 * s.volume);
    }
}

TEST(SphereMeshes, SideRowsRunFromTheTopAndFacesWindOutwards) {
    auto sphere = makeSphere({});
    // With size 2 the radius is 1, so the vertex minus the centre is already a unit vector and can
    // be compared directly with the normal below.
    sphere->placement.setSize(2, 2, 2);
    sphere->placement.setLocation(5, 0, 0);
    Built b;
    sphere->rebuildMeshes(b.count, b.meshes);
    ASSERT_EQ(b.count, 1);
    const Qvc_Mesh& side = *b.meshes[0];
    // The first face: previous row j, current row j, current row j + 1, previous row j + 1.
    const uint16_t first[5] = {4, 0, 17, 18, 1};
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(side.indexAt(k), first[k]);
    expectVector(side.vertexAt(0), 5, 0, 1);      // the north pole
    // Rows are 180 / 8 = 22.5 degrees apart, so row 4 is at 90 - 4 x 22.5 = 0 degrees.
    expectVector(side.vertexAt(17 * 4), 6, 0, 0); // row 4, column 0: the equator on +X
    // Columns are 360 / 16 = 22.5 degrees apart, so column 4 is at 90 degrees, on +Y.
    expectVector(side.vertexAt(17 * 4 + 4), 5, 1, 0);
    expectVector(side.vertexAt(17 * 8), 5, 0, -1); // the south pole
    // On a round sphere every normal points from the centre through its vertex.
    for (int32_t k = 0; k < side.vertexCount(); ++k) {
        const Vector3 radial = subtractVectors(side.vertexAt(k), Vector3{5, 0, 0});
        expectVector(side.normalAt(k), radial.x, radial.y, radial.z, 1e-4f);
    }
    // The last column starts each row over as vertices of its own.
    expectVector(side.vertexAt(16), side.vertexAt(0).x, side.vertexAt(0).y, side.vertexAt(0).z);
    // Entry 3 of a face is the current row at column j + 1. For the last face of the first band
    // that is row 1, column 16, vertex 17 + 16 = 33. The face must not wrap round to column 0,
    // which is a vertex of its own although it lies in the same place.
    EXPECT_EQ(side.indexAt(5 * 15 + 3), 17 + 16); // face 15 reaches column 16
}

TEST(SphereMeshes, ExactlyEqualVerticesAreShared) {
    // With no longitude sweep every column of a row is one point: the columns before the last
    // share the row's first vertex, the last column is a vertex of its own.
    auto needle = makeSphere({8, 16, 90, -90, 40, 40});
    Built b;
    needle->rebuildMeshes(b.count, b.meshes);
    ASSERT_EQ(b.count, 1);
    const Qvc_Mesh& side = *b.meshes[0];
    // Two vertices for each of the 9 rows: row 0 has 0 (shared) and 1 (last column), row 1 has 2
    // and 3, and so on.
    EXPECT_EQ(side.vertexCount(), 2 * 9);
    // Faces keep four corners even when they collapse to a line, so the first face names vertices
    // 0 and 2 twice. Only the last face, number 15, reaches the separate vertices 1 and 3.
    const uint16_t first[5] = {4, 0, 2, 2, 0}, last[5] = {4, 0, 2, 3, 1};
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(side.indexAt(k), first[k]);
        EXPECT_EQ(side.indexAt(5 * 15 + k), last[k]);
    }
    // With no latitude band either every point is the same: each row finds the very first
    // vertex again (appended last columns included), and adds its own last column.
    auto point = makeSphere({8, 16, 30, 30, 40, 40});
    Built p;
    point->rebuildMeshes(p.count, p.meshes);
    ASSERT_EQ(p.count, 1);
    // Vertex 0 is shared by all rows and each of the 9 rows adds its last column, so row r ends in
    // vertex r + 1. That is why row 2 ends in vertex 3.
    EXPECT_EQ(p.meshes[0]->vertexCount(), 1 + 9);
    EXPECT_EQ(p.meshes[0]->indexAt(5 * 16 + 1), 0); // row 2, column 0
    EXPECT_EQ(p.meshes[0]->indexAt(5 * 16 + 2), 0);
    EXPECT_EQ(p.meshes[0]->indexAt(5 * 31 + 3), 3); // row 2, column 16
}

TEST(SphereMeshes, CapsAreFansRoundTheAxisPoint) {
    // Four columns put the rim points 90 degrees apart, right on the axes, so their coordinates
    // can be written down directly. Both latitudes are cut and the longitude is full, which gives
    // the side and two caps but no sections.
    auto sphere = makeSphere({4, 4, 30, -60, 0, 360, 1});
    Built b;
    sphere->rebuildMeshes(b.count, b.meshes);
    ASSERT_EQ(b.count, 3);
    const Qvc_Mesh& top = *b.meshes[1];
    const Qvc_Mesh& bottom = *b.meshes[2];
    // At 30 degrees the height is 0.25 and the rim radius about 0.433; at -60 degrees the height
    // is about -0.433 and the radius 0.25.
    const float zTop = 0.5f * std::sin(float(30 * kPiUsed / 180)),
                rTop = 0.5f * std::cos(30 * kPiUsed / 180);
    const float zBottom = -0.5f * std::sin(float(60 * kPiUsed / 180)),
                rBottom = 0.5f * std::cos(60 * kPiUsed / 180);
    // Top: centre, then the rim from the start longitude on, counter-clockwise from above.
    expectVector(top.vertexAt(0), 0, 0, zTop);
    expectVector(top.vertexAt(1), rTop, 0, zTop);
    expectVector(top.vertexAt(2), 0, rTop, zTop);
    // Two triangles of the fan, 0-1-2 and 0-2-3. Each one starts from the centre, vertex 0.
    const uint16_t topFaces[8] = {3, 0, 1, 2, 3, 0, 2, 3};
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(top.indexAt(k), topFaces[k]);
    // Bottom: from the end longitude back, counter-clockwise from below.
    expectVector(bottom.vertexAt(0), 0, 0, zBottom);
    expectVector(bottom.vertexAt(1), rBottom, 0, zBottom);
    // The rim runs backwards from 360 degrees, so its second point is at 270 degrees, on -Y. The
    // reversed order is what makes the cap face down.
    expectVector(bottom.vertexAt(2), 0, -rBottom, zBottom);
    for (int32_t k = 0; k < top.vertexCount(); ++k)
        expectVector(top.normalAt(k), 0, 0, 1);
    for (int32_t k = 0; k < bottom.vertexCount(); ++k)
        expectVector(bottom.normalAt(k), 0, 0, -1);
}

TEST(SphereMeshes, SectionPolygonsTakeTheAxisPointsOfCutLatitudes) {
    // The arc gives 8 + 1 = 9 points. A latitude that stops short of its pole adds the point on
    // the axis at that height, so that the polygon closes along the axis. At a pole the arc itself
    // already ends on the axis.
    struct Case {
        const char* label;
        float top, bottom;
        int32_t points;
        bool bottomAxis, topAxis;
    } cases[] = {
        {"both poles reached", 90, -90, 9, false, false},
        {"bottom cut", 90, 0, 10, true, false},
        {"top cut", 45, -90, 10, false, true},
        {"both cut", 60, -30, 11, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // With longitudes 90 and 180 the two sections lie in the planes x = 0 and y = 0, so their
        // normals are plain axis directions.
        auto sphere = makeSphere({8, 16, c.top, c.bottom, 90, 180, 1});
        Built b;
        sphere->rebuildMeshes(b.count, b.meshes);
        ASSERT_GE(b.count, 3);
        // The number of caps before the sections varies with the case, so the sections are counted
        // from the end of the array.
        const auto* start = dynamic_cast<Qvc_StripMesh*>(b.meshes[b.count - 2]);
        const auto* end = dynamic_cast<Qvc_StripMesh*>(b.meshes[b.count - 1]);
        ASSERT_NE(start, nullptr);
        ASSERT_NE(end, nullptr);
        for (const Qvc_StripMesh* s : {start, end}) {
            EXPECT_EQ(s->vertexCount(), c.points);
            EXPECT_EQ(s->runCount(), 1);
            EXPECT_EQ(s->runLength(0), c.points);
        }
        const float zTop = 0.5f * std::sin(float(c.top * kPiUsed / 180));
        const float zBottom = 0.5f * std::sin(float(c.bottom * kPiUsed / 180));
        // The start section (at 90 degrees, facing +X) runs from the bottom up; the end section
        // (at 180, facing -Y) from the top down.
        if (c.bottomAxis) {
            expectVector(start->vertexAt(0), 0, 0, zBottom);
            expectVector(end->vertexAt(c.points - 1), 0, 0, zBottom);
        }
        if (c.topAxis) {
            expectVector(start->vertexAt(c.points - 1), 0, 0, zTop);
            expectVector(end->vertexAt(0), 0, 0, zTop);
        }
        // The bottom axis point, when there is one, comes first and moves the arc up by one place.
        expectVector(start->vertexAt(c.bottomAxis ? 1 : 0), 0,
                     0.5f * std::cos(float(c.bottom * kPiUsed / 180)), zBottom);
        // The solid lies between 90 and 180 degrees, on the -X side of the start plane and the +Y
        // side of the end plane, so outwards is +X for the first and -Y for the second. The two
        // polygons run in opposite directions for the same reason.
        expectVector(start->normalAt(0), 1, 0, 0);
        expectVector(end->normalAt(0), 0, -1, 0);
        EXPECT_TRUE(analyse(b, 1e-5f).closed);
    }
}

TEST(SphereMeshes, BothBuildersClearSectTypeOfAFullSphere) {
    for (bool meshes : {true, false}) {
        SCOPED_TRACE(meshes ? "meshes" : "outlines");
        auto sphere = makeSphere({10, 20, 90, -90, 0, 360, 1});
        // Before any build sectType is still 1 and the kind is 0. A build finds the sphere full
        // and clears it, and the kind becomes 1, not 2, because the divisions are not 8 by 16.
        // Anyone reading the kind must therefore mind whether a build has run.
        EXPECT_EQ(sphere->getVRMLKind(), 0);
        if (meshes) {
            Built b;
            sphere->rebuildMeshes(b.count, b.meshes);
        } else {
            BuiltOutlines o;
            sphere->rebuildOutlines(o.count, o.outlines);
        }
        EXPECT_EQ(sphere->sectType, 0);
        EXPECT_EQ(sphere->oneSided, 1);
        EXPECT_EQ(sphere->getVRMLKind(), 1);
    }
    // A cut sphere keeps its sectType.
    auto cut = makeSphere({8, 16, 90, -90, 0, 359, 1});
    Built b;
    cut->rebuildMeshes(b.count, b.meshes);
    EXPECT_EQ(cut->sectType, 1);
    EXPECT_EQ(b.count, 3);
}

TEST(SphereMeshes, TransparentTextureLeavesTheSolidTwoSided) {
    // Both shapes are closed solids, so only the texture decides the flag after a mesh build.
    for (const Parameters& p : {Parameters{}, Parameters{8, 16, 90, 0, 0, 360, 1}}) {
        auto sphere = makeSphere(p);
        // Transparent first, then not, to show that the flag comes back on the same sphere.
        for (int32_t transparent : {1, 0}) {
            sphere->transparentTexture = transparent;
            Built b;
            sphere->rebuildMeshes(b.count, b.meshes);
            EXPECT_EQ(sphere->oneSided, transparent ? 0 : 1);
            // The outline builder clears it too, and sets it again only for a full sphere.
            sphere->oneSided = 0;
            BuiltOutlines o;
            sphere->rebuildOutlines(o.count, o.outlines);
            EXPECT_EQ(sphere->oneSided, !transparent && sphere->isFull() ? 1 : 0);
        }
    }
}

TEST(SphereMeshes, DivisionsStoredOutsideTheLimitsAreBuiltWithinThem) {
    struct Case {
        // rows and columns are one more than the divisions after limiting: 0 is built as 2
        // divisions and 3 rows, 100000 as 50 and 80 divisions, giving 51 rows and 81 columns.
        int32_t latitude, longitude, rows, columns;
    } cases[] = {{0, 0, 3, 3}, {-5, 1, 3, 3}, {100000, 100000, 51, 81}, {1, 500, 3, 81}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.latitude);
        auto sphere = makeSphere({});
        // Stored past the setters, so the limits must be applied again by both builders.
        sphere->latitudeDivisions = c.latitude;
        sphere->longitudeDivisions = c.longitude;
        Built b;
        sphere->rebuildMeshes(b.count, b.meshes);
        ASSERT_EQ(b.count, 1);
        EXPECT_EQ(b.meshes[0]->vertexCount(), c.rows * c.columns);
        BuiltOutlines o;
        sphere->rebuildOutlines(o.count, o.outlines);
        ASSERT_EQ(o.count, 1);
        // One strip for each parallel and each meridian. The sphere is full, so no cut edges are
        // added.
        EXPECT_EQ(o.outlines[0]->stripCount(), c.rows + c.columns);
    }
}

// ---- Outlines ----------------------------------------------------------------------------

TEST(SphereOutlines, ParallelsMeridiansAndCutEdges) {
    struct Case {
        const char* label;
        Parameters parameters;
        // The lengths of the extra strips. A cut latitude gives 3 points, from the rim to the axis
        // and back to the rim, and the axis itself gives 2. They appear only when the longitude is
        // not full and sectType is 1. At a sweep of 180 degrees both sections lie in one plane, so
        // the axis is no edge and is left out.
        std::vector<int32_t> cutStrips; // after the parallels and meridians
    } cases[] = {
        {"full sphere", {}, {}},
        {"hemisphere: the longitude is full", {8, 16, 90, 0, 0, 360, 1}, {}},
        {"quarter sphere: only the axis", {8, 16, 90, -90, 0, 90, 1}, {2}},
        {"half sphere in longitude: no axis", {8, 16, 90, -90, 0, 180, 1}, {}},
        {"band and sector", {6, 12, 60, -30, 30, 300, 1}, {3, 3, 2}},
        {"top cut, half sector", {6, 12, 45, -90, 0, 180, 1}, {3}},
        {"open cut has no cut edges", {6, 12, 60, -30, 30, 300, 0}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto sphere = makeSphere(c.parameters);
        BuiltOutlines o;
        sphere->rebuildOutlines(o.count, o.outlines);
        ASSERT_EQ(o.count, 1);
        const Qvc_PointList& outline = *o.outlines[0];
        std::vector<int32_t> expected;
        const int32_t m = c.parameters.latitude, n = c.parameters.longitude;
        // There are m + 1 parallels of n + 1 points, followed by n + 1 meridians of m + 1 points:
        // for 8 by 16 this is 9 x 17 + 17 x 9 = 306 points.
        expected.insert(expected.end(), size_t(m) + 1, n + 1);
        expected.insert(expected.end(), size_t(n) + 1, m + 1);
        expected.insert(expected.end(), c.cutStrips.begin(), c.cutStrips.end());
        EXPECT_EQ(stripLengths(outline), expected);
        int32_t points = 0;
        for (int32_t length : expected)
            points += length;
        EXPECT_EQ(outline.pointCount(), points);
        // The list is allocated to its exact size, so the count worked out beforehand must agree
        // with the points put in.
        EXPECT_EQ(outline.capacity(), points);
    }
}

TEST(SphereOutlines, PointsFollowRowsColumnsAndTheCut) {
    // The steps are 90 / 6 = 15 degrees in latitude and 270 / 12 = 22.5 degrees in longitude,
    // which gives the 45 and 277.5 used below.
    auto sphere = makeSphere({6, 12, 60, -30, 30, 300, 1});
    sphere->placement.setSize(2, 2, 2);
    BuiltOutlines o;
    sphere->rebuildOutlines(o.count, o.outlines);
    ASSERT_EQ(o.count, 1);
    const Qvc_PointList& outline = *o.outlines[0];
    // The expected point for a radius of 1 round the origin, matching the size of 2 set above.
    auto at = [](float latitude, float longitude) {
        const double t = latitude * kPiUsed / 180, g = longitude * kPiUsed / 180;
        return Vector3{float(std::cos(t) * std::cos(g)), float(std::cos(t) * std::sin(g)),
                       float(std::sin(t))};
    };
    auto expectPoint = [&](int32_t k, const Vector3& p) {
        SCOPED_TRACE(k);
        expectVector(outline.pointAt(k), p.x, p.y, p.z);
    };
    // Parallels from the top row, each from the start longitude.
    expectPoint(0, at(60, 30));
    expectPoint(12, at(60, 300));
    expectPoint(13, at(45, 30));
    // Meridians from the last column back, each from the top down.
    const int32_t meridians = 7 * 13;
    expectPoint(meridians, at(60, 300));
    expectPoint(meridians + 6, at(-30, 300));
    expectPoint(meridians + 7, at(60, 277.5f));
    // The cut edges: top latitude, bottom latitude, then the axis.
    const int32_t cut = meridians + 13 * 7;
    expectPoint(cut, at(60, 30));
    expectPoint(cut + 1, {0, 0, float(std::sin(60 * kPiUsed / 180))});
    expectPoint(cut + 2, at(60, 300));
    expectPoint(cut + 3, at(-30, 30));
    expectPoint(cut + 5, at(-30, 300));
    expectPoint(cut + 6, {0, 0, float(std::sin(60 * kPiUsed / 180))});
    expectPoint(cut + 7, {0, 0, float(std::sin(-30 * kPiUsed / 180))});
}

// ---- Setters -----------------------------------------------------------------------------

TEST(SphereSetters, DivisionsAreHeldToTheirLimits) {
    // Index 0 is the latitude, held to 2 to 50, and index 1 the longitude, held to 2 to 80.
    struct Case {
        int32_t index, count, latitude, longitude;
    } cases[] = {
        {0, 1, 2, 16},   {0, 100, 50, 16}, {1, 100, 8, 80},      {0, -7, 2, 16},
        {1, 1, 8, 2},    {0, 50, 50, 16},  {1, 80, 8, 80},       {0, 2, 2, 16},
        {0, 9, 9, 16},   {1, 81, 8, 80},   {1, INT32_MIN, 8, 2}, {0, INT32_MAX, 50, 16},
        {2, 30, 8, 16}, // not an index: nothing changes
        {-1, 30, 8, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.index << ", " << c.count);
        // A new sphere for each case, so the division that was not addressed must still show its
        // default of 8 or 16.
        Qvc_Sphere sphere;
        sphere.setDivision(c.index, c.count);
        EXPECT_EQ(sphere.latitudeDivisions, c.latitude);
        EXPECT_EQ(sphere.longitudeDivisions, c.longitude);
    }
}

TEST(SphereSetters, LatitudesAreOrderedThenLimited) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The larger value becomes the top, then the top is held to at most 90 and the bottom to at
    // least -90, each on its own side only. So 100 and 120 are swapped to 120 and 100 and end as
    // 90 and 100, with the bottom above the top. NaN in either place, or minus infinity in both,
    // gives the full range.
    struct Case {
        float a, b, top, bottom;
    } cases[] = {
        {30, 120, 90, 30},  {100, 120, 90, 100}, {-100, -120, -100, -90}, {45, -45, 45, -45},
        {-45, 45, 45, -45}, {90, -90, 90, -90},  {200, -200, 90, -90},    {10, 10, 10, 10},
        {nan, 10, 90, -90}, {10, nan, 90, -90},  {inf, 0, 90, 0},         {-inf, -inf, 90, -90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << ", " << c.b);
        Qvc_Sphere sphere;
        sphere.setLatitudeRange(c.a, c.b);
        EXPECT_EQ(sphere.topLatitude, c.top);
        EXPECT_EQ(sphere.bottomLatitude, c.bottom);
    }
}

TEST(SphereSetters, LongitudesAreNormalised) {
    const float inf = std::numeric_limits<float>::infinity();
    // The start is brought into the range above -360 and up to 360, then the end to between the
    // start and start + 360. So 400 and 10 become 40 and 370, and 30 and 1000 become 30 and 1000 -
    // 720 = 280. An end just past a full turn, 360.5, drops to 0.5, and an infinite value in
    // either place gives 0 to 360.
    struct Case {
        float start, end, wantStart, wantEnd;
    } cases[] = {
        {400, 10, 40, 370},  {-360, 0, 0, 0},       {0, 720, 0, 360},     {0, 360, 0, 360},
        {720, 0, 360, 360},  {-400, -30, -40, -30}, {90, 90, 90, 90},     {10, -10, 10, 350},
        {-720, 100, 0, 100}, {30, 1000, 30, 280},   {0, 360.5f, 0, 0.5f}, {360, 0, 360, 360},
        {inf, 10, 0, 360},   {10, -inf, 0, 360},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << ", " << c.end);
        Qvc_Sphere sphere;
        sphere.setLongitudeRange(c.start, c.end);
        EXPECT_FLOAT_EQ(sphere.startLongitude, c.wantStart);
        EXPECT_FLOAT_EQ(sphere.endLongitude, c.wantEnd);
    }
}

TEST(SphereSetters, HugeAnglesEndWithinTheRange) {
    // Repeated steps of 360 would never end here; the range still comes out normalised.
    for (float start : {1e30f, -1e30f, 3e9f, -3e9f, 123456789.0f})
        for (float end : {1e30f, -1e30f, 0.0f, 5e8f}) {
            SCOPED_TRACE(testing::Message() << start << ", " << end);
            float s = start, e = end;
            // Works in place on both values, hence the copies. At 1e30 neighbouring floats are
            // about 7.6e22 apart, so subtracting 360 gives back the same number and a loop of such
            // steps would make no progress.
            Qvc_Sphere::normalizeAngleRange(s, e);
            EXPECT_GT(s, -360.0f);
            EXPECT_LE(s, 360.0f);
            EXPECT_GE(e, s);
            EXPECT_LE(e, s + 360.0f);
        }
}

// ---- Slots -------------------------------------------------------------------------------

TEST(SphereSlots, TypeCloneCopyAndPolygon) {
    // All seven parameters differ from a new sphere's, so one that is left out of a copy shows up.
    auto sphere = makeSphere({12, 24, 70, -20, 15, 200, 1});
    sphere->placement.setLocation(1, 2, 3);
    sphere->unitFactor = 0.5f;
    sphere->oneSided = 1;
    EXPECT_EQ(sphere->placement.size.x, 1.0f);
    // The virtual copy is the base's: placement, flag and factor, not the parameters.
    expectSharedSlots(
        *sphere, kShapeSphere,
        [](const Qvc_Sphere& s) {
            // This check wants every parameter carried over, while the next one wants an object
            // that still has its defaults.
            EXPECT_EQ(s.latitudeDivisions, 12);
            EXPECT_EQ(s.longitudeDivisions, 24);
            EXPECT_EQ(s.topLatitude, 70.0f);
            EXPECT_EQ(s.bottomLatitude, -20.0f);
            EXPECT_EQ(s.startLongitude, 15.0f);
            EXPECT_EQ(s.endLongitude, 200.0f);
            EXPECT_EQ(s.sectType, 1);
        },
        [](const Qvc_Sphere& other) {
            EXPECT_EQ(other.latitudeDivisions, 8);
            EXPECT_EQ(other.endLongitude, 360.0f);
        });
}

TEST(SphereSlots, ANewSphereTakesTheBaseSize) {
    Qvc_Sphere sphere;
    expectVector(sphere.placement.size, 1000, 1000, 1000);
    EXPECT_TRUE(sphere.isFull());
    EXPECT_EQ(sphere.getVRMLKind(), 2);
}

TEST(SphereSlots, VrmlKindFollowsTheParameters) {
    // Kind 2 needs a full sphere of exactly 8 by 16 divisions starting at 0, and sectType does not
    // matter for it. Otherwise the kind is 0 when sectType is 1 and 1 for any other value, so
    // sectType 2 counts as open. A range of 10 to 370 is a whole turn but does not start at 0, so
    // it gives 1.
    struct Case {
        const char* label;
        Parameters p;
        float start; // stored straight into the field
        int32_t kind;
    } cases[] = {
        {"full, 8 by 16", {}, 0.0f, 2},
        {"full, 8 by 16, start -0", {}, -0.0f, 2},
        {"full, 8 by 16, sectType 1 not yet built", {8, 16, 90, -90, 0, 360, 1}, 0.0f, 2},
        {"latitude divisions 9", {9, 16}, 0.0f, 1},
        {"longitude divisions 17", {8, 17}, 0.0f, 1},
        {"other divisions, sectType 1", {9, 16, 90, -90, 0, 360, 1}, 0.0f, 0},
        {"top cut, open", {8, 16, 80, -90}, 0.0f, 1},
        {"top cut, closed", {8, 16, 80, -90, 0, 360, 1}, 0.0f, 0},
        {"bottom cut, closed", {8, 16, 90, -80, 0, 360, 1}, 0.0f, 0},
        {"start 10", {8, 16, 90, -90, 10, 370}, 10.0f, 1},
        {"sector, closed", {8, 16, 90, -90, 0, 180, 1}, 0.0f, 0},
        {"sectType 2 closes nothing", {8, 16, 90, -90, 0, 180, 2}, 0.0f, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto sphere = makeSphere(c.p);
        // Written directly into the field so that the sign of -0 is certain to arrive. -0 compares
        // equal to 0, and the sphere still counts as full.
        sphere->startLongitude = c.start;
        EXPECT_EQ(sphere->getVRMLKind(), c.kind);
    }
}

// ---- What every primitive shares (primitivesuites.h) --------------------------------------

namespace {

// What the shared typed suites need to know about this primitive: sample shapes, the bytes and
// sizes of its record, and the counts to expect. A change to the record or the mesh layout must be
// followed here.
struct Sphere {
    using Shape = Qvc_Sphere;

    // Scene file: a plain record of 80 bytes, a framed one of 204.
    // A sphere with every field away from its default, at (1, 0, 0) with unit factor 2.
    static std::unique_ptr<Qvc_Sphere> odd() {
        auto sphere = makeSphere({12, 30, 75, -15, 20, 290, 1});
        sphere->placement.setLocation(1, 0, 0);
        sphere->unitFactor = 2.0f;
        return sphere;
    }
    // The record's order: both divisions, the top, bottom, start and end angles, then sectType. At
    // 4 bytes each that makes 28 bytes.
    static std::string oddParameters() {
        return le32(12) + le32(30) + leFloats({75, -15, 20, 290}) + le32(1);
    }
    static void expectOddParameters(const Qvc_Sphere& s) {
        EXPECT_EQ(s.latitudeDivisions, 12);
        EXPECT_EQ(s.longitudeDivisions, 30);
        EXPECT_EQ(s.topLatitude, 75.0f);
        EXPECT_EQ(s.bottomLatitude, -15.0f);
        EXPECT_EQ(s.startLongitude, 20.0f);
        EXPECT_EQ(s.endLongitude, 290.0f);
        EXPECT_EQ(s.sectType, 1);
    }
    static constexpr size_t plainBytes = 80, framedBytes = 204;
    // In the plain record 52 bytes come before the parameters, so 60 falls just after the two
    // divisions, 70 in the middle of the start longitude and 76 just before sectType.
    static std::vector<size_t> cuts() { return {60, 70, 76}; }
    // The defaults of a new sphere, for an object into which no parameters were taken.
    static void expectNewParameters(const Qvc_Sphere& back) {
        EXPECT_EQ(back.latitudeDivisions, 8);
        EXPECT_EQ(back.longitudeDivisions, 16);
        EXPECT_EQ(back.topLatitude, 90.0f);
        EXPECT_EQ(back.endLongitude, 360.0f);
        EXPECT_EQ(back.sectType, 0);
    }

    // Meshes: a closed quarter sphere without its end section has a hole along the cut, the
    // arc of 8 edges and the axis.
    static std::unique_ptr<Qvc_Sphere> closed() { return makeSphere({8, 16, 90, -90, 0, 90, 1}); }
    static constexpr int holeEdges = 8 + 1;
    // A negative size on one axis turns right-handed into left-handed, which reverses the winding
    // of every face unless the builder allows for it.
    static Qvc_Offset mirror() { return Qvc_Offset({0, 0, 0}, {0, 0, 0}, {-1, 1, 1}); }
    // Both latitudes are cut and the longitude is open, so each kind of mesh occurs: the side, two
    // caps and two sections, the five given in memoryMeshes.
    static std::unique_ptr<Qvc_Sphere> memoryShape() {
        return makeSphere({4, 6, 60, -30, 0, 180, 1});
    }
    static constexpr int32_t memoryTries = 40;
    static constexpr uint16_t memoryMeshes = 5;
    // The array and the allocations of each of the five meshes.
    static constexpr int fewestFailures = 8;
    static void expectWholeOutline(const Qvc_PointList& outline) {
        // 4 by 6 divisions give 5 parallels and 7 meridians, and the two cut latitudes add a strip
        // each.
        EXPECT_EQ(outline.stripCount(), 5 + 7 + 2); // no axis at 180 degrees
    }

    static std::unique_ptr<Qvc_Sphere> vrmlShape() { return makeSphere({}); }
};

} // namespace

namespace primtest {
// The first Sphere is only the prefix of the test names; the last is the struct above, from which
// the suite takes its shapes and numbers.
INSTANTIATE_TYPED_TEST_SUITE_P(Sphere, PrimitiveFile, Sphere);
INSTANTIATE_TYPED_TEST_SUITE_P(Sphere, PrimitiveMeshes, Sphere);
INSTANTIATE_TYPED_TEST_SUITE_P(Sphere, PrimitiveVrml, Sphere);
} // namespace primtest

// ---- Scene file --------------------------------------------------------------------------

TEST(SphereFile, LoadingHoldsTheValuesToTheSettersLimits) {
    const float inf = std::numeric_limits<float>::infinity();
    // The values as the file holds them, then as the loaded sphere must hold them. The angles are
    // limited but not sorted: a bottom of 100 above a top of 90 is something the setter itself can
    // leave behind, so it must survive saving and loading. Passing it through the setter again
    // would swap the two.
    struct Case {
        const char* label;
        int32_t latitude, longitude;
        float top, bottom, start, end;
        int32_t wantLatitude, wantLongitude;
        float wantTop, wantBottom, wantStart, wantEnd;
    } cases[] = {
        {"divisions 0", 0, 0, 90, -90, 0, 360, 2, 2, 90, -90, 0, 360},
        {"divisions 100000", 100000, 100000, 90, -90, 0, 360, 50, 80, 90, -90, 0, 360},
        {"negative divisions", -3, INT32_MIN, 90, -90, 0, 360, 2, 2, 90, -90, 0, 360},
        {"latitudes past the poles", 8, 16, 200, -200, 0, 360, 8, 16, 90, -90, 0, 360},
        {"the order of a setter's result stays", 8, 16, 90, 100, 0, 360, 8, 16, 90, 100, 0, 360},
        {"longitudes normalised", 8, 16, 90, -90, 400, 10, 8, 16, 90, -90, 40, 370},
        {"infinite longitude", 8, 16, 90, -90, inf, 10, 8, 16, 90, -90, 0, 360},
        {"NaN latitude", 8, 16, std::nanf(""), 0, 0, 360, 8, 16, 90, -90, 0, 360},
    };
    qvtest::TempDir dir;
    for (const Case& c : cases) {
        for (bool framed : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.label << (framed ? ", framed" : ", plain"));
            const std::string path = dir.file("damaged.qzm");
            const std::string parameters = le32(c.latitude) + le32(c.longitude) +
                                           leFloats({c.top, c.bottom, c.start, c.end}) + le32(1);
            // Nine floats for location, rotation and a size of 1, then two int32, 44 bytes. The
            // plain form has two more int32 before the parameters, 52 + 28 = 80 bytes in all.
            const std::string offset = leFloats({0, 0, 0, 0, 0, 0, 1, 1, 1}) + le32(-1) + le32(-1);
            writeBytes(path, framed ? framedRecord(offset, 1.0f, parameters)
                                    : offset + le32(-1) + le32(-1) + parameters);
            Qvc_BlockStream in(path.c_str(), "rb", 10);
            // The version tells the loader which form to expect: 10 for the framed record, 8 for
            // the plain one. It has to be set before loadFile.
            in.setVersion(framed ? 10 : 8);
            Qvc_Sphere back;
            ASSERT_EQ(back.loadFile(in), 0);
            EXPECT_EQ(back.latitudeDivisions, c.wantLatitude);
            EXPECT_EQ(back.longitudeDivisions, c.wantLongitude);
            EXPECT_EQ(back.topLatitude, c.wantTop);
            EXPECT_EQ(back.bottomLatitude, c.wantBottom);
            EXPECT_EQ(back.startLongitude, c.wantStart);
            EXPECT_EQ(back.endLongitude, c.wantEnd);
            EXPECT_EQ(back.sectType, 1);
            // What was loaded builds: the largest mesh stays within 16-bit counts.
            Built b;
            back.rebuildMeshes(b.count, b.meshes);
            ASSERT_GE(b.count, 1);
            // At the limits this is 51 x 81 = 4131 vertices.
            EXPECT_EQ(b.meshes[0]->vertexCount(), (c.wantLatitude + 1) * (c.wantLongitude + 1));
        }
    }
}

TEST(SphereFile, ASphereSavedWithOutOfRangeFieldsLoadsWithinTheLimits) {
    qvtest::TempDir dir;
    const std::string path = dir.file("raw.qzm");
    auto sphere = makeSphere({});
    // Saving writes the fields as they stand, so 0 and 100000 reach the file and it is the loading
    // that brings them within the limits.
    sphere->latitudeDivisions = 0;
    sphere->longitudeDivisions = 100000;
    // A failed ASSERT inside the helper only leaves the helper, so the macro is needed to stop the
    // test before it loads a bad file.
    ASSERT_NO_FATAL_FAILURE(save(*sphere, path, true));
    Qvc_Sphere back;
    ASSERT_EQ(load(back, path, true), 0);
    EXPECT_EQ(back.latitudeDivisions, 2);
    EXPECT_EQ(back.longitudeDivisions, 80);
}

// ---- Render files ------------------------------------------------------------------------

TEST(SphereRender, OneRecordAMeshUnderTheScaledPlacement) {
    ASSERT_TRUE(initColorTable(4));
    // These normals are kept by the class and not by one sphere, so they are reset to keep the
    // result from depending on what was rendered earlier.
    Qvc_ShapeDef::resetLastNormals();
    qvtest::TempDir dir;
    auto sphere = makeSphere({4, 6, 90, 0, 0, 360, 1});
    sphere->unitFactor = 2.0f;
    Built reference;
    // Built under the scaled placement, the one the render file uses, so that the counts can be
    // taken from it. The closed hemisphere has two meshes, its side and its bottom.
    sphere->buildMeshes(reference.count, reference.meshes, sphere->scaledPlacement());
    ASSERT_EQ(reference.count, 2);

    const std::string text = dir.file("sphere.qza");
    const std::string written = renderText(*sphere, text, 0, -1, 0);
    // "M 1 0 0", the vertex count, then the first vertex: the north pole at z = 1 (unit factor 2).
    const std::string head =
        "M 1 0 0\r\n" + std::to_string(reference.meshes[0]->vertexCount()) + "\r\n";
    EXPECT_EQ(written.substr(0, head.size()), head);
    EXPECT_NE(written.find(" 1  "), std::string::npos);
    const int records = occurrences(written, "M 1 0 0\r\n");
    EXPECT_EQ(records, 2);

    // Binary: tag, three int32, the vertex count, 24 bytes a vertex, the triangle count and 12
    // bytes a triangle.
    const std::string binary = dir.file("sphere.qzb");
    renderBinary(*sphere, binary, 0, -1, 0);
    size_t size = 0;
    for (uint16_t i = 0; i < reference.count; ++i) {
        int32_t triangles = 0;
        const Qvc_Mesh& mesh = *reference.meshes[i];
        // Each face starts with its corner count, so count + 1 leads to the next face. A face of k
        // corners is written as k - 2 triangles: 2 for a quad, 1 for a triangle.
        for (int32_t j = 0; j < mesh.indexCount(); j += mesh.indexAt(j) + 1)
            triangles += mesh.indexAt(j) - 2;
        // The 16 covers the three int32 and the vertex count. The side with 35 vertices and 48
        // triangles takes 1 + 16 + 840 + 4 + 576 = 1437 bytes, and the bottom with 8 vertices and
        // 6 triangles takes 285, so the file must be 1722 bytes long.
        size += 1 + 16 + 24 * size_t(mesh.vertexCount()) + 4 + 12 * size_t(triangles);
    }
    EXPECT_EQ(readBytes(binary).size(), size);
}
