/*
 * Holds the scene's models and their shapes, and edits, picks, draws, saves and loads them. Models
 * live in one static table and parts refer to them by index; the table's user columns record which
 * parts do, so a changed model can mark those parts as changed. Shape edits go by shape number,
 * and three global stores each keep one shape copy outside the table. Saving and loading share an
 * index map and a counter, which let a model used by several parts have one full record and later
 * bare references. Both must be prepared before a save or load begins.
 */
#include "model.h"

#include "action.h"
#include "anchor.h"
#include "attribute.h"
#include "base/blockstream.h"
#include "base/filestream.h"
#include "engine.h"
#include "parts.h"
#include "partstable.h"
#include "text/cp932.h"

#include "base/vrmlstream.h"
#include "geometry/handles.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

namespace {

// Compared by saveModel with a model's file index: an index at or below the counter counts as
// already written. A save therefore has to start from -1; at 0 the model with file index 0 would
// be written as a bare reference with no record behind it.
int32_t gModelsWritten = 0;

// The three single-shape stores.
Qvc_Shape* gBuffer = nullptr;
// Set by hideShape once the shape has left its model; showShape appends a copy of it and keeps the
// store.
Qvc_Shape* gHidden = nullptr;
Qvc_Shape* gBackup = nullptr;
// Shape number that gBackup was copied from, -1 without a backup. It changes together with
// gBackup, because restoreShape uses it to find its target.
int32_t gBackupNumber = -1;

// The store owns its shape, so the shape handed in must be a fresh copy or null. Passing the one
// already stored would delete it and keep the dead pointer.
void replaceStore(Qvc_Shape*& store, Qvc_Shape* shape) {
    delete store;
    store = shape;
}

// Replaces the store by a copy of the shape: 0, kErrBadSubIndex without a shape, or -1 when the
// copy cannot be made (the store kept).
int32_t storeCopyOf(Qvc_Shape*& store, const Qvc_Shape* source) {
    if (!source)
        return kErrBadSubIndex;
    Qvc_Shape* copy = source->clone();
    if (!copy)
        return -1;
    replaceStore(store, copy);
    return 0;
}

// A new shape after the model's shapes, filled by fill(shape) (negative when it cannot be); its
// index, or -1 with the slot left empty when the array cannot grow or the shape be filled.
template <class Fill> int32_t appendShape(Qvc_Model& model, Fill fill) {
    // growShapes gives the first slot behind the counted shapes but does not count it. The shape
    // becomes part of the model at the increment below, after fill has succeeded.
    const int32_t n = model.growShapes();
    if (n < 0)
        return -1;
    if (fill(model.shapes[n]) < 0) {
        // The slot stays in the array and is handed out by the next growShapes, so nothing half
        // filled may remain in it.
        model.shapes[n].clear();
        return -1;
    }
    ++model.shapeCount;
    return n;
}

// Keeps the first negative result of a series of writes.
void keepFirst(int32_t& first, int32_t result) {
    // Writing goes on after a failure, so later results must not replace the code that came first:
    // results 0, -3, -5 leave -3.
    if (first == 0 && result < 0)
        first = result;
}

// The record an owner writes in place of an item it does not have: the int32 -1, in a level-9
// block of its own in the framed form.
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

// The index must belong to an existing attribute, since the pointer is used unchecked; saveModel
// tests this first and writes a missing item otherwise.
int32_t saveAttributeRecord(int32_t index, Qvc_FileStream& stream, bool framed) {
    Qvc_Attribute* attribute = getAttribute(index);
    return framed ? attribute->saveFile(stream) : attribute->saveFilePlain(stream);
}

// Writes the length without a terminator: "abc" becomes the int32 3 and three bytes. A null text
// and an empty one both become a lone 0, so a reader cannot tell them apart.
int32_t writeCountedText(Qvc_FileStream& stream, const char* text) {
    const int32_t length = text ? int32_t(std::strlen(text)) : 0;
    int32_t first = 0;
    keepFirst(first, stream.writeInt32(length));
    if (length > 0)
        keepFirst(first, stream.write(text, 1, length));
    return first;
}

} // namespace

// ---- Record ---------------------------------------------------------------------------------

Qvc_Model::Qvc_Model() {
    name[0] = '\0';
    // reset frees whatever the pointers hold, so they must already be null when the constructor
    // body runs.
    reset(-1);
}

// The attribute is not given up here, because it lives in a table of its own. releaseModelSlot
// calls reset for that before it erases the model.
Qvc_Model::~Qvc_Model() {
    delete[] comment;
    freeShapes();
    deleteAction();
    deleteAnchor();
    deleteInline();
}

// The new index is set before clearAttribute runs, which compares it with the attribute's owner.
// To release a model, pass the index it already has; with -1 the attribute is cleared whoever owns
// it.
void Qvc_Model::reset(int32_t index) {
    name[0] = '\0';
    ownIndex = index;
    delete[] comment;
    comment = nullptr;
    clearAttribute();
    deleteAction();
    deleteAnchor();
    deleteInline();
    freeShapes();
    profileFlags = 0;
}

