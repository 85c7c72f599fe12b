/*
 * Holds a flagged 2D profile and extrudes it along z into meshes, outlines and scene-file records.
 * Scene loading reads the points and flags into temporary arrays, then hands them to the profile
 * store, which owns its copy. Both builders divide that profile by its own width and depth, set it
 * at z = -0.5 and z = 0.5, and pass each point through a placer made from the caller's offset.
 * Mesh building first removes repeated points from the stored profile, so it changes the object.
 * Failures travel as negative codes or a false flag that stops the remaining steps.
 */
#include "geometry/pull.h"

#include "base/error.h"
#include "base/filestream.h"
#include "base/table.h"
#include "geometry/indexedmesh.h"
#include "geometry/outline.h"
#include "geometry/primitivebuild.h"
#include "geometry/triangulator.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <memory>
#include <new>
#include <string>
#include <vector>

using primbuild::addCorner;
using primbuild::keepFirstError;

// ---- The profile store -------------------------------------------------------------------------

int32_t ProfileList::assign(int32_t count, const ProfilePoint* points, const int32_t* flags) {
    // Copying a list onto itself must stop here. The same pointer with a different count goes on,
    // which works because the copy is made before the old arrays are deleted.
    if (points == points_ && count == count_)
        return 0; // itself
    // A negative count or null points is treated as an empty profile, not as an error.
    if (count < 0 || !points)
        count = 0;
    if (count > kMaxPoints)
        return setEngineError(kErrMemory);
    ProfilePoint* newPoints = nullptr;
    int32_t* newFlags = nullptr;
    // The new arrays are complete before clear() runs, so a failed copy returns with the old
    // profile untouched.
    const int32_t result = primbuild::copyFlaggedPoints(count, points, flags, newPoints, newFlags);
    if (result < 0)
        return result;
    clear();
    count_ = count;
    points_ = newPoints;
    flags_ = newFlags;
    return 0;
}

void ProfileList::copyOut(int32_t& count, ProfilePoint* points, int32_t* flags,
                          int32_t capacity) const {
    primbuild::copyOutFlaggedPoints(count_, points_, flags_, count, points, flags, capacity);
}

// Works on the stored arrays, so a count taken earlier may be out of date; buildMeshes reads
// count() again after this call.
void ProfileList::removeRepeated() {
    Qvc_ShapeDef::removeRepeatedPoints(count_, points_, flags_);
}

void ProfileList::clear() {
    // Pointers and count are reset together because assign, isClosed and write rely on count_
    // matching the arrays. A second clear() is harmless, since delete[] accepts null.
    delete[] points_;
    delete[] flags_;
    points_ = nullptr;
    flags_ = nullptr;
    count_ = 0;
}

// Closed means the last point repeats the first exactly, with no tolerance. A single point
// therefore counts as closed, and an empty list does not.
bool ProfileList::isClosed() const {
    if (count_ < 1)
        return false;
    return points_[0].x == points_[count_ - 1].x && points_[0].y == points_[count_ - 1].y;
}

// Writes the count, then all coordinates, then all flags: three points give 24 bytes of
// coordinates followed by 12 of flags. Later writes are still attempted after one fails, and a
// negative result is returned at the end.
int32_t ProfileList::write(Qvc_FileStream& stream) const {
    int32_t first = stream.writeInt32(count_);
    if (count_ > 0) {
        // One write a field list, little-endian whatever the host.
        std::vector<uint8_t> bytes(size_t(count_) * 8);
        for (int32_t i = 0; i < count_; ++i) {
            storeLittleEndian32(&bytes[size_t(i) * 8], std::bit_cast<uint32_t>(points_[i].x));
            storeLittleEndian32(&bytes[size_t(i) * 8 + 4], std::bit_cast<uint32_t>(points_[i].y));
        }
        keepFirstError(first, stream.write(bytes.data(), 4, count_ * 2));
        bytes.assign(size_t(count_) * 4, 0);
        for (int32_t i = 0; i < count_; ++i)
            storeLittleEndian32(&bytes[size_t(i) * 4], uint32_t(flags_[i]));
        keepFirstError(first, stream.write(bytes.data(), 4, count_));
    }
    return first < 0 ? first : 0;
}

