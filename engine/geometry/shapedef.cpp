/*
 * Supplies what a shape needs around its own geometry: the placement record in the scene file,
 * drawing, and the text, binary and X file exports. Mesh geometry comes from the virtual
 * buildMeshes, and a writer pairs each built mesh by index with a lent mesh, which gives the
 * texture and the texture coordinates. The three mesh writers take over the array they are handed
 * and delete it, so a caller must not touch it afterwards. Lengths carry unitFactor, which
 * scaledPlacement folds in for the render files, VRML and the plain record. Normals met earlier in
 * an export stand in for zero ones, so output depends on the order in which meshes are written
 * until resetLastNormals is called.
 */
#include "geometry/shapedef.h"

#include "base/drawstate.h"
#include "base/error.h"
#include "base/filestream.h"
#include "base/glbackend.h"
#include "base/renderstream.h"
#include "base/vrmlstream.h"
#include "base/xfilestream.h"
#include "geometry/exportcontext.h"
#include "geometry/mesh.h"
#include "geometry/meshrun.h"
#include "geometry/outline.h"
#include "geometry/xfilelines.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <new>
#include <vector>

namespace {

// The last non-zero normal and the last world normal each writer met, kept for the life of
// the engine.
struct NormalMemory {
    // Stands in for a zero normal as long as no usable one has been met.
    Vector3 lastNormal{0.0f, 0.0f, -1.0f};
    Vector3 lastWorldNormal{0.0f, 0.0f, -1.0f};
};
// One memory per output format, so that writing one kind of file does not change the substitute
// normals in another. They carry over from mesh to mesh and from shape to shape.
NormalMemory textNormals;
NormalMemory binaryNormals;
NormalMemory xFileNormals;

bool isZero(const Vector3& v) {
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; // -0.0 compares equal
}

// Corner indices count from 0, as in the mesh. The render writers add 1 on output, the X file
// writer does not.
struct Triangle {
    uint16_t a, b, c;
};

// Compares the indices first and then the positions, because a mesh can hold two vertices at one
// place, as where a roof's top edge shrinks to a point. The comparison is exact: corners that
// differ by a rounding error count as distinct.
bool hasRepeatedCorner(const Qvc_Mesh& mesh, const Triangle& t) {
    if (t.a == t.b || t.b == t.c || t.a == t.c)
        return true;
    const Vector3 a = mesh.vertexAt(t.a), b = mesh.vertexAt(t.b), c = mesh.vertexAt(t.c);
    auto same = [](const Vector3& p, const Vector3& q) {
        return p.x == q.x && p.y == q.y && p.z == q.z;
    };
    return same(a, b) || same(b, c) || same(a, c);
}

// The faces of a mesh's face list as a fan around each face's last vertex: for k from 1 to
// n - 2 the vertices (last, k-th, (k+1)-th). A face that runs past the list or names a vertex
// the mesh does not hold yields nothing, so that no record refers to a missing vertex.
std::vector<Triangle> meshTriangles(const Qvc_Mesh& mesh) {
    std::vector<Triangle> triangles;
    try {
        // A face of n corners takes n + 1 entries and gives at most n - 2 triangles, so the entry
        // count is an ample bound. The push_back below therefore never reallocates and cannot
        // throw outside this try.
        triangles.reserve(std::size_t(std::max(mesh.indexCount(), 0)));
    } catch (const std::bad_alloc&) {
        setEngineError(kErrMemory); // the mesh is written without triangles
        return triangles;
    }
    const int32_t length = mesh.indexCount();
    const uint16_t vertices = mesh.vertexCount();
    int32_t j = 0;
    // The list is a run of faces, each its corner count followed by that many indices. With
    // 4,0,1,2,3 the face has n = 4 and last = 3, giving the triangles (3,0,1) and (3,1,2).
    while (j < length) {
        const int32_t n = mesh.indexAt(j);
        // The face's last index sits at j + n and must lie inside the list. For 3,0,1 the length
        // is 3 and 0 + 3 >= 3, so reading stops; nothing after a cut-off face can be located.
        if (j + n >= length)
            break;
        bool inside = true;
        for (int32_t k = 1; k <= n && inside; ++k)
            inside = mesh.indexAt(j + k) < vertices;
        if (inside && n >= 3) {
            const uint16_t last = mesh.indexAt(j + n);
            for (int32_t k = 1; k <= n - 2; ++k) {
                const Triangle t{last, mesh.indexAt(j + k), mesh.indexAt(j + k + 1)};
                // A fan over a face with a repeated corner gives triangles without area, which
                // readers take as lines.
                if (!hasRepeatedCorner(mesh, t))
                    triangles.push_back(t);
            }
        }
        // Also reached for a face that was passed over, so one bad index costs that face and not
        // those behind it. A count of 0 still moves on by one entry.
        j += n + 1;
    }
    return triangles;
}

// Position and normal of vertex k in the scene for a render file.
void renderVertex(NormalMemory& memory, const float* world, const Qvc_Mesh& mesh, int32_t k,
                  Vector3& p, Vector3& normal) {
    // The normal is carried into the scene as the difference of two transformed points, v + n and
    // v, in which the matrix's translation cancels out. The result is brought to length 1 at the
    // end, so the lengths in between do not matter.
    const Vector3 v = mesh.vertexAt(k);
    Vector3 n = mesh.normalAt(k);
    if (isZero(n))
        n = memory.lastNormal;
    else
        memory.lastNormal = n;
    // Far from the origin a short normal would drown in the rounding of v + n. For v = (1000,0,0)
    // the normal is stretched by 1000 before the addition, which keeps its digits in the later
    // subtraction.
    const float length = vectorLength(v);
    if (length > 1.0f)
        n = scaleVector(n, length);
    p = Qvc_ShapeDef::applyWorldMatrix(world, v);
    const Vector3 q = Qvc_ShapeDef::applyWorldMatrix(world, addVectors(v, n));
    Vector3 world_n = subtractVectors(q, p);
    // The difference can still vanish, for example under a matrix that flattens the normal's
    // direction. The last usable world normal then takes its place; it is remembered before
    // normalising, so it is normalised below like a fresh one.
    if (vectorLength(world_n) > 0.0f)
        memory.lastWorldNormal = world_n;
    else
        world_n = memory.lastWorldNormal;
    const float worldLength = vectorLength(world_n);
    if (worldLength != 1.0f && worldLength > 0.0f)
        world_n = scaleVector(world_n, 1.0f / worldLength);
    normal = world_n;
}

// u and 1 - v of the lent mesh's coordinate k, each cleaned for output.
void renderTexCoord(const Qvc_Mesh* lent, int32_t k, float& u, float& v) {
    // Without a lent mesh the coordinate is (0,0), which comes out as u = 0 and v = 1 after the
    // flip.
    const Vector3 t = lent ? lent->texCoordAt(k) : Vector3{0.0f, 0.0f, 0.0f};
    u = cleanFloat(t.x);
    v = cleanFloat(1.0f - t.y);
}

// Frees the meshes and the array that holds them. Null entries are allowed, since deleting a null
// pointer does nothing.
void deleteMeshes(Qvc_Mesh** meshes, uint16_t count) {
    if (!meshes)
        return;
    for (uint16_t i = 0; i < count; ++i)
        delete meshes[i];
    delete[] meshes;
}

} // namespace

