/* The exported interface of the 3D engine libvendra.so: every Qvi_ routine, grouped by family.
 * Results are 32-bit: 0 or positive on success, a negative engine code on failure, which also
 * becomes the engine's last error. Strings are Basic strings of CP932 bytes; point lists travel
 * in one-dimensional safe arrays that the caller owns. */
#ifndef VENDRA_H
#define VENDRA_H

#include <stdint.h>
#include <stdio.h>

/* The export mark QV_API, Basic strings and safe arrays, message boxes and drawing surfaces. */
#include "qvplatform.h"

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

/* ---- Host hooks ----------------------------------------------------------------------- */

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

/* The compression choice when recording starts: the host asks the user and fills `choice`
 * (codec QV_VIDEO_UNCOMPRESSED, or QV_VIDEO_MJPEG with a JPEG quality of 1 to 100, both filled
 * in beforehand with uncompressed frames at quality 75); it answers 1 to record, 0 when the user
 * cancels (Qvi_InitAVIRecording then gives 1). Without a hook uncompressed frames are taken. */
#define QV_VIDEO_UNCOMPRESSED 0
#define QV_VIDEO_MJPEG 1
typedef struct {
    int32_t codec;
    int32_t quality;
} QvVideoCompression;
typedef int32_t (*QvCompressionHook)(int32_t width, int32_t height, int32_t bitCount,
                                     QvVideoCompression* choice, void* user);
QV_API void qvSetCompressionHook(QvCompressionHook hook, void* user);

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
QV_API int32_t Qvi_GetPaperSizeIndex(QvBasicString* device, QvBasicString* port, int32_t position);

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
 * and CR LF. A relative path lies below the program's own temporary folder "~qztmp", never in the
 * current folder. The file is written whole under a temporary name and then renamed. 0; -2 for
 * a bad parts (the file is still made, empty); -11 for an empty path or a file that cannot be
 * written. */
QV_API int32_t Qvi_AttributeInfFileOut(int32_t parts, QvBasicString* path);
/* The same lines into an open file; 0, -2 for a bad parts, -11 for a null file. */
QV_API int32_t Qvi_GetPartsToAttributeInf(int32_t parts, FILE* file);

/* ---- 1200 drawing --------------------------------------------------------------------- */

/* Colours are Windows colour values: red in bits 0-7, green 8-15, blue 16-23. Views: 0 front,
 * 1 side, 2 top, 3 perspective. */

/* Binds the drawing surface (qvRegisterSurface, qvCreateHeadlessSurface) to the view and sets
 * up its context; the perspective view also switches the default light on. Returns the window
 * handle; -1801 for a view outside 0 to 3. */
QV_API int32_t Qvi_InitDraw(int32_t window, int32_t view);
QV_API int32_t Qvi_JustifyWindow(void);
/* Draws one view (4 is view 2) and swaps its buffers: grid, axes, guide lines, the camera in the
 * orthographic views, the background picture, handles, sensors, the current light's symbol,
 * then the lit part tree. The number of parts whose action still runs; -1801 for a view outside
 * 0 to 4. Nothing is drawn (result 0) before the defaults are set, or for a view whose window
 * has no width or height. */
QV_API int32_t Qvi_Draw(int32_t view);
QV_API int32_t Qvi_TerminateDraw(void);
QV_API int32_t Qvi_SetZoomFactor(const float* x, const float* y);
QV_API int32_t Qvi_GetZoomFactor(float* x, float* y);
QV_API int32_t Qvi_SetFogMode(int32_t mode); /* 0 off, 1 linear, 2 exp, 3 exp squared */
QV_API int32_t Qvi_GetFogMode(void);         /* the mode as the result */
QV_API int32_t Qvi_SetFogDensity(float density);
QV_API int32_t Qvi_GetFogDensity(float* density);
QV_API int32_t Qvi_SetFogExpParam(float p1, float p2);
QV_API int32_t Qvi_SetHandleSW(int32_t on);
/* Each argument's low three bits name the axes (x 1, y 2, z 4). */
QV_API int32_t Qvi_SetHandleControlSW(int32_t move, int32_t rotate, int32_t size);
QV_API int32_t Qvi_SetSensorDefineMode(int32_t mode);
/* Kind 5: both background colours; 4: the orthographic one; other: the perspective one. */
QV_API int32_t Qvi_SetBackColor(int32_t kind, int32_t colour);
QV_API int32_t Qvi_GetBackColor(int32_t kind, int32_t* colour);
QV_API int32_t Qvi_SetForceModulation(int32_t on);
QV_API int32_t Qvi_UseDrawFactor(int32_t on);
QV_API int32_t Qvi_SetForceTrueColor(int32_t on);
/* 0 hidden parts drawn normally, 1 in the hidden style, 2 not drawn; others give 0. */
QV_API int32_t Qvi_SetPartsDispMode(int32_t mode);
QV_API int32_t Qvi_GetPartsDispMode(void);
QV_API int32_t Qvi_SetGridColor(int32_t colour);
QV_API int32_t Qvi_GetGridColor(int32_t* colour);
QV_API int32_t Qvi_SetAxisColor(int32_t colour);
QV_API int32_t Qvi_GetAxisColor(int32_t* colour);
QV_API int32_t Qvi_SetOrthoForeColor(int32_t colour);
QV_API int32_t Qvi_GetOrthoForeColor(int32_t* colour);

/* ---- 1300 models and shapes ----------------------------------------------------------- */

/* A model index is valid when its slot of the model table holds a model (-2 otherwise); shape
 * numbers count within their model from 0 (-3 outside). */

/* Shape type codes, the primitive a shape holds: Qvi_GetShapeType gives them and Qvi_CreateShape
 * takes them and no other. Scene files store them. */
enum {
    SHAPE_POLYGON = 0,    /* polyhedron of triangles */
    SHAPE_SPHERE = 1,     /* sphere */
    SHAPE_CUBE = 2,       /* box */
    SHAPE_CYLINDER = 3,   /* cylinder and cone */
    SHAPE_POLE = 4,       /* prism and pyramid */
    SHAPE_RING = 5,       /* torus */
    SHAPE_REVOLVE = 6,    /* solid of revolution */
    SHAPE_PULL = 7,       /* extrusion */
    SHAPE_SWEEP = 8,      /* sweep */
    SHAPE_WALL = 9,       /* wall */
    SHAPE_ROOF = 10,      /* roof */
    SHAPE_POLYGON_EX = 11 /* plug-in polygon */
};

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
/* Appends a shape of primitive type 0-11 (SHAPE_) with its default name; its number. -1401 for a
 * type outside 0-11 or one whose primitive the engine does not carry; -1 (last error 0, the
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
/* A new action (one key at time 0, type 3, repeat 1, no sounds) replaces any former one; 0. */
QV_API int32_t Qvi_CreateNewAction(int32_t model);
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

