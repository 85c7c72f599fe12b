// The cylinder and cone primitive: its meshes for a table of parameter sets (names, counts,
// closedness, outward unit normals, volumes, the one-sided flag and the VRML kind), the slope of
// its side, caps and sections, its outline, the setters' limits, its scene-file record in both
// forms (with the limits applied to what a file holds), and the render-file slots.
#include "geometry/cylinder.h"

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

// Ten digits of pi. Cut short this way it is off by about two parts in ten billion, far below the
// 1e-5 relative tolerance the volumes are compared with.
constexpr double kPiUsed = 3.141592653;

// A cylinder of height 1 and bottom diameter 1 at the origin, with the parameters through the
// setters.
struct Parameters {
    // The brace lists in the tables fill these fields by position, so their order matters: {0.5f,
    // 4, 0, 90, 1} means ratio 0.5, four segments, 0 to 90 degrees, sectType 1. An empty list
    // gives the open tube.
    float ratio = 1;
    int32_t segments = 16;
    float start = 0, end = 360;
    int32_t sectType = 0;
};

// With size 1 the bottom radius is 0.5 and z runs from -0.5 to 0.5, which the expected coordinates
// below rely on. sectType has no setter call here: it goes straight into the field, so a value
// such as 2 arrives unchanged.
std::unique_ptr<Qvc_Cylinder> makeCylinder(const Parameters& p) {
    auto cylinder = std::make_unique<Qvc_Cylinder>();
    cylinder->placement.setSize(1, 1, 1);
    cylinder->setTopRatio(p.ratio);
    cylinder->setSegments(p.segments);
    cylinder->setAngleRange(p.start, p.end);
    cylinder->sectType = p.sectType;
    return cylinder;
}

// The volume of the solid the faces close: a prism of the sector polygon (the fan from the axis
// through the d + 1 rim points), tapered to the ratio.
double sectorVolume(const Parameters& p) {
    const double sweep = (p.end - p.start) * kPiUsed / 180;
    // Each of the fan's triangles has area 0.5 * r * r * sin(step) with r * r = 0.25. Sixteen
    // segments over 360 degrees give 16 * 0.125 * sin(22.5 degrees), about 0.765, a little under
    // the true circle's 0.785.
    const double base = p.segments * 0.5 * 0.25 * std::sin(sweep / p.segments);
    // The mean cross-section of a frustum of height 1, relative to its base: ratio 1 gives 1,
    // ratio 0 gives the cone's 1/3, and ratio 0.5 gives 1.75 / 3, about 0.583.
    return base * (1 + p.ratio + p.ratio * p.ratio) / 3;
}

// The mesh table must use these constants and not repeat the literals, because the test tells caps
// from sections by comparing the pointers. The text itself is compared separately, after
// qvtext::sj has converted it.
const char* const kSide = "側面";
const char* const kTop = "上面";
const char* const kBottom = "底面";
const char* const kStart = "始点側断面";
const char* const kEnd = "終点側断面";

// With d segments the side has 2(d + 1) vertices, d quads and 5d indexes; a cap has d + 2
// vertices, d triangles and 4d indexes; a section is one quad of 4 vertices and 5 indexes. Each
// face stores its corner count ahead of its corners, hence 5 and 4 indexes. For d = 16 the side is
// 34, 16, 80 and a cap 18, 16, 64.
struct MeshShape {
    const char* name;
    int32_t vertices, faces, indexes;
};

// The meshes are listed in the order they are built: side, top, bottom, start section, end
// section. A ratio of 0 drops the top, sectType other than 1 leaves just the side, and the two
// sections appear when a closed shape sweeps less than a full turn.
struct MeshCase {
    const char* label;
    Parameters parameters;
    std::vector<MeshShape> meshes;
    bool closed;
    int32_t oneSided, vrmlKind;
};

