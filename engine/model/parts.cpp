/*
 * Manages one node of the parts tree: its owned buffers, child list, bounding boxes, kept camera,
 * wizard data and world matrix. Nodes refer to each other by table index, so the recursive walks
 * look each child up, skip a missing one or the node itself, and stop at a depth guard. Changing
 * the child list marks the boxes stale up to the root, and getBoundary recomputes them on demand.
 * World matrices have no stale mark: one of the two calc methods must run again after a placement
 * changes and before collectLines reads them.
 */
#include "parts.h"

#include "action.h"
#include "base/filestream.h"
#include "base/table.h"
#include "engine.h"
#include "model.h"
#include "partstable.h"
#include "paths/paths.h"
#include "sensor.h"
#include "text/cp932.h"
#include "view.h"

#include "base/mathutil.h"
#include "geometry/outline.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

namespace {

// One flag with no nesting count, so the drawing code that sets it also has to put it back.
int32_t gDrawingSelected = 0;

// Copies all of m.m, which therefore has to be exactly the 16 floats that out can hold.
void toFloats(const Matrix4& m, float out[16]) {
    std::memcpy(out, m.m, sizeof m.m);
}

// a × b for row vectors: a point times the result is the point times a, then times b.
void multiplyRowMajor(const float a[16], const float b[16], float out[16]) {
    // The product is built in a local array, so out may be the same memory as a or b.
    float r[16];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float s = 0.0f;
            for (int k = 0; k < 4; ++k)
                s += a[i * 4 + k] * b[k * 4 + j];
            // With translations in the last row, x offsets 1 in a and 2 in b give r[12] = 1*1 +
            // 1*2 = 3.
            r[i * 4 + j] = s;
        }
    std::memcpy(out, r, sizeof r);
}

// The parts' world matrix, allocated on first use; null when memory runs out.
float* ensureMatrix(float*& matrix) {
    // The pointer comes by reference, so the allocation lands in the parts' own field; later calls
    // reuse it until freeOwned releases it.
    if (!matrix)
        matrix = qvtable::newArray<float>(16).release();
    if (!matrix)
        setEngineError(kErrMemory);
    return matrix;
}

} // namespace

int32_t drawingSelectedParts() {
    return gDrawingSelected;
}

void setDrawingSelectedParts(int32_t on) {
    gDrawingSelected = on;
}

Qvc_Parts::Qvc_Parts() {
    name[0] = '\0';
    // The field initialisers have already nulled the owned pointers and zeroed their counts, so
    // the freeOwned call inside reset finds nothing to delete.
    reset(-1);
}

Qvc_Parts::~Qvc_Parts() {
    freeOwned();
}

// Each pointer is nulled and each count zeroed after its delete, so this can run again, as it does
// when a reset is followed by the destructor.
void Qvc_Parts::freeOwned() {
    delete[] comment;
    comment = nullptr;
    // Only the list of indexes is freed; the child nodes themselves are not deleted here.
    delete[] children;
    children = nullptr;
    childCount = 0;
    childCapacity_ = 0;
    delete actionDisplacement;
    actionDisplacement = nullptr;
    delete[] routes;
    routes = nullptr;
    routeCount = 0;
    // The sensors are owned one by one, so they go before the array that points to them and before
    // the count is cleared.
    for (int32_t i = 0; i < sensorCount; ++i)
        delete sensors[i];
    delete[] sensors;
    sensors = nullptr;
    sensorCount = 0;
    delete keptView;
    keptView = nullptr;
    delete[] wizardName;
    wizardName = nullptr;
    delete[] wizardText;
    wizardText = nullptr;
    delete[] wizardData;
    wizardData = nullptr;
    wizardDataLength = 0;
    for (GuideList& list : guides)
        clearGuideList(list);
    delete[] worldMatrix;
    worldMatrix = nullptr;
}

