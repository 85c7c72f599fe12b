// The frame part of the OpenGL back end: clearing, the camera, projection and viewport of a view,
// depth test and lighting switches, the background picture, lights and fog.
#include "base/glview.h"
#include "base/glbackend.h"

#include "base/bmpimage.h"
#include "base/drawstate.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>
#include <cstring>
#include <new>

namespace {

constexpr int32_t kViewCount = 4;
constexpr int32_t kPerspectiveView = 3;
constexpr int32_t kGlLights = 8;
// The background picture lies just inside the far plane, so that it is not clipped away.
constexpr float kBackPlaneShare = 0.999f;

BackEndCamera camera;
PerspectiveFrustum frustum;
ViewportSize viewport;
uint32_t clearColours[kViewCount] = {0, 0, 0, 0};
GLfloat fogColour[4] = {0.0f, 0.0f, 0.0f, 1.0f};
GlFogDepthLookup gFogDepth = nullptr;

bool validView(int32_t view) {
    return view >= 0 && view < kViewCount;
}

float channel(uint32_t colour, int shift) {
    return static_cast<float>((colour >> shift) & 0xFFu) / 255.0f;
}

// Fog and its colour live in view 3's context; an orthographic view's frame goes on in its own.
void returnToCurrentView() {
    const int32_t view = drawState().currentView;
    if (view != kPerspectiveView && validView(view))
        makeViewCurrent();
}

} // namespace

const BackEndCamera& backEndCamera() {
    return camera;
}

const PerspectiveFrustum& perspectiveFrustum() {
    return frustum;
}

const ViewportSize& viewportSize() {
    return viewport;
}

void forgetClearColor(int32_t view) {
    if (validView(view))
        clearColours[view] = 0;
}

// ---- Frames -------------------------------------------------------------------------------

void clearView(int32_t view) {
    makeViewCurrent();
    glClear(view == kPerspectiveView ? GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT
                                     : GL_COLOR_BUFFER_BIT);
}

void setClearColor(uint32_t colour) {
    const int32_t view = drawState().currentView;
    if (!validView(view) || clearColours[view] == colour)
        return;
    clearColours[view] = colour;
    makeViewCurrent();
    glClearColor(channel(colour, 0), channel(colour, 8), channel(colour, 16), channel(colour, 24));
}

void setCamera(const float eye[4], const float direction[3], const float up[3]) {
    makeViewCurrent();
    std::memcpy(camera.eye, eye, sizeof camera.eye);
    std::memcpy(camera.direction, direction, sizeof camera.direction);
    std::memcpy(camera.up, up, sizeof camera.up);
}

void setViewport(float right, float left, float top, float bottom) {
    const float width = right - left;
    const float height = top - bottom;
    glViewport(static_cast<GLint>(left), static_cast<GLint>(bottom - 2.0f),
               static_cast<GLsizei>(width), static_cast<GLsizei>(height));
    viewport.width = width;
    viewport.height = height;

    const float* e = camera.eye;
    const float* d = camera.direction;
    const float* u = camera.up;
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    switch (drawState().currentView) {
    case 0:
        gluLookAt(-e[0], e[1], -e[2], e[0] - d[0], e[1] + d[1], e[2] - d[2], -u[0], u[1], -u[2]);
        break;
    case 1:
        gluLookAt(e[0], -e[1], -e[2], e[0] + d[0], e[1] - d[1], e[2] - d[2], u[0], -u[1], -u[2]);
        break;
    case 2:
        gluLookAt(-e[0], -e[1], e[2], e[0] - d[0], e[1] - d[1], e[2] + d[2], -u[0], -u[1], u[2]);
        break;
    case kPerspectiveView:
        gluLookAt(e[0], e[1], e[2], e[0] + d[0], e[1] + d[1], e[2] + d[2], u[0], u[1], u[2]);
        break;
    default:
        break;
    }
}

