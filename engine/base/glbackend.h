// The OpenGL back end: the only code of the engine that calls OpenGL 1.1 and GLU. It keeps one
// context per drawing area (view 0 front, 1 side, 2 top, 3 perspective), sets up a view's
// camera and projection for a frame, owns the material display lists, uploads and binds
// textures, sets lights and fog, draws the background image, and offers the matrix and
// vertex-array routines through which parts, shapes, meshes, outlines, handles, lights and
// sensors draw themselves.
//
// Every routine acts on the view of the drawing state's current-view index
// (drawState().currentView). Routines marked "current context" first make that view's context
// current; those marked "view 3 context" make the perspective view's context current whatever
// the index is; the others draw into whatever context is current. Making a context current is
// skipped when it already is (platform/gl/surface.h), so the marks cost nothing in a frame.
//
// A view's context is that of the drawing surface whose handle the program gave Qvi_InitDraw
// (qvRegisterSurface or qvCreateHeadlessSurface): the surface owns it, the back end binds it.
#pragma once

#include <cstdint>
#include <vector>

class Qvc_BmpImage;
class Qvc_Offset;

// ---- Contexts and frames ------------------------------------------------------------------

// Binds the surface to the current view and sets up its context: vertex array on, dithering
// off; for view 3 also counter-clockwise front faces, normal rescaling, repeat and nearest
// texture parameters, alpha test off, normal array on, alpha blending, lighting on and the
// default material (list 15). A handle that names no surface binds nothing.
void createContext(int32_t window);
// Unbinds every view's context (releasing it when current); the window handles stay.
void deleteContexts();
// The surface bound to a view (kept after deleteContexts), or 0.
int32_t viewWindow(int32_t view);
// A number that names the set-up of the view's context: a state kept for one context is still
// that context's while the number stays (0: no context set up).
uint32_t viewContextStamp(int32_t view);
// glDrawRangeElements of the current context when the view bound to it has it (OpenGL 1.2,
// looked up when the context is set up), else null.
using DrawRangeElements = void (*)(unsigned mode, unsigned start, unsigned end, int count,
                                   unsigned type, const void* indices);
DrawRangeElements currentDrawRange();
// Makes the current view's (or view 3's) context current; false when the view has none or the
// surface refuses.
bool makeViewCurrent();
bool makeView3Current();

// Current context: clears the colour buffer, for view 3 also the depth buffer.
void clearView(int32_t view);
// Current context: glFlush, then swaps the current view's buffers.
void swapView();
// Sets the clear colour (bits 0-7 red, 8-15 green, 16-23 blue, 24-31 alpha) only when it
// differs from the colour cached for the current view.
void setClearColor(uint32_t colour);
// Current context: keeps the back-end camera (eye with a fourth value, direction, up).
void setCamera(const float eye[4], const float direction[3], const float up[3]);
// Viewport (lower edge 2 pixels below the window's) and the view's look-at.
void setViewport(float right, float left, float top, float bottom);
// glFrustum for view 3 (kept as the perspective frustum record), glOrtho for views 0 to 2.
void setProjection(float p1, float p2, float p3, float p4, float nearDistance, float farDistance);
// View 3 only: 1 turns lighting and the normal array on, anything else lighting, the normal and
// the texture-coordinate arrays off.
void setLighting(int32_t on);
// Current context: 1 depth test on (less or equal), anything else depth writing and test off.
void setDepthTest(int32_t on);

// ---- Matrices (radians at this level) -----------------------------------------------------

void pushMatrix();
void popMatrix();
void translateMatrix(float x, float y, float z);
void scaleMatrix(float x, float y, float z);
// glRotatef about (-x, y, -z): the x and z components of the axis are mirrored.
void rotateMatrix(float angle, float x, float y, float z);
// Translate, turn about z, y and x (degrees), scale: p + Rz·Ry·Rx·(s ∘ q).
void applyOffset(const Qvc_Offset& placement);
void applyTransform(float x, float y, float z, float angleX, float angleY, float angleZ,
                    float scaleX, float scaleY, float scaleZ);

// ---- Drawing (three floats a point; counts are taken as unsigned 16-bit) -------------------

// Faces of the face list (per face an index count n and n vertex indexes), drawn as GL draws
// each face as one GL_POLYGON, but in one call: from client arrays; texture coordinates and
// vertex colours (four floats a vertex) may be null. The vertex count bounds the indexes.
void drawIndexedPolygons(uint16_t faceCount, const uint16_t* faceList, uint16_t vertexCount,
                         const float* vertices, const float* normals, const float* texCoords,
                         const float* colours);
// Appends the faces of the face list as GL_TRIANGLES indexes: each face of three or more
// corners, all below the vertex count, as the fan GL cuts a polygon into, every triangle ending
// on the face's first corner (the provoking corner of a flat-shaded polygon). Faces with fewer
// corners or a corner outside the vertices are left out, as drawIndexedPolygons leaves them.
// False when memory runs out (the list then holds part of the faces).
bool appendFaceTriangles(uint16_t faceCount, const uint16_t* faceList, uint16_t vertexCount,
                         std::vector<uint16_t>& triangles);
