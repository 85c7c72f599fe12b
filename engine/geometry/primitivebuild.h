// Shared pieces of the primitive shapes' builds (cube, cylinder, pole, sphere, ring, revolve,
// polygon, pull, sweep): the names of their faces, the first error of a build kept, the lists
// they hand out, the placement of unit points and normals, named meshes of a given room, the
// one strip outline they draw, and the hashed index through which a corner finds the equal
// vertex already in a mesh; the rows of a side, the fan of a cap and the normal of a cut.
#pragma once

#include "base/error.h"
#include "base/filestream.h"
#include "base/mathutil.h"
#include "base/table.h"
#include "geometry/indexedmesh.h"
#include "geometry/meshalloc.h"
#include "geometry/outline.h"
#include "geometry/polygon.h"
#include "geometry/shapedef.h"
#include "geometry/stripmesh.h"
#include "text/cp932.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace primbuild {

// ---- Names of the faces ----------------------------------------------------------------------

inline const std::string& sideName() {
    static const std::string name = qvtext::sj("側面");
    return name;
}
inline const std::string& topName() {
    static const std::string name = qvtext::sj("上面");
    return name;
}
inline const std::string& bottomName() {
    static const std::string name = qvtext::sj("底面");
    return name;
}
inline const std::string& startSectionName() {
    static const std::string name = qvtext::sj("始点側断面");
    return name;
}
inline const std::string& endSectionName() {
    static const std::string name = qvtext::sj("終点側断面");
    return name;
}

// ---- Results and lists -----------------------------------------------------------------------

inline void keepFirstError(int32_t& first, int32_t result) {
    if (first >= 0 && result < 0)
        first = result;
}

template <class List> void deleteList(List** items, uint16_t count) {
    if (!items)
        return;
    for (uint16_t i = 0; i < count; ++i)
        delete items[i];
    delete[] items;
}

inline uint16_t room16(int64_t n) {
    return uint16_t(std::clamp<int64_t>(n, 0, 65535));
}

// ---- Points with flags ----------------------------------------------------------------------

// New arrays holding copies of count points and their flags (flags 0 when none are given), both
// null for a count of 0; 0, or -16 recorded and returned with nothing allocated.
template <class Point>
int32_t copyFlaggedPoints(int32_t count, const Point* points, const int32_t* flags,
                          Point*& newPoints, int32_t*& newFlags) {
    newPoints = nullptr;
    newFlags = nullptr;
    if (count <= 0)
        return 0;
    newPoints = qvmesh::allocateZeroed<Point>(std::size_t(count));
    newFlags = qvmesh::allocateZeroed<int32_t>(std::size_t(count));
    if (!newPoints || !newFlags) {
        delete[] newPoints;
        delete[] newFlags;
        newPoints = nullptr;
        newFlags = nullptr;
        return setEngineError(kErrMemory);
    }
    std::copy_n(points, count, newPoints);
    if (flags)
        std::copy_n(flags, count, newFlags);
    return 0;
}

// count = the stored count; at most capacity of the stored points and flags are copied into the
// caller's arrays (either may be null).
template <class Point>
void copyOutFlaggedPoints(int32_t storedCount, const Point* storedPoints,
                          const int32_t* storedFlags, int32_t& count, Point* points, int32_t* flags,
                          int32_t capacity) {
    count = storedCount;
    const int32_t n = std::clamp(capacity, 0, storedCount);
    if (points && n > 0)
        std::copy_n(storedPoints, n, points);
    if (flags && n > 0)
        std::copy_n(storedFlags, n, flags);
}

// ---- Copies and polygons ---------------------------------------------------------------------

// A copy of a primitive with all its parameters, or null with -16 recorded.
template <class Shape> Qvc_ShapeDef* cloneWithParameters(const Shape& shape) {
    Shape* copy = qvtable::newRecord<Shape>();
    if (!copy) {
        setEngineError(kErrMemory);
        return nullptr;
    }
    copy->copyParameters(shape);
    return copy;
}

// The copy of a primitive whose sectType closes its open ends, with them closed; null when they
// are closed already or memory runs out.
template <class Shape> Qvc_ShapeDef* closedCopy(const Shape& shape) {
    if (shape.sectType == 1)
        return nullptr;
    auto* copy = static_cast<Shape*>(shape.clone());
    if (copy)
        copy->sectType = 1;
    return copy;
}

