/*
 * Keeps the vertices of a mesh with their normals, optional texture coordinates and colours, and
 * grows, trims, copies, projects and picks them. Vertices and normals share one capacity, while
 * coordinates and colours have their own, so code that reads those limits itself to the shorter
 * length. Vertices are added first, then compact or calcBoundary sets the box, on which picking
 * and recalcTexCoords depend. Texture projection reads a mapping record, writes one coordinate per
 * vertex and then mirrors, flips, rotates and shifts the result. The mesh owns its arrays and its
 * texture record, and a backup pair can be swapped in for them.
 */
#include "geometry/mesh.h"

#include "base/drawstate.h"
#include "base/error.h"
#include "base/filestream.h"
#include "base/glbackend.h"
#include "base/mathutil.h"
#include "geometry/meshalloc.h"
#include "geometry/meshrun.h"
#include "geometry/meshtexture.h"
#include "geometry/pointscale.h"
#include "text/cp932.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <string>

using qvmesh::allocateZeroed;

namespace {

// The ray-frame coordinates of the last box hit, shared by every mesh.
struct RayFrameBuffer {
    // The buffer grows to the largest mesh hit so far and is not shrunk; capacity counts points,
    // not bytes.
    Vector3* points = nullptr;
    uint32_t capacity = 0;
    ~RayFrameBuffer() { delete[] points; }
};
// Because it is shared, its contents belong to the last mesh whose hitBox returned 1 and must be
// used before the next call.
RayFrameBuffer rayFrameBuffer;

// The last draw stamp given to any mesh.
std::atomic<uint64_t> lastDrawStamp{0};

const char* defaultMeshName() {
    // The static string lives until the program ends, so the returned pointer stays valid after
    // the call.
    static const std::string name = qvtext::sj("面");
    return name.c_str();
}

// The new capacity after one growth step from `capacity`, never past the 16-bit limit.
uint32_t grownCapacity(uint32_t capacity, uint32_t step) {
    // The sum is made in 32 bits before the limit is applied; in 16 bits 65,530 + 10 would wrap to
    // 4 instead of stopping at 65,535.
    return std::min<uint32_t>(capacity + step, Qvc_Mesh::kMaxVertices);
}

// Replaces *array by a new one of n entries holding the first `keep` old ones; false when
// memory runs out (the old array stays).
template <class T> bool reallocate(T*& array, uint32_t n, uint32_t keep) {
    T* fresh = allocateZeroed<T>(n);
    // For n = 0 no array is needed, so a null result counts as a failure only when entries were
    // asked for.
    if (!fresh && n > 0)
        return false;
    // Entries past the kept ones stay zero. The caller must update its own capacity field after
    // success, since only the pointer is replaced here.
    if (array && fresh)
        std::copy(array, array + std::min(keep, n), fresh);
    delete[] array;
    array = fresh;
    return true;
}

} // namespace

// ---- Construction -------------------------------------------------------------------------

Qvc_Mesh::Qvc_Mesh(uint16_t capacity) {
    // The name is set before anything can return, so an empty mesh or one whose allocation failed
    // has one too.
    copyText(name_, defaultMeshName(), kNameSize);
    if (capacity == 0)
        return;
    vertices_ = allocateZeroed<Vector3>(capacity);
    normals_ = allocateZeroed<Vector3>(capacity);
    // Both arrays exist or neither does, because one capacity describes the two. After a failure
    // the mesh is empty, and roomForVertex can still allocate later.
    if (!vertices_ || !normals_) {
        delete[] vertices_;
        delete[] normals_;
        vertices_ = normals_ = nullptr;
        setEngineError(kErrMemory);
        return;
    }
    capacity_ = capacity;
}

Qvc_Mesh::~Qvc_Mesh() {
    delete[] vertices_;
    delete[] normals_;
    delete[] texCoords_;
    delete[] colours_;
    delete[] backupTexCoords_;
}

void Qvc_Mesh::setName(const char* text) {
    copyText(name_, text, kNameSize);
}

// ---- Growth -------------------------------------------------------------------------------

bool Qvc_Mesh::reserve(uint32_t capacity) {
    markChanged();
    if (capacity <= capacity_)
        return true;
    // Capacities are stored in 16 bits, so a larger value would be cut off by the casts below.
    if (capacity > kMaxVertices) {
        setEngineError(kErrMemory);
        return false;
    }
    Vector3* vertices = allocateZeroed<Vector3>(capacity);
    Vector3* normals = allocateZeroed<Vector3>(capacity);
    if (!vertices || !normals) {
        delete[] vertices;
        delete[] normals;
        setEngineError(kErrMemory);
        return false;
    }
    // The coordinates are grown before the vertex arrays are exchanged. If this fails, the
    // vertices are as before; once it succeeds, nothing further down can fail.
    if (texCoords_ && texCoordCapacity_ < capacity) {
        if (!reallocate(texCoords_, capacity, texCoordCapacity_)) {
            delete[] vertices;
            delete[] normals;
            setEngineError(kErrMemory);
            return false;
        }
        texCoordCapacity_ = uint16_t(capacity);
    }
    std::copy(vertices_, vertices_ + vertexCount_, vertices);
    std::copy(normals_, normals_ + vertexCount_, normals);
    delete[] vertices_;
    delete[] normals_;
    vertices_ = vertices;
    normals_ = normals;
    capacity_ = uint16_t(capacity);
    return true;
}

