// Drawing areas on a real X server (Xvfb) with Mesa: the window is embedded and registered, the
// engine makes its context current, and one thread moves between Qt and headless surfaces.
#include "surfacewindow.h"

#include "qvplatform.h"

#include <EGL/egl.h>
#include <GL/gl.h>
#include <QApplication>
#include <QOpenGLContext>
#include <QVBoxLayout>
#include <QWidget>
#include <QtTest/QTest>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// One QApplication for the test program, made before the first test.
class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // QApplication keeps references to argc and argv for as long as it lives, so they are
        // static and outlast this call.
        static int argc = 1;
        static char name[] = "glqt_tests";
        static char* argv[] = {name, nullptr};
        app_ = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override { app_.reset(); }

private:
    std::unique_ptr<QApplication> app_;
};

// The initialiser runs before main, so googletest knows the environment before it starts the first
// test. Googletest takes ownership and deletes the object; the pointer is never used again.
[[maybe_unused]] ::testing::Environment* const qtEnvironment =
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);

struct Rgba {
    int r, g, b, a;
};

// The buffer starts as 0xEE so that bytes the read leaves alone do not pass for a cleared colour.
// The read must report the full size: 160 x 120 pixels give 76800 bytes.
std::vector<uint8_t> readBack(int32_t surface) {
    int32_t w = 0, h = 0;
    EXPECT_EQ(qvGetSurfaceSize(surface, &w, &h), 0);
    std::vector<uint8_t> pixels(std::size_t(w) * h * 4, 0xEE);
    EXPECT_EQ(qvReadSurfacePixels(surface, pixels.data(), int32_t(pixels.size())), w * h * 4);
    return pixels;
}

