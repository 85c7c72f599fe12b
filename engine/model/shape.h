// Shapes: one coloured, optionally textured primitive inside a model. A shape owns its primitive
// (a shape definition, geometry/shapedef.h), the meshes and outlines built from it, its texture
// record with the matrix and box the coordinates were computed under, and optionally a VRML
// anchor and inline. Shapes live by value in their model's shape array (model.h).
//
// Meshes are kept in one of two frames. Placed meshes carry the primitive's placement in their
// vertices and are drawn as they are; meshes in the unit frame are built under no placement and
// drawn under it as a matrix. The shape being edited is kept in the unit frame, so that moving,
// turning and sizing it only changes the matrix. Both builds are scaled by the unit factor.
#pragma once

#include "geometry/base.h"
#include "geometry/shapedef.h"

#include "vendra.h"

#include <cstdint>

class Qvc_Anchor;
class Qvc_FileStream;
class Qvc_Inline;
class Qvc_Mesh;
class Qvc_PointList;
class Qvc_RenderBinaryStream;
class Qvc_RenderTextStream;
class Qvc_VrmlStream;
class Qvc_XFileStream;
struct Qvc_SegmentList;

// The VRML option word's texture bit, and the word of a new engine.
constexpr int32_t kVrmlOptionTexture = 0x20;
constexpr int32_t kVrmlDefaultOptions = 0xBBEE;

// Frames of meshes and outlines.
enum ShapeFrame : int32_t { kFrameNone = 0, kFrameUnit = 1, kFramePlaced = 3 };
// What buildMesh builds.
enum ShapeBuildParts : int32_t { kBuildMeshes = 1, kBuildOutlines = 2, kBuildBoth = 3 };
// Placed box states.
enum PlacedBoxState : int32_t { kBoxStale = 0, kBoxDerived = 2, kBoxExact = 3 };
// Texture modes: how the coordinates were made.
enum ShapeTextureMode : int32_t {
    kTextureOverShape = 0, // calcTexture
    kTextureOverParts = 1, // calcPartsTexture
    kTextureStored = 2,    // read back per mesh from a file
};

// One hit of a shape's ray test.
struct MeshHit {
    int32_t mesh = -1;
    int32_t face = -1;
    int32_t corner = -1;
};

class Qvc_Shape : public Qvc_Base {
public:
    // No primitive yet; colour the current colour of the colour table, texture -1, handle word
    // 0x777.
    Qvc_Shape();
    // Deletes the primitive, the meshes (with their texture records) and outlines, frees the
    // texture records, the texture matrix, the anchor and the inline.
    ~Qvc_Shape() override;
    Qvc_Shape(const Qvc_Shape&) = delete;
    Qvc_Shape& operator=(const Qvc_Shape&) = delete;

    // Selected flag 0, texture -1, the current colour, a new primitive of the code with its
    // default name and no meshes or outlines. 0, or -16 (reported) when memory runs out, or
    // -1401 (not reported) when the engine carries no primitive of that code; the shape has no
    // primitive then.
    int32_t createPrimitive(int32_t type);
    // At most 31 bytes; null gives "形状".
    void setName(const char* text);

    // Takes over everything the other holds, which is left as a new empty shape.
    void moveFrom(Qvc_Shape& other);
    // Deep copy with the selected flag 0; what this shape held is released first. 0, or -16
    // (reported) when memory runs out: the shape keeps what was copied so far.
    int32_t copyFrom(const Qvc_Shape& other);
    // A new shape copied from this one; null with -16 reported when memory runs out.
    Qvc_Shape* clone() const;
    // Back to a new empty shape (no primitive), releasing everything held.
    void clear();

    // Selected flag 1, then meshes and outlines rebuilt in the unit frame.
    void select();
    // parts: bit 0 meshes, bit 1 outlines; frame 1 unit or 3 placed; with dropTextures 1 a placed
    // build gives up the meshes' own textures.
    void buildMesh(int32_t parts, int32_t frame, int32_t dropTextures);
    // The build after the placement was set. A selected shape is left in the unit frame with its
    // handles (in drag mode 0 first built placed with new texture coordinates when it has a
    // texture of its own or on a mesh and a parameter, the texture or a wall's placement
    // changed); any other is built placed, its texture coordinates remade only on such a
    // change, so that moving a textured shape keeps its mapping. Both change marks end at 0.
    void place();
    // Corner 0 and 1 the placed box (minimum, maximum), 2 and 3 the unit-frame box. With cheap 0
    // the placed box is made exact by a placed build; with cheap 1 it may be derived from the
    // unit-frame box. A selected shape is left in the unit frame.
    Vector3 getBoundary(int32_t corner, int32_t cheap);
    // The nearest mesh face the ray hits (the ray in the model's frame): 1 with the hit and the
    // distance along the ray, else 0 (outputs untouched).
    int32_t hitTest(const Vector3& origin, const Vector3& direction, int32_t parts, int32_t model,
                    int32_t shapeNumber, MeshHit& hit, float& distance);
    // Into the current view of the OpenGL back end: shaded meshes in the perspective view with
    // shading on, outlines otherwise.
    void draw(int32_t defaultMaterial);
    // The editing handles from the unit-frame box and the placement.
    void setHandles() const;