bool Qvc_Mesh::roomForVertex() {
    markChanged();
    // Only the vertex and normal arrays are extended here; coordinates have their own check in
    // roomForTexCoord, and colours are not extended at all.
    if (vertexCount_ < capacity_)
        return true;
    // Counts and indexes are 16-bit: a mesh at 65,535 vertices takes no more.
    if (capacity_ >= kMaxVertices) {
        setEngineError(kErrMemory);
        return false;
    }
    Vector3* vertices = allocateZeroed<Vector3>(grownCapacity(capacity_, kVertexStep));
    Vector3* normals = allocateZeroed<Vector3>(grownCapacity(capacity_, kVertexStep));
    if (!vertices || !normals) {
        delete[] vertices;
        delete[] normals;
        setEngineError(kErrMemory);
        return false;
    }
    std::copy(vertices_, vertices_ + vertexCount_, vertices);
    std::copy(normals_, normals_ + vertexCount_, normals);
    delete[] vertices_;
    delete[] normals_;
    vertices_ = vertices;
    normals_ = normals;
    capacity_ = uint16_t(grownCapacity(capacity_, kVertexStep));
    return true;
}

// The coordinate array stays at least one step ahead of the vertex arrays, and is grown as
// well when vertices were added without coordinates beyond its end.
bool Qvc_Mesh::roomForTexCoord() {
    markChanged();
    if (texCoords_ && vertexCount_ < capacity_ && vertexCount_ < texCoordCapacity_)
        return true;
    // The first call also creates the array, with zeros for vertices that were added earlier
    // without coordinates. The second term guarantees an entry for the next vertex whatever the
    // capacity is.
    const uint32_t size = std::max<uint32_t>(grownCapacity(capacity_, kVertexStep),
                                             std::min<uint32_t>(vertexCount_ + 1u, kMaxVertices));
    // At 65,535 vertices the size cannot go above 65,535, so there is no entry for a further
    // vertex and the call fails.
    if (size <= vertexCount_) {
        setEngineError(kErrMemory);
        return false;
    }
    if (!reallocate(texCoords_, size, texCoordCapacity_)) {
        setEngineError(kErrMemory);
        return false;
    }
    texCoordCapacity_ = uint16_t(size);
    return true;
}

int32_t Qvc_Mesh::addVertex(const Vector3& position, const Vector3& normal) {
    markChanged();
    if (!roomForVertex())
        return kErrMemory;
    // The new vertex does not widen the box; calcBoundary or compact has to run before the box is
    // used again.
    vertices_[vertexCount_] = position;
    normals_[vertexCount_] = normal;
    // Returns the index of the new vertex, which is the count before it is raised: 0 for the first
    // one.
    return vertexCount_++;
}

int32_t Qvc_Mesh::addVertexTex(const Vector3& position, const Vector3& normal,
                               const Vector3& texCoord) {
    // The vertex room is made first, so that a mesh that cannot take the vertex does not gain
    // a coordinate array either.
    if (!roomForVertex() || !roomForTexCoord())
        return kErrMemory;
    // The coordinate is written at the index the vertex is about to get, so this must precede the
    // call that raises the count. That call is qualified because an override would also add the
    // index to a face, and it finds its room already made.
    texCoords_[vertexCount_] = texCoord;
    return Qvc_Mesh::addVertex(position, normal);
}

void Qvc_Mesh::compact() {
    markChanged();
    if (vertexCount_ == 0) {
        delete[] vertices_;
        delete[] normals_;
        delete[] texCoords_;
        vertices_ = normals_ = texCoords_ = nullptr;
        capacity_ = 0;
        texCoordCapacity_ = 0;
        return; // the box keeps its earlier values
    }
    if (vertexCount_ < capacity_) {
        // The replacements are all allocated before any old array is deleted, so running out of
        // memory leaves the larger arrays in use and the box is still worked out.
        Vector3* vertices = allocateZeroed<Vector3>(vertexCount_);
        Vector3* normals = allocateZeroed<Vector3>(vertexCount_);
        Vector3* texCoords = texCoords_ ? allocateZeroed<Vector3>(vertexCount_) : nullptr;
        if (!vertices || !normals || (texCoords_ && !texCoords)) {
            delete[] vertices;
            delete[] normals;
            delete[] texCoords;
            setEngineError(kErrMemory);
        } else {
            std::copy(vertices_, vertices_ + vertexCount_, vertices);
            std::copy(normals_, normals_ + vertexCount_, normals);
            // The old coordinate array can be shorter than the vertex count; the entries it lacks
            // become zero in the new one.
            if (texCoords_)
                std::copy(texCoords_, texCoords_ + std::min(vertexCount_, texCoordCapacity_),
                          texCoords);
            delete[] vertices_;
            delete[] normals_;
            delete[] texCoords_;
            vertices_ = vertices;
            normals_ = normals;
            texCoords_ = texCoords;
            capacity_ = vertexCount_;
            if (texCoords_)
                texCoordCapacity_ = vertexCount_;
        }
    }
    calcBoundary();
}

