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

/* Film frames: the in-process hand-over through which a host gives the AVI recorder each frame,
 * in place of a clipboard bitmap, so that recording works without a desktop. A frame is a packed
 * device-independent bitmap: an information header of 40 bytes or more (its size, width, height,
 * bit count, compression, image size and colours-used fields are read), the colour table, then
 * the pixel rows, bottom row first, each padded to 4 bytes; uncompressed, 1, 4, 8, 16, 24 or 32
 * bits a pixel, sides of 1 to 32767. The engine copies the frame; it stays until it is replaced
 * or cleared, and the recorder reads it without taking it away. */
enum {
    QV_FRAME_ERR_ARGUMENT = -1, /* null data, a length shorter than a header, a bad size */
    QV_FRAME_ERR_FORMAT = -2,   /* compressed, top-down, another depth, rows past the length */
    QV_FRAME_ERR_MEMORY = -3
};
/* 0, or a negative code (the frame put before stays). */
QV_API int32_t qvPutFrame(const void* packedBitmap, uint32_t length);
/* The RGBA rows qvReadSurfacePixels gives (bottom row first) kept as a 24-bit frame; 0 or a
 * negative code. */
QV_API int32_t qvPutFrameRgba(int32_t width, int32_t height, const uint8_t* rgba);
QV_API void qvClearFrame(void);

/* The compression choice when recording starts. The film writer stores uncompressed frames
 * only, so that is the one choice to offer; the hook answers 1 to record, 0 when the user
 * cancels (Qvi_InitAVIRecording then gives 1). Without a hook uncompressed frames are taken. */
typedef int32_t (*QvCompressionHook)(int32_t width, int32_t height, int32_t bitCount, void* user);
QV_API void qvSetCompressionHook(QvCompressionHook hook, void* user);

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

/* An attribute is the catalogue text of a model (name 48 bytes, model number 48, price 16,
 * remarks 144, blank-padded; at most 255 bytes are kept), its include flag (1: the text goes into
 * the attribute totals) and a list of object names (linked files). An attribute index is valid
 * when it lies in the table and its slot holds an attribute, a model index when its slot holds a
 * model; an invalid one gives -2. */

/* A new empty attribute; its index, or -17 when the table cannot grow. */
QV_API int32_t Qvi_CreateAttribute(void);
/* The model takes the attribute (one it held before is left to itself, and a model that held this
 * attribute loses it); the attribute index. */
QV_API int32_t Qvi_AddAttribute(int32_t model, int32_t attribute);
/* With an owner: the owner loses the attribute, whose text and objects are emptied; without one
 * nothing changes. The attribute index. */
QV_API int32_t Qvi_DeleteAttribute(int32_t attribute);
/* The text and the include flag (either out may be null); the attribute index, or -1 (not an
 * error) when the text could not be given into a null string. */
QV_API int32_t Qvi_GetAttribute(int32_t attribute, QvBasicString* text, int32_t* include);
/* 0; the text (cut to 255 bytes) and the include flag. */
QV_API int32_t Qvi_SetAttribute(int32_t attribute, QvBasicString* text, int32_t include);
/* The model's attribute index, -1 for none (not an error). */
QV_API int32_t Qvi_GetAttributeIndex(int32_t model);
/* With an owner: the text and include flag are emptied, and the owner loses the attribute when it
 * has no objects either; the attribute index. */
QV_API int32_t Qvi_DelAttributeInf(int32_t attribute);
/* 0 and object name m; -3 for m outside 0 to the count - 1. */
QV_API int32_t Qvi_GetObject(int32_t attribute, int32_t m, QvBasicString* name);
/* 0; the name is appended as the last object (m is not used); -16 when memory runs out. */
QV_API int32_t Qvi_SetObject(int32_t attribute, int32_t m, QvBasicString* name);
/* With an owner: the objects are emptied, and the owner loses the attribute when its text is
 * empty too; the attribute index. */
QV_API int32_t Qvi_DelObejectInf(int32_t attribute);
/* The number of object names. */
QV_API int32_t Qvi_GetObjectNum(int32_t attribute);
/* Writes the attribute totals file ("~attotal.tmp") of the parts and its subtree: for the parts
 * and each descendant in pre-order whose model has an attribute with include flag 1, one line of
 * a double quote, the text left-justified and blank-padded to exactly 256 bytes, a double quote
 * and CR LF. A relative path lies below the private temporary folder "~qztmp", never in the
 * current folder. The file is written whole under a temporary name and then renamed. 0; -2 for
 * a bad parts (the file is still made, empty); -11 for an empty path or a file that cannot be
 * written. */
QV_API int32_t Qvi_AttributeInfFileOut(int32_t parts, QvBasicString* path);
/* The same lines into an open file; 0, -2 for a bad parts, -11 for a null file. */
QV_API int32_t Qvi_GetPartsToAttributeInf(int32_t parts, FILE* file);

/* ---- 1200 drawing --------------------------------------------------------------------- */

/* ---- 1300 models and shapes ----------------------------------------------------------- */

