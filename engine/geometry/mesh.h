// One polygon mesh of a primitive: a growable list of vertices, each with a normal and, once a
// texture is applied, a texture coordinate, plus a bounding box, a name (the face group's) and
// the mesh's own texture record. How the vertices form faces is left to the two concrete
// classes (indexedmesh.h: faces as index lists; stripmesh.h: consecutive runs of vertices);
// both expose one face list of 16-bit entries, for each face its vertex count n followed by
// its n vertex indexes, through indexCount and indexAt, and every writer and picker walks
// faces through it.
//
// Vertex counts and indexes are 16-bit: a mesh holds at most 65,535 vertices. Arrays grow in
// steps of 50 vertices and are trimmed once by compact; growth that would pass 65,535, and a
// failed allocation, record -16 and leave the mesh as it was.
#pragma once

#include "geometry/base.h"
#include "vendra.h"

#include <cstdint>
#include <memory>
#include <vector>

class Qvc_FileStream;
struct Qvc_MeshRun;

// Texture-coordinate mapping methods of a texture record (method field).
enum TextureMethod : int32_t {
    kMapPlanar = 0,       // planar, repeat counts
    kMapCylindrical = 1,  // cylindrical
    kMapSpherical = 2,    // spherical
    kMapBox = 3,          // box, repeat counts
    kMapPlanarLength = 4, // planar, lengths
    kMapSpherical2 = 5,   // spherical (as 2)
    kMapNone = 6,         // no projection: coordinates 0
    kMapBoxLength = 7,    // box, lengths
};

class Qvc_Mesh : public Qvc_Base {
public:
    static constexpr uint16_t kVertexStep = 50;
    static constexpr uint32_t kMaxVertices = 65535;
    static constexpr int kNameSize = 21; // at most 20 bytes of text and a terminator

    // Allocates the vertex and normal arrays for the capacity (-16 recorded when memory runs
    // out; the capacity is then 0). Name "面", no texture.
    explicit Qvc_Mesh(uint16_t capacity);
    Qvc_Mesh(const Qvc_Mesh&) = delete;
    Qvc_Mesh& operator=(const Qvc_Mesh&) = delete;

    // ---- Virtual operations, in slot order (18) -------------------------------------------

    // Frees the per-vertex arrays and the backup coordinates. The texture records it holds
    // (texture() and backupTextureIndex()) stay in the texture table: a shape that rebuilds
    // its meshes hands them on to the new meshes. Whoever drops a mesh for good frees them
    // first (setTexture(-1), restoreTexture(0)).
    ~Qvc_Mesh() override;
    // Vertices, normals, texture coordinates and colours (when the source has them), name,
    // box and a copy of the source's texture record (so that the two never share one); backup
    // fields are not copied. 0, or -16 recorded and returned (the copy stops).
    virtual int32_t copyFrom(const Qvc_Mesh& other);
    // A new mesh of the same class, owned by the caller; null with -16 recorded.
    virtual Qvc_Mesh* clone() const = 0;
    // Starts a face (indexed) or a run (strip); -16 when the list cannot grow.
    virtual int32_t beginFace() = 0;
    // Appends the vertex with its texture coordinate (w is kept as given; builders pass 0).
    // The index of the vertex, or -16 with nothing added. NOTE: Qvc_IndexedMesh overrides this
    // slot with the second and third arguments read as (texture coordinate, normal).
    virtual int32_t addVertexTex(const Vector3& position, const Vector3& normal,
                                 const Vector3& texCoord);
    // Appends the vertex; its index, or -16 with nothing added.
    virtual int32_t addVertex(const Vector3& position, const Vector3& normal);
    // Shrinks the arrays to the vertex count (frees them for an empty mesh) and computes the
    // box. A failed reallocation records -16 and keeps the arrays in place.
    virtual void compact();
    // Nearest face hit by the ray: 1 with the face number, the corner and the distance, 0
    // (outputs untouched) otherwise. The base has no faces and returns 0.
    virtual int32_t hitFaces(const Vector3& origin, const Vector3& direction, int32_t& face,
                             int32_t& corner, float& distance);
    // 1 with the distance when the ray meets the mesh's box; it also leaves every vertex's
    // ray-frame coordinates in the scratch buffer that the following hitFaces reads.
    virtual int32_t hitBox(const Vector3& origin, const Vector3& direction, float& distance);
    // Draws the faces through the OpenGL back end in the current context; texture coordinates
    // are passed while the drawing state's texture mode is 1.
    virtual void draw() = 0;
    // As draw, with the vertex colours.
    virtual void drawColored() = 0;
    // Adds the period to u coordinates that wrapped around inside a face.
    virtual void fixTexSeam(float period) = 0;
    virtual Vector3 vertexAt(int32_t index) const;
    // Length of the face list; the base has none (0).
    virtual int32_t indexCount() const;
    // Entry of the face list at the position (0 in the base).
    virtual uint16_t indexAt(int32_t position) const;
    // (u, v, w); (0, 0, 0) when the mesh has no coordinates or the index is outside.
    virtual Vector3 texCoordAt(int32_t index) const;
    // The texture-coordinate array (vertex count entries), or null.
    virtual const Vector3* texCoords() const;
    virtual Vector3 normalAt(int32_t index) const;

