// The polygon primitive: the builders (face splitting with edge flags, growth and the 65,535
// limit), scale normalisation, face and smoothed normals, the meshes and outlines it builds,
// its scene-file record (exact bytes, plain and framed, damaged files), its "M" records in
// both render files, its X-file Mesh and ray hits against its meshes.
#include "geometry/polygon.h"

#include "base/blockstream.h"
#include "base/filestream.h"
#include "base/renderstream.h"
#include "base/table.h"
#include "base/xfilestream.h"
#include "geometry/indexedmesh.h"
#include "geometry/outline.h"
#include "io/texmaptable.h"
#include "model/colour.h"
#include "model/drawinfo.h"
#include "model/engine.h"

#include "primitivetest_support.h"
#include "qvtest.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace {

using primtest::BuiltOutlines;
using primtest::FailAllocations;
using primtest::le32;
using primtest::leFloats;
using primtest::readBytes;
using qvtest::le16;
using Built = primtest::BuiltMeshes<Qvc_IndexedMesh>;

// The tolerance is absolute. It suits coordinates of about unit size; checks on positions that
// were turned and then moved by tens of units pass 1e-4 instead, because float spacing near 30 is
// already about 2e-6 and the rotation adds its own rounding.
constexpr float kTolerance = 1e-5f;

// Each component is checked on its own without stopping, so one failure shows which axes are off.
// A NaN fails the comparison, while -0 and 0 count as equal.
void expectVector(const Vector3& actual, float x, float y, float z, float tolerance = kTolerance) {
    EXPECT_NEAR(actual.x, x, tolerance);
    EXPECT_NEAR(actual.y, y, tolerance);
    EXPECT_NEAR(actual.z, z, tolerance);
}

// Joins the words without padding. In the scene-file tests seven words make one triangle: three
// vertex indexes, three normal indexes and the edge flags, 14 bytes together.
std::string le16s(std::initializer_list<uint16_t> values) {
    std::string bytes;
    for (uint16_t v : values)
        bytes += le16(v);
    return bytes;
}

// A polygon whose placement does nothing (the constructor takes the base size).
std::unique_ptr<Qvc_Polygon> restingPolygon() {
    auto polygon = std::make_unique<Qvc_Polygon>();
    // With a size of 1 on each axis, the coordinates given to addVertex come back unchanged in the
    // meshes and outlines, so expected values can be read straight from the builder calls.
    polygon->placement.setSize(1.0f, 1.0f, 1.0f);
    return polygon;
}

// The triangle (0,0,0) (1,0,0) (0,1,0) with the normal (0,0,1) given or left to the build.
std::unique_ptr<Qvc_Polygon> oneTriangle(bool withNormal) {
    auto polygon = restingPolygon();
    polygon->addVertex(0, 0, 0);
    polygon->addVertex(1, 0, 0);
    polygon->addVertex(0, 1, 0);
    if (withNormal) {
        // The normal has to go in before the triangle, because addTriangleNormals refuses an index
        // that names no normal yet.
        polygon->addNormal(0, 0, 1);
        polygon->addTriangleNormals(0, 1, 2, 0, 0, 0, 0);
    } else {
        // Here normalCount stays 0, which makes rebuildMeshes work out face normals for the time
        // of the build.
        polygon->addTriangle(0, 1, 2, 0);
    }
    return polygon;
}

// Square faces at heights z: corners (0,0,z) (1,0,z) (1,1,z) (0,1,z), each split in two.
std::unique_ptr<Qvc_Polygon> stackedSquares(std::initializer_list<float> heights) {
    auto polygon = restingPolygon();
    for (float z : heights) {
        // addVertex does not look for equal points, so every square owns four vertices and its
        // corners are counted from this base. For heights {0, 2} the second base is 4, and the
        // triangles come out as 0 and 1 for the lower square, 2 and 3 for the upper.
        const int32_t base = polygon->vertexCount;
        polygon->addVertex(0, 0, z);
        polygon->addVertex(1, 0, z);
        polygon->addVertex(1, 1, z);
        polygon->addVertex(0, 1, z);
        const int32_t corners[4] = {base, base + 1, base + 2, base + 3};
        // The split gives (0,1,2) with flags 4 and (0,2,3) with flags 1, both counter-clockwise
        // seen from +z. The hit tests and the outline test rely on this order.
        polygon->addFace(4, corners, 0);
    }
    return polygon;
}

} // namespace

// ---- Edge flags of split faces ------------------------------------------------------------

struct FaceCase {
    const char* name;
    std::vector<int32_t> corners;
    // Bit k hides the edge from corner k to corner k + 1 of the face, and the bit of the last
    // corner stands for the closing edge: 8 for a quad, 16 for a pentagon.
    uint32_t flags;
    // Expected triangles: three corners (positions in the face) and the edge flags.
    std::vector<std::vector<int32_t>> triangles;
};

// In a triangle, bit 0 is the edge from its first to its second corner, bit 1 second to third, bit
// 2 third to first. Splitting has to carry each face edge's bit to the place that edge gets in its
// triangle and add the bits of the new diagonals. A quad with flags 8 shows it: closing edge 3-0
// is the third edge of (0,2,3), giving 4, and diagonal 0-2 adds 1, so 5.
TEST(PolygonFaces, SplitsFacesWithInnerEdgesHiddenOnBothSides) {
    // The triangles advance from both ends of the corner list in turn instead of fanning out from
    // corner 0. In the hexagon, (5,2,3) has the diagonals 5-2 and 3-5 around the outer edge 2-3,
    // hence 1 + 4 = 5. For a lone triangle the flags are cut to three bits: 0xfa ends in 010, so 2
    // remains.
    const FaceCase cases[] = {
        {"triangle", {0, 1, 2}, 0, {{0, 1, 2, 0}}},
        {"triangle keeps its flags", {0, 1, 2}, 5, {{0, 1, 2, 5}}},
        {"triangle keeps only edge bits", {0, 1, 2}, 0xfa, {{0, 1, 2, 2}}},
        {"quad", {0, 1, 2, 3}, 0, {{0, 1, 2, 4}, {0, 2, 3, 1}}},
        {"quad, closing edge hidden", {0, 1, 2, 3}, 8, {{0, 1, 2, 4}, {0, 2, 3, 5}}},
        {"quad, first edge hidden", {0, 1, 2, 3}, 1, {{0, 1, 2, 5}, {0, 2, 3, 1}}},
        {"pentagon", {0, 1, 2, 3, 4}, 0, {{0, 1, 2, 4}, {0, 2, 4, 3}, {4, 2, 3, 1}}},
        {"pentagon, all hidden", {0, 1, 2, 3, 4}, 31, {{0, 1, 2, 7}, {0, 2, 4, 7}, {4, 2, 3, 7}}},
        {"pentagon, closing edge hidden",
         {0, 1, 2, 3, 4},
         16,
         {{0, 1, 2, 4}, {0, 2, 4, 7}, {4, 2, 3, 1}}},
        {"pentagon, edge 2-3 hidden",
         {0, 1, 2, 3, 4},
         4,
         {{0, 1, 2, 4}, {0, 2, 4, 3}, {4, 2, 3, 3}}},
        {"hexagon",
         {0, 1, 2, 3, 4, 5},
         0,
         {{0, 1, 2, 4}, {0, 2, 5, 3}, {5, 2, 3, 5}, {5, 3, 4, 1}}},
        {"heptagon",
         {0, 1, 2, 3, 4, 5, 6},
         0,
         {{0, 1, 2, 4}, {0, 2, 6, 3}, {6, 2, 3, 5}, {6, 3, 5, 3}, {5, 3, 4, 1}}},
        {"corners in any order", {3, 0, 2, 1}, 0, {{0, 1, 2, 4}, {0, 2, 3, 1}}},
    };
    for (const FaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto polygon = restingPolygon();
        // Seven vertices are enough for the heptagon, the largest case. They lie on a parabola, so
        // no two coincide and no three are in line.
        for (int32_t i = 0; i < 7; ++i)
            polygon->addVertex(float(i), float(i * i), 0.0f);
        const int32_t n = int32_t(c.corners.size());
        // addFace returns the polygon's triangle count after the call, not the number added. The
        // two agree here because the polygon starts without triangles.
        EXPECT_EQ(polygon->addFace(n, c.corners.data(), c.flags), int32_t(c.triangles.size()));
        // A fatal check, because the loop below would otherwise read past the triangles that were
        // made.
        ASSERT_EQ(polygon->triangleCount, c.triangles.size());
        for (std::size_t t = 0; t < c.triangles.size(); ++t) {
            const PolygonTriangle& got = polygon->triangles[t];
            // The expected corners are positions in the face; the face maps them to vertices.
            for (int k = 0; k < 3; ++k) {
                // For the corners {3, 0, 2, 1}, position 0 means vertex 3 and position 3 means
                // vertex 1. The split works on positions, so the order of the vertex numbers must
                // not influence it.
                const int32_t position = c.triangles[t][k];
                EXPECT_EQ(got.vertex[k], c.corners[position])
                    << "triangle " << t << " corner " << k;
                // addFace takes no normals and leaves the three normal indexes at 0, even though
                // this polygon has no normal 0.
                EXPECT_EQ(got.normal[k], 0);
            }
            EXPECT_EQ(got.edgeFlags, c.triangles[t][3]) << "triangle " << t;
        }
    }
}

