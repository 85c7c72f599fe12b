#include "geometry/revolve.h"

#include "base/error.h"
#include "base/filestream.h"
#include "base/table.h"
#include "geometry/indexedmesh.h"
#include "geometry/meshalloc.h"
#include "geometry/outline.h"
#include "geometry/polygon.h"
#include "geometry/primitivebuild.h"
#include "geometry/sphere.h"
#include "geometry/triangulator.h"
#include "text/cp932.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

using primbuild::addCorner;
using primbuild::endSectionName;
using primbuild::keepFirstError;
using primbuild::Placer;
using primbuild::room16;
using primbuild::sideName;
using primbuild::startSectionName;

// The profile scaled so that its widest point lies at radius 0.5 and its height range is 1 (a
// zero width or height leaves that coordinate as it is); not shifted.
std::vector<ProfilePoint> scaledProfile(const ProfilePoint* points, int32_t count) {
    std::vector<ProfilePoint> uv(points, points + count);
    if (count == 0)
        return uv;
    float xmax = points[0].x, ymin = points[0].y, ymax = points[0].y;
    for (int32_t i = 1; i < count; ++i) {
        xmax = std::max(xmax, points[i].x);
        ymin = std::min(ymin, points[i].y);
        ymax = std::max(ymax, points[i].y);
    }
    const float w = 2.0f * xmax, h = ymax - ymin;
    for (ProfilePoint& q : uv) {
        if (w != 0.0f)
            q.x /= w;
        if (h != 0.0f)
            q.y /= h;
    }
    return uv;
}

// The segment count a build works with: the setter's upper limit, and at least 1, whatever was
// stored in the field directly.
int32_t buildSegments(int32_t segments) {
    return std::clamp(segments, 1, Qvc_Revolve::kMaxSegments);
}

// The columns of a build: angles in degrees, their cosines and sines.
struct Columns {
    std::vector<float> degrees;
    std::vector<float> cosP, sinP;
    void add(float phi) {
        degrees.push_back(phi);
        const double radians = degreesToRadians(phi);
        cosP.push_back(float(std::cos(radians)));
        sinP.push_back(float(std::sin(radians)));
    }
};

Columns makeColumns(float start, float end, int32_t s) {
    Columns c;
    const float step = (end - start) / float(s);
    for (int32_t j = 0; j <= s; ++j)
        c.add(start + step * float(j));
    return c;
}

// The mean of two direction angles in degrees, taken the short way round: two directions
// either side of ±180 average to about 180, not to 0, which would point the normal into the
// solid.
double meanAngle(double a, double b) {
    if (a - b > 180.0)
        b += 360.0;
    else if (b - a > 180.0)
        a += 360.0;
    return (a + b) / 2.0;
}

// Triangulates, telling whether memory ran out: the triangulator stops where it is and reports
// that only through the engine's last error, so a -16 recorded before is set aside meanwhile
// (and recorded again afterwards).
bool triangulateFully(Qvc_Triangulator& triangulator) {
    const bool earlier = engineLastError() == kErrMemory;
    if (earlier)
        clearEngineError();
    triangulator.triangulate();
    const bool failed = engineLastError() == kErrMemory;
    if (earlier && !failed)
        setEngineError(kErrMemory);
    return !failed;
}

} // namespace

// ---- Construction and parameters ----------------------------------------------------------

Qvc_Revolve::Qvc_Revolve() {
    static const ProfilePoint tube[2] = {{0.5f, 0.5f}, {0.5f, -0.5f}};
    static const int32_t corners[2] = {0, 0};
    setProfile(2, tube, corners);
}

Qvc_Revolve::~Qvc_Revolve() {
    freeProfile();
}

void Qvc_Revolve::freeProfile() {
    delete[] points_;
    delete[] flags_;
    points_ = nullptr;
    flags_ = nullptr;
    pointCount_ = 0;
}

Qvc_ShapeDef* Qvc_Revolve::clone() const {
    Qvc_Revolve* copy = qvtable::newRecord<Qvc_Revolve>();
    if (!copy || copy->copyParameters(*this) < 0) {
        delete copy;
        setEngineError(kErrMemory);
        return nullptr;
    }
    return copy;
}

