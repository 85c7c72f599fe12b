// What is selected in the scene and what the drag creation is making: the words the commands,
// the mouse and the mode application read.
#pragma once

#include "vendra.h"

#include <QString>
#include <cstdint>

struct SelectionStateRecord {
    int32_t parts = -1;          // the selected part; -1 when a shape or nothing is selected
    int32_t model = -1;          // the selected shape's model; -1 none
    int32_t shape = -1;          // the selected shape in that model; -1 none
    int16_t shapeType = 0;       // type code of the selected shape
    bool pickCycleArmed = false; // a selection was just made; the next pick may cycle
    int16_t newShape = 0;        // 1 while the selected shape was just created
    int16_t dragHandleKind = -1; // the grabbed handle; -1 none
    // Name and placement as last read from or written to the engine (current unit, degrees; a
    // part's size is its scale), and the copy taken at reading for Restore and Cancel.
    QString name;
    Vector3 location{}, rotation{}, size{1, 1, 1};
    QString backupName;
    Vector3 backupLocation{}, backupRotation{}, backupSize{1, 1, 1};
};
inline SelectionStateRecord SelectionState;

struct CreateDragRecord {
    int16_t shapeType = 0;    // type code of the shape being drag-created (99 floor/ceiling)
    int16_t outlineKind = 1;  // 0 line, 1 rectangle, 2 circle as a polygon, 3 regular polygon
    int16_t roundPoints = 24; // corners of the outline of kinds 2 and 3
    bool hasTopRatio = false; // the perspective creation also asks for the top ratio
    int16_t step = 0;         // drag step counter
};
inline CreateDragRecord CreateDragState;

// 0 when the selected model was made for the new shape, 1 when it existed.
inline int16_t ShapeModelExisted = 1;
// The part dialog open: 0 none, 1 placement, 2 schedule editor.
inline int16_t PartDialogKind = 0;

// Ends the current selection: the engine fixes the selected shape, the words become -1 and a
// mode 2 or 4 becomes 1 (the word only, not applied).
void Mdl_DeselectAll();
// 1 when the selected part (all its handle switches 0) or shape is locked, else 0.
int32_t Prt_GetLock();
int32_t Mdl_GetShapeLock();
// 1 when the selected part is displayed or no part is selected; its layer-list switch.
int32_t Prt_GetDisp();
int32_t Prt_GetLayerDispSW();
