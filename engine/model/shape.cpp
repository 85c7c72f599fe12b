#include "model/shape.h"
#include "model/anchor.h"

#include "base/filestream.h"
#include "base/table.h"
#include "model/colour.h"
#include "model/drawinfo.h"
#include "model/engine.h"
#include "model/image.h"
#include "model/model.h"
#include "model/parts.h"
#include "model/partstable.h"
#include "model/texture.h"
#include "text/cp932.h"

#include "base/glbackend.h"
#include "base/mathutil.h"
#include "base/vrmlstream.h"
#include "geometry/handles.h"
#include "geometry/mesh.h"
#include "geometry/meshrun.h"
#include "geometry/outline.h"
#include "geometry/shapefactory.h"
#include "model/pickhits.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr uint32_t kSelectedLineColour = 0xFF0000FF; // red

const char* const kDefaultNames[kShapeTypeCount] = {
    "多角形パッチ", "球体",     "直方体", "円柱／円錐", "角柱／角錐", "輪",
    "回転体",       "押し出し", "掃引体", "壁",         "屋根",       "多角形パッチ"};

void keepFirst(int32_t& first, int32_t result) {
    if (first == 0 && result < 0)
        first = result;
}

// The records of the colour and texture tables inside a shape's record.
int32_t saveColourRecord(int32_t index, Qvc_FileStream& stream, bool framed) {
    return framed ? saveColorRecord(stream, index) : saveColorRecordPlain(stream, index);
}

int32_t saveTextureRecord(int32_t index, Qvc_FileStream& stream, bool framed,
                          float unitFactor = 1.0f) {
    const Qvc_Texture* record = findTexture(index);
    if (!record)
        return stream.writeInt32(-1);
    return framed ? record->saveFile(stream, unitFactor)
                  : record->saveFilePlain(stream, unitFactor);
}

Vector3 minVector(const Vector3& a, const Vector3& b) {
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)};
}

Vector3 maxVector(const Vector3& a, const Vector3& b) {
    return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)};
}

// The coordinates a rebuilt mesh takes back: as they were when the vertex count stayed, else
// padded with zeros or cut to the new count, so that drawing never reads past them.
Vector3* fittedCoords(Vector3* coords, uint16_t have, uint16_t need) {
    if (!coords || have == need)
        return coords;
    Vector3* fitted = qvtable::newArray<Vector3>(std::max<uint16_t>(need, 1)).release();
    if (fitted) {
        std::fill(fitted, fitted + std::max<uint16_t>(need, 1), Vector3{0.0f, 0.0f, 0.0f});
        std::copy(coords, coords + std::min(have, need), fitted);
    } else {
        setEngineError(kErrMemory);
    }
    delete[] coords;
    return fitted;
}

// What a mesh hands on to its successor in a rebuild.
struct KeptTexture {
    int32_t texture = -1;
    int32_t backup = -1;
    Vector3* coords = nullptr;
    Vector3* backupCoords = nullptr;
    uint16_t vertexCount = 0;
};

void dropKept(KeptTexture& kept) {
    if (kept.texture != -1)
        freeTexture(kept.texture);
    if (kept.backup != -1)
        freeTexture(kept.backup);
    delete[] kept.coords;
    delete[] kept.backupCoords;
    kept = KeptTexture();
}

// A mesh dropped for good gives up the texture records it holds.
void deleteMesh(Qvc_Mesh* mesh) {
    if (!mesh)
        return;
    mesh->setTexture(-1);
    mesh->restoreTexture(0);
    delete mesh;
}

Matrix4 toMatrix(const float* values) {
    Matrix4 m;
    std::memcpy(m.m, values, sizeof m.m);
    return m;
}

bool hasVertexCounts(const Qvc_FileStream& stream) {
    return stream.version() > 9 || (stream.version() == 9 && stream.folderContains("TRY\\", 1));
}

} // namespace

const char* defaultShapeName(int32_t type) {
    static const std::string names[kShapeTypeCount] = {
        qvtext::sj(kDefaultNames[0]), qvtext::sj(kDefaultNames[1]),  qvtext::sj(kDefaultNames[2]),
        qvtext::sj(kDefaultNames[3]), qvtext::sj(kDefaultNames[4]),  qvtext::sj(kDefaultNames[5]),
        qvtext::sj(kDefaultNames[6]), qvtext::sj(kDefaultNames[7]),  qvtext::sj(kDefaultNames[8]),
        qvtext::sj(kDefaultNames[9]), qvtext::sj(kDefaultNames[10]), qvtext::sj(kDefaultNames[11])};
    return type >= 0 && type < kShapeTypeCount ? names[type].c_str() : "";
}

// ---- Construction, copies -------------------------------------------------------------------

Qvc_Shape::Qvc_Shape() : colour(currentColorIndex()) {}

Qvc_Shape::~Qvc_Shape() {
    clear();
}

void Qvc_Shape::freeMeshes(bool keepTextures) {
    for (uint16_t i = 0; i < meshCount; ++i) {
        if (keepTextures)
            delete meshes[i];
        else
            deleteMesh(meshes[i]);
    }
    delete[] meshes;
    meshes = nullptr;
    meshCount = 0;
}

void Qvc_Shape::freeOutlines() {
    for (uint16_t i = 0; i < outlineCount; ++i)
        delete outlines[i];
    delete[] outlines;
    outlines = nullptr;
    outlineCount = 0;
}