void setProjection(float p1, float p2, float p3, float p4, float nearDistance, float farDistance) {
    const int32_t view = drawState().currentView;
    if (!validView(view))
        return;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    if (view == kPerspectiveView) {
        glFrustum(p2, p1, p4, p3, nearDistance, farDistance);
        frustum.width = p1 - p2;
        frustum.height = p3 - p4;
        frustum.farDistance = farDistance;
        frustum.nearDistance = nearDistance;
    } else {
        glOrtho(p1, p2, p3, p4, nearDistance, farDistance);
    }
    glMatrixMode(GL_MODELVIEW);
}

void setLighting(int32_t on) {
    if (drawState().currentView != kPerspectiveView)
        return;
    if (on == 1) {
        glEnable(GL_LIGHTING);
        glEnableClientState(GL_NORMAL_ARRAY);
    } else {
        glDisable(GL_LIGHTING);
        glDisableClientState(GL_NORMAL_ARRAY);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
}

// Depth writing comes back with the test: a view cleared while writing is off would keep the
// last frame's depths.
void setDepthTest(int32_t on) {
    makeViewCurrent();
    if (on == 1) {
        glDepthFunc(GL_LEQUAL);
        glDepthMask(GL_TRUE);
        glEnable(GL_DEPTH_TEST);
    } else {
        glDepthMask(GL_FALSE);
        glDisable(GL_DEPTH_TEST);
    }
}

// ---- Background picture -------------------------------------------------------------------

// The rows arrive top row first; OpenGL draws bottom row first, so the rows down to the last one
// drawn are copied in reverse, and the rows skipped at the top land past the ones drawn. The
// lower left corner of the picture is placed on a plane just inside the far plane, half the
// picture's size (in the viewport's pixels) below and left of the view's centre.
void drawBackImage(int32_t width, int32_t height, int32_t rowBytes, int32_t skipPixels,
                   int32_t skipRows, const uint8_t* pixels) {
    if (!pixels || width <= 0 || height <= 0 || skipPixels < 0 || skipRows < 0 ||
        rowBytes < 4 * (width + skipPixels))
        return;
    const float farPlane = frustum.farDistance;
    if (!(viewport.width > 0.0f && viewport.height > 0.0f && farPlane > 0.0f))
        return;
    if (!makeViewCurrent())
        return;
    const std::size_t rows = static_cast<std::size_t>(height) + static_cast<std::size_t>(skipRows);
    const std::size_t bytes = static_cast<std::size_t>(rowBytes);
    uint8_t* buffer = new (std::nothrow) uint8_t[rows * bytes];
    if (!buffer)
        return;
    for (std::size_t k = 0; k < rows; ++k)
        std::memcpy(buffer + (rows - 1 - k) * bytes, pixels + k * bytes, bytes);

    glPixelStorei(GL_UNPACK_ROW_LENGTH, rowBytes / 4);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, skipPixels);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);

    // The corner lies (w - 1) / 2 and (h - 1) / 2 of the far plane's pixels left of and below
    // the view's centre, on a plane at 0.999 of the far distance, so 1 / 0.999 of that many
    // pixels on the screen. The raster position is set at the centre of that plane and moved to
    // the corner in window pixels: set at the corner itself it would fall outside a view over
    // 1000 pixels wide or high that the picture fills, and OpenGL would then draw nothing.
    const float depth = kBackPlaneShare * farPlane;
    glRasterPos3f(camera.eye[0] + depth * camera.direction[0],
                  camera.eye[1] + depth * camera.direction[1],
                  camera.eye[2] + depth * camera.direction[2]);
    const float left = (width - 1) * 0.5f / kBackPlaneShare;
    const float down = (height - 1) * 0.5f / kBackPlaneShare;
    glBitmap(0, 0, 0.0f, 0.0f, -left, -down, nullptr);

    // The fog of the last frame is still on and would tint the picture, which lies at the far
    // plane, almost wholly into the fog colour.
    const bool fogOn = glIsEnabled(GL_FOG) == GL_TRUE;
    glDisable(GL_FOG);
    glDepthMask(GL_FALSE);
    glPixelTransferi(GL_MAP_COLOR, GL_FALSE);
    glDrawPixels(width, height, GL_RGBA, GL_UNSIGNED_BYTE, buffer);
    if (fogOn)
        glEnable(GL_FOG);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glDepthMask(GL_TRUE);
    delete[] buffer;
}