/* A shape is addressed by model index (-2 when the slot holds no model) and shape number within
 * the model (-3 outside 0 .. count - 1). The parameter routines expect a shape whose primitive
 * is of the routine's type and give -1401 for any other. A setter marks the shape changed only
 * when some value really differs from the stored one, so that the next Qvi_SetShapeOffset
 * remakes texture coordinates only then. Floats come by reference into the setters.
 *
 * Point lists travel as a count, which the caller gives (from the point-count routine), and two
 * safe arrays of points (ProfilePoint, 8 bytes; the sweep path Vector3, 12 bytes) and int32
 * flags (1 smooth point, 0 corner). The engine reads or writes elements lowerBound to
 * lowerBound + count - 1 only: a count that the arrays do not hold, an element size other than
 * the record's, or a missing array gives -3 and nothing is read or stored. A getter asked for
 * more points than the primitive holds fills the ones it has. */

QV_API int32_t Qvi_GetShapeName(int32_t model, int32_t shape, QvBasicString* name);
/* At most 31 bytes; an empty string gives the default "形状". */
QV_API int32_t Qvi_SetShapeName(int32_t model, int32_t shape, QvBasicString* name);
/* The type code 0-11 (SHAPE_) as the result; -1 (reported) when the shape has no primitive. */
QV_API int32_t Qvi_GetShapeType(int32_t model, int32_t shape);
/* The placement with location and size multiplied by the primitive's unit factor; rotation in
 * degrees. */
QV_API int32_t Qvi_GetShapeOffset(int32_t model, int32_t shape, Vector3* location,
                                  Vector3* rotation, Vector3* size);
/* Stores the placement (location and size divided by the unit factor, every size component
 * raised to at least 0.00001 first) and rebuilds the shape: texture coordinates are remade only
 * when a parameter, the texture or a wall's placement changed since the last call, so that
 * moving a textured shape keeps its mapping. A selected shape stays in its unit frame. */
QV_API int32_t Qvi_SetShapeOffset(int32_t model, int32_t shape, Vector3* location,
                                  Vector3* rotation, Vector3* size);
/* The shape's colour index as the result. */
QV_API int32_t Qvi_GetShapeColor(int32_t model, int32_t shape);
/* -2 (colour unchanged) for an index that names no used colour. */
QV_API int32_t Qvi_SetShapeColor(int32_t model, int32_t shape, int32_t colour);
/* Corner 0 the placed minimum, 1 the placed maximum, 2 and 3 the same in the unit frame; -3
 * for another corner. */
QV_API int32_t Qvi_GetShapeBoundary(int32_t model, int32_t shape, int32_t corner, Vector3* point);
/* The number of the shape's meshes. */
QV_API int32_t Qvi_GetPrimitiveListNum(int32_t model, int32_t shape);
/* The name of mesh n; -3 when n names no mesh. */
QV_API int32_t Qvi_GetPrimitiveName(int32_t model, int32_t shape, int32_t n, QvBasicString* name);
/* The handle word becomes (move & 7) | (rotate & 7) << 4 | (size & 7) << 8. */
QV_API int32_t Qvi_SetShapeHandleControlSW(int32_t model, int32_t shape, int32_t move,
                                           int32_t rotate, int32_t size);
QV_API int32_t Qvi_GetShapeHandleControlSW(int32_t model, int32_t shape, int32_t* move,
                                           int32_t* rotate, int32_t* size);
/* For a plug-in polygon (type 11): stores the id, the two names and the whole bytes of the data
 * file (a null or empty string is none). Any other primitive is left alone (0). */
QV_API int32_t Qvi_SetPlugin(int32_t model, int32_t shape, int32_t id, QvBasicString* name,
                             QvBasicString* secondName, QvBasicString* dataFile);
/* For a plug-in polygon: the id and the names, and the stored data written to the named file.
 * Any other primitive: the outputs are left as they are (0). */
QV_API int32_t Qvi_GetPlugin(int32_t model, int32_t shape, int32_t* id, QvBasicString* name,
                             QvBasicString* secondName, QvBasicString* dataFile);
/* The plug-in id of a SHAPE_POLYGON_EX shape, -1 (not an error) for any other. */
QV_API int32_t Qvi_GetPluginID(int32_t model, int32_t shape);

/* Polygon: smoothing switch, back-face switch. */
QV_API int32_t Qvi_GetPolygonParameter(int32_t model, int32_t shape, int32_t* smooth,
                                       int32_t* backFace);
QV_API int32_t Qvi_SetPolygonParameter(int32_t model, int32_t shape, int32_t smooth,
                                       int32_t backFace);
/* Sphere: latitude and longitude divisions, top, bottom, start, end (degrees), sectType. */
QV_API int32_t Qvi_GetSphereParameter(int32_t model, int32_t shape, int32_t* latitudes,
                                      int32_t* longitudes, float* top, float* bottom, float* start,
                                      float* end, int32_t* sectType);
QV_API int32_t Qvi_SetSphereParameter(int32_t model, int32_t shape, int32_t latitudes,
                                      int32_t longitudes, float* top, float* bottom, float* start,
                                      float* end, int32_t sectType);
/* Cylinder: top radius ratio, segments, start and end angle, section faces. */
QV_API int32_t Qvi_GetCylinderParameter(int32_t model, int32_t shape, float* topRatio,
                                        int32_t* segments, float* start, float* end,
                                        int32_t* sectType);
QV_API int32_t Qvi_SetCylinderParameter(int32_t model, int32_t shape, float* topRatio,
                                        int32_t segments, float* start, float* end,
                                        int32_t sectType);
/* Pole: top ratio, sides, sectType. */
QV_API int32_t Qvi_GetPoleParameter(int32_t model, int32_t shape, float* topRatio, int32_t* sides,
                                    int32_t* sectType);
QV_API int32_t Qvi_SetPoleParameter(int32_t model, int32_t shape, float* topRatio, int32_t sides,
                                    int32_t sectType);
/* Ring: inner diameter ratio, tube and revolution divisions, tube start and end, revolution
 * start and end, sectType. */
QV_API int32_t Qvi_GetRingParameter(int32_t model, int32_t shape, float* innerRatio,
                                    int32_t* tubeDivisions, int32_t* revolutionDivisions,
                                    float* tubeStart, float* tubeEnd, float* revolutionStart,
                                    float* revolutionEnd, int32_t* sectType);
QV_API int32_t Qvi_SetRingParameter(int32_t model, int32_t shape, float* innerRatio,
                                    int32_t tubeDivisions, int32_t revolutionDivisions,
                                    float* tubeStart, float* tubeEnd, float* revolutionStart,
                                    float* revolutionEnd, int32_t sectType);
/* Solid of revolution: segments, start, end, smoothing, sectType, then the profile. */
QV_API int32_t Qvi_GetRevolvePointNum(int32_t model, int32_t shape, int32_t* count);
QV_API int32_t Qvi_GetRevolveParameter(int32_t model, int32_t shape, int32_t* segments,
                                       float* start, float* end, int32_t* smoothing,
                                       int32_t* sectType, int32_t count, QvSafeArray* points,
                                       QvSafeArray* flags);
