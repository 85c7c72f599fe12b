// Families 1500 and 2500: the parts tree at the caller's disposal. Names and placements, building
// and cutting the tree, the parts buffer, hiding, undo, iteration, actions, sensors, action
// routes, wizard records, handle and layer switches, line lists and the part-tree file.
#include "api/adapter.h"
#include "base/apiguard.h"
#include "base/table.h"
#include "model/drawinfo.h"
#include "model/engine.h"
#include "model/model.h"
#include "model/parts.h"
#include "model/partstable.h"
#include "model/sensor.h"

#include "geometry/outline.h"
#include "paths/paths.h"
#include "text/cp932.h"

#include "vendra.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Put by notZero in place of a size component that is exactly 0.
constexpr float kSmallestPartsSize = 0.00001f;

// The checks every routine makes before it acts: the parts index it is handed names a record, and
// the outputs it fills are given (`given`). The record, or null with the code reported for the
// first check that fails: a bad index before a missing argument.
struct PartsCheck {
    // Null when a check failed; error then holds the code to return. When the checks pass, error
    // is 0, so callers may test either field.
    Qvc_Parts* record;
    int32_t error;
};

// Callers put their own conditions into given, such as all output pointers joined with &&, or a
// range test. Routines without such arguments leave it at true.
PartsCheck checkParts(int32_t parts, bool given = true) {
    Qvc_Parts* record = getParts(parts);
    if (!record)
        return {nullptr, badIndex()};
    if (!given)
        return {nullptr, missingArgument()};
    return {record, 0};
}

// Routines handed two parts: both indexes name records; the first one's record.
PartsCheck checkBothParts(int32_t parts, int32_t other) {
    const PartsCheck check = checkParts(parts);
    // Returns here in two cases: the first index failed and its error stands, or both are good.
    // Only a good first index with a bad second one goes on to the line below.
    if (!check.record || isPartsIndex(other))
        return check;
    return {nullptr, badIndex()};
}

// Routines that take a parts out of the tree leave the root: drawing, the sensor check and the stop
// of all actions start there.
PartsCheck checkNotRoot(int32_t parts) {
    // The root is index 0. It gets the same code as an index that names no record, so callers
    // cannot tell the two apart.
    return parts == 0 ? PartsCheck{nullptr, badIndex()} : checkParts(parts);
}

// The record's operations report their own failures; a negative result passes on as it is.
int32_t passOn(int32_t result) {
    return result < 0 ? result : done(result);
}

// The iteration cursor of Qvi_GetTopPartsIndex and Qvi_GetNextPartsIndex.
int32_t gPartsCursor = 0;

// Only an exact zero is replaced. A size of 0.000001 is smaller than the substitute yet stays as
// it is, and so do negative sizes.
float notZero(float v) {
    return v == 0.0f ? kSmallestPartsSize : v;
}

// The subtree of a special root is deleted and the root forgotten.
void dropSpecial(int32_t (*get)(), void (*set)(int32_t)) {
    // The getter and setter pair picks the special root: buffer, hidden or backup. The root is set
    // to -1 before the deletion, so it never names a tree that is half gone. A root that no longer
    // names a parts is only forgotten.
    const int32_t root = get();
    set(-1);
    if (isPartsIndex(root))
        deletePartsTree(root);
}

// 1 when a is b or is reached from b by routes; each parts followed once, so a loop read from a
// file ends.
bool reachedByRoutes(int32_t a, int32_t b, std::vector<bool>& visited) {
    // The search runs from b along its routes towards a. With routes 5 to 7 and 7 to 5, looking
    // for 9 from 5 visits 5 and 7, meets 5 again as visited and ends with false.
    if (a == b)
        return true;
    const Qvc_Parts* from = getParts(b);
    // The caller sizes visited to the table capacity; an index beyond it counts as a dead end.
    if (!from || std::size_t(b) >= visited.size() || visited[std::size_t(b)])
        return false;
    visited[std::size_t(b)] = true;
    for (int32_t i = 0; i < from->routeCount; ++i)
        if (reachedByRoutes(a, from->routes[i], visited))
            return true;
    return false;
}

// The name as the part-tree file shows it: cut to 30 bytes at a character boundary.
std::string columnName(const char* name) {
    const std::string_view text(name);
    // The %30.30s of the line format cuts by bytes and could leave half of a two-byte character.
    // Cutting here first avoids that: if byte 30 would be the first half of a character, 29 bytes
    // remain and the format pads them.
    return std::string(text.substr(0, qvtext::cutAtBoundary(text, 30)));
}

