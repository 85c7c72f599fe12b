// A shape in a VRML world: one primitive node (sphere, box, cylinder or cone) inside a Transform
// with the primitive's placement when the primitive can be written so and no texture is
// involved, else one Transform/Shape/IndexedFaceSet per mesh with the vertices as they stand.
// The shape's anchor wraps the output; an active inline stands in for it or takes it into a file
// of its own.
#include "model/shape.h"

#include "base/table.h"
#include "model/anchor.h"
#include "model/colour.h"
#include "model/image.h"
#include "model/texture.h"

#include "base/vrmlstream.h"
#include "geometry/cylinder.h"
#include "geometry/mesh.h"
#include "geometry/shapefactory.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// The colour's Material node, defined once per file and used after.
void writeColourMaterial(Qvc_VrmlStream& v, int32_t index) {
    const Qvc_Color* c = getColor(index);
    if (!c)
        c = getColor(0);
    if (!c)
        return;
    int32_t written = v.isColorDefined(c->index);
    c->vrmlFileOut(v, written);
    if (written)
        v.markColorDefined(c->index);
}

// The primitives that have a VRML node of their own.
bool hasPrimitiveNode(int32_t type) {
    return type == kShapeSphere || type == kShapeCube || type == kShapeCylinder;
}

bool samePoint(const Vector3& a, const Vector3& b) {
    return std::fabs(a.x - b.x) <= 1e-6f && std::fabs(a.y - b.y) <= 1e-6f &&
           std::fabs(a.z - b.z) <= 1e-6f;
}

// The coordIndex lines of a mesh: each face on one line, an index whose vertex repeats the one
// kept before it (or, at the end, the face's first) left out. A face left with fewer than three
// corners has no area and readers would take it as a line: it is not written, nor is a face
// whose count or indexes run past the mesh.
void writeCoordIndex(Qvc_VrmlStream& v, const Qvc_Mesh& mesh) {
    char line[32];
    const int32_t entries = mesh.indexCount();
    const int32_t vertices = mesh.vertexCount();
    std::vector<int32_t> corners;
    for (int32_t j = 0; j < entries;) {
        const int32_t n = mesh.indexAt(j);
        bool valid = n > 0 && j + n < entries;
        for (int32_t k = 1; valid && k <= n; ++k)
            valid = mesh.indexAt(j + k) < vertices;
        if (!valid) {
            j += n + 1;
            continue;
        }
        corners.clear();
        for (int32_t k = 1; k <= n; ++k) {
            const int32_t index = mesh.indexAt(j + k);
            if (corners.empty() || !samePoint(mesh.vertexAt(index), mesh.vertexAt(corners.back())))
                corners.push_back(index);
        }
        while (corners.size() > 1 &&
               samePoint(mesh.vertexAt(corners.back()), mesh.vertexAt(corners.front())))
            corners.pop_back();
        j += n + 1;
        if (corners.size() < 3)
            continue;
        for (std::size_t k = 0; k < corners.size(); ++k) {
            std::snprintf(line, sizeof line, "%d, ", int(corners[k]));
            if (k == 0)
                v.writeLine(line);
            else
                v.writeLineAt(-1, line);
        }
        v.writeLineAt(-1, "-1,\n");
    }
}

} // namespace

void Qvc_Shape::vrmlFileOut(Qvc_VrmlStream& stream, int32_t vrmlOptions) {
    if (!primitive)
        return;
    if (anchor)
        anchor->vrmlBegin(stream);

    // The inline switch: 2 writes the geometry here, 1 into the inline's own file, 0 nothing
    // but a reference to the world the url names.
    int32_t s = 2;
    if (inlineLink && inlineLink->isActive())
        s = inlineLink->flag == 0 ? 0 : 1;
    Qvc_VrmlStream* target = &stream;
    std::unique_ptr<Qvc_VrmlStream> file;
    if (inlineLink && s == 0) {
        stream.writeLine("Transform { rotation 1 0 0 1.5708 children [\n");
        inlineLink->vrmlFileOut(stream);
        stream.writeLine("]}\n");
    } else if (inlineLink && s == 1) {
        inlineLink->vrmlFileOut(stream); // names the file the export writes
        file.reset(stream.openInlineFile(inlineLink->url, 1));
        target = file.get();
    }

    if (s != 0 && target) {
        int32_t found = texture;
        for (uint16_t i = 0; found == -1 && i < meshCount; ++i)
            found = meshes[i]->texture();
        const int32_t type = primitive->getType();
        const int32_t kind = primitive->getVRMLKind();
        if (kind > 1 && found == -1 && hasPrimitiveNode(type)) {
            target->beginTransform();
            primitive->vrmlTransformFileOut(*target);
            target->beginChildren();
            vrmlPrimitiveOut(*target, type, kind);
            target->endChildren();
            target->endTransformComma();
        } else {
            // Face sets carry the vertices as they stand in the model, so meshes kept in the
            // unit frame (the shape being edited) are written from a placed build and go back.
            const bool unitFrame = meshFrame == kFrameUnit;
            if (meshFrame != kFramePlaced)
                buildMesh(kBuildMeshes, kFramePlaced, 0);
            vrmlFaceSetOut(*target, type, kind, found, vrmlOptions);
            if (unitFrame)
                buildMesh(kBuildMeshes, kFrameUnit, 0);
        }
    }

    file.reset();
    if (anchor)
        anchor->vrmlEnd(stream);
}

