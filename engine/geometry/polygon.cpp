/*
 * Builds, keeps, draws and stores a surface of indexed triangles. Callers add vertices, normals
 * and faces; splitFace cuts each face into triangles whose flags tell which edges stay out of the
 * outline. endBuild comes after the vertices are in, since it takes the scale and the placement's
 * size from their extents. buildMeshes and buildOutlines then scale and place the triangles and
 * cut them into pieces of limited size. The polygon owns its arrays, their counts are 16-bit, and
 * an array is replaced only once its successor has been allocated, so running out of memory leaves
 * the old one usable.
 */
#include "geometry/polygon.h"

#include "base/error.h"
#include "base/filestream.h"
#include "base/table.h"
#include "geometry/indexedmesh.h"
#include "geometry/meshalloc.h"
#include "geometry/outline.h"
#include "geometry/primitivebuild.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <memory>
#include <new>

namespace {

using primbuild::addCorner;
using primbuild::keepFirstError;

// Gives false so that a bool method can record the error and fail in one return statement; methods
// with another result type call it and return their own failure value.
bool outOfMemory() {
    setEngineError(kErrMemory);
    return false;
}

// A zeroed array of `capacity` entries holding the first `keep` entries of `array`; null when
// memory runs out (or for a capacity of 0, which needs no array).
template <class T> T* grownCopy(const T* array, uint32_t keep, uint32_t capacity) {
    // Null therefore has two meanings, and callers tell them apart by the capacity or count they
    // asked for: null with a count of 0 is success, null with any other count is a failed
    // allocation.
    if (capacity == 0)
        return nullptr;
    // The owners release this memory with delete[], so the allocator has to hand out memory that
    // delete[] can take.
    T* fresh = qvmesh::allocateZeroed<T>(capacity);
    // Without a source array all entries stay zero; roomForVertex relies on this when it makes the
    // coordinate array after vertices already exist.
    if (fresh && array)
        std::copy_n(array, std::min(keep, capacity), fresh);
    return fresh;
}

// The capacity after growing by steps of 100 until `needed` entries fit, at most 65,535; 0
// when they cannot fit.
uint32_t grownCapacity(uint32_t capacity, uint32_t needed) {
    if (needed > Qvc_Polygon::kMaxEntries)
        return 0;
    // From 100 entries with 101 needed this gives 200. From 65,500 with 65,501 needed the loop
    // reaches 65,600, which the return cuts to 65,535 so that it fits the 16-bit capacity.
    while (capacity < needed)
        capacity += Qvc_Polygon::kGrowStep;
    return std::min<uint32_t>(capacity, Qvc_Polygon::kMaxEntries);
}

// The index is taken as a signed 32-bit value, so that a negative one, such as the -1 of a failed
// addVertex, is refused instead of wrapping round to a large 16-bit index.
bool inRange(int32_t index, uint16_t count) {
    return index >= 0 && index < count;
}

// ---- Little-endian arrays of the record -----------------------------------------------------

// Each array goes out in one write, so that the block stream pads it once, at its end.
int32_t writeVectors(Qvc_FileStream& stream, const Vector3* vectors, uint16_t count) {
    if (count == 0)
        return 0;
    // The floats are put into a byte buffer one by one, so the file's byte order depends neither
    // on the processor nor on the layout of Vector3.
    std::unique_ptr<uint8_t[]> bytes(qvmesh::allocateZeroed<uint8_t>(std::size_t(count) * 12));
    if (!bytes)
        return setEngineError(kErrMemory);
    for (uint32_t i = 0; i < count; ++i) {
        const float values[3] = {vectors[i].x, vectors[i].y, vectors[i].z};
        for (int c = 0; c < 3; ++c)
            storeLittleEndian32(&bytes[i * 12 + c * 4], std::bit_cast<uint32_t>(values[c]));
    }
    const int32_t result = stream.write(bytes.get(), 12, count);
    // A result of 0 or more from the stream becomes 0, so callers need to test only for negative
    // values.
    return result < 0 ? result : 0;
}

// 0x1234 is stored as 0x34, 0x12.
void storeLittleEndian16(uint8_t* bytes, uint16_t value) {
    bytes[0] = uint8_t(value & 0xff);
    bytes[1] = uint8_t(value >> 8);
}

uint16_t loadLittleEndian16(const uint8_t* bytes) {
    return uint16_t(bytes[0] | (bytes[1] << 8));
}

int32_t writeTriangles(Qvc_FileStream& stream, const PolygonTriangle* triangles, uint16_t count) {
    if (count == 0)
        return 0;
    std::unique_ptr<uint8_t[]> bytes(qvmesh::allocateZeroed<uint8_t>(std::size_t(count) * 14));
    if (!bytes)
        return setEngineError(kErrMemory);
    for (uint32_t i = 0; i < count; ++i) {
        const PolygonTriangle& t = triangles[i];
        // One record is 14 bytes: three vertex indexes at 0 to 5, three normal indexes at 6 to 11
        // and the edge flags at 12 and 13. decodeTriangles has to use the same offsets.
        const uint16_t fields[7] = {t.vertex[0], t.vertex[1], t.vertex[2], t.normal[0],
                                    t.normal[1], t.normal[2], t.edgeFlags};
        for (int f = 0; f < 7; ++f)
            storeLittleEndian16(&bytes[i * 14 + f * 2], fields[f]);
    }
    const int32_t result = stream.write(bytes.get(), 14, count);
    return result < 0 ? result : 0;
}

// Counts are stored as signed 16-bit values, so one above 32,767 reads back negative; the cast
// restores it. For example 40,000 is in the file as -25,536 and becomes 40,000 again.
int32_t readCount(Qvc_FileStream& stream, uint16_t& count) {
    int16_t value = 0;
    const int32_t result = stream.readInt16(value);
    count = uint16_t(value);
    return result < 0 ? result : 0;
}

// Reads `count` records of `size` bytes after checking that the file holds them; -12 reported
// for a count the file cannot hold.
int32_t readRecords(Qvc_FileStream& stream, uint16_t count, int32_t size,
                    std::unique_ptr<uint8_t[]>& bytes) {
    if (count == 0)
        return 0;
    // The check comes before the allocation, so that a damaged count fails as a read error and no
    // memory is asked for.
    if (int64_t(count) * size > stream.remainingBytes())
        return setEngineError(kErrRead);
    bytes.reset(qvmesh::allocateZeroed<uint8_t>(std::size_t(count) * size));
    if (!bytes)
        return setEngineError(kErrMemory);
    const int32_t result = stream.read(bytes.get(), size, count, 0);
    return result < 0 ? result : 0;
}

// Returns null for a count of 0 as well as when memory runs out; loadFile tells the two apart by
// the count. With a count of 0 the bytes are not touched, so they may be null.
std::unique_ptr<Vector3[]> decodeVectors(const uint8_t* bytes, uint16_t count) {
    std::unique_ptr<Vector3[]> vectors;
    if (count == 0)
        return vectors;
    vectors.reset(qvmesh::allocateZeroed<Vector3>(count));
    if (!vectors)
        return vectors;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* p = bytes + i * 12;
        vectors[i] = {std::bit_cast<float>(loadLittleEndian32(p)),
                      std::bit_cast<float>(loadLittleEndian32(p + 4)),
                      std::bit_cast<float>(loadLittleEndian32(p + 8))};
    }
    return vectors;
}

