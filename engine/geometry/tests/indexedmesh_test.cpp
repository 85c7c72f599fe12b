// The indexed mesh: shared corners and its face list, the 16-bit face count, the ray test
// against its faces, the seam fix, copies, and drawing on a real (headless) OpenGL surface.
#include "geometry/indexedmesh.h"

#include "meshtest_support.h"

#include "base/glbackend.h"
#include "geometry/stripmesh.h"
#include "gl/surface.h"
#include "model/drawinfo.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace meshtest;

namespace {

class IndexedMesh : public TextureTables {};

std::vector<uint16_t> faceListOf(const Qvc_Mesh& mesh) {
    std::vector<uint16_t> list;
    for (int32_t j = 0; j < mesh.indexCount(); ++j)
        list.push_back(mesh.indexAt(j));
    return list;
}

// Two triangles a b c and b d c of the unit square in z = 0 sharing the edge b c.
void addSquare(Qvc_IndexedMesh& mesh, const Vector3& n1, const Vector3& n2) {
    const Vector3 a{0, 0, 0}, b{1, 0, 0}, c{0, 1, 0}, d{1, 1, 0};
    mesh.beginFace();
    mesh.addVertex(a, n1);
    mesh.addVertex(b, n1);
    mesh.addVertex(c, n1);
    mesh.beginFace();
    mesh.addVertex(b, n2);
    mesh.addVertex(d, n2);
    mesh.addVertex(c, n2);
}

// The square -1 … 1 in z = 0 as one face q1 (-1,-1) q2 (1,-1) q3 (1,1) q4 (-1,1), and a second
// square at z = 2 above it.
std::unique_ptr<Qvc_IndexedMesh> twoFloors() {
    auto mesh = std::make_unique<Qvc_IndexedMesh>(8, 10);
    for (float z : {0.0f, 2.0f}) {
        mesh->beginFace();
        mesh->addVertex(v3(-1, -1, z), v3(0, 0, 1));
        mesh->addVertex(v3(1, -1, z), v3(0, 0, 1));
        mesh->addVertex(v3(1, 1, z), v3(0, 0, 1));
        mesh->addVertex(v3(-1, 1, z), v3(0, 0, 1));
    }
    mesh->compact();
    return mesh;
}

} // namespace

TEST_F(IndexedMesh, TrianglesSharingAnEdgeShareItsCorners) {
    Qvc_IndexedMesh mesh(4, 2);
    addSquare(mesh, v3(0, 0, 1), v3(0, 0, 1));
    EXPECT_EQ(mesh.vertexCount(), 4);
    EXPECT_EQ(mesh.faceCount(), 2);
    EXPECT_EQ(faceListOf(mesh), (std::vector<uint16_t>{3, 0, 1, 2, 3, 1, 3, 2}));
    EXPECT_EQ(mesh.indexCount(), 8);
    EXPECT_EQ(mesh.indexAt(8), 0); // past the end
}

TEST_F(IndexedMesh, DifferentNormalsKeepTheCornersApart) {
    Qvc_IndexedMesh mesh(4, 10);
    addSquare(mesh, v3(0, 0, 1), v3(0, 0, -1));
    EXPECT_EQ(mesh.vertexCount(), 6);
    EXPECT_EQ(faceListOf(mesh), (std::vector<uint16_t>{3, 0, 1, 2, 3, 3, 4, 5}));
}

TEST_F(IndexedMesh, EqualityIsExactToTheLastBit) {
    Qvc_IndexedMesh mesh(4, 10);
    mesh.beginFace();
    mesh.addVertex(v3(0.1f, 0, 0), v3(0, 0, 1));
    mesh.addVertex(v3(std::nextafter(0.1f, 1.0f), 0, 0), v3(0, 0, 1));
    mesh.addVertex(v3(0.1f, 0, 0), v3(0, 0, 1));
    EXPECT_EQ(mesh.vertexCount(), 2);
    EXPECT_EQ(faceListOf(mesh), (std::vector<uint16_t>{3, 0, 1, 0}));
    EXPECT_EQ(mesh.appendVertex(v3(0.1f, 0, 0), v3(0, 0, 1)), 2);
    EXPECT_EQ(mesh.findOrAddVertex(v3(0.1f, 0, 0), v3(0, 0, 1)), 0);
}

