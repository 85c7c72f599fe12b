#include "geometry/ring.h"

#include "base/error.h"
#include "base/filestream.h"
#include "base/table.h"
#include "geometry/indexedmesh.h"
#include "geometry/outline.h"
#include "geometry/polygon.h"
#include "geometry/primitivebuild.h"
#include "geometry/sphere.h"
#include "geometry/stripmesh.h"
#include "text/cp932.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

using primbuild::addRows;
using primbuild::endSectionName;
using primbuild::newIndexedMesh;
using primbuild::newStripMesh;
using primbuild::Placer;
using primbuild::room16;
using primbuild::sideName;
using primbuild::startSectionName;

const std::string& bandName() {
    static const std::string name = qvtext::sj("断面");
    return name;
}

// The cross-section of the tube at one tube angle.
struct Section {
    float rho;  // distance from the Z axis
    float z;    // height
    float cosT; // cos θ
    float sinT; // sin θ
};

Section section(float thetaDegrees, float ratio) {
    const double t = degreesToRadians(thetaDegrees);
    const float c = float(std::cos(t)), s = float(std::sin(t));
    return {0.5f - 0.25f * (1.0f - ratio) * (1.0f + c), 0.5f * s, c, s};
}

// Cosine and sine of one revolution column.
using Column = primbuild::Angle;

Vector3 ringPoint(const Section& s, const Column& c) {
    return {s.rho * c.c, s.rho * c.s, s.z};
}

Vector3 ringNormal(const Section& s, const Column& c, float ratio) {
    return {-s.cosT * c.c, -s.cosT * c.s, 0.5f * (1.0f - ratio) * s.sinT};
}

// The parameters a build works with: the divisions within the setters' limits whatever was
// stored in the fields directly, the angles of every row and column.
struct RingGrid {
    int32_t m = 0, n = 0;
    std::vector<float> theta; // m + 1 tube angles
    std::vector<Column> phi;  // n + 1 revolution columns
    std::vector<float> phiDegrees;

    explicit RingGrid(const Qvc_Ring& ring) {
        m = std::clamp(ring.tubeDivisions, Qvc_Ring::kMinDivisions, Qvc_Ring::kMaxTubeDivisions);
        n = std::clamp(ring.revolutionDivisions, Qvc_Ring::kMinDivisions,
                       Qvc_Ring::kMaxRevolutionDivisions);
        const float tubeStep = (ring.tubeEnd - ring.tubeStart) / float(m);
        for (int32_t i = 0; i <= m; ++i)
            theta.push_back(ring.tubeStart + tubeStep * float(i));
        const float revolutionStep = (ring.revolutionEnd - ring.revolutionStart) / float(n);
        for (int32_t j = 0; j <= n; ++j) {
            phiDegrees.push_back(ring.revolutionStart + revolutionStep * float(j));
            phi.push_back(primbuild::angle(phiDegrees.back()));
        }
    }
};

} // namespace

// ---- Construction and parameters ----------------------------------------------------------

Qvc_Ring::Qvc_Ring() {
    placement.size.z *= 0.25f;
}

Qvc_ShapeDef* Qvc_Ring::clone() const {
    return primbuild::cloneWithParameters(*this);
}

Qvc_Polygon* Qvc_Ring::newPolygon() const {
    return primbuild::newPolygonRecord();
}

void Qvc_Ring::copyParameters(const Qvc_Ring& other) {
    Qvc_ShapeDef::copyFrom(other);
    innerRatio = other.innerRatio;
    tubeDivisions = other.tubeDivisions;
    revolutionDivisions = other.revolutionDivisions;
    tubeStart = other.tubeStart;
    tubeEnd = other.tubeEnd;
    revolutionStart = other.revolutionStart;
    revolutionEnd = other.revolutionEnd;
    sectType = other.sectType;
}

void Qvc_Ring::setInnerRatio(float ratio) {
    innerRatio = ratio > 0.0f ? ratio : 0.0f; // NaN becomes 0 too
    innerRatio = std::min(innerRatio, kMaxInnerRatio);
}

void Qvc_Ring::setDivision(int32_t index, int32_t count) {
    const int32_t divisions = std::max(count, kMinDivisions);
    if (index == 0)
        tubeDivisions = std::min(divisions, kMaxTubeDivisions);
    else if (index == 1)
        revolutionDivisions = std::min(divisions, kMaxRevolutionDivisions);
}