std::unique_ptr<PolygonTriangle[]> decodeTriangles(const uint8_t* bytes, uint16_t count) {
    std::unique_ptr<PolygonTriangle[]> triangles;
    if (count == 0)
        return triangles;
    triangles.reset(qvmesh::allocateZeroed<PolygonTriangle>(count));
    if (!triangles)
        return triangles;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* p = bytes + i * 14;
        PolygonTriangle& t = triangles[i];
        for (int k = 0; k < 3; ++k) {
            t.vertex[k] = loadLittleEndian16(p + k * 2);
            t.normal[k] = loadLittleEndian16(p + 6 + k * 2);
        }
        t.edgeFlags = loadLittleEndian16(p + 12);
    }
    return triangles;
}

// Room for the meshes (and outlines) of a build: one per 4,096 corners, and two to spare.
uint32_t buildRoom(uint16_t triangleCount) {
    // The division rounds down, so the spare entries also cover the last, partly filled piece.
    // 10,000 triangles have 30,000 corners, which gives 7 + 2 = 9 entries. The build loops still
    // compare with this number before they add a piece.
    return (3u * triangleCount) / Qvc_Polygon::kMeshVertexRoom + 2;
}

Qvc_IndexedMesh* newBuildMesh() {
    Qvc_IndexedMesh* mesh = qvtable::newRecord<Qvc_IndexedMesh>(Qvc_Polygon::kMeshVertexRoom,
                                                                Qvc_Polygon::kMeshIndexRoom);
    // An object can exist although its arrays did not get the requested size, so both capacities
    // are compared before the mesh is used. One that falls short is deleted and counts as out of
    // memory.
    if (mesh && mesh->capacity() == Qvc_Polygon::kMeshVertexRoom &&
        mesh->indexCapacity() == Qvc_Polygon::kMeshIndexRoom)
        return mesh;
    delete mesh;
    outOfMemory();
    return nullptr;
}

Qvc_SegmentOutline* newBuildOutline() {
    Qvc_SegmentOutline* outline =
        qvtable::newRecord<Qvc_SegmentOutline>(Qvc_Polygon::kMeshVertexRoom);
    // Same test as for a new mesh: an outline without its full room is dropped here and never
    // reaches the build loop.
    if (outline && outline->capacity() == Qvc_Polygon::kMeshVertexRoom)
        return outline;
    delete outline;
    outOfMemory();
    return nullptr;
}

} // namespace

// ---- Construction -------------------------------------------------------------------------

Qvc_Polygon::Qvc_Polygon() = default;

// An array that was never made is null, which delete[] accepts.
Qvc_Polygon::~Qvc_Polygon() {
    delete[] vertices;
    delete[] texCoords;
    delete[] triangles;
    delete[] normals;
}

Qvc_ShapeDef* Qvc_Polygon::clone() const {
    Qvc_Polygon* copy = qvtable::newRecord<Qvc_Polygon>();
    if (!copy) {
        outOfMemory();
        return nullptr;
    }
    // copyPolygon has already recorded the error when it fails, so only the half-made copy has to
    // be deleted.
    if (copy->copyPolygon(*this) < 0) {
        delete copy;
        return nullptr;
    }
    return copy;
}