int32_t Qvc_Mesh::calcBoundary() {
    if (vertexCount_ == 0)
        return 0;
    // Starting from the first vertex, not from zero, keeps the origin out of the box: vertices
    // from x = 5 to 7 give 5 to 7, not 0 to 7. With no vertices the earlier box stays.
    boxMin_ = boxMax_ = vertices_[0];
    for (uint16_t k = 1; k < vertexCount_; ++k) {
        const Vector3& v = vertices_[k];
        boxMin_ = {std::min(boxMin_.x, v.x), std::min(boxMin_.y, v.y), std::min(boxMin_.z, v.z)};
        boxMax_ = {std::max(boxMax_.x, v.x), std::max(boxMax_.y, v.y), std::max(boxMax_.z, v.z)};
    }
    return vertexCount_;
}

// ---- Copying ------------------------------------------------------------------------------

int32_t Qvc_Mesh::copyFrom(const Qvc_Mesh& other) {
    markChanged();
    // Copying a mesh to itself has to stop here, since the steps below could free arrays they
    // still read from.
    if (&other == this)
        return 0;
    // Everything the copy needs is allocated first, so that a failure leaves the mesh whole.
    const uint32_t capacity = std::max<uint32_t>({capacity_, other.capacity_, other.vertexCount_});
    Vector3* vertices = nullptr;
    Vector3* normals = nullptr;
    Vector3* texCoords = nullptr;
    float* colours = nullptr;
    bool ok = true;
    // Arrays that are already large enough are reused, so the mesh's capacity never shrinks by
    // copying.
    if (capacity > capacity_) {
        vertices = allocateZeroed<Vector3>(capacity);
        normals = allocateZeroed<Vector3>(capacity);
        ok = vertices && normals;
    }
    // An existing coordinate array is kept only if it covers the full capacity of the copy, not
    // merely the vertices in use.
    const bool newTexCoords = other.texCoords_ && (!texCoords_ || texCoordCapacity_ < capacity);
    if (ok && newTexCoords)
        ok = (texCoords = allocateZeroed<Vector3>(capacity)) != nullptr;
    const bool newColours = other.colours_ && (!colours_ || colourCapacity_ < capacity);
    if (ok && newColours)
        ok = (colours = allocateZeroed<float>(std::size_t(capacity) * 4)) != nullptr;
    if (!ok) {
        delete[] vertices;
        delete[] normals;
        delete[] texCoords;
        delete[] colours;
        return setEngineError(kErrMemory);
    }
    // From here on the arrays are exchanged and filled, and nothing can fail until the texture
    // record is copied.
    if (vertices) {
        delete[] vertices_;
        delete[] normals_;
        vertices_ = vertices;
        normals_ = normals;
        capacity_ = uint16_t(capacity);
    }
    if (newTexCoords) {
        delete[] texCoords_;
        texCoords_ = texCoords;
        texCoordCapacity_ = uint16_t(capacity);
    }
    if (newColours) {
        delete[] colours_;
        colours_ = colours;
        colourCapacity_ = uint16_t(capacity);
    }

    copyText(name_, other.name_, kNameSize);
    vertexCount_ = other.vertexCount_;
    std::copy(other.vertices_, other.vertices_ + vertexCount_, vertices_);
    std::copy(other.normals_, other.normals_ + vertexCount_, normals_);
    // A copy carries exactly the source's coordinates and colours, none when it has none.
    if (other.texCoords_) {
        const uint16_t n = std::min(vertexCount_, other.texCoordCapacity_);
        // Clears the whole array first, so that coordinates of the earlier contents do not survive
        // behind the copied ones.
        std::fill(texCoords_, texCoords_ + texCoordCapacity_, Vector3{0.0f, 0.0f, 0.0f});
        std::copy(other.texCoords_, other.texCoords_ + n, texCoords_);
    } else {
        freeTexCoords();
    }
    if (other.colours_) {
        const std::size_t n = std::size_t(std::min(vertexCount_, other.colourCapacity_)) * 4;
        std::fill(colours_, colours_ + std::size_t(colourCapacity_) * 4, 0.0f);
        std::copy(other.colours_, other.colours_ + n, colours_);
    } else {
        delete[] colours_;
        colours_ = nullptr;
        colourCapacity_ = 0;
    }
    // The box is taken over as it stands in the source, not worked out from the vertices.
    boxMin_ = other.boxMin_;
    boxMax_ = other.boxMax_;

    // The two meshes never share a texture record.
    if (other.texture_ == -1) {
        setTexture(-1);
        return 0;
    }
    // The geometry has been replaced by now, so an error from here on means that only the texture
    // record is lacking. setTexture releases the record this mesh had before.
    const int32_t copy = copyMeshTexture(other.texture_);
    setTexture(copy);
    return copy < 0 ? setEngineError(kErrMemory) : 0;
}

