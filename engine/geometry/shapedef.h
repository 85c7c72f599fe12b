// The shape definition: what every primitive of a shape shares. A primitive describes its
// geometry in its own unit space by a few parameters and turns them into polygon meshes (for
// drawing, picking and output) and outlines (for the wire-frame views) under a placement that
// sizes, turns and moves that space inside its shape.
//
// The base holds the placement, the one-sided flag and the unit factor (the primitive's state),
// the three values the owning shape lends around a single operation (its mesh list, a world
// matrix, the transparent-texture flag), the versioned save and load of the shared record, and
// the writers that put a list of meshes into the text and binary render files and the X file.
#pragma once

#include "base/mathutil.h"
#include "base/placement.h"
#include "geometry/base.h"
#include "vendra.h"

#include <cstdint>

class Qvc_FileStream;
class Qvc_Mesh;
class Qvc_PointList;
class Qvc_Polygon;
class Qvc_RenderBinaryStream;
class Qvc_RenderTextStream;
class Qvc_VrmlStream;
class Qvc_XFileStream;

// Shape type codes: getType returns them and Qvi_CreateShape accepts them and no other. The
// values are the interface's (vendra.h), which scene files store.
enum ShapeType : int32_t {
    kShapePolygon = SHAPE_POLYGON,     // Qvc_Polygon, a polyhedron of triangles
    kShapeSphere = SHAPE_SPHERE,       // Qvc_Sphere
    kShapeCube = SHAPE_CUBE,           // Qvc_Cube
    kShapeCylinder = SHAPE_CYLINDER,   // Qvc_Cylinder, cylinder and cone
    kShapePole = SHAPE_POLE,           // Qvc_Pole, prism and pyramid
    kShapeRing = SHAPE_RING,           // Qvc_Ring, torus
    kShapeRevolve = SHAPE_REVOLVE,     // Qvc_Revolve, solid of revolution
    kShapePull = SHAPE_PULL,           // Qvc_Pull, extrusion
    kShapeSweep = SHAPE_SWEEP,         // Qvc_Sweep
    kShapeWall = SHAPE_WALL,           // Qvc_Wall
    kShapeRoof = SHAPE_ROOF,           // Qvc_Roof
    kShapePolygonEx = SHAPE_POLYGON_EX // Qvc_PolygonEx, plug-in polygon
};
constexpr int32_t kShapeTypeCount = kShapePolygonEx + 1;
// The codes are stored in scene files: they never move.
static_assert(kShapePolygon == 0 && kShapeSphere == 1 && kShapeCube == 2 && kShapeCylinder == 3 &&
              kShapePole == 4 && kShapeRing == 5 && kShapeRevolve == 6 && kShapePull == 7 &&
              kShapeSweep == 8 && kShapeWall == 9 && kShapeRoof == 10 && kShapePolygonEx == 11);

class Qvc_ShapeDef : public Qvc_Base {
public:
    // Location 0, rotation 0, size the drawing state's base size on every axis (its grid
    // interval when the base size is not positive); one-sided 0, unit factor 1.
    Qvc_ShapeDef();

    // ---- Virtual operations, in slot order (primitives keep it) ---------------------------

