#include "surface.h"

#include "headless.h"
#include "qvplatform.h"

#include <GL/gl.h>
#include <climits>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace qvgl {
namespace {

constexpr int32_t kMaxHeadlessSide = 16384;

struct Surface {
    Surface() = default;
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;
    ~Surface() {
        if (headless)
            egl::destroyPbuffer(pbuffer);
    }

    bool headless = false;
    QvSurfaceOps ops{}; // registered surfaces
    void* user = nullptr;
    egl::Pbuffer pbuffer; // headless surfaces
    int32_t pbufferWidth = 0;
    int32_t pbufferHeight = 0;

    // The frame kept at the last swap while capture is on: read back as RGBA rows bottom row
    // first, or, for a presented image, that image's own top-down B, G, R, A rows, turned at
    // reading, so that presenting needs no read-back.
    bool capture = false;
    std::vector<uint8_t> frame;
    int32_t frameWidth = 0;
    int32_t frameHeight = 0;
    bool frameTopDownBgra = false;
};

using SurfacePtr = std::shared_ptr<Surface>;

// Handles count up from 1 and are never given twice, so that a stale handle can only miss.
// The table is never destroyed: tearing down contexts while the process exits gains nothing
// and can run after the drivers are gone.
struct Table {
    std::mutex mutex;
    std::map<int32_t, SurfacePtr> surfaces;
    int32_t nextHandle = 1;
};

Table& table() {
    static Table* t = new Table;
    return *t;
}

// The context is per thread, so is the memory of which surface was made current last.
thread_local int32_t current = 0;

SurfacePtr find(int32_t handle) {
    if (handle <= 0)
        return nullptr;
    Table& t = table();
    std::lock_guard lock(t.mutex);
    auto it = t.surfaces.find(handle);
    return it == t.surfaces.end() ? nullptr : it->second;
}

int32_t add(SurfacePtr surface) {
    Table& t = table();
    std::lock_guard lock(t.mutex);
    if (t.nextHandle == INT32_MAX)
        return QV_SURFACE_ERR_MEMORY;
    const int32_t handle = t.nextHandle++;
    t.surfaces.emplace(handle, std::move(surface));
    return handle;
}

std::vector<SurfacePtr> registeredSurfaces() {
    Table& t = table();
    std::lock_guard lock(t.mutex);
    std::vector<SurfacePtr> found;
    for (auto& [handle, surface] : t.surfaces)
        if (!surface->headless)
            found.push_back(surface);
    return found;
}

int32_t surfaceWidth(const Surface& s) {
    return s.headless ? s.pbufferWidth : s.ops.width(s.user);
}
int32_t surfaceHeight(const Surface& s) {
    return s.headless ? s.pbufferHeight : s.ops.height(s.user);
}

void releaseSurface(const Surface& s) {
    if (s.headless)
        egl::releaseCurrent();
    else
        s.ops.release(s.user);
}

bool makeSurfaceCurrent(int32_t handle, const Surface& s) {
    if (current == handle)
        return true;
    bool ok = false;
    if (s.headless) {
        if (SurfacePtr previous = find(current); previous && !previous->headless)
            releaseSurface(*previous);
        ok = egl::makeCurrent(s.pbuffer);
        if (!ok) {
            // A host context made current behind the engine's back still holds the thread;
            // releasing every registered surface frees it, then one more try.
            for (const SurfacePtr& other : registeredSurfaces())
                releaseSurface(*other);
            ok = egl::makeCurrent(s.pbuffer);
        }
    } else {
        egl::releaseCurrent();
        ok = s.ops.makeCurrent(s.user) != 0;
    }
    current = ok ? handle : 0;
    return ok;
}

// Reads the current context's drawing buffer; the engine's own pixel-store settings are kept.
void readCurrentBuffer(int32_t width, int32_t height, uint8_t* rgba) {
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_PACK_SKIP_ROWS, 0);
    glPixelStorei(GL_PACK_SWAP_BYTES, GL_FALSE);
    glPixelStorei(GL_PACK_LSB_FIRST, GL_FALSE);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    glPopClientAttrib();
}

// A kept top-down B, G, R, A frame as RGBA rows bottom row first.
void turnTopDownBgra(const uint8_t* from, int32_t width, int32_t height, uint8_t* rgba) {
    const std::size_t rowBytes = std::size_t(width) * 4;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* in = from + std::size_t(height - 1 - y) * rowBytes;
        uint8_t* out = rgba + std::size_t(y) * rowBytes;
        for (int32_t x = 0; x < width; ++x, in += 4, out += 4) {
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
            out[3] = in[3];
        }
    }
}