// ---- Reading ------------------------------------------------------------------------------

Vector3 Qvc_Mesh::vertexAt(int32_t index) const {
    // An index outside the vertices in use gives a zero vector instead of an error, so callers
    // cannot tell it from a vertex at the origin.
    return index >= 0 && index < vertexCount_ ? vertices_[index] : Vector3{0.0f, 0.0f, 0.0f};
}

Vector3 Qvc_Mesh::normalAt(int32_t index) const {
    return index >= 0 && index < vertexCount_ ? normals_[index] : Vector3{0.0f, 0.0f, 0.0f};
}

Vector3 Qvc_Mesh::texCoordAt(int32_t index) const {
    // Needs both limits, because the coordinate array can be shorter than the vertex count as well
    // as longer.
    if (!texCoords_ || index < 0 || index >= vertexCount_ || index >= texCoordCapacity_)
        return Vector3{0.0f, 0.0f, 0.0f};
    return texCoords_[index];
}

const Vector3* Qvc_Mesh::texCoords() const {
    return texCoords_;
}

int32_t Qvc_Mesh::indexCount() const {
    // The base mesh has no face list, so this and the next three methods answer with nothing: no
    // indexes, no hit, no triangles. Meshes with faces override them.
    return 0;
}

uint16_t Qvc_Mesh::indexAt(int32_t) const {
    return 0;
}

int32_t Qvc_Mesh::hitFaces(const Vector3&, const Vector3&, int32_t&, int32_t&, float&) {
    return 0;
}

const std::vector<uint16_t>* Qvc_Mesh::drawTriangles() const {
    return nullptr;
}

uint64_t Qvc_Mesh::drawStamp() const {
    // A stamp is given at the first request, and 0 means none yet. fetch_add returns the value
    // before the addition, so adding 1 makes the first stamp 1. Relaxed ordering is enough because
    // the stamps need only differ from each other.
    if (drawStamp_ == 0)
        drawStamp_ = lastDrawStamp.fetch_add(1, std::memory_order_relaxed) + 1;
    return drawStamp_;
}

bool Qvc_Mesh::drawsTexCoords() const {
    return drawState().textureMode == 1 && texCoords_ && texCoordCapacity_ >= vertexCount_;
}

bool Qvc_Mesh::switchesTextureMaterial() const {
    // Unlike drawsTexCoords this does not ask for a coordinate for every vertex, so it can be true
    // while the coordinates themselves are not drawn.
    return drawState().textureMode == 1 && texCoords_;
}

const Vector3* Qvc_Mesh::rayFrame() {
    // Null until a first box hit has made the buffer. A later hit on a larger mesh replaces the
    // buffer, so the pointer must not be kept.
    return rayFrameBuffer.points;
}

bool Qvc_Mesh::setVertexColours(const float* rgba) {
    markChanged();
    if (!rgba) {
        delete[] colours_;
        colours_ = nullptr;
        colourCapacity_ = 0;
        return true;
    }
    // The caller supplies four floats for each current vertex, and they are copied. At least one
    // entry is allocated, so an empty mesh still gets an array.
    float* colours = allocateZeroed<float>(std::size_t(std::max<uint16_t>(vertexCount_, 1)) * 4);
    if (!colours) {
        setEngineError(kErrMemory);
        return false;
    }
    std::copy(rgba, rgba + std::size_t(vertexCount_) * 4, colours);
    // The old colours go only after the copy, so failure keeps them and rgba may even point at
    // them.
    delete[] colours_;
    colours_ = colours;
    colourCapacity_ = vertexCount_;
    return true;
}

// ---- Picking ------------------------------------------------------------------------------

int32_t Qvc_Mesh::hitBox(const Vector3& origin, const Vector3& direction, float& distance) {
    float boxDistance = 0.0f;
    // The box is tested first so that a miss costs no work per vertex. On a miss, distance and the
    // shared buffer are left alone.
    if (!intersectRayBox(origin, direction, boxMin_, boxMax_, boxDistance))
        return 0;
    Vector3 first, second, third;
    basisFromDirection(direction, first, second, third);
    // The old points need not be kept when the buffer is replaced, since the loop below writes
    // every vertex of this mesh anew.
    if (rayFrameBuffer.capacity < vertexCount_ || !rayFrameBuffer.points) {
        Vector3* points = allocateZeroed<Vector3>(std::max<uint16_t>(vertexCount_, 1));
        if (!points) {
            setEngineError(kErrMemory);
            return 0;
        }
        delete[] rayFrameBuffer.points;
        rayFrameBuffer.points = points;
        rayFrameBuffer.capacity = std::max<uint16_t>(vertexCount_, 1);
    }
    for (uint16_t k = 0; k < vertexCount_; ++k) {
        // Taking the origin off first puts the start of the ray at zero; the three products then
        // give the vertex along the basis made from the ray direction. The face test can so work
        // in coordinates fixed to the ray.
        const Vector3 w = subtractVectors(vertices_[k], origin);
        rayFrameBuffer.points[k] = {dotProduct(first, w), dotProduct(second, w),
                                    dotProduct(third, w)};
    }
    distance = boxDistance;
    return 1;
}