// Row 0 is the bottom row, as in OpenGL. The width is asked of the surface again, so it must not
// have changed since the pixels were read. On a surface 48 wide, (4, 4) starts at byte (4 x 48 +
// 4) x 4 = 784.
Rgba pixelAt(const std::vector<uint8_t>& pixels, int32_t surface, int x, int y) {
    int32_t w = 0, h = 0;
    qvGetSurfaceSize(surface, &w, &h);
    const std::size_t i = (std::size_t(y) * w + x) * 4;
    return {pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
}

// The colour at the corners and the centre of the surface.
void expectFilled(int32_t surface, Rgba want, const std::string& what) {
    int32_t w = 0, h = 0;
    ASSERT_EQ(qvGetSurfaceSize(surface, &w, &h), 0);
    // From 3 pixels each way the five points are distinct: with a width of 3 the centre column is
    // 1, between 0 and 2.
    ASSERT_GT(w, 2);
    ASSERT_GT(h, 2);
    const std::vector<uint8_t> pixels = readBack(surface);
    const int points[][2] = {{0, 0}, {w - 1, 0}, {0, h - 1}, {w - 1, h - 1}, {w / 2, h / 2}};
    for (const auto& p : points) {
        const Rgba got = pixelAt(pixels, surface, p[0], p[1]);
        // Only red, green and blue are compared; a window's format need not hold alpha bits.
        EXPECT_EQ(got.r, want.r) << what << " at " << p[0] << "," << p[1];
        EXPECT_EQ(got.g, want.g) << what << " at " << p[0] << "," << p[1];
        EXPECT_EQ(got.b, want.b) << what << " at " << p[0] << "," << p[1];
    }
}

// The surface stays current on return and is not swapped; tests go on drawing in it or ask which
// context is current. A failed ASSERT leaves only this helper, and the test itself runs on.
void clearSurface(int32_t surface, float r, float g, float b) {
    ASSERT_EQ(qvMakeSurfaceCurrent(surface), 0);
    int32_t w = 0, h = 0;
    qvGetSurfaceSize(surface, &w, &h);
    // glClear fills the buffer whatever the viewport is; the viewport is set for drawing that
    // follows, such as the triangle on the headless surface.
    glViewport(0, 0, w, h);
    glClearColor(r, g, b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// A top-level form with one drawing area, shown and exposed.
struct Form {
    Form(int width = 160, int height = 120) {
        auto* layout = new QVBoxLayout(&top);
        // Without margins the area fills the form, so that the form's size is also the surface's.
        layout->setContentsMargins(0, 0, 0, 0);
        container = qvglqt::createSurfaceContainer(&top, &window);
        layout->addWidget(container);
        top.resize(width, height);
        top.show();
        // A window appears only after the X server answers, so this runs the event loop until the
        // expose event or for 5 seconds. ASSERT cannot be used in a constructor, so the result is
        // kept for each test to check.
        exposed = QTest::qWaitForWindowExposed(window, 5000);
    }
    // The container is a child of top, so destroying the form also takes the window and its engine
    // handle.
    QWidget top;
    QWidget* container = nullptr;
    qvglqt::SurfaceWindow* window = nullptr;
    bool exposed = false;
};

// Channels are 0 or 255, which pass through float exactly: 255 / 255.0f is 1.0f and is stored as
// 255 again. The comparisons therefore need no tolerance.
constexpr Rgba kRed = {255, 0, 0, 255};
constexpr Rgba kGreen = {0, 255, 0, 255};
constexpr Rgba kBlue = {0, 0, 255, 255};

class GlQt : public ::testing::Test {
protected:
    // Runs even when an ASSERT ended the test early, so the next test starts with no engine
    // surface current.
    void TearDown() override { qvReleaseCurrentSurface(); }
};

} // namespace

TEST_F(GlQt, ContainerEmbedsTheWindowWhichRegistersWithTheEngine) {
    Form form;
    ASSERT_TRUE(form.exposed);
    ASSERT_NE(form.window, nullptr);
    EXPECT_EQ(form.container->parentWidget(), &form.top);
    EXPECT_FALSE(form.window->isTopLevel()) << "the window is embedded in the form";
    EXPECT_EQ(form.window->size(), form.container->size());

    const int32_t handle = form.window->engineHandle();
    ASSERT_GT(handle, 0);
    int32_t w = 0, h = 0;
    ASSERT_EQ(qvGetSurfaceSize(handle, &w, &h), 0);
    EXPECT_EQ(w, form.window->deviceWidth());
    EXPECT_EQ(h, form.window->deviceHeight());
    // The form's 160 x 120 are also device pixels only at a device pixel ratio of 1, so the test
    // expects an unscaled screen.
    EXPECT_EQ(w, 160);
    EXPECT_EQ(h, 120);

    const QSurfaceFormat format = form.window->context()->format();
    EXPECT_EQ(format.profile(), QSurfaceFormat::CompatibilityProfile);
    // A driver may give more depth bits than were asked for, hence at least 24 rather than exactly
    // 24.
    EXPECT_GE(format.depthBufferSize(), 24);
    EXPECT_EQ(format.swapBehavior(), QSurfaceFormat::DoubleBuffer);
    EXPECT_EQ(form.window->context()->shareContext(), nullptr);

    // The engine makes it current: Qt sees its own context current, OpenGL 1.1 works in it.
    ASSERT_EQ(qvMakeSurfaceCurrent(handle), 0);
    EXPECT_EQ(QOpenGLContext::currentContext(), form.window->context());
    // glGetString gives null when no context is current. The driver's own text is checked as well
    // because the format above is only what Qt reports.
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    ASSERT_NE(version, nullptr);
    EXPECT_NE(std::string(version).find("Compatibility Profile"), std::string::npos) << version;
    GLint depth = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depth);
    EXPECT_GE(depth, 24);

    // Nothing has been swapped yet, so the read finds this clear in the drawing buffer.
    clearSurface(handle, 1.0f, 0.0f, 0.0f);
    expectFilled(handle, kRed, "before the swap");

    // With capture on, the frame can be read after the engine's swap too.
    ASSERT_EQ(qvSetSurfaceCapture(handle, 1), 0);
    // A different colour from the first clear, so that a leftover red frame cannot pass for the
    // captured one.
    clearSurface(handle, 0.0f, 1.0f, 0.0f);
    ASSERT_EQ(qvSwapSurface(handle), 0);
    expectFilled(handle, kGreen, "after the swap");
}

TEST_F(GlQt, OneThreadSwitchesBetweenQtAndHeadlessSurfacesAndBack) {
    Form form;
    ASSERT_TRUE(form.exposed);
    const int32_t window = form.window->engineHandle();
    ASSERT_GT(window, 0);
    const int32_t headless = qvCreateHeadlessSurface(48, 32);
    ASSERT_GT(headless, 0);

    // Within a round the two colours differ, and each surface changes colour from round to round.
    // A draw that lands in the other surface, or a frame left from the round before, therefore
    // fails the comparison.
    const struct {
        Rgba windowColour, headlessColour;
    } rounds[] = {{kRed, kBlue}, {kGreen, kRed}, {kBlue, kGreen}};
    for (const auto& round : rounds) {
        clearSurface(window, round.windowColour.r / 255.0f, round.windowColour.g / 255.0f,
                     round.windowColour.b / 255.0f);
        EXPECT_EQ(QOpenGLContext::currentContext(), form.window->context());
        // From the second round on the headless surface was current just before, so this shows
        // that its context was released on the way to Qt's.
        EXPECT_EQ(eglGetCurrentContext(), EGL_NO_CONTEXT);

        clearSurface(headless, round.headlessColour.r / 255.0f, round.headlessColour.g / 255.0f,
                     round.headlessColour.b / 255.0f);
        EXPECT_EQ(QOpenGLContext::currentContext(), nullptr) << "Qt's context was released";
        EXPECT_NE(eglGetCurrentContext(), EGL_NO_CONTEXT);
        // A triangle over the lower left half of the headless surface.
        glColor3f(1.0f, 1.0f, 1.0f);
        // No matrix is set, so the vertices are taken as they are, from -1 to 1 across the
        // surface. The long edge runs from the lower right corner to the upper left.
        glBegin(GL_TRIANGLES);
        glVertex2f(-1.0f, -1.0f);
        glVertex2f(1.0f, -1.0f);
        glVertex2f(-1.0f, 1.0f);
        glEnd();

        // Each surface kept its own frame through the switches; reading the window passed
        // through Qt and gave the headless surface its context back.
        expectFilled(window, round.windowColour, "window");
        EXPECT_NE(eglGetCurrentContext(), EGL_NO_CONTEXT);
        EXPECT_EQ(QOpenGLContext::currentContext(), nullptr);
        const std::vector<uint8_t> pixels = readBack(headless);
        // On 48 x 32 the edge is where x / 48 + y / 32 is 1. The point (4, 4) gives about 0.21 and
        // lies inside the triangle; (44, 28) gives about 1.79 and must still show the clear
        // colour.
        const Rgba lowerLeft = pixelAt(pixels, headless, 4, 4);
        const Rgba upperRight = pixelAt(pixels, headless, 44, 28);
        // The sum reaches 765 only when all three channels are 255.
        EXPECT_EQ(lowerLeft.r + lowerLeft.g + lowerLeft.b, 3 * 255);
        EXPECT_EQ(upperRight.r, round.headlessColour.r);
        EXPECT_EQ(upperRight.g, round.headlessColour.g);
        EXPECT_EQ(upperRight.b, round.headlessColour.b);
    }
    // The headless surface belongs to no Qt object, so the test drops it itself; the window's
    // surface goes with the form.
    EXPECT_EQ(qvUnregisterSurface(headless), 0);
}

TEST_F(GlQt, TwoWindowsKeepSeparateContexts) {
    QWidget top;
    auto* layout = new QVBoxLayout(&top);
    qvglqt::SurfaceWindow *a = nullptr, *b = nullptr;
    layout->addWidget(qvglqt::createSurfaceContainer(&top, &a));
    layout->addWidget(qvglqt::createSurfaceContainer(&top, &b));
    top.resize(120, 200);
    top.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(a, 5000));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(b, 5000));
    ASSERT_GT(a->engineHandle(), 0);
    ASSERT_GT(b->engineHandle(), 0);
    EXPECT_NE(a->engineHandle(), b->engineHandle());
    EXPECT_NE(a->context(), b->context());

    clearSurface(a->engineHandle(), 1.0f, 0.0f, 0.0f);
    // The clear left a's context current, so the list is made there. Were the contexts shared,
    // glIsList would know the same name in b's context too.
    const GLuint list = glGenLists(1);
    glNewList(list, GL_COMPILE);
    glEndList();
    clearSurface(b->engineHandle(), 0.0f, 0.0f, 1.0f);
    EXPECT_FALSE(glIsList(list)) << "display lists must not be shared";
    // Window a is read after b was drawn, so that b's blue landing in a would show.
    expectFilled(a->engineHandle(), kRed, "window a");
    expectFilled(b->engineHandle(), kBlue, "window b");
}