// ---- Record helpers ----------------------------------------------------------------------------

namespace profilerecord {

// Checks a count before the caller allocates for it. With bytesEach 12 and 100 bytes left, 8
// points pass (96) and 9 are refused (108). On failure count may already hold the refused value,
// so callers must test the result first.
int32_t readCount(Qvc_FileStream& stream, int32_t& count, int64_t bytesEach) {
    int32_t result = stream.readInt32(count);
    if (result < 0)
        return result;
    // The product is taken in 64 bits so that a large count cannot wrap round and pass the test.
    if (count < 0 || count > ProfileList::kMaxPoints ||
        int64_t(count) * bytesEach > stream.remainingBytes())
        return setEngineError(kErrRead);
    return 0;
}

namespace {

// count × words little-endian 32-bit words.
int32_t readWords(Qvc_FileStream& stream, int32_t count, std::vector<uint32_t>& words) {
    try {
        words.assign(size_t(count), 0);
    } catch (const std::bad_alloc&) {
        return setEngineError(kErrMemory);
    }
    // With no words to read the stream is left alone, and words is already empty.
    if (count == 0)
        return 0;
    std::vector<uint8_t> bytes;
    try {
        bytes.assign(size_t(count) * 4, 0);
    } catch (const std::bad_alloc&) {
        return setEngineError(kErrMemory);
    }
    const int32_t result = stream.read(bytes.data(), 4, count, 0);
    if (result < 0)
        return result;
    // Decoding byte by byte gives the same values whatever the byte order of the host.
    for (int32_t i = 0; i < count; ++i)
        words[size_t(i)] = loadLittleEndian32(&bytes[size_t(i) * 4]);
    return 0;
}

// count points of kWords float words each, then count flags; makePoint(words) gives a point of
// its words.
template <int32_t kWords, class Point, class MakePoint>
int32_t readFlaggedPoints(Qvc_FileStream& stream, int32_t count, std::vector<Point>& points,
                          std::vector<int32_t>& flags, MakePoint makePoint) {
    // Coordinates and flags are both read in full before the output vectors are resized, so a
    // short stream leaves points and flags as they were. The count must already be bounded, as
    // readCount does, because count * kWords is a 32-bit product.
    std::vector<uint32_t> words, f;
    int32_t result = readWords(stream, count * kWords, words);
    if (result < 0 || (result = readWords(stream, count, f)) < 0)
        return result;
    try {
        points.resize(size_t(count));
        flags.resize(size_t(count));
    } catch (const std::bad_alloc&) {
        return setEngineError(kErrMemory);
    }
    for (int32_t i = 0; i < count; ++i) {
        // Point i starts at word i * kWords: with two words a point, point 3 uses words 6 and 7.
        points[size_t(i)] = makePoint(&words[size_t(i) * kWords]);
        flags[size_t(i)] = int32_t(f[size_t(i)]);
    }
    return 0;
}

} // namespace

int32_t readProfile(Qvc_FileStream& stream, int32_t count, std::vector<ProfilePoint>& points,
                    std::vector<int32_t>& flags) {
    return readFlaggedPoints<2>(stream, count, points, flags, [](const uint32_t* w) {
        return ProfilePoint{std::bit_cast<float>(w[0]), std::bit_cast<float>(w[1])};
    });
}

int32_t readPath(Qvc_FileStream& stream, int32_t count, std::vector<Vector3>& points,
                 std::vector<int32_t>& flags) {
    return readFlaggedPoints<3>(stream, count, points, flags, [](const uint32_t* w) {
        return Vector3{std::bit_cast<float>(w[0]), std::bit_cast<float>(w[1]),
                       std::bit_cast<float>(w[2])};
    });
}

// Writes coordinates and then flags in the order readPath expects, 12 bytes a point and 4 a flag.
// The count itself is not written here, unlike in ProfileList::write, so the caller has to store
// it.
int32_t writePath(Qvc_FileStream& stream, int32_t count, const Vector3* points,
                  const int32_t* flags) {
    if (count <= 0)
        return 0;
    int32_t first = 0;
    std::vector<uint8_t> bytes(size_t(count) * 12);
    for (int32_t i = 0; i < count; ++i) {
        storeLittleEndian32(&bytes[size_t(i) * 12], std::bit_cast<uint32_t>(points[i].x));
        storeLittleEndian32(&bytes[size_t(i) * 12 + 4], std::bit_cast<uint32_t>(points[i].y));
        storeLittleEndian32(&bytes[size_t(i) * 12 + 8], std::bit_cast<uint32_t>(points[i].z));
    }
    keepFirstError(first, stream.write(bytes.data(), 4, count * 3));
    bytes.assign(size_t(count) * 4, 0);
    for (int32_t i = 0; i < count; ++i)
        storeLittleEndian32(&bytes[size_t(i) * 4], uint32_t(flags[i]));
    keepFirstError(first, stream.write(bytes.data(), 4, count));
    return first < 0 ? first : 0;
}

// Reads and discards n words, stopping at the first failure. An n of 0 or less reads nothing.
int32_t skipWords(Qvc_FileStream& stream, int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
        int32_t spare = 0;
        const int32_t result = stream.readInt32(spare);
        if (result < 0)
            return result;
    }
    return 0;
}

