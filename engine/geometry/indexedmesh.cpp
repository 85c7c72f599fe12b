/*
 * Builds and reads a flat face list beside the vertex arrays of the base mesh: each face is a
 * count entry followed by that many vertex indexes, so 3 0 1 2 is one triangle. Adding a vertex
 * makes room in the list, finds or appends the vertex, then writes its index into the face begun
 * last and raises that face's count. Picking and seam repair walk the same list from the front, so
 * a wrong count would misplace every face after it. Drawing prefers a kept triangle list made from
 * the faces, which adding to a face marks as out of date.
 */
#include "geometry/indexedmesh.h"

#include "base/drawstate.h"
#include "base/error.h"
#include "base/glbackend.h"
#include "base/mathutil.h"
#include "geometry/meshalloc.h"
#include "geometry/meshfaces.h"

#include <algorithm>
#include <limits>
#include <new>

using qvmesh::allocateZeroed;

Qvc_IndexedMesh::Qvc_IndexedMesh(uint16_t vertexCapacity, int32_t indexCapacity)
    : Qvc_Mesh(vertexCapacity) {
    if (indexCapacity <= 0)
        return;
    faceList_ = allocateZeroed<uint16_t>(std::size_t(indexCapacity));
    if (!faceList_) {
        setEngineError(kErrMemory);
        return;
    }
    // The capacity is set only once the list exists. After a failed allocation the mesh has
    // capacity 0 and no list, and the next index added tries to allocate again.
    indexCapacity_ = indexCapacity;
}

Qvc_IndexedMesh::~Qvc_IndexedMesh() {
    delete[] faceList_;
}

Qvc_Mesh* Qvc_IndexedMesh::clone() const {
    // The copy is sized by what is used, not by the source's capacities, so spare room is not
    // carried over.
    auto* copy = new (std::nothrow) Qvc_IndexedMesh(vertexCount_, indexLength_);
    // The constructor cannot return an error, so a capacity below what was asked is how a failed
    // allocation shows here. The checks come before the faces are copied because the copy below
    // writes indexLength_ entries without looking at the capacity.
    if (!copy || (vertexCount_ > 0 && copy->capacity() < vertexCount_) ||
        (indexLength_ > 0 && copy->indexCapacity_ < indexLength_) || copy->copyFrom(*this) < 0) {
        delete copy;
        setEngineError(kErrMemory);
        return nullptr;
    }
    // The kept triangles are not copied: the clone starts with trianglesMade_ false and makes its
    // own at its first draw.
    copy->faceCount_ = faceCount_;
    copy->currentFaceStart_ = currentFaceStart_;
    copy->indexLength_ = indexLength_;
    std::copy(faceList_, faceList_ + indexLength_, copy->faceList_);
    return copy;
}

// The list keeps one entry in reserve: it grows by the step when one free entry (or none) is
// left.
bool Qvc_IndexedMesh::roomForIndex() {
    markChanged();
    // With capacity 10 and length 8 two entries are free and nothing happens; at length 9 only one
    // is free and the list grows to 20.
    if (indexCapacity_ - indexLength_ > 1)
        return true;
    if (indexCapacity_ > std::numeric_limits<int32_t>::max() - kIndexStep) {
        setEngineError(kErrMemory);
        return false;
    }
    const int32_t capacity = std::max(indexCapacity_ + kIndexStep, indexLength_ + 2);
    uint16_t* list = allocateZeroed<uint16_t>(std::size_t(capacity));
    if (!list) {
        setEngineError(kErrMemory);
        return false;
    }
    // The old list is released only after its entries are copied, and a failed allocation above
    // returns with it untouched.
    std::copy(faceList_, faceList_ + indexLength_, list);
    delete[] faceList_;
    faceList_ = list;
    indexCapacity_ = capacity;
    return true;
}

int32_t Qvc_IndexedMesh::beginFace() {
    markChanged();
    // Face counts are 16-bit.
    if (faceCount_ == std::numeric_limits<uint16_t>::max()) {
        setEngineError(kErrMemory);
        return kErrMemory;
    }
    // Room is made before any counter moves, so a failure leaves the face count and the start of
    // the current face as they were.
    if (!roomForIndex())
        return kErrMemory;
    ++faceCount_;
    trianglesMade_ = false;
    // Remembers where the count entry lies, since addFaceIndex raises it in place. With length 4
    // the entry goes to position 4 and 5 is returned.
    currentFaceStart_ = indexLength_;
    faceList_[indexLength_++] = 0;
    return indexLength_;
}