// An attribute that names this model as its owner gives up its text and its owner, so that no
// later model in this slot is taken for its owner.
void Qvc_Model::clearAttribute() {
    if (Qvc_Attribute* attribute = getAttribute(attributeIndex)) {
        // An attribute owned by another model keeps its text and owner, and this model merely
        // drops its reference. A model without an index (below 0) cannot be compared, so it clears
        // the attribute regardless.
        if (getAttributeOwner(attributeIndex) == ownIndex || ownIndex < 0) {
            attribute->clearText();
            setAttributeOwner(attributeIndex, -1);
        }
    }
    attributeIndex = -1;
}

// A null text gives the default name with the model's number in it, so ownIndex has to be set
// before the call, as createModel does. The format is static, so its conversion runs once.
void Qvc_Model::setName(const char* text) {
    if (text) {
        copyText(name, text, 31);
        return;
    }
    static const std::string format = qvtext::sj("インスタンスグループ %d");
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format.c_str(), ownIndex);
    copyText(name, buffer, 31);
}

// The new action is built before the old one is deleted, so a failure leaves the model with the
// action it had. An action that comes up with no keys counts as out of memory.
int32_t Qvc_Model::newAction() {
    Qvc_Action* fresh = new (std::nothrow) Qvc_Action;
    if (!fresh || fresh->keyCount() == 0) {
        delete fresh;
        return setEngineError(kErrMemory);
    }
    delete action;
    action = fresh;
    return 0;
}

void Qvc_Model::deleteAction() {
    delete action;
    action = nullptr;
}

void Qvc_Model::deleteAnchor() {
    delete anchor;
    anchor = nullptr;
}

void Qvc_Model::deleteInline() {
    delete inlineLink;
    inlineLink = nullptr;
}

// Gives the result of offsetByTime. The displacement's matrix is brought up to date only for a
// result other than 0; without an action the displacement is left untouched and the result is 0.
int32_t Qvc_Model::actionDisplacement(double start, int32_t state, Qvc_Offset& displacement) {
    if (!action)
        return 0;
    const int32_t next = action->offsetByTime(start, state, displacement);
    if (next != 0)
        displacement.applyToMatrix();
    return next;
}

Qvc_Anchor* Qvc_Model::newAnchor() {
    return qvtable::replaceByNew(anchor);
}

Qvc_Inline* Qvc_Model::newInline() {
    return qvtable::replaceByNew(inlineLink);
}

// Copies contents but not identity: ownIndex and the user list stay. The steps run in order and
// are not rolled back, so a failure leaves the parts copied so far in place. Copying onto itself
// has to stop early, since freeShapes below would destroy the source.
int32_t Qvc_Model::copyFrom(const Qvc_Model& source) {
    if (&source == this)
        return 0;
    copyText(name, source.name, sizeof name);
    if (source.comment) {
        char* copy = duplicateText(source.comment);
        if (!copy)
            return setEngineError(kErrMemory);
        delete[] comment;
        comment = copy;
    }
    if (const Qvc_Attribute* attribute = getAttribute(source.attributeIndex)) {
        // The copy gets an attribute of its own instead of sharing the source's. The old attribute
        // is given up after the new one has been filled, and the owner is set so that
        // clearAttribute later recognises it as this model's.
        const int32_t n = createAttribute();
        if (Qvc_Attribute* copy = getAttribute(n)) {
            copy->copyFrom(*attribute);
            clearAttribute();
            setAttributeOwner(n, ownIndex);
            attributeIndex = n;
        }
    }
    // The action, anchor and inline are copied when the source has them; a copy that cannot be
    // made stops the copy there.
    if (!qvtable::takeCopyOf(action, source.action) ||
        !qvtable::takeCopyOf(anchor, source.anchor) ||
        !qvtable::takeCopyOf(inlineLink, source.inlineLink))
        return kErrMemory;

    freeShapes();
    if (source.shapeCount > 0) {
        Qvc_Shape* array = qvtable::newArray<Qvc_Shape>(source.shapeCount).release();
        if (!array)
            return setEngineError(kErrMemory);
        // The model takes the array before the shapes are copied, so that after a failed copy
        // freeShapes still finds and frees it.
        shapes = array;
        shapeCount = source.shapeCount;
        shapeCapacity_ = source.shapeCount;
        for (uint16_t i = 0; i < shapeCount; ++i)
            if (shapes[i].copyFrom(source.shapes[i]) < 0)
                return kErrMemory;
    }
    // The shapes are equal to the source's, so its box holds here too; a stale box stays stale and
    // is computed on the next getBoundary.
    boxStale = source.boxStale;
    boxMin = source.boxMin;
    boxMax = source.boxMax;
    return 0;
}

// ---- Shape array ------------------------------------------------------------------------------

void Qvc_Model::freeShapes() {
    delete[] shapes;
    shapes = nullptr;
    shapeCount = 0;
    shapeCapacity_ = 0;
}

