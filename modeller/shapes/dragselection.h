// Placing the selection by mouse: a drag moves it in the plane of the pressed view (in the
// perspective view the plane PerspectiveAxis chooses), stretches it by a size handle or turns
// it by a rotation handle, as the press's pick found (SelectionState.dragHandleKind); moves snap
// to the grid, drop onto what lies below with gravity, and fit parts into walls in the
// wall-opening mode. Every step starts again from DragStartPlacement and the press position.
#pragma once

#include "vendra.h"

#include <functional>

class QPainter;

// Reads the handle frame of the selection (axes and handle box) at a press, for the size and
// rotation drags that follow.
void Mdl_ReadHandleFrame();
// One step of a drag; the press position moves to the current one when wall fitting switched
// the plane of movement.
void Mdl_DragSelection(int view, int shift, float x, float y, float lastX, float lastY,
                       float& pressX, float& pressY);
// Lowers or raises the location's z onto the first surface below it.
void Mdl_DropOnObjects(Vector3& location);

// The open dialog refilled from the selection's placement. The dialogs hand in their refill
// (a shape dialog's Mdl_SetData by shape type, the placement dialog's and the schedule's
// Prt_SetData).
struct PanelRefreshHooks {
    std::function<void(int shapeType)> shapeDialog;
    std::function<void()> partAllocate;
    std::function<void()> schedule;
};
PanelRefreshHooks& panelRefreshHooks();
void Mdl_RefreshPanel();

// The red marks on the edges of a plan view where the reference planes meet it, pointing to
// the side new shapes go to; nothing in the perspective view, in walk-through or during a drag.
void Mdl_DrawBasePlaneMarks(int view, QPainter& painter);

// The placement a move drag gives: start location plus the difference of the two plane
// points, snapped in the plane (all axes but the normal) when snap is set.
Vector3 movedLocation(const Vector3& start, const Vector3& pressPoint, const Vector3& point);
