#include "geometry/cylinder.h"
#include "geometry/primitivebuild.h"

#include "base/error.h"
#include "base/filestream.h"
#include "base/table.h"
#include "geometry/indexedmesh.h"
#include "geometry/outline.h"
#include "geometry/polygon.h"
#include "geometry/sphere.h"
#include "geometry/stripmesh.h"
#include "text/cp932.h"

#include <algorithm>
#include <cmath>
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

// The columns a build works with: the segment count within the setter's limits whatever was
// stored in the field directly.
struct Columns {
    int32_t d = 0;
    std::vector<Angle> a; // d + 1 columns from the start angle

    explicit Columns(const Qvc_Cylinder& c) {
        d = std::clamp(c.segments, Qvc_Cylinder::kMinSegments, Qvc_Cylinder::kMaxSegments);
        const float step = (c.endAngle - c.startAngle) / float(d);
        for (int32_t j = 0; j <= d; ++j)
            a.push_back(angle(c.startAngle + step * float(j)));
    }
};

Vector3 rimPoint(float radius, const Angle& a, float z) {
    return {radius * a.c, radius * a.s, z};
}

// The side: one quadrilateral a column between the top row and the bottom row, counter-
// clockwise seen from outside, with the normals of the slope. A cone's top row is the apex
// once a column, each with its own normal.
bool buildSide(Qvc_IndexedMesh& mesh, const Columns& columns, float r, const Placer& place) {
    // The slope's upward angle: 0 for a cylinder, the angle whose tangent is 0.5 for a cone.
    const float slope = radiansToDegrees(float(std::atan2(1.0, 0.5 * double(r) - 0.5))) - 90.0f;
    const Angle phi = angle(slope);
    return primbuild::addRows(
        mesh, 2, columns.d, place, [&](int32_t k, int32_t j, Vector3& point, Vector3& normal) {
            const Angle& a = columns.a[j];
            point = rimPoint(0.5f * (k == 0 ? r : 1.0f), a, k == 0 ? 0.5f : -0.5f);
            normal = {phi.c * a.c, phi.c * a.s, phi.s};
        });
}

// A cap: a fan of triangles round the axis point, counter-clockwise seen from outside (the top
// from the start angle on, the bottom from the end angle back).
bool buildCap(primbuild::MeshList& list, const Qvc_Cylinder& c, int32_t d, const Placer& place,
              bool top) {
    return primbuild::buildCapFan(list, place, top, top ? 0.5f * c.topRatio : 0.5f,
                                  top ? 0.5f : -0.5f, top ? c.startAngle : c.endAngle,
                                  (c.endAngle - c.startAngle) / float(d), d);
}

// A cut: the quadrilateral from the axis to the rims at the cut angle, facing out of the sector.
// A cone's repeats the apex.
bool buildSection(Qvc_StripMesh& mesh, const Qvc_Cylinder& c, const Placer& place, bool start) {
    const Angle g = angle(start ? c.startAngle : c.endAngle);
    const Vector3 normal = primbuild::cutNormal(place, g, start);
    const Vector3 corners[4] = {{0.0f, 0.0f, -0.5f},
                                rimPoint(0.5f, g, -0.5f),
                                rimPoint(0.5f * c.topRatio, g, 0.5f),
                                {0.0f, 0.0f, 0.5f}};
    if (mesh.beginFace() < 0)
        return false;
    for (int32_t k = 0; k < 4; ++k)
        if (mesh.addVertex(place.point(corners[start ? k : 3 - k]), normal) < 0)
            return false;
    mesh.compact();
    return true;
}

} // namespace

// ---- Construction and parameters ----------------------------------------------------------

Qvc_ShapeDef* Qvc_Cylinder::clone() const {
    return primbuild::cloneWithParameters(*this);
}

Qvc_ShapeDef* Qvc_Cylinder::closedForPicking() const {
    return primbuild::closedCopy(*this);
}

Qvc_Polygon* Qvc_Cylinder::newPolygon() const {
    return primbuild::newPolygonRecord();
}

