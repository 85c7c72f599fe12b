// The polygon mesh shared by both mesh kinds: growth and compaction, the 16-bit limit, names,
// texture coordinates by every mapping method and axis with their post-processing, texture
// ownership, backup and restore, and the coordinates in scene files.
#include "geometry/mesh.h"

#include "meshtest_support.h"

#include "base/blockstream.h"
#include "base/filestream.h"
#include "qvtest.h"
#include "text/cp932.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

using namespace meshtest;

namespace {

// Builds small strip and indexed meshes and checks them against values worked out by hand, from
// growing the vertex arrays to mapping textures and saving coordinates. The mapping tests follow
// one path: a texture record gives method, axis, sizes, reverse and rotation, calcTexCoords
// measures each vertex against a box, and the result is mirrored, turned and shifted. The
// ownership tests count records in the texture and image tables, which live outside the meshes, so
// they need tables that hold nothing when a test starts. Allocation failures are armed directly
// before the call under test, so that setup does not use them up.
class Mesh : public TextureTables {};

// Makes one open run of vertices at (k, 0, 0) with normal +z. With a vertex count of 0 the run is
// still begun, so the caller can add its own vertices straight away.
std::unique_ptr<Qvc_StripMesh> stripOf(uint16_t capacity, int32_t vertices) {
    auto mesh = std::make_unique<Qvc_StripMesh>(capacity, 1);
    mesh->beginFace();
    for (int32_t k = 0; k < vertices; ++k)
        mesh->addVertex(v3(float(k), 0, 0), v3(0, 0, 1));
    return mesh;
}

} // namespace

// ---- Growth and compaction ----------------------------------------------------------------

TEST_F(Mesh, GrowsInStepsOfFiftyAndCompactsToTheVertexCount) {
    // The run starts with no vertices, so the loop below watches the capacity from the first
    // addition onwards.
    auto mesh = stripOf(20, 0);
    std::vector<uint16_t> capacities;
    for (int32_t k = 0; k < 120; ++k) {
        EXPECT_EQ(mesh->addVertex(v3(float(k), float(k % 7), 1), v3(0, 0, 1)), k);
        // Only changes of capacity are recorded. Vertex 20 finds 20 places full and takes the mesh
        // to 70, vertex 70 takes it to 120, and the 120th vertex (index 119) still fits.
        if (capacities.empty() || capacities.back() != mesh->capacity())
            capacities.push_back(mesh->capacity());
    }
    EXPECT_EQ(capacities, (std::vector<uint16_t>{20, 70, 120}));
    mesh->compact();
    EXPECT_EQ(mesh->capacity(), 120);
    EXPECT_EQ(mesh->vertexCount(), 120);
    expectNear(mesh->vertexAt(119), 119, 0, 1);
    expectNear(mesh->boxMin(), 0, 0, 1);
    // The highest y is 6 because k % 7 runs from 0 to 6; the last vertex has y = 0, as 119 is 17 *
    // 7. The box therefore has to come from all vertices, not from the first and last.
    expectNear(mesh->boxMax(), 119, 6, 1);
}

TEST_F(Mesh, CompactShrinksToTheCountAndKeepsTheCoordinates) {
    Qvc_StripMesh mesh(10, 1);
    mesh.beginFace();
    // A strip mesh takes position, normal, coordinate here, whereas the indexed mesh's
    // addVertexTex takes the coordinate before the normal. All three are Vector3, so a swap
    // compiles without complaint.
    mesh.addVertexTex(v3(1, 2, 3), v3(0, 0, 1), v3(0.5f, 0.25f, 0));
    mesh.addVertexTex(v3(-1, 5, 0), v3(0, 0, 1), v3(0.75f, 1, 0));
    mesh.compact();
    EXPECT_EQ(mesh.capacity(), 2);
    ASSERT_NE(mesh.texCoords(), nullptr);
    expectNear(mesh.texCoordAt(1), 0.75f, 1, 0);
    // Each component of the box is taken on its own: the low corner (-1, 2, 0) mixes x and z of
    // the second vertex with y of the first, and is no vertex itself.
    expectNear(mesh.boxMin(), -1, 2, 0);
    expectNear(mesh.boxMax(), 1, 5, 3);
}

TEST_F(Mesh, CompactOnAnEmptyMeshFreesTheArraysAndKeepsTheBox) {
    Qvc_StripMesh mesh(4, 1);
    mesh.beginFace();
    mesh.addVertex(v3(1, 1, 1), v3(0, 0, 1));
    mesh.compact();
    const Vector3 lo = mesh.boxMin();

    Qvc_StripMesh empty(4, 1);
    // Compacting to a count of 0 releases the arrays instead of keeping empty ones, so the
    // pointers read as null afterwards and calcBoundary has to cope with that.
    empty.compact();
    EXPECT_EQ(empty.capacity(), 0);
    EXPECT_EQ(empty.vertices(), nullptr);
    EXPECT_EQ(empty.normals(), nullptr);
    EXPECT_EQ(empty.texCoords(), nullptr);
    EXPECT_EQ(empty.calcBoundary(), 0);
    expectNear(lo, 1, 1, 1);
    // A mesh emptied of its vertices earlier keeps the box it had.
    expectNear(mesh.boxMax(), 1, 1, 1);
}