// Copies vertices, normals and triangles with capacities equal to the counts, so the next vertex,
// normal or triangle added makes its array grow. Texture coordinates are not part of the copy, and
// those this polygon had are freed with its vertices.
int32_t Qvc_Polygon::copyPolygon(const Qvc_Polygon& other) {
    // Needed for more than speed: freeing this polygon's arrays sets its counts to 0, and with the
    // same object on both sides those zeros would then be read back as the counts to copy.
    if (&other == this)
        return 0;
    // Every copy is made before anything of this polygon changes.
    std::unique_ptr<Vector3[]> v(grownCopy(other.vertices, other.vertexCount, other.vertexCount));
    std::unique_ptr<PolygonTriangle[]> t(
        grownCopy(other.triangles, other.triangleCount, other.triangleCount));
    std::unique_ptr<Vector3[]> n(grownCopy(other.normals, other.normalCount, other.normalCount));
    // Null is a failure only where the source has entries; an empty source array gives null too.
    if ((other.vertexCount && !v) || (other.triangleCount && !t) || (other.normalCount && !n))
        return setEngineError(kErrMemory);

    Qvc_ShapeDef::copyFrom(other);
    std::copy_n(other.reservedFactors, 3, reservedFactors);
    scale = other.scale;
    smooth = other.smooth;
    backFace = other.backFace;
    freeVertices();
    freeTriangles();
    freeNormals();
    vertices = v.release();
    triangles = t.release();
    normals = n.release();
    // The counts are set after the free calls, because those reset them to 0.
    vertexCount = vertexCapacity = other.vertexCount;
    triangleCount = triangleCapacity = other.triangleCount;
    normalCount = normalCapacity = other.normalCount;
    return 0;
}

// ---- Growth -------------------------------------------------------------------------------

int32_t Qvc_Polygon::allocate(uint16_t vertexRoom, uint16_t triangleRoom) {
    // What the polygon holds already stays; the capacities never fall below the counts.
    const uint32_t vCap = std::max(vertexRoom, vertexCount);
    // The room is taken as asked, without rounding to the growth step. Asking for 10 triangles
    // while 25 are held gives a capacity of 25.
    const uint32_t tCap = std::max(triangleRoom, triangleCount);
    std::unique_ptr<Vector3[]> v(grownCopy(vertices, vertexCount, vCap));
    std::unique_ptr<PolygonTexCoord[]> uv(texCoords ? grownCopy(texCoords, vertexCount, vCap)
                                                    : nullptr);
    std::unique_ptr<PolygonTriangle[]> t(grownCopy(triangles, triangleCount, tCap));
    // Returns 0 for failure and 1 for success, unlike the methods here that return 0 for success.
    // The old arrays are still untouched at this point.
    if ((vCap && !v) || (vCap && texCoords && !uv) || (tCap && !t)) {
        outOfMemory();
        return 0;
    }
    delete[] vertices;
    delete[] triangles;
    vertices = v.release();
    triangles = t.release();
    if (texCoords) {
        delete[] texCoords;
        texCoords = uv.release();
    }
    vertexCapacity = uint16_t(vCap);
    triangleCapacity = uint16_t(tCap);
    return 1;
}

// Room for one more vertex, the coordinate array kept as large as the vertex array; with
// withTexCoord the coordinate array is made when absent.
bool Qvc_Polygon::roomForVertex(bool withTexCoord) {
    uint32_t capacity = vertexCapacity;
    if (vertexCount >= vertexCapacity) {
        capacity = grownCapacity(vertexCapacity, uint32_t(vertexCount) + 1);
        if (capacity == 0)
            return outOfMemory();
    }
    const bool growVertices = capacity != vertexCapacity;
    // An existing coordinate array is copied only when the vertex array grows. A missing one is
    // made only on request, at the full capacity, so vertices added earlier without coordinates
    // get (0, 0).
    const bool remakeTexCoords = texCoords ? growVertices : withTexCoord;
    std::unique_ptr<Vector3[]> v(growVertices ? grownCopy(vertices, vertexCount, capacity)
                                              : nullptr);
    std::unique_ptr<PolygonTexCoord[]> uv(
        remakeTexCoords ? grownCopy(texCoords, texCoords ? vertexCount : 0, capacity) : nullptr);
    // All allocations are checked together before either array is replaced; otherwise the two
    // could end with different sizes under the one shared capacity.
    if ((growVertices && !v) || (remakeTexCoords && !uv))
        return outOfMemory();
    if (growVertices) {
        delete[] vertices;
        vertices = v.release();
    }
    if (remakeTexCoords) {
        delete[] texCoords;
        texCoords = uv.release();
    }
    vertexCapacity = uint16_t(capacity);
    return true;
}

// Reserves room for a whole face at once, so that splitFace can append its triangles without a
// failure halfway through.
bool Qvc_Polygon::roomForTriangles(uint32_t more) {
    const uint32_t needed = uint32_t(triangleCount) + more;
    if (needed <= triangleCapacity)
        return true;
    // A result of 0 means that the total would pass 65,535 triangles, which is reported in the
    // same way as lack of memory.
    const uint32_t capacity = grownCapacity(triangleCapacity, needed);
    if (capacity == 0)
        return outOfMemory();
    PolygonTriangle* t = grownCopy(triangles, triangleCount, capacity);
    if (!t)
        return outOfMemory();
    delete[] triangles;
    triangles = t;
    triangleCapacity = uint16_t(capacity);
    return true;
}

