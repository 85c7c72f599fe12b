// The frame set-up of the OpenGL back end on real headless surfaces (Mesa llvmpipe): the
// cameras and projections of the four views, where a known quad lands, the background picture
// centred and cropped, fog, lights, the clear colour cache and the depth switches.
#include "base/glbackend.h"
#include "base/glview.h"
#include "view/viewcamera.h"

#include "base/bmpimage.h"
#include "bmpfixture.h"
#include "model/drawinfo.h"
#include "model/light.h"
#include "qvtest.h"
#include "view/viewtable.h"

#include "gl/surface.h"

#include "vendra.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

using qvtest::Rgb;
using qvtest::writeBmp24;
using qvtest::writeBmp8;

struct Headless {
    Headless(int32_t w, int32_t h) : handle(qvCreateHeadlessSurface(w, h)) {}
    ~Headless() {
        if (handle > 0)
            qvUnregisterSurface(handle);
    }
    Headless(const Headless&) = delete;
    Headless& operator=(const Headless&) = delete;
    int32_t handle;
};

struct Pixel {
    int r, g, b;
};

// Window pixel (x, y), y counted from the bottom, of the current context.
Pixel readPixel(int x, int y) {
    uint8_t rgba[4] = {};
    glFinish();
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return {rgba[0], rgba[1], rgba[2]};
}

bool isColour(Pixel p, int r, int g, int b, int tolerance = 1) {
    return std::abs(p.r - r) <= tolerance && std::abs(p.g - g) <= tolerance &&
           std::abs(p.b - b) <= tolerance;
}

void bindView(int32_t view, int32_t window, int32_t width, int32_t height) {
    drawInfo().currentView = view;
    drawInfo().windowWidth[view] = width;
    drawInfo().windowHeight[view] = height;
    createContext(window);
}

// One frame's set-up as the draw pass makes it: camera and projection, then viewport and
// look-at over the whole window, unlit, cleared to black.
void startFrame(int32_t view) {
    drawInfo().currentView = view;
    setupViewCamera(view);
    setClearColor(0xFF000000);
    setViewport(float(drawInfo().windowWidth[view]), 0.0f, float(drawInfo().windowHeight[view]),
                0.0f);
    setLighting(0);
    clearView(view);
}

void quad(Vector3 a, Vector3 b, Vector3 c, Vector3 d) {
    glBegin(GL_QUADS);
    glVertex3f(a.x, a.y, a.z);
    glVertex3f(b.x, b.y, b.z);
    glVertex3f(c.x, c.y, c.z);
    glVertex3f(d.x, d.y, d.z);
    glEnd();
}

// Column and row (from the top) of the picture in each pixel's colour.
Rgb position(int32_t x, int32_t y) {
    return {uint8_t(3 * x), uint8_t(3 * y), 200};
}

class GlView : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(Qvi_Initialize(), 0);
        drawInfo().clippingMode = 1; // the fixed clip distances
        drawInfo().viewNear[3] = 1.0f;
        drawInfo().viewFar[3] = 100.0f;
    }
    void TearDown() override {
        deleteContexts();
        qvgl::releaseCurrent();
        Qvi_Terminate();
        drawInfo().currentView = -1;
    }

    // The current camera at (0, -10, 0) looking along +y with z up; 90 degrees wide.
    void lookAlongY() {
        Qvc_View* camera = viewIndex().currentCamera();
        ASSERT_NE(camera, nullptr);
        camera->eye = {0.0f, -10.0f, 0.0f};
        camera->setDirection({0.0f, 1.0f, 0.0f});
        camera->fieldOfView = 3.141592653f / 2.0f;
        camera->bank = 0.0f;
        drawInfo().panPitch = 0.0f;
        drawInfo().panHeading = 0.0f;
    }
};

} // namespace

// ---- Cameras and projections ----------------------------------------------------------------

