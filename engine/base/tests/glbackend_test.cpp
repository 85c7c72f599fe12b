// The context part of the OpenGL back end on real headless surfaces (Mesa llvmpipe) and on host
// surfaces whose callbacks count what the back end asks of them.
#include "base/glbackend.h"

#include "model/drawinfo.h"

#include "gl/surface.h"

#include <GL/gl.h>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Owns one headless surface for the length of a scope. A handle that is not above 0 means creation
// failed, which the tests assert before using it and the destructor skips.
struct Headless {
    Headless(int32_t w, int32_t h) : handle(qvCreateHeadlessSurface(w, h)) {}
    ~Headless() {
        if (handle > 0)
            qvUnregisterSurface(handle);
    }
    // A copy would unregister the same handle a second time.
    Headless(const Headless&) = delete;
    Headless& operator=(const Headless&) = delete;
    int32_t handle;
};

// Registers itself as a host surface and counts the callbacks. The registration keeps its address,
// so the object must stay where it is, and copying is ruled out.
struct CountingSurface {
    int makeCurrentCalls = 0, releaseCalls = 0, swapCalls = 0;
    // What the make-current callback reports: 0 plays a host that refuses.
    int32_t answer = 1;
    int32_t delegate = 0; // a headless surface that stands in for the host's context
    int32_t handle = 0;
    // One table serves all instances; each callback finds its own object through the user pointer.
    static const QvSurfaceOps* ops() {
        static const QvSurfaceOps o = {
            [](void* u) {
                auto* s = static_cast<CountingSurface*>(u);
                ++s->makeCurrentCalls;
                // With a delegate, a real GL context becomes current inside the callback, so GL
                // state can be queried afterwards. Without one the callback merely claims success,
                // which is enough for counting calls.
                if (s->answer && s->delegate)
                    return qvgl::makeCurrent(s->delegate) ? int32_t(1) : int32_t(0);
                return s->answer;
            },
            [](void* u) { ++static_cast<CountingSurface*>(u)->releaseCalls; },
            [](void* u) { ++static_cast<CountingSurface*>(u)->swapCalls; },
            [](void*) { return int32_t(100); },
            [](void*) { return int32_t(80); },
        };
        return &o;
    }
    // The handle is declared last, so the counters and the answer already have their values when
    // the object is registered.
    CountingSurface() : handle(qvRegisterSurface(ops(), this)) {}
    ~CountingSurface() { qvUnregisterSurface(handle); }
    CountingSurface(const CountingSurface&) = delete;
    CountingSurface& operator=(const CountingSurface&) = delete;
};

// Binds a surface to a view the way Qvi_InitDraw does: the current-view index first.
void bindView(int32_t view, int32_t window) {
    // createContext is passed only the window and takes the view from this index, so the index has
    // to be set first.
    drawInfo().currentView = view;
    createContext(window);
}

// Needs a current context. Client arrays such as GL_VERTEX_ARRAY can be asked for in the same way
// as server capabilities.
bool enabled(GLenum capability) {
    return glIsEnabled(capability) == GL_TRUE;
}

class GlBackendContext : public ::testing::Test {
protected:
    // View bindings, the current surface and the view index are global and would leak into the
    // next test. The surfaces a test held as locals are already unregistered when this runs.
    void TearDown() override {
        deleteContexts();
        qvgl::releaseCurrent();
        drawInfo().currentView = -1;
    }
};

} // namespace