// An empty polygon for a conversion, or null with -16 recorded.
inline Qvc_Polygon* newPolygonRecord() {
    Qvc_Polygon* polygon = qvtable::newRecord<Qvc_Polygon>();
    if (!polygon)
        setEngineError(kErrMemory);
    return polygon;
}

// ---- Scene-file records ----------------------------------------------------------------------

// The plain record of a primitive: the shared record, then the primitive's own fields; the
// first error, or 0.
template <class WriteFields>
int32_t savePlainRecord(const Qvc_ShapeDef& shape, Qvc_FileStream& stream,
                        WriteFields writeFields) {
    int32_t first = shape.Qvc_ShapeDef::saveFilePlain(stream);
    keepFirstError(first, writeFields(stream));
    return first < 0 ? first : 0;
}

// The framed record of a primitive: block 9 round the shared framed record and the primitive's
// own fields, with the tracer's names of its start and end; the first error, or 0.
template <class WriteFields>
int32_t saveFramedRecord(const Qvc_ShapeDef& shape, Qvc_FileStream& stream, const char* startTrace,
                         const char* endTrace, WriteFields writeFields) {
    int32_t first = stream.beginBlock(9);
    stream.traceName(startTrace);
    keepFirstError(first, shape.Qvc_ShapeDef::saveFile(stream));
    keepFirstError(first, writeFields(stream));
    stream.traceName(endTrace);
    keepFirstError(first, stream.endBlock(9));
    return first < 0 ? first : 0;
}

// Writes of the values of a record: an int32 or a float.
inline int32_t writeValue(Qvc_FileStream& stream, int32_t value) {
    return stream.writeInt32(value);
}
inline int32_t writeValue(Qvc_FileStream& stream, float value) {
    return stream.writeFloat(value);
}

// Writes every value in order, also after one failed; the first error, or 0.
template <class... Values> int32_t writeValues(Qvc_FileStream& stream, Values... values) {
    int32_t first = 0;
    (keepFirstError(first, writeValue(stream, values)), ...);
    return first < 0 ? first : 0;
}

// Reads of the values of a record: an int32, a float, or an array of either in order.
inline int32_t readValue(Qvc_FileStream& stream, int32_t& value) {
    return stream.readInt32(value);
}
inline int32_t readValue(Qvc_FileStream& stream, float& value) {
    return stream.readFloat(value);
}
template <class T, std::size_t N> int32_t readValue(Qvc_FileStream& stream, T (&values)[N]) {
    int32_t result = 0;
    for (std::size_t i = 0; i < N && result >= 0; ++i)
        result = readValue(stream, values[i]);
    return result;
}

// Reads the values in order until a read fails; the failed read's code, or the last read's
// result.
template <class... Values> int32_t readValues(Qvc_FileStream& stream, Values&... values) {
    int32_t result = 0;
    ((result = result >= 0 ? readValue(stream, values) : result), ...);
    return result;
}

// The framed record of a primitive read back: the shared record, then, unless it failed, the
// primitive's own fields by readFields(stream), between the tracer's names of its start and end
// and with the stream resynchronised on both sides; the first failed read's code, or what the
// last read gave. The caller stores its own fields only after all were read.
template <class ReadFields>
int32_t loadFramedRecord(Qvc_ShapeDef& shape, Qvc_FileStream& stream, const char* startTrace,
                         const char* endTrace, ReadFields readFields) {
    stream.resync(1);
    stream.traceName(startTrace);
    int32_t result = shape.Qvc_ShapeDef::loadFile(stream);
    if (result >= 0)
        result = readFields(stream);
    stream.traceName(endTrace);
    stream.resync(1);
    return result;
}

// ---- Placement -------------------------------------------------------------------------------