void Qvc_Parts::reset(int32_t index) {
    freeOwned();
    name[0] = '\0';
    ownIndex = index;
    displaySwitch = 1;
    effectiveDisplay = 1;
    handleControl = kPartsHandleControlDefault;
    layerSwitch = 0;
    placement.reset();
    actionState = 0;
    followFlag = 1;
    moved = 0;
    actionStartTime = 0.0;
    // The index is simply overwritten: the model is neither deleted nor told, so a parts in use
    // has to be parted from its model first.
    modelIndex = -1;
    boundaryStale = 1;
    sceneMin = sceneMax = localMin = localMax = {0.0f, 0.0f, 0.0f};
    keptCentre = {0.0f, 0.0f, 0.0f};
    keptUnitFactor = 1.0f;
    profileFlags = 0;
    wizardId = -1;
    sourceIndex = -1;
}

void Qvc_Parts::setName(const char* text) {
    if (text) {
        // The limit of 31 counts the terminator, which leaves 30 bytes of text.
        copyText(name, text, 31);
        return;
    }
    if (ownIndex == 0) {
        // Converted once, on first use, and kept for later calls.
        static const std::string root = qvtext::sj("ルート");
        copyText(name, root.c_str(), 31);
        return;
    }
    static const std::string format = qvtext::sj("パーツ階層 %d");
    char buffer[64];
    // The own index must be set before this; index 5 gives the format's text followed by 5. Ten
    // CP932 bytes, a space and at most 11 characters of number make 22 bytes, so the name is not
    // cut.
    std::snprintf(buffer, sizeof buffer, format.c_str(), ownIndex);
    copyText(name, buffer, 31);
}

void Qvc_Parts::setDisp(int32_t value) {
    if (value != -1)
        displaySwitch = value;
    // This also ends a temporary switch made through setEffectiveDisplay: with a stored 1 and an
    // effective 0, setDisp(-1) brings the effective value back to 1.
    effectiveDisplay = displaySwitch;
}

int32_t Qvc_Parts::getActionStatus() const {
    const Qvc_Model* model = getModel(modelIndex);
    if (!model || !model->action)
        return -1;
    return actionState;
}

// ---- Children -----------------------------------------------------------------------------------

int32_t Qvc_Parts::addChild(int32_t p) {
    setModified();
    // The count is 16 bits wide; one more child would wrap it to 0 and lose the whole list.
    if (childCount == UINT16_MAX) {
        setEngineError(kErrMemory);
        return -1;
    }
    if (childCount == childCapacity_) {
        // Starting from an empty list the capacity runs 4, 6, 9, 13, 19 and so on, capped at the
        // largest count the field can hold.
        const uint32_t slots =
            std::min<uint32_t>(std::max<uint32_t>(childCount + childCount / 2, 4), UINT16_MAX);
        int32_t* list = qvtable::newArray<int32_t>(slots).release();
        if (!list) {
            setEngineError(kErrMemory);
            return -1;
        }
        // The old list is released only after the new one is filled, so a failed allocation leaves
        // the children as they were.
        std::copy(children, children + childCount, list);
        delete[] children;
        children = list;
        childCapacity_ = slots;
    }
    children[childCount] = p;
    // Returns the count before the increment, which is the position of the new entry.
    return childCount++;
}

int32_t Qvc_Parts::removeChild(int32_t p) {
    int32_t* end = children + childCount;
    int32_t* found = std::find(children, end, p);
    if (!children || found == end)
        return setEngineError(kErrBadIndex);
    setModified();
    // Closes the gap by moving the later entries down one place, which keeps their order. Only the
    // first entry equal to p goes.
    std::copy(found + 1, end, found);
    if (--childCount == 0) {
        delete[] children;
        children = nullptr;
        // The capacity must fall to 0 with the array, or the next addChild would write through a
        // null pointer.
        childCapacity_ = 0;
    }
    return 0;
}

// ---- Boundary -----------------------------------------------------------------------------------

void Qvc_Parts::setModified() {
    boundaryStale = 1;
    // The parent links of a sound tree end in -1; the step count bounds a damaged one.
    int32_t p = getPartsParent(ownIndex);
    for (int32_t steps = 0; p >= 0 && steps < partsTable().capacity(); ++steps) {
        Qvc_Parts* parent = getParts(p);
        if (!parent)
            break;
        // The walk goes on past an ancestor that is already stale. An empty parts stays stale
        // after its parent was computed, so stopping there would leave the parent's old box in
        // use.
        parent->boundaryStale = 1;
        p = getPartsParent(p);
    }
}

