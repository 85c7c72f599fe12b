// Whole renders: small scenes written as text and as binary render files, drawn and compared with
// golden pictures, and the facts of a render call (sizes, camera mapping, backdrop, fog,
// progress).
#include "common/unpackfolder.h"
#include "renderer.h"
#include "zbuffer_testutil.h"

#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>

namespace zbuf {
namespace {

namespace fs = std::filesystem;
using zbuftest::BinaryFile;
using zbuftest::Picture;

// ZBUFFER_TEST_DATA is a string macro supplied by the build. The result is returned by value, so a
// caller that needs a char pointer must keep the string alive while it uses it.
std::string dataFile(const char* name) {
    return std::string(ZBUFFER_TEST_DATA) + "/" + name;
}

// ---- A scene description written in both forms ---------------------------------------------

struct Vertex {
    // The uv pair reaches a file only when the mesh has a texture, so untextured vertices can
    // leave it as {}.
    float p[3], n[3], uv[2];
};
struct Mesh {
    // Both numbers are 1-based references into the scene's lists. Material 0 is the default
    // material and texture 0 means no texture.
    int material, texture;
    std::vector<Vertex> vertices;
    std::vector<std::array<int, 3>> triangles; // 1-based
};
struct Material {
    std::string kind;
    float diffuse[3], ambient[3], specular[3];
    int highlight;
    float emission[3];
    // Opacity and refraction are written for TRANS only, reflectance for MIRROR only. The order
    // matters to brace initialisers: a trailing "0.5f, 1" sets opacity 0.5 and refraction 1.
    float opacity = 1, refraction = 1, reflectance = 0;
};
struct Light {
    std::string kind;
    float colour[3], ambient[3], where[3];
};
struct Texture {
    // The text form puts the texture folder before this name. The binary form embeds the archive
    // of the same stem, so each texture used in a binary scene needs an .lzh beside its .bmp.
    std::string file;   // base name in tests/data
    // textOf copies this string as it stands, while binaryOf looks only at "D F" or the first
    // letter and writes fixed numbers. A keying with other numbers needs a change in binaryOf too,
    // or the two forms describe different scenes.
    std::string keying; // "D F", "B S 0 0 1 255", "M S 0 0 1 255"
};
struct ViewSpec {
    std::string name;
    float eye[3], dir[3], up[3], nearD, farD, fov;
    int width, height;
};
// The single source for textOf and binaryOf. A field added here has to be written by both, since
// the room test expects the same picture from either form.
struct Scene {
    std::vector<ViewSpec> views;
    float back[3] = {0, 0, 0};
    // 0 leaves the fog record out of both forms; any other value, even one the renderer does not
    // draw as fog, is written.
    int fogKind = 0;
    float fog[3] = {0, 0, 0};
    std::vector<Texture> textures;
    // 1-based texture numbers for the TEXSHADE record. They are written only when the scene has
    // textures.
    std::vector<int> shaded;
    std::vector<Material> materials;
    std::vector<Light> lights;
    std::vector<Mesh> meshes;
};

// A quad of the four corners in order, fanned from its last corner as the engine writes faces.
Mesh quad(int material, int texture, std::array<std::array<float, 3>, 4> c,
          std::array<float, 3> n) {
    // The shared diagonal runs from corner 4 to corner 2. The corner numbers start at 1, unlike
    // the indices of the vertex vector filled below.
    Mesh m{material, texture, {}, {{4, 1, 2}, {4, 2, 3}}};
    // One texture coordinate per corner in the same order, so the texture covers the quad exactly
    // once, with (0,0) at the first corner.
    const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 4; ++i)
        m.vertices.push_back(
            {{c[i][0], c[i][1], c[i][2]}, {n[0], n[1], n[2]}, {uv[i][0], uv[i][1]}});
    return m;
}

// Writes the sections in a fixed order with CRLF line ends. The stream keeps its default six
// significant digits, so a scene value that needs more would differ between this form and the
// binary one.
std::string textOf(const Scene& s, const std::string& textureFolder) {
    std::ostringstream o;
    auto three = [&](const float* v) { o << v[0] << " " << v[1] << " " << v[2] << "\r\n"; };
    for (const ViewSpec& v : s.views) {
        o << "#VIEW \"" << v.name << "\"\r\n";
        three(v.eye);
        three(v.dir);
        three(v.up);
        o << v.nearD << " " << v.farD << " " << v.fov << " " << v.width << " " << v.height
          << "\r\n";
    }
    o << "#BACKCOLOR\r\n";
    three(s.back);
    // Kind 0 produces no #FOG section at all, which is how the tests get a file without fog.
    if (s.fogKind)
        o << "#FOG\r\n"
          << s.fogKind << " " << s.fog[0] << " " << s.fog[1] << " " << s.fog[2] << "\r\n";
    if (!s.textures.empty()) {
        o << "#IMAGE " << s.textures.size() << "\r\n";
        for (const Texture& t : s.textures)
            o << "\"" << textureFolder << "/" << t.file << "\" BMP T M " << t.keying << "\r\n";
        // Nested in the texture branch because the numbers refer to entries of the #IMAGE list
        // just written.
        if (!s.shaded.empty()) {
            o << "#TEXSHADE " << s.shaded.size() << "\r\n";
            for (int k : s.shaded)
                o << k << "\r\n";
        }
    }
    // The count is written even when it is 0, as for a view without any geometry.
    o << "#MATERIAL " << s.materials.size() << "\r\n";
    for (const Material& m : s.materials) {
        o << m.kind << "\r\n";
        three(m.diffuse);
        three(m.ambient);
        three(m.specular);
        o << m.highlight << "\r\n";
        three(m.emission);
        // The extra line depends on the kind, and binaryOf must make the same choice. A value too
        // many or too few would put the reader out of step with the next material.
        if (m.kind == "MIRROR")
            o << m.reflectance << "\r\n";
        if (m.kind == "TRANS")
            o << m.opacity << " " << m.refraction << "\r\n";
    }
    o << "#LIGHT " << s.lights.size() << "\r\n";
    for (const Light& l : s.lights) {
        o << l.kind << "\r\n";
        three(l.colour);
        three(l.ambient);
        three(l.where);
    }
    o << "#POLYGON\r\n";
    for (const Mesh& m : s.meshes) {
        // The header line is the letter, the material, the texture and a constant 0, followed by
        // the vertex count on its own line. binaryOf writes the same values in the same order.
        o << "M " << m.material << " " << m.texture << " 0\r\n" << m.vertices.size() << "\r\n";
        for (const Vertex& v : m.vertices) {
            o << v.p[0] << " " << v.p[1] << " " << v.p[2] << "  " << v.n[0] << " " << v.n[1] << " "
              << v.n[2] << "\r\n";
            // Texture coordinates follow a vertex only in a textured mesh, so the texture number
            // in the header decides how many lines each vertex takes.
            if (m.texture)
                o << v.uv[0] << " " << v.uv[1] << "\r\n";
        }
        o << m.triangles.size() << "\r\n";
        for (const auto& t : m.triangles)
            o << t[0] << " " << t[1] << " " << t[2] << "\r\n";
    }
    o << "#POLYGON-END\r\n";
    return o.str();
}

// Builds the same scene as textOf, but with the texture archives embedded before the views, so the
// file does not depend on the test data folder when it is drawn.
BinaryFile binaryOf(const Scene& s) {
    BinaryFile f;
    // The header carries the number of views and of embedded files, so both counts must match the
    // two loops that follow.
    f.header(int32_t(s.views.size()), int32_t(s.textures.size()));
    for (const Texture& t : s.textures) {
        // Swaps the extension: "ring.bmp" becomes "ring.lzh". The name stored in the file stays
        // "ring.bmp", and the IMAGE record below refers to the texture by that same name.
        std::string archive = t.file.substr(0, t.file.rfind('.')) + ".lzh";
        const auto bytes = qvtest::readFile(dataFile(archive.c_str()));
        // Name, then byte count, then the archive itself. The count has to be the exact size,
        // since the next entry starts right after the bytes.
        f.counted(t.file).i32(int32_t(bytes.size())).raw(bytes);
    }
    // The view is flattened to twelve floats: eye, direction and up with three each, then near,
    // far and field of view. The order is that of the text form.
    for (const ViewSpec& v : s.views)
        f.view(v.name,
               {v.eye[0], v.eye[1], v.eye[2], v.dir[0], v.dir[1], v.dir[2], v.up[0], v.up[1],
                v.up[2], v.nearD, v.farD, v.fov},
               v.width, v.height);
    f.tag("BACKCOLOR").f32s({s.back[0], s.back[1], s.back[2]});
    if (s.fogKind)
        f.tag("FOG").i32(s.fogKind).f32s({s.fog[0], s.fog[1], s.fog[2]});
    if (!s.textures.empty()) {
        f.tag("IMAGE").i32(int32_t(s.textures.size()));
        for (const Texture& t : s.textures) {
            // Here the flags stand without the spaces of the text form: "T M" becomes "TM" and "D
            // F" becomes "DF".
            f.counted(t.file).counted("BMP").raw("TM");
            if (t.keying == "D F")
                f.raw("DF");
            else
                f.u8(uint8_t(t.keying[0])).u8('S').i32(0).i32(0).i32(1).i32(255);
        }
        if (!s.shaded.empty()) {
            f.tag("TEXSHADE").i32(int32_t(s.shaded.size()));
            for (int k : s.shaded)
                f.i32(k);
        }
    }
    f.tag("MATERIAL").i32(int32_t(s.materials.size()));
    for (const Material& m : s.materials) {
        f.counted(m.kind);
        for (const float* v : {m.diffuse, m.ambient, m.specular})
            f.f32s({v[0], v[1], v[2]});
        // The highlight is an integer between float groups, so it cannot join the loop above.
        f.i32(m.highlight).f32s({m.emission[0], m.emission[1], m.emission[2]});
        if (m.kind == "MIRROR")
            f.f32(m.reflectance);
        if (m.kind == "TRANS")
            f.f32s({m.opacity, m.refraction});
    }
    f.tag("LIGHT").i32(int32_t(s.lights.size()));
    for (const Light& l : s.lights)
        f.counted(l.kind).f32s({l.colour[0], l.colour[1], l.colour[2], l.ambient[0], l.ambient[1],
                                l.ambient[2], l.where[0], l.where[1], l.where[2]});
    f.tag("POLYGON");
    for (const Mesh& m : s.meshes) {
        f.u8('M').i32(m.material).i32(m.texture).i32(0).i32(int32_t(m.vertices.size()));
        for (const Vertex& v : m.vertices) {
            f.f32s({v.p[0], v.p[1], v.p[2], v.n[0], v.n[1], v.n[2]});
            // The same condition as in textOf: eight floats per vertex with a texture, six
            // without.
            if (m.texture)
                f.f32s({v.uv[0], v.uv[1]});
        }
        f.i32(int32_t(m.triangles.size()));
        for (const auto& t : m.triangles)
            f.i32(t[0]).i32(t[1]).i32(t[2]);
    }
    f.tag("POLYGON-END");
    return f;
}

// A small room: a floor reaching behind the near plane (clipped), a back wall with the default
// material 0, a glossy red triangle, a translucent blue one in front of it, a shaded checker
// texture and a ring texture whose black centre is a hole; a sun and a point light.
Scene room() {
    // The lists below refer to each other by position: meshes name materials and textures by
    // number, and the golden pictures depend on all of it. Reordering a list means renumbering its
    // users.
    Scene s;
    // The eye is at y = -5 and the near distance is 1. The floor's front corners at y = -4.5 have
    // a depth of about 0.7 along the view direction, so they are cut; its far corners, at about
    // 15, stay within 20.
    s.views.push_back({"カメラ", {0, -5, 0.5f}, {0, 1, -0.1f}, {0, 0.1f, 1}, 1, 20, 60, 96, 72});
    s.back[0] = 0.2f;
    // Checker is texture 1 and ring is texture 2 for the quads at the end of the mesh list. The
    // shaded list names only the first.
    s.textures = {{"checker.bmp", "D F"}, {"ring.bmp", "B S 0 0 1 255"}};
    s.shaded = {1};
    s.materials = {
        {"NORMAL", {0.6f, 0.6f, 0.55f}, {0.3f, 0.3f, 0.3f}, {0, 0, 0}, 0, {0, 0, 0}},
        {"NORMAL", {0.9f, 0.1f, 0.1f}, {0.2f, 0, 0}, {0.6f, 0.6f, 0.6f}, 32, {0, 0, 0}},
        {"TRANS", {0.1f, 0.2f, 0.9f}, {0, 0, 0.3f}, {0, 0, 0}, 0, {0, 0, 0}, 0.5f, 1},
    };
    s.lights = {{"SUN", {0.7f, 0.7f, 0.7f}, {0.2f, 0.2f, 0.2f}, {0.3f, -1, 0.8f}},
                {"LOCAL", {0.5f, 0.45f, 0.3f}, {0.1f, 0.1f, 0.1f}, {2, 0, 2}}};
    // Four quads and two single triangles make ten triangles, the number the progress test expects
    // to find after a render.
    s.meshes = {
        quad(1, 0, {{{-4, -4.5f, -1.5f}, {4, -4.5f, -1.5f}, {4, 10, -1.5f}, {-4, 10, -1.5f}}},
             {0, 0, 1}),
        quad(0, 0, {{{-4, 10, -1.5f}, {4, 10, -1.5f}, {4, 10, 3}, {-4, 10, 3}}}, {0, -1, 0}),
        {2,
         0,
         {{{-1, 2, -1}, {0, -1, 0}, {}}, {{1, 2, -1}, {0, -1, 0}, {}}, {{0, 2, 1}, {0, -1, 0}, {}}},
         {{1, 2, 3}}},
        {3,
         0,
         {{{-0.5f, 1, -0.8f}, {0, -1, 0}, {}},
          {{1.5f, 1, -0.8f}, {0, -1, 0}, {}},
          {{0.5f, 1, 0.6f}, {0, -1, 0}, {}}},
         {{1, 2, 3}}},
        quad(1, 1, {{{-3, 4, -1}, {-1, 4, -1}, {-1, 4, 1}, {-3, 4, 1}}}, {0, -1, 0}),
        quad(1, 2, {{{1, 4, -1}, {3, 4, -1}, {3, 4, 1}, {1, 4, 1}}}, {0, -1, 0}),
    };
    return s;
}

// Bundles what one test needs: a temporary folder, a renderer and an output path. The renderer is
// kept between calls, so several renders in one test also check that no state leaks from one to
// the next.
struct RenderRun {
    // The pictures a binary scene unpacks stay in the process's folder: a run takes them away
    // again, so that the tests after it find the folder as this one did.
    ~RenderRun() { qvrender::clearUnpackFolder(); }

