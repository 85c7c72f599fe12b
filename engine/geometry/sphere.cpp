#include "geometry/sphere.h"

#include "base/error.h"
#include "base/filestream.h"
#include "base/table.h"
#include "geometry/indexedmesh.h"
#include "geometry/outline.h"
#include "geometry/polygon.h"
#include "geometry/primitivebuild.h"
#include "geometry/stripmesh.h"
#include "text/cp932.h"

#include <algorithm>
#include <array>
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
// was stored in the fields directly. The angles live in the grid itself (the limits are small),
// as every build of a mesh or an outline makes one.
struct SphereGrid {
    int32_t m = 0, n = 0;                                        // latitude and longitude divisions
    std::array<Angle, Qvc_Sphere::kMaxLatitudeDivisions + 1> t;  // row 0 the top
    std::array<Angle, Qvc_Sphere::kMaxLongitudeDivisions + 1> g; // from the start longitude

    explicit SphereGrid(const Qvc_Sphere& s) {
        m = std::clamp(s.latitudeDivisions, Qvc_Sphere::kMinDivisions,
                       Qvc_Sphere::kMaxLatitudeDivisions);
        n = std::clamp(s.longitudeDivisions, Qvc_Sphere::kMinDivisions,
                       Qvc_Sphere::kMaxLongitudeDivisions);
        const float latitudeStep = (s.topLatitude - s.bottomLatitude) / float(m);
        for (int32_t i = 0; i <= m; ++i)
            t[i] = angle(s.topLatitude - latitudeStep * float(i));
        const float longitudeStep = (s.endLongitude - s.startLongitude) / float(n);
        for (int32_t j = 0; j <= n; ++j)
            g[j] = angle(s.startLongitude + longitudeStep * float(j));
    }
};

// The surface: quadrilaterals between consecutive rows, counter-clockwise seen from outside.
// Columns below the last look for an equal vertex first (through a hash of the vertices made, as
// a search of all of them made the largest sphere quadratic); the last column is always new.
bool buildSide(Qvc_IndexedMesh& mesh, const SphereGrid& grid, const Placer& place) {
    return primbuild::addRows(mesh, grid.m + 1, grid.n, place,
                              [&](int32_t i, int32_t j, Vector3& point, Vector3& normal) {
                                  point = spherePoint(grid.t[i], grid.g[j]);
                                  normal = sphereNormal(grid.t[i], grid.g[j]);
                              });
}

// A cap: a fan of triangles round the axis point of the latitude, the top one counter-
// clockwise seen from above (from the start longitude on), the bottom one counter-clockwise
// seen from below (from the end longitude back).
bool buildCap(primbuild::MeshList& list, const Qvc_Sphere& s, int32_t n, const Placer& place,
              bool top) {
    const Angle t = angle(top ? s.topLatitude : s.bottomLatitude);
    return primbuild::buildCapFan(list, place, top, 0.5f * t.c, 0.5f * t.s,
                                  top ? s.startLongitude : s.endLongitude,
                                  (s.endLongitude - s.startLongitude) / float(n), n);
}

// A longitude cut: one polygon of the arc between the two latitudes and the axis points of the
// cut latitudes, facing out of the sector (the start one runs up the arc, the end one down).
bool buildSection(Qvc_StripMesh& mesh, const Qvc_Sphere& s, int32_t m, const Placer& place,
                  bool start) {
    const Angle g = angle(start ? s.startLongitude : s.endLongitude);
    const Vector3 normal = primbuild::cutNormal(place, g, start);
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
    const primbuild::SolidLayout layout{sectType == 1 && topLatitude != 90.0f,
                                        sectType == 1 && bottomLatitude != -90.0f,
                                        sectType == 1 && endLongitude - startLongitude < 360.0f};
    if (layout.total() > 1)
        oneSided = transparentTexture == 1 ? 0 : 1;

    const SphereGrid grid(*this);
    const int32_t m = grid.m, n = grid.n;
    const Placer place(p);

    // Room for what each mesh receives, so that nothing grows while it is built.
    primbuild::buildSolidMeshes(
        layout, count, meshes,
        [&](primbuild::MeshList& list) {
            auto* side = list.keep(newMesh<Qvc_IndexedMesh>(
                sideName(), room16(int64_t(m + 1) * (n + 1)), int32_t(5 * m * n + 2)));
            return side && buildSide(*side, grid, place);
        },
        [&](primbuild::MeshList& list, bool top) { return buildCap(list, *this, n, place, top); },
        [&](primbuild::MeshList& list, bool start) {
            auto* section = list.keep(primbuild::newStripMesh(
                start ? startSectionName() : endSectionName(), room16(m + 3), uint16_t(2)));
            return section && buildSection(*section, *this, m, place, start);
        });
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
        // The parallels from the top row down, each from the start longitude to the end; the
        // meridians from the last column back, each from the top down. Each grid point is
        // placed once for both.
        std::vector<Vector3> placed;
        try {
            placed.resize(size_t(m + 1) * size_t(n + 1));
        } catch (const std::bad_alloc&) {
            return false;
        }
        for (int32_t i = 0; i <= m; ++i)
            for (int32_t j = 0; j <= n; ++j)
                placed[size_t(i) * size_t(n + 1) + size_t(j)] = spherePoint(grid.t[i], grid.g[j]);
        place.points(placed.data(), placed.size());
        bool built = primbuild::addPlacedGridLines(outline, m, n, placed.data());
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
    return primbuild::writeValues(stream, latitudeDivisions, longitudeDivisions, topLatitude,
                                  bottomLatitude, startLongitude, endLongitude, sectType);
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