TEST_F(IndexedMesh, AddVertexTexTakesTheCoordinateBeforeTheNormal) {
    Qvc_IndexedMesh mesh(4, 10);
    mesh.beginFace();
    EXPECT_EQ(mesh.addVertexTex(v3(0, 0, 0), v3(0.5f, 0.25f, 0), v3(0, 0, 1)), 0);
    // Same position and normal, another coordinate: a vertex of its own.
    EXPECT_EQ(mesh.addVertexTex(v3(0, 0, 0), v3(1, 0.25f, 0), v3(0, 0, 1)), 1);
    EXPECT_EQ(mesh.addVertexTex(v3(0, 0, 0), v3(0.5f, 0.25f, 0), v3(0, 0, 1)), 0);
    EXPECT_EQ(mesh.vertexCount(), 2);
    expectNear(mesh.normalAt(0), 0, 0, 1);
    expectNear(mesh.texCoordAt(1), 1, 0.25f, 0);
    EXPECT_EQ(faceListOf(mesh), (std::vector<uint16_t>{3, 0, 1, 0}));
}

TEST_F(IndexedMesh, TheFaceListGrowsByTenKeepingOneEntryInReserve) {
    Qvc_IndexedMesh mesh(4, 1);
    EXPECT_EQ(mesh.beginFace(), 1); // one free entry left: grown first
    EXPECT_EQ(mesh.indexCapacity(), 11);
    Qvc_IndexedMesh roomy(4, 2);
    roomy.beginFace(); // two free entries: kept
    EXPECT_EQ(roomy.indexCapacity(), 2);
    roomy.addFaceIndex(0); // then one: grown
    EXPECT_EQ(roomy.indexCapacity(), 12);
    // An index capacity of 0 grows too, rather than writing past the list.
    Qvc_IndexedMesh empty(4, 0);
    EXPECT_EQ(empty.beginFace(), 1);
    EXPECT_GE(empty.indexCapacity(), 2);
    // An index without a face begins one.
    Qvc_IndexedMesh loose(4, 4);
    EXPECT_EQ(loose.addFaceIndex(3), 0);
    EXPECT_EQ(faceListOf(loose), (std::vector<uint16_t>{1, 3}));
    mesh.compact();
    EXPECT_EQ(mesh.indexCapacity(), 1);
}

TEST_F(IndexedMesh, RefusesAFaceBeyondSixtyFiveThousandFiveHundredThirtyFive) {
    Qvc_IndexedMesh mesh(1, 10);
    for (int32_t f = 0; f < 65535; ++f)
        ASSERT_GT(mesh.beginFace(), 0);
    clearEngineError();
    EXPECT_EQ(mesh.beginFace(), kErrMemory);
    EXPECT_EQ(engineLastError(), kErrMemory);
    EXPECT_EQ(mesh.faceCount(), 65535);
    EXPECT_EQ(mesh.indexCount(), 65535);
}

TEST_F(IndexedMesh, AFailedGrowthAddsNeitherVertexNorIndex) {
    Qvc_IndexedMesh mesh(4, 1);
    mesh.beginFace(); // 11 entries
    for (int k = 0; k < 9; ++k)
        mesh.addFaceIndex(0);
    EXPECT_EQ(mesh.indexCount(), 10);
    qvtable::failAllocationAfter(0);
    EXPECT_EQ(mesh.addVertex(v3(5, 5, 5), v3(0, 0, 1)), kErrMemory);
    EXPECT_EQ(mesh.vertexCount(), 0);
    EXPECT_EQ(mesh.indexCount(), 10);
    EXPECT_EQ(mesh.indexAt(0), 9);
}

// ---- Ray tests ----------------------------------------------------------------------------

