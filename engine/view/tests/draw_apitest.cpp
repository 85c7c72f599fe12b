// The drawing switches and colours (family 1200) through the exported interface alone, and a
// frame drawn on a headless surface bound with Qvi_InitDraw.
#include "../../model/tests/apitest_support.h"

#include "vendra.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Adds nothing to the shared fixture; it only gives these tests a suite name of their own.
class DrawApi : public apitest::EngineApiTest {};

} // namespace

TEST_F(DrawApi, BackColoursByKind) {
    int32_t colour = 0;
    // Kind 5 sets both colours at once: the reads of kinds 4 and 5 below return the same value.
    ASSERT_EQ(Qvi_SetBackColor(5, 0x00123456), 0);
    EXPECT_EQ(Qvi_GetBackColor(4, &colour), 0);
    EXPECT_EQ(colour, 0x00123456);
    EXPECT_EQ(Qvi_GetBackColor(5, &colour), 0);
    EXPECT_EQ(colour, 0x00123456);
    // Now each colour is set alone, to show that kind 0 leaves the colour of kind 4 as it was.
    ASSERT_EQ(Qvi_SetBackColor(4, 0x00AAAAAA), 0);
    ASSERT_EQ(Qvi_SetBackColor(0, 0x00010203), 0);
    EXPECT_EQ(Qvi_GetBackColor(4, &colour), 0);
    EXPECT_EQ(colour, 0x00AAAAAA);
    EXPECT_EQ(Qvi_GetBackColor(3, &colour), 0);
    EXPECT_EQ(colour, 0x00010203);
    EXPECT_EQ(Qvi_GetBackColor(5, &colour), 0); // any kind but 4: the perspective colour
    EXPECT_EQ(colour, 0x00010203);
    // A null result pointer is answered with -3.
    EXPECT_EQ(Qvi_GetBackColor(4, nullptr), -3);
}

TEST_F(DrawApi, LineColoursStartGreyAndWhite) {
    int32_t colour = 0;
    EXPECT_EQ(Qvi_GetGridColor(&colour), 0);
    EXPECT_EQ(uint32_t(colour), 0xFFB0B0B0u);
    EXPECT_EQ(Qvi_GetAxisColor(&colour), 0);
    EXPECT_EQ(uint32_t(colour), 0xFFFFFFFFu);
    EXPECT_EQ(Qvi_GetOrthoForeColor(&colour), 0);
    EXPECT_EQ(uint32_t(colour), 0xFFFFFFFFu);
    struct Case {
        int32_t (*set)(int32_t);
        int32_t (*get)(int32_t*);
    } cases[] = {{Qvi_SetGridColor, Qvi_GetGridColor},
                 {Qvi_SetAxisColor, Qvi_GetAxisColor},
                 {Qvi_SetOrthoForeColor, Qvi_GetOrthoForeColor}};
    // Each pair gets its own value, 0x102030, then 0x112131, then 0x122232, so a getter that reads
    // another pair's colour is caught.
    int32_t value = 0x00102030;
    for (const Case& c : cases) {
        ASSERT_EQ(c.set(value), 0);
        EXPECT_EQ(c.get(&colour), 0);
        EXPECT_EQ(colour, value);
        value += 0x010101;
    }
    // They last as long as the engine: back to the first ones for the tests that follow.
    Qvi_SetGridColor(int32_t(0xFFB0B0B0));
    Qvi_SetAxisColor(int32_t(0xFFFFFFFF));
    Qvi_SetOrthoForeColor(int32_t(0xFFFFFFFF));
}