// Neighbouring rows mostly differ in one respect, so a failure points at the parameter
// responsible. For the cone sector, 12 segments from 30 to 300 degrees give 2 * 13 = 26 side
// vertices, no top, a bottom of 14 vertices and two sections.
const MeshCase kMeshCases[] = {
    {"new cylinder: an open tube", {}, {{kSide, 34, 16, 80}}, false, 0, 1},
    {"closed cylinder",
     {1, 16, 0, 360, 1},
     {{kSide, 34, 16, 80}, {kTop, 18, 16, 64}, {kBottom, 18, 16, 64}},
     true,
     1,
     2},
    {"closed cone", {0, 16, 0, 360, 1}, {{kSide, 34, 16, 80}, {kBottom, 18, 16, 64}}, true, 1, 3},
    {"open cone", {0, 16, 0, 360, 0}, {{kSide, 34, 16, 80}}, false, 0, 1},
    {"closed truncated cone",
     {0.5f, 16, 0, 360, 1},
     {{kSide, 34, 16, 80}, {kTop, 18, 16, 64}, {kBottom, 18, 16, 64}},
     true,
     1,
     0},
    {"seventeen segments",
     {1, 17, 0, 360, 1},
     {{kSide, 36, 17, 85}, {kTop, 19, 17, 68}, {kBottom, 19, 17, 68}},
     true,
     1,
     0},
    {"quarter, closed",
     {1, 16, 0, 90, 1},
     {{kSide, 34, 16, 80},
      {kTop, 18, 16, 64},
      {kBottom, 18, 16, 64},
      {kStart, 4, 1, 5},
      {kEnd, 4, 1, 5}},
     true,
     1,
     0},
    {"quarter, open", {1, 16, 0, 90, 0}, {{kSide, 34, 16, 80}}, false, 0, 1},
    {"cone sector, closed",
     {0, 12, 30, 300, 1},
     {{kSide, 26, 12, 60}, {kBottom, 14, 12, 48}, {kStart, 4, 1, 5}, {kEnd, 4, 1, 5}},
     true,
     1,
     0},
    {"truncated sector of 270 degrees",
     {0.25f, 6, -90, 180, 1},
     {{kSide, 14, 6, 30},
      {kTop, 8, 6, 24},
      {kBottom, 8, 6, 24},
      {kStart, 4, 1, 5},
      {kEnd, 4, 1, 5}},
     true,
     1,
     0},
    {"largest segments",
     {1, 80, 0, 360, 1},
     {{kSide, 162, 80, 400}, {kTop, 82, 80, 320}, {kBottom, 82, 80, 320}},
     true,
     1,
     0},
    {"three segments",
     {1, 3, 0, 360, 1},
     {{kSide, 8, 3, 15}, {kTop, 5, 3, 12}, {kBottom, 5, 3, 12}},
     true,
     1,
     0},
    {"sectType 2 closes nothing", {1, 16, 0, 90, 2}, {{kSide, 34, 16, 80}}, false, 0, 1},
};

} // namespace

// ---- Meshes ------------------------------------------------------------------------------

TEST(CylinderMeshes, TableOfParameterSets) {
    for (const MeshCase& c : kMeshCases) {
        SCOPED_TRACE(c.label);
        auto cylinder = makeCylinder(c.parameters);
        Built b;
        cylinder->rebuildMeshes(b.count, b.meshes);
        // The loop below indexes b.meshes by the expected count, so a mismatch has to stop here.
        // As a fatal assertion it also ends the test, leaving the later rows unchecked.
        ASSERT_EQ(b.count, c.meshes.size());
        for (size_t i = 0; i < c.meshes.size(); ++i) {
            SCOPED_TRACE(c.meshes[i].name);
            const Qvc_Mesh& mesh = *b.meshes[i];
            EXPECT_EQ(std::string(mesh.name()), qvtext::sj(c.meshes[i].name));
            EXPECT_EQ(mesh.vertexCount(), c.meshes[i].vertices);
            EXPECT_EQ(faceCount(mesh), c.meshes[i].faces);
            EXPECT_EQ(mesh.indexCount(), c.meshes[i].indexes);
            // The vertex storage is exactly filled: a wrong size estimate in the builder would
            // show here even when the counts agree.
            EXPECT_EQ(mesh.capacity(), mesh.vertexCount());
            EXPECT_EQ(mesh.texCoords(), nullptr);
            // Side and caps are indexed meshes, the sections strip meshes.
            const bool section = i >= 1 && c.meshes[i].name != kTop && c.meshes[i].name != kBottom;
            // Index 0 is the side, so it is ruled out before the names are looked at. The equality
            // checks both directions: sections must be strip meshes and the others must not be.
            EXPECT_EQ(dynamic_cast<Qvc_StripMesh*>(b.meshes[i]) != nullptr, section);
        }
        // Nothing in makeCylinder sets this flag, and sectType is assigned after the setters have
        // run, so the value read here is the one rebuildMeshes left behind. The check must stay
        // after the build.
        EXPECT_EQ(cylinder->oneSided, c.oneSided);
        EXPECT_EQ(cylinder->getVRMLKind(), c.vrmlKind);

        const Solid solid = analyse(b, 1e-5f);
        EXPECT_EQ(solid.closed, c.closed) << solid.openEdges << " open edges";
        // An open shape must be open because edges lack a partner, not merely be reported as not
        // closed for some other reason.
        if (!c.closed) {
            EXPECT_GT(solid.openEdges, 0);
        }
        EXPECT_EQ(solid.badNormals, 0);
        if (c.closed) {
            // Volume is compared for closed shapes only, since an open surface encloses none. The
            // tolerance is scaled by the volume so that thin sectors are held as strictly as the
            // full cylinder.
            const double volume = sectorVolume(c.parameters);
            EXPECT_NEAR(solid.volume, volume, 1e-5 * volume);
        }
    }
}