TEST_F(Mesh, RefusesToGrowPastSixtyFiveThousandFiveHundredThirtyFiveVertices) {
    // Starting at 65500 leaves a single growth step before the limit: a full step of 50 would give
    // 65550, which does not fit in 16 bits.
    Qvc_StripMesh mesh(65500, 1);
    mesh.beginFace();
    for (int32_t k = 0; k < 65535; ++k)
        ASSERT_EQ(mesh.addVertex(v3(float(k), 0, 0), v3(0, 0, 1)), k);
    // The last step is cut to the limit rather than wrapping to 14.
    EXPECT_EQ(mesh.capacity(), 65535);
    // The error is cleared first so that the code read back below can only come from the refused
    // vertex.
    clearEngineError();
    EXPECT_EQ(mesh.addVertex(v3(1, 2, 3), v3(0, 0, 1)), kErrMemory);
    EXPECT_EQ(engineLastError(), kErrMemory);
    EXPECT_EQ(mesh.vertexCount(), 65535);
    // The run's length must stay in step with the vertex count. Were it raised before the refusal,
    // the run would reach one vertex past the array.
    EXPECT_EQ(mesh.runLength(0), 65535);
    EXPECT_EQ(mesh.capacity(), 65535);
    expectNear(mesh.vertexAt(65534), 65534, 0, 0);
    EXPECT_EQ(mesh.addVertexTex(v3(1, 2, 3), v3(0, 0, 1), v3(0, 0, 0)), kErrMemory);
    EXPECT_EQ(mesh.texCoords(), nullptr); // a refused vertex brings no coordinate array
    // One more than a 16-bit count can hold is refused outright; cast to uint16_t it would be 0
    // and look like a request already met.
    EXPECT_FALSE(mesh.reserve(65536));
}

TEST_F(Mesh, AFailedAllocationAddsNothing) {
    Qvc_StripMesh mesh(1, 1);
    mesh.beginFace();
    mesh.addVertex(v3(1, 0, 0), v3(0, 0, 1));
    // The single place is taken, so the next vertex needs a larger array, and that allocation is
    // the one made to fail.
    qvtable::failAllocationAfter(0);
    EXPECT_EQ(mesh.addVertex(v3(2, 0, 0), v3(0, 0, 1)), kErrMemory);
    EXPECT_EQ(mesh.vertexCount(), 1);
    EXPECT_EQ(mesh.capacity(), 1);
    // Vertex count, capacity and run length are all checked because a half-done addition could
    // change one and leave the others behind.
    EXPECT_EQ(mesh.runLength(0), 1);
    expectNear(mesh.vertexAt(0), 1, 0, 0);
}

TEST_F(Mesh, CoordinatesGivenByTheBuilderStayAheadOfTheVertices) {
    // A capacity of 2 makes the arrays grow at vertex 2, before any coordinates exist, and again
    // at vertex 52, when they do. Both kinds of growth have to keep coordinates and vertices at
    // the same index.
    Qvc_StripMesh mesh(2, 1);
    mesh.beginFace();
    // Vertices without coordinates first, then with: the earlier ones read as 0.
    for (int32_t k = 0; k < 3; ++k)
        mesh.addVertex(v3(float(k), 0, 0), v3(0, 0, 1));
    // The first coordinate arrives at vertex 3, when three vertices have none. The array created
    // then must cover those three too, with zeros.
    for (int32_t k = 3; k < 60; ++k)
        mesh.addVertexTex(v3(float(k), 0, 0), v3(0, 0, 1), v3(float(k), 1, 0));
    expectNear(mesh.texCoordAt(1), 0, 0, 0);
    expectNear(mesh.texCoordAt(59), 59, 1, 0);
    mesh.compact();
    expectNear(mesh.texCoordAt(59), 59, 1, 0);
}

// Names are byte strings in the Japanese code page, so the limit of 20 counts bytes, not
// characters. A new mesh already has a name, and a null name empties it rather than keeping the
// old one.
TEST_F(Mesh, NamesKeepTwentyBytes) {
    Qvc_StripMesh mesh(1, 1);
    EXPECT_EQ(std::string(mesh.name()), qvtext::sj("面"));
    mesh.setName("abcdefghijklmnopqrstuvwxyz0123");
    EXPECT_EQ(std::string(mesh.name()), "abcdefghijklmnopqrst");
    // Eleven two-byte characters: the eleventh would cut at 21 bytes.
    const std::string japanese = qvtext::sj("上面上面上面上面上面上");
    mesh.setName(japanese.c_str());
    // At two bytes a character, the first ten characters fill the 20 bytes exactly, so the cut
    // falls between characters and leaves no lone lead byte.
    EXPECT_EQ(std::string(mesh.name()), japanese.substr(0, 20));
    mesh.setName(nullptr);
    EXPECT_EQ(std::string(mesh.name()), "");
}

TEST_F(Mesh, ScalesAboutTheOrigin) {
    auto mesh = stripOf(3, 3);
    // The point passed in has no effect on the result: x = 2 becomes 4, while scaling about x = 10
    // would give -6.
    mesh->scaleVertices(v3(10, 20, 30), 2.0f);
    expectNear(mesh->vertexAt(2), 4, 0, 0);
}

// ---- Texture coordinates by method and axis -------------------------------------------------

