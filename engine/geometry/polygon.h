// The polygon: the free-form primitive (shape type 0, "多角形パッチ"), an explicit polyhedron of
// triangles. It keeps vertices (optionally with texture coordinates from the script reader),
// unit normals and triangles whose edge flags hide the inner edges of split faces from the
// outlines. The DXF and script readers fill it through the builder operations, which split
// faces of any size into triangles; every other primitive hands out an empty one (newPolygon).
//
// Counts and capacities are 16-bit: a polygon holds at most 65,535 vertices, normals and
// triangles. Arrays grow in steps of 100 up to that limit; adding past it is refused with -16
// and leaves the polygon as it was. The meshes it builds are split every 4,086 corners, so no
// mesh comes near the 16-bit limit of a mesh.
#pragma once

#include "geometry/shapedef.h"

#include <cstdint>

// One triangle of a polygon, stored as seven uint16 (14 bytes): the vertex index and the normal
// index of corners 0, 1 and 2, then the edge flags. Bit k hides the edge from corner k to
// corner k + 1 (corner 2 to corner 0 for k = 2): an inner edge of a split face.
struct PolygonTriangle {
    uint16_t vertex[3];
    uint16_t normal[3];
    uint16_t edgeFlags;
};
static_assert(sizeof(PolygonTriangle) == 14, "a triangle is stored as seven uint16");

// A texture coordinate of a polygon vertex, as the script reader gives it.
struct PolygonTexCoord {
    float u;
    float v;
};

class Qvc_Polygon : public Qvc_ShapeDef {
public:
    static constexpr uint16_t kGrowStep = 100;
    static constexpr uint32_t kMaxEntries = 65535;
    // Each built mesh (and each outline) starts with room for 4,096 vertices (points) and is
    // closed once more than 4,085 corners went into it.
    static constexpr uint16_t kMeshVertexRoom = 4096;
    static constexpr int32_t kMeshIndexRoom = 1365;
    static constexpr int32_t kCornersPerMesh = 4085;
    static constexpr uint16_t kEdgeMask = 7;

    Qvc_Polygon();
    ~Qvc_Polygon() override;
    Qvc_Polygon(const Qvc_Polygon&) = delete;
    Qvc_Polygon& operator=(const Qvc_Polygon&) = delete;

    // ---- Virtual operations ---------------------------------------------------------------

    int32_t getType() const override { return kShapePolygon; }
    // A new polygon with copyPolygon from this one; null with -16 recorded.
    Qvc_ShapeDef* clone() const override;
    // None: a polygon is its own conversion.
    Qvc_Polygon* newPolygon() const override { return nullptr; }
    // Indexed meshes of the triangles (vertices scaled, then placed). Without normals of its
    // own the polygon takes face normals for the build and frees them afterwards; with the
    // smoothing switch on, the normals are averaged per vertex first. The one-sided flag
    // becomes the back-face switch. On out of memory (-16) the meshes built so far are handed
    // back with their count.
    void buildMeshes(uint16_t& count, Qvc_Mesh**& meshes, Qvc_Offset placement) override;
    // Segment outlines of the edges whose hidden bit is clear.
    void buildOutlines(uint16_t& count, Qvc_PointList**& outlines, Qvc_Offset placement) override;
    int32_t saveFilePlain(Qvc_FileStream& stream) const override;
    int32_t saveFile(Qvc_FileStream& stream) const override;
    // Either form. Counts are checked against the bytes left in the file and every triangle
    // against the vertex and normal counts before anything is replaced: a damaged record gives
    // -12 and leaves the polygon's vertices, normals and triangles as they were. A loaded
    // polygon has no texture coordinates and the back-face switch 0.
    int32_t loadFile(Qvc_FileStream& stream) override;
    // The meshes under the placement scaled by the unit factor, as "M" records.
    void raytraceFileOut(Qvc_RenderTextStream& stream, int32_t colour, int32_t texture,
                         int32_t translucent) override;
    void binaryFileOut(Qvc_RenderBinaryStream& stream, int32_t colour, int32_t texture,
                       int32_t translucent) override;

    // ---- Builders (the DXF and script readers: allocate or add, then endBuild) ---------------