bool triangulateFully(Qvc_Triangulator& triangulator) {
    return triangulator.triangulate() >= 0;
}

} // namespace profilerecord

// ---- The extrusion -----------------------------------------------------------------------------

namespace {

// The profile divided by its own width (x) and depth (y); a width or depth of 0 leaves that
// coordinate as it is. Not shifted.
std::vector<ProfilePoint> normalisedProfile(const ProfilePoint* points, int32_t count) {
    std::vector<ProfilePoint> uv(points, points + std::max(count, 0));
    if (uv.empty())
        return uv;
    // Starting from the first point needs a non-empty list, hence the early return above.
    float xmin = uv[0].x, xmax = uv[0].x, ymin = uv[0].y, ymax = uv[0].y;
    for (const ProfilePoint& q : uv) {
        xmin = std::min(xmin, q.x);
        xmax = std::max(xmax, q.x);
        ymin = std::min(ymin, q.y);
        ymax = std::max(ymax, q.y);
    }
    // Only the size is normalised: x values from 2 to 6 have width 4 and become 0.5 to 1.5. The
    // zero tests below keep a profile lying on one straight horizontal or vertical line from being
    // divided by zero.
    const float width = xmax - xmin, depth = ymax - ymin;
    for (ProfilePoint& q : uv) {
        if (width != 0.0f)
            q.x /= width;
        if (depth != 0.0f)
            q.y /= depth;
    }
    return uv;
}

// Direction angle of a - b in degrees.
double directionAngle(const ProfilePoint& a, const ProfilePoint& b) {
    return std::atan2(double(a.y) - double(b.y), double(a.x) - double(b.x)) * kDegreesPerRadian;
}

// The mean of two direction angles in degrees, taken the short way round: two directions either
// side of ±180 average to about 180, not to 0, which would turn the shared normal inwards.
double meanAngle(double a, double b) {
    // Both angles come from atan2 and lie within ±180, so one added turn is enough. For 170 and
    // -170 the difference is 340, b becomes 190 and the mean is 180. A result above 180 does no
    // harm, as it goes on to sine and cosine.
    if (a - b > 180.0)
        b += 360.0;
    else if (b - a > 180.0)
        a += 360.0;
    return (a + b) * 0.5;
}

} // namespace

Qvc_Pull::Qvc_Pull() {
    // The diamond has width and depth 1, so normalising leaves it unchanged. Its points run
    // counterclockwise, the order for which the side normals in buildMeshes point outwards.
    static const ProfilePoint diamond[4] = {
        {0.0f, -0.5f}, {0.5f, 0.0f}, {0.0f, 0.5f}, {-0.5f, 0.0f}};
    static const int32_t corners[4] = {0, 0, 0, 0};
    profile.assign(4, diamond, corners);
}

Qvc_ShapeDef* Qvc_Pull::clone() const {
    Qvc_Pull* copy = qvtable::newRecord<Qvc_Pull>();
    // A failed assign leaves a half-made copy, which is deleted here; deleting null is allowed
    // when the record was never made. Either failure is reported as a memory error, and on success
    // the caller owns the copy.
    if (!copy || copy->assign(*this) < 0) {
        delete copy;
        setEngineError(kErrMemory);
        return nullptr;
    }
    return copy;
}