// Moves the shapes into a new array of the given size, leaving out shape `skip` (-1 leaves out
// none). The allocation comes first, so a failure keeps the old array whole. shapeCount is not
// changed; the caller adjusts it. At least one slot is allocated even for 0.
bool Qvc_Model::rearrangeShapes(uint32_t slots, int32_t skip) {
    Qvc_Shape* array = qvtable::newArray<Qvc_Shape>(std::max<uint32_t>(slots, 1)).release();
    if (!array) {
        setEngineError(kErrMemory);
        return false;
    }
    uint32_t to = 0;
    for (int32_t from = 0; from < shapeCount && to < slots; ++from)
        if (from != skip)
            array[to++].moveFrom(shapes[from]);
    delete[] shapes;
    shapes = array;
    shapeCapacity_ = std::max<uint32_t>(slots, 1);
    return true;
}

// Makes room for one more shape and returns the number it will have, without raising shapeCount. A
// full array grows by half, to at least 4 slots: 0 becomes 4, 4 becomes 6, 6 becomes 9. Growth may
// replace the array, so pointers to shapes taken before the call no longer hold. The limit of
// 65535 keeps the 16-bit count from wrapping.
int32_t Qvc_Model::growShapes() {
    if (shapeCount == UINT16_MAX) {
        setEngineError(kErrMemory);
        return -1;
    }
    if (shapeCount < shapeCapacity_)
        return shapeCount;
    const uint32_t slots =
        std::min<uint32_t>(std::max<uint32_t>(shapeCount + shapeCount / 2, 4), UINT16_MAX);
    if (!rearrangeShapes(slots, -1))
        return -1;
    return shapeCount;
}

int32_t Qvc_Model::createShape(int32_t type) {
    setModified();
    return appendShape(*this, [type](Qvc_Shape& fresh) { return fresh.createPrimitive(type); });
}

// Returns the number of shapes left, or -1 with the shapes kept when no memory is available. A
// number out of range changes nothing and returns the current count. Later shapes move down:
// deleting shape 2 of 5 puts shapes 3 and 4 at 2 and 3, so kept shape numbers must be adjusted.
int32_t Qvc_Model::deleteShape(int32_t n) {
    if (n < 0 || n >= shapeCount)
        return shapeCount;
    setModified();
    if (shapeCount == 1) {
        freeShapes();
        return 0;
    }
    if (!rearrangeShapes(shapeCount - 1u, n))
        return -1;
    return --shapeCount;
}

int32_t Qvc_Model::copyShapeToBuffer(int32_t n) {
    return storeCopyOf(gBuffer, shape(n));
}

// The copy is made before the deletion, so a shape that cannot be copied is not lost. If the
// deletion then fails, the shape is in both the model and the buffer.
int32_t Qvc_Model::cutShapeToBuffer(int32_t n) {
    const int32_t copied = copyShapeToBuffer(n);
    if (copied < 0)
        return copied;
    return deleteShape(n);
}

// The buffer keeps its shape, so it can be pasted again, also into another model.
int32_t Qvc_Model::pasteShape() {
    if (!gBuffer)
        return -1;
    return appendShape(*this, [](Qvc_Shape& fresh) { return fresh.copyFrom(*gBuffer); });
}

int32_t Qvc_Model::hideShape(int32_t n) {
    const Qvc_Shape* source = shape(n);
    if (!source)
        return kErrBadSubIndex;
    // Cloned before deleteShape, which replaces the array that `source` points into. The store
    // takes the clone after the deletion has succeeded, so a failure leaves the previously hidden
    // shape in place.
    Qvc_Shape* copy = source->clone();
    if (!copy)
        return -1;
    const int32_t count = deleteShape(n);
    if (count < 0) {
        delete copy;
        return -1;
    }
    replaceStore(gHidden, copy);
    return count;
}

// With 1, appends a copy of the hidden shape and returns its number. It goes to the end of the
// array and not back to the place it was hidden from. Other values empty the store.
int32_t Qvc_Model::showShape(int32_t a) {
    if (a != 1) {
        replaceStore(gHidden, nullptr);
        return shapeCount - 1;
    }
    if (!gHidden)
        return -1;
    if (appendShape(*this, [](Qvc_Shape& fresh) { return fresh.copyFrom(*gHidden); }) < 0)
        return -1;
    return shapeCount - 1;
}

int32_t Qvc_Model::backupShape(int32_t n) {
    // A result other than 0 is a failure, and then both the old backup and its number stay.
    if (const int32_t result = storeCopyOf(gBackup, shape(n)))
        return result;
    gBackupNumber = n;
    return 0;
}

// With 1, puts the backup over the shape it was taken from and drops it; other values drop it
// unused. Only the shape number is remembered, so the call must go to the same model with no
// earlier shape deleted in between. On failure the backup stays for another try.
int32_t Qvc_Model::restoreShape(int32_t a) {
    if (a != 1) {
        replaceStore(gBackup, nullptr);
        gBackupNumber = -1;
        return shapeCount;
    }
    if (!gBackup)
        return -1;
    Qvc_Shape* target = shape(gBackupNumber);
    if (!target)
        return kErrBadSubIndex;
    if (target->copyFrom(*gBackup) < 0)
        return -1;
    replaceStore(gBackup, nullptr);
    gBackupNumber = -1;
    return shapeCount;
}