// Each orthographic view 8 units wide and high in a 64-pixel window (8 pixels a unit) about the
// centre (1, 2, 3): a unit square at H = 0..1, V = 0..1 of the view's plane lands at
// x = (0 - Hc + 4) · 8 and, the viewport lying 2 pixels below the window, y = (0 - Vc + 4) · 8 - 2.
TEST_F(GlView, OrthographicViewsShowTheirPlaneCentredWithRightAndUpAsDescribed) {
    struct Case {
        int32_t view;
        std::function<Vector3(float, float)> point; // (H, V) to a point of the view's plane
        int left, bottom;                           // first pixel of the square
    };
    const Case cases[] = {
        {0,
         [](float h, float v) {
             return Vector3{h, 0.0f, v};
         },
         24, 6}, // x right, z up
        {1,
         [](float h, float v) {
             return Vector3{0.0f, h, v};
         },
         16, 6}, // y right, z up
        {2,
         [](float h, float v) {
             return Vector3{h, v, 0.0f};
         },
         24, 14}, // x right, y up
    };
    Headless surface(64, 64);
    ASSERT_GT(surface.handle, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.view);
        bindView(c.view, surface.handle, 64, 64);
        Qvc_DrawInfo& info = drawInfo();
        info.centre = {1.0f, 2.0f, 3.0f};
        info.unitFactor = 1.0f;
        info.viewWidth[c.view] = 8.0f;
        info.viewHeight[c.view] = 8.0f;
        info.viewNear[c.view] = 10.0f;
        info.viewFar[c.view] = 10.0f;
        startFrame(c.view);
        glColor3f(1.0f, 0.0f, 0.0f);
        quad(c.point(0, 0), c.point(1, 0), c.point(1, 1), c.point(0, 1));

        const int l = c.left, b = c.bottom;
        EXPECT_TRUE(isColour(readPixel(l, b), 255, 0, 0));
        EXPECT_TRUE(isColour(readPixel(l + 7, b + 7), 255, 0, 0));
        EXPECT_TRUE(isColour(readPixel(l - 1, b), 0, 0, 0));
        EXPECT_TRUE(isColour(readPixel(l + 8, b + 7), 0, 0, 0));
        EXPECT_TRUE(isColour(readPixel(l, b - 1), 0, 0, 0));
        EXPECT_TRUE(isColour(readPixel(l + 7, b + 8), 0, 0, 0));
        deleteContexts();
    }
}

// The top view's depth: near plane at z = cz + n, far plane at z = -f, the eye 5 above the
// near plane.
TEST_F(GlView, TopViewKeepsWhatLiesBetweenTheNearAndFarPlanes) {
    Headless surface(64, 64);
    ASSERT_GT(surface.handle, 0);
    bindView(2, surface.handle, 64, 64);
    Qvc_DrawInfo& info = drawInfo();
    info.centre = {0.0f, 0.0f, 1.0f};
    info.viewWidth[2] = info.viewHeight[2] = 8.0f;
    info.viewNear[2] = info.viewFar[2] = 4.0f;
    startFrame(2);
    EXPECT_FLOAT_EQ(backEndCamera().eye[2], 10.0f); // cz + n + 5
    EXPECT_FLOAT_EQ(backEndCamera().eye[3], 1.0f);
    EXPECT_FLOAT_EQ(backEndCamera().direction[2], -1.0f);
    EXPECT_FLOAT_EQ(backEndCamera().up[1], 1.0f);

    struct Case {
        float z;
        bool shown;
    };
    const Case cases[] = {{4.9f, true}, {5.1f, false}, {-3.9f, true}, {-4.1f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.z);
        clearView(2);
        glColor3f(0.0f, 1.0f, 0.0f);
        quad({-1, -1, c.z}, {1, -1, c.z}, {1, 1, c.z}, {-1, 1, c.z});
        EXPECT_EQ(isColour(readPixel(32, 30), 0, 255, 0), c.shown);
    }
}

