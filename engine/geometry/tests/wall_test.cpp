// The wall primitive: its meshes for a table of openings (names, vertex and face counts,
// closedness, volume, outward normals), the opening as a hole through both faces, mitred ends
// under turned placements, the opening's clamping, its outline, and its scene-file record in
// both forms and from files that kept the opening as lengths.
#include "geometry/wall.h"

#include "base/blockstream.h"
#include "base/renderstream.h"
#include "geometry/indexedmesh.h"
#include "geometry/outline.h"
#include "geometry/polygon.h"
#include "model/colour.h"
#include "model/engine.h"
#include "text/cp932.h"

#include "primitivetest_support.h"
#include "qvtest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace primtest;

struct Opening {
    int32_t type = 0;
    float w = 0, h = 0, l = 0, d = 0;
    int32_t section = 1;
    int32_t offset = 0;
};

std::unique_ptr<Qvc_Wall> makeWall(const Opening& o, Vector3 size = {1, 1, 1}) {
    auto wall = std::make_unique<Qvc_Wall>();
    wall->placement.setSize(size.x, size.y, size.z);
    wall->openingType = o.type;
    wall->openingWidth = o.w;
    wall->openingHeight = o.h;
    wall->openingLeft = o.l;
    wall->openingSill = o.d;
    wall->sectionFlag = o.section;
    wall->innerOffsetFlag = o.offset;
    return wall;
}

const char* const kInner = "内側";
const char* const kOuter = "外側";
const char* const kSection = "断面";

struct MeshShape {
    const char* name;
    int32_t vertices, faces;
};

struct Case {
    const char* label;
    Opening opening;
    std::vector<MeshShape> meshes;
    int32_t outlineSegments;
    double volume;
};

