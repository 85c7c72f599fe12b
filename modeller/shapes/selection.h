// What is selected in the scene and what the drag creation is making: the words the commands,
// the mouse, the dialogs and the mode application read.
//
// One selection at a time: a part (parts not -1, model, shape and shapeType -1) or a shape of
// a model (parts -1), never both. The operations below decide between the two by parts alone.
#pragma once

#include "common/selectionstate.h"

#include "vendra.h"

#include <QString>
#include <cstdint>
#include <vector>

// A window point of a drawing area, in pixels.
struct WindowPoint {
    int32_t x = 0, y = 0;
    bool operator==(const WindowPoint&) const = default;
};

struct CreateDragRecord {
    int16_t shapeType = 0;     // type code of the shape being drag-created, or kFloorCeilingShape
    int16_t outlineKind = 1;   // 0 line, 1 rectangle, 2 circle as a polygon, 3 regular polygon
    int16_t roundPoints = 24;  // corners of the outline of kinds 2 and 3
    bool hasTopRatio = false;  // the perspective creation also asks for the top ratio
    int16_t step = 0;          // 0 idle, 1 base, 2-3 height, 4-5 top ratio (perspective)
    int16_t view = -1;         // the area the drag started in; -1 refused
    Vector3 points[4]{};       // base start and end; the matching top corners (perspective)
    float measure[2] = {0, 1}; // height and top ratio; radius and aspect of an ellipse
    float heightSign = 1;      // the side of the base the height was pulled to
    int16_t drawnKind = -1;    // the outline on the canvas: -1 none, 0 line, 1 box, 2 ellipse,
                               // 3 polygon
    std::vector<WindowPoint> outline;     // the outline drawn now
    std::vector<WindowPoint> baseOutline; // the base kept during the perspective's later steps
};
inline CreateDragRecord CreateDragState;

// 0 when the selected model was made for the new shape, 1 when it existed.
inline int16_t ShapeModelExisted = 1;
// The part dialog open: 0 none, 1 placement, 2 schedule editor.
inline int16_t PartDialogKind = 0;

// Ends the current selection: the engine fixes the selected shape or drops the selected part
// (view handles back to 7, 7, 7), the words become -1, the paste displacement stops learning,
// a deferred autosave runs, and a mode 2 or 4 becomes 1 (the word only, not applied).
void Mdl_DeselectAll();

// Name and placement of the selection from the engine into the record, then the backup.
void Mdl_ReadSelection();
// The record's name and placement to the engine; the paste displacement learns it.
void Mdl_WriteSelection();
void Mdl_BackupSelection();
// The backup back into the record (nothing is written to the engine).
void Mdl_RestoreSelection();

// Switches of the selected part and shape, answered as check-box values 1 or 0. With no part
// selected the part getters answer display 1, layer list 0, lock 0 and the setters do nothing.
int32_t Prt_GetLock();
int32_t Mdl_GetShapeLock();
int32_t Prt_GetDisp();
int32_t Prt_GetLayerDispSW();
void Prt_SetDisp(int16_t value);
void Prt_SetLayerDispSW(int16_t value);
// Any non-zero value locks (masks 0); 0 unlocks (masks 7).
void Prt_SetLock(int16_t value);
// Only exactly 1 locks; 0 and the grey 2 unlock.
void Mdl_SetShapeLock(int16_t value);
