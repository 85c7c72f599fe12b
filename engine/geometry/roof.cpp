/*
 * Builds a roof in a unit cube from -0.5 to 0.5, either hipped (four slopes round a top rectangle)
 * or gabled (two slabs leaning towards a ridge gap). Local helpers first make plain lists of quads
 * or lines in unit space from the roof's fields, and the two build methods then place each point
 * and normal and copy them into engine meshes and outlines. The gable's meshes and outlines take
 * their measures from the same frame calculation, which keeps the two in step. Builds hand out
 * their result only once it is complete. The scene-file methods write and read the five roof
 * fields in one fixed order.
 */
#include "geometry/roof.h"

#include "base/error.h"
#include "base/filestream.h"
#include "base/table.h"
#include "geometry/indexedmesh.h"
#include "geometry/meshalloc.h"
#include "geometry/outline.h"
#include "geometry/polygon.h"
#include "geometry/primitivebuild.h"
#include "text/cp932.h"

#include <array>
#include <string>
#include <vector>

namespace {

using primbuild::deleteList;
using primbuild::keepFirstError;
using primbuild::newMesh;

// One quadrilateral in unit space with its unit-space normal.
struct Quad {
    // Listed counterclockwise as seen from the side the normal points to; a new quad has to keep
    // to this or its winding and normal will disagree.
    std::array<Vector3, 4> points;
    // Perpendicular to the quad but not of unit length: the slopes carry a 1 and an unscaled z
    // part.
    Vector3 normal;
};

// One mesh of the roof: its name and faces.
struct RoofMesh {
    // Points at a string literal, so the pointer stays valid however the list is copied or moved.
    const char* name; // UTF-8, converted to CP932 for the mesh
    std::vector<Quad> faces;
};

// Gives five meshes, the bottom last at index 4. The top rectangle gets no face, so with w and h
// above 0 the roof is open from top to bottom. With w or h at 0 the slopes meet in a ridge, with
// both at 0 in a point, and the affected slope quads shrink to triangles.
std::vector<RoofMesh> hipMeshes(float w, float h) {
    // Half sizes of the top rectangle. They also give the slope normals: with h = 0.25, b is 0.125
    // and the front slope moves 0.375 inwards over its rise of 1, so (0, -1, 0.375) is
    // perpendicular to its edge (0, 0.375, 1).
    const float a = w / 2.0f, b = h / 2.0f;
    std::vector<RoofMesh> meshes = {
        {"手前屋根",
         {{{{{-0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, -0.5f}, {a, -b, 0.5f}, {-a, -b, 0.5f}}},
           {0.0f, -1.0f, 0.5f - b}}}},
        {"右屋根",
         {{{{{0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, -0.5f}, {a, b, 0.5f}, {a, -b, 0.5f}}},
           {1.0f, 0.0f, 0.5f - a}}}},
        {"奥屋根",
         {{{{{0.5f, 0.5f, -0.5f}, {-0.5f, 0.5f, -0.5f}, {-a, b, 0.5f}, {a, b, 0.5f}}},
           {0.0f, 1.0f, 0.5f - b}}}},
        {"左屋根",
         {{{{{-0.5f, 0.5f, -0.5f}, {-0.5f, -0.5f, -0.5f}, {-a, -b, 0.5f}, {-a, b, 0.5f}}},
           {-1.0f, 0.0f, 0.5f - a}}}},
        {"屋根底面", {}},
    };
    const Vector3 down{0.0f, 0.0f, -1.0f};
    std::vector<Quad>& bottom = meshes[4].faces;
    // hipLines tests the same condition for the outline of the opening; the two must change
    // together.
    if (w > 0.0f && h > 0.0f) {
        // A frame round an opening of the top rectangle's size, which stays open.
        bottom = {
            {{{{-a, -b, -0.5f}, {a, -b, -0.5f}, {0.5f, -0.5f, -0.5f}, {-0.5f, -0.5f, -0.5f}}},
             down},
            {{{{a, -b, -0.5f}, {a, b, -0.5f}, {0.5f, 0.5f, -0.5f}, {0.5f, -0.5f, -0.5f}}}, down},
            {{{{a, b, -0.5f}, {-a, b, -0.5f}, {-0.5f, 0.5f, -0.5f}, {0.5f, 0.5f, -0.5f}}}, down},
            {{{{-a, b, -0.5f}, {-a, -b, -0.5f}, {-0.5f, -0.5f, -0.5f}, {-0.5f, 0.5f, -0.5f}}},
             down},
        };
    } else {
        // A ridge or a point leaves no opening, so one square covers the whole base. The frame
        // would contain quads without area here.
        bottom = {{{{{-0.5f, 0.5f, -0.5f},
                     {0.5f, 0.5f, -0.5f},
                     {0.5f, -0.5f, -0.5f},
                     {-0.5f, -0.5f, -0.5f}}},
                   down}};
    }
    return meshes;
}

// The gable with the ridge along x; the caller turns it for the other direction.
std::vector<RoofMesh> gableMeshes(const Qvc_Roof::GableFrame& f) {
    // s is how far a slope moves inwards over its rise of 1, and so the z part of its normal. The
    // undersides run parallel to the tops and use the exact opposite normal. With a gap of 0.5, h
    // and s are both 0.25.
    const float h = f.h, zr = f.zr, yb = f.yb, s = 0.5f - h;
    std::vector<RoofMesh> meshes = {
        {"手前屋根上面",
         {{{{{-0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, -0.5f}, {0.5f, -h, 0.5f}, {-0.5f, -h, 0.5f}}},
           {0.0f, -1.0f, s}}}},
        {"奥屋根上面",
         {{{{{0.5f, 0.5f, -0.5f}, {-0.5f, 0.5f, -0.5f}, {-0.5f, h, 0.5f}, {0.5f, h, 0.5f}}},
           {0.0f, 1.0f, s}}}},
        {"手前屋根下面",
         {{{{{-0.5f, -h, zr}, {0.5f, -h, zr}, {0.5f, -yb, -0.5f}, {-0.5f, -yb, -0.5f}}},
           {0.0f, 1.0f, -s}}}},
        {"奥屋根下面",
         {{{{{0.5f, h, zr}, {-0.5f, h, zr}, {-0.5f, yb, -0.5f}, {0.5f, yb, -0.5f}}},
           {0.0f, -1.0f, -s}}}},
        {"手前屋根側面",
         {
             {{{{-0.5f, -0.5f, -0.5f}, {-0.5f, -h, 0.5f}, {-0.5f, -h, zr}, {-0.5f, -yb, -0.5f}}},
              {-1.0f, 0.0f, 0.0f}},
             {{{{-0.5f, -0.5f, -0.5f},
                {-0.5f, -yb, -0.5f},
                {0.5f, -yb, -0.5f},
                {0.5f, -0.5f, -0.5f}}},
              {0.0f, 0.0f, -1.0f}},
             {{{{0.5f, -yb, -0.5f}, {0.5f, -h, zr}, {0.5f, -h, 0.5f}, {0.5f, -0.5f, -0.5f}}},
              {1.0f, 0.0f, 0.0f}},
             {{{{-0.5f, -h, zr}, {-0.5f, -h, 0.5f}, {0.5f, -h, 0.5f}, {0.5f, -h, zr}}},
              {0.0f, 1.0f, 0.0f}},
         }},
        {"奥屋根側面",
         {
             {{{{0.5f, 0.5f, -0.5f}, {0.5f, h, 0.5f}, {0.5f, h, zr}, {0.5f, yb, -0.5f}}},
              {1.0f, 0.0f, 0.0f}},
             {{{{0.5f, 0.5f, -0.5f}, {0.5f, yb, -0.5f}, {-0.5f, yb, -0.5f}, {-0.5f, 0.5f, -0.5f}}},
              {0.0f, 0.0f, -1.0f}},
             {{{{-0.5f, yb, -0.5f}, {-0.5f, h, zr}, {-0.5f, h, 0.5f}, {-0.5f, 0.5f, -0.5f}}},
              {-1.0f, 0.0f, 0.0f}},
             {{{{0.5f, h, zr}, {0.5f, h, 0.5f}, {-0.5f, h, 0.5f}, {-0.5f, h, zr}}},
              {0.0f, -1.0f, 0.0f}},
         }},
    };
    // Slabs that meet at the ridge have no faces there.
    if (f.g == 0.0f) {
        // Relies on the order above: the face towards the gap is the last one in each side mesh.
        // Left in, the two would lie on each other in the plane y = 0, facing opposite ways.
        meshes[4].faces.pop_back();
        meshes[5].faces.pop_back();
    }
    return meshes;
}

// A quarter turn about z: (x, y, z) to (-y, x, z).
Vector3 quarterTurn(const Vector3& v) {
    return {-v.y, v.x, v.z};
}

// Every roofType other than kHip builds the gable, and any direction other than 0 turns it.
std::vector<RoofMesh> roofMeshes(const Qvc_Roof& roof) {
    if (roof.roofType == Qvc_Roof::kHip)
        return hipMeshes(roof.width, roof.height);
    std::vector<RoofMesh> meshes = gableMeshes(roof.gableFrame());
    if (roof.direction != 0)
        for (RoofMesh& mesh : meshes)
            for (Quad& quad : mesh.faces) {
                // Points and normals must turn together. A rotation keeps the winding, which
                // swapping x and y would reverse. The front slab ends up at positive x, since its
                // normal (0, -1, s) becomes (1, 0, s), but the mesh keeps its name.
                for (Vector3& p : quad.points)
                    p = quarterTurn(p);
                quad.normal = quarterTurn(quad.normal);
            }
    return meshes;
}

// ---- Outlines -----------------------------------------------------------------------------

struct RoofLines {
    // Polylines of joined points; a closed loop repeats its first point at the end.
    std::vector<std::vector<Vector3>> strips;
    // Separate lines, each with its own two ends.
    std::vector<std::pair<Vector3, Vector3>> segments;
};

// Makes at most 3 strips of 5 points and 4 segments, within the room buildOutlines reserves. With
// w and h both 0 the first strip collapses to the apex.
RoofLines hipLines(float w, float h) {
    const float a = w / 2.0f, b = h / 2.0f;
    RoofLines lines;
    lines.strips.push_back(
        {{-a, -b, 0.5f}, {a, -b, 0.5f}, {a, b, 0.5f}, {-a, b, 0.5f}, {-a, -b, 0.5f}});
    lines.strips.push_back({{-0.5f, -0.5f, -0.5f},
                            {0.5f, -0.5f, -0.5f},
                            {0.5f, 0.5f, -0.5f},
                            {-0.5f, 0.5f, -0.5f},
                            {-0.5f, -0.5f, -0.5f}});
    if (w > 0.0f && h > 0.0f)
        lines.strips.push_back(
            {{-a, -b, -0.5f}, {a, -b, -0.5f}, {a, b, -0.5f}, {-a, b, -0.5f}, {-a, -b, -0.5f}});
    // The four sloping edges, each from a top corner to the base corner in the same quadrant.
    lines.segments = {{{-a, -b, 0.5f}, {-0.5f, -0.5f, -0.5f}},
                      {{a, -b, 0.5f}, {0.5f, -0.5f, -0.5f}},
                      {{a, b, 0.5f}, {0.5f, 0.5f, -0.5f}},
                      {{-a, b, 0.5f}, {-0.5f, 0.5f, -0.5f}}};
    return lines;
}

// Both directions give 4 strips of 4 points, one for each slab end, and 8 segments along the ridge
// direction. That is 16 strip points and 16 segment ends, and the latter fill the segment outline
// exactly. One more line needs a larger capacity in buildOutlines.
RoofLines gableLines(const Qvc_Roof::GableFrame& f, bool turned) {
    const float h = f.h, zr = f.zr, yb = f.yb;
    RoofLines lines;
    if (!turned) {
        lines.strips = {
            {{-0.5f, -0.5f, -0.5f}, {-0.5f, -h, 0.5f}, {-0.5f, -h, zr}, {-0.5f, -yb, -0.5f}},
            {{0.5f, -0.5f, -0.5f}, {0.5f, -h, 0.5f}, {0.5f, -h, zr}, {0.5f, -yb, -0.5f}},
            {{0.5f, 0.5f, -0.5f}, {0.5f, h, 0.5f}, {0.5f, h, zr}, {0.5f, yb, -0.5f}},
            {{-0.5f, 0.5f, -0.5f}, {-0.5f, h, 0.5f}, {-0.5f, h, zr}, {-0.5f, yb, -0.5f}},
        };
        lines.segments = {
            {{-0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, -0.5f}},
            {{-0.5f, -h, 0.5f}, {0.5f, -h, 0.5f}},
            {{-0.5f, -h, zr}, {0.5f, -h, zr}},
            {{-0.5f, -yb, -0.5f}, {0.5f, -yb, -0.5f}},
            {{0.5f, 0.5f, -0.5f}, {-0.5f, 0.5f, -0.5f}},
            {{0.5f, h, 0.5f}, {-0.5f, h, 0.5f}},
            {{0.5f, h, zr}, {-0.5f, h, zr}},
            {{0.5f, yb, -0.5f}, {-0.5f, yb, -0.5f}},
        };
        return lines;
    }
    // The turned lines are written out with x and y exchanged instead of passing through
    // quarterTurn, so a change to the gable's shape has to be made in both branches as well as in
    // gableMeshes.
    const float w = h, xb = yb;
    lines.strips = {
        {{-0.5f, -0.5f, -0.5f}, {-w, -0.5f, 0.5f}, {-w, -0.5f, zr}, {-xb, -0.5f, -0.5f}},
        {{-0.5f, 0.5f, -0.5f}, {-w, 0.5f, 0.5f}, {-w, 0.5f, zr}, {-xb, 0.5f, -0.5f}},
        {{0.5f, 0.5f, -0.5f}, {w, 0.5f, 0.5f}, {w, 0.5f, zr}, {xb, 0.5f, -0.5f}},
        {{0.5f, -0.5f, -0.5f}, {w, -0.5f, 0.5f}, {w, -0.5f, zr}, {xb, -0.5f, -0.5f}},
    };
    lines.segments = {
        {{-0.5f, -0.5f, -0.5f}, {-0.5f, 0.5f, -0.5f}},
        {{-w, -0.5f, 0.5f}, {-w, 0.5f, 0.5f}},
        {{-w, -0.5f, zr}, {-w, 0.5f, zr}},
        {{-xb, -0.5f, -0.5f}, {-xb, 0.5f, -0.5f}},
        {{0.5f, 0.5f, -0.5f}, {0.5f, -0.5f, -0.5f}},
        {{w, 0.5f, 0.5f}, {w, -0.5f, 0.5f}},
        {{w, 0.5f, zr}, {w, -0.5f, zr}},
        {{xb, 0.5f, -0.5f}, {xb, -0.5f, -0.5f}},
    };
    return lines;
}

} // namespace

