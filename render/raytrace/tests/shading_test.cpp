// Shading cases through the exported calls: mirrors, glass, pass-through, lights behind a
// surface, coloured shadows, fog and the background of primary and secondary rays. Each case
// looks from (0, -10, 0) along +y and traces single samples on the plane y = -9.
#include "lustrel.h"
#include "qvtest.h"
#include "scenewriter.h"

#include <functional>
#include <gtest/gtest.h>

using namespace lustrelscene;

namespace {

Material emissive(F3 e) {
    Material m;
    m.diffuse = {0, 0, 0};
    m.ambient = {0, 0, 0};
    m.emission = e;
    return m;
}

// A quad in the plane y = const, facing the camera, x and z within +-r.
void wall(Scene& s, float y, float r, int32_t material, float x0 = 0, float z0 = 0) {
    s.quad({x0 - r, y, z0 - r}, {x0 + r, y, z0 - r}, {x0 + r, y, z0 + r}, {x0 - r, y, z0 + r},
           material);
}

class raytraceShading : public ::testing::Test {
protected:
    void TearDown() override {
        FreeObjects();
        FormatAll();
    }

    // Loads the scene as the front-end does and traces the sample through (x, -9, z).
    Vecf trace(const Scene& scene, float x = 0, float z = 0,
               const std::function<void()>& settings = {}, float sx = 0.5f, float sy = 0.5f) {
        const std::string path = dir.file("scene.qza");
        qvtest::writeText(path, scene.text());
        FreeObjects();
        FormatAll();
        EXPECT_EQ(InitOne(path.c_str()), 0);
        SetViewNo(0);
        SetEye(0, -10, 0);
        SetImgSize(scene.views[0].width, scene.views[0].height);
        if (settings)
            settings();
        SetTextureFiles(path.c_str());
        InitTwo();
        SetScreenPosX(sx);
        SetScreenPosY(sy);
        float p[3] = {x, -9, z}, c[3];
        TraceStart(p, c);
        return {c[0], c[1], c[2]};
    }

    qvtest::TempDir dir;
};

void expectColour(Vecf c, F3 want, float tolerance = 1e-5f) {
    EXPECT_NEAR(c.x, want.x, tolerance);
    EXPECT_NEAR(c.y, want.y, tolerance);
    EXPECT_NEAR(c.z, want.z, tolerance);
}

Scene mirrorScene(float reflectance) {
    Scene s;
    s.background = {1, 0, 0};
    Material mirror = emissive({0.2f, 0.4f, 0.6f});
    mirror.kind = "MIRROR";
    mirror.reflectance = reflectance;
    s.materials = {mirror, emissive({0, 1, 0})};
    wall(s, 0, 5, 1);
    wall(s, -20, 50, 2); // behind the eye: seen only in the mirror
    return s;
}

} // namespace

TEST_F(raytraceShading, MirrorMixesItsReflectionByReflectance) {
    const Scene s = mirrorScene(0.5f);
    // Depth 3: the reflected ray meets the green wall behind the eye.
    expectColour(trace(s), {0.1f, 0.7f, 0.3f});
    // Depth 0: the reflected ray has depth 1 and is not traced; the background colour comes in.
    expectColour(trace(s, 0, 0, [] { SetRayCast(0); }), {0.6f, 0.2f, 0.3f});
    // A weight below the minimum gain is not traced either.
    expectColour(trace(s, 0, 0, [] { SetMinGain(0.6f); }), {0.6f, 0.2f, 0.3f});
}

TEST_F(raytraceShading, MirrorOfReflectanceZeroIsShadedLikeANormalMaterial) {
    expectColour(trace(mirrorScene(0)), {0.2f, 0.4f, 0.6f});
}