int32_t writeDirectoryLines(int32_t parts, int32_t firstColumn, FILE* file) {
    // One guard lives in each call of the recursion. When it finds the nesting too deep, this
    // branch is left out and the lines already written stay.
    PartsRecursionGuard guard;
    const Qvc_Parts* record = getParts(parts);
    if (!record || guard.tooDeep())
        return 0;
    const Qvc_Model* model = getModel(record->modelIndex);
    // The last column tells a reader whether lines for a model or for children follow beneath this
    // parts.
    const int32_t more = model || record->childCount > 0 ? 1 : 0;
    // The first column is the parent, the second the entry itself. Parts 4 under parts 0 with
    // model 2 and no children gives a line with P0, P4, its name and 1, then a line with P4, M2,
    // the model name and 0. Numbers are padded to ten places on the right.
    std::fprintf(file, "P%-10d|P%-10d|%30.30s|%d\r\n", firstColumn, parts,
                 columnName(record->name).c_str(), more);
    if (model)
        std::fprintf(file, "P%-10d|M%-10d|%30.30s|0\r\n", parts, record->modelIndex,
                     columnName(model->name).c_str());
    // The children follow depth first, with this parts as their first column. A parts that lists
    // itself as a child is passed over.
    for (uint16_t i = 0; i < record->childCount; ++i)
        if (record->children[i] != parts)
            writeDirectoryLines(record->children[i], parts, file);
    // The result says nothing about write failures; both callers ask the stream with ferror.
    return 0;
}

// Every parts of the subtree (pre-order), each once.
void forSubtree(int32_t top, void (*apply)(Qvc_Parts&, int32_t), int32_t value) {
    // apply is a plain function pointer, so a lambda given for it cannot capture anything; value
    // carries its argument instead.
    PartsRecursionGuard guard;
    Qvc_Parts* parts = getParts(top);
    if (!parts || guard.tooDeep())
        return;
    apply(*parts, value);
    for (uint16_t i = 0; i < parts->childCount; ++i)
        if (parts->children[i] != top)
            forSubtree(parts->children[i], apply, value);
}

} // namespace

