#include "geometry/sphere.h"

#include "geometry/indexedmesh.h"
#include "geometry/outline.h"
#include "geometry/polygon.h"
#include "geometry/primitivebuild.h"
#include "geometry/stripmesh.h"
#include "base/error.h"
#include "base/filestream.h"
#include "base/table.h"
#include "text/cp932.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <new>
#include <string>
#include <vector>

namespace {

using primbuild::Angle;
using primbuild::angle;
using primbuild::bottomName;
using primbuild::endSectionName;
using primbuild::keepFirstError;
using primbuild::newMesh;
using primbuild::Placer;
using primbuild::room16;
using primbuild::sideName;
using primbuild::startSectionName;
using primbuild::topName;

// The unit point at a latitude and a longitude, and its normal.
Vector3 spherePoint(const Angle& t, const Angle& g) {
    return {0.5f * t.c * g.c, 0.5f * t.c * g.s, 0.5f * t.s};
}
Vector3 sphereNormal(const Angle& t, const Angle& g) {
    return {t.c * g.c, t.c * g.s, t.s};
}

// The rows and columns a build works with: the divisions within the setters' limits whatever
// was stored in the fields directly.
struct SphereGrid {
    int32_t m = 0, n = 0;         // latitude and longitude divisions
    std::vector<float> latitude;  // m + 1 rows, row 0 the top
    std::vector<float> longitude; // n + 1 columns from the start
    std::vector<Angle> t, g;

    explicit SphereGrid(const Qvc_Sphere& s) {
        m = std::clamp(s.latitudeDivisions, Qvc_Sphere::kMinDivisions,
                       Qvc_Sphere::kMaxLatitudeDivisions);
        n = std::clamp(s.longitudeDivisions, Qvc_Sphere::kMinDivisions,
                       Qvc_Sphere::kMaxLongitudeDivisions);
        const float latitudeStep = (s.topLatitude - s.bottomLatitude) / float(m);
        for (int32_t i = 0; i <= m; ++i) {
            latitude.push_back(s.topLatitude - latitudeStep * float(i));
            t.push_back(angle(latitude.back()));
        }
        const float longitudeStep = (s.endLongitude - s.startLongitude) / float(n);
        for (int32_t j = 0; j <= n; ++j) {
            longitude.push_back(s.startLongitude + longitudeStep * float(j));
            g.push_back(angle(longitude.back()));
        }
    }
};

// The reuse of Qvc_IndexedMesh::findOrAddVertex (the first vertex of exactly equal position
// and normal) found through a hash table of the mesh's vertices instead of a search of all of
// them, which made the largest sphere quadratic. Without memory for the table it falls back to
// the mesh's own search.
class VertexTable {
public:
    VertexTable(Qvc_IndexedMesh& mesh, size_t vertices) : mesh_(mesh) {
        size_t size = 16;
        while (size < 2 * vertices)
            size *= 2;
        try {
            slots_.assign(size, -1);
        } catch (const std::bad_alloc&) {
            slots_.clear();
        }
    }

    int32_t findOrAdd(const Vector3& position, const Vector3& normal) {
        if (slots_.empty())
            return mesh_.findOrAddVertex(position, normal);
        size_t slot = 0;
        if (comparable(position, normal) && find(position, normal, slot))
            return slots_[slot];
        return append(position, normal);
    }

    int32_t append(const Vector3& position, const Vector3& normal) {
        const int32_t index = mesh_.appendVertex(position, normal);
        size_t slot = 0;
        // Only the first of equal vertices is ever found, as by the mesh's own search; a
        // vertex with a NaN equals none.
        if (index >= 0 && !slots_.empty() && comparable(position, normal) &&
            !find(position, normal, slot))
            slots_[slot] = index;
        return index;
    }

private:
    static bool comparable(const Vector3& p, const Vector3& n) {
        for (float f : {p.x, p.y, p.z, n.x, n.y, n.z})
            if (std::isnan(f))
                return false;
        return true;
    }
    // Equal floats hash alike: -0 is taken as 0.
    static uint64_t bits(float f) { return f == 0.0f ? 0u : std::bit_cast<uint32_t>(f); }
    static size_t hash(const Vector3& p, const Vector3& n) {
        uint64_t h = 1469598103934665603u;
        for (float f : {p.x, p.y, p.z, n.x, n.y, n.z})
            h = (h ^ bits(f)) * 1099511628211u;
        return size_t(h ^ (h >> 29));
    }
    // True with the slot of the equal vertex, or false with the empty slot where it goes.
    bool find(const Vector3& p, const Vector3& n, size_t& slot) const {
        const size_t mask = slots_.size() - 1;
        for (slot = hash(p, n) & mask; slots_[slot] >= 0; slot = (slot + 1) & mask) {
            const uint16_t k = uint16_t(slots_[slot]);
            if (vectorsEqual(mesh_.vertexAt(k), p) && vectorsEqual(mesh_.normalAt(k), n))
                return true;
        }
        return false;
    }

