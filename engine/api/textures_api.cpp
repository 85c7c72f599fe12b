// Family 2000: textures and images as the modeller reaches them. A texture crosses the interface
// as its index; a shape as (model, shape number), a mesh as (model, shape number, mesh number).
// A texture index outside the table or on an empty slot is bad (-2); a bad model gives -2, a
// shape or mesh number outside the model's shapes or the shape's meshes -3.
#include "api/adapter.h"
#include "base/apiguard.h"
#include "base/mathutil.h"
#include "geometry/mesh.h"
#include "model/drawinfo.h"
#include "model/engine.h"
#include "model/image.h"
#include "model/model.h"
#include "model/partstable.h"
#include "model/shape.h"
#include "model/texture.h"

#include <cmath>

namespace {

constexpr int32_t kErrTextureMode = -2001;
constexpr int32_t kErrMappingMethod = -2002;
constexpr int32_t kErrMappingAxis = -2003;
constexpr int32_t kErrMappingSize = -2004;
constexpr int32_t kErrMappingLength = -2006;

bool isTexture(int32_t texture) {
    return findTexture(texture) != nullptr;
}

Qvc_Mesh* meshOf(Qvc_Shape& shape, int32_t mesh) {
    if (mesh < 0 || mesh >= shape.meshCount || !shape.meshes)
        return nullptr;
    return shape.meshes[mesh];
}

// Mesh `mesh` of the shape, and the shape through `owner` when asked; null with code -2 for the
// model, -3 for the shape or the mesh.
Qvc_Mesh* addressMesh(int32_t model, int32_t shape, int32_t mesh, int32_t& code,
                      Qvc_Shape** owner = nullptr) {
    Qvc_Shape* record = findShape(model, shape, code);
    if (!record)
        return nullptr;
    if (owner)
        *owner = record;
    Qvc_Mesh* target = meshOf(*record, mesh);
    if (!target)
        code = kErrBadSubIndex;
    return target;
}

// The frame a shape's meshes are kept in between edits: the unit frame while it is selected.
int32_t restingFrame(const Qvc_Shape& shape) {
    return shape.selected ? kFrameUnit : kFramePlaced;
}

// Calls f(shape) for every shape of the parts' model and of every descendant's, each parts in
// pre-order. A model used by several parts of the subtree is met once for each.
template <class F> void forEachShapeBelow(int32_t parts, F&& f) {
    const Qvc_Parts* record = getParts(parts);
    if (!record)
        return;
    if (Qvc_Model* model = getModel(record->modelIndex))
        for (uint16_t s = 0; s < model->shapeCount; ++s)
            f(model->shapes[s]);
    for (uint16_t c = 0; c < record->childCount; ++c)
        forEachShapeBelow(record->children[c], f);
}

// Every model of the subtree once: the visit marks of all models cleared first.
template <class F> void forEachModelOnce(int32_t parts, F&& f) {
    const Qvc_Parts* record = getParts(parts);
    if (!record)
        return;
    Qvc_Model* model = getModel(record->modelIndex);
    if (model && model->visitMark == 0) {
        model->visitMark = 1;
        f(*model);
    }
    for (uint16_t c = 0; c < record->childCount; ++c)
        forEachModelOnce(record->children[c], f);
}

void clearVisitMarks() {
    ModelTable& table = modelTable();
    for (uint16_t m = 0; m < table.capacity(); ++m)
        if (Qvc_Model* model = table.at(m))
            model->visitMark = 0;
}

// The texture goes to the first shape of the parts' model, a copy to every further shape and a
// fresh copy down to each child. A texture that no shape takes is freed, so that a subtree
// without shapes leaves nothing behind. 0, or -16 when a copy cannot be made (the shapes done
// so far keep theirs).
int32_t givePartsTexture(int32_t parts, int32_t texture) {
    const Qvc_Parts* record = getParts(parts);
    bool taken = false;
    if (Qvc_Model* model = getModel(record->modelIndex)) {
        for (uint16_t s = 0; s < model->shapeCount; ++s) {
            const int32_t given = taken ? copyTexture(texture) : texture;
            if (given < 0)
                return kErrMemory;
            model->shapes[s].setTexture(given, 0);
            taken = true;
        }
    }
    for (uint16_t c = 0; c < record->childCount; ++c) {
        const int32_t copy = copyTexture(texture);
        if (copy < 0)
            return kErrMemory;
        if (const int32_t result = givePartsTexture(record->children[c], copy); result < 0)
            return result;
    }
    if (!taken)
        freeTexture(texture);
    return 0;
}

// Coordinates over the box of `top` for the parts under way with its matrix, then each child
// with the child's placement before the matrix.
void calcPartsTexture(int32_t top, int32_t parts, const Matrix4& matrix) {
    const Qvc_Parts* record = getParts(parts);
    if (!record)
        return;
    if (Qvc_Model* model = getModel(record->modelIndex))
        for (uint16_t s = 0; s < model->shapeCount; ++s)
            model->shapes[s].calcPartsTexture(top, &matrix.m[0][0]);
    for (uint16_t c = 0; c < record->childCount; ++c) {
        const Qvc_Parts* child = getParts(record->children[c]);
        if (!child)
            continue;
        Matrix4 own, combined;
        offsetMatrix(child->placement, own);
        multiplyMatrix4(matrix, own, combined);
        calcPartsTexture(top, record->children[c], combined);
    }
}

int32_t returnName(QvBasicString* out, const char* name) {
    if (!setBasicString(out, name))
        return kErrMemory;
    return 0;
}

} // namespace