TEST_F(GlBackendContext, PerspectiveViewStartsLitWithTheDefaultMaterial) {
    Headless surface(32, 32);
    ASSERT_GT(surface.handle, 0);
    bindView(3, surface.handle);
    // Binding leaves the surface current, and all the GL queries below rely on that.
    ASSERT_EQ(qvgl::currentSurface(), surface.handle);
    EXPECT_EQ(viewWindow(3), surface.handle);

    // A fresh GL context has dithering on and the other entries off, so the five true rows and
    // GL_DITHER show that the set-up ran.
    const struct {
        GLenum capability;
        bool on;
    } states[] = {
        {GL_LIGHTING, true},     {GL_NORMALIZE, true},    {GL_BLEND, true},
        {GL_VERTEX_ARRAY, true}, {GL_NORMAL_ARRAY, true}, {GL_DITHER, false},
        {GL_ALPHA_TEST, false},  {GL_TEXTURE_2D, false},  {GL_COLOR_ARRAY, false},
    };
    for (const auto& s : states)
        EXPECT_EQ(enabled(s.capability), s.on) << "capability 0x" << std::hex << s.capability;

    GLint value = 0;
    glGetIntegerv(GL_FRONT_FACE, &value);
    EXPECT_EQ(value, GL_CCW);
    glGetIntegerv(GL_BLEND_SRC, &value);
    EXPECT_EQ(value, GL_SRC_ALPHA);
    glGetIntegerv(GL_BLEND_DST, &value);
    EXPECT_EQ(value, GL_ONE_MINUS_SRC_ALPHA);
    // Repeat wrapping is GL's own default, but the filters are not: a texture starts with linear
    // magnification and a mipmap filter for minification.
    const struct {
        GLenum parameter;
        GLint value;
    } texture[] = {{GL_TEXTURE_WRAP_S, GL_REPEAT},
                   {GL_TEXTURE_WRAP_T, GL_REPEAT},
                   {GL_TEXTURE_MAG_FILTER, GL_NEAREST},
                   {GL_TEXTURE_MIN_FILTER, GL_NEAREST}};
    for (const auto& t : texture) {
        glGetTexParameteriv(GL_TEXTURE_2D, t.parameter, &value);
        EXPECT_EQ(value, t.value) << "texture parameter 0x" << std::hex << t.parameter;
    }

    // List 15, the default material, both faces; calling it again after a change restores it.
    EXPECT_TRUE(glIsList(15));
    // glGetMaterialfv accepts one face at a time, so front and back are asked separately.
    for (GLenum face : {GL_FRONT, GL_BACK}) {
        GLfloat diffuse[4] = {}, ambient[4] = {};
        glGetMaterialfv(face, GL_DIFFUSE, diffuse);
        glGetMaterialfv(face, GL_AMBIENT, ambient);
        EXPECT_FLOAT_EQ(diffuse[0], 0.8f);
        EXPECT_FLOAT_EQ(diffuse[3], 0.5f);
        EXPECT_FLOAT_EQ(ambient[1], 0.5f);
        EXPECT_FLOAT_EQ(ambient[3], 1.0f);
    }
    const GLfloat red[] = {1.0f, 0.0f, 0.0f, 1.0f};
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, red);
    // Blending is switched off as well as the diffuse colour changed, because the list has to
    // bring back both.
    glDisable(GL_BLEND);
    glCallList(15);
    GLfloat diffuse[4] = {};
    glGetMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
    EXPECT_FLOAT_EQ(diffuse[0], 0.8f);
    EXPECT_TRUE(enabled(GL_BLEND));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(GlBackendContext, OrthographicViewsStartUnlitWithTheVertexArrayOnly) {
    for (int32_t view = 0; view < 3; ++view) {
        Headless surface(16, 16);
        ASSERT_GT(surface.handle, 0);
        bindView(view, surface.handle);
        ASSERT_EQ(qvgl::currentSurface(), surface.handle) << "view " << view;
        EXPECT_TRUE(enabled(GL_VERTEX_ARRAY)) << "view " << view;
        EXPECT_FALSE(enabled(GL_DITHER)) << "view " << view;
        EXPECT_FALSE(enabled(GL_LIGHTING)) << "view " << view;
        EXPECT_FALSE(enabled(GL_NORMAL_ARRAY)) << "view " << view;
        EXPECT_FALSE(enabled(GL_BLEND)) << "view " << view;
        EXPECT_FALSE(glIsList(15)) << "view " << view;
        // Unbinds the view while its surface still exists; the surface goes away at the end of
        // each round.
        deleteContexts();
    }
}