    Qvc_IndexedMesh& mesh_;
    std::vector<int32_t> slots_;
};

// The surface: quadrilaterals between consecutive rows, counter-clockwise seen from outside.
// Columns below the last look for an equal vertex first; the last column is always new.
bool buildSide(Qvc_IndexedMesh& mesh, const SphereGrid& grid, const Placer& place) {
    const int32_t m = grid.m, n = grid.n;
    std::vector<uint16_t> previous(size_t(n) + 1), current(size_t(n) + 1);
    VertexTable table(mesh, size_t(m + 1) * size_t(n + 1));
    for (int32_t i = 0; i <= m; ++i) {
        for (int32_t j = 0; j <= n; ++j) {
            const Vector3 position = place.point(spherePoint(grid.t[i], grid.g[j]));
            const Vector3 normal = place.normal(sphereNormal(grid.t[i], grid.g[j]));
            const int32_t index =
                j < n ? table.findOrAdd(position, normal) : table.append(position, normal);
            if (index < 0)
                return false;
            current[j] = uint16_t(index);
        }
        for (int32_t j = 0; i > 0 && j < n; ++j)
            if (mesh.beginFace() < 0 || mesh.addFaceIndex(previous[j]) < 0 ||
                mesh.addFaceIndex(current[j]) < 0 || mesh.addFaceIndex(current[j + 1]) < 0 ||
                mesh.addFaceIndex(previous[j + 1]) < 0)
                return false;
        std::swap(previous, current);
    }
    mesh.compact();
    return true;
}

// A cap: a fan of triangles round the axis point of the latitude, the top one counter-
// clockwise seen from above (from the start longitude on), the bottom one counter-clockwise
// seen from below (from the end longitude back).
bool buildCap(Qvc_IndexedMesh& mesh, const Qvc_Sphere& s, int32_t n, const Placer& place,
              bool top) {
    const float sign = top ? 1.0f : -1.0f;
    const Angle t = angle(top ? s.topLatitude : s.bottomLatitude);
    const float first = top ? s.startLongitude : s.endLongitude;
    const float z = 0.5f * t.s, radius = 0.5f * t.c;
    const Vector3 normal = place.turned({0.0f, 0.0f, sign});
    const Vector3 centre = place.point({0.0f, 0.0f, z});
    auto rim = [&](float degrees) {
        const Angle a = angle(degrees);
        return place.point({radius * a.c, radius * a.s, z});
    };
    Vector3 previous = rim(first);
    const float step = (s.endLongitude - s.startLongitude) / float(n);
    for (int32_t j = 1; j <= n; ++j) {
        const Vector3 next = rim(step * float(j) * sign + first);
        if (mesh.beginFace() < 0 || mesh.addVertex(centre, normal) < 0 ||
            mesh.addVertex(previous, normal) < 0 || mesh.addVertex(next, normal) < 0)
            return false;
        previous = next;
    }
    mesh.compact();
    return true;
}

// A longitude cut: one polygon of the arc between the two latitudes and the axis points of the
// cut latitudes, facing out of the sector (the start one runs up the arc, the end one down).
bool buildSection(Qvc_StripMesh& mesh, const Qvc_Sphere& s, int32_t m, const Placer& place,
                  bool start) {
    const Angle g = angle(start ? s.startLongitude : s.endLongitude);
    const Vector3 normal =
        place.normal(start ? Vector3{g.s, -g.c, 0.0f} : Vector3{-g.s, g.c, 0.0f});
    if (mesh.beginFace() < 0)
        return false;
    auto add = [&](const Vector3& unit) { return mesh.addVertex(place.point(unit), normal) >= 0; };
    auto axis = [&](float latitude) { return Vector3{0.0f, 0.0f, 0.5f * angle(latitude).s}; };
    const bool topAxis = s.topLatitude<90.0f, bottomAxis = s.bottomLatitude> - 90.0f;
    const float step = (s.topLatitude - s.bottomLatitude) / float(m);
    if (start ? bottomAxis : topAxis)
        if (!add(axis(start ? s.bottomLatitude : s.topLatitude)))
            return false;
    for (int32_t i = 0; i <= m; ++i) {
        const float latitude =
            start ? s.bottomLatitude + step * float(i) : s.topLatitude - step * float(i);
        if (!add(spherePoint(angle(latitude), g)))
            return false;
    }
    if (start ? topAxis : bottomAxis)
        if (!add(axis(start ? s.topLatitude : s.bottomLatitude)))
            return false;
    mesh.compact();
    return true;
}

} // namespace

