// The draw pass on real headless surfaces (Mesa llvmpipe): small scenes compared with golden
// images, and pixel probes of what the frame set-up fixes (the viewport's lower edge, view 4 as
// view 2, the grid lines and their absence).
#include "goldenimage.h"

#include "base/glbackend.h"
#include "geometry/meshrun.h"
#include "view/drawpass.h"

#include "base/placement.h"
#include "model/action.h"
#include "model/clock.h"
#include "model/drawinfo.h"
#include "model/engine.h"
#include "model/light.h"
#include "model/model.h"
#include "model/parts.h"
#include "model/partstable.h"
#include "model/sensor.h"

#include "gl/surface.h"
#include "qvtest.h"

#include "vendra.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr int32_t kWidth = 80;
constexpr int32_t kHeight = 60;
constexpr int32_t kTolerance = 8;          // channel steps a pixel may differ by
constexpr int32_t kPixelsAllowedOver = 24; // pixels (of 4800) that may differ more

constexpr uint8_t kOrthoGrey = 160;
constexpr uint8_t kGridGrey = 176;

// One headless surface per view for the whole program: the contexts (and the material lists made
// in view 3's) outlive the scenes of the single tests.
int32_t surfaceOf(int32_t view) {
    static int32_t surfaces[4] = {0, 0, 0, 0};
    if (surfaces[view] == 0)
        surfaces[view] = qvCreateHeadlessSurface(kWidth, kHeight);
    return surfaces[view];
}

golden::Image readFrame(int32_t view) {
    golden::Image image;
    image.width = kWidth;
    image.height = kHeight;
    image.rgba.assign(std::size_t(kWidth) * kHeight * 4, 0);
    const int32_t n = qvReadSurfacePixels(surfaceOf(view), image.rgba.data(),
                                          static_cast<int32_t>(image.rgba.size()));
    EXPECT_EQ(n, static_cast<int32_t>(image.rgba.size()));
    return image;
}

bool isGrey(const uint8_t* p, uint8_t level, int32_t tolerance = 2) {
    for (int k = 0; k < 3; ++k)
        if (std::abs(int32_t(p[k]) - int32_t(level)) > tolerance)
            return false;
    return true;
}

std::string goldenPath(const std::string& name) {
    return qvtest::sourceDir() + "/engine/view/tests/golden/" + name + ".png";
}

// Compares the frame with its golden image, or writes it as the golden image when updating.
// Only colours are compared; the images are kept opaque so that any viewer shows them as drawn.
void expectMatchesGolden(golden::Image frame, const std::string& name) {
    for (std::size_t i = 3; i < frame.rgba.size(); i += 4)
        frame.rgba[i] = 255;
    const std::string path = goldenPath(name);
    if (golden::updating()) {
        ASSERT_TRUE(golden::writePng(path, frame)) << path;
        return;
    }
    golden::Image expected;
    ASSERT_TRUE(golden::readPng(path, expected)) << "no golden image " << path;
    const golden::Difference d = golden::compare(frame, expected, kTolerance);
    ASSERT_TRUE(d.sameSize) << name;
    if (d.pixelsOver > kPixelsAllowedOver) {
        const std::string actual = std::string(::testing::TempDir()) + "/" + name + "-actual.png";
        golden::writePng(actual, frame);
        ADD_FAILURE() << name << ": " << d.pixelsOver << " pixels differ by more than "
                      << kTolerance << " (largest " << d.largest << "); drawn frame in " << actual;
    }
}

// A 8 x 8 checkerboard BMP (24 bits) of red and white squares of 4 pixels.
std::string writeCheckerBmp(const qvtest::TempDir& dir) {
    const int w = 8, h = 8, rowBytes = 24;
    std::vector<uint8_t> b(54 + rowBytes * h, 0);
    auto put32 = [&](int at, uint32_t v) {
        for (int k = 0; k < 4; ++k)
            b[at + k] = uint8_t(v >> (8 * k));
    };
    b[0] = 'B';
    b[1] = 'M';
    put32(2, uint32_t(b.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, w);
    put32(22, h);
    b[26] = 1;
    b[28] = 24;
    put32(34, uint32_t(rowBytes * h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool red = ((x / 4) + (y / 4)) % 2 == 0;
            uint8_t* p = &b[54 + y * rowBytes + x * 3];
            p[0] = red ? 0 : 255; // blue
            p[1] = red ? 0 : 255; // green
            p[2] = 255;           // red
        }
    const std::string path = dir.file("checker.bmp");
    qvtest::writeFile(path, b);
    return path;
}

class DrawPass : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(Qvi_Initialize(), 0);
        // The switches that live as long as the engine, as a fresh process has them.
        ASSERT_EQ(Qvi_SetHandleSW(1), 0);
        ASSERT_EQ(Qvi_SetHandleControlSW(7, 7, 7), 0);
        ASSERT_EQ(Qvi_SetGridColor(int32_t(0xFFB0B0B0)), 0);
        ASSERT_EQ(Qvi_SetAxisColor(int32_t(0xFFFFFFFF)), 0);
        ASSERT_EQ(Qvi_SetOrthoForeColor(int32_t(0xFFFFFFFF)), 0);
        for (int32_t view : {0, 1, 2, 3})
            ASSERT_GT(surfaceOf(view), 0);
        // The orthographic views first: view 3's set-up leaves shading on.
        for (int32_t view : {0, 1, 2, 3})
            ASSERT_EQ(Qvi_InitDraw(surfaceOf(view), view), surfaceOf(view));
        ASSERT_EQ(Qvi_SetClippingVolume(kWidth, kHeight, kWidth, kHeight, kWidth, kHeight, kWidth,
                                        kHeight),
                  0);
        setCamera({3.0f, -4.0f, 2.5f}, {-3.0f, 4.0f, -2.5f}, 40.0f);
    }
    void TearDown() override {
        Qvi_TerminateDraw();
        Qvi_Terminate();
        qvReleaseCurrentSurface();
    }

    void setCamera(Vector3 eye, Vector3 direction, float fieldOfView) {
        const float bank = 0.0f;
        const float distance = std::sqrt(eye.x * eye.x + eye.y * eye.y + eye.z * eye.z);
        ASSERT_EQ(Qvi_SetView(0, 0, &eye, &direction, &fieldOfView, &bank, &distance, nullptr), 0);
    }

    // A model in the root parts with one shape of the type at the placement.
    int32_t addShape(int32_t type, Vector3 location, Vector3 size) {
        Qvc_Parts* root = getParts(0);
        if (root->modelIndex < 0) {
            const int32_t m = Qvi_CreateModel();
            EXPECT_GE(m, 0);
            root->modelIndex = m;
            addModelUser(m, 0);
        }
        const int32_t m = root->modelIndex;
        const int32_t shape = Qvi_CreateShape(m, type);
        EXPECT_GE(shape, 0);
        Vector3 rotation{0.0f, 0.0f, 0.0f};
        EXPECT_EQ(Qvi_SetShapeOffset(m, shape, &location, &rotation, &size), 0);
        root->setModified();
        return shape;
    }

    int32_t colour(float r, float g, float b) {
        const int32_t c = Qvi_CreateColor();
        EXPECT_GE(c, 0);
        ColorRecord record{};
        EXPECT_EQ(Qvi_GetColor(c, &record, nullptr), 0);
        record.object[0] = r;
        record.object[1] = g;
        record.object[2] = b;
        for (int k = 0; k < 3; ++k)
            record.ambient[k] = record.object[k] * 0.5f;
        EXPECT_EQ(Qvi_SetColor(c, &record, nullptr), 0);
        return c;
    }
};

} // namespace