// A 90-degree camera 10 units in front of the plane y = 0 sees 20 units across it: a square
// x = 0..5, z = 0..5 covers pixels 32 to 47 across and, 2 pixels lower, rows 30 to 45; in a
// window half as high the frustum is half as high too, so the square keeps its shape.
TEST_F(GlView, PerspectiveViewSpansTheFieldOfViewAcrossTheWindowWidth) {
    lookAlongY();
    struct Case {
        int32_t width, height;
        float frustumHeight;
        int top; // last row of the square
    };
    const Case cases[] = {{64, 64, 2.0f, 45}, {64, 32, 1.0f, 29}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        Headless surface(c.width, c.height);
        ASSERT_GT(surface.handle, 0);
        bindView(3, surface.handle, c.width, c.height);
        startFrame(3);
        EXPECT_NEAR(perspectiveFrustum().width, 2.0f, 1e-5f); // 2 · near · tan(45°)
        EXPECT_NEAR(perspectiveFrustum().height, c.frustumHeight, 1e-5f);
        EXPECT_FLOAT_EQ(perspectiveFrustum().nearDistance, 1.0f);
        EXPECT_FLOAT_EQ(perspectiveFrustum().farDistance, 100.0f);
        EXPECT_FLOAT_EQ(backEndCamera().eye[1], -10.0f);
        EXPECT_FLOAT_EQ(backEndCamera().eye[3], 1.0f);
        EXPECT_NEAR(backEndCamera().up[2], 1.0f, 1e-6f);
        EXPECT_FLOAT_EQ(viewportSize().width, float(c.width));

        glColor3f(0.0f, 0.0f, 1.0f);
        quad({0, 0, 0}, {5, 0, 0}, {5, 0, 5}, {0, 0, 5});
        const int bottom = c.height / 2 - 2;
        EXPECT_TRUE(isColour(readPixel(32, bottom), 0, 0, 255));
        EXPECT_TRUE(isColour(readPixel(47, c.top), 0, 0, 255));
        EXPECT_TRUE(isColour(readPixel(31, bottom), 0, 0, 0));
        EXPECT_TRUE(isColour(readPixel(48, c.top), 0, 0, 0));
        EXPECT_TRUE(isColour(readPixel(32, bottom - 1), 0, 0, 0));
        EXPECT_TRUE(isColour(readPixel(47, c.top + 1), 0, 0, 0));
        deleteContexts();
    }
}

// A window not laid out yet (width 0) gets a square frustum instead of a division by zero.
TEST_F(GlView, PerspectiveViewOfAnEmptyWindowIsSquare) {
    lookAlongY();
    Headless surface(16, 16);
    ASSERT_GT(surface.handle, 0);
    bindView(3, surface.handle, 0, 0);
    setupViewCamera(3);
    EXPECT_NEAR(perspectiveFrustum().width, 2.0f, 1e-5f);
    EXPECT_NEAR(perspectiveFrustum().height, 2.0f, 1e-5f);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(GlView, ViewportLiesTwoPixelsBelowTheWindow) {
    Headless surface(32, 32);
    ASSERT_GT(surface.handle, 0);
    bindView(3, surface.handle, 32, 32);
    setViewport(400.0f, 0.0f, 300.0f, 0.0f);
    GLint box[4] = {};
    glGetIntegerv(GL_VIEWPORT, box);
    EXPECT_EQ(box[0], 0);
    EXPECT_EQ(box[1], -2);
    EXPECT_EQ(box[2], 400);
    EXPECT_EQ(box[3], 300);
    EXPECT_FLOAT_EQ(viewportSize().width, 400.0f);
    EXPECT_FLOAT_EQ(viewportSize().height, 300.0f);
}

// ---- Background picture ---------------------------------------------------------------------

// The picture's lower left corner lies (w - 1) / 2 / 0.999 pixels left of and (h - 1) / 2 / 0.999
// below the viewport's centre (32, 32); the first pixel drawn is the first whose centre lies at
// or beyond it. The viewport starts 2 rows below the window.
TEST_F(GlView, BackgroundPictureIsCentredAndCroppedToTheWindow) {
    struct Case {
        int32_t w, h;              // picture size
        int firstColumn, firstRow; // window pixel of the picture's lower left pixel drawn
        int skipColumns, skipRows; // picture columns and rows left out on the left and at the top
        int columns, rows;         // drawn
    };
    const Case cases[] = {
        // all of it: corner at 32 - 19.52 = 12.48 and 32 - 9.51 = 22.49 (row 20 of the window)
        {40, 20, 12, 20, 0, 0, 40, 20},
        // wider and higher than the window (Fw = Fh = 64): the middle 64 columns and rows; the
        // corner at 0.47 (row -2 of the window)
        {80, 72, 0, -2, 8, 4, 64, 64},
        // wider only: the corner at 0.47 and 32 - 4.50 = 27.50 (row 25 of the window)
        {70, 10, 0, 25, 3, 0, 64, 10},
    };
    qvtest::TempDir dir;
    lookAlongY();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.w);
        const std::string path = dir.file("back" + std::to_string(c.w) + ".bmp");
        writeBmp24(path, c.w, c.h, position);
        Qvc_Bitmap& picture = drawInfo().backImage;
        ASSERT_EQ(picture.loadImage(path.c_str()), 0);
        picture.setZoom(1.0f);
        drawInfo().backZoomX = drawInfo().backZoomY = 1.0f;

        Headless surface(64, 64);
        ASSERT_GT(surface.handle, 0);
        bindView(3, surface.handle, 64, 64);
        startFrame(3);
        picture.draw();

        const int lastRow = c.firstRow + c.rows - 1;
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 64; ++x) {
                const Pixel p = readPixel(x, y);
                const bool inside = x >= c.firstColumn && x < c.firstColumn + c.columns &&
                                    y >= c.firstRow && y <= lastRow;
                if (!inside) {
                    ASSERT_TRUE(isColour(p, 0, 0, 0, 0)) << x << "," << y;
                    continue;
                }
                // the top row drawn is picture row skipRows
                const Rgb want =
                    position(c.skipColumns + x - c.firstColumn, c.skipRows + lastRow - y);
                ASSERT_TRUE(isColour(p, want.r, want.g, want.b, 0)) << x << "," << y;
            }
        }
        deleteContexts();
    }
}