// ---- Lights -------------------------------------------------------------------------------

// A sun shines along its direction from infinitely far (w 0); a local light and a spot stand at
// their location (w 1), without which OpenGL would treat them as suns and ignore the spot cone
// and the attenuation.
void setGlLight(int32_t slot, const GlLight& light) {
    if (drawState().currentView != kPerspectiveView || slot < 0 || slot >= kGlLights)
        return;
    const GLenum id = GL_LIGHT0 + static_cast<GLenum>(slot);
    const GLfloat ambient[4] = {light.ambient[0], light.ambient[1], light.ambient[2], 1.0f};
    const GLfloat colour[4] = {light.colour[0], light.colour[1], light.colour[2], 1.0f};
    glLightfv(id, GL_AMBIENT, ambient);
    glLightfv(id, GL_DIFFUSE, colour);
    glLightfv(id, GL_SPECULAR, colour);
    if (light.kind == 0) {
        const GLfloat position[4] = {-light.direction[0], -light.direction[1], -light.direction[2],
                                     0.0f};
        glLightfv(id, GL_POSITION, position);
    } else {
        const GLfloat position[4] = {light.location[0], light.location[1], light.location[2], 1.0f};
        glLightfv(id, GL_POSITION, position);
    }
    if (light.kind == 2) {
        glLightfv(id, GL_SPOT_DIRECTION, light.direction);
        // OpenGL refuses exponents outside 0 to 128 and cut-offs outside 0 to 90 (other than
        // 180), and would keep the last light's values.
        glLightf(id, GL_SPOT_EXPONENT, std::fmin(std::fmax(light.spotExponent, 0.0f), 128.0f));
        glLightf(id, GL_SPOT_CUTOFF, std::fmin(std::fmax(light.spotAngle, 0.0f), 90.0f));
        glLightf(id, GL_CONSTANT_ATTENUATION, std::fmax(light.attenuation[0], 0.0f));
        glLightf(id, GL_LINEAR_ATTENUATION, std::fmax(light.attenuation[1], 0.0f));
        glLightf(id, GL_QUADRATIC_ATTENUATION, std::fmax(light.attenuation[2], 0.0f));
    } else {
        glLightf(id, GL_SPOT_CUTOFF, 180.0f);
        glLightf(id, GL_CONSTANT_ATTENUATION, 1.0f);
        glLightf(id, GL_LINEAR_ATTENUATION, 0.0f);
        glLightf(id, GL_QUADRATIC_ATTENUATION, 0.0f);
    }
}

void enableLight(int32_t slot) {
    if (drawState().currentView != kPerspectiveView)
        return;
    makeViewCurrent();
    if (slot >= 0 && slot < kGlLights)
        glEnable(GL_LIGHT0 + static_cast<GLenum>(slot));
}

void disableLight(int32_t slot) {
    if (drawState().currentView != kPerspectiveView)
        return;
    makeViewCurrent();
    if (slot >= 0 && slot < kGlLights)
        glDisable(GL_LIGHT0 + static_cast<GLenum>(slot));
}

// ---- Fog ----------------------------------------------------------------------------------

void setFogDepthLookup(GlFogDepthLookup lookup) {
    gFogDepth = lookup;
}

void setFogColor(uint32_t colour) {
    fogColour[0] = channel(colour, 0);
    fogColour[1] = channel(colour, 8);
    fogColour[2] = channel(colour, 16);
    fogColour[3] = 1.0f;
    if (!makeView3Current())
        return;
    glFogfv(GL_FOG_COLOR, fogColour);
    returnToCurrentView();
}

