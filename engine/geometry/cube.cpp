/*
 * Builds a cube of edge 1 centred on the origin as six face meshes and two outlines, and writes it
 * to scene, render and X files. The render and X writers build temporary meshes, walk each face as
 * two triangles and delete the meshes again. Render files use the scaled placement and the world
 * matrix, the X file the plain placement. Texture coordinates come from the lent meshes, not from
 * the built ones. These writers share one remembered normal, so the order in which vertices are
 * written can matter until resetLastNormal puts it back.
 */
#include "geometry/cube.h"

#include "base/error.h"
#include "base/filestream.h"
#include "base/renderstream.h"
#include "base/table.h"
#include "base/xfilestream.h"
#include "geometry/exportcontext.h"
#include "geometry/meshalloc.h"
#include "geometry/outline.h"
#include "geometry/polygon.h"
#include "geometry/primitivebuild.h"
#include "geometry/stripmesh.h"
#include "geometry/xfilelines.h"
#include "text/cp932.h"

#include <string>

namespace {

// Corner k of the unit cube: bit 0 of k picks x, bit 1 y, bit 2 z (0 for -0.5, 1 for 0.5).
Vector3 unitCorner(int32_t k) {
    // Corner 5 is binary 101: x 0.5, y -0.5, z 0.5.
    return {-0.5f + float(k & 1), -0.5f + float((k >> 1) & 1), -0.5f + float((k >> 2) & 1)};
}

struct CubeFace {
    const char* name; // UTF-8; the meshes carry it in CP932
    int32_t corners[4];
    Vector3 normal;
};

// The position in this table is the face number used for the built meshes, the lent textures and
// the lent meshes, so the rows cannot be reordered alone. Each corner list runs counter-clockwise
// seen from outside: on the top face 4 to 5 goes along +x and 5 to 7 along +y, whose cross product
// is the normal +z. A changed order would turn the triangles away from their normal.
const CubeFace kFaces[Qvc_Cube::kFaceCount] = {
    {"上面", {4, 5, 7, 6}, {0.0f, 0.0f, 1.0f}},  // top
    {"底面", {0, 2, 3, 1}, {0.0f, 0.0f, -1.0f}}, // bottom
    {"左面", {0, 4, 6, 2}, {-1.0f, 0.0f, 0.0f}}, // left
    {"右面", {1, 3, 7, 5}, {1.0f, 0.0f, 0.0f}},  // right
    {"前面", {0, 1, 5, 4}, {0.0f, -1.0f, 0.0f}}, // front
    {"後面", {3, 2, 6, 7}, {0.0f, 1.0f, 0.0f}},  // back
};

// The face names converted once.
const std::string& faceName(int32_t face) {
    // Filled on the first call and kept until the program ends, so the references handed out stay
    // valid. The order must follow kFaces.
    static const std::string names[Qvc_Cube::kFaceCount] = {
        qvtext::sj(kFaces[0].name), qvtext::sj(kFaces[1].name), qvtext::sj(kFaces[2].name),
        qvtext::sj(kFaces[3].name), qvtext::sj(kFaces[4].name), qvtext::sj(kFaces[5].name)};
    return names[face];
}

// Triangle k (0 or 1) of a face mesh takes its vertices 0, k + 1 and k + 2.
constexpr int32_t kTriangleCorner[2][3] = {{0, 1, 2}, {0, 2, 3}};
constexpr int32_t kTrianglesPerFace = 2;

// One value for all cubes, carried over from one written file to the next unless it is reset in
// between.
Vector3 lastNormal{0.0f, 0.0f, -1.0f};

bool isZero(const Vector3& v) {
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; // -0.0 compares equal
}

// A zero normal is replaced by the last non-zero one; a non-zero one becomes the last.
Vector3 rememberedNormal(const Vector3& n) {
    if (isZero(n))
        return lastNormal;
    lastNormal = n;
    return n;
}

// Scaled to length 1 unless it has that length exactly. A zero vector (a world matrix that
// flattens the box) stays zero rather than becoming a division by zero.
Vector3 unitLength(const Vector3& v) {
    const float length = vectorLength(v);
    if (length == 1.0f || length == 0.0f)
        return v;
    return scaleVector(v, 1.0f / length);
}

// Position and normal of vertex k of a face mesh in the scene of a render file.
void renderVertex(const float* world, const Qvc_Mesh& mesh, int32_t k, Vector3& p, Vector3& n) {
    // The normal is carried through the world matrix as the difference of two transformed points,
    // the vertex and the vertex plus its normal, so a translation in the matrix cancels out.
    const Vector3 v = mesh.vertexAt(k);
    Vector3 normal = rememberedNormal(mesh.normalAt(k));
    const float length = vectorLength(v);
    // For a vertex far from the origin the step is made as long as the vertex's own distance: at
    // length 1000 the normal is added 1000 long, not 1 long, and loses less to float rounding.
    // unitLength takes the factor out again.
    if (length > 1.0f)
        normal = scaleVector(normal, length);
    p = Qvc_ShapeDef::applyWorldMatrix(world, v);
    const Vector3 q = Qvc_ShapeDef::applyWorldMatrix(world, addVectors(v, normal));
    n = unitLength(subtractVectors(q, p));
}

// The box's texture coordinates go out as they stand: u and 1 - v of the lent mesh.
void renderTexCoord(const Qvc_Mesh* lent, int32_t k, float& u, float& v) {
    // Without a lent mesh the result is u 0 and v 1, because the flip applies to the zero as well.
    const Vector3 t = lent ? lent->texCoordAt(k) : Vector3{0.0f, 0.0f, 0.0f};
    u = t.x;
    v = 1.0f - t.y;
}

void deleteMeshes(Qvc_Mesh** meshes, uint16_t count) {
    if (!meshes)
        return;
    // Entries may be null, as in a list whose building stopped halfway; count only has to cover
    // the slots that were filled.
    for (uint16_t i = 0; i < count; ++i)
        delete meshes[i];
    delete[] meshes;
}

void deleteOutlines(Qvc_PointList** outlines, uint16_t count) {
    if (!outlines)
        return;
    for (uint16_t i = 0; i < count; ++i)
        delete outlines[i];
    delete[] outlines;
}

void putVertexLine(Qvc_RenderTextStream& stream, const Vector3& p, const Vector3& n) {
    const float values[6] = {p.x, p.y, p.z, n.x, n.y, n.z};
    for (int c = 0; c < 6; ++c) {
        // One space goes between components and two between the position and the normal.
        if (c > 0)
            stream.putText(c == 3 ? "  " : " ");
        stream.putReal(values[c]);
    }
    stream.endLine();
}

// ---- X file -------------------------------------------------------------------------------

using xfilelines::putXCount;
using xfilelines::putXLine;
using xfilelines::putXVector;

// "3;a,b,c;," for every triangle of unshared vertices, the last ending ";;".
void putXTriangles(Qvc_XFileStream& stream, int32_t triangles) {
    // Vertices are listed three per triangle without sharing, so triangle j owns 3j to 3j + 2;
    // with 12 triangles the last line is "3;33,34,35;;". The same list serves the positions and
    // the normals, which are therefore written in the same order.
    putXCount(stream, triangles);
    for (int32_t j = 0; j < triangles; ++j) {
        stream.putText("3;");
        stream.putInt(3 * j);
        stream.putText(",");
        stream.putInt(3 * j + 1);
        stream.putText(",");
        stream.putInt(3 * j + 2);
        stream.putText(j + 1 == triangles ? ";;" : ";,");
        stream.endLine();
    }
}

} // namespace