namespace {

// One texture mapping with the normal of the single vertex it is applied to. The normal matters to
// the box methods, which pick the face from it; u and v are the expected coordinates.
struct MappingCase {
    const char* name;
    Mapping mapping;
    Vector3 normal;
    float u, v;
};

// The box 0 … (2, 4, 8) with centre (1, 2, 4); the vertex (1.5, 2.5, 3.5) lies at 45 degrees
// from the centre about z and at 315 degrees about y and about x. Sizes s = 2, t = 4. The
// reverse values are chosen so that no flip applies: the raw mapping is seen.
const Vector3 kLo{0, 0, 0};
// The three sides differ in length, so a mapping that divides by the wrong side gives a visibly
// wrong number.
const Vector3 kHi{2, 4, 8};
// Relative to the centre the point is (0.5, 0.5, -0.5). The one negative component tells the axes
// apart: about z the angle is 45 degrees, about y and x it is 315.
const Vector3 kPoint{1.5f, 2.5f, 3.5f};
constexpr float kSpherical0 = 0.695913f; // (90 + atan(0.5 / 0.7071) in degrees) / 180
// The same tilt on the other side of the centre: (90 - 35.264) / 180. The point is below the
// centre along z but above it along y and x, so this value and the one for axis 0 add up to 1.
constexpr float kSpherical12 = 0.304087f;

// Each mapping lists method, axis, s, t, reverse and rotation first. Planar axis 0 gives u = 1.5 /
// 2 * 2 = 1.5 and v = 2.5 / 4 * 4 = 2.5; cylindrical axis 0 gives u = 45 / 360 * 2 = 0.25. With
// lengths, s and t divide instead: u = 1.5 / 2 = 0.75 and v = (4 - 2.5) / 4 = 0.375. A mirrored
// box face takes u from s, so -z gives 2 - 1.5 = 0.5. Axis 3 selects no plane and gives zeros.
const MappingCase kMappingCases[] = {
    {"planar axis 0", {0, 0, 2, 4, 2, 0, 0}, {0, 0, 1}, 1.5f, 2.5f},
    {"planar axis 1", {0, 1, 2, 4, 2, 0, 0}, {0, 0, 1}, 1.5f, 1.75f},
    {"planar axis 2", {0, 2, 2, 4, 2, 0, 0}, {0, 0, 1}, 1.25f, 1.75f},
    {"planar axis 3", {0, 3, 2, 4, 2, 0, 0}, {0, 0, 1}, 0, 0},
    {"cylindrical axis 0", {1, 0, 2, 4, 2, 0, 0}, {0, 0, 1}, 0.25f, 1.75f},
    {"cylindrical axis 1", {1, 1, 2, 4, 2, 0, 0}, {0, 0, 1}, 1.75f, 2.5f},
    {"cylindrical axis 2", {1, 2, 2, 4, 2, 0, 0}, {0, 0, 1}, 1.75f, 3.0f},
    {"cylindrical axis 3", {1, 3, 2, 4, 2, 0, 0}, {0, 0, 1}, 0, 0},
    {"spherical axis 0", {2, 0, 2, 4, 0, 0, 0}, {0, 0, 1}, 0.25f, kSpherical0},
    {"spherical axis 1", {2, 1, 2, 4, 0, 0, 0}, {0, 0, 1}, 1.75f, kSpherical12},
    {"spherical axis 2", {2, 2, 2, 4, 0, 0, 0}, {0, 0, 1}, 1.75f, kSpherical12},
    {"spherical axis 3", {2, 3, 2, 4, 0, 0, 0}, {0, 0, 1}, 0, 0},
    {"spherical 5 axis 0", {5, 0, 2, 4, 0, 0, 0}, {0, 0, 1}, 0.25f, kSpherical0},
    {"spherical 5 axis 1", {5, 1, 2, 4, 0, 0, 0}, {0, 0, 1}, 1.75f, kSpherical12},
    {"spherical 5 axis 2", {5, 2, 2, 4, 0, 0, 0}, {0, 0, 1}, 1.75f, kSpherical12},
    {"spherical 5 axis 3", {5, 3, 2, 4, 0, 0, 0}, {0, 0, 1}, 0, 0},
    {"box +z", {3, 0, 2, 4, 2, 0, 0}, {0, 0, 1}, 1.5f, 2.5f},
    {"box -z", {3, 0, 2, 4, 2, 0, 0}, {0, 0, -1}, 0.5f, 2.5f},
    {"box +y", {3, 0, 2, 4, 2, 0, 0}, {0, 1, 0}, 0.5f, 1.75f},
    {"box -y", {3, 0, 2, 4, 2, 0, 0}, {0, -1, 0}, 1.5f, 1.75f},
    {"box +x", {3, 0, 2, 4, 2, 0, 0}, {1, 0, 0}, 1.25f, 1.75f},
    {"box -x", {3, 0, 2, 4, 2, 0, 0}, {-1, 0, 0}, 0.75f, 1.75f},
    {"box, the axis not used", {3, 3, 2, 4, 2, 0, 0}, {0, 0, -1}, 0.5f, 2.5f},
    {"box -0 normal is no mirror", {3, 0, 2, 4, 2, 0, 0}, {0, 0, -0.0f}, 1.5f, 2.5f},
    {"planar lengths axis 0", {4, 0, 2, 4, 0, 0, 0}, {0, 0, 1}, 0.75f, 0.375f},
    {"planar lengths axis 1", {4, 1, 2, 4, 0, 0, 0}, {0, 0, 1}, 0.75f, 1.125f},
    {"planar lengths axis 2", {4, 2, 2, 4, 0, 0, 0}, {0, 0, 1}, 1.25f, 1.125f},
    {"planar lengths axis 3", {4, 3, 2, 4, 0, 0, 0}, {0, 0, 1}, 0, 0},
    {"none, axis 0", {6, 0, 2, 4, 3, 90, 0}, {0, 0, 1}, 0, 0},
    {"none, axis 2", {6, 2, 2, 4, 0, 0, 0}, {1, 0, 0}, 0, 0},
};

class MappingByMethod : public TextureTables, public ::testing::WithParamInterface<MappingCase> {};

} // namespace

// The box is passed in rather than taken from the mesh, because a mesh of one vertex has a box
// without extent and no mapping could be measured against it.
TEST_P(MappingByMethod, GivesTheHandComputedCoordinates) {
    const MappingCase& c = GetParam();
    const int32_t texture = makeTexture(c.mapping);
    std::unique_ptr<Qvc_IndexedMesh> mesh(looseVertices({kPoint}, c.normal));
    mesh->calcTexCoords(texture, kLo, kHi);
    ASSERT_NE(mesh->texCoords(), nullptr) << c.name;
    const Vector3 t = mesh->texCoordAt(0);
    EXPECT_NEAR(t.x, c.u, 1e-5f) << c.name;
    EXPECT_NEAR(t.y, c.v, 1e-5f) << c.name;
    EXPECT_EQ(t.z, 0.0f) << c.name;
    // Every coordinate is set: none is left as whatever the allocation held.
    EXPECT_TRUE(std::isfinite(t.x) && std::isfinite(t.y)) << c.name;
}