QV_API int32_t Qvi_SetRevolveParameter(int32_t model, int32_t shape, int32_t segments, float* start,
                                       float* end, int32_t smoothing, int32_t sectType,
                                       int32_t count, QvSafeArray* points, QvSafeArray* flags);
/* Extrusion: sectType, then the profile. */
QV_API int32_t Qvi_GetPullPointNum(int32_t model, int32_t shape, int32_t* count);
QV_API int32_t Qvi_GetPullParameter(int32_t model, int32_t shape, int32_t* sectType, int32_t count,
                                    QvSafeArray* points, QvSafeArray* flags);
QV_API int32_t Qvi_SetPullParameter(int32_t model, int32_t shape, int32_t sectType, int32_t count,
                                    QvSafeArray* points, QvSafeArray* flags);
/* Sweep: sectType, the path (Vector3 points in the model's frame), then the profile. */
QV_API int32_t Qvi_GetSweepPointNum(int32_t model, int32_t shape, int32_t* pathCount,
                                    int32_t* profileCount);
QV_API int32_t Qvi_GetSweepParameter(int32_t model, int32_t shape, int32_t* sectType,
                                     int32_t pathCount, QvSafeArray* pathPoints,
                                     QvSafeArray* pathFlags, int32_t profileCount,
                                     QvSafeArray* profilePoints, QvSafeArray* profileFlags);
QV_API int32_t Qvi_SetSweepParameter(int32_t model, int32_t shape, int32_t sectType,
                                     int32_t pathCount, QvSafeArray* pathPoints,
                                     QvSafeArray* pathFlags, int32_t profileCount,
                                     QvSafeArray* profilePoints, QvSafeArray* profileFlags);
QV_API int32_t Qvi_GetSweepPoint(int32_t model, int32_t shape, int32_t count, QvSafeArray* points,
                                 QvSafeArray* flags);
QV_API int32_t Qvi_SetSweepPoint(int32_t model, int32_t shape, int32_t count, QvSafeArray* points,
                                 QvSafeArray* flags);
/* Wall: opening type (0 none, 1 door, 2 window), W, H, L, D (ratios of the wall's length and
 * height), section flag, inner-wall offset flag. The setter marks the wall changed. */
QV_API int32_t Qvi_GetWallParameter(int32_t model, int32_t shape, int32_t* openingType,
                                    float* width, float* height, float* left, float* sill,
                                    int32_t* section, int32_t* innerOffset);
QV_API int32_t Qvi_SetWallParameter(int32_t model, int32_t shape, int32_t openingType, float* width,
                                    float* height, float* left, float* sill, int32_t section,
                                    int32_t innerOffset);
/* Roof: type (0 hip, other gable), W, H, thickness, direction; stored without limits. */
QV_API int32_t Qvi_GetRoofParameter(int32_t model, int32_t shape, int32_t* type, float* width,
                                    float* height, float* thickness, int32_t* direction);
QV_API int32_t Qvi_SetRoofParameter(int32_t model, int32_t shape, int32_t type, float* width,
                                    float* height, float* thickness, int32_t direction);

/* ---- 1500 parts, 2500 part-tree file -------------------------------------------------- */

/* Parts 0 is the root. A parts index is valid when it names an occupied slot of the parts table;
 * an invalid one gives -2 unless said otherwise. Names keep at most 30 bytes. */

/* Names, placement, display. */
QV_API int32_t Qvi_GetPartsName(int32_t parts, QvBasicString* name);
/* A null or empty string gives the default name. */
QV_API int32_t Qvi_SetPartsName(int32_t parts, QvBasicString* name);
QV_API int32_t Qvi_GetPartsOffset(int32_t parts, Vector3* position, Vector3* rotation,
                                  Vector3* size);
/* A size component of 0 becomes 0.00001. */
QV_API int32_t Qvi_SetPartsOffset(int32_t parts, Vector3* position, Vector3* rotation,
                                  Vector3* size);
/* Corner 0 scene min, 1 scene max (parent's frame), 2 local min, 3 local max. */
QV_API int32_t Qvi_GetPartsBoundary(int32_t parts, int32_t corner, Vector3* point);
QV_API int32_t Qvi_GetPartsDisp(int32_t parts, int32_t* value);
/* Parts -1: every parts of the root's subtree; value -1 re-applies the stored switch. */
QV_API int32_t Qvi_SetPartsDisp(int32_t parts, int32_t value);

/* Tree. Attaching or moving refuses (-2) the root, a parts under its own subtree and a parts
 * that is its own parent; an attached child leaves its former parent first. */
QV_API int32_t Qvi_CreateChildParts(int32_t parent);
QV_API int32_t Qvi_AddChildParts(int32_t parent, int32_t child);
QV_API int32_t Qvi_DivorceParts(int32_t parts);
/* The root cannot be deleted (-2). */
QV_API int32_t Qvi_DeleteParts(int32_t parts);
QV_API int32_t Qvi_AddModel(int32_t parts, int32_t model);
/* The model it had; -1 (reported) when none. */
QV_API int32_t Qvi_DivorceModel(int32_t parts);
QV_API int32_t Qvi_GetParentPartsIndex(int32_t parts);
QV_API int32_t Qvi_GetChildPartsNum(int32_t parts);
/* -3 when k is outside 0..count-1. */
QV_API int32_t Qvi_GetChildPartsIndex(int32_t parts, int32_t k);
QV_API int32_t Qvi_GetPartsModelIndex(int32_t parts);
/* -1 (reported) when the parts has no model or its model no attribute. */
QV_API int32_t Qvi_GetPartsAttributeIndex(int32_t parts);
QV_API int32_t Qvi_MoveParts(int32_t parts, int32_t parent);
/* -1 selects none. */
QV_API int32_t Qvi_SelectParts(int32_t parts);
/* Mode 0 duplicates every model, 1 shares every model, 2 duplicates a model with one user. */
QV_API int32_t Qvi_CopyParts(int32_t parts, int32_t mode);
/* 1 when the parts is the top or lies below it, else 0; no index test. */
QV_API int32_t Qvi_DoesContainParts(int32_t parts, int32_t top);

/* Buffer, hiding, undo. */
QV_API int32_t Qvi_CutPartsToBuffer(int32_t parts);
QV_API int32_t Qvi_CopyPartsToBuffer(int32_t parts, int32_t mode);
/* -1 (reported) when the buffer is empty. */
QV_API int32_t Qvi_PastePartsFromBuffer(int32_t parent);
QV_API int32_t Qvi_RestorePartsFromBuffer(int32_t parent);
QV_API int32_t Qvi_CheckPartsBuffer(void);
QV_API int32_t Qvi_HideParts(int32_t parts);
/* The argument is ignored; the subtree shown again, -1 (not an error) when none. */
QV_API int32_t Qvi_ShowParts(int32_t ignored);
QV_API int32_t Qvi_BackupParts(int32_t parts);
/* 1 restores the backup (kept), any other value discards it; the backup root as it was. */
QV_API int32_t Qvi_RestoreParts(int32_t restore);