void setFog(int32_t mode, float density, float nearDistance, float farDistance) {
    if (mode < 0 || mode > 3 || !makeView3Current())
        return;
    if (mode == 0) {
        glDisable(GL_FOG);
    } else if (mode == 1) {
        glHint(GL_FOG_HINT, GL_FASTEST);
        glFogi(GL_FOG_MODE, GL_LINEAR);
        glFogf(GL_FOG_START, nearDistance);
        glFogf(GL_FOG_END, farDistance);
        glEnable(GL_FOG);
    } else {
        // The density is given for a view as deep as the far clip distance.
        const GlFogDepth depth = gFogDepth ? gFogDepth() : GlFogDepth{};
        const float farClip = depth.farClip;
        const float scaled = farClip > 0.0f ? density * depth.p1 / farClip : density;
        glHint(GL_FOG_HINT, GL_FASTEST);
        glFogi(GL_FOG_MODE, mode == 2 ? GL_EXP : GL_EXP2);
        // OpenGL refuses a negative density and would keep the last one.
        glFogf(GL_FOG_DENSITY, std::fmax(scaled, 0.0f));
        glEnable(GL_FOG);
    }
    returnToCurrentView();
}

// ---- Texture images -----------------------------------------------------------------------

Qvc_BmpImage* loadTextureImage(const char* path) {
    if (!path || !*path)
        return nullptr;
    Qvc_BmpImage* image = nullptr;
    if (drawState().forcedTrueColor == 1) {
        image = new (std::nothrow) Qvc_BmpImage(path);
    } else {
        image = new (std::nothrow) Qvc_BmpImage();
        if (image)
            image->create(path, 1);
    }
    if (!image)
        return nullptr;
    if (!image->loadedFlag || !image->getPixels()) {
        delete image;
        return nullptr;
    }
    // Without the perspective view's context the texture is made at the picture's first binding.
    if (!makeView3Current())
        return image;
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    if (image->paletteFlag) {
        GLfloat red[Qvc_BmpImage::kColourTableEntries];
        GLfloat green[Qvc_BmpImage::kColourTableEntries];
        GLfloat blue[Qvc_BmpImage::kColourTableEntries];
        image->getPaletteRgb(red, green, blue);
        const GLsizei entries = image->getPaletteSize();
        glPixelMapfv(GL_PIXEL_MAP_I_TO_R, entries, red);
        glPixelMapfv(GL_PIXEL_MAP_I_TO_G, entries, green);
        glPixelMapfv(GL_PIXEL_MAP_I_TO_B, entries, blue);
        glPixelTransferi(GL_MAP_COLOR, GL_TRUE);
        glTexImage2D(GL_TEXTURE_2D, 0, 3, image->getWidth(), image->getHeight(), 0, GL_COLOR_INDEX,
                     GL_UNSIGNED_BYTE, image->getPixels());
        glPixelTransferi(GL_MAP_COLOR, GL_FALSE);
    } else {
        glPixelTransferi(GL_MAP_COLOR, GL_FALSE);
        glTexImage2D(GL_TEXTURE_2D, 0, 3, image->getWidth(), image->getHeight(), 0,
                     image->rgbaFlag ? GL_RGBA : GL_RGB, GL_UNSIGNED_BYTE, image->getPixels());
    }
    glPopClientAttrib();
    returnToCurrentView();
    image->textureName = name;
    return image;
}

// A texture whose context cannot be made current now is deleted the next time a picture is bound
// there.
void deleteTextureImage(Qvc_BmpImage* image) {
    if (!image)
        return;
    if (image->textureName != 0) {
        GLuint name = image->textureName;
        if (makeView3Current()) {
            glDeleteTextures(1, &name);
            returnToCurrentView();
        } else {
            retireTextureName(viewWindow(kPerspectiveView), name);
        }
    }
    delete image;
}