void Qvc_Ring::setTubeRange(float start, float end) {
    Qvc_Sphere::normalizeAngleRange(start, end); // the sphere's longitude rule
    tubeStart = start;
    tubeEnd = end;
}

void Qvc_Ring::setRevolutionRange(float start, float end) {
    Qvc_Sphere::normalizeAngleRange(start, end); // the sphere's longitude rule
    revolutionStart = start;
    revolutionEnd = end;
}

bool Qvc_Ring::isFull() const {
    return tubeEnd - tubeStart == 360.0f && revolutionEnd - revolutionStart == 360.0f;
}

// ---- Meshes -------------------------------------------------------------------------------

void Qvc_Ring::buildMeshes(uint16_t& count, Qvc_Mesh**& meshes, Qvc_Offset p) {
    count = 0;
    meshes = nullptr;

    // One-sided: a full ring is a closed solid (and needs no cut faces); so is a cut ring whose
    // cuts are closed. A texture with transparent pixels needs both sides drawn.
    oneSided = 0;
    if (isFull()) {
        oneSided = 1;
        sectType = 0;
    }
    const bool band = sectType == 1 && tubeEnd - tubeStart < 360.0f;
    const bool sections = sectType == 1 && revolutionEnd - revolutionStart < 360.0f;
    const uint16_t total = uint16_t(1 + (band ? 1 : 0) + (sections ? 2 : 0));
    if (total > 1)
        oneSided = 1;
    if (transparentTexture == 1)
        oneSided = 0;

    const RingGrid g(*this);
    const int32_t m = g.m, n = g.n;
    const float r = innerRatio;
    const Placer place(p);

    primbuild::MeshList list(total);
    if (!list.ready())
        return;
    bool built = true;

    // The tube surface: rows from the tube start to the tube end. The face lists get room for
    // every quadrilateral (a count and four indexes) at once: grown by 10 entries at a time,
    // they would be copied over a thousand times for the largest ring.
    auto* side = newIndexedMesh(sideName(), room16(int64_t(m + 2) * (n + 1)), 5 * m * n + 2);
    list.keep(side);
    std::vector<Section> rows;
    for (int32_t i = 0; i <= m; ++i)
        rows.push_back(section(g.theta[i], r));
    built = side && addRows(*side, m + 1, n, place,
                            [&](int32_t i, int32_t j, Vector3& point, Vector3& normal) {
                                point = ringPoint(rows[i], g.phi[j]);
                                normal = ringNormal(rows[i], g.phi[j], r);
                            });

    // The band joining the tube end circle to the tube start circle, with one normal in the
    // cross-section plane perpendicular to the chord between the two.
    if (built && band) {
        auto* mesh = newIndexedMesh(bandName(), room16(2 * int64_t(n) + 2), 5 * n + 2);
        list.keep(mesh);
        const Section s = section(tubeStart, r), e = section(tubeEnd, r);
        const double alpha =
            std::atan2(0.5 * s.sinT - 0.5 * e.sinT, 0.25 * (1.0 - r) * (s.cosT - e.cosT));
        const double beta = degreesToRadians(float(alpha * kDegreesPerRadian - 90.0));
        const float cosB = float(std::cos(beta)), sinB = float(std::sin(beta));
        const Section ends[2] = {e, s};
        built = mesh && addRows(*mesh, 2, n, place,
                                [&](int32_t k, int32_t j, Vector3& point, Vector3& normal) {
                                    point = ringPoint(ends[k], g.phi[j]);
                                    normal = {-cosB * g.phi[j].c, -cosB * g.phi[j].s, sinB};
                                });
    }

    // The two cut sections, each one polygon of the cross-section: the start one runs from the
    // tube end down to the tube start, so that both face out of the ring.
    for (int32_t k = 0; k < 2 && built && sections; ++k) {
        const std::string& name = k == 0 ? startSectionName() : endSectionName();
        auto* mesh = newStripMesh(name, room16(int64_t(m) + 1), uint16_t(1));
        list.keep(mesh);
        built = mesh && mesh->beginFace() >= 0;
        // The cut planes lie at the surface's first and last columns exactly.
        const Column c = g.phi[k == 0 ? 0 : n];
        const Vector3 normal = primbuild::cutNormal(place, c, k == 0);
        const float step = (tubeEnd - tubeStart) / float(m);
        for (int32_t i = 0; i <= m && built; ++i) {
            const float theta = k == 0 ? tubeEnd - step * float(i) : tubeStart + step * float(i);
            built = mesh->addVertex(place.point(ringPoint(section(theta, r), c)), normal) >= 0;
        }
        if (built)
            mesh->compact();
    }

    list.handOut(built, count, meshes);
}