// ---- Box --------------------------------------------------------------------------------------

void Qvc_Model::setModified() {
    // Marks the box for recomputation on the next getBoundary, then passes the change on to every
    // existing parts that uses this model.
    boxStale = 1;
    const int32_t users = getModelUserCount(ownIndex);
    for (int32_t k = 0; k < users; ++k)
        if (Qvc_Parts* parts = getParts(getModelUser(ownIndex, k)))
            parts->setModified();
}

Vector3 Qvc_Model::getBoundary(int32_t corner, int32_t mode) {
    if (boxStale)
        computeBoundary(mode);
    return corner == 0 ? boxMin : boxMax;
}

// Merges the shapes' boxes component by component: (0,0,0)-(1,1,1) and (-2,0,0)-(0,3,1) give
// (-2,0,0)-(1,3,1). The first shape supplies the starting values, so no artificial extremes are
// needed. Without shapes it returns 0 and leaves the box and its stale mark alone.
int32_t Qvc_Model::computeBoundary(int32_t mode) {
    if (shapeCount == 0)
        return 0;
    Vector3 lo = shapes[0].getBoundary(0, mode);
    Vector3 hi = shapes[0].getBoundary(1, mode);
    for (uint16_t i = 1; i < shapeCount; ++i) {
        const Vector3 a = shapes[i].getBoundary(0, mode);
        const Vector3 b = shapes[i].getBoundary(1, mode);
        lo = {std::min(lo.x, a.x), std::min(lo.y, a.y), std::min(lo.z, a.z)};
        hi = {std::max(hi.x, b.x), std::max(hi.y, b.y), std::max(hi.z, b.z)};
    }
    boxMin = lo;
    boxMax = hi;
    boxStale = 0;
    return shapeCount;
}

// Flags are 1 for an attribute with text, 2 for an attribute, 4 action, 8 inline, 0x10 anchor,
// joined with the link flags of the shapes. An attribute with text plus an anchor gives 2 + 1 +
// 0x10 = 0x13. Unless recompute is 1, the value of the last computation is returned.
int32_t Qvc_Model::checkProfile(int32_t recompute) {
    if (recompute != 1)
        return profileFlags;
    int32_t flags = 0;
    if (const Qvc_Attribute* attribute = getAttribute(attributeIndex)) {
        flags |= 2;
        if (attribute->text[0] != '\0')
            flags |= 1;
    }
    if (action)
        flags |= 4;
    if (inlineLink)
        flags |= 8;
    if (anchor)
        flags |= 0x10;
    for (uint16_t i = 0; i < shapeCount; ++i)
        flags |= shapes[i].getLinkFlags();
    profileFlags = flags;
    return flags;
}

// ---- Picking and drawing ----------------------------------------------------------------------

int32_t Qvc_Model::pickShape(const Vector3& origin, const Vector3& direction, int32_t kinds,
                             int32_t parts, int32_t model, ShapeHit& hit, int32_t excluded) {
    constexpr int32_t kLinkKinds = 0x8 | 0x10;
    // True when kinds asks for nothing but links: 0x8, 0x10 or 0x18. Shapes without a requested
    // link are then skipped before the ray test; kinds 0 or 0x9 tests every shape that is not
    // excluded.
    const bool linksOnly = kinds != 0 && (kinds & ~kLinkKinds) == 0;
    bool found = false;
    for (int32_t i = 0; i < shapeCount; ++i) {
        if (i == excluded)
            continue;
        if (linksOnly && (shapes[i].getLinkFlags() & kinds) == 0)
            continue;
        MeshHit meshHit;
        float distance = 0.0f;
        if (!shapes[i].hitTest(origin, direction, parts, model, i, meshHit, distance))
            continue;
        // Keeps the nearest hit; at equal distance the lower shape number wins. `hit` is written
        // here alone, so it is unchanged when the result is 0.
        if (!found || distance < hit.distance) {
            hit.shape = i;
            hit.mesh = meshHit.mesh;
            hit.face = meshHit.face;
            hit.corner = meshHit.corner;
            hit.distance = distance;
            found = true;
        }
    }
    return found ? 1 : 0;
}

void Qvc_Model::draw(int32_t defaultMaterial) {
    for (uint16_t i = 0; i < shapeCount; ++i)
        shapes[i].draw(defaultMaterial);
}

void Qvc_Model::drawShapeHandles() const {
    drawHandles();
}

// ---- Output -----------------------------------------------------------------------------------

void Qvc_Model::collectLines(Qvc_SegmentList& list, const float* matrix) const {
    for (uint16_t i = 0; i < shapeCount; ++i)
        shapes[i].collectSegments(list, matrix);
}

void Qvc_Model::raytraceFileOut(Qvc_RenderTextStream& stream, const float* worldMatrix,
                                int32_t hiddenStyle) {
    for (uint16_t i = 0; i < shapeCount; ++i)
        shapes[i].raytraceFileOut(stream, worldMatrix, hiddenStyle);
}