// ---- Golden images --------------------------------------------------------------------------

TEST_F(DrawPass, BoxInThePerspectiveView) {
    const int32_t shape = addShape(2, {0.0f, 0.0f, 0.0f}, {1.5f, 1.0f, 1.0f});
    ASSERT_EQ(Qvi_SetShapeColor(getParts(0)->modelIndex, shape, colour(0.9f, 0.5f, 0.1f)), 0);
    ASSERT_EQ(Qvi_Draw(3), 0);
    expectMatchesGolden(readFrame(3), "box-camera");
}

TEST_F(DrawPass, TexturedBoxInThePerspectiveView) {
    qvtest::TempDir dir;
    const int32_t shape = addShape(2, {0.0f, 0.0f, 0.0f}, {1.5f, 1.5f, 1.5f});
    const int32_t m = getParts(0)->modelIndex;
    QvBasicString name = qvAllocBasicString(writeCheckerBmp(dir).c_str(),
                                            uint32_t(std::strlen(dir.file("checker.bmp").c_str())));
    const int32_t texture = Qvi_CreateTexture(&name);
    qvFreeBasicString(name);
    ASSERT_GE(texture, 0);
    ASSERT_EQ(Qvi_SetShapeTexture(m, shape, texture), 0);
    ASSERT_EQ(Qvi_CalcShapeTexture(m, shape), 0);
    ASSERT_EQ(Qvi_Draw(3), 0);
    const golden::Image frame = readFrame(3);
    // The picture's red and white squares both reach the screen.
    int reds = 0, whites = 0;
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x) {
            const uint8_t* p = frame.pixel(x, y);
            if (p[0] > 150 && p[1] < 60 && p[2] < 60)
                ++reds;
            if (p[0] > 150 && p[1] > 150 && p[2] > 150 && !(p[2] > p[0] + 40))
                ++whites;
        }
    EXPECT_GT(reds, 50);
    EXPECT_GT(whites, 50);
    expectMatchesGolden(frame, "textured-box-camera");
}

TEST_F(DrawPass, LitSphereWithFog) {
    const int32_t shape = addShape(1, {0.0f, 0.0f, 0.0f}, {2.0f, 2.0f, 2.0f});
    ASSERT_EQ(Qvi_SetShapeColor(getParts(0)->modelIndex, shape, colour(0.2f, 0.4f, 1.0f)), 0);
    // Without fog first: the sphere's lit side is brighter than its shaded side.
    ASSERT_EQ(Qvi_Draw(3), 0);
    const golden::Image clear = readFrame(3);
    ASSERT_EQ(Qvi_SetFogMode(1), 0);
    ASSERT_EQ(Qvi_Draw(3), 0);
    const golden::Image foggy = readFrame(3);
    expectMatchesGolden(foggy, "lit-sphere-fog");
    // Linear fog from the near to the far clip distance pulls the sphere towards the
    // background colour (red 128, green 128, blue 255).
    const uint8_t* c = clear.pixel(kWidth / 2, kHeight / 2);
    const uint8_t* f = foggy.pixel(kWidth / 2, kHeight / 2);
    EXPECT_GT(int32_t(f[0]), int32_t(c[0]));
    EXPECT_NE(0, std::memcmp(c, f, 3));
}

TEST_F(DrawPass, FourViewsOfOneScene) {
    const int32_t box = addShape(2, {-0.5f, 0.0f, 0.0f}, {1.0f, 0.6f, 0.8f});
    const int32_t ball = addShape(1, {0.6f, 0.3f, 0.2f}, {0.7f, 0.7f, 0.7f});
    const int32_t m = getParts(0)->modelIndex;
    ASSERT_EQ(Qvi_SetShapeColor(m, box, colour(0.8f, 0.2f, 0.2f)), 0);
    ASSERT_EQ(Qvi_SetShapeColor(m, ball, colour(0.2f, 0.8f, 0.2f)), 0);
    float interval = 0.25f;
    ASSERT_EQ(Qvi_SetGridInterval(&interval), 0);
    ASSERT_EQ(Qvi_SetCameraMode(1), 0);
    ASSERT_EQ(Qvi_SetCurrentLight(0), 0);
    const char* names[4] = {"scene-front", "scene-side", "scene-top", "scene-camera"};
    for (int32_t view : {0, 1, 2, 3}) {
        ASSERT_EQ(Qvi_Draw(view), 0) << view;
        expectMatchesGolden(readFrame(view), names[view]);
    }
}

// ---- Probes -----------------------------------------------------------------------------------

