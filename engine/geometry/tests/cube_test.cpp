// The box primitive: its six strip meshes (names, corners, normals, closedness, texture
// coordinates under its placement), its two outlines, its scene-file record with the unit
// factor, its own "S" records in both render files, its X-file Mesh with a material per
// distinct texture, VRML kind 2 and ray hits against its faces.
#include "geometry/cube.h"

#include "base/blockstream.h"
#include "base/renderstream.h"
#include "base/table.h"
#include "base/vrmlstream.h"
#include "base/xfilestream.h"
#include "geometry/outline.h"
#include "geometry/polygon.h"
#include "geometry/stripmesh.h"
#include "io/texmaptable.h"
#include "model/colour.h"
#include "model/drawinfo.h"
#include "model/engine.h"
#include "model/image.h"
#include "model/texture.h"
#include "text/cp932.h"

#include "primitivesuites.h"
#include "primitivetest_support.h"
#include "qvtest.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace {

using primtest::BuiltOutlines;
using primtest::expectVector;
using primtest::FailAllocations;
using primtest::le32;
using primtest::leFloats;
using primtest::readBytes;
using Built = primtest::BuiltMeshes<Qvc_StripMesh>;

// Fills a 64-byte buffer from a pattern that must take exactly one double; floats passed in are
// widened. snprintf would cut longer output, but the longest float under "%.6f" is 47 characters,
// so nothing is lost with the two patterns used here.
std::string format(const char* pattern, double value) {
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

// The faces of the box: name, corners of the unit cube in order, normal.
struct FaceTable {
    const char* name;
    // Numbers for corner(), listed counter-clockwise as seen from outside. The top face 4, 5, 7, 6
    // runs along +x and then +y, so its winding gives +z, the normal stored beside it.
    int corners[4];
    Vector3 normal;
};
// The order is part of the contract: entry f describes mesh f of a built box, and the render and
// X-file expectations walk the table in the same order. Reordering the rows would break the mesh,
// render-file and X-file tests together.
const FaceTable kFaces[6] = {
    {"上面", {4, 5, 7, 6}, {0, 0, 1}},  {"底面", {0, 2, 3, 1}, {0, 0, -1}},
    {"左面", {0, 4, 6, 2}, {-1, 0, 0}}, {"右面", {1, 3, 7, 5}, {1, 0, 0}},
    {"前面", {0, 1, 5, 4}, {0, -1, 0}}, {"後面", {3, 2, 6, 7}, {0, 1, 0}},
};

// Each bit of k picks the sign on one axis: bit 0 for x, bit 1 for y, bit 2 for z. Corner 5 is
// binary 101 and gives (half, -half, half). For k below 4, corner k + 4 therefore lies straight
// above corner k, which the outline test relies on.
Vector3 corner(int k, float half = 0.5f) {
    return {(k & 1) ? half : -half, (k & 2) ? half : -half, (k & 4) ? half : -half};
}

// A new box has the base size of 1000, so the size is set to 1 here to put the corners at plus and
// minus 0.5, the default half of corner().
std::unique_ptr<Qvc_Cube> unitBox() {
    auto box = std::make_unique<Qvc_Cube>();
    box->placement.setSize(1, 1, 1);
    return box;
}

// One image and one texture of it (planar, repeat 1 x 1) in fresh tables, and an empty
// texture-mapping table; everything is freed again afterwards. Declare it before any mesh
// that holds one of its textures.
struct Textures {
    int32_t image = -1;
    int32_t texture = -1;
    // The image comes before the texture because the texture record stores the image's index. The
    // mapping table is emptied first, so that the entry counts and mapping numbers a test checks
    // begin from nothing.
    Textures() {
        Qvc_TexMapTable::instance().clear();
        initImageTable(2);
        initTextureTable(2);
        image = imageTable().create(kImageTableStep);
        Qvc_Image* record = imageTable().at(image);
        record->index = image;
        record->fileName = duplicateText("oak.bmp");
        record->referenceCount = 1;
        texture = newTextureIndex();
        textureTable().at(texture)->image = image;
    }
    // Undone in the reverse order: the texture that names the image goes before the image table
    // does. The mapping table is emptied again so that no entry reaches the next test.
    ~Textures() {
        freeTextureTable();
        freeImageTable();
        Qvc_TexMapTable::instance().clear();
    }
};

// The drawing state's length unit, given back afterwards.
struct LengthUnit {
    int32_t old;
    // The old unit is read in the initializer list, before the body overwrites it. As the unit is
    // shared state, the destructor has to put it back, and it does so even when an ASSERT leaves
    // the test early.
    explicit LengthUnit(int32_t unit) : old(drawInfo().lengthUnit) { drawInfo().lengthUnit = unit; }
    ~LengthUnit() { drawInfo().lengthUnit = old; }
};

} // namespace

// ---- Meshes ------------------------------------------------------------------------------

TEST(CubeMeshes, SixNamedFacesOfFourCornersAtTheBaseSize) {
    // The placement is left untouched on purpose, so the corners are expected at plus and minus
    // 500, half of the base size.
    Qvc_Cube box; // the default placement: size of the base size, 1000
    Built b;
    box.rebuildMeshes(b.count, b.meshes);
    ASSERT_EQ(b.count, 6);
    for (int f = 0; f < 6; ++f) {
        SCOPED_TRACE(kFaces[f].name);
        const Qvc_StripMesh& mesh = b.mesh(f);
        // The table holds the names as written in this source, while a mesh holds them in the
        // encoding that sj produces, so the expected name is converted before comparing.
        EXPECT_EQ(std::string(mesh.name()), qvtext::sj(kFaces[f].name));
        ASSERT_EQ(mesh.vertexCount(), 4);
        EXPECT_EQ(mesh.capacity(), 4);
        EXPECT_EQ(mesh.runCount(), 1);
        EXPECT_EQ(mesh.runLength(0), 4);
        ASSERT_EQ(mesh.indexCount(), 5);
        // A face is stored as its corner count followed by its vertex numbers, which makes 5
        // indices for 4 vertices. Each mesh numbers its own vertices from 0, so the list is the
        // same for the six faces.
        const uint16_t faceList[5] = {4, 0, 1, 2, 3};
        for (int j = 0; j < 5; ++j)
            EXPECT_EQ(mesh.indexAt(j), faceList[j]);
        for (int k = 0; k < 4; ++k) {
            const Vector3 c = corner(kFaces[f].corners[k], 500.0f);
            expectVector(mesh.vertexAt(k), c.x, c.y, c.z);
            const Vector3& n = kFaces[f].normal;
            expectVector(mesh.normalAt(k), n.x, n.y, n.z);
        }
        // A freshly built mesh has no texture, shown by -1, and no coordinate array at all; the
        // texture tests below have to ask for the coordinates.
        EXPECT_EQ(mesh.texCoords(), nullptr);
        EXPECT_EQ(mesh.texture(), -1);
    }
    // The top face in order, as the modeller shows it.
    expectVector(b.mesh(0).vertexAt(0), -500, -500, 500);
    expectVector(b.mesh(0).vertexAt(1), 500, -500, 500);
    expectVector(b.mesh(0).vertexAt(2), 500, 500, 500);
    expectVector(b.mesh(0).vertexAt(3), -500, 500, 500);
    EXPECT_EQ(box.oneSided, 1);
}