bool Qvc_Polygon::roomForNormal() {
    if (normalCount < normalCapacity)
        return true;
    const uint32_t capacity = grownCapacity(normalCapacity, uint32_t(normalCount) + 1);
    if (capacity == 0)
        return outOfMemory();
    Vector3* n = grownCopy(normals, normalCount, capacity);
    if (!n)
        return outOfMemory();
    delete[] normals;
    normals = n;
    normalCapacity = uint16_t(capacity);
    return true;
}

// ---- Vertices and normals -----------------------------------------------------------------

int32_t Qvc_Polygon::addVertex(float x, float y, float z) {
    // Returns the index of the new vertex, or -1 when there is no room; roomForVertex has then
    // recorded the error.
    if (!roomForVertex(false))
        return -1;
    vertices[vertexCount] = {x, y, z};
    // Both arrays are indexed by the same vertex number, so once coordinates exist each new vertex
    // needs an entry there too.
    if (texCoords)
        texCoords[vertexCount] = {0.0f, 0.0f};
    return vertexCount++;
}

// Searches all vertices from the start, so the cost of building a surface this way grows with the
// square of the vertex count. The first match wins, and its texture coordinates, if it has any,
// are not compared.
int32_t Qvc_Polygon::findOrAddVertex(float x, float y, float z) {
    const Vector3 point{x, y, z};
    for (uint16_t i = 0; i < vertexCount; ++i)
        if (vectorsEqual(vertices[i], point))
            return i;
    return addVertex(x, y, z);
}

int32_t Qvc_Polygon::addVertexTex(float x, float y, float z, float u, float v) {
    if (!roomForVertex(true))
        return -1;
    vertices[vertexCount] = {x, y, z};
    texCoords[vertexCount] = {u, v};
    return vertexCount++;
}

int32_t Qvc_Polygon::addNormal(float x, float y, float z) {
    if (!roomForNormal())
        return -1;
    normals[normalCount] = {x, y, z};
    return normalCount++;
}

// Does not check the index; the build loops test it with inRange first.
Vector3 Qvc_Polygon::scaledVertex(uint16_t index) const {
    const Vector3& v = vertices[index];
    return {v.x * scale.x, v.y * scale.y, v.z * scale.z};
}

// ---- Triangles and faces ------------------------------------------------------------------

void Qvc_Polygon::appendTriangle(const int32_t vertex[3], const int32_t normal[3],
                                 uint32_t edgeFlags) {
    // Relies on the caller for valid indexes and for room, both of which splitFace has settled by
    // then. A triangle given without normals points at normal 0, a placeholder until
    // computeFaceNormals or smoothNormals writes real indexes.
    PolygonTriangle& t = triangles[triangleCount++];
    for (int k = 0; k < 3; ++k) {
        t.vertex[k] = uint16_t(vertex[k]);
        t.normal[k] = uint16_t(normal ? normal[k] : 0);
    }
    t.edgeFlags = uint16_t(edgeFlags & kEdgeMask);
}

int32_t Qvc_Polygon::addTriangle(int32_t a, int32_t b, int32_t c, uint32_t edgeFlags) {
    const int32_t corners[3] = {a, b, c};
    return splitFace(3, corners, nullptr, edgeFlags);
}

int32_t Qvc_Polygon::addTriangleNormals(int32_t a, int32_t b, int32_t c, int32_t na, int32_t nb,
                                        int32_t nc, uint32_t edgeFlags) {
    const int32_t corners[3] = {a, b, c};
    const int32_t cornerNormals[3] = {na, nb, nc};
    return splitFace(3, corners, cornerNormals, edgeFlags);
}

int32_t Qvc_Polygon::addTrianglePoints(const Vector3& a, const Vector3& b, const Vector3& c,
                                       uint32_t edgeFlags) {
    // The vertices found or added stay even when the triangle is refused; they are valid
    // vertices of the polygon.
    const int32_t ia = findOrAddVertex(a.x, a.y, a.z);
    // A failed corner passes -1 on, so the later corners are not added and one test of the last
    // index covers all three.
    const int32_t ib = ia < 0 ? -1 : findOrAddVertex(b.x, b.y, b.z);
    const int32_t ic = ib < 0 ? -1 : findOrAddVertex(c.x, c.y, c.z);
    if (ic < 0)
        return kErrMemory;
    return addTriangle(ia, ib, ic, edgeFlags);
}

int32_t Qvc_Polygon::addFace(int32_t n, const int32_t* corners, uint32_t edgeFlags) {
    return splitFace(n, corners, nullptr, edgeFlags);
}

int32_t Qvc_Polygon::addFaceNormals(int32_t n, const int32_t* corners, const int32_t* normalIndexes,
                                    uint32_t edgeFlags) {
    return splitFace(n, corners, normalIndexes, edgeFlags);
}

