// The surface table and the headless back end, drawn through Mesa's llvmpipe and read back.
#include "gl/surface.h"

#include "qvplatform.h"

#include <EGL/egl.h>
#include <GL/gl.h>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// A headless surface for the life of the object.
struct Headless {
    Headless(int32_t w, int32_t h) : width(w), height(h), handle(qvCreateHeadlessSurface(w, h)) {}
    ~Headless() {
        if (handle > 0)
            qvUnregisterSurface(handle);
    }
    Headless(const Headless&) = delete;
    Headless& operator=(const Headless&) = delete;
    int32_t width, height, handle;
};

// A host surface with no real context: its callbacks count what the table asks of it.
struct FakeSurface {
    int makeCurrentCalls = 0;
    int releaseCalls = 0;
    int swapCalls = 0;
    int32_t answer = 1;
    int32_t w = 32, h = 16;
    bool eglHeldAtLastMakeCurrent = false;
    int32_t handle = 0;

    static const QvSurfaceOps* ops() {
        static const QvSurfaceOps o = {
            [](void* u) {
                auto* f = static_cast<FakeSurface*>(u);
                ++f->makeCurrentCalls;
                f->eglHeldAtLastMakeCurrent = eglGetCurrentContext() != EGL_NO_CONTEXT;
                return f->answer;
            },
            [](void* u) { ++static_cast<FakeSurface*>(u)->releaseCalls; },
            [](void* u) { ++static_cast<FakeSurface*>(u)->swapCalls; },
            [](void* u) { return static_cast<FakeSurface*>(u)->w; },
            [](void* u) { return static_cast<FakeSurface*>(u)->h; },
        };
        return &o;
    }
    FakeSurface() : handle(qvRegisterSurface(ops(), this)) {}
    ~FakeSurface() {
        if (handle > 0)
            qvUnregisterSurface(handle);
    }
    FakeSurface(const FakeSurface&) = delete;
    FakeSurface& operator=(const FakeSurface&) = delete;
};

struct Rgba {
    int r, g, b, a;
};