Qvc_Polygon* Qvc_Pull::newPolygon() const {
    return primbuild::newPolygonRecord();
}

int32_t Qvc_Pull::assign(const Qvc_Pull& other) {
    if (&other == this)
        return 0;
    // The profile goes first because its failure can be reported: returning here leaves the base
    // fields and sectType unchanged.
    const int32_t result = profile.assign(other.profile);
    if (result < 0)
        return result;
    Qvc_ShapeDef::copyFrom(other);
    sectType = other.sectType;
    return 0;
}

// ---- Meshes ------------------------------------------------------------------------------------

void Qvc_Pull::buildMeshes(uint16_t& count, Qvc_Mesh**& meshes, Qvc_Offset p) {
    // Cleared first so that each early return hands back an empty result.
    count = 0;
    meshes = nullptr;
    if (profile.count() < 2)
        return;
    profile.removeRepeated();
    const int32_t n = profile.count();
    if (n < 2)
        return;
    const bool closed = profile.isClosed();
    const std::vector<ProfilePoint> uv = normalisedProfile(profile.points(), n);
    const primbuild::Placer place(p);

    oneSided = 0;
    // Caps need at least three points, since two enclose no area. The mesh total follows: side
    // alone, or side, bottom and top in that order.
    const bool caps = sectType == 1 && n > 2;
    const uint16_t total = caps ? 3 : 1;
    // Only a capped, closed profile whose transparentTexture is not 1 is marked one-sided; an open
    // or uncapped shape can show its inner faces.
    if (caps && closed && transparentTexture != 1)
        oneSided = 1;

    primbuild::MeshList list(total);
    if (!list.ready())
        return;

    // ---- Side: one quadrilateral a side of the profile --------------------------------------
    const int64_t sides = n - 1;
    // Room for four separate corners on each side: five points make four sides, giving 16 and 22
    // here. The 64-bit sides keeps these products from overflowing.
    Qvc_IndexedMesh* side =
        primbuild::newIndexedMesh(primbuild::sideName(), 4 * sides, 5 * sides + 2);
    list.keep(side);
    bool built = side != nullptr;

    auto smooth = [&](int32_t i) { return profile.smooth(i); };
    // On a closed profile the first and last points are the same corner, so a smooth flag on
    // either one smooths the seam.
    const bool smoothSeam = closed && (smooth(0) || smooth(n - 1));
    primbuild::VertexIndex sideIndex;
    for (int32_t k = 0; k + 1 < n && built; ++k) {
        const bool last = k == n - 2;
        // Neighbours wrap round: the side before the first is the last one, and the side after the
        // last is the first. This also keeps uv[k + 2] in range. On an open profile the wrapped
        // angles are computed but not used, because smoothSeam is false.
        const double previous =
            k == 0 ? directionAngle(uv[n - 2], uv[n - 1]) : directionAngle(uv[k - 1], uv[k]);
        const double current = directionAngle(uv[k], uv[k + 1]);
        const double next =
            last ? directionAngle(uv[0], uv[1]) : directionAngle(uv[k + 1], uv[k + 2]);
        // The angle points back along the side, from k + 1 to k, so adding 90 gives the outward
        // normal of a counterclockwise profile. The diamond's first side has -135, hence a normal
        // at -45, down and to the right.
        double startAngle = current + 90.0, endAngle = current + 90.0;
        // A smooth corner takes the mean of its two sides, so both sides arrive at the same normal
        // there. Between the diamond's first two sides, -135 and -45 average to -90, giving a
        // normal at 0 degrees, straight along x.
        if ((smooth(k) && k > 0) || (k == 0 && smoothSeam))
            startAngle = meanAngle(current, previous) + 90.0;
        if ((smooth(k + 1) && !last) || (last && smoothSeam))
            endAngle = meanAngle(next, current) + 90.0;
        auto normalAt = [&](double degrees) {
            const double a = degrees * kRadiansPerDegree;
            return place.normal({float(std::cos(a)), float(std::sin(a)), 0.0f});
        };
        const Vector3 startNormal = normalAt(startAngle), endNormal = normalAt(endAngle);
        auto corner = [&](int32_t i, float z, const Vector3& normal) {
            return addCorner(*side, sideIndex, place.point({uv[i].x, uv[i].y, z}), normal) >= 0;
        };
        // This corner order turns counterclockwise seen from the side the normal points to, before
        // placing. The chain stops at the first corner that fails.
        built = side->beginFace() >= 0 && corner(k + 1, -0.5f, endNormal) &&
                corner(k + 1, 0.5f, endNormal) && corner(k, 0.5f, startNormal) &&
                corner(k, -0.5f, startNormal);
    }
    if (built)
        side->compact();

    // ---- Caps: the profile triangulated at each end -----------------------------------------
    if (built && caps) {
        // A closed profile repeats its first point at the end, and the triangulator must get that
        // corner once: a closed square has five points but m is 4.
        const int32_t m = closed ? n - 1 : n;
        Qvc_IndexedMesh* bottom =
            primbuild::newIndexedMesh(primbuild::bottomName(), m, 4 * int64_t(m) + 2);
        list.keep(bottom);
        Qvc_IndexedMesh* top =
            bottom ? primbuild::newIndexedMesh(primbuild::topName(), m, 4 * int64_t(m) + 2)
                   : nullptr;
        if (bottom)
            list.keep(top);
        auto triangulator =
            std::unique_ptr<Qvc_Triangulator>(qvtable::newRecord<Qvc_Triangulator>());
        built = bottom && top && triangulator;
        if (built) {
            triangulator->init();
            for (int32_t i = 0; i < m && built; ++i)
                built = triangulator->addVertex(uv[i].x, uv[i].y, 0.0f) >= 0;
            if (built)
                built = profilerecord::triangulateFully(*triangulator);
        }
        // No triangles is not a failure: the caps then stay without faces and the side is still
        // delivered.
        const int32_t triangles = built ? triangulator->triangleCount() : 0;
        // A clockwise profile gives triangles turning the other way.
        bool flip = false;
        // The first triangle decides for all of them. Corners (0,0), (0,1), (1,0) give cross.z =
        // -1, so flip is set.
        if (triangles > 0) {
            Vector3 a, b, c, cross;
            triangulator->getTriangle(0, a, b, c);
            crossProduct(subtractVectors(b, a), subtractVectors(c, a), cross);
            flip = cross.z <= 0.0f;
        }
        // Shares built by reference, so a failure in the top cap also skips the bottom one. Each
        // call has its own vertex index because the two caps are separate meshes.
        auto cap = [&](Qvc_IndexedMesh& mesh, float z, const Vector3& normal, bool reversed) {
            primbuild::VertexIndex index;
            for (int32_t t = 0; t < triangles && built; ++t) {
                Vector3 q[3];
                triangulator->getTriangle(t, q[0], q[1], q[2]);
                // Exchanging the first and last corners reverses the turning direction of the
                // triangle.
                if (reversed)
                    std::swap(q[0], q[2]);
                built = mesh.beginFace() >= 0;
                for (int32_t c = 0; c < 3 && built; ++c)
                    built = addCorner(mesh, index, place.point({q[c].x, q[c].y, z}), normal) >= 0;
            }
            if (built)
                mesh.compact();
        };
        if (built) {
            // The ends face opposite ways, so exactly one of them has its triangles reversed.
            cap(*top, 0.5f, place.turned({0.0f, 0.0f, 1.0f}), flip);
            cap(*bottom, -0.5f, place.turned({0.0f, 0.0f, -1.0f}), !flip);
        }
        // Called through the arrow, this is the triangulator's own release; the unique_ptr still
        // owns the object and deletes it at the end of the block.
        if (triangulator)
            triangulator->release();
    }

    list.handOut(built, count, meshes);
}