// An index before any face begins one, so that the list stays a list of faces; a face holds at
// most 65,535 corners (its count entry is 16-bit).
bool Qvc_IndexedMesh::roomForFaceIndex() {
    markChanged();
    if (faceCount_ == 0 && beginFace() < 0)
        return false;
    // This reads the current face's count entry, so it must come after the line above, which
    // guarantees that a face, and with it the list, exists.
    if (faceList_[currentFaceStart_] == std::numeric_limits<uint16_t>::max()) {
        setEngineError(kErrMemory);
        return false;
    }
    return roomForIndex();
}

int32_t Qvc_IndexedMesh::addFaceIndex(uint16_t index) {
    markChanged();
    if (!roomForFaceIndex())
        return kErrMemory;
    trianglesMade_ = false;
    // The index goes to the end of the list and the count entry of the face follows: 3 5 6 7 with
    // 8 added becomes 4 5 6 7 8. Only the last face can grow this way, because its corners end
    // where the list ends.
    faceList_[indexLength_++] = index;
    ++faceList_[currentFaceStart_];
    return 0;
}

int32_t Qvc_IndexedMesh::addFace(const uint16_t* corners, uint16_t count) {
    markChanged();
    // With room for the whole face and the entry kept in reserve, it is written in one go;
    // otherwise entry by entry, growing as those calls grow the list.
    if (faceCount_ < std::numeric_limits<uint16_t>::max() &&
        int64_t(indexCapacity_) - indexLength_ > int64_t(count) + 1) {
        // A face of 4 corners takes 5 entries and comes here with at least 6 free, so one stays in
        // reserve. The count is written complete at once instead of being raised corner by corner.
        ++faceCount_;
        trianglesMade_ = false;
        currentFaceStart_ = indexLength_;
        faceList_[indexLength_++] = count;
        std::copy(corners, corners + count, faceList_ + indexLength_);
        indexLength_ += count;
        return 0;
    }
    if (beginFace() < 0)
        return kErrMemory;
    // If a corner fails, the face keeps the corners added so far, and its count entry matches
    // them, so the list can still be walked.
    for (uint16_t k = 0; k < count; ++k)
        if (addFaceIndex(corners[k]) < 0)
            return kErrMemory;
    return 0;
}

int32_t Qvc_IndexedMesh::findOrAddVertex(const Vector3& position, const Vector3& normal) {
    markChanged();
    // A linear search over all vertices, so building a mesh this way costs more with each vertex;
    // appendVertex skips it.
    for (uint16_t k = 0; k < vertexCount_; ++k)
        if (vectorsEqual(vertices_[k], position) && vectorsEqual(normals_[k], normal))
            return k;
    // The base method is named explicitly: the override in this class calls this function and
    // would recurse without end.
    return Qvc_Mesh::addVertex(position, normal);
}

int32_t Qvc_IndexedMesh::findOrAddVertexTex(const Vector3& position, const Vector3& texCoord,
                                            const Vector3& normal) {
    markChanged();
    // Without a coordinate array no vertex can match, so the new one is appended directly. With
    // one, only vertices that have a coordinate entry are compared.
    if (texCoords_) {
        const uint16_t n = std::min(vertexCount_, texCoordCapacity_);
        for (uint16_t k = 0; k < n; ++k)
            if (vectorsEqual(vertices_[k], position) && vectorsEqual(normals_[k], normal) &&
                vectorsEqual(texCoords_[k], texCoord))
                return k;
    }
    // The base method takes the normal before the texture coordinate, the reverse of the order
    // used in this class.
    return Qvc_Mesh::addVertexTex(position, normal, texCoord);
}

int32_t Qvc_IndexedMesh::appendVertex(const Vector3& position, const Vector3& normal) {
    markChanged();
    return Qvc_Mesh::addVertex(position, normal);
}

// Room for the index is made before the vertex is added, so that a failure adds nothing.
int32_t Qvc_IndexedMesh::addVertexTex(const Vector3& position, const Vector3& texCoord,
                                      const Vector3& normal) {
    markChanged();
    if (!roomForFaceIndex())
        return kErrMemory;
    const int32_t index = findOrAddVertexTex(position, texCoord, normal);
    if (index < 0)
        return index;
    const int32_t result = addFaceIndex(uint16_t(index));
    return result < 0 ? result : index;
}