Rgba pixelAt(const std::vector<uint8_t>& pixels, int32_t width, int x, int y) {
    const std::size_t i = (std::size_t(y) * width + x) * 4;
    return {pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
}

void expectColour(const Rgba& got, const Rgba& want, const std::string& where) {
    EXPECT_NEAR(got.r, want.r, 1) << where;
    EXPECT_NEAR(got.g, want.g, 1) << where;
    EXPECT_NEAR(got.b, want.b, 1) << where;
    EXPECT_NEAR(got.a, want.a, 1) << where;
}

std::vector<uint8_t> readBack(int32_t surface, int32_t w, int32_t h) {
    std::vector<uint8_t> pixels(std::size_t(w) * h * 4, 0xEE);
    EXPECT_EQ(qvReadSurfacePixels(surface, pixels.data(), int32_t(pixels.size())), w * h * 4);
    return pixels;
}

void clearTo(float r, float g, float b, float a) {
    glClearColor(r, g, b, a);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// Every test leaves no context current, so that the next starts from a clean thread.
class PlatformGlTest : public ::testing::Test {
protected:
    void TearDown() override { qvReleaseCurrentSurface(); }
};

using platformGlHeadless = PlatformGlTest;
using platformGlSurfaceTable = PlatformGlTest;

constexpr Rgba kRed = {255, 0, 0, 255};
constexpr Rgba kHalfBlue = {0, 0, 255, 128};

} // namespace

TEST_F(platformGlHeadless, DrawsClearAndTriangleAndReadsThemBackBottomRowFirst) {
    Headless s(64, 48);
    ASSERT_GT(s.handle, 0);
    ASSERT_TRUE(qvgl::makeCurrent(s.handle));
    glViewport(0, 0, s.width, s.height);
    // Alpha 0.5 survives only in an 8-bit alpha channel (a 2-bit one gives 85 or 170).
    clearTo(0.0f, 0.0f, 1.0f, 0.5f);
    // The lower left half of the window, below the line from (0, h) to (w, 0).
    glColor4f(1.0f, 0.0f, 0.0f, 1.0f);
    glBegin(GL_TRIANGLES);
    glVertex2f(-1.0f, -1.0f);
    glVertex2f(1.0f, -1.0f);
    glVertex2f(-1.0f, 1.0f);
    glEnd();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    const std::vector<uint8_t> pixels = readBack(s.handle, s.width, s.height);
    // Row 0 is the bottom row: a reader that took it for the top would see the points of each
    // pair in the other colour.
    const struct {
        int x, y;
        Rgba colour;
    } cases[] = {
        {8, 6, kRed},        {8, 45, kHalfBlue}, {4, 40, kRed},       {60, 6, kHalfBlue},
        {48, 36, kHalfBlue}, {1, 1, kRed},       {62, 46, kHalfBlue}, {20, 20, kRed},
    };
    for (const auto& c : cases)
        expectColour(pixelAt(pixels, s.width, c.x, c.y), c.colour,
                     "at " + std::to_string(c.x) + "," + std::to_string(c.y));
}

TEST_F(platformGlHeadless, ContextIsCompatibilityProfileWithAlpha8AndDepth24) {
    Headless s(16, 16);
    ASSERT_GT(s.handle, 0);
    ASSERT_TRUE(qvgl::makeCurrent(s.handle));
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    ASSERT_NE(version, nullptr);
    EXPECT_NE(std::string(version).find("Compatibility Profile"), std::string::npos) << version;

    const struct {
        GLenum which;
        GLint bits;
    } sizes[] = {{GL_RED_BITS, 8},
                 {GL_GREEN_BITS, 8},
                 {GL_BLUE_BITS, 8},
                 {GL_ALPHA_BITS, 8},
                 {GL_DEPTH_BITS, 24}};
    for (const auto& size : sizes) {
        GLint bits = -1;
        glGetIntegerv(size.which, &bits);
        EXPECT_EQ(bits, size.bits) << "for 0x" << std::hex << size.which;
    }

    // Display lists, the fixed-function lights and client arrays are what the engine draws with.
    const GLuint list = glGenLists(1);
    glNewList(list, GL_COMPILE);
    glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    glEndList();
    glCallList(list);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glEnableClientState(GL_VERTEX_ARRAY);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    GLfloat clear[4] = {};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_EQ(clear[1], 1.0f);
    glDeleteLists(list, 1);
}

TEST_F(platformGlHeadless, TwoSurfacesKeepSeparateContexts) {
    Headless a(8, 8), b(8, 8);
    ASSERT_GT(a.handle, 0);
    ASSERT_GT(b.handle, 0);
    EXPECT_NE(a.handle, b.handle);

    ASSERT_TRUE(qvgl::makeCurrent(a.handle));
    const EGLContext contextA = eglGetCurrentContext();
    clearTo(1.0f, 0.0f, 0.0f, 1.0f);
    const GLuint listA = glGenLists(1);
    glNewList(listA, GL_COMPILE);
    glEndList();

    ASSERT_TRUE(qvgl::makeCurrent(b.handle));
    EXPECT_NE(eglGetCurrentContext(), contextA);
    EXPECT_FALSE(glIsList(listA)) << "display lists must not be shared";
    clearTo(0.0f, 1.0f, 0.0f, 1.0f);

    ASSERT_TRUE(qvgl::makeCurrent(a.handle));
    EXPECT_EQ(eglGetCurrentContext(), contextA);
    GLfloat clear[4] = {};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_EQ(clear[0], 1.0f) << "a's clear colour was changed by b";
    EXPECT_TRUE(glIsList(listA));

    expectColour(pixelAt(readBack(a.handle, 8, 8), 8, 3, 3), kRed, "surface a");
    expectColour(pixelAt(readBack(b.handle, 8, 8), 8, 3, 3), {0, 255, 0, 255}, "surface b");
    // Reading b went through b's context and came back to a.
    EXPECT_EQ(qvgl::currentSurface(), a.handle);
    EXPECT_EQ(eglGetCurrentContext(), contextA);
}

TEST_F(platformGlHeadless, BadSizesAreRefused) {
    const struct {
        int32_t w, h;
    } cases[] = {{0, 10}, {10, 0}, {-1, 10}, {10, -5}, {16385, 1}, {1, 16385}, {INT32_MIN, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(qvCreateHeadlessSurface(c.w, c.h), QV_SURFACE_ERR_ARGUMENT)
            << c.w << " x " << c.h;
    Headless smallest(1, 1);
    EXPECT_GT(smallest.handle, 0);
}

TEST_F(platformGlHeadless, BadHandlesAndBuffersGiveNegativeResults) {
    Headless s(4, 4);
    ASSERT_GT(s.handle, 0);
    std::vector<uint8_t> buffer(64, 0xAB);
    const std::vector<uint8_t> untouched = buffer;

    const struct {
        const char* what;
        int32_t handle;
        uint8_t* rgba;
        int32_t capacity;
        int32_t result;
    } cases[] = {
        {"handle 0", 0, buffer.data(), 64, QV_SURFACE_ERR_HANDLE},
        {"negative handle", -3, buffer.data(), 64, QV_SURFACE_ERR_HANDLE},
        {"unknown handle", s.handle + 1000, buffer.data(), 64, QV_SURFACE_ERR_HANDLE},
        {"one byte short", s.handle, buffer.data(), 63, QV_SURFACE_ERR_BUFFER},
        {"no room", s.handle, buffer.data(), 0, QV_SURFACE_ERR_BUFFER},
        {"negative room", s.handle, buffer.data(), -64, QV_SURFACE_ERR_BUFFER},
        {"no buffer", s.handle, nullptr, 64, QV_SURFACE_ERR_BUFFER},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(qvReadSurfacePixels(c.handle, c.rgba, c.capacity), c.result) << c.what;
        EXPECT_EQ(buffer, untouched) << c.what << " wrote into the buffer";
    }
    EXPECT_EQ(qvReadSurfacePixels(s.handle, buffer.data(), 64), 64);

    int32_t w = -7, h = -7;
    EXPECT_EQ(qvGetSurfaceSize(-1, &w, &h), QV_SURFACE_ERR_HANDLE);
    EXPECT_EQ(qvGetSurfaceSize(s.handle, nullptr, &h), QV_SURFACE_ERR_ARGUMENT);
    EXPECT_EQ(qvGetSurfaceSize(s.handle, &w, &h), 0);
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 4);
    for (int32_t bad : {0, -1, s.handle + 1000}) {
        EXPECT_EQ(qvMakeSurfaceCurrent(bad), QV_SURFACE_ERR_HANDLE);
        EXPECT_EQ(qvSwapSurface(bad), QV_SURFACE_ERR_HANDLE);
        EXPECT_EQ(qvSetSurfaceCapture(bad, 1), QV_SURFACE_ERR_HANDLE);
        EXPECT_EQ(qvUnregisterSurface(bad), QV_SURFACE_ERR_HANDLE);
        EXPECT_FALSE(qvgl::makeCurrent(bad));
        EXPECT_EQ(qvgl::width(bad), -1);
        EXPECT_EQ(qvgl::height(bad), -1);
    }
}

TEST_F(platformGlHeadless, UnregisteringTheCurrentSurfaceReleasesAndDestroysIt) {
    const int32_t handle = qvCreateHeadlessSurface(4, 4);
    ASSERT_GT(handle, 0);
    ASSERT_EQ(qvMakeSurfaceCurrent(handle), 0);
    EXPECT_NE(eglGetCurrentContext(), EGL_NO_CONTEXT);
    EXPECT_EQ(qvUnregisterSurface(handle), 0);
    EXPECT_EQ(eglGetCurrentContext(), EGL_NO_CONTEXT);
    EXPECT_EQ(qvgl::currentSurface(), 0);
    EXPECT_EQ(qvUnregisterSurface(handle), QV_SURFACE_ERR_HANDLE);
    EXPECT_FALSE(qvgl::makeCurrent(handle));
    uint8_t pixel[4];
    EXPECT_EQ(qvReadSurfacePixels(handle, pixel, 4), QV_SURFACE_ERR_HANDLE);
}

TEST_F(platformGlHeadless, CaptureKeepsTheFrameOfTheLastSwap) {
    Headless s(4, 4);
    ASSERT_GT(s.handle, 0);
    ASSERT_EQ(qvSetSurfaceCapture(s.handle, 1), 0);
    ASSERT_EQ(qvMakeSurfaceCurrent(s.handle), 0);
    clearTo(1.0f, 0.0f, 0.0f, 1.0f);
    ASSERT_EQ(qvSwapSurface(s.handle), 0);
    clearTo(0.0f, 1.0f, 0.0f, 1.0f); // drawn, not yet swapped
    expectColour(pixelAt(readBack(s.handle, 4, 4), 4, 1, 1), kRed, "kept frame");

    // Without capture the drawing buffer itself is read.
    ASSERT_EQ(qvSetSurfaceCapture(s.handle, 0), 0);
    expectColour(pixelAt(readBack(s.handle, 4, 4), 4, 1, 1), {0, 255, 0, 255}, "buffer");
}

// A presented image lands in the buffer as it is, top row at the top; the kept frame read
// back from it is the same pixels in the buffer's own order, whether the image was the
// surface's size (kept as given) or smaller (read back).
TEST_F(platformGlHeadless, APresentedImageIsWhatTheBufferAndTheKeptFrameHold) {
    const int32_t w = 5, h = 3;
    // Each pixel's B, G, R, A bytes name its place, so that a turned or swapped pixel shows.
    auto image = [](int32_t width, int32_t height, int32_t stride) {
        std::vector<uint8_t> bgra(std::size_t(stride) * height, 0x5A);
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) {
                uint8_t* p = bgra.data() + std::size_t(y) * stride + x * 4;
                p[0] = uint8_t(10 + x);       // blue
                p[1] = uint8_t(100 + y * 40); // green
                p[2] = uint8_t(200 + x + y);  // red
                p[3] = 255;
            }
        return bgra;
    };
    auto expectImage = [&](const std::vector<uint8_t>& rgba, int32_t width, int32_t height,
                           const std::string& what) {
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) {
                // Read-back rows go bottom row first.
                const Rgba got = pixelAt(rgba, w, x, h - 1 - y);
                EXPECT_EQ(got.r, 200 + x + y) << what << " at " << x << "," << y;
                EXPECT_EQ(got.g, 100 + y * 40) << what << " at " << x << "," << y;
                EXPECT_EQ(got.b, 10 + x) << what << " at " << x << "," << y;
                EXPECT_EQ(got.a, 255) << what << " at " << x << "," << y;
            }
    };
    Headless s(w, h);
    ASSERT_GT(s.handle, 0);
    const int32_t stride = w * 4 + 8; // rows wider than the image, as a padded image has
    const std::vector<uint8_t> whole = image(w, h, stride);
    // A pbuffer's swap keeps its buffer, so without capture the buffer itself is read.
    ASSERT_EQ(qvPresentSurfaceImage(s.handle, whole.data(), w, h, stride), 0);
    expectImage(readBack(s.handle, w, h), w, h, "buffer");

    ASSERT_EQ(qvSetSurfaceCapture(s.handle, 1), 0);
    ASSERT_EQ(qvPresentSurfaceImage(s.handle, whole.data(), w, h, stride), 0);
    clearTo(0.0f, 0.0f, 1.0f, 1.0f); // drawn after the swap: not the kept frame
    expectImage(readBack(s.handle, w, h), w, h, "kept image");

    // An image smaller than the surface sits at its top left, as presenting left it, and the
    // kept frame is read back whole.
    clearTo(0.0f, 0.0f, 0.0f, 1.0f);
    const std::vector<uint8_t> part = image(3, 2, 12);
    ASSERT_EQ(qvPresentSurfaceImage(s.handle, part.data(), 3, 2, 12), 0);
    const std::vector<uint8_t> kept = readBack(s.handle, w, h);
    expectImage(kept, 3, 2, "smaller image");
    expectColour(pixelAt(kept, w, 4, 0), {0, 0, 0, 255}, "outside the smaller image");

    const struct {
        const char* what;
        int32_t handle;
        const uint8_t* bgra;
        int32_t width, height, stride;
        int32_t result;
    } bad[] = {
        {"no surface", s.handle + 1000, whole.data(), w, h, stride, QV_SURFACE_ERR_HANDLE},
        {"no pixels", s.handle, nullptr, w, h, stride, QV_SURFACE_ERR_ARGUMENT},
        {"no width", s.handle, whole.data(), 0, h, stride, QV_SURFACE_ERR_ARGUMENT},
        {"negative height", s.handle, whole.data(), w, -1, stride, QV_SURFACE_ERR_ARGUMENT},
        {"rows shorter than the width", s.handle, whole.data(), w, h, w * 4 - 4,
         QV_SURFACE_ERR_ARGUMENT},
        {"stride not whole pixels", s.handle, whole.data(), w, h, stride - 2,
         QV_SURFACE_ERR_ARGUMENT},
    };
    for (const auto& c : bad)
        EXPECT_EQ(qvPresentSurfaceImage(c.handle, c.bgra, c.width, c.height, c.stride), c.result)
            << c.what;
    expectImage(readBack(s.handle, w, h), 3, 2, "kept after the refused calls");
}