// ---- Construction and parameters ----------------------------------------------------------

Qvc_ShapeDef* Qvc_Roof::clone() const {
    return primbuild::cloneWithParameters(*this);
}

Qvc_Polygon* Qvc_Roof::newPolygon() const {
    return primbuild::newPolygonRecord();
}

// A field added to the roof needs a line here, and one in writeParameters and loadFile if it is to
// be kept in scene files.
void Qvc_Roof::copyRoof(const Qvc_Roof& other) {
    Qvc_ShapeDef::copyFrom(other);
    roofType = other.roofType;
    width = other.width;
    height = other.height;
    thickness = other.thickness;
    direction = other.direction;
}

// Derives the measures of the gable's cross-section. For a gap of 0.5 and a thickness of 0.1: h =
// 0.25, t = 0.1, zr = 0.3 and yb = 0.45.
Qvc_Roof::GableFrame Qvc_Roof::gableFrame() const {
    GableFrame f{};
    // The gap lies across the ridge: along y, and so taken from height, when the ridge follows x;
    // along x, from width, when it is turned.
    f.g = direction != 0 ? width : height;
    f.h = f.g / 2.0f;
    // Limits the thickness to half of what the gap leaves, which keeps zr from falling below 0.
    // With a gap of 0.5 and a thickness of 0.4, t becomes 0.25 and zr 0.
    f.t = 2.0f * thickness + f.g >= 1.0f ? (1.0f - f.g) / 2.0f : thickness;
    // Height at which the underside reaches the gap. Dividing by 1 - g makes the underside
    // parallel to the top: in the example above it moves 0.2 inwards over a rise of 0.8, the same
    // 0.25 per unit as the top. At a gap of 1 the slopes are upright and the division would be by
    // zero.
    f.zr = f.g < 1.0f ? 0.5f - f.t / (1.0f - f.g) : 0.5f;
    // The foot of the underside lies t / 2 inside the eave at 0.5.
    f.yb = (1.0f - f.t) / 2.0f;
    return f;
}