Qvc_Polygon* Qvc_Revolve::newPolygon() const {
    return primbuild::newPolygonRecord();
}

int32_t Qvc_Revolve::copyParameters(const Qvc_Revolve& other) {
    if (&other == this)
        return 0;
    const int32_t result = setProfile(other.pointCount_, other.points_, other.flags_);
    if (result < 0)
        return result;
    Qvc_ShapeDef::copyFrom(other);
    segments = other.segments;
    startAngle = other.startAngle;
    endAngle = other.endAngle;
    smoothing = other.smoothing;
    sectType = other.sectType;
    return 0;
}

void Qvc_Revolve::setSegments(int32_t count) {
    int32_t s = std::min(std::max(count, kMinSegments), kMaxSegments);
    if (pointCount_ > 0)
        s = std::min(s, kSegmentBudget / pointCount_);
    // Beyond 4,096 points the budget gives 0, and the angle step would divide by zero.
    segments = std::max(s, 1);
}

void Qvc_Revolve::setAngleRange(float start, float end) {
    Qvc_Sphere::normalizeAngleRange(start, end); // the sphere's longitude rule
    startAngle = start;
    endAngle = end;
}

int32_t Qvc_Revolve::setProfile(int32_t count, const ProfilePoint* points, const int32_t* flags) {
    if (count < 0 || !points)
        count = 0;
    ProfilePoint* newPoints = nullptr;
    int32_t* newFlags = nullptr;
    const int32_t result = primbuild::copyFlaggedPoints(count, points, flags, newPoints, newFlags);
    if (result < 0)
        return result;
    freeProfile();
    pointCount_ = count;
    points_ = newPoints;
    flags_ = newFlags;
    return 0;
}

void Qvc_Revolve::getProfile(int32_t& count, ProfilePoint* points, int32_t* flags,
                             int32_t capacity) const {
    primbuild::copyOutFlaggedPoints(pointCount_, points_, flags_, count, points, flags, capacity);
}

bool Qvc_Revolve::isClosed() const {
    if (pointCount_ < 1)
        return false;
    const ProfilePoint& first = points_[0];
    const ProfilePoint& last = points_[pointCount_ - 1];
    return first.x == last.x && first.y == last.y;
}

// ---- Meshes -------------------------------------------------------------------------------