// Set at the corner itself, the raster position of a picture filling a view over 1000 pixels
// wide would lie outside the view and nothing would be drawn.
TEST_F(GlView, BackgroundPictureFillsAWideView) {
    lookAlongY();
    const int32_t w = 1200, h = 8;
    std::vector<uint8_t> pixels(size_t(w) * h * 4, 0);
    for (int32_t k = 0; k < w * h; ++k) {
        pixels[size_t(k) * 4] = uint8_t(k % w == 0 ? 250 : 100);
        pixels[size_t(k) * 4 + 3] = 255;
    }
    Headless surface(w, 16);
    ASSERT_GT(surface.handle, 0);
    bindView(3, surface.handle, w, 16);
    startFrame(3);
    drawBackImage(w, h, w * 4, 0, 0, pixels.data());
    // corner at 600 - 1199 / 2 / 0.999 = -0.1, so the first column covers the first pixel's
    // centre and the last column the last pixel's
    EXPECT_TRUE(isColour(readPixel(0, 4), 250, 0, 0, 0));
    EXPECT_TRUE(isColour(readPixel(1, 4), 100, 0, 0, 0));
    EXPECT_TRUE(isColour(readPixel(w - 1, 4), 100, 0, 0, 0));
}

TEST_F(GlView, BackgroundPictureIsNotFogged) {
    lookAlongY();
    Headless surface(16, 16);
    ASSERT_GT(surface.handle, 0);
    bindView(3, surface.handle, 16, 16);
    startFrame(3);
    setFogColor(0x0000FF00);
    setFog(1, 0.0f, 1.0f, 2.0f); // everything beyond 2 wholly fogged
    const std::vector<uint8_t> pixels(4 * 4 * 4, 255);
    drawBackImage(4, 4, 16, 0, 0, pixels.data());
    EXPECT_TRUE(isColour(readPixel(7, 5), 255, 255, 255, 0));
    EXPECT_TRUE(glIsEnabled(GL_FOG));
}

// ---- Fog ------------------------------------------------------------------------------------