TEST_F(DrawApi, FogSettings) {
    EXPECT_EQ(Qvi_GetFogMode(), 0);
    ASSERT_EQ(Qvi_SetFogMode(7), 0); // stored unchanged
    EXPECT_EQ(Qvi_GetFogMode(), 7);
    ASSERT_EQ(Qvi_SetFogDensity(0.25f), 0);
    float density = 0.0f;
    EXPECT_EQ(Qvi_GetFogDensity(&density), 0);
    EXPECT_EQ(density, 0.25f);
    // Only the return value is checked for these two parameters.
    EXPECT_EQ(Qvi_SetFogExpParam(4.0f, 5.0f), 0);
    EXPECT_EQ(Qvi_GetFogDensity(nullptr), -3);
}

TEST_F(DrawApi, ZoomAndDisplayModes) {
    const float x = 1.5f, y = 2.0f;
    ASSERT_EQ(Qvi_SetZoomFactor(&x, &y), 0);
    float gx = 0.0f, gy = 0.0f;
    EXPECT_EQ(Qvi_GetZoomFactor(&gx, &gy), 0);
    EXPECT_EQ(gx, 1.5f);
    EXPECT_EQ(gy, 2.0f);
    // Modes 0 to 2 are kept; 3 and -1 are accepted with 0 but stored as mode 0.
    for (auto [mode, stored] : {std::pair{0, 0}, {1, 1}, {2, 2}, {3, 0}, {-1, 0}}) {
        ASSERT_EQ(Qvi_SetPartsDispMode(mode), 0);
        EXPECT_EQ(Qvi_GetPartsDispMode(), stored) << mode;
    }
    // From here on only the return values are checked; draw_test.cpp looks at what several of
    // these switches store.
    EXPECT_EQ(Qvi_SetHandleSW(1), 0);
    EXPECT_EQ(Qvi_SetHandleControlSW(9, 9, 9), 0);
    EXPECT_EQ(Qvi_SetSensorDefineMode(5), 0);
    EXPECT_EQ(Qvi_SetForceModulation(1), 0);
    EXPECT_EQ(Qvi_UseDrawFactor(1), 0);
    EXPECT_EQ(Qvi_SetForceTrueColor(0), 0);
    EXPECT_EQ(Qvi_JustifyWindow(), 0);
}

TEST_F(DrawApi, DrawsAHeadlessSurface) {
    const int32_t surface = qvCreateHeadlessSurface(40, 30);
    ASSERT_GT(surface, 0);
    // A view number out of range is refused with -1801, while a successful binding returns the
    // surface itself.
    EXPECT_EQ(Qvi_InitDraw(surface, 9), -1801);
    ASSERT_EQ(Qvi_InitDraw(surface, 1), surface);
    // Before the drawing area has a size nothing is drawn.
    EXPECT_EQ(Qvi_Draw(1), 0);
    // The sizes come as width and height pairs in view order, so the second pair gives view 1 its
    // 40 by 30 pixels.
    ASSERT_EQ(Qvi_SetClippingVolume(0, 0, 40, 30, 0, 0, 0, 0), 0);
    ASSERT_EQ(Qvi_SetBackColor(4, 0x00406080), 0);
    ASSERT_EQ(Qvi_Draw(1), 0);
    std::vector<uint8_t> rgba(40 * 30 * 4);
    // The result is the number of bytes written: 40 x 30 pixels of 4 bytes, 4800 in all.
    ASSERT_EQ(qvReadSurfacePixels(surface, rgba.data(), int32_t(rgba.size())), 40 * 30 * 4);
    // The colour value holds red in its lowest byte, so 0x00406080 reads back as red 0x80, green
    // 0x60 and blue 0x40.
    EXPECT_EQ(rgba[0], 0x80);
    EXPECT_EQ(rgba[1], 0x60);
    EXPECT_EQ(rgba[2], 0x40);
    EXPECT_EQ(Qvi_Draw(2), 0); // a view without a surface draws nothing
    // Drawing is ended before the surface is unregistered, so the engine is done with the surface
    // by the time its handle goes.
    EXPECT_EQ(Qvi_TerminateDraw(), 0);
    qvUnregisterSurface(surface);
    qvReleaseCurrentSurface();
}