// Uses a turned box with three different side lengths, so that winding, normals and shared edges
// are checked after the placement has been applied and not just on the plain cube.
TEST(CubeMeshes, TheFacesCloseASolidWoundOutwards) {
    auto box = unitBox();
    box->placement.setRotation(30, -45, 60);
    box->placement.setSize(2, 3, 4);
    Built b;
    box->rebuildMeshes(b.count, b.meshes);
    ASSERT_EQ(b.count, 6);
    // Each face holds its own copies of its corners, so two faces meeting at a corner are matched
    // by distance; the tolerance is far below the shortest side, 2.
    auto same = [](Vector3 a, Vector3 b) { return vectorLength(subtractVectors(a, b)) < 1e-4f; };
    for (int f = 0; f < 6; ++f) {
        const Qvc_Mesh& mesh = *b.meshes[f];
        // Counter-clockwise seen from outside: the winding agrees with the normal.
        Vector3 cross;
        // The cross product of the first two edges from vertex 0 points to the side from which the
        // corners run counter-clockwise. A positive dot product with the stored normal means the
        // two agree.
        crossProduct(subtractVectors(mesh.vertexAt(1), mesh.vertexAt(0)),
                     subtractVectors(mesh.vertexAt(2), mesh.vertexAt(0)), cross);
        EXPECT_GT(dotProduct(cross, mesh.normalAt(0)), 0.0f) << "face " << f;
        EXPECT_NEAR(vectorLength(mesh.normalAt(0)), 1.0f, 1e-5f);
        // Every edge is met once more, in the other direction, by exactly one other face.
        for (int k = 0; k < 4; ++k) {
            // The modulo closes the loop, so k = 3 gives the edge from the last corner back to the
            // first.
            const Vector3 a = mesh.vertexAt(k), c = mesh.vertexAt((k + 1) % 4);
            int reversed = 0, forward = 0;
            for (int g = 0; g < 6; ++g)
                for (int j = 0; j < 4; ++j) {
                    const Vector3 p = b.meshes[g]->vertexAt(j),
                                  q = b.meshes[g]->vertexAt((j + 1) % 4);
                    // The partner edge runs from c to a. The top face has the edge 4 to 5 and the
                    // front face 0, 1, 5, 4 has 5 to 4, which counts once here.
                    reversed += same(p, c) && same(q, a);
                    // The face itself is left out, since it would match its own edge. A match on
                    // another face would mean that two neighbours are wound against each other.
                    forward += g != f && same(p, a) && same(q, c);
                }
            // A count of 0 would be a hole along this edge and 2 would be a doubled face; exactly
            // 1 for each edge makes the surface closed.
            EXPECT_EQ(reversed, 1) << "face " << f << " edge " << k;
            EXPECT_EQ(forward, 0) << "face " << f << " edge " << k;
        }
    }
}