/* Iteration over the parts outside the buffer, backup and hidden subtrees. */
QV_API int32_t Qvi_GetPartsNum(void);
QV_API int32_t Qvi_GetTopPartsIndex(void);
QV_API int32_t Qvi_GetNextPartsIndex(void);
QV_API int32_t Qvi_GetLastPartsIndex(void);
/* 1 the buffer root, 0 another valid parts, -1 invalid; never an error. */
QV_API int32_t Qvi_CheckPartsIndex(int32_t parts);

/* Actions: state 0 idle, 1 forward, 2 waiting at the end, 3 back. */
QV_API int32_t Qvi_QueAction(int32_t parts);
/* Parts 0 stops every action of the tree. */
QV_API int32_t Qvi_StopAction(int32_t parts);
/* -1 (not an error) when the parts has no model or no action. */
QV_API int32_t Qvi_GetActionStatus(int32_t parts);
QV_API int32_t Qvi_NeglectActionOffset(int32_t parts);

/* Sensors: kind 0 none, 1 starts the target's action, 2 shows it inside, 3 hides it inside;
 * target -1 the sensor's own parts. */
QV_API int32_t Qvi_GetSensorNum(int32_t parts);
QV_API int32_t Qvi_AddSensor(int32_t parts, int32_t position, QvBasicString* name, Vector3* centre,
                             Vector3* size, int32_t kind, int32_t target);
QV_API int32_t Qvi_AddSensorForC(int32_t parts, int32_t position, const char* name, Vector3* centre,
                                 Vector3* size, int32_t kind, int32_t target);
QV_API int32_t Qvi_SetSensor(int32_t parts, int32_t n, QvBasicString* name, Vector3* centre,
                             Vector3* size, int32_t kind, int32_t target);
/* -3 when n is outside 0..count-1. */
QV_API int32_t Qvi_GetSensor(int32_t parts, int32_t n, QvBasicString* name, Vector3* centre,
                             Vector3* size, int32_t* kind, int32_t* target);
/* The new count, or 65535 (not an error) when n is outside 0..count-1. */
QV_API int32_t Qvi_DelSensor(int32_t parts, int32_t n);
/* 0, or -1 (not an error) when either is outside 0..count-1. */
QV_API int32_t Qvi_SwapSensor(int32_t parts, int32_t n, int32_t m);
/* Mode 1 resets. */
QV_API int32_t Qvi_CheckSensor(int32_t parts, Vector3* point, int32_t mode);
QV_API int32_t Qvi_SetSelectSensor(int32_t n);
QV_API int32_t Qvi_GetSensorBoundary(int32_t parts, int32_t n, int32_t corner, Vector3* point);

/* Profile flags and action routes. */
QV_API int32_t Qvi_CheckProfile(int32_t parts, int32_t recompute);
QV_API int32_t Qvi_GetActionRouteNum(int32_t parts);
QV_API int32_t Qvi_GetActionRoute(int32_t parts, int32_t n);
QV_API int32_t Qvi_clearActionRoute(int32_t parts);
QV_API int32_t Qvi_addActionRoute(int32_t parts, int32_t target);
QV_API int32_t Qvi_delActionRouteByIndex(int32_t parts, int32_t target);
QV_API int32_t Qvi_delActionRouteByPosition(int32_t parts, int32_t n);
/* 1 when a is b or is reached from b through routes, else 0. */
QV_API int32_t Qvi_checkLoopActionRoute(int32_t a, int32_t b);

/* Wizard records, search, handle and layer switches. */
QV_API int32_t Qvi_SetWizard(int32_t parts, int32_t wizardId, QvBasicString* name,
                             QvBasicString* text, QvBasicString* fileName);
QV_API int32_t Qvi_GetWizard(int32_t parts, int32_t* wizardId, QvBasicString* name,
                             QvBasicString* text, QvBasicString* fileName);
QV_API int32_t Qvi_GetWizardID(int32_t parts);
/* The first direct child with that name, -1 (not an error) when none. */
QV_API int32_t Qvi_SearchPartsName(int32_t parts, QvBasicString* name);
QV_API int32_t Qvi_SetPartsHandleControlSW(int32_t parts, int32_t move, int32_t rotate,
                                           int32_t size);
QV_API int32_t Qvi_GetPartsHandleControlSW(int32_t parts, int32_t* move, int32_t* rotate,
                                           int32_t* size);
QV_API int32_t Qvi_SetPartsLayerDispSW(int32_t parts, int32_t value);
QV_API int32_t Qvi_GetPartsLayerDispSW(int32_t parts, int32_t* value);

/* Line lists: every shape's line points of the subtree under the parts' placement. The array is
 * the engine's; give it back with Qvi_ReleaseLines. */
QV_API int32_t Qvi_CalcPartsOffsetMatrix(int32_t parts);
QV_API int32_t Qvi_GetLines(int32_t parts, int32_t* count, Vector3** points);
QV_API int32_t Qvi_ReleaseLines(int32_t ignored, Vector3* points);

/* Part-tree file "PLEVEL.DAT": one or two lines a parts in pre-order. */
QV_API int32_t Qvi_PartsDirInfFileOut(int32_t parts, QvBasicString* path);
QV_API int32_t Qvi_GetPartsDirectoryInf(int32_t parts, int32_t firstColumn, FILE* file);
/* -1 when b lies below a, else 1. */
QV_API int32_t Qvi_PartsLevelChk(int32_t a, int32_t b);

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

/* Camera moves. They act on the current camera; every routine returns 0 unless it says otherwise.
 * Walk modes: the step Qvi_WalkAlong takes; another mode gives -1702. The modeller's perspective
 * drags are modes WALK_SLIDE_GROUND to WALK_BANK. */
enum {
    WALK_LAST_SLICE = -3,  /* a walk step (WALK_FORWARD) by the last slice */
    WALK_RISE = -2,        /* rise or sink */
    WALK_SIDE_STEP = -1,   /* side step */
    WALK_FORWARD = 0,      /* walk: turn and advance */
    WALK_SLIDE_GROUND = 1, /* slide on the ground */
    WALK_SLIDE_VIEW = 2,   /* slide in the view plane */
    WALK_ORBIT = 3,        /* orbit the target */
    WALK_DOLLY = 4,        /* move along the sight */
    WALK_LOOK_AROUND = 5,  /* turn the sight */
    WALK_FIELD_OF_VIEW = 6,
    WALK_BANK = 7
};
/* The eye, direction, field of view, bank and distance are the camera's values as the caller read
 * them; x and y are the mouse or joystick offsets. While the drag mode is 0 a step (other than
 * WALK_LAST_SLICE) only restarts the walk clock. The result is 1 when the step bounced off an
 * obstacle. */
QV_API int32_t Qvi_WalkAlong(int32_t mode, const Vector3* eye, const Vector3* direction,
                             float fieldOfView, float bank, float distance, float x, float y);
/* The same step, its picks restricted to the current parts' own model and its child `parts`,
 * with a clock of its own and inputs that do not depend on the window size. */
QV_API int32_t Qvi_WalkAlongWithin(int32_t parts, int32_t mode, const Vector3* eye,
                                   const Vector3* direction, float fieldOfView, float bank,
                                   float distance, float x, float y);