/* A model index is valid when its slot of the model table holds a model (-2 otherwise); shape
 * numbers count within their model from 0 (-3 outside). */

/* A new empty model with its default name; its index, or -17 when the table cannot grow. */
QV_API int32_t Qvi_CreateModel(void);
/* Every parts using the model loses it, then the model is deleted; the model index. */
QV_API int32_t Qvi_DeleteModel(int32_t model);
/* The number of parts using the model. */
QV_API int32_t Qvi_GetParentPartsNum(int32_t model);
/* The parts index of user k; -3 when k is not a user's position. */
QV_API int32_t Qvi_GetModelParentPartsIndex(int32_t model, int32_t k);
/* The model's attribute index; -1 (reported) when it has none. */
QV_API int32_t Qvi_GetModelAttributeIndex(int32_t model);
QV_API int32_t Qvi_GetShapeNum(int32_t model);
/* Appends a shape of primitive type 0-11 with its default name; its number. -1401 for a type
 * outside 0-11 or one whose primitive the engine does not carry; -1 (last error 0, the
 * out-of-memory message shown) when memory runs out. */
QV_API int32_t Qvi_CreateShape(int32_t model, int32_t type);
/* Fixes the shape selected before, then selects shape n (-1: nothing) for editing: kept in its
 * unit frame with its handles set up; 0. -3 when n < -1 or not below the shape count. */
QV_API int32_t Qvi_SelectShape(int32_t model, int32_t n);
/* Ends the editing of shape n: deselected and rebuilt placed; 0. */
QV_API int32_t Qvi_FixShape(int32_t model, int32_t n);
/* The new shape count; -1 when memory runs out (the shape is kept). */
QV_API int32_t Qvi_DeleteShape(int32_t model, int32_t n);
/* The shape buffer takes a copy of shape n (the cut also removes it); 0, or -1 when memory runs
 * out (the buffer and the shape as they were). */
QV_API int32_t Qvi_CutShapeToBuffer(int32_t model, int32_t n);
QV_API int32_t Qvi_CopyShapeToBuffer(int32_t model, int32_t n);
/* Appends a copy of the buffered shape; its number. -1 (reported) when the buffer is empty. */
QV_API int32_t Qvi_PasteShapeFromBuffer(int32_t model);
/* 1 when the shape buffer holds a shape, else 0. */
QV_API int32_t Qvi_CheckShapeBuffer(void);
QV_API int32_t Qvi_GetModelName(int32_t model, QvBasicString* name);
/* A null string gives the default name; any other text keeps at most 30 bytes. */
QV_API int32_t Qvi_SetModelName(int32_t model, QvBasicString* name);
/* 1 when the model has no action, 0 when it has one. */
QV_API int32_t Qvi_CheckAction(int32_t model);
QV_API int32_t Qvi_DeleteAction(int32_t model);
/* Remembers the model, then stores a copy of shape n as the hidden shape and removes it; 0. */
QV_API int32_t Qvi_HideShape(int32_t model, int32_t n);
/* On the remembered model: 1 appends a copy of the hidden shape (which stays stored), any
 * other value discards it; the number of the model's last shape. -2 when the remembered model
 * is gone; -1 (reported) for 1 with nothing hidden. */
QV_API int32_t Qvi_ShowShape(int32_t a);
/* Remembers the model, then keeps a copy of shape n as the shape backup; 0. */
QV_API int32_t Qvi_BackupShape(int32_t model, int32_t n);
/* On the remembered model: 1 copies the backup back over the shape it was taken from and
 * discards it, any other value discards it; the shape count. -2 when the remembered model is
 * gone; for 1, -1 (reported) with no backup and -3 when the shape it was taken from is no
 * longer there (the backup stays). */
QV_API int32_t Qvi_RestoreShape(int32_t a);

/* ---- 1400 shape parameters ------------------------------------------------------------ */

/* ---- 1500 parts, 2500 part-tree file -------------------------------------------------- */

/* ---- 1600 colours --------------------------------------------------------------------- */

/* A colour as the interface and the colour file pass it: 68 bytes, offsets part of the
 * interface. Colours are red, green, blue from 0 to 1; type 0 normal, 1 mirror. */
typedef struct ColorRecord {
    float ambient[3];      /* offset 0 */
    float object[3];       /* 12 */
    float specular[3];     /* 24 */
    float emission[3];     /* 36 */
    float opacity;         /* 48 */
    float refractiveIndex; /* 52 */
    float reflectance;     /* 56 */
    float highlight;       /* 60 */
    int32_t type;          /* 64 */
} ColorRecord;

/* A colour index is valid when it is 0 or more and below the capacity; Qvi_SetColor,
 * Qvi_GetColor, Qvi_SetCurrentColor and Qvi_SetPartsColor also refuse an empty slot. A bad
 * index gives -2. Names keep at most 31 bytes. */

/* The capacity of the colour table. */
QV_API int32_t Qvi_GetMaxColorNum(void);
/* The first used colour index and its name, the iteration starting there; -1 (not an error)
 * when the table holds no colour. */
