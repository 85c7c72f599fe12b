// The 1300 family: models and the shapes inside them, the shape clipboard, hiding a shape for a
// moment and the single shape backup for undo.
#include "api/adapter.h"
#include "base/apiguard.h"
#include "model/drawinfo.h"
#include "model/engine.h"
#include "model/model.h"
#include "model/modeldeletion.h"
#include "model/parts.h"
#include "model/partstable.h"

#include "geometry/shapefactory.h"

namespace {

// The models of the hidden shape and of the shape backup, kept across calls.
int32_t gHiddenModel = 0;
// Qvi_RestoreShape is handed no model and works on this one. Qvi_DeleteModel sets it to -1 when
// that model goes.
int32_t gBackupModel = 0;
// The model of the selected shape, so that selecting another shape fixes the right one.
int32_t gSelectedModel = -1;

// Ends the editing of shape n of the model; 0, -2 or -3 (reported).
int32_t fixShape(int32_t model, int32_t n) {
    int32_t error = 0;
    Qvc_Shape* shape = findShape(model, n, error);
    if (!shape)
        return setEngineError(error);
    shape->selected = 0;
    getModel(model)->setModified();
    // The whole selection is cleared, even when n is not the selected shape. Qvi_SelectShape
    // therefore has to call this before it records a new selection.
    drawInfo().selectedParts = -1;
    drawInfo().selectedShape = -1;
    gSelectedModel = -1;
    // Built last, when selected is 0 again, so that the mesh is made for a shape no longer being
    // edited.
    shape->buildMesh(kBuildBoth, kFramePlaced, 0);
    return 0;
}

} // namespace

