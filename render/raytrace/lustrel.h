/* The exported interface of the ray tracer liblustrel.so.
 *
 * The library holds one scene at a time in library-wide state and has no window, thread or lock
 * of its own. One render goes:
 *   1. FreeObjects (when a scene was loaded before), FormatAll;
 *   2. InitOne(path): 0 when read, else the error word (LUSTREL_ERR_...);
 *   3. the getters (GetViewCnt, GetPVP, GetBg, GetAntiType, GetPTF ...);
 *   4. the setters (SetViewNo, SetEye, SetViewDir, SetNear, SetFovy, SetImgSize, SetBgType, SetBg,
 *      SetBkImgFile, SetAntiType, SetAntiLevel, SetRayCast, SetMinGain, SetDivVoxel), the
 *      corrected texture paths written into the TextureFile records, then SetTextureFiles(path);
 *   5. InitTwo, then GetErrorWord (0: ready to trace); GetAntiXY, GetAntiFact and GetNumAnti give
 * the sample table;
 *   6. per sample SetScreenPosX, SetScreenPosY, TraceStart (from one thread only), or from
 *      several threads TraceAt, each thread on a trace state of its own (NewTraceState);
 *   7. FreeObjects when the scene is dropped.
 * Strings are NUL-terminated CP932 paths. The records below have fixed layouts: callers read
 * them by offset. */
#ifndef LUSTREL_H
#define LUSTREL_H

#include <stdint.h>

#if defined(LUSTREL_BUILDING)
#define LUSTREL_API __attribute__((visibility("default")))
#else
#define LUSTREL_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Records ---------------------------------------------------------------------------- */

typedef struct Vec {
    int32_t x, y, z;
} Vec; /* 12 bytes */

typedef struct Vecf {
    float x, y, z;
} Vecf; /* 12 bytes */

/* One view of the render file, in file order (316 bytes). */
typedef struct ViewPos {
    char name[256]; /* NUL-terminated */
    int32_t index;  /* 0-based number of the view */
    Vecf eye;
    Vecf viewDir;
    Vecf up;
    float near; /* near distance */
    float far;  /* far distance */
    float fovy; /* field of view in degrees (spans the image width) */
    int32_t width;
    int32_t height;
} ViewPos;

/* One texture of the render file's image list (260 bytes). The caller may rewrite path and
 * exists before SetTextureFiles. */
typedef struct TextureFile {
    char path[256]; /* NUL-terminated */
    int32_t exists; /* 1 when the file could be opened when the list was made */
} TextureFile;

/* 64 pairs: sample offsets (x, y) in pixel units from GetAntiXY, or weights (first member) from
 * GetAntiFact. Only the first GetNumAnti pairs mean anything (512 bytes). */
typedef struct AntiPair {
    float first, second;
} AntiPair;

typedef struct AntiStr {
    AntiPair pair[64];
} AntiStr;

/* ---- Error word ------------------------------------------------------------------------- */

enum {
    LUSTREL_OK = 0,
    LUSTREL_ERR_MEMORY = -1, /* memory for the scene, a texture, the picture or the grid */
    LUSTREL_ERR_FILE = -2,   /* wrong extension, unreadable or damaged file, no view, unpacking */
    LUSTREL_ERR_BITMAP = -3, /* a texture or background BMP file cannot be opened */
    LUSTREL_ERR_LIGHT = -6,  /* a refused light kind ('P'); the light section stops there */
    LUSTREL_ERR_ANTI_LEVEL = -7, /* an anti-alias level outside the allowed set was refused */
    LUSTREL_ERR_LIMIT = -8       /* InitTwo: a ray depth above 64, more than 256^3 grid cells, or a
                                    picture too large for the machine (README) */
};

/* The error word as InitOne, SetTextureFiles and InitTwo left it (a later failure replaces an
 * earlier one); kept until FormatAll. InitTwo returns nothing, so read it after InitTwo. */
LUSTREL_API int32_t GetErrorWord(void);

/* A text render file that ends before its "#POLYGON-END" was cut short: InitOne reads what it
 * holds (and returns 0 when that gives a view), and this gives the 1-based line on which the
 * file ends. 0 when the last file read was complete or binary; kept until FormatAll. */
LUSTREL_API int32_t GetCutLine(void);

/* ---- Loading and tracing ---------------------------------------------------------------- */

/* Loads a render file (".qza" text or ".qzb" binary, case ignored); returns the error word. */
LUSTREL_API int32_t InitOne(const char* path);
/* Builds the anti-alias table, loads the background picture and builds the voxel grid. A ray
 * depth above 64 or a voxel division of more than 256 x 256 x 256 cells in all (each axis taken
 * as 1..1024), or a picture (the SetImgSize size, else the view's) whose 24-bit pixels and BMP
 * file would take more than a quarter of the physical memory, is refused with LUSTREL_ERR_LIMIT
 * and no grid: every ray then meets nothing. */