// Checks the flags by counting instead of by listed triangles. A face of n corners makes n - 2
// triangles with 3(n - 2) edges: n outer ones, and n - 3 diagonals that each occur in two
// triangles. For n = 12 that is 30 = 12 + 18.
TEST(PolygonFaces, EveryOuterEdgeIsVisibleOnceAndEveryInnerEdgeHiddenTwice) {
    for (int32_t n = 3; n <= 12; ++n) {
        SCOPED_TRACE(n);
        auto polygon = restingPolygon();
        std::vector<int32_t> corners;
        for (int32_t i = 0; i < n; ++i) {
            // The largest angle is 11 * 0.5 = 5.5 radians, less than a full turn, so the corners
            // run once round the circle without overlapping.
            polygon->addVertex(std::cos(i * 0.5f), std::sin(i * 0.5f), 0.0f);
            corners.push_back(i);
        }
        ASSERT_EQ(polygon->addFace(n, corners.data(), 0), n - 2);
        int visible = 0, hidden = 0;
        for (uint16_t t = 0; t < polygon->triangleCount; ++t) {
            const PolygonTriangle& tri = polygon->triangles[t];
            for (int k = 0; k < 3; ++k) {
                const int a = tri.vertex[k], b = tri.vertex[(k + 1) % 3];
                // An edge is outer if its ends are neighbours round the face in either direction.
                // Adding n keeps the remainder from going negative: for n = 5, a = 0, b = 4 the
                // second test gives (0 - 4 + 5) % 5 = 1, so the closing edge counts as outer.
                const bool outer = (b - a + n) % n == 1 || (a - b + n) % n == 1;
                const bool isHidden = tri.edgeFlags & (1 << k);
                EXPECT_EQ(outer, !isHidden) << "edge " << a << "-" << b;
                (isHidden ? hidden : visible)++;
            }
        }
        EXPECT_EQ(visible, n);
        // Nothing is hidden for n = 3. A diagonal hidden in just one of its two triangles would
        // still be drawn from the other, so both sides count here.
        EXPECT_EQ(hidden, 2 * (n - 3));
    }
}

TEST(PolygonFaces, NormalIndexesTravelWithTheirCorners) {
    auto polygon = restingPolygon();
    for (int i = 0; i < 5; ++i) {
        polygon->addVertex(float(i), 0, 0);
        polygon->addNormal(0, 0, float(i + 1));
    }
    const int32_t corners[5] = {0, 1, 2, 3, 4};
    // The normals run against the vertices, so an index taken from the wrong corner or from the
    // vertex list shows up at once, except at corner 2, where both are 2.
    const int32_t normals[5] = {4, 3, 2, 1, 0};
    EXPECT_EQ(polygon->addFaceNormals(5, corners, normals, 0), 3);
    const int expected[3][3] = {{0, 1, 2}, {0, 2, 4}, {4, 2, 3}};
    for (int t = 0; t < 3; ++t)
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(polygon->triangles[t].vertex[k], expected[t][k]);
            // Vertex v was given normal 4 - v, so the last triangle (4,2,3) must carry the normals
            // (0,2,1).
            EXPECT_EQ(polygon->triangles[t].normal[k], 4 - expected[t][k]);
        }
}

TEST(PolygonFaces, FacesOfFewerThanThreeCornersAddNothing) {
    auto polygon = oneTriangle(false);
    const int32_t corners[2] = {0, 1};
    // Too few corners is not an error: the call returns the unchanged triangle count, 1, and adds
    // nothing.
    EXPECT_EQ(polygon->addFace(2, corners, 0), 1);
    // With a count of 0 the corner pointer may be null.
    EXPECT_EQ(polygon->addFace(0, nullptr, 0), 1);
    EXPECT_EQ(polygon->triangleCount, 1);
}

