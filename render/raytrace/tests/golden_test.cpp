// Small scenes rendered through the front-end's calls and compared with stored images (checked
// by eye when they were made) within a tolerance. With LUSTREL_UPDATE_GOLDEN=<folder> set, the
// renders are written there instead, for a new check by eye.
#include "lustrel.h"
#include "qvtest.h"
#include "renderloop.h"
#include "scenewriter.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

using namespace lustrelscene;

namespace {

std::string goldenFolder() {
    return LUSTREL_TEST_DATA;
}

// A checker picture of n x n cells of `cell` pixels, two colours.
std::vector<uint8_t> checker(int n, int cell, F3 a, F3 b) {
    const int size = n * cell;
    std::vector<uint8_t> rgb(size_t(size) * size * 3);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const F3 c = ((x / cell + y / cell) % 2) ? a : b;
            uint8_t* p = &rgb[(size_t(y) * size + x) * 3];
            p[0] = uint8_t(c.x * 255);
            p[1] = uint8_t(c.y * 255);
            p[2] = uint8_t(c.z * 255);
        }
    return bmp24(size, size, rgb);
}

View camera(F3 eye, F3 target, int w = 96, int h = 72, float fovy = 50) {
    View v;
    v.eye = eye;
    v.dir = unit(target - eye);
    const F3 right = unit(cross3(v.dir, F3{0, 0, 1}));
    v.up = unit(cross3(right, v.dir));
    v.near = 1;
    v.far = 60;
    v.fovy = fovy;
    v.width = w;
    v.height = h;
    return v;
}

Material colour(F3 diffuse, int highlight = 0, F3 specular = {0, 0, 0}) {
    Material m;
    m.diffuse = diffuse;
    m.ambient = {0.3f, 0.3f, 0.3f};
    m.specular = specular;
    m.highlight = highlight;
    return m;
}

// A floor, a box and a sphere under a point light with shadows.
Scene basicScene() {
    Scene s;
    s.views = {camera({0, -9, 4}, {0, 0, 0.8f})};
    s.background = {0.25f, 0.35f, 0.55f};
    s.materials = {colour({0.8f, 0.8f, 0.75f}), colour({0.85f, 0.2f, 0.15f}),
                   colour({0.2f, 0.5f, 0.9f}, 40, {0.8f, 0.8f, 0.8f})};
    Light L;
    L.kind = "LOCAL";
    L.colour = {1, 1, 1};
    L.ambient = {0.3f, 0.3f, 0.3f};
    L.a = {3, -4, 7};
    s.lights = {L};
    s.quad({-6, -6, 0}, {6, -6, 0}, {6, 6, 0}, {-6, 6, 0}, 1);
    s.box({-2.6f, -0.8f, 0}, {-0.8f, 1, 1.8f}, 2);
    s.sphere({1.5f, 0, 1.2f}, 1.2f, 3, 32, 16);
    return s;
}

// A mirror and a glass sphere over a textured checker floor under a sun.
Scene mirrorGlassScene(const std::string& texture) {
    Scene s;
    s.views = {camera({0, -9, 3.5f}, {0, 0, 1})};
    s.background = {0.7f, 0.8f, 0.95f};
    Material floor = colour({1, 1, 1});
    Material mirror;
    mirror.kind = "MIRROR";
    mirror.diffuse = {0.1f, 0.1f, 0.1f};
    mirror.ambient = {0.1f, 0.1f, 0.1f};
    mirror.reflectance = 0.85f;
    Material glass;
    glass.kind = "TRANS";
    glass.diffuse = {0.9f, 0.95f, 1};
    glass.ambient = {0.1f, 0.1f, 0.1f};
    glass.specular = {1, 1, 1};
    glass.highlight = 60;
    glass.opacity = 0.15f;
    glass.refraction = 1.5f;
    Material back = colour({0.9f, 0.7f, 0.3f});
    s.materials = {floor, mirror, glass, back};
    s.textures = {Texture{texture, 'M', 'D'}};
    Light sun;
    sun.kind = "SUN";
    sun.colour = {0.9f, 0.9f, 0.85f};
    sun.ambient = {0.35f, 0.35f, 0.35f};
    sun.a = unit(F3{-0.4f, -0.6f, 1});
    s.lights = {sun};
    s.quad({-8, -8, 0}, {8, -8, 0}, {8, 8, 0}, {-8, 8, 0}, 1, 1, 4, 4);
    s.quad({-8, 4, 0}, {8, 4, 0}, {8, 4, 6}, {-8, 4, 6}, 4);
    s.sphere({-1.5f, 0.5f, 1.3f}, 1.3f, 2, 32, 16);
    s.sphere({1.6f, -0.5f, 1.1f}, 1.1f, 3, 32, 16);
    return s;
}