namespace {

struct HitCase {
    const char* name;
    Vector3 origin, direction;
    int32_t result, face, corner;
    float distance;
};

const HitCase kHitCases[] = {
    // Down from above: the upper floor (face 1) is met first.
    // (0.2, 0.1) has the weights 0.4, 0.05, 0.55 in q1 q2 q3: corner 2.
    {"nearest of two faces", {0.2f, 0.1f, 5}, {0, 0, -1}, 1, 1, 2, 3},
    // Up from below: the lower floor, near q3 = (1, 1): corner 2 of the first triangle.
    {"corner near q3", {0.9f, 0.8f, -1}, {0, 0, 1}, 1, 0, 2, 1},
    {"corner near q1", {-0.9f, -0.8f, -1}, {0, 0, 1}, 1, 0, 0, 1},
    {"corner near q2", {0.9f, -0.8f, -1}, {0, 0, 1}, 1, 0, 1, 1},
    // Near q4: the second triangle q1 q3 q4, corner 3.
    {"corner near q4", {-0.9f, 0.8f, -1}, {0, 0, 1}, 1, 0, 3, 1},
    // Between the floors looking up: the upper one; a slanted ray's distance runs along it.
    {"from between the floors", {0.2f, 0.1f, 1}, {0, 0, 1}, 1, 1, 2, 1},
    {"slanted", {0.2f, -0.9f, -1}, {0, 1, 1}, 1, 0, 2, 1.41421356f},
    // Inside the box's outline but through no face: the box is hit, no face.
    {"box but no face", {0, 0, 1}, {1, 0, 0}, 0, -7, -7, -7},
    {"misses the box", {5, 5, 5}, {0, 0, 1}, 0, -7, -7, -7},
    {"faces behind the origin", {0, 0, 5}, {0, 0, 1}, 0, -7, -7, -7},
};

class IndexedHits : public TextureTables, public ::testing::WithParamInterface<HitCase> {};

} // namespace

TEST_P(IndexedHits, FindTheNearestFaceAndCorner) {
    const HitCase& c = GetParam();
    auto mesh = twoFloors();
    int32_t face = -7, corner = -7;
    float distance = -7;
    EXPECT_EQ(mesh->hitFaces(c.origin, c.direction, face, corner, distance), c.result) << c.name;
    EXPECT_EQ(face, c.face) << c.name;
    EXPECT_EQ(corner, c.corner) << c.name;
    EXPECT_NEAR(distance, c.distance, 1e-4f) << c.name;
}

INSTANTIATE_TEST_SUITE_P(TwoFloors, IndexedHits, ::testing::ValuesIn(kHitCases),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name + "_" + std::to_string(info.index);
                         });

TEST_F(IndexedMesh, TheBoxTestLeavesTheRayFrameForTheFaces) {
    auto mesh = twoFloors();
    float distance = 0;
    ASSERT_EQ(mesh->hitBox(v3(0, 0, 5), v3(0, 0, -2), distance), 1);
    EXPECT_NEAR(distance, 3.0f, 1e-5f);
    const Vector3* frame = Qvc_Mesh::rayFrame();
    ASSERT_NE(frame, nullptr);
    // Depth along the ray of q1 of the lower floor: 5.
    EXPECT_NEAR(frame[0].z, 5.0f, 1e-5f);
    EXPECT_NEAR(frame[4].z, 3.0f, 1e-5f);
    EXPECT_EQ(mesh->hitBox(v3(5, 5, 5), v3(0, 0, -1), distance), 0);
}

// ---- Seams, copies ------------------------------------------------------------------------

