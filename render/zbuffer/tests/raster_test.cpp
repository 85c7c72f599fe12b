// The depth buffer, the image buffer with its pixel writer and BMP file, and the scan-line
// rasteriser's filling rules, shading and texturing.
#include "imagebuffer.h"
#include "rasteriser.h"
#include "zbuffer_testutil.h"

#include <array>
#include <gtest/gtest.h>

namespace zbuf {
namespace {

using zbuftest::makeBmp24;

TEST(ZBufferDepth, TestRules) {
    ZDepthBuffer d;
    ASSERT_TRUE(d.create(4, 3, 1.0f, 100.0f));
    // Until the near limit is set, every depth up to 10000 is refused.
    EXPECT_EQ(d.test(0, 0, 50.0f), 0);
    d.setNearLimit(1.0f);
    EXPECT_EQ(d.test(0, 0, 50.0f), 1);
    EXPECT_EQ(d.test(0, 0, 1.0f), 0);   // at the near limit
    EXPECT_EQ(d.test(0, 0, 100.0f), 0); // at far, the initial cell value
    EXPECT_EQ(d.test(4, 0, 50.0f), 0);  // outside
    EXPECT_EQ(d.test(uint32_t(-1), 0, 50.0f), 0);
    EXPECT_EQ(d.testAndStore(1, 1, 20.0f), 1);
    EXPECT_EQ(d.testAndStore(1, 1, 20.0f), 0); // equal depth is not nearer
    EXPECT_EQ(d.testAndStore(1, 1, 19.0f), 1);
    EXPECT_EQ(d.store(9, 9, 1.0f), 0);
}

struct Canvas {
    ZBackdrop backdrop;
    ImageBuffer image;
    Canvas(int w, int h, ZVector background = {0, 0, 0}, float nearD = 0.5f, float farD = 1000.0f) {
        backdrop.colour = background;
        EXPECT_EQ(image.create(w, h, nearD, farD, 1.0f, backdrop, std::string()), 1);
        image.depthBuffer().setNearLimit(nearD);
    }
    uint32_t rgb(int x, int y) const {
        const uint8_t* p = image.pixelAt(x, y);
        return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    }
    int covered(uint32_t background = 0) const {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += rgb(x, y) != background;
        return n;
    }
};

TEST(ZBufferImage, LayoutSizesAndBackground) {
    struct Case {
        int w, h, stride, size, fileSize;
    } cases[] = {{1, 1, 4, 4, 58}, {3, 2, 12, 24, 78}, {4, 1, 12, 12, 66}};
    qvtest::TempDir dir;
    for (const Case& c : cases) {
        Canvas canvas(c.w, c.h, {1.0f, 0.5f, 0.0f});
        EXPECT_EQ(canvas.image.stride(), c.stride);
        EXPECT_EQ(int(canvas.image.pixels().size()), c.size);
        const uint8_t* p = canvas.image.pixelAt(c.w - 1, c.h - 1);
        EXPECT_EQ(p[0], 0);
        EXPECT_EQ(p[1], 127);
        EXPECT_EQ(p[2], 255);
        const std::string path = dir.file("out.bmp");
        ASSERT_EQ(canvas.image.writeBmp(path), 1);
        const auto file = qvtest::readFile(path);
        ASSERT_EQ(int(file.size()), c.fileSize);
        auto u32 = [&](int at) {
            return uint32_t(file[at]) | uint32_t(file[at + 1]) << 8 | uint32_t(file[at + 2]) << 16 |
                   uint32_t(file[at + 3]) << 24;
        };
        EXPECT_EQ(file[0], 'B');
        EXPECT_EQ(file[1], 'M');
        EXPECT_EQ(u32(2), uint32_t(c.fileSize));
        EXPECT_EQ(u32(6), 0u);
        EXPECT_EQ(u32(10), 54u);
        EXPECT_EQ(u32(14), 40u);
        EXPECT_EQ(int32_t(u32(18)), c.w);
        EXPECT_EQ(int32_t(u32(22)), c.h); // positive: rows bottom-up
        EXPECT_EQ(file[26] | file[27] << 8, 1);
        EXPECT_EQ(file[28] | file[29] << 8, 24);
        for (int at = 30; at < 54; at += 4)
            EXPECT_EQ(u32(at), 0u) << at;
    }
}

TEST(ZBufferImage, RowZeroIsTheLastRowOfTheFile) {
    Canvas canvas(3, 2);
    canvas.image.writePixel(0, 0, {1, 1, 1}, 5.0f, 1.0f);
    const auto& px = canvas.image.pixels();
    EXPECT_EQ(px[12], 255); // second stored row = top of the picture
    EXPECT_EQ(px[0], 0);
}

TEST(ZBufferImage, PixelWriterClampsBlendsAndKeepsTheFirstOfEqualDepth) {
    Canvas canvas(4, 1);
    canvas.image.writePixel(0, 0, {1.3f, -0.2f, 0.5f}, 5.0f, 1.0f);
    EXPECT_EQ(canvas.rgb(0, 0), 0xFF007Fu);
    canvas.image.writePixel(1, 0, {1, 1, 1}, 5.0f, 0.5f); // half white over black
    EXPECT_EQ(canvas.rgb(1, 0), 0x7F7F7Fu);
    canvas.image.writePixel(2, 0, {1, 0, 0}, 5.0f, 1.0f);
    canvas.image.writePixel(2, 0, {0, 1, 0}, 5.0f, 1.0f);
    EXPECT_EQ(canvas.rgb(2, 0), 0xFF0000u);
    // A translucent pixel stores its depth: something behind it no longer shows.
    canvas.image.writePixel(3, 0, {1, 1, 1}, 5.0f, 0.5f);
    canvas.image.writePixel(3, 0, {1, 0, 0}, 6.0f, 1.0f);
    EXPECT_EQ(canvas.rgb(3, 0), 0x7F7F7Fu);
    canvas.image.writePixel(4, 0, {1, 1, 1}, 5.0f, 1.0f); // outside: no effect, no crash
}

TEST(ZBufferFog, Factors) {
    ZBackdrop b;
    b.fogStart = 1;
    b.fogEnd = 11;
    b.fogKind = 1;
    EXPECT_FLOAT_EQ(b.fogFactor(1), 1.0f);
    EXPECT_FLOAT_EQ(b.fogFactor(11), 0.0f);
    EXPECT_FLOAT_EQ(b.fogFactor(6), 0.5f);
    EXPECT_FLOAT_EQ(b.fogFactor(0), 1.0f); // limited to 1
    b.fogKind = 2;
    b.fogDensity = 0.0f;
    EXPECT_FLOAT_EQ(b.fogFactor(50), 1.0f);
    b.fogDensity = 0.1f;
    EXPECT_NEAR(b.fogFactor(10), std::exp(-1.0f), 1e-6f);
    b.fogKind = 3;
    EXPECT_NEAR(b.fogFactor(20), std::exp(-4.0f), 1e-6f);
    b.fogKind = 5;
    EXPECT_FLOAT_EQ(b.fogFactor(10), 1.0f);
}

TEST(ZBufferFog, PixelsFadeTowardTheBackgroundBeforeBlending) {
    Canvas canvas(3, 1, {0, 0, 1}, 1.0f, 11.0f);
    canvas.backdrop.fogKind = 1;
    canvas.backdrop.fogStart = 1;
    canvas.backdrop.fogEnd = 11;
    canvas.image.writePixel(0, 0, {1, 0, 0}, 6.0f, 1.0f);
    EXPECT_EQ(canvas.rgb(0, 0), 0x7F007Fu);
    // Translucent: fogged to (0.5, 0, 0.5), then mixed half with the blue behind.
    canvas.image.writePixel(1, 0, {1, 0, 0}, 6.0f, 0.5f);
    EXPECT_EQ(canvas.rgb(1, 0), 0x3F00BFu);
    canvas.backdrop.fogKind = 5;
    canvas.image.writePixel(2, 0, {1, 0, 0}, 6.0f, 1.0f);
    EXPECT_EQ(canvas.rgb(2, 0), 0xFF0000u);
}

// A rasteriser whose view plane is the pixel grid itself (pixel x, y = view point x, y on the
// plane z = 1), so that view positions can be read in pixels.
struct Raster {
    Canvas canvas;
    ZRasteriser r;
    ZTextureTable textures;
    Raster(int w, int h) : canvas(w, h), r(0, 0, 1, 1, 1.0f) { r.setClipRect(float(w), float(h)); }
    void fill(ZVector a, ZVector b, ZVector c, ZVector colour = {1, 1, 1}) {
        fill(a, b, c, {colour, colour, colour});
    }
    void fill(ZVector a, ZVector b, ZVector c, std::array<ZVector, 3> colours) {
        RenderTriangle t;
        t.viewPos[0] = {a.x, a.y, 1};
        t.viewPos[1] = {b.x, b.y, 1};
        t.viewPos[2] = {c.x, c.y, 1};
        r.addVertex(a.x, a.y, a.z, colours[0]);
        r.addVertex(b.x, b.y, b.z, colours[1]);
        r.addVertex(c.x, c.y, c.z, colours[2]);
        r.fillTriangle(t, canvas.image, textures);
    }
    bool lit(int x, int y) const { return canvas.rgb(x, y) != 0; }
};

TEST(ZBufferRaster, RowsAndSpans) {
    Raster raster(40, 30);
    // Rows 10 to 20: rows 10 through 19 are filled, row 20 is left to the neighbour.
    raster.fill({2, 10, 5}, {30, 10, 5}, {2, 20, 5});
    EXPECT_TRUE(raster.lit(3, 10));
    EXPECT_TRUE(raster.lit(3, 19));
    EXPECT_FALSE(raster.lit(3, 20));
    EXPECT_FALSE(raster.lit(3, 9));
    // Spans start behind the left edge: column 2 is not drawn, column 3 is.
    EXPECT_FALSE(raster.lit(2, 15));
}

TEST(ZBufferRaster, SpanFromThreeToSevenFillsFourThroughSeven) {
    Raster raster(10, 12);
    // A flat top (y0 = y1): the upper half is empty and the lower half fills every row.
    raster.fill({3, 0, 5}, {7, 0, 5}, {7, 10, 5});
    for (int x = 0; x < 10; ++x)
        EXPECT_EQ(raster.lit(x, 0), x >= 4 && x <= 7) << x;
    // Rows 0..9, each from behind the sloped edge x = 3 + 0.4 y through column 7.
    EXPECT_EQ(raster.canvas.covered(), 4 + 4 + 4 + 3 + 3 + 2 + 2 + 2 + 1 + 1);
    EXPECT_FALSE(raster.lit(7, 10));
}

TEST(ZBufferRaster, CoversEachPixelOfTwoTrianglesSharingAnEdgeOnce) {
    Raster raster(20, 20);
    raster.r.opacity = 0.5f;
    raster.fill({2, 2, 5}, {17, 3, 5}, {4, 15, 5});
    raster.fill({17, 3, 4}, {15, 18, 4}, {4, 15, 4});
    // Half-white pixels only: a pixel of the shared edge written by both (the second triangle
    // is nearer, so the depth test would let it through) would be 0xBF.
    int drawn = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            const uint32_t c = raster.canvas.rgb(x, y);
            EXPECT_TRUE(c == 0 || c == 0x7F7F7F) << x << "," << y;
            drawn += c != 0;
        }
    EXPECT_GT(drawn, 150);
}

TEST(ZBufferRaster, TwoEqualVerticesDrawNothingAndDropTheTexture) {
    Raster raster(10, 10);
    raster.r.textureIndex = 0;
    raster.fill({1, 1, 5}, {1.2f, 0.9f, 5}, {8, 8, 5}); // equal after rounding
    EXPECT_EQ(raster.canvas.covered(), 0);
    EXPECT_EQ(raster.r.textureIndex, -1);
}

TEST(ZBufferRaster, EqualYKeepsTheInputOrder) {
    ZRasteriser r(0, 0, 1, 1, 1);
    r.addVertex(5, 3, 1, {});
    r.addVertex(1, 3, 2, {});
    r.addVertex(2, 1, 3, {});
    EXPECT_EQ(r.sorted(0).index, 2);
    EXPECT_EQ(r.sorted(1).index, 0);
    EXPECT_EQ(r.sorted(2).index, 1);
}

TEST(ZBufferRaster, FlatShadingTakesTheMeanAndGouraudInterpolates) {
    const std::array<ZVector, 3> colours = {ZVector(0.9f, 0, 0), ZVector(0, 0.9f, 0),
                                            ZVector(0, 0, 0.9f)};
    Raster flat(30, 30);
    flat.fill({1, 1, 5}, {28, 1, 5}, {1, 28, 5}, colours);
    EXPECT_EQ(flat.canvas.rgb(3, 3), 0x4C4C4Cu); // 0.3 each
    EXPECT_EQ(flat.canvas.rgb(20, 3), 0x4C4C4Cu);

    Raster gouraud(30, 30);
    gouraud.r.shadingType = 1;
    gouraud.fill({1, 1, 5}, {28, 1, 5}, {1, 28, 5}, colours);
    const uint32_t nearRed = gouraud.canvas.rgb(2, 2), nearGreen = gouraud.canvas.rgb(25, 2);
    EXPECT_GT((nearRed >> 16) & 0xFF, 200u);
    EXPECT_GT((nearGreen >> 8) & 0xFF, 180u);

    Raster even(30, 30);
    even.r.shadingType = 1;
    even.fill({1, 1, 5}, {28, 1, 5}, {1, 28, 5}, ZVector(0.2f, 0.4f, 0.6f));
    for (int y = 1; y < 27; y += 5)
        for (int x = 2; x < 27 - y; x += 5)
            EXPECT_EQ(even.canvas.rgb(x, y), 0x336699u) << x << "," << y;
}

TEST(ZBufferRaster, DepthDecidesWhatShows) {
    Raster raster(20, 20);
    raster.fill({0, 0, 5}, {19, 0, 5}, {0, 19, 5}, ZVector(1, 0, 0));
    raster.fill({0, 0, 9}, {19, 0, 9}, {0, 19, 9}, ZVector(0, 1, 0)); // behind
    EXPECT_EQ(raster.canvas.rgb(3, 3), 0xFF0000u);
    raster.fill({0, 0, 2}, {19, 0, 2}, {0, 19, 2}, ZVector(0, 0, 1)); // in front
    EXPECT_EQ(raster.canvas.rgb(3, 3), 0x0000FFu);
    raster.fill({0, 0, 0.2f}, {19, 0, 0.2f}, {0, 19, 0.2f}, ZVector(1, 1, 1)); // before near
    EXPECT_EQ(raster.canvas.rgb(3, 3), 0x0000FFu);
}

// A texture of two columns: red at u < 0.5, green at u >= 0.5.
ZTextureTable twoColumnTexture(qvtest::TempDir& dir, bool shaded = false) {
    const std::string path = dir.file("two.bmp");
    qvtest::writeFile(path, makeBmp24(2, 2, [](int x, int) { return x ? 0x00FF00u : 0xFF0000u; }));
    TextStream in("#IMAGE 1\n\"" + path + "\" BMP T M D F\n" +
                  (shaded ? "#TEXSHADE 1\n1\n" : std::string()));
    ZTextureTable table;
    EXPECT_EQ(table.readTexturesText(in), 1);
    return table;
}

// Screen triangle (10,10)-(10+w,10)-(10,17) with u = 0, 1, 0 at its corners, lying in view
// space on a triangle ten times as large: linear interpolation sees u run from 0 to 1 across it,
// the eye ray sees u = x / 100 (below 0.5 everywhere).
int greenPixels(int width) {
    qvtest::TempDir dir;
    Raster raster(40, 40);
    raster.textures = twoColumnTexture(dir);
    RenderTriangle t;
    t.viewPos[0] = {0, 0, 1};
    t.viewPos[1] = {100, 0, 1};
    t.viewPos[2] = {0, 100, 1};
    raster.r.addVertex(10, 10, 5, {});
    raster.r.addVertex(10 + float(width), 10, 5, {});
    raster.r.addVertex(10, 17, 5, {});
    raster.r.textureIndex = 0;
    raster.r.setTextureCoordinates({0, 0, 0}, {1, 0, 0}, {0, 0, 0});
    raster.r.fillTriangle(t, raster.canvas.image, raster.textures);
    EXPECT_EQ(raster.r.textureIndex, -1);
    int green = 0, red = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            green += raster.canvas.rgb(x, y) == 0x00FF00u;
            red += raster.canvas.rgb(x, y) == 0xFF0000u;
        }
    EXPECT_GT(green + red, 10);
    return green;
}