// ---- Construction and copying -------------------------------------------------------------

Qvc_ShapeDef::Qvc_ShapeDef() {
    // A new shape is a cube of the base size, or of the grid interval when no positive base size
    // is set.
    const Qvc_DrawState& info = drawState();
    const float size = info.baseSize > 0.0f ? info.baseSize : info.gridInterval;
    placement.setSize(size, size, size);
}

Qvc_ShapeDef::~Qvc_ShapeDef() = default;

// Takes over the placement, the one-sided flag and the unit factor. The world matrix and the lent
// meshes stay as they are in this object.
int32_t Qvc_ShapeDef::copyFrom(const Qvc_ShapeDef& other) {
    placement = other.placement;
    oneSided = other.oneSided;
    unitFactor = other.unitFactor;
    return oneSided;
}

// Works on a copy, so the stored placement keeps its unscaled lengths. With unitFactor 0.5 a size
// of 4 becomes 2 and a location of 10 becomes 5, while the rotation is left alone.
Qvc_Offset Qvc_ShapeDef::scaledPlacement() const {
    Qvc_Offset scaled = placement;
    scaled.location = scaleVector(placement.location, unitFactor);
    scaled.size = scaleVector(placement.size, unitFactor);
    return scaled;
}

// Builds from the placement as stored, without unitFactor, unlike the render file writers, which
// pass scaledPlacement().
void Qvc_ShapeDef::rebuildMeshes(uint16_t& count, Qvc_Mesh**& meshes) {
    buildMeshes(count, meshes, placement);
}