void Qvc_Shape::clear() {
    freeMeshes(false);
    freeOutlines();
    delete primitive;
    primitive = nullptr;
    if (texture != -1)
        freeTexture(texture);
    if (backupTextureIndex != -1)
        freeTexture(backupTextureIndex);
    delete[] textureMatrix;
    deleteAnchor();
    deleteInline();

    selected = 0;
    backupTextureIndex = -1;
    name[0] = '\0';
    colour = currentColorIndex();
    texture = -1;
    textureMatrix = nullptr;
    textureBoxMin = textureBoxMax = {0.0f, 0.0f, 0.0f};
    textureMode = kTextureOverShape;
    meshFrame = outlineFrame = kFrameNone;
    placedBoxState = kBoxStale;
    placedMin = placedMax = unitMin = unitMax = {0.0f, 0.0f, 0.0f};
    changed = wallChanged = 0;
    handleControl = 0x777;
}

void Qvc_Shape::deleteAnchor() {
    delete anchor;
    anchor = nullptr;
}

void Qvc_Shape::deleteInline() {
    delete inlineLink;
    inlineLink = nullptr;
}

Qvc_Anchor* Qvc_Shape::newAnchor() {
    return qvtable::replaceByNew(anchor);
}

Qvc_Inline* Qvc_Shape::newInline() {
    return qvtable::replaceByNew(inlineLink);
}

int32_t Qvc_Shape::createPrimitive(int32_t type) {
    int32_t error = 0;
    Qvc_ShapeDef* made = createShapeDef(type, &error);
    if (!made)
        return error;
    freeMeshes(false);
    freeOutlines();
    delete primitive;
    primitive = made;
    selected = 0;
    if (texture != -1)
        freeTexture(texture);
    texture = -1;
    colour = currentColorIndex();
    meshFrame = outlineFrame = kFrameNone;
    placedBoxState = kBoxStale;
    setName(defaultShapeName(type));
    return 0;
}

void Qvc_Shape::setName(const char* text) {
    static const std::string fallback = qvtext::sj("形状");
    copyText(name, text ? text : fallback.c_str(), sizeof name);
}

void Qvc_Shape::moveFrom(Qvc_Shape& other) {
    if (&other == this)
        return;
    clear();
    std::memcpy(name, other.name, sizeof name);
    selected = other.selected;
    colour = other.colour;
    texture = std::exchange(other.texture, -1);
    backupTextureIndex = std::exchange(other.backupTextureIndex, -1);
    textureBoxMin = other.textureBoxMin;
    textureBoxMax = other.textureBoxMax;
    textureMatrix = std::exchange(other.textureMatrix, nullptr);
    textureMode = other.textureMode;
    changed = other.changed;
    wallChanged = other.wallChanged;
    primitive = std::exchange(other.primitive, nullptr);
    meshCount = std::exchange(other.meshCount, 0);
    meshes = std::exchange(other.meshes, nullptr);
    outlineCount = std::exchange(other.outlineCount, 0);
    outlines = std::exchange(other.outlines, nullptr);
    meshFrame = other.meshFrame;
    outlineFrame = other.outlineFrame;
    placedBoxState = other.placedBoxState;
    placedMin = other.placedMin;
    placedMax = other.placedMax;
    unitMin = other.unitMin;
    unitMax = other.unitMax;
    anchor = std::exchange(other.anchor, nullptr);
    inlineLink = std::exchange(other.inlineLink, nullptr);
    handleControl = other.handleControl;
    other.clear();
}

int32_t Qvc_Shape::copyFrom(const Qvc_Shape& other) {
    if (&other == this)
        return 0;
    clear();
    std::memcpy(name, other.name, sizeof name);
    colour = other.colour;
    textureBoxMin = other.textureBoxMin;
    textureBoxMax = other.textureBoxMax;
    textureMode = other.textureMode;
    wallChanged = other.wallChanged;
    meshFrame = other.meshFrame;
    outlineFrame = other.outlineFrame;
    placedBoxState = other.placedBoxState;
    placedMin = other.placedMin;
    placedMax = other.placedMax;
    unitMin = other.unitMin;
    unitMax = other.unitMax;
    handleControl = other.handleControl;

    if (other.texture != -1) {
        texture = copyTexture(other.texture);
        if (texture < 0) {
            texture = -1;
            return setEngineError(kErrMemory);
        }
    }
    if (other.textureMatrix) {
        textureMatrix = qvtable::newArray<float>(16).release();
        if (!textureMatrix)
            return setEngineError(kErrMemory);
        std::copy(other.textureMatrix, other.textureMatrix + 16, textureMatrix);
    }
    if (other.primitive) {
        primitive = other.primitive->clone();
        if (!primitive)
            return kErrMemory;
    }
    if (other.meshCount > 0) {
        meshes = qvtable::newArray<Qvc_Mesh*>(other.meshCount).release();
        if (!meshes)
            return setEngineError(kErrMemory);
        for (uint16_t i = 0; i < other.meshCount; ++i) {
            Qvc_Mesh* copy = other.meshes[i]->clone();
            if (!copy)
                return kErrMemory;
            meshes[meshCount++] = copy;
        }
    }
    if (other.outlineCount > 0) {
        outlines = qvtable::newArray<Qvc_PointList*>(other.outlineCount).release();
        if (!outlines)
            return setEngineError(kErrMemory);
        for (uint16_t i = 0; i < other.outlineCount; ++i) {
            Qvc_PointList* copy = other.outlines[i]->clone();
            if (!copy)
                return kErrMemory;
            outlines[outlineCount++] = copy;
        }
    }
    if (!qvtable::takeCopyOf(anchor, other.anchor) ||
        !qvtable::takeCopyOf(inlineLink, other.inlineLink))
        return kErrMemory;
    return 0;
}