// ---- Slots --------------------------------------------------------------------------------

Qvc_ShapeDef* Qvc_Cube::clone() const {
    // Gives null, with the memory error set, when no record can be allocated.
    Qvc_Cube* copy = qvtable::newRecord<Qvc_Cube>();
    if (!copy) {
        setEngineError(kErrMemory);
        return nullptr;
    }
    copy->copyFrom(*this);
    return copy;
}

Qvc_Polygon* Qvc_Cube::newPolygon() const {
    return primbuild::newPolygonRecord();
}

void Qvc_Cube::resetLastNormal() {
    // The same value as at program start. Without the reset, a zero normal at the beginning of a
    // file would take the last normal of whatever was written before.
    lastNormal = {0.0f, 0.0f, -1.0f};
}

// ---- Meshes and outlines ------------------------------------------------------------------

void Qvc_Cube::buildMeshes(uint16_t& count, Qvc_Mesh**& meshes, Qvc_Offset p) {
    // Cleared first and set only after all six faces are complete, so a failed build leaves 0 and
    // null, which the writers test for.
    count = 0;
    meshes = nullptr;
    Matrix3 r;
    rotationMatrix(p.rotation.x, p.rotation.y, p.rotation.z, r);
    Qvc_Mesh** list = qvmesh::allocateZeroed<Qvc_Mesh*>(kFaceCount);
    if (!list) {
        setEngineError(kErrMemory);
        return;
    }
    for (uint16_t f = 0; f < kFaceCount; ++f) {
        Qvc_StripMesh* mesh = qvtable::newRecord<Qvc_StripMesh>(uint16_t(4), uint16_t(1));
        // Entered in the list before it is checked, so that the cleanup below, with f + 1 entries,
        // also deletes the mesh that failed.
        list[f] = mesh;
        // A record can exist while its inner arrays are smaller than requested; the capacities
        // show whether room for four vertices and one run was obtained.
        bool built = mesh && mesh->capacity() == 4 && mesh->runCapacity() == 1;
        if (built) {
            mesh->setName(faceName(f).c_str());
            built = mesh->beginFace() >= 0;
        }
        Vector3 normal;
        // The normal is only rotated, while the corners below go through the whole placement. All
        // four vertices share it, which keeps the face flat.
        transformVector(kFaces[f].normal, r, normal);
        for (int32_t k = 0; k < 4 && built; ++k) {
            Vector3 position;
            transformPoint(unitCorner(kFaces[f].corners[k]), p, r, position);
            built = mesh->addVertex(position, normal) >= 0;
        }
        if (!built) {
            deleteMeshes(list, f + 1);
            setEngineError(kErrMemory);
            return;
        }
        mesh->compact();
    }
    // Each successful build sets this member, including the temporary builds of the writers and of
    // collectTextures.
    oneSided = transparentTexture == 1 ? 0 : 1;
    count = kFaceCount;
    meshes = list;
}