// The "turned about z" case fixes the order. Corner 1 is (0.5, -0.5, -0.5), sized by (2, 1, 1) it
// is (1, -0.5, -0.5), and turned by 90 degrees it is (0.5, 1, -0.5). Turning before sizing would
// give (1, 0.5, -0.5) instead.
TEST(CubeMeshes, PlacementSizesTurnsThenMoves) {
    struct Case {
        const char* name;
        Vector3 location, rotation, size;
        // The mesh to look at and the vertex within that mesh, not a corner number: face 4, vertex
        // 1 is corner 1 of the cube.
        int face, vertex;
        Vector3 position, normal;
    } cases[] = {
        {"sized", {0, 0, 0}, {0, 0, 0}, {2, 4, 6}, 0, 2, {1, 2, 3}, {0, 0, 1}},
        {"moved", {10, 20, 30}, {0, 0, 0}, {1, 1, 1}, 1, 0, {9.5f, 19.5f, 29.5f}, {0, 0, -1}},
        // 90 degrees about z takes x to y: the front face (-y) looks along +x.
        {"turned about z", {0, 0, 0}, {0, 0, 90}, {2, 1, 1}, 4, 1, {0.5f, 1, -0.5f}, {1, 0, 0}},
        // 90 degrees about x takes y to z: the back face (+y) looks up.
        {"turned about x", {0, 0, 0}, {90, 0, 0}, {1, 1, 1}, 5, 0, {0.5f, 0.5f, 0.5f}, {0, 0, 1}},
        {"all three", {1, 1, 1}, {0, 0, 180}, {2, 2, 2}, 3, 0, {0, 2, 0}, {-1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Qvc_Cube box;
        Built b;
        // The placement is handed in while the box keeps its own default of size 1000, so the
        // expected positions hold only if the build uses the argument. rebuildMeshes, used
        // elsewhere, goes by the box's own placement.
        box.buildMeshes(b.count, b.meshes, Qvc_Offset(c.location, c.rotation, c.size));
        ASSERT_EQ(b.count, 6);
        expectVector(b.meshes[c.face]->vertexAt(c.vertex), c.position.x, c.position.y,
                     c.position.z);
        // Normals are turned but neither moved nor stretched: the "sized" case keeps (0, 0, 1)
        // under a size of (2, 4, 6).
        expectVector(b.meshes[c.face]->normalAt(c.vertex), c.normal.x, c.normal.y, c.normal.z);
    }
}

TEST(CubeMeshes, TransparentTextureLeavesTheBoxTwoSided) {
    auto box = unitBox();
    // The same box is built three times. The last round, back at 0, shows that the one-sided flag
    // is worked out anew by each build and does not stay at 0 once a transparent texture has been
    // set.
    for (int32_t transparent : {0, 1, 0}) {
        box->transparentTexture = transparent;
        Built b;
        box->rebuildMeshes(b.count, b.meshes);
        EXPECT_EQ(box->oneSided, transparent ? 0 : 1);
    }
}

TEST(CubeMeshes, TextureCoordinatesFollowThePlacedFaces) {
    // Planar mapping along z over each mesh's own box: the top face of a placed, stretched box
    // is covered once, whatever its size and location.
    Textures t;
    Qvc_Texture* record = textureTable().at(t.texture);
    record->method = 0;
    record->axis = 0;
    auto box = unitBox();
    // Off-centre and unequal sizes make the corners differ from the unit cube: the top face spans
    // x 99 to 101 and y -52 to -48, yet its coordinates must still run from 0 to 1.
    box->placement.setLocation(100, -50, 20);
    box->placement.setSize(2, 4, 6);
    Built b;
    box->rebuildMeshes(b.count, b.meshes);
    Qvc_Mesh& top = *b.meshes[0];
    // The mesh gets a texture index of its own from copyTexture, leaving the one the fixture made
    // to the test. Setting the texture is followed by recalcTexCoords, which works the coordinates
    // out from the mesh's texture.
    top.setTexture(copyTexture(t.texture));
    top.recalcTexCoords();
    ASSERT_NE(top.texCoords(), nullptr);
    // The second coordinate runs downwards. The first corner has the lowest y, -52, and gets v =
    // 1; the third, at y -48, gets v = 0.
    const float expected[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        expectVector(top.texCoordAt(k), expected[k][0], expected[k][1], 0);
    }
    // Box mapping (method 3) of a side face uses y and z on an X face.
    record->method = 3;
    Qvc_Mesh& right = *b.meshes[3];
    // The mapping extent is the mesh's own box, here y -52 to -48 and z 17 to 23. Its x extent is
    // zero, as the whole face lies at x = 101, so x could not serve as a mapping direction.
    right.calcTexCoords(t.texture, right.boxMin(), right.boxMax());
    ASSERT_NE(right.texCoords(), nullptr);
    // Corners 1, 3, 7, 5: (y, z) low-low, high-low, high-high, low-high; v flipped.
    const float side[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        expectVector(right.texCoordAt(k), side[k][0], side[k][1], 0);
    }
}

TEST(CubeMeshes, OutOfMemoryHandsBackNothing) {
    // Whichever allocation of the build fails, the box hands back all six meshes or none.
    int failures = 0;
    // A larger number puts the failure later in the build. The range runs past the allocations one
    // build needs, so both branches below are meant to be reached.
    for (int32_t after = 0; after < 60; ++after) {
        SCOPED_TRACE(after);
        // Made before the guard starts, so the box's own construction is not counted as part of
        // the build.
        auto box = unitBox();
        // The error is recorded in shared state; clearing it makes sure that the code checked
        // below comes from this round.
        clearEngineError();
        Built b;
        {
            // The guard lives in a block of its own, so that allocations work normally again
            // before the checks run, which may allocate for their messages.
            FailAllocations fail(after);
            box->rebuildMeshes(b.count, b.meshes);
        }
        if (b.count == 0) {
            ++failures;
            EXPECT_EQ(b.meshes, nullptr);
            EXPECT_EQ(engineLastError(), kErrMemory);
        } else {
            ASSERT_EQ(b.count, 6);
            for (int f = 0; f < 6; ++f)
                EXPECT_EQ(b.meshes[f]->vertexCount(), 4);
        }
        if (after < 2) {
            EXPECT_EQ(b.count, 0);
        }
    }
    // Keeps the loop from passing for the wrong reason: if the failures never reached the build,
    // the rounds would simply take the success branch.
    EXPECT_GE(failures, 12); // at least the array and two allocations of each mesh
}

// ---- Outlines ----------------------------------------------------------------------------

TEST(CubeOutlines, RimsOfTopAndBottomAndFourVerticalEdges) {
    auto box = unitBox();
    // A size of 2 gives a half side of 1, and the location raises the box by 1, so its z runs from
    // 0 to 2. The expected points below are built from those two numbers.
    box->placement.setSize(2, 2, 2);
    box->placement.setLocation(0, 0, 1);
    BuiltOutlines o;
    box->rebuildOutlines(o.count, o.outlines);
    ASSERT_EQ(o.count, 2);

    const Qvc_PointList& rims = *o.outlines[0];
    ASSERT_EQ(rims.stripCount(), 2);
    EXPECT_EQ(rims.stripLength(0), 5);
    EXPECT_EQ(rims.stripLength(1), 5);
    ASSERT_EQ(rims.pointCount(), 10);
    EXPECT_EQ(rims.capacity(), 10);
    // Each rim names its first corner again at the end, since a strip is not closed by itself: 4
    // corners make 5 points. The order is that of the top and bottom faces in kFaces.
    const int rimCorners[10] = {4, 5, 7, 6, 4, 0, 2, 3, 1, 0};
    for (int i = 0; i < 10; ++i) {
        const Vector3 c = corner(rimCorners[i], 1.0f);
        expectVector(rims.pointAt(i), c.x, c.y, c.z + 1);
    }

    const Qvc_PointList& edges = *o.outlines[1];
    // No strips here: the 8 points are taken in pairs, each pair one separate vertical edge from
    // the bottom corner to the one above it.
    EXPECT_EQ(edges.stripCount(), 0);
    ASSERT_EQ(edges.pointCount(), 8);
    for (int k = 0; k < 4; ++k) {
        const Vector3 low = corner(k, 1.0f), high = corner(k + 4, 1.0f);
        expectVector(edges.pointAt(2 * k), low.x, low.y, low.z + 1);
        expectVector(edges.pointAt(2 * k + 1), high.x, high.y, high.z + 1);
    }
}

// The same scheme as for the meshes: either both outlines come back complete or the count is 0,
// the array null and the error recorded. An outline with too few points would show up in the
// success branch.
TEST(CubeOutlines, OutOfMemoryHandsBackNothing) {
    int failures = 0;
    for (int32_t after = 0; after < 20; ++after) {
        SCOPED_TRACE(after);
        auto box = unitBox();
        clearEngineError();
        BuiltOutlines o;
        {
            FailAllocations fail(after);
            box->rebuildOutlines(o.count, o.outlines);
        }
        if (o.count == 0) {
            ++failures;
            EXPECT_EQ(o.outlines, nullptr);
            EXPECT_EQ(engineLastError(), kErrMemory);
        } else {
            ASSERT_EQ(o.count, 2);
            EXPECT_EQ(o.outlines[0]->pointCount(), 10);
            EXPECT_EQ(o.outlines[1]->pointCount(), 8);
        }
        if (after < 2) {
            EXPECT_EQ(o.count, 0);
        }
    }
    EXPECT_GE(failures, 3);
}

// ---- Slots -------------------------------------------------------------------------------

TEST(CubeSlots, TypeCloneConversionAndVrmlKind) {
    auto box = unitBox();
    box->placement.setLocation(1, 2, 3);
    // The values set here are chosen to be recognisable in the copy. 0.25 is exact in binary, so
    // it can be compared for equality.
    box->unitFactor = 0.25f;
    box->oneSided = 1;
    EXPECT_EQ(box->getType(), kShapeCube);
    // clone hands over a raw pointer that the caller owns; the unique_ptr frees it. The polygon
    // from newPolygon is taken over in the same way.
    std::unique_ptr<Qvc_ShapeDef> copy(box->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getType(), kShapeCube);
    expectVector(copy->placement.location, 1, 2, 3);
    EXPECT_EQ(copy->unitFactor, 0.25f);
    EXPECT_EQ(copy->oneSided, 1);
    std::unique_ptr<Qvc_Polygon> polygon(box->newPolygon());
    ASSERT_NE(polygon, nullptr);
    EXPECT_EQ(polygon->getType(), kShapePolygon);
    EXPECT_EQ(polygon->vertexCount, 0);
    EXPECT_EQ(box->getVRMLKind(), 2);
}

namespace {

// The box in the suites every primitive shares (primitivesuites.h).
struct Box {
    // The typed suite gets its shape through this static function, so the type has to supply it
    // under this name; each call makes a fresh box.
    static std::unique_ptr<Qvc_Cube> vrmlShape() { return unitBox(); }
};

} // namespace

namespace primtest {
// Has to stand inside primtest, because the macro looks up the suite's registered names in the
// namespace it is used in.
INSTANTIATE_TYPED_TEST_SUITE_P(Box, PrimitiveVrml, Box);
} // namespace primtest

TEST(CubeSlots, CollectTexturesRegistersEachFaceOnce) {
    Textures t;
    const int32_t second = copyTexture(t.texture);
    // The switch makes this copy differ from the texture it was copied from, so the two cannot
    // share one entry of the mapping table.
    textureTable().at(second)->transparentSwitch = 1; // a different mapping entry
    auto box = unitBox();
    Built lent;
    box->rebuildMeshes(lent.count, lent.meshes);
    lent.meshes[2]->setTexture(second);
    box->lendShapeMeshes(lent.meshes, lent.count);
    // With -1 for the shape's texture only mesh 2 has anything to register. The next call supplies
    // a texture for the other five meshes: it adds one entry for them together and none for mesh
    // 2, whose entry is already there.
    box->collectTextures(-1);
    EXPECT_EQ(Qvc_TexMapTable::instance().count(), 1);
    box->collectTextures(t.texture);
    EXPECT_EQ(Qvc_TexMapTable::instance().count(), 2);
    // Entries are numbered from 1, in the order in which they were first met; the render files use
    // 0 for a face without a texture.
    EXPECT_EQ(Qvc_TexMapTable::instance().entry(1)->transparent, 1);
    EXPECT_EQ(Qvc_TexMapTable::instance().entry(2)->transparent, 0);
    // Ends the loan. lent is declared after box and is destroyed before it, so without this call
    // the box would be left pointing at meshes whose holder is gone. The other tests that lend
    // meshes finish in the same way.
    box->lendShapeMeshes(nullptr, 0);
}

// ---- Scene file --------------------------------------------------------------------------

namespace {

// Two words of -1, 8 bytes.
const std::string kSpares = le32(-1) + le32(-1);

// Blocks open with a %KEY tag and close with the matching %YEK tag, innermost first. The placement
// is written twice, in 09AC and again in 09AD, and the factor stands between them, followed by one
// word of -1. The std::string around the second tag is needed because two literals cannot be
// joined with +.
std::string framedBox(const std::string& offset, float factor) {
    return "%KEY09AA" + std::string("%KEY09AB") + "%KEY09AC" + offset + "%YEK09AC" +
           leFloats({factor}) + le32(-1) + "%KEY11AC" + "%KEY09AD" + offset + "%YEK09AD" +
           "%YEK11AC" + "%YEK09AB" + kSpares + "%YEK09AA";
}

} // namespace

TEST(CubeFile, PlainRecordIsSixtyBytesWithTheFactorFoldedIn) {
    qvtest::TempDir dir;
    const std::string path = dir.file("box8.qzm");
    auto box = unitBox();
    box->placement.setLocation(1, 0, 0);
    box->placement.setRotation(0, 0, 45);
    box->unitFactor = 2.0f;
    {
        // The stream is closed at the end of this block, so that the file is complete before it is
        // read back.
        Qvc_BlockStream out(path.c_str(), "wb", 10);
        out.setVersion(8);
        EXPECT_EQ(box->saveFilePlain(out), 0);
    }
    // Location and size are multiplied by the factor 2, while the angle stays at 45. The nine
    // floats take 36 bytes and the three pairs of spare words 24, together 60.
    const std::string expected =
        leFloats({2, 0, 0, 0, 0, 45, 2, 2, 2}) + kSpares + kSpares + kSpares;
    EXPECT_EQ(readBytes(path), expected);
    EXPECT_EQ(expected.size(), 60u);

    Qvc_BlockStream in(path.c_str(), "rb", 10);
    in.setVersion(8);
    Qvc_Cube back;
    EXPECT_EQ(back.loadFile(in), 0);
    expectVector(back.placement.location, 2, 0, 0);
    expectVector(back.placement.rotation, 0, 0, 45);
    expectVector(back.placement.size, 2, 2, 2);
    // The factor is already contained in the lengths, so it must come back as 1; returning 2 as
    // well would apply it twice.
    EXPECT_EQ(back.unitFactor, 1.0f);
    // Nothing may be left over: a reader that skipped the spare words would leave whatever follows
    // this record out of step.
    EXPECT_EQ(in.remainingBytes(), 0);
}

TEST(CubeFile, FramedRecordKeepsThePlacementAndTheFactor) {
    qvtest::TempDir dir;
    const std::string path = dir.file("box10.qzm");
    auto box = unitBox();
    box->placement.setLocation(1, 0, 0);
    box->unitFactor = 2.0f;
    {
        Qvc_BlockStream out(path.c_str(), "wb", 10);
        out.setVersion(10);
        EXPECT_EQ(box->saveFile(out), 0);
    }
    // Unlike the plain record, the framed one keeps the placement as it is, location 1 and size 1,
    // and carries the factor 2 as a value of its own.
    const std::string offset = leFloats({1, 0, 0, 0, 0, 0, 1, 1, 1}) + kSpares;
    EXPECT_EQ(readBytes(path), framedBox(offset, 2.0f));

    Qvc_BlockStream in(path.c_str(), "rb", 10);
    in.setVersion(10);
    Qvc_Cube back;
    EXPECT_EQ(back.loadFile(in), 0);
    expectVector(back.placement.location, 1, 0, 0);
    expectVector(back.placement.size, 1, 1, 1);
    EXPECT_EQ(back.unitFactor, 2.0f);
    EXPECT_EQ(in.remainingBytes(), 0);
}

// Converting lengths touches the factor alone. From centimetres into metres it is multiplied by
// 0.01, so a framed factor of 4 becomes 0.04 while the location stays at 100.
TEST(CubeFile, LoadingFromAnotherUnitScalesThroughTheFactor) {
    struct Case {
        const char* name;
        bool framed;
        float storedFactor;
        int32_t convert;
        float factor;
    } cases[] = {
        {"framed, centimetres into metres", true, 1.0f, 1, 0.01f},
        {"framed, factor 4 from centimetres", true, 4.0f, 1, 0.04f},
        {"framed, no conversion", true, 4.0f, 0, 4.0f},
        {"plain, centimetres into metres", false, 1.0f, 1, 0.01f},
        {"plain, no conversion keeps the factor", false, 1.0f, 0, 1.0f},
    };
    // The drawing's unit must be in force while loadFile runs, since the conversion goes from the
    // file's unit, 1 below, to this one.
    LengthUnit metres(2);
    qvtest::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("unit.qzm");
        auto box = unitBox();
        box->placement.setLocation(100, 0, 0);
        box->unitFactor = c.storedFactor;
        {
            Qvc_BlockStream out(path.c_str(), "wb", 10);
            // The version tells loadFile which of the two forms to expect, so writing and reading
            // use the same number: 10 for framed, 8 for plain.
            out.setVersion(c.framed ? 10 : 8);
            c.framed ? box->saveFile(out) : box->saveFilePlain(out);
        }
        Qvc_BlockStream in(path.c_str(), "rb", 10);
        in.setVersion(c.framed ? 10 : 8);
        // With 0 the two units still differ, but the factor is left as it was stored.
        in.setConvertLengths(c.convert);
        in.setFileUnit(1);
        Qvc_Cube back;
        EXPECT_EQ(back.loadFile(in), 0);
        EXPECT_NEAR(back.unitFactor, c.factor, 1e-7f);
        // The placement itself is never converted.
        expectVector(back.placement.location, 100 * (c.framed ? 1 : c.storedFactor), 0, 0);
    }
}

TEST(CubeFile, TruncatedRecordReportsTheReadError) {
    qvtest::TempDir dir;
    const std::string path = dir.file("short.qzm");
    // 36 + 8 + 8 + 4 = 56 bytes, one word short of the full 60. Even the last spare word has to be
    // read for the load to succeed.
    const std::string bytes = leFloats({0, 0, 0, 0, 0, 0, 1, 1, 1}) + kSpares + kSpares + le32(-1);
    qvtest::writeFile(path, std::vector<uint8_t>(bytes.begin(), bytes.end()));
    Qvc_BlockStream in(path.c_str(), "rb", 10);
    in.setVersion(8);
    Qvc_Cube back;
    clearEngineError();
    EXPECT_EQ(back.loadFile(in), kErrRead);
    EXPECT_EQ(engineLastError(), kErrRead);
}

// ---- Render files ------------------------------------------------------------------------

namespace {

// The "S" records the renderers expect of a box of half side `half` at rest: per
// face two triangles, the fan (0, 1, 2) and (0, 2, 3) of its corners, each vertex with the
// face normal; texture lines (u and 1 - v) for the faces whose coordinates are given.
std::string expectedSRecords(float half, int32_t material, const int32_t mapping[6],
                             const float (*uv)[4][2] = nullptr) {
    std::string text;
    const int fan[2][3] = {{0, 1, 2}, {0, 2, 3}};
    for (int f = 0; f < 6; ++f)
        for (const auto& triangle : fan) {
            // The record's head holds the material, the mapping number (0 for none) and a 0. The
            // lines end in CR LF because the file is compared character by character.
            text += "S " + std::to_string(material) + " " + std::to_string(mapping[f]) + " 0\r\n";
            for (int j : triangle) {
                const Vector3 p = corner(kFaces[f].corners[j], half);
                const Vector3& n = kFaces[f].normal;
                text += format("%g", p.x) + " " + format("%g", p.y) + " " + format("%g", p.z) +
                        "  " + format("%g", n.x) + " " + format("%g", n.y) + " " +
                        format("%g", n.z) + "\r\n";
                // Only a face with a mapping number has texture lines, so uv may stay null as long
                // as the six numbers are 0.
                if (mapping[f] > 0)
                    text +=
                        format("%g", uv[f][j][0]) + " " + format("%g", 1.0f - uv[f][j][1]) + "\r\n";
            }
        }
    return text;
}

} // namespace

TEST(BoxRender, TwelveTriangleRecordsInTheTextFile) {
    static const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const int32_t untextured[6] = {0, 0, 0, 0, 0, 0};
    struct Case {
        const char* name;
        float unitFactor;
        int32_t colour, translucent;
        const float* world;
        float half;
        // One more than the colour index, so colour 2 is material 3. The translucent case leaves
        // the colour aside and takes the number after the table's single colour, 2.
        int32_t material;
    } cases[] = {
        {"unit box", 1.0f, 2, 0, nullptr, 0.5f, 3},
        {"unit factor 2 writes corners at 1", 2.0f, 0, 0, nullptr, 1.0f, 1},
        {"identity world matrix", 1.0f, 5, 0, identity, 0.5f, 6},
        {"translucent takes the extra material", 1.0f, 5, 1, nullptr, 0.5f, 2},
    };
    ASSERT_TRUE(initColorTable(4)); // the default colour alone: "TRANS" is material 2
    qvtest::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The last normal is state of the class and outlives a single box; resetting it gives each
        // round the same start.
        Qvc_Cube::resetLastNormal();
        const std::string path = dir.file("box.qza");
        auto box = unitBox();
        box->unitFactor = c.unitFactor;
        // Null means that no world matrix is applied; the identity case must lead to the same kind
        // of text.
        box->lendWorldMatrix(c.world);
        const std::string text = primtest::renderText(*box, path, c.colour, -1, c.translucent);
        EXPECT_EQ(text, expectedSRecords(c.half, c.material, untextured));
    }
    // The first records in full, as the renderers read them.
    EXPECT_TRUE(expectedSRecords(0.5f, 3, untextured)
                    .starts_with("S 3 0 0\r\n-0.5 -0.5 0.5  0 0 1\r\n0.5 -0.5 0.5  0 0 1\r\n"
                                 "0.5 0.5 0.5  0 0 1\r\nS 3 0 0\r\n-0.5 -0.5 0.5  0 0 1\r\n"));
}