// The viewport's lower edge lies 2 pixels below the window's, so the horizontal axis of a view
// centred on the origin lies 2 rows below the middle.
TEST_F(DrawPass, ViewportLiesTwoPixelsLow) {
    ASSERT_EQ(Qvi_SetGridMode(0), 0);
    ASSERT_EQ(Qvi_Draw(0), 0);
    const golden::Image frame = readFrame(0);
    std::vector<int32_t> axisRows;
    for (int32_t y = 0; y < kHeight; ++y)
        if (isGrey(frame.pixel(5, y), 255))
            axisRows.push_back(y);
    ASSERT_EQ(axisRows.size(), 1u);
    EXPECT_GE(axisRows[0], kHeight / 2 - 3);
    EXPECT_LE(axisRows[0], kHeight / 2 - 2);
}

TEST_F(DrawPass, ViewFourDrawsTheTopView) {
    addShape(2, {0.0f, 0.0f, 0.0f}, {1.0f, 0.5f, 0.5f});
    ASSERT_EQ(Qvi_Draw(2), 0);
    const golden::Image top = readFrame(2);
    // Another view's frame in between, so that view 4 cannot pass by drawing nothing.
    ASSERT_EQ(Qvi_SetBackColor(4, 0x00204060), 0);
    ASSERT_EQ(Qvi_Draw(4), 0);
    const golden::Image four = readFrame(2);
    ASSERT_EQ(Qvi_SetBackColor(4, 0xFFA0A0A0), 0);
    ASSERT_EQ(Qvi_Draw(4), 0);
    EXPECT_EQ(readFrame(2).rgba, top.rgba);
    EXPECT_NE(four.rgba, top.rgba);
    EXPECT_EQ(Qvi_Draw(5), -1801);
    EXPECT_EQ(Qvi_Draw(-1), -1801);
}

// Top view about (0.5, 0) with half width 2 and interval 1: vertical lines at x = -1, 0, 1, 2;
// the one at 0 is the axis.
TEST_F(DrawPass, GridLinesOfTheTopView) {
    Qvc_DrawInfo& info = drawInfo();
    info.centre = {0.5f, 0.0f, 0.0f};
    info.viewWidth[2] = 4.0f;
    info.viewHeight[2] = 3.0f;
    info.unitFactor = 1.0f;
    float interval = 1.0f;
    ASSERT_EQ(Qvi_SetGridInterval(&interval), 0);
    const GridLines lines = gridLines(2, gridExtent(2));
    EXPECT_EQ(lines.horizontalPositions, (std::vector<float>{-1.0f, 0.0f, 1.0f, 2.0f}));
    EXPECT_EQ(lines.verticalPositions, (std::vector<float>{-1.0f, 0.0f, 1.0f}));

    ASSERT_EQ(Qvi_Draw(2), 0);
    const golden::Image frame = readFrame(2);
    // x maps to column (x + 1.5) x 20; a row between the horizontal lines.
    const int32_t row = 40;
    auto greyNear = [&](int32_t column, uint8_t level) {
        for (int32_t x = column - 1; x <= column + 1; ++x)
            if (isGrey(frame.pixel(x, row), level))
                return true;
        return false;
    };
    EXPECT_TRUE(greyNear(10, kGridGrey));
    EXPECT_TRUE(greyNear(30, 255)); // the axis
    EXPECT_TRUE(greyNear(50, kGridGrey));
    EXPECT_TRUE(greyNear(70, kGridGrey));
    EXPECT_TRUE(isGrey(frame.pixel(20, row), kOrthoGrey));
    EXPECT_TRUE(isGrey(frame.pixel(40, row), kOrthoGrey));
}

// 100 units across at interval 1 in a 150-pixel window: 2 x trunc(100 + 3) = 206 lines' worth is
// too dense, so only the axes are drawn.
TEST_F(DrawPass, DenseGridDrawsOnlyTheAxes) {
    Qvc_DrawInfo& info = drawInfo();
    info.viewWidth[0] = 100.0f;
    info.viewHeight[0] = 75.0f;
    info.windowWidth[0] = 150;
    float interval = 1.0f;
    ASSERT_EQ(Qvi_SetGridInterval(&interval), 0);
    const GridLines lines = gridLines(0, gridExtent(0));
    EXPECT_TRUE(lines.horizontalPositions.empty());
    EXPECT_TRUE(lines.verticalPositions.empty());
    info.windowWidth[0] = 207;
    EXPECT_FALSE(gridLines(0, gridExtent(0)).horizontalPositions.empty());
}

// An interval of 0, -1, infinity or NaN draws no grid line and still ends, with the axes drawn.
TEST_F(DrawPass, GridIntervalThatIsNotPositiveDrawsNoLines) {
    const float intervals[] = {0.0f, -1.0f, std::numeric_limits<float>::infinity(),
                               std::numeric_limits<float>::quiet_NaN()};
    for (float interval : intervals) {
        drawInfo().gridInterval = interval;
        EXPECT_TRUE(gridLines(0, gridExtent(0)).horizontalPositions.empty()) << interval;
        EXPECT_TRUE(gridLines(3, gridExtent(3)).verticalPositions.empty()) << interval;
        ASSERT_EQ(Qvi_Draw(0), 0);
        const golden::Image frame = readFrame(0);
        int grid = 0, axis = 0;
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x) {
                grid += isGrey(frame.pixel(x, y), kGridGrey) ? 1 : 0;
                axis += isGrey(frame.pixel(x, y), 255) ? 1 : 0;
            }
        EXPECT_EQ(grid, 0) << interval;
        EXPECT_GT(axis, 0) << interval;
    }
}

// A view centred far from the origin, where one more interval rounds away, still ends.
TEST_F(DrawPass, GridFarFromTheOriginEnds) {
    drawInfo().centre = {1e30f, 0.0f, 0.0f};
    drawInfo().gridInterval = 1.0f;
    drawInfo().viewWidth[2] = 10.0f;
    const GridLines lines = gridLines(2, gridExtent(2));
    EXPECT_LE(lines.horizontalPositions.size(), 10u + 3u + 2u);
    EXPECT_EQ(Qvi_Draw(2), 0);
}