// ---- Textures -----------------------------------------------------------------------------

float angleAround(float a, float b, float ca, float cb) {
    // The angle in degrees of (a, b) about (ca, cb), counted from the positive a side towards
    // positive b. About (0, 0), the point (1, 0) gives 0, (0, 1) gives 90, (-1, 0) gives 180 and
    // (1, -1) gives 315.
    const float da = a - ca;
    const float db = b - cb;
    float e = 0.0f;
    if (da != 0.0f) {
        const float r = std::sqrt(da * da + db * db);
        // Avoids dividing by a radius close to zero.
        e = r > 0.0000001f ? angleFromSin(db / r) : 0.0f;
    } else {
        e = db > 0.0f ? 90.0f : -90.0f;
    }
    // The sine alone cannot tell left from right, so points on the left are mirrored: (-1, 1) has
    // e = 45 and becomes 135. With da = 0 the same line turns -90 into 270, which is also the
    // result for the centre itself.
    if (da <= 0.0f)
        return 180.0f - e;
    return e >= 0.0f ? e : e + 360.0f;
}

namespace {

constexpr double kTurnPerDegree = 0.0027777778;             // 1 / 360
constexpr double kHalfTurnPerDegree = 0.005555555555555556; // 1 / 180

// The projection box with its centre c; the angular methods turn about c, the others measure from
// lo or hi.
struct MapBox {
    Vector3 lo, hi, c;
};

// Latitude of p about the centre: 0 at the top pole to 1 at the bottom.
float sphericalV(float h, float r) {
    // atan2 also handles r = 0 on the axis without a division. With h equal to r the latitude is
    // 45 degrees and the result 0.25; with h = 0 it is 0.5.
    return float((90.0 - std::atan2(h, r) * kDegreesPerRadian) * kHalfTurnPerDegree);
}

float square(float x) {
    return x * x;
}

// (u, v) of one vertex; axes beyond 0 to 2 and method 6 project nothing and give (0, 0).
void mapVertex(const Qvc_TextureMapping& t, const MapBox& b, const Vector3& p, const Vector3& n,
               float& u, float& v) {
    const float x = p.x, y = p.y, z = p.z;
    const float x0 = b.lo.x, y0 = b.lo.y, z0 = b.lo.z;
    const float x1 = b.hi.x, y1 = b.hi.y, z1 = b.hi.z;
    const float s = t.sizeU, tv = t.sizeV;
    u = 0.0f;
    v = 0.0f;
    switch (t.method) {
    case kMapPlanar:
        // The axis chooses which two coordinates are used, and each is scaled from its box range
        // to the size. With x from 2 to 6 and sizeU 2, x = 3 gives u = 1 * 2 / 4 = 0.5.
        if (t.axis == 0) {
            u = (x - x0) * s / std::fabs(x1 - x0);
            v = (y - y0) * tv / std::fabs(y1 - y0);
        } else if (t.axis == 1) {
            u = (x - x0) / (x1 - x0) * s;
            v = (z - z0) / (z1 - z0) * tv;
        } else if (t.axis == 2) {
            u = (y - y0) / (y1 - y0) * s;
            v = (z - z0) / (z1 - z0) * tv;
        }
        break;
    case kMapCylindrical:
    case kMapSpherical:
    case kMapSpherical2: {
        // u is the angle around the axis, where a full turn gives sizeU: 90 degrees with sizeU 4
        // is u = 1. The cylinder takes v from the height, scaled by sizeV, while the two spherical
        // methods take the latitude from 0 to 1 without that scale.
        const bool spherical = t.method != kMapCylindrical;
        if (t.axis == 0) {
            u = float(angleAround(x, y, b.c.x, b.c.y) * s * kTurnPerDegree);
            v = spherical ? sphericalV(z - b.c.z, std::sqrt(square(x - b.c.x) + square(y - b.c.y)))
                          : (z - z0) / (z1 - z0) * tv;
        } else if (t.axis == 1) {
            u = float(angleAround(x, z, b.c.x, b.c.z) * s * kTurnPerDegree);
            v = spherical ? sphericalV(y - b.c.y, std::sqrt(square(x - b.c.x) + square(z - b.c.z)))
                          : (y - y0) / (y1 - y0) * tv;
        } else if (t.axis == 2) {
            u = float(angleAround(y, z, b.c.y, b.c.z) * s * kTurnPerDegree);
            v = spherical ? sphericalV(x - b.c.x, std::sqrt(square(z - b.c.z) + square(y - b.c.y)))
                          : (x - x0) / (x1 - x0) * tv;
        }
        break;
    }
    case kMapBox:
        // The largest part of the normal chooses the box side, and ties go to z, then y: (1, 1, 1)
        // counts as a z side and (1, 1, 0) as a y side. On one of each two opposite sides u is
        // mirrored, so with sizeU 2 a vertex a quarter along x has 0.5 where n.z is positive and
        // 1.5 where it is negative.
        if (std::fabs(n.z) >= std::fabs(n.x) && std::fabs(n.z) >= std::fabs(n.y)) {
            u = (x - x0) / std::fabs(x1 - x0) * s;
            if (n.z < 0.0f)
                u = s - u;
            v = (y - y0) / std::fabs(y1 - y0) * tv;
        } else if (std::fabs(n.y) >= std::fabs(n.x)) {
            u = (x - x0) / std::fabs(x1 - x0) * s;
            if (n.y > 0.0f)
                u = s - u;
            v = (z - z0) / std::fabs(z1 - z0) * tv;
        } else {
            u = (y - y0) / std::fabs(y1 - y0) * s;
            if (n.x < 0.0f)
                u = s - u;
            v = (z - z0) / std::fabs(z1 - z0) * tv;
        }
        break;
    case kMapPlanarLength:
        // Here the sizes are lengths of one repeat, not numbers of repeats: a box 6 wide with
        // sizeU 2 gives u from 0 to 3. v is measured downwards from the high side, where it is 0.
        if (t.axis == 0 || t.axis == 1)
            u = (x - x0) / s;
        else if (t.axis == 2)
            u = (y - y0) / s;
        if (t.axis == 0)
            v = ((y1 - y0) - (y - y0)) / tv;
        else if (t.axis == 1 || t.axis == 2)
            v = ((z1 - z0) - (z - z0)) / tv;
        break;
    case kMapBoxLength:
        // The side is chosen as for kMapBox, but the sizes are lengths and v counts from the high
        // side, so it is zero or negative inside the box: a height of 4 with sizeV 2 gives -2 to
        // 0. Later steps bring negative values back above zero.
        if (std::fabs(n.z) >= std::fabs(n.x) && std::fabs(n.z) >= std::fabs(n.y)) {
            u = (x - x0) / s;
            v = (y - y1) / tv;
        } else if (std::fabs(n.y) >= std::fabs(n.x)) {
            u = (x - x0) / s;
            v = (z - z1) / tv;
        } else {
            u = (y - y1) / s;
            v = (z - z1) / tv;
        }
        break;
    default: // method 6 (and any unknown method): no projection
        break;
    }
}

// Whether the method flips v (v = t - v) for the reverse value's bit 1.
bool flipsV(int32_t method, int32_t reverse) {
    // Bit 1 has opposite meanings for two groups. The spherical methods and kMapPlanarLength
    // already have v falling as the coordinate rises and flip only when the bit is set; the others
    // have v rising and flip when it is clear. With reverse 0, kMapPlanar is flipped and
    // kMapSpherical is not.
    const bool bit1 = (reverse & 2) != 0;
    switch (method) {
    case kMapSpherical:
    case kMapSpherical2:
    case kMapPlanarLength:
        return bit1;
    case kMapNone:
        return false;
    default:
        return !bit1;
    }
}

} // namespace

