// A mesh of shared vertices and a face list of 16-bit vertex indexes: adding a vertex looks
// for an exactly equal one first (position and normal, and texture coordinate when given), so
// neighbouring faces share their corners. Every primitive but the box builds its main surfaces
// with it.
#pragma once

#include "geometry/mesh.h"

#include <cstdint>
#include <vector>

class Qvc_IndexedMesh : public Qvc_Mesh {
public:
    static constexpr int32_t kIndexStep = 10;

    // Allocates the face list for the index capacity (-16 recorded when memory runs out).
    Qvc_IndexedMesh(uint16_t vertexCapacity, int32_t indexCapacity);
    ~Qvc_IndexedMesh() override;

    Qvc_Mesh* clone() const override;
    // Starts a face: a count entry 0 appended; the new face list length, or -16 (nothing
    // changed) when the list cannot grow or 65,535 faces are begun already.
    int32_t beginFace() override;
    // NOTE the order: (position, texture coordinate, normal). findOrAddVertexTex, then the
    // index is added to the current face. The index, or -16.
    int32_t addVertexTex(const Vector3& position, const Vector3& texCoord,
                         const Vector3& normal) override;
    // findOrAddVertex, then the index is added to the current face. The index, or -16.
    int32_t addVertex(const Vector3& position, const Vector3& normal) override;
    void compact() override;
    int32_t hitFaces(const Vector3& origin, const Vector3& direction, int32_t& face,
                     int32_t& corner, float& distance) override;
    void draw() override;
    void drawColored() override;
    void fixTexSeam(float period) override;
    // The faces as a GL_TRIANGLES list for drawing (base/glbackend.h appendFaceTriangles),
    // made at the first draw after the faces or the vertex count changed and kept until then;
    // null when memory runs out.
    const std::vector<uint16_t>* drawTriangles() const override;
    int32_t indexCount() const override { return indexLength_; }
    uint16_t indexAt(int32_t position) const override;

    // The first vertex whose position and normal are exactly equal, or a new one appended;
    // its index, or -16 when it cannot be appended.
    int32_t findOrAddVertex(const Vector3& position, const Vector3& normal);
    // The same search requiring an equal texture coordinate too; a new vertex gets its
    // coordinate through the base addVertexTex.
    int32_t findOrAddVertexTex(const Vector3& position, const Vector3& texCoord,
                               const Vector3& normal);
    // Appends without searching; the new index, or -16.
    int32_t appendVertex(const Vector3& position, const Vector3& normal);
    // Appends the index to the face list and counts it into the current face; 0 or -16.
    int32_t addFaceIndex(uint16_t index);
    // A whole face: beginFace, then addFaceIndex for each of the count corners; 0, or -16 as
    // the first of those that failed.
    int32_t addFace(const uint16_t* corners, uint16_t count);

    uint16_t faceCount() const { return faceCount_; }
    int32_t indexCapacity() const { return indexCapacity_; }
    const uint16_t* faceList() const { return faceList_; }

private:
    bool roomForIndex();
    bool roomForFaceIndex();
    template <class Visit> void forEachIndexedFace(Visit visit) const;
    void drawWith(const float* colours);

    int32_t indexCapacity_ = 0;
    uint16_t faceCount_ = 0;
    int32_t currentFaceStart_ = 0;
    int32_t indexLength_ = 0;
    uint16_t* faceList_ = nullptr;
    mutable std::vector<uint16_t> triangles_;
    mutable bool trianglesMade_ = false;        // cleared by every change of the face list
    mutable uint16_t trianglesVertexCount_ = 0; // the vertex count they were made for
};