    // ---- Drawing several meshes in one call (geometry/meshrun.h) ----------------------------

    // The faces as the GL_TRIANGLES list that draw hands to OpenGL, kept from draw to draw;
    // null when the class keeps none or memory ran out (draw then goes face by face).
    virtual const std::vector<uint16_t>* drawTriangles() const;
    // A number that stays while nothing that draw reads changes (vertices, normals, texture
    // coordinates, faces, the texture record) and is never given to another mesh or to this
    // one again after a change: a copy made of the mesh is current while the number is.
    uint64_t drawStamp() const;
    // Whether draw passes the texture coordinates (texture mode 1 and one for every vertex),
    // and whether applyTexture switches the texture material (texture mode 1 and coordinates).
    bool drawsTexCoords() const;
    bool switchesTextureMaterial() const;
    // The combined arrays of the meshes drawn after this one in one call, kept here.
    std::unique_ptr<Qvc_MeshRun>& drawRun() const { return drawRun_; }

    // ---- Non-virtual operations -----------------------------------------------------------

    // At most 20 bytes of the text (never cutting a CP932 character) and a terminator.
    void setName(const char* text);
    const char* name() const { return name_; }
    // The box from the vertices; the vertex count (the box is left alone without vertices).
    int32_t calcBoundary();

    // Texture coordinates of every vertex by the texture's mapping over the box lo … hi,
    // vertices first multiplied by the optional column-order 4x4 matrix; then mirror, flip,
    // rotation, seam fix and normalisation as the method asks. A texture index outside the
    // texture table leaves the mesh as it was. Out of memory: -16, no coordinates.
    void calcTexCoords(int32_t texture, const Vector3& lo, const Vector3& hi,
                       const float* matrix = nullptr);
    // With a texture of its own: calcTexCoords with it, the mesh's own box and no matrix.
    void recalcTexCoords();
    // Frees the texture held (freeTexture) when it differs from the new one, then holds the
    // new one (also -1).
    void setTexture(int32_t texture);
    int32_t texture() const { return texture_; }
    // Binds the mesh's texture, or the shape's when the mesh has none (-1 unbinds); then, when
    // texture drawing is on and the mesh has coordinates, switches the texture material.
    // Flag 0 before drawing, 1 after.
    void applyTexture(int32_t flag, int32_t shapeTexture) const;

