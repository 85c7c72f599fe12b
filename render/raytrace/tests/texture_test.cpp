// Textures: the texel lookup with its wrap modes and codes, the alpha maps, the BMP loader's
// bounds, path words, and SetTextureFiles through the exported calls.
#include "lustrel.h"
#include "qvtest.h"
#include "readers.h"
#include "scenewriter.h"
#include "texture.h"

#include <cstring>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

using namespace lustrel;

namespace {

// A w x h texture whose texel (x, y) has red = 10 x + 1, green = 10 y + 1, blue 7.
RayTexture ramp(int32_t w, int32_t h, int32_t wrap, int32_t code) {
    RayTexture t;
    t.width = w;
    t.height = h;
    t.wrap = wrap;
    t.code = code;
    t.rgb.resize(size_t(w) * h * 3);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            uint8_t* p = &t.rgb[(size_t(y) * w + x) * 3];
            p[0] = uint8_t(10 * x + 1);
            p[1] = uint8_t(10 * y + 1);
            p[2] = 7;
        }
    return t;
}

// Samples at one coordinate pair (all three vertices carry it).
float sampleAt(const RayTexture& t, float u, float v, V3& colour, int32_t& code) {
    const float w[3] = {1, 0, 0}, us[3] = {u, u, u}, vs[3] = {v, v, v};
    return sampleTexel(t, w, us, vs, colour, code);
}

V3 texelColour(int x, int y) {
    return {(10 * x + 1) / 255.0f, (10 * y + 1) / 255.0f, 7 / 255.0f};
}

void expectV3(V3 a, V3 b) {
    EXPECT_FLOAT_EQ(a.x, b.x);
    EXPECT_FLOAT_EQ(a.y, b.y);
    EXPECT_FLOAT_EQ(a.z, b.z);
}

const V3 kSurface{0.1f, 0.2f, 0.3f};

} // namespace

TEST(raytraceTexture, WrapModesOutsideTheUnitSquare) {
    int32_t code;
    V3 c = kSurface;
    // Repeat: (1.25, -0.5) samples at (0.25, 0.5).
    RayTexture t = ramp(4, 4, WrapRepeat, 0);
    EXPECT_EQ(sampleAt(t, 1.25f, -0.5f, c, code), 1.0f);
    expectV3(c, texelColour(1, 2));
    // Surface: the colour is left as it is, opaque.
    t.wrap = WrapSurface;
    c = kSurface;
    EXPECT_EQ(sampleAt(t, 1.25f, -0.5f, c, code), 1.0f);
    expectV3(c, kSurface);
    // Transparent: a hole.
    t.wrap = WrapTransparent;
    c = kSurface;
    EXPECT_EQ(sampleAt(t, 1.25f, -0.5f, c, code), 0.0f);
    expectV3(c, kSurface);
}

TEST(raytraceTexture, RepeatFoldsEveryRange) {
    RayTexture t = ramp(10, 10, WrapRepeat, 0);
    struct Case {
        float u, v;
        int x, y;
    } cases[] = {
        {1.0f, 0.5f, 9, 5},     // u exactly 1: the last column
        {-2.55f, 0.05f, 4, 0},  // -2.55 -> 0.45
        {3.35f, 0.05f, 3, 0},   // 3.35 -> 0.35
        {1.00005f, 0.5f, 9, 5}, // within 0.0001 of the square: unchanged, limited
        {-0.00005f, 0.5f, 0, 5}, {0.5f, -0.25f, 5, 7}, {-0.0f, 0.0f, 0, 0}, // -0 is not negative
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.u) + "," + std::to_string(k.v));
        V3 c = kSurface;
        int32_t code;
        sampleAt(t, k.u, k.v, c, code);
        expectV3(c, texelColour(k.x, k.y));
    }
    // -0 needs no wrap at all: with the surface wrap it still samples.
    t.wrap = WrapSurface;
    V3 c = kSurface;
    int32_t code;
    sampleAt(t, -0.0f, 0.0f, c, code);
    expectV3(c, texelColour(0, 0));
}

TEST(raytraceTexture, WeightsInterpolateTheVertexCoordinates) {
    RayTexture t = ramp(10, 10, WrapRepeat, 0);
    const float w[3] = {0.5f, 0.25f, 0.25f}, u[3] = {0, 0.8f, 0}, v[3] = {0, 0, 0.8f};
    V3 c;
    int32_t code;
    sampleTexel(t, w, u, v, c, code);
    expectV3(c, texelColour(2, 2)); // (0.2, 0.2)
}