// Texture codes and wraps on three panels, anti-aliased with the 4-sample pattern.
Scene textureScene(const std::string& texture) {
    Scene s;
    s.views = {camera({0, -8, 1.5f}, {0, 0, 1.5f}, 96, 48, 60)};
    s.background = {0.1f, 0.1f, 0.1f};
    s.extraSections = "#ANTI-LEVEL 3 4\r\n";
    Material base = colour({0.2f, 0.8f, 0.3f});
    Material wall = colour({0.6f, 0.6f, 0.6f});
    s.materials = {base, wall};
    // Base colour under black texels (M), holes at black texels (B), plain (D) repeated.
    s.textures = {Texture{texture, 'M', 'M', true}, Texture{texture, 'M', 'B', true},
                  Texture{texture, 'S', 'D'}};
    Light L;
    L.kind = "LOCAL";
    L.colour = {0.8f, 0.8f, 0.8f};
    L.ambient = {0.4f, 0.4f, 0.4f};
    L.a = {0, -6, 5};
    s.lights = {L};
    s.quad({-4.6f, 0, 0.3f}, {-1.8f, 0, 0.3f}, {-1.8f, 0, 2.7f}, {-4.6f, 0, 2.7f}, 1, 1, 2, 2);
    s.quad({-1.4f, 0, 0.3f}, {1.4f, 0, 0.3f}, {1.4f, 0, 2.7f}, {-1.4f, 0, 2.7f}, 1, 2, 2, 2);
    // Coordinates beyond 0..1 with the surface wrap show the material around the picture.
    Object& o = s.quad({1.8f, 0, 0.3f}, {4.6f, 0, 0.3f}, {4.6f, 0, 2.7f}, {1.8f, 0, 2.7f}, 1, 3);
    for (Vertex& v : o.vertices) {
        v.u = v.u * 1.6f - 0.3f;
        v.v = v.v * 1.6f - 0.3f;
    }
    s.quad({-6, 1, -1}, {6, 1, -1}, {6, 1, 5}, {-6, 1, 5}, 2);
    return s;
}

// A spot light, a line light and linear fog in a long corridor of boxes.
Scene spotFogScene() {
    Scene s;
    s.views = {camera({0, -10, 2}, {0, 10, 1}, 96, 72, 55)};
    s.views[0].far = 30;
    s.background = {0.6f, 0.6f, 0.65f};
    s.fogKind = 1;
    s.materials = {colour({0.8f, 0.8f, 0.8f}), colour({0.9f, 0.5f, 0.2f})};
    Light spot;
    spot.kind = "SPOT";
    spot.colour = {1, 1, 0.9f};
    spot.ambient = {0.15f, 0.15f, 0.15f};
    spot.a = {0, -2, 6};
    spot.b = unit(F3{0, 0.3f, -1});
    spot.exponent = 2;
    spot.angle = 35;
    Light line;
    line.kind = "LINE";
    line.colour = {0.3f, 0.3f, 0.5f};
    line.a = {-3, 6, 4};
    line.b = {3, 6, 4};
    s.lights = {spot, line};
    s.quad({-4, -12, 0}, {4, -12, 0}, {4, 20, 0}, {-4, 20, 0}, 1);
    for (int i = 0; i < 5; ++i)
        s.box({-3.5f, -4.0f + i * 5, 0}, {-2.5f, -3.0f + i * 5, 2.5f}, 2);
    s.cone({2, 2, 0}, 1, 2.5f, 2, 24);
    s.torus({0, 8, 1}, 1.2f, 0.35f, 2, 24, 10);
    return s;
}

class raytraceGolden : public ::testing::Test {
protected:
    void TearDown() override {
        FreeObjects();
        FormatAll();
    }

