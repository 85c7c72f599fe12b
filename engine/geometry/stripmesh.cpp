/*
 * Keeps polygons as consecutive runs of vertices, so a face costs one 16-bit length and its first
 * vertex is the sum of the lengths before it. beginFace opens a run and addVertex lengthens the
 * newest one, so vertices must arrive face by face. Picking, seam fixing and drawing walk the runs
 * through forEachRun, while indexCount and indexAt present them as a face list that is not stored.
 * The triangles for drawing are kept between draws, so code that adds or lengthens a run must also
 * clear trianglesMade_.
 */
#include "geometry/stripmesh.h"

#include "base/drawstate.h"
#include "base/error.h"
#include "base/glbackend.h"
#include "geometry/meshalloc.h"
#include "geometry/meshfaces.h"

#include <algorithm>
#include <limits>
#include <new>

using qvmesh::allocateZeroed;

Qvc_StripMesh::Qvc_StripMesh(uint16_t vertexCapacity, uint16_t runCapacity)
    : Qvc_Mesh(vertexCapacity) {
    if (runCapacity == 0)
        return;
    // runCapacity_ is raised only once the array exists, so after a failed allocation it stays 0
    // and clone can tell the failure from it.
    runLengths_ = allocateZeroed<uint16_t>(runCapacity);
    if (!runLengths_) {
        setEngineError(kErrMemory);
        return;
    }
    runCapacity_ = runCapacity;
}

Qvc_StripMesh::~Qvc_StripMesh() {
    delete[] runLengths_;
}

Qvc_Mesh* Qvc_StripMesh::clone() const {
    // The copy is sized by what is in use, not by this mesh's capacities. A constructor cannot
    // return an error, so the capacities are compared afterwards.
    auto* copy = new (std::nothrow) Qvc_StripMesh(vertexCount_, runCount_);
    if (!copy || (vertexCount_ > 0 && copy->capacity() < vertexCount_) ||
        (runCount_ > 0 && copy->runCapacity_ < runCount_) || copy->copyFrom(*this) < 0) {
        delete copy;
        setEngineError(kErrMemory);
        return nullptr;
    }
    copy->runCount_ = runCount_;
    std::copy(runLengths_, runLengths_ + runCount_, copy->runLengths_);
    return copy;
}

// One entry is kept in reserve: the lengths grow by the step when one free entry (or none) is
// left, never past the 16-bit limit; the last entry is still used when growth is refused.
bool Qvc_StripMesh::roomForRun() {
    markChanged();
    constexpr uint32_t kMax = std::numeric_limits<uint16_t>::max();
    // With 5 entries and 4 in use the array grows to 10 before the fifth run is added; an empty
    // mesh goes from 0 to 5.
    if (runCapacity_ - runCount_ > 1)
        return true;
    if (runCapacity_ >= kMax) {
        if (runCount_ < runCapacity_)
            return true;
        setEngineError(kErrMemory);
        return false;
    }
    // The sum is made in 32 bits: 65533 + 5 would wrap to 2 in 16 bits, but here it is cut to
    // 65535.
    const uint32_t capacity = std::min<uint32_t>(uint32_t(runCapacity_) + kRunStep, kMax);
    uint16_t* lengths = allocateZeroed<uint16_t>(capacity);
    if (!lengths) {
        setEngineError(kErrMemory);
        return false;
    }
    std::copy(runLengths_, runLengths_ + runCount_, lengths);
    delete[] runLengths_;
    runLengths_ = lengths;
    runCapacity_ = uint16_t(capacity);
    return true;
}

int32_t Qvc_StripMesh::beginFace() {
    markChanged();
    if (!roomForRun())
        return kErrMemory;
    runLengths_[runCount_++] = 0;
    trianglesMade_ = false;
    return runCount_;
}

int32_t Qvc_StripMesh::addVertex(const Vector3& position, const Vector3& normal) {
    markChanged();
    // A vertex before any run begins one; the vertex room is made before the run counts it.
    if ((runCount_ == 0 && beginFace() < 0) || !roomForVertex())
        return kErrMemory;
    // Were the length raised without a vertex to match, the lengths would add up to more than
    // vertexCount_ and forEachRun would leave this run out.
    ++runLengths_[runCount_ - 1];
    trianglesMade_ = false;
    return Qvc_Mesh::addVertex(position, normal);
}

void Qvc_StripMesh::compact() {
    markChanged();
    if (runCount_ < runCapacity_) {
        if (runCount_ == 0) {
            delete[] runLengths_;
            runLengths_ = nullptr;
            runCapacity_ = 0;
        } else if (uint16_t* lengths = allocateZeroed<uint16_t>(runCount_)) {
            std::copy(runLengths_, runLengths_ + runCount_, lengths);
            delete[] runLengths_;
            runLengths_ = lengths;
            runCapacity_ = runCount_;
        } else {
            setEngineError(kErrMemory);
        }
    }
    Qvc_Mesh::compact();
}