// ---- Outlines ----------------------------------------------------------------------------------

void Qvc_Pull::buildOutlines(uint16_t& count, Qvc_PointList**& outlines, Qvc_Offset p) {
    count = 0;
    outlines = nullptr;
    const int32_t n = profile.count();
    const std::vector<ProfilePoint> uv = normalisedProfile(profile.points(), n);
    const primbuild::Placer place(p);

    const uint16_t points = primbuild::room16(4 * int64_t(n) + 4);
    const uint16_t strips = primbuild::room16(int64_t(n) + 6);
    primbuild::buildStripOutline(count, outlines, points, strips, [&](Qvc_StripOutline* outline) {
        auto add = [&](int32_t i, float z) {
            return primbuild::addPlacedPoint(outline, place, {uv[i].x, uv[i].y, z});
        };
        bool built = true;
        // One upright edge for each profile point, joining the two ends.
        for (int32_t i = 0; i < n && built; ++i)
            built = outline->beginStrip() != 0 && add(i, 0.5f) && add(i, -0.5f);
        // Then one strip along the whole profile at each end.
        for (float z : {0.5f, -0.5f}) {
            built = built && outline->beginStrip() != 0;
            for (int32_t i = 0; i < n && built; ++i)
                built = add(i, z);
        }
        // With sectType 1 a line joins the first and last points at each end, completing the
        // border of the cap on an open profile. The n > 0 test protects the index n - 1.
        if (sectType == 1 && n > 0) {
            for (float z : {0.5f, -0.5f})
                built = built && outline->beginStrip() != 0 && add(0, z) && add(n - 1, z);
        }
        return built;
    });
}