TEST_F(IndexedMesh, TheSeamFixAddsThePeriodInsideAFace) {
    Qvc_IndexedMesh mesh(4, 10);
    mesh.beginFace();
    mesh.addVertexTex(v3(0, 0, 0), v3(0.9f, 0, 0), v3(0, 0, 1));
    mesh.addVertexTex(v3(1, 0, 0), v3(0.1f, 0, 0), v3(0, 0, 1));
    mesh.beginFace();
    mesh.addVertexTex(v3(0, 1, 0), v3(0.1f, 1, 0), v3(0, 0, 1));
    mesh.addVertexTex(v3(1, 1, 0), v3(0.95f, 1, 0), v3(0, 0, 1));
    mesh.addVertexTex(v3(2, 1, 0), v3(0.2f, 1, 0), v3(0, 0, 1));
    mesh.fixTexSeam(1.0f);
    EXPECT_NEAR(mesh.texCoordAt(0).x, 0.9f, 1e-6f);
    EXPECT_NEAR(mesh.texCoordAt(1).x, 1.1f, 1e-6f);
    // The first corner moves up when a later one lies more than half a period above it, and
    // later corners compare with its new value.
    EXPECT_NEAR(mesh.texCoordAt(2).x, 1.1f, 1e-6f);
    EXPECT_NEAR(mesh.texCoordAt(3).x, 0.95f, 1e-6f);
    EXPECT_NEAR(mesh.texCoordAt(4).x, 1.2f, 1e-6f);
}

TEST_F(IndexedMesh, ACloneCopiesTheFacesAndStandsAlone) {
    auto mesh = twoFloors();
    std::unique_ptr<Qvc_Mesh> copy(mesh->clone());
    ASSERT_NE(copy, nullptr);
    auto* indexed = dynamic_cast<Qvc_IndexedMesh*>(copy.get());
    ASSERT_NE(indexed, nullptr);
    EXPECT_EQ(faceListOf(*copy), faceListOf(*mesh));
    EXPECT_EQ(indexed->faceCount(), 2);
    mesh.reset();
    int32_t face = -1, corner = -1;
    float distance = 0;
    EXPECT_EQ(copy->hitFaces(v3(0, 0, 5), v3(0, 0, -1), face, corner, distance), 1);
    EXPECT_EQ(face, 1);
    // A further face on the clone lands after the copied ones.
    indexed->beginFace();
    indexed->addVertex(v3(9, 9, 9), v3(0, 0, 1));
    EXPECT_EQ(indexed->indexCount(), 12);
    EXPECT_EQ(indexed->indexAt(10), 1);
}

TEST_F(IndexedMesh, ACloneFailsCleanlyWithoutMemory) {
    auto mesh = twoFloors();
    qvtable::failAllocationAfter(0);
    EXPECT_EQ(mesh->clone(), nullptr);
    EXPECT_EQ(engineLastError(), kErrMemory);
}

// ---- Drawing on a headless surface --------------------------------------------------------