void Qvc_ShapeDef::rebuildOutlines(uint16_t& count, Qvc_PointList**& outlines) {
    buildOutlines(count, outlines, placement);
}

// ---- Scene file ---------------------------------------------------------------------------

int32_t Qvc_ShapeDef::saveFilePlain(Qvc_FileStream& stream) const {
    // The plain record has no room for the factor: it is folded into the placement.
    int32_t result = scaledPlacement().saveFilePlain(stream);
    // These two values fill the slots that loadFile reads after the placement: the first -1 tells
    // it that no factor is stored, the second is the spare.
    for (int i = 0; i < 2 && result >= 0; ++i)
        result = stream.writeInt32(-1);
    return result < 0 ? result : 0;
}

// Block 11 lies inside block 9, so it must be closed first. Each step runs only if the ones before
// it succeeded, and the first failure is returned; success is reduced to 0.
int32_t Qvc_ShapeDef::saveFile(Qvc_FileStream& stream) const {
    int32_t result = stream.beginBlock(9);
    stream.traceName("Qvc_ShapeDef::saveFile1");
    if (result >= 0)
        result = placement.saveFile(stream);
    // The factor takes the slot in which the plain record has -1. As a float the bits of -1 are a
    // NaN, so no usable factor can be mistaken for that mark.
    if (result >= 0)
        result = stream.writeFloat(unitFactor);
    if (result >= 0)
        result = stream.writeInt32(-1);
    stream.traceName("Qvc_ShapeDef::saveFile2");
    // A newer level repeats the placement; readers of level 10 pass over it.
    if (result >= 0)
        result = stream.beginBlock(11);
    if (result >= 0)
        result = placement.saveFile(stream);
    if (result >= 0)
        result = stream.endBlock(11);
    if (result >= 0)
        result = stream.endBlock(9);
    return result < 0 ? result : 0;
}

// Reads either form of the record. After a failed placement it still reads the factor and the
// spare, and it ends with the same resync as after a good read.
int32_t Qvc_ShapeDef::loadFile(Qvc_FileStream& stream) {
    stream.resync(1);
    stream.traceName("Qvc_ShapeDef::loadFile1");
    int32_t result = placement.loadFile(stream);
    int32_t stored = -1;
    // Read as an integer because the slot holds either the mark -1 or the bits of a float; which
    // one is known only after the comparison.
    const int32_t read = stream.readInt32(stored);
    if (read >= 0) {
        if (stored != -1) {
            const float factor = std::bit_cast<float>(stored);
            // A factor that scales nothing sensibly comes only from a damaged file; the
            // primitive keeps its own then.
            if (std::isfinite(factor) && factor > 0.0f)
                unitFactor = factor * stream.lengthFactor();
            else
                result = setEngineError(kErrRead);
        } else if (stream.convertLengths()) {
            // The plain placement already carries the factor of the file's own unit.
            unitFactor = stream.lengthFactor();
        }
    } else if (result >= 0) {
        result = read;
    }
    // The spare is not used, but it has to be read so that the stream stands behind the record.
    // Its failure is reported only if nothing failed earlier.
    int32_t spare = 0;
    const int32_t dropped = stream.readInt32(spare);
    if (dropped < 0 && result >= 0)
        result = dropped;
    stream.traceName("Qvc_ShapeDef::loadFile2");
    stream.resync(1);
    return result < 0 ? result : 0;
}

// ---- VRML ---------------------------------------------------------------------------------