QV_API int32_t Qvi_GetTopColorIndex(QvBasicString* name);
/* The next used colour index after the last one given, and its name; -1 (not an error) at the
 * end. */
QV_API int32_t Qvi_GetNextColorIndex(QvBasicString* name);
/* A new colour with the default values in the first empty slot; its index, or -17 when the
 * table cannot grow. */
QV_API int32_t Qvi_CreateColor(void);
/* 0; the record's values, type and the name (a null record gives -2). */
QV_API int32_t Qvi_SetColor(int32_t index, const ColorRecord* record, QvBasicString* name);
/* 0; all 68 bytes of the record and the name (either out may be null). */
QV_API int32_t Qvi_GetColor(int32_t index, ColorRecord* record, QvBasicString* name);
/* 0; deletes the colour (an empty slot changes nothing); when it was the current colour the
 * first used colour becomes current. */
QV_API int32_t Qvi_DelColor(int32_t index);
/* 0; new shapes take this colour. */
QV_API int32_t Qvi_SetCurrentColor(int32_t index);
/* The current colour index; -1 (reported) when there is none. */
QV_API int32_t Qvi_GetCurrentColor(void);
/* The number of shapes of the parts reachable from the root that use the colour, a model used
 * by two parts counting twice. Uses the colour table's index map, which a save or load is not
 * using at that time. */
QV_API int32_t Qvi_GetColorUsedNum(int32_t index);
/* 0; every shape of the models of the parts and its descendants gets the colour (shared models
 * change for every parts that uses them). */
QV_API int32_t Qvi_SetPartsColor(int32_t parts, int32_t colour);
/* The colour of the first shape of the parts' model; -1 (not an error) without a model or shape. */
QV_API int32_t Qvi_GetPartsColor(int32_t parts);

/* ---- 1700 views, walks and camera ----------------------------------------------------- */

/* A view is addressed by a row and an index: row 0 the current views (index 0 the current camera
 * "現在の視点", which is never deleted and keeps its name), row 1 the registered viewpoints, row 2
 * and up one recorded walk each, whose index is the point number. Field of view and bank are
 * degrees; a name keeps at most 31 bytes. A walk point's time is the duration in seconds of the
 * stretch from it to the next point; a path action's time counts from the start of the walk.
 * A row and index outside the row or on an empty slot give -2; walk routines give -2 for a row
 * that names no walk; path action routines give -3 for a slot past the walk's slots. */

/* A new view with the default camera; its index. Rows 0 and 1 take their first empty slot, a
 * walk gets a point behind its last one. */
QV_API int32_t Qvi_CreateView(int32_t row);
/* 0; the later points of a walk move forward. -2 also for the current camera. */
QV_API int32_t Qvi_DeleteView(int32_t row, int32_t index);
/* Name iteration: row 1 the registered viewpoints, row 0 the current views, any other row the
 * walks (the result is then the walk's row and the name that of its point 0). The index or row
 * of the next entry, -1 when none is left (last error 0); the name is set only for an entry
 * that has one. */
QV_API int32_t Qvi_GetViewNameTop(int32_t row, QvBasicString* name);
QV_API int32_t Qvi_GetViewNameNext(int32_t row, QvBasicString* name);
/* 0; for a walk row a bad point gives -1 with the last error 0 and the outputs untouched. */
QV_API int32_t Qvi_GetView(int32_t row, int32_t index, Vector3* eye, Vector3* direction,
                           float* fieldOfView, float* bank, float* distance, QvBasicString* name);
/* The angle form: elevation and azimuth in degrees and the target (eye = target + distance ×
 * (cos az·cos el, sin az·cos el, sin el)). */
QV_API int32_t Qvi_GetView2(int32_t row, int32_t index, float* elevation, float* azimuth,
                            Vector3* target, float* fieldOfView, float* bank, float* distance,
                            QvBasicString* name);
/* Stores the eye, the direction normalised, field of view, bank, distance and (except for the
 * current camera) the name; the heading kept for vertical directions becomes -90. */
QV_API int32_t Qvi_SetView(int32_t row, int32_t index, const Vector3* eye, const Vector3* direction,
                           const float* fieldOfView, const float* bank, const float* distance,
                           QvBasicString* name);
/* The same from the angle form; the azimuth becomes the heading kept for vertical directions. */
QV_API int32_t Qvi_SetView2(int32_t row, int32_t index, const float* elevation,
                            const float* azimuth, const Vector3* target, const float* fieldOfView,
                            const float* bank, const float* distance, QvBasicString* name);

/* The row of a new, empty walk. */
QV_API int32_t Qvi_CreateLead(void);
QV_API int32_t Qvi_DeleteLead(int32_t row);
QV_API int32_t Qvi_GetPathNum(void);             /* the number of walks */
QV_API int32_t Qvi_GetLeadPointNum(int32_t row); /* the number of points of the walk */
/* As Qvi_GetView, with the point's time instead of the name. */
QV_API int32_t Qvi_GetViewWithTime(int32_t row, int32_t index, Vector3* eye, Vector3* direction,
                                   float* fieldOfView, float* bank, float* distance, double* time);
