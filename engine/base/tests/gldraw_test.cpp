// The drawing part of the OpenGL back end on real headless surfaces (Mesa llvmpipe): face lists
// drawn as one triangle list must give exactly the pixels of one GL_POLYGON per face, strips
// drawn in one call those of one GL_LINE_STRIP per strip, a mesh's kept triangle list must follow
// its faces, and the texture materials are compiled once per context.
#include "base/glbackend.h"

#include "geometry/indexedmesh.h"
#include "geometry/meshrun.h"
#include "geometry/stripmesh.h"
#include "model/drawinfo.h"

#include "gl/surface.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace {

constexpr int kSize = 64;

struct Headless {
    Headless() : handle(qvCreateHeadlessSurface(kSize, kSize)) {}
    ~Headless() {
        if (handle > 0)
            qvUnregisterSurface(handle);
    }
    Headless(const Headless&) = delete;
    Headless& operator=(const Headless&) = delete;
    int32_t handle;
};

using Pixels = std::vector<uint8_t>;

Pixels readPixels() {
    Pixels pixels(std::size_t(kSize) * kSize * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

int litPixels(const Pixels& pixels) {
    int lit = 0;
    for (std::size_t k = 0; k < pixels.size(); k += 4)
        lit += pixels[k] != 0 || pixels[k + 1] != 0 || pixels[k + 2] != 0;
    return lit;
}

bool lit(const Pixels& pixels, int x, int y) {
    const uint8_t* p = &pixels[(std::size_t(y) * kSize + x) * 4];
    return p[0] != 0 || p[1] != 0 || p[2] != 0;
}

// The perspective view bound to a headless surface, then set to draw unlit in window
// coordinates (one unit a pixel) without blending.
class GlDraw : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_GT(surface.handle, 0);
        drawInfo().currentView = 3;
        createContext(surface.handle);
        ASSERT_EQ(qvgl::currentSurface(), surface.handle);
        glDisable(GL_LIGHTING);
        glDisable(GL_BLEND);
        glDisable(GL_DEPTH_TEST);
        glViewport(0, 0, kSize, kSize);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0.0, kSize, 0.0, kSize, -1.0, 1.0);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    void TearDown() override {
        if (qvgl::currentSurface() == surface.handle)
            glDisableClientState(GL_COLOR_ARRAY);
        deleteContexts();
        qvgl::releaseCurrent();
        drawInfo().currentView = -1;
    }
    Headless surface;
};

// ---- Face lists as triangles ------------------------------------------------------------------

TEST(FaceTriangles, FansEndOnEachFacesFirstCornerAndSkipWhatGlWouldNotDraw) {
    const struct Case {
        const char* what;
        uint16_t faceCount;
        std::vector<uint16_t> faces;
        uint16_t vertexCount;
        std::vector<uint16_t> triangles;
    } cases[] = {
        {"triangle", 1, {3, 0, 1, 2}, 3, {1, 2, 0}},
        {"quad", 1, {4, 0, 1, 2, 3}, 4, {1, 2, 0, 2, 3, 0}},
        {"pentagon from a later corner", 1, {5, 4, 0, 1, 2, 3}, 5, {0, 1, 4, 1, 2, 4, 2, 3, 4}},
        {"faces of one and two corners", 3, {1, 0, 2, 0, 1, 3, 1, 2, 3}, 4, {2, 3, 1}},
        {"a corner outside the vertices", 2, {3, 0, 1, 4, 3, 1, 2, 3}, 4, {2, 3, 1}},
        {"empty face", 2, {0, 3, 0, 1, 2}, 3, {1, 2, 0}},
        {"no faces", 0, {}, 3, {}},
    };
    for (const Case& c : cases) {
        std::vector<uint16_t> out;
        EXPECT_TRUE(appendFaceTriangles(c.faceCount, c.faces.data(), c.vertexCount, out)) << c.what;
        EXPECT_EQ(out, c.triangles) << c.what;
    }
    // It appends; a missing list adds nothing.
    std::vector<uint16_t> out{7, 8, 9};
    const uint16_t quad[] = {4, 0, 1, 2, 3};
    EXPECT_TRUE(appendFaceTriangles(1, quad, 4, out));
    EXPECT_EQ(out, (std::vector<uint16_t>{7, 8, 9, 1, 2, 0, 2, 3, 0}));
    EXPECT_TRUE(appendFaceTriangles(1, nullptr, 4, out));
    EXPECT_EQ(out.size(), 9u);
}