// A triangle list (appendFaceTriangles) in one GL_TRIANGLES call from client arrays, as
// drawIndexedPolygons takes them; the vertex count is the one the list was made for.
void drawIndexedTriangles(uint32_t indexCount, const uint16_t* triangles, uint16_t vertexCount,
                          const float* vertices, const float* normals, const float* texCoords,
                          const float* colours);
// The points as one GL_POLYGON.
void drawPolygon(uint16_t pointCount, const float* vertices, const float* normals,
                 const float* texCoords, const float* colours);
void drawLines(uint16_t pointCount, const float* points);     // GL_LINES over pairs
void drawLineStrip(uint16_t pointCount, const float* points); // GL_LINE_STRIP
// Consecutive strips of the points (the lengths in order; a strip reaching past the points is
// cut there) in one call, with the pixels of one GL_LINE_STRIP per strip.
void drawLineStrips(uint16_t stripCount, const uint16_t* stripLengths, uint32_t pointCount,
                    const float* points);
// Current context: the current colour from a Windows colour value (alpha not used).
void setColor(uint32_t colour);
// Current context: the background picture behind the perspective view's scene.
void drawBackImage(int32_t width, int32_t height, int32_t rowBytes, int32_t skipPixels,
                   int32_t skipRows, const uint8_t* pixels);

// ---- Materials, textures, lights and fog --------------------------------------------------

// The material slots a colour can be lent for drawing.
constexpr int32_t kMaterialSlots = 14;

// The values of a colour that a material is made of.
struct GlMaterial {
    float ambient[3];
    float object[3];
    float specular[3];
    float emission[3];
    float opacity;
    float highlight;
};
// Material slot 0 to 13 from a colour, compiled into list slot + 1 in view 3's context (the
// current-view index becomes 3).
void makeGlMaterialList(int32_t slot, const GlMaterial& colour);
void selectMaterial(int32_t slot, int32_t oneSided);
// Called by a mesh before and after it draws textured faces.
void switchTextureMaterial();
// Whether switchTextureMaterial would change the material with the texture bound now (a
// transparent or mixed texture outside the default material mode).
bool textureMaterialSwitches();
void setDefaultMaterialMode(int32_t on);
int32_t getDefaultMaterialMode();
// A new image with an OpenGL texture (view 3's context), or null when the file cannot be read.
Qvc_BmpImage* loadTextureImage(const char* path);
// Deletes the image's texture and the image; nothing for null.
void deleteTextureImage(Qvc_BmpImage* image);
// View 3's context: binds the image with the texture switches, or unbinds for on != 1.
void bindTextureImage(int32_t on, Qvc_BmpImage* image, int32_t bit0, int32_t bit1, int32_t bit2);
// The values of a light that a GL light is set from.
struct GlLight {
    float colour[3];
    float ambient[3];
    float attenuation[3]; // constant, linear, quadratic
    float location[3];
    float direction[3]; // unit vector the light shines along
    float spotExponent;
    float spotAngle; // cut-off half-angle, degrees
    int32_t kind;    // 0 sun, 1 local, 2 spot
};
// View 3 and drawing slots 0 to 7 (GL lights) only.
void setGlLight(int32_t slot, const GlLight& light);
void enableLight(int32_t slot);
void disableLight(int32_t slot);
// View 3's context: the fog colour (alpha 1.0).
void setFogColor(uint32_t colour);
// The perspective view's far clip distance and the first fog parameter, by which an exponential
// fog's density is scaled; the model installs the lookup (without it the density is unscaled).
struct GlFogDepth {
    float farClip = 0.0f;
    float p1 = 1.0f;
};
using GlFogDepthLookup = GlFogDepth (*)();
void setFogDepthLookup(GlFogDepthLookup lookup);
// View 3's context: fog mode 0 off, 1 linear, 2 exponential, 3 squared exponential.
void setFog(int32_t mode, float density, float nearDistance, float farDistance);

// Texture names whose pictures are gone, waiting to be deleted in the context of their surface.
void retireTextureName(int32_t surface, uint32_t name);
// The names retired in the surface's context, taken off the list; names of surfaces that no
// longer exist are dropped (their contexts went with them).
std::vector<uint32_t> takeRetiredTextureNames(int32_t surface);

// ---- Hooks of the draw pass ---------------------------------------------------------------
// Points where another back end could act; this one does nothing there.

void beginDraw();
void beginPerspectiveDraw();
void setWindowSizeHook(float width, float height);
void setBackImageZoom(float zoomX, float zoomY);
// 2 for the perspective view, 1 for an orthographic one, after its context was created.
void initDrawHook(int32_t kind);
