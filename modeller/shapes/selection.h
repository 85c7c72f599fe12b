// What is selected in the scene and what the drag creation is making: the words the commands,
// the mouse and the mode application read.
#pragma once

#include <cstdint>

struct SelectionStateRecord {
    int32_t parts = -1;          // the selected part; -1 when a shape or nothing is selected
    int32_t model = -1;          // the selected shape's model; -1 none
    int32_t shape = -1;          // the selected shape in that model; -1 none
    int16_t shapeType = 0;       // type code of the selected shape
    bool pickCycleArmed = false; // a selection was just made; the next pick may cycle
};
inline SelectionStateRecord SelectionState;

struct CreateDragRecord {
    int16_t shapeType = 0; // type code of the shape being drag-created
};
inline CreateDragRecord CreateDragState;

// Ends the current selection: the engine fixes the selected shape, the words become -1 and a
// mode 2 or 4 becomes 1 (the word only, not applied).
void Mdl_DeselectAll();
// 1 when the selected part (all its handle switches 0) or shape is locked, else 0.
int32_t Prt_GetLock();
int32_t Mdl_GetShapeLock();
// 1 when the selected part is displayed or no part is selected; its layer-list switch.
int32_t Prt_GetDisp();
int32_t Prt_GetLayerDispSW();