// A window of no width or height draws nothing: the last frame stays.
TEST_F(DrawPass, WindowWithoutWidthDrawsNothing) {
    ASSERT_EQ(Qvi_Draw(1), 0);
    const golden::Image before = readFrame(1);
    ASSERT_EQ(Qvi_SetBackColor(4, 0x00102030), 0);
    for (auto size : {std::pair{0, kHeight}, std::pair{kWidth, 0}}) {
        drawInfo().windowWidth[1] = size.first;
        drawInfo().windowHeight[1] = size.second;
        EXPECT_EQ(Qvi_Draw(1), 0);
        EXPECT_EQ(engineLastError(), 0);
        EXPECT_EQ(readFrame(1).rgba, before.rgba);
    }
}

TEST_F(DrawPass, NothingIsDrawnWhileDrawingIsDisabled) {
    ASSERT_EQ(Qvi_Draw(3), 0);
    const golden::Image before = readFrame(3);
    drawInfo().drawEnabled = 0;
    ASSERT_EQ(Qvi_SetBackColor(3, 0x000000FF), 0);
    EXPECT_EQ(Qvi_Draw(3), 0);
    EXPECT_EQ(Qvi_Draw(7), 0); // not even the view is checked
    EXPECT_EQ(engineLastError(), 0);
    EXPECT_EQ(readFrame(3).rgba, before.rgba);
}

TEST_F(DrawPass, PerspectiveViewClearsWithItsBackgroundColour) {
    ASSERT_EQ(Qvi_SetBackColor(3, 0x00336699), 0);
    ASSERT_EQ(Qvi_Draw(3), 0);
    const golden::Image frame = readFrame(3);
    const uint8_t* corner = frame.pixel(0, kHeight - 1);
    EXPECT_EQ(corner[0], 0x99);
    EXPECT_EQ(corner[1], 0x66);
    EXPECT_EQ(corner[2], 0x33);
}

// The current light's symbol: yellow while the light is on, blue while it is off.
TEST_F(DrawPass, CurrentLightSymbolShowsItsSwitch) {
    ASSERT_EQ(Qvi_SetGridMode(0), 0);
    Qvc_Light* light = lightIndex().light(0);
    ASSERT_NE(light, nullptr);
    light->kind = kLightKindLocal;
    light->location[0] = light->location[1] = light->location[2] = 0.0f;
    drawInfo().unitFactor = 10.0f; // the symbol scale of the orthographic views
    drawInfo().viewWidth[0] = drawInfo().viewHeight[0] = 0.2f;
    ASSERT_EQ(Qvi_SetCurrentLight(0), 0);
    auto count = [](const golden::Image& f, uint8_t r, uint8_t g, uint8_t b) {
        int n = 0;
        for (std::size_t i = 0; i < f.rgba.size(); i += 4)
            n += f.rgba[i] == r && f.rgba[i + 1] == g && f.rgba[i + 2] == b ? 1 : 0;
        return n;
    };
    ASSERT_EQ(Qvi_Draw(0), 0);
    golden::Image frame = readFrame(0);
    EXPECT_GT(count(frame, 255, 255, 0), 20); // light 0 is on since view 3 was bound
    EXPECT_EQ(count(frame, 0, 0, 255), 0);
    ASSERT_EQ(Qvi_OffLight(0), 0);
    ASSERT_EQ(Qvi_Draw(0), 0);
    frame = readFrame(0);
    EXPECT_EQ(count(frame, 255, 255, 0), 0);
    EXPECT_GT(count(frame, 0, 0, 255), 20);
    ASSERT_EQ(Qvi_SetCurrentLight(-1), 0);
    ASSERT_EQ(Qvi_Draw(0), 0);
    EXPECT_EQ(count(readFrame(0), 0, 0, 255), 0);
}

// The scene is lit in the perspective view only while shading is on.
TEST_F(DrawPass, ShadingModeSwitchesLighting) {
    addShape(1, {0.0f, 0.0f, 0.0f}, {2.0f, 2.0f, 2.0f});
    ASSERT_EQ(Qvi_Draw(3), 0);
    const golden::Image lit = readFrame(3);
    ASSERT_EQ(Qvi_SetShadingMode(0), 0);
    ASSERT_EQ(Qvi_Draw(3), 0);
    EXPECT_NE(readFrame(3).rgba, lit.rgba);
}

// Binding view 0 after view 3 leaves shading off; the default light is on in slot 0.
TEST_F(DrawPass, InitDrawSetsShadingAndTheDefaultLight) {
    EXPECT_EQ(drawInfo().shadingMode, 1);
    EXPECT_EQ(lightIndex().light(0)->on, 1);
    EXPECT_EQ(lightIndex().light(0)->slot, 0);
    EXPECT_EQ(lightIndex().slotLight(0), 0);
    EXPECT_EQ(Qvi_InitDraw(surfaceOf(0), 0), surfaceOf(0));
    EXPECT_EQ(drawInfo().shadingMode, 0);
    EXPECT_EQ(Qvi_InitDraw(surfaceOf(0), 4), -1801);
    EXPECT_EQ(Qvi_InitDraw(surfaceOf(0), -1), -1801);
}

TEST_F(DrawPass, SwitchesAreStoredAsTheirRoutinesSay) {
    Qvc_DrawInfo& info = drawInfo();
    ASSERT_EQ(Qvi_SetHandleControlSW(9, 9, 9), 0);
    EXPECT_EQ(info.handleControl, 0x111u);
    ASSERT_EQ(Qvi_SetHandleControlSW(7, 2, 5), 0);
    EXPECT_EQ(info.handleControl, 0x527u);
    ASSERT_EQ(Qvi_SetHandleSW(2), 0);
    EXPECT_EQ(info.handleSwitch, 0);
    ASSERT_EQ(Qvi_SetHandleSW(1), 0);
    EXPECT_EQ(info.handleSwitch, 1);
    ASSERT_EQ(Qvi_SetSensorDefineMode(-4), 0);
    EXPECT_EQ(info.sensorDefineMode, 1);
    ASSERT_EQ(Qvi_SetSensorDefineMode(0), 0);
    EXPECT_EQ(info.sensorDefineMode, 0);
    ASSERT_EQ(Qvi_SetForceTrueColor(1), 0);
    EXPECT_EQ(info.forcedTrueColor, 1);
    info.forcedTrueColor = 0;
}