INSTANTIATE_TEST_SUITE_P(EveryMethodAndAxis, MappingByMethod, ::testing::ValuesIn(kMappingCases),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             // Test names may hold only letters, digits and underscores, so spaces
                             // and signs are replaced.
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             // The index keeps names apart once their signs are gone: "box +z" and
                             // "box -z" both turn into "box__z".
                             return name + "_" + std::to_string(info.index);
                         });

TEST_F(Mesh, BoxLengthsMapFromTheHighCornerAndAreNormalised) {
    // Method 7 measures from the box's high side, so the point's values are negative until
    // normalisation moves the smallest to 0; the high corner itself maps to (0, 0) first.
    struct Face {
        Vector3 normal;
        // Expected values after normalisation: pu and pv at kPoint, hu and hv at kHi.
        float pu, pv, hu, hv;
    } faces[] = {
        {{0, 0, 1}, 0.75f, 0.0f, 1.0f, 0.375f},  // Z: (x - x0)/s, (y - y1)/t
        {{0, 1, 0}, 0.75f, 0.0f, 1.0f, 1.125f},  // Y: (x - x0)/s, (z - z1)/t
        {{-1, 0, 0}, 0.0f, 0.0f, 0.75f, 1.125f}, // X: (y - y1)/s, (z - z1)/t, no mirroring
    };
    for (const Face& f : faces) {
        for (int32_t axis = 0; axis < 4; ++axis) { // the faces choose, not the axis
            const int32_t texture = makeTexture({7, axis, 2, 4, 2, 0, 0});
            // Two vertices are needed to see the shift, which is one amount for the whole mesh.
            // For normal +z the raw v values are (2.5 - 4) / 4 = -0.375 and 0; adding 0.375 gives
            // 0 and 0.375. The raw u values 0.75 and 1 are not negative and stay.
            std::unique_ptr<Qvc_IndexedMesh> mesh(looseVertices({kPoint, kHi}, f.normal));
            mesh->calcTexCoords(texture, kLo, kHi);
            expectNear(mesh->texCoordAt(0), f.pu, f.pv, 0);
            expectNear(mesh->texCoordAt(1), f.hu, f.hv, 0);
        }
    }
}

TEST_F(Mesh, AMatrixMovesTheVerticesBeforeMappingButNotTheBox) {
    const int32_t texture = makeTexture({0, 0, 1, 1, 2, 0, 0});
    std::unique_ptr<Qvc_IndexedMesh> mesh(looseVertices({v3(0, 0, 0)}, v3(0, 0, 1)));
    // Column order: translation (0.5, 0.25, 0) in elements 12 to 14.
    const float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.5f, 0.25f, 0, 1};
    // The vertex lands at (0.5, 0.25, 0) and is measured against the unmoved unit box. If the box
    // moved along, the result would be (0, 0) again.
    mesh->calcTexCoords(texture, v3(0, 0, 0), v3(1, 1, 1), matrix);
    expectNear(mesh->texCoordAt(0), 0.5f, 0.25f, 0);
}

TEST_F(Mesh, APlanarMappingOfTheUnitSquareFlipsVByDefault) {
    const int32_t texture = makeTexture({0, 0, 1, 1, 0, 0, 0});
    std::unique_ptr<Qvc_IndexedMesh> mesh(looseVertices(
        {v3(-0.5f, -0.5f, 0), v3(0.5f, -0.5f, 0), v3(0.5f, 0.5f, 0), v3(-0.5f, 0.5f, 0)},
        v3(0, 0, 1)));
    mesh->calcTexCoords(texture, v3(-0.5f, -0.5f, 0), v3(0.5f, 0.5f, 0));
    // The raw v values are 0, 0, 1, 1; without the vertical reverse each becomes t - v, here 1 -
    // v. The box has no depth in z, which axis 0 does not use.
    const float u[] = {0, 1, 1, 0}, v[] = {1, 1, 0, 0};
    for (int k = 0; k < 4; ++k)
        expectNear(mesh->texCoordAt(k), u[k], v[k], 0);
}

namespace {

// A mapping with the coordinates expected at the square's four corners, in the order lower left,
// lower right, upper right, upper left.
struct PostCase {
    const char* name;
    Mapping mapping;
    float u[4], v[4];
};

// The unit square mapped planar (s = 2, t = 3): raw u = 0, 2, 2, 0 and v = 0, 0, 3, 3.
const PostCase kPostCases[] = {
    {"no reverse flips v", {0, 0, 2, 3, 0, 0, 0}, {0, 2, 2, 0}, {3, 3, 0, 0}},
    {"vertical reverse keeps v", {0, 0, 2, 3, 2, 0, 0}, {0, 2, 2, 0}, {0, 0, 3, 3}},
    {"horizontal reverse mirrors u", {0, 0, 2, 3, 1, 0, 0}, {2, 0, 0, 2}, {3, 3, 0, 0}},
    {"both reverses", {0, 0, 2, 3, 3, 0, 0}, {2, 0, 0, 2}, {0, 0, 3, 3}},
    // Rotations on the kept v, then normalised to start at 0.
    {"rotation 90", {0, 0, 2, 3, 2, 90, 0}, {0, 0, 3, 3}, {2, 0, 0, 2}},
    {"rotation 180", {0, 0, 2, 3, 2, 180, 0}, {2, 0, 0, 2}, {3, 3, 0, 0}},
    {"rotation 270", {0, 0, 2, 3, 2, 270, 0}, {3, 3, 0, 0}, {0, 2, 2, 0}},
    {"rotation 45 leaves them", {0, 0, 2, 3, 2, 45, 0}, {0, 2, 2, 0}, {0, 0, 3, 3}},
    // Lengths (method 4, s = 0.5, t = 0.25) flip only with the vertical reverse.
    {"lengths keep v", {4, 0, 0.5f, 0.25f, 0, 0, 0}, {0, 2, 2, 0}, {4, 4, 0, 0}},
    {"lengths flip v", {4, 0, 0.5f, 0.25f, 2, 0, 0}, {0, 2, 2, 0}, {0, 0, 4, 4}},
};

class PostProcessing : public TextureTables, public ::testing::WithParamInterface<PostCase> {};

} // namespace