Qvc_Shape* Qvc_Shape::clone() const {
    Qvc_Shape* copy = qvtable::newRecord<Qvc_Shape>();
    if (!copy) {
        setEngineError(kErrMemory);
        return nullptr;
    }
    if (copy->copyFrom(*this) < 0) {
        delete copy;
        return nullptr;
    }
    return copy;
}

// ---- Meshes, outlines and boxes -----------------------------------------------------------------

void Qvc_Shape::select() {
    selected = 1;
    buildMesh(kBuildBoth, kFrameUnit, 0);
}

void Qvc_Shape::buildMesh(int32_t parts, int32_t frame, int32_t dropTextures) {
    if (!primitive)
        return;
    const bool unitFrame = frame == kFrameUnit;
    const float factor = unitFactor();
    const Vector3 origin{0.0f, 0.0f, 0.0f};

    if (parts & kBuildMeshes) {
        primitive->transparentTexture = hasTransparentTexture();
        const bool handOn = !(dropTextures == 1 && !unitFrame);
        const uint16_t oldCount = meshCount;
        std::unique_ptr<KeptTexture[]> kept;
        if (handOn && oldCount > 0) {
            kept.reset(new (std::nothrow) KeptTexture[oldCount]);
            if (!kept)
                setEngineError(kErrMemory);
        }
        if (kept) {
            for (uint16_t i = 0; i < oldCount; ++i) {
                const Qvc_Mesh* mesh = meshes[i];
                kept[i].texture = mesh->texture();
                kept[i].backup = mesh->backupTextureIndex();
                kept[i].coords = mesh->copyTexCoords();
                kept[i].backupCoords = mesh->copyBackupTexCoords();
                kept[i].vertexCount = mesh->vertexCount();
            }
        }
        // The records handed on stay in the texture table; the others are freed with the mesh.
        freeMeshes(kept != nullptr);

        uint16_t count = 0;
        Qvc_Mesh** built = nullptr;
        if (unitFrame)
            primitive->buildMeshes(count, built, Qvc_Offset());
        else
            primitive->rebuildMeshes(count, built);
        if (!built)
            count = 0;
        meshes = built;
        meshCount = count;

        Vector3 lo{}, hi{};
        for (uint16_t i = 0; i < meshCount; ++i) {
            Qvc_Mesh* mesh = meshes[i];
            mesh->scaleVertices(origin, factor);
            mesh->calcBoundary();
            lo = i == 0 ? mesh->boxMin() : minVector(lo, mesh->boxMin());
            hi = i == 0 ? mesh->boxMax() : maxVector(hi, mesh->boxMax());
        }
        if (kept) {
            for (uint16_t i = 0; i < oldCount; ++i) {
                if (meshCount != oldCount) {
                    dropKept(kept[i]);
                    continue;
                }
                Qvc_Mesh* mesh = meshes[i];
                const uint16_t need = mesh->vertexCount();
                mesh->setTexture(kept[i].texture);
                mesh->adoptTexCoords(fittedCoords(kept[i].coords, kept[i].vertexCount, need),
                                     std::max<uint16_t>(need, 1));
                mesh->adoptBackup(kept[i].backup,
                                  fittedCoords(kept[i].backupCoords, kept[i].vertexCount, need),
                                  std::max<uint16_t>(need, 1));
            }
        }
        if (unitFrame) {
            unitMin = lo;
            unitMax = hi;
            meshFrame = kFrameUnit;
            placedBoxState = kBoxStale;
        } else {
            placedMin = lo;
            placedMax = hi;
            meshFrame = kFramePlaced;
            placedBoxState = kBoxExact;
        }
    }

    if (parts & kBuildOutlines) {
        freeOutlines();
        uint16_t count = 0;
        Qvc_PointList** built = nullptr;
        if (unitFrame)
            primitive->buildOutlines(count, built, Qvc_Offset());
        else
            primitive->rebuildOutlines(count, built);
        if (!built)
            count = 0;
        outlines = built;
        outlineCount = count;
        outlineFrame = unitFrame ? kFrameUnit : kFramePlaced;
        for (uint16_t i = 0; i < outlineCount; ++i)
            outlines[i]->scalePoints(origin, factor);
    }
}

namespace {

bool anyMeshTextured(const Qvc_Shape& shape) {
    for (uint16_t i = 0; i < shape.meshCount; ++i)
        if (shape.meshes[i] && shape.meshes[i]->texture() != -1)
            return true;
    return false;
}

} // namespace

void Qvc_Shape::place() {
    const bool wall = primitive && primitive->getType() == kShapeWall;
    const bool remake = (changed == 1 && !wall) || wallChanged == 1;
    const bool meshTextured = anyMeshTextured(*this);
    if (selected == 1) {
        if (drawInfo().dragMode == 0) {
            if (texture != -1 && remake) {
                buildMesh(kBuildBoth, kFramePlaced, meshTextured ? 0 : 1);
                calcTexture();
                changed = 0;
            } else if (meshTextured && remake) {
                buildMesh(kBuildBoth, kFramePlaced, 1);
                calcTexture();
                changed = 0;
            }
        }
        if (meshFrame != kFrameUnit || (changed == 1 && !wall) || wallChanged == 1)
            buildMesh(kBuildBoth, kFrameUnit, 0);
        setHandles();
    } else if ((texture == -1 && !meshTextured) || !remake) {
        buildMesh(kBuildBoth, kFramePlaced, 0);
    } else {
        buildMesh(kBuildBoth, kFramePlaced, 1);
        calcTexture();
    }
    changed = 0;
    wallChanged = 0;
}