void Qvc_Model::binaryFileOut(Qvc_RenderBinaryStream& stream, const float* worldMatrix,
                              int32_t hiddenStyle) {
    for (uint16_t i = 0; i < shapeCount; ++i)
        shapes[i].binaryFileOut(stream, worldMatrix, hiddenStyle);
}

void Qvc_Model::prepareFileOut() {
    for (uint16_t i = 0; i < shapeCount; ++i)
        shapes[i].collectTextures();
}

void Qvc_Model::xFileOut(Qvc_XFileStream& stream, const float* worldMatrix) {
    for (uint16_t i = 0; i < shapeCount; ++i)
        shapes[i].xFileOut(stream, worldMatrix);
}

// The first call for a stream writes the whole model under a DEF name, and later calls write a USE
// of it. The index map entry holds the number of the stream that last defined the model, so a
// stream with a different number gets its own definition.
void Qvc_Model::vrmlFileOut(Qvc_VrmlStream& stream, int32_t vrmlOptions) {
    char line[64];
    if (getModelIndexMap(ownIndex) != stream.number()) {
        std::snprintf(line, sizeof line, "DEF MODEL_%d Transform { children [\n", int(ownIndex));
        stream.writeLine(line);
        stream.raiseDepth();
        for (uint16_t i = 0; i < shapeCount; ++i)
            shapes[i].vrmlFileOut(stream, vrmlOptions);
        stream.lowerDepth();
        stream.writeLine("] }\n");
        modelTable().setIndexMap(ownIndex, stream.number());
        return;
    }
    std::snprintf(line, sizeof line, "USE MODEL_%d\n", int(ownIndex));
    stream.writeLine(line);
}

void Qvc_Model::vrmlActionFileOut(Qvc_VrmlStream& stream, int32_t parts) {
    if (action)
        action->vrmlRouteFileOut(stream, parts);
}

// ---- Scene file -------------------------------------------------------------------------------

namespace {

// The model's file index. A model the save driver left unnumbered takes the next index above
// every one given so far, so that its record can always be read back.
int32_t fileIndexFor(int32_t model) {
    const ModelTable& table = modelTable();
    if (!table.inRange(model))
        return -1;
    if (table.indexMap(model) >= 0)
        return table.indexMap(model);
    // Starts above the counter, because indices up to it count as written, then rises above each
    // entry in the map. With the counter at 2 and a highest entry of 4, the new index is 5.
    int32_t next = std::max(modelsWrittenCounter(), -1) + 1;
    for (uint16_t m = 0; m < table.capacity(); ++m)
        next = std::max(next, table.indexMap(m) + 1);
    setModelIndexMap(model, next);
    return next;
}

// Writes the model once per save. The first call writes the full record and raises the counter; a
// later call finds the file index at or below it and writes just the index. From a counter of -1,
// index 0 is written in full and the counter becomes 0. This works while models are first written
// in the order 0, 1, 2 and so on. The field order must match Qvc_Model::loadFile.
int32_t saveModel(Qvc_Model& model, Qvc_FileStream& stream, bool framed) {
    int32_t first = 0;
    if (framed) {
        keepFirst(first, stream.beginBlock(9));
        stream.traceName("Qvc_Model::saveFile1");
    }
    const int32_t fileIndex = fileIndexFor(model.ownIndex);
    keepFirst(first, stream.writeInt32(fileIndex));
    if (modelsWrittenCounter() >= fileIndex) {
        if (framed) {
            stream.traceName("Qvc_Model::saveFile2");
            keepFirst(first, stream.endBlock(9));
        }
        return first;
    }
    keepFirst(first, writeCountedText(stream, model.name));
    keepFirst(first, writeCountedText(stream, model.comment));

    if (getAttribute(model.attributeIndex)) {
        keepFirst(first, saveAttributeRecord(model.attributeIndex, stream, framed));
    } else {
        keepFirst(first, writeMissingItem(stream, framed, "Qvc_Model::saveFile1_special",
                                          "Qvc_Model::saveFile2_special"));
    }

    keepFirst(first, stream.writeInt16(int16_t(model.shapeCount)));
    for (uint16_t i = 0; i < model.shapeCount; ++i) {
        // A reader rebuilds the meshes before it reads their texture records, so a shape whose
        // meshes were never built writes the ones the reader will build.
        if (model.shapes[i].meshFrame == kFrameNone)
            model.shapes[i].buildMesh(kBuildBoth, kFramePlaced, 0);
        keepFirst(first, framed ? model.shapes[i].saveFile(stream)
                                : model.shapes[i].saveFilePlain(stream));
    }

    if (model.action)
        keepFirst(first,
                  framed ? model.action->saveFile(stream) : model.action->saveFilePlain(stream));
    else
        keepFirst(first, writeMissingItem(stream, framed, "Qvc_Model::saveFile1_special2",
                                          "Qvc_Model::saveFile2_special2"));
    if (model.anchor)
        keepFirst(first,
                  framed ? model.anchor->saveFile(stream) : model.anchor->saveFilePlain(stream));
    else
        keepFirst(first, writeMissingItem(stream, framed, "Qvc_Model::saveFile1_special3",
                                          "Qvc_Model::saveFile2_special3"));
    if (model.inlineLink)
        keepFirst(first, framed ? model.inlineLink->saveFile(stream)
                                : model.inlineLink->saveFilePlain(stream));
    else
        keepFirst(first, writeMissingItem(stream, framed, "Qvc_Model::saveFile1_special4",
                                          "Qvc_Model::saveFile2_special4"));
    // Three spare fields; loadFile reads three int32 here, so the number must stay the same on
    // both sides.
    for (int i = 0; i < 3; ++i)
        keepFirst(first, stream.writeInt32(-1));
    if (framed) {
        stream.traceName("Qvc_Model::saveFile2");
        keepFirst(first, stream.endBlock(9));
    }
    setModelsWrittenCounter(modelsWrittenCounter() + 1);
    return first;
}

} // namespace

