// Drawing the editing handles into a real OpenGL context (Mesa, headless), read back by pixel:
// which handles are drawn for a control word, in which colour, and that markers turn with the
// object.
#include "geometry/handles.h"

#include "base/glbackend.h"
#include "model/drawinfo.h"

#include "vendra.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

constexpr int kSize = 200; // pixels; the view shows -20 … 20 on x and y, 5 pixels a unit

struct Rgb {
    int r, g, b;
};

constexpr Rgb kRed{255, 34, 34};      // box edges
constexpr Rgb kBlue{34, 34, 255};     // axis lines
constexpr Rgb kCyan{34, 255, 255};    // rotate handles
constexpr Rgb kYellow{255, 255, 34};  // size handles
constexpr Rgb kMagenta{255, 34, 255}; // move handle

class HandleDrawing : public ::testing::Test {
protected:
    void SetUp() override {
        savedView_ = drawInfo().currentView;
        savedControl_ = drawInfo().handleControl;
        savedWidth_ = drawInfo().viewWidth[0];
        savedHeight_ = drawInfo().viewHeight[0];
        savedFactor_ = drawInfo().unitFactor;
        surface_ = qvCreateHeadlessSurface(kSize, kSize);
        ASSERT_GT(surface_, 0) << "no headless OpenGL surface";
        drawInfo().currentView = 0;
        createContext(surface_);
        ASSERT_TRUE(makeViewCurrent());
        // Markers of one unit: max(120, 120) × 1 / 120.
        drawInfo().viewWidth[0] = 120.0f;
        drawInfo().viewHeight[0] = 120.0f;
        drawInfo().unitFactor = 1.0f;
    }
    void TearDown() override {
        deleteContexts();
        if (surface_ > 0) {
            qvUnregisterSurface(surface_);
        }
        drawInfo().currentView = savedView_;
        drawInfo().handleControl = savedControl_;
        drawInfo().viewWidth[0] = savedWidth_;
        drawInfo().viewHeight[0] = savedHeight_;
        drawInfo().unitFactor = savedFactor_;
    }

    // Looking down -z at -20 … 20, then the handles with the control word, read back.
    void drawWith(uint32_t control) {
        drawInfo().handleControl = control;
        glViewport(0, 0, kSize, kSize);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-20, 20, -20, 20, -100, 100);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_LIGHTING);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        drawHandles();
        glFinish();
        pixels_.assign(kSize * kSize * 4, 0);
        glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels_.data());
        ASSERT_EQ(GL_NO_ERROR, glGetError());
    }

    // Whether a pixel within 2 of the scene point (x, y) has the colour.
    bool colourNear(float x, float y, Rgb colour) const {
        const int cx = static_cast<int>((x + 20.0f) * 5.0f);
        const int cy = static_cast<int>((y + 20.0f) * 5.0f);
        for (int py = cy - 2; py <= cy + 2; ++py) {
            for (int px = cx - 2; px <= cx + 2; ++px) {
                if (px < 0 || py < 0 || px >= kSize || py >= kSize) {
                    continue;
                }
                const uint8_t* p = &pixels_[(py * kSize + px) * 4];
                if (std::abs(p[0] - colour.r) <= 8 && std::abs(p[1] - colour.g) <= 8 &&
                    std::abs(p[2] - colour.b) <= 8) {
                    return true;
                }
            }
        }
        return false;
    }
    bool blankNear(float x, float y) const {
        const int cx = static_cast<int>((x + 20.0f) * 5.0f);
        const int cy = static_cast<int>((y + 20.0f) * 5.0f);
        for (int py = cy - 2; py <= cy + 2; ++py) {
            for (int px = cx - 2; px <= cx + 2; ++px) {
                const uint8_t* p = &pixels_[(py * kSize + px) * 4];
                if (p[0] || p[1] || p[2]) {
                    return false;
                }
            }
        }
        return true;
    }

    int32_t surface_ = 0;
    std::vector<uint8_t> pixels_;

private:
    int32_t savedView_ = -1;
    uint32_t savedControl_ = 0;
    float savedWidth_ = 0, savedHeight_ = 0, savedFactor_ = 0;
};

} // namespace