    // ---- Textures -------------------------------------------------------------------------

    // With keep 0 a different former texture is freed with every mesh's coordinates and the
    // texture matrix; then the index is stored.
    void setTexture(int32_t texture, int32_t keep);
    void freeTexCoords();
    // Coordinates over the shape's own placed box (mode 0); nothing without a texture.
    void calcTexture();
    // Coordinates over the box of a parts under its matrix (16 floats, row-vector order) (mode
    // 1); nothing without a texture.
    void calcPartsTexture(int32_t parts, const float* matrix);
    void backupTexture();
    // 1 gives the backup back, 0 discards it; the meshes do likewise.
    void restoreTexture(int32_t flag);
    int32_t hasTransparentTexture() const;
    int32_t getTexturedPrimitiveNum() const;

    // 16 with an anchor, plus 8 with an inline.
    int32_t getLinkFlags() const;
    // A new empty anchor or inline in place of any former one; null with -16 reported (the former
    // one kept) when memory runs out.
    Qvc_Anchor* newAnchor();
    Qvc_Inline* newInline();
    void deleteAnchor();
    void deleteInline();

    // ---- Output ---------------------------------------------------------------------------

    // The meshes and the world matrix (16 floats, translation in elements 12 to 14; null for
    // the identity) lent to the primitive around its writer.
    void raytraceFileOut(Qvc_RenderTextStream& stream, const float* worldMatrix,
                         int32_t translucent);
    void binaryFileOut(Qvc_RenderBinaryStream& stream, const float* worldMatrix,
                       int32_t translucent);
    void xFileOut(Qvc_XFileStream& stream, const float* worldMatrix);
    void collectTextures();
    void collectSegments(Qvc_SegmentList& list, const float* matrix) const;
    // (shapevrml.cpp) A Transform around a VRML primitive node when the primitive can be
    // written so and no texture is involved, else one face set per mesh; the anchor around it,
    // an active inline in its place or taking it into the inline's file. The option word
    // decides the textures.
    void vrmlFileOut(Qvc_VrmlStream& stream, int32_t vrmlOptions = kVrmlDefaultOptions);
    // The Sphere, Box, or (kind 2) Cylinder and (kind 3) Cone node with the appearance.
    void vrmlPrimitiveOut(Qvc_VrmlStream& stream, int32_t type, int32_t kind);
    // One Transform, Shape and IndexedFaceSet per mesh, with the vertices as they stand.
    void vrmlFaceSetOut(Qvc_VrmlStream& stream, int32_t type, int32_t kind, int32_t found,
                        int32_t vrmlOptions);
    // The texture node of one mesh (its own texture, else the shape's), only with the texture
    // option and a texture found.
    void vrmlTextureOut(Qvc_VrmlStream& stream, int32_t mesh, int32_t found, int32_t vrmlOptions);

    // The framed record (format 10) and the plain one (format 8); 0 or the first negative code
    // of a write (reported by the stream).
    int32_t saveFile(Qvc_FileStream& stream) const;
    int32_t saveFilePlain(Qvc_FileStream& stream) const;
    // Reads one shape record into a new shape appended to model m; the shape, or null with the
    // error reported (-12 for a damaged record, -16 for memory) and the model as it was before.
    static Qvc_Shape* loadFile(Qvc_FileStream& stream, int32_t model);

    // ---- Fields ---------------------------------------------------------------------------

    int32_t selected = 0;
    int32_t backupTextureIndex = -1;
    char name[32] = {};
    int32_t colour = 0;
    int32_t texture = -1;
    float* textureMatrix = nullptr; // owned, 16 floats
    Vector3 textureBoxMin{0.0f, 0.0f, 0.0f};
    Vector3 textureBoxMax{0.0f, 0.0f, 0.0f};
    int32_t textureMode = kTextureOverShape;
    Qvc_ShapeDef* primitive = nullptr; // owned
    uint16_t meshCount = 0;
    uint16_t outlineCount = 0;
    Qvc_Mesh** meshes = nullptr;        // owned, with each mesh
    Qvc_PointList** outlines = nullptr; // owned, with each outline
    int32_t meshFrame = kFrameNone;
    int32_t outlineFrame = kFrameNone;
    int32_t placedBoxState = kBoxStale;
    Vector3 placedMin{0.0f, 0.0f, 0.0f};
    Vector3 placedMax{0.0f, 0.0f, 0.0f};
    Vector3 unitMin{0.0f, 0.0f, 0.0f};
    Vector3 unitMax{0.0f, 0.0f, 0.0f};
    int32_t changed = 0;
    int32_t wallChanged = 0;
    Qvc_Anchor* anchor = nullptr;     // owned
    Qvc_Inline* inlineLink = nullptr; // owned
    uint32_t handleControl = 0x777;

private:
    void freeMeshes(bool keepTextures);
    void freeOutlines();
    float unitFactor() const { return primitive ? primitive->unitFactor : 1.0f; }
};

// The default shape name of a type code (CP932), or "" for a code outside 0-11.
const char* defaultShapeName(int32_t type);