/* Sets the camera and the time; name and heading stay. */
QV_API int32_t Qvi_SetViewWithTime(int32_t row, int32_t index, const Vector3* eye,
                                   const Vector3* direction, const float* fieldOfView,
                                   const float* bank, const float* distance, double time);
/* A new point at the index (0 to the number of points) with the camera and time; the points
 * from there on move back by one. */
QV_API int32_t Qvi_InsertViewWithTime(int32_t row, int32_t index, const Vector3* eye,
                                      const Vector3* direction, const float* fieldOfView,
                                      const float* bank, const float* distance, double time);
/* The camera of the walk at the time (a negative time counts as 0; at or past the end the last
 * point); the number of the point that begins the stretch. -3 for a walk of fewer than two
 * points. */
QV_API int32_t Qvi_GetViewByTime(int32_t row, double time, Vector3* eye, Vector3* direction,
                                 float* fieldOfView, float* bank, float* distance);
/* A new point at the time on the walk's path, splitting the stretch so that every later point
 * keeps its time (past the end a copy of the last point is appended); its index. -3 for a walk
 * of fewer than two points. */
QV_API int32_t Qvi_InsertViewByTime(int32_t row, double time);
/* The walk's total time: the sum of the times of points 0 to n - 2. */
QV_API int32_t Qvi_GetPathTime(int32_t row, double* time);
/* The window position of the point's eye in orthographic view 0, 1 or 2; view 3 leaves the
 * outputs. The view becomes the current view; -1801 for a view outside 0 to 3; a bad pair gives
 * -1 with the last error 0. */
QV_API int32_t Qvi_GetLeadPoint(int32_t row, int32_t index, int32_t view, float* x, float* y);
/* Keeps one backup of the walk's points (path actions are not part of it). */
QV_API int32_t Qvi_SavePath(int32_t row);
/* The backup's points replace the walk's and the backup is dropped (a row below 2 only drops
 * it); nothing without a backup. */
QV_API int32_t Qvi_RestorePath(int32_t row);

/* The index of a free path action slot (the slots grow by one when none is free). */
QV_API int32_t Qvi_CreatePathAction(int32_t row);
/* Frees the slot (parts -1); the other slots keep their numbers. */
QV_API int32_t Qvi_DeletePathAction(int32_t row, int32_t index);
/* The number of path action slots of the walk, free ones included. */
QV_API int32_t Qvi_GetPathActionNum(int32_t row);
/* The slot's time and parts (-1 for a free slot). */
QV_API int32_t Qvi_GetPathAction(int32_t row, int32_t index, double* time, int32_t* parts);
/* Sets time and parts (an existing parts, or -1 to free the slot; else -3); the slot's armed
 * state stays. */
QV_API int32_t Qvi_SetPathAction(int32_t row, int32_t index, double time, int32_t parts);
/* Arms every path action of a walk of two points or more. */
QV_API int32_t Qvi_SetupPathAction(int32_t row);
/* Starts, once per Qvi_SetupPathAction, the action of every armed path action whose time (0 or
 * more) is not above the given time; a negative time counts as 0. A path action whose parts has
 * been deleted never fires (deleting a parts frees the path actions aimed at it). */
QV_API int32_t Qvi_DealWithPathAction(int32_t row, double time);

/* ---- 1800 view settings --------------------------------------------------------------- */

/* Bits of the grid mode word (0 to 15): snapping to the grid, grid lines drawn, the interval
 * following the zoom of the orthographic views, guide lines drawn. */
enum { GRID_SNAP = 1, GRID_SHOW = 2, GRID_AUTO_INTERVAL = 4, GRID_GUIDE = 8 };

/* Lengths are in the current length unit (0 mm, 1 cm, 2 m, 3 inch); the eye and step heights
 * are given in it and kept in metres. Views: 0 front, 1 side, 2 top, 3 perspective. Floats pass
 * by address unless a routine takes them by value; every routine returns 0 unless it says
 * otherwise, and a null address where one is needed gives -3. */

/* The scene point under window position (x, y) of the view (y downward): on the near face of an
 * orthographic view, on the far clipping plane of the perspective one; the view becomes the
 * current view. -1801 for a view outside 0 to 3. */
QV_API int32_t Qvi_GetVirtualCoordinates(int32_t view, const float* x, const float* y,
                                         Vector3* point);
/* The window position of a scene point, each coordinate truncated; the view becomes the current
 * view. -1801 for a bad view; -1 (not an error) for a point at or behind the perspective eye,
 * whose position is left as it was. */
QV_API int32_t Qvi_GetPosInWindow(int32_t view, const Vector3* point, int32_t* x, int32_t* y);
QV_API int32_t Qvi_GetTheCenter(Vector3* point); /* centre of the orthographic views */
QV_API int32_t Qvi_SetTheCenter(const Vector3* point);
/* The shorter side of the front view spans twice this length at unit factor 1. */
QV_API int32_t Qvi_SetUnitLength(const float* length);
QV_API int32_t Qvi_GetUnitLength(float* length);
/* The zoom of the orthographic views; with GRID_AUTO_INTERVAL the grid interval follows it. */
QV_API int32_t Qvi_SetUnitFactor(const float* factor);
QV_API int32_t Qvi_GetUnitFactor(float* factor);
/* which 0: the automatic distance of the current camera; other: the fixed one. The perspective
 * view becomes the current view. */