TEST_F(raytraceShading, ClearGlassPassesTheRayStraightOn) {
    Scene s;
    Material clear = emissive({1, 1, 1});
    clear.kind = "TRANS";
    clear.opacity = 0;
    clear.refraction = 1.5f; // not used: nothing is refracted
    s.materials = {clear, emissive({0, 0, 1})};
    wall(s, 0, 5, 1);
    wall(s, 3, 5, 2);
    // The same depth and weight: seen even with depth 0.
    expectColour(trace(s, 0, 0, [] { SetRayCast(0); }), {0, 0, 1});
    // Off-centre, through the pane at an angle, still unrefracted: the point behind.
    expectColour(trace(s, 0.3f, 0.2f), {0, 0, 1});
}

TEST_F(raytraceShading, GlassOfIndexOneGoesOnUndeflectedWithItsShare) {
    Scene s;
    Material glass = emissive({1, 0, 0});
    glass.kind = "TRANS";
    glass.opacity = 0.4f;
    glass.refraction = 1.0f;
    s.materials = {glass, emissive({0, 0, 1}), emissive({0, 1, 0})};
    wall(s, 0, 5, 1);
    wall(s, 3, 0.5f, 2, 0.4f, 0.4f); // only where an undeflected ray lands
    wall(s, 4, 8, 3);
    expectColour(trace(s, 0.04f, 0.04f), {0.4f, 0, 0.6f}, 1e-4f);
}

TEST_F(raytraceShading, RefractionBendsTheRayThroughDenseGlass) {
    Scene s;
    Material glass = emissive({0, 0, 0});
    glass.kind = "TRANS";
    glass.opacity = 0.001f; // refracts (opacity 0 would pass straight through)
    glass.refraction = 1.5f;
    s.materials = {glass, emissive({0, 0, 1}), emissive({0, 1, 0})};
    s.box({-5, 0, -5}, {5, 1, 5}, 1); // a slab 1 thick
    // The ray through (0.3, -9, 0) enters at x = 3, is bent toward the normal inside the slab
    // and leaves parallel to itself: at y = 4 it is at x = 4.095 instead of 4.2.
    s.quad({3.95f, 4, -1}, {4.15f, 4, -1}, {4.15f, 4, 1}, {3.95f, 4, 1}, 2);
    s.quad({-20, 4.01f, -20}, {20, 4.01f, -20}, {20, 4.01f, 20}, {-20, 4.01f, 20}, 3);
    const Vecf c = trace(s, 0.3f, 0);
    EXPECT_GT(c.z, 0.85f); // the blue strip: about 0.96 x 0.96 of it after both faces' Fresnel
    EXPECT_LT(c.z, 1.0f);
    EXPECT_LT(c.y, 0.05f);
    // With index 1.0 the same ray is not bent and lands on the green wall beside the strip.
    s.materials[0].refraction = 1.0f;
    const Vecf straight = trace(s, 0.3f, 0);
    EXPECT_GT(straight.y, 0.95f);
    EXPECT_LT(straight.z, 0.01f);
}

TEST_F(raytraceShading, PointLightBehindTheSurfaceAddsOnlyItsAmbient) {
    Scene s;
    Material m;
    m.diffuse = {0.5f, 0.5f, 0.5f};
    m.ambient = {1, 1, 1};
    s.materials = {m};
    wall(s, 0, 5, 1);
    Light L;
    L.kind = "LOCAL";
    L.colour = {1, 1, 1};
    L.ambient = {0.2f, 0.2f, 0.2f};
    L.a = {0, 5, 0}; // behind the wall
    s.lights = {L};
    expectColour(trace(s), {0.1f, 0.1f, 0.1f});
    s.lights[0].a = {0, -5, 0}; // in front, straight on: full diffuse, no attenuation
    expectColour(trace(s), {0.6f, 0.6f, 0.6f});
    // #GAIN attenuation: 1 + 0.1 x + 0.02 x^2 at x = 5.
    s.extraSections = "#GAIN 1 0.1 0.02\r\n";
    expectColour(trace(s), {0.1f + 0.5f / 2.0f, 0.1f + 0.5f / 2.0f, 0.1f + 0.5f / 2.0f});
}