// Points and normals placed under one placement: a point scaled, turned and moved; a normal
// divided by the size component by component (an axis of size 0 is left alone), made unit
// length and turned.
struct Placer {
    const Qvc_Offset& p;
    Matrix3 r;
    explicit Placer(const Qvc_Offset& placement) : p(placement) {
        rotationMatrix(p.rotation.x, p.rotation.y, p.rotation.z, r);
    }
    Vector3 point(const Vector3& unit) const {
        Vector3 out;
        Qvc_ShapeDef::transformPoint(unit, p, r, out);
        return out;
    }
    Vector3 normal(const Vector3& n) const { return turned(unitNormal(n)); }
    // The normal divided and made unit length, before it is turned.
    Vector3 unitNormal(const Vector3& n) const {
        const Vector3 divided{p.size.x != 0.0f ? n.x / p.size.x : n.x,
                              p.size.y != 0.0f ? n.y / p.size.y : n.y,
                              p.size.z != 0.0f ? n.z / p.size.z : n.z};
        Vector3 unit;
        normalizeVector(divided, unit);
        return unit;
    }
    // A cap's normal is only turned.
    Vector3 turned(const Vector3& n) const {
        Vector3 out;
        transformVector(n, r, out);
        return out;
    }
    // point(v[k]) for each of the count points, in place, four at a time as normals() does.
    void points(Vector3* v, std::size_t count) const {
        std::size_t k = 0;
        for (; k + 4 <= count; k += 4) {
            Floats x, y, z;
            load(v + k, x, y, z);
            // As Qvc_ShapeDef::transformPoint: sized, turned, moved.
            x = x * p.size.x;
            y = y * p.size.y;
            z = z * p.size.z;
            store(v + k, turned(x, y, z, 0) + p.location.x, turned(x, y, z, 1) + p.location.y,
                  turned(x, y, z, 2) + p.location.z);
        }
        for (; k < count; ++k)
            v[k] = point(v[k]);
    }
    // normal(v[k]) for each of the count normals, in place: four at a time with the very
    // operations of one (each lane rounds as the lone float operation does), as the divisions
    // of a lone normal wait on one another and made the normals the dearest part of a grid.
    void normals(Vector3* v, std::size_t count) const {
        std::size_t k = 0;
        for (; k + 4 <= count; k += 4) {
            Floats x, y, z;
            load(v + k, x, y, z);
            if (p.size.x != 0.0f)
                x = x / p.size.x;
            if (p.size.y != 0.0f)
                y = y / p.size.y;
            if (p.size.z != 0.0f)
                z = z / p.size.z;
            Floats length;
            for (int i = 0; i < 4; ++i) // as vectorLength
                length[i] = float(
                    std::sqrt(double(x[i]) * x[i] + double(y[i]) * y[i] + double(z[i]) * z[i]));
            // As normalizeVector: a length not above 1e-7 (or NaN) gives the zero vector.
            const Mask keep = length > 1e-7f;
            const Floats ux = Floats(Mask(x / length) & keep);
            const Floats uy = Floats(Mask(y / length) & keep);
            const Floats uz = Floats(Mask(z / length) & keep);
            store(v + k, turned(ux, uy, uz, 0), turned(ux, uy, uz, 1), turned(ux, uy, uz, 2));
        }
        for (; k < count; ++k)
            v[k] = normal(v[k]);
    }

private:
    using Floats = float __attribute__((vector_size(16)));
    using Mask = int32_t __attribute__((vector_size(16)));
    static void load(const Vector3* v, Floats& x, Floats& y, Floats& z) {
        x = Floats{v[0].x, v[1].x, v[2].x, v[3].x};
        y = Floats{v[0].y, v[1].y, v[2].y, v[3].y};
        z = Floats{v[0].z, v[1].z, v[2].z, v[3].z};
    }
    static void store(Vector3* v, const Floats& x, const Floats& y, const Floats& z) {
        for (int i = 0; i < 4; ++i)
            v[i] = Vector3{x[i], y[i], z[i]};
    }
    // Component c of four vectors turned, as transformVector sums it.
    Floats turned(const Floats& x, const Floats& y, const Floats& z, int c) const {
        return x * r.m[0][c] + y * r.m[1][c] + z * r.m[2][c];
    }
};

struct Angle {
    float c, s;
};
inline Angle angle(float degrees) {
    const double radians = degreesToRadians(degrees);
    return {float(std::cos(radians)), float(std::sin(radians))};
}