TEST(ZBufferRaster, SmallTrianglesAreTexturedLinearlyLargerOnesByTheEyeRay) {
    EXPECT_GT(greenPixels(7), 0); // 7 x 7: linear
    EXPECT_EQ(greenPixels(8), 0); // 8 wide: eye ray and area weights
}

// One triangle over a grey background drawn with a texture whose only texel is black.
uint32_t blackTexelPixel(const char* keying, uint32_t& depthProbe) {
    qvtest::TempDir dir;
    const std::string path = dir.file("black.bmp");
    qvtest::writeFile(path, makeBmp24(1, 1, [](int, int) { return 0x000000u; }));
    TextStream in(std::string("#IMAGE 1\n\"") + path + "\" BMP T M " + keying + "\n");
    Raster raster(20, 20);
    EXPECT_EQ(raster.textures.readTexturesText(in), 1);
    raster.canvas.image.writePixel(5, 5, {0.5f, 0.5f, 0.5f}, 900.0f, 1.0f);
    RenderTriangle t;
    raster.r.addVertex(0, 0, 5, {0, 0, 1});
    raster.r.addVertex(19, 0, 5, {0, 0, 1});
    raster.r.addVertex(0, 19, 5, {0, 0, 1});
    raster.r.textureIndex = 0;
    raster.r.setTextureCoordinates({}, {}, {});
    raster.r.fillTriangle(t, raster.canvas.image, raster.textures);
    const uint32_t shown = raster.canvas.rgb(5, 5);
    // Whether the depth was stored: a nearer white pixel than the triangle must still land,
    // and one between the triangle and the grey only when the triangle left no depth.
    raster.canvas.image.writePixel(5, 5, {1, 1, 1}, 7.0f, 1.0f);
    depthProbe = raster.canvas.rgb(5, 5);
    return shown;
}