// Faces of every kind the meshes make (triangles, quads, a pentagon and a hexagon, one turned
// clockwise, one of two corners, one naming a missing vertex), each corner its own colour: the
// one call must reproduce the per-face polygons pixel for pixel, smooth or flat shaded, with
// back faces culled or not.
TEST_F(GlDraw, FaceListMatchesOnePolygonPerFace) {
    std::vector<float> vertices, normals, colours;
    auto add = [&](float x, float y) {
        vertices.insert(vertices.end(), {x, y, 0.0f});
        normals.insert(normals.end(), {0.0f, 0.0f, 1.0f});
        const std::size_t k = colours.size() / 4;
        colours.insert(colours.end(),
                       {float(k % 3) * 0.5f, float(k % 5) * 0.25f, float(k % 7) / 6.0f, 1.0f});
    };
    // Quad 0-3, pentagon 4-8, hexagon 9-14, clockwise triangle 15-17, triangle 18-20.
    for (auto [x, y] : {std::pair{2.5f, 2.5f}, {29.5f, 3.0f}, {30.0f, 28.5f}, {3.0f, 27.0f}})
        add(x, y);
    for (auto [x, y] :
         {std::pair{34.0f, 3.0f}, {60.0f, 5.0f}, {61.0f, 20.0f}, {47.0f, 29.0f}, {33.0f, 18.0f}})
        add(x, y);
    for (auto [x, y] : {std::pair{10.0f, 34.0f},
                        {22.0f, 34.5f},
                        {28.5f, 46.0f},
                        {22.0f, 59.0f},
                        {10.0f, 58.5f},
                        {3.5f, 46.0f}})
        add(x, y);
    for (auto [x, y] : {std::pair{34.0f, 34.0f}, {40.0f, 60.0f}, {60.0f, 36.0f}})
        add(x, y);
    for (auto [x, y] : {std::pair{44.0f, 40.0f}, {62.0f, 44.0f}, {50.0f, 62.0f}})
        add(x, y);
    const uint16_t vertexCount = uint16_t(vertices.size() / 3);
    const std::vector<uint16_t> faces = {
        4,  0, 1,  2,  3,  5, 4, 5, 6, 7,  8,  6,  9, 10, 11, 12, 13,
        14, 3, 15, 16, 17, 2, 0, 1, 3, 18, 19, 20, 3, 0,  2,  99,
    };
    const uint16_t faceCount = 7;

    for (const GLenum shading : {GL_SMOOTH, GL_FLAT})
        for (const bool cull : {false, true}) {
            glShadeModel(shading);
            if (cull)
                glEnable(GL_CULL_FACE);
            else
                glDisable(GL_CULL_FACE);
            glCullFace(GL_BACK);

            glClear(GL_COLOR_BUFFER_BIT);
            glEnableClientState(GL_COLOR_ARRAY);
            glColorPointer(4, GL_FLOAT, 0, colours.data());
            glNormalPointer(GL_FLOAT, 0, normals.data());
            glVertexPointer(3, GL_FLOAT, 0, vertices.data());
            const uint16_t* face = faces.data();
            for (uint16_t f = 0; f < faceCount; ++f) {
                bool inside = true;
                for (uint16_t k = 1; k <= face[0]; ++k)
                    inside = inside && face[k] < vertexCount;
                if (inside)
                    glDrawElements(GL_POLYGON, face[0], GL_UNSIGNED_SHORT, face + 1);
                face += face[0] + 1;
            }
            glDisableClientState(GL_COLOR_ARRAY);
            const Pixels polygons = readPixels();

            glClear(GL_COLOR_BUFFER_BIT);
            drawIndexedPolygons(faceCount, faces.data(), vertexCount, vertices.data(),
                                normals.data(), nullptr, colours.data());
            const Pixels triangles = readPixels();

            SCOPED_TRACE(testing::Message()
                         << (shading == GL_FLAT ? "flat" : "smooth") << (cull ? ", culled" : ""));
            EXPECT_GT(litPixels(polygons), 1000);
            EXPECT_TRUE(polygons == triangles);
            // The clockwise triangle is lost to culling, and only then.
            EXPECT_EQ(lit(triangles, 40, 45), !cull);
        }
    glShadeModel(GL_SMOOTH);
    glDisable(GL_CULL_FACE);
}