    // Must be declared before the output path, whose initialiser calls it. The destructor body
    // above runs before any of these members is destroyed.
    qvtest::TempDir dir;
    ZRenderer renderer;
    // Each render overwrites this file, so a test that compares two runs must read the first
    // picture before it starts the second. Tests may also assign another path.
    std::string out = dir.file("out.bmp");

    // A second call with the same name replaces the earlier scene. The returned path is only good
    // while the run's folder exists.
    std::string writeText(const Scene& s, const char* name = "scene.qza") {
        const std::string path = dir.file(name);
        qvtest::writeText(path, textOf(s, ZBUFFER_TEST_DATA));
        return path;
    }
    std::string writeBinary(const Scene& s, const char* name = "scene.qzb") {
        const std::string path = dir.file(name);
        binaryOf(s).save(path);
        return path;
    }
    // The argument order differs from ZRenderer::render: the view comes last here, so that most
    // calls can leave it at 0, and shading comes right after the size.
    int32_t render(const std::string& scene, int w, int h, int shading = 1, int r = 40, int g = 40,
                   int b = 60, const char* picture = "", int view = 0) {
        return renderer.render(scene.c_str(), out.c_str(), w, h, view, r, g, b, picture, shading);
    }
};

TEST(ZBufferRender, TextRoomMatchesItsGoldenPicture) {
    RenderRun run;
    ASSERT_EQ(run.render(run.writeText(room()), 96, 72), kRenderDone);
    zbuftest::expectMatchesGolden(run.out, "room.bmp");
}

TEST(ZBufferRender, BinaryRoomWithArchivedTexturesDrawsTheSamePicture) {
    RenderRun run;
    ASSERT_EQ(run.render(run.writeBinary(room()), 96, 72), kRenderDone);
    zbuftest::expectMatchesGolden(run.out, "room.bmp");
    // The unpacked texture is still there after the render has returned; it goes when the run is
    // destroyed.
    EXPECT_TRUE(fs::exists(qvrender::unpackFolder() + "/ring.bmp"));
}

TEST(ZBufferRender, FlatShadingMatchesItsGoldenPicture) {
    RenderRun run;
    ASSERT_EQ(run.render(run.writeText(room()), 96, 72, 0), kRenderDone);
    zbuftest::expectMatchesGolden(run.out, "room_flat.bmp");
}

TEST(ZBufferRender, ShadingOtherThanOneOrTwoIsFlat) {
    RenderRun run;
    const std::string scene = run.writeText(room());
    ASSERT_EQ(run.render(scene, 96, 72, 0), kRenderDone);
    // Copies the bytes now, because the next render writes to the same path.
    const auto flat = qvtest::readFile(run.out);
    ASSERT_EQ(run.render(scene, 96, 72, 5), kRenderDone);
    EXPECT_EQ(qvtest::readFile(run.out), flat);
    ASSERT_EQ(run.render(scene, 96, 72, -1), kRenderDone);
    EXPECT_EQ(qvtest::readFile(run.out), flat);
    ASSERT_EQ(run.render(scene, 96, 72, 1), kRenderDone);
    // Without this check the equalities above would also hold if the shading argument had no
    // effect at all.
    EXPECT_NE(qvtest::readFile(run.out), flat);
    // Type 2 draws as Gouraud, except that shaded texels keep their own colour.
    const Picture gouraud(run.out);
    ASSERT_EQ(run.render(scene, 96, 72, 2), kRenderDone);
    const Picture two(run.out);
    for (int y = 0; y < 72; ++y)
        for (int x = 0; x < 96; ++x) {
            // The box encloses the shaded checker quad, the one place where types 1 and 2 may
            // differ. Every pixel outside it must be identical.
            const bool onChecker = x >= 20 && x <= 40 && y >= 22 && y <= 42;
            if (!onChecker) {
                EXPECT_EQ(two.pixel(x, y), gouraud.pixel(x, y)) << x << "," << y;
            }
        }
    EXPECT_EQ(two.pixel(22, 24), 0x2040E0u); // the checker's blue corner block, unlit
    EXPECT_NE(gouraud.pixel(22, 24), 0x2040E0u);
}

// One square facing the camera straight on, at distance `depth`, colour from emission only.
Scene square(float depth, float half = 1, std::array<float, 3> emission = {1, 0, 0}) {
    Scene s;
    s.views.push_back({"v", {0, 0, 0}, {0, 1, 0}, {0, 0, 1}, 1, 21, 90, 200, 100});
    s.materials = {
        {"NORMAL", {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, 0, {emission[0], emission[1], emission[2]}}};
    s.meshes = {quad(
        1, 0,
        {{{-half, depth, -half}, {half, depth, -half}, {half, depth, half}, {-half, depth, half}}},
        {0, -1, 0})};
    return s;
}

TEST(ZBufferRender, CameraMappingPutsViewPointsOnTheirPixels) {
    // fov 90, near 1, 200 x 100: the window is 2 x 1, a pixel 0.01; a square of half size 1 at
    // distance 5 spans view x and y from -0.2 to 0.2 on the near plane: columns 80..120,
    // rows 30..70.
    RenderRun run;
    ASSERT_EQ(run.render(run.writeText(square(5)), 200, 100, 0, 0, 0, 0), kRenderDone);
    const Picture p(run.out);
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.pixel(100, 50), 0xFF0000u);
    EXPECT_EQ(p.pixel(81, 30), 0xFF0000u);  // the first row, behind the left edge
    EXPECT_EQ(p.pixel(120, 69), 0xFF0000u); // the right edge is in, the last row too
    // Together with the checks above this fixes the edge rule: the left edge column 80 is out and
    // the right one 120 is in, while the top row 30 is in and row 70 is out. The square is thus 40
    // by 40 pixels.
    EXPECT_EQ(p.pixel(80, 50), 0u);
    EXPECT_EQ(p.pixel(121, 50), 0u);
    EXPECT_EQ(p.pixel(100, 29), 0u);
    EXPECT_EQ(p.pixel(100, 70), 0u);
}

TEST(ZBufferRender, BackgroundColourAndFileFacts) {
    RenderRun run;
    // The scene's own #BACKCOLOR is black, so the values expected below can only come from the
    // colour passed to the call.
    ASSERT_EQ(run.render(run.writeText(square(5)), 3, 2, 0, 255, 128, 0), kRenderDone);
    EXPECT_FLOAT_EQ(run.renderer.backdrop.colour.x, 1.0f);
    // 0.003921569 is 1/255 rounded, the factor that takes a colour byte to the range 0 to 1.
    EXPECT_FLOAT_EQ(run.renderer.backdrop.colour.y, 128 * 0.003921569f);
    EXPECT_FLOAT_EQ(run.renderer.backdrop.colour.z, 0.0f);
    const auto file = qvtest::readFile(run.out);
    // Rows are padded to a multiple of four bytes: 3 pixels take 9 bytes, padded to 12, and two
    // rows after the 54 header bytes give 78.
    EXPECT_EQ(file.size(), 78u);
    // At depth 50 the square lies beyond the far distance of 21, so the only pixel shows the
    // background.
    ASSERT_EQ(run.render(run.writeText(square(50, 0.01f)), 1, 1, 0, 255, 128, 0), kRenderDone);
    const auto one = qvtest::readFile(run.out);
    ASSERT_EQ(one.size(), 58u);
    // Pixel data starts at offset 54 and is stored as blue, green, red, the reverse of the order
    // in the call.
    EXPECT_EQ(one[54], 0);   // blue
    EXPECT_EQ(one[55], 128); // green
    EXPECT_EQ(one[56], 255); // red
}

TEST(ZBufferRender, LinearFogFadesTowardTheBackground) {
    RenderRun run;
    Scene s = square(11, 5, {1, 1, 1});
    s.fogKind = 1;
    s.fog[0] = 0.5f;
    ASSERT_EQ(run.render(run.writeText(s), 200, 100, 0, 0, 0, 255), kRenderDone);
    // f = (21 - 11) / (21 - 1) = 0.5: half white, half blue.
    EXPECT_EQ(Picture(run.out).pixel(100, 50), 0x7F7FFFu);
    // Fog kind 5 draws without fog; a file without #FOG has none.
    s.fogKind = 5;
    ASSERT_EQ(run.render(run.writeText(s), 200, 100, 0, 0, 0, 255), kRenderDone);
    EXPECT_EQ(Picture(run.out).pixel(100, 50), 0xFFFFFFu);
}

TEST(ZBufferRender, ExponentialFogFromTheBinaryRecord) {
    RenderRun run;
    Scene s = square(10, 5, {1, 1, 1});
    s.fogKind = 2;
    s.fog[0] = 0.0693147f; // exp(-0.0693147 x 10) = 0.5
    ASSERT_EQ(run.render(run.writeBinary(s), 200, 100, 0, 0, 0, 0), kRenderDone);
    const uint32_t c = Picture(run.out).pixel(100, 50);
    // One step of tolerance per channel, since the exact value 127.5 lies between two bytes and
    // the density is a rounded number.
    EXPECT_LE(zbuftest::channelDifference(c, 0x7F7F7Fu), 1) << std::hex << c;
}

TEST(ZBufferRender, TranslucentMaterialsBlendOverWhatIsBehind) {
    RenderRun run;
    Scene s = square(5, 1, {1, 1, 1});
    s.materials[0].kind = "TRANS";
    s.materials[0].opacity = 0.5f;
    ASSERT_EQ(run.render(run.writeText(s), 200, 100, 0, 255, 255, 255), kRenderDone);
    // White at half opacity over white must stay pure white: the two weights add up to 1 and
    // nothing may be lost in rounding.
    EXPECT_EQ(Picture(run.out).pixel(100, 50), 0xFFFFFFu);
    s.materials[0].emission[1] = s.materials[0].emission[2] = 0; // red over white
    ASSERT_EQ(run.render(run.writeText(s), 200, 100, 0, 255, 255, 255), kRenderDone);
    // Red is full on both sides and stays 255; green and blue come only from the background, 0.5 x
    // 255 cut down to 0x7F.
    EXPECT_EQ(Picture(run.out).pixel(100, 50), 0xFF7F7Fu);
}

// A picture of four quadrants: red top left, green top right, blue bottom left, white bottom
// right.
std::string quadrantPicture(qvtest::TempDir& dir, int w, int h) {
    // Only the width is in the name, so two pictures of equal width in one folder would overwrite
    // each other.
    const std::string path = dir.file("picture" + std::to_string(w) + ".bmp");
    qvtest::writeFile(path, zbuftest::makeBmp24(w, h, [&](int x, int y) {
                          // Integer halves: at width 100, columns 0 to 49 are left and 50 to 99
                          // are right.
                          const bool right = x >= w / 2, bottom = y >= h / 2;
                          return bottom ? (right ? 0xFFFFFFu : 0x0000FFu)
                                        : (right ? 0x00FF00u : 0xFF0000u);
                      }));
    return path;
}

// 101 x 1 pixels, column c with blue c.
std::string dir101(qvtest::TempDir& dir) {
    const std::string path = dir.file("wide.bmp");
    qvtest::writeFile(path, zbuftest::makeBmp24(101, 1, [](int x, int) { return uint32_t(x); }));
    return path;
}

// No meshes, materials or lights, so each pixel shows the backdrop. The view size matters, because
// a picture is scaled by the ratio of the rendered size to the size written in the view.
Scene emptyView(int width, int height) {
    Scene s;
    s.views.push_back({"v", {0, 0, 0}, {0, 1, 0}, {0, 0, 1}, 1, 21, 90, width, height});
    return s;
}

TEST(ZBufferBackdrop, APictureForAHalfSizeViewIsDoubled) {
    RenderRun run;
    const std::string picture = quadrantPicture(run.dir, 320, 240);
    // The view is written for 320 x 240 and drawn at 640 x 480, a factor of 2 both ways.
    ASSERT_EQ(run.render(run.writeText(emptyView(320, 240)), 640, 480, 0, 0, 0, 0, picture.c_str()),
              kRenderDone);
    const Picture p(run.out);
    EXPECT_EQ(p.pixel(0, 0), 0xFF0000u);
    EXPECT_EQ(p.pixel(639, 0), 0x00FF00u);
    EXPECT_EQ(p.pixel(0, 479), 0x0000FFu);
    EXPECT_EQ(p.pixel(639, 479), 0xFFFFFFu);
    // The last red source pixel (159, 119) covers columns 318 and 319 and rows 238 and 239. The
    // white quadrant starts exactly at (320, 240), so a shift by one pixel would show here.
    EXPECT_EQ(p.pixel(319, 239), 0xFF0000u);
    EXPECT_EQ(p.pixel(320, 240), 0xFFFFFFu);
    // The scaled copy went through the private work folder and is gone again.
    EXPECT_FALSE(fs::exists(ZRenderer::workFolder() + "/~zbufImg.tmp"));
    EXPECT_FALSE(fs::exists("~zbufImg.tmp"));
}

TEST(ZBufferBackdrop, PicturesAreCentred) {
    RenderRun run;
    const std::string picture = quadrantPicture(run.dir, 100, 100);
    // 100 x 100 on 50 x 50 (the view written for 50 x 50): the middle 50 x 50 pixels.
    ASSERT_EQ(run.render(run.writeText(emptyView(50, 50)), 50, 50, 0, 9, 9, 9, picture.c_str()),
              kRenderDone);
    Picture small(run.out);
    // The offset is (100 - 50) / 2 = 25, so pixel (24, 24) shows source pixel (49, 49), the last
    // red one, and (25, 25) the first white one.
    EXPECT_EQ(small.pixel(24, 24), 0xFF0000u);
    EXPECT_EQ(small.pixel(25, 25), 0xFFFFFFu);
    EXPECT_EQ(small.pixel(0, 0), 0xFF0000u);
    // On 200 x 200 it sits at columns and rows 50..149 with the background around.
    ASSERT_EQ(run.render(run.writeText(emptyView(200, 200)), 200, 200, 0, 9, 9, 9, picture.c_str()),
              kRenderDone);
    Picture large(run.out);
    EXPECT_EQ(large.pixel(49, 100), 0x090909u);
    EXPECT_EQ(large.pixel(50, 50), 0xFF0000u);
    EXPECT_EQ(large.pixel(149, 149), 0xFFFFFFu);
    EXPECT_EQ(large.pixel(150, 100), 0x090909u);
    EXPECT_EQ(large.pixel(100, 150), 0x090909u);
    // A 101-pixel-wide picture on 100 columns loses only its last column.
    const std::string odd = dir101(run.dir);
    ASSERT_EQ(run.render(run.writeText(emptyView(100, 1)), 100, 1, 0, 9, 9, 9, odd.c_str()),
              kRenderDone);
    Picture cut(run.out);
    EXPECT_EQ(cut.pixel(0, 0), 0x000000u);
    // Column 99 holds blue 99, which is 0x63. With column 0 still at 0, the odd pixel of
    // difference must not shift the picture.
    EXPECT_EQ(cut.pixel(99, 0), 0x000063u);
}

TEST(ZBufferBackdrop, NoPictureForTheCallMeansNoneEvenWhenTheFileNamesOne) {
    RenderRun run;
    const std::string picture = quadrantPicture(run.dir, 8, 8);
    // The scene file names the very picture that the first call passes, so only the argument can
    // explain the different results below.
    qvtest::writeText(run.dir.file("scene.qza"),
                      textOf(emptyView(8, 8), "") + "#BACKIMAGE\r\n\"" + picture + "\" \r\n");
    ASSERT_EQ(run.render(run.dir.file("scene.qza"), 8, 8, 0, 1, 2, 3, picture.c_str()),
              kRenderDone);
    EXPECT_EQ(Picture(run.out).pixel(0, 0), 0xFF0000u);
    ASSERT_EQ(run.render(run.dir.file("scene.qza"), 8, 8, 0, 1, 2, 3, ""), kRenderDone);
    EXPECT_EQ(Picture(run.out).pixel(0, 0), 0x010203u);
    // A null picture has to behave like an empty one.
    ASSERT_EQ(run.renderer.render(run.dir.file("scene.qza").c_str(), run.out.c_str(), 8, 8, 0, 1, 2,
                                  3, nullptr, 0),
              kRenderDone);
    EXPECT_EQ(Picture(run.out).pixel(0, 0), 0x010203u);
}

TEST(ZBufferRender, ResultsOfTheCall) {
    RenderRun run;
    const std::string scene = run.writeText(square(5));
    // Goes to the renderer directly, because the wrapper takes a std::string, which cannot be
    // built from a null pointer.
    EXPECT_EQ(run.renderer.render(nullptr, run.out.c_str(), 8, 8, 0, 0, 0, 0, "", 0),
              kRenderUnreadable);
    EXPECT_EQ(run.render(run.dir.file("missing.qza"), 8, 8), kRenderUnreadable);
    EXPECT_EQ(run.render(scene, 8, 8, 0, 0, 0, 0, "", 1), kRenderUnreadable); // no view 1
    EXPECT_EQ(run.render(scene, 8, 8, 0, 0, 0, 0, "", -1), kRenderUnreadable);
    qvtest::writeText(run.dir.file("noview.qza"), "#POLYGON\r\n#POLYGON-END\r\n");
    EXPECT_EQ(run.render(run.dir.file("noview.qza"), 8, 8), kRenderUnreadable);
    // The scene itself is readable, so an impossible size is reported as a picture not written.
    EXPECT_EQ(run.render(scene, 0, 8), kRenderNotWritten);
    EXPECT_EQ(run.render(scene, 8, -3), kRenderNotWritten);
    run.out = run.dir.file("no/such/folder/out.bmp");
    EXPECT_EQ(run.render(scene, 8, 8), kRenderNotWritten);
    // Status 3 is reached although the file could not be written. It tells that drawing has
    // finished, and only the return value tells whether there is a picture.
    EXPECT_EQ(run.renderer.status(), 3);
}

TEST(ZBufferRender, TheFormFollowsTheExtension) {
    RenderRun run;
    const Scene s = square(5);
    // Binary content under a capitalised binary extension, text content without extension.
    binaryOf(s).save(run.dir.file("scene.QZB"));
    EXPECT_EQ(run.render(run.dir.file("scene.QZB"), 200, 100, 0, 0, 0, 0), kRenderDone);
    EXPECT_EQ(Picture(run.out).pixel(100, 50), 0xFF0000u);
    qvtest::writeText(run.dir.file("scene"), textOf(s, ""));
    EXPECT_EQ(run.render(run.dir.file("scene"), 200, 100, 0, 0, 0, 0), kRenderDone);
    binaryOf(s).save(run.dir.file("binary.qza"));
    // The extension outweighs the content: binary data under a text extension is parsed as text,
    // where no view is found.
    EXPECT_EQ(run.render(run.dir.file("binary.qza"), 8, 8), kRenderUnreadable); // no views as text
}

TEST(ZBufferRender, ANullBmpPathWritesZbufbmpInThePrivateFolder) {
    RenderRun run;
    const std::string scene = run.writeText(square(5));
    ASSERT_EQ(run.renderer.render(scene.c_str(), nullptr, 16, 8, 0, 0, 0, 0, "", 0), kRenderDone);
    const std::string expected = qvrender::unpackFolder() + "/~zbufbmp";
    EXPECT_EQ(ZRenderer::defaultBmpPath(), expected);
    // 16 pixels take 48 bytes, already a multiple of four, so the rows need no padding: 54 + 48 x
    // 8 = 438.
    EXPECT_EQ(qvtest::readFile(expected).size(), 54u + 48u * 8u);
    EXPECT_FALSE(fs::exists("~zbufbmp")); // never in the current folder
}

TEST(ZBufferProgress, CountersBeforeAndAfterARender) {
    RenderRun run;
    EXPECT_EQ(run.renderer.status(), 0);
    // The largest 32-bit signed value stands in as the total until a scene is read, which keeps
    // the percentage at 0 and avoids a division by zero.
    EXPECT_EQ(run.renderer.triangleTotal(), 2147483647u);
    EXPECT_EQ(run.renderer.trianglesDrawn(), 0u);
    EXPECT_DOUBLE_EQ(run.renderer.percentage(), 0.0);
    ASSERT_EQ(run.render(run.writeText(room()), 96, 72), kRenderDone);
    EXPECT_EQ(run.renderer.status(), 3);
    // Holds only if clipped originals and their products are counted on both sides alike.
    EXPECT_EQ(run.renderer.trianglesDrawn(), run.renderer.triangleTotal());
    EXPECT_DOUBLE_EQ(run.renderer.percentage(), 100.0);
    // The floor reaches behind the near plane: its two triangles are replaced by clipping
    // products, which the total counts as well as the triangles they replace.
    EXPECT_GT(run.renderer.triangleTotal(), 10u);
    EXPECT_EQ(run.renderer.triangles.size(), 10u); // the products are removed again
    // A failed read leaves the status at 1 and the counters at their start values.
    EXPECT_EQ(run.render(run.dir.file("missing.qza"), 8, 8), kRenderUnreadable);
    EXPECT_EQ(run.renderer.status(), 1);
    EXPECT_EQ(run.renderer.trianglesDrawn(), 0u);
    EXPECT_DOUBLE_EQ(run.renderer.percentage(), 0.0);
}

TEST(ZBufferProgress, AViewWithoutTrianglesIsAHundredPercent) {
    RenderRun run;
    ASSERT_EQ(run.render(run.writeText(emptyView(4, 4)), 4, 4), kRenderDone);
    EXPECT_EQ(run.renderer.triangleTotal(), 0u);
    // Zero of zero triangles has to be reported as finished, not as the result of a division by
    // zero.
    EXPECT_DOUBLE_EQ(run.renderer.percentage(), 100.0);
}

TEST(ZBufferRender, ClippingProductsCountInTheTotal) {
    RenderRun run;
    // Keeps the square's view and red material and replaces its mesh. The near plane is at y = 1,
    // so the vertices at y = 3 lie beyond it and those at y = 0.5 are cut away.
    Scene s = square(5);
    // One triangle with one vertex in front of the near plane, one with two.
    s.meshes = {{1,
                 0,
                 {{{0, 3, 0}, {0, -1, 0}, {}},
                  {{1, 0.5f, 0}, {0, -1, 0}, {}},
                  {{0, 0.5f, 1}, {0, -1, 0}, {}},
                  {{-1, 3, 0}, {0, -1, 0}, {}}},
                 {{1, 2, 3}, {1, 4, 2}}}};
    ASSERT_EQ(run.render(run.writeText(s), 200, 100, 0, 0, 0, 0), kRenderDone);
    // Triangle 2: vertices 1 and 4 in front, so two products; triangle 1: one product.
    EXPECT_EQ(run.renderer.triangleTotal(), 2u + 1u + 2u);
    const Picture p(run.out);
    int red = 0;
    for (int y = 0; y < p.height(); ++y)
        for (int x = 0; x < p.width(); ++x)
            red += p.pixel(x, y) == 0xFF0000u;
    // A loose lower bound: it shows that the clipped pieces are really drawn without fixing their
    // outline.
    EXPECT_GT(red, 100);
}

} // namespace
} // namespace zbuf