LUSTREL_API void InitTwo(void);
/* Loads the texture images of the render file at path from the paths now in the TextureFile
 * records; returns the error word. */
LUSTREL_API int32_t SetTextureFiles(const char* path);
/* Traces one sample through point (3 floats on the image plane, world coordinates) and writes
 * its colour (3 floats r, g, b, nominally 0..1; the caller limits them). */
LUSTREL_API void TraceStart(float* point, float* colour);
/* Screen position of the next sample: 0 at the left or bottom edge, 1 at the right or top. */
LUSTREL_API void SetScreenPosX(float x);
LUSTREL_API void SetScreenPosY(float y);
LUSTREL_API void FormatAll(void);
LUSTREL_API void FreeObjects(void);

/* ---- Tracing on several threads --------------------------------------------------------- */

/* A trace state holds what SetScreenPosX and SetScreenPosY hold for TraceStart, for one thread.
 * TraceAt(state, x, y, point, colour) traces exactly what SetScreenPosX(x), SetScreenPosY(y),
 * TraceStart(point, colour) trace, but keeps the position in the given state, not the
 * library's: threads each with a state of their own may call it at once, between InitTwo and the
 * next FreeObjects, FormatAll or InitOne, while no other routine of the library runs. A state
 * outlives scenes; NewTraceState returns null when memory runs out. */
typedef struct LustrelTraceState LustrelTraceState;
LUSTREL_API LustrelTraceState* NewTraceState(void);
LUSTREL_API void DeleteTraceState(LustrelTraceState* state);
LUSTREL_API void TraceAt(LustrelTraceState* state, float screenX, float screenY, float* point,
                         float* colour);

/* ---- Views and textures ----------------------------------------------------------------- */

LUSTREL_API int32_t GetViewCnt(void);
LUSTREL_API ViewPos* GetPVP(void);     /* owned by the library; null when there is no view */
LUSTREL_API TextureFile* GetPTF(void); /* owned by the library; null when there is no texture */
LUSTREL_API int32_t GetNumTexture(void);

/* ---- Settings --------------------------------------------------------------------------- */

/* The view whose near, far and width the tracer uses (fog, background picture placement). A
 * number outside 0..GetViewCnt()-1 is kept but traced as "no view": no linear fog, the picture
 * at one pixel per image pixel. */
LUSTREL_API void SetViewNo(int32_t view);
LUSTREL_API int32_t GetViewNo(void);
LUSTREL_API void SetEye(float x, float y, float z);
LUSTREL_API Vecf GetEye(void);
LUSTREL_API void SetViewDir(float x, float y, float z);
LUSTREL_API Vecf GetViewDir(void);
LUSTREL_API void SetNear(float near);
LUSTREL_API float GetNear(void);
LUSTREL_API void SetFovy(float fovy);
LUSTREL_API float GetFovy(void);
LUSTREL_API void SetImgSize(int32_t width, int32_t height);
LUSTREL_API int32_t GetImgSizeX(void);
LUSTREL_API int32_t GetImgSizeY(void);
LUSTREL_API void SetBgType(char type);
LUSTREL_API char GetBgType(void);
/* Background colour as bytes 0..255, stored as floats (each times 1/255). */
LUSTREL_API void SetBg(int32_t r, int32_t g, int32_t b);
LUSTREL_API Vec GetBg(void);
/* The background picture path. The library keeps its own copy; null or "" sets none.
 * GetBkImgFile returns the library's copy, or null when none is set. */
LUSTREL_API void SetBkImgFile(const char* path);
LUSTREL_API const char* GetBkImgFile(void);
/* Anti-alias type (1 grid, 2 weighted grid, 3 fixed pattern) and level. Levels allowed: 1..8 for
 * types 1 and 2; 1..6, 8, 9, 12, 16 for type 3. SetAntiLevel refuses a level that the current
 * type does not allow (the message "Tolvane_Raytracer ERROR : ... !!" goes to standard output
 * and the level stays). SetAntiType takes any type; when the current level is not allowed for
 * it, the level becomes 1. So set the type first, then the level. */
LUSTREL_API void SetAntiType(int32_t type);
LUSTREL_API int32_t GetAntiType(void);
LUSTREL_API void SetAntiLevel(int32_t level);
LUSTREL_API int32_t GetAntiLevel(void);
LUSTREL_API int32_t GetNumAnti(void);
LUSTREL_API AntiStr GetAntiXY(void);
LUSTREL_API AntiStr GetAntiFact(void);
LUSTREL_API void SetRayCast(int32_t depth);
LUSTREL_API int32_t GetRayCast(void);
LUSTREL_API void SetMinGain(float gain);
LUSTREL_API float GetMinGain(void);
/* Voxel grid cells per axis; used at the next InitTwo (each axis limited to 1..1024). */
LUSTREL_API void SetDivVoxel(int32_t x, int32_t y, int32_t z);
LUSTREL_API Vec GetDivVoxel(void);

#ifdef __cplusplus
}
#endif

#endif