extern "C" {

// ---- Names, placement, display ------------------------------------------------------------------

QV_API int32_t Qvi_GetPartsName(int32_t parts, QvBasicString* name) try {
    // The pointer itself serves as the given flag: a null name becomes false and is answered as a
    // missing argument.
    auto [record, error] = checkParts(parts, name);
    if (!record)
        return error;
    setBasicString(name, record->name);
    return done();
} QV_GUARD

QV_API int32_t Qvi_SetPartsName(int32_t parts, QvBasicString* name) try {
    auto [record, error] = checkParts(parts);
    if (!record)
        return error;
    // A null pointer, a null string and an empty string all reach setName as null.
    record->setName(name && *name && **name ? *name : nullptr);
    return done();
} QV_GUARD

QV_API int32_t Qvi_GetPartsOffset(int32_t parts, Vector3* position, Vector3* rotation,
                                  Vector3* size) try {
    auto [record, error] = checkParts(parts, position && rotation && size);
    if (!record)
        return error;
    *position = record->placement.location;
    *rotation = record->placement.rotation;
    *size = record->placement.size;
    return done();
} QV_GUARD

QV_API int32_t Qvi_SetPartsOffset(int32_t parts, Vector3* position, Vector3* rotation,
                                  Vector3* size) try {
    auto [record, error] = checkParts(parts, position && rotation && size);
    if (!record)
        return error;
    record->placement.location = *position;
    record->placement.rotation = *rotation;
    // Each component is tested on its own: a size of (2, 0, 1) is stored as (2, 0.00001, 1). The
    // caller's vector is not changed.
    record->placement.size = {notZero(size->x), notZero(size->y), notZero(size->z)};
    // The marking and the handles come after all three fields are set, so both work from the
    // complete new placement.
    record->setModified();
    record->setupHandles();
    return done();
} QV_GUARD

QV_API int32_t Qvi_GetPartsBoundary(int32_t parts, int32_t corner, Vector3* point) try {
    // Corners run from 0 to 3. One outside that range is answered like a missing pointer, and
    // nothing is written to point.
    auto [record, error] = checkParts(parts, corner >= 0 && corner <= 3 && point);
    if (!record)
        return error;
    *point = record->getBoundary(corner, 0);
    return done();
} QV_GUARD

QV_API int32_t Qvi_GetPartsDisp(int32_t parts, int32_t* value) try {
    auto [record, error] = checkParts(parts, value);
    if (!record)
        return error;
    *value = record->displaySwitch;
    return done();
} QV_GUARD

QV_API int32_t Qvi_SetPartsDisp(int32_t parts, int32_t value) try {
    // -1 stands for the whole tree and is tested before the index check, which it would fail. The
    // walk starts at the root, so subtrees taken out of the tree, such as the one in the buffer,
    // keep their setting.
    if (parts == -1) {
        forSubtree(
            0, [](Qvc_Parts& p, int32_t v) { p.setDisp(v); }, value);
        return done();
    }
    auto [record, error] = checkParts(parts);
    if (!record)
        return error;
    record->setDisp(value);
    return done();
} QV_GUARD

// ---- Tree ---------------------------------------------------------------------------------------

QV_API int32_t Qvi_CreateChildParts(int32_t parent) try { return passOn(createChildParts(parent)); } QV_GUARD

QV_API int32_t Qvi_AddChildParts(int32_t parent, int32_t child) try {
    // The indexes are not checked here; attachParts judges them and its negative result goes back
    // as it is.
    return passOn(attachParts(parent, child));
} QV_GUARD

QV_API int32_t Qvi_DivorceParts(int32_t parts) try {
    if (const int32_t error = checkParts(parts).error)
        return error;
    return done(divorceParts(parts));
} QV_GUARD

QV_API int32_t Qvi_DeleteParts(int32_t parts) try {
    if (const int32_t error = checkNotRoot(parts).error)
        return error;
    return passOn(deletePartsTree(parts));
} QV_GUARD

QV_API int32_t Qvi_AddModel(int32_t parts, int32_t model) try {
    return passOn(addPartsModel(parts, model));
} QV_GUARD

QV_API int32_t Qvi_DivorceModel(int32_t parts) try {
    if (const int32_t error = checkParts(parts).error)
        return error;
    // A negative answer means there was no model to take away, which the caller sees as kErrNone.
    // Otherwise the index of the detached model is returned.
    const int32_t m = divorcePartsModel(parts);
    if (m < 0)
        return setEngineError(kErrNone);
    return done(m);
} QV_GUARD

QV_API int32_t Qvi_GetParentPartsIndex(int32_t parts) try {
    if (const int32_t error = checkParts(parts).error)
        return error;
    return done(getPartsParent(parts));
} QV_GUARD

QV_API int32_t Qvi_GetChildPartsNum(int32_t parts) try {
    auto [record, error] = checkParts(parts);
    if (!record)
        return error;
    return done(record->childCount);
} QV_GUARD

QV_API int32_t Qvi_GetChildPartsIndex(int32_t parts, int32_t k) try {
    auto [record, error] = checkParts(parts);
    if (!record)
        return error;
    // Children are numbered from 0 in the order of the list, so the numbers are good only until
    // the list changes.
    if (k < 0 || k >= record->childCount)
        return setEngineError(kErrBadSubIndex);
    return done(record->children[k]);
} QV_GUARD

QV_API int32_t Qvi_GetPartsModelIndex(int32_t parts) try {
    auto [record, error] = checkParts(parts);
    if (!record)
        return error;
    // A parts without a model is no error here: the stored index goes back as it is, for instance
    // the -1 that Qvi_DeleteModel leaves.
    return done(record->modelIndex);
} QV_GUARD

QV_API int32_t Qvi_GetPartsAttributeIndex(int32_t parts) try {
    auto [record, error] = checkParts(parts);
    if (!record)
        return error;
    const Qvc_Model* model = getModel(record->modelIndex);
    // A parts without a model and a model without an attribute give the same code.
    if (!model || model->attributeIndex < 0)
        return setEngineError(kErrNone);
    return done(model->attributeIndex);
} QV_GUARD

QV_API int32_t Qvi_MoveParts(int32_t parts, int32_t parent) try {
    // Both indexes are checked here. Mind the order of arguments below: attachParts takes the
    // parent first, this routine the parts.
    if (const int32_t error = checkBothParts(parts, parent).error)
        return error;
    // attachParts refuses a cycle before anything is changed, and leaves the old parent itself.
    return passOn(attachParts(parent, parts));
} QV_GUARD

QV_API int32_t Qvi_SelectParts(int32_t parts) try {
    // -1 is let through and clears the selection; any other index has to name a parts.
    if (parts != -1 && !isPartsIndex(parts))
        return badIndex();
    drawInfo().selectedParts = parts;
    drawInfo().selectedShape = -1;
    // After a call with -1 there is no record and no handles to set up.
    if (Qvc_Parts* record = getParts(parts))
        record->setupHandles();
    return done();
} QV_GUARD

QV_API int32_t Qvi_CopyParts(int32_t parts, int32_t mode) try {
    if (const int32_t error = checkParts(parts).error)
        return error;
    return passOn(copyPartsTree(parts, mode));
} QV_GUARD

QV_API int32_t Qvi_DoesContainParts(int32_t parts, int32_t top) try {
    // Neither index is checked here; both go to isContainedIn as they come.
    return done(isContainedIn(parts, top));
} QV_GUARD

// ---- Buffer, hiding, undo -----------------------------------------------------------------------

QV_API int32_t Qvi_CutPartsToBuffer(int32_t parts) try {
    if (const int32_t error = checkNotRoot(parts).error)
        return error;
    // Emptying the buffer deletes the tree in it. If the parts is itself the buffer root, that
    // would delete the very thing to be cut, so the step is skipped.
    if (parts != bufferRoot())
        dropSpecial(bufferRoot, setBufferRoot);
    // The parts was inside the old buffer and went with it.
    if (const int32_t error = checkParts(parts).error)
        return error;
    // The parts is moved, not copied: the buffer holds the original under its old index until
    // another cut or copy drops it or Qvi_RestorePartsFromBuffer takes it out.
    divorceParts(parts);
    setBufferRoot(parts);
    return done();
} QV_GUARD

QV_API int32_t Qvi_CopyPartsToBuffer(int32_t parts, int32_t mode) try {
    if (const int32_t error = checkParts(parts).error)
        return error;
    // The copy is made first, so that a parts inside the old buffer can still be copied.
    const int32_t copy = copyPartsTree(parts, mode);
    // A copy that fails returns before the old buffer is dropped, so its content is kept.
    if (copy < 0)
        return copy;
    dropSpecial(bufferRoot, setBufferRoot);
    setBufferRoot(copy);
    return done(copy);
} QV_GUARD

QV_API int32_t Qvi_PastePartsFromBuffer(int32_t parent) try {
    if (const int32_t error = checkParts(parent).error)
        return error;
    if (!isPartsIndex(bufferRoot()))
        return setEngineError(kErrNone);
    // A copy is attached and the buffer keeps its own tree, so the same content can be pasted any
    // number of times.
    const int32_t copy = copyPartsTree(bufferRoot(), 2);
    if (copy < 0)
        return copy;
    const int32_t attached = attachParts(parent, copy);
    // A copy that found no parent would stay in the table outside the tree, so it is deleted
    // again. The code is already held in attached, and the deletion does not replace it.
    if (attached < 0) {
        deletePartsTree(copy);
        return attached;
    }
    return done(copy);
} QV_GUARD

QV_API int32_t Qvi_RestorePartsFromBuffer(int32_t parent) try {
    if (const int32_t error = checkParts(parent).error)
        return error;
    const int32_t root = bufferRoot();
    if (!isPartsIndex(root))
        return setEngineError(kErrNone);
    // Unlike the paste, this attaches the buffered tree itself, so its parts come back under the
    // indexes they had.
    const int32_t attached = attachParts(parent, root);
    if (attached < 0)
        return attached;
    // Cleared only after the attachment has worked; on failure the tree stays in the buffer. The
    // root is merely forgotten: dropSpecial would delete the tree that has just been attached.
    setBufferRoot(-1);
    return done(root);
} QV_GUARD

QV_API int32_t Qvi_CheckPartsBuffer(void) try { return done(isPartsIndex(bufferRoot()) ? 1 : 0); } QV_GUARD

QV_API int32_t Qvi_HideParts(int32_t parts) try {
    if (const int32_t error = checkNotRoot(parts).error)
        return error;
    // There is room for one hidden subtree. Hiding another one deletes the subtree hidden before
    // it, unless the call names that same root again.
    if (parts != hiddenRoot()) {
        dropSpecial(hiddenRoot, setHiddenRoot);
        setHiddenParent(-1);
    }
    // Checked a second time, because the parts may have been inside the hidden subtree that was
    // just deleted.
    if (const int32_t error = checkParts(parts).error)
        return error;
    // Read before divorceParts, which cuts the link to the parent. Qvi_ShowParts needs it to put
    // the subtree back in its place.
    setHiddenParent(getPartsParent(parts));
    divorceParts(parts);
    setHiddenRoot(parts);
    return done();
} QV_GUARD

QV_API int32_t Qvi_ShowParts(int32_t /*ignored*/) try {
    const int32_t root = hiddenRoot();
    // Nothing is hidden, or the hidden root has been deleted since. Both notes are cleared and -1
    // is given as a plain answer, not as an error.
    if (!isPartsIndex(root)) {
        setHiddenRoot(-1);
        setHiddenParent(-1);
        return done(-1);
    }
    // A parent deleted meanwhile takes the root in its place, so the subtree is not lost.
    int32_t parent = hiddenParent();
    // A remembered parent that now lies inside the hidden subtree would close a cycle, so it is
    // replaced by the root as well.
    if (!isPartsIndex(parent) || isContainedIn(parent, root))
        parent = 0;
    setHiddenRoot(-1);
    setHiddenParent(-1);
    const int32_t attached = attachParts(parent, root);
    if (attached < 0) {
        // The root is noted again so that the subtree can still be shown later. The parent stays
        // at -1, so the next attempt attaches below the root.
        setHiddenRoot(root);
        return attached;
    }
    return done(root);
} QV_GUARD

QV_API int32_t Qvi_BackupParts(int32_t parts) try {
    if (const int32_t error = checkParts(parts).error)
        return error;
    // The copy comes first: if it fails, the earlier backup is still there. Qvi_RestoreParts finds
    // its way back from each copied parts to the original through sourceIndex.
    const int32_t copy = copyPartsTree(parts, 0);
    if (copy < 0)
        return copy;
    dropSpecial(backupRoot, setBackupRoot);
    setBackupRoot(copy);
    return done();
} QV_GUARD

QV_API int32_t Qvi_RestoreParts(int32_t restore) try {
    const int32_t root = backupRoot();
    // Any value but 1 throws the backup away and returns the index its root had. With 1 the backup
    // is kept after the restoring, so it can be applied again.
    if (restore != 1) {
        dropSpecial(backupRoot, setBackupRoot);
        return done(root);
    }
    if (!isPartsIndex(root))
        return done(root);
    // Pre-order over the backup: each copy gives its fields back to the parts it was taken from.
    std::vector<int32_t> pending{root};
    // Indexed by parts number, hence the size of the table. It ends the walk when a child list
    // leads back to a parts already handled.
    std::vector<bool> visited(partsTable().capacity(), false);
    while (!pending.empty()) {
        const int32_t q = pending.back();
        pending.pop_back();
        Qvc_Parts* copy = getParts(q);
        if (!copy || visited[std::size_t(q)])
            continue;
        visited[std::size_t(q)] = true;
        // Pushed from last to first, so that the first child lies on top of the stack. Children 4,
        // 5 and 6 go in as 6, 5, 4 and are handled in the order 4, 5, 6.
        for (int32_t i = copy->childCount - 1; i >= 0; --i)
            pending.push_back(copy->children[i]);
        Qvc_Parts* source = getParts(copy->sourceIndex);
        // Passed over when the original is gone, when a copy names itself, or when its source lies
        // inside the backup, which must not be written over. The children are on the stack already
        // and still get their turn. An original deleted since the backup is not made again.
        if (!source || copy->sourceIndex == q || isContainedIn(copy->sourceIndex, root))
            continue;
        source->takeFrom(*copy);
        Qvc_Model* sourceModel = getModel(source->modelIndex);
        Qvc_Model* copyModel = getModel(copy->modelIndex);
        // The model is copied only when original and copy have separate ones. With a shared model
        // there is nothing to bring back, and it would be copied onto itself.
        if (sourceModel && copyModel && sourceModel != copyModel) {
            sourceModel->copyFrom(*copyModel);
            sourceModel->setModified();
        }
    }
    return done(root);
} QV_GUARD

// ---- Iteration ----------------------------------------------------------------------------------

QV_API int32_t Qvi_GetPartsNum(void) try {
    // The table is counted, not the tree. The iteration below uses the same isSkippedParts test,
    // so a full run meets as many parts as are counted here while the table does not change.
    int32_t count = 0;
    for (int32_t n = 0; n < partsTable().capacity(); ++n)
        if (!isSkippedParts(n))
            ++count;
    return done(count);
} QV_GUARD

QV_API int32_t Qvi_GetTopPartsIndex(void) try {
    // One cursor serves all callers, so a second iteration started in the middle of a first one
    // moves the first one too.
    gPartsCursor = 0;
    for (int32_t n = 0; n < partsTable().capacity(); ++n)
        if (!isSkippedParts(n)) {
            gPartsCursor = n;
            return done(n);
        }
    return done(-1);
} QV_GUARD

QV_API int32_t Qvi_GetNextPartsIndex(void) try {
    // Goes on behind the cursor and leaves it alone at the end. If 0, 2 and 5 are not skipped, the
    // calls give 0, 2, 5 and then -1 as often as they are repeated. Parts added behind the cursor
    // meanwhile are still found.
    for (int32_t n = gPartsCursor + 1; n < partsTable().capacity(); ++n)
        if (!isSkippedParts(n)) {
            gPartsCursor = n;
            return done(n);
        }
    return done(-1);
} QV_GUARD

QV_API int32_t Qvi_GetLastPartsIndex(void) try { return done(getLastPartsIndex()); } QV_GUARD

QV_API int32_t Qvi_CheckPartsIndex(int32_t parts) try {
    // Three answers: -1 for an index without a record, 1 for the buffer root, and 0 for every
    // other parts, those beneath the buffer root included.
    if (!isPartsIndex(parts))
        return done(-1);
    return done(parts == bufferRoot() ? 1 : 0);
} QV_GUARD

// ---- Actions ------------------------------------------------------------------------------------

QV_API int32_t Qvi_QueAction(int32_t parts) try {
    auto [record, error] = checkParts(parts);
    if (!record)
        return error;
    record->queAction();
    return done();
} QV_GUARD

QV_API int32_t Qvi_StopAction(int32_t parts) try {
    auto [record, error] = checkParts(parts);
    if (!record)
        return error;
    // Stopping the root stops all actions. For any other parts only its own state is cleared, and
    // its children are left as they are.
    if (parts == 0)
        record->stopAllActions();
    else
        record->actionState = 0;
    return done();
} QV_GUARD

QV_API int32_t Qvi_GetActionStatus(int32_t parts) try {
    auto [record, error] = checkParts(parts);
    if (!record)
        return error;
    return done(record->getActionStatus());
} QV_GUARD

QV_API int32_t Qvi_NeglectActionOffset(int32_t parts) try {
    auto [record, error] = checkParts(parts);
    if (!record)
        return error;
    record->followFlag = 0;
    return done();
} QV_GUARD

// ---- Sensors ------------------------------------------------------------------------------------

QV_API int32_t Qvi_GetSensorNum(int32_t parts) try {
    auto [record, error] = checkParts(parts);
    if (!record)
        return error;
    return done(record->sensorCount);
} QV_GUARD

QV_API int32_t Qvi_AddSensorForC(int32_t parts, int32_t position, const char* name, Vector3* centre,
                                 Vector3* size, int32_t kind, int32_t target) try {
    auto [record, error] = checkParts(parts, centre && size);
    if (!record)
        return error;
    // A missing and an empty name both reach addSensor as null.
    const int32_t count =
        record->addSensor(position, name && *name ? name : nullptr, *centre, *size, kind, target);
    // A failure has to be caught before the mask below, which would turn -1 into 65535 and make it
    // look like a count.
    if (count < 0)
        return engineLastError();
    return done(count & 0xFFFF);
} QV_GUARD

QV_API int32_t Qvi_AddSensor(int32_t parts, int32_t position, QvBasicString* name, Vector3* centre,
                             Vector3* size, int32_t kind, int32_t target) try {
    // Only the name is converted here; all checks are made by Qvi_AddSensorForC, which takes a
    // plain C string.
    return Qvi_AddSensorForC(parts, position, basicText(name), centre, size, kind, target);
} QV_GUARD

QV_API int32_t Qvi_SetSensor(int32_t parts, int32_t n, QvBasicString* name, Vector3* centre,
                             Vector3* size, int32_t kind, int32_t target) try {
    auto [record, error] = checkParts(parts, centre && size);
    if (!record)
        return error;
    // The text is dereferenced below without a null test, so basicText is relied on to give a
    // string even where the name is missing.
    const char* text = basicText(name);
    const int32_t count =
        record->setSensor(n, *text ? text : nullptr, *centre, *size, kind, target);
    if (count < 0)
        return engineLastError();
    return done(count & 0xFFFF);
} QV_GUARD

QV_API int32_t Qvi_GetSensor(int32_t parts, int32_t n, QvBasicString* name, Vector3* centre,
                             Vector3* size, int32_t* kind, int32_t* target) try {
    auto [record, error] = checkParts(parts);
    if (!record)
        return error;
    const Qvc_Sensor* sensor = record->getSensor(n);
    // An unknown sensor number and a missing output share one code. All outputs are tested before
    // the first is written, so a failed call leaves them untouched.
    if (!sensor || !name || !centre || !size || !kind || !target)
        return setEngineError(kErrBadSubIndex);
    setBasicString(name, sensor->name);
    *centre = sensor->centre;
    *size = sensor->size;
    *kind = sensor->type;
    *target = sensor->target;
    return done();
} QV_GUARD

QV_API int32_t Qvi_DelSensor(int32_t parts, int32_t n) try {
    auto [record, error] = checkParts(parts);
    if (!record)
        return error;
    const int32_t count = record->deleteSensor(n);
    // A failed deletion is answered with 65535, the 16-bit pattern of -1, and goes through done
    // like a normal count. Callers have to compare with that number, not test for a negative one.
    if (count < 0)
        return done(65535);
    // The selected sensor of the current parts keeps naming a sensor of the list.
    if (parts == currentPartsIndex() && drawInfo().selectedSensor >= count)
        drawInfo().selectedSensor = -1;
    return done(count);
} QV_GUARD

QV_API int32_t Qvi_SwapSensor(int32_t parts, int32_t n, int32_t m) try {
    auto [record, error] = checkParts(parts);
    if (!record)
        return error;
    return done(record->swapSensors(n, m));
} QV_GUARD

QV_API int32_t Qvi_CheckSensor(int32_t parts, Vector3* point, int32_t mode) try {
    auto [record, error] = checkParts(parts, point);
    if (!record)
        return error;
    record->checkSensors(*point, mode);
    return done();
} QV_GUARD

QV_API int32_t Qvi_SetSelectSensor(int32_t n) try {
    // Works on the current parts rather than on one handed over, and fails with the bad index code
    // when the current index names no record.
    auto [current, error] = checkParts(currentPartsIndex());
    if (!current)
        return error;
    // -1 is allowed and leaves no sensor selected, the value Qvi_DelSensor sets too.
    if (n < -1 || n >= current->sensorCount)
        return setEngineError(kErrNone);
    current->selectSensor(n);
    return done();
} QV_GUARD

QV_API int32_t Qvi_GetSensorBoundary(int32_t parts, int32_t n, int32_t corner, Vector3* point) try {
    auto [record, error] = checkParts(parts);
    if (!record)
        return error;
    Qvc_Sensor* sensor = record->getSensor(n);
    if (!sensor)
        return setEngineError(kErrNone);
    // A sensor has only the corners 0 and 1, where Qvi_GetPartsBoundary takes 0 to 3. The sensor
    // number is judged before the corner and the pointer.
    if (!point || corner < 0 || corner > 1)
        return missingArgument();
    *point = sensor->getCorner(corner);
    return done();
} QV_GUARD

// ---- Profile and routes -------------------------------------------------------------------------

QV_API int32_t Qvi_CheckProfile(int32_t parts, int32_t recompute) try {
    auto [record, error] = checkParts(parts);
    if (!record)
        return error;
    return done(record->checkProfile(recompute));
} QV_GUARD

QV_API int32_t Qvi_GetActionRouteNum(int32_t parts) try {
    auto [record, error] = checkParts(parts);
    if (!record)
        return error;
    return done(record->routeCount);
} QV_GUARD

QV_API int32_t Qvi_GetActionRoute(int32_t parts, int32_t n) try {
    auto [record, error] = checkParts(parts);
    if (!record)
        return error;
    // Positions run from 0 to the route count less one; any other is answered with kErrNone.
    if (n < 0 || n >= record->routeCount)
        return setEngineError(kErrNone);
    return done(record->routes[n]);
} QV_GUARD

QV_API int32_t Qvi_clearActionRoute(int32_t parts) try {
    auto [record, error] = checkParts(parts);
    if (!record)
        return error;
    record->clearRoutes();
    return done();
} QV_GUARD

QV_API int32_t Qvi_addActionRoute(int32_t parts, int32_t target) try {
    auto [record, error] = checkBothParts(parts, target);
    if (!record)
        return error;
    // addRoute answers with the count whether or not it added anything, so an unchanged count
    // alone does not tell why. Only together with the memory error is it a failure; otherwise the
    // unchanged count is a normal answer.
    const int32_t before = record->routeCount;
    const int32_t count = record->addRoute(target);
    if (count == before && engineLastError() == kErrMemory)
        return kErrMemory;
    return done(count);
} QV_GUARD

QV_API int32_t Qvi_delActionRouteByIndex(int32_t parts, int32_t target) try {
    auto [record, error] = checkBothParts(parts, target);
    if (!record)
        return error;
    // target is the index of the parts the route leads to. Qvi_delActionRouteByPosition takes the
    // place in the list instead.
    return done(record->removeRouteTo(target));
} QV_GUARD

QV_API int32_t Qvi_delActionRouteByPosition(int32_t parts, int32_t n) try {
    auto [record, error] = checkParts(parts);
    if (!record)
        return error;
    if (n < 0 || n >= record->routeCount)
        return setEngineError(kErrNone);
    return done(record->removeRouteAt(n));
} QV_GUARD

QV_API int32_t Qvi_checkLoopActionRoute(int32_t a, int32_t b) try {
    if (const int32_t error = checkBothParts(a, b).error)
        return error;
    // Tells whether routes lead from b to a. With routes 3 to 4 and 4 to 6, a of 6 and b of 3
    // gives 1, and the reverse gives 0. Asked before a route from a to b is added, an answer of 1
    // means the new route would close a loop. A parts is taken to reach itself.
    std::vector<bool> visited(partsTable().capacity(), false);
    return done(reachedByRoutes(a, b, visited) ? 1 : 0);
} QV_GUARD

// ---- Wizard, search, switches -------------------------------------------------------------------

QV_API int32_t Qvi_SetWizard(int32_t parts, int32_t wizardId, QvBasicString* name,
                             QvBasicString* text, QvBasicString* fileName) try {
    auto [record, error] = checkParts(parts);
    if (!record)
        return error;
    // For name and text only a null string becomes null; an empty one is passed on as it is. The
    // file name differs: an empty path becomes null.
    const char* wizard = name && *name ? *name : nullptr;
    const char* second = text && *text ? *text : nullptr;
    // Held in a variable because setWizard receives a pointer into it, which has to stay good
    // until the call returns.
    const std::string file = qvpath::fromStored(basicText(fileName));
    return passOn(
        record->setWizard(wizardId, wizard, second, file.empty() ? nullptr : file.c_str()));
} QV_GUARD

QV_API int32_t Qvi_GetWizard(int32_t parts, int32_t* wizardId, QvBasicString* name,
                             QvBasicString* text, QvBasicString* fileName) try {
    auto [record, error] = checkParts(parts, wizardId && name && text);
    if (!record)
        return error;
    *wizardId = record->wizardId;
    setBasicString(name, record->wizardName);
    setBasicString(text, record->wizardText);
    // fileName is read, not filled, and may be missing, which is why it is not among the checked
    // outputs. Without a path the routine ends here with the other outputs set; with one,
    // getWizard is run on it and its result decides the answer.
    const std::string file = qvpath::fromStored(basicText(fileName));
    if (file.empty())
        return done();
    return passOn(record->getWizard(file.c_str()));
} QV_GUARD

QV_API int32_t Qvi_GetWizardID(int32_t parts) try {
    auto [record, error] = checkParts(parts);
    if (!record)
        return error;
    return done(record->wizardId);
} QV_GUARD

QV_API int32_t Qvi_SearchPartsName(int32_t parts, QvBasicString* name) try {
    auto [record, error] = checkParts(parts);
    if (!record)
        return error;
    // Looks at the direct children only, compares byte for byte and returns the first match. An
    // empty name finds the first child whose name is empty.
    const std::string_view wanted(basicText(name));
    for (uint16_t i = 0; i < record->childCount; ++i)
        if (const Qvc_Parts* child = getParts(record->children[i]);
            child && std::string_view(child->name) == wanted)
            return done(record->children[i]);
    return done(-1);
} QV_GUARD

QV_API int32_t Qvi_SetPartsHandleControlSW(int32_t parts, int32_t move, int32_t rotate,
                                           int32_t size) try {
    auto [record, error] = checkParts(parts);
    if (!record)
        return error;
    // Three switches of three bits each, at bits 0, 4 and 8. A move of 7, a rotate of 2 and a size
    // of 1 give 0x007 + 0x020 + 0x100 = 0x127. Higher bits of the arguments are dropped, and the
    // former value is replaced as a whole. Qvi_GetPartsHandleControlSW uses the same shifts, so
    // the two have to change together.
    record->handleControl =
        uint32_t(move & 7) | (uint32_t(rotate & 7) << 4) | (uint32_t(size & 7) << 8);
    return done();
} QV_GUARD

QV_API int32_t Qvi_GetPartsHandleControlSW(int32_t parts, int32_t* move, int32_t* rotate,
                                           int32_t* size) try {
    auto [record, error] = checkParts(parts, move && rotate && size);
    if (!record)
        return error;
    *move = int32_t(record->handleControl & 7);
    *rotate = int32_t((record->handleControl >> 4) & 7);
    *size = int32_t((record->handleControl >> 8) & 7);
    return done();
} QV_GUARD

QV_API int32_t Qvi_SetPartsLayerDispSW(int32_t parts, int32_t value) try {
    auto [record, error] = checkParts(parts);
    if (!record)
        return error;
    record->layerSwitch = value;
    return done();
} QV_GUARD

QV_API int32_t Qvi_GetPartsLayerDispSW(int32_t parts, int32_t* value) try {
    auto [record, error] = checkParts(parts, value);
    if (!record)
        return error;
    *value = record->layerSwitch;
    return done();
} QV_GUARD

// ---- Lines --------------------------------------------------------------------------------------

QV_API int32_t Qvi_CalcPartsOffsetMatrix(int32_t parts) try {
    auto [record, error] = checkParts(parts);
    if (!record)
        return error;
    record->calcOffsetMatrices(nullptr);
    return done();
} QV_GUARD

QV_API int32_t Qvi_GetLines(int32_t parts, int32_t* count, Vector3** points) try {
    auto [record, error] = checkParts(parts, count && points);
    if (!record)
        return error;
    *count = 0;
    *points = nullptr;
    // Done first, so that the lines are collected from the present placements.
    record->calcOffsetMatrices(nullptr);
    Qvc_SegmentList list;
    record->collectLines(list);
    Vector3* array = nullptr;
    int32_t n = 0;
    if (list.count > 0) {
        // Taken with malloc because the array passes to the caller, who gives it back through
        // Qvi_ReleaseLines and its std::free. The two have to stay a pair.
        array = static_cast<Vector3*>(std::malloc(sizeof(Vector3) * list.count));
        if (!array) {
            // The list has to be released on this way out too. The outputs already hold 0 and
            // null, so the caller is not left with a stray pointer.
            releaseSegmentList(list);
            return setEngineError(kErrMemory);
        }
        // The slots may have gaps, so the whole capacity is scanned and the filled ones are packed
        // together: a point, a gap and another point give an array of two. The test against
        // list.count keeps the writing inside the array, which has room for just that many.
        for (uint16_t i = 0; i < list.capacity && n < list.count; ++i)
            if (list.slots[i])
                array[n++] = *list.slots[i];
    }
    // The points were copied by value, so the array outlives the list. Without any line the caller
    // gets a count of 0, a null pointer and success.
    releaseSegmentList(list);
    *count = n;
    *points = array;
    return done();
} QV_GUARD

QV_API int32_t Qvi_ReleaseLines(int32_t /*ignored*/, Vector3* points) try {
    // std::free accepts null, so the empty answer of Qvi_GetLines may be handed in as well.
    std::free(points);
    return done();
} QV_GUARD

// ---- Part-tree file -----------------------------------------------------------------------------

QV_API int32_t Qvi_GetPartsDirectoryInf(int32_t parts, int32_t firstColumn, FILE* file) try {
    if (const int32_t error = checkParts(parts).error)
        return error;
    if (!file)
        return setEngineError(kErrOpen);
    writeDirectoryLines(parts, firstColumn, file);
    // The results of the single fprintf calls are not looked at; the error flag of the stream
    // stays set and tells afterwards. The stream remains open and belongs to the caller.
    if (std::ferror(file))
        return setEngineError(kErrWrite);
    return done();
} QV_GUARD

// The lines are gathered first and the file written whole under a temporary name, so that the
// reader never meets half a file and a failure leaves an earlier file as it was.
QV_API int32_t Qvi_PartsDirInfFileOut(int32_t parts, QvBasicString* path) try {
    const std::string target = qvpath::fromStored(basicText(path));
    if (target.empty())
        return setEngineError(kErrOpen);
    char* lines = nullptr;
    std::size_t size = 0;
    // The stream lets writeDirectoryLines write to memory as if to a file. lines and size may be
    // relied on only once the stream is closed.
    FILE* memory = open_memstream(&lines, &size);
    if (!memory)
        return setEngineError(kErrMemory);
    // Remembered rather than returned at once: an index without a record still writes the file,
    // with no lines in it, and the bad index is answered at the end.
    const bool valid = isPartsIndex(parts);
    // The top parts has itself in the first column too, since no parent is listed above it.
    if (valid)
        writeDirectoryLines(parts, parts, memory);
    // Asked before fclose, after which the stream must not be touched. The closing can fail on its
    // own, so its result is kept separately.
    const bool written = !std::ferror(memory);
    const bool closed = std::fclose(memory) == 0;
    // The && chain leaves the target alone unless all lines were gathered and the stream closed
    // without error.
    const bool saved = written && closed && qvpath::writeFileAtomically(target, lines, size);
    // The buffer of open_memstream belongs to the caller and is not freed by fclose. It is
    // released here for success and failure alike.
    std::free(lines);
    // A failure while gathering is put down to memory; one after that can only come from writing
    // the file.
    if (!saved)
        return setEngineError(written && closed ? kErrOpen : kErrMemory);
    return valid ? done() : badIndex();
} QV_GUARD

QV_API int32_t Qvi_PartsLevelChk(int32_t a, int32_t b) try {
    if (const int32_t error = checkBothParts(a, b).error)
        return error;
    // Answers -1 when b lies beneath a, else 1. With parts 2 beneath parts 1, the pair 1, 2 gives
    // -1 and the pair 2, 1 gives 1. Equal indexes are settled before isContainedIn is asked and
    // give 1.
    return done(a != b && isContainedIn(b, a) ? -1 : 1);
} QV_GUARD

} // extern "C"