// A face (h, r[lo], r[lo + 1], …, r[hi]) of m corners: its quad (h, r[lo], r[lo + 1], r[hi]) is
// split off, leaving the face (r[hi], r[lo + 1], …, r[hi - 1]) of m - 2 corners, whose first
// edge is the quad's inner edge; so every step keeps the corners as one head and a run of the
// original list, and the flags move down by one bit.
int32_t Qvc_Polygon::splitFace(int32_t n, const int32_t* corners, const int32_t* normalIndexes,
                               uint32_t edgeFlags) {
    // Fewer than three corners enclose no area: nothing is added and no error is recorded. The
    // result is the triangle count, as on success, so a caller sees this case only by comparing
    // the count before and after.
    if (n < 3)
        return triangleCount;
    if (!corners)
        return setEngineError(kErrBadSubIndex);
    // All corners are checked before anything is appended, so a bad index refuses the whole face
    // and leaves no part of it behind.
    for (int32_t k = 0; k < n; ++k) {
        if (!inRange(corners[k], vertexCount) ||
            (normalIndexes && !inRange(normalIndexes[k], normalCount)))
            return setEngineError(kErrBadSubIndex);
    }
    // A face of n corners always gives n - 2 triangles, so this one reservation covers every
    // append below.
    if (!roomForTriangles(uint32_t(n) - 2))
        return kErrMemory;

    // The arguments are positions in the caller's corner list, not vertex indexes; the same
    // position picks both the vertex and its normal.
    auto triangle = [&](int32_t a, int32_t b, int32_t c, uint64_t flags) {
        const int32_t v[3] = {corners[a], corners[b], corners[c]};
        if (normalIndexes) {
            const int32_t nv[3] = {normalIndexes[a], normalIndexes[b], normalIndexes[c]};
            appendTriangle(v, nv, uint32_t(flags));
        } else {
            appendTriangle(v, nullptr, uint32_t(flags));
        }
    };
    // The diagonal a–c is hidden in both halves; the second takes the edges c–d and d–a.
    auto quad = [&](int32_t a, int32_t b, int32_t c, int32_t d, uint64_t flags) {
        // Bit k of the flags hides the edge from corner k to the next one. With flags 8, which
        // hides d–a, the first triangle gets 12, whose bit 2 hides the diagonal. The second gets
        // (8 | 2) >> 1 = 5, which hides the diagonal and d–a.
        triangle(a, b, c, flags | 4);
        triangle(a, c, d, (flags | 2) >> 1);
    };

    uint64_t flags = edgeFlags;
    int32_t head = 0, lo = 1, hi = n - 1, m = n;
    // Six corners 0 to 5 give the quad 0, 1, 2, 5 and then the quad 5, 2, 3, 4, that is the
    // triangles 0-1-2, 0-2-5, 5-2-3 and 5-3-4. The winding of the face is kept throughout.
    while (m >= 5) {
        // The quad's last edge, from r[hi] back to the head, is the last edge of the remaining
        // face, so its flag sits at bit m - 1. Shifting a 64-bit value by 64 or more is undefined,
        // hence the test. The caller's flags have 32 bits, so edges from number 32 on are always
        // visible.
        const uint64_t closing = m - 1 < 64 ? (flags >> (m - 1)) & 1 : 0;
        quad(head, lo, lo + 1, hi, (flags & 3) | 4 | (closing << 3));
        head = hi;
        ++lo;
        --hi;
        // Setting bit 1 before the shift makes it bit 0 of the remaining face, which hides the
        // inner edge that the face now starts with.
        flags = (flags | 2) >> 1;
        m -= 2;
    }
    // Each step takes two corners away, so an even face ends with four corners and an odd one with
    // three. Five corners give the quad 0, 1, 2, 4 and the triangle 4, 2, 3.
    if (m == 4)
        quad(head, lo, lo + 1, hi, flags);
    else
        triangle(head, lo, hi, flags);
    return triangleCount;
}

// ---- Shrinking and freeing ----------------------------------------------------------------

void Qvc_Polygon::shrinkVertices() {
    if (vertexCapacity == vertexCount)
        return;
    std::unique_ptr<Vector3[]> v(grownCopy(vertices, vertexCount, vertexCount));
    std::unique_ptr<PolygonTexCoord[]> uv(texCoords ? grownCopy(texCoords, vertexCount, vertexCount)
                                                    : nullptr);
    // With no vertices the copies are null by design, and the code below then simply frees the old
    // arrays. On failure the larger arrays stay in use and the polygon remains valid.
    if (vertexCount && (!v || (texCoords && !uv))) {
        outOfMemory();
        return;
    }
    delete[] vertices;
    vertices = v.release();
    if (texCoords) {
        delete[] texCoords;
        texCoords = uv.release();
    }
    vertexCapacity = vertexCount;
}

void Qvc_Polygon::shrinkTriangles() {
    if (triangleCapacity == triangleCount)
        return;
    PolygonTriangle* t = grownCopy(triangles, triangleCount, triangleCount);
    if (triangleCount && !t) {
        outOfMemory();
        return;
    }
    delete[] triangles;
    triangles = t;
    triangleCapacity = triangleCount;
}

void Qvc_Polygon::shrinkNormals() {
    if (normalCapacity == normalCount)
        return;
    Vector3* n = grownCopy(normals, normalCount, normalCount);
    if (normalCount && !n) {
        outOfMemory();
        return;
    }
    delete[] normals;
    normals = n;
    normalCapacity = normalCount;
}

// The scale must be current before the size is taken from it. For vertices from x = -2 to x = 2
// the scale becomes 0.25 and the size 4, so the scaled vertices span one unit and the placement
// carries the real extent.
void Qvc_Polygon::endBuild() {
    normalizeScale();
    placement.setSize(1.0f / scale.x, 1.0f / scale.y, 1.0f / scale.z);
    shrinkVertices();
    shrinkTriangles();
}

// Coordinates go together with the vertices because they share one count and one capacity.
void Qvc_Polygon::freeVertices() {
    delete[] vertices;
    delete[] texCoords;
    vertices = nullptr;
    texCoords = nullptr;
    vertexCount = vertexCapacity = 0;
}