// ---- Construction and parameters ----------------------------------------------------------

Qvc_ShapeDef* Qvc_Sphere::clone() const {
    return primbuild::cloneWithParameters(*this);
}

Qvc_Polygon* Qvc_Sphere::newPolygon() const {
    return primbuild::newPolygonRecord();
}

void Qvc_Sphere::copyParameters(const Qvc_Sphere& other) {
    Qvc_ShapeDef::copyFrom(other);
    latitudeDivisions = other.latitudeDivisions;
    longitudeDivisions = other.longitudeDivisions;
    topLatitude = other.topLatitude;
    bottomLatitude = other.bottomLatitude;
    startLongitude = other.startLongitude;
    endLongitude = other.endLongitude;
    sectType = other.sectType;
}

void Qvc_Sphere::setDivision(int32_t index, int32_t count) {
    const int32_t divisions = std::max(count, kMinDivisions);
    if (index == 0)
        latitudeDivisions = std::min(divisions, kMaxLatitudeDivisions);
    else if (index == 1)
        longitudeDivisions = std::min(divisions, kMaxLongitudeDivisions);
}

void Qvc_Sphere::setLatitudeRange(float a, float b) {
    if (std::isnan(a) || std::isnan(b))
        limitLatitudes(NAN, NAN); // std::max and std::min could drop the NaN
    else
        limitLatitudes(std::max(a, b), std::min(a, b));
}

void Qvc_Sphere::limitLatitudes(float top, float bottom) {
    topLatitude = std::min(top, 90.0f);
    bottomLatitude = std::max(bottom, -90.0f);
    // NaN, a top at minus infinity or a bottom at plus infinity would give no point at all.
    if (std::isnan(top) || std::isnan(bottom) || !std::isfinite(topLatitude) ||
        !std::isfinite(bottomLatitude)) {
        topLatitude = 90.0f;
        bottomLatitude = -90.0f;
    }
}

void Qvc_Sphere::setLongitudeRange(float start, float end) {
    normalizeAngleRange(start, end);
    startLongitude = start;
    endLongitude = end;
}

void Qvc_Sphere::normalizeAngleRange(float& start, float& end) {
    if (!std::isfinite(start) || !std::isfinite(end)) {
        start = 0.0f;
        end = 360.0f;
        return;
    }
    // fmod is exact, so each step gives what the repeated additions of 360 give.
    double s = start, e = end;
    if (s > 360.0) {
        s = std::fmod(s, 360.0);
        if (s == 0.0)
            s = 360.0;
    } else if (s <= -360.0) {
        s = std::fmod(s, 360.0) + 0.0; // -0 becomes 0
    }
    if (s > e) {
        const double r = std::fmod(s - e, 360.0);
        e = r == 0.0 ? s : s - r + 360.0;
    }
    if (e - s > 360.0) {
        const double r = std::fmod(e - s, 360.0);
        e = r == 0.0 ? s + 360.0 : s + r;
    }
    start = float(s);
    end = float(e);
}

bool Qvc_Sphere::isFull() const {
    return topLatitude == 90.0f && bottomLatitude == -90.0f &&
           endLongitude - startLongitude == 360.0f;
}