// A red square 10 units in front of the camera, fogged towards blue: linear from 5 to 15 gives
// half of each; exponential fog with density 1 · p1 3 / far clip 100 = 0.03 leaves exp(-0.3)
// = 0.741 of the red, squared exp(-0.09) = 0.914.
TEST_F(GlView, FogMixesTheFogColourByDepth) {
    lookAlongY();
    Headless surface(16, 16);
    ASSERT_GT(surface.handle, 0);
    bindView(3, surface.handle, 16, 16);
    struct Case {
        int32_t mode;
        double red; // share of the square's own colour
    };
    const Case cases[] = {
        {1, 0.5}, {2, std::exp(-0.3)}, {3, std::exp(-0.09)}, {7, std::exp(-0.09)}, {0, 1.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        startFrame(3);
        setFogColor(0x00FF0000);
        setFog(c.mode, 1.0f, 5.0f, 15.0f);
        glColor3f(1.0f, 0.0f, 0.0f);
        quad({-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5});
        const Pixel p = readPixel(8, 6);
        EXPECT_NEAR(p.r, 255.0 * c.red, 2.0);
        EXPECT_EQ(p.g, 0);
        EXPECT_NEAR(p.b, 255.0 * (1.0 - c.red), 2.0);
    }
}

// Fog belongs to the perspective view's context; an orthographic view's frame goes on in its
// own context afterwards.
TEST_F(GlView, FogIsSetInThePerspectiveContextOnly) {
    Headless perspective(16, 16), front(16, 16);
    ASSERT_GT(perspective.handle, 0);
    ASSERT_GT(front.handle, 0);
    drawInfo().currentView = 0;
    setFog(1, 0.0f, 1.0f, 2.0f); // no perspective context yet: nothing happens
    setFogColor(0x00FFFFFF);
    EXPECT_EQ(qvgl::currentSurface(), 0);
    bindView(3, perspective.handle, 16, 16);
    EXPECT_FALSE(glIsEnabled(GL_FOG));
    bindView(0, front.handle, 16, 16);
    setFog(1, 0.0f, 1.0f, 2.0f);
    EXPECT_EQ(qvgl::currentSurface(), front.handle);
    EXPECT_FALSE(glIsEnabled(GL_FOG));
    drawInfo().currentView = 3;
    ASSERT_TRUE(makeViewCurrent());
    EXPECT_TRUE(glIsEnabled(GL_FOG));
}

// ---- Lights ---------------------------------------------------------------------------------

TEST_F(GlView, LightsGoToTheirGlSlotsInThePerspectiveViewOnly) {
    Headless surface(16, 16);
    ASSERT_GT(surface.handle, 0);
    bindView(3, surface.handle, 16, 16);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity(); // positions come back as given

    Qvc_Light sun;
    sun.kind = 0;
    sun.colour[0] = 0.5f;
    sun.ambient[1] = 0.25f;
    sun.direction[0] = 0.0f;
    sun.direction[1] = 0.6f;
    sun.direction[2] = -0.8f;
    setLight(0, sun);
    GLfloat v[4] = {};
    glGetLightfv(GL_LIGHT0, GL_POSITION, v);
    EXPECT_FLOAT_EQ(v[1], -0.6f);
    EXPECT_FLOAT_EQ(v[2], 0.8f);
    EXPECT_FLOAT_EQ(v[3], 0.0f);
    glGetLightfv(GL_LIGHT0, GL_DIFFUSE, v);
    EXPECT_FLOAT_EQ(v[0], 0.5f);
    EXPECT_FLOAT_EQ(v[3], 1.0f);
    glGetLightfv(GL_LIGHT0, GL_AMBIENT, v);
    EXPECT_FLOAT_EQ(v[1], 0.25f);
    EXPECT_FLOAT_EQ(v[3], 1.0f);

    Qvc_Light spot;
    spot.kind = 2;
    spot.location[0] = 1.0f;
    spot.location[1] = 2.0f;
    spot.location[2] = 3.0f;
    spot.direction[2] = -1.0f;
    spot.spotExponent = 4.0f;
    spot.spotAngle = 30.0f;
    spot.attenuation[0] = 0.5f;
    spot.attenuation[1] = 0.25f;
    spot.attenuation[2] = 0.125f;
    setLight(1, spot);
    glGetLightfv(GL_LIGHT1, GL_POSITION, v);
    EXPECT_FLOAT_EQ(v[2], 3.0f);
    EXPECT_FLOAT_EQ(v[3], 1.0f); // a light standing at its location
    GLfloat f = 0.0f;
    glGetLightfv(GL_LIGHT1, GL_SPOT_CUTOFF, &f);
    EXPECT_FLOAT_EQ(f, 30.0f);
    glGetLightfv(GL_LIGHT1, GL_SPOT_EXPONENT, &f);
    EXPECT_FLOAT_EQ(f, 4.0f);
    glGetLightfv(GL_LIGHT1, GL_QUADRATIC_ATTENUATION, &f);
    EXPECT_FLOAT_EQ(f, 0.125f);

    spot.kind = 1; // a local light: no cone, no attenuation
    setLight(1, spot);
    glGetLightfv(GL_LIGHT1, GL_SPOT_CUTOFF, &f);
    EXPECT_FLOAT_EQ(f, 180.0f);
    glGetLightfv(GL_LIGHT1, GL_CONSTANT_ATTENUATION, &f);
    EXPECT_FLOAT_EQ(f, 1.0f);
    glGetLightfv(GL_LIGHT1, GL_LINEAR_ATTENUATION, &f);
    EXPECT_FLOAT_EQ(f, 0.0f);

    enableLight(1);
    EXPECT_TRUE(glIsEnabled(GL_LIGHT1));
    disableLight(1);
    EXPECT_FALSE(glIsEnabled(GL_LIGHT1));
    enableLight(8); // beyond the GL lights: nothing
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    // slot 8, or an orthographic view current: nothing changes
    sun.colour[0] = 0.75f;
    setLight(8, sun);
    drawInfo().currentView = 0;
    setLight(0, sun);
    enableLight(0);
    drawInfo().currentView = 3;
    glGetLightfv(GL_LIGHT0, GL_DIFFUSE, v);
    EXPECT_FLOAT_EQ(v[0], 0.5f);
    EXPECT_FALSE(glIsEnabled(GL_LIGHT0));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// ---- Clear colour, lighting and depth switches -----------------------------------------------

TEST_F(GlView, ClearColourIsSetOnlyWhenItChanges) {
    Headless surface(16, 16);
    ASSERT_GT(surface.handle, 0);
    bindView(3, surface.handle, 16, 16);
    GLfloat c[4] = {};
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f); // behind the cache's back
    setClearColor(0);                     // what a new context clears with: no call
    glGetFloatv(GL_COLOR_CLEAR_VALUE, c);
    EXPECT_FLOAT_EQ(c[0], 1.0f);
    setClearColor(0x80FF4020);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, c);
    EXPECT_FLOAT_EQ(c[0], 0x20 / 255.0f);
    EXPECT_FLOAT_EQ(c[1], 0x40 / 255.0f);
    EXPECT_FLOAT_EQ(c[2], 1.0f);
    EXPECT_FLOAT_EQ(c[3], 0x80 / 255.0f);

    glClearColor(0.0f, 0.0f, 0.0f, 0.0f); // behind the cache's back
    setClearColor(0x80FF4020);            // the cached colour: no call
    glGetFloatv(GL_COLOR_CLEAR_VALUE, c);
    EXPECT_FLOAT_EQ(c[2], 0.0f);

    // a view bound again starts from the context's own clear colour 0
    deleteContexts();
    Headless again(16, 16);
    ASSERT_GT(again.handle, 0);
    bindView(3, again.handle, 16, 16);
    setClearColor(0x80FF4020);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, c);
    EXPECT_FLOAT_EQ(c[2], 1.0f);
}