void Qvc_Cube::buildOutlines(uint16_t& count, Qvc_PointList**& outlines, Qvc_Offset p) {
    count = 0;
    outlines = nullptr;
    Matrix3 r;
    rotationMatrix(p.rotation.x, p.rotation.y, p.rotation.z, r);
    // The eight corners are placed once, and both outlines pick from them by number.
    Vector3 corner[8];
    for (int32_t k = 0; k < 8; ++k)
        transformPoint(unitCorner(k), p, r, corner[k]);

    Qvc_PointList** list = qvmesh::allocateZeroed<Qvc_PointList*>(2);
    if (!list) {
        setEngineError(kErrMemory);
        return;
    }
    auto add = [&](Qvc_PointList* outline, int32_t k) {
        return outline->addPoint(corner[k].x, corner[k].y, corner[k].z) != 0;
    };
    bool built = true;

    // Round the top face and round the bottom face, each closed on its first corner.
    Qvc_StripOutline* rims = qvtable::newRecord<Qvc_StripOutline>(uint16_t(10), uint16_t(2));
    // Ten points are two rims of five, since each rim repeats its first corner to close. The
    // record is stored before the check so that a failure below deletes it.
    list[0] = rims;
    built = rims && rims->capacity() == 10;
    static constexpr int32_t kRims[2][5] = {{4, 5, 7, 6, 4}, {0, 2, 3, 1, 0}};
    for (int s = 0; s < 2 && built; ++s) {
        built = rims->beginStrip() != 0;
        for (int32_t k = 0; k < 5 && built; ++k)
            built = add(rims, kRims[s][k]);
    }
    // The four vertical edges.
    Qvc_SegmentOutline* edges = nullptr;
    // When the rims failed, the second slot is still null from the zeroed allocation, and deleting
    // it does nothing.
    if (built) {
        edges = qvtable::newRecord<Qvc_SegmentOutline>(uint16_t(8));
        list[1] = edges;
        built = edges && edges->capacity() == 8;
    }
    // Corners k and k + 4 differ only in bit 2, the z side, so each pair is one vertical edge: k =
    // 1 joins corner 1 at z -0.5 to corner 5 at z 0.5, before placement.
    for (int32_t k = 0; k < 4 && built; ++k)
        built = add(edges, k) && add(edges, k + 4);
    if (!built) {
        deleteOutlines(list, 2);
        setEngineError(kErrMemory);
        return;
    }
    rims->compact();
    edges->compact();
    count = 2;
    outlines = list;
}

