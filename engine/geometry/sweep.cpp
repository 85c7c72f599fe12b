/*
 * Sweeps a flat profile along a path in space: a copy of the profile is stood across the path at
 * each point, and neighbouring copies are joined by four-cornered faces, with both ends filled
 * when sectType is 1. Path and profile are kept in unit space, and setPath and getPath convert the
 * path from and to the current placement. buildMeshes and buildOutlines work everything out
 * afresh, and pass points through a Placer only as they are added. Assigning and loading prepare
 * the new path and profile aside, so a failure there leaves the old ones in place.
 */
#include "geometry/sweep.h"

#include "base/error.h"
#include "base/filestream.h"
#include "base/table.h"
#include "geometry/indexedmesh.h"
#include "geometry/outline.h"
#include "geometry/primitivebuild.h"
#include "geometry/triangulator.h"

#include <algorithm>
#include <memory>
#include <new>
#include <string>
#include <vector>

using primbuild::addCorner;
using primbuild::keepFirstError;

namespace {

// The section vertices V(i, j) = P[i] + x_j S + y_j U in unit space, row by row along the path.
struct Sections {
    // There are m sections of n points each, so with n = 3 the point V(1, 2) is entry 1 * 3 + 2 =
    // 5. The indices are not checked.
    int32_t m = 0, n = 0;
    std::vector<Vector3> v;
    const Vector3& at(int32_t i, int32_t j) const { return v[size_t(i) * size_t(n) + size_t(j)]; }
};

// The frame across the path at point i: tangent along the bisector of the two path directions,
// the side axis horizontal, the up axis across both. A vertical (or vanishing) tangent takes the
// fixed frame x, ±y.
void sectionFrame(const Vector3* path, int32_t m, int32_t i, Vector3& side, Vector3& up) {
    Vector3 prev{0, 0, 0}, next{0, 0, 0};
    float lp = 0.0f, ln = 0.0f;
    if (i > 0) {
        prev = subtractVectors(path[i], path[i - 1]);
        lp = vectorLength(prev);
    }
    if (i < m - 1) {
        next = subtractVectors(path[i + 1], path[i]);
        ln = vectorLength(next);
    }
    // Each direction is weighted by the length of the other, so both count equally and the sum
    // halves the angle. For prev (0, 2, 0) and next (1, 0, 0) it is (2, 2, 0) / 3, at 45 degrees;
    // a plain sum would lean towards the longer segment. An end point has only one direction to
    // use. The tangent is not of unit length, which is why side and up are normalised below.
    Vector3 tangent;
    if (i == 0)
        tangent = next;
    else if (i == m - 1)
        tangent = prev;
    else if (ln + lp > 0.0f)
        tangent =
            scaleVector(addVectors(scaleVector(prev, ln), scaleVector(next, lp)), 1.0f / (ln + lp));
    else
        tangent = {0, 0, 0};

    Vector3 s;
    // The cross product with the z axis has no z part, which keeps the side axis level. A tangent
    // along +y gives side +x and up +z, so profile x runs along x and profile y upwards.
    crossProduct(tangent, {0.0f, 0.0f, 1.0f}, s);
    Vector3 unitSide;
    normalizeVector(s, unitSide);
    if (unitSide.x == 0.0f && unitSide.y == 0.0f && unitSide.z == 0.0f) {
        side = {1.0f, 0.0f, 0.0f};
        // The sign keeps up equal to side × tangent as in the general case: a tangent along -z
        // gives +y and one along +z gives -y. With a single sign, one of the two directions would
        // turn the faces inside out.
        up = tangent.z <= 0.0f ? Vector3{0.0f, 1.0f, 0.0f} : Vector3{0.0f, -1.0f, 0.0f};
        return;
    }
    side = unitSide;
    Vector3 u;
    crossProduct(side, tangent, u);
    normalizeVector(u, up);
}

Sections makeSections(const Vector3* path, int32_t m, const ProfilePoint* profile, int32_t n) {
    Sections s;
    s.m = m;
    s.n = n;
    // This may throw std::bad_alloc, so callers wrap makeSections in a try block.
    s.v.resize(size_t(m) * size_t(n));
    for (int32_t i = 0; i < m; ++i) {
        Vector3 side, up;
        sectionFrame(path, m, i, side, up);
        for (int32_t j = 0; j < n; ++j)
            s.v[size_t(i) * size_t(n) + size_t(j)] =
                addVectors(path[i], addVectors(scaleVector(side, profile[j].x),
                                               scaleVector(up, profile[j].y)));
    }
    return s;
}

// The path a build works along: a point equal to the one before it (a segment of no length, which
// has no direction to stand a section across) is left out, with its flag.
struct BuildPath {
    std::vector<Vector3> points;
    std::vector<int32_t> flags;
    int32_t count() const { return int32_t(points.size()); }
    // Only a flag of exactly 1 means smooth; other values count as a corner.
    bool smooth(int32_t i) const { return flags[size_t(i)] == 1; }
};

BuildPath buildPath(const Vector3* points, const int32_t* flags, int32_t count) {
    BuildPath path;
    path.points.reserve(size_t(std::max(count, 0)));
    path.flags.reserve(size_t(std::max(count, 0)));
    for (int32_t i = 0; i < count; ++i) {
        // Only exact equality with the neighbour just before counts. Of several equal points in a
        // row the first stays, and its flag is the one used; a path that returns to its start
        // later keeps both points.
        if (i > 0 && points[i].x == points[i - 1].x && points[i].y == points[i - 1].y &&
            points[i].z == points[i - 1].z)
            continue;
        path.points.push_back(points[i]);
        path.flags.push_back(flags ? flags[i] : 0);
    }
    return path;
}

Vector3 unitCross(const Vector3& a, const Vector3& b) {
    Vector3 c, u;
    crossProduct(a, b, c);
    normalizeVector(c, u);
    return u;
}

// Both normals become their normalised sum.
void blend(Vector3& a, Vector3& b) {
    // The sum is finished before either normal is written, as both are changed in place.
    Vector3 u;
    normalizeVector(addVectors(a, b), u);
    a = u;
    b = u;
}

} // namespace