// Draws top-down B, G, R, A rows over the current context's buffer from its top left corner,
// every fragment operation off, the context's state kept as it was.
void drawTopDownBgra(const uint8_t* bgra, int32_t width, int32_t height, int32_t stride,
                     int32_t bufferHeight) {
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glDisable(GL_FOG);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DITHER);
    glViewport(0, bufferHeight - height, width, height);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, stride / 4);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_SWAP_BYTES, GL_FALSE);
    glPixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
    // Rows go downwards from the top edge, so the image needs no turning on the way.
    glPixelZoom(1.0f, -1.0f);
    glRasterPos2f(-1.0f, 1.0f);
    glDrawPixels(width, height, GL_BGRA, GL_UNSIGNED_BYTE, bgra);
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopClientAttrib();
    glPopAttrib();
}

// Bytes of a frame, or -1 when it cannot be expressed as a 32-bit count.
int64_t frameBytes(int32_t width, int32_t height) {
    if (width <= 0 || height <= 0)
        return 0;
    const int64_t bytes = int64_t(width) * height * 4;
    return bytes > INT32_MAX ? -1 : bytes;
}

} // namespace

bool isSurface(int32_t surface) {
    return find(surface) != nullptr;
}

int32_t currentSurface() {
    return current;
}

bool makeCurrent(int32_t surface) {
    SurfacePtr s = find(surface);
    return s && makeSurfaceCurrent(surface, *s);
}

void release(int32_t surface) {
    if (surface == 0 || current != surface)
        return;
    if (SurfacePtr s = find(surface))
        releaseSurface(*s);
    current = 0;
}

void releaseCurrent() {
    release(current);
    current = 0;
    egl::releaseCurrent();
}

namespace {

void swapBuffers(const Surface& s) {
    if (s.headless)
        egl::swap(s.pbuffer);
    else
        s.ops.swap(s.user);
}

// The current drawing buffer read back as the surface's kept frame.
void keepDrawnFrame(Surface& s) {
    const int32_t w = surfaceWidth(s), h = surfaceHeight(s);
    const int64_t bytes = frameBytes(w, h);
    if (bytes > 0) {
        s.frame.resize(std::size_t(bytes));
        readCurrentBuffer(w, h, s.frame.data());
        s.frameWidth = w;
        s.frameHeight = h;
        s.frameTopDownBgra = false;
    } else {
        s.frame.clear();
        s.frameWidth = s.frameHeight = 0;
    }
}

} // namespace

bool swap(int32_t surface) {
    SurfacePtr s = find(surface);
    if (!s || !makeSurfaceCurrent(surface, *s))
        return false;
    glFlush();
    if (s->capture)
        keepDrawnFrame(*s);
    swapBuffers(*s);
    return true;
}

int32_t presentImage(int32_t surface, const uint8_t* bgra, int32_t width, int32_t height,
                     int32_t stride) {
    SurfacePtr s = find(surface);
    if (!s)
        return QV_SURFACE_ERR_HANDLE;
    const int64_t bytes = frameBytes(width, height);
    if (!bgra || bytes <= 0 || stride < width * 4 || stride % 4 != 0 ||
        int64_t(stride) * height > INT32_MAX)
        return QV_SURFACE_ERR_ARGUMENT;
    if (!makeSurfaceCurrent(surface, *s))
        return QV_SURFACE_ERR_CONTEXT;
    const int32_t w = surfaceWidth(*s), h = surfaceHeight(*s);
    drawTopDownBgra(bgra, width, height, stride, h);
    glFlush();
    if (s->capture && w == width && h == height) {
        // The image covers the whole buffer, and drawn with every fragment operation off it
        // lands there unchanged: it is the frame.
        s->frame.resize(std::size_t(bytes));
        for (int32_t y = 0; y < height; ++y)
            std::memcpy(s->frame.data() + std::size_t(y) * width * 4,
                        bgra + std::size_t(y) * stride, std::size_t(width) * 4);
        s->frameWidth = width;
        s->frameHeight = height;
        s->frameTopDownBgra = true;
    } else if (s->capture) {
        keepDrawnFrame(*s);
    }
    swapBuffers(*s);
    return 0;
}

int32_t width(int32_t surface) {
    SurfacePtr s = find(surface);
    return s ? surfaceWidth(*s) : -1;
}

int32_t height(int32_t surface) {
    SurfacePtr s = find(surface);
    return s ? surfaceHeight(*s) : -1;
}