int32_t Qvc_Model::saveFile(Qvc_FileStream& stream) {
    return saveModel(*this, stream, true);
}

int32_t Qvc_Model::saveFilePlain(Qvc_FileStream& stream) {
    return saveModel(*this, stream, false);
}

namespace {

// A text of a record: an int32 length, then that many bytes. A length below 0, above the field
// (capacity - 1 bytes) or beyond the file comes from a damaged file.
bool readCountedText(Qvc_FileStream& stream, char* field, int32_t capacity) {
    int32_t length = 0;
    if (stream.readInt32(length) < 0 || length < 0 || length > capacity - 1 ||
        length > stream.remainingBytes())
        return false;
    if (length > 0 && stream.read(field, 1, length, 0) < 0)
        return false;
    field[length] = '\0';
    return true;
}

// The comment: no field bounds it but the file.
bool readComment(Qvc_FileStream& stream, char*& comment) {
    int32_t length = 0;
    if (stream.readInt32(length) < 0 || length < 0 || length > stream.remainingBytes())
        return false;
    // An empty comment leaves the pointer as it is, which is null in a newly created model.
    if (length == 0)
        return true;
    char* text = qvtable::newArray<char>(std::size_t(length) + 1).release();
    if (!text)
        return false;
    if (stream.read(text, 1, length, 0) < 0) {
        delete[] text;
        return false;
    }
    text[length] = '\0';
    delete[] comment;
    comment = text;
    return true;
}

// The action, anchor and inline records, each of which may say none; 0 or the failure's code.
int32_t readLinkedItems(Qvc_FileStream& stream, Qvc_Model& model) {
    // Reads in the order saveModel writes: action, anchor, inline. After a failure the stream's
    // position means nothing to the next item, so the rest is skipped.
    int32_t result = Qvc_Action::loadFile(stream, model.action);
    if (result >= 0)
        result = Qvc_Anchor::loadFile(stream, model.anchor);
    if (result >= 0)
        result = Qvc_Inline::loadFile(stream, model.inlineLink);
    return result < 0 ? result : 0;
}

// The model being read is dropped again with what it read.
int32_t failModelLoad(int32_t model, int32_t fileIndex, int32_t code) {
    // While a file is read, entry `model` of the index map belongs to file index `model`.
    const int32_t entry = getModelIndexMap(model);
    releaseModelSlot(model);
    modelTable().setIndexMap(model, entry);
    if (getModelIndexMap(fileIndex) == model)
        modelTable().setIndexMap(fileIndex, -1);
    return setEngineError(code);
}

// Attaches the model to the parts that reads it.
void attachModel(int32_t model, int32_t parts) {
    Qvc_Parts* user = getParts(parts);
    if (!user)
        return;
    // Both directions are set together: the model's user list names the parts, and the parts names
    // the model. setModified relies on the first, the parts on the second.
    addModelUser(model, parts);
    user->modelIndex = model;
    user->setModified();
}

} // namespace