QV_API int32_t Qvi_GetFarClip(int32_t which, float* distance);
QV_API int32_t Qvi_GetNearClip(int32_t which, float* distance);
/* Only positive finite distances are taken; others change nothing (result 0). */
QV_API int32_t Qvi_SetFixedFarClip(const float* distance);
QV_API int32_t Qvi_SetFixedNearClip(const float* distance);
/* 0 automatic, 1 fixed clip distances; else -1802. */
QV_API int32_t Qvi_SetClippingMode(int32_t mode);
QV_API int32_t Qvi_GetClippingMode(void); /* the mode as the result */
/* Eye height and step height in the current unit; negative: -1803 (-0.0 passes). */
QV_API int32_t Qvi_SetTall(const float* height);
QV_API int32_t Qvi_GetTall(float* height);
QV_API int32_t Qvi_SetThreshold(float height);
QV_API int32_t Qvi_GetThreshold(float* height);
/* Switches the current parts, the old one keeping the camera, centre and unit factor: 1 when the
 * parts was current already or gave back a view state it kept, 0 when it kept none (the view
 * stays), -2 for a bad parts. */
QV_API int32_t Qvi_SetCurrentParts(int32_t parts);
/* Window sizes in pixels of views 0 to 3, width first; derives the orthographic extents and
 * depths. -1804 for a negative width, else -1805 for a negative height; nothing while drawing is
 * not enabled. A view with a zero side keeps its extents. */
QV_API int32_t Qvi_SetClippingVolume(int32_t width0, int32_t height0, int32_t width1,
                                     int32_t height1, int32_t width2, int32_t height2,
                                     int32_t width3, int32_t height3);
/* Not above 0: -1806. With base size mode 1 rounded to a multiple of five grid intervals
 * (which can give 0). */
QV_API int32_t Qvi_SetBaseSize(const float* size);
QV_API int32_t Qvi_GetBaseSize(float* size); /* the grid interval while the size is not above 0 */
QV_API int32_t Qvi_SetBaseSizeMode(int32_t mode);
QV_API int32_t Qvi_GetBaseSizeMode(int32_t* mode);
QV_API int32_t Qvi_SetCameraMode(int32_t mode); /* 0 or 1, else -1807 */
QV_API int32_t Qvi_SetDragMode(int32_t mode);   /* 0 or 1, else -1808 */
QV_API int32_t Qvi_GetDragMode(void);           /* the mode as the result */
QV_API int32_t Qvi_SetGridInterval(const float* interval); /* negative: -1809 (0 accepted) */
QV_API int32_t Qvi_GetGridInterval(float* interval);
QV_API int32_t Qvi_SetGridMode(int32_t mode); /* 0 to 15, else -1810 */
/* The mode as the result; -1810 for a negative mode read from a file. */
QV_API int32_t Qvi_GetGridMode(void);
/* The rotation step in degrees; not above 0: -1811. */
QV_API int32_t Qvi_SetUnitDegree(const float* step);
QV_API int32_t Qvi_GetUnitDegree(float* step);
/* The screen axes of the perspective view: right x, up x, right y, up y, right z, up z. */
QV_API int32_t Qvi_GetAxisOnPersView(float* rightX, float* upX, float* rightY, float* upY,
                                     float* rightZ, float* upZ);
QV_API int32_t Qvi_SetWalkThroughMode(int32_t collision, int32_t walkMode);
QV_API int32_t Qvi_GetWalkThroughMode(int32_t* collision, int32_t* walkMode);
QV_API int32_t Qvi_SetUnit(int32_t unit); /* 0 to 3, else -1814 */
QV_API int32_t Qvi_GetUnit(int32_t* unit);
QV_API int32_t Qvi_SetShadingMode(int32_t mode);
QV_API int32_t Qvi_GetShadingMode(int32_t* mode);
/* The visible extent of a view in scene units; -1801 for a view outside 0 to 3. */
QV_API int32_t Qvi_GetVirtualWindowSize(int32_t view, float* width, float* height);
/* Pitch and heading offsets of the perspective view, degrees. */
QV_API int32_t Qvi_SetPanning(float pitch, float heading);
/* Wall thickness, wall height and floor thickness of the last wizard script, in the unit it was
 * read in; -1.0 each when it gave none. */
QV_API int32_t Qvi_GetHouseInfo(float* wallThickness, float* wallHeight, float* floorThickness);

/* ---- 1900 lights ---------------------------------------------------------------------- */

/* ---- 2000 textures -------------------------------------------------------------------- */