TEST(BoxRender, WorldMatrixMovesAndTurnsTheRecords) {
    // 90 degrees about z (column order), then moved by (10, 0, 0).
    static const float world[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 10, 0, 0, 1};
    Qvc_Cube::resetLastNormal();
    qvtest::TempDir dir;
    const std::string path = dir.file("turned.qza");
    auto box = unitBox();
    box->lendWorldMatrix(world);
    const std::string text = primtest::renderText(*box, path, 0, -1, 0);
    // The right face (+x) now looks along +y; its first corner (0.5, -0.5, -0.5) moves to
    // (10.5, 0.5, -0.5).
    const std::size_t right = text.find("S 1 0 0\r\n", 0);
    // The search starts at the first record and steps on six times, two triangles for each of
    // three faces, which lands on the seventh record, the first of the right face.
    std::size_t at = right;
    for (int skip = 0; skip < 6; ++skip) // past the top, bottom and left faces
        at = text.find("S 1 0 0\r\n", at + 1);
    // The corner becomes x = -(-0.5) + 10 = 10.5 and y = 0.5. The normal (1, 0, 0) is turned to
    // (0, 1, 0) without the shift of 10, as a direction has no location.
    const std::string record = "S 1 0 0\r\n10.5 0.5 -0.5  0 1 0\r\n";
    EXPECT_EQ(text.substr(at, record.size()), record);
}