// Mirroring takes u from s and v from t, so u = 0, 2, 2, 0 turns into 2, 0, 0, 2. A rotation of 90
// makes the new u the old v, and the new v the negated old u: 0, -2, -2, 0, which normalisation
// lifts by 2 to 2, 0, 0, 2. At 270 the signs are the other way round, and angles other than
// quarter turns change nothing.
TEST_P(PostProcessing, MirrorsFlipsAndRotatesAsTheReverseAndRotationSay) {
    const PostCase& c = GetParam();
    const int32_t texture = makeTexture(c.mapping);
    std::unique_ptr<Qvc_IndexedMesh> mesh(looseVertices(
        {v3(-0.5f, -0.5f, 0), v3(0.5f, -0.5f, 0), v3(0.5f, 0.5f, 0), v3(-0.5f, 0.5f, 0)},
        v3(0, 0, 1)));
    mesh->calcTexCoords(texture, v3(-0.5f, -0.5f, 0), v3(0.5f, 0.5f, 0));
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(mesh->texCoordAt(k).x, c.u[k], 1e-5f) << c.name << " vertex " << k;
        EXPECT_NEAR(mesh->texCoordAt(k).y, c.v[k], 1e-5f) << c.name << " vertex " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(ReverseAndRotation, PostProcessing, ::testing::ValuesIn(kPostCases),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             // The same cleaning as for the mapping cases, since these names
                             // contain spaces and brackets of their own kind.
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name + "_" + std::to_string(info.index);
                         });

TEST_F(Mesh, SphericalMappingFlipsOnlyWithTheVerticalReverse) {
    const int32_t plain = makeTexture({2, 0, 2, 4, 0, 0, 0});
    const int32_t flipped = makeTexture({2, 0, 2, 4, 2, 0, 0});
    std::unique_ptr<Qvc_IndexedMesh> a(looseVertices({kPoint}, v3(0, 0, 1)));
    std::unique_ptr<Qvc_IndexedMesh> b(looseVertices({kPoint}, v3(0, 0, 1)));
    a->calcTexCoords(plain, kLo, kHi);
    b->calcTexCoords(flipped, kLo, kHi);
    EXPECT_NEAR(a->texCoordAt(0).y, kSpherical0, 1e-5f);
    // The flip takes v from t = 4 although spherical v itself runs from 0 to 1 and is not scaled
    // by t, so 0.696 becomes 3.304 and not 0.304.
    EXPECT_NEAR(b->texCoordAt(0).y, 4.0f - kSpherical0, 1e-5f);
}

TEST_F(Mesh, CylindricalAnglesStartOnPlusXAndTurnCounterClockwise) {
    // With s = 4 a quarter turn is exactly 1 in u, so the four directions should read 0, 3, 1 and
    // 2 in the order given.
    const int32_t texture = makeTexture({1, 0, 4, 1, 2, 0, 0});
    std::unique_ptr<Qvc_IndexedMesh> mesh(
        looseVertices({v3(1, 0, 0), v3(0, -1, 0), v3(0, 1, 0), v3(-1, 0, 0)}, v3(1, 0, 0)));
    // The box is symmetric about the origin, which puts the centre the angles are measured from at
    // (0, 0).
    mesh->calcTexCoords(texture, v3(-1, -1, -1), v3(1, 1, 1));
    EXPECT_NEAR(mesh->texCoordAt(0).x, 0.0f, 1e-6f);
    EXPECT_NEAR(mesh->texCoordAt(1).x, 0.75f * 4, 1e-5f);
    EXPECT_NEAR(mesh->texCoordAt(2).x, 0.25f * 4, 1e-5f);
    EXPECT_NEAR(mesh->texCoordAt(3).x, 0.5f * 4, 1e-5f);
}

TEST_F(Mesh, CylindricalMappingFixesTheSeamInsideAFace) {
    // One face from 350 to 10 degrees: the second corner wraps to 1 + 10/360.
    const int32_t texture = makeTexture({1, 0, 1, 1, 2, 0, 0});
    // The corners must belong to one face, because the seam fix compares corners only within a
    // face. The raw u values are 0.972 and 0.028, more than half a period apart, so the period s =
    // 1 is added to the smaller.
    Qvc_IndexedMesh mesh(3, 10);
    const float a = 350.0f * 0.017453292f, b = 10.0f * 0.017453292f;
    mesh.beginFace();
    mesh.addVertex(v3(std::cos(a), std::sin(a), 0), v3(0, 0, 1));
    mesh.addVertex(v3(std::cos(b), std::sin(b), 0), v3(0, 0, 1));
    // Same angle as the corner before but at another height, which keeps it a vertex of its own
    // and shows that a later corner is corrected as well.
    mesh.addVertex(v3(std::cos(b), std::sin(b), 1), v3(0, 0, 1));
    mesh.compact();
    mesh.calcTexCoords(texture, v3(-1, -1, 0), v3(1, 1, 1));
    EXPECT_NEAR(mesh.texCoordAt(0).x, 350.0f / 360.0f, 1e-4f);
    EXPECT_NEAR(mesh.texCoordAt(1).x, 1.0f + 10.0f / 360.0f, 1e-4f);
    EXPECT_NEAR(mesh.texCoordAt(2).x, 1.0f + 10.0f / 360.0f, 1e-4f);
}

TEST_F(Mesh, AngleAroundCoversTheFullTurn) {
    struct {
        float a, b, expected;
    } cases[] = {{0, 1, 90}, {-1, 0, 180}, {0, -1, 270},  {1, -1, 315}, {1, 0, 0},
                 {1, 1, 45}, {-1, 1, 135}, {-1, -1, 225}, {0, 0, 270}};
    for (const auto& c : cases)
        EXPECT_NEAR(angleAround(c.a, c.b, 0, 0), c.expected, 1e-4f) << c.a << "," << c.b;
    // The last two arguments are the centre: (3, 4) about (2, 3) is the offset (1, 1), hence 45
    // degrees.
    EXPECT_NEAR(angleAround(3, 4, 2, 3), 45.0f, 1e-4f);
}