// A mesh made with the room asked for and named, or null (the caller records -16).
template <class Mesh, class... Args>
Mesh* newMesh(const std::string& name, uint16_t vertices, Args... args) {
    Mesh* mesh = qvtable::newRecord<Mesh>(vertices, args...);
    if (mesh && vertices > 0 && mesh->capacity() != vertices) {
        delete mesh;
        return nullptr;
    }
    if (mesh)
        mesh->setName(name.c_str());
    return mesh;
}

// An indexed mesh with room for its vertices and its face indexes both, named; null when a count
// is beyond what the mesh holds or the room cannot be had (the caller records -16).
inline Qvc_IndexedMesh* newIndexedMesh(const std::string& name, int64_t vertices, int64_t indexes) {
    if (vertices > 65535 || indexes > INT32_MAX)
        return nullptr;
    auto* mesh = qvtable::newRecord<Qvc_IndexedMesh>(uint16_t(vertices), int32_t(indexes));
    if (mesh && ((vertices > 0 && mesh->capacity() != vertices) ||
                 (indexes > 0 && mesh->indexCapacity() != indexes))) {
        delete mesh;
        return nullptr;
    }
    if (mesh)
        mesh->setName(name.c_str());
    return mesh;
}

// A strip mesh with room for its vertices and its runs both, named, or null (the caller records
// -16).
inline Qvc_StripMesh* newStripMesh(const std::string& name, uint16_t vertices, uint16_t runs) {
    auto* mesh = qvtable::newRecord<Qvc_StripMesh>(vertices, runs);
    if (mesh && ((vertices > 0 && mesh->capacity() != vertices) || mesh->runCapacity() != runs)) {
        delete mesh;
        return nullptr;
    }
    if (mesh)
        mesh->setName(name.c_str());
    return mesh;
}

// ---- Mesh lists ------------------------------------------------------------------------------

// The list of meshes a build hands out, with room for all of them. Each mesh is kept as soon as
// it is made (null when it could not be), so that a failed build frees every one made; the list
// is handed out whole or not at all, -16 recorded when it or a mesh could not be made.
class MeshList {
public:
    explicit MeshList(uint16_t total)
        : total_(total), list_(qvmesh::allocateZeroed<Qvc_Mesh*>(total)) {
        if (!list_)
            setEngineError(kErrMemory);
    }
    ~MeshList() { deleteList(list_, made_); }
    MeshList(const MeshList&) = delete;
    MeshList& operator=(const MeshList&) = delete;

    bool ready() const { return list_ != nullptr; }
    template <class Mesh> Mesh* keep(Mesh* mesh) {
        list_[made_++] = mesh;
        return mesh;
    }
    Qvc_Mesh* operator[](uint16_t i) const { return list_[i]; }
    // The meshes handed out when all were built; otherwise freed, with -16 recorded.
    void handOut(bool built, uint16_t& count, Qvc_Mesh**& meshes) {
        if (!built) {
            deleteList(list_, made_);
            list_ = nullptr;
            made_ = 0;
            setEngineError(kErrMemory);
            return;
        }
        count = total_;
        meshes = list_;
        list_ = nullptr;
        made_ = 0;
    }

private:
    uint16_t total_;
    Qvc_Mesh** list_;
    uint16_t made_ = 0;
};

// ---- Outlines --------------------------------------------------------------------------------

// The one strip outline of a primitive, with room for the points and strips asked for, drawn by
// draw(outline) (false when a point or a strip does not fit), then compacted and handed out as a
// list of one. On any failure nothing is handed out and -16 is recorded.
template <class Draw>
void buildStripOutline(uint16_t& count, Qvc_PointList**& outlines, uint16_t points, uint16_t strips,
                       Draw draw) {
    Qvc_PointList** list = qvmesh::allocateZeroed<Qvc_PointList*>(1);
    if (!list) {
        setEngineError(kErrMemory);
        return;
    }
    auto* outline = qvtable::newRecord<Qvc_StripOutline>(points, strips);
    list[0] = outline;
    if (!outline || outline->capacity() != points || outline->stripCapacity() != strips ||
        !draw(outline)) {
        deleteList(list, 1);
        setEngineError(kErrMemory);
        return;
    }
    outline->compact();
    count = 1;
    outlines = list;
}