void Qvc_Cylinder::copyParameters(const Qvc_Cylinder& other) {
    Qvc_ShapeDef::copyFrom(other);
    topRatio = other.topRatio;
    segments = other.segments;
    startAngle = other.startAngle;
    endAngle = other.endAngle;
    sectType = other.sectType;
}

void Qvc_Cylinder::setTopRatio(float ratio) {
    topRatio = ratio > 0.0f ? ratio : 0.0f;
    topRatio = std::min(topRatio, 1.0f);
}

void Qvc_Cylinder::setSegments(int32_t count) {
    segments = std::min(std::max(count, kMinSegments), kMaxSegments);
}

void Qvc_Cylinder::setAngleRange(float start, float end) {
    Qvc_Sphere::normalizeAngleRange(start, end);
    startAngle = start;
    endAngle = end;
}

int32_t Qvc_Cylinder::getVRMLKind() const {
    if (startAngle == 0.0f && endAngle == 360.0f && sectType == 1 && segments == 16) {
        if (topRatio == 0.0f)
            return 3;
        return topRatio == 1.0f ? 2 : 0;
    }
    // Only sectType 1 closes the solid: any other value leaves the side open.
    return sectType == 1 ? 0 : 1;
}

// ---- Meshes -------------------------------------------------------------------------------

void Qvc_Cylinder::buildMeshes(uint16_t& count, Qvc_Mesh**& meshes, Qvc_Offset p) {
    count = 0;
    meshes = nullptr;

    // Closed by its caps (and its cut faces) the solid may be culled from behind, unless a
    // texture with transparent pixels needs both sides drawn.
    oneSided = 0;
    const primbuild::SolidLayout layout{sectType == 1 && topRatio != 0.0f, sectType == 1,
                                        sectType == 1 && endAngle - startAngle < 360.0f};
    if (layout.total() > 1 && transparentTexture != 1)
        oneSided = 1;

    const Columns columns(*this);
    const int32_t d = columns.d;
    const Placer place(p);

    // Room for what each mesh receives, so that nothing grows while it is built.
    primbuild::buildSolidMeshes(
        layout, count, meshes,
        [&](primbuild::MeshList& list) {
            auto* side = list.keep(newMesh<Qvc_IndexedMesh>(sideName(), room16(2 * int64_t(d) + 2),
                                                            int32_t(5 * d + 2)));
            return side && buildSide(*side, columns, topRatio, place);
        },
        [&](primbuild::MeshList& list, bool top) { return buildCap(list, *this, d, place, top); },
        [&](primbuild::MeshList& list, bool start) {
            auto* section = list.keep(primbuild::newStripMesh(
                start ? startSectionName() : endSectionName(), uint16_t(4), uint16_t(2)));
            return section && buildSection(*section, *this, place, start);
        });
}

// ---- Outlines -----------------------------------------------------------------------------

