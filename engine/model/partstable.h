// The parts table: the parts records, the parent of each slot and the index map. Slot 0 holds the
// root from initialisation on; the special subtrees (buffer, hidden, backup) live in the table
// detached, with parent -1.
#pragma once

#include "parts.h"
#include "table.h"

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