int32_t Qvc_Sphere::getVRMLKind() const {
    if (topLatitude >= 90.0f && bottomLatitude <= -90.0f && startLongitude == 0.0f &&
        endLongitude == 360.0f && latitudeDivisions == 8 && longitudeDivisions == 16)
        return 2;
    // Only sectType 1 closes the cuts: any other value leaves the surface open.
    return sectType == 1 ? 0 : 1;
}

// ---- Meshes -------------------------------------------------------------------------------

void Qvc_Sphere::buildMeshes(uint16_t& count, Qvc_Mesh**& meshes, Qvc_Offset p) {
    count = 0;
    meshes = nullptr;

    // A full sphere is a closed solid and has nothing to close; a cut one is closed when its
    // cuts are. A texture with transparent pixels needs both sides drawn.
    oneSided = 0;
    if (isFull()) {
        oneSided = 1;
        sectType = 0;
    }
    if (transparentTexture == 1)
        oneSided = 0;
    const bool topCap = sectType == 1 && topLatitude != 90.0f;
    const bool bottomCap = sectType == 1 && bottomLatitude != -90.0f;
    const bool sections = sectType == 1 && endLongitude - startLongitude < 360.0f;
    const uint16_t total =
        uint16_t(1 + (topCap ? 1 : 0) + (bottomCap ? 1 : 0) + (sections ? 2 : 0));
    if (total > 1)
        oneSided = transparentTexture == 1 ? 0 : 1;

    const SphereGrid grid(*this);
    const int32_t m = grid.m, n = grid.n;
    const Placer place(p);

    primbuild::MeshList list(total);
    if (!list.ready())
        return;

    // Room for what each mesh receives, so that nothing grows while it is built.
    auto* side = newMesh<Qvc_IndexedMesh>(sideName(), room16(int64_t(m + 1) * (n + 1)),
                                          int32_t(5 * m * n + 2));
    list.keep(side);
    bool built = side && buildSide(*side, grid, place);
    for (int32_t k = 0; k < 2 && built; ++k) {
        const bool top = k == 0;
        if (!(top ? topCap : bottomCap))
            continue;
        auto* cap = newMesh<Qvc_IndexedMesh>(top ? topName() : bottomName(), room16(n + 2),
                                             int32_t(4 * n + 2));
        list.keep(cap);
        built = cap && buildCap(*cap, *this, n, place, top);
    }
    for (int32_t k = 0; k < 2 && built && sections; ++k) {
        const bool start = k == 0;
        auto* section = primbuild::newStripMesh(start ? startSectionName() : endSectionName(),
                                                room16(m + 3), uint16_t(2));
        list.keep(section);
        built = section && buildSection(*section, *this, m, place, start);
    }

    list.handOut(built, count, meshes);
}

// ---- Outlines -----------------------------------------------------------------------------

void Qvc_Sphere::buildOutlines(uint16_t& count, Qvc_PointList**& outlines, Qvc_Offset p) {
    count = 0;
    outlines = nullptr;
    if (isFull()) {
        oneSided = 1;
        sectType = 0;
    }
    if (transparentTexture == 1)
        oneSided = 0;

    const SphereGrid grid(*this);
    const int32_t m = grid.m, n = grid.n;
    const Placer place(p);

    const uint16_t points = room16(2 * int64_t(m + 1) * (n + 1) + 8);
    const uint16_t strips = room16(int64_t(m) + n + 5);
    primbuild::buildStripOutline(count, outlines, points, strips, [&](Qvc_StripOutline* outline) {
        auto add = [&](const Vector3& unit) {
            return primbuild::addPlacedPoint(outline, place, unit);
        };
        bool built = true;

        // The parallels from the top row down, each from the start longitude to the end.
        for (int32_t i = 0; i <= m && built; ++i) {
            built = outline->beginStrip() != 0;
            for (int32_t j = 0; j <= n && built; ++j)
                built = add(spherePoint(grid.t[i], grid.g[j]));
        }
        // The meridians from the last column back, each from the top down.
        for (int32_t j = n; j >= 0 && built; --j) {
            built = outline->beginStrip() != 0;
            for (int32_t i = 0; i <= m && built; ++i)
                built = add(spherePoint(grid.t[i], grid.g[j]));
        }
        // The edges of a closed longitude cut: across each cut latitude through the axis, and the
        // axis itself unless the two sections lie in one plane.
        const float sweep = endLongitude - startLongitude;
        if (built && sectType == 1 && sweep < 360.0f) {
            const Angle gs = angle(startLongitude), ge = angle(endLongitude);
            auto axis = [&](float latitude) {
                return Vector3{0.0f, 0.0f, 0.5f * angle(latitude).s};
            };
            const float cut[2] = {topLatitude, bottomLatitude};
            const bool isCut[2] = {topLatitude<90.0f, bottomLatitude> - 90.0f};
            for (int32_t k = 0; k < 2 && built; ++k) {
                if (!isCut[k])
                    continue;
                const Angle t = angle(cut[k]);
                built = outline->beginStrip() != 0 && add(spherePoint(t, gs)) &&
                        add(axis(cut[k])) && add(spherePoint(t, ge));
            }
            if (built && sweep != 180.0f)
                built = outline->beginStrip() != 0 && add(axis(topLatitude)) &&
                        add(axis(bottomLatitude));
        }
        return built;
    });
}