uint16_t Qvc_StripMesh::runLength(int32_t run) const {
    return run >= 0 && run < runCount_ ? runLengths_[run] : 0;
}

int32_t Qvc_StripMesh::indexCount() const {
    int32_t count = runCount_;
    for (uint16_t r = 0; r < runCount_; ++r)
        count += runLengths_[r];
    return count;
}

// Runs of 4 and 3 give the list 4 0 1 2 3 3 4 5 6. Position 7 passes run 0 (start becomes 5) and
// falls in run 1, where taking off the two count entries gives 7 - 1 - 1 = 5. A position past the
// end gives 0, which looks like vertex 0, so callers must stay below indexCount.
uint16_t Qvc_StripMesh::indexAt(int32_t position) const {
    int32_t start = 0; // position of run r's count entry
    for (uint16_t r = 0; r < runCount_; ++r) {
        if (position == start)
            return runLengths_[r];
        if (position < start + runLengths_[r] + 1)
            return uint16_t(position - r - 1);
        start += runLengths_[r] + 1;
    }
    return 0;
}

// Each run in order with its first vertex; runs that reach past the vertices are not visited.
template <class Visit> void Qvc_StripMesh::forEachRun(Visit visit) const {
    uint32_t first = 0;
    for (uint16_t r = 0; r < runCount_; ++r) {
        const uint16_t n = runLengths_[r];
        // The sum is 32-bit, so it cannot wrap back under vertexCount_. Stopping here is enough,
        // since later runs would start even further on.
        if (first + n > vertexCount_)
            return;
        visit(r, qvmesh::FaceView{nullptr, uint16_t(first), n});
        first += n;
    }
}

int32_t Qvc_StripMesh::hitFaces(const Vector3& origin, const Vector3& direction, int32_t& face,
                                int32_t& corner, float& distance) {
    float boxDistance = 0.0f;
    if (!hitBox(origin, direction, boxDistance))
        return 0;
    return qvmesh::hitFaces([this](auto visit) { forEachRun(visit); }, rayFrame(), vertexCount_,
                            face, corner, distance);
}

void Qvc_StripMesh::fixTexSeam(float period) {
    markChanged();
    // The smaller of the two counts is passed because the texture coordinate array may be shorter
    // than the vertex array.
    qvmesh::fixSeams([this](auto visit) { forEachRun(visit); }, texCoords_,
                     std::min(vertexCount_, texCoordCapacity_), period);
}

const std::vector<uint16_t>* Qvc_StripMesh::drawTriangles() const {
    return qvmesh::keptTriangles(triangles_, trianglesMade_, trianglesVertexCount_, vertexCount_,
                                 [&](std::vector<uint16_t>& list) {
                                     try {
                                         // The fan of appendFaceTriangles, each triangle ending on
                                         // the run's first corner.
                                         forEachRun([&](int32_t, const qvmesh::FaceView& run) {
                                             // A run of 5 from vertex 10 gives 11 12 10, 12 13 10
                                             // and 13 14 10; a run of fewer than 3 gives nothing.
                                             for (uint16_t k = 1; k + 1 < run.count; ++k) {
                                                 list.push_back(uint16_t(run.first + k));
                                                 list.push_back(uint16_t(run.first + k + 1));
                                                 list.push_back(run.first);
                                             }
                                         });
                                     } catch (const std::bad_alloc&) {
                                         return false;
                                     }
                                     return true;
                                 });
}

void Qvc_StripMesh::drawWith(const float* colours) {
    const bool textured = drawsTexCoords();
    const auto* vertices = reinterpret_cast<const float*>(vertices_);
    const auto* normals = reinterpret_cast<const float*>(normals_);
    const auto* texCoords = reinterpret_cast<const float*>(texCoords_);
    if (const std::vector<uint16_t>* triangles = drawTriangles()) {
        drawIndexedTriangles(uint32_t(triangles->size()), triangles->data(), vertexCount_, vertices,
                             normals, textured ? texCoords : nullptr, colours);
        return;
    }
    // Without a triangle list the runs are drawn one by one. Texture coordinates take three floats
    // a vertex, like positions and normals, and colours take four.
    forEachRun([&](int32_t, const qvmesh::FaceView& run) {
        const std::size_t b = run.first;
        drawPolygon(run.count, vertices + 3 * b, normals + 3 * b,
                    textured ? texCoords + 3 * b : nullptr, colours ? colours + 4 * b : nullptr);
    });
}

void Qvc_StripMesh::draw() {
    drawWith(nullptr);
}

void Qvc_StripMesh::drawColored() {
    // A colour array shorter than the vertices would be read past its end, so the mesh is then
    // drawn without it.
    drawWith(colours_ && colourCapacity_ >= vertexCount_ ? colours_ : nullptr);
}