// A unit point placed and added to the current strip; false when it does not fit.
inline bool addPlacedPoint(Qvc_StripOutline* outline, const Placer& place, const Vector3& unit) {
    const Vector3 q = place.point(unit);
    return outline->addPoint(q.x, q.y, q.z) != 0;
}

// The lines of a grid of m + 1 rows and n + 1 columns, each a strip: the rows from the first on,
// each from the first column to the last, then the columns from the last back, each from the
// first row on. add(i, j) adds the point of row i, column j (false when it does not fit).
template <class Add> bool addGridLines(Qvc_StripOutline* outline, int32_t m, int32_t n, Add add) {
    bool built = true;
    for (int32_t i = 0; i <= m && built; ++i) {
        built = outline->beginStrip() != 0;
        for (int32_t j = 0; j <= n && built; ++j)
            built = add(i, j);
    }
    for (int32_t j = n; j >= 0 && built; --j) {
        built = outline->beginStrip() != 0;
        for (int32_t i = 0; i <= m && built; ++i)
            built = add(i, j);
    }
    return built;
}

// The same lines from the grid's points already placed, row by row (n + 1 points a row).
inline bool addPlacedGridLines(Qvc_StripOutline* outline, int32_t m, int32_t n,
                               const Vector3* placed) {
    const std::size_t columns = std::size_t(n) + 1;
    bool built = true;
    for (int32_t i = 0; i <= m && built; ++i)
        built = outline->beginStrip() != 0 &&
                outline->addPoints(placed + std::size_t(i) * columns, uint16_t(n + 1), 1);
    for (int32_t j = n; j >= 0 && built; --j)
        built = outline->beginStrip() != 0 &&
                outline->addPoints(placed + std::size_t(j), uint16_t(m + 1), columns);
    return built;
}

// ---- Shared vertices -------------------------------------------------------------------------

// The vertices already in a mesh, by position and normal, so that a corner finds the vertex it
// shares in constant time. It answers exactly as the mesh's own linear search would (the first
// vertex whose six floats compare equal): -0 and 0 are one key, and a corner holding a NaN is
// never equal to anything, so it is always a new vertex.
//
// An open-addressing table over a list of the keys remembered: two arrays for a whole build
// instead of a node allocated for every vertex, which made the index the largest cost of a
// build.
class VertexIndex {
public:
    // Room for `count` vertices without growing; false when memory runs out.
    bool reserve(std::size_t count) {
        try {
            entries_.reserve(count);
            if (count * 2 > slots_.size())
                rehash(std::bit_ceil(std::max<std::size_t>(count * 2, kMinSlots)));
        } catch (const std::bad_alloc&) {
            return false;
        }
        return true;
    }
    // The index of the equal vertex, or else what add() gives: the index of the vertex it
    // appended, remembered, or its negative code; -16 recorded and returned when the index
    // cannot grow (nothing appended then). One search serves both the look-up and the entry.
    template <class Add>
    int32_t findOrAdd(const Vector3& position, const Vector3& normal, Add add) {
        Key key;
        if (!makeKey(position, normal, key))
            return add();
        if (!roomForOne())
            return setEngineError(kErrMemory);
        uint32_t& slot = slots_[probe(key)];
        if (slot != 0)
            return entries_[slot - 1].index;
        const int32_t index = add();
        if (index >= 0)
            enter(slot, key, uint16_t(index));
        return index;
    }
    // False when memory runs out. An earlier equal vertex stays the one found.
    bool remember(const Vector3& position, const Vector3& normal, uint16_t index) {
        Key key;
        if (!makeKey(position, normal, key))
            return true;
        if (!roomForOne())
            return false;
        uint32_t& slot = slots_[probe(key)];
        if (slot == 0)
            enter(slot, key, index);
        return true;
    }
    void clear() {
        entries_.clear();
        std::fill(slots_.begin(), slots_.end(), 0u);
    }

private:
    static constexpr std::size_t kMinSlots = 64;
    struct Key {
        uint32_t bits[6];
        bool operator==(const Key&) const = default;
    };
    struct Entry {
        Key key;
        uint16_t index;
    };
    static uint64_t hashOf(const Key& key) {
        uint64_t h = 0;
        for (int i = 0; i < 6; i += 2)
            h = (h ^ (uint64_t(key.bits[i]) | uint64_t(key.bits[i + 1]) << 32)) *
                0x9e3779b97f4a7c15ull;
        return h ^ (h >> 29);
    }
    // The slot holding the key, or the empty slot where it belongs.
    std::size_t probe(const Key& key) const {
        const std::size_t mask = slots_.size() - 1;
        std::size_t at = std::size_t(hashOf(key) >> 20) & mask;
        while (slots_[at] != 0 && !(entries_[slots_[at] - 1].key == key))
            at = (at + 1) & mask;
        return at;
    }
    // Room for one more entry, so that entering it cannot fail; false when memory runs out.
    bool roomForOne() {
        try {
            if ((entries_.size() + 1) * 2 > slots_.size())
                rehash(std::max<std::size_t>(slots_.size() * 2, kMinSlots));
            if (entries_.size() == entries_.capacity())
                entries_.reserve(std::max<std::size_t>(entries_.size() * 2, kMinSlots / 2));
        } catch (const std::bad_alloc&) {
            return false;
        }
        return true;
    }
    void enter(uint32_t& slot, const Key& key, uint16_t index) {
        entries_.push_back({key, index});
        slot = uint32_t(entries_.size());
    }
    // A table of `size` slots (a power of two) holding the entries remembered.
    void rehash(std::size_t size) {
        slots_.assign(size, 0u);
        for (std::size_t e = 0; e < entries_.size(); ++e)
            slots_[probe(entries_[e].key)] = uint32_t(e + 1);
    }
    static bool makeKey(const Vector3& position, const Vector3& normal, Key& key) {
        const float values[6] = {position.x, position.y, position.z, normal.x, normal.y, normal.z};
        for (int i = 0; i < 6; ++i) {
            if (std::isnan(values[i]))
                return false;
            key.bits[i] = values[i] == 0.0f ? 0u : std::bit_cast<uint32_t>(values[i]);
        }
        return true;
    }
    std::vector<Entry> entries_;  // in the order remembered
    std::vector<uint32_t> slots_; // an entry's number + 1, 0 for an empty slot
};