TEST_F(platformGlSurfaceTable, HandlesArePositiveDistinctAndNeverReused) {
    std::vector<int32_t> seen;
    for (int round = 0; round < 3; ++round) {
        FakeSurface fake;
        Headless headless(2, 2);
        ASSERT_GT(fake.handle, 0);
        ASSERT_GT(headless.handle, 0);
        for (int32_t h : {fake.handle, headless.handle}) {
            for (int32_t old : seen)
                EXPECT_NE(h, old);
            seen.push_back(h);
        }
    }
    for (int32_t old : seen)
        EXPECT_FALSE(qvgl::isSurface(old));
}

TEST_F(platformGlSurfaceTable, RegisterRefusesMissingCallbacks) {
    EXPECT_EQ(qvRegisterSurface(nullptr, nullptr), QV_SURFACE_ERR_ARGUMENT);
    for (int missing = 0; missing < 5; ++missing) {
        QvSurfaceOps ops = *FakeSurface::ops();
        switch (missing) {
        case 0:
            ops.makeCurrent = nullptr;
            break;
        case 1:
            ops.release = nullptr;
            break;
        case 2:
            ops.swap = nullptr;
            break;
        case 3:
            ops.width = nullptr;
            break;
        case 4:
            ops.height = nullptr;
            break;
        }
        EXPECT_EQ(qvRegisterSurface(&ops, nullptr), QV_SURFACE_ERR_ARGUMENT) << missing;
    }
}