// ---- A mesh's kept triangle list --------------------------------------------------------------

TEST_F(GlDraw, IndexedMeshRedrawsFacesAddedAfterItsLastDraw) {
    Qvc_IndexedMesh mesh(8, 10);
    const Vector3 up{0.0f, 0.0f, 1.0f};
    auto quad = [&](float x0, float y0, float x1, float y1) {
        ASSERT_GE(mesh.beginFace(), 0);
        for (Vector3 p : {Vector3{x0, y0, 0.0f}, Vector3{x1, y0, 0.0f}, Vector3{x1, y1, 0.0f},
                          Vector3{x0, y1, 0.0f}})
            ASSERT_GE(mesh.addVertex(p, up), 0);
    };
    glColor3f(1.0f, 1.0f, 1.0f);
    quad(4.0f, 4.0f, 20.0f, 20.0f);
    mesh.draw();
    Pixels first = readPixels();
    EXPECT_TRUE(lit(first, 10, 10));
    EXPECT_FALSE(lit(first, 40, 40));
    // Drawn again unchanged: the same pixels.
    glClear(GL_COLOR_BUFFER_BIT);
    mesh.draw();
    EXPECT_TRUE(readPixels() == first);

    // A second face after the first draw reaches the screen at the next one.
    quad(32.0f, 32.0f, 56.0f, 56.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    mesh.draw();
    const Pixels second = readPixels();
    EXPECT_TRUE(lit(second, 10, 10));
    EXPECT_TRUE(lit(second, 40, 40));

    // A face over vertices the mesh holds already (the vertex count stays) shows too.
    const uint16_t firstNew = mesh.vertexCount();
    for (Vector3 p : {Vector3{40.0f, 4.0f, 0.0f}, Vector3{60.0f, 4.0f, 0.0f},
                      Vector3{60.0f, 24.0f, 0.0f}, Vector3{40.0f, 24.0f, 0.0f}})
        ASSERT_GE(mesh.appendVertex(p, up), 0);
    glClear(GL_COLOR_BUFFER_BIT);
    mesh.draw();
    EXPECT_FALSE(lit(readPixels(), 50, 14));
    ASSERT_GE(mesh.beginFace(), 0);
    for (uint16_t k = 0; k < 4; ++k)
        ASSERT_EQ(mesh.addFaceIndex(uint16_t(firstNew + k)), 0);
    glClear(GL_COLOR_BUFFER_BIT);
    mesh.draw();
    EXPECT_TRUE(lit(readPixels(), 50, 14));

    // A corner added to the open face (a fifth corner, up to the right, over a vertex the mesh
    // holds) changes its outline.
    EXPECT_FALSE(lit(second, 45, 30));
    ASSERT_GE(mesh.appendVertex({63.0f, 63.0f, 0.0f}, up), 0);
    glClear(GL_COLOR_BUFFER_BIT);
    mesh.draw();
    EXPECT_FALSE(lit(readPixels(), 45, 30));
    ASSERT_EQ(mesh.addFaceIndex(uint16_t(mesh.vertexCount() - 1)), 0);
    glClear(GL_COLOR_BUFFER_BIT);
    mesh.draw();
    EXPECT_TRUE(lit(readPixels(), 45, 30));

    // A copy draws what the original draws.
    Qvc_Mesh* copy = mesh.clone();
    ASSERT_NE(copy, nullptr);
    glClear(GL_COLOR_BUFFER_BIT);
    mesh.draw();
    const Pixels original = readPixels();
    glClear(GL_COLOR_BUFFER_BIT);
    copy->draw();
    EXPECT_TRUE(readPixels() == original);
    delete copy;
}

// ---- Meshes drawn together ------------------------------------------------------------------

// What the meshes draw in as few calls as drawMeshRuns makes of them, and mesh by mesh.
std::pair<Pixels, Pixels> bothWays(std::vector<Qvc_Mesh*>& meshes) {
    glClear(GL_COLOR_BUFFER_BIT);
    drawMeshRuns(uint16_t(meshes.size()), meshes.data(), -1, false);
    Pixels together = readPixels();
    setMeshRunsEnabled(false);
    glClear(GL_COLOR_BUFFER_BIT);
    drawMeshRuns(uint16_t(meshes.size()), meshes.data(), -1, false);
    Pixels alone = readPixels();
    setMeshRunsEnabled(true);
    return {std::move(together), std::move(alone)};
}

// Quads side by side in strip and indexed meshes: their combined copy follows vertices moved in
// place, faces and vertices added, and a mesh put in the place of another, at the next draw.
TEST_F(GlDraw, MeshesDrawnTogetherFollowEveryChangeOfTheirMeshes) {
    const Vector3 up{0.0f, 0.0f, 1.0f};
    auto stripQuad = [&](float x0, float y0, float x1, float y1) {
        auto mesh = std::make_unique<Qvc_StripMesh>(4, 1);
        EXPECT_GE(mesh->beginFace(), 0);
        for (Vector3 p : {Vector3{x0, y0, 0.0f}, Vector3{x1, y0, 0.0f}, Vector3{x1, y1, 0.0f},
                          Vector3{x0, y1, 0.0f}})
            EXPECT_GE(mesh->addVertex(p, up), 0);
        return mesh;
    };
    auto indexed = std::make_unique<Qvc_IndexedMesh>(4, 5);
    auto indexedQuad = [&](float x0, float y0, float x1, float y1) {
        ASSERT_GE(indexed->beginFace(), 0);
        for (Vector3 p : {Vector3{x0, y0, 0.0f}, Vector3{x1, y0, 0.0f}, Vector3{x1, y1, 0.0f},
                          Vector3{x0, y1, 0.0f}})
            ASSERT_GE(indexed->addVertex(p, up), 0);
    };
    std::unique_ptr<Qvc_StripMesh> left = stripQuad(2.0f, 2.0f, 20.0f, 20.0f);
    std::unique_ptr<Qvc_StripMesh> right = stripQuad(22.0f, 2.0f, 40.0f, 20.0f);
    indexedQuad(42.0f, 2.0f, 60.0f, 20.0f);
    std::vector<Qvc_Mesh*> meshes = {left.get(), right.get(), indexed.get()};
    glColor3f(1.0f, 1.0f, 1.0f);

    auto [first, firstAlone] = bothWays(meshes);
    EXPECT_TRUE(first == firstAlone);
    EXPECT_TRUE(lit(first, 10, 10) && lit(first, 30, 10) && lit(first, 50, 10));
    EXPECT_FALSE(lit(first, 30, 40));

    // Vertices moved where they are: the right quad doubles its coordinates, to 44 … 80 and
    // 4 … 40.
    EXPECT_FALSE(lit(first, 50, 30));
    right->scaleVertices({22.0f, 2.0f, 0.0f}, 2.0f);
    auto [scaled, scaledAlone] = bothWays(meshes);
    EXPECT_TRUE(scaled == scaledAlone);
    EXPECT_TRUE(lit(scaled, 50, 30));
    EXPECT_FALSE(lit(scaled, 30, 10));

    // A face and its vertices added to the indexed mesh.
    indexedQuad(42.0f, 40.0f, 60.0f, 60.0f);
    auto [grown, grownAlone] = bothWays(meshes);
    EXPECT_TRUE(grown == grownAlone);
    EXPECT_TRUE(lit(grown, 50, 50));

    // A new mesh in the place of the left one (often at the very address the old one had).
    left.reset();
    left = stripQuad(2.0f, 40.0f, 20.0f, 60.0f);
    meshes[0] = left.get();
    auto [replaced, replacedAlone] = bothWays(meshes);
    EXPECT_TRUE(replaced == replacedAlone);
    EXPECT_FALSE(lit(replaced, 10, 10));
    EXPECT_TRUE(lit(replaced, 10, 50));

    // Drawn again unchanged: the kept copy gives the same pixels.
    auto [again, againAlone] = bothWays(meshes);
    EXPECT_TRUE(again == replaced);
    EXPECT_TRUE(againAlone == replaced);
}

// ---- Outline strips in one call ---------------------------------------------------------------

TEST_F(GlDraw, LineStripsMatchOneStripPerCall) {
    // A zigzag, a closed square, a one-point strip, a diagonal and a last strip that claims more
    // points than there are.
    const std::vector<float> points = {
        2,  2,  0, 20, 10, 0, 5,  30, 0, 30, 5,  0,           // zigzag (4)
        40, 4,  0, 60, 4,  0, 60, 24, 0, 40, 24, 0, 40, 4, 0, // square (5)
        10, 40, 0,                                            // a single point (1)
        3,  60, 0, 28, 35, 0,                                 // diagonal (2)
        35, 40, 0, 61, 61, 0, 45, 58, 0,                      // cut short (3 of 6)
    };
    const uint16_t lengths[] = {4, 5, 1, 2, 6};
    const uint32_t pointCount = uint32_t(points.size() / 3);
    glColor3f(1.0f, 1.0f, 1.0f);

    uint32_t start = 0;
    for (uint16_t length : lengths) {
        const uint32_t n = std::min<uint32_t>(length, pointCount - start);
        drawLineStrip(uint16_t(n), points.data() + 3 * start);
        start += n;
    }
    const Pixels oneByOne = readPixels();
    glClear(GL_COLOR_BUFFER_BIT);
    drawLineStrips(5, lengths, pointCount, points.data());
    const Pixels together = readPixels();
    EXPECT_GT(litPixels(oneByOne), 150);
    EXPECT_TRUE(oneByOne == together);

    // Nothing to draw: no strips, no points, a single point.
    glClear(GL_COLOR_BUFFER_BIT);
    drawLineStrips(0, lengths, pointCount, points.data());
    drawLineStrips(5, lengths, 0, points.data());
    drawLineStrips(5, lengths, pointCount, nullptr);
    drawLineStrips(1, lengths + 2, 1, points.data() + 27);
    EXPECT_EQ(litPixels(readPixels()), 0);
}

// ---- Texture materials ------------------------------------------------------------------------

float emissionRed() {
    GLfloat emission[4] = {};
    glGetMaterialfv(GL_FRONT, GL_EMISSION, emission);
    return emission[0];
}

TEST_F(GlDraw, TextureMaterialsAreCompiledOncePerContext) {
    bindTextureImage(0, nullptr, 0, 0, 0); // no texture flags: compile only
    ASSERT_EQ(glIsList(1001), GL_FALSE);
    switchTextureMaterial();
    ASSERT_EQ(glIsList(1001), GL_TRUE);
    ASSERT_EQ(glIsList(1002), GL_TRUE);
    glCallList(1001);
    EXPECT_FLOAT_EQ(emissionRed(), 1.0f);

    // A list already there is used as it is: marked, it stays marked.
    const GLfloat marker[] = {0.25f, 0.0f, 0.0f, 1.0f};
    glNewList(1001, GL_COMPILE);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, marker);
    glEndList();
    switchTextureMaterial();
    glCallList(1001);
    EXPECT_FLOAT_EQ(emissionRed(), 0.25f);

    // In default-material mode nothing is compiled.
    deleteContexts();
    Headless other;
    ASSERT_GT(other.handle, 0);
    drawInfo().currentView = 3;
    createContext(other.handle);
    setDefaultMaterialMode(1);
    switchTextureMaterial();
    EXPECT_EQ(glIsList(1001), GL_FALSE);
    setDefaultMaterialMode(0);
    // A new context gets its own lists at its first switch.
    switchTextureMaterial();
    EXPECT_EQ(glIsList(1001), GL_TRUE);
    EXPECT_EQ(glIsList(1002), GL_TRUE);
    glCallList(1001);
    EXPECT_FLOAT_EQ(emissionRed(), 1.0f);
    deleteContexts();
}

} // namespace