int32_t Qvc_ShapeDef::getVRMLKind() const {
    // The default for shapes that do not override it; Qvc_Roof, for one, answers 1.
    return 0;
}

// The factor is folded into the transform.
void Qvc_ShapeDef::vrmlTransformFileOut(Qvc_VrmlStream& stream) const {
    scaledPlacement().vrmlFileOut(stream);
}

// Writes nothing by default, so a shape without a primitive of its own need not override it.
void Qvc_ShapeDef::vrmlPrimitiveFileOut(Qvc_VrmlStream&) const {}

// ---- Drawing ------------------------------------------------------------------------------

void Qvc_ShapeDef::drawMeshes(uint16_t count, Qvc_Mesh* const* meshes, int32_t shapeTexture) const {
    if (!meshes)
        return;
    // Paired with popMatrix below, so that this shape's offset does not reach whatever is drawn
    // next.
    pushMatrix();
    // Meshes kept in the unit frame carry the factor already; only the location needs it.
    Qvc_Offset offset = placement;
    offset.location = scaleVector(placement.location, unitFactor);
    applyOffset(offset);
    drawMeshRuns(count, meshes, shapeTexture, false);
    popMatrix();
}

void Qvc_ShapeDef::drawOutlines(uint16_t count, Qvc_PointList* const* outlines) const {
    if (!outlines)
        return;
    pushMatrix();
    // Same offset as in drawMeshes, with the factor on the location alone. The two must stay alike
    // or the outlines would drift away from the faces.
    Qvc_Offset offset = placement;
    offset.location = scaleVector(placement.location, unitFactor);
    applyOffset(offset);
    for (uint16_t i = 0; i < count; ++i)
        if (outlines[i])
            outlines[i]->draw();
    popMatrix();
}

// ---- Geometry helpers ---------------------------------------------------------------------

void Qvc_ShapeDef::transformPoint(const Vector3& p, const Qvc_Offset& placement,
                                  const Matrix3& rotation, Vector3& out) {
    // The order is size, rotation, location. Sizing after the turn would skew the shape, and
    // moving before it would swing the shape around the origin. Without rotation, x = 0.5 with
    // size 4 and location 10 gives 0.5 * 4 + 10 = 12.
    const Vector3 sized{p.x * placement.size.x, p.y * placement.size.y, p.z * placement.size.z};
    Vector3 turned;
    transformVector(sized, rotation, turned);
    out = addVectors(turned, placement.location);
}

// Compacts the list in place, together with the flags when given: A, A, B, B, A becomes A, B, A
// with count 3. The first of a run stays with its own flag and the flags of the others are lost.
// The last point is not compared with the first, so a closed profile keeps its closing point.
void Qvc_ShapeDef::removeRepeatedPoints(int32_t& count, ProfilePoint* points, int32_t* flags) {
    if (count < 2 || !points)
        return;
    // Each point is compared with its predecessor in the list as given, not with the last kept.
    ProfilePoint previous = points[0];
    int32_t kept = 1;
    for (int32_t i = 1; i < count; ++i) {
        const ProfilePoint current = points[i];
        if (current.x != previous.x || current.y != previous.y) {
            // kept never exceeds i, so this overwrites only entries that have been read already.
            points[kept] = current;
            if (flags)
                flags[kept] = flags[i];
            ++kept;
        }
        previous = current;
    }
    count = kept;
}

// The matrix is stored column by column, as OpenGL does, with the translation in m[12] to m[14].
// The bottom row is ignored, so there is no perspective division. A null matrix acts as the
// identity.
Vector3 Qvc_ShapeDef::applyWorldMatrix(const float* m, const Vector3& v) {
    if (!m)
        return v;
    return {v.x * m[0] + v.y * m[4] + v.z * m[8] + m[12],
            v.x * m[1] + v.y * m[5] + v.z * m[9] + m[13],
            v.x * m[2] + v.y * m[6] + v.z * m[10] + m[14]};
}

// Without this, a zero normal at the start of an export would take over a direction left by the
// previous one, and the same scene could give different files.
void Qvc_ShapeDef::resetLastNormals() {
    textNormals = NormalMemory();
    binaryNormals = NormalMemory();
    xFileNormals = NormalMemory();
}