int32_t Qvc_IndexedMesh::addVertex(const Vector3& position, const Vector3& normal) {
    markChanged();
    if (!roomForFaceIndex())
        return kErrMemory;
    const int32_t index = findOrAddVertex(position, normal);
    if (index < 0)
        return index;
    const int32_t result = addFaceIndex(uint16_t(index));
    return result < 0 ? result : index;
}

void Qvc_IndexedMesh::compact() {
    markChanged();
    // Trimming gives up the reserve entry too, so the next index added reallocates the list.
    if (indexLength_ < indexCapacity_) {
        if (indexLength_ == 0) {
            delete[] faceList_;
            faceList_ = nullptr;
            indexCapacity_ = 0;
        } else if (uint16_t* list = allocateZeroed<uint16_t>(std::size_t(indexLength_))) {
            std::copy(faceList_, faceList_ + indexLength_, list);
            delete[] faceList_;
            faceList_ = list;
            indexCapacity_ = indexLength_;
        } else {
            // The longer list stays in use and valid; only the saving is lost, and the vertex
            // arrays are still compacted below.
            setEngineError(kErrMemory);
        }
    }
    Qvc_Mesh::compact();
}

// The faces of the list in order; a face that runs past the list's end is not visited.
template <class Visit> void Qvc_IndexedMesh::forEachIndexedFace(Visit visit) const {
    // j stands on a count entry at the top of each round and moves by the count plus one: from 0
    // past 3 0 1 2 to 4. The visitor gets the face number and a view into the list itself, not a
    // copy, so it must not change the list.
    int32_t j = 0;
    for (int32_t f = 0; f < faceCount_ && j < indexLength_; ++f) {
        const uint16_t n = faceList_[j];
        if (j + 1 + int32_t(n) > indexLength_)
            return;
        visit(f, qvmesh::FaceView{faceList_ + j + 1, 0, n});
        j += n + 1;
    }
}

uint16_t Qvc_IndexedMesh::indexAt(int32_t position) const {
    return position >= 0 && position < indexLength_ ? faceList_[position] : 0;
}

int32_t Qvc_IndexedMesh::hitFaces(const Vector3& origin, const Vector3& direction, int32_t& face,
                                  int32_t& corner, float& distance) {
    float boxDistance = 0.0f;
    // The box test also fills the buffer that rayFrame() returns with this mesh's vertices seen
    // from the ray, so it has to run immediately before the face test.
    if (!hitBox(origin, direction, boxDistance))
        return 0;
    return qvmesh::hitFaces([this](auto visit) { forEachIndexedFace(visit); }, rayFrame(),
                            vertexCount_, face, corner, distance);
}

void Qvc_IndexedMesh::fixTexSeam(float period) {
    markChanged();
    qvmesh::fixSeams([this](auto visit) { forEachIndexedFace(visit); }, texCoords_,
                     std::min(vertexCount_, texCoordCapacity_), period);
}

const std::vector<uint16_t>* Qvc_IndexedMesh::drawTriangles() const {
    return qvmesh::keptTriangles(triangles_, trianglesMade_, trianglesVertexCount_, vertexCount_,
                                 [&](std::vector<uint16_t>& list) {
                                     return appendFaceTriangles(faceCount_, faceList_, vertexCount_,
                                                                list);
                                 });
}

void Qvc_IndexedMesh::drawWith(const float* colours) {
    const bool textured = drawsTexCoords();
    const auto* vertices = reinterpret_cast<const float*>(vertices_);
    const auto* normals = reinterpret_cast<const float*>(normals_);
    const auto* texCoords = textured ? reinterpret_cast<const float*>(texCoords_) : nullptr;
    // The polygon call draws straight from the face list, so the mesh still appears when the
    // triangle list cannot be made.
    if (const std::vector<uint16_t>* triangles = drawTriangles())
        drawIndexedTriangles(uint32_t(triangles->size()), triangles->data(), vertexCount_, vertices,
                             normals, texCoords, colours);
    else
        drawIndexedPolygons(faceCount_, faceList_, vertexCount_, vertices, normals, texCoords,
                            colours);
}

void Qvc_IndexedMesh::draw() {
    drawWith(nullptr);
}

void Qvc_IndexedMesh::drawColored() {
    // Colours that do not cover every vertex, for example after vertices were added, are left out
    // altogether, since drawing would read past their end.
    drawWith(colours_ && colourCapacity_ >= vertexCount_ ? colours_ : nullptr);
}