TEST(CylinderMeshes, ClosedUnderATurnedStretchedPlacement) {
    // A full cylinder, a cone sector without a top, and a tapered sector with both caps and
    // sections: between them they take the unequal scale through the side, the caps and the cut
    // faces.
    for (const Parameters& p : {Parameters{1, 16, 0, 360, 1}, Parameters{0, 12, 30, 300, 1},
                                Parameters{0.4f, 7, -100, 100, 1}}) {
        auto cylinder = makeCylinder(p);
        Built placed;
        cylinder->buildMeshes(placed.count, placed.meshes,
                              Qvc_Offset({10, 20, 30}, {30, -45, 60}, {2, 3, 4}));
        // Ten times the tolerance of the table test, as rotated coordinates in the tens keep fewer
        // fractional digits in a float than ones within 0.5 of the origin.
        const Solid s = analyse(placed, 1e-4f);
        EXPECT_TRUE(s.closed) << s.openEdges;
        EXPECT_EQ(s.badNormals, 0);
        // Turning and moving leave a volume alone; the scale multiplies it by 2 * 3 * 4 = 24.
        EXPECT_NEAR(s.volume, 24.0 * sectorVolume(p), 1e-4 * s.volume);
    }
}

TEST(CylinderMeshes, SideRowsAndTheSlopeOfTheNormals) {
    struct Case {
        float ratio;
        // The size below makes the bottom radius 1 and the height 2, so the side leans in by (1 -
        // ratio) over 2 and its normal tilts up by atan((1 - ratio) / 2). Ratio 0 gives atan(0.5),
        // a normal of about 0.894 outward and 0.447 up.
        float normalZ, normalXY; // of every side normal
    } cases[] = {
        {1.0f, 0.0f, 1.0f},
        {0.0f, float(std::sin(std::atan(0.5))), float(std::cos(std::atan(0.5)))},
        {0.5f, float(std::sin(std::atan(0.25))), float(std::cos(std::atan(0.25)))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ratio);
        auto cylinder = makeCylinder({c.ratio, 8, 0, 360, 0});
        cylinder->placement.setSize(2, 2, 2);
        Built b;
        cylinder->rebuildMeshes(b.count, b.meshes);
        ASSERT_EQ(b.count, 1);
        const Qvc_Mesh& side = *b.meshes[0];
        ASSERT_EQ(side.vertexCount(), 18);
        // The top row first (vertices 0 to 8), then the bottom row (9 to 17).
        expectVector(side.vertexAt(0), c.ratio, 0, 1);
        // Eight segments make 45 degrees a column, so column 2 lies at 90 degrees. The bottom row
        // starts at 9 because each row has d + 1 vertices, the last repeating the first column's
        // position.
        expectVector(side.vertexAt(2), 0, c.ratio, 1);
        expectVector(side.vertexAt(9), 1, 0, -1);
        expectVector(side.vertexAt(11), 0, 1, -1);
        // Face 0: top 0, bottom 0, bottom 1, top 1.
        const uint16_t first[5] = {4, 0, 9, 10, 1};
        for (int k = 0; k < 5; ++k)
            EXPECT_EQ(side.indexAt(k), first[k]);
        // This takes in the cone's top row as well: though its vertices coincide at the apex, each
        // must still carry the slope of the side instead of pointing straight up.
        for (int32_t k = 0; k < side.vertexCount(); ++k) {
            const Vector3 n = side.normalAt(k);
            EXPECT_NEAR(n.z, c.normalZ, 1e-5f);
            EXPECT_NEAR(std::hypot(n.x, n.y), c.normalXY, 1e-5f);
        }
        // A cylinder's side normals are horizontal exactly.
        if (c.ratio == 1.0f) {
            EXPECT_EQ(side.normalAt(3).z, 0.0f);
        }
    }
}

TEST(CylinderMeshes, CapsAndSectionsFaceOutwards) {
    // A quarter in four segments at ratio 0.5: five rim points a cap, at radius 0.25 on top and
    // 0.5 below, and one mesh of each kind to inspect.
    auto cylinder = makeCylinder({0.5f, 4, 0, 90, 1});
    Built b;
    cylinder->rebuildMeshes(b.count, b.meshes);
    ASSERT_EQ(b.count, 5);
    const Qvc_Mesh& top = *b.meshes[1];
    const Qvc_Mesh& bottom = *b.meshes[2];
    // Top: centre, then the rim from the start angle; bottom: from the end angle back.
    expectVector(top.vertexAt(0), 0, 0, 0.5f);
    expectVector(top.vertexAt(1), 0.25f, 0, 0.5f);
    expectVector(top.vertexAt(5), 0, 0.25f, 0.5f);
    expectVector(bottom.vertexAt(0), 0, 0, -0.5f);
    // Running the rim backwards is what turns the bottom's triangles to face down; in the top's
    // order the same fan would face up, into the solid.
    expectVector(bottom.vertexAt(1), 0, 0.5f, -0.5f);
    expectVector(bottom.vertexAt(5), 0.5f, 0, -0.5f);
    expectVector(top.normalAt(0), 0, 0, 1);
    expectVector(bottom.normalAt(0), 0, 0, -1);
    // The start section at 0 degrees faces -Y and runs axis bottom, bottom rim, top rim, axis
    // top; the end section at 90 degrees faces -X and runs the other way round.
    const Qvc_Mesh& start = *b.meshes[3];
    const Qvc_Mesh& end = *b.meshes[4];
    const Vector3 startPoints[4] = {
        {0, 0, -0.5f}, {0.5f, 0, -0.5f}, {0.25f, 0, 0.5f}, {0, 0, 0.5f}};
    // The start section's profile in reverse order and moved to 90 degrees. Both cuts look at the
    // same axis from opposite sides, so the opposite order keeps each facing out of the solid.
    const Vector3 endPoints[4] = {{0, 0, 0.5f}, {0, 0.25f, 0.5f}, {0, 0.5f, -0.5f}, {0, 0, -0.5f}};
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        expectVector(start.vertexAt(k), startPoints[k].x, startPoints[k].y, startPoints[k].z);
        expectVector(end.vertexAt(k), endPoints[k].x, endPoints[k].y, endPoints[k].z);
        expectVector(start.normalAt(k), 0, -1, 0);
        expectVector(end.normalAt(k), -1, 0, 0);
    }
}