/* Seconds between the last two walk steps. */
QV_API int32_t Qvi_GetWalkSlice(double* slice);
/* Moves the eye from one point toward the other with collision and floor following. */
QV_API int32_t Qvi_WalkOrthogonal(int32_t view, const Vector3* from, const Vector3* to);
/* Turns the direction about the vertical by the angle, counter-clockwise seen from above. */
QV_API int32_t Qvi_TurnAround(float angle);
/* Turns the direction by amount × 0.01 radians about the axis view 0, 1 or 2 looks along (y, x,
 * z); view 3 turns nothing; -1801 outside 0 to 3. */
QV_API int32_t Qvi_RotateCamera(int32_t view, float amount);
/* Drags the eye, the target or both (whichever the old point grabs) in orthographic view 0 to 2
 * by the move from the old to the new point; -1801 for another view. */
QV_API int32_t Qvi_MoveCamera(int32_t view, const Vector3* newPoint, const Vector3* oldPoint);
/* Orbits the camera about the centre by the mouse offsets. */
QV_API int32_t Qvi_RotateViewAgainstSelection(const Vector3* eye, const Vector3* direction,
                                              float distance, const Vector3* centre, float x,
                                              float y);
/* The box of the selected parts or shape, or of the current parts. */
QV_API int32_t Qvi_GetCurrentBoundary(Vector3* lo, Vector3* hi);
/* Moves the eye back along the direction until the box of the current parts (whole 1) or of the
 * selection fits the field of view (degrees; 0 keeps the camera's), times the factor. */
QV_API int32_t Qvi_ViewWholePerspective(int32_t whole, float fieldOfView, float factor);
/* Centres and zooms the orthographic views on the same box. */
QV_API int32_t Qvi_ViewWholeOrthogonal(int32_t whole);
/* The direction becomes the default one (-0.5, 0.5, -0.7071); the eye stays. */
QV_API int32_t Qvi_ViewInitialize(void);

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
QV_API int32_t Qvi_SetCameraMode(int32_t mode);            /* 0 or 1, else -1807 */
QV_API int32_t Qvi_SetDragMode(int32_t mode);              /* 0 or 1, else -1808 */
QV_API int32_t Qvi_GetDragMode(void);                      /* the mode as the result */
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

/* The light editor's record of a light, 84 bytes, field by field. On set the engine writes the
 * ambient colour (from colour and ambient share) and the direction (from elevation and azimuth)
 * back into the caller's record; on get the share is the largest ambient component and the
 * angles come from the direction (azimuth -90 to 270). A spot exponent below 1.0 is derived
 * from the spot angle. Kind 0 sun, 1 local, 2 spot. */
typedef struct LightRecord {
    float colour[3];
    float ambient[3];
    float direction[3];
    float location[3];
    float ambientShare;
    float elevation; /* degrees */
    float azimuth;   /* degrees */
    float spotExponent;
    float spotAngle;      /* degrees, cut-off half-angle */
    float attenuation[3]; /* constant, linear, quadratic */
    int32_t kind;
} LightRecord;

/* A light index is valid when its entry holds a light (-2 otherwise). Light 0 is the default
 * light; up to 16 lights are on at once. */
QV_API int32_t Qvi_GetMaxLightNum(void); /* entries of the table, used or not */
/* The first used entry (the iteration starts again from 0), made the current light, with its
 * name; -1 when there is none. */
QV_API int32_t Qvi_GetTopLightIndex(QvBasicString* name);
/* The next used entry after the current light, made current; -1 at the end. */
QV_API int32_t Qvi_GetNextLightIndex(QvBasicString* name);
/* A new light (off); its index, or -17 when no entry can be had. */
QV_API int32_t Qvi_CreateLight(void);
QV_API int32_t Qvi_SetLight(int32_t light, LightRecord* record, QvBasicString* name);
QV_API int32_t Qvi_GetLight(int32_t light, LightRecord* record, QvBasicString* name);
/* Switches the light off and deletes it; the default light 0 is refused (-2). */
QV_API int32_t Qvi_DelLight(int32_t light);
/* Drags the light by the mouse step from previous to point (world coordinates) in view 0 to 3
 * (-1801 otherwise, checked first). The drawing light is not updated. */
QV_API int32_t Qvi_MoveLight(int32_t view, int32_t light, const Vector3* point,
                             const Vector3* previous);
/* 1 when the light is on afterwards, 0 when no drawing slot could be had (not an error). */
QV_API int32_t Qvi_OnLight(int32_t light);
QV_API int32_t Qvi_OffLight(int32_t light);
QV_API int32_t Qvi_OffAllLights(void);
/* 1: the lights that are on light the perspective view; other: all lights off for drawing. */
QV_API int32_t Qvi_TurnLights(int32_t flag);
QV_API int32_t Qvi_GetLightSwitch(int32_t light); /* 1 on, 0 off */
QV_API int32_t Qvi_DrawCurrentLight(void);
/* -1 (none) allowed; -2 outside -1 to the table's size - 1. */
QV_API int32_t Qvi_SetCurrentLight(int32_t light);
QV_API int32_t Qvi_GetCurrentLight(void);
/* A camera looking from the light: field of view 60 degrees, bank 0. */
QV_API int32_t Qvi_GetLightView(int32_t light, Vector3* eye, Vector3* direction, float* fieldOfView,
                                float* bank, float* distance);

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
                                  float sizeV, int32_t switches, int32_t reverse, float rotation);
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

QV_API int32_t Qvi_SetPrimitiveTexture(int32_t model, int32_t shape, int32_t mesh, int32_t texture);
/* The mesh's own texture index, -1 for none. */
QV_API int32_t Qvi_GetPrimitiveTexture(int32_t model, int32_t shape, int32_t mesh);
QV_API int32_t Qvi_CalcPrimitiveTexture(int32_t model, int32_t shape, int32_t mesh);
QV_API int32_t Qvi_RemovePrimitiveTexture(int32_t model, int32_t shape, int32_t mesh);
QV_API int32_t Qvi_BackupPrimitiveTexture(int32_t model, int32_t shape, int32_t mesh);
QV_API int32_t Qvi_RestorePrimitiveTexture(int32_t model, int32_t shape, int32_t mesh,
                                           int32_t flag);

/* ---- 2100 selection ------------------------------------------------------------------- */

/* A pick ray (origin and direction in the start part's frame; the direction need not be a unit
 * vector) through the part tree. Every pick clears the selection list and fills it with every
 * hit, nearest first; the result is 0 with the nearest hit (part, model, shape, mesh, face,
 * corner and the distance from the origin), or -1 with the outputs untouched when nothing is
 * hit (no error). Flags other than 0 restrict the pick to models whose profile flags share a
 * bit with them. -2 for a start part that is not a part. */
QV_API int32_t Qvi_Select(int32_t parts, const Vector3* origin, const Vector3* direction,
                          int32_t flags, int32_t* outParts, int32_t* outModel, int32_t* outShape,
                          int32_t* outMesh, int32_t* outFace, int32_t* outCorner,
                          float* outDistance);