// ---- Meshes -------------------------------------------------------------------------------

void Qvc_Roof::buildMeshes(uint16_t& count, Qvc_Mesh**& meshes, Qvc_Offset p) {
    count = 0;
    meshes = nullptr;
    oneSided = 0;
    std::vector<RoofMesh> groups;
    // Filling the vectors can throw; this turns it into the engine's recorded error, with count
    // and meshes already cleared for the caller.
    try {
        groups = roofMeshes(*this);
    } catch (const std::bad_alloc&) {
        setEngineError(kErrMemory);
        return;
    }
    const uint16_t total = uint16_t(groups.size());
    Qvc_Mesh** list = qvmesh::allocateZeroed<Qvc_Mesh*>(total);
    if (!list) {
        setEngineError(kErrMemory);
        return;
    }
    const primbuild::Placer place(p);
    bool built = true;
    for (uint16_t i = 0; i < total && built; ++i) {
        const RoofMesh& group = groups[i];
        const uint16_t faces = uint16_t(group.faces.size());
        // Vertices are not shared between quads, so each takes 4, and 5 face-list entries: a count
        // and four indexes. The hip's bottom frame of 4 quads needs 16 and 20.
        auto* mesh = newMesh<Qvc_IndexedMesh>(qvtext::sj(group.name), uint16_t(4 * faces),
                                              int32_t(5 * faces));
        // Stored before it is checked or filled, so that deleteList also reaches a mesh that fails
        // halfway.
        list[i] = mesh;
        built = mesh != nullptr;
        for (const Quad& quad : group.faces) {
            if (!built)
                break;
            const Vector3 normal = place.normal(quad.normal);
            built = mesh->beginFace() >= 0;
            for (const Vector3& unit : quad.points)
                built = built && mesh->addVertex(place.point(unit), normal) >= 0;
        }
        if (built)
            mesh->compact();
    }
    if (!built) {
        deleteList(list, total);
        setEngineError(kErrMemory);
        return;
    }
    // The caller's values are set only here, after the last step that can fail.
    count = total;
    meshes = list;
}