TEST(CylinderMeshes, AConesSectionRepeatsTheApex) {
    auto cone = makeCylinder({0, 8, 0, 180, 1});
    Built b;
    cone->rebuildMeshes(b.count, b.meshes);
    ASSERT_EQ(b.count, 4); // side, bottom, two sections
    // A cone has no top cap, so the sections move up one place: side 0, bottom 1, start section 2,
    // end section 3.
    const Qvc_Mesh& start = *b.meshes[2];
    // At ratio 0 the top rim point falls on the axis, so corners 2 and 3 coincide. The section
    // stays a four-cornered face and is not reduced to a triangle.
    ASSERT_EQ(start.vertexCount(), 4);
    expectVector(start.vertexAt(2), 0, 0, 0.5f);
    expectVector(start.vertexAt(3), 0, 0, 0.5f);
    // The apex row: one vertex a column at the apex, each with its own normal.
    const Qvc_Mesh& side = *b.meshes[0];
    for (int32_t j = 0; j <= 8; ++j)
        expectVector(side.vertexAt(j), 0, 0, 0.5f);
    // Merging the apex into one vertex would lose this: neighbouring columns need different
    // normals there because each points outward in its own direction.
    EXPECT_FALSE(vectorsEqual(side.normalAt(0), side.normalAt(1)));
}

TEST(CylinderMeshes, SegmentsStoredOutsideTheLimitsAreBuiltWithinThem) {
    struct Case {
        // columns is the held segment count plus one: 0 is built as 2 segments with 3 columns,
        // 100000 as 80 with 81. INT32_MAX shows that the limit must be applied before one is
        // added, as the sum would overflow.
        int32_t segments, columns;
    } cases[] = {{0, 3}, {1, 3}, {-40, 3}, {100000, 81}, {INT32_MAX, 81}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.segments);
        auto cylinder = makeCylinder({});
        // Written past setSegments, which would have limited it already. The builders must
        // therefore apply the limits themselves, for meshes and outlines alike.
        cylinder->segments = c.segments;
        Built b;
        cylinder->rebuildMeshes(b.count, b.meshes);
        ASSERT_EQ(b.count, 1);
        EXPECT_EQ(b.meshes[0]->vertexCount(), 2 * c.columns);
        BuiltOutlines o;
        cylinder->rebuildOutlines(o.count, o.outlines);
        ASSERT_EQ(o.count, 1);
        // Two rims and one generator a column. The shape is an open full tube, so no cut strips
        // are added: segments 0 gives 2 + 3 = 5.
        EXPECT_EQ(o.outlines[0]->stripCount(), 2 + c.columns);
    }
}

// ---- Outlines ----------------------------------------------------------------------------