TEST_F(HandleDrawing, EveryHandleInItsColour) {
    // The cube -10 … 10: box edges at x, y = ±10; axis lines out to ±12; size markers at
    // (±10, 0) and (0, ±10); rotate markers about z at (±10, ±10); the move marker at 0.
    setupHandles({-1, -1, -1}, {1, 1, 1}, {0, 0, 0}, {0, 0, 0}, {10, 10, 10});
    drawWith(0x777);
    EXPECT_TRUE(colourNear(10, 5, kRed));
    EXPECT_TRUE(colourNear(-5, -10, kRed));
    EXPECT_TRUE(colourNear(11.5f, 0, kBlue));
    EXPECT_TRUE(colourNear(0, -11.5f, kBlue));
    EXPECT_TRUE(colourNear(10, 10, kCyan));
    EXPECT_TRUE(colourNear(-10, 10, kCyan));
    EXPECT_TRUE(colourNear(10, 0, kYellow)); // drawn over the rotate markers about y there
    EXPECT_TRUE(colourNear(0, -10, kYellow));
    EXPECT_TRUE(colourNear(0, 0, kMagenta));
    EXPECT_TRUE(blankNear(5, 5));
    EXPECT_TRUE(blankNear(15, 15));
}

TEST_F(HandleDrawing, TheControlWordChoosesTheMarkers) {
    setupHandles({-1, -1, -1}, {1, 1, 1}, {0, 0, 0}, {0, 0, 0}, {10, 10, 10});
    struct Case {
        uint32_t control;
        bool rotate, size, move;
    };
    const Case cases[] = {
        {0x000, false, false, false}, {0x707, false, true, true}, // a sensor: no rotation
        {0x040, true, false, false},                              // rotate about z only
        {0x002, false, false, true},                              // move along y only
        {0x100, false, true, false},                              // size along x only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        drawWith(c.control);
        // The box and the axis lines are always drawn.
        EXPECT_TRUE(colourNear(10, 5, kRed));
        EXPECT_TRUE(colourNear(11.5f, 0, kBlue));
        EXPECT_EQ(c.rotate, colourNear(10, 10, kCyan));
        EXPECT_EQ(c.size, colourNear(10, 0, kYellow));
        EXPECT_EQ(c.move, colourNear(0, 0, kMagenta));
    }
    // Size along x only: no marker at the y face points.
    drawWith(0x100);
    EXPECT_FALSE(colourNear(0, 10, kYellow));
}

TEST_F(HandleDrawing, MarkersTurnWithTheObject) {
    // A marker 10 units wide (view 1200 wide / 120) at the origin of a small box. Unturned its
    // outline is the square ±5; turned 45 degrees about z it is a diamond reaching 7.07 on x.
    drawInfo().viewWidth[0] = 1200.0f;
    setupHandles({-0.2f, -0.2f, -0.2f}, {0.2f, 0.2f, 0.2f}, {0, 0, 0}, {0, 0, 0}, {1, 1, 1});
    drawWith(0x001);
    EXPECT_TRUE(colourNear(5, 4, kMagenta));
    EXPECT_FALSE(colourNear(7.07f, 0, kMagenta));

    setupHandles({-0.2f, -0.2f, -0.2f}, {0.2f, 0.2f, 0.2f}, {0, 0, 0}, {0, 0, 45}, {1, 1, 1});
    drawWith(0x001);
    EXPECT_TRUE(colourNear(7.07f, 0, kMagenta));
    EXPECT_FALSE(colourNear(5, 4, kMagenta));
}

TEST_F(HandleDrawing, MarkersKeepTheirSizeOnTheScreen) {
    // A view twice as wide gives markers twice as large in scene units.
    setupHandles({-1, -1, -1}, {1, 1, 1}, {0, 0, 0}, {0, 0, 0}, {10, 10, 10});
    drawInfo().viewWidth[0] = 600.0f; // markers 5 units: the square ±2.5 around (10, 0)
    drawWith(0x100);
    EXPECT_TRUE(colourNear(12.5f, 1, kYellow));
    drawInfo().viewWidth[0] = 120.0f; // markers 1 unit
    drawWith(0x100);
    EXPECT_FALSE(colourNear(12.5f, 1, kYellow));
}