void Qvc_Mesh::calcTexCoords(int32_t texture, const Vector3& lo, const Vector3& hi,
                             const float* matrix) {
    markChanged();
    // An unknown texture returns before anything is freed, so the present coordinates survive.
    const Qvc_TextureMapping* record = findTextureMapping(texture);
    if (!record)
        return;
    MapBox box{lo, hi, {}};
    midPoint(lo, hi, box.c);

    // The old coordinates go from here on, even if the mesh is empty or the new array cannot be
    // allocated.
    freeTexCoords();
    if (vertexCount_ == 0)
        return;
    texCoords_ = allocateZeroed<Vector3>(vertexCount_);
    if (!texCoords_) {
        setEngineError(kErrMemory);
        return;
    }
    texCoordCapacity_ = vertexCount_;

    for (uint16_t k = 0; k < vertexCount_; ++k) {
        Vector3 p = vertices_[k];
        // The matrix holds its columns one after another, with the shift in entries 12 to 14. It
        // moves only the local copy p, so lo and hi must be given in the space the matrix leads
        // to, and the stored vertices stay put.
        if (matrix) {
            const Vector3 q = p;
            p = {q.x * matrix[0] + q.y * matrix[4] + q.z * matrix[8] + matrix[12],
                 q.x * matrix[1] + q.y * matrix[5] + q.z * matrix[9] + matrix[13],
                 q.x * matrix[2] + q.y * matrix[6] + q.z * matrix[10] + matrix[14]};
        }
        float u = 0.0f, v = 0.0f;
        mapVertex(*record, box, p, normals_[k], u, v);
        texCoords_[k] = {u, v, 0.0f};
    }

    // Post-processing: mirror, flip, rotate, seam, normalise.
    const int32_t method = record->method;
    // The order matters: mirroring and flipping use sizeU for u and sizeV for v, and after a
    // quarter turn those values have changed places.
    if (method != kMapNone) {
        if (record->reverse & 1)
            for (uint16_t k = 0; k < vertexCount_; ++k)
                texCoords_[k].x = record->sizeU - texCoords_[k].x;
        if (flipsV(method, record->reverse))
            flipTexCoordV(texture);
        rotateTexCoords(texture);
        // Only the angular methods wrap round. With sizeU 1, a face with corners at 350 and 10
        // degrees has u of about 0.97 and 0.03 and would squeeze nearly the whole picture
        // backwards, so the seam repair gets sizeU, the u of a full turn, as its period.
        if (method == kMapCylindrical || method == kMapSpherical || method == kMapSpherical2)
            fixTexSeam(record->sizeU);
    }
    normalizeTexCoords();
}