void Qvc_Revolve::buildMeshes(uint16_t& count, Qvc_Mesh**& meshes, Qvc_Offset p) {
    count = 0;
    meshes = nullptr;
    if (pointCount_ < 2 || !points_)
        return;

    // The stored profile loses its consecutive repeated points, each with its own flag.
    removeRepeatedPoints(pointCount_, points_, flags_);
    const int32_t n = pointCount_;
    const bool closed = isClosed();
    const std::vector<ProfilePoint> uv = scaledProfile(points_, n);
    const int32_t s = buildSegments(segments);
    const Columns col = makeColumns(startAngle, endAngle, s);
    const Placer place(p);

    oneSided = 0;
    const bool sections = sectType == 1 && n > 2 && endAngle - startAngle < 360.0f;
    const uint16_t total = sections ? 3 : 1;
    if (sections && closed && transparentTexture != 1)
        oneSided = 1;

    primbuild::MeshList list(total);
    if (!list.ready())
        return;

    // ---- Side: one quadrilateral a profile segment and a column --------------------------
    // The face list gets room for every quadrilateral (a count and four indexes) at once:
    // grown by 10 entries at a time, it would be copied thousands of times for a large solid.
    const int64_t faces = int64_t(n - 1) * s;
    Qvc_IndexedMesh* side = primbuild::newIndexedMesh(
        sideName(), room16(4 * faces), int32_t(std::min<int64_t>(5 * faces + 2, INT32_MAX)));
    list.keep(side);
    bool built = side != nullptr;

    // Direction angle (degrees) of each segment, from its end point back to its start point.
    std::vector<double> alpha(size_t(std::max(n - 1, 0)));
    for (int32_t i = 0; i + 1 < n; ++i)
        alpha[i] = std::atan2(double(uv[i].y - uv[i + 1].y), double(uv[i].x - uv[i + 1].x)) *
                   kDegreesPerRadian;
    auto smooth = [&](int32_t i) { return flags_ && flags_[i] == 1; };
    const bool smoothSeam = closed && (smooth(0) || smooth(n - 1));

    primbuild::VertexIndex sideIndex;
    for (int32_t i = 0; i + 1 < n && built; ++i) {
        double betaStart = alpha[i] - 90.0, betaEnd = alpha[i] - 90.0;
        if (smooth(i) && i != 0)
            betaStart = meanAngle(alpha[i], alpha[i - 1]) - 90.0;
        else if (i == 0 && smoothSeam)
            betaStart = meanAngle(alpha[0], alpha[n - 2]) - 90.0;
        if (smooth(i + 1) && i + 1 != n - 1)
            betaEnd = meanAngle(alpha[i + 1], alpha[i]) - 90.0;
        else if (i + 1 == n - 1 && smoothSeam)
            betaEnd = meanAngle(alpha[0], alpha[n - 2]) - 90.0;
        const double bs = degreesToRadians(float(betaStart));
        const double be = degreesToRadians(float(betaEnd));
        const float cosBs = float(std::cos(bs)), sinBs = float(std::sin(bs));
        const float cosBe = float(std::cos(be)), sinBe = float(std::sin(be));

        for (int32_t j = 0; j < s && built; ++j) {
            float midCos = 0.0f, midSin = 0.0f;
            if (smoothing != 1) {
                const double mid = degreesToRadians((col.degrees[j] + col.degrees[j + 1]) / 2.0f);
                midCos = float(std::cos(mid));
                midSin = float(std::sin(mid));
            }
            // Corner: profile point k at column c with the normal angle (cos β, sin β).
            auto corner = [&](int32_t k, int32_t c, float cosB, float sinB) {
                const float cp = col.cosP[c], sp = col.sinP[c];
                const Vector3 unit{uv[k].x * cp, uv[k].x * sp, uv[k].y};
                const float cpsi = smoothing == 1 ? cp : midCos;
                const float spsi = smoothing == 1 ? sp : midSin;
                const Vector3 normal{cosB * cpsi, cosB * spsi, sinB};
                return addCorner(*side, sideIndex, place.point(unit), place.normal(normal)) >= 0;
            };
            built = side->beginFace() >= 0 && corner(i, j, cosBs, sinBs) &&
                    corner(i + 1, j, cosBe, sinBe) && corner(i + 1, j + 1, cosBe, sinBe) &&
                    corner(i, j + 1, cosBs, sinBs);
        }
    }
    if (built)
        side->compact();

    // ---- Sections: the profile triangulated in each cut plane ----------------------------
    const int32_t m = closed ? n - 1 : n;
    for (int32_t k = 0; k < 2 && built && sections; ++k) {
        Qvc_IndexedMesh* mesh =
            primbuild::newIndexedMesh(k == 0 ? startSectionName() : endSectionName(),
                                      room16(3 * int64_t(m) - 6), std::max(2 * m - 4, 0));
        list.keep(mesh);
        built = mesh != nullptr;
        if (!built)
            break;
        // The cut planes lie at the side's first and last columns exactly.
        const float cg = k == 0 ? col.cosP[0] : col.cosP[s];
        const float sg = k == 0 ? col.sinP[0] : col.sinP[s];
        const Vector3 unitNormal =
            place.unitNormal(k == 0 ? Vector3{sg, -cg, 0.0f} : Vector3{-sg, cg, 0.0f});
        const Vector3 normal = place.turned(unitNormal);

        auto triangulator =
            std::unique_ptr<Qvc_Triangulator>(qvtable::newRecord<Qvc_Triangulator>());
        built = triangulator != nullptr;
        if (!built) {
            setEngineError(kErrMemory);
            break;
        }
        triangulator->init();
        for (int32_t i = 0; i < m && built; ++i)
            built = triangulator->addVertex(uv[i].x * cg, uv[i].x * sg, uv[i].y) >= 0;
        if (built)
            built = triangulateFully(*triangulator);
        const int32_t triangles = built ? triangulator->triangleCount() : 0;

        // The triangles keep the profile's turn; they are reversed when the first one faces
        // away from the section's outward normal.
        bool reversed = false;
        if (triangles > 0) {
            Vector3 a, b, c, n3;
            triangulator->getTriangle(0, a, b, c);
            crossProduct(subtractVectors(b, a), subtractVectors(c, a), n3);
            reversed = dotProduct(n3, unitNormal) <= 0.0f;
        }
        primbuild::VertexIndex sectionIndex;
        for (int32_t t = 0; t < triangles && built; ++t) {
            Vector3 corners[3];
            triangulator->getTriangle(t, corners[0], corners[1], corners[2]);
            if (reversed)
                std::swap(corners[0], corners[2]);
            built = mesh->beginFace() >= 0;
            for (int32_t q = 0; q < 3 && built; ++q)
                built = addCorner(*mesh, sectionIndex, place.point(corners[q]), normal) >= 0;
        }
        triangulator->release();
    }
    if (built && sections) {
        list[1]->compact();
        list[2]->compact();
    }

    list.handOut(built, count, meshes);
}