void Qvc_Polygon::freeTriangles() {
    delete[] triangles;
    triangles = nullptr;
    triangleCount = triangleCapacity = 0;
}

void Qvc_Polygon::freeNormals() {
    delete[] normals;
    normals = nullptr;
    normalCount = normalCapacity = 0;
}

// ---- Scale and normals --------------------------------------------------------------------

void Qvc_Polygon::normalizeScale() {
    if (vertexCount == 0) {
        scale = {1.0f, 1.0f, 1.0f};
        return;
    }
    Vector3 lo = vertices[0], hi = vertices[0];
    for (uint16_t i = 1; i < vertexCount; ++i) {
        const Vector3& v = vertices[i];
        lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
        hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
    }
    // A flat surface has no extent along one axis; 1 stands in for it there, which avoids a
    // division by zero and leaves that coordinate unscaled. Only the extent is normalised: the
    // vertices are neither moved nor changed.
    auto reciprocal = [](float extent) { return 1.0f / (extent == 0.0f ? 1.0f : extent); };
    scale = {reciprocal(hi.x - lo.x), reciprocal(hi.y - lo.y), reciprocal(hi.z - lo.z)};
}

bool Qvc_Polygon::computeFaceNormals() {
    if (triangleCount == 0) {
        freeNormals();
        // An empty polygon counts as success, with any leftover normals freed.
        return true;
    }
    // Three equal entries a triangle as long as they fit in the 16-bit count; past that the
    // corners of a triangle share one entry, which gives the same meshes.
    const uint32_t perTriangle = 3u * triangleCount <= kMaxEntries ? 3 : 1;
    const uint32_t count = perTriangle * triangleCount;
    Vector3* fresh = qvmesh::allocateZeroed<Vector3>(count);
    if (!fresh)
        return outOfMemory();
    // With three entries a triangle, triangle 2 uses normals 6, 7 and 8. That form holds up to
    // 21,845 triangles, since 3 * 21,845 = 65,535; from 21,846 on, triangle 2 uses entry 2 for all
    // its corners.
    for (uint32_t i = 0; i < triangleCount; ++i) {
        PolygonTriangle& t = triangles[i];
        Vector3 normal{0.0f, 0.0f, 0.0f};
        // Indexes can be out of date, for instance after freeVertices. Such a triangle keeps a
        // zero normal but still takes its entries, so the numbering of the others holds.
        if (inRange(t.vertex[0], vertexCount) && inRange(t.vertex[1], vertexCount) &&
            inRange(t.vertex[2], vertexCount)) {
            const Vector3& a = vertices[t.vertex[0]];
            Vector3 cross;
            // The normal is (b - a) x (c - a), so it points to the side from which the corners run
            // counter-clockwise: (0,0,0), (1,0,0), (0,1,0) gives +Z.
            crossProduct(subtractVectors(vertices[t.vertex[1]], a),
                         subtractVectors(vertices[t.vertex[2]], a), cross);
            normalizeVector(cross, normal);
        }
        for (uint32_t k = 0; k < 3; ++k) {
            const uint32_t entry = perTriangle == 3 ? i * 3 + k : i;
            fresh[entry] = normal;
            t.normal[k] = uint16_t(entry);
        }
    }
    delete[] normals;
    normals = fresh;
    normalCount = normalCapacity = uint16_t(count);
    return true;
}

// Replaces the normals with one per vertex, the mean over the triangle corners that meet there.
// Each corner weighs the same, whatever the area of its triangle: (0,0,1) and (1,0,0) meeting at a
// vertex give about (0.71, 0, 0.71). It needs existing normals, so buildMeshes computes face
// normals first.
bool Qvc_Polygon::smoothNormals() {
    if (normalCount == 0 || vertexCount == 0)
        return true;
    std::unique_ptr<Vector3[]> sums(qvmesh::allocateZeroed<Vector3>(vertexCount));
    std::unique_ptr<uint32_t[]> corners(qvmesh::allocateZeroed<uint32_t>(vertexCount));
    if (!sums || !corners)
        return outOfMemory();
    for (uint32_t i = 0; i < triangleCount; ++i) {
        const PolygonTriangle& t = triangles[i];
        for (int k = 0; k < 3; ++k) {
            if (!inRange(t.vertex[k], vertexCount) || !inRange(t.normal[k], normalCount))
                continue;
            sums[t.vertex[k]] = addVectors(sums[t.vertex[k]], normals[t.normal[k]]);
            ++corners[t.vertex[k]];
        }
    }
    for (uint32_t v = 0; v < vertexCount; ++v) {
        Vector3 mean{0.0f, 0.0f, 0.0f};
        if (corners[v] > 0)
            mean = scaleVector(sums[v], 1.0f / float(corners[v]));
        normalizeVector(mean, sums[v]);
    }
    // From here on normal i belongs to vertex i, so each triangle can reuse its vertex indexes.
    // The sums above had to be finished first, as they read the old normal indexes.
    for (uint32_t i = 0; i < triangleCount; ++i)
        std::copy_n(triangles[i].vertex, 3, triangles[i].normal);
    delete[] normals;
    normals = sums.release();
    normalCount = normalCapacity = vertexCount;
    return true;
}

// ---- Meshes and outlines ------------------------------------------------------------------