    void freeTexCoords();
    // Takes over a coordinate array (new[], `count` entries, as copyTexCoords gives) in place
    // of its own; null leaves the mesh without coordinates. A rebuilt mesh takes back what its
    // predecessor had this way.
    void adoptTexCoords(Vector3* coords, uint16_t count);
    // Takes over a backup pair (a texture index or -1, and a coordinate array of `count`
    // entries or null); an earlier backup is freed.
    void adoptBackup(int32_t texture, Vector3* coords, uint16_t count);
    // New copies (new[], owned by the caller) of the coordinates or of their backup (vertex
    // count entries), or null when there are none.
    Vector3* copyTexCoords() const;
    Vector3* copyBackupTexCoords() const;
    // Keeps a copy of the texture record and the coordinates while a change is previewed.
    void backupTexture();
    // 1 gives the backup back (the current texture and coordinates are dropped), 0 discards
    // it; the backup is empty afterwards.
    void restoreTexture(int32_t flag);
    int32_t backupTextureIndex() const { return backupTexture_; }
    bool hasBackupTexCoords() const { return backupTexCoords_ != nullptr; }

    // v = size v of the texture - v for every vertex.
    void flipTexCoordV(int32_t texture);
    // By the texture's rotation: 90 (u, v) → (v, -u), 180 → (-u, -v), 270 → (-v, u), exactly;
    // any other value leaves the coordinates alone.
    void rotateTexCoords(int32_t texture);
    // Shifts u (and v) so that the smallest becomes 0 when it is negative.
    void normalizeTexCoords();
    // Every vertex v becomes (v - centre) × factor + centre × factor.
    void scaleVertices(const Vector3& centre, float factor);

    // Vertex count × 12 bytes (u, v, w), zeros when there are no coordinates; 0 or the first
    // failed write's code.
    int32_t writeTexCoords(Qvc_FileStream& stream) const;
    // Replaces the coordinates by vertex count (or count) × 12 bytes from the stream. A count
    // that the file cannot hold is refused with -12 and the mesh keeps its coordinates.
    int32_t readTexCoords(Qvc_FileStream& stream);
    int32_t readTexCoordsN(Qvc_FileStream& stream, uint16_t count);

    // Gives the mesh vertex colours (four floats a vertex, vertex count entries) for
    // drawColored; null removes them. False with -16 recorded when memory runs out.
    bool setVertexColours(const float* rgba);
    const float* vertexColours() const { return colours_; }

    // ---- Reading ----------------------------------------------------------------------------

    uint16_t capacity() const { return capacity_; }
    uint16_t vertexCount() const { return vertexCount_; }
    const Vector3* vertices() const { return vertices_; }
    const Vector3* normals() const { return normals_; }
    const Vector3& boxMin() const { return boxMin_; }
    const Vector3& boxMax() const { return boxMax_; }
    // The ray-frame coordinates left by the last hitBox of any mesh (vertex count entries).
    static const Vector3* rayFrame();
    // Stretches the vertex, normal and (when present) coordinate arrays; false when memory runs
    // out or the new capacity would pass 65,535 (-16 recorded, nothing changed).
    bool reserve(uint32_t capacity);

protected:
    // Every change of what draw reads calls it (drawStamp).
    void markChanged() { drawStamp_ = 0; }
    // Makes room for one more vertex, growing by the step; false (with -16 recorded) when it
    // cannot.
    bool roomForVertex();
    // The same for the texture-coordinate array, created when missing.
    bool roomForTexCoord();

    uint16_t capacity_ = 0;
    Vector3* backupTexCoords_ = nullptr;
    uint16_t backupTexCoordCount_ = 0;
    int32_t backupTexture_ = -1;
    char name_[kNameSize] = {};
    uint16_t vertexCount_ = 0;
    Vector3* vertices_ = nullptr;
    Vector3* normals_ = nullptr;
    Vector3* texCoords_ = nullptr;
    uint16_t texCoordCapacity_ = 0;
    float* colours_ = nullptr;
    uint16_t colourCapacity_ = 0;
    Vector3 boxMin_{0.0f, 0.0f, 0.0f};
    Vector3 boxMax_{0.0f, 0.0f, 0.0f};
    int32_t texture_ = -1;

private:
    mutable uint64_t drawStamp_ = 0; // 0: a new number is due
    mutable std::unique_ptr<Qvc_MeshRun> drawRun_;
};

// The direction of the point (a, b) seen from (ca, cb), in degrees from 0 to under 360.
float angleAround(float a, float b, float ca, float cb);