// ---- Scene file ---------------------------------------------------------------------------

int32_t Qvc_Cube::saveFilePlain(Qvc_FileStream& stream) const {
    // The base record is followed by two integers of -1. The first negative result stops the
    // writing and is returned; any other outcome becomes 0.
    int32_t result = Qvc_ShapeDef::saveFilePlain(stream);
    for (int i = 0; i < 2 && result >= 0; ++i)
        result = stream.writeInt32(-1);
    return result < 0 ? result : 0;
}

int32_t Qvc_Cube::saveFile(Qvc_FileStream& stream) const {
    // The same content as saveFilePlain, framed as block 9. After a failed step the block is not
    // ended and the error code goes back to the caller.
    int32_t result = stream.beginBlock(9);
    stream.traceName("Qvc_Cube::saveFile1");
    if (result >= 0)
        result = Qvc_ShapeDef::saveFile(stream);
    for (int i = 0; i < 2 && result >= 0; ++i)
        result = stream.writeInt32(-1);
    stream.traceName("Qvc_Cube::saveFile2");
    if (result >= 0)
        result = stream.endBlock(9);
    return result < 0 ? result : 0;
}

int32_t Qvc_Cube::loadFile(Qvc_FileStream& stream) {
    // Takes up the two integers that saveFile puts behind the base record; they are read to keep
    // the stream in step and then dropped, so both sides must agree on their number.
    int32_t spare[2] = {};
    const int32_t result = primbuild::loadFramedRecord(
        *this, stream, "Qvc_Cube::loadFile1", "Qvc_Cube::loadFile2",
        [&](Qvc_FileStream& s) { return primbuild::readValues(s, spare); });
    return result < 0 ? result : 0;
}

// ---- VRML ---------------------------------------------------------------------------------

void Qvc_Cube::vrmlTransformFileOut(Qvc_VrmlStream& stream) const {
    Qvc_ShapeDef::vrmlTransformFileOut(stream);
}

// The Box node is the shape's to write.
void Qvc_Cube::vrmlPrimitiveFileOut(Qvc_VrmlStream&) const {}

// ---- Render files -------------------------------------------------------------------------

