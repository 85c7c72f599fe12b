/*
 * Keeps the one parts table, built on first use, and reaches its slots by index. Creating a parts
 * takes a slot and stores the slot's number in the record. Releasing one first cuts what still
 * points at the slot (the hook's listener, routes, sensors, special indexes, selection) and erases
 * the record last. Initialising frees the old table and forgets the special parts before it makes
 * the root.
 */
#include "partstable.h"

#include "drawinfo.h"
#include "engine.h"
#include "sensor.h"

PartsTable& partsTable() {
    static PartsTable table(kPartsTableStep);
    return table;
}

bool isPartsIndex(int32_t n) {
    return partsTable().holds(n);
}

Qvc_Parts* getParts(int32_t n) {
    return partsTable().at(n);
}

int32_t getPartsParent(int32_t n) {
    // Only the range is checked here, not whether the slot is occupied.
    return partsTable().inRange(n) ? partsTable().column<0>(n) : -1;
}

void setPartsParent(int32_t n, int32_t parent) {
    if (partsTable().inRange(n))
        partsTable().column<0>(n) = parent;
}

int32_t createParts() {
    const int32_t n = partsTable().create(kPartsTableStep);
    if (n < 0)
        return -1;
    Qvc_Parts* parts = partsTable().at(n);
    parts->ownIndex = n;
    parts->setName(nullptr);
    return n;
}

int32_t growPartsTable() {
    return partsTable().grow();
}

namespace {

PartsReleasedHook gPartsReleased = nullptr;

} // namespace

void setPartsReleasedHook(PartsReleasedHook hook) {
    gPartsReleased = hook;
}

void releasePartsSlot(int32_t n) {
    if (!isPartsIndex(n))
        return;
    // A walk must never fire the action of whatever part later takes this slot.
    if (gPartsReleased)
        gPartsReleased(n);
    // Nor may a route or a sensor reach it.
    for (int32_t p = 0; p < partsTable().capacity(); ++p) {
        Qvc_Parts* parts = getParts(p);
        if (!parts || p == n)
            continue;
        // Repeats until a call leaves routeCount unchanged, so duplicate routes go too. If each
        // call drops one, two routes to n take the count 2, 1, 0 and a third call ends the loop.
        for (int32_t before = -1; before != parts->routeCount;) {
            before = parts->routeCount;
            parts->removeRouteTo(n);
        }
        parts->disableSensorsAimedAt(n);
    }
    // The special indexes and the selection must not name whatever later takes the slot.
    if (bufferRoot() == n)
        setBufferRoot(-1);
    if (hiddenRoot() == n)
        setHiddenRoot(-1);
    if (hiddenParent() == n)
        setHiddenParent(-1);
    if (backupRoot() == n)
        setBackupRoot(-1);
    // The current index falls back to the root in slot 0, not to -1.
    if (currentPartsIndex() == n) {
        setCurrentPartsIndex(0);
        drawInfo().selectedSensor = -1;
    }
    if (drawInfo().selectedParts == n)
        drawInfo().selectedParts = -1;
    // Erased last, so the hook above runs while slot n still holds its record.
    partsTable().erase(n);
}

bool setPartsIndexMap(int32_t n, int32_t value) {
    return partsTable().setIndexMap(n, value);
}

int32_t getPartsIndexMap(int32_t n) {
    return partsTable().indexMap(n);
}

int32_t getLastPartsIndex() {
    for (int32_t n = int32_t(partsTable().capacity()) - 1; n > 0; --n)
        if (partsTable().holds(n))
            return n;
    return -1;
}

bool initPartsTable(uint16_t n) {
    freePartsTable();
    clearSpecialParts();
    if (!partsTable().allocate(n))
        return false;
    // The first empty slot of the new table is 0; any other result, -1 included, means there is no
    // root.
    if (createParts() != 0)
        return false;
    setCurrentPartsIndex(0);
    clearEngineError();
    return true;
}

void freePartsTable() {
    partsTable().free();
    setBufferRoot(-1);
}

void clearSpecialParts() {
    setBufferRoot(-1);
    setHiddenRoot(-1);
    setHiddenParent(-1);
    setBackupRoot(-1);
}