TEST_F(Mesh, NormalisationMovesOnlyNegativeMinimaToZero) {
    Qvc_StripMesh mesh(3, 1);
    mesh.beginFace();
    mesh.addVertexTex(v3(0, 0, 0), v3(0, 0, 1), v3(-1, 2, 0));
    mesh.addVertexTex(v3(1, 0, 0), v3(0, 0, 1), v3(3, 5, 0));
    // u and v are shifted separately. The smallest u is -1, so both u values rise by 1; the
    // smallest v is 2, which is not negative and stays.
    mesh.normalizeTexCoords();
    expectNear(mesh.texCoordAt(0), 0, 2, 0);
    expectNear(mesh.texCoordAt(1), 4, 5, 0);
}

TEST_F(Mesh, ABadTextureIndexLeavesTheCoordinates) {
    Qvc_StripMesh mesh(1, 1);
    mesh.beginFace();
    mesh.addVertexTex(v3(0, 0, 0), v3(0, 0, 1), v3(0.5f, 0.5f, 0));
    // No texture was made in this test, so index 42 names no record, and the call must return
    // before it touches the coordinates already there.
    mesh.calcTexCoords(42, v3(0, 0, 0), v3(1, 1, 1));
    expectNear(mesh.texCoordAt(0), 0.5f, 0.5f, 0);
}

TEST_F(Mesh, OutOfMemoryLeavesNoCoordinates) {
    const int32_t texture = makeTexture({0, 0, 1, 1, 0, 0, 0});
    std::unique_ptr<Qvc_IndexedMesh> mesh(looseVertices({v3(0, 0, 0)}, v3(0, 0, 1)));
    // Armed once the texture and the mesh exist, so that the failure falls on the coordinate
    // array.
    qvtable::failAllocationAfter(0);
    mesh->calcTexCoords(texture, v3(0, 0, 0), v3(1, 1, 1));
    EXPECT_EQ(mesh->texCoords(), nullptr);
    EXPECT_EQ(engineLastError(), kErrMemory);
}

// The box here is the mesh's own, from (2, 2, 0) to (4, 6, 0), so the two vertices are its corners
// and map to (0, 0) and (1, 1).
TEST_F(Mesh, RecalcUsesTheMeshsOwnTextureAndBox) {
    const int32_t texture = makeTexture({0, 0, 1, 1, 2, 0, 0});
    std::unique_ptr<Qvc_IndexedMesh> mesh(looseVertices({v3(2, 2, 0), v3(4, 6, 0)}, v3(0, 0, 1)));
    mesh->recalcTexCoords(); // no texture: nothing
    EXPECT_EQ(mesh->texCoords(), nullptr);
    mesh->setTexture(texture);
    mesh->recalcTexCoords();
    expectNear(mesh->texCoordAt(0), 0, 0, 0);
    expectNear(mesh->texCoordAt(1), 1, 1, 0);
}

// ---- Texture ownership, copies, backup and restore ------------------------------------------

TEST_F(Mesh, SetTextureFreesTheRecordItReplaces) {
    // Each call brings an image as well; the checks below expect image 0 for this texture and
    // image 1 for the next.
    const int32_t first = makeTexture({});
    const int32_t second = makeTexture({});
    {
        Qvc_StripMesh mesh(1, 1);
        mesh.setTexture(first);
        // Setting the index already held must not free it first, or the mesh would be left with
        // the index of a freed record.
        mesh.setTexture(first); // the same one: kept
        EXPECT_TRUE(textureTable().holds(first));
        mesh.setTexture(second);
        EXPECT_FALSE(textureTable().holds(first));
        EXPECT_FALSE(imageTable().holds(0)); // the image went with its last texture
        EXPECT_EQ(mesh.texture(), second);
    }
    // Deleting a mesh leaves its texture record to whoever rebuilds: a new mesh takes it on.
    ASSERT_TRUE(textureTable().holds(second));
    Qvc_StripMesh rebuilt(1, 1);
    rebuilt.setTexture(second);
    // Setting -1 is how the owned record is released. Destroying the mesh does not do it, so code
    // that drops a mesh for good has to make this call first.
    rebuilt.setTexture(-1);
    EXPECT_EQ(usedTextures(), 0);
    EXPECT_FALSE(imageTable().holds(1));
}

// The steps for replacing a mesh without losing its look: read the indices, take copies of both
// coordinate arrays, destroy the old mesh, then hand everything to the new one.
TEST_F(Mesh, ARebuiltMeshTakesBackCoordinatesAndBackup) {
    const int32_t texture = makeTexture({0, 0, 1, 1, 2, 0, 0});
    std::unique_ptr<Qvc_IndexedMesh> old(looseVertices({v3(0, 0, 0), v3(1, 1, 0)}, v3(0, 0, 1)));
    old->setTexture(texture);
    old->recalcTexCoords();
    old->backupTexture();
    const int32_t ownTexture = old->texture(), backup = old->backupTextureIndex();
    Vector3* coords = old->copyTexCoords();
    Vector3* backupCoords = old->copyBackupTexCoords();
    // The count goes along with the arrays because the new mesh may have a different number of
    // vertices; without it the new mesh could not tell where the arrays end.
    const uint16_t count = old->vertexCount();
    old.reset();

    // The new build has one vertex more than the coordinates cover: it reads 0 there.
    std::unique_ptr<Qvc_IndexedMesh> mesh(
        looseVertices({v3(0, 0, 0), v3(1, 1, 0), v3(2, 2, 0)}, v3(0, 0, 1)));
    mesh->setTexture(ownTexture);
    // The arrays are not deleted anywhere in this test: the adopt calls pass them to the mesh,
    // which owns them from here on.
    mesh->adoptTexCoords(coords, count);
    mesh->adoptBackup(backup, backupCoords, count);
    expectNear(mesh->texCoordAt(1), 1, 1, 0);
    expectNear(mesh->texCoordAt(2), 0, 0, 0);
    EXPECT_EQ(mesh->backupTextureIndex(), backup);
    // The backup becomes the mesh's texture and the record it had until now is freed, so a single
    // setTexture(-1) afterwards empties the table.
    mesh->restoreTexture(1);
    EXPECT_EQ(mesh->texture(), backup);
    expectNear(mesh->texCoordAt(1), 1, 1, 0);
    EXPECT_FALSE(textureTable().holds(ownTexture));
    mesh->setTexture(-1);
    EXPECT_EQ(usedTextures(), 0);
}

