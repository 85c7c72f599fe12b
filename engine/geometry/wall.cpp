#include "geometry/wall.h"

#include "base/error.h"
#include "base/filestream.h"
#include "base/table.h"
#include "geometry/indexedmesh.h"
#include "geometry/meshalloc.h"
#include "geometry/outline.h"
#include "geometry/polygon.h"
#include "geometry/primitivebuild.h"
#include "text/cp932.h"

#include <algorithm>
#include <initializer_list>
#include <string>

namespace {

using primbuild::deleteList;
using primbuild::keepFirstError;
using primbuild::newMesh;

const std::string& innerName() {
    static const std::string name = qvtext::sj("内側");
    return name;
}
const std::string& outerName() {
    static const std::string name = qvtext::sj("外側");
    return name;
}
const std::string& sectionName() {
    static const std::string name = qvtext::sj("断面");
    return name;
}

// ---- The corner table ---------------------------------------------------------------------

// Sixteen unit-space points of one build and the eight strip flags. Sides and corners are
// numbered round the wall as seen from the inner face: 0 bottom, 1 the end at +x, 2 top, 3 the
// end at -x. P0-P3 the inner face's rectangle, P4-P7 the opening on the inner face, P8-P11 the
// outer face's rectangle, P12-P15 the opening on the outer face. Strip q of the inner face
// (flag q) lies between side q and the opening; flags 4-7 are the outer face's.
struct WallCorners {
    Vector3 p[16];
    int32_t f[8];
    int32_t opening = Qvc_Wall::kNoOpening;
    bool offset = false;