// Indexes have to be checked for the whole face before its first triangle is stored. In the first
// case the triangle (0,1,2) would be valid by itself and only corner 3 is bad, so checking
// triangle by triangle would leave half a quad behind.
TEST(PolygonFaces, CornersNamingNoVertexAreRefusedWholly) {
    struct Case {
        const char* name;
        std::vector<int32_t> corners;
        // An empty list sends the case through addFace, a filled one through addFaceNormals.
        std::vector<int32_t> normals;
    } cases[] = {
        {"vertex past the end", {0, 1, 2, 3}, {}},
        {"negative vertex", {0, -1, 2}, {}},
        {"vertex 65536 cut to 16 bits would be 0", {0, 1, 65536}, {}},
        {"normal past the end", {0, 1, 2}, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The starting polygon has vertices 0 to 2 and the single normal 0, which makes vertex 3
        // and normal 1 the first indexes out of range.
        auto polygon = oneTriangle(true);
        const int32_t n = int32_t(c.corners.size());
        // The error code comes back in place of the triangle count and is also left in
        // engineLastError.
        const int32_t result =
            c.normals.empty() ? polygon->addFace(n, c.corners.data(), 0)
                              : polygon->addFaceNormals(n, c.corners.data(), c.normals.data(), 0);
        EXPECT_EQ(result, kErrBadSubIndex);
        EXPECT_EQ(engineLastError(), kErrBadSubIndex);
        EXPECT_EQ(polygon->triangleCount, 1);
    }
    auto polygon = oneTriangle(false);
    EXPECT_EQ(polygon->addTriangle(0, 1, 3, 0), kErrBadSubIndex);
    // Normal index 0 is refused because this polygon has no normals, although addTriangle stores
    // the same 0 without complaint. The check belongs to the call that names normals explicitly.
    EXPECT_EQ(polygon->addTriangleNormals(0, 1, 2, 0, 0, 0, 0), kErrBadSubIndex);
    EXPECT_EQ(polygon->triangleCount, 1);
}

// ---- Builders, growth and the 16-bit limit ------------------------------------------------

TEST(PolygonBuilder, ArraysGrowInStepsOfAHundred) {
    auto polygon = restingPolygon();
    // A new polygon holds no vertex storage; the first addVertex allocates it.
    EXPECT_EQ(polygon->vertexCapacity, 0);
    for (int i = 0; i < 101; ++i) {
        EXPECT_EQ(polygon->addVertex(float(i), 0, 0), i);
        // The array grows when it is full, not before: vertex 99 fills the first hundred places
        // and vertex 100 brings the capacity to 200.
        EXPECT_EQ(polygon->vertexCapacity, i < 100 ? 100 : 200);
    }
    EXPECT_EQ(polygon->addNormal(0, 0, 1), 0);
    EXPECT_EQ(polygon->normalCapacity, 100);
    // The return values differ in meaning: addVertex and addNormal give the index of the new
    // entry, starting at 0, while addTriangle gives the new count, starting at 1.
    EXPECT_EQ(polygon->addTriangle(0, 1, 2, 0), 1);
    EXPECT_EQ(polygon->triangleCapacity, 100);
    // Shrinking cuts each capacity to its count, and the entries have to survive the move to the
    // smaller array, which vertex 100 shows below.
    polygon->shrinkVertices();
    polygon->shrinkTriangles();
    polygon->shrinkNormals();
    EXPECT_EQ(polygon->vertexCapacity, 101);
    EXPECT_EQ(polygon->triangleCapacity, 1);
    EXPECT_EQ(polygon->normalCapacity, 1);
    expectVector(polygon->vertices[100], 100, 0, 0);
    // After shrinking, the next vertex grows the array by one step again.
    polygon->addVertex(7, 7, 7);
    // The step is added to the present capacity, 101 + 100, and is not rounded to a multiple of a
    // hundred.
    EXPECT_EQ(polygon->vertexCapacity, 201);
}

TEST(PolygonBuilder, AllocateKeepsWhatIsHeld) {
    auto polygon = oneTriangle(false);
    // allocate sets the two capacities directly, apart from the steps of a hundred, and returns 1
    // on success. What was stored must be carried over to the new arrays.
    EXPECT_EQ(polygon->allocate(500, 1000), 1);
    EXPECT_EQ(polygon->vertexCapacity, 500);
    EXPECT_EQ(polygon->triangleCapacity, 1000);
    expectVector(polygon->vertices[1], 1, 0, 0);
    EXPECT_EQ(polygon->triangles[0].vertex[2], 2);
    EXPECT_EQ(polygon->allocate(1, 0), 1); // never below the counts
    EXPECT_EQ(polygon->vertexCapacity, 3);
    EXPECT_EQ(polygon->triangleCapacity, 1);
}

TEST(PolygonBuilder, TextureCoordinatesFollowTheVertices) {
    auto polygon = restingPolygon();
    polygon->addVertex(0, 0, 0);
    // The coordinate array exists only once a vertex brings a coordinate. Until then the null
    // pointer is what tells the build that there are none.
    EXPECT_EQ(polygon->texCoords, nullptr);
    EXPECT_EQ(polygon->addVertexTex(1, 0, 0, 0.25f, 0.75f), 1);
    ASSERT_NE(polygon->texCoords, nullptr);
    EXPECT_EQ(polygon->texCoords[0].u, 0.0f); // made for the vertex before, as zeros
    EXPECT_EQ(polygon->texCoords[1].u, 0.25f);
    EXPECT_EQ(polygon->texCoords[1].v, 0.75f);
    // Once the array exists it has to stay parallel to the vertices, so a plain addVertex fills
    // its place with zeros.
    EXPECT_EQ(polygon->addVertex(2, 0, 0), 2);
    EXPECT_EQ(polygon->texCoords[2].u, 0.0f);
    // Going on to 150 vertices crosses the growth step at 100, so both arrays must be enlarged
    // together or coordinate 149 would lie outside its array.
    for (int i = 3; i < 150; ++i)
        polygon->addVertexTex(float(i), 0, 0, float(i), 0.5f);
    EXPECT_EQ(polygon->vertexCapacity, 200);
    EXPECT_EQ(polygon->texCoords[149].u, 149.0f);
    // Shrinking has to cut the coordinates along with the vertices, keeping the first and last
    // entries intact.
    polygon->shrinkVertices();
    EXPECT_EQ(polygon->vertexCapacity, 150);
    EXPECT_EQ(polygon->texCoords[149].u, 149.0f);
    EXPECT_EQ(polygon->texCoords[1].v, 0.75f);
}

TEST(PolygonBuilder, TrianglePointsShareEqualVertices) {
    // A 2 x 2 x 2 cube of twelve triangles.
    auto polygon = restingPolygon();
    const Vector3 c[8] = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {2, 2, 0},
                          {0, 0, 2}, {2, 0, 2}, {0, 2, 2}, {2, 2, 2}};
    // The corner numbers follow the coordinates: adding 1 sets x to 2, adding 2 sets y and adding
    // 4 sets z, so c[5] is (2,0,2). Each row goes round one side of the cube.
    const int faces[6][4] = {{4, 5, 7, 6}, {0, 2, 3, 1}, {0, 4, 6, 2},
                             {1, 3, 7, 5}, {0, 1, 5, 4}, {3, 2, 6, 7}};
    for (const auto& f : faces) {
        // Flags 4 hide the edge from the third corner back to the first, and flags 1 below hide
        // the first edge of the second triangle. Both are the diagonal of the square, so the
        // outline would show just the cube's edges.
        polygon->addTrianglePoints(c[f[0]], c[f[1]], c[f[2]], 4);
        EXPECT_GT(polygon->addTrianglePoints(c[f[0]], c[f[2]], c[f[3]], 1), 0);
    }
    // The 36 corners come down to 8 vertices because addTrianglePoints looks up each point before
    // adding it.
    EXPECT_EQ(polygon->vertexCount, 8);
    EXPECT_EQ(polygon->triangleCount, 12);
    EXPECT_EQ(polygon->findOrAddVertex(2, 2, 2), 2); // first met as the top face's third corner
    EXPECT_EQ(polygon->vertexCount, 8);
    polygon->endBuild();
    // endBuild sets the scale to 1 / extent and the placement size to the extent, here 1/2 and 2.
    // It also trims the arrays to their counts, as the capacities below show.
    expectVector(polygon->scale, 0.5f, 0.5f, 0.5f);
    expectVector(polygon->placement.size, 2, 2, 2);
    EXPECT_EQ(polygon->vertexCapacity, 8);
    EXPECT_EQ(polygon->triangleCapacity, 12);
}