    // Scenes and pictures go to the update folder when there is one, so that they can be
    // rendered again with lustrel-render and looked at.
    std::string file(const std::string& name) {
        const char* update = std::getenv("LUSTREL_UPDATE_GOLDEN");
        return update ? std::string(update) + "/" + name : dir.file(name);
    }

    std::string picture(const std::string& name, const std::vector<uint8_t>& bmp) {
        const std::string path = file(name);
        qvtest::writeFile(path, bmp);
        return path;
    }

    lustrelrender::Image render(const std::string& path) {
        const lustrelrender::Loaded l = lustrelrender::loadScene(path, {});
        EXPECT_EQ(l.error, 0);
        return lustrelrender::renderPixels(l);
    }

    // Within 3 per channel for all but 0.5 % of the pixels, and never more than 40 off.
    void compare(const lustrelrender::Image& img, const std::string& golden) {
        const std::vector<uint8_t> bmp = lustrelrender::encodeBmp(img);
        if (const char* update = std::getenv("LUSTREL_UPDATE_GOLDEN")) {
            qvtest::writeFile(std::string(update) + "/" + golden, bmp);
            GTEST_SKIP() << "written " << golden;
        }
        const std::vector<uint8_t> want = qvtest::readFile(goldenFolder() + "/" + golden);
        ASSERT_EQ(want.size(), bmp.size()) << golden;
        size_t off = 0, worst = 0;
        for (size_t i = 54; i < bmp.size(); ++i) {
            const size_t d = size_t(std::abs(int(bmp[i]) - int(want[i])));
            worst = std::max(worst, d);
            off += d > 3;
        }
        EXPECT_LE(off, (bmp.size() - 54) / 200) << golden;
        EXPECT_LE(worst, 40u) << golden;
    }

    qvtest::TempDir dir;
};

} // namespace

TEST_F(raytraceGolden, BasicSceneWithShadows) {
    const std::string path = file("basic.qza");
    qvtest::writeText(path, basicScene().text());
    compare(render(path), "basic.bmp");
}

TEST_F(raytraceGolden, MirrorAndGlassOverATexturedFloor) {
    const std::string tex = picture("checker.bmp", checker(8, 4, {0.15f, 0.15f, 0.2f}, {1, 1, 1}));
    const std::string path = file("mirror.qza");
    qvtest::writeText(path, mirrorGlassScene(tex).text());
    compare(render(path), "mirror_glass.bmp");
}

TEST_F(raytraceGolden, TextureCodesAndWrapsWithAntiAliasing) {
    const std::string tex = picture("dots.bmp", checker(4, 4, {0, 0, 0}, {0.9f, 0.3f, 0.3f}));
    const std::string path = file("tex.qza");
    qvtest::writeText(path, textureScene(tex).text());
    compare(render(path), "textures.bmp");
}

TEST_F(raytraceGolden, SpotLineLightAndFog) {
    const std::string path = file("spot.qza");
    qvtest::writeText(path, spotFogScene().text());
    compare(render(path), "spot_fog.bmp");
}

TEST_F(raytraceGolden, BinaryFormGivesTheTextFormsPicture) {
    const std::vector<uint8_t> tex = checker(8, 4, {0.15f, 0.15f, 0.2f}, {1, 1, 1});
    const std::string texPath = picture("checker.bmp", tex);
    const std::string text = file("mirror.qza");
    qvtest::writeText(text, mirrorGlassScene(texPath).text());
    const lustrelrender::Image a = render(text);

    Scene scene = mirrorGlassScene("checker.bmp"); // binary files name their pictures by base name
    const std::string binary = file("mirror.qzb");
    qvtest::writeFile(binary, scene.binary({{"checker.bmp", storedLzh("checker.bmp", tex)}}));
    const lustrelrender::Image b = render(binary);
    ASSERT_EQ(a.bits.size(), b.bits.size());
    EXPECT_TRUE(a.bits == b.bits);
    ASSERT_EQ(GetNumTexture(), 1);
    EXPECT_EQ(GetPTF()[0].exists, 1);
    EXPECT_NE(std::string(GetPTF()[0].path).find("~qzbtmp-"), std::string::npos);
}