// ---- Outlines -----------------------------------------------------------------------------

void Qvc_Roof::buildOutlines(uint16_t& count, Qvc_PointList**& outlines, Qvc_Offset p) {
    count = 0;
    outlines = nullptr;
    RoofLines lines;
    try {
        lines =
            roofType == kHip ? hipLines(width, height) : gableLines(gableFrame(), direction != 0);
    } catch (const std::bad_alloc&) {
        setEngineError(kErrMemory);
        return;
    }
    Qvc_PointList** list = qvmesh::allocateZeroed<Qvc_PointList*>(2);
    if (!list) {
        setEngineError(kErrMemory);
        return;
    }
    const primbuild::Placer place(p);
    // Room for the larger case of each: 15 strip points for a hip against 16 for a gable, and 8
    // segment ends against 16.
    auto* strips = qvtable::newRecord<Qvc_StripOutline>(uint16_t(20), uint16_t(4));
    auto* segments = qvtable::newRecord<Qvc_SegmentOutline>(uint16_t(16));
    list[0] = strips;
    list[1] = segments;
    auto add = [&](Qvc_PointList& outline, const Vector3& unit) {
        const Vector3 q = place.point(unit);
        return outline.addPoint(q.x, q.y, q.z) != 0;
    };
    // The records may exist without the room asked for, so their capacities are checked as well as
    // the pointers.
    bool built = strips && segments && strips->capacity() == 20 && segments->capacity() == 16;
    // After a failure the loops run on, but the tests of built stop any further call on the
    // outlines, which may be null.
    for (const auto& strip : lines.strips) {
        built = built && strips->beginStrip() != 0;
        for (const Vector3& point : strip)
            built = built && add(*strips, point);
    }
    for (const auto& [from, to] : lines.segments)
        built = built && add(*segments, from) && add(*segments, to);
    if (!built) {
        deleteList(list, 2);
        setEngineError(kErrMemory);
        return;
    }
    strips->compact();
    segments->compact();
    count = 2;
    outlines = list;
}

