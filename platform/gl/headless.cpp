#include "headless.h"

#include "qvplatform.h"

#include <EGL/eglext.h>
#include <atomic>
#include <cstring>

namespace qvgl::egl {
namespace {

// One display for the process, opened on first use and kept: terminating it while another
// thread may still hold one of its contexts gains nothing.
struct Display {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLConfig config = nullptr;
    bool createContextAttributes = false; // the profile can be asked for
    bool ready = false;
};

bool hasExtension(const char* list, const char* name) {
    if (!list)
        return false;
    const std::size_t length = std::strlen(name);
    for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += length) {
        const bool starts = p == list || p[-1] == ' ';
        const bool ends = p[length] == ' ' || p[length] == '\0';
        if (starts && ends)
            return true;
    }
    return false;
}

EGLint configValue(EGLDisplay display, EGLConfig config, EGLint attribute) {
    EGLint value = 0;
    eglGetConfigAttrib(display, config, attribute, &value);
    return value;
}

// Mesa lists its 10-10-10-2 configurations first, so the alpha size is asked for explicitly
// and the first configuration with exactly 8 bits a channel is taken.
EGLConfig chooseConfig(EGLDisplay display) {
    const EGLint wanted[] = {EGL_SURFACE_TYPE,
                             EGL_PBUFFER_BIT,
                             EGL_RENDERABLE_TYPE,
                             EGL_OPENGL_BIT,
                             EGL_COLOR_BUFFER_TYPE,
                             EGL_RGB_BUFFER,
                             EGL_RED_SIZE,
                             8,
                             EGL_GREEN_SIZE,
                             8,
                             EGL_BLUE_SIZE,
                             8,
                             EGL_ALPHA_SIZE,
                             8,
                             EGL_DEPTH_SIZE,
                             24,
                             EGL_NONE};
    EGLConfig configs[64];
    EGLint count = 0;
    if (!eglChooseConfig(display, wanted, configs, 64, &count))
        return nullptr;
    EGLConfig fallback = nullptr;
    for (EGLint i = 0; i < count; ++i) {
        const bool eightBits = configValue(display, configs[i], EGL_RED_SIZE) == 8 &&
                               configValue(display, configs[i], EGL_GREEN_SIZE) == 8 &&
                               configValue(display, configs[i], EGL_BLUE_SIZE) == 8 &&
                               configValue(display, configs[i], EGL_ALPHA_SIZE) == 8;
        if (!eightBits)
            continue;
        if (configValue(display, configs[i], EGL_DEPTH_SIZE) == 24)
            return configs[i];
        if (!fallback)
            fallback = configs[i];
    }
    return fallback;
}

Display openDisplay() {
    Display d;
    const char* client = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!hasExtension(client, "EGL_EXT_platform_base") ||
        !hasExtension(client, "EGL_MESA_platform_surfaceless"))
        return d;
    auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay)
        return d;
    d.display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (d.display == EGL_NO_DISPLAY || !eglInitialize(d.display, &major, &minor))
        return Display{};
    d.config = chooseConfig(d.display);
    if (!d.config)
        return Display{};
    d.createContextAttributes =
        major > 1 || (major == 1 && minor >= 5) ||
        hasExtension(eglQueryString(d.display, EGL_EXTENSIONS), "EGL_KHR_create_context");
    d.ready = true;
    return d;
}

std::atomic<bool> opened{false};

const Display& display() {
    static const Display d = [] {
        Display result = openDisplay();
        opened = true;
        return result;
    }();
    return d;
}

// The rendering API is a per-thread setting of EGL; a host using EGL for OpenGL ES could have
// changed it, so every call that binds or releases sets it first.
bool bindOpenGl() {
    return eglBindAPI(EGL_OPENGL_API) == EGL_TRUE;
}

} // namespace

int32_t createPbuffer(int32_t width, int32_t height, Pbuffer& out) {
    const Display& d = display();
    if (!d.ready || !bindOpenGl())
        return QV_SURFACE_ERR_CONTEXT;
    if (width > configValue(d.display, d.config, EGL_MAX_PBUFFER_WIDTH) ||
        height > configValue(d.display, d.config, EGL_MAX_PBUFFER_HEIGHT))
        return QV_SURFACE_ERR_ARGUMENT;

    // Never a core profile: the engine draws with display lists, lights and client arrays.
    const EGLint compatibility[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                    EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT, EGL_NONE};
    const EGLint none[] = {EGL_NONE};
    Pbuffer p;
    p.context = eglCreateContext(d.display, d.config, EGL_NO_CONTEXT,
                                 d.createContextAttributes ? compatibility : none);
    if (p.context == EGL_NO_CONTEXT)
        return QV_SURFACE_ERR_CONTEXT;
    const EGLint size[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    p.surface = eglCreatePbufferSurface(d.display, d.config, size);
    if (p.surface == EGL_NO_SURFACE) {
        eglDestroyContext(d.display, p.context);
        return QV_SURFACE_ERR_CONTEXT;
    }
    out = p;
    return 0;
}

void destroyPbuffer(const Pbuffer& pbuffer) {
    const Display& d = display();
    if (!d.ready)
        return;
    if (eglGetCurrentContext() == pbuffer.context)
        releaseCurrent();
    eglDestroySurface(d.display, pbuffer.surface);
    eglDestroyContext(d.display, pbuffer.context);
}

bool makeCurrent(const Pbuffer& pbuffer) {
    const Display& d = display();
    return d.ready && bindOpenGl() &&
           eglMakeCurrent(d.display, pbuffer.surface, pbuffer.surface, pbuffer.context) == EGL_TRUE;
}

bool ownsCurrent() {
    // A program with registered surfaces only never opens EGL at all.
    if (!opened)
        return false;
    const Display& d = display();
    return d.ready && bindOpenGl() && eglGetCurrentContext() != EGL_NO_CONTEXT &&
           eglGetCurrentDisplay() == d.display;
}

void releaseCurrent() {
    if (ownsCurrent())
        eglMakeCurrent(display().display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

void swap(const Pbuffer& pbuffer) {
    // A pbuffer has one colour buffer; the swap keeps its contents, so the frame stays readable.
    const Display& d = display();
    if (d.ready)
        eglSwapBuffers(d.display, pbuffer.surface);
}

} // namespace qvgl::egl