// ---- The part tree ------------------------------------------------------------------------------

namespace {

// A child of the root holding one orange box; its index.
int32_t childWithBox(DrawPass* test, int32_t colourIndex) {
    const int32_t child = createParts();
    EXPECT_GT(child, 0);
    getParts(0)->addChild(child);
    setPartsParent(child, 0);
    const int32_t m = Qvi_CreateModel();
    getParts(child)->modelIndex = m;
    addModelUser(m, child);
    const int32_t shape = Qvi_CreateShape(m, 2);
    Vector3 location{0, 0, 0}, rotation{0, 0, 0}, size{1.5f, 1.5f, 1.5f};
    EXPECT_EQ(Qvi_SetShapeOffset(m, shape, &location, &rotation, &size), 0);
    EXPECT_EQ(Qvi_SetShapeColor(m, shape, colourIndex), 0);
    getParts(child)->setModified();
    (void)test;
    return child;
}

int countOrange(const golden::Image& frame) {
    int n = 0;
    for (std::size_t i = 0; i < frame.rgba.size(); i += 4)
        n += frame.rgba[i] > 150 && frame.rgba[i + 1] < 140 && frame.rgba[i + 2] < 60 ? 1 : 0;
    return n;
}

int countBackground(const golden::Image& frame) {
    int n = 0;
    for (std::size_t i = 0; i < frame.rgba.size(); i += 4)
        n += frame.rgba[i] == 128 && frame.rgba[i + 1] == 128 && frame.rgba[i + 2] == 255 ? 1 : 0;
    return n;
}

} // namespace

// Display mode 0 draws a hidden parts as it is, 1 in the hidden style (the default material), 2
// not at all.
TEST_F(DrawPass, HiddenPartsByDisplayMode) {
    ASSERT_EQ(Qvi_SetGridMode(0), 0);
    const int32_t child = childWithBox(this, colour(1.0f, 0.5f, 0.0f));
    ASSERT_EQ(Qvi_Draw(3), 0);
    const golden::Image shown = readFrame(3);
    ASSERT_GT(countOrange(shown), 100);

    getParts(child)->setEffectiveDisplay(0);
    ASSERT_EQ(Qvi_SetPartsDispMode(0), 0);
    ASSERT_EQ(Qvi_Draw(3), 0);
    EXPECT_EQ(readFrame(3).rgba, shown.rgba);

    ASSERT_EQ(Qvi_SetPartsDispMode(1), 0);
    ASSERT_EQ(Qvi_Draw(3), 0);
    const golden::Image hiddenStyle = readFrame(3);
    EXPECT_EQ(countOrange(hiddenStyle), 0);
    EXPECT_EQ(countBackground(hiddenStyle), countBackground(shown));

    ASSERT_EQ(Qvi_SetPartsDispMode(2), 0);
    ASSERT_EQ(Qvi_Draw(3), 0);
    const golden::Image skipped = readFrame(3);
    // The same frame as a tree without the box (its kept box leaves clip distances and axes
    // as they were).
    const int32_t m = getParts(child)->modelIndex;
    getParts(child)->modelIndex = -1;
    ASSERT_EQ(Qvi_Draw(3), 0);
    EXPECT_EQ(skipped.rgba, readFrame(3).rgba);
    getParts(child)->modelIndex = m;
}

// The draw counts the parts whose action runs; an action waiting at its end counts no more and
// leaves its parts displaced.
TEST_F(DrawPass, RunningActionsAreCountedAndDisplace) {
    ASSERT_EQ(Qvi_SetGridMode(0), 0);
    const int32_t child = childWithBox(this, colour(1.0f, 0.5f, 0.0f));
    Qvc_Model* model = getModel(getParts(child)->modelIndex);
    ASSERT_EQ(model->newAction(), 0);
    ASSERT_EQ(model->action->setKeyCount(2), 0);
    Qvc_Offset start, end;
    end.setLocation(0.0f, 0.0f, 20.0f); // out of sight
    model->action->setKey(0, 0.0f, start);
    model->action->setKey(1, 10.0f, end);
    model->action->setType(kActionStopAtEnd);

    Qvc_Parts& parts = *getParts(child);
    setDisplayTime(100.0);
    parts.actionState = kActionForward;
    parts.followFlag = 1;
    parts.actionStartTime = 100.0;
    EXPECT_EQ(Qvi_Draw(3), 1);
    EXPECT_EQ(parts.actionState, kActionForward);
    EXPECT_EQ(parts.moved, 1);
    EXPECT_GT(countOrange(readFrame(3)), 100);

    setDisplayTime(150.0); // past the end of the one pass
    EXPECT_EQ(Qvi_Draw(3), 0);
    EXPECT_EQ(parts.actionState, kActionWaiting);
    ASSERT_NE(parts.actionDisplacement, nullptr);
    EXPECT_FLOAT_EQ(parts.actionDisplacement->location.z, 20.0f);
    EXPECT_EQ(countOrange(readFrame(3)), 0);
    EXPECT_EQ(getParts(0)->moved, 1);
}

// A tree read from a damaged file that loops back on itself is drawn to a bounded depth.
TEST_F(DrawPass, LoopedTreeStillEnds) {
    const int32_t child = childWithBox(this, colour(1.0f, 0.5f, 0.0f));
    getParts(child)->addChild(0);
    EXPECT_EQ(Qvi_Draw(3), 0);
    getParts(child)->removeChild(0);
}

// A deep tree is drawn as deep as every other walk of the tree goes.
TEST_F(DrawPass, DeepTreeIsDrawnToTheDeepestWalk) {
    ASSERT_EQ(Qvi_SetGridMode(0), 0);
    const int32_t box = childWithBox(this, colour(1.0f, 0.5f, 0.0f));
    getParts(0)->removeChild(box);
    int32_t parent = 0;
    for (int32_t depth = 1; depth < 3000; ++depth) {
        const int32_t next = createParts();
        ASSERT_GT(next, 0);
        getParts(parent)->addChild(next);
        setPartsParent(next, parent);
        parent = next;
    }
    getParts(parent)->addChild(box);
    setPartsParent(box, parent);
    ASSERT_EQ(Qvi_Draw(3), 0);
    EXPECT_GT(countOrange(readFrame(3)), 100);
}