TEST(WallMeshes, TableOfOpenings) {
    const Case cases[] = {
        {"no opening", {}, {{kInner, 5, 4}, {kOuter, 5, 4}, {kSection, 16, 4}}, 12, 1.0},
        {"door",
         {1, 0.5f, 0.8f, 0.25f, 0},
         {{kInner, 20, 6}, {kOuter, 8, 3}, {kSection, 20, 5}},
         24,
         1.0 - 0.5 * 0.8},
        {"window",
         {2, 0.5f, 0.4f, 0.25f, 0.3f},
         {{kInner, 24, 8}, {kOuter, 8, 4}, {kSection, 16, 4}},
         24,
         1.0 - 0.5 * 0.4},
        // A window reaching the left end leaves the left strips and the left jamb out and
        // cuts the left end round it.
        {"window at the left end",
         {2, 0.5f, 0.4f, 0.0f, 0.3f},
         {{kInner, 20, 6}, {kOuter, 8, 3}, {kSection, 20, 5}},
         24,
         1.0 - 0.5 * 0.4},
        {"window without section",
         {2, 0.5f, 0.4f, 0.25f, 0.3f, 0},
         {{kInner, 24, 8}, {kOuter, 8, 4}},
         24,
         0.0},
        {"no opening without section",
         {0, 0, 0, 0, 0, 0},
         {{kInner, 5, 4}, {kOuter, 5, 4}},
         12,
         0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto wall = makeWall(c.opening);
        Built b;
        wall->rebuildMeshes(b.count, b.meshes);
        ASSERT_EQ(b.count, c.meshes.size());
        for (size_t i = 0; i < c.meshes.size(); ++i) {
            SCOPED_TRACE(c.meshes[i].name);
            EXPECT_EQ(std::string(b.meshes[i]->name()), qvtext::sj(c.meshes[i].name));
            EXPECT_EQ(b.meshes[i]->vertexCount(), c.meshes[i].vertices);
            EXPECT_EQ(faceCount(*b.meshes[i]), c.meshes[i].faces);
        }
        const bool section = c.opening.section == 1;
        EXPECT_EQ(wall->oneSided, section ? 1 : 0);
        EXPECT_EQ(wall->getVRMLKind(), section ? 0 : 1);
        const GridSolid solid = inspect(b);
        EXPECT_EQ(solid.inwardNormals, 0);
        EXPECT_EQ(solid.nonUnitNormals, 0);
        if (section) {
            EXPECT_EQ(solid.unmatchedEdges, 0);
            EXPECT_NEAR(solid.volume, c.volume, 1e-5);
        } else {
            EXPECT_GT(solid.unmatchedEdges, 0);
        }

        BuiltOutlines o;
        wall->rebuildOutlines(o.count, o.outlines);
        ASSERT_EQ(o.count, 1);
        EXPECT_EQ(o.outlines[0]->pointCount(), 2 * c.outlineSegments);
    }
}

// Each face's corners in the order they were given, as placed points.
std::vector<std::vector<Vector3>> facePoints(const Qvc_Mesh& mesh) {
    std::vector<std::vector<Vector3>> faces;
    for (const auto& face : facesOf(mesh)) {
        std::vector<Vector3> points;
        for (uint16_t v : face)
            points.push_back(mesh.vertexAt(v));
        faces.push_back(points);
    }
    return faces;
}

bool hits(Qvc_Mesh& mesh, const Vector3& origin, const Vector3& direction) {
    float distance = 0;
    int32_t face = -1, corner = -1;
    return mesh.hitBox(origin, direction, distance) == 1 &&
           mesh.hitFaces(origin, direction, face, corner, distance) == 1;
}

// Directed edges without a reverse partner, after every edge is split at the corners lying on
// it: a mitred end meets the reveals and the outer face in T-junctions, which leave no gap.
int32_t openEdgesAcrossJunctions(const Built& b) {
    PointIds ids;
    std::vector<Vector3> points;
    std::vector<std::pair<int32_t, int32_t>> edges;
    auto idOf = [&](const Vector3& p) {
        const int32_t id = ids.id(p);
        if (id == int32_t(points.size()))
            points.push_back(p);
        return id;
    };
    for (uint16_t m = 0; m < b.count; ++m)
        for (const auto& face : facesOf(*b.meshes[m]))
            for (size_t k = 0; k < face.size(); ++k) {
                const int32_t a = idOf(b.meshes[m]->vertexAt(face[k]));
                const int32_t c = idOf(b.meshes[m]->vertexAt(face[(k + 1) % face.size()]));
                if (a != c)
                    edges.push_back({a, c});
            }
    std::map<std::pair<int32_t, int32_t>, int32_t> pieces;
    for (const auto& [a, c] : edges) {
        const Vector3 d = subtractVectors(points[c], points[a]);
        const double length2 = double(d.x) * d.x + double(d.y) * d.y + double(d.z) * d.z;
        std::vector<std::pair<double, int32_t>> along{{0.0, a}, {1.0, c}};
        for (int32_t p = 0; p < int32_t(points.size()); ++p) {
            if (p == a || p == c)
                continue;
            const Vector3 v = subtractVectors(points[p], points[a]);
            const double t = (double(v.x) * d.x + double(v.y) * d.y + double(v.z) * d.z) / length2;
            if (t <= 1e-6 || t >= 1 - 1e-6)
                continue;
            const double ex = v.x - t * d.x, ey = v.y - t * d.y, ez = v.z - t * d.z;
            if (std::sqrt(ex * ex + ey * ey + ez * ez) < 1e-5)
                along.push_back({t, p});
        }
        std::sort(along.begin(), along.end());
        for (size_t k = 0; k + 1 < along.size(); ++k)
            ++pieces[{along[k].second, along[k + 1].second}];
    }
    int32_t open = 0;
    for (const auto& [edge, count] : pieces) {
        const auto reverse = pieces.find({edge.second, edge.first});
        const int32_t partners = reverse == pieces.end() ? 0 : reverse->second;
        if (count > partners)
            open += count - partners;
    }
    return open;
}

TEST(WallMeshes, TheOpeningIsAHoleThroughBothFaces) {
    const Opening openings[] = {{1, 0.5f, 0.8f, 0.25f, 0},
                                {2, 0.5f, 0.4f, 0.25f, 0.3f},
                                {2, 0.3f, 0.4f, 0.0f, 0.3f},
                                {2, 0.5f, 0.4f, 0.01f, 0.3f, 1, 1}};
    for (const Opening& o : openings) {
        SCOPED_TRACE(o.type * 100 + int(o.l * 100));
        auto wall = makeWall(o, {4, 0.2f, 2.5f});
        Built b;
        wall->rebuildMeshes(b.count, b.meshes);
        ASSERT_EQ(b.count, 3);
        const float bottom = o.type == 1 ? 0.0f : o.d;
        // The opening's centre and a point of the wall beside it, in the placed frame.
        const Vector3 hole{(o.l + o.w / 2 - 0.5f) * 4, -1, (bottom + o.h / 2 - 0.5f) * 2.5f};
        const Vector3 solid{(o.l + o.w + 0.1f - 0.5f) * 4, -1, hole.z};
        const Vector3 across{0, 1, 0};
        for (uint16_t m = 0; m < b.count; ++m) {
            SCOPED_TRACE(m);
            EXPECT_FALSE(hits(*b.meshes[m], hole, across));
        }
        EXPECT_TRUE(hits(*b.meshes[0], solid, across)); // the inner face
        EXPECT_TRUE(hits(*b.meshes[1], solid, across)); // the outer face
        EXPECT_EQ(openEdgesAcrossJunctions(b), 0);
        EXPECT_EQ(inspect(b).inwardNormals, 0);
    }
}

TEST(WallMeshes, DoorRevealHasJambsAndHeadButNoSill) {
    auto wall = makeWall({1, 0.5f, 0.8f, 0.25f, 0});
    Built b;
    wall->rebuildMeshes(b.count, b.meshes);
    ASSERT_EQ(b.count, 3);
    // The inner mesh: three strips facing -y, then the reveals facing -x, down and +x.
    const auto inner = facesOf(*b.meshes[0]);
    ASSERT_EQ(inner.size(), 6u);
    const Vector3 want[] = {{0, -1, 0}, {0, -1, 0}, {0, -1, 0}, {-1, 0, 0}, {0, 0, -1}, {1, 0, 0}};
    for (size_t f = 0; f < inner.size(); ++f) {
        SCOPED_TRACE(f);
        const Vector3 n = b.meshes[0]->normalAt(inner[f][0]);
        expectVector(n, want[f].x, want[f].y, want[f].z);
    }
    // The right jamb at x = 0.25 from the inner face to the outer, from the floor to 0.3.
    const auto jamb = facePoints(*b.meshes[0])[3];
    ASSERT_EQ(jamb.size(), 4u);
    expectVector(jamb[0], 0.25f, -0.5f, -0.5f);
    expectVector(jamb[1], 0.25f, -0.5f, 0.3f);
    expectVector(jamb[2], 0.25f, 0.5f, 0.3f);
    expectVector(jamb[3], 0.25f, 0.5f, -0.5f);
    // The section's bottom in two pieces beside the door.
    const auto section = facePoints(*b.meshes[2]);
    ASSERT_EQ(section.size(), 5u);
    expectVector(section[0][0], -0.25f, -0.5f, -0.5f);
    expectVector(section[0][1], -0.5f, -0.5f, -0.5f);
    expectVector(section[0][3], -0.25f, 0.5f, -0.5f);
    expectVector(section[1][0], 0.5f, -0.5f, -0.5f);
    expectVector(section[1][1], 0.25f, -0.5f, -0.5f);
    for (int f = 0; f < 2; ++f)
        expectVector(b.meshes[2]->normalAt(facesOf(*b.meshes[2])[f][0]), 0, 0, -1);
}

TEST(WallMeshes, WithoutAnOpeningEachFaceIsFourQuadrilateralsMeetingAtItsCentre) {
    auto wall = makeWall({});
    Built b;
    wall->rebuildMeshes(b.count, b.meshes);
    ASSERT_EQ(b.count, 3);
    for (int m = 0; m < 2; ++m) {
        const auto faces = facePoints(*b.meshes[m]);
        ASSERT_EQ(faces.size(), 4u);
        for (const auto& face : faces) {
            ASSERT_EQ(face.size(), 4u);
            expectVector(face[2], 0, m == 0 ? -0.5f : 0.5f, 0);
            expectVector(face[3], 0, m == 0 ? -0.5f : 0.5f, 0);
        }
    }
}

TEST(WallMeshes, TransparentTextureLeavesTheSlabTwoSided) {
    auto wall = makeWall({});
    wall->transparentTexture = 1;
    Built b;
    wall->rebuildMeshes(b.count, b.meshes);
    EXPECT_EQ(b.count, 3);
    EXPECT_EQ(wall->oneSided, 0);
}

TEST(WallMeshes, OutOfMemoryHandsBackNothing) {
    expectWholeOrNothingWhenMemoryRunsOut(
        [] {
            return makeWall({2, 0.5f, 0.4f, 0.25f, 0.3f});
        },
        3, 3);
}

// ---- The opening's limits -------------------------------------------------------------------

TEST(WallOpening, ClampedInPlaceByTheFirstBuild) {
    struct Clamp {
        const char* label;
        Opening in;
        float w, h, l, d;
    } cases[] = {
        {"width and left", {2, 0.8f, 0.2f, 0.5f, 0.1f}, 0.8f, 0.2f, 0.2f, 0.1f},
        {"too wide", {2, 1.5f, 0.2f, 0.3f, 0.1f}, 1.0f, 0.2f, 0.0f, 0.1f},
        {"height and sill", {2, 0.2f, 0.7f, 0.1f, 0.6f}, 0.2f, 0.7f, 0.1f, 0.3f},
        {"too high", {1, 0.2f, 3.0f, 0.1f, 0.0f}, 0.2f, 1.0f, 0.1f, 0.0f},
        {"no lower limit", {2, -0.2f, -0.1f, -0.3f, -0.4f}, -0.2f, -0.1f, -0.3f, -0.4f},
    };
    for (const Clamp& c : cases) {
        SCOPED_TRACE(c.label);
        auto wall = makeWall(c.in);
        BuiltOutlines o;
        wall->rebuildOutlines(o.count, o.outlines);
        EXPECT_FLOAT_EQ(wall->openingWidth, c.w);
        EXPECT_FLOAT_EQ(wall->openingHeight, c.h);
        EXPECT_FLOAT_EQ(wall->openingLeft, c.l);
        EXPECT_FLOAT_EQ(wall->openingSill, c.d);
    }
}

TEST(WallOpening, AnUnknownOpeningTypeBuildsAsNone) {
    auto wall = makeWall({7, 0.5f, 0.4f, 0.25f, 0.3f});
    Built b;
    wall->rebuildMeshes(b.count, b.meshes);
    ASSERT_EQ(b.count, 3);
    EXPECT_EQ(faceCount(*b.meshes[0]), 4);
    EXPECT_EQ(faceCount(*b.meshes[1]), 4);
    EXPECT_EQ(inspect(b).unmatchedEdges, 0);
}

// ---- Mitred ends ----------------------------------------------------------------------------

double faceMinX(const std::vector<Vector3>& face) {
    double x = 1e9;
    for (const Vector3& p : face)
        x = std::min(x, double(p.x));
    return x;
}

TEST(WallMitre, TheInnerFaceIsShortenedByTheThickness) {
    auto wall = makeWall({0, 0, 0, 0, 0, 1, 1}, {4, 0.2f, 1});
    Built b;
    wall->buildMeshes(b.count, b.meshes, Qvc_Offset()); // the unit frame
    ASSERT_EQ(b.count, 3);
    float lo = 1, hi = -1;
    for (const auto& face : facePoints(*b.meshes[0]))
        for (const Vector3& p : face) {
            lo = std::min(lo, p.x);
            hi = std::max(hi, p.x);
            EXPECT_FLOAT_EQ(p.y, -0.5f);
        }
    EXPECT_NEAR(lo, -0.45f, 1e-6);
    EXPECT_NEAR(hi, 0.45f, 1e-6);
    expectVector(b.meshes[1]->boxMin(), -0.5f, 0.5f, -0.5f);
    expectVector(b.meshes[1]->boxMax(), 0.5f, 0.5f, 0.5f);
    // The slab stays closed, as a trapezoid in plan.
    Built placed;
    wall->rebuildMeshes(placed.count, placed.meshes);
    const GridSolid s = inspect(placed);
    EXPECT_EQ(s.unmatchedEdges, 0);
    EXPECT_NEAR(s.volume, (4 + 3.6) / 2 * 0.2 * 1, 1e-4);
}

TEST(WallMitre, AWallShorterThanTwiceItsThicknessHasItsInnerFaceAtTheCentre) {
    auto wall = makeWall({0, 0, 0, 0, 0, 1, 1}, {0.3f, 0.2f, 1});
    Built b;
    wall->buildMeshes(b.count, b.meshes, Qvc_Offset());
    ASSERT_EQ(b.count, 3);
    for (const auto& face : facePoints(*b.meshes[0]))
        for (const Vector3& p : face)
            EXPECT_EQ(p.x, 0.0f);
    // A door through it: the cut section faces keep a normal of unit length.
    auto door = makeWall({1, 0.5f, 0.8f, 0.25f, 0, 1, 1}, {0.3f, 0.2f, 1});
    Built d;
    door->rebuildMeshes(d.count, d.meshes);
    ASSERT_EQ(d.count, 3);
    EXPECT_EQ(inspect(d).nonUnitNormals, 0);
}

// Walls turned about z by 30 and by 90 degrees, mitred, with the opening reaching into the
// mitre at either end: the slab stays closed and every normal faces out; the end cut beside
// the opening faces along the mitre, at 45 degrees in the placed frame, turned with the wall.
TEST(WallMitre, MitredEndsUnderTurnedPlacements) {
    for (float turn : {0.0f, 30.0f, 90.0f}) {
        for (const Opening& o :
             {Opening{2, 0.3f, 0.4f, 0.0f, 0.3f, 1, 1}, Opening{2, 0.3f, 0.4f, 0.01f, 0.3f, 1, 1},
              Opening{2, 0.3f, 0.4f, 0.69f, 0.3f, 1, 1}, Opening{1, 0.3f, 0.8f, 0.0f, 0.0f, 1, 1},
              Opening{1, 0.3f, 0.8f, 0.01f, 0.0f, 1, 1}, Opening{1, 0.3f, 0.8f, 0.69f, 0.0f, 1, 1},
              Opening{2, 0.3f, 0.6f, 0.01f, 0.4f, 1, 1},
              Opening{2, 0.98f, 0.4f, 0.01f, 0.3f, 1, 1}}) {
            SCOPED_TRACE(testing::Message()
                         << "turn " << turn << " type " << o.type << " left " << o.l);
            auto wall = makeWall(o, {4, 0.2f, 2.5f});
            wall->placement.setRotation(0, 0, turn);
            Built b;
            wall->rebuildMeshes(b.count, b.meshes);
            ASSERT_EQ(b.count, 3);
            EXPECT_EQ(openEdgesAcrossJunctions(b), 0);
            const GridSolid s = inspect(b);
            EXPECT_EQ(s.inwardNormals, 0);
            EXPECT_EQ(s.nonUnitNormals, 0);
            // The left end's cut, where the opening reaches into it on the inner face: normal
            // (-1, -1, 0) / sqrt 2 before the turn.
            const double a = turn * 3.141592653 / 180.0;
            const Vector3 mitre{float((-std::cos(a) + std::sin(a)) / std::sqrt(2.0)),
                                float((-std::sin(a) - std::cos(a)) / std::sqrt(2.0)), 0};
            if (o.l < 0.05f && o.type == 2) {
                int found = 0;
                for (const auto& face : facesOf(*b.meshes[2])) {
                    const Vector3 n = b.meshes[2]->normalAt(face[0]);
                    if (std::fabs(n.x - mitre.x) < 1e-4 && std::fabs(n.y - mitre.y) < 1e-4)
                        ++found;
                }
                EXPECT_GE(found, 2); // the pieces above and below the opening
            }
        }
    }
}

TEST(WallMitre, TheRevealEndsOnTheMitreLine) {
    // 4 long, 0.2 thick: the inner face runs from -1.8 to 1.8; the window's left at -1.96.
    auto wall = makeWall({2, 0.3f, 0.4f, 0.01f, 0.3f, 1, 1}, {4, 0.2f, 1});
    Built b;
    wall->rebuildMeshes(b.count, b.meshes);
    ASSERT_EQ(b.count, 3);
    // The left jamb faces +x, from the outer face (y = 0.1) to the mitre line, which at
    // x = -1.96 lies at y = 0.1 - 0.04.
    bool jamb = false;
    for (const auto& face : facePoints(*b.meshes[0])) {
        if (std::fabs(face[0].x + 1.96f) > 1e-4 || face.size() != 4)
            continue;
        float lowY = 1;
        for (const Vector3& p : face)
            lowY = std::min(lowY, p.y);
        if (std::fabs(lowY - 0.06f) < 1e-4)
            jamb = true;
    }
    EXPECT_TRUE(jamb);
    // Nothing of the inner face lies left of its mitred end.
    for (const auto& face : facePoints(*b.meshes[0]))
        EXPECT_GE(faceMinX(face), -1.96 - 1e-4);
}

// ---- Outlines -------------------------------------------------------------------------------

TEST(WallOutlines, TheTwelveEdgesOfTheBox) {
    auto wall = makeWall({});
    BuiltOutlines o;
    wall->rebuildOutlines(o.count, o.outlines);
    ASSERT_EQ(o.count, 1);
    const Qvc_PointList& outline = *o.outlines[0];
    ASSERT_EQ(outline.pointCount(), 24);
    // Every segment runs along one axis over the whole box.
    for (int32_t i = 0; i < 24; i += 2) {
        const Vector3 d = subtractVectors(outline.pointAt(i + 1), outline.pointAt(i));
        EXPECT_NEAR(std::fabs(d.x) + std::fabs(d.y) + std::fabs(d.z), 1.0, 1e-6) << i;
    }
}

TEST(WallOutlines, MitredOpeningAddsTheEdgesRoundTheCut) {
    auto wall = makeWall({2, 0.3f, 0.4f, 0.01f, 0.3f, 1, 1}, {4, 0.2f, 1});
    BuiltOutlines o;
    wall->rebuildOutlines(o.count, o.outlines);
    ASSERT_EQ(o.count, 1);
    // Inner face: 3 strips with the opening's edges and the 2 joins; outer face: 4 strips with
    // the opening's; depth edges: the 2 right corners with their opening corners, and the 7
    // edges of the mitred left end (its two end edges and five round the cut).
    EXPECT_EQ(o.outlines[0]->pointCount(), 2 * ((3 * 2 + 2) + 8 + (2 * 2 + 7)));
}

// ---- Slots ----------------------------------------------------------------------------------

TEST(WallSlots, TypeCloneAndPolygon) {
    auto wall = makeWall({2, 0.25f, 0.5f, 0.125f, 0.2f, 0, 1}, {3, 0.1f, 2});
    wall->unitFactor = 2;
    EXPECT_EQ(wall->getType(), kShapeWall);
    std::unique_ptr<Qvc_ShapeDef> copy(wall->clone());
    ASSERT_NE(copy, nullptr);
    const auto& w = static_cast<const Qvc_Wall&>(*copy);
    EXPECT_EQ(w.openingType, 2);
    EXPECT_EQ(w.openingWidth, 0.25f);
    EXPECT_EQ(w.openingHeight, 0.5f);
    EXPECT_EQ(w.openingLeft, 0.125f);
    EXPECT_EQ(w.openingSill, 0.2f);
    EXPECT_EQ(w.sectionFlag, 0);
    EXPECT_EQ(w.innerOffsetFlag, 1);
    EXPECT_EQ(w.unitFactor, 2.0f);
    expectVector(w.placement.size, 3, 0.1f, 2);
    expectPolygonAndFailedClone(*wall);

    const Qvc_Wall fresh;
    EXPECT_EQ(fresh.openingType, 0);
    EXPECT_EQ(fresh.openingWidth, 0.0f);
    EXPECT_EQ(fresh.sectionFlag, 1);
    EXPECT_EQ(fresh.innerOffsetFlag, 0);
}

// ---- Scene file -----------------------------------------------------------------------------

std::unique_ptr<Qvc_Wall> oddWall() {
    auto wall = makeWall({2, 0.25f, 0.5f, 0.125f, 0.2f, 0, 1});
    wall->placement.setLocation(1, 0, 0);
    wall->unitFactor = 2.0f;
    return wall;
}

// Opening type, W, H, L, D, section flag, offset flag.
const std::string kOddFields = le32(2) + leFloats({0.25f, 0.5f, 0.125f, 0.2f}) + le32(0) + le32(1);

void expectOddFields(const Qvc_Wall& w) {
    EXPECT_EQ(w.openingType, 2);
    EXPECT_EQ(w.openingWidth, 0.25f);
    EXPECT_EQ(w.openingHeight, 0.5f);
    EXPECT_EQ(w.openingLeft, 0.125f);
    EXPECT_EQ(w.openingSill, 0.2f);
    EXPECT_EQ(w.sectionFlag, 0);
    EXPECT_EQ(w.innerOffsetFlag, 1);
}

TEST(WallFile, PlainRecordIsEightyBytes) {
    qvtest::TempDir dir;
    const std::string path = dir.file("wall8.qzm");
    const std::string expected = oddPlainRecord(kOddFields);
    expectSavedRecord(*oddWall(), path, false, expected, 80);
    expectLoadedRecord<Qvc_Wall>(path, false, expectOddFields);
}

TEST(WallFile, FramedRecord) {
    qvtest::TempDir dir;
    const std::string path = dir.file("wall10.qzm");
    const std::string expected = oddFramedRecord(kOddFields);
    expectSavedRecord(*oddWall(), path, true, expected, expected.size());
    expectLoadedRecord<Qvc_Wall>(path, true, expectOddFields);
}

// Files before version 6 held the opening as lengths in the file's unit, as the placement's
// size is; they load as ratios of it, also when the scene is read into another unit.
TEST(WallFile, OldFilesHoldTheOpeningAsLengths) {
    qvtest::TempDir dir;
    const std::string path = dir.file("wall5.qzm");
    writeBytes(path, leFloats({0, 0, 0, 0, 0, 0, 4, 0.2f, 2.5f}) + le32(-1) + le32(-1) + le32(-1) +
                         le32(-1) + le32(2) + leFloats({1.0f, 1.0f, 0.5f, 0.25f}) + le32(1) +
                         le32(0));
    for (int32_t convert : {0, 1}) {
        SCOPED_TRACE(convert);
        Qvc_BlockStream in(path.c_str(), "rb", 10);
        in.setVersion(5);
        in.setConvertLengths(convert);
        in.setFileUnit(0); // mm, read into the current unit
        Qvc_Wall back;
        ASSERT_EQ(back.loadFile(in), 0);
        EXPECT_FLOAT_EQ(back.openingWidth, 0.25f);
        EXPECT_FLOAT_EQ(back.openingHeight, 0.4f);
        EXPECT_FLOAT_EQ(back.openingLeft, 0.125f);
        EXPECT_FLOAT_EQ(back.openingSill, 0.1f);
        EXPECT_EQ(back.openingType, 2);
    }
    // From version 6 on the ratios are kept as they stand.
    Qvc_BlockStream in(path.c_str(), "rb", 10);
    in.setVersion(6);
    Qvc_Wall back;
    ASSERT_EQ(back.loadFile(in), 0);
    EXPECT_FLOAT_EQ(back.openingWidth, 1.0f);
}

TEST(WallFile, ATruncatedRecordReportsTheReadErrorAndKeepsTheParameters) {
    qvtest::TempDir dir;
    const std::string path = dir.file("short.qzm");
    const std::string full = plainUnitShapeDef() + kOddFields;
    QuietMessages quiet;
    for (size_t cut : {size_t(50), size_t(54), size_t(62), size_t(72), size_t(78)}) {
        SCOPED_TRACE(cut);
        Qvc_Wall back;
        EXPECT_EQ(loadTruncated(back, path, full, cut), kErrRead);
        EXPECT_EQ(back.openingType, 0);
        EXPECT_EQ(back.openingWidth, 0.0f);
        EXPECT_EQ(back.sectionFlag, 1);
        EXPECT_EQ(back.innerOffsetFlag, 0);
    }
}

TEST(WallRender, OneRecordAMeshUnderTheScaledPlacement) {
    ASSERT_TRUE(initColorTable(4));
    Qvc_ShapeDef::resetLastNormals();
    qvtest::TempDir dir;
    auto wall = makeWall({});
    wall->unitFactor = 2.0f;
    const std::string text = dir.file("wall.qza");
    const std::string written = renderText(*wall, text, 0, -1, 0);
    const int records = occurrences(written, "M 1 0 0\r\n");
    EXPECT_EQ(records, 3);
    // The first vertex: the inner face's corner (-0.5, -0.5, -0.5) doubled.
    EXPECT_EQ(written.substr(0, 20), "M 1 0 0\r\n5\r\n-1 -1 -1");
}

} // namespace