Vector3 Qvc_Shape::getBoundary(int32_t corner, int32_t cheap) {
    if (primitive && placedBoxState != kBoxExact) {
        if (cheap == 0) {
            buildMesh(kBuildMeshes, kFramePlaced, 0);
        } else if (placedBoxState != kBoxDerived) {
            const Qvc_Offset& p = primitive->placement;
            transformBox(unitMin, unitMax, scaleVector(p.location, unitFactor()), p.rotation,
                         p.size, placedMin, placedMax);
            placedBoxState = kBoxDerived;
        }
        if (meshFrame != kFrameUnit && selected == 1)
            buildMesh(kBuildMeshes, kFrameUnit, 0);
    }
    switch (corner) {
    case 0:
        return placedMin;
    case 1:
        return placedMax;
    case 2:
        return unitMin;
    default:
        return unitMax;
    }
}

namespace {

// Meshes built for one pick and freed with it.
struct PickMeshes {
    uint16_t count = 0;
    Qvc_Mesh** meshes = nullptr;
    PickMeshes() = default;
    PickMeshes(const PickMeshes&) = delete;
    PickMeshes& operator=(const PickMeshes&) = delete;
    ~PickMeshes() {
        for (uint16_t i = 0; i < count; ++i)
            delete meshes[i];
        delete[] meshes;
    }
};

// The meshes of the primitive with its open ends closed, in the frame and scale of the shape's
// own meshes; none when nothing of it is open.
void buildClosedMeshes(const Qvc_ShapeDef& primitive, bool unitFrame, PickMeshes& out) {
    std::unique_ptr<Qvc_ShapeDef> closed(primitive.closedForPicking());
    if (!closed)
        return;
    Qvc_Mesh** built = nullptr;
    uint16_t count = 0;
    if (unitFrame)
        closed->buildMeshes(count, built, Qvc_Offset());
    else
        closed->rebuildMeshes(count, built);
    out.meshes = built;
    out.count = built ? count : 0;
    for (uint16_t i = 0; i < out.count; ++i) {
        out.meshes[i]->scaleVertices(Vector3{0.0f, 0.0f, 0.0f}, primitive.unitFactor);
        out.meshes[i]->calcBoundary();
    }
}

bool sameDistance(float a, float b) {
    return std::fabs(a - b) <= 1e-5f * std::max(1.0f, std::fabs(a));
}

} // namespace

int32_t Qvc_Shape::hitTest(const Vector3& origin, const Vector3& direction, int32_t parts,
                           int32_t model, int32_t shapeNumber, MeshHit& hit, float& distance) {
    if (!primitive)
        return 0;
    getBoundary(0, 1);
    float boxDistance = 0.0f;
    if (!intersectRayBox(origin, direction, placedMin, placedMax, boxDistance))
        return 0;

    // Meshes in the unit frame meet the ray brought into that frame.
    const bool unitFrame = meshFrame == kFrameUnit;
    Vector3 o = origin;
    Vector3 d = direction;
    Vector3 back{1.0f, 1.0f, 1.0f};
    if (unitFrame) {
        const Qvc_Offset& p = primitive->placement;
        Matrix3 turn, inverse;
        rotationMatrix(p.rotation.x, p.rotation.y, p.rotation.z, turn);
        transposeMatrix(turn, inverse);
        transformVector(subtractVectors(origin, scaleVector(p.location, unitFactor())), inverse, o);
        transformVector(direction, inverse, d);
        o = {o.x / p.size.x, o.y / p.size.y, o.z / p.size.z};
        d = {d.x / p.size.x, d.y / p.size.y, d.z / p.size.z};
        Vector3 unit;
        normalizeVector(d, unit);
        back = {unit.x * p.size.x, unit.y * p.size.y, unit.z * p.size.z};
    }
    const float scaleBack = unitFrame ? vectorLength(back) : 1.0f;

    bool found = false;
    // Every hit goes into the selection list, so that a pick can step through them all.
    auto take = [&](uint16_t mesh, int32_t face, int32_t corner, float t) {
        reportPickHit(parts, model, shapeNumber, mesh, face, corner, t);
        if (!found || t < distance) {
            hit.mesh = mesh;
            hit.face = face;
            hit.corner = corner;
            distance = t;
            found = true;
        }
    };
    std::vector<float> faceHits;
    for (uint16_t i = 0; i < meshCount; ++i) {
        int32_t face = -1, corner = -1;
        float t = 0.0f;
        if (!meshes[i]->hitFaces(o, d, face, corner, t))
            continue;
        t *= scaleBack;
        faceHits.push_back(t);
        take(i, face, corner, t);
    }

    // A ray through an open end (the mouth of an open tube, seen down its axis in the top view)
    // meets the solid that the outline shows: where the closed copy is hit and the shape's own
    // faces are not, the hit is on the shape's first mesh, without a face.
    PickMeshes closed;
    if (meshCount > 0)
        buildClosedMeshes(*primitive, unitFrame, closed);
    for (uint16_t i = 0; i < closed.count; ++i) {
        int32_t face = -1, corner = -1;
        float t = 0.0f;
        if (!closed.meshes[i]->hitFaces(o, d, face, corner, t))
            continue;
        t *= scaleBack;
        if (std::none_of(faceHits.begin(), faceHits.end(),
                         [t](float seen) { return sameDistance(seen, t); }))
            take(0, -1, -1, t);
    }
    return found ? 1 : 0;
}