TEST_F(platformGlSurfaceTable, CompareBeforeMakeCurrentSkipsTheRepeatedCall) {
    FakeSurface a, b;
    EXPECT_TRUE(qvgl::makeCurrent(a.handle));
    EXPECT_TRUE(qvgl::makeCurrent(a.handle));
    EXPECT_EQ(qvMakeSurfaceCurrent(a.handle), 0);
    EXPECT_EQ(a.makeCurrentCalls, 1);
    EXPECT_EQ(qvgl::currentSurface(), a.handle);

    EXPECT_TRUE(qvgl::makeCurrent(b.handle));
    EXPECT_TRUE(qvgl::makeCurrent(b.handle));
    EXPECT_EQ(b.makeCurrentCalls, 1);
    EXPECT_TRUE(qvgl::makeCurrent(a.handle));
    EXPECT_EQ(a.makeCurrentCalls, 2);
    // Between two host surfaces the host's own make-current switches; nothing is released.
    EXPECT_EQ(a.releaseCalls, 0);
    EXPECT_EQ(b.releaseCalls, 0);

    // After a release the next make-current is made again.
    qvgl::release(a.handle);
    EXPECT_EQ(a.releaseCalls, 1);
    EXPECT_EQ(qvgl::currentSurface(), 0);
    qvgl::release(a.handle); // not current: nothing
    EXPECT_EQ(a.releaseCalls, 1);
    EXPECT_TRUE(qvgl::makeCurrent(a.handle));
    EXPECT_EQ(a.makeCurrentCalls, 3);
}