TEST(CylinderOutlines, RimsGeneratorsAndCutEdges) {
    struct Case {
        const char* label;
        Parameters parameters;
        bool topRim;
        // Strip lengths for the cut, in order: 3 points across the top through the axis, 3 across
        // the bottom, 2 along the axis. A cone has no top line. At 180 degrees the two cut faces
        // lie in one plane, so the axis is no edge and its strip is left out.
        std::vector<int32_t> cutStrips;
    } cases[] = {
        {"new cylinder", {}, true, {}},
        {"closed cylinder: the circle is full", {1, 16, 0, 360, 1}, true, {}},
        {"cone", {0, 16, 0, 360, 1}, false, {}},
        {"quarter, closed", {1, 16, 0, 90, 1}, true, {3, 3, 2}},
        {"half, closed: no axis", {1, 16, 0, 180, 1}, true, {3, 3}},
        {"cone quarter, closed", {0, 16, 0, 90, 1}, false, {3, 2}},
        {"quarter, open", {1, 16, 0, 90, 0}, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto cylinder = makeCylinder(c.parameters);
        BuiltOutlines o;
        cylinder->rebuildOutlines(o.count, o.outlines);
        ASSERT_EQ(o.count, 1);
        const int32_t d = c.parameters.segments;
        // The expected lengths follow the order of building: top rim, bottom rim, generators, cut.
        // The closed quarter with 16 segments gives 17, 17, seventeen 2s, then 3, 3, 2, which is
        // 22 strips.
        std::vector<int32_t> expected;
        if (c.topRim)
            expected.push_back(d + 1);
        expected.push_back(d + 1);
        expected.insert(expected.end(), size_t(d) + 1, 2);
        expected.insert(expected.end(), c.cutStrips.begin(), c.cutStrips.end());
        EXPECT_EQ(stripLengths(*o.outlines[0]), expected);
        int32_t points = 0;
        for (int32_t n : expected)
            points += n;
        // The strips must account for the whole point list. For the closed quarter that is 17 + 17
        // + 34 + 8 = 76 points.
        EXPECT_EQ(o.outlines[0]->pointCount(), points);
    }
}

TEST(CylinderOutlines, PointsOfRimsGeneratorsAndTheCut) {
    auto cylinder = makeCylinder({0.5f, 4, 0, 90, 1});
    // The move shows that outline points come out already placed: the rims lie at z 10.5 and 9.5,
    // not at 0.5 and -0.5.
    cylinder->placement.setLocation(0, 0, 10);
    BuiltOutlines o;
    cylinder->rebuildOutlines(o.count, o.outlines);
    ASSERT_EQ(o.count, 1);
    const Qvc_PointList& outline = *o.outlines[0];
    const Vector3 expected[] = {
        // top rim, from 0 to 90 degrees in four steps
        {0.25f, 0, 10.5f},
        {0.25f * 0.9238795f, 0.25f * 0.3826834f, 10.5f},
        {0.25f * 0.7071068f, 0.25f * 0.7071068f, 10.5f},
        {0.25f * 0.3826834f, 0.25f * 0.9238795f, 10.5f},
        {0, 0.25f, 10.5f},
        // bottom rim
        {0.5f, 0, 9.5f},
        {0.5f * 0.9238795f, 0.5f * 0.3826834f, 9.5f},
        {0.5f * 0.7071068f, 0.5f * 0.7071068f, 9.5f},
        {0.5f * 0.3826834f, 0.5f * 0.9238795f, 9.5f},
        {0, 0.5f, 9.5f},
        // generators from the last column back
        {0, 0.25f, 10.5f},
        {0, 0.5f, 9.5f},
        {0.25f * 0.3826834f, 0.25f * 0.9238795f, 10.5f},
        {0.5f * 0.3826834f, 0.5f * 0.9238795f, 9.5f},
        {0.25f * 0.7071068f, 0.25f * 0.7071068f, 10.5f},
        {0.5f * 0.7071068f, 0.5f * 0.7071068f, 9.5f},
        {0.25f * 0.9238795f, 0.25f * 0.3826834f, 10.5f},
        {0.5f * 0.9238795f, 0.5f * 0.3826834f, 9.5f},
        {0.25f, 0, 10.5f},
        {0.5f, 0, 9.5f},
        // across the top and the bottom through the axis, then the axis
        {0.25f, 0, 10.5f},
        {0, 0, 10.5f},
        {0, 0.25f, 10.5f},
        {0.5f, 0, 9.5f},
        {0, 0, 9.5f},
        {0, 0.5f, 9.5f},
        {0, 0, 10.5f},
        {0, 0, 9.5f},
    };
    // 5 + 5 rim points, 5 generators of 2 and a cut of 3 + 3 + 2 make 28. The count is fatal
    // because the loop reads pointAt up to the expected size.
    ASSERT_EQ(outline.pointCount(), int32_t(std::size(expected)));
    for (size_t k = 0; k < std::size(expected); ++k) {
        SCOPED_TRACE(k);
        expectVector(outline.pointAt(int32_t(k)), expected[k].x, expected[k].y, expected[k].z);
    }
}

// ---- Setters -----------------------------------------------------------------------------

TEST(CylinderSetters, RatioSegmentsAndAnglesAreHeldToTheirLimits) {
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        // The limits are 0 and 1, with infinities going to the nearer one and NaN to 0.
        float in, out;
    } ratios[] = {{-0.5f, 0}, {1.5f, 1}, {0.3f, 0.3f},      {0, 0}, {-0.0f, 0}, {1, 1},
                  {inf, 1},   {-inf, 0}, {std::nanf(""), 0}};
    for (const auto& c : ratios) {
        SCOPED_TRACE(c.in);
        Qvc_Cylinder cylinder;
        cylinder.setTopRatio(c.in);
        EXPECT_EQ(cylinder.topRatio, c.out);
        // Equality cannot tell -0 from 0, so the sign is checked on its own; -0.0f has to be
        // stored as plain 0.
        EXPECT_FALSE(std::signbit(cylinder.topRatio));
    }
    const struct {
        // Held to 2 through 80. The extreme integers check that the comparison itself does not
        // wrap.
        int32_t in, out;
    } segments[] = {{1, 2},   {100, 80}, {2, 2},         {80, 80},       {81, 80},
                    {16, 16}, {-9, 2},   {INT32_MIN, 2}, {INT32_MAX, 80}};
    for (const auto& c : segments) {
        SCOPED_TRACE(c.in);
        Qvc_Cylinder cylinder;
        cylinder.setSegments(c.in);
        EXPECT_EQ(cylinder.segments, c.out);
    }
    const struct {
        // The start keeps its sign and loses whole turns, then the end is brought by whole turns
        // to between the start and 360 beyond it. So 400, 10 becomes 40, 370, and 0, 720 becomes
        // 0, 360: a full circle does not collapse to nothing. If either angle is not finite, both
        // are replaced, giving 0, 360.
        float start, end, wantStart, wantEnd;
    } angles[] = {{400, 10, 40, 370}, {-360, 0, 0, 0},           {0, 720, 0, 360},
                  {90, -90, 90, 270}, {-400, 0, -40, 0},         {1e30f, 0, 0, 0},
                  {inf, 0, 0, 360},   {0, std::nanf(""), 0, 360}};
    for (const auto& c : angles) {
        SCOPED_TRACE(testing::Message() << c.start << ", " << c.end);
        Qvc_Cylinder cylinder;
        cylinder.setAngleRange(c.start, c.end);
        if (c.start == 1e30f) {
            // Whatever the remainder of so huge an angle, the range comes out normalised.
            EXPECT_GT(cylinder.startAngle, -360.0f);
            EXPECT_LE(cylinder.startAngle, 360.0f);
            EXPECT_GE(cylinder.endAngle, cylinder.startAngle);
            EXPECT_LE(cylinder.endAngle, cylinder.startAngle + 360.0f);
            // This row's wanted values are placeholders, so the exact comparison below must be
            // skipped.
            continue;
        }
        EXPECT_FLOAT_EQ(cylinder.startAngle, c.wantStart);
        EXPECT_FLOAT_EQ(cylinder.endAngle, c.wantEnd);
    }
}