int32_t readPixels(int32_t surface, uint8_t* rgba, int32_t capacity) {
    SurfacePtr s = find(surface);
    if (!s)
        return QV_SURFACE_ERR_HANDLE;
    const bool kept = s->capture && !s->frame.empty();
    const int32_t w = kept ? s->frameWidth : surfaceWidth(*s);
    const int32_t h = kept ? s->frameHeight : surfaceHeight(*s);
    const int64_t bytes = frameBytes(w, h);
    if (bytes == 0)
        return 0;
    if (bytes < 0 || !rgba || capacity < bytes)
        return QV_SURFACE_ERR_BUFFER;
    if (kept) {
        if (s->frameTopDownBgra)
            turnTopDownBgra(s->frame.data(), w, h, rgba);
        else
            std::memcpy(rgba, s->frame.data(), std::size_t(bytes));
        return int32_t(bytes);
    }

    const int32_t previous = current;
    if (!makeSurfaceCurrent(surface, *s))
        return QV_SURFACE_ERR_CONTEXT;
    readCurrentBuffer(w, h, rgba);
    if (previous != surface) {
        if (previous == 0 || !makeCurrent(previous))
            releaseCurrent();
    }
    return int32_t(bytes);
}

} // namespace qvgl

// ---- Exported routines (qvplatform.h) --------------------------------------------------------

int32_t qvRegisterSurface(const QvSurfaceOps* ops, void* user) {
    if (!ops || !ops->makeCurrent || !ops->release || !ops->swap || !ops->width || !ops->height)
        return QV_SURFACE_ERR_ARGUMENT;
    auto s = std::make_shared<qvgl::Surface>();
    s->ops = *ops;
    s->user = user;
    return qvgl::add(std::move(s));
}

int32_t qvUnregisterSurface(int32_t surface) {
    if (!qvgl::isSurface(surface))
        return QV_SURFACE_ERR_HANDLE;
    qvgl::release(surface);
    qvgl::SurfacePtr dropped;
    {
        qvgl::Table& t = qvgl::table();
        std::lock_guard lock(t.mutex);
        auto it = t.surfaces.find(surface);
        if (it == t.surfaces.end())
            return QV_SURFACE_ERR_HANDLE;
        dropped = std::move(it->second);
        t.surfaces.erase(it);
    }
    // A headless surface's context and buffer go with the last reference, outside the lock.
    dropped.reset();
    return 0;
}

int32_t qvCreateHeadlessSurface(int32_t width, int32_t height) {
    if (width < 1 || height < 1 || width > qvgl::kMaxHeadlessSide ||
        height > qvgl::kMaxHeadlessSide)
        return QV_SURFACE_ERR_ARGUMENT;
    qvgl::egl::Pbuffer pbuffer;
    if (const int32_t result = qvgl::egl::createPbuffer(width, height, pbuffer); result < 0)
        return result;
    auto s = std::make_shared<qvgl::Surface>();
    s->headless = true;
    s->pbuffer = pbuffer;
    s->pbufferWidth = width;
    s->pbufferHeight = height;
    return qvgl::add(std::move(s));
}

int32_t qvReadSurfacePixels(int32_t surface, uint8_t* rgba, int32_t capacity) {
    return qvgl::readPixels(surface, rgba, capacity);
}

int32_t qvGetSurfaceSize(int32_t surface, int32_t* width, int32_t* height) {
    qvgl::SurfacePtr s = qvgl::find(surface);
    if (!s)
        return QV_SURFACE_ERR_HANDLE;
    if (!width || !height)
        return QV_SURFACE_ERR_ARGUMENT;
    const bool kept = s->capture && !s->frame.empty();
    *width = kept ? s->frameWidth : qvgl::surfaceWidth(*s);
    *height = kept ? s->frameHeight : qvgl::surfaceHeight(*s);
    return 0;
}

int32_t qvSetSurfaceCapture(int32_t surface, int32_t on) {
    qvgl::SurfacePtr s = qvgl::find(surface);
    if (!s)
        return QV_SURFACE_ERR_HANDLE;
    s->capture = on == 1;
    if (!s->capture) {
        s->frame.clear();
        s->frame.shrink_to_fit();
        s->frameWidth = s->frameHeight = 0;
    }
    return 0;
}

int32_t qvMakeSurfaceCurrent(int32_t surface) {
    if (!qvgl::isSurface(surface))
        return QV_SURFACE_ERR_HANDLE;
    return qvgl::makeCurrent(surface) ? 0 : QV_SURFACE_ERR_CONTEXT;
}

int32_t qvSwapSurface(int32_t surface) {
    if (!qvgl::isSurface(surface))
        return QV_SURFACE_ERR_HANDLE;
    return qvgl::swap(surface) ? 0 : QV_SURFACE_ERR_CONTEXT;
}

int32_t qvPresentSurfaceImage(int32_t surface, const uint8_t* bgra, int32_t width, int32_t height,
                              int32_t stride) {
    return qvgl::presentImage(surface, bgra, width, height, stride);
}

int32_t qvReleaseCurrentSurface(void) {
    qvgl::releaseCurrent();
    return 0;
}