TEST_F(platformGlSurfaceTable, SwitchingReleasesTheOtherWindowSystemFirst) {
    FakeSurface host;
    Headless headless(4, 4);
    ASSERT_GT(headless.handle, 0);

    ASSERT_TRUE(qvgl::makeCurrent(host.handle));
    EXPECT_FALSE(host.eglHeldAtLastMakeCurrent);
    // Host -> EGL: the host surface is released before EGL binds.
    ASSERT_TRUE(qvgl::makeCurrent(headless.handle));
    EXPECT_EQ(host.releaseCalls, 1);
    EXPECT_NE(eglGetCurrentContext(), EGL_NO_CONTEXT);
    clearTo(0.0f, 0.0f, 1.0f, 0.5f);
    // EGL -> host: EGL is released before the host's make-current runs.
    ASSERT_TRUE(qvgl::makeCurrent(host.handle));
    EXPECT_EQ(host.makeCurrentCalls, 2);
    EXPECT_FALSE(host.eglHeldAtLastMakeCurrent);
    EXPECT_EQ(eglGetCurrentContext(), EGL_NO_CONTEXT);

    // Reading the headless surface passes through EGL and gives the host its context back.
    expectColour(pixelAt(readBack(headless.handle, 4, 4), 4, 2, 2), kHalfBlue, "headless");
    EXPECT_EQ(host.releaseCalls, 2);
    EXPECT_EQ(host.makeCurrentCalls, 3);
    EXPECT_EQ(qvgl::currentSurface(), host.handle);
    EXPECT_FALSE(host.eglHeldAtLastMakeCurrent);

    qvgl::releaseCurrent();
    EXPECT_EQ(host.releaseCalls, 3);
    EXPECT_EQ(qvgl::currentSurface(), 0);
}