// ---- Slots -------------------------------------------------------------------------------

TEST(CylinderSlots, TypeCloneCopyAndPolygon) {
    // Each parameter differs from its value in a new cylinder, so a field forgotten in a copy
    // would show up as the default.
    auto cylinder = makeCylinder({0.4f, 24, 15, 200, 1});
    cylinder->placement.setLocation(1, 2, 3);
    cylinder->unitFactor = 0.5f;
    cylinder->oneSided = 1;
    expectSharedSlots(
        *cylinder, kShapeCylinder,
        [](const Qvc_Cylinder& c) {
            EXPECT_EQ(c.topRatio, 0.4f);
            EXPECT_EQ(c.segments, 24);
            EXPECT_EQ(c.startAngle, 15.0f);
            EXPECT_EQ(c.endAngle, 200.0f);
            EXPECT_EQ(c.sectType, 1);
        },
        [](const Qvc_Cylinder& other) {
            // The second callback expects the values of a new cylinder, which differ from the ones
            // set above, so the two states cannot be confused.
            EXPECT_EQ(other.segments, 16);
            EXPECT_EQ(other.topRatio, 1.0f);
        });
}

TEST(CylinderSlots, ANewCylinderIsAnOpenTubeAtTheBaseSize) {
    Qvc_Cylinder cylinder;
    expectVector(cylinder.placement.size, 1000, 1000, 1000);
    EXPECT_EQ(cylinder.topRatio, 1.0f);
    EXPECT_EQ(cylinder.segments, 16);
    EXPECT_EQ(cylinder.startAngle, 0.0f);
    EXPECT_EQ(cylinder.endAngle, 360.0f);
    EXPECT_EQ(cylinder.sectType, 0);
    EXPECT_EQ(cylinder.getVRMLKind(), 1);
}