void Qvc_Mesh::recalcTexCoords() {
    // Projects with the stored box and no matrix, so the box must be up to date with the vertices.
    if (texture_ != -1)
        calcTexCoords(texture_, boxMin_, boxMax_, nullptr);
}

void Qvc_Mesh::setTexture(int32_t texture) {
    markChanged();
    // The mesh takes over the record given and frees the one it had. Setting the same record again
    // must not free it, as it would go on being used.
    if (texture_ != -1 && texture_ != texture)
        freeMeshTexture(texture_);
    texture_ = texture;
}

void Qvc_Mesh::applyTexture(int32_t, int32_t shapeTexture) const {
    // A texture of the mesh itself goes before the one of its shape; the first argument has no
    // effect here.
    applyMeshTexture(texture_ != -1 ? texture_ : shapeTexture);
    if (switchesTextureMaterial())
        switchTextureMaterial();
}

void Qvc_Mesh::freeTexCoords() {
    markChanged();
    delete[] texCoords_;
    texCoords_ = nullptr;
    texCoordCapacity_ = 0;
}

void Qvc_Mesh::adoptTexCoords(Vector3* coords, uint16_t count) {
    markChanged();
    // The mesh becomes the owner, so the array must come from new[] and have at least count
    // entries. Passing the array it already holds only changes the count.
    if (coords != texCoords_)
        delete[] texCoords_;
    texCoords_ = coords;
    texCoordCapacity_ = coords ? count : 0;
}

void Qvc_Mesh::adoptBackup(int32_t texture, Vector3* coords, uint16_t count) {
    // Takes over both the record and the array, as setTexture and adoptTexCoords do for the live
    // pair, and likewise leaves alone what is handed in again.
    if (backupTexture_ != -1 && backupTexture_ != texture)
        freeMeshTexture(backupTexture_);
    backupTexture_ = texture;
    if (backupTexCoords_ != coords)
        delete[] backupTexCoords_;
    backupTexCoords_ = coords;
    backupTexCoordCount_ = coords ? count : 0;
}

Vector3* Qvc_Mesh::copyTexCoords() const {
    if (!texCoords_)
        return nullptr;
    // The caller owns the result. At least one entry is allocated, so null means no coordinates or
    // no memory, not merely an empty mesh; entries without a source stay zero.
    Vector3* copy = allocateZeroed<Vector3>(std::max<uint16_t>(vertexCount_, 1));
    if (copy)
        std::copy(texCoords_, texCoords_ + std::min(vertexCount_, texCoordCapacity_), copy);
    else
        setEngineError(kErrMemory);
    return copy;
}

Vector3* Qvc_Mesh::copyBackupTexCoords() const {
    if (!backupTexCoords_)
        return nullptr;
    Vector3* copy = allocateZeroed<Vector3>(std::max<uint16_t>(backupTexCoordCount_, 1));
    if (copy)
        std::copy(backupTexCoords_, backupTexCoords_ + backupTexCoordCount_, copy);
    else
        setEngineError(kErrMemory);
    return copy;
}

void Qvc_Mesh::backupTexture() {
    // Only one backup is kept, so an earlier one is released first. Record and coordinates are
    // both copied, so later changes to the live ones do not reach the backup.
    if (backupTexture_ != -1) {
        freeMeshTexture(backupTexture_);
        backupTexture_ = -1;
    }
    if (texture_ != -1)
        backupTexture_ = copyMeshTexture(texture_);
    delete[] backupTexCoords_;
    backupTexCoords_ = copyTexCoords();
    // The count has to match the size copyTexCoords allocates, including the single entry for an
    // empty mesh.
    backupTexCoordCount_ = backupTexCoords_ ? std::max<uint16_t>(vertexCount_, 1) : 0;
}

void Qvc_Mesh::restoreTexture(int32_t flag) {
    markChanged();
    // With 1 the backup becomes the live texture by handing over the record and the array, without
    // copying. If no backup was made, the mesh ends with neither texture nor coordinates. Any
    // other flag keeps the live texture and drops the backup.
    if (flag == 1) {
        if (texture_ != -1)
            freeMeshTexture(texture_);
        texture_ = backupTexture_;
        delete[] texCoords_;
        texCoords_ = backupTexCoords_;
        texCoordCapacity_ = backupTexCoordCount_;
    } else {
        if (backupTexture_ != -1)
            freeMeshTexture(backupTexture_);
        delete[] backupTexCoords_;
    }
    // Clearing the backup is needed on both paths: after a restore the live fields own the same
    // array, and the destructor would otherwise delete it twice.
    backupTexture_ = -1;
    backupTexCoords_ = nullptr;
    backupTexCoordCount_ = 0;
}