// A new vertex without searching, remembered so that later searches find it as the mesh's own
// would. Negative when the mesh cannot grow (-16 recorded by the mesh) or the index cannot.
inline int32_t appendVertex(Qvc_IndexedMesh& mesh, VertexIndex& vertices, const Vector3& position,
                            const Vector3& normal) {
    const int32_t index = mesh.appendVertex(position, normal);
    if (index >= 0 && !vertices.remember(position, normal, uint16_t(index)))
        return setEngineError(kErrMemory);
    return index;
}

// The index of the equal vertex, or of a new one appended; negative as appendVertex.
inline int32_t findOrAddVertex(Qvc_IndexedMesh& mesh, VertexIndex& vertices,
                               const Vector3& position, const Vector3& normal) {
    return vertices.findOrAdd(position, normal,
                              [&] { return mesh.appendVertex(position, normal); });
}

// One corner into the current face of the mesh: the vertex it shares, or a new one, then its
// index into the face. Negative when the mesh or the index cannot grow.
inline int32_t addCorner(Qvc_IndexedMesh& mesh, VertexIndex& vertices, const Vector3& position,
                         const Vector3& normal) {
    const int32_t index = findOrAddVertex(mesh, vertices, position, normal);
    if (index < 0)
        return index;
    return mesh.addFaceIndex(uint16_t(index));
}

// ---- Surfaces, caps and cuts -----------------------------------------------------------------