extern "C" {

QV_API int32_t Qvi_CreateModel(void) try {
    const int32_t m = createModel();
    if (m < 0)
        return setEngineError(kErrTableFull);
    return done(m);
} QV_GUARD

QV_API int32_t Qvi_DeleteModel(int32_t model) try {
    if (!isModelIndex(model))
        return setEngineError(kErrBadIndex);
    // Each user in turn loses the model until none is left.
    for (int32_t guard = getModelUserCount(model); getModelUserCount(model) > 0 && guard >= 0;
         --guard) {
        // User 0 is taken each time, as the list shrinks with every removal. The guard allows one
        // round more than there were users, three for two users, so the loop ends even if the
        // count does not fall.
        const int32_t p = getModelUser(model, 0);
        // An entry whose parts no longer exists has no record to change but is still taken off the
        // user list.
        if (Qvc_Parts* parts = getParts(p)) {
            parts->modelIndex = -1;
            parts->setModified();
        }
        // A failure ends the deletion here: the slot is kept, and parts already detached stay
        // without a model.
        if (removeModelUser(model, p) < 0)
            return engineLastError();
    }
    if (gSelectedModel == model)
        gSelectedModel = -1;
    // A shape kept from this model comes back nowhere rather than into the next model made in
    // its slot.
    if (gHiddenModel == model)
        gHiddenModel = -1;
    if (gBackupModel == model)
        gBackupModel = -1;
    // Released last, because the loop above still reads the user list of this model.
    releaseModelSlot(model);
    return done(model);
} QV_GUARD

QV_API int32_t Qvi_GetParentPartsNum(int32_t model) try {
    if (!isModelIndex(model))
        return setEngineError(kErrBadIndex);
    return done(getModelUserCount(model));
} QV_GUARD

QV_API int32_t Qvi_GetModelParentPartsIndex(int32_t model, int32_t k) try {
    if (!isModelIndex(model))
        return setEngineError(kErrBadIndex);
    // Users are numbered from 0: a model with two users answers for 0 and 1 only.
    if (k < 0 || k >= getModelUserCount(model))
        return setEngineError(kErrBadSubIndex);
    return done(getModelUser(model, k));
} QV_GUARD

QV_API int32_t Qvi_GetModelAttributeIndex(int32_t model) try {
    const Qvc_Model* record = getModel(model);
    if (!record)
        return setEngineError(kErrBadIndex);
    // A model without an attribute is an error here, so a caller never receives a negative
    // attribute index as an answer.
    if (record->attributeIndex < 0)
        return setEngineError(kErrNone);
    return done(record->attributeIndex);
} QV_GUARD

QV_API int32_t Qvi_GetShapeNum(int32_t model) try {
    const Qvc_Model* record = getModel(model);
    if (!record)
        return setEngineError(kErrBadIndex);
    return done(record->shapeCount);
} QV_GUARD

QV_API int32_t Qvi_CreateShape(int32_t model, int32_t type) try {
    Qvc_Model* record = getModel(model);
    if (!record)
        return setEngineError(kErrBadIndex);
    if (type < 0 || type >= kShapeTypeCount)
        return setEngineError(kErrShapeType);
    const int32_t n = record->createShape(type);
    if (n >= 0) {
        // Marked only once the shape exists; a refused type leaves the model unmarked.
        record->setModified();
        return done(n);
    }
    // A primitive this engine does not carry is refused like a type outside the codes; when
    // memory ran out the model has shown its message and the result is -1 with no error.
    if (engineLastError() == kErrMemory)
        return done(-1);
    return setEngineError(kErrShapeType);
} QV_GUARD

QV_API int32_t Qvi_SelectShape(int32_t model, int32_t n) try {
    Qvc_Model* record = getModel(model);
    if (!record)
        return setEngineError(kErrBadIndex);
    // -1 is allowed and selects nothing: the shape selected before is fixed and the selection ends
    // empty.
    if (n < -1 || n >= record->shapeCount)
        return setEngineError(kErrBadSubIndex);
    const int32_t selected = drawInfo().selectedShape;
    if (selected >= 0) {
        // The old shape is looked up in the model it was selected in, not in the one handed over.
        // With shape 2 of model 5 selected, selecting shape 0 of model 7 fixes shape 2 of model 5.
        // The model handed over is used only when the remembered one is gone or has no shape of
        // that number.
        const int32_t owner = getModel(gSelectedModel) && getModel(gSelectedModel)->shape(selected)
                                  ? gSelectedModel
                                  : model;
        // The result is not looked at: a shape that can no longer be fixed does not stop the new
        // selection.
        fixShape(owner, selected);
    }
    // fixShape clears the same fields, but it does not run when nothing was selected and returns
    // early when it finds no shape, so they are set here too.
    if (n == -1) {
        drawInfo().selectedParts = -1;
        drawInfo().selectedShape = -1;
        gSelectedModel = -1;
        return done(0);
    }
    drawInfo().selectedShape = n;
    // A shape and a parts are not selected together; Qvi_SelectParts clears the selected shape in
    // the same way.
    drawInfo().selectedParts = -1;
    gSelectedModel = model;
    Qvc_Shape* shape = record->shape(n);
    shape->select();
    shape->setHandles();
    return done(0);
} QV_GUARD

QV_API int32_t Qvi_FixShape(int32_t model, int32_t n) try {
    // fixShape has reported its own error, so the code goes back unchanged.
    const int32_t result = fixShape(model, n);
    return result < 0 ? result : done(0);
} QV_GUARD

QV_API int32_t Qvi_DeleteShape(int32_t model, int32_t n) try {
    int32_t error = 0;
    if (!findShape(model, n, error))
        return setEngineError(error);
    Qvc_Model* record = getModel(model);
    const int32_t count = record->deleteShape(n);
    if (count < 0)
        return -1;
    record->setModified();
    // The selection never names a shape that is gone.
    if (gSelectedModel == model && drawInfo().selectedShape >= 0) {
        // Shapes behind n move down by one, and the selection follows. With shape 4 selected,
        // deleting 2 makes it 3, deleting 4 clears it, and deleting 6 leaves it at 4.
        if (drawInfo().selectedShape == n) {
            drawInfo().selectedShape = -1;
            gSelectedModel = -1;
        } else if (drawInfo().selectedShape > n) {
            --drawInfo().selectedShape;
        }
    }
    return done(count);
} QV_GUARD

QV_API int32_t Qvi_CutShapeToBuffer(int32_t model, int32_t n) try {
    int32_t error = 0;
    if (!findShape(model, n, error))
        return setEngineError(error);
    // Noted before the cut and applied after it, so a cut that fails returns without this routine
    // touching the selection.
    const bool selected = gSelectedModel == model && drawInfo().selectedShape >= 0;
    const int32_t selectedNumber = drawInfo().selectedShape;
    if (getModel(model)->cutShapeToBuffer(n) < 0)
        return -1;
    if (selected && selectedNumber == n) {
        drawInfo().selectedShape = -1;
        gSelectedModel = -1;
    } else if (selected && selectedNumber > n) {
        --drawInfo().selectedShape;
    }
    return done(0);
} QV_GUARD

QV_API int32_t Qvi_CopyShapeToBuffer(int32_t model, int32_t n) try {
    int32_t error = 0;
    if (!findShape(model, n, error))
        return setEngineError(error);
    if (getModel(model)->copyShapeToBuffer(n) < 0)
        return -1;
    return done(0);
} QV_GUARD

QV_API int32_t Qvi_PasteShapeFromBuffer(int32_t model) try {
    Qvc_Model* record = getModel(model);
    if (!record)
        return setEngineError(kErrBadIndex);
    // Tested first, so that an empty buffer gets its own code and a negative number from
    // pasteShape can only mean that the paste itself failed.
    if (!hasBufferedShape())
        return setEngineError(kErrNone);
    const int32_t n = record->pasteShape();
    if (n < 0)
        return -1;
    record->setModified(); // the box takes the shape in
    return done(n);
} QV_GUARD

QV_API int32_t Qvi_CheckShapeBuffer(void) try { return done(hasBufferedShape()); } QV_GUARD

QV_API int32_t Qvi_GetModelName(int32_t model, QvBasicString* name) try {
    const Qvc_Model* record = getModel(model);
    if (!record)
        return setEngineError(kErrBadIndex);
    if (!setBasicString(name, record->name))
        return engineLastError();
    return done(0);
} QV_GUARD

QV_API int32_t Qvi_SetModelName(int32_t model, QvBasicString* name) try {
    Qvc_Model* record = getModel(model);
    if (!record)
        return setEngineError(kErrBadIndex);
    // Both the pointer and the string behind it may be null; either way setName receives null.
    record->setName(name && *name ? *name : nullptr);
    return done(0);
} QV_GUARD

QV_API int32_t Qvi_CheckAction(int32_t model) try {
    const Qvc_Model* record = getModel(model);
    if (!record)
        return setEngineError(kErrBadIndex);
    // The answer is turned round: 0 when the model has an action, 1 when it has none.
    return done(record->hasAction() ? 0 : 1);
} QV_GUARD

QV_API int32_t Qvi_CreateNewAction(int32_t model) try {
    Qvc_Model* record = getModel(model);
    if (!record)
        return setEngineError(kErrBadIndex);
    const int32_t result = record->newAction();
    // Negative codes of newAction pass through; every other result is answered as 0.
    return result < 0 ? result : done(0);
} QV_GUARD

QV_API int32_t Qvi_DeleteAction(int32_t model) try {
    Qvc_Model* record = getModel(model);
    if (!record)
        return setEngineError(kErrBadIndex);
    record->deleteAction();
    return done(0);
} QV_GUARD

QV_API int32_t Qvi_HideShape(int32_t model, int32_t n) try {
    Qvc_Model* record = getModel(model);
    if (!record)
        return setEngineError(kErrBadIndex);
    // Kept for Qvi_ShowShape, which is handed no model.
    gHiddenModel = model;
    if (!record->shape(n))
        return setEngineError(kErrBadSubIndex);
    if (record->hideShape(n) < 0)
        return -1;
    return done(0);
} QV_GUARD

QV_API int32_t Qvi_ShowShape(int32_t a) try {
    Qvc_Model* record = getModel(gHiddenModel);
    if (!record)
        return setEngineError(kErrBadIndex);
    // Only a value of 1 needs a hidden shape. With other values showShape decides alone, and its
    // result goes back even when negative.
    if (a == 1 && !hiddenShape())
        return setEngineError(kErrNone);
    const int32_t last = record->showShape(a);
    if (a == 1 && last < 0)
        return -1;
    // Only putting the shape back changes the model, so other values do not mark it.
    if (a == 1)
        record->setModified();
    return done(last);
} QV_GUARD

QV_API int32_t Qvi_BackupShape(int32_t model, int32_t n) try {
    Qvc_Model* record = getModel(model);
    if (!record)
        return setEngineError(kErrBadIndex);
    gBackupModel = model;
    if (!record->shape(n))
        return setEngineError(kErrBadSubIndex);
    if (record->backupShape(n) < 0)
        return -1;
    return done(0);
} QV_GUARD

QV_API int32_t Qvi_RestoreShape(int32_t a) try {
    Qvc_Model* record = getModel(gBackupModel);
    if (!record)
        return setEngineError(kErrBadIndex);
    // As in Qvi_ShowShape, only a value of 1 needs a stored copy.
    if (a == 1 && !backupShapeCopy())
        return setEngineError(kErrNone);
    const int32_t result = record->restoreShape(a);
    // This code keeps its meaning for the caller; every other negative result becomes a plain -1.
    if (result == kErrBadSubIndex)
        return setEngineError(kErrBadSubIndex);
    if (result < 0)
        return -1;
    if (a == 1)
        record->setModified();
    return done(result);
} QV_GUARD

} // extern "C"

// ---- Deletion for the parts code --------------------------------------------------------------

namespace {

// Run at static initialisation: the comma expression hands Qvi_DeleteModel to setModelDeletion and
// then yields true. The constant exists for this side effect alone, and removing it would leave
// this routine unregistered. The parts code can thus delete models through a pointer.
const bool kModelDeletionInstalled = (setModelDeletion(&Qvi_DeleteModel), true);

} // namespace