// ---- Drawing ------------------------------------------------------------------------------------

void Qvc_Shape::draw(int32_t defaultMaterial) {
    if (!primitive)
        return;
    const Qvc_DrawInfo& info = drawInfo();
    if (info.currentView == 3 && info.shadingMode != 0) {
        setDefaultMaterialMode(defaultMaterial);
        ::applyTexture(texture);
        selectColorMaterial(colour, primitive->oneSided);
        if (meshFrame == kFrameUnit) {
            primitive->drawMeshes(meshCount, meshes, texture);
            return;
        }
        drawMeshRuns(meshCount, meshes, texture, true);
        return;
    }
    if (info.currentView == 3)
        setColorLineColor(colour);
    else
        setColor(selected == 1 || drawingSelectedParts() ? kSelectedLineColour
                                                         : info.orthoForeColor);
    if (outlineFrame == kFrameUnit) {
        primitive->drawOutlines(outlineCount, outlines);
        return;
    }
    for (uint16_t i = 0; i < outlineCount; ++i)
        outlines[i]->draw();
}

void Qvc_Shape::setHandles() const {
    if (!primitive)
        return;
    const float factor = unitFactor();
    const Qvc_Offset& p = primitive->placement;
    const float inverse = factor != 0.0f ? 1.0f / factor : 1.0f;
    setupHandles(
        scaleVector(unitMin, inverse), scaleVector(unitMax, inverse),
        Qvc_Offset(scaleVector(p.location, factor), p.rotation, scaleVector(p.size, factor)));
}

// ---- Textures -----------------------------------------------------------------------------------

void Qvc_Shape::freeTexCoords() {
    for (uint16_t i = 0; i < meshCount; ++i)
        meshes[i]->freeTexCoords();
    delete[] textureMatrix;
    textureMatrix = nullptr;
}

void Qvc_Shape::setTexture(int32_t index, int32_t keep) {
    if (texture != -1 && texture != index && keep == 0) {
        freeTexture(texture);
        freeTexCoords();
    }
    texture = index;
}

void Qvc_Shape::calcTexture() {
    if (texture == -1 || !primitive)
        return;
    textureBoxMin = placedMin;
    textureBoxMax = placedMax;
    if (!textureMatrix)
        textureMatrix = qvtable::newArray<float>(16).release();
    if (textureMatrix) {
        Matrix4 m;
        offsetMatrix(primitive->placement, m);
        std::memcpy(textureMatrix, m.m, sizeof m.m);
    } else {
        setEngineError(kErrMemory);
    }
    for (uint16_t i = 0; i < meshCount; ++i)
        if (meshes[i]->texture() == -1)
            meshes[i]->calcTexCoords(texture, textureBoxMin, textureBoxMax);
    textureMode = kTextureOverShape;
}

void Qvc_Shape::calcPartsTexture(int32_t parts, const float* matrix) {
    if (texture == -1)
        return;
    if (!textureMatrix)
        textureMatrix = qvtable::newArray<float>(16).release();
    if (!textureMatrix) {
        setEngineError(kErrMemory);
        return;
    }
    if (matrix)
        std::copy(matrix, matrix + 16, textureMatrix);
    textureMode = kTextureOverParts;
    if (Qvc_Parts* owner = getParts(parts)) {
        textureBoxMin = owner->getBoundary(0, 0);
        textureBoxMax = owner->getBoundary(1, 0);
    }
    for (uint16_t i = 0; i < meshCount; ++i)
        meshes[i]->calcTexCoords(texture, textureBoxMin, textureBoxMax, textureMatrix);
}

void Qvc_Shape::backupTexture() {
    if (backupTextureIndex != -1)
        freeTexture(backupTextureIndex);
    backupTextureIndex = texture != -1 ? copyTexture(texture) : -1;
    for (uint16_t i = 0; i < meshCount; ++i)
        meshes[i]->backupTexture();
}

void Qvc_Shape::restoreTexture(int32_t flag) {
    if (flag == 1) {
        if (texture != -1 && texture != backupTextureIndex)
            freeTexture(texture);
        texture = backupTextureIndex;
    } else if (backupTextureIndex != -1) {
        freeTexture(backupTextureIndex);
    }
    backupTextureIndex = -1;
    for (uint16_t i = 0; i < meshCount; ++i)
        meshes[i]->restoreTexture(flag);
}

int32_t Qvc_Shape::hasTransparentTexture() const {
    auto transparent = [](int32_t index) {
        const Qvc_Texture* record = findTexture(index);
        return record && record->transparentSwitch != 0;
    };
    if (transparent(texture))
        return 1;
    for (uint16_t i = 0; i < meshCount; ++i)
        if (transparent(meshes[i]->texture()))
            return 1;
    return 0;
}

int32_t Qvc_Shape::getTexturedPrimitiveNum() const {
    int32_t count = 0;
    for (uint16_t i = 0; i < meshCount; ++i)
        if (meshes[i]->texture() != -1)
            ++count;
    return count;
}

int32_t Qvc_Shape::getLinkFlags() const {
    return (anchor ? 16 : 0) + (inlineLink ? 8 : 0);
}