// ---- Outlines -----------------------------------------------------------------------------

void Qvc_Revolve::buildOutlines(uint16_t& count, Qvc_PointList**& outlines, Qvc_Offset p) {
    count = 0;
    outlines = nullptr;
    const int32_t n = pointCount_;
    const std::vector<ProfilePoint> uv = scaledProfile(points_, points_ ? n : 0);
    const int32_t s = buildSegments(segments);
    const Columns col = makeColumns(startAngle, endAngle, s);
    const Placer place(p);
    const float sweep = endAngle - startAngle;
    const bool closeCuts = n > 2 && sectType == 1 && sweep < 360.0f && !isClosed();

    const uint16_t points = room16(2 * int64_t(s + 1) * n + 8);
    const uint16_t strips = room16(int64_t(n) + s + 4);
    primbuild::buildStripOutline(count, outlines, points, strips, [&](Qvc_StripOutline* outline) {
        auto add = [&](int32_t i, int32_t j) {
            return primbuild::addPlacedPoint(
                outline, place, {uv[i].x * col.cosP[j], uv[i].x * col.sinP[j], uv[i].y});
        };
        bool built = true;

        // Parallels: each profile point round the angle range.
        for (int32_t i = 0; i < int32_t(uv.size()) && built; ++i) {
            built = outline->beginStrip() != 0;
            for (int32_t j = 0; j <= s && built; ++j)
                built = add(i, j);
        }
        // Meridians: the profile at each column, the last first; column 0 repeats column s on a
        // full turn. The cut planes of an open profile are closed back to its first point.
        for (int32_t j = s; j >= 0 && built; --j) {
            if (j == 0 && sweep == 360.0f)
                continue;
            built = outline->beginStrip() != 0;
            for (int32_t i = 0; i < int32_t(uv.size()) && built; ++i)
                built = add(i, j);
            if (built && closeCuts && (j == 0 || j == s))
                built = add(0, j);
        }
        return built;
    });
}

// ---- Scene file ---------------------------------------------------------------------------

int32_t Qvc_Revolve::writeParameters(Qvc_FileStream& stream) const {
    int32_t first = 0;
    keepFirstError(first, stream.writeInt32(segments));
    keepFirstError(first, stream.writeFloat(startAngle));
    keepFirstError(first, stream.writeFloat(endAngle));
    keepFirstError(first, stream.writeInt32(pointCount_));
    if (pointCount_ > 0) {
        // One write a field list, little-endian whatever the host.
        std::vector<uint8_t> bytes(size_t(pointCount_) * 8);
        for (int32_t i = 0; i < pointCount_; ++i) {
            storeLittleEndian32(&bytes[size_t(i) * 8], std::bit_cast<uint32_t>(points_[i].x));
            storeLittleEndian32(&bytes[size_t(i) * 8 + 4], std::bit_cast<uint32_t>(points_[i].y));
        }
        keepFirstError(first, stream.write(bytes.data(), 4, pointCount_ * 2));
        bytes.assign(size_t(pointCount_) * 4, 0);
        for (int32_t i = 0; i < pointCount_; ++i)
            storeLittleEndian32(&bytes[size_t(i) * 4], uint32_t(flags_[i]));
        keepFirstError(first, stream.write(bytes.data(), 4, pointCount_));
    }
    keepFirstError(first, stream.writeInt32(smoothing));
    keepFirstError(first, stream.writeInt32(sectType));
    keepFirstError(first, stream.writeInt32(sectType)); // the same field a second time
    for (int i = 0; i < 2; ++i)
        keepFirstError(first, stream.writeInt32(-1));
    return first < 0 ? first : 0;
}