// ---- Construction and parameters -------------------------------------------------------------

Qvc_Sweep::Qvc_Sweep() {
    // The default is a path of length 1 along y and a triangular profile centred on it, with
    // corners everywhere.
    static const Vector3 path[2] = {{0.0f, -0.5f, 0.0f}, {0.0f, 0.5f, 0.0f}};
    static const int32_t pathCorners[2] = {0, 0};
    static const ProfilePoint triangle[3] = {{0.5f, -0.5f}, {0.0f, 0.5f}, {-0.5f, -0.5f}};
    static const int32_t corners[3] = {0, 0, 0};
    setUnitPath(2, path, pathCorners);
    profile.assign(3, triangle, corners);
}

Qvc_Sweep::~Qvc_Sweep() {
    freePath();
}

void Qvc_Sweep::freePath() {
    // Clearing the pointers and the count leaves a valid empty path, so the method can be called
    // again without a double delete.
    delete[] pathPoints_;
    delete[] pathFlags_;
    pathPoints_ = nullptr;
    pathFlags_ = nullptr;
    pathCount_ = 0;
}

Qvc_ShapeDef* Qvc_Sweep::clone() const {
    Qvc_Sweep* copy = qvtable::newRecord<Qvc_Sweep>();
    if (!copy || copy->assign(*this) < 0) {
        delete copy;
        setEngineError(kErrMemory);
        return nullptr;
    }
    return copy;
}

Qvc_Polygon* Qvc_Sweep::newPolygon() const {
    return primbuild::newPolygonRecord();
}

int32_t Qvc_Sweep::assign(const Qvc_Sweep& other) {
    if (&other == this)
        return 0;
    // The profile is copied aside first, so that a failure leaves this sweep whole.
    ProfileList newProfile;
    int32_t result = newProfile.assign(other.profile);
    if (result < 0 ||
        (result = setUnitPath(other.pathCount_, other.pathPoints_, other.pathFlags_)) < 0)
        return result;
    // The profile and path copies have both succeeded by now. The swap leaves the old profile in
    // newProfile, which goes away at the return.
    profile.swap(newProfile);
    Qvc_ShapeDef::copyFrom(other);
    sectType = other.sectType;
    return 0;
}

int32_t Qvc_Sweep::setUnitPath(int32_t count, const Vector3* points, const int32_t* flags) {
    // A null array or a negative count means an empty path and is not an error.
    if (count < 0 || !points)
        count = 0;
    if (count > kMaxPathPoints)
        return setEngineError(kErrMemory);
    Vector3* newPoints = nullptr;
    int32_t* newFlags = nullptr;
    const int32_t result = primbuild::copyFlaggedPoints(count, points, flags, newPoints, newFlags);
    if (result < 0)
        return result;
    // The old arrays are freed only after the copy is made. A failed copy thus leaves the path
    // unchanged, and points may even lie in this sweep's own path.
    freePath();
    pathCount_ = count;
    pathPoints_ = newPoints;
    pathFlags_ = newFlags;
    return 0;
}