// ---- Render, X and line output ------------------------------------------------------------------

void Qvc_Shape::raytraceFileOut(Qvc_RenderTextStream& stream, const float* worldMatrix,
                                int32_t translucent) {
    if (!primitive)
        return;
    primitive->lendShapeMeshes(meshes, meshCount);
    primitive->lendWorldMatrix(worldMatrix);
    primitive->raytraceFileOut(stream, colour, texture, translucent);
    primitive->lendShapeMeshes(nullptr, 0);
    primitive->lendWorldMatrix(nullptr);
}

void Qvc_Shape::binaryFileOut(Qvc_RenderBinaryStream& stream, const float* worldMatrix,
                              int32_t translucent) {
    if (!primitive)
        return;
    primitive->lendShapeMeshes(meshes, meshCount);
    primitive->lendWorldMatrix(worldMatrix);
    primitive->binaryFileOut(stream, colour, texture, translucent);
    primitive->lendShapeMeshes(nullptr, 0);
    primitive->lendWorldMatrix(nullptr);
}

void Qvc_Shape::xFileOut(Qvc_XFileStream& stream, const float* worldMatrix) {
    if (!primitive)
        return;
    primitive->lendShapeMeshes(meshes, meshCount);
    primitive->lendWorldMatrix(worldMatrix);
    primitive->xFileOutShape(stream, colour, texture);
    primitive->lendShapeMeshes(nullptr, 0);
    primitive->lendWorldMatrix(nullptr);
}

void Qvc_Shape::collectTextures() {
    if (!primitive)
        return;
    primitive->lendShapeMeshes(meshes, meshCount);
    primitive->collectTextures(texture);
    primitive->lendShapeMeshes(nullptr, 0);
}

// Outlines kept in the unit frame go out under the placement too, so that the lines of the shape
// being edited stand where the shape is.
void Qvc_Shape::collectSegments(Qvc_SegmentList& list, const float* matrix) const {
    if (outlineFrame == kFrameUnit && primitive) {
        const Qvc_Offset& p = primitive->placement;
        Matrix4 own;
        offsetMatrix(scaleVector(p.location, unitFactor()), p.rotation, p.size, own);
        Matrix4 combined = own;
        if (matrix)
            multiplyMatrix4(toMatrix(matrix), own, combined);
        for (uint16_t i = 0; i < outlineCount; ++i)
            outlines[i]->collectSegments(list, &combined.m[0][0]);
        return;
    }
    for (uint16_t i = 0; i < outlineCount; ++i)
        outlines[i]->collectSegments(list, matrix);
}

// ---- Scene file ---------------------------------------------------------------------------------

namespace {

int32_t writeMissingItem(Qvc_FileStream& stream, bool framed, const char* begin, const char* end) {
    int32_t first = 0;
    if (framed) {
        keepFirst(first, stream.beginBlock(9));
        stream.traceName(begin);
    }
    keepFirst(first, stream.writeInt32(-1));
    if (framed) {
        stream.traceName(end);
        keepFirst(first, stream.endBlock(9));
    }
    return first;
}

int32_t writeBox(Qvc_FileStream& stream, const Vector3& lo, const Vector3& hi) {
    int32_t first = 0;
    keepFirst(first, stream.writeVector(lo));
    keepFirst(first, stream.writeVector(hi));
    return first;
}

// A mesh's own texture: the int32 -1, or the texture record and the coordinates.
int32_t saveMeshTexture(const Qvc_Mesh& mesh, Qvc_FileStream& stream, bool framed) {
    if (mesh.texture() == -1 || !findTexture(mesh.texture()))
        return stream.writeInt32(-1);
    int32_t first = 0;
    keepFirst(first, saveTextureRecord(mesh.texture(), stream, framed));
    keepFirst(first, mesh.writeTexCoords(stream));
    return first;
}

} // namespace

int32_t Qvc_Shape::saveFile(Qvc_FileStream& stream) const {
    if (!primitive)
        return setEngineError(kErrWrite);
    int32_t first = 0;
    keepFirst(first, stream.beginBlock(10));
    keepFirst(first, stream.writeInt16(int16_t(meshCount)));
    for (uint16_t i = 0; i < meshCount; ++i)
        keepFirst(first, stream.writeInt16(int16_t(meshes[i]->vertexCount())));
    keepFirst(first, stream.endBlock(10));

    keepFirst(first, stream.beginBlock(9));
    stream.traceName("Qvc_Shape::saveFile1");
    keepFirst(first, stream.writeInt32(primitive->getType()));
    const int32_t length = int32_t(std::strlen(name));
    keepFirst(first, stream.writeInt32(length));
    if (length > 0)
        keepFirst(first, stream.write(name, 1, length));
    keepFirst(first, saveColourRecord(colour, stream, true));
    keepFirst(first, primitive->saveFile(stream));
    if (texture == -1 || !findTexture(texture)) {
        keepFirst(first, writeMissingItem(stream, true, "Qvc_Shape::saveFile1_special",
                                          "Qvc_Shape::saveFile2_special"));
    } else {
        keepFirst(first, saveTextureRecord(texture, stream, true, unitFactor()));
        keepFirst(first, stream.writeInt32(kTextureStored));
        for (uint16_t i = 0; i < meshCount; ++i)
            keepFirst(first, meshes[i]->writeTexCoords(stream));
        keepFirst(first, writeBox(stream, textureBoxMin, textureBoxMax));
    }
    if (anchor)
        keepFirst(first, anchor->saveFile(stream));
    else
        keepFirst(first, writeMissingItem(stream, true, "Qvc_Shape::saveFile1_special2",
                                          "Qvc_Shape::saveFile2_special2"));
    if (inlineLink)
        keepFirst(first, inlineLink->saveFile(stream));
    else
        keepFirst(first, writeMissingItem(stream, true, "Qvc_Shape::saveFile1_special3",
                                          "Qvc_Shape::saveFile2_special3"));
    for (uint16_t i = 0; i < meshCount; ++i)
        keepFirst(first, saveMeshTexture(*meshes[i], stream, true));
    keepFirst(first, stream.writeInt32(int32_t(handleControl)));
    stream.traceName("Qvc_Shape::saveFile2");
    keepFirst(first, stream.endBlock(9));
    return first;
}