// Handles are drawn for the selected parts when the handle switch is on.
TEST_F(DrawPass, HandlesOfTheSelectedParts) {
    ASSERT_EQ(Qvi_SetGridMode(0), 0);
    const int32_t child = childWithBox(this, colour(1.0f, 0.5f, 0.0f));
    ASSERT_EQ(Qvi_Draw(0), 0);
    const golden::Image plain = readFrame(0);
    drawInfo().selectedParts = child;
    getParts(child)->setupHandles();
    ASSERT_EQ(Qvi_Draw(0), 0);
    const golden::Image handles = readFrame(0);
    EXPECT_NE(handles.rgba, plain.rgba);
    ASSERT_EQ(Qvi_SetHandleSW(0), 0);
    ASSERT_EQ(Qvi_Draw(0), 0);
    const golden::Image off = readFrame(0);
    // The selected subtree is still drawn in the selection colour, but without handles.
    EXPECT_NE(off.rgba, handles.rgba);
}

// ---- What the orthographic views show besides the tree
// -------------------------------------------

namespace {

int countColour(const golden::Image& frame, uint8_t r, uint8_t g, uint8_t b) {
    int n = 0;
    for (std::size_t i = 0; i < frame.rgba.size(); i += 4)
        n += frame.rgba[i] == r && frame.rgba[i + 1] == g && frame.rgba[i + 2] == b ? 1 : 0;
    return n;
}

} // namespace

TEST_F(DrawPass, CameraShowsInTheOrthographicViewsInCameraMode) {
    setCamera({0.5f, -0.5f, 0.3f}, {0.0f, 1.0f, 0.0f}, 40.0f);
    for (int32_t view : {0, 1, 2}) {
        ASSERT_EQ(Qvi_SetCameraMode(0), 0);
        ASSERT_EQ(Qvi_Draw(view), 0);
        EXPECT_EQ(countColour(readFrame(view), 0, 255, 255), 0) << view;
        ASSERT_EQ(Qvi_SetCameraMode(1), 0);
        ASSERT_EQ(Qvi_Draw(view), 0);
        EXPECT_GT(countColour(readFrame(view), 0, 255, 255), 10) << view;
    }
    // Never in the perspective view.
    ASSERT_EQ(Qvi_Draw(3), 0);
    EXPECT_EQ(countColour(readFrame(3), 0, 255, 255), 0);
}

// Guide lines: green, in the top and perspective views only, while grid mode bit 3 is set.
TEST_F(DrawPass, GuideLinesInTheTopView) {
    Qvc_DrawInfo& info = drawInfo();
    GuideList& xs = info.guides[0];
    delete[] xs.entries;
    xs.entries = new float* [2] { new float(0.5f), new float(40.0f) }; // the second lies outside
    xs.capacity = 2;
    xs.count = 2;
    ASSERT_EQ(Qvi_SetGridMode(GRID_GUIDE), 0);
    ASSERT_EQ(Qvi_Draw(2), 0);
    const golden::Image top = readFrame(2);
    EXPECT_GT(countColour(top, 0, 255, 0), kHeight / 2);
    EXPECT_LT(countColour(top, 0, 255, 0), 2 * kHeight);
    ASSERT_EQ(Qvi_Draw(0), 0);
    EXPECT_EQ(countColour(readFrame(0), 0, 255, 0), 0);
    ASSERT_EQ(Qvi_SetGridMode(0), 0);
    ASSERT_EQ(Qvi_Draw(2), 0);
    EXPECT_EQ(countColour(readFrame(2), 0, 255, 0), 0);
}

// Sensor boxes are drawn while sensors are being defined.
TEST_F(DrawPass, SensorsInDefinitionMode) {
    ASSERT_EQ(Qvi_SetGridMode(0), 0);
    Qvc_Parts& root = *getParts(0);
    ASSERT_EQ(root.addSensor(0, "s", Vector3{0, 0, 0}, Vector3{1, 1, 1}, kSensorAction, -1), 1);
    ASSERT_EQ(Qvi_Draw(0), 0);
    EXPECT_EQ(countColour(readFrame(0), 0xFF, 0xFF, 0x22), 0);
    ASSERT_EQ(Qvi_SetSensorDefineMode(1), 0);
    ASSERT_EQ(Qvi_Draw(0), 0);
    EXPECT_GT(countColour(readFrame(0), 0xFF, 0xFF, 0x22), 20);
    // The selected sensor also gets its handles.
    root.selectSensor(0);
    ASSERT_EQ(Qvi_Draw(0), 0);
    const golden::Image selected = readFrame(0);
    root.selectSensor(-1);
    ASSERT_EQ(Qvi_Draw(0), 0);
    EXPECT_NE(readFrame(0).rgba, selected.rgba);
}

// The background picture fills the middle of the perspective view behind the scene.
TEST_F(DrawPass, BackgroundPictureBehindThePerspectiveView) {
    qvtest::TempDir dir;
    const std::string path = writeCheckerBmp(dir);
    QvBasicString name = qvAllocBasicString(path.c_str(), uint32_t(path.size()));
    ASSERT_EQ(Qvi_SetBackImage(&name), 0);
    qvFreeBasicString(name);
    ASSERT_EQ(Qvi_SetGridMode(0), 0);
    ASSERT_EQ(Qvi_Draw(3), 0);
    const golden::Image frame = readFrame(3);
    int reds = 0;
    for (int32_t y = kHeight / 2 - 4; y < kHeight / 2 + 4; ++y)
        for (int32_t x = kWidth / 2 - 4; x < kWidth / 2 + 4; ++x) {
            const uint8_t* p = frame.pixel(x, y);
            reds += p[0] == 255 && p[1] == 0 && p[2] == 0 ? 1 : 0;
        }
    EXPECT_GT(reds, 16);
    // Only the perspective view shows it.
    ASSERT_EQ(Qvi_Draw(0), 0);
    const golden::Image front = readFrame(0);
    EXPECT_FALSE(front.pixel(kWidth / 2, kHeight / 2)[1] == 0);
    ASSERT_EQ(Qvi_ClearBackImage(), 0);
    ASSERT_EQ(Qvi_Draw(3), 0);
    EXPECT_TRUE(readFrame(3).pixel(kWidth / 2 + 10, kHeight / 2 + 10)[2] == 255);
}