// ---- Lent meshes and textures -------------------------------------------------------------

const Qvc_Mesh* Qvc_ShapeDef::lentMesh(uint16_t i) const {
    // Null both when nothing is lent and when fewer meshes are lent than were built; callers have
    // to allow for it.
    return shapeMeshes && i < shapeMeshCount ? shapeMeshes[i] : nullptr;
}

// A texture of the lent mesh itself goes before the shape's default. -1 means no texture, so the
// result is -1 when neither has one.
int32_t Qvc_ShapeDef::lentTexture(uint16_t i, int32_t defaultTexture) const {
    const Qvc_Mesh* mesh = lentMesh(i);
    const int32_t own = mesh ? mesh->texture() : -1;
    return own != -1 ? own : defaultTexture;
}

// The number returned is dropped; the call is made for its effect on the mapping table. The
// writers ask for the same textures again by the same index rule in lentTexture.
void Qvc_ShapeDef::registerTextures(int32_t defaultTexture, Qvc_Mesh* const* meshes,
                                    uint16_t count) const {
    if (!meshes)
        return;
    for (uint16_t i = 0; i < count; ++i) {
        const int32_t t = lentTexture(i, defaultTexture);
        if (t != -1)
            textureMappingNumber(t);
    }
}

// The meshes are built here to learn how many there are, and freed again at once.
void Qvc_ShapeDef::collectTextures(int32_t defaultTexture) {
    uint16_t count = 0;
    Qvc_Mesh** meshes = nullptr;
    buildMeshes(count, meshes, scaledPlacement());
    registerTextures(defaultTexture, meshes, count);
    deleteMeshes(meshes, count);
}

// Returns 1 when the writer must put texture coordinates behind each vertex. The header's mapping
// number and this result have to agree, or a reader would misjudge the length of the vertex
// records.
int32_t Qvc_ShapeDef::renderMaterial(int32_t colour, int32_t texture, int32_t translucent,
                                     int32_t& material, int32_t& mapping) {
    if (translucent == 1) {
        // Translucent shapes share the material one past the ordinary ones, which run from colour
        // + 1, and go out without a texture.
        material = colourSlotCount() + 1;
        mapping = 0;
        return 0;
    }
    material = colour + 1;
    mapping = texture != -1 ? textureMappingNumber(texture) : 0;
    // Any number below 1 counts as no texture and is written as 0.
    if (mapping < 1)
        mapping = 0;
    return mapping >= 1 ? 1 : 0;
}

// ---- Render files -------------------------------------------------------------------------

void Qvc_ShapeDef::writeMeshesText(Qvc_RenderTextStream& stream, int32_t colour, int32_t texture,
                                   Qvc_Mesh** meshes, uint16_t count, int32_t translucent) const {
    // Record order: header, vertex count, vertices, triangle count, triangles. writeMeshesBinary
    // follows the same order, so a change to one usually concerns the other.
    if (!meshes)
        return;
    for (uint16_t i = 0; i < count; ++i) {
        const Qvc_Mesh* mesh = meshes[i];
        if (!mesh)
            continue;
        int32_t material = 0, mapping = 0;
        const bool textured =
            renderMaterial(colour, lentTexture(i, texture), translucent, material, mapping);
        stream.putText("M ");
        stream.putInt(material);
        stream.putChar(' ');
        stream.putInt(mapping);
        stream.putText(" 0");
        stream.endLine();
        stream.putInt(mesh->vertexCount());
        stream.endLine();
        for (uint16_t k = 0; k < mesh->vertexCount(); ++k) {
            Vector3 p, n;
            renderVertex(textNormals, worldMatrix, *mesh, k, p, n);
            const float values[6] = {p.x, p.y, p.z, n.x, n.y, n.z};
            for (int c = 0; c < 6; ++c) {
                // One space between components, two between the position and the normal.
                if (c > 0)
                    stream.putText(c == 3 ? "  " : " ");
                stream.putReal(values[c]);
            }
            stream.endLine();
            if (textured) {
                float u = 0.0f, v = 0.0f;
                renderTexCoord(lentMesh(i), k, u, v);
                stream.putReal(u);
                stream.putChar(' ');
                stream.putReal(v);
                stream.endLine();
            }
        }
        const std::vector<Triangle> triangles = meshTriangles(*mesh);
        stream.putInt(int32_t(triangles.size()));
        stream.endLine();
        for (const Triangle& t : triangles) {
            // The file counts vertices from 1, so (3,0,1) is written as 4 1 2. The addition is
            // done in int, so index 65535 does not wrap to 0.
            stream.putInt(t.a + 1);
            stream.putChar(' ');
            stream.putInt(t.b + 1);
            stream.putChar(' ');
            stream.putInt(t.c + 1);
            stream.endLine();
        }
    }
    deleteMeshes(meshes, count);
}