int32_t Qvc_Sweep::setPath(int32_t count, const Vector3* points, const int32_t* flags) {
    if (count < 0 || !points)
        return setUnitPath(0, nullptr, nullptr);
    if (count > kMaxPathPoints)
        return setEngineError(kErrMemory);
    std::vector<Vector3> unit;
    try {
        unit.resize(size_t(count));
    } catch (const std::bad_alloc&) {
        return setEngineError(kErrMemory);
    }
    // This undoes the placement in reverse order: move back, turn back, then divide by the size.
    // The transpose of a rotation matrix is its inverse. With location (10, 0, 0), no rotation and
    // size 2 on each axis, the point (12, 4, 0) is stored as (1, 2, 0). The placement must
    // therefore be set before the path, as a later change moves the path with it.
    Matrix3 r, rt;
    rotationMatrix(placement.rotation.x, placement.rotation.y, placement.rotation.z, r);
    transposeMatrix(r, rt);
    const Vector3& size = placement.size;
    for (int32_t i = 0; i < count; ++i) {
        Vector3 back;
        transformVector(subtractVectors(points[i], placement.location), rt, back);
        // A size of 0 would divide by zero; that axis keeps the turned-back value.
        unit[size_t(i)] = {size.x != 0.0f ? back.x / size.x : back.x,
                           size.y != 0.0f ? back.y / size.y : back.y,
                           size.z != 0.0f ? back.z / size.z : back.z};
    }
    return setUnitPath(count, unit.data(), flags);
}

void Qvc_Sweep::getPath(int32_t& count, Vector3* points, int32_t* flags, int32_t capacity) const {
    // count receives the full number of points even when capacity is smaller, so a call with
    // capacity 0 asks for the size needed. Either array may be null.
    count = pathCount_;
    const int32_t n = std::clamp(capacity, 0, pathCount_);
    if (points && n > 0) {
        Matrix3 r;
        rotationMatrix(placement.rotation.x, placement.rotation.y, placement.rotation.z, r);
        for (int32_t i = 0; i < n; ++i)
            transformPoint(pathPoints_[i], placement, r, points[i]);
    }
    if (flags && n > 0)
        std::copy_n(pathFlags_, n, flags);
}

// ---- Meshes ------------------------------------------------------------------------------------

