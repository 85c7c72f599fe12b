// A mesh whose vertices lie in consecutive runs, each run one polygon whose corners are the
// next vertices in order. The box and the section faces of sphere, cylinder, pole and ring use
// it, one run per mesh. Its face list is implied by the runs: for run r of length n starting at
// vertex b, the entries n, b, b + 1, ..., b + n - 1.
//
// Build it with beginFace and addVertex: addVertexTex is the base's and does not count the
// vertex into the current run.
#pragma once

#include "geometry/mesh.h"

#include <cstdint>
#include <vector>

class Qvc_StripMesh : public Qvc_Mesh {
public:
    static constexpr uint16_t kRunStep = 5;

    Qvc_StripMesh(uint16_t vertexCapacity, uint16_t runCapacity);
    ~Qvc_StripMesh() override;

    Qvc_Mesh* clone() const override;
    // Starts a run (a length 0 appended); the run count, or -16 (nothing changed).
    int32_t beginFace() override;
    // Counts the vertex into the current run, then appends it; the index, or -16.
    int32_t addVertex(const Vector3& position, const Vector3& normal) override;
    void compact() override;
    int32_t hitFaces(const Vector3& origin, const Vector3& direction, int32_t& face,
                     int32_t& corner, float& distance) override;
    void draw() override;
    void drawColored() override;
    void fixTexSeam(float period) override;
    // The runs as a GL_TRIANGLES list, cut as GL cuts a polygon (appendFaceTriangles), made at
    // the first draw after the runs or the vertex count changed: one draw call for the mesh.
    const std::vector<uint16_t>* drawTriangles() const override;
    int32_t indexCount() const override;
    uint16_t indexAt(int32_t position) const override;

    uint16_t runCount() const { return runCount_; }
    uint16_t runCapacity() const { return runCapacity_; }
    uint16_t runLength(int32_t run) const;

private:
    bool roomForRun();
    void drawWith(const float* colours);
    template <class Visit> void forEachRun(Visit visit) const;

    uint16_t runCapacity_ = 0;
    uint16_t runCount_ = 0;
    uint16_t* runLengths_ = nullptr;
    mutable std::vector<uint16_t> triangles_;
    mutable bool trianglesMade_ = false; // cleared by every change of the runs
    mutable uint16_t trianglesVertexCount_ = 0;
};