TEST_F(GlBackendContext, EachViewMakesItsOwnSurfaceCurrent) {
    Headless front(8, 8), perspective(8, 8);
    ASSERT_GT(front.handle, 0);
    ASSERT_GT(perspective.handle, 0);
    // Bound in this order, the front view is the one left current. Lighting, which only view 3
    // switches on, then tells the two contexts apart.
    bindView(3, perspective.handle);
    bindView(0, front.handle);
    EXPECT_EQ(qvgl::currentSurface(), front.handle);

    drawInfo().currentView = 3;
    ASSERT_TRUE(makeViewCurrent());
    EXPECT_EQ(qvgl::currentSurface(), perspective.handle);
    EXPECT_TRUE(enabled(GL_LIGHTING)) << "the perspective view's own context";

    drawInfo().currentView = 0;
    ASSERT_TRUE(makeViewCurrent());
    EXPECT_EQ(qvgl::currentSurface(), front.handle);
    EXPECT_FALSE(enabled(GL_LIGHTING));

    // The view 3 mark ignores the current-view index.
    ASSERT_TRUE(makeView3Current());
    EXPECT_EQ(qvgl::currentSurface(), perspective.handle);
    EXPECT_EQ(drawInfo().currentView, 0);

    // Views without a surface have no context to make current.
    for (int32_t view : {1, 2, -1, 4}) {
        // 1 and 2 are valid views with nothing bound, while -1 and 4 lie just outside the range 0
        // to 3.
        drawInfo().currentView = view;
        EXPECT_FALSE(makeViewCurrent()) << "view " << view;
    }
}

TEST_F(GlBackendContext, MakeCurrentAndSwapSkipTheCallWhenTheViewIsCurrent) {
    CountingSurface side;
    bindView(1, side.handle);
    EXPECT_EQ(side.makeCurrentCalls, 1);
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(makeViewCurrent());
    swapView();
    swapView();
    // Still the single call from binding: five make-currents and two swaps found the view current
    // already.
    EXPECT_EQ(side.makeCurrentCalls, 1);
    EXPECT_EQ(side.swapCalls, 2);
}

TEST_F(GlBackendContext, SwapViewMakesTheViewCurrentFirstAndSwapsOnlyIt) {
    CountingSurface front, side;
    bindView(0, front.handle);
    bindView(1, side.handle);
    drawInfo().currentView = 0;
    ASSERT_TRUE(qvgl::makeCurrent(side.handle)); // another context is current
    swapView();
    // One call came from binding and the second from swapView, which had to take over from the
    // side surface.
    EXPECT_EQ(front.makeCurrentCalls, 2);
    EXPECT_EQ(front.swapCalls, 1);
    EXPECT_EQ(side.swapCalls, 0);
    EXPECT_EQ(qvgl::currentSurface(), front.handle);
}

TEST_F(GlBackendContext, SwapViewShowsTheFrameDrawnIntoTheView) {
    Headless surface(8, 8);
    ASSERT_GT(surface.handle, 0);
    // Capture has to be on before the swap for the swapped frame to be there to read back.
    ASSERT_EQ(qvSetSurfaceCapture(surface.handle, 1), 0);
    bindView(2, surface.handle);
    glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    swapView();
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f); // the next frame, not swapped
    glClear(GL_COLOR_BUFFER_BIT);
    std::vector<uint8_t> pixels(8 * 8 * 4);
    // The result is the number of bytes, 8 * 8 * 4 = 256.
    ASSERT_EQ(qvReadSurfacePixels(surface.handle, pixels.data(), int32_t(pixels.size())), 256);
    EXPECT_EQ(pixels[4 * 10 + 0], 0);
    // Byte 1 of a pixel is green. The later red frame would give 0 here, so 255 shows that the
    // swapped frame was read.
    EXPECT_EQ(pixels[4 * 10 + 1], 255);
}