// Rows of a grid joined by quadrilaterals between consecutive rows, counter-clockwise seen from
// outside: the sides of the cylinder, the sphere and the ring, and the ring's cut band.
// rowVertex(k, j, point, normal) gives the unit point and normal of row k at column j; columns
// below n look for an equal vertex first, column n is always new.
template <class RowVertex>
bool addRows(Qvc_IndexedMesh& mesh, int32_t rows, int32_t n, const Placer& place,
             RowVertex rowVertex) {
    const std::size_t columns = std::size_t(n) + 1;
    std::vector<uint16_t> indexes(2 * columns);
    uint16_t* previous = indexes.data();
    uint16_t* current = previous + columns;
    // A row's points and normals are placed before any is looked up, so that the divisions of
    // one corner do not wait for the search of the one before.
    std::vector<Vector3> placed(2 * columns);
    Vector3* positions = placed.data();
    Vector3* normals = positions + columns;
    VertexIndex search;
    if (!search.reserve(std::size_t(std::max(rows, 0)) * columns)) {
        setEngineError(kErrMemory);
        return false;
    }
    for (int32_t k = 0; k < rows; ++k) {
        for (int32_t j = 0; j <= n; ++j)
            rowVertex(k, j, positions[j], normals[j]);
        place.points(positions, columns);
        place.normals(normals, columns);
        for (int32_t j = 0; j <= n; ++j) {
            const int32_t index = j < n ? findOrAddVertex(mesh, search, positions[j], normals[j])
                                        : appendVertex(mesh, search, positions[j], normals[j]);
            if (index < 0)
                return false;
            current[j] = uint16_t(index);
        }
        if (k > 0) {
            for (int32_t j = 0; j < n; ++j) {
                const uint16_t quad[4] = {previous[j], current[j], current[j + 1], previous[j + 1]};
                if (mesh.addFace(quad, 4) < 0)
                    return false;
            }
        }
        std::swap(previous, current);
    }
    mesh.compact();
    return true;
}

// A cap of the cylinder or the sphere, kept in the list: a fan of `count` triangles round the
// axis point at height z, its rim of the radius given from the angle `first` on by `step` degrees
// a triangle (the bottom cap walked back), so that both are counter-clockwise seen from outside.
// Its normal is the axis, only turned. False when the mesh could not be made or built.
inline bool buildCapFan(MeshList& list, const Placer& place, bool top, float radius, float z,
                        float first, float step, int32_t count) {
    auto* mesh = list.keep(newMesh<Qvc_IndexedMesh>(top ? topName() : bottomName(),
                                                    room16(count + 2), int32_t(4 * count + 2)));
    if (!mesh)
        return false;
    const float sign = top ? 1.0f : -1.0f;
    const Vector3 normal = place.turned({0.0f, 0.0f, sign});
    const Vector3 centre = place.point({0.0f, 0.0f, z});
    auto rim = [&](float degrees) {
        const Angle a = angle(degrees);
        return place.point({radius * a.c, radius * a.s, z});
    };
    Vector3 previous = rim(first);
    for (int32_t j = 1; j <= count; ++j) {
        const Vector3 next = rim(step * float(j) * sign + first);
        if (mesh->beginFace() < 0 || mesh->addVertex(centre, normal) < 0 ||
            mesh->addVertex(previous, normal) < 0 || mesh->addVertex(next, normal) < 0)
            return false;
        previous = next;
    }
    mesh->compact();
    return true;
}

// The normal of a cut face at the cut angle g, facing out of the sector: the start cut's turned
// back from the sweep, the end cut's forward.
inline Vector3 cutNormal(const Placer& place, const Angle& g, bool start) {
    return place.normal(start ? Vector3{g.s, -g.c, 0.0f} : Vector3{-g.s, g.c, 0.0f});
}

// ---- Solids of a side, caps and cuts ---------------------------------------------------------

// The meshes a cylinder or a sphere is made of besides its side.
struct SolidLayout {
    bool topCap, bottomCap, sections;
    uint16_t total() const {
        return uint16_t(1 + (topCap ? 1 : 0) + (bottomCap ? 1 : 0) + (sections ? 2 : 0));
    }
};

// The side by side(list), then the top and bottom caps by cap(list, top) and the start and end
// sections by section(list, start) that the layout asks for. Each builder keeps the mesh it makes
// in the list and is false when it could not make or build it; the list is handed out whole when
// every one was built.
template <class Side, class Cap, class Section>
void buildSolidMeshes(const SolidLayout& layout, uint16_t& count, Qvc_Mesh**& meshes, Side side,
                      Cap cap, Section section) {
    MeshList list(layout.total());
    if (!list.ready())
        return;
    bool built = side(list);
    for (int32_t k = 0; k < 2 && built; ++k) {
        const bool top = k == 0;
        if (top ? layout.topCap : layout.bottomCap)
            built = cap(list, top);
    }
    for (int32_t k = 0; k < 2 && built && layout.sections; ++k)
        built = section(list, k == 0);
    list.handOut(built, count, meshes);
}

} // namespace primbuild