TEST(BoxRender, TexturedFacesCarryTheirCoordinates) {
    Textures t;
    auto box = unitBox();
    Built lent;
    box->rebuildMeshes(lent.count, lent.meshes);
    lent.meshes[0]->setTexture(copyTexture(t.texture));
    lent.meshes[0]->recalcTexCoords();
    box->lendShapeMeshes(lent.meshes, lent.count);
    Qvc_Cube::resetLastNormal();
    qvtest::TempDir dir;
    const std::string path = dir.file("textured.qza");
    primtest::renderText(*box, path, 0, -1, 0);
    const int32_t mapping[6] = {1, 0, 0, 0, 0, 0};
    // Only the top face's coordinates are given; the remaining rows are zero and are not read,
    // because their mapping number is 0.
    const float uv[6][4][2] = {{{0, 1}, {1, 1}, {1, 0}, {0, 0}}};
    EXPECT_EQ(qvtest::readText(path), expectedSRecords(0.5f, 1, mapping, uv));
    EXPECT_EQ(Qvc_TexMapTable::instance().count(), 1);

    // The shape's texture stands in for the faces without one of their own.
    const std::string all = dir.file("shape-textured.qza");
    const std::string text = primtest::renderText(*box, all, 0, t.texture, 0);
    int textured = 0;
    for (std::size_t at = text.find("S 1 1 0"); at != std::string::npos;
         at = text.find("S 1 1 0", at + 1))
        ++textured;
    // Two triangles for each of the six faces. The top face is counted too: its copy has the same
    // settings as the shape's texture and so shares mapping number 1.
    EXPECT_EQ(textured, 12);
    box->lendShapeMeshes(nullptr, 0);
}