TEST_F(GlBackendContext, DeleteContextsReleasesAndKeepsTheWindowHandles) {
    CountingSurface front, perspective;
    bindView(0, front.handle);
    bindView(3, perspective.handle); // current now
    deleteContexts();
    EXPECT_EQ(perspective.releaseCalls, 1);
    EXPECT_EQ(front.releaseCalls, 0); // it was not current
    EXPECT_EQ(qvgl::currentSurface(), 0);
    // The window handles outlive the contexts, so a handle from viewWindow does not mean that the
    // view can be made current.
    EXPECT_EQ(viewWindow(0), front.handle);
    EXPECT_EQ(viewWindow(3), perspective.handle);

    // Unbound views neither make current nor swap.
    drawInfo().currentView = 3;
    EXPECT_FALSE(makeViewCurrent());
    EXPECT_FALSE(makeView3Current());
    // Without a context this does nothing at all; the one make-current counted below is the one
    // from binding.
    swapView();
    EXPECT_EQ(perspective.swapCalls, 0);
    EXPECT_EQ(perspective.makeCurrentCalls, 1);

    // Binding again works as the first time.
    bindView(3, perspective.handle);
    EXPECT_EQ(perspective.makeCurrentCalls, 2);
    EXPECT_TRUE(makeView3Current());
}

TEST_F(GlBackendContext, AHandleThatNamesNoSurfaceBindsNothing) {
    Headless other(8, 8);
    ASSERT_GT(other.handle, 0);
    // Puts a context in place that belongs to no view, so any set-up that strayed into it would
    // show.
    ASSERT_TRUE(qvgl::makeCurrent(other.handle));
    ASSERT_FALSE(enabled(GL_LIGHTING));

    bindView(3, other.handle + 1000);
    EXPECT_FALSE(makeViewCurrent());
    EXPECT_EQ(qvgl::currentSurface(), other.handle);
    EXPECT_FALSE(enabled(GL_LIGHTING)) << "the set-up landed in an unrelated context";
    EXPECT_FALSE(glIsList(15));

    // No current view: nothing is bound anywhere.
    int32_t before[4];
    // Compared with a snapshot and not with 0, because deleteContexts keeps window handles and
    // earlier tests may have left some.
    for (int32_t v = 0; v < 4; ++v)
        before[v] = viewWindow(v);
    for (int32_t badView : {-1, 4})
        bindView(badView, other.handle);
    for (int32_t v = 0; v < 4; ++v)
        EXPECT_EQ(viewWindow(v), before[v]);
    EXPECT_EQ(viewWindow(-1), 0);
    EXPECT_EQ(viewWindow(4), 0);
}

TEST_F(GlBackendContext, ASurfaceThatRefusedAtBindingIsSetUpWhenItCan) {
    Headless context(8, 8);
    ASSERT_GT(context.handle, 0);
    CountingSurface perspective;
    perspective.delegate = context.handle;
    perspective.answer = 0; // its window is not there yet
    bindView(3, perspective.handle);
    EXPECT_FALSE(makeViewCurrent());
    // A refused make-current leaves nothing current, and the binding itself stays in place for a
    // later try.
    EXPECT_EQ(qvgl::currentSurface(), 0);

    perspective.answer = 1;
    // The set-up that could not run at binding is made up for by the first make-current that
    // succeeds.
    ASSERT_TRUE(makeViewCurrent());
    // The callback makes the delegate current on the way, yet the surface recorded in the end must
    // be the one the view is bound to.
    EXPECT_EQ(qvgl::currentSurface(), perspective.handle);
    EXPECT_TRUE(enabled(GL_LIGHTING));
    EXPECT_TRUE(glIsList(15));
    // Set up once: a later make-current does not compile the list again.
    glDeleteLists(15, 1);
    // Releasing the surface forces the next call to make it current anew instead of skipping. With
    // the list deleted, a second set-up would give itself away by creating list 15 again.
    qvgl::release(perspective.handle);
    ASSERT_TRUE(makeViewCurrent());
    EXPECT_FALSE(glIsList(15));
}