int32_t Qvc_Shape::saveFilePlain(Qvc_FileStream& stream) const {
    if (!primitive)
        return setEngineError(kErrWrite);
    int32_t first = 0;
    keepFirst(first, stream.writeInt32(primitive->getType()));
    const int32_t length = int32_t(std::strlen(name));
    keepFirst(first, stream.writeInt32(length));
    if (length > 0)
        keepFirst(first, stream.write(name, 1, length));
    keepFirst(first, saveColourRecord(colour, stream, false));
    keepFirst(first, primitive->saveFilePlain(stream));
    if (texture == -1 || !findTexture(texture)) {
        keepFirst(first, stream.writeInt32(-1));
    } else {
        // The plain record folds the unit factor into the placement and is read back with a
        // factor of 1, so its lengths stay in scene units.
        keepFirst(first, saveTextureRecord(texture, stream, false, 1.0f));
        keepFirst(first, stream.writeInt32(kTextureStored));
        for (uint16_t i = 0; i < meshCount; ++i)
            keepFirst(first, meshes[i]->writeTexCoords(stream));
        keepFirst(first, writeBox(stream, textureBoxMin, textureBoxMax));
    }
    keepFirst(first, anchor ? anchor->saveFilePlain(stream) : stream.writeInt32(-1));
    keepFirst(first, inlineLink ? inlineLink->saveFilePlain(stream) : stream.writeInt32(-1));
    keepFirst(first, stream.writeInt32(-1)); // read back as a handle word and ignored
    return first;
}

namespace {

// The anchor and inline records, each of which may say none; false for a damaged record.
bool readLinks(Qvc_FileStream& stream, Qvc_Shape& shape) {
    return Qvc_Anchor::loadFile(stream, shape.anchor) >= 0 &&
           Qvc_Inline::loadFile(stream, shape.inlineLink) >= 0;
}

bool readBox(Qvc_FileStream& stream, Vector3& lo, Vector3& hi, bool convert) {
    if (stream.readVector(lo) < 0 || stream.readVector(hi) < 0)
        return false;
    if (convert) {
        stream.convertLength(lo);
        stream.convertLength(hi);
    }
    return true;
}

// The coordinates of `count` vertices that no mesh takes (a file whose meshes differ from the
// rebuilt ones).
bool skipCoords(Qvc_FileStream& stream, uint16_t count) {
    if (int64_t(count) * 12 > stream.remainingBytes())
        return false;
    for (uint32_t k = 0; k < count * 3u; ++k) {
        float value = 0.0f;
        if (stream.readFloat(value) < 0)
            return false;
    }
    return true;
}

// A mesh's own texture record; the mesh takes the texture (or none). With a count the stored
// number of coordinates is read, else one per vertex of the mesh; without a mesh they are read
// and dropped. False for a damaged record.
bool loadMeshTexture(Qvc_FileStream& stream, Qvc_Mesh* mesh, int32_t count) {
    const int32_t read = Qvc_Texture::loadFile(stream);
    if (read == -1)
        return true;
    if (read < -1 && read != kErrNotLoaded)
        return false;
    const int32_t index = read >= 0 ? read : -1;
    bool ok;
    if (!mesh) {
        ok = skipCoords(stream, uint16_t(count >= 0 ? count : 0));
        if (index >= 0)
            freeTexture(index);
        return ok;
    }
    ok = (count >= 0 ? mesh->readTexCoordsN(stream, uint16_t(count))
                     : mesh->readTexCoords(stream)) >= 0;
    mesh->setTexture(index);
    return ok;
}

} // namespace