/* A texture joins an image file (shared and counted by file name) with a mapping: method 0 to 7
 * and axis 0 to 3 (how coordinates are derived), two sizes (repeat counts, or lengths for
 * methods 4 and 7), the switches, reverse (bit 0 mirrors u, bit 1 flips v) and a rotation of
 * 0, 90, 180 or 270 degrees. Every shape and mesh with a texture owns its texture record: the
 * routines that give a texture to a shape, part or mesh hand the record over. A shape is
 * (model, shape number), a mesh (model, shape number, mesh number); a bad texture or model gives
 * -2, a shape or mesh number outside the model or shape -3. */
enum { TEXTURE_MIX = 1, TEXTURE_BLACK_TRANSPARENT = 2, TEXTURE_DECAL = 4 };

/* A new texture of the BMP file (mapping method 0, axis 0, sizes 1 and 1); -2000 (no message)
 * when the file cannot be read as a picture. */
QV_API int32_t Qvi_CreateTexture(QvBasicString* fileName);
QV_API int32_t Qvi_DeleteTexture(int32_t texture);
/* Checked in this order: -2 bad texture, -2002 method, -2003 axis, then -2006 (method 4) or
 * -2004 for a size that is negative or not finite; nothing changes on an error. */
QV_API int32_t Qvi_SetTextureInfo(int32_t texture, int32_t method, int32_t axis, float sizeU,
                                  float sizeV, int32_t switches, int32_t reverse,
                                  float rotation);
/* Null outs are skipped. */
QV_API int32_t Qvi_GetTextureInfo(int32_t texture, int32_t* method, int32_t* axis, float* sizeU,
                                  float* sizeV, int32_t* switches, int32_t* reverse,
                                  float* rotation);
/* Texture drawing off (0) or on (1); -2001 for any other value. */
QV_API int32_t Qvi_SetTextureMode(int32_t on);
QV_API int32_t Qvi_GetTextureMode(int32_t* on);
QV_API int32_t Qvi_GetTextureFilename(int32_t texture, QvBasicString* fileName);
/* An image used by this texture alone reads the new file in place: 0, or -2000 with the image
 * as it was. A shared one stays with its other textures and the texture takes the image of the
 * new file: that image's index, or -2000 with the texture unchanged. No message either way. */
QV_API int32_t Qvi_ChangeTextureImage(int32_t texture, QvBasicString* fileName);
/* The textures whose picture file was missing or unreadable when a scene was loaded: the texture
 * index and its image's file name, then the next; -1 and an empty name after the last. */
QV_API int32_t Qvi_GetUnloadedImageTop(QvBasicString* fileName);
QV_API int32_t Qvi_GetUnloadedImageNext(QvBasicString* fileName);

/* The shape's texture index, -1 for none. */
QV_API int32_t Qvi_GetShapeTexture(int32_t model, int32_t shape);
/* The shape takes the texture (its former one is freed); coordinates come from
 * Qvi_CalcShapeTexture. */
QV_API int32_t Qvi_SetShapeTexture(int32_t model, int32_t shape, int32_t texture);
QV_API int32_t Qvi_CalcShapeTexture(int32_t model, int32_t shape);
QV_API int32_t Qvi_RemoveShapeTexture(int32_t model, int32_t shape);
QV_API int32_t Qvi_BackupShapeTexture(int32_t model, int32_t shape);
/* flag 1 gives the backup back, 0 discards it. */
QV_API int32_t Qvi_RestoreShapeTexture(int32_t model, int32_t shape, int32_t flag);

/* The first shape of the part's model takes the texture, every further shape and every shape
 * below the part a copy; a texture no shape takes is freed. */
QV_API int32_t Qvi_SetPartsTexture(int32_t parts, int32_t texture);
/* One picture over the part's box for the whole subtree. */
QV_API int32_t Qvi_CalcPartsTexture(int32_t parts);
QV_API int32_t Qvi_RemovePartsTexture(int32_t parts);
/* Every shape and mesh of the subtree that names a deleted texture loses it and its
 * coordinates. */
QV_API int32_t Qvi_ClearUnloadedTexture(int32_t parts);
/* A model shared by several parts of the subtree is backed up and restored once. */
QV_API int32_t Qvi_BackupPartsTexture(int32_t parts);
QV_API int32_t Qvi_RestorePartsTexture(int32_t parts, int32_t flag);

QV_API int32_t Qvi_SetPrimitiveTexture(int32_t model, int32_t shape, int32_t mesh,
                                       int32_t texture);
/* The mesh's own texture index, -1 for none. */
QV_API int32_t Qvi_GetPrimitiveTexture(int32_t model, int32_t shape, int32_t mesh);
QV_API int32_t Qvi_CalcPrimitiveTexture(int32_t model, int32_t shape, int32_t mesh);
QV_API int32_t Qvi_RemovePrimitiveTexture(int32_t model, int32_t shape, int32_t mesh);
QV_API int32_t Qvi_BackupPrimitiveTexture(int32_t model, int32_t shape, int32_t mesh);
QV_API int32_t Qvi_RestorePrimitiveTexture(int32_t model, int32_t shape, int32_t mesh,
                                           int32_t flag);

/* ---- 2100 selection ------------------------------------------------------------------- */

