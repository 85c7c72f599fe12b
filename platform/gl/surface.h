// The engine's access to its drawing surfaces: the table behind qvRegisterSurface and
// qvCreateHeadlessSurface (qvplatform.h). Each surface owns its context; a handle names it.
//
// One thread holds one current context across EGL and the host's window system, so switching
// follows two rules: before an EGL (headless) context is made current, the registered surface
// made current last is released through its callback; before a registered surface is made
// current, EGL is released. And a surface that is already the one made current last is not
// made current again (compare before make-current), which keeps the draw pass cheap.
#pragma once

#include <cstdint>

namespace qvgl {

// True when the handle names a live surface.
bool isSurface(int32_t surface);

// The surface made current last on this thread (0 none).
int32_t currentSurface();

// Makes the surface's context current on this thread; false for a bad handle or when the
// window system refuses (nothing is current then).
bool makeCurrent(int32_t surface);

// Releases the surface's context when it is the one made current last; otherwise nothing.
void release(int32_t surface);

// Releases whatever surface was made current last.
void releaseCurrent();

// Flushes and swaps the surface's buffers, making it current first; with capture on the frame
// is kept before the swap. False for a bad handle or when it cannot be made current.
bool swap(int32_t surface);

// Draws an image of top-down B, G, R, A rows (stride bytes apart) from the surface's top left
// corner and swaps, making the surface current first; with capture on, an image of the
// surface's size is kept as the frame without reading it back. 0 or a negative code.
int32_t presentImage(int32_t surface, const uint8_t* bgra, int32_t width, int32_t height,
                     int32_t stride);

// Size in device pixels now; -1 for a bad handle.
int32_t width(int32_t surface);
int32_t height(int32_t surface);

// The last drawn frame as RGBA rows, bottom row first (see qvReadSurfacePixels); the bytes
// written or a negative QV_SURFACE_ERR_ code.
int32_t readPixels(int32_t surface, uint8_t* rgba, int32_t capacity);

} // namespace qvgl