template <class Triangle, class Corner>
void Qvc_Cube::forEachRenderCorner(int32_t colour, int32_t texture, int32_t translucent,
                                   Triangle triangle, Corner corner) {
    // The walk shared by the text and binary writers: triangle is called once, then corner three
    // times, for two triangles per face. Six faces give 12 triangle calls and 36 corner calls.
    // When the build fails neither is called.
    uint16_t count = 0;
    Qvc_Mesh** meshes = nullptr;
    buildMeshes(count, meshes, scaledPlacement());
    if (!meshes)
        return;
    for (uint16_t i = 0; i < count; ++i) {
        int32_t material = 0, mapping = 0;
        // Material and mapping are found once per face, so both triangles of a face carry the same
        // numbers.
        const bool textured =
            renderMaterial(colour, lentTexture(i, texture), translucent, material, mapping);
        for (int32_t k = 0; k < kTrianglesPerFace; ++k) {
            triangle(material, mapping);
            // Both triangles start at mesh vertex 0 and share the diagonal from 0 to 2. On the top
            // face they are cube corners 4, 5, 7 and 4, 7, 6.
            for (int32_t j : kTriangleCorner[k]) {
                Vector3 position, normal;
                renderVertex(worldMatrix, *meshes[i], j, position, normal);
                float u = 0.0f, v = 0.0f;
                if (textured)
                    renderTexCoord(lentMesh(i), j, u, v);
                corner(position, normal, textured, u, v);
            }
        }
    }
    deleteMeshes(meshes, count);
}

void Qvc_Cube::raytraceFileOut(Qvc_RenderTextStream& stream, int32_t colour, int32_t texture,
                               int32_t translucent) {
    // Each triangle becomes a line "S material mapping 0" and three vertex lines; on a textured
    // face each vertex line is followed by a line with u and v.
    forEachRenderCorner(
        colour, texture, translucent,
        [&](int32_t material, int32_t mapping) {
            stream.putText("S ");
            stream.putInt(material);
            stream.putChar(' ');
            stream.putInt(mapping);
            stream.putText(" 0");
            stream.endLine();
        },
        [&](const Vector3& position, const Vector3& normal, bool textured, float u, float v) {
            putVertexLine(stream, position, normal);
            if (textured) {
                stream.putReal(u);
                stream.putChar(' ');
                stream.putReal(v);
                stream.endLine();
            }
        });
}

void Qvc_Cube::binaryFileOut(Qvc_RenderBinaryStream& stream, int32_t colour, int32_t texture,
                             int32_t translucent) {
    // The same sequence as the text form: the byte 'S', three 32-bit integers, then per corner the
    // position, the normal and, on a textured face only, two floats.
    forEachRenderCorner(
        colour, texture, translucent,
        [&](int32_t material, int32_t mapping) {
            stream.putByte('S');
            stream.writeInt32(material);
            stream.writeInt32(mapping);
            stream.writeInt32(0);
        },
        [&](const Vector3& position, const Vector3& normal, bool textured, float u, float v) {
            stream.writeVector(position);
            stream.writeVector(normal);
            if (textured) {
                stream.writeFloat(u);
                stream.writeFloat(v);
            }
        });
}

void Qvc_Cube::collectTextures(int32_t defaultTexture) {
    uint16_t count = 0;
    Qvc_Mesh** meshes = nullptr;
    buildMeshes(count, meshes, scaledPlacement());
    // Also called after a failed build, then with a null list and a count of 0.
    registerTextures(defaultTexture, meshes, count);
    deleteMeshes(meshes, count);
}

// ---- X file -------------------------------------------------------------------------------