/* The current part's own model and, among its children, only the given part. */
QV_API int32_t Qvi_SelectWithin(int32_t parts, const Vector3* origin, const Vector3* direction,
                                int32_t flags, int32_t* outParts, int32_t* outModel,
                                int32_t* outShape, int32_t* outMesh, int32_t* outFace,
                                int32_t* outCorner, float* outDistance);
/* The current part's own model and every child but the given part. */
QV_API int32_t Qvi_SelectWithout(int32_t parts, const Vector3* origin, const Vector3* direction,
                                 int32_t flags, int32_t* outParts, int32_t* outModel,
                                 int32_t* outShape, int32_t* outMesh, int32_t* outFace,
                                 int32_t* outCorner, float* outDistance);
/* The current part's tree with shape `shape` of model `model` left out of its own model. */
QV_API int32_t Qvi_SelectWithoutShape(int32_t model, int32_t shape, const Vector3* origin,
                                      const Vector3* direction, int32_t flags, int32_t* outParts,
                                      int32_t* outModel, int32_t* outShape, int32_t* outMesh,
                                      int32_t* outFace, int32_t* outCorner, float* outDistance);
/* The number of hits in the selection list. */
QV_API int32_t Qvi_SelectNum(void);
/* The hit after (before) the one last handed out, wrapping around; -1 (reported) for an empty
 * list. The first call after a pick gives the second (the last) hit. */
QV_API int32_t Qvi_NextSelection(int32_t* outParts, int32_t* outModel, int32_t* outShape,
                                 int32_t* outMesh, int32_t* outFace, int32_t* outCorner,
                                 float* outDistance);
QV_API int32_t Qvi_PrevSelection(int32_t* outParts, int32_t* outModel, int32_t* outShape,
                                 int32_t* outMesh, int32_t* outFace, int32_t* outCorner,
                                 float* outDistance);
/* The sensor boxes of the current part: 0 with the nearest sensor's number, or -1 (also in the
 * output). The list holds every sensor hit, the sensor number in the part field. */
QV_API int32_t Qvi_SelectSensor(const Vector3* origin, const Vector3* direction, int32_t* sensor);
/* The handles set up last (kinds: 1 move, 2 rotate, 4 size, 0 all; the box always): 0 with the
 * handle's kind and number, or -1. Leaves the selection list alone. */
QV_API int32_t Qvi_SelectHandle(const Vector3* origin, const Vector3* direction, int32_t kinds,
                                int32_t* kind, int32_t* number);
/* The box of the handles in the object's own frame and its three axes in the scene. */
QV_API int32_t Qvi_GetHandleInfo(Vector3* min, Vector3* max, Vector3* axisX, Vector3* axisY,
                                 Vector3* axisZ);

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
QV_API int32_t Qvi_SaveColorFile(QvBasicString* fileName, int32_t offset, const ColorRecord* record,
                                 QvBasicString* name);
QV_API int32_t Qvi_LoadColorFile(QvBasicString* fileName, int32_t offset, ColorRecord* record,
                                 QvBasicString* name);

/* Reads the chosen kinds of a text DXF file's entities (faces: 3DFACE; polygons: closed 3D
 * polylines; meshes: polygon and polyface meshes), coordinates in file unit 0 mm, 1 cm, 2 m or
 * 3 inch, into polygon shapes of a new child part (with a new model) named after the file: one
 * shape per run of one kind and layer, named after the layer, a new one past 1000 triangles.
 * The child's index; -2 a bad parent; -2400 the file cannot be read or its ENTITIES section
 * ends early; -2401 no entity of the chosen kinds. Nothing is added on failure. */
QV_API int32_t Qvi_DXFRead(QvBasicString* fileName, int32_t faces, int32_t polygons, int32_t meshes,
                           int32_t fileUnit, int32_t parent);

/* Scene files: the caller's thumbnail (offset bytes), a 64-byte product header, the comment, the
 * format number (10, or 8 with flag 0x10), the flags word, the embedded image and sound lists
 * (flags 1 and 2; 4 and 8 pack them as LHA archives), then the body. A save of the root part
 * holds every light and view, of another part the default light and the current view. 0; -2 a
 * bad part (last error -2); -11, -12, -13, -14 (last error 0 afterwards). The file keeps what it
 * held before the save, and is replaced only when the save is complete. */
QV_API int32_t Qvi_SaveFile(int32_t parts, QvBasicString* fileName, QvBasicString* comment,
                            int32_t offset, int32_t flags);
/* Part -1 loads the whole scene into the root part (result 0); a part index receives the file's
 * top part as a new child, its lengths converted to the current unit (result the child). The
 * comment and (format 3 and later) the flags are given back; embedded files are written into the
 * first folder of search list 0. A negative code leaves the scene as it was (last error 0
 * afterwards, -2 a bad part, -2300 a format above 10). */
QV_API int32_t Qvi_LoadFile(int32_t parts, QvBasicString* fileName, QvBasicString* comment,
                            int32_t offset, int32_t* flags);
/* The format number (0 to 10) with the 64-character header text and the comment (left as it was
 * when the file has none); -2300 for another format number, -11, -12, -14. */
QV_API int32_t Qvi_GetFileComment(QvBasicString* fileName, int32_t offset, QvBasicString* header,
                                  QvBasicString* comment);
/* Copies the BMP thumbnail at the start of a scene file (as long as its size field says, or what
 * there is) into a file of its own; 0, or -11. */
QV_API int32_t Qvi_SaveThumbnail(QvBasicString* source, QvBasicString* target);

/* Lists of the files a part subtree uses, as text files with CR LF lines. The texture list: the
 * count, then "%6d  %s" with each used image's index and file name; the sound list: the count,
 * then "%6d  %s" with the position and path of each sound file of the used models' actions that
 * is switched on and found (once, case-free). 0; -2 a bad part; -11 a list cannot be written. */
QV_API int32_t Qvi_GetUsingFileList(int32_t parts, QvBasicString* textureList,
                                    QvBasicString* soundList);
/* The same with a texture list for VRML worlds: the count of used images, then for each used
 * texture whose image is not listed yet "\"file\" \"transparent 0 or 1\" \"copy name\""; with
 * convertNames 1 a name that is not plain ASCII is copied as "qztex_<image index>.bmp". */
QV_API int32_t Qvi_GetUsingFileListForVRML(int32_t parts, QvBasicString* textureList,
                                           QvBasicString* soundList, int32_t convertNames);
/* Every used image (sound) of the subtree is renamed to the folder text followed by its name's
 * last component; sounds that are not found stay as they are. 0, or -2. */
QV_API int32_t Qvi_ChangeTexturePath(int32_t parts, QvBasicString* folder);
QV_API int32_t Qvi_ChangeSoundPath(int32_t parts, QvBasicString* folder);