void Qvc_ShapeDef::writeMeshesBinary(Qvc_RenderBinaryStream& stream, int32_t colour,
                                     int32_t texture, Qvc_Mesh** meshes, uint16_t count,
                                     int32_t translucent) const {
    // Same records as the text writer, but with its own normal memory.
    if (!meshes)
        return;
    for (uint16_t i = 0; i < count; ++i) {
        const Qvc_Mesh* mesh = meshes[i];
        if (!mesh)
            continue;
        int32_t material = 0, mapping = 0;
        const bool textured =
            renderMaterial(colour, lentTexture(i, texture), translucent, material, mapping);
        stream.putByte('M');
        stream.writeInt32(material);
        stream.writeInt32(mapping);
        stream.writeInt32(0);
        stream.writeInt32(mesh->vertexCount());
        for (uint16_t k = 0; k < mesh->vertexCount(); ++k) {
            Vector3 p, n;
            renderVertex(binaryNormals, worldMatrix, *mesh, k, p, n);
            stream.writeVector(p);
            stream.writeVector(n);
            // The coordinates follow their vertex directly, with no mark of their own; a reader
            // knows of them from the mapping number being above 0.
            if (textured) {
                float u = 0.0f, v = 0.0f;
                renderTexCoord(lentMesh(i), k, u, v);
                stream.writeFloat(u);
                stream.writeFloat(v);
            }
        }
        const std::vector<Triangle> triangles = meshTriangles(*mesh);
        stream.writeInt32(int32_t(triangles.size()));
        for (const Triangle& t : triangles) {
            stream.writeInt32(t.a + 1);
            stream.writeInt32(t.b + 1);
            stream.writeInt32(t.c + 1);
        }
    }
    deleteMeshes(meshes, count);
}

// ---- X file -------------------------------------------------------------------------------

namespace {

using xfilelines::putXCount;
using xfilelines::putXLine;
using xfilelines::putXVector;

// The triangle lines "3;a,b,c;," the last of which ends ";;": the writer steps back over the
// final "," and its line end. Without triangles there is nothing to step back over.
void putXTriangles(Qvc_XFileStream& stream, const std::vector<Triangle>& triangles) {
    stream.putInt(int32_t(triangles.size()));
    stream.putText(";");
    stream.endLine();
    for (const Triangle& t : triangles) {
        stream.putText("3;");
        stream.putInt(t.a);
        stream.putText(",");
        stream.putInt(t.b);
        stream.putText(",");
        stream.putInt(t.c);
        stream.putText(";,");
        stream.endLine();
    }
    if (!triangles.empty()) {
        // Three characters are the comma and a two-character line end. A single triangle first
        // written as "3;3,0,1;," thus ends as "3;3,0,1;;".
        stream.stepBack(3);
        stream.putText(";");
        stream.endLine();
    }
}

} // namespace