// ---- Scene file --------------------------------------------------------------------------------

int32_t Qvc_Pull::writeParameters(Qvc_FileStream& stream) const {
    int32_t first = profile.write(stream);
    keepFirstError(first, stream.writeInt32(sectType));
    // Two filler words end the parameters. loadFile skips exactly two after sectType, so both must
    // change together.
    keepFirstError(first, stream.writeInt32(-1));
    keepFirstError(first, stream.writeInt32(-1));
    return first < 0 ? first : 0;
}

// Passes the same writeParameters as saveFile, so the parameter layout stays identical in both
// kinds of record.
int32_t Qvc_Pull::saveFilePlain(Qvc_FileStream& stream) const {
    return primbuild::savePlainRecord(*this, stream,
                                      [this](Qvc_FileStream& s) { return writeParameters(s); });
}

int32_t Qvc_Pull::saveFile(Qvc_FileStream& stream) const {
    return primbuild::saveFramedRecord(*this, stream, "Qvc_Pull::saveFile1", "Qvc_Pull::saveFile2",
                                       [this](Qvc_FileStream& s) { return writeParameters(s); });
}

int32_t Qvc_Pull::loadFile(Qvc_FileStream& stream) {
    stream.resync(1);
    stream.traceName("Qvc_Pull::loadFile1");
    int32_t result = Qvc_ShapeDef::loadFile(stream);
    if (result < 0)
        return result;
    // Everything is read and checked before the extrusion changes. Each point takes 12 bytes
    // (two floats and a flag).
    int32_t n = 0, sect = 0;
    std::vector<ProfilePoint> points;
    std::vector<int32_t> flags;
    // The order must match writeParameters: count, points, flags, sectType, two skipped words. The
    // chain stops at the first failure, and readCount has bounded n before readProfile allocates
    // for it.
    if ((result = profilerecord::readCount(stream, n, 12)) < 0 ||
        (result = profilerecord::readProfile(stream, n, points, flags)) < 0 ||
        (result = stream.readInt32(sect)) < 0 || (result = profilerecord::skipWords(stream, 2)) < 0)
        return result;
    stream.traceName("Qvc_Pull::loadFile2");
    stream.resync(1);
    // Assigned before sectType because this step can still fail, and the old profile and sectType
    // then stay paired. A count of 0 is valid and gives an empty profile, for which buildMeshes
    // returns no meshes.
    if ((result = profile.assign(n, points.data(), flags.data())) < 0)
        return result;
    sectType = sect;
    return 0;
}

// ---- Render files ------------------------------------------------------------------------------

void Qvc_Pull::raytraceFileOut(Qvc_RenderTextStream& stream, int32_t colour, int32_t texture,
                               int32_t translucent) {
    // The arguments pass through unchanged; text and binary output differ here only in the writer
    // called.
    writeScaledMeshesText(stream, colour, texture, translucent);
}

void Qvc_Pull::binaryFileOut(Qvc_RenderBinaryStream& stream, int32_t colour, int32_t texture,
                             int32_t translucent) {
    writeScaledMeshesBinary(stream, colour, texture, translucent);
}