// Reads one model record and attaches the model to `parts`. Returns the model's index, -1 for a
// record that says none, or an error. Each failure after createModel goes through failModelLoad,
// so that no partly read model stays in the table. The index map must hold no entries from an
// earlier use when a file begins.
int32_t Qvc_Model::loadFile(Qvc_FileStream& stream, int32_t parts) {
    stream.resync(1);
    stream.traceName("Qvc_Model::loadFile1");
    int32_t fileIndex = -1;
    if (stream.readInt32(fileIndex) < 0)
        return setEngineError(kErrRead);
    if (fileIndex == -1) {
        stream.traceName("Qvc_Model::loadFile2");
        stream.resync(1);
        return -1;
    }
    if (fileIndex < 0)
        return setEngineError(kErrRead);

    // A model read before under this file index is shared.
    const int32_t known = getModelIndexMap(fileIndex);
    // If file index 2 was read into model 5, entry 2 holds 5, and a later record with index 2
    // attaches model 5 instead of reading further fields. An entry naming no existing model is
    // treated as a read error.
    if (known >= 0) {
        if (!isModelIndex(known))
            return setEngineError(kErrRead);
        stream.traceName("Qvc_Model::loadFile2");
        stream.resync(1);
        attachModel(known, parts);
        return known;
    }

    const int32_t m = createModel();
    if (m < 0)
        return setEngineError(kErrTableFull);
    // Entered before the contents are read; failModelLoad removes the entry again if they turn out
    // unreadable.
    if (!setModelIndexMap(fileIndex, m))
        return failModelLoad(m, fileIndex, kErrRead);
    Qvc_Model* model = getModel(m);
    char text[32];
    if (!readCountedText(stream, text, sizeof text) || !readComment(stream, model->comment))
        return failModelLoad(m, fileIndex, kErrRead);
    copyText(model->name, text, sizeof model->name);

    const int32_t attribute = Qvc_Attribute::loadFile(stream, m);
    // -1 is a valid answer, meaning the model has no attribute; lower values are errors.
    if (attribute < -1)
        return failModelLoad(m, fileIndex, attribute);
    model->attributeIndex = attribute;

    int16_t stored = 0;
    if (stream.readInt16(stored) < 0)
        return failModelLoad(m, fileIndex, kErrRead);
    // The count is stored as a signed 16-bit value but used as unsigned: 40000 shapes are in the
    // file as -25536 and come back as 40000 here.
    const uint16_t count = uint16_t(stored);
    // Every shape record takes more than 4 bytes.
    if (int64_t(count) * 4 > stream.remainingBytes())
        return failModelLoad(m, fileIndex, kErrRead);
    for (uint16_t i = 0; i < count; ++i) {
        if (!Qvc_Shape::loadFile(stream, m)) {
            // The shape loader reports just success or failure, so the engine's last error tells
            // lack of memory from a damaged file.
            const int32_t code = engineLastError() == kErrMemory ? kErrMemory : kErrRead;
            return failModelLoad(m, fileIndex, code);
        }
    }
    if (const int32_t result = readLinkedItems(stream, *model); result < 0)
        return failModelLoad(m, fileIndex, result == kErrMemory ? kErrMemory : kErrRead);
    // The spare values are read to move past them; their content and a failed read are both
    // ignored.
    for (int i = 0; i < 3; ++i) {
        int32_t spare = 0;
        stream.readInt32(spare);
    }
    setModelsWrittenCounter(modelsWrittenCounter() + 1);
    stream.traceName("Qvc_Model::loadFile2");
    stream.resync(1);
    attachModel(m, parts);
    return m;
}

// ---- The model table --------------------------------------------------------------------------

ModelTable& modelTable() {
    // A static local is built on the first call, so other files' static objects may use the table
    // whatever the order of initialisation.
    static ModelTable table(kModelTableStep);
    return table;
}

bool isModelIndex(int32_t m) {
    return modelTable().holds(m);
}

Qvc_Model* getModel(int32_t m) {
    return modelTable().at(m);
}

bool initModelTable(uint16_t n) {
    freeModelTable();
    clearShapeCopies();
    return modelTable().allocate(n);
}

// The user lists are plain arrays held by pointer in a table column, so they are deleted here
// while the column can still be reached. The shape stores are emptied along with the table.
void freeModelTable() {
    ModelTable& table = modelTable();
    for (uint16_t m = 0; m < table.capacity(); ++m) {
        delete[] table.column<kModelUserList>(m);
        table.column<kModelUserList>(m) = nullptr;
    }
    table.free();
    clearShapeCopies();
}

int32_t createModel() {
    const int32_t n = modelTable().create(kModelTableStep);
    if (n < 0)
        return -1;
    Qvc_Model* model = modelTable().at(n);
    // Set before setName, which puts the number into the default name.
    model->ownIndex = n;
    model->setName(nullptr);
    return n;
}

int32_t growModelTable() {
    return modelTable().grow();
}

// reset comes before erase so that the attribute is given up while the model still knows its
// index. The parts in the user list are not told, so the caller has to see to their modelIndex. An
// empty slot is left alone.
void releaseModelSlot(int32_t m) {
    ModelTable& table = modelTable();
    Qvc_Model* model = table.at(m);
    if (!model)
        return;
    model->reset(m);
    delete[] table.column<kModelUserList>(m);
    table.erase(m);
}

// One map serves three jobs: a save maps model to file index, a load maps file index to model, and
// VRML output maps model to stream number. The entries of one job mean nothing to the next.
bool setModelIndexMap(int32_t n, int32_t value) {
    return modelTable().setIndexMap(n, value);
}

int32_t getModelIndexMap(int32_t n) {
    return modelTable().indexMap(n);
}

// ---- User lists -------------------------------------------------------------------------------

int32_t getModelUserCount(int32_t m) {
    return isModelIndex(m) ? modelTable().column<kModelUserCount>(m) : 0;
}