// The vertices are written just as built, without worldMatrix, and the indices from 0. The nested
// parts must agree in their counts: one normal and one coordinate pair per vertex, one material
// index per triangle.
void Qvc_ShapeDef::xFileOut(Qvc_XFileStream& stream, int32_t colour, int32_t texture,
                            Qvc_Mesh** meshes, uint16_t count) {
    if (!meshes)
        return;
    for (uint16_t i = 0; i < count; ++i) {
        const Qvc_Mesh* mesh = meshes[i];
        if (!mesh)
            continue;
        const uint16_t n = mesh->vertexCount();
        const std::vector<Triangle> triangles = meshTriangles(*mesh);

        putXLine(stream, "Mesh {");
        putXCount(stream, n);
        for (uint16_t k = 0; k < n; ++k)
            putXVector(stream, mesh->vertexAt(k), k + 1 == n);
        putXTriangles(stream, triangles);

        putXLine(stream, "MeshMaterialList {");
        // One material for the whole mesh, so each triangle below refers to entry 0.
        putXLine(stream, "1;");
        putXCount(stream, int32_t(triangles.size()));
        for (std::size_t j = 0; j < triangles.size(); ++j)
            putXLine(stream, j + 1 == triangles.size() ? "0;;" : "0,");
        const int32_t t = lentTexture(i, texture);
        // Mapping numbers start at 1 while the texture names start at 0, so mapping 1 is written
        // as texture0. Without a usable mapping the colour is referred to instead.
        const int32_t mapping = t != -1 ? textureMappingNumber(t) : -1;
        const bool textured = mapping >= 1;
        if (textured) {
            stream.putText("{texture");
            stream.putInt(mapping - 1);
        } else {
            stream.putText("{color");
            stream.putInt(colour);
        }
        // The first brace ends the material reference, the second the material list.
        putXLine(stream, "}");
        putXLine(stream, "}");

        putXLine(stream, "MeshNormals {");
        putXCount(stream, n);
        for (uint16_t k = 0; k < n; ++k) {
            // A zero normal is replaced by the last usable one before normalising, so no division
            // by 0 arises and each vertex still gets an entry.
            Vector3 normal = mesh->normalAt(k);
            if (isZero(normal))
                normal = xFileNormals.lastNormal;
            else
                xFileNormals.lastNormal = normal;
            const float length = vectorLength(normal);
            if (length != 1.0f && length > 0.0f)
                normal = scaleVector(normal, 1.0f / length);
            putXVector(stream, normal, k + 1 == n);
        }
        // Normals are stored per vertex in vertex order, so the vertex triangles serve as normal
        // indices too.
        putXTriangles(stream, triangles);
        putXLine(stream, "}");

        putXLine(stream, "MeshTextureCoords {");
        putXCount(stream, n);
        for (uint16_t k = 0; k < n; ++k) {
            // Without a texture the pair stays 0, 0; it is written all the same so that the count
            // above holds.
            float u = 0.0f, v = 0.0f;
            if (textured)
                renderTexCoord(lentMesh(i), k, u, v);
            stream.putReal(u);
            stream.putText(";");
            stream.putReal(v);
            stream.putText(k + 1 == n ? ";;" : ";");
            stream.endLine();
        }
        putXLine(stream, "}");
        putXLine(stream, "}");
    }
    deleteMeshes(meshes, count);
}

void Qvc_ShapeDef::xFileOutShape(Qvc_XFileStream& stream, int32_t colour, int32_t texture) {
    uint16_t count = 0;
    Qvc_Mesh** meshes = nullptr;
    // Built from the placement without unitFactor. xFileOut frees the meshes, and writes nothing
    // if the build left the array null.
    buildMeshes(count, meshes, placement);
    xFileOut(stream, colour, texture, meshes, count);
}

void Qvc_ShapeDef::writeScaledMeshesText(Qvc_RenderTextStream& stream, int32_t colour,
                                         int32_t texture, int32_t translucent) {
    uint16_t count = 0;
    Qvc_Mesh** meshes = nullptr;
    // The factor is already in these vertices, so the world matrix applied by the writer must not
    // bring it in again. The writer also frees the meshes.
    buildMeshes(count, meshes, scaledPlacement());
    writeMeshesText(stream, colour, texture, meshes, count, translucent);
}

void Qvc_ShapeDef::writeScaledMeshesBinary(Qvc_RenderBinaryStream& stream, int32_t colour,
                                           int32_t texture, int32_t translucent) {
    uint16_t count = 0;
    Qvc_Mesh** meshes = nullptr;
    buildMeshes(count, meshes, scaledPlacement());
    writeMeshesBinary(stream, colour, texture, meshes, count, translucent);
}