void Qvc_Mesh::flipTexCoordV(int32_t texture) {
    markChanged();
    const Qvc_TextureMapping* record = findTextureMapping(texture);
    if (!record || !texCoords_)
        return;
    // With sizeV 2 a value of 0.5 becomes 1.5, so flipping twice gives back the start.
    for (uint16_t k = 0; k < std::min(vertexCount_, texCoordCapacity_); ++k)
        texCoords_[k].y = record->sizeV - texCoords_[k].y;
}

void Qvc_Mesh::rotateTexCoords(int32_t texture) {
    markChanged();
    const Qvc_TextureMapping* record = findTextureMapping(texture);
    if (!record || !texCoords_)
        return;
    const float r = record->rotation;
    // Only these three exact angles turn anything; any other rotation leaves the coordinates as
    // they are.
    if (r != 90.0f && r != 180.0f && r != 270.0f)
        return;
    for (uint16_t k = 0; k < std::min(vertexCount_, texCoordCapacity_); ++k) {
        // Both values are read before the entry is overwritten, since each new one comes from the
        // other. At 90 degrees (0.25, 0.5) becomes (0.5, -0.25); calcTexCoords shifts such
        // negative values afterwards.
        const float u = texCoords_[k].x, v = texCoords_[k].y;
        if (r == 90.0f)
            texCoords_[k] = {v, -u, texCoords_[k].z};
        else if (r == 180.0f)
            texCoords_[k] = {-u, -v, texCoords_[k].z};
        else
            texCoords_[k] = {-v, u, texCoords_[k].z};
    }
}

void Qvc_Mesh::normalizeTexCoords() {
    markChanged();
    const uint16_t n = texCoords_ ? std::min(vertexCount_, texCoordCapacity_) : 0;
    if (n == 0)
        return;
    // Only negative values are cured, by shifting all vertices alike: a minimum of -0.25 moves
    // -0.25 to 0 and 0.5 to 0.75. Nothing is scaled, and a positive minimum stays, so distances
    // between coordinates do not change.
    float minU = texCoords_[0].x, minV = texCoords_[0].y;
    for (uint16_t k = 1; k < n; ++k) {
        minU = std::min(minU, texCoords_[k].x);
        minV = std::min(minV, texCoords_[k].y);
    }
    for (uint16_t k = 0; k < n; ++k) {
        if (minU < 0.0f)
            texCoords_[k].x -= minU;
        if (minV < 0.0f)
            texCoords_[k].y -= minV;
    }
}

void Qvc_Mesh::scaleVertices(const Vector3& centre, float factor) {
    markChanged();
    // Vertices are handed over as packed floats, three to each. The stored box is not scaled with
    // them and needs calcBoundary afterwards.
    if (vertices_)
        qvmesh::scalePointsAbout(reinterpret_cast<float*>(vertices_), vertexCount_, centre, factor);
}

// ---- Texture coordinates in scene files -----------------------------------------------------

int32_t Qvc_Mesh::writeTexCoords(Qvc_FileStream& stream) const {
    // Writes three floats for every vertex, zeros where no coordinate exists, so the length
    // depends on the vertex count alone. readTexCoords relies on that, as no count is written.
    for (uint16_t k = 0; k < vertexCount_; ++k) {
        const Vector3 t = texCoordAt(k);
        for (float value : {t.x, t.y, t.z}) {
            const int32_t result = stream.writeFloat(value);
            if (result < 0)
                return result;
        }
    }
    return 0;
}

int32_t Qvc_Mesh::readTexCoords(Qvc_FileStream& stream) {
    return readTexCoordsN(stream, vertexCount_);
}

int32_t Qvc_Mesh::readTexCoordsN(Qvc_FileStream& stream, uint16_t count) {
    markChanged();
    // A count the file cannot hold comes from a damaged file.
    if (int64_t(count) * 12 > stream.remainingBytes())
        return setEngineError(kErrRead);
    // Room for every vertex even when the file holds fewer, so that drawing never reads past.
    const uint32_t size = std::max<uint32_t>({count, vertexCount_, 1u});
    // Reading goes into a separate array, so a failure part way leaves the present coordinates in
    // place. With 10 vertices and 4 entries in the file, entries 4 to 9 stay zero.
    Vector3* read = allocateZeroed<Vector3>(size);
    if (!read)
        return setEngineError(kErrMemory);
    for (uint16_t k = 0; k < count; ++k) {
        Vector3 t{};
        if (stream.readFloat(t.x) < 0 || stream.readFloat(t.y) < 0 || stream.readFloat(t.z) < 0) {
            delete[] read;
            return kErrRead;
        }
        read[k] = t;
    }
    delete[] texCoords_;
    texCoords_ = read;
    texCoordCapacity_ = uint16_t(std::min<uint32_t>(size, kMaxVertices));
    return 0;
}