TEST_F(Mesh, CopiesNeverShareATextureRecord) {
    const int32_t texture = makeTexture({0, 0, 2, 2, 1, 90, 3});
    Qvc_StripMesh source(2, 1);
    source.setName("side");
    source.beginFace();
    source.addVertexTex(v3(1, 2, 3), v3(0, 1, 0), v3(0.5f, 0.5f, 0));
    source.addVertexTex(v3(4, 5, 6), v3(0, 1, 0), v3(1, 0, 0));
    const float rgba[8] = {1, 0, 0, 1, 0, 1, 0, 1};
    ASSERT_TRUE(source.setVertexColours(rgba));
    source.compact();
    source.setTexture(texture);

    std::unique_ptr<Qvc_Mesh> copy(source.clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->name(), "side");
    EXPECT_EQ(copy->vertexCount(), 2);
    expectNear(copy->vertexAt(1), 4, 5, 6);
    expectNear(copy->normalAt(1), 0, 1, 0);
    expectNear(copy->texCoordAt(0), 0.5f, 0.5f, 0);
    ASSERT_NE(copy->vertexColours(), nullptr);
    // Four floats a vertex: element 5 is the green of the second vertex.
    EXPECT_EQ(copy->vertexColours()[5], 1.0f);
    expectNear(copy->boxMax(), 4, 5, 6);
    ASSERT_NE(copy->texture(), -1);
    // The clone has a record of its own, since either mesh may free its record at any time. The
    // image behind it is shared and counted, which is why the count becomes 2.
    EXPECT_NE(copy->texture(), texture);
    const Qvc_Texture* mine = findTexture(copy->texture());
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(mine->rotation, 90.0f);
    // Kept by value, because the record that mine points to is freed when the bare mesh is copied
    // over below.
    const int32_t image = mine->image;
    EXPECT_EQ(image, findTexture(texture)->image);
    EXPECT_EQ(imageTable().at(image)->referenceCount, 2);

    // A copy over a mesh with coordinates of its own takes the source's absence of them.
    Qvc_StripMesh bare(1, 1);
    bare.beginFace();
    bare.addVertex(v3(0, 0, 0), v3(0, 0, 1));
    copy->copyFrom(bare);
    EXPECT_EQ(copy->texCoords(), nullptr);
    EXPECT_EQ(copy->vertexColours(), nullptr);
    EXPECT_EQ(copy->texture(), -1);
    EXPECT_EQ(imageTable().at(image)->referenceCount, 1);
}

// Table count through the test: the texture and its backup make 2, the other texture makes 3,
// setting it frees the original and leaves 2, and the restore frees the other, leaving 1.
TEST_F(Mesh, BackupAndRestoreGiveTheTextureAndCoordinatesBack) {
    const int32_t texture = makeTexture({0, 0, 1, 1, 2, 0, 0});
    std::unique_ptr<Qvc_IndexedMesh> mesh(looseVertices({v3(0, 0, 0), v3(1, 1, 0)}, v3(0, 0, 1)));
    mesh->setTexture(texture);
    mesh->recalcTexCoords();
    mesh->backupTexture();
    EXPECT_NE(mesh->backupTextureIndex(), -1);
    EXPECT_TRUE(mesh->hasBackupTexCoords());
    const int32_t before = usedTextures();

    // A previewed change: another texture and other coordinates.
    const int32_t other = makeTexture({0, 0, 3, 3, 2, 0, 0});
    mesh->setTexture(other);
    mesh->recalcTexCoords();
    // The same box mapped with sizes of 3: the far corner reads 3 rather than 1, so a later 1 can
    // only come from the backup.
    expectNear(mesh->texCoordAt(1), 3, 3, 0);

    mesh->restoreTexture(1);
    EXPECT_EQ(mesh->backupTextureIndex(), -1);
    EXPECT_FALSE(mesh->hasBackupTexCoords());
    expectNear(mesh->texCoordAt(1), 1, 1, 0);
    ASSERT_NE(mesh->texture(), -1);
    EXPECT_EQ(findTexture(mesh->texture())->sizeU, 1.0f);
    EXPECT_FALSE(textureTable().holds(other)); // the dropped change is freed
    EXPECT_EQ(usedTextures(), before - 1);
}

TEST_F(Mesh, RestoreZeroKeepsTheChangeAndDropsTheBackup) {
    const int32_t texture = makeTexture({0, 0, 1, 1, 2, 0, 0});
    std::unique_ptr<Qvc_IndexedMesh> mesh(looseVertices({v3(0, 0, 0), v3(1, 1, 0)}, v3(0, 0, 1)));
    mesh->setTexture(texture);
    mesh->recalcTexCoords();
    mesh->backupTexture();
    EXPECT_EQ(usedTextures(), 2);
    // The count stays at 2, the mesh's own record and one backup. Without the release, each
    // repeated preview would leave a record behind.
    mesh->backupTexture(); // a second backup frees the first
    EXPECT_EQ(usedTextures(), 2);
    mesh->restoreTexture(0);
    // The backup is a separate record, so dropping it leaves the mesh with the very index it had
    // at the start.
    EXPECT_EQ(mesh->texture(), texture);
    EXPECT_NE(mesh->texCoords(), nullptr);
    EXPECT_EQ(usedTextures(), 1);
}

