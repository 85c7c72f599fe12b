#include "geometry/pole.h"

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
#include <cmath>
#include <string>
#include <vector>

namespace {

using primbuild::bottomName;
using primbuild::keepFirstError;
using primbuild::newMesh;
using primbuild::Placer;
using primbuild::room16;
using primbuild::sideName;
using primbuild::topName;

// Corner i of a polygon of n corners and the radius, at angle i / n x 360 degrees (times the
// sign: -1 walks the corners clockwise seen from above).
Vector3 cornerPoint(int32_t i, int32_t n, float sign, float radius, float z) {
    const double a = degreesToRadians(float(i) / float(n) * sign * 360.0f);
    return {radius * float(std::cos(a)), radius * float(std::sin(a)), z};
}

// The side faces, counter-clockwise seen from outside, each with its own normal: a vertex is
// shared only by faces of equal normals.
bool buildSide(Qvc_IndexedMesh& mesh, int32_t n, float r, const Placer& place) {
    std::vector<Vector3> top(size_t(n) + 1), bottom(size_t(n) + 1);
    for (int32_t i = 0; i <= n; ++i) {
        top[i] = cornerPoint(i, n, 1.0f, 0.5f * r, 0.5f);
        bottom[i] = cornerPoint(i, n, 1.0f, 0.5f, -0.5f);
    }
    for (int32_t i = 0; i < n; ++i) {
        Vector3 cross;
        crossProduct(subtractVectors(bottom[i + 1], bottom[i]), subtractVectors(top[i], bottom[i]),
                     cross);
        const Vector3 normal = place.normal(cross);
        if (mesh.beginFace() < 0 || mesh.addVertex(place.point(top[i]), normal) < 0 ||
            mesh.addVertex(place.point(bottom[i]), normal) < 0 ||
            mesh.addVertex(place.point(bottom[i + 1]), normal) < 0)
            return false;
        if (r != 0.0f && mesh.addVertex(place.point(top[i + 1]), normal) < 0)
            return false;
    }
    mesh.compact();
    return true;
}

// The top, counter-clockwise seen from above, or the bottom, counter-clockwise seen from below:
// one polygon of n corners.
bool buildEnd(Qvc_StripMesh& mesh, int32_t n, float r, const Placer& place, bool top) {
    const float sign = top ? 1.0f : -1.0f;
    const float radius = top ? 0.5f * r : 0.5f;
    const float z = top ? 0.5f : -0.5f;
    const Vector3 normal = place.turned({0.0f, 0.0f, sign});
    if (mesh.beginFace() < 0)
        return false;
    for (int32_t i = 0; i < n; ++i)
        if (mesh.addVertex(place.point(cornerPoint(i, n, sign, radius, z)), normal) < 0)
            return false;
    mesh.compact();
    return true;
}

} // namespace

// ---- Construction and parameters ----------------------------------------------------------

Qvc_ShapeDef* Qvc_Pole::clone() const {
    return primbuild::cloneWithParameters(*this);
}

Qvc_ShapeDef* Qvc_Pole::closedForPicking() const {
    return primbuild::closedCopy(*this);
}

Qvc_Polygon* Qvc_Pole::newPolygon() const {
    return primbuild::newPolygonRecord();
}

void Qvc_Pole::copyParameters(const Qvc_Pole& other) {
    Qvc_ShapeDef::copyFrom(other);
    topRatio = other.topRatio;
    sides = other.sides;
    sectType = other.sectType;
}

void Qvc_Pole::setTopRatio(float ratio) {
    topRatio = ratio > 0.0f ? ratio : 0.0f;
    topRatio = std::min(topRatio, 1.0f);
}

void Qvc_Pole::setSides(int32_t count) {
    sides = std::min(std::max(count, kMinSides), kMaxSides);
}

// ---- Meshes -------------------------------------------------------------------------------

void Qvc_Pole::buildMeshes(uint16_t& count, Qvc_Mesh**& meshes, Qvc_Offset p) {
    count = 0;
    meshes = nullptr;

    oneSided = 0;
    const float r = topRatio;
    const bool top = sectType == 1 && r != 0.0f;
    const bool bottom = sectType == 1;
    const uint16_t total = uint16_t(1 + (top ? 1 : 0) + (bottom ? 1 : 0));
    if (total > 1 && transparentTexture != 1)
        oneSided = 1;

    // The side count within the setter's limits whatever was stored in the field directly.
    const int32_t n = std::clamp(sides, kMinSides, kMaxSides);
    const Placer place(p);

    primbuild::MeshList list(total);
    if (!list.ready())
        return;

    // Room for what each mesh receives, so that nothing grows while it is built.
    auto* side = newMesh<Qvc_IndexedMesh>(sideName(), room16(4 * int64_t(n)), int32_t(5 * n + 2));
    list.keep(side);
    bool built = side && buildSide(*side, n, r, place);
    for (int32_t k = 0; k < 2 && built; ++k) {
        const bool isTop = k == 0;
        if (!(isTop ? top : bottom))
            continue;
        auto* end =
            primbuild::newStripMesh(isTop ? topName() : bottomName(), room16(n), uint16_t(2));
        list.keep(end);
        built = end && buildEnd(*end, n, r, place, isTop);
    }

    list.handOut(built, count, meshes);
}