TEST(CylinderSlots, VrmlKindFollowsTheParameters) {
    struct Case {
        const char* label;
        Parameters p;
        // makeCylinder sends the start through the setter, so the test writes the field again
        // afterwards to put a real -0 in front of getVRMLKind.
        float start; // stored straight into the field
        // Kind 1 goes with a sectType other than 1. A closed shape gets 2 as a cylinder or 3 as a
        // cone if it has 16 segments and a full circle starting at 0, and 0 otherwise: starting at
        // 10 degrees is enough to lose it, even over a full turn.
        int32_t kind;
    } cases[] = {
        {"closed cylinder", {1, 16, 0, 360, 1}, 0.0f, 2},
        {"closed cylinder, start -0", {1, 16, 0, 360, 1}, -0.0f, 2},
        {"closed cone", {0, 16, 0, 360, 1}, 0.0f, 3},
        {"closed cone from ratio -0", {-0.0f, 16, 0, 360, 1}, 0.0f, 3},
        {"closed truncated cone", {0.5f, 16, 0, 360, 1}, 0.0f, 0},
        {"seventeen segments", {1, 17, 0, 360, 1}, 0.0f, 0},
        {"open cylinder", {1, 16, 0, 360, 0}, 0.0f, 1},
        {"open cone", {0, 16, 0, 360, 0}, 0.0f, 1},
        {"closed sector", {1, 16, 0, 180, 1}, 0.0f, 0},
        {"open sector", {1, 16, 0, 180, 0}, 0.0f, 1},
        {"start 10, closed", {1, 16, 10, 370, 1}, 10.0f, 0},
        {"sectType 2", {1, 16, 0, 360, 2}, 0.0f, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto cylinder = makeCylinder(c.p);
        cylinder->startAngle = c.start;
        EXPECT_EQ(cylinder->getVRMLKind(), c.kind);
    }
}

// ---- What every primitive shares (primitivesuites.h) --------------------------------------

namespace {

// The typed suites instantiated below take this struct as their parameter and reach the cylinder
// through its static members, so the names and signatures must match what those suites use.
struct Cylinder {
    using Shape = Qvc_Cylinder;

    // Scene file: a plain record of 80 bytes, a framed one of 204.
    static std::unique_ptr<Qvc_Cylinder> odd() {
        auto cylinder = makeCylinder({0.25f, 24, -30, 200, 1});
        cylinder->placement.setLocation(1, 0, 0);
        cylinder->unitFactor = 2.0f;
        return cylinder;
    }
    // Segments, start, end, ratio, sectType, two spare words.
    static std::string oddParameters() {
        // The record's order is not that of Parameters: the ratio comes after the angles. The
        // seven values take 28 bytes, and being mostly distinct they reveal two fields read in the
        // wrong order.
        return le32(24) + leFloats({-30, 200, 0.25f}) + le32(1) + le32(-1) + le32(-1);
    }
    static void expectOddParameters(const Qvc_Cylinder& c) {
        EXPECT_EQ(c.topRatio, 0.25f);
        EXPECT_EQ(c.segments, 24);
        EXPECT_EQ(c.startAngle, -30.0f);
        EXPECT_EQ(c.endAngle, 200.0f);
        EXPECT_EQ(c.sectType, 1);
    }
    static constexpr size_t plainBytes = 80, framedBytes = 204;
    // Counted in the plain record, whose parameters begin at byte 80 - 28 = 52, these offsets fall
    // after the segments (56), in the middle of the ratio (66), after sectType (72) and between
    // the two spare words (76).
    static std::vector<size_t> cuts() { return {56, 66, 72, 76}; }
    static void expectNewParameters(const Qvc_Cylinder& back) {
        EXPECT_EQ(back.segments, 16);
        EXPECT_EQ(back.topRatio, 1.0f);
        EXPECT_EQ(back.startAngle, 0.0f);
        EXPECT_EQ(back.endAngle, 360.0f);
        EXPECT_EQ(back.sectType, 0);
    }

    // Meshes: side, top and bottom; without the bottom cap the rim's 16 edges are open.
    static std::unique_ptr<Qvc_Cylinder> closed() { return makeCylinder({1, 16, 0, 360, 1}); }
    static constexpr int holeEdges = 16;
    // One negative scale factor reverses handedness, so faces copied in their usual corner order
    // would turn inside out.
    static Qvc_Offset mirror() { return Qvc_Offset({0, 0, 0}, {0, 0, 0}, {1, 1, -1}); }
    static std::unique_ptr<Qvc_Cylinder> memoryShape() {
        return makeCylinder({0.5f, 6, 0, 200, 1});
    }
    static constexpr int32_t memoryTries = 40;
    // The shape above is tapered, closed and sweeps 200 degrees, so it has both caps and both
    // sections besides the side.
    static constexpr uint16_t memoryMeshes = 5;
    static constexpr int fewestFailures = 8;
    static void expectWholeOutline(const Qvc_PointList& outline) {
        // Two rims, a generator for each of the 6 + 1 columns, and three cut strips; the axis is
        // among them because 200 degrees is not a half turn.
        EXPECT_EQ(outline.stripCount(), 2 + 7 + 3);
    }

    static std::unique_ptr<Qvc_Cylinder> vrmlShape() { return closed(); }
};

} // namespace

namespace primtest {
// The macros build identifiers from the suite name and so need it unqualified, which is why the
// suites' namespace is reopened. The first argument is the prefix of the test names, the last the
// struct above.
INSTANTIATE_TYPED_TEST_SUITE_P(Cylinder, PrimitiveFile, Cylinder);
INSTANTIATE_TYPED_TEST_SUITE_P(Cylinder, PrimitiveMeshes, Cylinder);
INSTANTIATE_TYPED_TEST_SUITE_P(Cylinder, PrimitiveOneSided, Cylinder);
INSTANTIATE_TYPED_TEST_SUITE_P(Cylinder, PrimitiveVrml, Cylinder);
} // namespace primtest

// ---- Scene file --------------------------------------------------------------------------

TEST(CylinderFile, LoadingHoldsTheValuesToTheSettersLimits) {
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* label;
        int32_t segments;
        float start, end, ratio;
        int32_t wantSegments;
        // The same results the setters give, though the values come from a file: an end of 1000
        // loses two turns to become 280, and -inf in the start also discards the valid end of 10.
        float wantStart, wantEnd, wantRatio;
    } cases[] = {
        {"segments 0", 0, 0, 360, 1, 2, 0, 360, 1},
        {"segments 100000", 100000, 0, 360, 1, 80, 0, 360, 1},
        {"negative segments", INT32_MIN, 0, 360, 1, 2, 0, 360, 1},
        {"ratio out of range", 16, 0, 360, 7, 16, 0, 360, 1},
        {"negative ratio", 16, 0, 360, -2, 16, 0, 360, 0},
        {"NaN ratio", 16, 0, 360, std::nanf(""), 16, 0, 360, 0},
        {"angles normalised", 16, 400, 10, 1, 16, 40, 370, 1},
        {"end far beyond the start", 16, 0, 1000, 1, 16, 0, 280, 1},
        {"infinite angle", 16, -inf, 10, 1, 16, 0, 360, 1},
    };
    qvtest::TempDir dir;
    for (const Case& c : cases) {
        for (bool framed : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.label << (framed ? ", framed" : ", plain"));
            const std::string path = dir.file("damaged.qzm");
            const std::string parameters = le32(c.segments) + leFloats({c.start, c.end, c.ratio}) +
                                           le32(1) + le32(-1) + le32(-1);
            // Nine floats and two spare words, 44 bytes. The plain form adds two more words and
            // the 28 bytes of parameters, which makes its 80.
            const std::string offset = leFloats({0, 0, 0, 0, 0, 0, 1, 1, 1}) + le32(-1) + le32(-1);
            writeBytes(path, framed ? framedRecord(offset, 1.0f, parameters)
                                    : offset + le32(-1) + le32(-1) + parameters);
            Qvc_BlockStream in(path.c_str(), "rb", 10);
            // The version selects the form to be read: 10 for the framed record, 8 for the plain
            // one. It has to be set before loadFile.
            in.setVersion(framed ? 10 : 8);
            Qvc_Cylinder back;
            // Values out of range are corrected, not refused, so loading still reports success.
            ASSERT_EQ(back.loadFile(in), 0);
            EXPECT_EQ(back.segments, c.wantSegments);
            EXPECT_EQ(back.startAngle, c.wantStart);
            EXPECT_EQ(back.endAngle, c.wantEnd);
            EXPECT_EQ(back.topRatio, c.wantRatio);
            EXPECT_EQ(back.sectType, 1);
            Built b;
            back.rebuildMeshes(b.count, b.meshes);
            // sectType 1 closes the shape, so there is at least a bottom besides the side. Rows
            // with ratio 0 have exactly these two, since the top is dropped.
            ASSERT_GE(b.count, 2);
            EXPECT_EQ(b.meshes[0]->vertexCount(), 2 * (c.wantSegments + 1));
            if (c.wantSegments > 2) { // two segments make a flat solid
                EXPECT_TRUE(analyse(b, 1e-5f).closed);
            }
        }
    }
}

