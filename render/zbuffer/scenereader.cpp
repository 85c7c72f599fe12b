// Reading a render file into the renderer's scene: the text form section by section, each found by
// its tag, and the binary form record by record after its archived pictures.
#include "common/renderfilecut.h"
#include "renderer.h"

#include <cstring>
#include <new>

namespace zbuf {

namespace {

struct FileVertex {
    ZVector position, normal;
    float u = 0, v = 0;
};

template <typename Stream> bool readVertex(Stream& in, bool withUv, FileVertex& out) {
    if (!readVector(in, out.position) || !readVector(in, out.normal))
        return false;
    if (withUv)
        return in.readFloat(out.u) && in.readFloat(out.v);
    return true;
}
// The text form reads the six or eight numbers in one call.
bool readVertex(TextStream& in, bool withUv, FileVertex& out) {
    float f[8];
    if (!in.readFloats(f, withUv ? 8 : 6))
        return false;
    out.position = ZVector(f[0], f[1], f[2]);
    out.normal = ZVector(f[3], f[4], f[5]);
    if (withUv) {
        out.u = f[6];
        out.v = f[7];
    }
    return true;
}

// A triangle's three vertex numbers; the text form reads them in one call.
template <typename Stream> bool readCornerNumbers(Stream& in, int32_t n[3]) {
    return in.readInt(n[0]) && in.readInt(n[1]) && in.readInt(n[2]);
}
bool readCornerNumbers(TextStream& in, int32_t n[3]) {
    return in.readInts(n, 3);
}

// The triangle of three vertices, appended unless two of its positions are equal.
void appendTriangle(TriangleList& list, int32_t material, int32_t texture, const FileVertex* a,
                    const FileVertex* b, const FileVertex* c) {
    RenderTriangle t;
    t.material = material;
    t.texture = texture;
    const FileVertex* v[3] = {a, b, c};
    for (int k = 0; k < 3; ++k) {
        t.worldPos[k] = v[k]->position;
        t.worldNormal[k] = v[k]->normal;
        if (texture >= 1)
            t.texCoord[k] = ZVector(v[k]->u, v[k]->v, 0.0f);
    }
    if (!isDegenerate(t))
        list.appendTriangle(t);
}

// The smallest number of bytes (binary) or characters (text) one vertex and one triangle take in
// the file, so that counts are checked against what is left before anything is allocated.
uint64_t binaryVertexBytes(bool withUv) {
    return withUv ? 32 : 24;
}
constexpr uint64_t kBinaryTriangleBytes = 12;
uint64_t textVertexChars(bool withUv) {
    return withUv ? 15 : 11;
}
constexpr uint64_t kTextTriangleChars = 5;

// A mesh body: vertices, then triangles of 1-based vertex numbers. A number outside 1..V or a
// count the rest of the file cannot hold fails the section; the triangles made before stay.
template <typename Stream>
bool readMeshBody(Stream& in, TriangleList& list, int32_t material, int32_t texture,
                  uint64_t vertexSize, uint64_t triangleSize) {
    const bool withUv = texture != 0;
    int32_t vertexCount = 0;
    if (!in.readInt(vertexCount) || vertexCount < 0 ||
        uint64_t(vertexCount) > in.remaining() / vertexSize + 1) {
        in.fail();
        return false;
    }
    // The corners go straight into the list, shared by the mesh's triangles.
    GrowingArray<TriangleVertex>& corners = list.vertices();
    const std::size_t first = corners.size();
    for (int32_t i = 0; i < vertexCount; ++i) {
        FileVertex v;
        if (!readVertex(in, withUv, v)) {
            corners.resize(first);
            return false;
        }
        list.appendVertex(v.position, v.normal, texture >= 1 ? ZVector(v.u, v.v, 0.0f) : ZVector());
    }
    int32_t triangleCount = 0;
    if (!in.readInt(triangleCount) || triangleCount < 0 ||
        uint64_t(triangleCount) > in.remaining() / triangleSize + 1) {
        in.fail();
        return false;
    }
    for (int32_t i = 0; i < triangleCount; ++i) {
        int32_t n[3];
        if (!readCornerNumbers(in, n))
            return false;
        for (int32_t k : n)
            if (k < 1 || k > vertexCount) {
                in.fail();
                return false;
            }
        const uint32_t a = uint32_t(first) + uint32_t(n[0] - 1),
                       b = uint32_t(first) + uint32_t(n[1] - 1),
                       c = uint32_t(first) + uint32_t(n[2] - 1);
        const ZVector &pa = corners[a].worldPos, &pb = corners[b].worldPos,
                      &pc = corners[c].worldPos;
        if (!(pa == pb || pb == pc || pa == pc))
            list.appendIndexed(material, texture, a, b, c);
    }
    return true;
}

template <typename Stream>
bool readSingleBody(Stream& in, TriangleList& list, int32_t material, int32_t texture) {
    FileVertex v[3];
    for (FileVertex& vertex : v)
        if (!readVertex(in, texture >= 1, vertex))
            return false;
    appendTriangle(list, material, texture, &v[0], &v[1], &v[2]);
    return true;
}

// Direction and up are made unit; the view gets its matrix and remembers the size it was written
// for.
void finishView(RenderView& v) {
    if (v.direction.length() != 0.0f)
        v.direction.normalise();
    if (v.up.length() != 0.0f)
        v.up.normalise();
    buildViewMatrix(v);
    v.fileWidth = v.width;
    v.fileHeight = v.height;
}

} // namespace

// ---- Text form -----------------------------------------------------------------------------

int32_t ZRenderer::readText(std::string_view path) {
    TextStream in;
    if (!in.open(path))
        return kRenderUnreadable;
    cutLine_.store(qvrender::textCutLine(in.text()));
    readViewsText(in);
    in.rewind();
    lights.readLightsText(in);
    in.rewind();
    materials.readMaterialsText(in);
    in.rewind();
    textures.readTexturesText(in);
    in.rewind();
    readTrianglesText(in);
    in.rewind();
    backdrop.readBackdropText(in);
    spare_ = in.releaseBlock(spareSize_);
    return 0;
}

void ZRenderer::readViewsText(TextStream& in) {
    views.clear();
    while (in.findWord(textTag(RenderTag::View))) {
        RenderView v;
        in.skipSpace();
        if (in.peek() == '"') {
            in.get();
            in.readUntil('"', v.name, 255);
        } else {
            in.readWord(v.name, 255);
        }
        const bool ok = readVector(in, v.eye) && readVector(in, v.direction) &&
                        readVector(in, v.up) && in.readFloat(v.nearDistance) &&
                        in.readFloat(v.farDistance) && in.readFloat(v.fov) && in.readInt(v.width) &&
                        in.readInt(v.height);
        if (!ok)
            return;
        finishView(v);
        views.push_back(std::move(v));
    }
}

void ZRenderer::readTrianglesText(TextStream& in) {
    triangles.clear();
    std::string line;
    bool found = false;
    while (!found && in.readLine(line))
        found = line.find(textTag(RenderTag::Polygon)) != std::string::npos;
    if (!found)
        return;
    for (;;) {
        in.skipSpace();
        const int next = in.peek();
        if (next < 0)
            return; // cut off before its end line: the triangles read so far are drawn
        if (next == '#') {
            in.readLine(line);
            return;
        }
        char kind = 0;
        int32_t material = 0, texture = 0, unused = 0;
        if (!(in.readChar(kind) && in.readInt(material) && in.readInt(texture) &&
              in.readInt(unused)))
            return;
        bool ok = false;
        if (kind == 'M')
            ok = readMeshBody(in, triangles, material, texture, textVertexChars(texture != 0),
                              kTextTriangleChars);
        else if (kind == 'S')
            ok = readSingleBody(in, triangles, material, texture);
        if (!ok)
            return;
    }
}

// ---- Binary form ---------------------------------------------------------------------------

int32_t ZRenderer::readBinary(std::string_view path) {
    qvrender::MappedFile file;
    if (!file.open(path))
        return kRenderUnreadable;
    BinaryReader in(file.bytes());
    qvrender::BinaryHeader header;
    if (!qvrender::readBinaryHeader(in, header))
        return kRenderUnreadable;

    // The archived pictures: each one unpacked into this process's own folder, which is emptied
    // first (with unpacking off they are passed over); a name that is not a plain base name, or
    // an archive that does not hold that one file intact, makes the file unreadable.
    if (!qvrender::readArchives(in, header.archives, unpacking()))
        return kRenderUnreadable;

    // Every list starts empty, so that nothing of an earlier file is drawn with this one.
    views.clear();
    backdrop.reset();
    textures.clear();
    triangles.clear();
    lights.clear();
    materials.clear();

    qvrender::readBinaryRecords(in, [&](RenderTag tag, BinaryReader& r) {
        switch (tag) {
        case RenderTag::View:
            readViewBinary(r, header.views);
            break;
        case RenderTag::BackColour:
            backdrop.readBackColourBinary(r);
            break;
        case RenderTag::BackImage:
            backdrop.readBackImageBinary(r);
            break;
        case RenderTag::Fog:
            backdrop.readFogBinary(r);
            break;
        case RenderTag::Image:
            textures.readTexturesBinary(r);
            break;
        case RenderTag::TexShade:
            textures.readTexShadeBinary(r);
            break;
        case RenderTag::Material:
            materials.readMaterialsBinary(r);
            break;
        case RenderTag::Light:
            lights.readLightsBinary(r);
            break;
        case RenderTag::Polygon:
            readTrianglesBinary(r);
            break;
        default:
            break;
        }
        return true;
    });
    return 0;
}

// A view beyond the count the header announced is read past and not kept.
bool ZRenderer::readViewBinary(BinaryReader& in, int32_t announcedViews) {
    RenderView v;
    const bool ok = in.readCounted(v.name, 511) && readVector(in, v.eye) &&
                    readVector(in, v.direction) && readVector(in, v.up) &&
                    in.readFloat(v.nearDistance) && in.readFloat(v.farDistance) &&
                    in.readFloat(v.fov) && in.readInt(v.width) && in.readInt(v.height);
    if (!ok)
        return false;
    if (views.size() >= std::size_t(announcedViews))
        return false;
    finishView(v);
    views.push_back(std::move(v));
    return true;
}

void ZRenderer::readTrianglesBinary(BinaryReader& in) {
    triangles.clear();
    for (;;) {
        uint8_t kind = 0;
        if (!in.readByte(kind))
            return;
        if (kind == '#') {
            std::string tag;
            in.readCounted(tag, qvrender::kMaxBinaryName);
            return;
        }
        int32_t material = 0, texture = 0, unused = 0;
        if (!(in.readInt(material) && in.readInt(texture) && in.readInt(unused)))
            return;
        bool ok = false;
        if (kind == 'M')
            ok = readMeshBody(in, triangles, material, texture, binaryVertexBytes(texture != 0),
                              kBinaryTriangleBytes);
        else if (kind == 'S')
            ok = readSingleBody(in, triangles, material, texture);
        if (!ok)
            return;
    }
}

} // namespace zbuf