TEST_F(GlView, LightingSwitchActsOnThePerspectiveViewOnly) {
    Headless perspective(16, 16), side(16, 16);
    ASSERT_GT(perspective.handle, 0);
    ASSERT_GT(side.handle, 0);
    bindView(3, perspective.handle, 16, 16);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    setLighting(0);
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    EXPECT_FALSE(glIsEnabled(GL_NORMAL_ARRAY));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
    setLighting(1);
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    EXPECT_TRUE(glIsEnabled(GL_NORMAL_ARRAY));

    bindView(1, side.handle, 16, 16);
    glEnable(GL_LIGHTING);
    setLighting(0);
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
}

TEST_F(GlView, DepthTestTurnsDepthWritingOffAndOnAgain) {
    Headless surface(16, 16);
    ASSERT_GT(surface.handle, 0);
    bindView(3, surface.handle, 16, 16);
    GLboolean mask = GL_TRUE;
    GLint function = 0;
    setDepthTest(0);
    glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
    EXPECT_EQ(mask, GL_FALSE);
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    setDepthTest(1);
    glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
    glGetIntegerv(GL_DEPTH_FUNC, &function);
    EXPECT_EQ(mask, GL_TRUE); // else a cleared view would keep the old depths
    EXPECT_EQ(function, GL_LEQUAL);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
}

