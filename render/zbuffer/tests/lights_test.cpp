// Light and material sections, and the per-vertex lighting.
#include "lights.h"
#include "materials.h"
#include "textures.h"
#include "triangles.h"
#include "zbuffer_testutil.h"

#include <gtest/gtest.h>

namespace zbuf {
namespace {

// One vertex at (0, 0, 5) in view coordinates facing the eye (normal (0, 0, -1)), lit by the
// lights of `lightText` with material 1 of `materialText`.
ZVector litColour(const std::string& lightText, const std::string& materialText,
                  ZVector normal = {0, 0, -1}, ZVector position = {0, 0, 5},
                  int32_t materialNumber = 1) {
    // The reader results are not checked here, so an empty text simply stands for an empty list:
    // no lights, or no materials but the default one.
    ZLightList lights;
    ZMaterialList materials;
    TextStream l(lightText), m(materialText);
    lights.readLightsText(l);
    materials.readMaterialsText(m);
    // A default ZMatrix is the identity, so the positions and directions in the texts are already
    // view coordinates. The call is still needed, as it fills the view-space copies that the
    // lighting works with.
    lights.transformLights(ZMatrix());
    RenderTriangle t;
    t.material = materialNumber;
    // All three vertices are alike, so the colour of vertex 0 speaks for the triangle.
    for (int k = 0; k < 3; ++k) {
        t.viewPos[k] = position;
        t.viewNormal[k] = normal;
    }
    ZTextureTable textures;
    lights.computeVertexColours(t, materials, textures);
    return t.vertexColour[0];
}

// After the kind come diffuse, ambient, specular, highlight and emission. With no specular and no
// emission, a result is made of the ambient and diffuse terms alone.
const std::string kMatte = "#MATERIAL 1\nNORMAL\n0.5 0.5 0.5\n0.2 0.2 0.2\n0 0 0\n0\n0 0 0\n";
// A sun straight behind the eye: direction toward the light (0, 0, -1) in view coordinates.
const std::string kSun = "#LIGHT 1\nSUN\n1 1 1\n0.5 0.5 0.5\n0 0 -1\n";

void expectColour(const ZVector& got, float r, float g, float b) {
    EXPECT_NEAR(got.x, r, 1e-5f);
    EXPECT_NEAR(got.y, g, 1e-5f);
    EXPECT_NEAR(got.z, b, 1e-5f);
}

TEST(ZBufferLights, NoLightsLeaveTheEmissionAlone) {
    expectColour(litColour("", kMatte), 0, 0, 0);
    // All reflectances are 1, so an ambient or diffuse term added without a light would show at
    // once over the emission.
    expectColour(litColour("", "#MATERIAL 1\nNORMAL\n1 1 1\n1 1 1\n1 1 1\n0\n0.1 0.2 0.3\n"), 0.1f,
                 0.2f, 0.3f);
}

TEST(ZBufferLights, AmbientPlusDiffuse) {
    // 0.2 x 0.5 ambient + 1 x 0.5 x 1 diffuse.
    expectColour(litColour(kSun, kMatte), 0.6f, 0.6f, 0.6f);
}

TEST(ZBufferLights, TwoIdenticalLightsDoubleBothTerms) {
    const std::string two = "#LIGHT 2\nSUN\n0.4 0.4 0.4\n0.5 0.5 0.5\n0 0 -1\n"
                            "SUN\n0.4 0.4 0.4\n0.5 0.5 0.5\n0 0 -1\n";
    // Each light brings its own ambient term: 0.5 x 0.2 = 0.1 ambient and 0.4 x 0.5 = 0.2 diffuse,
    // twice over. The light colour 0.4 keeps the sum at 0.6, below the limit of 1 that would hide
    // a wrong total.
    expectColour(litColour(two, kMatte), 2 * (0.1f + 0.2f), 0.6f, 0.6f);
}

TEST(ZBufferLights, BackFacesAreLitLikeFrontFaces) {
    // The normal points away from both eye and sun. It has to be turned toward the eye before the
    // diffuse product is taken, otherwise only the ambient 0.1 would remain.
    expectColour(litColour(kSun, kMatte, {0, 0, 1}), 0.6f, 0.6f, 0.6f);
}

TEST(ZBufferLights, ChannelsAreLimitedToOneEach) {
    const std::string bright = "#MATERIAL 1\nNORMAL\n1.5 0.2 0\n0.2 0 0\n0 0 0\n0\n0 0 0\n";
    // Red reaches 0.5 x 0.2 + 1.5 = 1.6 and is cut to 1, while green stays 0.2. Scaling the whole
    // colour down to fit would have lowered green to 0.125.
    expectColour(litColour(kSun, bright), 1.0f, 0.2f, 0.0f);
}

TEST(ZBufferLights, NoSpecularWithoutDiffuse) {
    // Light from behind the surface (normal faces the eye, light beyond it), large Ks.
    const std::string shiny = "#MATERIAL 1\nNORMAL\n0.5 0.5 0.5\n0 0 0\n1 1 1\n10\n0 0 0\n";
    const std::string behind = "#LIGHT 1\nSUN\n1 1 1\n0 0 0\n0 0 1\n";
    // The light has no ambient part and the diffuse product is negative, so the specular term is
    // the only one that could show. It must be skipped when the diffuse one is zero.
    expectColour(litColour(behind, shiny), 0, 0, 0);
}

TEST(ZBufferLights, HighlightZeroAddsTheFullSpecularTerm) {
    // A sun from the side: d = cos 60 = 0.5; with highlight 0 s^0 = 1, so Ks x Ld adds in full.
    const std::string side = "#LIGHT 1\nSUN\n1 1 1\n0 0 0\n0.8660254 0 -0.5\n";
    const std::string glossy = "#MATERIAL 1\nNORMAL\n0.2 0.2 0.2\n0 0 0\n0.3 0.3 0.3\n0\n0 0 0\n";
    expectColour(litColour(side, glossy), 0.1f + 0.3f, 0.4f, 0.4f);
    const std::string sharp = "#MATERIAL 1\nNORMAL\n0.2 0.2 0.2\n0 0 0\n0.3 0.3 0.3\n128\n0 0 0\n";
    // For this slanted light s is below 1, so the power 128 makes the specular term vanish and
    // leaves the diffuse 0.5 x 0.2 = 0.1.
    EXPECT_NEAR(litColour(side, sharp).x, 0.1f, 1e-4f);
}

TEST(ZBufferLights, PointLightsShineFromTheirPlace) {
    // A point light at (0, 5, 5) over the vertex at (0, 0, 5) with normal (0, 1, 0): d = 1.
    const std::string point = "#LIGHT 1\nLOCAL\n1 1 1\n0 0 0\n0 5 5\n";
    // The full 0.5 arrives from five units away, so there is no fall-off with distance. The normal
    // is at right angles to the line of sight, and turning normals toward the eye must leave it as
    // it is.
    expectColour(litColour(point, kMatte, {0, 1, 0}), 0.5f, 0.5f, 0.5f);
}

TEST(ZBufferLights, SpotCone) {
    // A spot at the eye pointing along +z; the vertex at (x, 0, 5) makes the angle atan(x / 5).
    auto spot = [](float x, int exponent, int angle) {
        const std::string light = "#LIGHT 1\nSPOT\n1 1 1\n0.5 0.5 0.5\n0 0 0\n0 0 1\n" +
                                  std::to_string(exponent) + " " + std::to_string(angle) + "\n";
        // The normal points straight back at the spot, which keeps the diffuse factor at 1 for any
        // x. Only the cone factor a changes between the calls.
        return litColour(light, kMatte, ZVector(-x, 0, -5).normalised(), {x, 0, 5}).x;
    };
    EXPECT_NEAR(spot(0, 50, 30), 0.1f + 0.5f, 1e-5f); // on the axis: a = 1 for any exponent
    // The x at which the angle from the axis is 30 degrees, 5 x tan(30) or about 2.887; the small
    // constant turns degrees into radians. The factors below step just inside and just outside the
    // cone.
    const float atAngle = 5.0f * std::tan(30.0f * 0.017453292f);
    // At the half angle: a = cos(30)^2 (within float rounding of the cone test).
    const float inside = spot(atAngle * 0.9999f, 2, 30);
    // cos(30) squared is 0.75, so the result is 0.1 + 0.375 = 0.475.
    EXPECT_NEAR(inside, 0.1f + 0.5f * 0.75f, 1e-3f);
    // Just outside: only the ambient term.
    EXPECT_NEAR(spot(atAngle * 1.01f, 2, 30), 0.1f, 1e-6f);
}

TEST(ZBufferLights, KindWordsMatchBySubstringInOrder) {
    EXPECT_EQ(lightKind("LOCAL"), 0);
    EXPECT_EQ(lightKind("SUN"), 1);
    EXPECT_EQ(lightKind("SPOT"), 2);
    // LOCAL is looked for before SUN, so it wins even where SUN comes first in the word.
    EXPECT_EQ(lightKind("SUNLOCAL"), 0);
    // A word that contains none of the names counts as a sun; it is not an error.
    EXPECT_EQ(lightKind("LAMP"), 1);
}

TEST(ZBufferLights, ReaderResults) {
    struct Case {
        std::string text;
        // 1 only when every announced light was read. Otherwise 0, yet the lights completed before
        // the fault stay in the list, so a caller can get 0 and a list that is not empty.
        int result;
        std::size_t lights;
    } cases[] = {
        {kSun, 1, 1},
        {"#LIGHT 2\nSUN\n1 1 1\n0 0 0\n0 0 -1\n#MATERIAL 0\n", 0, 1}, // '#' too early
        {"#LIGHT 2\nSUN\n1 1 1\n0 0 0\n0 0 -1\nSPOT\n1 1", 0, 1},     // cut off
        {"#LIGHT -1\n", 0, 0},
        {"nothing here", 0, 0},
        {"#LIGHT 1\nSPOT\n1 1 1\n0 0 0\n1 2 3\n0 0 1\n4 45\n", 1, 1},
    };
    for (const Case& c : cases) {
        ZLightList lights;
        TextStream in(c.text);
        EXPECT_EQ(lights.readLightsText(in), c.result) << c.text;
        EXPECT_EQ(lights.size(), c.lights) << c.text;
    }
}

TEST(ZBufferLights, BinaryLightsTruncateTheSpotNumbersAndRejectLongWords) {
    zbuftest::BinaryFile f;
    // The 14 floats are diffuse, ambient, position and direction, then exponent and angle. The
    // last two are stored as integers cut toward zero: 2.9 gives 2 and -30.7 gives -30, where
    // rounding down would give -31.
    f.i32(2).counted("SPOT").f32s({1, 1, 1, 0, 0, 0, 1, 2, 3, 0, 0, 1, 2.9f, -30.7f});
    // All 300 bytes of the word are really there, so it is its length that stops the reader and
    // not the end of the data. The first light is kept.
    f.i32(300).raw(std::string(300, 'S'));
    qvtest::TempDir dir;
    f.save(dir.file("l.bin"));
    qvrender::MappedFile file;
    ASSERT_TRUE(file.open(dir.file("l.bin")));
    qvrender::BinaryReader in(file.bytes());
    ZLightList lights;
    EXPECT_EQ(lights.readLightsBinary(in), 0);
    ASSERT_EQ(lights.size(), 1u);
    EXPECT_EQ(lights[0].spotExponent, 2);
    EXPECT_EQ(lights[0].spotAngle, -30);
    EXPECT_FLOAT_EQ(lights[0].position.z, 3);
}

TEST(ZBufferLights, ViewCoordinatesOfLights) {
    ZLightList lights;
    TextStream in("#LIGHT 2\nSUN\n1 1 1\n0 0 0\n0 0 4\nSPOT\n1 1 1\n0 0 0\n0 1 0\n0 3 0\n1 20\n");
    ASSERT_EQ(lights.readLightsText(in), 1);
    ZMatrix m; // eye at (0, 0, 0) looking along +y with +z up
    // These four entries turn the identity into view y = -world z and view z = world y.
    m.m[5] = 0;
    m.m[6] = 1;
    m.m[9] = -1;
    m.m[10] = 0;
    lights.transformLights(m);
    // The sun's (0, 0, 4) turns to (0, -4, 0) and is brought to length 1. The spot's direction of
    // length 3 is treated the same way, while its position is only transformed.
    EXPECT_NEAR(lights[0].viewDirection.y, -1.0f, 1e-6f);
    EXPECT_NEAR(lights[1].viewPosition.z, 1.0f, 1e-6f);
    EXPECT_NEAR(lights[1].viewDirection.z, 1.0f, 1e-6f);
}

TEST(ZBufferMaterials, KindsAndValues) {
    ZMaterialList materials;
    // The kind decides how many numbers follow the emission: one reflectance for MIRROR, an
    // opacity and a refractive index for TRANS, none for the rest. A wrong count would shift the
    // reading of the next material, which is why three different kinds stand in a row.
    TextStream in("#MATERIAL 3\nMIRROR\n1 0 0\n0 1 0\n0 0 1\n64\n0.1 0.1 0.1\n0.7\n"
                  "TRANS\n0.5 0.5 0.5\n0.8 0.8 0.8\n0 0 0\n0\n0 0 0\n0.5 1\n"
                  "STRANGE\n1 1 1\n1 1 1\n1 1 1\n1\n1 1 1\n");
    EXPECT_EQ(materials.readMaterialsText(in), 1);
    ASSERT_EQ(materials.size(), 3u);
    // Material numbers start at 1, as in the triangles that refer to them.
    EXPECT_EQ(materials.material(1).kind, 1);
    EXPECT_FLOAT_EQ(materials.material(1).reflectance, 0.7f);
    EXPECT_EQ(materials.material(1).highlight, 64);
    EXPECT_FLOAT_EQ(materials.material(1).opacity, 1.0f);
    EXPECT_EQ(materials.material(2).kind, 2);
    EXPECT_FLOAT_EQ(materials.material(2).opacity, 0.5f);
    EXPECT_FLOAT_EQ(materials.material(2).refractiveIndex, 1.0f);
    EXPECT_EQ(materials.material(3).kind, 0); // no kind word matched: no extra values
    EXPECT_FLOAT_EQ(materials.material(3).diffuse.x, 1.0f);
}

TEST(ZBufferMaterials, NumberZeroAndNumbersBeyondTheListAreTheDefaultMaterial) {
    ZMaterialList materials;
    TextStream in(kMatte);
    materials.readMaterialsText(in);
    // The list holds one material, so 2 is the first number past its end.
    for (int32_t m : {0, 2, -1, 1000}) {
        const ZMaterial& d = materials.material(m);
        EXPECT_FLOAT_EQ(d.diffuse.x, 0.8f) << m;
        EXPECT_FLOAT_EQ(d.ambient.y, 0.5f) << m;
        EXPECT_FLOAT_EQ(d.specular.z, 0.5f) << m;
        EXPECT_EQ(d.highlight, 64) << m;
        EXPECT_FLOAT_EQ(d.opacity, 1.0f) << m;
    }
    // Material 0 is lit with those values: 0.5 x 0.5 ambient + 0.8 diffuse + 0.5 specular.
    const ZVector c = litColour(kSun, kMatte, {0, 0, -1}, {0, 0, 5}, 0);
    // The sum is 1.55 and is cut to 1, which hides the single terms. The dimmer light below gives
    // 0.1 + 0.16 + 0.1 = 0.36 and shows each of them.
    EXPECT_NEAR(c.x, std::min(0.25f + 0.8f + 0.5f, 1.0f), 1e-5f);
    // Light, eye and normal lie on one line, so s = 1 and the highlight of 64 has no effect on the
    // specular term.
    const ZVector dim = litColour("#LIGHT 1\nSUN\n0.2 0.2 0.2\n0.2 0.2 0.2\n0 0 -1\n", "",
                                  {0, 0, -1}, {0, 0, 5}, 0);
    EXPECT_NEAR(dim.x, 0.5f * 0.2f + 0.8f * 0.2f + 0.5f * 0.2f, 1e-5f);
}

TEST(ZBufferMaterials, ShortSectionsKeepWhatWasRead) {
    ZMaterialList materials;
    // Dropping the last four characters leaves one of the three emission numbers, so the only
    // material is incomplete and is not kept.
    TextStream in(kMatte.substr(0, kMatte.size() - 4) + "\n");
    // The first 12 characters of kMatte are its header line. Replacing them announces two
    // materials: one complete, and one cut off within its diffuse colour.
    std::string two = "#MATERIAL 2\n" + kMatte.substr(12) + "NORMAL\n1 1";
    TextStream second(two);
    EXPECT_EQ(materials.readMaterialsText(in), 0);
    EXPECT_EQ(materials.size(), 0u);
    EXPECT_EQ(materials.readMaterialsText(second), 0);
    EXPECT_EQ(materials.size(), 1u);
}

TEST(ZBufferMaterials, TransWithFullOpacityLightsLikeNormal) {
    const std::string trans =
        "#MATERIAL 1\nTRANS\n0.5 0.5 0.5\n0.2 0.2 0.2\n0 0 0\n0\n0 0 0\n1 1.3\n";
    // At opacity 1 the colour is the plain 0.1 + 0.5, and the refractive index of 1.3 plays no
    // part in it.
    expectColour(litColour(kSun, trans), 0.6f, 0.6f, 0.6f);
}

TEST(ZBufferMaterials, TexturedTrianglesByTheirFlags) {
    qvtest::TempDir dir;
    qvtest::writeFile(dir.file("t.bmp"), zbuftest::makeBmp24(1, 1, [](int, int) { return 0xFFu; }));
    ZTextureTable textures;
    const std::string p = "\"" + dir.file("t.bmp") + "\"";
    // One image is listed three times with different flags, and the #TEXSHADE section names the
    // third. Differences between the results therefore come from the flags and the shading entry,
    // not from the picture.
    TextStream in("#IMAGE 3\n" + p + " BMP T M D F\n" + p + " BMP T M M S 0 0 1 255\n" + p +
                  " BMP T M D F\n#TEXSHADE 1\n3\n");
    ASSERT_EQ(textures.readTexturesText(in), 1);
    ZLightList lights;
    TextStream l("#LIGHT 1\nSUN\n0.5 0.5 0.5\n0.5 0.5 0.5\n0 0 -1\n");
    lights.readLightsText(l);
    lights.transformLights(ZMatrix());
    ZMaterialList materials;
    TextStream m("#MATERIAL 1\nTRANS\n0.5 0.5 0.5\n0.2 0.2 0.2\n0 0 0\n0\n0 0 0\n0.25 1\n");
    materials.readMaterialsText(m);
    // Returns the whole triangle, because computeVertexColours sets the opacity along with the
    // colours.
    auto light = [&](int32_t texture) {
        RenderTriangle t;
        t.material = 1;
        t.texture = texture;
        for (int k = 0; k < 3; ++k) {
            t.viewPos[k] = {0, 0, 5};
            t.viewNormal[k] = {0, 0, -1};
        }
        lights.computeVertexColours(t, materials, textures);
        return t;
    };
    const RenderTriangle plain = light(1);
    EXPECT_FLOAT_EQ(plain.vertexColour[0].x, 0.0f); // not lit: the texel is drawn as it is
    // The material's opacity of 0.25 is ignored along with its colours.
    EXPECT_FLOAT_EQ(plain.opacity, 1.0f);
    const RenderTriangle base = light(2);
    // Ambient 0.5 x 0.2 = 0.1 plus diffuse 0.5 x 0.5 = 0.25.
    EXPECT_NEAR(base.vertexColour[0].x, 0.1f + 0.25f, 1e-5f); // lit with its own material
    EXPECT_FLOAT_EQ(base.opacity, 0.25f);
    const RenderTriangle shaded = light(3);
    // Grey 0.7 replaces the material's diffuse and ambient values, giving 0.35 + 0.35 = 0.7, but
    // the opacity still comes from the material.
    EXPECT_NEAR(shaded.vertexColour[0].x, 0.7f * 0.5f + 0.7f * 0.5f, 1e-5f); // the fixed grey
    EXPECT_FLOAT_EQ(shaded.opacity, 0.25f);
    // The table ends at 3, so 9 must fall back to the material's own 0.35 and not read past the
    // end.
    const RenderTriangle missing = light(9); // no such texture: lit as untextured
    EXPECT_NEAR(missing.vertexColour[0].x, 0.35f, 1e-5f);
}

} // namespace
} // namespace zbuf