void Qvc_Cylinder::buildOutlines(uint16_t& count, Qvc_PointList**& outlines, Qvc_Offset p) {
    count = 0;
    outlines = nullptr;
    const Columns columns(*this);
    const int32_t d = columns.d;
    const Placer place(p);
    const float r = topRatio;

    const uint16_t points = room16(4 * int64_t(d) + 12);
    const uint16_t strips = room16(int64_t(d) + 6);
    primbuild::buildStripOutline(count, outlines, points, strips, [&](Qvc_StripOutline* outline) {
        auto add = [&](const Vector3& unit) {
            return primbuild::addPlacedPoint(outline, place, unit);
        };
        bool built = true;

        // The top rim (a cone has none) and the bottom rim, from the start angle to the end.
        for (int32_t k = 0; k < 2 && built; ++k) {
            if (k == 0 && r == 0.0f)
                continue;
            const float radius = k == 0 ? 0.5f * r : 0.5f;
            const float z = k == 0 ? 0.5f : -0.5f;
            built = outline->beginStrip() != 0;
            for (int32_t j = 0; j <= d && built; ++j)
                built = add(rimPoint(radius, columns.a[j], z));
        }
        // The generators from the last column back, each from the top down.
        for (int32_t j = d; j >= 0 && built; --j)
            built = outline->beginStrip() != 0 && add(rimPoint(0.5f * r, columns.a[j], 0.5f)) &&
                    add(rimPoint(0.5f, columns.a[j], -0.5f));
        // The edges of a closed cut: across the top and the bottom through the axis, and the axis
        // itself unless the two cut faces lie in one plane.
        const float sweep = endAngle - startAngle;
        if (built && sectType == 1 && sweep < 360.0f) {
            const Angle gs = angle(startAngle), ge = angle(endAngle);
            for (int32_t k = 0; k < 2 && built; ++k) {
                if (k == 0 && r == 0.0f)
                    continue;
                const float radius = k == 0 ? 0.5f * r : 0.5f;
                const float z = k == 0 ? 0.5f : -0.5f;
                built = outline->beginStrip() != 0 && add(rimPoint(radius, gs, z)) &&
                        add({0.0f, 0.0f, z}) && add(rimPoint(radius, ge, z));
            }
            if (built && sweep != 180.0f)
                built = outline->beginStrip() != 0 && add({0.0f, 0.0f, 0.5f}) &&
                        add({0.0f, 0.0f, -0.5f});
        }
        return built;
    });
}

// ---- Scene file ---------------------------------------------------------------------------

// Segments come before the ratio in the file, unlike in memory.
int32_t Qvc_Cylinder::writeParameters(Qvc_FileStream& stream) const {
    return primbuild::writeValues(stream, segments, startAngle, endAngle, topRatio, sectType, -1,
                                  -1);
}

int32_t Qvc_Cylinder::saveFilePlain(Qvc_FileStream& stream) const {
    return primbuild::savePlainRecord(*this, stream,
                                      [this](Qvc_FileStream& s) { return writeParameters(s); });
}

int32_t Qvc_Cylinder::saveFile(Qvc_FileStream& stream) const {
    return primbuild::saveFramedRecord(*this, stream, "Qvc_Cylinder::saveFile1",
                                       "Qvc_Cylinder::saveFile2",
                                       [this](Qvc_FileStream& s) { return writeParameters(s); });
}

int32_t Qvc_Cylinder::loadFile(Qvc_FileStream& stream) {
    int32_t count = 0, sect = 0, spare[2] = {};
    float start = 0.0f, end = 0.0f, ratio = 0.0f;
    const int32_t result = primbuild::loadFramedRecord(
        *this, stream, "Qvc_Cylinder::loadFile1", "Qvc_Cylinder::loadFile2",
        [&](Qvc_FileStream& s) {
            return primbuild::readValues(s, count, start, end, ratio, sect, spare);
        });
    if (result < 0)
        return result;

    // Through the setters: a segment count below 2 would divide the angle step by zero, a huge
    // one overflow the meshes' 16-bit counts.
    setSegments(count);
    setAngleRange(start, end);
    setTopRatio(ratio);
    sectType = sect;
    return 0;
}

// ---- VRML and render files ------------------------------------------------------------------

void Qvc_Cylinder::vrmlTransformFileOut(Qvc_VrmlStream& stream) const {
    Qvc_ShapeDef::vrmlTransformFileOut(stream);
}

void Qvc_Cylinder::vrmlPrimitiveFileOut(Qvc_VrmlStream&) const {}

void Qvc_Cylinder::raytraceFileOut(Qvc_RenderTextStream& stream, int32_t colour, int32_t texture,
                                   int32_t translucent) {
    writeScaledMeshesText(stream, colour, texture, translucent);
}

void Qvc_Cylinder::binaryFileOut(Qvc_RenderBinaryStream& stream, int32_t colour, int32_t texture,
                                 int32_t translucent) {
    writeScaledMeshesBinary(stream, colour, texture, translucent);
}