// ---- Scene file ---------------------------------------------------------------------------

int32_t Qvc_Sphere::writeParameters(Qvc_FileStream& stream) const {
    int32_t first = 0;
    keepFirstError(first, stream.writeInt32(latitudeDivisions));
    keepFirstError(first, stream.writeInt32(longitudeDivisions));
    keepFirstError(first, stream.writeFloat(topLatitude));
    keepFirstError(first, stream.writeFloat(bottomLatitude));
    keepFirstError(first, stream.writeFloat(startLongitude));
    keepFirstError(first, stream.writeFloat(endLongitude));
    keepFirstError(first, stream.writeInt32(sectType));
    return first < 0 ? first : 0;
}

int32_t Qvc_Sphere::saveFilePlain(Qvc_FileStream& stream) const {
    return primbuild::savePlainRecord(*this, stream,
                                      [this](Qvc_FileStream& s) { return writeParameters(s); });
}

int32_t Qvc_Sphere::saveFile(Qvc_FileStream& stream) const {
    return primbuild::saveFramedRecord(*this, stream, "Qvc_Sphere::saveFile1",
                                       "Qvc_Sphere::saveFile2",
                                       [this](Qvc_FileStream& s) { return writeParameters(s); });
}

int32_t Qvc_Sphere::loadFile(Qvc_FileStream& stream) {
    int32_t divisions[2] = {}, sect = 0;
    float angles[4] = {};
    const int32_t result = primbuild::loadFramedRecord(
        *this, stream, "Qvc_Sphere::loadFile1", "Qvc_Sphere::loadFile2",
        [&](Qvc_FileStream& s) { return primbuild::readValues(s, divisions, angles, sect); });
    if (result < 0)
        return result;

    // Within the setters' limits: a division count below 2 would divide the angle steps by
    // zero, a huge one overflow the meshes' 16-bit counts. The latitudes keep their order, as
    // the setter may leave the top below the bottom.
    setDivision(0, divisions[0]);
    setDivision(1, divisions[1]);
    limitLatitudes(angles[0], angles[1]);
    setLongitudeRange(angles[2], angles[3]);
    sectType = sect;
    return 0;
}

// ---- VRML and render files ------------------------------------------------------------------

void Qvc_Sphere::vrmlTransformFileOut(Qvc_VrmlStream& stream) const {
    Qvc_ShapeDef::vrmlTransformFileOut(stream);
}

void Qvc_Sphere::vrmlPrimitiveFileOut(Qvc_VrmlStream&) const {}

void Qvc_Sphere::raytraceFileOut(Qvc_RenderTextStream& stream, int32_t colour, int32_t texture,
                                 int32_t translucent) {
    writeScaledMeshesText(stream, colour, texture, translucent);
}

void Qvc_Sphere::binaryFileOut(Qvc_RenderBinaryStream& stream, int32_t colour, int32_t texture,
                               int32_t translucent) {
    writeScaledMeshesBinary(stream, colour, texture, translucent);
}