TEST_F(raytraceShading, ASpecularHighlightFollowsTheHalfVector) {
    Scene s;
    Material m;
    m.diffuse = {1, 1, 1};
    m.ambient = {0, 0, 0};
    m.specular = {0.5f, 0.5f, 0.5f};
    m.highlight = 10;
    s.materials = {m};
    wall(s, 0, 5, 1);
    Light L;
    L.kind = "LOCAL";
    L.a = {0, -5, 0};
    s.lights = {L};
    // Light and eye straight on: N.l = 1 and the half vector is N: 1 + 0.5.
    expectColour(trace(s), {1.5f, 1.5f, 1.5f});
}

TEST_F(raytraceShading, AGlassPaneLetsItsShareOfTheLightThroughAndHidesFurtherBlockers) {
    Scene s;
    Material lit;
    lit.diffuse = {1, 1, 1};
    lit.ambient = {0, 0, 0};
    Material pane = lit;
    pane.kind = "TRANS";
    pane.opacity = 0.25f;
    s.materials = {lit, pane};
    wall(s, 0, 5, 1);
    Light L;
    L.kind = "LOCAL";
    L.a = {8, -8, 0};
    s.lights = {L};
    const float straight = 0.70710678f; // N . l toward the light
    expectColour(trace(s), {straight, straight, straight}, 1e-5f);
    // An opaque blocker on the way: only the ambient (none) is left.
    Scene blocked = s;
    blocked.quad({5, -6, -1}, {7, -6, -1}, {7, -6, 1}, {5, -6, 1}, 1);
    expectColour(trace(blocked), {0, 0, 0});
    // A pane nearer to the surface: 0.75 of the light, the blocker behind it is not looked for.
    blocked.quad({3, -4, -1}, {5, -4, -1}, {5, -4, 1}, {3, -4, 1}, 2);
    const float through = 0.75f * straight;
    expectColour(trace(blocked), {through, through, through}, 1e-5f);
}

TEST_F(raytraceShading, SunLightHasNoAttenuationAndCastsShadows) {
    Scene s;
    Material lit;
    lit.diffuse = {1, 0.5f, 0.25f};
    lit.ambient = {0, 0, 0};
    s.materials = {lit};
    wall(s, 0, 5, 1);
    Light sun;
    sun.kind = "SUN";
    sun.a = {2, -2, 0}; // toward the light; the reader makes it unit
    s.lights = {sun};
    s.extraSections = "#GAIN 2 1 1\r\n"; // not applied to a sun
    const float nl = 0.70710678f;
    expectColour(trace(s), {nl, 0.5f * nl, 0.25f * nl});
    // A blocker off the primary ray, on the way to the sun.
    s.quad({1.5f, -2, -0.5f}, {2.5f, -2, -0.5f}, {2.5f, -2, 0.5f}, {1.5f, -2, 0.5f}, 1);
    expectColour(trace(s), {0, 0, 0});
}

TEST_F(raytraceShading, LinearFogAtTheFarDistanceShowsTheBackground) {
    Scene s;
    s.background = {0.2f, 0.4f, 0.8f};
    s.fogKind = 1;
    s.materials = {emissive({1, 1, 1})};
    wall(s, 0, 5, 1);
    s.views[0].near = 1;
    s.views[0].far = 10; // the wall is 10 from the eye
    expectColour(trace(s), {0.2f, 0.4f, 0.8f}, 1e-5f);
    s.views[0].far = 19;
    expectColour(trace(s), {0.6f, 0.7f, 0.9f}, 1e-5f);
    // Equal near and far: no fog instead of a division by zero.
    s.views[0].near = s.views[0].far = 10;
    expectColour(trace(s), {1, 1, 1});
}

