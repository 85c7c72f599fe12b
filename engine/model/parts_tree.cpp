// The tree operations behind the 1500 routines: building and cutting the tree, copies, and the
// containment and iteration tests that keep the detached subtrees (buffer, backup, hidden) out
// of the rest of the engine's sight.
#include "engine.h"
#include "model.h"
#include "model/modeldeletion.h"
#include "parts.h"
#include "partstable.h"

int32_t isContainedIn(int32_t p, int32_t r) {
    // The parent links of a sound tree end in 0 or -1; the step count bounds a damaged one.
    for (int32_t steps = 0; steps <= int32_t(partsTable().capacity()) + 1; ++steps) {
        if (p == r)
            return 1;
        if (p == 0 || p == -1)
            return 0;
        p = getPartsParent(p);
    }
    return 0;
}

bool isSkippedParts(int32_t n) {
    if (!isPartsIndex(n))
        return true;
    return isContainedIn(n, bufferRoot()) || isContainedIn(n, backupRoot()) ||
           isContainedIn(n, hiddenRoot());
}

int32_t createChildParts(int32_t p) {
    Qvc_Parts* parent = getParts(p);
    if (!parent)
        return setEngineError(kErrBadIndex);
    const int32_t n = createParts();
    if (n < 0)
        return setEngineError(kErrTableFull);
    setPartsParent(n, p);
    if (parent->addChild(n) < 0) {
        releasePartsSlot(n);
        return kErrMemory;
    }
    return n;
}

int32_t attachParts(int32_t p, int32_t c) {
    Qvc_Parts* parent = getParts(p);
    Qvc_Parts* child = getParts(c);
    // A parts under its own subtree would make a cycle, and the root never moves.
    if (!parent || !child || c == 0 || c == p || isContainedIn(p, c))
        return setEngineError(kErrBadIndex);
    const int32_t old = getPartsParent(c);
    if (parent->addChild(c) < 0)
        return kErrMemory;
    // A parts stands in one children list only: it leaves its former place (under the same
    // parent, the first of its two entries), so that a move always makes it the last child.
    if (Qvc_Parts* former = getParts(old))
        former->removeChild(c);
    setPartsParent(c, p);
    child->setModified();
    return c;
}

int32_t divorceParts(int32_t c) {
    const int32_t p = getPartsParent(c);
    if (Qvc_Parts* parent = getParts(p))
        parent->removeChild(c);
    setPartsParent(c, -1);
    return 0;
}

int32_t deletePartsTree(int32_t c) {
    Qvc_Parts* parts = getParts(c);
    if (!parts)
        return setEngineError(kErrBadIndex);
    divorceParts(c);
    if (const int32_t m = parts->modelIndex; isModelIndex(m)) {
        if (getModelUserCount(m) <= 1 && (getModelUserCount(m) == 0 || getModelUser(m, 0) == c))
            deleteModel(m);
        else
            divorcePartsModel(c);
    }
    parts->modelIndex = -1;
    // Each child leaves the list as it is deleted, so the first one is the next each time.
    for (int32_t guard = parts->childCount; parts->childCount > 0 && guard >= 0; --guard) {
        const int32_t child = parts->children[0];
        if (!isPartsIndex(child) || child == c) {
            parts->removeChild(child);
            continue;
        }
        deletePartsTree(child);
        // A child that is not attached here (a damaged list) is dropped from it.
        if (parts->childCount > 0 && parts->children[0] == child)
            parts->removeChild(child);
    }
    releasePartsSlot(c);
    return 0;
}

int32_t addPartsModel(int32_t p, int32_t m) {
    Qvc_Parts* parts = getParts(p);
    if (!parts || !isModelIndex(m))
        return setEngineError(kErrBadIndex);
    // A parts has one model: a former one is left first, so that its user list stays true.
    if (parts->modelIndex >= 0 && parts->modelIndex != m)
        divorcePartsModel(p);
    if (addModelUser(m, p) < 0)
        return kErrMemory;
    parts->modelIndex = m;
    parts->setModified();
    return 0;
}

int32_t divorcePartsModel(int32_t p) {
    Qvc_Parts* parts = getParts(p);
    if (!parts)
        return setEngineError(kErrBadIndex);
    const int32_t m = parts->modelIndex;
    if (m < 0)
        return -1;
    parts->modelIndex = -1;
    parts->setModified();
    if (isModelIndex(m))
        removeModelUser(m, p);
    return m;
}

int32_t copyPartsTree(int32_t c, int32_t mode) {
    PartsRecursionGuard guard;
    Qvc_Parts* source = getParts(c);
    if (!source)
        return setEngineError(kErrBadIndex);
    if (guard.tooDeep())
        return setEngineError(kErrMemory);
    const int32_t n = createParts();
    if (n < 0)
        return setEngineError(kErrTableFull);
    Qvc_Parts* copy = getParts(n);
    copy->copyFrom(*source);
    // The table may have grown: the source record stays where it is, only the arrays moved.
    if (const int32_t m = source->modelIndex; isModelIndex(m)) {
        int32_t use = m;
        if (mode == 0 || (mode == 2 && getModelUserCount(m) == 1)) {
            use = createModel();
            if (use < 0) {
                deletePartsTree(n);
                return setEngineError(kErrTableFull);
            }
            getModel(use)->copyFrom(*getModel(m));
        }
        if (addPartsModel(n, use) < 0) {
            if (use != m)
                deleteModel(use);
            deletePartsTree(n);
            return kErrMemory;
        }
    }
    for (uint16_t i = 0; i < source->childCount; ++i) {
        const int32_t child = source->children[i];
        if (!isPartsIndex(child) || child == c)
            continue;
        const int32_t childCopy = copyPartsTree(child, mode);
        if (childCopy < 0) {
            deletePartsTree(n);
            return childCopy;
        }
        if (attachParts(n, childCopy) < 0) {
            deletePartsTree(childCopy);
            deletePartsTree(n);
            return kErrMemory;
        }
    }
    return n;
}