TEST(BoxRender, BinaryRecordsHoldTheSameTriangles) {
    Qvc_Cube::resetLastNormal();
    qvtest::TempDir dir;
    const std::string path = dir.file("box.qzb");
    auto box = unitBox();
    primtest::renderBinary(*box, path, 6, -1, 0);
    std::string expected;
    const int fan[2][3] = {{0, 1, 2}, {0, 2, 3}};
    for (int f = 0; f < 6; ++f)
        for (const auto& triangle : fan) {
            // One byte for the letter, then three 4-byte integers: colour 6 as material 7, no
            // mapping, and 0.
            expected += "S" + le32(7) + le32(0) + le32(0);
            for (int j : triangle) {
                const Vector3 p = corner(kFaces[f].corners[j]);
                const Vector3& n = kFaces[f].normal;
                // Adding 0.0f turns a negative zero into a positive one. The two are equal as
                // numbers but differ in their bytes, which are what is compared here.
                expected += leFloats({p.x, p.y, p.z, n.x + 0.0f, n.y + 0.0f, n.z + 0.0f});
            }
        }
    const std::string bytes = readBytes(path);
    // A triangle takes 1 + 12 + 72 = 85 bytes, with six floats for each vertex, so the file has
    // 1020.
    EXPECT_EQ(bytes.size(), 12u * (1 + 12 + 3 * 24));
    EXPECT_EQ(bytes, expected);
}