// A single user is in its own column and two or more are in the list, so the count decides where
// to look. Returns -1 for a k outside the count.
int32_t getModelUser(int32_t m, int32_t k) {
    if (!isModelIndex(m) || k < 0)
        return -1;
    ModelTable& table = modelTable();
    const uint16_t count = table.column<kModelUserCount>(m);
    if (count == 1)
        return k == 0 ? table.column<kModelSingleUser>(m) : -1;
    const int32_t* list = table.column<kModelUserList>(m);
    return k < count && list ? list[k] : -1;
}

// Adds a parts once; a repeated one changes nothing. One user is kept without an allocation, and
// the second moves both into a list: 7, then 9 gives the list {7, 9} with the single entry at -1.
// Each new list is filled before the old one is deleted, so a failed allocation leaves the users
// as they were.
int32_t addModelUser(int32_t m, int32_t p) {
    if (!isModelIndex(m))
        return 0;
    ModelTable& table = modelTable();
    uint16_t& count = table.column<kModelUserCount>(m);
    int32_t& single = table.column<kModelSingleUser>(m);
    int32_t*& list = table.column<kModelUserList>(m);
    if (count == 0) {
        single = p;
        count = 1;
        return 0;
    }
    if (count == 1) {
        if (single == p)
            return 0;
        int32_t* pair = qvtable::newArray<int32_t>(2).release();
        if (!pair)
            return setEngineError(kErrMemory);
        pair[0] = single;
        pair[1] = p;
        delete[] list;
        list = pair;
        single = -1;
        count = 2;
        return 0;
    }
    if (std::find(list, list + count, p) != list + count)
        return 0;
    if (count == UINT16_MAX)
        return setEngineError(kErrMemory);
    // The list is exactly as long as the count, so each further user needs a new array.
    int32_t* longer = qvtable::newArray<int32_t>(count + 1u).release();
    if (!longer)
        return setEngineError(kErrMemory);
    std::copy(list, list + count, longer);
    longer[count] = p;
    delete[] list;
    list = longer;
    ++count;
    return 0;
}

// Returns the number of users left, also when p was not among them, or the error when a shorter
// list cannot be allocated; the list is then unchanged.
int32_t removeModelUser(int32_t m, int32_t p) {
    if (!isModelIndex(m))
        return 0;
    ModelTable& table = modelTable();
    uint16_t& count = table.column<kModelUserCount>(m);
    int32_t& single = table.column<kModelSingleUser>(m);
    int32_t*& list = table.column<kModelUserList>(m);
    if (count == 0)
        return 0;
    if (count == 1) {
        if (single == p) {
            single = -1;
            count = 0;
        }
        return count;
    }
    int32_t* end = list + count;
    int32_t* found = std::find(list, end, p);
    if (found == end)
        return count;
    if (count == 2) {
        // Back to the single form that getModelUser and addModelUser expect for a count of 1. This
        // needs no allocation, so going from two users to one cannot fail.
        single = list[0] == p ? list[1] : list[0];
        delete[] list;
        list = nullptr;
        count = 1;
        return count;
    }
    int32_t* shorter = qvtable::newArray<int32_t>(count - 1u).release();
    if (!shorter)
        return setEngineError(kErrMemory);
    std::copy(list, found, shorter);
    // Closes the gap: removing 7 from {4, 7, 9} copies 4 first, then 9 to position 1.
    std::copy(found + 1, end, shorter + (found - list));
    delete[] list;
    list = shorter;
    return --count;
}

int32_t modelsWrittenCounter() {
    return gModelsWritten;
}

void setModelsWrittenCounter(int32_t count) {
    gModelsWritten = count;
}

// ---- The single-shape stores ------------------------------------------------------------------

int32_t hasBufferedShape() {
    return gBuffer ? 1 : 0;
}

void clearShapeBuffer() {
    replaceStore(gBuffer, nullptr);
}

// The pointer still belongs to the store and is valid until the buffer is replaced or cleared; a
// caller that wants to keep the shape must clone it. The same holds for the hidden shape and the
// backup below.
const Qvc_Shape* bufferedShape() {
    return gBuffer;
}

const Qvc_Shape* hiddenShape() {
    return gHidden;
}

const Qvc_Shape* backupShapeCopy() {
    return gBackup;
}

int32_t backupShapeNumber() {
    return gBackupNumber;
}

// Visits the stored copies as well as the models' shapes, since they can come back into a model
// later. f must not add or delete shapes, because that can replace the array its reference points
// into.
void forEveryShape(const std::function<void(Qvc_Shape&)>& f) {
    ModelTable& table = modelTable();
    for (uint16_t m = 0; m < table.capacity(); ++m)
        if (Qvc_Model* model = table.at(m))
            for (uint16_t s = 0; s < model->shapeCount; ++s)
                f(model->shapes[s]);
    for (Qvc_Shape* stored : {gBuffer, gHidden, gBackup})
        if (stored)
            f(*stored);
}

void clearShapeCopies() {
    replaceStore(gBuffer, nullptr);
    replaceStore(gHidden, nullptr);
    replaceStore(gBackup, nullptr);
    // Reset with the backup itself, so that the number does not outlast the copy it belongs to.
    gBackupNumber = -1;
}