/* Script files (".qzs", text or binary) built into the scene. Qvi_LoadScript makes each SHAP
 * record a new child of the part (-1: the root); Qvi_LoadWizardScript fills the part itself,
 * after setting the house values and the grid interval to -1.0; Qvi_LoadPluginScript fills the
 * given shape. 0; -2 a bad part, -11 not opened, -14 not positioned, -12 the
 * script cannot be read (what its failed SHAP record had built is removed again). */
QV_API int32_t Qvi_LoadScript(int32_t parts, QvBasicString* fileName, int32_t offset);
QV_API int32_t Qvi_LoadWizardScript(int32_t parts, QvBasicString* fileName, int32_t offset);
QV_API int32_t Qvi_LoadPluginScript(int32_t parts, int32_t model, int32_t shape,
                                    QvBasicString* fileName, int32_t offset);

QV_API int32_t Qvi_GetBmpHeader(FILE* file, int16_t* width, int16_t* height, int16_t* bitCount,
                                int32_t* paletteSize, int32_t* compression);
QV_API int32_t Qvi_GetBmpData(FILE* file, int16_t* width, int16_t* height, uint8_t* pixels);

/* ---- VRML worlds ---- */

/* Writes part `parts` (0 the whole scene) with its subtree as a VRML 2.0 world: the environment,
 * viewpoints, the part tree, then the behaviour scripts and routes, as the VRML option word
 * says. flags 0x800, 0x1000 and 0x2000 give the texture, sound and script (inline) folder of
 * this save; each folder is kept until the next save. imageFormat selects the extension of
 * texture urls (0 ".jpg", 1 ".bmp", 2 ".gif", 3 ".png"; others keep the last). The file is
 * written under a temporary name and renamed when complete. 0; -2 a bad part; -11 the file
 * cannot be created; -13 it cannot be written. */
QV_API int32_t Qvi_SaveVRMLFile(int32_t parts, QvBasicString* fileName, int32_t flags,
                                QvBasicString* textureFolder, QvBasicString* soundFolder,
                                QvBasicString* scriptFolder, int32_t imageFormat);
/* 1 turns the indentation of VRML lines on, any other value off; 0. */
QV_API int32_t Qvi_SetIndentMode(int32_t mode);

/* ---- Render files, X files and BMP exports ---- */

/* Writes the render file of a part and its subtree (0: the whole scene, every view and every
 * light that is on; another part: the current view as "現在の視点" and light 0) for pictures of
 * width x height pixels. A name ending in ".qzb" (any case) gives the binary form with the
 * pictures packed inside; any other the text form, whose pictures are copied into the folder
 * named after the file without its extension. The file is written under a temporary name and
 * replaces an existing one only when complete. 0; -2 a bad part; -11 the file cannot be created
 * (or, text form, its name has no extension); -13 a picture folder cannot be made, a picture
 * cannot be packed or a write failed (no file is left then). The current folder stays. */
QV_API int32_t Qvi_RaytraceFileOut(int32_t parts, QvBasicString* fileName, int32_t width,
                                   int32_t height);
/* 1 while a render front-end runs (holds its mark "TolvaneRender"), else 0. */
QV_API int32_t Qvi_IsRenderRunning(void);
/* Writes the part and its subtree (0: the whole scene) as a DirectX X file in text form, the
 * texture pictures copied into the folder named after the file without its extension. 0; -2 a
 * bad part; -11 the file cannot be created or its name has no extension; -13 the picture folder
 * cannot be made or a write failed (no file is left then). */
QV_API int32_t Qvi_XFileOut(int32_t parts, QvBasicString* fileName);
/* The size fields of a BMP file: width, height, bits per pixel and the file size field (width,
 * height and file size 0 on failure). 0; -11 the file cannot be opened; -19 not "BM"; -12 or -14
 * when it is shorter than its headers. */
QV_API int32_t Qvi_GetBmpSize(QvBasicString* fileName, int32_t* width, int32_t* height,
                              int32_t* bitCount, int32_t* fileSize);
/* A copy of an uncompressed 8- or 24-bit BMP reduced by n: (width + n - 1) / n by (height + n -
 * 1) / n pixels, 8-bit rows point-sampled, 24-bit pixels the mean of their n x n block. 0; -3
 * n = 0; -11 a file cannot be opened; -12 the source is no bitmap or shorter than it says;
 * -2201 compressed or another depth; -2203 a side not positive or above 32767; -13 the copy
 * cannot be written (an existing destination then stays as it was). */
QV_API int32_t Qvi_ThinningBMP(QvBasicString* source, QvBasicString* destination, uint16_t n);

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
QV_API int32_t Qvi_ConvertGIFFormat(QvBasicString* source, QvBasicString* destination, int32_t mode,
                                    int32_t blackKey);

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

/* A model's key-frame action. Every routine that takes a model gives -2 for a bad model index
 * and -2600 for a model without an action. Keys are numbered from 0 as unsigned 16-bit numbers;
 * sound slots are 0 start, 1 arrival, 2 start back, 3 stop. */
QV_API int32_t Qvi_SetActionNum(int32_t model, int32_t count);
QV_API int32_t Qvi_GetActionNum(int32_t model);
/* A key beyond the last (or -1) sets the last key. */
QV_API int32_t Qvi_SetActionOffset(int32_t model, int32_t key, float* time, Vector3* location,
                                   Vector3* rotation, Vector3* size);
/* A key beyond the last gives the last key; 0 either way. */
QV_API int32_t Qvi_GetActionOffset(int32_t model, int32_t key, float* time, Vector3* location,
                                   Vector3* rotation, Vector3* size);
QV_API int32_t Qvi_SetActionType(int32_t model, int32_t type, int32_t repeat);
QV_API int32_t Qvi_GetActionType(int32_t model, int32_t* type, int16_t* repeat);
QV_API int32_t Qvi_SetSoundSwitch(int32_t model, int32_t flag);
QV_API int32_t Qvi_GetSoundSwitch(int32_t model);
/* The slot's switch and wave file (an empty string: none); a file not found on the search paths
 * switches the slot off. -2 for a slot outside 0-3. */
QV_API int32_t Qvi_SetSound(int32_t model, int32_t slot, int32_t on, QvBasicString* file);
QV_API int32_t Qvi_SetSoundForC(int32_t model, int32_t slot, int32_t on, const char* file);
QV_API int32_t Qvi_GetSound(int32_t model, int32_t slot, int32_t* on, QvBasicString* file);
/* Plays a wave file: flag 0 returns at once, any other flag when the sound has ended. 0 when it
 * plays, 1 when it cannot; the last error is 0 either way. */
QV_API int32_t Qvi_PlaySound(QvBasicString* file, int32_t flag);
/* The clock: system time in seconds. */
QV_API int32_t Qvi_GetCurrentTime(double* time);
/* The display time, at which running actions are drawn, becomes the clock. */
QV_API int32_t Qvi_SetCurrentTime(void);
QV_API int32_t Qvi_GetDisplayTime(double* time);
QV_API int32_t Qvi_SetDisplayTime(double* time);
/* The action's placement at a time in seconds from its start, ignoring type and repeat. */
QV_API int32_t Qvi_GetActionOffsetByTime(int32_t model, double time, Vector3* location,
                                         Vector3* rotation, Vector3* size);