// ---- Scene file ---------------------------------------------------------------------------

int32_t Qvc_Roof::writeParameters(Qvc_FileStream& stream) const {
    int32_t first = 0;
    keepFirstError(first, stream.writeInt32(roofType));
    keepFirstError(first, stream.writeFloat(width));
    keepFirstError(first, stream.writeFloat(height));
    keepFirstError(first, stream.writeFloat(thickness));
    keepFirstError(first, stream.writeInt32(direction));
    for (int i = 0; i < 2; ++i)
        keepFirstError(first, stream.writeInt32(-1));
    return first < 0 ? first : 0;
}

int32_t Qvc_Roof::saveFilePlain(Qvc_FileStream& stream) const {
    return primbuild::savePlainRecord(*this, stream,
                                      [this](Qvc_FileStream& s) { return writeParameters(s); });
}

int32_t Qvc_Roof::saveFile(Qvc_FileStream& stream) const {
    return primbuild::saveFramedRecord(*this, stream, "Qvc_Roof::saveFile1", "Qvc_Roof::saveFile2",
                                       [this](Qvc_FileStream& s) { return writeParameters(s); });
}

int32_t Qvc_Roof::loadFile(Qvc_FileStream& stream) {
    // Read into locals first, so that a failed read leaves the roof's five fields as they were.
    int32_t type = 0, dir = 0, spare[2] = {};
    float w = 0.0f, h = 0.0f, t = 0.0f;
    const int32_t result = primbuild::loadFramedRecord(
        *this, stream, "Qvc_Roof::loadFile1", "Qvc_Roof::loadFile2",
        [&](Qvc_FileStream& s) { return primbuild::readValues(s, type, w, h, t, dir, spare); });
    if (result < 0)
        return result;
    // Stored as read, without range checks; an excessive thickness is limited later, in
    // gableFrame, and the field keeps the value from the file.
    roofType = type;
    width = w;
    height = h;
    thickness = t;
    direction = dir;
    return 0;
}

// ---- Render files -------------------------------------------------------------------------

void Qvc_Roof::raytraceFileOut(Qvc_RenderTextStream& stream, int32_t colour, int32_t texture,
                               int32_t translucent) {
    writeScaledMeshesText(stream, colour, texture, translucent);
}

void Qvc_Roof::binaryFileOut(Qvc_RenderBinaryStream& stream, int32_t colour, int32_t texture,
                             int32_t translucent) {
    writeScaledMeshesBinary(stream, colour, texture, translucent);
}
