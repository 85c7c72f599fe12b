/* The platform's part of the interface of libvendra.so: the export mark, Basic strings and safe
 * arrays, the message boxes' hook with their styles and answers, and the drawing surfaces. The
 * platform layers implement these routines inside libvendra.so and need nothing of the engine;
 * vendra.h includes this header, so that a caller of the engine includes vendra.h alone. */
#ifndef QVPLATFORM_H
#define QVPLATFORM_H

#include <stdint.h>

#if defined(QV_BUILDING_VENDRA)
#define QV_API __attribute__((visibility("default")))
#else
#define QV_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Basic strings and safe arrays ---------------------------------------------------- */

/* Points at the first byte of the text; the byte length (uint32) sits in the 4 bytes before it
 * and a zero byte after the last. A null string is the empty string. */
typedef char* QvBasicString;

typedef struct QvSafeArray {
    uint32_t elementSize;
    int32_t lowerBound;
    uint32_t count;
    void* data;
} QvSafeArray;

QV_API QvBasicString qvAllocBasicString(const char* bytes, uint32_t length);
QV_API void qvFreeBasicString(QvBasicString s);
QV_API uint32_t qvBasicStringLength(QvBasicString s);

/* ---- Message boxes -------------------------------------------------------------------- */

/* Message box styles and answers, as the engine asks for them. */
enum {
    QV_MB_OK = 0x0,
    QV_MB_OKCANCEL = 0x1,
    QV_MB_YESNOCANCEL = 0x3,
    QV_MB_YESNO = 0x4,
    QV_MB_RETRYCANCEL = 0x5,
    QV_MB_ICONERROR = 0x10,
    QV_MB_ICONQUESTION = 0x20,
    QV_MB_ICONWARNING = 0x30,
    QV_MB_ICONINFORMATION = 0x40,
    QV_MB_DEFBUTTON2 = 0x100,
    QV_MB_TASKMODAL = 0x2000
};
enum { QV_IDOK = 1, QV_IDCANCEL = 2, QV_IDRETRY = 4, QV_IDYES = 6, QV_IDNO = 7 };

/* A host shows the engine's message boxes; text and title are CP932. Without a hook the text
 * goes to standard error and the default button is taken. */
typedef int32_t (*QvMessageBoxHook)(const char* text, const char* title, int32_t style, void* user);
QV_API void qvSetMessageBoxHook(QvMessageBoxHook hook, void* user);

/* ---- Drawing surfaces (platform/gl) --------------------------------------------------- */

/* A drawing surface owns one OpenGL context (compatibility profile, depth 24, no sharing) and
 * is named by a positive 32-bit handle, which a program passes to Qvi_InitDraw as the window
 * handle of a drawing area. Handles are never reused. One thread holds one current context:
 * the engine remembers the surface it made current last, skips the make-current when that
 * surface is asked for again, and releases the other window-system interface (EGL or the
 * host's) before it switches between a headless and a registered surface. A host that makes
 * an OpenGL context current behind the engine's back calls qvReleaseCurrentSurface first. */

/* The callbacks of a host's surface (a Qt window, say); every one must be given. */
typedef struct QvSurfaceOps {
    int32_t (*makeCurrent)(void* user); /* 1 when the surface's context is current */
    void (*release)(void* user);
    void (*swap)(void* user);
    int32_t (*width)(void* user);  /* device pixels */
    int32_t (*height)(void* user); /* device pixels */
} QvSurfaceOps;

/* Negative results of the surface routines. */
enum {
    QV_SURFACE_ERR_HANDLE = -1,   /* not a surface handle */
    QV_SURFACE_ERR_ARGUMENT = -2, /* missing callbacks, a bad size or a null out argument */
    QV_SURFACE_ERR_CONTEXT = -3,  /* no OpenGL context: EGL unavailable, make-current failed */
    QV_SURFACE_ERR_BUFFER = -4,   /* no buffer, or too small for the frame */
    QV_SURFACE_ERR_MEMORY = -5
};

/* A handle for the host's surface (the callbacks are copied), or a negative code. */
QV_API int32_t qvRegisterSurface(const QvSurfaceOps* ops, void* user);
/* Drops a registered or headless surface, releasing its context first when it is current;
 * a headless surface's context and buffer are destroyed. 0, or QV_SURFACE_ERR_HANDLE. */
QV_API int32_t qvUnregisterSurface(int32_t surface);
/* An off-screen surface of width x height pixels (1 to 16384 each) with RGBA 8 bits and depth
 * 24, drawn by Mesa through EGL without a display; a handle, or a negative code. */
QV_API int32_t qvCreateHeadlessSurface(int32_t width, int32_t height);
/* Copies the last drawn frame as RGBA rows, bottom row first, as glReadPixels gives them:
 * the frame kept at the last swap while capture is on, else the surface's drawing buffer
 * (which a double-buffered window leaves undefined after a swap). Returns the bytes written
 * (width x height x 4), or a negative code; nothing is written on failure. The current
 * surface stays as it was. */
QV_API int32_t qvReadSurfacePixels(int32_t surface, uint8_t* rgba, int32_t capacity);
/* The size qvReadSurfacePixels gives now, in pixels; 0 or a negative code. */
QV_API int32_t qvGetSurfaceSize(int32_t surface, int32_t* width, int32_t* height);
/* While on is 1 every swap keeps a copy of the frame before it is swapped out, so that a
 * window's frame can still be read after the engine's draw pass has swapped it; 0 or a
 * negative code. */
QV_API int32_t qvSetSurfaceCapture(int32_t surface, int32_t on);
/* Makes the surface's context current on this thread by the rules above; 0 or a negative code. */
QV_API int32_t qvMakeSurfaceCurrent(int32_t surface);
/* Flushes and swaps the surface (making it current first); 0 or a negative code. */
QV_API int32_t qvSwapSurface(int32_t surface);
/* Draws an image over the surface from its top left corner and swaps, making the surface
 * current first (it stays current). The image's rows go top row first, stride bytes apart
 * (a multiple of 4, at least width x 4); each pixel is the bytes B, G, R, A, a little-endian
 * 0xAARRGGBB word as Qt's RGB32 images hold them. With capture on, an image of the surface's
 * size becomes the kept frame as it is, without a read-back. 0 or a negative code. */
QV_API int32_t qvPresentSurfaceImage(int32_t surface, const uint8_t* bgra, int32_t width,
                                     int32_t height, int32_t stride);
/* Releases the context of the surface the engine made current last, if any; 0. */
QV_API int32_t qvReleaseCurrentSurface(void);

#ifdef __cplusplus
}
#endif

#endif /* QVPLATFORM_H */
