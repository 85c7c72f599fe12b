// The parts table: the parts records, the parent of each slot and the index map. Slot 0 holds the
// root from initialisation on; the special subtrees (buffer, hidden, backup) live in the table
// detached, with parent -1.
#pragma once

#include "base/table.h"
#include "parts.h"

#include <cstdint>

constexpr uint16_t kPartsTableStep = 5;

// Column 0: the parent parts index of each slot (-1 for the root and detached subtrees).
using PartsTable = Table<Qvc_Parts, IndexColumn>;
PartsTable& partsTable();

bool isPartsIndex(int32_t n);
Qvc_Parts* getParts(int32_t n);    // null for an empty or out-of-range slot
int32_t getPartsParent(int32_t n); // -1 outside the table
void setPartsParent(int32_t n, int32_t parent);

// A new parts in the first empty slot (the table grows when none is left), with its own index
// and default name; its index, or -1 with nothing created.
int32_t createParts();
// The first new slot, or -1 with -16 reported and the table unchanged.
int32_t growPartsTable();
// Deletes the record of slot n and empties the slot (parent and index-map entry -1); children and
// models are not touched.
void releasePartsSlot(int32_t n);
// Sets index-map entry n, growing the table by one step when n is not below the capacity; false
// for an index one step does not reach (a damaged file) or when the table cannot grow.
bool setPartsIndexMap(int32_t n, int32_t value);
int32_t getPartsIndexMap(int32_t n);
// The highest occupied slot above 0, or -1.
int32_t getLastPartsIndex();

// Frees the old table, forgets the special parts, makes n empty slots and the root in slot 0 and
// sets the current parts to 0 and the last error to 0; false when memory runs out.
bool initPartsTable(uint16_t n);
void freePartsTable();
// Buffer root, hidden root, hidden parent and backup root become -1.
void clearSpecialParts();

// ---- Walking the tree ---------------------------------------------------------------------------

// A tree read from a damaged file could hold a cycle; every recursive walk of the tree stops this
// deep instead of recursing without end.
constexpr int32_t kDeepestParts = 4096;
struct PartsRecursionGuard {
    PartsRecursionGuard() { ++depth(); }
    ~PartsRecursionGuard() { --depth(); }
    PartsRecursionGuard(const PartsRecursionGuard&) = delete;
    PartsRecursionGuard& operator=(const PartsRecursionGuard&) = delete;
    bool tooDeep() const { return depth() > kDeepestParts; }
    static int32_t& depth() {
        static int32_t value = 0;
        return value;
    }
};

// 1 when p equals r or lies below it; 0 when p reaches 0 or -1 first. So r = -1 matches every
// parts of a detached subtree and r = 0 every parts attached under the root.
int32_t isContainedIn(int32_t p, int32_t r);
// True for a slot that iteration and counting pass over: empty, or inside the buffer, the backup
// or the hidden subtree (a special root of -1 passes over every detached subtree).
bool isSkippedParts(int32_t n);

// ---- Tree operations (the bodies of the 1500 routines; errors reported) -------------------------

// A new empty last child of p; its index, or -1 (-17 reported) when the table cannot grow.
int32_t createChildParts(int32_t p);
// c becomes the last child of p, leaving a parent it had first. Refused with -2 when either is
// invalid, c is the root, c equals p or p lies in c's subtree. c, or the negative code.
int32_t attachParts(int32_t p, int32_t c);
// c leaves its parent (nothing when it has none); 0.
int32_t divorceParts(int32_t c);
// c and its subtree deleted: a model used by it alone goes with it, a shared one stays with the
// other users. 0.
int32_t deletePartsTree(int32_t c);
// A detached copy of c's subtree: mode 0 duplicates every model, 1 shares every model, 2
// duplicates a model with one user and shares the others. Its index, or a negative code.
int32_t copyPartsTree(int32_t c, int32_t mode);
// The model gets p as a user and p uses the model; 0, or -2 / -16.
int32_t addPartsModel(int32_t p, int32_t m);
// p leaves its model's users; the model it had, or -1 when none.
int32_t divorcePartsModel(int32_t p);

// ---- Save and load drivers ----------------------------------------------------------------------

// Every index-map entry -1 (before a save or a load).
void clearPartsIndexMap();
// File indexes 0, 1, 2, ... (above any given outside the subtree) in the pre-order of top's
// subtree. Qvc_Parts::saveFile does it itself for a top parts that has no file index.
void numberPartsForSave(int32_t top);
// After the whole file is read: the route and sensor targets of every parts read by the last
// top-level Qvc_Parts::loadFile, held as file indexes, become table indexes. A target the file
// does not hold drops its route and switches its sensor off. The number of parts mapped.
int32_t mapLoadedPartsTargets();

// Called with a parts slot as it is released, so that what the layers above keep of it (the
// views' path actions) lets it go; the view layer installs it.
using PartsReleasedHook = void (*)(int32_t parts);
void setPartsReleasedHook(PartsReleasedHook hook);