    // The vertex array (with its coordinates) and the triangle array with these capacities,
    // never below what they hold (which stays); 1, or 0 with -16 recorded and the polygon as
    // it was.
    int32_t allocate(uint16_t vertexCapacity, uint16_t triangleCapacity);
    // The new vertex's index; -1 with -16 recorded when memory runs out or 65,535 vertices are
    // held. While the polygon has texture coordinates the new vertex gets (0, 0).
    int32_t addVertex(float x, float y, float z);
    // The index of the first vertex exactly equal to the point, else addVertex.
    int32_t findOrAddVertex(float x, float y, float z);
    // A vertex with its texture coordinate; the coordinate array is made (zeros for the
    // vertices before) when absent. The index, or -1 as addVertex.
    int32_t addVertexTex(float x, float y, float z, float u, float v);
    // The new normal's index, or -1 as addVertex.
    int32_t addNormal(float x, float y, float z);
    // A triangle whose normal indexes are 0. Only the three edge bits of the flags are kept.
    // The polygon's triangle count, or -16 (memory, or 65,535 triangles held) or -3 (a vertex
    // index that names no vertex), with nothing added.
    int32_t addTriangle(int32_t a, int32_t b, int32_t c, uint32_t edgeFlags);
    // The same with a normal index per corner, each checked against the normal count.
    int32_t addTriangleNormals(int32_t a, int32_t b, int32_t c, int32_t na, int32_t nb, int32_t nc,
                               uint32_t edgeFlags);
    // findOrAddVertex for each point, then addTriangle; its result.
    int32_t addTrianglePoints(const Vector3& a, const Vector3& b, const Vector3& c,
                              uint32_t edgeFlags);
    // Splits a face of n corners into n - 2 triangles (bit k of the flags hides the edge from
    // corner k to corner k + 1, bit n - 1 the closing edge; faces of more than 32 corners have
    // visible edges beyond bit 31). Every inner edge is hidden on both its sides. Nothing for
    // n below 3. The polygon's triangle count, or -16 or -3 with no triangle of the face added.
    int32_t addFace(int32_t n, const int32_t* vertices, uint32_t edgeFlags);
    // The same split carrying each corner's normal index.
    int32_t addFaceNormals(int32_t n, const int32_t* vertices, const int32_t* normals,
                           uint32_t edgeFlags);

    // Each array (texture coordinates with the vertices) reallocated to its count; the capacity
    // becomes the count. A failed reallocation records -16 and keeps the array.
    void shrinkVertices();
    void shrinkTriangles();
    void shrinkNormals();
    // normalizeScale, the placement's size 1 / scale, then shrinkVertices and shrinkTriangles.
    void endBuild();
    void setSmooth(int32_t value) { smooth = value; }
    void setBackFace(int32_t value) { backFace = value; }
    // Each frees its array (the vertices with their coordinates); count and capacity 0.
    void freeVertices();
    void freeTriangles();
    void freeNormals();

    // The base copy, then reserved factors, scale, switches and counts, and fresh copies of the
    // vertices, triangles and normals at exactly their counts; no texture coordinates. 0, or -16
    // recorded and returned with this polygon's arrays as they were.
    int32_t copyPolygon(const Qvc_Polygon& other);

    // Scale x = 1 / (largest x - smallest x) of the vertices, likewise y and z; an extent of 0
    // (or no vertex) counts as 1.
    void normalizeScale();
    // The normal array becomes the unit face normal (b - a) × (c - a) of every triangle, the
    // triangles' normal indexes pointing at them: three entries per triangle while they fit in
    // the 16-bit count, else one shared entry per triangle (the meshes are the same). False
    // with -16 recorded and the normals unchanged.
    bool computeFaceNormals();
    // One normal per vertex: the mean of the normals its corners refer to, made unit length;
    // every corner's normal index becomes its vertex index. False with -16 recorded and the
    // normals unchanged.
    bool smoothNormals();

    // The vertex as it is built: multiplied component by component by the scale.
    Vector3 scaledVertex(uint16_t index) const;

    // ---- Fields ---------------------------------------------------------------------------

    // Copied with the polygon; neither stored nor used by its operations.
    float reservedFactors[3] = {1.0f, 1.0f, 1.0f};
    uint16_t vertexCount = 0;
    Vector3* vertices = nullptr; // as read, before scaling
    // Given by the script reader (vertex capacity entries); neither copied nor stored.
    PolygonTexCoord* texCoords = nullptr;
    // Multiplies every vertex before the placement; endBuild sets the reciprocal extent.
    Vector3 scale{1.0f, 1.0f, 1.0f};
    uint16_t triangleCount = 0;
    PolygonTriangle* triangles = nullptr;
    // 1: vertex normals averaged before the meshes are built ("スムーズ化").
    int32_t smooth = 0;
    // Becomes the one-sided flag of every build ("裏向き面を表示しない"); not stored.
    int32_t backFace = 0;
    uint16_t normalCount = 0;
    Vector3* normals = nullptr;
    uint16_t vertexCapacity = 0;
    uint16_t triangleCapacity = 0;
    uint16_t normalCapacity = 0;

private:
    bool roomForVertex(bool withTexCoord);
    bool roomForTriangles(uint32_t more);
    bool roomForNormal();
    // Checks and reserves, then splits; vertices and normals are parallel corner lists.
    int32_t splitFace(int32_t n, const int32_t* vertices, const int32_t* normals,
                      uint32_t edgeFlags);
    void appendTriangle(const int32_t vertex[3], const int32_t normal[3], uint32_t edgeFlags);
    // Items 3 to 11 of the record (after the shared part).
    int32_t writeParameters(Qvc_FileStream& stream) const;
};