Qvc_Shape* Qvc_Shape::loadFile(Qvc_FileStream& stream, int32_t model) {
    Qvc_Model* owner = getModel(model);
    if (!owner) {
        setEngineError(kErrBadIndex);
        return nullptr;
    }
    // Vertex counts of the meshes as they were written.
    const bool counted = hasVertexCounts(stream);
    stream.resync(1);
    uint16_t storedMeshes = 0;
    std::unique_ptr<uint16_t[]> vertexCounts;
    if (counted) {
        int16_t stored = 0;
        if (stream.readInt16(stored) < 0 ||
            int64_t(uint16_t(stored)) * 2 > stream.remainingBytes()) {
            setEngineError(kErrRead);
            return nullptr;
        }
        storedMeshes = uint16_t(stored);
        vertexCounts.reset(new (std::nothrow) uint16_t[std::max<uint16_t>(storedMeshes, 1)]);
        if (!vertexCounts) {
            setEngineError(kErrMemory);
            return nullptr;
        }
        for (uint16_t i = 0; i < storedMeshes; ++i) {
            int16_t n = 0;
            if (stream.readInt16(n) < 0) {
                setEngineError(kErrRead);
                return nullptr;
            }
            vertexCounts[i] = uint16_t(n);
        }
    }

    stream.resync(1);
    stream.traceName("Qvc_Shape::loadFile1");
    int32_t type = -1;
    if (stream.readInt32(type) < 0 || type < 0 || type >= kShapeTypeCount) {
        setEngineError(kErrRead);
        return nullptr;
    }
    const int32_t number = owner->createShape(type);
    if (number < 0) {
        if (engineLastError() != kErrMemory)
            setEngineError(kErrRead);
        return nullptr;
    }
    // From here on a failure takes the new shape out of the model again.
    auto fail = [&](int32_t code) -> Qvc_Shape* {
        owner->deleteShape(number);
        setEngineError(code);
        return nullptr;
    };
    Qvc_Shape* shape = owner->shape(number);

    int32_t length = 0;
    if (stream.readInt32(length) < 0 || length < 0 || length > int32_t(sizeof shape->name) - 1 ||
        length > stream.remainingBytes())
        return fail(kErrRead);
    char text[sizeof shape->name] = {};
    if (length > 0 && stream.read(text, 1, length, 0) < 0)
        return fail(kErrRead);
    std::memcpy(shape->name, text, sizeof text);

    const int32_t colourIndex = Qvc_Color::loadFile(stream);
    if (colourIndex < 0)
        return fail(colourIndex == kErrMemory ? kErrMemory : kErrRead);
    shape->colour = colourIndex;
    if (shape->primitive->loadFile(stream) < 0)
        return fail(kErrRead);
    shape->buildMesh(kBuildBoth, kFramePlaced, 0);

    // The texture. An image that cannot be shown no longer comes back as a failure: its name is
    // kept as an unloaded image and the shape goes on without a picture.
    const int32_t textureIndex = Qvc_Texture::loadFile(stream);
    if (textureIndex < -1 && textureIndex != kErrNotLoaded)
        return fail(textureIndex == kErrMemory ? kErrMemory : kErrRead);
    shape->texture = textureIndex >= 0 ? textureIndex : -1;
    if (shape->texture >= 0) {
        Qvc_Texture* record = textureTable().at(shape->texture);
        if (record->method == kMapPlanarLength || record->method == kMapBoxLength) {
            record->sizeU *= shape->unitFactor();
            record->sizeV *= shape->unitFactor();
        }
        int32_t mode = 0;
        if (stream.readInt32(mode) < 0)
            return fail(kErrRead);
        if (mode == kTextureStored) {
            const uint16_t n = counted ? storedMeshes : shape->meshCount;
            for (uint16_t i = 0; i < n; ++i) {
                Qvc_Mesh* mesh = i < shape->meshCount ? shape->meshes[i] : nullptr;
                bool ok;
                if (!mesh)
                    ok = skipCoords(stream, vertexCounts[i]);
                else if (counted)
                    ok = mesh->readTexCoordsN(stream, vertexCounts[i]) >= 0;
                else
                    ok = mesh->readTexCoords(stream) >= 0;
                if (!ok)
                    return fail(kErrRead);
            }
            if (!readBox(stream, shape->textureBoxMin, shape->textureBoxMax, true))
                return fail(kErrRead);
        } else if (mode == kTextureOverShape || mode == kTextureOverParts) {
            float values[16];
            for (float& value : values)
                if (stream.readFloat(value) < 0)
                    return fail(kErrRead);
            if (!readBox(stream, shape->textureBoxMin, shape->textureBoxMax, true))
                return fail(kErrRead);
            shape->textureMatrix = qvtable::newArray<float>(16).release();
            if (!shape->textureMatrix)
                return fail(kErrMemory);
            for (uint16_t i = 0; i < shape->meshCount; ++i)
                shape->meshes[i]->calcTexCoords(shape->texture, shape->textureBoxMin,
                                                shape->textureBoxMax, values);
            if (mode == kTextureOverParts) {
                std::copy(values, values + 16, shape->textureMatrix);
            } else {
                Matrix4 offset, product;
                offsetMatrix(shape->primitive->placement, offset);
                multiplyMatrix4(toMatrix(values), offset, product);
                std::memcpy(shape->textureMatrix, product.m, sizeof product.m);
            }
        } else {
            if (!readBox(stream, shape->textureBoxMin, shape->textureBoxMax, false))
                return fail(kErrRead);
            for (uint16_t i = 0; i < shape->meshCount; ++i)
                shape->meshes[i]->calcTexCoords(shape->texture, shape->textureBoxMin,
                                                shape->textureBoxMax);
        }
        shape->textureMode = mode;
    }

    if (!readLinks(stream, *shape))
        return fail(engineLastError() == kErrMemory ? kErrMemory : kErrRead);

    if (stream.version() > 8) {
        const uint16_t n = counted ? storedMeshes : shape->meshCount;
        for (uint16_t i = 0; i < n; ++i) {
            Qvc_Mesh* mesh = i < shape->meshCount ? shape->meshes[i] : nullptr;
            if (!loadMeshTexture(stream, mesh, counted ? vertexCounts[i] : -1))
                return fail(kErrRead);
        }
    }

    int32_t handles = -1;
    if (stream.readInt32(handles) < 0)
        return fail(kErrRead);
    if (handles >= 0)
        shape->handleControl = uint32_t(handles);
    stream.traceName("Qvc_Shape::loadFile2");
    stream.resync(1);
    return shape;
}
