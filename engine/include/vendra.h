/* The exported interface of the 3D engine libvendra.so: every Qvi_ routine, grouped by family.
 * Results are 32-bit: 0 or positive on success, a negative engine code on failure, which also
 * becomes the engine's last error. Strings are Basic strings of CP932 bytes; point lists travel
 * in one-dimensional safe arrays that the caller owns. */
#ifndef VENDRA_H
#define VENDRA_H

#include <stdint.h>
#include <stdio.h>

#if defined(QV_BUILDING_VENDRA)
#define QV_API __attribute__((visibility("default")))
#else
#define QV_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Shared records ------------------------------------------------------------------ */

typedef struct Vector3 {
    float x, y, z;
} Vector3;

typedef struct ProfilePoint {
    float x, y;
} ProfilePoint;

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

/* ---- Host hooks ----------------------------------------------------------------------- */

/* Message box styles and answers, as the engine asks for them. */
enum {
    QV_MB_OK = 0x0,
    QV_MB_OKCANCEL = 0x1,
    QV_MB_YESNO = 0x4,
    QV_MB_ICONERROR = 0x10,
    QV_MB_ICONWARNING = 0x30,
    QV_MB_ICONINFORMATION = 0x40,
    QV_MB_TASKMODAL = 0x2000
};
enum { QV_IDOK = 1, QV_IDCANCEL = 2, QV_IDYES = 6, QV_IDNO = 7 };

/* A host shows the engine's message boxes; text and title are CP932. Without a hook the text
 * goes to standard error and the default button is taken. */
typedef int32_t (*QvMessageBoxHook)(const char* text, const char* title, int32_t style,
                                    void* user);
QV_API void qvSetMessageBoxHook(QvMessageBoxHook hook, void* user);

/* ---- Drawing surfaces (platform/gl) --------------------------------------------------- */

typedef struct QvSurfaceOps {
    int32_t (*makeCurrent)(void* user); /* 1 when the surface's context is current */
    void (*release)(void* user);
    void (*swap)(void* user);
    int32_t (*width)(void* user);
    int32_t (*height)(void* user);
} QvSurfaceOps;

QV_API int32_t qvRegisterSurface(const QvSurfaceOps* ops, void* user);
QV_API int32_t qvUnregisterSurface(int32_t surface);
QV_API int32_t qvCreateHeadlessSurface(int32_t width, int32_t height);
QV_API int32_t qvReadSurfacePixels(int32_t surface, uint8_t* rgba, int32_t capacity);

/* ---- Start and end, graphics library, paper sizes ------------------------------------- */

/* ---- 1100 attributes ------------------------------------------------------------------ */

/* ---- 1200 drawing --------------------------------------------------------------------- */

/* ---- 1300 models and shapes ----------------------------------------------------------- */

/* ---- 1400 shape parameters ------------------------------------------------------------ */

/* ---- 1500 parts, 2500 part-tree file -------------------------------------------------- */

/* ---- 1600 colours --------------------------------------------------------------------- */

/* ---- 1700 views, walks and camera ----------------------------------------------------- */

/* ---- 1800 view settings --------------------------------------------------------------- */

/* ---- 1900 lights ---------------------------------------------------------------------- */

/* ---- 2000 textures -------------------------------------------------------------------- */

/* ---- 2100 selection ------------------------------------------------------------------- */

/* ---- 2200 background image ------------------------------------------------------------ */

/* ---- 2300 files and search paths ------------------------------------------------------ */

/* ---- 2600 actions, sounds and time ---------------------------------------------------- */

/* ---- 2700 joystick -------------------------------------------------------------------- */

/* ---- 2800 registry -------------------------------------------------------------------- */

/* ---- 4000 geometry (with 2903 and 2904) ----------------------------------------------- */

/* ---- 5000 anchors, inlines and VRML options ------------------------------------------- */

/* ---- Folder dialog -------------------------------------------------------------------- */

#ifdef __cplusplus
}
#endif

#endif /* VENDRA_H */