TEST(BoxRender, BinaryTexturedRecordsAddTwoFloatsAVertex) {
    Textures t;
    auto box = unitBox();
    Built lent;
    box->rebuildMeshes(lent.count, lent.meshes);
    box->lendShapeMeshes(lent.meshes, lent.count);
    qvtest::TempDir dir;
    const std::string path = dir.file("textured.qzb");
    const std::string bytes = primtest::renderBinary(*box, path, 0, t.texture, 0);
    // Two more floats make a vertex 32 bytes and a triangle 109, 1308 in total.
    ASSERT_EQ(bytes.size(), 12u * (1 + 12 + 3 * 32));
    EXPECT_EQ(bytes.substr(0, 13), "S" + le32(1) + le32(1) + le32(0));
    // Without coordinates on the lent mesh: u 0 and 1 - v = 1.
    EXPECT_EQ(bytes.substr(13 + 24, 8), leFloats({0, 1}));
    box->lendShapeMeshes(nullptr, 0);
}

TEST(BoxRender, AFlatWorldMatrixWritesZeroNormalsRatherThanNaN) {
    // A world matrix that flattens z turns the top face's normal into nothing: it is written
    // as zero instead of being divided by its zero length.
    static const float flat[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    Qvc_Cube::resetLastNormal();
    qvtest::TempDir dir;
    const std::string path = dir.file("flat.qza");
    auto box = unitBox();
    box->lendWorldMatrix(flat);
    const std::string text = primtest::renderText(*box, path, 0, -1, 0);
    // The 32 characters cover the 9 of the head, the 20 of the first vertex and the start of the
    // second. With z flattened to 0, both the height and the normal are written as 0.
    EXPECT_EQ(text.substr(0, 32), "S 1 0 0\r\n-0.5 -0.5 0  0 0 0\r\n0.5");
    // Searches the whole file, so the bottom face, whose normal is flattened in the same way, is
    // covered as well.
    EXPECT_EQ(text.find("nan"), std::string::npos);
    EXPECT_EQ(text.find("inf"), std::string::npos);
}

// ---- X file ------------------------------------------------------------------------------

namespace {

// Six decimals throughout. A negative zero would print as "-0.000000", which is why the normals
// below have 0.0f added first.
std::string xReal(float v) {
    return format("%.6f", v);
}

// The Mesh block the X-file readers expect of a box: 36 unshared vertices of the faces' fans, 12
// triangles, the material list of the given codes and per-face code positions, normals, and
// the coordinates of the faces whose uv is given.
std::string expectedXMesh(float half, const std::vector<std::string>& materials,
                          const int facePosition[6], const float (*uv)[4][2],
                          const bool textured[6]) {
    const int fan[2][3] = {{0, 1, 2}, {0, 2, 3}};
    std::string vertices, normals, coords, triangles = "12;\r\n";
    int n = 0;
    for (int f = 0; f < 6; ++f)
        for (const auto& tri : fan)
            for (int j : tri) {
                // Counts vertices across the faces; number 36 closes its list with ";;" where the
                // earlier ones end in ";,". The coordinate lines differ, having no comma between
                // them.
                ++n;
                const bool last = n == 36;
                const Vector3 p = corner(kFaces[f].corners[j], half);
                const Vector3& m = kFaces[f].normal;
                vertices += xReal(p.x) + ";" + xReal(p.y) + ";" + xReal(p.z) + ";" +
                            (last ? ";" : ",") + "\r\n";
                normals += xReal(m.x + 0.0f) + ";" + xReal(m.y + 0.0f) + ";" + xReal(m.z + 0.0f) +
                           ";" + (last ? ";" : ",") + "\r\n";
                // A face without a texture gets 0 for both values, not the 1 that flipping v = 0
                // would give.
                const float u = textured[f] ? uv[f][j][0] : 0.0f;
                const float v = textured[f] ? 1.0f - uv[f][j][1] : 0.0f;
                coords += xReal(u) + ";" + xReal(v) + ";" + (last ? ";" : "") + "\r\n";
            }
    for (int j = 0; j < 12; ++j)
        triangles += "3;" + std::to_string(3 * j) + "," + std::to_string(3 * j + 1) + "," +
                     std::to_string(3 * j + 2) + (j == 11 ? ";;" : ";,") + "\r\n";
    std::string text = "Mesh {\r\n36;\r\n" + vertices + triangles + "MeshMaterialList {\r\n" +
                       std::to_string(materials.size()) + ";\r\n12;\r\n";
    // One material position for each triangle; j / 2 finds the face, so triangles 6 and 7 belong
    // to face 3.
    for (int j = 0; j < 12; ++j)
        text += std::to_string(facePosition[j / 2]) + (j == 11 ? ";;" : ",") + "\r\n";
    for (const std::string& m : materials)
        text += m + "\r\n";
    // The triangle list is written a second time for the normals, because normal i belongs to
    // vertex i.
    text += "}\r\nMeshNormals{\r\n36;\r\n" + normals + triangles + "}\r\n" +
            "MeshTextureCoords {\r\n36;\r\n" + coords + "}\r\n}\r\n";
    return text;
}

} // namespace

TEST(BoxXFile, AnUntexturedBoxIsOneMeshOfOneColour) {
    const int positions[6] = {0, 0, 0, 0, 0, 0};
    const bool none[6] = {};
    struct Case {
        const char* name;
        float unitFactor;
        float size;
        float half;
    } cases[] = {
        {"unit box", 1.0f, 1.0f, 0.5f},
        {"the unit factor is not applied", 2.0f, 1.0f, 0.5f},
        {"the size is", 1.0f, 3.0f, 1.5f},
    };
    qvtest::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Qvc_Cube::resetLastNormal();
        const std::string path = dir.file("box.x");
        auto box = unitBox();
        // Set to 2 in one case while the half side stays at 0.5. The "S" records of such a box
        // have corners at 1, so the two kinds of output treat the factor differently.
        box->unitFactor = c.unitFactor;
        box->placement.setSize(c.size, c.size, c.size);
        {
            Qvc_XFileStream out(path.c_str());
            // The colour index 3 goes into the name {color3} unchanged, without the 1 added to it
            // in the render files.
            box->xFileOutShape(out, 3, -1);
        }
        EXPECT_EQ(qvtest::readText(path),
                  expectedXMesh(c.half, {"{color3}"}, positions, nullptr, none));
    }
}