Vector3 Qvc_Parts::getBoundary(int32_t corner, int32_t mode) {
    if (boundaryStale)
        computeBoundary(mode);
    switch (corner) {
    case 0:
        return sceneMin;
    case 1:
        return sceneMax;
    case 2:
        return localMin;
    default:
        return localMax;
    }
}

// Works bottom up and recomputes the whole subtree, including children that are not stale. A
// child's scene box is already in this parts' frame, so it can be joined directly with the model's
// own box.
int32_t Qvc_Parts::computeBoundary(int32_t mode) {
    PartsRecursionGuard guard;
    if (guard.tooDeep())
        return 0;
    int32_t found = 0;
    Vector3 lo{}, hi{};
    auto extend = [&](const Vector3& a, const Vector3& b) {
        // The first box is taken as it is. Joining it with the zeroed lo and hi would pull in the
        // origin: a box from 5 to 6 would become 0 to 6.
        if (found == 0) {
            lo = a;
            hi = b;
        } else {
            lo = {std::min(lo.x, a.x), std::min(lo.y, a.y), std::min(lo.z, a.z)};
            hi = {std::max(hi.x, b.x), std::max(hi.y, b.y), std::max(hi.z, b.z)};
        }
        ++found;
    };
    // A model without shapes adds no box and does not count towards the result.
    if (Qvc_Model* model = getModel(modelIndex); model && model->shapeCount > 0)
        extend(model->getBoundary(0, mode), model->getBoundary(1, mode));
    for (uint16_t i = 0; i < childCount; ++i) {
        Qvc_Parts* child = getParts(children[i]);
        if (!child || child == this)
            continue;
        if (child->computeBoundary(mode) > 0)
            extend(child->sceneMin, child->sceneMax);
    }
    if (found == 0) {
        sceneMin = sceneMax = localMin = localMax = {0.0f, 0.0f, 0.0f};
        return 0;
    }
    localMin = lo;
    localMax = hi;
    // The local box must be complete here, as the scene box is derived from it. A model box of x 0
    // to 1 and a child's of 2 to 3 give local x 0 to 3, which a placement moved by 10 turns into
    // 10 to 13.
    transformBox(localMin, localMax, placement.location, placement.rotation, placement.size,
                 sceneMin, sceneMax);
    boundaryStale = 0;
    return found;
}

// ---- Kept view ----------------------------------------------------------------------------------

int32_t Qvc_Parts::saveViewState(const Qvc_View& view, const Vector3& centre, float unitFactor) {
    Qvc_View* copy = qvtable::newRecord<Qvc_View>();
    if (!copy)
        return setEngineError(kErrMemory);
    // The copy is finished before the old view is deleted, so a failed allocation keeps the
    // earlier view, and view may even be the kept one.
    copy->copy(view);
    delete keptView;
    keptView = copy;
    keptCentre = centre;
    keptUnitFactor = unitFactor;
    return 0;
}

// When nothing is kept, all three outputs are left untouched.
int32_t Qvc_Parts::restoreViewState(Qvc_View& view, Vector3& centre, float& unitFactor) const {
    if (!keptView)
        return 0;
    view.copy(*keptView);
    centre = keptCentre;
    unitFactor = keptUnitFactor;
    return 1;
}

void Qvc_Parts::clearViewState() {
    delete keptView;
    // The centre and zoom keep their last values; keptView alone tells whether a state is kept.
    keptView = nullptr;
}

// ---- Profile ------------------------------------------------------------------------------------