void Qvc_Shape::vrmlPrimitiveOut(Qvc_VrmlStream& stream, int32_t type, int32_t kind) {
    auto appearance = [&] {
        stream.beginAppearance();
        writeColourMaterial(stream, colour);
        stream.endAppearance();
    };
    switch (type) {
    case kShapeSphere:
        stream.beginShape(name);
        stream.writeSphere(0.5f);
        appearance();
        stream.endShape();
        break;
    case kShapeCube:
        stream.beginShape(name);
        stream.writeBox(1.0f, 1.0f, 1.0f);
        appearance();
        stream.endShape();
        break;
    case kShapeCylinder: {
        // The node's axis is y; the cylinder's unit space has it along z.
        const auto* cylinder = dynamic_cast<const Qvc_Cylinder*>(primitive);
        stream.beginTransform();
        stream.writeLine("rotation 1 0 0 1.5708\n");
        stream.beginChildren();
        stream.beginShape(name);
        stream.writeUnitCylinder(kind, cylinder ? cylinder->sectType : 1);
        appearance();
        stream.endShape();
        stream.endChildren();
        stream.endShape(); // the closing "}" of the Transform
        break;
    }
    default:
        break;
    }
}

void Qvc_Shape::vrmlTextureOut(Qvc_VrmlStream& stream, int32_t meshIndex, int32_t found,
                               int32_t vrmlOptions) {
    if ((vrmlOptions & kVrmlOptionTexture) == 0 || found == -1)
        return;
    if (meshIndex < 0 || meshIndex >= meshCount)
        return;
    const int32_t own = meshes[meshIndex]->texture();
    const Qvc_Texture* record = findTexture(own != -1 ? own : texture);
    const Qvc_Image* image = record ? imageTable().at(record->image) : nullptr;
    if (!image || !image->fileName)
        return;
    stream.writeTexture(record->image, image->relativeFileName());
}

void Qvc_Shape::vrmlFaceSetOut(Qvc_VrmlStream& stream, int32_t type, int32_t kind, int32_t found,
                               int32_t vrmlOptions) {
    const bool textures = (vrmlOptions & kVrmlOptionTexture) != 0;
    const bool flat = type == kShapePolygon || type == kShapePull;
    for (uint16_t i = 0; i < meshCount; ++i) {
        Qvc_Mesh& mesh = *meshes[i];
        const int32_t own = mesh.texture() != -1 ? mesh.texture() : texture;

        stream.beginTransformShape(name);
        stream.beginAppearance();
        if (found == -1)
            writeColourMaterial(stream, colour);
        else
            stream.writeMaterial();
        vrmlTextureOut(stream, i, found, vrmlOptions);
        stream.endAppearance();

        if (flat)
            stream.beginIndexedFaceSet(0, 0, 0);
        else
            stream.beginIndexedFaceSet(kind == 1 ? 0 : 1, 1, 1);
        stream.beginCoordinate();
        for (uint16_t k = 0; k < mesh.vertexCount(); ++k)
            stream.writePoint3(mesh.vertexAt(k));
        stream.endCoordinate();
        stream.beginCoordIndex();
        writeCoordIndex(stream, mesh);
        stream.endCoordIndex();

        if (textures && own != -1 && mesh.texCoords()) {
            mesh.flipTexCoordV(own);
            stream.beginTexCoord();
            for (uint16_t k = 0; k < mesh.vertexCount(); ++k) {
                const Vector3 t = mesh.texCoordAt(k);
                stream.writePoint2(t.x, t.y);
            }
            stream.endTexCoord();
            mesh.flipTexCoordV(own);
        }
        stream.endIndexedFaceSet();
        stream.endTransformShape();
    }
}