    ~Qvc_ShapeDef() override;
    virtual int32_t getType() const = 0;
    // Placement, one-sided flag and unit factor; returns the copied one-sided flag. Each
    // primitive copies its own parameters in a non-virtual operation of its own.
    virtual int32_t copyFrom(const Qvc_ShapeDef& other);
    // A new primitive of the same class and parameters, owned by the caller; null with -16
    // recorded when memory runs out.
    virtual Qvc_ShapeDef* clone() const = 0;
    // A new empty polygon owned by the caller (null with -16 when memory runs out); the two
    // polygon kinds return null, being polygons already.
    virtual Qvc_Polygon* newPolygon() const = 0;
    // Builds the meshes under the placement. The caller owns the array (new[]) and each mesh,
    // and deletes each mesh through its virtual destructor, then the array (delete[]). Sets
    // the one-sided flag. On out of memory the primitive records -16; its own rules say what
    // it hands back then.
    virtual void buildMeshes(uint16_t& count, Qvc_Mesh**& meshes, Qvc_Offset placement) = 0;
    // The outlines under the placement; ownership as for buildMeshes.
    virtual void buildOutlines(uint16_t& count, Qvc_PointList**& outlines,
                               Qvc_Offset placement) = 0;
    // The shared record without framing (format 8): the placement with location and size
    // multiplied by the unit factor, then two int32 -1; 52 bytes. 0 or the first failed write's
    // code. Each primitive calls it, then writes its parameters.
    virtual int32_t saveFilePlain(Qvc_FileStream& stream) const;
    // The shared record as a level-9 block: the placement as it is, the unit factor, a spare
    // -1, and a level-11 block repeating the placement. Primitives wrap it in a block of their
    // own.
    virtual int32_t saveFile(Qvc_FileStream& stream) const;
    // Reads the shared record of either form; the unit factor takes the stored one (or keeps
    // its value for the plain form) and, with the stream's convert-lengths switch on, the
    // factor from the file unit to the current unit. Read results are the stream's to report.
    virtual int32_t loadFile(Qvc_FileStream& stream);
    // 0 and 1: an IndexedFaceSet of the shape's meshes (1: not a closed solid); 2 and above: a
    // Transform around a VRML primitive node. The base returns 0.
    virtual int32_t getVRMLKind() const;
    // The placement, location and size multiplied by the unit factor, as Transform fields.
    virtual void vrmlTransformFileOut(Qvc_VrmlStream& stream) const;
    // Writes nothing: the VRML primitive nodes are written by the shape.
    virtual void vrmlPrimitiveFileOut(Qvc_VrmlStream& stream) const;
    // The meshes as "M" records of the text render file (colour index, texture index or -1,
    // translucent flag); primitives build their meshes under the scaled placement
    // (scaledPlacement) and hand them to writeMeshesText.
    virtual void raytraceFileOut(Qvc_RenderTextStream& stream, int32_t colour, int32_t texture,
                                 int32_t translucent) = 0;
    virtual void binaryFileOut(Qvc_RenderBinaryStream& stream, int32_t colour, int32_t texture,
                               int32_t translucent) = 0;
    // Builds the meshes under the scaled placement, registers their textures in the
    // texture-mapping table (registerTextures) and frees them.
    virtual void collectTextures(int32_t defaultTexture);
    // The meshes as X-file Mesh blocks; takes the array over and frees it with its meshes.
    virtual void xFileOut(Qvc_XFileStream& stream, int32_t colour, int32_t texture,
                          Qvc_Mesh** meshes, uint16_t count);
    // Builds the meshes under the placement as it is (no unit factor) and passes them to
    // xFileOut.
    virtual void xFileOutShape(Qvc_XFileStream& stream, int32_t colour, int32_t texture);
    // For picking: a new copy of this primitive with its open ends closed (the mouths of an
    // open cylinder or prism), owned by the caller, so that a ray through an opening meets the
    // solid its outline shows; null when nothing is open or the kind closes none.
    virtual Qvc_ShapeDef* closedForPicking() const { return nullptr; }

    // ---- Non-virtual operations -----------------------------------------------------------

    // buildMeshes / buildOutlines under the placement as it is; the shape scales the result.
    void rebuildMeshes(uint16_t& count, Qvc_Mesh**& meshes);
    void rebuildOutlines(uint16_t& count, Qvc_PointList**& outlines);
    // The placement with location and size multiplied by the unit factor (rotation as it is):
    // the frame in which the render-file and texture writers build.
    Qvc_Offset scaledPlacement() const;

    // Draws meshes kept in the unit frame: pushes the matrix, applies the placement whose
    // location alone carries the unit factor, and for each mesh binds its texture (or the
    // shape's), draws it and unbinds.
    void drawMeshes(uint16_t count, Qvc_Mesh* const* meshes, int32_t shapeTexture) const;
    // The same matrix handling around each outline's draw.
    void drawOutlines(uint16_t count, Qvc_PointList* const* outlines) const;

    // out = R·(size × p, component by component) + location, R the rotation matrix of the
    // placement's rotation (rotationMatrix). Every primitive places its vertices with it.
    static void transformPoint(const Vector3& p, const Qvc_Offset& placement,
                               const Matrix3& rotation, Vector3& out);
    // Removes in place every point whose x and y both equal those of the point before it in
    // the list as given; count becomes the number kept (the first point is always kept; a list
    // of fewer than two is left alone). When a parallel flag array is given (one int32 smooth
    // flag per point), each dropped point's flag is dropped with it.
    static void removeRepeatedPoints(int32_t& count, ProfilePoint* points,
                                     int32_t* flags = nullptr);

