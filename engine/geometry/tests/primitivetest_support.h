// Shared pieces of the primitive-shape tests (cube, cylinder, pole, sphere, ring, revolve,
// polygon, pull, sweep, roof, wall): little-endian bytes of the scene file, the shared framed
// record, meshes and outlines freed with their holder, allocation failures and quiet message
// boxes, two independent checks of the solid a set of meshes forms, and the render files.
#pragma once

#include "base/blockstream.h"
#include "base/mathutil.h"
#include "base/renderstream.h"
#include "base/table.h"
#include "geometry/mesh.h"
#include "geometry/outline.h"
#include "geometry/polygon.h"
#include "geometry/shapedef.h"
#include "model/engine.h"
#include "text/cp932.h"

#include "lefields.h"
#include "qvtest.h"
#include "vendra.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace primtest {

inline void expectVector(const Vector3& actual, float x, float y, float z,
                         float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, x, tolerance);
    EXPECT_NEAR(actual.y, y, tolerance);
    EXPECT_NEAR(actual.z, z, tolerance);
}

// ---- Bytes of the scene file ----------------------------------------------------------------

using qvtest::le32;
using qvtest::leFloats;
using qvtest::readBytes;

inline void writeBytes(const std::string& path, const std::string& bytes) {
    qvtest::writeFile(path, std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

// The shared record of a shape definition in a framed file, nested one level down.
inline std::string framedShapeDef(const std::string& offset, float factor) {
    return "%KEY09AB" + std::string("%KEY09AC") + offset + "%YEK09AC" + leFloats({factor}) +
           le32(-1) + "%KEY11AC" + "%KEY09AD" + offset + "%YEK09AD" + "%YEK11AC" + "%YEK09AB";
}

// A framed primitive record: the shared record (placement, factor, spare, the level-11 copy)
// followed by the primitive's own fields.
inline std::string framedRecord(const std::string& offset, float factor,
                                const std::string& fields) {
    return "%KEY09AA" + framedShapeDef(offset, factor) + fields + "%YEK09AA";
}

// The records of the odd shape (see expectSavedRecord) ahead of the primitive's own fields:
// plain, with the factor 2 folded into the placement, or framed, with the factor kept.
inline std::string oddPlainRecord(const std::string& fields) {
    return leFloats({2, 0, 0, 0, 0, 0, 2, 2, 2}) + le32(-1) + le32(-1) + le32(-1) + le32(-1) +
           fields;
}
inline std::string oddFramedRecord(const std::string& fields) {
    return framedRecord(leFloats({1, 0, 0, 0, 0, 0, 1, 1, 1}) + le32(-1) + le32(-1), 2.0f, fields);
}

// A record saved in the framed (version 10) or the plain (version 8) form, and loaded back.
inline void save(const Qvc_ShapeDef& shape, const std::string& path, bool framed) {
    Qvc_BlockStream out(path.c_str(), "wb", 10);
    out.setVersion(framed ? 10 : 8);
    ASSERT_EQ(framed ? shape.saveFile(out) : shape.saveFilePlain(out), 0);
}

inline int32_t load(Qvc_ShapeDef& shape, const std::string& path, bool framed) {
    Qvc_BlockStream in(path.c_str(), "rb", 10);
    in.setVersion(framed ? 10 : 8);
    return shape.loadFile(in);
}

// The plain shared record of a shape at the origin with size 1: the placement and four spare
// words.
inline std::string plainUnitShapeDef() {
    return leFloats({0, 0, 0, 0, 0, 0, 1, 1, 1}) + le32(-1) + le32(-1) + le32(-1) + le32(-1);
}

// The first `cut` bytes of a plain record written and loaded into the shape.
inline int32_t loadTruncated(Qvc_ShapeDef& shape, const std::string& path,
                             const std::string& record, size_t cut) {
    writeBytes(path, record.substr(0, cut));
    return load(shape, path, false);
}

// ---- Built meshes and outlines, freed with the object ---------------------------------------

// Meshes handed out by a build; mesh(i) is one of them as the kind the shape builds.
template <class MeshKind = Qvc_Mesh> struct BuiltMeshes {
    uint16_t count = 0;
    Qvc_Mesh** meshes = nullptr;
    ~BuiltMeshes() {
        for (uint16_t i = 0; i < count; ++i)
            delete meshes[i];
        delete[] meshes;
    }
    MeshKind& mesh(int i) const { return *static_cast<MeshKind*>(meshes[i]); }
};
using Built = BuiltMeshes<>;

struct BuiltOutlines {
    uint16_t count = 0;
    Qvc_PointList** outlines = nullptr;
    ~BuiltOutlines() {
        for (uint16_t i = 0; i < count; ++i)
            delete outlines[i];
        delete[] outlines;
    }
};

inline int32_t faceCount(const Qvc_Mesh& mesh) {
    int32_t faces = 0;
    for (int32_t j = 0; j < mesh.indexCount(); j += mesh.indexAt(j) + 1)
        ++faces;
    return faces;
}

inline std::vector<int32_t> stripLengths(const Qvc_PointList& outline) {
    std::vector<int32_t> lengths;
    for (int32_t s = 0; s < outline.stripCount(); ++s)
        lengths.push_back(outline.stripLength(s));
    return lengths;
}

// ---- Failures on purpose --------------------------------------------------------------------

struct FailAllocations {
    explicit FailAllocations(int32_t after) { qvtable::failAllocationAfter(after); }
    ~FailAllocations() { qvtable::failAllocationAfter(-1); }
};

// The engine's message boxes counted instead of shown while a test provokes errors.
struct QuietMessages {
    int32_t boxes = 0;
    QuietMessages() { qvSetMessageBoxHook(&QuietMessages::count, this); }
    ~QuietMessages() { qvSetMessageBoxHook(nullptr, nullptr); }
    static int32_t count(const char*, const char*, int32_t, void* user) {
        ++static_cast<QuietMessages*>(user)->boxes;
        return QV_IDOK;
    }
};

// The empty polygon a conversion starts from, and a copy that fails with -16 when memory runs
// out.
inline void expectPolygonAndFailedClone(const Qvc_ShapeDef& shape) {
    std::unique_ptr<Qvc_Polygon> polygon(shape.newPolygon());
    ASSERT_NE(polygon, nullptr);
    EXPECT_EQ(polygon->getType(), kShapePolygon);

    QuietMessages quiet;
    FailAllocations fail(0);
    clearEngineError();
    EXPECT_EQ(shape.clone(), nullptr);
    EXPECT_EQ(engineLastError(), kErrMemory);
}

// The slots every primitive shares, for a shape placed at (1, 2, 3) with a factor of 0.5 and
// made one-sided: its type; a clone of that type keeping the placement, the factor, the flag and
// the parameters (checked by expectParameters); copyFrom, which takes the placement but leaves
// a new shape's parameters (checked by expectDefaults); the empty polygon of a conversion and a
// clone failing for want of memory.
template <class Shape, class ExpectParameters, class ExpectDefaults>
void expectSharedSlots(const Shape& shape, int32_t type, ExpectParameters expectParameters,
                       ExpectDefaults expectDefaults) {
    EXPECT_EQ(shape.getType(), type);
    std::unique_ptr<Qvc_ShapeDef> copy(shape.clone());
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->getType(), type);
    const auto& c = static_cast<const Shape&>(*copy);
    expectParameters(c);
    expectVector(c.placement.location, 1, 2, 3);
    EXPECT_EQ(c.unitFactor, 0.5f);
    EXPECT_EQ(c.oneSided, 1);

    Shape other;
    other.copyFrom(shape);
    expectVector(other.placement.location, 1, 2, 3);
    expectDefaults(other);

    expectPolygonAndFailedClone(shape);
}

// ---- Records of the odd shape -----------------------------------------------------------------

// The odd shape is at (1, 0, 0) with size 1 and a unit factor of 2, so its plain record holds
// the factor folded into the placement. Saved in the plain (version 8) or the framed (version
// 10) form, the file holds exactly `expected`, of `size` bytes.
inline void expectSavedRecord(const Qvc_ShapeDef& shape, const std::string& path, bool framed,
                              const std::string& expected, size_t size) {
    {
        Qvc_BlockStream out(path.c_str(), "wb", 10);
        out.setVersion(framed ? 10 : 8);
        EXPECT_EQ(framed ? shape.saveFile(out) : shape.saveFilePlain(out), 0);
    }
    EXPECT_EQ(expected.size(), size);
    EXPECT_EQ(readBytes(path), expected);
}

// That record loaded back whole into a new shape: the parameters checked by
// expectParameters, the placement as saved (plain: the factor folded in, framed: kept).
template <class Shape, class ExpectParameters>
void expectLoadedRecord(const std::string& path, bool framed, ExpectParameters expectParameters) {
    Qvc_BlockStream in(path.c_str(), "rb", 10);
    in.setVersion(framed ? 10 : 8);
    Shape back;
    EXPECT_EQ(back.loadFile(in), 0);
    expectParameters(back);
    if (framed) {
        expectVector(back.placement.location, 1, 0, 0);
        EXPECT_EQ(back.unitFactor, 2.0f);
    } else {
        expectVector(back.placement.location, 2, 0, 0);
        expectVector(back.placement.size, 2, 2, 2);
        EXPECT_EQ(back.unitFactor, 1.0f);
    }
    EXPECT_EQ(in.remainingBytes(), 0);
}

// ---- What the faces of a set of meshes form ---------------------------------------------------

// With corners closer than the tolerance taken as one (searched one by one).
struct Solid {
    bool closed = false; // every edge met exactly once in each direction
    int openEdges = 0;   // directed edges without their reverse
    double volume = 0.0; // signed: positive when the faces wind outwards
    int badNormals = 0;  // vertex normals not of unit length or facing away from their face
};

inline Solid analyse(const Built& b, float tolerance) {
    Solid solid;
    std::vector<Vector3> corners;
    auto cornerId = [&](const Vector3& p) {
        for (size_t k = 0; k < corners.size(); ++k)
            if (vectorLength(subtractVectors(p, corners[k])) <= tolerance)
                return int(k);
        corners.push_back(p);
        return int(corners.size() - 1);
    };
    std::map<std::pair<int, int>, int> edges;
    for (uint16_t m = 0; m < b.count; ++m) {
        const Qvc_Mesh& mesh = *b.meshes[m];
        for (int32_t j = 0; j < mesh.indexCount();) {
            const int32_t n = mesh.indexAt(j);
            std::vector<uint16_t> v;
            for (int32_t k = 1; k <= n; ++k)
                v.push_back(mesh.indexAt(j + k));
            j += n + 1;
            // Volume by the divergence theorem, normal of the face by Newell's rule.
            double nx = 0, ny = 0, nz = 0;
            for (int32_t k = 0; k < n; ++k) {
                const Vector3 p = mesh.vertexAt(v[k]), q = mesh.vertexAt(v[(k + 1) % n]);
                nx += (double(p.y) - q.y) * (double(p.z) + q.z);
                ny += (double(p.z) - q.z) * (double(p.x) + q.x);
                nz += (double(p.x) - q.x) * (double(p.y) + q.y);
            }
            for (int32_t k = 1; k + 1 < n; ++k) {
                const Vector3 a = mesh.vertexAt(v[0]), c = mesh.vertexAt(v[k]),
                              d = mesh.vertexAt(v[k + 1]);
                solid.volume += (double(a.x) * (double(c.y) * d.z - double(c.z) * d.y) +
                                 double(a.y) * (double(c.z) * d.x - double(c.x) * d.z) +
                                 double(a.z) * (double(c.x) * d.y - double(c.y) * d.x)) /
                                6.0;
            }
            const double length = std::sqrt(nx * nx + ny * ny + nz * nz);
            for (uint16_t index : v) {
                const Vector3 normal = mesh.normalAt(index);
                if (std::fabs(vectorLength(normal) - 1.0f) > 1e-4f)
                    ++solid.badNormals;
                else if (length > 1e-12 &&
                         (nx * normal.x + ny * normal.y + nz * normal.z) / length <= 0.0)
                    ++solid.badNormals;
            }
            // The edges between distinct corners (a pole or an apex row collapses).
            std::vector<int> ring;
            for (uint16_t index : v) {
                const int id = cornerId(mesh.vertexAt(index));
                if (ring.empty() || ring.back() != id)
                    ring.push_back(id);
            }
            while (ring.size() > 1 && ring.front() == ring.back())
                ring.pop_back();
            for (size_t k = 0; ring.size() > 2 && k < ring.size(); ++k)
                ++edges[{ring[k], ring[(k + 1) % ring.size()]}];
        }
    }
    solid.closed = !edges.empty();
    for (const auto& [edge, uses] : edges) {
        const auto reverse = edges.find({edge.second, edge.first});
        const bool paired = uses == 1 && reverse != edges.end() && reverse->second == 1;
        solid.closed = solid.closed && paired;
        solid.openEdges += paired ? 0 : 1;
    }
    return solid;
}

// ---- The same, with points within 1e-4 found through a grid ----------------------------------

// Faces from the face list every mesh exposes.
inline std::vector<std::vector<uint16_t>> facesOf(const Qvc_Mesh& mesh) {
    std::vector<std::vector<uint16_t>> faces;
    for (int32_t j = 0; j < mesh.indexCount();) {
        const uint16_t n = mesh.indexAt(j);
        std::vector<uint16_t> face;
        for (uint16_t k = 1; k <= n; ++k)
            face.push_back(mesh.indexAt(j + k));
        faces.push_back(face);
        j += n + 1;
    }
    return faces;
}

// Points within 1e-4 of each other are one point (a grid of cells and their neighbours).
class PointIds {
public:
    int32_t id(const Vector3& p) {
        const double q = 1e-4;
        const long cx = std::lround(p.x / q), cy = std::lround(p.y / q), cz = std::lround(p.z / q);
        for (long dx = -1; dx <= 1; ++dx)
            for (long dy = -1; dy <= 1; ++dy)
                for (long dz = -1; dz <= 1; ++dz) {
                    auto found = cells_.find({cx + dx, cy + dy, cz + dz});
                    if (found == cells_.end())
                        continue;
                    for (auto [point, n] : found->second)
                        if (std::fabs(point.x - p.x) <= q && std::fabs(point.y - p.y) <= q &&
                            std::fabs(point.z - p.z) <= q)
                            return n;
                }
        cells_[{cx, cy, cz}].push_back({p, next_});
        return next_++;
    }

private:
    std::map<std::tuple<long, long, long>, std::vector<std::pair<Vector3, int32_t>>> cells_;
    int32_t next_ = 0;
};

struct GridSolid {
    int32_t faces = 0;
    int32_t unmatchedEdges = 0; // directed edges without an opposite partner
    double volume = 0.0;        // signed, positive when wound outwards
    int32_t inwardNormals = 0;  // vertex normals facing away from their face
    int32_t nonUnitNormals = 0;
};

inline GridSolid inspect(const Built& b) {
    GridSolid s;
    PointIds ids;
    std::map<std::pair<int32_t, int32_t>, int32_t> edges;
    for (uint16_t m = 0; m < b.count; ++m) {
        const Qvc_Mesh& mesh = *b.meshes[m];
        for (const auto& face : facesOf(mesh)) {
            ++s.faces;
            std::vector<int32_t> corner;
            for (uint16_t v : face)
                corner.push_back(ids.id(mesh.vertexAt(v)));
            for (size_t k = 0; k < face.size(); ++k) {
                const int32_t a = corner[k], c = corner[(k + 1) % face.size()];
                if (a != c)
                    ++edges[{a, c}];
            }
            // Newell's normal, and the volume of the fan round the first corner.
            double nx = 0, ny = 0, nz = 0;
            for (size_t k = 0; k < face.size(); ++k) {
                const Vector3 p = mesh.vertexAt(face[k]);
                const Vector3 q = mesh.vertexAt(face[(k + 1) % face.size()]);
                nx += (double(p.y) - q.y) * (double(p.z) + q.z);
                ny += (double(p.z) - q.z) * (double(p.x) + q.x);
                nz += (double(p.x) - q.x) * (double(p.y) + q.y);
            }
            const Vector3 p0 = mesh.vertexAt(face[0]);
            for (size_t k = 1; k + 1 < face.size(); ++k) {
                const Vector3 p = mesh.vertexAt(face[k]), q = mesh.vertexAt(face[k + 1]);
                s.volume += (double(p0.x) * (double(p.y) * q.z - double(p.z) * q.y) +
                             double(p0.y) * (double(p.z) * q.x - double(p.x) * q.z) +
                             double(p0.z) * (double(p.x) * q.y - double(p.y) * q.x)) /
                            6.0;
            }
            const double length = std::sqrt(nx * nx + ny * ny + nz * nz);
            for (uint16_t v : face) {
                const Vector3 n = mesh.normalAt(v);
                if (std::fabs(vectorLength(n) - 1.0f) > 1e-4f)
                    ++s.nonUnitNormals;
                if (length > 1e-9 && (n.x * nx + n.y * ny + n.z * nz) / length <= 0.0)
                    ++s.inwardNormals;
            }
        }
    }
    for (const auto& [edge, count] : edges) {
        const auto reverse = edges.find({edge.second, edge.first});
        const int32_t partners = reverse == edges.end() ? 0 : reverse->second;
        if (count > partners)
            s.unmatchedEdges += count - partners;
    }
    return s;
}

// The solid the meshes form: every normal of unit length and pointing out, and closed round a
// positive volume or open, as expected; handed back for further checks.
inline GridSolid expectClosedOrOpen(const Built& b, bool closed) {
    const GridSolid solid = inspect(b);
    EXPECT_EQ(solid.nonUnitNormals, 0);
    EXPECT_EQ(solid.inwardNormals, 0);
    if (closed) {
        EXPECT_EQ(solid.unmatchedEdges, 0);
        EXPECT_GT(solid.volume, 0.0);
    } else {
        EXPECT_GT(solid.unmatchedEdges, 0);
    }
    return solid;
}

// Each mesh's name (given in UTF-8), face count and vertex count, as a table of cases gives
// them.
inline void expectMeshTable(const Built& b, const std::vector<const char*>& names,
                            const std::vector<int>& faces, const std::vector<int>& vertices) {
    for (uint16_t i = 0; i < b.count; ++i) {
        EXPECT_EQ(std::string(b.meshes[i]->name()), qvtext::sj(names[i]));
        EXPECT_EQ(int(facesOf(*b.meshes[i]).size()), faces[i]);
        EXPECT_EQ(b.meshes[i]->vertexCount(), vertices[i]);
    }
}

// ---- Render files ---------------------------------------------------------------------------

// The shape's text render file written and read back.
inline std::string renderText(Qvc_ShapeDef& shape, const std::string& path, int32_t colour,
                              int32_t texture = -1, int32_t translucent = 0) {
    {
        Qvc_RenderTextStream out(path.c_str());
        shape.raytraceFileOut(out, colour, texture, translucent);
    }
    return qvtest::readText(path);
}

// The shape's binary render file written and read back.
inline std::string renderBinary(Qvc_ShapeDef& shape, const std::string& path, int32_t colour,
                                int32_t texture = -1, int32_t translucent = 0) {
    {
        Qvc_RenderBinaryStream out(path.c_str());
        shape.binaryFileOut(out, colour, texture, translucent);
    }
    return readBytes(path);
}

// How many times the text stands in what was written (overlapping places counted).
inline size_t occurrences(const std::string& written, const std::string& text) {
    size_t count = 0;
    for (size_t at = written.find(text); at != std::string::npos; at = written.find(text, at + 1))
        ++count;
    return count;
}

// The triangles the render and X files carry of a mesh's faces: each face a fan around its last
// corner, less the triangles with a repeated corner (an index or a point twice).
inline int32_t triangleCount(const Qvc_Mesh& mesh) {
    auto same = [&mesh](uint16_t a, uint16_t b) {
        const Vector3 p = mesh.vertexAt(a), q = mesh.vertexAt(b);
        return a == b || (p.x == q.x && p.y == q.y && p.z == q.z);
    };
    int32_t triangles = 0;
    for (const auto& face : facesOf(mesh)) {
        if (face.size() < 3)
            continue;
        const uint16_t last = face.back();
        for (std::size_t k = 0; k + 2 < face.size(); ++k)
            if (!same(last, face[k]) && !same(face[k], face[k + 1]) && !same(last, face[k + 1]))
                ++triangles;
    }
    return triangles;
}

// The size of the binary render file of the meshes: a record a mesh of 21 bytes of header and
// counts, 24 a vertex and 12 a triangle.
inline size_t binaryRenderBytes(const Built& b) {
    size_t bytes = 0;
    for (uint16_t i = 0; i < b.count; ++i)
        bytes +=
            21 + 24 * size_t(b.meshes[i]->vertexCount()) + 12 * size_t(triangleCount(*b.meshes[i]));
    return bytes;
}

// Every allocation of a mesh build made to fail in turn (a new shape from makeShape each
// time), until a build meets no failure: that one hands back `meshes` meshes and needed more
// than `fewestAllocations` allocations. A failed build records -16 and hands back nothing, or
// (only when a shrinking failed) every mesh whole.
template <class MakeShape>
void expectWholeOrNothingWhenMemoryRunsOut(MakeShape makeShape, uint16_t meshes,
                                           int32_t fewestAllocations) {
    QuietMessages quiet;
    for (int32_t after = 0;; ++after) {
        SCOPED_TRACE(after);
        auto shape = makeShape();
        clearEngineError();
        Built b;
        bool failed = false;
        {
            FailAllocations fail(after);
            shape->rebuildMeshes(b.count, b.meshes);
            failed = qvtable::failCountdown < 0; // the failure was met
        }
        if (!failed) {
            ASSERT_EQ(b.count, meshes);
            EXPECT_GT(after, fewestAllocations);
            break;
        }
        EXPECT_EQ(engineLastError(), kErrMemory);
        // Only a shrinking that failed leaves the meshes whole (and merely larger).
        if (b.meshes) {
            EXPECT_EQ(b.count, meshes);
            EXPECT_EQ(inspect(b).unmatchedEdges, 0);
        } else {
            EXPECT_EQ(b.count, 0);
        }
        ASSERT_LT(after, 2000);
    }
}

} // namespace primtest
