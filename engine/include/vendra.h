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
/* Releases the context of the surface the engine made current last, if any; 0. */
QV_API int32_t qvReleaseCurrentSurface(void);

/* ---- Start and end, graphics library, paper sizes ------------------------------------- */

/* Frees and rebuilds every table (a fresh scene with the root parts only); 0, or -16. */
QV_API int32_t Qvi_Initialize(void);
/* Frees every table with every record; 0. */
QV_API int32_t Qvi_Terminate(void);
/* The graphics library the engine draws through: 1 (OpenGL). */
QV_API int32_t Qvi_GetGraphicLibrary(void);
/* The number of paper sizes of the printer named by device (the port is not used); -1 when the
 * printer or its paper list cannot be had. */
QV_API int32_t Qvi_GetPaperSizeNum(QvBasicString* device, QvBasicString* port);
/* The paper code at that position of the printer's list; -1 for a position outside the list. */
QV_API int32_t Qvi_GetPaperSizeIndex(QvBasicString* device, QvBasicString* port,
                                     int32_t position);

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

/* Settings under "SoftWare\<company>\<product>" of the product row, below the default root
 * (0 the machine root, read only; 1 the user root). Key handles and registry results (0 success)
 * pass through unchanged; no routine reports an engine error. */
QV_API int32_t Qvi_RegSetProductCode(int32_t code); /* 0, or 1 for an unknown code (row 0) */
QV_API int32_t Qvi_RegSetDefaultRoot(int32_t root); /* clamped to 0 or 1; 0 */
QV_API int32_t Qvi_RegOpenKey(QvBasicString* keyName); /* created or opened; 0 on failure */
QV_API int32_t Qvi_RegCheckKey(QvBasicString* keyName); /* 1 missing, 0 present */
QV_API int32_t Qvi_RegCloseKey(int32_t key);
QV_API int32_t Qvi_RegDeleteKey(QvBasicString* keyName); /* 1 failure, 0 success */
QV_API int32_t Qvi_RegSetValueLong(int32_t key, QvBasicString* name, int32_t value);
QV_API int32_t Qvi_RegSetValueString(int32_t key, QvBasicString* name, QvBasicString* text);
QV_API int32_t Qvi_RegGetValueLong(int32_t key, QvBasicString* name, int32_t* value);
/* The text read; an empty string when the result is not 0. */
QV_API int32_t Qvi_RegGetValueString(int32_t key, QvBasicString* name, QvBasicString* value);
QV_API int32_t Qvi_RegCheckValue(int32_t key, QvBasicString* name); /* 1 missing, 0 present */
/* 0, or 1 when there is nothing at that position (the strings are then left as they were). */
QV_API int32_t Qvi_RegEnumKeyString(int32_t key, int32_t position, QvBasicString* name);
QV_API int32_t Qvi_RegEnumValueString(int32_t key, int32_t position, QvBasicString* name,
                                      QvBasicString* data);
QV_API int32_t Qvi_RegDeleteValue(int32_t key, QvBasicString* name); /* 1 failure, 0 success */
QV_API int32_t Qvi_RegGetSubKey(QvBasicString* subKey); /* 0; the key path of the product */
QV_API int32_t Qvi_RegGetKey(void); /* HKEY_CURRENT_USER, whatever the default root */
/* Create the key "Toolbar" / "Toolbar2" of the product and, only when it is new, write its
 * default button layout as the binary value "True"; 0. */
QV_API int32_t Qvi_RegSetDefaultToolbar(void);
QV_API int32_t Qvi_RegSetWalkToolbar(void);

/* ---- 4000 geometry (with 2903 and 2904) ----------------------------------------------- */

/* ---- 5000 anchors, inlines and VRML options ------------------------------------------- */

/* ---- Folder dialog -------------------------------------------------------------------- */

/* Shows the folder dialog of the outside dialog library (libossory.so), starting at the folder
 * `first`; the routine's result: 1 when a folder was chosen (folder then holds it), else folder
 * is left as it was (0 also when no dialog can be shown). */
QV_API int32_t Qvi_SelectFolderDialog(QvBasicString* first, int32_t second, QvBasicString* folder);

#ifdef __cplusplus
}
#endif

#endif /* VENDRA_H */