// ---- Texture images -------------------------------------------------------------------------

// The texels OpenGL holds for the image, as RGB rows in the image's own row order.
std::vector<uint8_t> texels(const Qvc_BmpImage& image) {
    std::vector<uint8_t> out(size_t(image.getWidth()) * image.getHeight() * 3);
    glBindTexture(GL_TEXTURE_2D, image.textureName);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, out.data());
    return out;
}

TEST_F(GlView, TextureImagesAreUploadedAsPaletteOrTrueColour) {
    qvtest::TempDir dir;
    const std::string palette = dir.file("palette.bmp");
    const std::vector<Rgb> table = {{10, 20, 30}, {200, 100, 50}, {0, 0, 0}, {255, 255, 255}};
    writeBmp8(palette, 5, 3, table, [](int32_t x, int32_t y) { return uint8_t((x + y) % 4); });
    const std::string rgb = dir.file("rgb.bmp");
    writeBmp24(rgb, 3, 2, position);

    Headless perspective(16, 16), top(16, 16);
    ASSERT_GT(perspective.handle, 0);
    ASSERT_GT(top.handle, 0);
    bindView(3, perspective.handle, 16, 16);
    bindView(2, top.handle, 16, 16);

    struct Case {
        const std::string* path;
        int32_t forcedTrueColor;
        bool paletteKept;
    };
    const Case cases[] = {{&palette, 0, true}, {&palette, 1, false}, {&rgb, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(*c.path + std::to_string(c.forcedTrueColor));
        drawInfo().forcedTrueColor = c.forcedTrueColor;
        Qvc_BmpImage* image = loadTextureImage(c.path->c_str());
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->paletteFlag, c.paletteKept);
        EXPECT_NE(image->textureName, 0u);
        EXPECT_EQ(qvgl::currentSurface(), top.handle); // the top view's frame goes on

        ASSERT_TRUE(makeView3Current());
        EXPECT_TRUE(glIsTexture(image->textureName));
        const std::vector<uint8_t> got = texels(*image);
        const uint8_t* pixels = image->getPixels();
        const int32_t count = image->getWidth() * image->getHeight();
        for (int32_t k = 0; k < count; ++k) {
            Rgb want;
            if (image->paletteFlag)
                want = table[pixels[k]];
            else
                want = {pixels[3 * k], pixels[3 * k + 1], pixels[3 * k + 2]};
            ASSERT_EQ(got[3 * k], want.r) << k;
            ASSERT_EQ(got[3 * k + 1], want.g) << k;
            ASSERT_EQ(got[3 * k + 2], want.b) << k;
        }
        const GLuint name = image->textureName;
        deleteTextureImage(image);
        ASSERT_TRUE(makeView3Current());
        EXPECT_FALSE(glIsTexture(name));
        drawInfo().currentView = 2;
    }
    drawInfo().forcedTrueColor = 0;
    EXPECT_EQ(loadTextureImage(dir.file("missing.bmp").c_str()), nullptr);
    EXPECT_EQ(loadTextureImage(""), nullptr);
    deleteTextureImage(nullptr);
}