TEST(BoxXFile, ATexturedTopFaceListsItsMaterialFirst) {
    Textures t;
    auto box = unitBox();
    Built lent;
    box->rebuildMeshes(lent.count, lent.meshes);
    lent.meshes[0]->setTexture(copyTexture(t.texture));
    lent.meshes[0]->recalcTexCoords();
    box->lendShapeMeshes(lent.meshes, lent.count);
    Qvc_Cube::resetLastNormal();
    qvtest::TempDir dir;
    const std::string path = dir.file("textured.x");
    {
        Qvc_XFileStream out(path.c_str());
        box->xFileOutShape(out, 3, -1);
    }
    // Positions in this mesh's own material list, not table indices: the top face uses entry 0,
    // the texture, and the other five share entry 1, the colour.
    const int positions[6] = {0, 1, 1, 1, 1, 1};
    const bool textured[6] = {true, false, false, false, false, false};
    const float uv[6][4][2] = {{{0, 1}, {1, 1}, {1, 0}, {0, 0}}};
    EXPECT_EQ(qvtest::readText(path),
              expectedXMesh(0.5f, {"{texture0}", "{color3}"}, positions, uv, textured));
    box->lendShapeMeshes(nullptr, 0);
}

TEST(BoxXFile, FacesOfTwoTexturesAndTheShapesTexture) {
    Textures t;
    const int32_t seal = copyTexture(t.texture);
    // The switch sets this copy apart from the shape's texture; the material list must therefore
    // hold two entries, and no colour, as each face has a texture.
    textureTable().at(seal)->decalSwitch = 1;
    auto box = unitBox();
    Built lent;
    box->rebuildMeshes(lent.count, lent.meshes);
    lent.meshes[3]->setTexture(seal); // the right face; the others take the shape's
    box->lendShapeMeshes(lent.meshes, lent.count);
    qvtest::TempDir dir;
    const std::string path = dir.file("two.x");
    {
        Qvc_XFileStream out(path.c_str());
        box->xFileOutShape(out, 1, t.texture);
    }
    const std::string text = qvtest::readText(path);
    // The two 1s are triangles 6 and 7, those of the right face; the other ten use the shape's
    // texture at position 0.
    EXPECT_NE(text.find("MeshMaterialList {\r\n2;\r\n12;\r\n0,\r\n0,\r\n0,\r\n0,\r\n0,\r\n0,\r\n"
                        "1,\r\n1,\r\n0,\r\n0,\r\n0,\r\n0;;\r\n{texture0}\r\n{texture1}\r\n}\r\n"),
              std::string::npos)
        << text;
    box->lendShapeMeshes(nullptr, 0);
}

// ---- Hit tests ---------------------------------------------------------------------------

TEST(BoxHit, TheNearestFaceAlongARay) {
    struct Case {
        const char* name;
        Vector3 origin, direction;
        int32_t face; // mesh index of the nearest face hit, -1 none
        float distance;
    } cases[] = {
        {"down onto the top", {100, -200, 2000}, {0, 0, -1}, 0, 1500},
        {"up onto the bottom", {0, 0, -900}, {0, 0, 1}, 1, 400},
        {"along +x onto the left face", {-3000, 10, 10}, {1, 0, 0}, 2, 2500},
        {"along -y onto the back face", {0, 800, 0}, {0, -1, 0}, 5, 300},
        {"from the inside, the face ahead", {0, 0, 0}, {0, 1, 0}, 5, 500},
        {"beside the box", {700, 0, 2000}, {0, 0, -1}, -1, 0},
        {"away from the box", {0, 0, 2000}, {0, 0, 1}, -1, 0},
    };
    // The faces lie at plus and minus 500, which gives the distances: from z = 2000 down to the
    // top is 1500, from z = -900 up to the bottom is 400.
    Qvc_Cube box; // side 1000
    Built b;
    box.rebuildMeshes(b.count, b.meshes);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t nearest = -1;
        float best = 0;
        // The meshes are tried in array order, not by distance, so the smallest distance has to be
        // kept. Faces are also hit from behind, as the ray from the inside shows: going up from z
        // = -900, the top at 1400 is met before the bottom at 400 replaces it.
        for (uint16_t i = 0; i < b.count; ++i) {
            int32_t face = -1, corner = -1;
            float distance = 0;
            if (b.meshes[i]->hitFaces(c.origin, c.direction, face, corner, distance)) {
                EXPECT_EQ(face, 0); // one run a mesh
                if (nearest < 0 || distance < best) {
                    nearest = i;
                    best = distance;
                }
            }
        }
        EXPECT_EQ(nearest, c.face);
        // A ray that hits nothing has no distance to compare; best then still holds its starting
        // value.
        if (c.face >= 0) {
            EXPECT_NEAR(best, c.distance, 0.01f);
        }
    }
}