TEST(raytraceTexture, CodesAndBumpTextures) {
    RayTexture t = ramp(2, 2, WrapRepeat, 3);
    buildAlphaMap(t, 2, 0, 0, 1, 255);
    V3 c = kSurface;
    int32_t code = -1;
    // Code 3 keeps the surface colour and gives the map's alpha.
    EXPECT_EQ(sampleAt(t, 0.25f, 0.25f, c, code), 1.0f);
    EXPECT_EQ(code, 3);
    expectV3(c, kSurface);
    // Code 0 gives alpha 1 whatever the map.
    t.code = 0;
    EXPECT_EQ(sampleAt(t, 0.25f, 0.25f, c, code), 1.0f);
    expectV3(c, texelColour(0, 0));
    // A bump texture changes nothing and counts as code 0.
    t.kind = 1;
    t.code = 4;
    c = kSurface;
    EXPECT_EQ(sampleAt(t, 0.25f, 0.25f, c, code), 1.0f);
    EXPECT_EQ(code, 0);
    expectV3(c, kSurface);
}

TEST(raytraceTexture, AlphaMaps) {
    RayTexture t = ramp(1, 1, WrapRepeat, 2);
    struct Case {
        uint8_t grey;
        int32_t lowGrey, lowAlpha, highGrey, highAlpha;
        uint8_t alpha;
    } cases[] = {
        {0, 0, 0, 1, 255, 0},         // the engine's numbers: black is a hole
        {1, 0, 0, 1, 255, 255},       // every other grey is opaque
        {100, 50, 0, 150, 200, 100},  // on the ramp
        {40, 50, 10, 150, 200, 10},   // below
        {200, 50, 10, 150, 200, 200}, // above
        {100, 100, 10, 100, 250, 10}, // equal bounds: a threshold, no division
        {101, 100, 10, 100, 250, 250},
        {100, 50, -20, 150, 300, 140}, // out-of-range alphas are limited to a byte
        {10, 50, -20, 150, 300, 0},
        {200, 50, -20, 150, 300, 255},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(int(k.grey));
        t.rgb = {k.grey, k.grey, k.grey};
        t.code = 2;
        buildAlphaMap(t, 2, k.lowGrey, k.lowAlpha, k.highGrey, k.highAlpha);
        ASSERT_EQ(t.alpha.size(), 1u);
        EXPECT_EQ(t.alpha[0], k.alpha);
        EXPECT_EQ(t.alphaState, 1);
    }
    // Grey is the integer mean of the three channels.
    t.rgb = {0, 0, 2};
    buildAlphaMap(t, 2, 0, 0, 1, 255);
    EXPECT_EQ(t.alpha[0], 0);
    // 'F': code 3 gets an all-zero map and becomes 1; another code becomes 0 without a map.
    RayTexture a = ramp(2, 2, WrapRepeat, 3);
    buildAlphaMap(a, 1, 0, 0, 0, 0);
    EXPECT_EQ(a.code, 1);
    EXPECT_EQ(a.alpha, std::vector<uint8_t>(4, 0));
    RayTexture b = ramp(2, 2, WrapRepeat, 2);
    buildAlphaMap(b, 1, 0, 0, 0, 0);
    EXPECT_EQ(b.code, 0);
    EXPECT_TRUE(b.alpha.empty());
    // Code 0: no map at all.
    RayTexture d = ramp(2, 2, WrapRepeat, 0);
    buildAlphaMap(d, 2, 0, 0, 1, 255);
    EXPECT_TRUE(d.alpha.empty());
    EXPECT_EQ(d.alphaState, 0);
}

namespace {

std::vector<uint8_t> oneBitBmp() {
    // 8 x 1 pixels, palette black (0) and white (1), bits 1010 0000 from the left.
    std::vector<uint8_t> f(14 + 40 + 8 + 4, 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int k = 0; k < 4; ++k)
            f[at + k] = uint8_t(v >> (8 * k));
    };
    f[0] = 'B';
    f[1] = 'M';
    put32(2, uint32_t(f.size()));
    put32(10, 14 + 40 + 8);
    put32(14, 40);
    put32(18, 8);
    put32(22, 1);
    f[26] = 1;
    f[28] = 1;
    put32(46, 2);
    // palette entry 1: white
    f[58] = f[59] = f[60] = 255;
    f[62] = 0xA0;
    return f;
}

void put32(std::vector<uint8_t>& f, size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k)
        f[at + k] = uint8_t(v >> (8 * k));
}

} // namespace