int32_t Qvc_Revolve::saveFilePlain(Qvc_FileStream& stream) const {
    return primbuild::savePlainRecord(*this, stream,
                                      [this](Qvc_FileStream& s) { return writeParameters(s); });
}

int32_t Qvc_Revolve::saveFile(Qvc_FileStream& stream) const {
    return primbuild::saveFramedRecord(*this, stream, "Qvc_Revolve::saveFile1",
                                       "Qvc_Revolve::saveFile2",
                                       [this](Qvc_FileStream& s) { return writeParameters(s); });
}

int32_t Qvc_Revolve::loadFile(Qvc_FileStream& stream) {
    stream.resync(1);
    stream.traceName("Qvc_Revolve::loadFile1");
    int32_t result = Qvc_ShapeDef::loadFile(stream);
    if (result < 0)
        return result;

    // Everything is read and checked before the solid changes.
    int32_t newSegments = 0, n = 0;
    float start = 0.0f, end = 0.0f;
    if ((result = primbuild::readValues(stream, newSegments, start, end, n)) < 0)
        return result;
    // Each point takes 12 bytes (two floats and a flag).
    if (n < 0 || int64_t(n) * 12 > stream.remainingBytes())
        return setEngineError(kErrRead);
    std::unique_ptr<uint8_t[]> pointBytes, flagBytes;
    if (n > 0) {
        pointBytes.reset(qvmesh::allocateZeroed<uint8_t>(size_t(n) * 8));
        flagBytes.reset(qvmesh::allocateZeroed<uint8_t>(size_t(n) * 4));
        if (!pointBytes || !flagBytes)
            return setEngineError(kErrMemory);
        if ((result = stream.read(pointBytes.get(), 4, n * 2, 0)) < 0 ||
            (result = stream.read(flagBytes.get(), 4, n, 0)) < 0)
            return result;
    }
    // The repeated sectType word replaces the first.
    int32_t newSmoothing = 0, sect = 0, spare[2] = {};
    if ((result = primbuild::readValues(stream, newSmoothing, sect, sect, spare)) < 0)
        return result;
    stream.traceName("Qvc_Revolve::loadFile2");
    stream.resync(1);

    std::vector<ProfilePoint> points;
    std::vector<int32_t> flags;
    try {
        points.resize(size_t(n));
        flags.resize(size_t(n));
    } catch (const std::bad_alloc&) {
        return setEngineError(kErrMemory);
    }
    for (int32_t i = 0; i < n; ++i) {
        points[i].x = std::bit_cast<float>(loadLittleEndian32(&pointBytes[size_t(i) * 8]));
        points[i].y = std::bit_cast<float>(loadLittleEndian32(&pointBytes[size_t(i) * 8 + 4]));
        flags[i] = int32_t(loadLittleEndian32(&flagBytes[size_t(i) * 4]));
    }
    if ((result = setProfile(n, points.data(), flags.data())) < 0)
        return result;
    // Profile points are unit-free: every build rescales them. The segments are limited by
    // the new point count, as the setter limits them.
    setAngleRange(start, end);
    smoothing = newSmoothing;
    sectType = sect;
    setSegments(newSegments);
    return 0;
}

// ---- Render files -------------------------------------------------------------------------

void Qvc_Revolve::raytraceFileOut(Qvc_RenderTextStream& stream, int32_t colour, int32_t texture,
                                  int32_t translucent) {
    writeScaledMeshesText(stream, colour, texture, translucent);
}

void Qvc_Revolve::binaryFileOut(Qvc_RenderBinaryStream& stream, int32_t colour, int32_t texture,
                                int32_t translucent) {
    writeScaledMeshesBinary(stream, colour, texture, translucent);
}