TEST_F(raytraceShading, ExponentialFogByDensity) {
    Scene s;
    s.background = {0, 0, 0};
    s.materials = {emissive({1, 1, 1})};
    wall(s, 0, 5, 1);
    s.fogKind = 2;
    s.fogDensity = 0.1f;
    const float f2 = std::exp(-0.1f * 10);
    expectColour(trace(s), {f2, f2, f2}, 1e-5f);
    s.fogKind = 3;
    const float f3 = std::exp(-1.0f);
    expectColour(trace(s), {f3, f3, f3}, 1e-5f);
}

TEST_F(raytraceShading, PrimaryMissShowsThePictureSecondaryMissTheColour) {
    // A 4 x 2 picture: red, green, blue, white along the bottom row; black above.
    std::vector<uint8_t> rgb(4 * 2 * 3, 0);
    const uint8_t row[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
    for (int x = 0; x < 4; ++x)
        for (int k = 0; k < 3; ++k)
            rgb[x * 3 + k] = row[x][k];
    const std::string picture = dir.file("back.bmp");
    qvtest::writeFile(picture, bmp24(4, 2, rgb));

    Scene s;
    s.background = {0.5f, 0.5f, 0.5f};
    s.backImage = picture;
    s.views[0].width = 4;
    s.views[0].height = 2;
    Material mirror = emissive({0, 0, 0});
    mirror.kind = "MIRROR";
    mirror.reflectance = 1;
    s.materials = {mirror};
    wall(s, 0, 1, 1, 3, 0); // a mirror off to the side, at x = 2..4
    // Missing everything: the picture's pixel at the screen position.
    expectColour(trace(s, 0, 0, {}, 0.05f, 0.2f), {1, 0, 0});
    expectColour(trace(s, 0, 0, {}, 0.6f, 0.2f), {0, 0, 1});
    expectColour(trace(s, 0, 0, {}, 0.6f, 0.9f), {0, 0, 0});
    // Rendering at twice the view's size keeps one picture pixel per view pixel.
    expectColour(trace(
                     s, 0, 0, [] { SetImgSize(8, 4); }, 0.3f, 0.2f),
                 {0, 1, 0});
    // The mirror's reflected ray misses: the background colour, not the picture.
    expectColour(trace(s, 0.3f, 0, {}, 0.05f, 0.2f), {0.5f, 0.5f, 0.5f});
}

TEST_F(raytraceShading, APictureTwiceAsWideAsTheViewIsCutToItsMiddleHalf) {
    std::vector<uint8_t> rgb(8 * 3);
    for (int x = 0; x < 8; ++x)
        rgb[x * 3] = uint8_t(x * 30);
    const std::string picture = dir.file("wide.bmp");
    qvtest::writeFile(picture, bmp24(8, 1, rgb));
    Scene s;
    s.backImage = picture;
    s.views[0].width = 4;
    s.views[0].height = 1;
    s.materials = {emissive({1, 1, 1})};
    wall(s, 50, 0.1f, 1, 100, 100);                                      // far away from every ray
    EXPECT_NEAR(trace(s, 0, 0, {}, 0.0f, 0.5f).x, 60 / 255.0f, 1e-6f);   // column 2
    EXPECT_NEAR(trace(s, 0, 0, {}, 0.99f, 0.5f).x, 150 / 255.0f, 1e-6f); // column 5
}

TEST_F(raytraceShading, MaterialZeroIsTheDefaultMaterial) {
    Scene s;
    s.materials = {emissive({1, 0, 0})};
    wall(s, 0, 5, 0); // material number 0: a shape without colour
    Light L;
    L.kind = "LOCAL";
    L.a = {0, -5, 0};
    s.lights = {L};
    const Vecf c = trace(s);
    // The engine's default colour: diffuse 0.8, ambient 0.5, specular 0.5 with highlight 64,
    // lit straight on by a white light without ambient.
    expectColour(c, {0.8f + 0.4f, 0.8f + 0.4f, 0.8f + 0.4f}, 1e-4f);
    // A number beyond the list takes it too.
    s.objects.clear();
    wall(s, 0, 5, 7);
    expectColour(trace(s), {1.2f, 1.2f, 1.2f}, 1e-4f);
}