// Each kind of light has its symbol, in every view.
TEST_F(DrawPass, LightSymbolsOfEveryKind) {
    ASSERT_EQ(Qvi_SetGridMode(0), 0);
    ASSERT_EQ(Qvi_SetCurrentLight(0), 0);
    Qvc_Light& light = *lightIndex().light(0);
    for (int32_t kind : {kLightKindSun, kLightKindLocal, kLightKindSpot}) {
        light.set(1, 1, 1, 1, 1, 1, 0.6f, 0.0f, -0.8f, 0.2f, 0.1f, 0.3f, 5, 30, 1, 0, 0, kind, "l");
        for (int32_t view : {0, 1, 2, 3}) {
            ASSERT_EQ(Qvi_Draw(view), 0);
            const golden::Image frame = readFrame(view);
            int yellow = 0;
            for (std::size_t i = 0; i < frame.rgba.size(); i += 4)
                yellow +=
                    frame.rgba[i] == 255 && frame.rgba[i + 1] == 255 && frame.rgba[i + 2] == 0;
            EXPECT_GT(yellow, 3) << "kind " << kind << " view " << view;
        }
    }
}

// ---- Context switches -------------------------------------------------------------------------

namespace {

// A host surface that stands in front of a headless one and counts what the engine asks of it.
struct CountingSurface {
    int makeCurrentCalls = 0;
    int swapCalls = 0;
    int32_t delegate = 0;
    int32_t handle = 0;
    static const QvSurfaceOps* ops() {
        static const QvSurfaceOps o = {
            [](void* u) {
                auto* s = static_cast<CountingSurface*>(u);
                ++s->makeCurrentCalls;
                return qvgl::makeCurrent(s->delegate) ? int32_t(1) : int32_t(0);
            },
            [](void*) {},
            [](void* u) { ++static_cast<CountingSurface*>(u)->swapCalls; },
            [](void*) { return kWidth; },
            [](void*) { return kHeight; },
        };
        return &o;
    }
    explicit CountingSurface(int32_t headless) : delegate(headless) {
        handle = qvRegisterSurface(ops(), this);
    }
    ~CountingSurface() { qvUnregisterSurface(handle); }
    CountingSurface(const CountingSurface&) = delete;
    CountingSurface& operator=(const CountingSurface&) = delete;
};

} // namespace

// A view drawn again makes its context current no more; an orthographic frame leaves the
// perspective view's context alone.
TEST_F(DrawPass, FramesMakeContextsCurrentOnlyWhenTheyChange) {
    addShape(2, {0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f});
    CountingSurface front(surfaceOf(0));
    CountingSurface perspective(surfaceOf(3));
    ASSERT_GT(front.handle, 0);
    ASSERT_GT(perspective.handle, 0);
    ASSERT_EQ(Qvi_InitDraw(front.handle, 0), front.handle);
    ASSERT_EQ(Qvi_InitDraw(perspective.handle, 3), perspective.handle);

    ASSERT_EQ(Qvi_Draw(0), 0);
    const int frontCalls = front.makeCurrentCalls;
    const int perspectiveCalls = perspective.makeCurrentCalls;
    for (int k = 0; k < 3; ++k)
        ASSERT_EQ(Qvi_Draw(0), 0);
    EXPECT_EQ(front.makeCurrentCalls, frontCalls);
    EXPECT_EQ(perspective.makeCurrentCalls, perspectiveCalls);
    EXPECT_EQ(front.swapCalls, 4);

    ASSERT_EQ(Qvi_Draw(3), 0);
    ASSERT_EQ(Qvi_Draw(3), 0);
    EXPECT_EQ(perspective.makeCurrentCalls, perspectiveCalls + 1);
    ASSERT_EQ(Qvi_Draw(0), 0);
    EXPECT_EQ(front.makeCurrentCalls, frontCalls + 1);
    EXPECT_EQ(perspective.swapCalls, 2);
    Qvi_TerminateDraw();
}

// ---- Meshes drawn together ------------------------------------------------------------------

namespace {

// The perspective frame drawn with each shape's meshes gathered into as few calls as their
// state allows, and again with every mesh drawn by itself: they must be equal to the byte.
golden::Image expectSameBothWays(const char* what) {
    EXPECT_EQ(Qvi_Draw(3), 0) << what;
    const golden::Image together = readFrame(3);
    setMeshRunsEnabled(false);
    EXPECT_EQ(Qvi_Draw(3), 0) << what;
    const golden::Image alone = readFrame(3);
    setMeshRunsEnabled(true);
    EXPECT_TRUE(together.rgba == alone.rgba) << what;
    return together;
}

int distinctColours(const golden::Image& frame) {
    std::vector<uint32_t> seen;
    for (std::size_t k = 0; k < frame.rgba.size(); k += 4)
        seen.push_back(uint32_t(frame.rgba[k]) | uint32_t(frame.rgba[k + 1]) << 8 |
                       uint32_t(frame.rgba[k + 2]) << 16);
    std::sort(seen.begin(), seen.end());
    return int(std::unique(seen.begin(), seen.end()) - seen.begin());
}

} // namespace