int32_t Qvc_Parts::checkProfile(int32_t recompute) {
    // The stored flags are not refreshed by setModified, so a change in the subtree shows only
    // after a call with 1.
    if (recompute != 1)
        return profileFlags;
    PartsRecursionGuard guard;
    if (guard.tooDeep())
        return profileFlags;
    int32_t flags = 0;
    if (Qvc_Model* model = getModel(modelIndex))
        flags |= model->checkProfile(1);
    if (routeCount > 0)
        flags |= kProfileRoutes;
    if (sensorCount > 0)
        flags |= kProfileSensors;
    for (uint16_t i = 0; i < childCount; ++i)
        if (Qvc_Parts* child = getParts(children[i]); child && child != this)
            flags |= child->checkProfile(1);
    profileFlags = flags;
    return flags;
}

// ---- Copies -------------------------------------------------------------------------------------

int32_t Qvc_Parts::copyFrom(const Qvc_Parts& source) {
    const int32_t index = ownIndex;
    // The source must be another parts, because this frees the parts' own buffers before anything
    // is copied. The own table index survives.
    reset(index);
    sourceIndex = source.ownIndex;
    copyText(name, source.name, sizeof name);
    if (source.comment) {
        comment = duplicateText(source.comment);
        if (!comment)
            return setEngineError(kErrMemory);
    }
    displaySwitch = source.displaySwitch;
    effectiveDisplay = source.effectiveDisplay;
    placement = source.placement;
    sceneMin = source.sceneMin;
    sceneMax = source.sceneMax;
    localMin = source.localMin;
    localMax = source.localMax;
    if (source.keptView &&
        saveViewState(*source.keptView, source.keptCentre, source.keptUnitFactor) < 0)
        return kErrMemory;
    handleControl = source.handleControl;
    layerSwitch = source.layerSwitch;
    return 0;
}

// Owned pointers are moved: the old buffer is freed, the copy's is taken, and the copy's pointer
// is nulled so that its destructor does not free it again. The copy must therefore be a different
// object. Index, model and children stay as they are.
void Qvc_Parts::takeFrom(Qvc_Parts& copy) {
    copyText(name, copy.name, sizeof name);
    delete[] comment;
    comment = copy.comment;
    copy.comment = nullptr;
    displaySwitch = copy.displaySwitch;
    effectiveDisplay = copy.effectiveDisplay;
    placement = copy.placement;
    // A copy made by copyFrom holds state 0 and no displacement, so taking it back also clears the
    // run state.
    actionState = copy.actionState;
    followFlag = copy.followFlag;
    delete actionDisplacement;
    actionDisplacement = copy.actionDisplacement;
    copy.actionDisplacement = nullptr;
    moved = copy.moved;
    // Routes, sensors and the wizard record stay the parts' own: the backup copy never holds
    // them, and taking its empty lists would lose them.
    actionStartTime = copy.actionStartTime;
    sceneMin = copy.sceneMin;
    sceneMax = copy.sceneMax;
    localMin = copy.localMin;
    localMax = copy.localMax;
    delete keptView;
    keptView = copy.keptView;
    copy.keptView = nullptr;
    keptCentre = copy.keptCentre;
    keptUnitFactor = copy.keptUnitFactor;
    profileFlags = copy.profileFlags;
    delete[] worldMatrix;
    // This may be null; ensureMatrix then allocates a new matrix at the next calculation.
    worldMatrix = copy.worldMatrix;
    copy.worldMatrix = nullptr;
    handleControl = copy.handleControl;
    layerSwitch = copy.layerSwitch;
    // The placement may have changed: the boxes up to the root are stale.
    setModified();
}

// ---- Wizard record ------------------------------------------------------------------------------