void Qvc_Polygon::buildMeshes(uint16_t& count, Qvc_Mesh**& meshes, Qvc_Offset p) {
    count = 0;
    meshes = nullptr;
    // Face normals serve this build only when the polygon has none of its own.
    const bool borrowedNormals = normalCount == 0;
    if (borrowedNormals)
        computeFaceNormals();
    // Normals of the polygon's own are replaced for good here, not just for this build. A repeated
    // build averages equal copies of each vertex's normal and so keeps its direction.
    if (smooth == 1)
        smoothNormals();
    Matrix3 r;
    rotationMatrix(p.rotation.x, p.rotation.y, p.rotation.z, r);
    oneSided = backFace;

    const uint32_t room = buildRoom(triangleCount);
    Qvc_Mesh** list = qvmesh::allocateZeroed<Qvc_Mesh*>(room);
    Qvc_IndexedMesh* mesh = list ? newBuildMesh() : nullptr;
    // Covers a failed list as well as a failed first mesh; the outputs still hold 0 and null from
    // the start of the method.
    if (!mesh) {
        delete[] list;
        if (borrowedNormals)
            freeNormals();
        outOfMemory();
        return;
    }
    list[0] = mesh;
    uint16_t built = 1;
    int32_t corners = 0;
    primbuild::VertexIndex shared;
    for (uint32_t i = 0; i < triangleCount; ++i) {
        // Tested before a triangle is added, so a mesh can end up with three corners more than
        // kCornersPerMesh; the limit has to leave that room.
        if (corners > kCornersPerMesh) {
            // A new mesh starts only for a triangle that needs it, so none is left empty.
            mesh->compact();
            mesh = built < room ? newBuildMesh() : nullptr;
            // The loop ends here with mesh null, which is why compact is guarded below. The meshes
            // finished so far are still handed back.
            if (!mesh)
                break;
            list[built++] = mesh;
            corners = 0;
            // The entries refer to vertices of the mesh just finished and would give wrong indexes
            // in the new one.
            shared.clear();
        }
        const PolygonTriangle& t = triangles[i];
        // A triangle with an index out of range is skipped and does not count towards the mesh's
        // corners.
        if (!inRange(t.vertex[0], vertexCount) || !inRange(t.vertex[1], vertexCount) ||
            !inRange(t.vertex[2], vertexCount))
            continue;
        bool added = mesh->beginFace() >= 0;
        for (int k = 0; k < 3 && added; ++k) {
            Vector3 position, normal{0.0f, 0.0f, 0.0f};
            // Positions take the scale and the whole placement, while normals are only rotated. A
            // corner whose normal index is out of range gets a zero normal.
            transformPoint(scaledVertex(t.vertex[k]), p, r, position);
            if (inRange(t.normal[k], normalCount))
                transformVector(normals[t.normal[k]], r, normal);
            if (texCoords) {
                const PolygonTexCoord& uv = texCoords[t.vertex[k]];
                // With texture coordinates each corner becomes a vertex of its own; without them
                // addCorner is given the index of the current mesh's vertices, so corners can be
                // shared.
                added = mesh->addVertexTex(position, Vector3{uv.u, uv.v, 0.0f}, normal) >= 0;
            } else {
                added = addCorner(*mesh, shared, position, normal) >= 0;
            }
        }
        if (!added)
            break; // the mesh recorded -16; what is built so far is handed back
        corners += 3;
    }
    if (mesh)
        mesh->compact();
    if (borrowedNormals)
        freeNormals();
    // The outputs are set only at the end; the polygon keeps no pointer to the list or its meshes.
    count = built;
    meshes = list;
}

void Qvc_Polygon::buildOutlines(uint16_t& count, Qvc_PointList**& outlines, Qvc_Offset p) {
    count = 0;
    outlines = nullptr;
    Matrix3 r;
    rotationMatrix(p.rotation.x, p.rotation.y, p.rotation.z, r);

    const uint32_t room = buildRoom(triangleCount);
    Qvc_PointList** list = qvmesh::allocateZeroed<Qvc_PointList*>(room);
    Qvc_SegmentOutline* outline = list ? newBuildOutline() : nullptr;
    if (!outline) {
        delete[] list;
        outOfMemory();
        return;
    }
    list[0] = outline;
    uint16_t built = 1;
    int32_t corners = 0;
    for (uint32_t i = 0; i < triangleCount; ++i) {
        if (corners > kCornersPerMesh) {
            outline->compact();
            outline = built < room ? newBuildOutline() : nullptr;
            if (!outline)
                break;
            list[built++] = outline;
            corners = 0;
        }
        const PolygonTriangle& t = triangles[i];
        if (!inRange(t.vertex[0], vertexCount) || !inRange(t.vertex[1], vertexCount) ||
            !inRange(t.vertex[2], vertexCount))
            continue;
        Vector3 placed[3];
        for (int k = 0; k < 3; ++k)
            transformPoint(scaledVertex(t.vertex[k]), p, r, placed[k]);
        bool added = true;
        for (int k = 0; k < 3 && added; ++k) {
            // Edge k runs from corner k to the next, and corner 2 closes back to corner 0. Flags
            // of 4 draw 0–1 and 1–2 only. Triangles are not compared here, so the flags alone keep
            // a face's diagonals out of the outline.
            if (t.edgeFlags & (1u << k))
                continue;
            const Vector3& a = placed[k];
            const Vector3& b = placed[(k + 1) % 3];
            added = outline->addPoint(a.x, a.y, a.z) && outline->addPoint(b.x, b.y, b.z);
        }
        if (!added)
            break;
        corners += 3;
    }
    if (outline)
        outline->compact();
    count = built;
    outlines = list;
}