/* ---- 2200 background image ------------------------------------------------------------ */

/* The BMP picture behind the perspective view. Reading it again only when the name changed;
 * the background is switched on even when the picture cannot be read (0 in every case). */
QV_API int32_t Qvi_SetBackImage(QvBasicString* fileName);
QV_API int32_t Qvi_DrawBackImage(void);
QV_API int32_t Qvi_ClearBackImage(void); /* switched off, name and pixels dropped */
/* Stores the switch, the mode and the name without reading the picture. */
QV_API int32_t Qvi_SetBackInfo(const int32_t* on, const int32_t* mode, QvBasicString* fileName);
/* While the background is off: mode 0 and the name "NONAME.BMP". */
QV_API int32_t Qvi_GetBackInfo(int32_t* on, int32_t* mode, QvBasicString* fileName);
/* The size of the picture drawn at the present zoom, or 0 and 0 while the background is off. */
QV_API int32_t Qvi_GetBackImageSize(int16_t* width, int16_t* height);

/* ---- 2300 files and search paths ------------------------------------------------------ */

/* Two search path lists, 0 and 1 (list 0 is searched first); positions count from 0. Every
 * routine clears the last error. */
/* Inserts a copy of the folder at the position (at or past the end: appended); the new count. */
QV_API int32_t Qvi_SetSearchPath(int32_t list, int16_t position, QvBasicString* folder);
/* Replaces the entry (past the end: appended); the count. */
QV_API int32_t Qvi_ChangeSearchPath(int32_t list, int16_t position, QvBasicString* folder);
/* Exchanges two entries; nothing when either is past the end or both are equal; 0. */
QV_API int32_t Qvi_SwapSearchPath(int32_t list, int16_t first, int16_t second);
/* Removes the entry (nothing past the end); the count afterwards. */
QV_API int32_t Qvi_DeleteSearchPath(int32_t list, int16_t position);
QV_API int32_t Qvi_GetSearchPathNum(int32_t list);
/* 0; the entry's text, empty past the end. */
QV_API int32_t Qvi_GetSearchPath(int32_t list, int16_t position, QvBasicString* text);
QV_API int32_t Qvi_ClearSearchPath(int32_t list);
/* 0; the path's short form: Linux has none, so the path itself (absolute when it exists), at
 * most 255 bytes. */
QV_API int32_t Qvi_GetShortPathName(QvBasicString* path, QvBasicString* text);

/* Colour files: the BMP sample picture of offset bytes, then a 64-byte product header, int32
 * format 10, the 68-byte record, int32 name length and the name. Saving appends behind whatever
 * the file holds: the size of the last piece written, -11 not opened, -14 offset not reached,
 * -13 a write failed. Loading reads the block at the offset (header and format not checked): the
 * name length, -11, -14, or -12 for a short read or a name length beyond the file. */
QV_API int32_t Qvi_SaveColorFile(QvBasicString* fileName, int32_t offset,
                                 const ColorRecord* record, QvBasicString* name);
QV_API int32_t Qvi_LoadColorFile(QvBasicString* fileName, int32_t offset, ColorRecord* record,
                                 QvBasicString* name);

/* Reads the chosen kinds of a text DXF file's entities (faces: 3DFACE; polygons: closed 3D
 * polylines; meshes: polygon and polyface meshes), coordinates in file unit 0 mm, 1 cm, 2 m or
 * 3 inch, into polygon shapes of a new child part (with a new model) named after the file: one
 * shape per run of one kind and layer, named after the layer, a new one past 1000 triangles.
 * The child's index; -2 a bad parent; -2400 the file cannot be read or its ENTITIES section
 * ends early; -2401 no entity of the chosen kinds. Nothing is added on failure. */
QV_API int32_t Qvi_DXFRead(QvBasicString* fileName, int32_t faces, int32_t polygons,
                           int32_t meshes, int32_t fileUnit, int32_t parent);

QV_API int32_t Qvi_GetBmpHeader(FILE* file, int16_t* width, int16_t* height, int16_t* bitCount,
                                int32_t* paletteSize, int32_t* compression);
QV_API int32_t Qvi_GetBmpData(FILE* file, int16_t* width, int16_t* height, uint8_t* pixels);

/* ---- GIF and AVI ---------------------------------------------------------------------- */

/* 0 for a GIF87a, 1 for a GIF89a (also the last error); -2200 not a GIF or another version,
 * -11 the file cannot be opened, -12 shorter than 6 bytes. */
QV_API int32_t Qvi_CheckGIFFormat(QvBasicString* fileName);
/* Rewrites the first image of the source GIF into the destination (which may be the source):
 * mode 0 without a transparent colour (written as GIF87a); mode 1 with blackKey 1 the black
 * colour of the highest index made transparent (GIF89a), the file's own transparent colour
 * kept when there is none; anything else keeps the file's transparent colour. 0; -2200 the
 * source is not a readable GIF image; -11 a file cannot be opened or written. The destination
 * is replaced only when it has been written whole. */
QV_API int32_t Qvi_ConvertGIFFormat(QvBasicString* source, QvBasicString* destination,
                                    int32_t mode, int32_t blackKey);

