// The headless back end of the drawing surfaces: EGL pbuffers on Mesa's surfaceless platform,
// which needs no display. Internal to the surface table (surface.cpp).
#pragma once

#include <EGL/egl.h>
#include <cstdint>

namespace qvgl::egl {

struct Pbuffer {
    EGLContext context = EGL_NO_CONTEXT;
    EGLSurface surface = EGL_NO_SURFACE;
};

// A pbuffer with its own compatibility-profile context (RGBA 8 bits, depth 24, no sharing);
// 0, or QV_SURFACE_ERR_CONTEXT when EGL or Mesa cannot give one, QV_SURFACE_ERR_ARGUMENT for a
// size the configuration refuses.
int32_t createPbuffer(int32_t width, int32_t height, Pbuffer& out);
void destroyPbuffer(const Pbuffer& pbuffer);

bool makeCurrent(const Pbuffer& pbuffer);
// True when one of our contexts is current on this thread.
bool ownsCurrent();
// Releases our EGL context on this thread, if one is current.
void releaseCurrent();
void swap(const Pbuffer& pbuffer);

} // namespace qvgl::egl