namespace {

struct HeadlessView {
    explicit HeadlessView(int32_t size) : handle(qvCreateHeadlessSurface(size, size)) {
        if (handle <= 0)
            return;
        drawInfo().currentView = 0;
        createContext(handle);
    }
    ~HeadlessView() {
        deleteContexts();
        qvgl::releaseCurrent();
        if (handle > 0)
            qvUnregisterSurface(handle);
        drawInfo().currentView = -1;
    }
    int32_t handle;
};

std::vector<uint8_t> readBack(int32_t size) {
    std::vector<uint8_t> rgba(std::size_t(size) * size * 4);
    glFinish();
    glReadPixels(0, 0, size, size, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return rgba;
}

// One unit a pixel, unlit, both sides drawn, cleared to black.
void drawInPixels(int32_t size) {
    glViewport(0, 0, size, size);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, size, 0, size, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    glClearColor(0, 0, 0, 1);
}

const uint8_t* pixel(const std::vector<uint8_t>& rgba, int32_t size, int x, int y) {
    return &rgba[(std::size_t(y) * size + x) * 4];
}

} // namespace

TEST_F(IndexedMesh, BothMeshKindsDrawTheirFacesOnAHeadlessSurface) {
    constexpr int32_t kSize = 32;
    HeadlessView view(kSize);
    if (view.handle <= 0)
        GTEST_SKIP() << "no headless OpenGL context here";
    ASSERT_EQ(qvgl::currentSurface(), view.handle);

    drawInPixels(kSize);
    glClear(GL_COLOR_BUFFER_BIT);

    // An indexed square over the left half's lower quarter (two faces sharing corners), drawn
    // in the current colour.
    Qvc_IndexedMesh square(4, 10);
    addSquare(square, v3(0, 0, 1), v3(0, 0, 1));
    square.compact();
    square.scaleVertices(v3(0, 0, 0), 16.0f);
    setColor(0x0000FF00); // green
    square.draw();

    // A strip mesh: one run, a square in the upper right quarter, drawn with its vertex colours.
    Qvc_StripMesh strip(4, 1);
    strip.beginFace();
    for (const Vector3& p : {v3(16, 16, 0), v3(32, 16, 0), v3(32, 32, 0), v3(16, 32, 0)})
        strip.addVertex(p, v3(0, 0, 1));
    strip.compact();
    std::vector<float> red;
    for (int k = 0; k < 4; ++k)
        red.insert(red.end(), {1, 0, 0, 1});
    ASSERT_TRUE(strip.setVertexColours(red.data()));
    strip.drawColored();

    // Drawing under a pushed matrix moves the square; popping gives the old matrix back.
    pushMatrix();
    translateMatrix(16, 0, 0);
    setColor(0x00FF0000); // blue
    square.draw();
    popMatrix();
    float matrix[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, matrix);
    EXPECT_EQ(matrix[12], 0.0f);

    const auto rgba = readBack(kSize);
    const uint8_t* green = pixel(rgba, kSize, 4, 4);
    EXPECT_EQ(green[0], 0);
    EXPECT_EQ(green[1], 255);
    EXPECT_EQ(green[2], 0);
    const uint8_t* shared = pixel(rgba, kSize, 12, 12); // inside the second triangle
    EXPECT_EQ(shared[1], 255);
    const uint8_t* colored = pixel(rgba, kSize, 24, 24);
    EXPECT_EQ(colored[0], 255);
    EXPECT_EQ(colored[1], 0);
    const uint8_t* moved = pixel(rgba, kSize, 24, 8);
    EXPECT_EQ(moved[2], 255);
    EXPECT_EQ(moved[1], 0);
    const uint8_t* empty = pixel(rgba, kSize, 4, 28);
    EXPECT_EQ(empty[0], 0);
    EXPECT_EQ(empty[1], 0);
    EXPECT_EQ(empty[2], 0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// A strip mesh keeps the triangles of its runs from draw to draw; a run added afterwards is drawn
// at the next draw, and a pentagon covers what GL_POLYGON covers.
TEST_F(IndexedMesh, AStripMeshDrawsARunAddedAfterItWasDrawn) {
    constexpr int32_t kSize = 32;
    HeadlessView view(kSize);
    if (view.handle <= 0)
        GTEST_SKIP() << "no headless OpenGL context here";
    drawInPixels(kSize);

    Qvc_StripMesh strip(10, 2);
    strip.beginFace();
    for (const Vector3& p : {v3(0, 0, 0), v3(16, 0, 0), v3(16, 16, 0), v3(0, 16, 0)})
        strip.addVertex(p, v3(0, 0, 1));
    setColor(0x0000FF00);
    glClear(GL_COLOR_BUFFER_BIT);
    strip.draw();
    EXPECT_EQ(pixel(readBack(kSize), kSize, 8, 8)[1], 255);
    EXPECT_EQ(pixel(readBack(kSize), kSize, 24, 24)[1], 0);

    strip.beginFace(); // a pentagon in the upper right quarter
    for (const Vector3& p :
         {v3(16, 16, 0), v3(32, 16, 0), v3(32, 26, 0), v3(24, 32, 0), v3(16, 26, 0)})
        strip.addVertex(p, v3(0, 0, 1));
    glClear(GL_COLOR_BUFFER_BIT);
    strip.draw();
    const auto drawn = readBack(kSize);

    glClear(GL_COLOR_BUFFER_BIT);
    const float corners[] = {0, 0,  0,  16, 0,  0,  16, 16, 0,  0, 16, 0,  16, 16,
                             0, 32, 16, 0,  32, 26, 0,  24, 32, 0, 16, 26, 0};
    glEnableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, corners);
    glDrawArrays(GL_POLYGON, 0, 4);
    glDrawArrays(GL_POLYGON, 4, 5);
    EXPECT_EQ(drawn, readBack(kSize));
    EXPECT_EQ(pixel(drawn, kSize, 24, 24)[1], 255);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}