void Qvc_Cube::xFileOutShape(Qvc_XFileStream& stream, int32_t colour, int32_t texture) {
    uint16_t count = 0;
    Qvc_Mesh** meshes = nullptr;
    buildMeshes(count, meshes, placement);
    if (!meshes)
        return;
    // Six faces give 12 triangles and 36 vertices, as no vertex is shared between triangles.
    const int32_t triangles = kTrianglesPerFace * count;
    const int32_t vertices = 3 * triangles;

    // The material code of each face and the distinct codes in order of first appearance.
    int32_t faceTexture[kFaceCount];
    // Holds positions in codes, not the codes themselves. Face codes 3, -1, 3, 3, 5, -1 give codes
    // 3, -1, 5 and codeOf 0, 1, 0, 0, 2, 1.
    int32_t codeOf[kFaceCount];
    int32_t codes[kFaceCount];
    int32_t distinct = 0;
    for (uint16_t i = 0; i < count; ++i) {
        faceTexture[i] = lentTexture(i, texture);
        // A face without a texture is not looked up, and every negative answer is folded to -1, so
        // all such faces share the single colour entry.
        int32_t code = faceTexture[i] == -1 ? -1 : textureMappingNumber(faceTexture[i]);
        if (code < 0)
            code = -1;
        int32_t position = 0;
        while (position < distinct && codes[position] != code)
            ++position;
        if (position == distinct)
            codes[distinct++] = code;
        codeOf[i] = position;
    }

    putXLine(stream, "Mesh {");
    putXCount(stream, vertices);
    for (uint16_t i = 0; i < count; ++i)
        for (int32_t k = 0; k < kTrianglesPerFace; ++k)
            for (int32_t j = 0; j < 3; ++j) {
                // True only for the final corner of the final triangle, where the list needs its
                // closing separator instead of the one between entries.
                const bool last = i + 1 == count && k + 1 == kTrianglesPerFace && j == 2;
                putXVector(stream, meshes[i]->vertexAt(kTriangleCorner[k][j]), last);
            }
    putXTriangles(stream, triangles);

    putXLine(stream, "MeshMaterialList {");
    putXCount(stream, distinct);
    putXCount(stream, triangles);
    for (int32_t t = 0; t < triangles; ++t) {
        // Triangles were written face by face, two each, so t / 2 is the face: triangles 6 and 7
        // belong to face 3.
        stream.putInt(codeOf[t / kTrianglesPerFace]);
        stream.putText(t + 1 == triangles ? ";;" : ",");
        stream.endLine();
    }
    for (int32_t c = 0; c < distinct; ++c) {
        if (codes[c] == -1) {
            stream.putText("{color");
            stream.putInt(colour);
        } else {
            stream.putText("{texture");
            // The names count from 0 while the codes here are one higher: code 3 is written as
            // "{texture2}".
            stream.putInt(codes[c] - 1);
        }
        putXLine(stream, "}");
    }
    putXLine(stream, "}");

    putXLine(stream, "MeshNormals{");
    putXCount(stream, vertices);
    for (uint16_t i = 0; i < count; ++i)
        for (int32_t k = 0; k < kTrianglesPerFace; ++k)
            for (int32_t j = 0; j < 3; ++j) {
                const bool last = i + 1 == count && k + 1 == kTrianglesPerFace && j == 2;
                const Vector3 n = meshes[i]->normalAt(kTriangleCorner[k][j]);
                // Vertices are visited in the same order as in the position list, so index n means
                // the same corner in both. The world matrix is not applied here, unlike in the
                // render files.
                putXVector(stream, unitLength(rememberedNormal(n)), last);
            }
    putXTriangles(stream, triangles);
    putXLine(stream, "}");

    putXLine(stream, "MeshTextureCoords {");
    putXCount(stream, vertices);
    for (uint16_t i = 0; i < count; ++i)
        for (int32_t k = 0; k < kTrianglesPerFace; ++k)
            for (int32_t j = 0; j < 3; ++j) {
                float u = 0.0f, v = 0.0f;
                // A face without a texture still writes 0 and 0 for each corner, because the list
                // must hold one pair per vertex of the mesh.
                if (faceTexture[i] != -1)
                    renderTexCoord(lentMesh(i), kTriangleCorner[k][j], u, v);
                stream.putReal(u);
                stream.putText(";");
                stream.putReal(v);
                stream.putText(";");
                if (i + 1 == count && k + 1 == kTrianglesPerFace && j == 2)
                    stream.putText(";");
                stream.endLine();
            }
    putXLine(stream, "}");
    // Closes the "Mesh {" block opened before the vertex list; the material, normal and texture
    // coordinate blocks are nested in it.
    putXLine(stream, "}");
    deleteMeshes(meshes, count);
}