// Boxes (six meshes each), a cylinder and a sphere, plain, with decal, mixed and transparent
// pictures and with pictures of single faces, drawn as they are, selected, without textures, in
// the hidden style, and after their meshes, pictures and faces changed behind the kept copies.
TEST_F(DrawPass, MeshesDrawnTogetherMakeThePixelsOfOneCallEach) {
    ASSERT_EQ(Qvi_SetGridMode(0), 0);
    setCamera({2.9f, -3.9f, 2.8f}, {-2.9f, 3.9f, -2.8f}, 40.0f);
    qvtest::TempDir dir;
    const std::string checker = writeCheckerBmp(dir);
    auto texture = [&](int32_t switches) {
        QvBasicString name = qvAllocBasicString(checker.c_str(), uint32_t(checker.size()));
        const int32_t t = Qvi_CreateTexture(&name);
        qvFreeBasicString(name);
        EXPECT_GE(t, 0);
        EXPECT_EQ(Qvi_SetTextureInfo(t, 0, 0, 1.0f, 1.0f, switches, 0, 0.0f), 0);
        return t;
    };
    const struct Item {
        int32_t type;
        Vector3 at;
        int32_t switches; // -1: no picture
    } items[] = {
        {2, {-1.2f, -0.6f, 0.0f}, -1},
        {2, {-0.4f, -0.6f, 0.0f}, 0},
        {2, {0.4f, -0.6f, 0.0f}, TEXTURE_MIX},
        {2, {1.2f, -0.6f, 0.0f}, TEXTURE_BLACK_TRANSPARENT},
        {3, {-0.9f, 0.6f, 0.0f}, TEXTURE_MIX | TEXTURE_BLACK_TRANSPARENT},
        {1, {0.0f, 0.6f, 0.0f}, TEXTURE_MIX},
        {2, {0.9f, 0.6f, 0.0f}, -1},
    };
    const int32_t colours[3] = {colour(0.9f, 0.5f, 0.1f), colour(0.2f, 0.4f, 1.0f),
                                colour(0.3f, 0.8f, 0.3f)};
    int32_t shapes[std::size(items)] = {};
    for (std::size_t k = 0; k < std::size(items); ++k) {
        shapes[k] = addShape(items[k].type, items[k].at, {0.45f, 0.45f, 0.45f});
        const int32_t m = getParts(0)->modelIndex;
        ASSERT_EQ(Qvi_SetShapeColor(m, shapes[k], colours[k % 3]), 0);
        if (items[k].switches >= 0) {
            ASSERT_EQ(Qvi_SetShapeTexture(m, shapes[k], texture(items[k].switches)), 0);
            ASSERT_EQ(Qvi_CalcShapeTexture(m, shapes[k]), 0);
        }
    }
    const int32_t m = getParts(0)->modelIndex;
    // Two faces of the last box carry pictures of their own: the top a mixed one, the right face
    // a decal one; the other four have none.
    ASSERT_EQ(Qvi_SetPrimitiveTexture(m, shapes[6], 0, texture(TEXTURE_MIX)), 0);
    ASSERT_EQ(Qvi_CalcPrimitiveTexture(m, shapes[6], 0), 0);
    ASSERT_EQ(Qvi_SetPrimitiveTexture(m, shapes[6], 3, texture(0)), 0);
    ASSERT_EQ(Qvi_CalcPrimitiveTexture(m, shapes[6], 3), 0);

    const golden::Image built = expectSameBothWays("as built");
    int reds = 0;
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x) {
            const uint8_t* p = built.pixel(x, y);
            reds += p[0] > 150 && p[1] < 60 && p[2] < 60;
        }
    EXPECT_GT(reds, 20);
    EXPECT_GT(distinctColours(built), 30);

    ASSERT_EQ(Qvi_SelectShape(m, shapes[2]), 0);
    expectSameBothWays("a mixed box selected");
    ASSERT_EQ(Qvi_SelectShape(m, shapes[6]), 0);
    expectSameBothWays("the box with pictures on its faces selected");
    ASSERT_EQ(Qvi_SelectShape(m, -1), 0);

    ASSERT_EQ(Qvi_SetTextureMode(0), 0);
    const golden::Image plain = expectSameBothWays("textures off");
    EXPECT_FALSE(plain.rgba == built.rgba);
    ASSERT_EQ(Qvi_SetTextureMode(1), 0);

    getParts(0)->setEffectiveDisplay(0);
    ASSERT_EQ(Qvi_SetPartsDispMode(1), 0);
    expectSameBothWays("hidden style");
    ASSERT_EQ(Qvi_SetPartsDispMode(0), 0);
    getParts(0)->setEffectiveDisplay(1);

    // Each change after the kept copies were made reaches the frame.
    golden::Image before = expectSameBothWays("drawn again");
    Vector3 at{-1.1f, -0.5f, 0.1f}, turn{0.0f, 0.0f, 20.0f}, size{0.5f, 0.7f, 0.6f};
    ASSERT_EQ(Qvi_SetShapeOffset(m, shapes[0], &at, &turn, &size), 0);
    golden::Image after = expectSameBothWays("a plain box moved");
    EXPECT_FALSE(after.rgba == before.rgba);

    before = after;
    const int32_t decal = Qvi_GetShapeTexture(m, shapes[1]);
    ASSERT_EQ(Qvi_SetTextureInfo(decal, 3, 0, 2.0f, 3.0f, 0, 1, 90.0f), 0);
    ASSERT_EQ(Qvi_CalcShapeTexture(m, shapes[1]), 0);
    after = expectSameBothWays("a decal box mapped anew");
    EXPECT_FALSE(after.rgba == before.rgba);

    before = after;
    ASSERT_EQ(Qvi_RemovePrimitiveTexture(m, shapes[6], 0), 0);
    after = expectSameBothWays("the top face's picture removed");
    EXPECT_FALSE(after.rgba == before.rgba);

    before = after;
    const int32_t face = Qvi_GetPrimitiveTexture(m, shapes[6], 3);
    ASSERT_EQ(Qvi_SetTextureInfo(face, 0, 1, 3.0f, 2.0f, 0, 0, 90.0f), 0);
    ASSERT_EQ(Qvi_CalcPrimitiveTexture(m, shapes[6], 3), 0);
    after = expectSameBothWays("the right face mapped anew");
    EXPECT_FALSE(after.rgba == before.rgba);

    before = after;
    ASSERT_EQ(Qvi_RemoveShapeTexture(m, shapes[2]), 0);
    after = expectSameBothWays("a mixed box's picture removed");
    EXPECT_FALSE(after.rgba == before.rgba);
}