// Having no texture is also a state to go back to: the backup index is -1 and there are no saved
// coordinates, yet the restore must still remove the previewed texture and its coordinates.
TEST_F(Mesh, RestoringTheBackupOfAnUntexturedMeshLeavesItBare) {
    const int32_t texture = makeTexture({0, 0, 1, 1, 0, 0, 0});
    std::unique_ptr<Qvc_IndexedMesh> mesh(looseVertices({v3(0, 0, 0)}, v3(0, 0, 1)));
    mesh->backupTexture();
    mesh->setTexture(texture);
    mesh->recalcTexCoords();
    mesh->restoreTexture(1);
    EXPECT_EQ(mesh->texture(), -1);
    EXPECT_EQ(mesh->texCoords(), nullptr);
    EXPECT_EQ(usedTextures(), 0);
}

TEST_F(Mesh, CopiesOfTheCoordinatesBelongToTheCaller) {
    Qvc_StripMesh mesh(2, 1);
    EXPECT_EQ(mesh.copyTexCoords(), nullptr);
    EXPECT_EQ(mesh.copyBackupTexCoords(), nullptr);
    mesh.beginFace();
    mesh.addVertexTex(v3(0, 0, 0), v3(0, 0, 1), v3(0.25f, 0.5f, 0));
    // The copy is an array from new[], so the caller releases it with delete[], as this pointer
    // type does. A mesh without coordinates gives null instead.
    std::unique_ptr<Vector3[]> copy(mesh.copyTexCoords());
    ASSERT_NE(copy, nullptr);
    expectNear(copy[0], 0.25f, 0.5f, 0);
    mesh.backupTexture();
    std::unique_ptr<Vector3[]> backup(mesh.copyBackupTexCoords());
    ASSERT_NE(backup, nullptr);
    expectNear(backup[0], 0.25f, 0.5f, 0);
    mesh.freeTexCoords();
    EXPECT_EQ(mesh.texCoords(), nullptr);
}

// ---- Texture coordinates in scene files -----------------------------------------------------

TEST_F(Mesh, CoordinatesWriteTwelveBytesAVertexAndReadBack) {
    qvtest::TempDir dir;
    const std::string path = dir.file("coords.bin");
    Qvc_StripMesh mesh(2, 1);
    mesh.beginFace();
    mesh.addVertexTex(v3(0, 0, 0), v3(0, 0, 1), v3(0.5f, -1.0f, 0));
    mesh.addVertexTex(v3(1, 0, 0), v3(0, 0, 1), v3(2.0f, 0.25f, 0));
    {
        // The inner scope closes the stream, and so flushes it, before the file is read back.
        Qvc_FileStream out(path.c_str(), "wb");
        EXPECT_EQ(mesh.writeTexCoords(out), 0);
    }
    const auto bytes = qvtest::readFile(path);
    ASSERT_EQ(bytes.size(), 24u);
    float first[3];
    // Copied out rather than read through a cast pointer, since a byte buffer may not be accessed
    // as floats.
    std::memcpy(first, bytes.data(), 12);
    EXPECT_EQ(first[0], 0.5f);
    EXPECT_EQ(first[1], -1.0f);
    EXPECT_EQ(first[2], 0.0f);

    // The vertices must be in place before the read, because readTexCoords takes the number of
    // coordinates from the vertex count.
    Qvc_StripMesh back(2, 1);
    back.beginFace();
    back.addVertex(v3(0, 0, 0), v3(0, 0, 1));
    back.addVertex(v3(1, 0, 0), v3(0, 0, 1));
    Qvc_FileStream in(path.c_str(), "rb");
    EXPECT_EQ(back.readTexCoords(in), 0);
    expectNear(back.texCoordAt(1), 2.0f, 0.25f, 0);
}

TEST_F(Mesh, ReadingMoreCoordinatesThanTheFileHoldsIsRefused) {
    qvtest::TempDir dir;
    const std::string path = dir.file("short.bin");
    // Twelve bytes hold exactly one coordinate, one fewer than is asked for first.
    qvtest::writeFile(path, std::vector<uint8_t>(12, 0));
    Qvc_StripMesh mesh(1, 1);
    mesh.beginFace();
    mesh.addVertexTex(v3(0, 0, 0), v3(0, 0, 1), v3(0.5f, 0.5f, 0));
    Qvc_FileStream in(path.c_str(), "rb");
    // Two coordinates need 24 bytes. The refusal comes before the existing coordinates are
    // touched, so a short file leaves the mesh as it was.
    EXPECT_EQ(mesh.readTexCoordsN(in, 2), kErrRead);
    expectNear(mesh.texCoordAt(0), 0.5f, 0.5f, 0);
    // A stored count smaller than the mesh leaves the later vertices at 0.
    Qvc_StripMesh wide(3, 1);
    wide.beginFace();
    for (int k = 0; k < 3; ++k)
        wide.addVertex(v3(float(k), 0, 0), v3(0, 0, 1));
    // The same stream is used again and the read succeeds, which works only because the refused
    // read left the position at the start.
    EXPECT_EQ(wide.readTexCoordsN(in, 1), 0);
    expectNear(wide.texCoordAt(2), 0, 0, 0);
}

TEST_F(Mesh, CoordinatesOfAMeshWithoutThemWriteAsZeros) {
    qvtest::TempDir dir;
    const std::string path = dir.file("zeros.bin");
    auto mesh = stripOf(2, 2);
    {
        Qvc_FileStream out(path.c_str(), "wb");
        EXPECT_EQ(mesh->writeTexCoords(out), 0);
    }
    // Two vertices still take 24 bytes. Writing nothing would shift whatever follows in the file,
    // as the size depends on the vertex count alone.
    EXPECT_EQ(qvtest::readFile(path), std::vector<uint8_t>(24, 0));
}