TEST(CylinderFile, ACylinderSavedWithOutOfRangeFieldsLoadsWithinTheLimits) {
    qvtest::TempDir dir;
    const std::string path = dir.file("raw.qzm");
    auto cylinder = makeCylinder({});
    // Assigned directly, since the setters would have corrected the values before they could be
    // saved.
    cylinder->segments = 0;
    cylinder->topRatio = 3.0f;
    cylinder->endAngle = 900.0f;
    // A fatal assertion inside a helper returns from the helper alone; this wrapper makes the test
    // stop too, before it loads a file that was not written.
    ASSERT_NO_FATAL_FAILURE(save(*cylinder, path, true));
    Qvc_Cylinder back;
    ASSERT_EQ(load(back, path, true), 0);
    EXPECT_EQ(back.segments, 2);
    EXPECT_EQ(back.topRatio, 1.0f);
    // 900 less two full turns. The start is 0, so the end may lie anywhere up to 360 and 180
    // stands.
    EXPECT_EQ(back.endAngle, 180.0f);
}

// ---- Render files ------------------------------------------------------------------------

TEST(CylinderRender, OneRecordAMeshUnderTheScaledPlacement) {
    ASSERT_TRUE(initColorTable(4));
    // The reset acts on the class, not on one object, so it is done before writing to keep earlier
    // tests from affecting this output.
    Qvc_ShapeDef::resetLastNormals();
    qvtest::TempDir dir;
    auto cylinder = makeCylinder({1, 4, 0, 360, 1});
    cylinder->unitFactor = 2.0f;
    Built reference;
    // Size 1 with unit factor 2 gives radius 1 and z from -1 to 1. This build settles how many
    // records to expect: a side and two caps.
    cylinder->buildMeshes(reference.count, reference.meshes, cylinder->scaledPlacement());
    ASSERT_EQ(reference.count, 3);

    const std::string text = dir.file("cylinder.qza");
    const std::string written = renderText(*cylinder, text, 2, -1, 0);
    // The first vertex: the top rim at 0 degrees, (1, 0, 1) with the unit factor 2.
    EXPECT_EQ(written.substr(0, 20), "M 3 0 0\r\n10\r\n1 0 1  ");
    // The record header occurs once for each mesh, so counting it counts the records.
    const int records = occurrences(written, "M 3 0 0\r\n");
    EXPECT_EQ(records, 3);

    const std::string binary = dir.file("cylinder.qzb");
    // The expected size takes 21 bytes a record, 24 a vertex and 12 a triangle, with the side's 4
    // quads split into 8 triangles. That is 357 for the side and 213 for each cap, 783 in total.
    renderBinary(*cylinder, binary, 2, -1, 0);
    // Side: 10 vertices, 8 triangles; each cap: 6 vertices, 4 triangles.
    EXPECT_EQ(readBytes(binary).size(), size_t((21 + 240 + 96) + 2 * (21 + 144 + 48)));
}