extern "C" {

// ---- Texture records --------------------------------------------------------------------------

QV_API int32_t Qvi_CreateTexture(QvBasicString* fileName) try {
    const int32_t texture = createTexture(basicText(fileName));
    if (texture == kErrNotLoaded)
        return done(kErrNotLoaded); // the caller tells the user; no message of the engine
    if (texture < 0)
        return texture;
    return done(texture);
} QV_GUARD

QV_API int32_t Qvi_DeleteTexture(int32_t texture) try {
    if (!isTexture(texture))
        return setEngineError(kErrBadIndex);
    freeTexture(texture);
    // Whatever still names the record lets go of it: a texture made later in the slot belongs
    // to its own shape alone.
    forEveryShape([texture](Qvc_Shape& shape) {
        if (shape.texture == texture)
            shape.setTexture(-1, 0); // the record is gone already; the coordinates go with it
        if (shape.backupTextureIndex == texture)
            shape.backupTextureIndex = -1;
        for (uint16_t k = 0; k < shape.meshCount && shape.meshes; ++k) {
            Qvc_Mesh* mesh = shape.meshes[k];
            if (mesh && mesh->texture() == texture) {
                mesh->setTexture(-1);
                mesh->freeTexCoords();
            }
        }
    });
    return done();
} QV_GUARD

QV_API int32_t Qvi_SetTextureInfo(int32_t texture, int32_t method, int32_t axis, float sizeU,
                                  float sizeV, int32_t switches, int32_t reverse,
                                  float rotation) try {
    Qvc_Texture* record = getTexture(texture);
    if (!record)
        return setEngineError(kErrBadIndex);
    if (method < 0 || method > 7)
        return setEngineError(kErrMappingMethod);
    if (axis < 0 || axis > 3)
        return setEngineError(kErrMappingAxis);
    // A size that is not a finite number is as unusable as a negative one.
    const auto bad = [](float size) { return !std::isfinite(size) || size < 0.0f; };
    if (bad(sizeU) || bad(sizeV))
        return setEngineError(method == 4 ? kErrMappingLength : kErrMappingSize);
    record->method = method;
    record->axis = axis;
    record->sizeU = sizeU;
    record->sizeV = sizeV;
    record->setSwitches(switches);
    record->reverse = reverse;
    record->rotation = rotation;
    return done();
} QV_GUARD

QV_API int32_t Qvi_GetTextureInfo(int32_t texture, int32_t* method, int32_t* axis, float* sizeU,
                                  float* sizeV, int32_t* switches, int32_t* reverse,
                                  float* rotation) try {
    const Qvc_Texture* record = findTexture(texture);
    if (!record)
        return setEngineError(kErrBadIndex);
    if (method)
        *method = record->method;
    if (axis)
        *axis = record->axis;
    if (sizeU)
        *sizeU = record->sizeU;
    if (sizeV)
        *sizeV = record->sizeV;
    if (switches)
        *switches = record->switches();
    if (reverse)
        *reverse = record->reverse;
    if (rotation)
        *rotation = record->rotation;
    return done();
} QV_GUARD

QV_API int32_t Qvi_SetTextureMode(int32_t on) try {
    if (on != 0 && on != 1)
        return setEngineError(kErrTextureMode);
    drawInfo().textureMode = on;
    return done();
} QV_GUARD

QV_API int32_t Qvi_GetTextureMode(int32_t* on) try {
    if (on)
        *on = drawInfo().textureMode;
    return done();
} QV_GUARD

QV_API int32_t Qvi_GetTextureFilename(int32_t texture, QvBasicString* fileName) try {
    const Qvc_Texture* record = findTexture(texture);
    if (!record)
        return setEngineError(kErrBadIndex);
    const Qvc_Image* image = imageTable().at(record->image);
    if (const int32_t result = returnName(fileName, image ? image->fileName : ""); result < 0)
        return result;
    return done();
} QV_GUARD

QV_API int32_t Qvi_ChangeTextureImage(int32_t texture, QvBasicString* fileName) try {
    Qvc_Texture* record = getTexture(texture);
    if (!record)
        return setEngineError(kErrBadIndex);
    const char* name = basicText(fileName);
    Qvc_Image* image = imageTable().at(record->image);
    if (image && image->referenceCount == 1) {
        // The image is this texture's alone: it reads the new file in place (and keeps what it
        // had when the file cannot be read).
        const int32_t result = image->load(name);
        return result == kErrMemory ? result : done(result);
    }
    const int32_t other = findImage(name, 0);
    if (other == kErrMemory)
        return other;
    if (other >= 0)
        record->setImage(other);
    return done(other);
} QV_GUARD

QV_API int32_t Qvi_GetUnloadedImageTop(QvBasicString* fileName) try {
    const char* name = "";
    const int32_t texture = firstUnloadedImage(&name);
    if (const int32_t result = returnName(fileName, name); result < 0)
        return result;
    return done(texture);
} QV_GUARD

QV_API int32_t Qvi_GetUnloadedImageNext(QvBasicString* fileName) try {
    const char* name = "";
    const int32_t texture = nextUnloadedImage(&name);
    if (const int32_t result = returnName(fileName, name); result < 0)
        return result;
    return done(texture);
} QV_GUARD

// ---- Shapes -----------------------------------------------------------------------------------

QV_API int32_t Qvi_GetShapeTexture(int32_t model, int32_t shape) try {
    int32_t code = 0;
    const Qvc_Shape* record = findShape(model, shape, code);
    if (!record)
        return setEngineError(code);
    return done(record->texture);
} QV_GUARD

QV_API int32_t Qvi_SetShapeTexture(int32_t model, int32_t shape, int32_t texture) try {
    int32_t code = 0;
    Qvc_Shape* record = findShape(model, shape, code);
    if (!record)
        return setEngineError(code);
    if (!isTexture(texture))
        return setEngineError(kErrBadIndex);
    record->setTexture(texture, 0);
    record->changed = 1;
    return done();
} QV_GUARD

QV_API int32_t Qvi_CalcShapeTexture(int32_t model, int32_t shape) try {
    int32_t code = 0;
    Qvc_Shape* record = findShape(model, shape, code);
    if (!record)
        return setEngineError(code);
    if (record->texture != -1) {
        record->buildMesh(kBuildBoth, kFramePlaced, 0);
        record->calcTexture();
        // The shape being edited goes back to the unit frame, outlines with its meshes.
        if (record->selected)
            record->buildMesh(kBuildBoth, kFrameUnit, 0);
    }
    return done();
} QV_GUARD

QV_API int32_t Qvi_RemoveShapeTexture(int32_t model, int32_t shape) try {
    int32_t code = 0;
    Qvc_Shape* record = findShape(model, shape, code);
    if (!record)
        return setEngineError(code);
    if (record->texture != -1) {
        record->setTexture(-1, 0);
        record->buildMesh(kBuildMeshes, restingFrame(*record), 0);
    }
    return done();
} QV_GUARD

QV_API int32_t Qvi_BackupShapeTexture(int32_t model, int32_t shape) try {
    int32_t code = 0;
    Qvc_Shape* record = findShape(model, shape, code);
    if (!record)
        return setEngineError(code);
    record->backupTexture();
    return done();
} QV_GUARD

QV_API int32_t Qvi_RestoreShapeTexture(int32_t model, int32_t shape, int32_t flag) try {
    int32_t code = 0;
    Qvc_Shape* record = findShape(model, shape, code);
    if (!record)
        return setEngineError(code);
    record->restoreTexture(flag);
    return done();
} QV_GUARD

// ---- Parts ------------------------------------------------------------------------------------

QV_API int32_t Qvi_SetPartsTexture(int32_t parts, int32_t texture) try {
    if (!isPartsIndex(parts) || !isTexture(texture))
        return setEngineError(kErrBadIndex);
    if (const int32_t result = givePartsTexture(parts, texture); result < 0)
        return result;
    return done();
} QV_GUARD

QV_API int32_t Qvi_CalcPartsTexture(int32_t parts) try {
    const Qvc_Parts* record = getParts(parts);
    if (!record)
        return setEngineError(kErrBadIndex);
    Matrix4 matrix;
    offsetMatrix(record->placement, matrix);
    calcPartsTexture(parts, parts, matrix);
    return done();
} QV_GUARD

QV_API int32_t Qvi_RemovePartsTexture(int32_t parts) try {
    if (!isPartsIndex(parts))
        return setEngineError(kErrBadIndex);
    forEachShapeBelow(parts, [](Qvc_Shape& shape) { shape.setTexture(-1, 0); });
    return done();
} QV_GUARD

QV_API int32_t Qvi_ClearUnloadedTexture(int32_t parts) try {
    if (!isPartsIndex(parts))
        return setEngineError(kErrBadIndex);
    forEachShapeBelow(parts, [](Qvc_Shape& shape) {
        if (shape.texture != -1 && !isTexture(shape.texture))
            shape.setTexture(-1, 0); // the record is gone already; the coordinates go with it
        // A mesh left naming a deleted texture would take over whatever record is made in
        // that slot next.
        for (uint16_t k = 0; k < shape.meshCount && shape.meshes; ++k) {
            Qvc_Mesh* mesh = shape.meshes[k];
            if (mesh && mesh->texture() != -1 && !isTexture(mesh->texture())) {
                mesh->setTexture(-1);
                mesh->freeTexCoords();
            }
        }
    });
    return done();
} QV_GUARD

QV_API int32_t Qvi_BackupPartsTexture(int32_t parts) try {
    if (!isPartsIndex(parts))
        return setEngineError(kErrBadIndex);
    clearVisitMarks();
    forEachModelOnce(parts, [](Qvc_Model& model) {
        for (uint16_t s = 0; s < model.shapeCount; ++s)
            model.shapes[s].backupTexture();
    });
    return done();
} QV_GUARD

QV_API int32_t Qvi_RestorePartsTexture(int32_t parts, int32_t flag) try {
    if (!isPartsIndex(parts))
        return setEngineError(kErrBadIndex);
    clearVisitMarks();
    forEachModelOnce(parts, [flag](Qvc_Model& model) {
        for (uint16_t s = 0; s < model.shapeCount; ++s)
            model.shapes[s].restoreTexture(flag);
    });
    return done();
} QV_GUARD

// ---- Meshes of a shape ------------------------------------------------------------------------

QV_API int32_t Qvi_SetPrimitiveTexture(int32_t model, int32_t shape, int32_t mesh,
                                       int32_t texture) try {
    int32_t code = 0;
    Qvc_Mesh* target = addressMesh(model, shape, mesh, code);
    if (!target)
        return setEngineError(code);
    if (!isTexture(texture))
        return setEngineError(kErrBadIndex);
    target->setTexture(texture);
    return done();
} QV_GUARD

QV_API int32_t Qvi_GetPrimitiveTexture(int32_t model, int32_t shape, int32_t mesh) try {
    int32_t code = 0;
    const Qvc_Mesh* target = addressMesh(model, shape, mesh, code);
    if (!target)
        return setEngineError(code);
    return done(target->texture());
} QV_GUARD

QV_API int32_t Qvi_CalcPrimitiveTexture(int32_t model, int32_t shape, int32_t mesh) try {
    int32_t code = 0;
    Qvc_Shape* record = nullptr;
    if (!addressMesh(model, shape, mesh, code, &record))
        return setEngineError(code);
    record->buildMesh(kBuildBoth, kFramePlaced, 0);
    // The rebuild made new meshes: the one addressed is looked up again.
    if (Qvc_Mesh* target = meshOf(*record, mesh))
        target->recalcTexCoords();
    if (record->selected)
        record->buildMesh(kBuildBoth, kFrameUnit, 0);
    return done();
} QV_GUARD

QV_API int32_t Qvi_RemovePrimitiveTexture(int32_t model, int32_t shape, int32_t mesh) try {
    int32_t code = 0;
    Qvc_Shape* record = nullptr;
    Qvc_Mesh* target = addressMesh(model, shape, mesh, code, &record);
    if (!target)
        return setEngineError(code);
    if (target->texture() != -1) {
        target->setTexture(-1);
        record->buildMesh(kBuildMeshes, restingFrame(*record), 0);
    }
    return done();
} QV_GUARD

QV_API int32_t Qvi_BackupPrimitiveTexture(int32_t model, int32_t shape, int32_t mesh) try {
    int32_t code = 0;
    Qvc_Mesh* target = addressMesh(model, shape, mesh, code);
    if (!target)
        return setEngineError(code);
    target->backupTexture();
    return done();
} QV_GUARD

QV_API int32_t Qvi_RestorePrimitiveTexture(int32_t model, int32_t shape, int32_t mesh,
                                           int32_t flag) try {
    int32_t code = 0;
    Qvc_Mesh* target = addressMesh(model, shape, mesh, code);
    if (!target)
        return setEngineError(code);
    target->restoreTexture(flag);
    return done();
} QV_GUARD

} // extern "C"