// ---- Outlines -----------------------------------------------------------------------------

void Qvc_Ring::buildOutlines(uint16_t& count, Qvc_PointList**& outlines, Qvc_Offset p) {
    count = 0;
    outlines = nullptr;
    const RingGrid g(*this);
    const int32_t m = g.m, n = g.n;
    const Placer place(p);

    const uint16_t points = room16(int64_t(m + 3) * (n + 1));
    const uint16_t strips = room16(int64_t(m) + 2 * n + 3);
    primbuild::buildStripOutline(count, outlines, points, strips, [&](Qvc_StripOutline* outline) {
        auto add = [&](float theta, int32_t j) {
            return primbuild::addPlacedPoint(outline, place,
                                             ringPoint(section(theta, innerRatio), g.phi[j]));
        };
        // The tube rows round the revolution range; the cross-section at every column, last
        // column first.
        bool built = primbuild::addGridLines(
            outline, m, n, [&](int32_t i, int32_t j) { return add(g.theta[i], j); });
        // The cut lines from the tube end to the tube start (of zero length when the tube is full).
        for (int32_t j = n; j >= 0 && built && sectType == 1; --j)
            built = outline->beginStrip() != 0 && add(tubeEnd, j) && add(tubeStart, j);
        return built;
    });
}

// ---- Scene file ---------------------------------------------------------------------------

int32_t Qvc_Ring::writeParameters(Qvc_FileStream& stream) const {
    return primbuild::writeValues(stream, innerRatio, tubeDivisions, revolutionDivisions, tubeStart,
                                  tubeEnd, revolutionStart, revolutionEnd, sectType, -1, -1);
}

int32_t Qvc_Ring::saveFilePlain(Qvc_FileStream& stream) const {
    return primbuild::savePlainRecord(*this, stream,
                                      [this](Qvc_FileStream& s) { return writeParameters(s); });
}

int32_t Qvc_Ring::saveFile(Qvc_FileStream& stream) const {
    return primbuild::saveFramedRecord(*this, stream, "Qvc_Ring::saveFile1", "Qvc_Ring::saveFile2",
                                       [this](Qvc_FileStream& s) { return writeParameters(s); });
}

int32_t Qvc_Ring::loadFile(Qvc_FileStream& stream) {
    stream.resync(1);
    stream.traceName("Qvc_Ring::loadFile1");
    int32_t result = Qvc_ShapeDef::loadFile(stream);
    if (result < 0)
        return result;
    float ratio = 0.0f, angles[4] = {};
    int32_t divisions[2] = {}, sect = 0, spare[2] = {};
    if ((result = primbuild::readValues(stream, ratio, divisions, angles, sect, spare)) < 0)
        return result;
    stream.traceName("Qvc_Ring::loadFile2");
    stream.resync(1);

    // Through the setters: a count below 2 would divide the angle steps by zero, a huge one
    // overflow the meshes' 16-bit counts.
    setInnerRatio(ratio);
    setDivision(0, divisions[0]);
    setDivision(1, divisions[1]);
    setTubeRange(angles[0], angles[1]);
    setRevolutionRange(angles[2], angles[3]);
    sectType = sect;
    return 0;
}

// ---- Render files -------------------------------------------------------------------------

void Qvc_Ring::raytraceFileOut(Qvc_RenderTextStream& stream, int32_t colour, int32_t texture,
                               int32_t translucent) {
    writeScaledMeshesText(stream, colour, texture, translucent);
}

void Qvc_Ring::binaryFileOut(Qvc_RenderBinaryStream& stream, int32_t colour, int32_t texture,
                             int32_t translucent) {
    writeScaledMeshesBinary(stream, colour, texture, translucent);
}
