// The C interface of libcalderin.so over one renderer for the library.
#include "calderin.h"

#include "renderer.h"

#include <cstring>
#include <string>

namespace {

// Built on the first call and kept until the process ends, so texture names and the unpack setting
// given through one export are held by the same object that a later zMain uses.
zbuf::ZRenderer& renderer() {
    static zbuf::ZRenderer instance;
    return instance;
}

int32_t copyOut(const std::string& text, char* buffer, int32_t capacity) {
    const int32_t length = int32_t(text.size());
    // The strict comparison keeps a byte for the zero: an 8-byte text is copied at capacity 9, but
    // at 8 the buffer stays untouched. Text is never truncated; a result not below capacity tells
    // the caller to retry with more.
    if (buffer && capacity > length) {
        std::memcpy(buffer, text.data(), text.size());
        buffer[length] = '\0';
    }
    return length;
}

const char* deref(char* const* s) {
    return s ? *s : nullptr;
}

} // namespace

extern "C" {

int32_t zMain(const char* scene, const char* bmp, int32_t width, int32_t height, int32_t view,
              int32_t red, int32_t green, int32_t blue, const char* picture, int32_t shading) {
    // No exception may cross the C boundary, so running out of memory, for one, becomes a result
    // code.
    try {
        return renderer().render(scene, bmp, width, height, view, red, green, blue, picture,
                                 shading);
    } catch (...) {
        return Z_NOT_WRITTEN;
    }
}

int32_t zChangeTextureFileName(uint32_t index, const char* path) {
    try {
        renderer().changeTextureFileName(index, path);
    } catch (...) {
    }
    return 0;
}

void zSuppressBmpFileLoad(int32_t unpack) {
    renderer().suppressBmpFileLoad(unpack);
}

int32_t zGetStatus(void) {
    return renderer().status();
}
double zGetPercentage(void) {
    return renderer().percentage();
}
uint32_t zGetDrawnTriangleNum(void) {
    return renderer().trianglesDrawn();
}
uint32_t zGetTriangleSum(void) {
    return renderer().triangleTotal();
}
int32_t zGetCutLine(void) {
    return renderer().cutLine();
}

int32_t Qvi_SaveImageByZBuffer(char* const* scene, char* const* bmp, int32_t width, int32_t height,
                               int32_t view, int32_t red, int32_t green, int32_t blue,
                               char* const* picture, int32_t shading) {
    // Going through zMain gives this entry the same exception handling.
    return zMain(deref(scene), deref(bmp), width, height, view, red, green, blue, deref(picture),
                 shading);
}

int32_t zGetWorkFolder(char* buffer, int32_t capacity) {
    try {
        return copyOut(zbuf::ZRenderer::workFolder(), buffer, capacity);
    } catch (...) {
        return 0;
    }
}

int32_t zGetDefaultBmpPath(char* buffer, int32_t capacity) {
    try {
        // The path is obtained before copyOut runs, so if that throws, buffer is unwritten and the
        // caller must check for 0 before reading it.
        return copyOut(zbuf::ZRenderer::defaultBmpPath(), buffer, capacity);
    } catch (...) {
        return 0;
    }
}

} // extern "C"