TEST(ZBufferRaster, BlackTexelsByKeying) {
    uint32_t probe = 0;
    // Black hole: the pixel and its depth stay.
    EXPECT_EQ(blackTexelPixel("B S 0 0 1 255", probe), 0x7F7F7Fu);
    EXPECT_EQ(probe, 0xFFFFFFu);
    // Base colour: the lit triangle colour shows.
    EXPECT_EQ(blackTexelPixel("M S 0 0 1 255", probe), 0x0000FFu);
    EXPECT_EQ(probe, 0x0000FFu);
    // Neither: the texel is drawn black.
    EXPECT_EQ(blackTexelPixel("D F", probe), 0x000000u);
    EXPECT_EQ(probe, 0x000000u);
}

TEST(ZBufferRaster, ShadedTexelsTakeTheShadingColour) {
    qvtest::TempDir dir;
    Raster raster(20, 20);
    raster.textures = twoColumnTexture(dir, true);
    RenderTriangle t;
    raster.r.addVertex(0, 0, 5, {0.5f, 0.5f, 0.5f});
    raster.r.addVertex(19, 0, 5, {0.5f, 0.5f, 0.5f});
    raster.r.addVertex(0, 19, 5, {0.5f, 0.5f, 0.5f});
    raster.r.textureIndex = 0;
    raster.r.setTextureCoordinates({}, {}, {});
    raster.r.fillTriangle(t, raster.canvas.image, raster.textures);
    EXPECT_EQ(raster.canvas.rgb(3, 3), 0x7F0000u);
}

TEST(ZBufferRaster, ATextureIndexBeyondTheTableDrawsUntextured) {
    Raster raster(10, 10);
    raster.r.addVertex(0, 0, 5, {0, 1, 0});
    raster.r.addVertex(9, 0, 5, {0, 1, 0});
    raster.r.addVertex(0, 9, 5, {0, 1, 0});
    raster.r.textureIndex = 3;
    raster.r.setTextureCoordinates({}, {}, {});
    RenderTriangle t;
    raster.r.fillTriangle(t, raster.canvas.image, raster.textures);
    EXPECT_EQ(raster.canvas.rgb(2, 2), 0x00FF00u);
}

TEST(ZBufferRaster, PositionsFarOutsideAreClipped) {
    Raster raster(16, 16);
    raster.fill({-1e7f, -1e7f, 5}, {1e7f, -1e7f, 5}, {0, 1e7f, 5});
    EXPECT_EQ(raster.canvas.covered(), 16 * 16);
}

} // namespace
} // namespace zbuf