void Qvc_Sweep::buildMeshes(uint16_t& count, Qvc_Mesh**& meshes, Qvc_Offset p) {
    // The results are cleared first, so the early returns below hand out no meshes.
    count = 0;
    meshes = nullptr;
    if (pathCount_ < 2 || profile.count() < 2)
        return;
    // This changes the stored profile itself, while the path is thinned in a copy. n is read after
    // it so that the indices and smooth flags used below match the shortened list.
    profile.removeRepeated();
    const int32_t n = profile.count();
    BuildPath path;
    try {
        path = buildPath(pathPoints_, pathFlags_, pathCount_);
    } catch (const std::bad_alloc&) {
        setEngineError(kErrMemory);
        return;
    }
    const int32_t m = path.count();
    if (n < 2 || m < 2)
        return;
    const bool closed = profile.isClosed();
    const primbuild::Placer place(p);

    // The flag is worked out again at each build. It is set only for a closed profile with both
    // ends filled and no transparent texture, where the inside of the body stays hidden. A profile
    // of two points encloses no area and gets no end sections.
    oneSided = 0;
    const bool sections = sectType == 1 && n > 2;
    const uint16_t total = sections ? 3 : 1;
    if (sections && closed && transparentTexture != 1)
        oneSided = 1;

    // A cell has four corners, and their number has to fit 16 bits: 16383 cells need 65532 and
    // pass, 16384 need 65536 and are refused. The product is 64-bit so that the test itself cannot
    // overflow.
    const int64_t cells = int64_t(m - 1) * int64_t(n - 1);
    if (4 * cells > 65535) {
        setEngineError(kErrMemory);
        return;
    }
    Sections v;
    std::vector<Vector3> normals; // four a cell: at V(i,j), V(i+1,j), V(i+1,j+1), V(i,j+1)
    try {
        v = makeSections(path.points.data(), m, profile.points(), n);
        normals.resize(size_t(cells) * 4);
    } catch (const std::bad_alloc&) {
        setEngineError(kErrMemory);
        return;
    }
    primbuild::MeshList list(total);
    if (!list.ready())
        return;

    // ---- Corner normals, each from the two cell edges that leave it ---------------------------
    auto cell = [&](int32_t i, int32_t j) { return &normals[(size_t(i) * size_t(n - 1) + j) * 4]; };
    for (int32_t i = 0; i + 1 < m; ++i) {
        for (int32_t j = 0; j + 1 < n; ++j) {
            const Vector3 &a = v.at(i, j), &b = v.at(i + 1, j), &c = v.at(i + 1, j + 1),
                          &d = v.at(i, j + 1);
            Vector3* q = cell(i, j);
            // Each normal is the edge to the next corner crossed with the edge to the previous
            // one, so a twisted cell gets a different normal at each corner. In the default shape
            // the first cell has edges (0, 1, 0) and (-0.5, 0, 1) at its first corner, which give
            // (1, 0, 0.5) before normalising, pointing outwards. Swapping the operands would turn
            // the normals inwards.
            q[0] = unitCross(subtractVectors(b, a), subtractVectors(d, a));
            q[1] = unitCross(subtractVectors(c, b), subtractVectors(a, b));
            q[2] = unitCross(subtractVectors(d, c), subtractVectors(b, c));
            q[3] = unitCross(subtractVectors(a, d), subtractVectors(c, d));
        }
    }
    // Across the profile at its smooth points (and at the seam of a closed profile), then along
    // the path at its smooth inner points.
    const bool smoothSeam = closed && (profile.smooth(0) || profile.smooth(n - 1));
    for (int32_t j = 0; j + 1 < n; ++j) {
        if (j > 0 ? !profile.smooth(j) : !smoothSeam)
            continue;
        // At the seam of a closed profile the neighbour of the first column of cells is the last
        // one, n - 2.
        const int32_t left = j > 0 ? j - 1 : n - 2;
        for (int32_t i = 0; i + 1 < m; ++i) {
            // The two cells share the edge from V(i, j) to V(i + 1, j), whose ends are corners 3
            // and 2 of the left cell and 0 and 1 of the right one.
            blend(cell(i, left)[3], cell(i, j)[0]);
            blend(cell(i, left)[2], cell(i, j)[1]);
        }
    }
    // This pass must work on the results of the one above. Where both directions are smooth, the
    // first pass made the normals equal in pairs, and blending the pairs here leaves all four
    // cells at the point with one common normal. The first and last path points are not joined,
    // even if they coincide.
    for (int32_t i = 1; i + 1 < m; ++i) {
        if (!path.smooth(i))
            continue;
        for (int32_t j = 0; j + 1 < n; ++j) {
            blend(cell(i - 1, j)[1], cell(i, j)[0]);
            blend(cell(i - 1, j)[2], cell(i, j)[3]);
        }
    }

    // ---- Side faces ----------------------------------------------------------------------------
    Qvc_IndexedMesh* side =
        primbuild::newIndexedMesh(primbuild::sideName(), 4 * cells, 5 * cells + 2);
    // The mesh goes to the list before it is filled, so the single handOut at the end deals with
    // it whether or not the build succeeds.
    list.keep(side);
    bool built = side != nullptr;
    primbuild::VertexIndex sideIndex;
    for (int32_t i = 0; i + 1 < m && built; ++i) {
        for (int32_t j = 0; j + 1 < n && built; ++j) {
            const Vector3* q = cell(i, j);
            auto corner = [&](const Vector3& at, const Vector3& normal) {
                return addCorner(*side, sideIndex, place.point(at), place.normal(normal)) >= 0;
            };
            // The corners go round the cell in the order a, b, c, d used for the normals, so the
            // winding agrees with them. The chain stops at the first step that fails.
            built = side->beginFace() >= 0 && corner(v.at(i, j), q[0]) &&
                    corner(v.at(i + 1, j), q[1]) && corner(v.at(i + 1, j + 1), q[2]) &&
                    corner(v.at(i, j + 1), q[3]);
        }
    }
    if (built)
        side->compact();

    // ---- Sections: the first and the last section triangulated ---------------------------------
    const int32_t k = closed ? n - 1 : n;
    for (int32_t end = 0; end < 2 && built && sections; ++end) {
        const int32_t i = end == 0 ? 0 : m - 1;
        Qvc_IndexedMesh* mesh = primbuild::newIndexedMesh(end == 0 ? primbuild::startSectionName()
                                                                   : primbuild::endSectionName(),
                                                          k, 4 * int64_t(k) + 2);
        list.keep(mesh);
        auto triangulator =
            std::unique_ptr<Qvc_Triangulator>(qvtable::newRecord<Qvc_Triangulator>());
        // Leaving the loop here keeps built false, so the failure still reaches handOut.
        built = mesh && triangulator;
        if (!built)
            break;
        triangulator->init();
        for (int32_t j = 0; j < k && built; ++j)
            built = triangulator->addVertex(v.at(i, j).x, v.at(i, j).y, v.at(i, j).z) >= 0;
        if (built)
            built = profilerecord::triangulateFully(*triangulator);
        const int32_t triangles = built ? triangulator->triangleCount() : 0;
        Vector3 normal{0, 0, 0};
        if (triangles > 0) {
            Vector3 a, b, c, cross;
            triangulator->getTriangle(0, a, b, c);
            crossProduct(subtractVectors(b, a), subtractVectors(c, a), cross);
            // An end is flat, so its first triangle supplies the normal for the whole section.
            // Both ends list their points in the same profile order but must face opposite ways,
            // so the last one is negated. The default triangle gives (0, -1, 0), which points away
            // from the body at the start of its path.
            normal = place.normal(end == 0 ? cross : scaleVector(cross, -1.0f));
        }
        primbuild::VertexIndex index;
        for (int32_t t = 0; t < triangles && built; ++t) {
            Vector3 q[3];
            triangulator->getTriangle(t, q[0], q[1], q[2]);
            // Swapping two corners reverses the winding, so the triangles of the last section
            // agree with its negated normal.
            if (end == 1)
                std::swap(q[0], q[2]);
            built = mesh->beginFace() >= 0;
            for (int32_t c = 0; c < 3 && built; ++c)
                built = addCorner(*mesh, index, place.point(q[c]), normal) >= 0;
        }
        if (built)
            mesh->compact();
        // This is reached after a failed step too, so an initialised triangulator is released
        // before it is deleted.
        triangulator->release();
    }

    list.handOut(built, count, meshes);
}