int32_t Qvc_Parts::setWizard(int32_t id, const char* wizard, const char* text,
                             const char* fileName) {
    static const std::string unnamed = qvtext::sj("名称なし");
    // Both texts are duplicated before any field changes, so a failure here leaves the old record
    // whole, and the arguments may point into that record.
    char* newName = duplicateText(wizard ? wizard : unnamed.c_str());
    char* newText = text ? duplicateText(text) : nullptr;
    if (!newName || (text && !newText)) {
        delete[] newName;
        delete[] newText;
        return setEngineError(kErrMemory);
    }
    wizardId = id;
    delete[] wizardName;
    wizardName = newName;
    delete[] wizardText;
    wizardText = newText;
    delete[] wizardData;
    // The old data goes before the file is opened, so every later return without new data leaves a
    // null pointer with length 0.
    wizardData = nullptr;
    wizardDataLength = 0;
    if (!fileName || !*fileName)
        return 0;
    Qvc_FileStream stream(fileName, "rb");
    if (!stream.isOpen())
        return 0; // a parameter file that does not exist gives an empty data block
    const int64_t size = stream.remainingBytes();
    if (size <= 0)
        return 0;
    // The length field and the read call take 32-bit sizes, so a larger file is refused rather
    // than cut.
    if (size > INT32_MAX)
        return setEngineError(kErrRead);
    uint8_t* data = qvtable::newArray<uint8_t>(std::size_t(size)).release();
    if (!data)
        return setEngineError(kErrMemory);
    if (stream.read(data, 1, int32_t(size), 0) < 0) {
        delete[] data;
        return kErrRead;
    }
    // The buffer is attached only after a complete read; until then a failure frees it here.
    wizardData = data;
    wizardDataLength = int32_t(size);
    return 0;
}

int32_t Qvc_Parts::getWizard(const char* fileName) const {
    if (!fileName || !*fileName)
        return setEngineError(kErrOpen);
    qvpath::ReplacingFile file(qvpath::toFileSystem(fileName));
    if (!file.isOpen())
        return setEngineError(kErrOpen);
    // A record without data passes length 0. The write counts as done only once commit succeeds
    // too.
    if (!file.write(wizardData, std::size_t(std::max<int32_t>(wizardDataLength, 0))) ||
        !file.commit())
        return setEngineError(kErrWrite);
    return 0;
}

// ---- Matrices and lines -------------------------------------------------------------------------

void Qvc_Parts::localMatrix(float out[16]) const {
    Matrix4 m;
    offsetMatrix(placement, m);
    toFloats(m, out);
}

void Qvc_Parts::calcOffsetMatrices(const float* parentMatrix) {
    PartsRecursionGuard guard;
    if (guard.tooDeep() || !ensureMatrix(worldMatrix))
        return;
    float own[16];
    localMatrix(own);
    // Own placement first, then the parent's, as row vectors need. This matrix must be finished
    // before the loop, which hands it to the children.
    if (parentMatrix)
        multiplyRowMajor(own, parentMatrix, worldMatrix);
    else
        std::memcpy(worldMatrix, own, sizeof own);
    for (uint16_t i = 0; i < childCount; ++i)
        if (Qvc_Parts* child = getParts(children[i]); child && child != this)
            child->calcOffsetMatrices(worldMatrix);
}

// Writes the same worldMatrix field as calcOffsetMatrices, so whichever ran last decides what
// readers see.
void Qvc_Parts::calcWorldMatrices(const float* parentMatrix) {
    PartsRecursionGuard guard;
    if (guard.tooDeep() || !ensureMatrix(worldMatrix))
        return;
    if (parentMatrix) {
        float own[16];
        localMatrix(own);
        multiplyRowMajor(own, parentMatrix, worldMatrix);
    } else {
        // The top's own placement is left out. With the top at x 1 and its child at x 2, the
        // child's matrix moves by 2 here, but by 3 after calcOffsetMatrices(nullptr).
        Matrix4 identity;
        identityMatrix4(identity);
        toFloats(identity, worldMatrix);
    }
    for (uint16_t i = 0; i < childCount; ++i)
        if (Qvc_Parts* child = getParts(children[i]); child && child != this)
            child->calcWorldMatrices(worldMatrix);
}

void Qvc_Parts::collectLines(Qvc_SegmentList& list) const {
    PartsRecursionGuard guard;
    if (guard.tooDeep())
        return;
    // Without a matrix this model's lines are left out, but the children are still visited.
    if (const Qvc_Model* model = getModel(modelIndex); model && worldMatrix)
        model->collectLines(list, worldMatrix);
    for (uint16_t i = 0; i < childCount; ++i)
        if (const Qvc_Parts* child = getParts(children[i]); child && child != this)
            child->collectLines(list);
}
