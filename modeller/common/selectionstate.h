// The one selection of the scene, as the commands, the mouse, the dialogs and the status panels
// read it; the operations on it are in shapes/selection.h.
#pragma once

#include "vendra.h"

#include <QString>
#include <cstdint>

struct SelectionStateRecord {
    int32_t parts = -1;          // the selected part; -1 when a shape or nothing is selected
    int32_t model = -1;          // the selected shape's model; -1 none
    int32_t shape = -1;          // the selected shape in that model; -1 none
    int16_t shapeType = -1;      // type code of the selected shape; -1 none
    bool pickCycleArmed = false; // a selection was just made; the next pick may cycle
    int16_t newShape = 0;        // 1 while the selected shape was just created
    int16_t dragHandleKind = -1; // -1 nothing, 0 move, 1 size handle, 2 rotation handle, 3 move
    int16_t dragHandleAxis = 0;  // size handle ±(axis + 1), rotation handle axis + 1
    // Name and placement as last read from or written to the engine (lengths in the current
    // unit, degrees), with the copy that the dialogs' Restore and Cancel put back.
    QString name;
    Vector3 location{}, rotation{}, size{};
    QString backupName;
    Vector3 backupLocation{}, backupRotation{}, backupSize{};
};
inline SelectionStateRecord SelectionState;

// The placement half of the undo record: the selection's placement taken at a press and by a
// key nudge. The camera half is UndoViewRecord.
struct PlacementRecord {
    Vector3 location{}, rotation{}, size{};
};
inline PlacementRecord DragStartPlacement;