// ---- Outlines -----------------------------------------------------------------------------

void Qvc_Pole::buildOutlines(uint16_t& count, Qvc_PointList**& outlines, Qvc_Offset p) {
    count = 0;
    outlines = nullptr;
    const int32_t n = std::clamp(sides, kMinSides, kMaxSides);
    const float r = topRatio;
    const Placer place(p);

    const uint16_t points = room16(4 * int64_t(n) + 4);
    const uint16_t strips = room16(int64_t(n) + 3);
    primbuild::buildStripOutline(count, outlines, points, strips, [&](Qvc_StripOutline* outline) {
        auto add = [&](const Vector3& unit) {
            return primbuild::addPlacedPoint(outline, place, unit);
        };
        bool built = true;
        auto topCorner = [&](int32_t i) { return cornerPoint(i, n, 1.0f, 0.5f * r, 0.5f); };
        auto bottomCorner = [&](int32_t i) { return cornerPoint(i, n, 1.0f, 0.5f, -0.5f); };

        // The top polygon (a pyramid has none) and the bottom polygon, closed on their first
        // corner.
        for (int32_t k = 0; k < 2 && built; ++k) {
            if (k == 0 && r == 0.0f)
                continue;
            built = outline->beginStrip() != 0;
            for (int32_t i = 0; i <= n && built; ++i)
                built = add(k == 0 ? topCorner(i) : bottomCorner(i));
        }
        // The side edges from the last corner back, each from the top (the apex) down.
        for (int32_t i = n; i >= 0 && built; --i)
            built = outline->beginStrip() != 0 && add(topCorner(i)) && add(bottomCorner(i));
        return built;
    });
}

// ---- Scene file ---------------------------------------------------------------------------

// Sides come before the ratio in the file, unlike in memory.
int32_t Qvc_Pole::writeParameters(Qvc_FileStream& stream) const {
    int32_t first = 0;
    keepFirstError(first, stream.writeInt32(sides));
    keepFirstError(first, stream.writeFloat(topRatio));
    keepFirstError(first, stream.writeInt32(sectType));
    for (int i = 0; i < 2; ++i)
        keepFirstError(first, stream.writeInt32(-1));
    return first < 0 ? first : 0;
}

int32_t Qvc_Pole::saveFilePlain(Qvc_FileStream& stream) const {
    return primbuild::savePlainRecord(*this, stream,
                                      [this](Qvc_FileStream& s) { return writeParameters(s); });
}

int32_t Qvc_Pole::saveFile(Qvc_FileStream& stream) const {
    return primbuild::saveFramedRecord(*this, stream, "Qvc_Pole::saveFile1", "Qvc_Pole::saveFile2",
                                       [this](Qvc_FileStream& s) { return writeParameters(s); });
}

int32_t Qvc_Pole::loadFile(Qvc_FileStream& stream) {
    int32_t count = 0, sect = 0, spare[2] = {};
    float ratio = 0.0f;
    const int32_t result = primbuild::loadFramedRecord(
        *this, stream, "Qvc_Pole::loadFile1", "Qvc_Pole::loadFile2",
        [&](Qvc_FileStream& s) { return primbuild::readValues(s, count, ratio, sect, spare); });
    if (result < 0)
        return result;

    // Through the setters: a side count below 1 would divide the corner angles by zero, a huge
    // one overflow the meshes' 16-bit counts.
    setSides(count);
    setTopRatio(ratio);
    sectType = sect;
    return 0;
}

// ---- Render files -------------------------------------------------------------------------

void Qvc_Pole::raytraceFileOut(Qvc_RenderTextStream& stream, int32_t colour, int32_t texture,
                               int32_t translucent) {
    writeScaledMeshesText(stream, colour, texture, translucent);
}

void Qvc_Pole::binaryFileOut(Qvc_RenderBinaryStream& stream, int32_t colour, int32_t texture,
                             int32_t translucent) {
    writeScaledMeshesBinary(stream, colour, texture, translucent);
}
