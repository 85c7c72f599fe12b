// The context part of the OpenGL back end: binding the drawing areas' surfaces to the four
// views, making a view's context current, swapping and releasing.
#include "base/glbackend.h"
#include "base/glview.h"

#include "base/drawstate.h"

#include "gl/surface.h"

#include <GL/gl.h>

#include <cstdio>
#include <dlfcn.h>

namespace {

constexpr int32_t kViewCount = 4;
constexpr int32_t kPerspectiveView = 3;
constexpr GLuint kDefaultMaterialList = 15;

// The view context table. The surface owns the context; the entry binds it to the view and
// remembers whether the context has had the back end's set-up.
struct ViewContext {
    int32_t window = 0; // kept after deleteContexts
    uint32_t stamp = 0; // new at every set-up of a context, 0 while none is set up
    bool bound = false;
    bool prepared = false;
    DrawRangeElements drawRange = nullptr; // when the context offers it
};

ViewContext views[kViewCount];

bool validView(int32_t view) {
    return view >= 0 && view < kViewCount;
}

// The state every view's context starts with; the perspective view also gets its lighting,
// blending, texture parameters and the default material.
void prepareContext(int32_t view) {
    if (view == kPerspectiveView) {
        glFrontFace(GL_CCW);
        glEnable(GL_NORMALIZE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glDisable(GL_ALPHA_TEST);
        glEnableClientState(GL_NORMAL_ARRAY);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glEnable(GL_LIGHTING);
    }
    glEnableClientState(GL_VERTEX_ARRAY);
    glDisable(GL_DITHER);
    if (view == kPerspectiveView) {
        const GLfloat diffuse[] = {0.8f, 0.8f, 0.8f, 0.5f};
        const GLfloat ambient[] = {0.5f, 0.5f, 0.5f, 1.0f};
        glNewList(kDefaultMaterialList, GL_COMPILE_AND_EXECUTE);
        glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
        glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, ambient);
        glEnable(GL_BLEND);
        glEndList();
    }
}

// glDrawRangeElements (OpenGL 1.2) tells Mesa the index range, which it otherwise finds by
// reading every index of every call; a context of version 1.1 keeps glDrawElements.
DrawRangeElements lookUpDrawRange() {
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    int major = 0, minor = 0;
    if (!version || std::sscanf(version, "%d.%d", &major, &minor) != 2 ||
        (major == 1 && minor < 2) || major < 1)
        return nullptr;
    // The dispatching entry point of the GL library the engine links, valid in any context.
    return reinterpret_cast<DrawRangeElements>(dlsym(RTLD_DEFAULT, "glDrawRangeElements"));
}

// A surface that could not be made current when it was bound (a window not yet created, say)
// gets its set-up the first time it can.
bool makeEntryCurrent(int32_t view) {
    if (!validView(view))
        return false;
    ViewContext& entry = views[view];
    if (!entry.bound || !qvgl::makeCurrent(entry.window))
        return false;
    if (!entry.prepared) {
        static uint32_t lastStamp = 0;
        prepareContext(view);
        entry.drawRange = lookUpDrawRange();
        entry.prepared = true;
        entry.stamp = ++lastStamp == 0 ? ++lastStamp : lastStamp;
    }
    return true;
}

} // namespace

void createContext(int32_t window) {
    const int32_t view = drawState().currentView;
    if (!validView(view))
        return;
    ViewContext& entry = views[view];
    if (entry.bound && entry.window != window)
        qvgl::release(entry.window);
    entry.window = window;
    // A handle that names no surface binds nothing, so that the set-up never lands in the
    // context of some other view.
    entry.bound = qvgl::isSurface(window);
    entry.prepared = false;
    entry.stamp = 0;
    // The context starts with a clear colour of 0, whatever the view cleared with before.
    forgetClearColor(view);
    makeEntryCurrent(view);
}

void deleteContexts() {
    for (ViewContext& entry : views) {
        if (entry.bound)
            qvgl::release(entry.window);
        entry.bound = false;
        entry.prepared = false;
        entry.stamp = 0;
    }
}

DrawRangeElements currentDrawRange() {
    const int32_t surface = qvgl::currentSurface();
    for (const ViewContext& entry : views)
        if (entry.bound && entry.prepared && entry.window == surface && surface != 0)
            return entry.drawRange;
    return nullptr;
}

int32_t viewWindow(int32_t view) {
    return validView(view) ? views[view].window : 0;
}

uint32_t viewContextStamp(int32_t view) {
    return validView(view) ? views[view].stamp : 0;
}

bool makeViewCurrent() {
    return makeEntryCurrent(drawState().currentView);
}

bool makeView3Current() {
    return makeEntryCurrent(kPerspectiveView);
}

void swapView() {
    const int32_t view = drawState().currentView;
    if (makeEntryCurrent(view))
        qvgl::swap(views[view].window); // flushes, then swaps
}

// ---- Hooks of the draw pass ---------------------------------------------------------------
// This back end needs none of them; the draw pass calls them where another would act.

void beginDraw() {}
void beginPerspectiveDraw() {}
void setWindowSizeHook(float, float) {}
void setBackImageZoom(float, float) {}
void initDrawHook(int32_t) {}