// ---- Outlines ----------------------------------------------------------------------------------

void Qvc_Sweep::buildOutlines(uint16_t& count, Qvc_PointList**& outlines, Qvc_Offset p) {
    count = 0;
    outlines = nullptr;
    // The profile is used as stored, without removing repeated points as buildMeshes does.
    const int32_t n = profile.count();
    if (pathCount_ < 2 || n < 2)
        return;
    BuildPath path;
    try {
        path = buildPath(pathPoints_, pathFlags_, pathCount_);
    } catch (const std::bad_alloc&) {
        setEngineError(kErrMemory);
        return;
    }
    const int32_t m = path.count();
    if (m < 2)
        return;
    // The n lines along the path hold m points each and the m sections n points each, 2mn
    // together; the two closing edges add 4. With m = 2 and n = 3 that makes 16.
    if (2 * int64_t(m) * n + 4 > 65535) {
        setEngineError(kErrMemory);
        return;
    }
    const bool closed = profile.isClosed();
    const primbuild::Placer place(p);
    Sections v;
    try {
        v = makeSections(path.points.data(), m, profile.points(), n);
    } catch (const std::bad_alloc&) {
        setEngineError(kErrMemory);
        return;
    }
    const uint16_t points = primbuild::room16(2 * int64_t(m) * n + 4);
    const uint16_t strips = primbuild::room16(int64_t(m) + n + 4);
    primbuild::buildStripOutline(count, outlines, points, strips, [&](Qvc_StripOutline* outline) {
        auto add = [&](int32_t i, int32_t j) {
            return primbuild::addPlacedPoint(outline, place, v.at(i, j));
        };
        bool built = true;
        // Along the path through each profile point (the last one only for an open profile).
        for (int32_t j = 0; j < (closed ? n - 1 : n) && built; ++j) {
            built = outline->beginStrip() != 0;
            for (int32_t i = 0; i < m && built; ++i)
                built = add(i, j);
        }
        // Each section.
        for (int32_t i = 0; i < m && built; ++i) {
            built = outline->beginStrip() != 0;
            // All n points are added even for a closed profile, as its repeated last point is what
            // closes the loop.
            for (int32_t j = 0; j < n && built; ++j)
                built = add(i, j);
        }
        // The closing edges of both end sections of an open profile.
        if (sectType == 1 && !closed) {
            for (int32_t i : {0, m - 1})
                built = built && outline->beginStrip() != 0 && add(i, 0) && add(i, n - 1);
        }
        return built;
    });
}