/* ---- 2700 joystick -------------------------------------------------------------------- */

/* Only the first joystick is read. Axes read 0 to 65535 with the rest position about 32768;
 * -2700 means that no joystick answers. */
typedef struct JoyAxisValues {
    uint32_t x, y, z;
} JoyAxisValues;
typedef struct JoyAxisPosition {
    int32_t x, y, z;
} JoyAxisPosition;

/* The number of joysticks that answer, counted from the first up to the first that does not. */
QV_API int32_t Qvi_GetJoystickNum(void);
/* The axis ranges and the number of buttons of the first joystick. */
QV_API int32_t Qvi_GetJoystickCaps(JoyAxisValues* minimum, JoyAxisValues* maximum,
                                   int16_t* buttons);
/* The raw axis values and the button bits (bit n: button n held). */
QV_API int32_t Qvi_GetJoystickVal(JoyAxisPosition* position, int32_t* buttons);
/* Keeps the calibration: a dead zone is the half width of the band about the centre that reads
 * 0; throttle not 0 reads the z axis as a throttle. */
QV_API int32_t Qvi_SetJoyCalibrate(const JoyAxisValues* minimum, const JoyAxisValues* maximum,
                                   const JoyAxisPosition* centre, const JoyAxisValues* deadZone,
                                   int32_t throttle);
QV_API int32_t Qvi_GetJoyCalibrate(JoyAxisValues* minimum, JoyAxisValues* maximum,
                                   JoyAxisPosition* centre, JoyAxisValues* deadZone,
                                   int32_t* throttle);
/* The calibration from the device: its ranges, its present position as the centre, dead zones
 * of 1024 and no throttle; 0 also without a joystick. */
QV_API int32_t Qvi_ResetJoyCalibrate(void);
/* The calibrated position: x and y in -1 to 1 (0 within the dead zone), the throttle 1 at the
 * low end of z to 0 at the high end (0.5 without a throttle), and the button bits. */
QV_API int32_t Qvi_GetJoystickPos(float* x, float* y, float* throttle, int32_t* buttons);

/* ---- 2800 registry -------------------------------------------------------------------- */

/* Settings under "SoftWare\<company>\<product>" of the product row, below the default root
 * (0 the machine root, read only; 1 the user root). Key handles and registry results (0 success)
 * pass through unchanged; no routine reports an engine error. */
QV_API int32_t Qvi_RegSetProductCode(int32_t code);     /* 0, or 1 for an unknown code (row 0) */
QV_API int32_t Qvi_RegSetDefaultRoot(int32_t root);     /* clamped to 0 or 1; 0 */
QV_API int32_t Qvi_RegOpenKey(QvBasicString* keyName);  /* created or opened; 0 on failure */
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
/* A REG_BINARY value: length gives the buffer's size and returns the bytes read. 0, a registry
 * code, or 1 for a value of another type or one larger than the buffer (length then gives its
 * size and nothing is copied). */
QV_API int32_t Qvi_RegGetValueBinary(int32_t key, QvBasicString* name, void* buffer,
                                     int32_t* length);
/* Writes length bytes as a REG_BINARY value; 0, a registry code, or 1 for a negative length. */
QV_API int32_t Qvi_RegSetValueBinary(int32_t key, QvBasicString* name, const void* bytes,
                                     int32_t length);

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
QV_API int32_t Qvi_RelocateBySize(const Vector3* location, const Vector3* size, const Vector3* axis,
                                  const Vector3* low, const Vector3* high, int32_t side,
                                  const Vector3* target, float step, Vector3* outLocation,
                                  Vector3* outSize);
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

/* Anchors (a link around the geometry) and inlines (a reference to another VRML file) of a model
 * or a shape. Through a parts they belong to the parts' model, shared by every parts showing it.
 * -2 for a bad parts or model (and, when setting, for a parts without a model), -3 for a bad
 * shape. Descriptions keep at most 30 bytes, urls 255. */
QV_API int32_t Qvi_GetURLFromFile(QvBasicString* path, QvBasicString* url);
QV_API int32_t Qvi_GetFileFromURL(QvBasicString* url, QvBasicString* path);
QV_API int32_t Qvi_SetPartsAnchor(int32_t parts, QvBasicString* description, QvBasicString* url);
/* -1 (last error 0, strings untouched) when there is no anchor. */
QV_API int32_t Qvi_GetPartsAnchor(int32_t parts, QvBasicString* description, QvBasicString* url);
QV_API int32_t Qvi_SetShapeAnchor(int32_t model, int32_t shape, QvBasicString* description,
                                  QvBasicString* url);
QV_API int32_t Qvi_GetShapeAnchor(int32_t model, int32_t shape, QvBasicString* description,
                                  QvBasicString* url);
/* Flag 1: the geometry is written into the file the url names; 0: the url names an existing
 * world referenced in its place. */
QV_API int32_t Qvi_SetPartsInline(int32_t parts, QvBasicString* url, int32_t flag);
/* -1 with the flag 0 (last error 0) when there is no inline. */
QV_API int32_t Qvi_GetPartsInline(int32_t parts, QvBasicString* url, int32_t* flag);
QV_API int32_t Qvi_SetShapeInline(int32_t model, int32_t shape, QvBasicString* url, int32_t flag);
QV_API int32_t Qvi_GetShapeInline(int32_t model, int32_t shape, QvBasicString* url, int32_t* flag);
QV_API int32_t Qvi_DeletePartsAnchor(int32_t parts);
QV_API int32_t Qvi_DeletePartsInline(int32_t parts);
QV_API int32_t Qvi_DeleteShapeAnchor(int32_t model, int32_t shape);
QV_API int32_t Qvi_DeleteShapeInline(int32_t model, int32_t shape);
/* Only with a flag that is not 0: the VRML option word (initially 0xBBEE; bit 0x200 turns the
 * indentation on); 0. These and the LOD and url routines leave the last error as it was. */
QV_API int32_t Qvi_SetVRMLOption(int32_t flag, int32_t word);
QV_API int32_t Qvi_GetVRMLOption(int32_t flag, int32_t* word);
/* Three values kept for the modeller (initially 0 and the bit patterns of 50.0f and 100.0f). */
QV_API int32_t Qvi_SetLODInfo(int32_t a, int32_t b, int32_t c);
QV_API int32_t Qvi_GetLODInfo(int32_t* a, int32_t* b, int32_t* c);
/* Always 0. */
QV_API int32_t Qvi_CheckExistURL(QvBasicString* url);

/* ---- Folder dialog -------------------------------------------------------------------- */

/* Shows the folder dialog of the outside dialog library (libossory.so), starting at the folder
 * `first`; the routine's result: 1 when a folder was chosen (folder then holds it), else folder
 * is left as it was (0 also when no dialog can be shown). */
QV_API int32_t Qvi_SelectFolderDialog(QvBasicString* first, int32_t second, QvBasicString* folder);

#ifdef __cplusplus
}
#endif

#endif /* VENDRA_H */