    // The back opening corner moved onto the line, in plan, from the outer corner P(8+i) to the
    // inner opening corner P(4+i): where a mitred end meets the opening's reveal.
    Vector3 mitre(int32_t i) const {
        const Vector3& inner = p[4 + i];
        const Vector3& outer = p[8 + i];
        const Vector3& back = p[12 + i];
        const float run = inner.x - outer.x;
        // A zero run (no mitre to follow) keeps the point on the inner face.
        const float y =
            run != 0.0f ? outer.y + (inner.y - outer.y) * (back.x - outer.x) / run : inner.y;
        return {back.x, y, back.z};
    }
};

int32_t next(int32_t q) {
    return (q + 1) % 4;
}
int32_t previous(int32_t q) {
    return (q + 3) % 4;
}

WallCorners wallCorners(const Qvc_Wall& wall) {
    WallCorners c;
    c.opening = (wall.openingType == Qvc_Wall::kDoor || wall.openingType == Qvc_Wall::kWindow)
                    ? wall.openingType
                    : Qvc_Wall::kNoOpening;
    c.offset = wall.innerOffsetFlag != 0;

    // The inner face shortened by the thickness at each end; a wall shorter than twice its
    // thickness keeps an inner face of no length at x = 0.
    float x0 = -0.5f, x1 = 0.5f;
    if (c.offset) {
        const Qvc_Offset& size = wall.placement;
        const float e = size.size.x != 0.0f ? size.size.y / size.size.x : 0.0f;
        x0 = e - 0.5f;
        x1 = 0.5f - e;
        if (e - 0.5f > 0.0f)
            x0 = x1 = 0.0f;
    }
    c.p[0] = {x0, -0.5f, -0.5f};
    c.p[1] = {x1, -0.5f, -0.5f};
    c.p[2] = {x1, -0.5f, 0.5f};
    c.p[3] = {x0, -0.5f, 0.5f};
    c.p[8] = {-0.5f, 0.5f, -0.5f};
    c.p[9] = {0.5f, 0.5f, -0.5f};
    c.p[10] = {0.5f, 0.5f, 0.5f};
    c.p[11] = {-0.5f, 0.5f, 0.5f};

    if (c.opening == Qvc_Wall::kNoOpening) {
        for (int32_t i = 4; i < 8; ++i)
            c.p[i] = {0.0f, -0.5f, 0.0f};
        for (int32_t i = 12; i < 16; ++i)
            c.p[i] = {0.0f, 0.5f, 0.0f};
    } else {
        const float left = wall.openingLeft - 0.5f;
        const float right = wall.openingLeft - 0.5f + wall.openingWidth;
        float bottom = -0.5f, top = wall.openingHeight - 0.5f;
        if (c.opening == Qvc_Wall::kWindow) {
            bottom = wall.openingSill - 0.5f;
            top = wall.openingSill - 0.5f + wall.openingHeight;
        }
        float innerLeft = left, innerRight = right;
        if (c.offset) {
            innerLeft = std::max(innerLeft, x0);
            innerRight = std::min(innerRight, x1);
        }
        c.p[4] = {innerLeft, -0.5f, bottom};
        c.p[5] = {innerRight, -0.5f, bottom};
        c.p[6] = {innerRight, -0.5f, top};
        c.p[7] = {innerLeft, -0.5f, top};
        c.p[12] = {left, 0.5f, bottom};
        c.p[13] = {right, 0.5f, bottom};
        c.p[14] = {right, 0.5f, top};
        c.p[15] = {left, 0.5f, top};
    }

    for (int32_t face = 0; face < 2; ++face) {
        const Vector3* rect = c.p + 8 * face;
        const Vector3* hole = rect + 4;
        int32_t* f = c.f + 4 * face;
        f[0] = hole[0].z <= rect[0].z ? 0 : 1;
        f[1] = hole[1].x >= rect[1].x ? 0 : 1;
        f[2] = hole[2].z >= rect[2].z ? 0 : 1;
        f[3] = hole[3].x <= rect[3].x ? 0 : 1;
    }
    return c;
}

// Face normals in unit space: R0 up, R1 -x, R2 down, R3 +x, R4 the inner side, R5 the outer.
constexpr Vector3 kFaceNormals[6] = {{0.0f, 0.0f, 1.0f}, {-1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -1.0f},
                                     {1.0f, 0.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, {0.0f, 1.0f, 0.0f}};

Vector3 withZ(Vector3 v, float z) {
    v.z = z;
    return v;
}
Vector3 withX(Vector3 v, float x) {
    v.x = x;
    return v;
}

// ---- Meshes -------------------------------------------------------------------------------

class FaceWriter {
public:
    explicit FaceWriter(const Qvc_Offset& placement) : place_(placement) {}
    // One face of placed points, all with the normal (already turned); false when a mesh
    // cannot grow.
    bool face(Qvc_IndexedMesh& mesh, std::initializer_list<Vector3> points,
              const Vector3& normal) const {
        if (mesh.beginFace() < 0)
            return false;
        for (const Vector3& unit : points)
            if (mesh.addVertex(place_.point(unit), normal) < 0)
                return false;
        return true;
    }
    bool face(Qvc_IndexedMesh& mesh, const Vector3* points, int32_t n,
              const Vector3& normal) const {
        if (mesh.beginFace() < 0)
            return false;
        for (int32_t k = 0; k < n; ++k)
            if (mesh.addVertex(place_.point(points[k]), normal) < 0)
                return false;
        return true;
    }
    const primbuild::Placer& place() const { return place_; }

private:
    primbuild::Placer place_;
};

bool buildInner(Qvc_IndexedMesh& mesh, const WallCorners& c, const FaceWriter& out,
                const Vector3* normals) {
    const Vector3* P = c.p;
    const int32_t* f = c.f;
    for (int32_t q = 0; q < 4; ++q) {
        const int32_t r = next(q);
        if (f[q] == 1 && !out.face(mesh, {P[q], P[r], P[4 + r], P[4 + q]}, normals[4]))
            return false;
    }
    if (c.opening == Qvc_Wall::kNoOpening)
        return true;

    // The reveals: the sill faces up, the jambs into the opening, the head down. Where the
    // inner strip is cut away by the mitre the reveal ends on the mitre line; a reveal whose
    // neighbour strip is cut away turns that corner along the mitre too, so that no gap opens
    // between the reveal and the mitred end.
    for (int32_t q = 0; q < 4; ++q) {
        const int32_t r = next(q);
        const int32_t p = previous(q);
        if (f[q] != 1 && f[4 + q] != 1)
            continue;
        Vector3 corners[6];
        int32_t n = 0;
        if (f[q] == 1 && f[4 + q] == 1) {
            corners[n++] = P[4 + q];
            corners[n++] = P[4 + r];
        } else {
            corners[n++] = c.mitre(q);
            corners[n++] = c.mitre(r);
        }
        if (f[r] == 0 && f[4 + r] == 1)
            corners[n++] = c.mitre(r);
        corners[n++] = P[12 + r];
        corners[n++] = P[12 + q];
        if (f[p] == 0 && f[4 + p] == 1)
            corners[n++] = c.mitre(q);
        if (!out.face(mesh, corners, n, normals[q]))
            return false;
    }
    return true;
}

bool buildOuter(Qvc_IndexedMesh& mesh, const WallCorners& c, const FaceWriter& out,
                const Vector3* normals) {
    const Vector3* P = c.p;
    for (int32_t q = 0; q < 4; ++q) {
        const int32_t r = next(q);
        if (c.f[4 + q] == 1 &&
            !out.face(mesh, {P[8 + r], P[8 + q], P[12 + q], P[12 + r]}, normals[5]))
            return false;
    }
    return true;
}

bool buildSection(Qvc_IndexedMesh& mesh, const WallCorners& c, const FaceWriter& out,
                  const Vector3* normals) {
    const Vector3* P = c.p;
    const int32_t* f = c.f;
    for (int32_t q = 0; q < 4; ++q) {
        const int32_t r = next(q);
        const int32_t p = previous(q);
        Vector3 n = normals[(q + 2) % 4];
        if (f[q] == 1) {
            // With the offset flag the end faces are slanted and keep the plain normals.
            if (!out.face(mesh, {P[q], P[8 + q], P[8 + r], P[r]}, n))
                return false;
            continue;
        }
        // The opening reaches side q on the inner face: the section is cut round it.
        if (c.offset) {
            Vector3 cross;
            crossProduct(subtractVectors(P[q], P[r]), subtractVectors(P[8 + r], P[r]), cross);
            // An inner face of no length (a wall shorter than twice its thickness) gives no
            // direction; the plain normal stays then.
            const Vector3 mitred = out.place().normal(cross);
            if (vectorLength(mitred) > 0.5f)
                n = mitred;
        }
        // On the bottom and the top, an opening corner that the mitred end moved on the inner
        // face leaves only the wedge between the outer face, the reveal and the mitre.
        const bool even = q % 2 == 0;
        if (f[4 + p] == 1 && even && P[4 + q].x != P[12 + q].x) {
            if (!out.face(mesh, {P[8 + q], withX(P[8 + q], P[12 + q].x), c.mitre(q)}, n))
                return false;
        } else if (f[4 + p] == 1) {
            const Vector3 a = even ? withX(P[8 + q], P[4 + q].x) : withZ(P[8 + q], P[4 + q].z);
            if (!out.face(mesh, {P[4 + q], P[q], P[8 + q], a}, n))
                return false;
        }
        if (f[4 + q] == 1) {
            const Vector3 m = c.mitre(r);
            if (!out.face(mesh,
                          {m, withZ(m, P[4 + q].z), withZ(P[8 + q], P[4 + q].z),
                           withZ(P[8 + r], P[4 + r].z)},
                          n))
                return false;
        }
        if (f[4 + r] == 1 && even && P[4 + r].x != P[12 + r].x) {
            const Vector3 b = withZ(withX(P[8 + r], P[12 + r].x), P[4 + r].z);
            if (!out.face(mesh, {c.mitre(r), b, P[8 + r]}, n))
                return false;
        } else if (f[4 + r] == 1) {
            Vector3 b = withZ(P[8 + r], P[4 + r].z);
            if (even)
                b.x = P[4 + r].x;
            if (!out.face(mesh, {P[r], P[4 + r], b, P[8 + r]}, n))
                return false;
        }
    }
    return true;
}

// ---- Outlines -----------------------------------------------------------------------------

bool buildSegments(Qvc_SegmentOutline& outline, const WallCorners& c,
                   const primbuild::Placer& place) {
    const Vector3* P = c.p;
    const int32_t* f = c.f;
    auto segment = [&](const Vector3& a, const Vector3& b) {
        const Vector3 pa = place.point(a), pb = place.point(b);
        return outline.addPoint(pa.x, pa.y, pa.z) != 0 && outline.addPoint(pb.x, pb.y, pb.z) != 0;
    };
    const bool opening = c.opening != Qvc_Wall::kNoOpening;

    // The two faces: their rims, the opening's rim and where the opening meets a side.
    for (int32_t face = 0; face < 2; ++face) {
        const int32_t base = 8 * face;
        const int32_t* ff = f + 4 * face;
        for (int32_t q = 0; q < 4; ++q) {
            const int32_t r = next(q);
            const int32_t p = previous(q);
            if (ff[q] != 1)
                continue;
            if (!segment(P[base + q], P[base + r]))
                return false;
            if (!opening)
                continue;
            if (!segment(P[base + 4 + q], P[base + 4 + r]))
                return false;
            if (ff[p] == 0 && !segment(P[base + q], P[base + 4 + q]))
                return false;
            if (ff[r] == 0 && !segment(P[base + r], P[base + 4 + r]))
                return false;
        }
    }

    // The depth edges across the thickness.
    for (int32_t q = 0; q < 4; ++q) {
        const int32_t r = next(q);
        const int32_t p = previous(q);
        if (f[q] == f[4 + q]) {
            if (f[p] == f[4 + p] && (f[q] == 1 || f[p] == 1)) {
                if (!segment(P[q], P[8 + q]))
                    return false;
                if (opening && !segment(P[4 + q], P[12 + q]))
                    return false;
            }
            continue;
        }
        // Only with the offset flag: the edges round the mitred end beside the opening.
        const Vector3 mq = c.mitre(q), mr = c.mitre(r);
        if (f[p] == 1 && !segment(P[q], P[8 + q]))
            return false;
        if (f[r] == 1 && !segment(P[r], P[8 + r]))
            return false;
        if (!segment(P[12 + q], mq))
            return false;
        if (!segment(mq, f[p] == 1 ? P[4 + q] : P[8 + q]))
            return false;
        if (!segment(mq, mr) || !segment(mr, P[12 + r]))
            return false;
        if (!segment(mr, f[r] == 1 ? P[4 + r] : P[8 + r]))
            return false;
    }
    return true;
}

} // namespace

// ---- Construction and parameters ----------------------------------------------------------

Qvc_ShapeDef* Qvc_Wall::clone() const {
    return primbuild::cloneWithParameters(*this);
}

Qvc_Polygon* Qvc_Wall::newPolygon() const {
    return primbuild::newPolygonRecord();
}

void Qvc_Wall::assign(const Qvc_Wall& other) {
    Qvc_ShapeDef::copyFrom(other);
    openingType = other.openingType;
    openingWidth = other.openingWidth;
    openingHeight = other.openingHeight;
    openingLeft = other.openingLeft;
    openingSill = other.openingSill;
    sectionFlag = other.sectionFlag;
    innerOffsetFlag = other.innerOffsetFlag;
}

void Qvc_Wall::clampOpening() {
    openingWidth = std::min(openingWidth, 1.0f);
    openingLeft = std::min(openingLeft, 1.0f - openingWidth);
    openingHeight = std::min(openingHeight, 1.0f);
    openingSill = std::min(openingSill, 1.0f - openingHeight);
    openingLeft = std::min(openingLeft, 1.0f);
    openingWidth = std::min(openingWidth, 1.0f - openingLeft);
    openingSill = std::min(openingSill, 1.0f);
    openingHeight = std::min(openingHeight, 1.0f - openingSill);
}

// ---- Meshes -------------------------------------------------------------------------------

void Qvc_Wall::buildMeshes(uint16_t& count, Qvc_Mesh**& meshes, Qvc_Offset p) {
    count = 0;
    meshes = nullptr;
    const bool section = sectionFlag == 1;
    const uint16_t total = section ? 3 : 2;

    Qvc_Mesh** list = qvmesh::allocateZeroed<Qvc_Mesh*>(total);
    if (!list) {
        setEngineError(kErrMemory);
        return;
    }
    clampOpening();
    const WallCorners c = wallCorners(*this);
    const FaceWriter out(p);
    Vector3 normals[6];
    for (int32_t i = 0; i < 6; ++i)
        normals[i] = out.place().turned(kFaceNormals[i]);

    // Room for every face the build can make: 4 strips and 4 reveals of up to 6 corners.
    auto* inner = newMesh<Qvc_IndexedMesh>(innerName(), uint16_t(48), int32_t(4 * 5 + 4 * 7));
    auto* outer = newMesh<Qvc_IndexedMesh>(outerName(), uint16_t(16), int32_t(4 * 5));
    Qvc_IndexedMesh* cut =
        section ? newMesh<Qvc_IndexedMesh>(sectionName(), uint16_t(48), int32_t(12 * 5)) : nullptr;
    list[0] = inner;
    list[1] = outer;
    if (section)
        list[2] = cut;
    bool built = inner && outer && (!section || cut) && buildInner(*inner, c, out, normals) &&
                 buildOuter(*outer, c, out, normals) &&
                 (!section || buildSection(*cut, c, out, normals));
    if (!built) {
        deleteList(list, total);
        setEngineError(kErrMemory);
        return;
    }
    for (uint16_t i = 0; i < total; ++i)
        list[i]->compact();
    oneSided = section && transparentTexture != 1 ? 1 : 0;
    count = total;
    meshes = list;
}

// ---- Outlines -----------------------------------------------------------------------------

void Qvc_Wall::buildOutlines(uint16_t& count, Qvc_PointList**& outlines, Qvc_Offset p) {
    count = 0;
    outlines = nullptr;
    Qvc_PointList** list = qvmesh::allocateZeroed<Qvc_PointList*>(1);
    if (!list) {
        setEngineError(kErrMemory);
        return;
    }
    clampOpening();
    const WallCorners c = wallCorners(*this);
    const primbuild::Placer place(p);
    // Room for the most a wall gives: 32 face segments and 28 depth segments, two ends each.
    constexpr uint16_t kRoom = 120;
    auto* outline = qvtable::newRecord<Qvc_SegmentOutline>(kRoom);
    list[0] = outline;
    if (!outline || outline->capacity() != kRoom || !buildSegments(*outline, c, place)) {
        deleteList(list, 1);
        setEngineError(kErrMemory);
        return;
    }
    outline->compact();
    count = 1;
    outlines = list;
}

// ---- Scene file ---------------------------------------------------------------------------

int32_t Qvc_Wall::writeParameters(Qvc_FileStream& stream) const {
    int32_t first = 0;
    keepFirstError(first, stream.writeInt32(openingType));
    for (float v : {openingWidth, openingHeight, openingLeft, openingSill})
        keepFirstError(first, stream.writeFloat(v));
    keepFirstError(first, stream.writeInt32(sectionFlag));
    keepFirstError(first, stream.writeInt32(innerOffsetFlag));
    return first < 0 ? first : 0;
}

int32_t Qvc_Wall::saveFilePlain(Qvc_FileStream& stream) const {
    return primbuild::savePlainRecord(*this, stream,
                                      [this](Qvc_FileStream& s) { return writeParameters(s); });
}

int32_t Qvc_Wall::saveFile(Qvc_FileStream& stream) const {
    return primbuild::saveFramedRecord(*this, stream, "Qvc_Wall::saveFile1", "Qvc_Wall::saveFile2",
                                       [this](Qvc_FileStream& s) { return writeParameters(s); });
}

int32_t Qvc_Wall::loadFile(Qvc_FileStream& stream) {
    int32_t type = 0, section = 0, offset = 0;
    float ratios[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    const int32_t result = primbuild::loadFramedRecord(
        *this, stream, "Qvc_Wall::loadFile1", "Qvc_Wall::loadFile2",
        [&](Qvc_FileStream& s) { return primbuild::readValues(s, type, ratios, section, offset); });
    if (result < 0)
        return result;

    // Before version 6 the opening was kept as lengths in the file's unit, as the placement's
    // size is; their quotient is the ratio whatever unit the scene is read into, so no unit
    // conversion applies to it (the unit factor scales the whole wall).
    if (stream.version() < 6) {
        const float length = placement.size.x, height = placement.size.z;
        if (length != 0.0f) {
            ratios[0] /= length;
            ratios[2] /= length;
        }
        if (height != 0.0f) {
            ratios[1] /= height;
            ratios[3] /= height;
        }
    }
    openingType = type;
    openingWidth = ratios[0];
    openingHeight = ratios[1];
    openingLeft = ratios[2];
    openingSill = ratios[3];
    sectionFlag = section;
    innerOffsetFlag = offset;
    return 0;
}

// ---- Render files -------------------------------------------------------------------------

void Qvc_Wall::raytraceFileOut(Qvc_RenderTextStream& stream, int32_t colour, int32_t texture,
                               int32_t translucent) {
    writeScaledMeshesText(stream, colour, texture, translucent);
}

void Qvc_Wall::binaryFileOut(Qvc_RenderBinaryStream& stream, int32_t colour, int32_t texture,
                             int32_t translucent) {
    writeScaledMeshesBinary(stream, colour, texture, translucent);
}