// ---- Scene file --------------------------------------------------------------------------------

int32_t Qvc_Sweep::writeParameters(Qvc_FileStream& stream) const {
    // Writing goes on after a failure and the first error is what gets returned. The order of the
    // fields must match the reading chain in loadFile, which skips the three filler words at the
    // end.
    int32_t first = stream.writeInt32(pathCount_);
    keepFirstError(first, stream.writeInt32(reserved));
    keepFirstError(first, profilerecord::writePath(stream, pathCount_, pathPoints_, pathFlags_));
    keepFirstError(first, stream.writeInt32(sectType));
    keepFirstError(first, profile.write(stream));
    for (int i = 0; i < 3; ++i)
        keepFirstError(first, stream.writeInt32(-1));
    return first < 0 ? first : 0;
}

// Both ways of saving share writeParameters, so the sweep's own fields are the same in each.
int32_t Qvc_Sweep::saveFilePlain(Qvc_FileStream& stream) const {
    return primbuild::savePlainRecord(*this, stream,
                                      [this](Qvc_FileStream& s) { return writeParameters(s); });
}

int32_t Qvc_Sweep::saveFile(Qvc_FileStream& stream) const {
    return primbuild::saveFramedRecord(*this, stream, "Qvc_Sweep::saveFile1",
                                       "Qvc_Sweep::saveFile2",
                                       [this](Qvc_FileStream& s) { return writeParameters(s); });
}

int32_t Qvc_Sweep::loadFile(Qvc_FileStream& stream) {
    stream.resync(1);
    stream.traceName("Qvc_Sweep::loadFile1");
    // Files of the first versions carry no sweep fields.
    if (stream.version() <= 1)
        return 0;
    // The base fields are read straight into this object, so they may already have changed if a
    // later step fails.
    int32_t result = Qvc_ShapeDef::loadFile(stream);
    if (result < 0)
        return result;
    // Everything is read and checked before the sweep changes. A path point takes 16 bytes
    // (three floats and a flag), a profile point 12.
    int32_t m = 0, word = 0, sect = 0, n = 0;
    std::vector<Vector3> path;
    std::vector<int32_t> pathFlags, flags;
    std::vector<ProfilePoint> points;
    // The chain stops at the first error and leaves it in result. Each count has to be read before
    // the list it measures.
    if ((result = profilerecord::readCount(stream, m, 16)) < 0 ||
        (result = stream.readInt32(word)) < 0 ||
        (result = profilerecord::readPath(stream, m, path, pathFlags)) < 0 ||
        (result = stream.readInt32(sect)) < 0 ||
        (result = profilerecord::readCount(stream, n, 12)) < 0 ||
        (result = profilerecord::readProfile(stream, n, points, flags)) < 0 ||
        (result = profilerecord::skipWords(stream, 3)) < 0)
        return result;
    stream.traceName("Qvc_Sweep::loadFile2");
    stream.resync(1);

    ProfileList newProfile;
    if ((result = newProfile.assign(n, points.data(), flags.data())) < 0 ||
        (result = setUnitPath(m, path.data(), pathFlags.data())) < 0)
        return result;
    // The path was replaced in the last step that can fail, so path, profile and the two words
    // change together.
    profile.swap(newProfile);
    // The word is kept as read, so saving the sweep again writes the same value back.
    reserved = word;
    sectType = sect;
    return 0;
}

// ---- Render files ------------------------------------------------------------------------------

void Qvc_Sweep::raytraceFileOut(Qvc_RenderTextStream& stream, int32_t colour, int32_t texture,
                                int32_t translucent) {
    // A sweep is exported as its meshes, here as text and below as binary.
    writeScaledMeshesText(stream, colour, texture, translucent);
}

void Qvc_Sweep::binaryFileOut(Qvc_RenderBinaryStream& stream, int32_t colour, int32_t texture,
                              int32_t translucent) {
    writeScaledMeshesBinary(stream, colour, texture, translucent);
}