TEST_F(platformGlSurfaceTable, RefusedMakeCurrentLeavesNothingCurrentAndIsTriedAgain) {
    FakeSurface host;
    host.answer = 0;
    EXPECT_FALSE(qvgl::makeCurrent(host.handle));
    EXPECT_EQ(qvMakeSurfaceCurrent(host.handle), QV_SURFACE_ERR_CONTEXT);
    EXPECT_EQ(qvSwapSurface(host.handle), QV_SURFACE_ERR_CONTEXT);
    EXPECT_EQ(host.makeCurrentCalls, 3);
    EXPECT_EQ(host.swapCalls, 0);
    EXPECT_EQ(qvgl::currentSurface(), 0);
    host.answer = 1;
    EXPECT_TRUE(qvgl::makeCurrent(host.handle));
    EXPECT_EQ(host.makeCurrentCalls, 4);
}

TEST_F(platformGlSurfaceTable, SwapAndSizeGoThroughTheCallbacks) {
    FakeSurface host;
    host.w = 640;
    host.h = 480;
    EXPECT_EQ(qvgl::width(host.handle), 640);
    EXPECT_EQ(qvgl::height(host.handle), 480);
    int32_t w = 0, h = 0;
    EXPECT_EQ(qvGetSurfaceSize(host.handle, &w, &h), 0);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);

    EXPECT_TRUE(qvgl::swap(host.handle)); // makes it current first
    EXPECT_EQ(qvSwapSurface(host.handle), 0);
    EXPECT_EQ(host.swapCalls, 2);
    EXPECT_EQ(host.makeCurrentCalls, 1);

    // A window of no size has no pixels: nothing to write, whatever the buffer.
    host.w = 0;
    EXPECT_EQ(qvReadSurfacePixels(host.handle, nullptr, 0), 0);
}

TEST_F(platformGlSurfaceTable, UnregisteringTheCurrentHostSurfaceReleasesIt) {
    FakeSurface host;
    const int32_t handle = host.handle;
    ASSERT_TRUE(qvgl::makeCurrent(handle));
    EXPECT_EQ(qvUnregisterSurface(handle), 0);
    host.handle = 0; // gone already
    EXPECT_EQ(host.releaseCalls, 1);
    EXPECT_EQ(qvgl::currentSurface(), 0);
    EXPECT_FALSE(qvgl::isSurface(handle));
    EXPECT_FALSE(qvgl::makeCurrent(handle));
    EXPECT_EQ(host.makeCurrentCalls, 1);
}