    // For each mesh i: the texture of mesh i of the lent shape mesh list, or the default when
    // that is -1, added to the texture-mapping table; nothing when both are -1 or the array is
    // null.
    void registerTextures(int32_t defaultTexture, Qvc_Mesh* const* meshes, uint16_t count) const;
    // The render-file writers: "M" records of the meshes (built under the scaled placement),
    // transformed by the lent world matrix. Both take the array over and delete it with its
    // meshes; nothing is written for a null array.
    void writeMeshesText(Qvc_RenderTextStream& stream, int32_t colour, int32_t texture,
                         Qvc_Mesh** meshes, uint16_t count, int32_t translucent) const;
    void writeMeshesBinary(Qvc_RenderBinaryStream& stream, int32_t colour, int32_t texture,
                           Qvc_Mesh** meshes, uint16_t count, int32_t translucent) const;
    // What every primitive but the box writes into the render files: its meshes built under the
    // scaled placement, through writeMeshesText / writeMeshesBinary.
    void writeScaledMeshesText(Qvc_RenderTextStream& stream, int32_t colour, int32_t texture,
                               int32_t translucent);
    void writeScaledMeshesBinary(Qvc_RenderBinaryStream& stream, int32_t colour, int32_t texture,
                                 int32_t translucent);

    // ---- Lending, around one operation ----------------------------------------------------

    // The shape lends its mesh list before raytraceFileOut, binaryFileOut, collectTextures or
    // xFileOutShape: mesh i of it supplies the texture and texture coordinates for built mesh
    // i. Never freed here; lend (nullptr, 0) afterwards.
    void lendShapeMeshes(Qvc_Mesh* const* meshes, uint16_t count) {
        shapeMeshes = meshes;
        shapeMeshCount = count;
    }
    // 16 floats, column order (translation in elements 12 to 14), or null for the identity.
    void lendWorldMatrix(const float* matrix) { worldMatrix = matrix; }

    // Mesh i of the lent list, or null beyond it.
    const Qvc_Mesh* lentMesh(uint16_t i) const;
    // The texture of mesh i of the lent list, or the default when it has none (or there is
    // no such mesh).
    int32_t lentTexture(uint16_t i, int32_t defaultTexture) const;

    // ---- Shared rules of the writers (the box's own writers use them too) -------------------

    // Material and texture-mapping number of a render-file record: translucent 1 gives the
    // extra "TRANS" material (colour table length + 1) and mapping 0; otherwise colour + 1 and
    // the texture-mapping table's number of the texture, 0 when the texture is -1 or the
    // number is below 1. Returns 1 when the record is textured.
    static int32_t renderMaterial(int32_t colour, int32_t texture, int32_t translucent,
                                  int32_t& material, int32_t& mapping);
    // (v, 1) times a column-order 4x4 matrix; v itself for a null matrix.
    static Vector3 applyWorldMatrix(const float* matrix, const Vector3& v);

    // The last-normal memories of the three writers (text, binary, X file), kept for the life
    // of the engine and starting as (0, 0, -1). Only tests set them back.
    static void resetLastNormals();

    // ---- Fields ---------------------------------------------------------------------------

    Qvc_Offset placement;
    // 1 when the meshes last built form a closed solid whose back faces may be culled; each
    // primitive's buildMeshes sets it.
    int32_t oneSided = 0;
    // Lent by the shape around a single operation; never freed here.
    Qvc_Mesh* const* shapeMeshes = nullptr;
    uint16_t shapeMeshCount = 0;
    const float* worldMatrix = nullptr;
    // Set by the shape before it rebuilds: 1 when its texture or one of its meshes' textures
    // makes black pixels transparent; closed solids then leave the one-sided flag 0.
    int32_t transparentTexture = 0;
    // Scale of the placement's location and size (never its rotation) wherever the primitive
    // is drawn, written or saved plainly; changes only when a scene of another unit is loaded.
    float unitFactor = 1.0f;
};
