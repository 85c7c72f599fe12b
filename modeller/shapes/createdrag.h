// Drag creation: a shape kind armed by the creation commands (mode 12, CreateDragState) is
// dragged out as a rectangle or a line in a plan view (0 front X-Z, 1 side Y-Z, 2 top X-Y),
// its third dimension from the creation settings and laid against the view's reference plane;
// in the perspective view the base is dragged on the plane PerspectiveAxis chooses, then the
// height and, for cylinders and prisms, the top ratio follow as further steps.
//
// Mouse positions are pixels of the drawing area; the scene point used is the one under
// (x - 10, y - 10), where the drag cursors have their hot spot.
#pragma once

#include "vendra.h"

#include <QString>
#include <cstdint>

// ---- Arithmetic -------------------------------------------------------------------------------
// The end point moved so that the rectangle on the view's two axes becomes a square.
void Mdl_SquareDragEnd(int view, const Vector3& start, Vector3& end);
// Scale factors along the new shape's own axes for a base from (u0, w0) to (u1, w1) and its
// extents (eu, ew, eh), and a wall's angle in degrees; non-walls get their points ordered.
void Mdl_ComputeCreateScale(float& u0, float& w0, float& u1, float& w1, float eu, float ew,
                            float eh, float& su, float& sw, float& sh, float& angle);

// How a new shape is turned and laid for plan view m (or the perspective plane behaving like
// it): its base coordinates (u, w) as scene axes, its rotation, the axis it is laid along and
// whether it goes to the negative side of the reference plane.
struct CreateLayout {
    int u = 0, w = 1;      // scene axes of the base coordinates
    int depthAxis = 2;     // the axis across the view
    Vector3 rotation{};    // degrees
    bool negative = false; // the maximum face touches the plane
};
CreateLayout createLayoutOf(int view, float angle, bool negative);

// The current layer part's model for a new shape: its own, or one made and attached
// (ShapeModelExisted 0); -1 when the engine refused, with nothing left behind.
int32_t Mdl_ModelForNewShape();

// ---- Plan views --------------------------------------------------------------------------------
// One mouse move of a drag in plan view `view`: points, status text and outline.
void Mdl_ShowDragMeasurement(int view, float downX, float downY, float x, float y, int shift);
// Creates the dragged shape in the current layer part's model and selects it as new; false
// (nothing made, "形状作成を中止しました") for a degenerate drag or an engine refusal.
bool Mdl_CreateShapeByDrag(int view);

// ---- Perspective view -------------------------------------------------------------------------
// The line of sight through the press must meet the reference plane in front of the eye:
// true with CreateDragState.view 3; otherwise the refusal text and view -1.
bool Mdl_BeginPerspectiveCreate(float x, float y);
QString Mdl_PerspectiveRefusalText();
void Mdl_ShowPerspectiveMeasurement(int view, float downX, float downY, float x, float y,
                                    int shift);
bool Mdl_CreateShapeInPerspective(int view);