// ---- Scene file ---------------------------------------------------------------------------

int32_t Qvc_Polygon::writeParameters(Qvc_FileStream& stream) const {
    // Writes the body common to both record forms. The order has to match loadFile, which finds
    // each array through the count in front of it. Writing goes on after an error, and the first
    // one is returned.
    int32_t first = 0;
    keepFirstError(first, stream.writeFloat(scale.x));
    keepFirstError(first, stream.writeFloat(scale.y));
    keepFirstError(first, stream.writeFloat(scale.z));
    keepFirstError(first, stream.writeInt16(int16_t(vertexCount)));
    keepFirstError(first, writeVectors(stream, vertices, vertexCount));
    keepFirstError(first, stream.writeInt16(int16_t(normalCount)));
    keepFirstError(first, writeVectors(stream, normals, normalCount));
    keepFirstError(first, stream.writeInt16(int16_t(triangleCount)));
    keepFirstError(first, writeTriangles(stream, triangles, triangleCount));
    keepFirstError(first, stream.writeInt32(smooth));
    for (int i = 0; i < 3; ++i)
        keepFirstError(first, stream.writeInt32(-1));
    return first < 0 ? first : 0;
}

int32_t Qvc_Polygon::saveFilePlain(Qvc_FileStream& stream) const {
    return primbuild::savePlainRecord(*this, stream,
                                      [this](Qvc_FileStream& s) { return writeParameters(s); });
}

int32_t Qvc_Polygon::saveFile(Qvc_FileStream& stream) const {
    return primbuild::saveFramedRecord(*this, stream, "Qvc_Polygon::saveFile1",
                                       "Qvc_Polygon::saveFile2",
                                       [this](Qvc_FileStream& s) { return writeParameters(s); });
}

int32_t Qvc_Polygon::loadFile(Qvc_FileStream& stream) {
    stream.resync(1);
    stream.traceName("Qvc_Polygon::loadFile1");
    int32_t result = Qvc_ShapeDef::loadFile(stream);
    if (result < 0)
        return result;

    // Everything is read and checked before the polygon's arrays are replaced.
    Vector3 newScale{1.0f, 1.0f, 1.0f};
    uint16_t vCount = 0, nCount = 0, tCount = 0;
    std::unique_ptr<uint8_t[]> vBytes, nBytes, tBytes;
    int32_t newSmooth = 0;
    // The || chain stops at the first failure, and result then holds that error. Each count has to
    // be read before its records, since it sets their length.
    if ((result = stream.readVector(newScale)) < 0 || (result = readCount(stream, vCount)) < 0 ||
        (result = readRecords(stream, vCount, 12, vBytes)) < 0 ||
        (result = readCount(stream, nCount)) < 0 ||
        (result = readRecords(stream, nCount, 12, nBytes)) < 0 ||
        (result = readCount(stream, tCount)) < 0 ||
        (result = readRecords(stream, tCount, 14, tBytes)) < 0 ||
        (result = stream.readInt32(newSmooth)) < 0)
        return result;
    for (int i = 0; i < 3; ++i) {
        int32_t spare = 0;
        if ((result = stream.readInt32(spare)) < 0)
            return result;
    }
    stream.traceName("Qvc_Polygon::loadFile2");
    stream.resync(1);

    std::unique_ptr<Vector3[]> v = decodeVectors(vBytes.get(), vCount);
    std::unique_ptr<Vector3[]> n = decodeVectors(nBytes.get(), nCount);
    std::unique_ptr<PolygonTriangle[]> t = decodeTriangles(tBytes.get(), tCount);
    // A null array is an error only where the record announced entries, as the decoders also
    // return null for a count of 0.
    if ((vCount && !v) || (nCount && !n) || (tCount && !t))
        return setEngineError(kErrMemory);
    // A triangle naming a vertex or normal the record does not hold comes only from a damaged
    // file; without normals the indexes are unused (face normals replace them).
    for (uint32_t i = 0; i < tCount; ++i) {
        for (int k = 0; k < 3; ++k) {
            // The vertex test also refuses a record that has triangles but no vertices, because no
            // index is below 0.
            if (t[i].vertex[k] >= vCount || (nCount && t[i].normal[k] >= nCount))
                return setEngineError(kErrRead);
        }
    }

    // Nothing below can fail. Old texture coordinates go with the vertices, as the record carries
    // none.
    freeVertices();
    freeTriangles();
    freeNormals();
    scale = newScale;
    vertices = v.release();
    normals = n.release();
    triangles = t.release();
    vertexCount = vertexCapacity = vCount;
    normalCount = normalCapacity = nCount;
    triangleCount = triangleCapacity = tCount;
    smooth = newSmooth;
    // The record has no field for this flag, so it is reset here instead of keeping the value from
    // before the load.
    backFace = 0;
    return 0;
}

// ---- Render files -------------------------------------------------------------------------

void Qvc_Polygon::raytraceFileOut(Qvc_RenderTextStream& stream, int32_t colour, int32_t texture,
                                  int32_t translucent) {
    writeScaledMeshesText(stream, colour, texture, translucent);
}

void Qvc_Polygon::binaryFileOut(Qvc_RenderBinaryStream& stream, int32_t colour, int32_t texture,
                                int32_t translucent) {
    writeScaledMeshesBinary(stream, colour, texture, translucent);
}