/* A film of uncompressed frames (RIFF AVI 1.0) from the frames put with qvPutFrame; the window
 * handles are not needed and not used. Start with the frame already put, which fixes the size
 * and pixel format: 0 started, 1 the compression choice was cancelled (nothing is written),
 * -2800 failure (no frame, a rate below 1, a film already recording, the file cannot be made).
 * The film is written under a temporary name beside the file and renamed when it ends. */
QV_API int32_t Qvi_InitAVIRecording(QvBasicString* fileName, int32_t window, int32_t rate);
/* Writes the frame put last as frame number `frame` (0 first, increasing; numbers left out
 * hold the picture before them); 0, or -2801 (no film, no frame, a frame of another size or
 * format, a number already written, the film would pass 2 GiB, a write error). */
QV_API int32_t Qvi_WriteAVIFrame(int32_t window, int32_t frame);
/* Ends the film (also after a cancel or a failure, and without a start): 0, or -2801 when the
 * finished film could not be written (nothing is left of it then). */
QV_API int32_t Qvi_TerminateAVIRecording(void);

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

/* The geometry of handle drags. Angles are degrees. Every routine returns 0 and leaves the last
 * error 0, except where told. -1812 (no intersection) and -1813 (the point lies behind the line's
 * start) are reported as information, so no message box interrupts a drag. */

/* The point of line 1 (P along D1) nearest to line 2 (Q along D2); -1812 for parallel lines
 * (out unwritten). A point behind P is reported as -1813 and still given, with the result 0. */
QV_API int32_t Qvi_LineLineIntersect(const Vector3* p, const Vector3* d1, const Vector3* q,
                                     const Vector3* d2, Vector3* out);
/* Where the line P along D meets the plane through Q perpendicular to axis 0 x, 1 y, 2 z. A line
 * parallel to the plane gives -1812, with out = Q but for the one coordinate of the line's point
 * level with Q along the steeper other axis; an axis outside 0-2 gives -3 and out = Q. */
QV_API int32_t Qvi_LinePlaneIntersect(const Vector3* p, const Vector3* d, const Vector3* q,
                                      int32_t axis, Vector3* out);
/* Where the line P along D meets the plane through Q spanned by U and V; -1812 when parallel. */
QV_API int32_t Qvi_LinePlaneIntersectEx(const Vector3* p, const Vector3* d, const Vector3* q,
                                        const Vector3* u, const Vector3* v, Vector3* out);
/* The signed angle (-180 … 180) from P1 to P2 seen from the centre about the axis. */
QV_API int32_t Qvi_GetAngle(const Vector3* centre, const Vector3* axis, const Vector3* p1,
                            const Vector3* p2, float* angle);
/* Each coordinate snapped to a multiple of the step, halves away from zero; a step of 0 copies. */
QV_API int32_t Qvi_AdjustToGrid(const Vector3* point, float step, Vector3* out);
/* One side of the box low … high (factors of the size, measured from the location along the unit
 * axis) dragged to the target: side ±1, ±2, ±3 names the size component x, y, z and the high (+)
 * or low (-) side. The other side keeps its place; the new extent is at least 0.00001, a whole
 * number of steps when the step is not 0 (0.0001 when that rounds to nothing). outSize is in and
 * out: only the component of the side's axis is set (the given size's times the factor). A box
 * without extent along the axis (below 1e-6) is left as it is. */
QV_API int32_t Qvi_RelocateBySize(const Vector3* location, const Vector3* size,
                                  const Vector3* axis, const Vector3* low, const Vector3* high,
                                  int32_t side, const Vector3* target, float step,
                                  Vector3* outLocation, Vector3* outSize);
/* The placement angles after a turn by angle (rounded to the step when it is not 0) about the
 * object's own axis 0 x, 1 y, 2 z (others as z); the axes are the rows of the present rotation.
 * About x the x angle only grows, kept within -360 … 360; otherwise the angles are taken anew
 * from the turned axes, each within -180 … 180. */
QV_API int32_t Qvi_CalcRotAngle(const Vector3* rotation, const Vector3* xAxis, const Vector3* yAxis,
                                const Vector3* zAxis, int32_t axis, float angle, float step,
                                Vector3* out);
/* The vector turned by the placement angles (x first, then y, then z), in place. */
QV_API int32_t Qvi_GetRotatedVector(const Vector3* angles, Vector3* vector);
/* 2903: the point at t (0 … 1) of the walk curve from P1 to P2 with the neighbours P0 and P3. */
QV_API int32_t Qvi_Complete(const Vector3* p0, const Vector3* p1, const Vector3* p2,
                            const Vector3* p3, float t, Vector3* out);
/* 2904: the string becomes a copy of the zero-terminated text offset bytes into the buffer (a
 * null buffer gives the empty string); 0 also when the copy fails for want of memory (then -16
 * has been reported and the string is left as it was). */
QV_API int32_t Qvi_GetStringFromLPSTR(const char* buffer, QvBasicString* text, int32_t offset);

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