// The scale brings the extent to 1 on each axis and the placement size brings it back, so the
// product of the two is 1. In the first case x runs from 1 to 4, giving scale 1/3 and size 3. An
// axis without extent, as for a flat shape, a single point or no vertex, takes 1 and avoids a
// division by zero.
TEST(PolygonBuilder, EndBuildRestoresTheDimensionsThroughTheSize) {
    struct Case {
        const char* name;
        std::vector<Vector3> points;
        Vector3 scale;
    } cases[] = {
        {"3 x 2 x 0", {{1, 1, 5}, {4, 1, 5}, {4, 3, 5}}, {1.0f / 3, 0.5f, 1.0f}},
        {"one point", {{7, 8, 9}}, {1, 1, 1}},
        {"no vertex", {}, {1, 1, 1}},
        {"negative coordinates", {{-10, -1, -0.5f}, {10, 1, 0.5f}}, {0.05f, 0.5f, 1.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto polygon = restingPolygon();
        for (const Vector3& p : c.points)
            polygon->addVertex(p.x, p.y, p.z);
        polygon->endBuild();
        expectVector(polygon->scale, c.scale.x, c.scale.y, c.scale.z);
        // The expected size is derived from the expected scale: for the negative coordinates the x
        // extent is 10 - (-10) = 20, so the scale is 0.05 and the size 20.
        expectVector(polygon->placement.size, 1 / c.scale.x, 1 / c.scale.y, 1 / c.scale.z);
    }
}

// Triangles store their indexes in 16 bits, so an array holds at most 65,535 entries and its
// highest index is 65,534. A full array must refuse the next entry and keep its contents.
TEST(PolygonLimit, NoArrayGrowsPastSixtyFiveThousandFiveHundredAndThirtyFive) {
    auto polygon = restingPolygon();
    // The checks in these long loops are fatal, so a failure is reported once and not tens of
    // thousands of times.
    for (uint32_t i = 0; i < Qvc_Polygon::kMaxEntries; ++i)
        ASSERT_EQ(polygon->addVertex(float(i), 0, 0), int32_t(i));
    // The last growth step is cut short: from 65,500 a full step would lead to 65,600.
    EXPECT_EQ(polygon->vertexCapacity, 65535);
    clearEngineError();
    // A vertex that does not fit returns -1, because a positive number would read as an index. The
    // reason is kept in engineLastError.
    EXPECT_EQ(polygon->addVertex(1, 2, 3), -1);
    EXPECT_EQ(engineLastError(), kErrMemory);
    // The refusal has to come before the coordinate array is made; texCoords is checked to be
    // still null below.
    EXPECT_EQ(polygon->addVertexTex(1, 2, 3, 0, 0), -1);
    EXPECT_EQ(polygon->findOrAddVertex(1, 2, 3), -1);
    EXPECT_EQ(polygon->findOrAddVertex(5, 0, 0), 5); // found, so nothing needs adding
    EXPECT_EQ(polygon->vertexCount, 65535);
    EXPECT_EQ(polygon->texCoords, nullptr);
    expectVector(polygon->vertices[65534], 65534, 0, 0);

    for (uint32_t i = 0; i < Qvc_Polygon::kMaxEntries; ++i)
        ASSERT_EQ(polygon->addNormal(0, 0, 1), int32_t(i));
    EXPECT_EQ(polygon->addNormal(0, 0, 1), -1);
    EXPECT_EQ(polygon->normalCount, 65535);

    // Stops one short of the limit, leaving room for a single triangle.
    for (uint32_t i = 0; i < Qvc_Polygon::kMaxEntries - 1; ++i)
        ASSERT_EQ(polygon->addTriangle(0, 1, 2, 0), int32_t(i + 1));
    // A quad needs two triangles and only one fits: none of it is added.
    const int32_t quad[4] = {0, 1, 2, 3};
    clearEngineError();
    EXPECT_EQ(polygon->addFace(4, quad, 0), kErrMemory);
    EXPECT_EQ(engineLastError(), kErrMemory);
    EXPECT_EQ(polygon->triangleCount, 65534);
    // The refused quad has not used up the free place. This triangle takes it and also uses
    // 65,534, the largest vertex index there can be.
    EXPECT_EQ(polygon->addTriangle(65532, 65533, 65534, 0), 65535);
    EXPECT_EQ(polygon->addTriangle(0, 1, 2, 0), kErrMemory);
    EXPECT_EQ(polygon->triangleCount, 65535);
    EXPECT_EQ(polygon->triangleCapacity, 65535);
    EXPECT_EQ(polygon->triangles[65534].vertex[2], 65534);
}

// Face normals normally get three entries a triangle, one for each corner. Since 3 * 21,845 =
// 65,535 exactly fills the array, one triangle more makes computeFaceNormals store a single entry
// that the three corners share.
TEST(PolygonLimit, FaceNormalsOfManyTrianglesShareOneEntryATriangle) {
    for (uint16_t count : {uint16_t(100), uint16_t(21845), uint16_t(21846)}) {
        SCOPED_TRACE(count);
        auto polygon = restingPolygon();
        polygon->addVertex(0, 0, 0);
        polygon->addVertex(1, 0, 0);
        polygon->addVertex(0, 1, 0);
        polygon->addVertex(0, 0, 1);
        // Even triangles are (0,1,2), facing +z, and odd ones (0,2,3), facing +x. Neighbours
        // therefore differ, and a normal index that is off by one triangle gives a wrong vector.
        for (uint16_t i = 0; i < count; ++i)
            polygon->addTriangle(0, i % 2 ? 2 : 1, i % 2 ? 3 : 2, 0);
        ASSERT_TRUE(polygon->computeFaceNormals());
        const bool shared = count > 21845;
        EXPECT_EQ(polygon->normalCount, shared ? count : 3 * count);
        // The first and last triangles are enough to find an index that ran over. For 21,845
        // triangles the last corner has index 3 * 21,844 + 2 = 65,534, the highest that fits.
        for (uint16_t i : {uint16_t(0), uint16_t(count - 1)}) {
            const PolygonTriangle& t = polygon->triangles[i];
            for (int k = 0; k < 3; ++k) {
                EXPECT_EQ(t.normal[k], shared ? i : 3 * i + k);
                const Vector3& n = polygon->normals[t.normal[k]];
                if (i % 2)
                    expectVector(n, 1, 0, 0); // (0,1,0) x (0,0,1)
                else
                    expectVector(n, 0, 0, 1);
            }
        }
    }
}

TEST(PolygonLimit, FailedAllocationsLeaveThePolygonAsItWas) {
    auto polygon = oneTriangle(true);
    // Each array is made exactly full, so that the next entry has to allocate. With spare places
    // left from the step of a hundred, the additions would succeed without asking for memory.
    polygon->shrinkVertices();
    polygon->shrinkTriangles();
    polygon->shrinkNormals();
    struct Case {
        const char* name;
        std::function<int32_t()> add;
        // The expected result differs by kind of call: -1 where an index is returned, the error
        // code where a triangle count is. allocate reports failure with 0, which its lambda turns
        // into -1 to share the same check.
        int32_t failed;
    } cases[] = {
        {"vertex", [&] { return polygon->addVertex(5, 5, 5); }, -1},
        {"vertex with coordinate", [&] { return polygon->addVertexTex(5, 5, 5, 1, 1); }, -1},
        {"normal", [&] { return polygon->addNormal(0, 1, 0); }, -1},
        {"triangle", [&] { return polygon->addTriangle(0, 1, 2, 0); }, kErrMemory},
        {"face",
         [&] {
             // Five corners need three triangles, more than the full array can take. Repeated
             // vertex numbers are accepted in a face.
             const int32_t c[5] = {0, 1, 2, 0, 1};
             return polygon->addFace(5, c, 0);
         },
         kErrMemory},
        {"allocate", [&] { return polygon->allocate(50, 50) - 1; }, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearEngineError();
        {
            // The inner block limits the failing allocations to this one call; the checks after it
            // run under normal conditions.
            FailAllocations fail(0);
            EXPECT_EQ(c.add(), c.failed);
        }
        EXPECT_EQ(engineLastError(), kErrMemory);
        // The counts and capacities must change only after the new array has been obtained. Raised
        // earlier, they would describe places that do not exist.
        EXPECT_EQ(polygon->vertexCount, 3);
        EXPECT_EQ(polygon->vertexCapacity, 3);
        EXPECT_EQ(polygon->normalCount, 1);
        EXPECT_EQ(polygon->triangleCount, 1);
        EXPECT_EQ(polygon->triangleCapacity, 1);
        EXPECT_EQ(polygon->texCoords, nullptr);
        expectVector(polygon->vertices[1], 1, 0, 0);
    }
    // A copy that fails keeps the target's own arrays.
    auto target = stackedSquares({0, 1});
    {
        FailAllocations fail(1);
        // copyPolygon needs several arrays, so it has to obtain them before it lets go of its own.
        // The target keeps its 8 vertices and 4 triangles when one of them cannot be had.
        EXPECT_EQ(target->copyPolygon(*polygon), kErrMemory);
    }
    EXPECT_EQ(target->vertexCount, 8);
    EXPECT_EQ(target->triangleCount, 4);
}

// ---- Copies ------------------------------------------------------------------------------

TEST(PolygonCopy, CloneCopiesEverythingButTheTextureCoordinates) {
    auto polygon = restingPolygon();
    polygon->addVertexTex(0, 0, 0, 0.5f, 0.5f);
    polygon->addVertexTex(2, 0, 0, 1, 0);
    polygon->addVertexTex(0, 4, 0, 0, 1);
    polygon->addNormal(0, 0, 1);
    polygon->addTriangleNormals(0, 1, 2, 0, 0, 0, 6);
    // The extents are 2, 4 and 0, which gives the scale (1/2, 1/4, 1) and the size (2, 4, 1)
    // expected of the copy.
    polygon->endBuild();
    polygon->setSmooth(1);
    polygon->setBackFace(1);
    polygon->reservedFactors[1] = 3.0f;
    polygon->unitFactor = 0.5f;
    polygon->placement.setLocation(1, 2, 3);

    // The caller owns what clone returns, so it goes straight into a unique_ptr.
    std::unique_ptr<Qvc_ShapeDef> copy(polygon->clone());
    ASSERT_NE(copy, nullptr);
    // This check has to be fatal, since the static_cast below is valid only for a polygon.
    ASSERT_EQ(copy->getType(), kShapePolygon);
    const auto& p = static_cast<const Qvc_Polygon&>(*copy);
    EXPECT_EQ(p.vertexCount, 3);
    EXPECT_EQ(p.vertexCapacity, 3);
    // The copy needs arrays of its own: with shared ones, a change or release in one polygon would
    // reach the other.
    EXPECT_NE(p.vertices, polygon->vertices);
    expectVector(p.vertices[2], 0, 4, 0);
    EXPECT_EQ(p.texCoords, nullptr);
    EXPECT_EQ(p.normalCount, 1);
    EXPECT_EQ(p.triangleCount, 1);
    EXPECT_EQ(p.triangles[0].edgeFlags, 6);
    expectVector(p.scale, 0.5f, 0.25f, 1);
    expectVector(p.placement.size, 2, 4, 1);
    expectVector(p.placement.location, 1, 2, 3);
    EXPECT_EQ(p.smooth, 1);
    EXPECT_EQ(p.backFace, 1);
    EXPECT_EQ(p.reservedFactors[1], 3.0f);
    EXPECT_EQ(p.unitFactor, 0.5f);
    EXPECT_EQ(polygon->newPolygon(), nullptr);
    EXPECT_EQ(polygon->getVRMLKind(), 0);
}

// ---- Meshes ------------------------------------------------------------------------------

TEST(PolygonMeshes, VerticesAreScaledThenPlaced) {
    auto polygon = restingPolygon();
    polygon->addVertex(0, 0, 0);
    polygon->addVertex(4, 0, 0);
    polygon->addVertex(0, 2, 0);
    polygon->addTriangle(0, 1, 2, 0);
    polygon->endBuild(); // scale (1/4, 1/2, 1), size (4, 2, 1)
    // Resizing after endBuild stretches the shape: x = 4 becomes 4 * 1/4 * 8 = 8, while y = 2
    // stays 2 * 1/2 * 2 = 2.
    polygon->placement.setSize(8, 2, 1);
    polygon->placement.setRotation(0, 0, 90);
    polygon->placement.setLocation(10, 20, 30);
    polygon->setBackFace(1);
    Built b;
    polygon->rebuildMeshes(b.count, b.meshes);
    ASSERT_EQ(b.count, 1);
    const Qvc_IndexedMesh& mesh = b.mesh(0);
    ASSERT_EQ(mesh.vertexCount(), 3);
    // Unit space (0,0) (1,0) (0,1), sized to (0,0) (8,0) (0,2), turned by 90 degrees about z.
    expectVector(mesh.vertexAt(0), 10, 20, 30, 1e-4f);
    // The turn by 90 degrees takes (8,0) to (0,8), and the location is added last: (10,28). In the
    // same way (0,2) becomes (-2,0) and then (8,20). Another order of these steps would give other
    // positions.
    expectVector(mesh.vertexAt(1), 10, 28, 30, 1e-4f);
    expectVector(mesh.vertexAt(2), 8, 20, 30, 1e-4f);
    for (int k = 0; k < 3; ++k)
        expectVector(mesh.normalAt(k), 0, 0, 1);
    EXPECT_EQ(mesh.faceCount(), 1);
    // The face takes one index entry besides its three corners, so indexCount is larger than the
    // number of corners.
    EXPECT_EQ(mesh.indexCount(), 4);
    EXPECT_EQ(mesh.texCoords(), nullptr);
    // oneSided follows from setBackFace when the meshes are rebuilt; without that call it is 0, as
    // the next test shows.
    EXPECT_EQ(polygon->oneSided, 1);
    // The face normals served the build only.
    EXPECT_EQ(polygon->normalCount, 0);
    EXPECT_EQ(polygon->normals, nullptr);
}

TEST(PolygonMeshes, NormalsAreTurnedWithThePlacement) {
    auto polygon = oneTriangle(true);
    // This normal lies in the plane of the triangle, so a build that computed face normals instead
    // of using the stored one would be noticed. The turn about z takes (1,0,0) to (0,1,0).
    polygon->normals[0] = {1, 0, 0};
    polygon->placement.setRotation(0, 0, 90);
    Built b;
    polygon->rebuildMeshes(b.count, b.meshes);
    expectVector(b.mesh(0).normalAt(0), 0, 1, 0);
    EXPECT_EQ(polygon->normalCount, 1); // its own normals stay
    EXPECT_EQ(polygon->oneSided, 0);
}

TEST(PolygonMeshes, TwoThousandTrianglesMakeTwoMeshes) {
    auto polygon = restingPolygon();
    for (int i = 0; i < 2000; ++i) {
        // Every triangle lies at its own x, so no two of them share a corner and the vertex counts
        // are plain multiples of 3.
        const float x = float(i);
        const int32_t a = polygon->addVertex(x, 0, 0);
        polygon->addVertex(x, 1, 0);
        polygon->addVertex(x, 0, 1);
        polygon->addTriangle(a, a + 1, a + 2, 0);
    }
    Built b;
    polygon->rebuildMeshes(b.count, b.meshes);
    ASSERT_EQ(b.count, 2);
    // A mesh takes whole triangles until its corners exceed 4,085. After 1,361 triangles it has
    // 4,083 and goes on; triangle 1,362 brings 4,086 and closes it. The remaining 638 go into the
    // second.
    EXPECT_EQ(b.mesh(0).faceCount(), 1362);
    EXPECT_EQ(b.mesh(0).vertexCount(), 4086);
    EXPECT_EQ(b.mesh(1).faceCount(), 638);
    EXPECT_EQ(b.mesh(1).vertexCount(), 1914);
    // The second mesh begins with triangle 1362, whose x is its own number, so none was skipped or
    // repeated at the change.
    expectVector(b.mesh(1).vertexAt(0), 1362, 0, 0);
    // Compacted at the end of each.
    EXPECT_EQ(b.mesh(0).capacity(), 4086);
    EXPECT_EQ(b.mesh(1).capacity(), 1914);

    BuiltOutlines o;
    polygon->rebuildOutlines(o.count, o.outlines);
    ASSERT_EQ(o.count, 2);
    // The outlines are divided at the same triangles as the meshes. With no edge hidden, each
    // triangle gives three edges of two points.
    EXPECT_EQ(o.outlines[0]->pointCount(), 1362 * 6);
    EXPECT_EQ(o.outlines[1]->pointCount(), 638 * 6);
}

TEST(PolygonMeshes, MeshCountFollowsTheCornerLimit) {
    // A mesh is closed once more than 4,085 corners went in, and a new one is started only
    // for a triangle that needs it.
    struct Case {
        uint16_t triangles;
        // The counts around multiples of 1,362 matter: 2,724 triangles fill two meshes exactly and
        // must not open a third, while 2,725 need it. No triangles at all still give one mesh.
        uint16_t meshes;
    } cases[] = {{0, 1}, {1, 1}, {1361, 1}, {1362, 1}, {1363, 2}, {2724, 2}, {2725, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.triangles);
        auto polygon = oneTriangle(true);
        // Removes the triangle but keeps the three vertices and the normal, so the loop below can
        // add exactly the number wanted.
        polygon->freeTriangles();
        // These triangles all use the same three corners, so their meshes hold very few distinct
        // vertices. They are split all the same, because the limit counts corners put in and not
        // vertices kept.
        for (uint16_t i = 0; i < c.triangles; ++i)
            polygon->addTriangle(0, 1, 2, 0);
        Built b;
        polygon->rebuildMeshes(b.count, b.meshes);
        EXPECT_EQ(b.count, c.meshes);
        int32_t faces = 0;
        // Apart from the case without triangles, no mesh may be empty, and the faces together must
        // equal the triangles given.
        for (uint16_t i = 0; i < b.count; ++i) {
            faces += b.mesh(i).faceCount();
            if (c.triangles > 0) {
                EXPECT_GT(b.mesh(i).faceCount(), 0);
            }
        }
        EXPECT_EQ(faces, c.triangles);
    }
}

// Smoothing adds up the normals of the faces at a vertex and brings the sum to length 1. At the
// ridge (-h,0,h) + (h,0,h) = (0,0,2h), which becomes (0,0,1). The eaves belong to one face each
// and keep its normal.
TEST(PolygonMeshes, SmoothingAveragesTheNormalsAtEachVertex) {
    // Two faces meeting at the ridge x = 0, one sloping each way, sharing vertices 0 and 1.
    auto polygon = restingPolygon();
    polygon->addVertex(0, 0, 1);      // 0 ridge
    polygon->addVertex(0, 1, 1);      // 1 ridge
    polygon->addVertex(-1, 0, 0);     // 2 left eave
    polygon->addVertex(1, 0, 0);      // 3 right eave
    polygon->addTriangle(0, 1, 2, 0); // normal (-1, 0, 1) / √2
    polygon->addTriangle(0, 3, 1, 0); // normal (1, 0, 1) / √2
    const float h = 0.70710678f;
    for (int smooth : {0, 1}) {
        SCOPED_TRACE(smooth);
        polygon->setSmooth(smooth);
        Built b;
        polygon->rebuildMeshes(b.count, b.meshes);
        const Qvc_IndexedMesh& mesh = b.mesh(0);
        if (smooth) {
            // The ridge corners carry the mean, so the two faces share them: 4 vertices.
            ASSERT_EQ(mesh.vertexCount(), 4);
            expectVector(mesh.normalAt(0), 0, 0, 1);
            expectVector(mesh.normalAt(1), 0, 0, 1);
            expectVector(mesh.normalAt(2), -h, 0, h);
            expectVector(mesh.normalAt(3), h, 0, h);
        } else {
            // Without smoothing, a ridge vertex has a different normal in each face. Corners are
            // shared only if position and normal both agree, so all six stay separate.
            ASSERT_EQ(mesh.vertexCount(), 6);
            expectVector(mesh.normalAt(0), -h, 0, h);
            expectVector(mesh.normalAt(3), h, 0, h);
        }
        // The normals made for a build are released with and without smoothing, so the second pass
        // starts from the same state as the first.
        EXPECT_EQ(polygon->normalCount, 0);
    }
    // With normals of its own, smoothing replaces them by one a vertex.
    polygon->computeFaceNormals();
    EXPECT_EQ(polygon->normalCount, 6);
    ASSERT_TRUE(polygon->smoothNormals());
    EXPECT_EQ(polygon->normalCount, 4);
    expectVector(polygon->normals[0], 0, 0, 1);
    expectVector(polygon->normals[3], h, 0, h);
    // After smoothing, a corner's normal index equals its vertex index. Triangle 1 is (0,3,1), so
    // its second and third corners point to normals 3 and 1.
    EXPECT_EQ(polygon->triangles[1].normal[1], 3);
    EXPECT_EQ(polygon->triangles[1].normal[2], 1);
}

TEST(PolygonMeshes, SharedCornersAreThoseTheMeshesOwnSearchFinds) {
    // Equal corners reached through different vertex and normal indexes are one vertex; a
    // corner holding a NaN equals nothing, not even itself.
    const float nan = std::nanf("");
    auto polygon = restingPolygon();
    // The turn and the move make the comparison work on transformed values, where a difference in
    // the arithmetic between the two meshes would separate corners that ought to be equal.
    polygon->placement.setRotation(10, 20, 30);
    polygon->placement.setLocation(1, 2, 3);
    // Point 3 repeats point 1, point 4 is the origin with a negative zero, and point 5 has the
    // NaN.
    const Vector3 points[] = {{0, 0, 0},     {1, 0, 0},   {0, 1, 0}, {1, 0, 0},
                              {-0.0f, 0, 0}, {nan, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    for (const Vector3& v : points)
        polygon->addVertex(v.x, v.y, v.z);
    for (const Vector3& n : {Vector3{0, 0, 1}, Vector3{0, 0, 1}, Vector3{0, -0.0f, 1}})
        polygon->addNormal(n.x, n.y, n.z);
    // Each row holds three vertex indexes and then three normal indexes. The NaN point occurs in
    // the third and fourth rows and must give a new vertex both times; the last row repeats the
    // first through another normal index and must add none.
    const int32_t tris[][6] = {{0, 1, 2, 0, 0, 0},
                               {3, 6, 7, 1, 1, 1},
                               {4, 3, 5, 2, 0, 1},
                               {5, 6, 2, 0, 2, 0},
                               {0, 1, 2, 0, 0, 1}};
    for (const auto& t : tris)
        polygon->addTriangleNormals(t[0], t[1], t[2], t[3], t[4], t[5], 0);
    Built b;
    polygon->rebuildMeshes(b.count, b.meshes);
    ASSERT_EQ(b.count, 1);

    // The reference is filled corner by corner through the mesh's own addVertex, which settles
    // what counts as equal. The polygon's build may search in another way but has to arrive at the
    // same vertices in the same order.
    Qvc_IndexedMesh reference(16, 16);
    Matrix3 r;
    rotationMatrix(10, 20, 30, r);
    for (const auto& t : tris) {
        reference.beginFace();
        for (int k = 0; k < 3; ++k) {
            Vector3 position, normal;
            // endBuild was not called, so the polygon's scale is still 1 and the placement alone
            // gives the position. The normal is turned but not moved.
            Qvc_ShapeDef::transformPoint(points[t[k]], polygon->placement, r, position);
            transformVector(polygon->normals[t[3 + k]], r, normal);
            reference.addVertex(position, normal);
        }
    }
    const Qvc_IndexedMesh& mesh = b.mesh(0);
    ASSERT_EQ(mesh.vertexCount(), reference.vertexCount());
    EXPECT_LT(mesh.vertexCount(), 15); // shared corners were found
    ASSERT_EQ(mesh.indexCount(), reference.indexCount());
    // Comparing the whole index list also fixes the order in which vertices were first met; equal
    // counts alone would not show two swapped vertices.
    for (int32_t j = 0; j < mesh.indexCount(); ++j)
        EXPECT_EQ(mesh.indexAt(j), reference.indexAt(j)) << "entry " << j;
}

TEST(PolygonMeshes, TextureCoordinatesOfTheScriptReachTheMesh) {
    auto polygon = restingPolygon();
    polygon->addVertexTex(0, 0, 0, 0, 0);
    polygon->addVertexTex(1, 0, 0, 1, 0);
    polygon->addVertexTex(0, 1, 0, 0, 1);
    polygon->addVertexTex(1, 1, 0, 1, 1);
    // The corners go round the square, (0,0) (1,0) (1,1) (0,1). In the order 0, 1, 2, 3 the face
    // would cross itself.
    const int32_t corners[4] = {0, 1, 3, 2};
    polygon->addFace(4, corners, 0);
    Built b;
    polygon->rebuildMeshes(b.count, b.meshes);
    const Qvc_IndexedMesh& mesh = b.mesh(0);
    ASSERT_NE(mesh.texCoords(), nullptr);
    // The two triangles have six corners, but on the diagonal position, normal and coordinate
    // agree, so four vertices remain.
    ASSERT_EQ(mesh.vertexCount(), 4);
    for (int k = 0; k < 4; ++k) {
        // Each vertex was given its own x and y as texture coordinates, so the expected pair can
        // be read from the position, whatever order the mesh keeps its vertices in.
        const Vector3 p = mesh.vertexAt(k);
        expectVector(mesh.texCoordAt(k), p.x, p.y, 0);
    }
}

TEST(PolygonMeshes, OutOfMemoryHandsBackWhatWasBuilt) {
    auto polygon = oneTriangle(true);
    clearEngineError();
    {
        FailAllocations fail(0); // the mesh array
        Built b;
        polygon->rebuildMeshes(b.count, b.meshes);
        // Count and pointer have to agree: a count above zero with a null array would make the
        // caller read through null.
        EXPECT_EQ(b.count, 0);
        EXPECT_EQ(b.meshes, nullptr);
    }
    EXPECT_EQ(engineLastError(), kErrMemory);
}

// ---- Outlines ----------------------------------------------------------------------------

TEST(PolygonOutlines, HiddenEdgesAreLeftOut) {
    auto polygon = stackedSquares({0});
    polygon->placement.setLocation(0, 0, 5);
    BuiltOutlines o;
    polygon->rebuildOutlines(o.count, o.outlines);
    ASSERT_EQ(o.count, 1);
    const Qvc_PointList& outline = *o.outlines[0];
    // (0,1,2) flags 4 gives edges 0-1 and 1-2; (0,2,3) flags 1 gives 2-3 and 3-0.
    const float expected[8][3] = {{0, 0, 5}, {1, 0, 5}, {1, 0, 5}, {1, 1, 5},
                                  {1, 1, 5}, {0, 1, 5}, {0, 1, 5}, {0, 0, 5}};
    // Four visible edges give two points each, stored as separate pairs, so corner points repeat
    // and no strips are recorded. The diagonal 0-2 is hidden in both triangles and leaves no
    // points.
    ASSERT_EQ(outline.pointCount(), 8);
    EXPECT_EQ(outline.capacity(), 8);
    for (int i = 0; i < 8; ++i)
        expectVector(outline.pointAt(i), expected[i][0], expected[i][1], expected[i][2]);
    EXPECT_EQ(outline.stripCount(), 0);
}

TEST(PolygonOutlines, AnEmptyPolygonHasOneEmptyOutline) {
    auto polygon = restingPolygon();
    BuiltOutlines o;
    polygon->rebuildOutlines(o.count, o.outlines);
    // As with the meshes, having nothing to draw still gives one outline, so callers can rely on a
    // first entry.
    ASSERT_EQ(o.count, 1);
    EXPECT_EQ(o.outlines[0]->pointCount(), 0);
}

// ---- Scene file --------------------------------------------------------------------------

namespace {

// The sample shared by both record formats. Its location, unit factor, smoothing and edge flags
// differ from the defaults, so a field that is dropped or read from the wrong place is noticed.
std::unique_ptr<Qvc_Polygon> savedSample() {
    auto polygon = oneTriangle(true);
    polygon->placement.setLocation(1, 0, 0);
    polygon->unitFactor = 2.0f;
    polygon->setSmooth(1);
    polygon->setBackFace(1);
    polygon->triangles[0].edgeFlags = 5;
    return polygon;
}

std::string sampleVertices() {
    return leFloats({0, 0, 0, 1, 0, 0, 0, 1, 0});
}

// A fatal check inside a helper ends just the helper, and the calling test goes on with its own
// checks. The capacity test shows that loading allocates exactly the number of entries in the
// record.
void expectSample(const Qvc_Polygon& p) {
    ASSERT_EQ(p.vertexCount, 3);
    EXPECT_EQ(p.vertexCapacity, 3);
    expectVector(p.vertices[1], 1, 0, 0);
    ASSERT_EQ(p.normalCount, 1);
    expectVector(p.normals[0], 0, 0, 1);
    ASSERT_EQ(p.triangleCount, 1);
    EXPECT_EQ(p.triangles[0].vertex[2], 2);
    EXPECT_EQ(p.triangles[0].edgeFlags, 5);
    EXPECT_EQ(p.smooth, 1);
    EXPECT_EQ(p.backFace, 0); // not stored: a loaded polygon draws two-sided
    EXPECT_EQ(p.texCoords, nullptr);
}

} // namespace

TEST(PolygonFile, PlainRecordFoldsTheUnitFactorIntoThePlacement) {
    qvtest::TempDir dir;
    const std::string path = dir.file("polygon8.qzm");
    {
        // The stream lives in an inner block, so it is closed and its data written out before the
        // file is read back.
        Qvc_BlockStream out(path.c_str(), "wb", 10);
        out.setVersion(8);
        EXPECT_EQ(savedSample()->saveFilePlain(out), 0);
    }
    // The plain record has no place for the unit factor, so location 1 and size 1 are both written
    // as 2. The 16-bit counts are followed directly by their data: 64 bytes up to the scale, then
    // 2 + 36 for vertices, 2 + 12 for normals, 2 + 14 for the triangle, and 16 at the end, 148 in
    // total.
    const std::string expected =
        leFloats({2, 0, 0, 0, 0, 0, 2, 2, 2}) + le32(-1) + le32(-1) + le32(-1) + le32(-1) +
        leFloats({1, 1, 1}) + le16(3) + sampleVertices() + le16(1) + leFloats({0, 0, 1}) + le16(1) +
        le16s({0, 1, 2, 0, 0, 0, 5}) + le32(1) + le32(-1) + le32(-1) + le32(-1);
    EXPECT_EQ(readBytes(path), expected);
    EXPECT_EQ(expected.size(), 148u);

    Qvc_BlockStream in(path.c_str(), "rb", 10);
    in.setVersion(8);
    Qvc_Polygon back;
    // Set before loading, so the 0 expected afterwards must come from loadFile and not from the
    // constructor.
    back.setBackFace(1);
    EXPECT_EQ(back.loadFile(in), 0);
    expectSample(back);
    expectVector(back.placement.location, 2, 0, 0);
    expectVector(back.placement.size, 2, 2, 2);
    // The factor is already contained in the loaded placement. Restoring 2 here as well would
    // double the polygon a second time.
    EXPECT_EQ(back.unitFactor, 1.0f);
    EXPECT_EQ(in.remainingBytes(), 0);
}

TEST(PolygonFile, FramedRecordPadsEachItemToFourBytes) {
    qvtest::TempDir dir;
    const std::string path = dir.file("polygon10.qzm");
    {
        Qvc_BlockStream out(path.c_str(), "wb", 10);
        // The version set on the stream tells loadFile which format to expect, so writer and
        // reader must be given the same one.
        out.setVersion(10);
        EXPECT_EQ(savedSample()->saveFile(out), 0);
    }
    const std::string offset = leFloats({1, 0, 0, 0, 0, 0, 1, 1, 1}) + le32(-1) + le32(-1);
    // Sections are nested: each %KEY marker is closed by the %YEK marker with the same ending, the
    // inner ones first. The two underscores fill items up to a multiple of four: a 2-byte count
    // becomes 4 bytes and the 14-byte triangle 16.
    const std::string expected =
        "%KEY09AA" + std::string("%KEY09AB") + "%KEY09AC" + offset + "%YEK09AC" + leFloats({2}) +
        le32(-1) + "%KEY11AC" + "%KEY09AD" + offset + "%YEK09AD" + "%YEK11AC" + "%YEK09AB" +
        leFloats({1, 1, 1}) + le16(3) + "__" + sampleVertices() + le16(1) + "__" +
        leFloats({0, 0, 1}) + le16(1) + "__" + le16s({0, 1, 2, 0, 0, 0, 5}) + "__" + le32(1) +
        le32(-1) + le32(-1) + le32(-1) + "%YEK09AA";
    EXPECT_EQ(readBytes(path), expected);

    Qvc_BlockStream in(path.c_str(), "rb", 10);
    in.setVersion(10);
    Qvc_Polygon back;
    EXPECT_EQ(back.loadFile(in), 0);
    expectSample(back);
    expectVector(back.placement.location, 1, 0, 0);
    expectVector(back.placement.size, 1, 1, 1);
    // This format stores the unit factor separately, so location and size return unscaled and the
    // factor stays 2.
    EXPECT_EQ(back.unitFactor, 2.0f);
    EXPECT_EQ(in.remainingBytes(), 0);
}

TEST(PolygonFile, AnEmptyPolygonRoundTrips) {
    qvtest::TempDir dir;
    for (bool framed : {false, true}) {
        SCOPED_TRACE(framed);
        const std::string path = dir.file(framed ? "empty10.qzm" : "empty8.qzm");
        {
            Qvc_BlockStream out(path.c_str(), "wb", 10);
            out.setVersion(framed ? 10 : 8);
            const auto polygon = restingPolygon();
            EXPECT_EQ(framed ? polygon->saveFile(out) : polygon->saveFilePlain(out), 0);
        }
        Qvc_BlockStream in(path.c_str(), "rb", 10);
        in.setVersion(framed ? 10 : 8);
        // The target already holds a triangle and a normal. Loading an empty record must release
        // them and leave null pointers, not merely keep the old arrays.
        auto back = oneTriangle(true);
        EXPECT_EQ(back->loadFile(in), 0);
        EXPECT_EQ(back->vertexCount, 0);
        EXPECT_EQ(back->vertices, nullptr);
        EXPECT_EQ(back->normals, nullptr);
        EXPECT_EQ(back->triangleCount, 0);
        EXPECT_EQ(in.remainingBytes(), 0);
    }
}

TEST(PolygonFile, DamagedRecordsAreRefusedAndLoseNothing) {
    // The part of a plain record before the vertex count: placement, four words and the scale. It
    // is intact in each case, so the failure comes from the bytes that follow.
    const std::string head = leFloats({0, 0, 0, 0, 0, 0, 1, 1, 1}) + le32(-1) + le32(-1) +
                             le32(-1) + le32(-1) + leFloats({1, 1, 1});
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"vertex count beyond the file", head + le16(1000) + sampleVertices()},
        {"truncated triangles",
         head + le16(3) + sampleVertices() + le16(0) + le16(1) + le16s({0, 1, 2})},
        {"vertex index past the vertices", head + le16(3) + sampleVertices() + le16(0) + le16(1) +
                                               le16s({0, 1, 3, 0, 0, 0, 0}) + le32(0) + le32(-1) +
                                               le32(-1) + le32(-1)},
        {"normal index past the normals",
         head + le16(3) + sampleVertices() + le16(1) + leFloats({0, 0, 1}) + le16(1) +
             le16s({0, 1, 2, 0, 1, 0, 0}) + le32(0) + le32(-1) + le32(-1) + le32(-1)},
        {"spare words missing", head + le16(3) + sampleVertices() + le16(0) + le16(1) +
                                    le16s({0, 1, 2, 0, 0, 0, 0}) + le32(0)},
    };
    qvtest::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("damaged.qzm");
        qvtest::writeFile(path, std::vector<uint8_t>(c.bytes.begin(), c.bytes.end()));
        Qvc_BlockStream in(path.c_str(), "rb", 10);
        in.setVersion(8);
        // The polygon loaded into has four vertices at z = 3, unlike the three in the records, so
        // anything taken over from a damaged file would be seen.
        auto polygon = stackedSquares({3});
        clearEngineError();
        // Short files and bad indexes give the same error. The old contents can survive only if
        // the whole record, down to its last word, is read and checked before it replaces them.
        EXPECT_EQ(polygon->loadFile(in), kErrRead);
        EXPECT_EQ(engineLastError(), kErrRead);
        EXPECT_EQ(polygon->vertexCount, 4);
        expectVector(polygon->vertices[2], 1, 1, 3);
        EXPECT_EQ(polygon->triangleCount, 2);
    }
}

TEST(PolygonFile, TrianglesWithoutNormalsKeepTheirIndexesUnchecked) {
    // Normal indexes without normals are unused: the build takes face normals.
    const std::string bytes =
        leFloats({0, 0, 0, 0, 0, 0, 1, 1, 1}) + le32(-1) + le32(-1) + le32(-1) + le32(-1) +
        leFloats({1, 1, 1}) + le16(3) + sampleVertices() + le16(0) + le16(1) +
        le16s({0, 1, 2, 9, 10, 11, 0}) + le32(0) + le32(-1) + le32(-1) + le32(-1);
    qvtest::TempDir dir;
    const std::string path = dir.file("unnormalled.qzm");
    qvtest::writeFile(path, std::vector<uint8_t>(bytes.begin(), bytes.end()));
    Qvc_BlockStream in(path.c_str(), "rb", 10);
    in.setVersion(8);
    Qvc_Polygon polygon;
    // The record has a normal count of 0 but the indexes 9, 10 and 11. Checking them against that
    // count would refuse a record that can be built.
    EXPECT_EQ(polygon.loadFile(in), 0);
    polygon.placement.setSize(1, 1, 1);
    Built b;
    // With no normals stored, the build computes face normals and sets the indexes anew, so the
    // values from the file are not used for a lookup.
    polygon.rebuildMeshes(b.count, b.meshes);
    expectVector(b.mesh(0).normalAt(0), 0, 0, 1);
}

// ---- Render files and X file -------------------------------------------------------------

TEST(PolygonRender, TextRecordOfOneTriangle) {
    struct Case {
        const char* name;
        float unitFactor;
        int32_t translucent;
        const float* world;
        std::string expected;
    };
    // Elements 12 to 14 hold the translation, so (1,0,0) becomes (11,20,30). The normals are
    // directions and stay (0,0,1).
    static const float move[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 20, 30, 1};
    // Numbers in the record count from 1: material 2 is written as 3 and the -1 as 0. The triangle
    // (0,1,2) is written as 3 1 2, last corner first, which keeps its direction of turning. A unit
    // factor of 2 doubles the positions and leaves the normals alone.
    const Case cases[] = {
        {"as built", 1.0f, 0, nullptr,
         "M 3 0 0\r\n3\r\n0 0 0  0 0 1\r\n1 0 0  0 0 1\r\n0 1 0  0 0 1\r\n1\r\n3 1 2\r\n"},
        {"unit factor 2", 2.0f, 0, nullptr,
         "M 3 0 0\r\n3\r\n0 0 0  0 0 1\r\n2 0 0  0 0 1\r\n0 2 0  0 0 1\r\n1\r\n3 1 2\r\n"},
        {"translucent: the extra material after the colours", 1.0f, 1, nullptr,
         "M 2 0 0\r\n3\r\n0 0 0  0 0 1\r\n1 0 0  0 0 1\r\n0 1 0  0 0 1\r\n1\r\n3 1 2\r\n"},
        {"moved by the world matrix", 1.0f, 0, move,
         "M 3 0 0\r\n3\r\n10 20 30  0 0 1\r\n11 20 30  0 0 1\r\n10 21 30  0 0 1\r\n1\r\n"
         "3 1 2\r\n"},
    };
    ASSERT_TRUE(initColorTable(3)); // the default colour alone: "TRANS" is material 2
    qvtest::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The last normals are kept for the class and not for one shape, so they are cleared
        // before each case to make the output independent of what was rendered earlier.
        Qvc_ShapeDef::resetLastNormals();
        const std::string path = dir.file("polygon.qza");
        // No normal is stored, so the 0 0 1 in the expected text comes from the face normals of
        // the build.
        auto polygon = oneTriangle(false);
        polygon->unitFactor = c.unitFactor;
        polygon->lendWorldMatrix(c.world);
        primtest::renderText(*polygon, path, 2, -1, c.translucent);
        EXPECT_EQ(qvtest::readText(path), c.expected);
    }
}

TEST(PolygonRender, BinaryRecordOfOneTriangle) {
    Qvc_ShapeDef::resetLastNormals();
    qvtest::TempDir dir;
    const std::string path = dir.file("polygon.qzb");
    auto polygon = oneTriangle(true);
    primtest::renderBinary(*polygon, path, 0, -1, 0);
    // The same layout as the text record in 32-bit values after a single letter: material 0
    // written as 1, each position followed directly by its normal, and the corners as 3, 1, 2.
    const std::string expected = "M" + le32(1) + le32(0) + le32(0) + le32(3) +
                                 leFloats({0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 1}) +
                                 le32(1) + le32(3) + le32(1) + le32(2);
    EXPECT_EQ(readBytes(path), expected);
}

TEST(PolygonRender, XFileMeshOfOneTriangle) {
    Qvc_ShapeDef::resetLastNormals();
    qvtest::TempDir dir;
    const std::string path = dir.file("polygon.x");
    auto polygon = oneTriangle(false);
    polygon->unitFactor = 5.0f; // the X file takes the placement as it is
    {
        Qvc_XFileStream out(path.c_str());
        // The material number is used unchanged in the name {color4}, unlike the render files,
        // which add 1.
        polygon->xFileOutShape(out, 4, -1);
    }
    // Corners count from 0 here but keep the order of the render files, last one first: 2,0,1. The
    // normals repeat the same face list. A polygon without texture coordinates still gets the
    // section, filled with one zero pair for each vertex.
    const std::string expected = "Mesh {\r\n"
                                 "3;\r\n"
                                 "0.000000;0.000000;0.000000;,\r\n"
                                 "1.000000;0.000000;0.000000;,\r\n"
                                 "0.000000;1.000000;0.000000;;\r\n"
                                 "1;\r\n"
                                 "3;2,0,1;;\r\n"
                                 "MeshMaterialList {\r\n"
                                 "1;\r\n"
                                 "1;\r\n"
                                 "0;;\r\n"
                                 "{color4}\r\n"
                                 "}\r\n"
                                 "MeshNormals {\r\n"
                                 "3;\r\n"
                                 "0.000000;0.000000;1.000000;,\r\n"
                                 "0.000000;0.000000;1.000000;,\r\n"
                                 "0.000000;0.000000;1.000000;;\r\n"
                                 "1;\r\n"
                                 "3;2,0,1;;\r\n"
                                 "}\r\n"
                                 "MeshTextureCoords {\r\n"
                                 "3;\r\n"
                                 "0.000000;0.000000;\r\n"
                                 "0.000000;0.000000;\r\n"
                                 "0.000000;0.000000;;\r\n"
                                 "}\r\n"
                                 "}\r\n";
    EXPECT_EQ(qvtest::readText(path), expected);
}

// ---- Hit tests ---------------------------------------------------------------------------

TEST(PolygonHit, RaysAgainstTheBuiltMeshes) {
    struct Case {
        const char* name;
        Vector3 origin, direction;
        // A miss is expected to leave the face at -1.
        int32_t hit, face;
        float distance;
    } cases[] = {
        {"down onto the upper square", {0.25f, 0.75f, 10}, {0, 0, -1}, 1, 3, 8},
        {"down through the first half", {0.75f, 0.25f, 10}, {0, 0, -1}, 1, 2, 8},
        {"up from below meets the lower square", {0.75f, 0.25f, -4}, {0, 0, 1}, 1, 0, 4},
        {"between the squares, upward", {0.25f, 0.75f, 1}, {0, 0, 1}, 1, 3, 1},
        {"beside both", {3, 3, 10}, {0, 0, -1}, 0, -1, 0},
        {"away from both", {0.5f, 0.5f, 10}, {0, 0, 1}, 0, -1, 0},
    };
    auto polygon = stackedSquares({0, 2});
    Built b;
    polygon->rebuildMeshes(b.count, b.meshes);
    // With a single mesh the face numbers are the polygon's triangle numbers; a second mesh would
    // start again from 0.
    ASSERT_EQ(b.count, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t face = -1, corner = -1;
        float distance = 0;
        EXPECT_EQ(b.mesh(0).hitFaces(c.origin, c.direction, face, corner, distance), c.hit);
        EXPECT_EQ(face, c.face);
        // The distance has a meaning only after a hit, so it is not compared for the rays that
        // miss.
        if (c.hit) {
            EXPECT_NEAR(distance, c.distance, 1e-4f);
        }
    }
}