TEST(raytraceTexture, OneBitPictureGivesHolesAtBlack) {
    qvtest::TempDir dir;
    const std::string path = dir.file("bits.bmp");
    qvtest::writeFile(path, oneBitBmp());
    RayTexture t;
    ASSERT_EQ(loadBmpChannels(path, t.width, t.height, t.rgb), BmpLoad::Ok);
    ASSERT_EQ(t.width, 8);
    ASSERT_EQ(t.height, 1);
    t.code = 2;
    buildAlphaMap(t, 2, 0, 0, 1, 255);
    const uint8_t want[8] = {255, 0, 255, 0, 0, 0, 0, 0};
    for (int x = 0; x < 8; ++x) {
        EXPECT_EQ(t.alpha[x], want[x]) << x;
        EXPECT_EQ(t.rgb[3 * x], want[x]) << x;
    }
}

TEST(raytraceTexture, DamagedOrUnsupportedPicturesAreRefused) {
    qvtest::TempDir dir;
    const std::vector<uint8_t> good = lustrelscene::bmp24(3, 2, std::vector<uint8_t>(18, 9));
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
    } cases[] = {
        {"truncated pixels", [](std::vector<uint8_t>& f) { f.resize(f.size() - 5); }},
        {"truncated header", [](std::vector<uint8_t>& f) { f.resize(30); }},
        {"pixel offset past the end", [](std::vector<uint8_t>& f) { put32(f, 10, 1u << 30); }},
        {"huge width", [](std::vector<uint8_t>& f) { put32(f, 18, 0x7FFFFFFF); }},
        {"zero width", [](std::vector<uint8_t>& f) { put32(f, 18, 0); }},
        {"negative width", [](std::vector<uint8_t>& f) { put32(f, 18, uint32_t(-3)); }},
        {"compressed", [](std::vector<uint8_t>& f) { put32(f, 30, 1); }},
        {"32 bits", [](std::vector<uint8_t>& f) { f[28] = 32; }},
        {"16 bits", [](std::vector<uint8_t>& f) { f[28] = 16; }},
        {"not a bitmap", [](std::vector<uint8_t>& f) { f[0] = 'X'; }},
        {"info header size past the end", [](std::vector<uint8_t>& f) { put32(f, 14, 1u << 31); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> f = good;
        c.damage(f);
        const std::string path = dir.file("bad.bmp");
        qvtest::writeFile(path, f);
        int32_t w, h;
        std::vector<uint8_t> rgb;
        EXPECT_EQ(loadBmpChannels(path, w, h, rgb), BmpLoad::Refused);
        EXPECT_TRUE(rgb.empty());
    }
    // A palette that claims more colours than the bit count allows is held to what it allows,
    // and a pixel index without palette entry reads black.
    std::vector<uint8_t> pal = oneBitBmp();
    put32(pal, 46, 1000);
    qvtest::writeFile(dir.file("pal.bmp"), pal);
    int32_t w, h;
    std::vector<uint8_t> rgb;
    ASSERT_EQ(loadBmpChannels(dir.file("pal.bmp"), w, h, rgb), BmpLoad::Ok);
    EXPECT_EQ(rgb[0], 255);
    put32(pal, 46, 1); // only black: the white pixels lose their entry
    qvtest::writeFile(dir.file("pal.bmp"), pal);
    ASSERT_EQ(loadBmpChannels(dir.file("pal.bmp"), w, h, rgb), BmpLoad::Ok);
    EXPECT_EQ(rgb[0], 0);
    EXPECT_EQ(loadBmpChannels(dir.file("missing.bmp"), w, h, rgb), BmpLoad::CannotOpen);
    qvtest::writeFile(dir.file("good.bmp"), good);
    EXPECT_EQ(loadBmpChannels(dir.file("good.bmp"), w, h, rgb), BmpLoad::Ok);
    EXPECT_EQ(rgb.size(), 18u);
}

TEST(raytraceTexture, PathWords) {
    struct Case {
        const char* text;
        const char* path;
        const char* next;
    } cases[] = {
        {"plain/path.bmp BMP", "plain/path.bmp", "BMP"},
        {"\"quoted.bmp\" BMP", "quoted.bmp", "BMP"},
        {"\"with blank.bmp\" BMP", "with blank.bmp", "BMP"},
        {"\"two  blanks\tand tab.bmp\" BMP", "two  blanks\tand tab.bmp", "BMP"},
        {"\"C:\\tex\\a b.bmp\" T", "C:\\tex\\a b.bmp", "T"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        WordReader r(c.text);
        std::string path;
        ASSERT_TRUE(r.pathWord(path));
        EXPECT_EQ(path, c.path);
        std::string_view next;
        ASSERT_TRUE(r.word(next));
        EXPECT_EQ(next, c.next);
    }
    WordReader unclosed("\"never closed");
    std::string path;
    ASSERT_TRUE(unclosed.pathWord(path));
    EXPECT_EQ(path, "never closed");
    EXPECT_TRUE(unclosed.atEnd());
}

namespace {

class raytraceTextureFiles : public ::testing::Test {
protected:
    void TearDown() override {
        FreeObjects();
        FormatAll();
    }
    qvtest::TempDir dir;
};

} // namespace

TEST_F(raytraceTextureFiles, ListsTexturesAndLoadsThemFromTheRecords) {
    const std::string red = dir.file("red.bmp"), blue = dir.file("blue sky.bmp");
    qvtest::writeFile(red, lustrelscene::bmp24(1, 1, {255, 0, 0}));
    qvtest::writeFile(blue, lustrelscene::bmp24(1, 1, {0, 0, 255}));
    lustrelscene::Scene s;
    s.textures = {{red, 'M', 'D'}, {dir.file("missing.bmp"), 'M', 'D'}};
    lustrelscene::Material m;
    m.ambient = {1, 1, 1};
    s.materials = {m};
    s.quad({-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}, 1, 1);
    s.quad({-5, 1, -5}, {5, 1, -5}, {5, 1, 5}, {-5, 1, 5}, 1, 2);
    const std::string path = dir.file("t.qza");
    qvtest::writeText(path, s.text());
    FormatAll();
    ASSERT_EQ(InitOne(path.c_str()), 0);
    ASSERT_EQ(GetNumTexture(), 2);
    TextureFile* files = GetPTF();
    EXPECT_STREQ(files[0].path, red.c_str());
    EXPECT_EQ(files[0].exists, 1);
    EXPECT_EQ(files[1].exists, 0);
    // A missing picture gives -3; the texture is then left without picture.
    EXPECT_EQ(SetTextureFiles(path.c_str()), LUSTREL_ERR_BITMAP);

    // The caller repairs the path: the picture comes from the record, not from the file.
    FreeObjects();
    FormatAll();
    ASSERT_EQ(InitOne(path.c_str()), 0);
    files = GetPTF();
    std::strcpy(files[1].path, blue.c_str());
    files[1].exists = 1;
    EXPECT_EQ(SetTextureFiles(path.c_str()), 0);
    EXPECT_EQ(GetNumTexture(), 2);
}

TEST_F(raytraceTextureFiles, TexelColoursReachTheImage) {
    const std::string blue = dir.file("blue sky.bmp");
    qvtest::writeFile(blue, lustrelscene::bmp24(1, 1, {0, 0, 255}));
    lustrelscene::Scene s;
    s.textures = {{blue, 'M', 'D'}};
    lustrelscene::Material m;
    m.diffuse = {1, 1, 1};
    m.ambient = {0, 0, 0};
    s.materials = {m};
    lustrelscene::Light L;
    L.a = {0, -5, 0};
    s.lights = {L};
    s.quad({-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}, 1, 1);
    const std::string path = dir.file("t.qza");
    qvtest::writeText(path, s.text());
    FormatAll();
    ASSERT_EQ(InitOne(path.c_str()), 0);
    ASSERT_EQ(SetTextureFiles(path.c_str()), 0);
    SetViewNo(0);
    SetEye(0, -10, 0);
    InitTwo();
    float p[3] = {0, -9, 0}, c[3];
    TraceStart(p, c);
    EXPECT_FLOAT_EQ(c[0], 0);
    EXPECT_FLOAT_EQ(c[1], 0);
    EXPECT_FLOAT_EQ(c[2], 1);
}

TEST_F(raytraceTextureFiles, PathsThatDoNotFitARecordAreRefused) {
    lustrelscene::Scene s;
    s.textures = {{"/" + std::string(300, 'a') + ".bmp", 'M', 'D'}};
    const std::string path = dir.file("t.qza");
    qvtest::writeText(path, s.text());
    FormatAll();
    ASSERT_EQ(InitOne(path.c_str()), 0);
    ASSERT_EQ(GetNumTexture(), 1);
    EXPECT_STREQ(GetPTF()[0].path, "");
    EXPECT_EQ(GetPTF()[0].exists, 0);
}

TEST_F(raytraceTextureFiles, StoredWindowsPathsAreFoundBesideTheRenderFile) {
    // The engine copies the pictures into a folder named after a text render file.
    std::filesystem::create_directories(dir.file("scene"));
    qvtest::writeFile(dir.file("scene/wood.bmp"), lustrelscene::bmp24(1, 1, {1, 2, 3}));
    lustrelscene::Scene s;
    s.textures = {{"C:\\Users\\someone\\scene\\wood.bmp", 'M', 'D'}};
    const std::string path = dir.file("scene.qza");
    qvtest::writeText(path, s.text());
    FormatAll();
    ASSERT_EQ(InitOne(path.c_str()), 0);
    EXPECT_STREQ(GetPTF()[0].path, dir.file("scene/wood.bmp").c_str());
    EXPECT_EQ(GetPTF()[0].exists, 1);
}