TEST_F(GlQt, AHostContextMadeCurrentBehindTheEngineDoesNotBlockHeadlessDrawing) {
    Form form;
    ASSERT_TRUE(form.exposed);
    const int32_t headless = qvCreateHeadlessSurface(16, 16);
    ASSERT_GT(headless, 0);

    // The host paints with Qt on its own after telling the engine...
    qvReleaseCurrentSurface();
    // This goes straight to Qt, so the engine has no record that a context is current on the
    // thread.
    ASSERT_TRUE(form.window->context()->makeCurrent(form.window));
    // ...and forgets to release it: the engine still gets its EGL context current.
    clearSurface(headless, 0.0f, 1.0f, 0.0f);
    expectFilled(headless, kGreen, "headless");

    // And back: the host releases the engine's context before its own make-current.
    qvReleaseCurrentSurface();
    EXPECT_EQ(eglGetCurrentContext(), EGL_NO_CONTEXT);
    ASSERT_TRUE(form.window->context()->makeCurrent(form.window));
    // The host draws with plain OpenGL calls here; clearSurface would bring the engine into it.
    glViewport(0, 0, form.window->deviceWidth(), form.window->deviceHeight());
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    qvReleaseCurrentSurface(); // nothing of the engine's is current: no change
    EXPECT_EQ(QOpenGLContext::currentContext(), form.window->context());
    // Qt's context is released before the engine makes it current for the read. The host did not
    // swap, so the drawing buffer still holds the blue.
    form.window->context()->doneCurrent();
    expectFilled(form.window->engineHandle(), kBlue, "window drawn by the host");
    EXPECT_EQ(qvUnregisterSurface(headless), 0);
}

TEST_F(GlQt, DestroyingTheContainerUnregistersTheSurface) {
    auto form = std::make_unique<Form>();
    ASSERT_TRUE(form->exposed);
    const int32_t handle = form->window->engineHandle();
    ASSERT_GT(handle, 0);
    // Made current on purpose: the destruction then has to release a context in use as well as
    // drop the handle.
    ASSERT_EQ(qvMakeSurfaceCurrent(handle), 0);
    form.reset();
    int32_t w = 0, h = 0;
    // Handles are never reused, so the old number must fail rather than name a later surface.
    EXPECT_EQ(qvGetSurfaceSize(handle, &w, &h), QV_SURFACE_ERR_HANDLE);
    EXPECT_EQ(qvMakeSurfaceCurrent(handle), QV_SURFACE_ERR_HANDLE);
    EXPECT_EQ(QOpenGLContext::currentContext(), nullptr);

    // A surface made afterwards works as before.
    const int32_t headless = qvCreateHeadlessSurface(8, 8);
    ASSERT_GT(headless, 0);
    clearSurface(headless, 1.0f, 0.0f, 0.0f);
    expectFilled(headless, kRed, "headless after the window went");
    EXPECT_EQ(qvUnregisterSurface(headless), 0);
}
