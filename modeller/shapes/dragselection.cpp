#include "dragselection.h"

#include "selection.h"

#include "common/geometry.h"
#include "mainwindow/mainstate.h"
#include "parts/prtallocateform.h"

#include "vendra.h"

#include <cmath>

namespace {

struct Placement {
    Vector3 location{}, rotation{}, size{};
};

bool readSelection(Placement& p) {
    const SelectionStateRecord& s = SelectionState;
    if (s.model >= 0 && s.shape >= 0)
        return Qvi_GetShapeOffset(s.model, s.shape, &p.location, &p.rotation, &p.size) == 0;
    if (s.parts >= 0)
        return Qvi_GetPartsOffset(s.parts, &p.location, &p.rotation, &p.size) == 0;
    return false;
}

void writeSelection(Placement& p) {
    const SelectionStateRecord& s = SelectionState;
    if (s.model >= 0 && s.shape >= 0)
        Qvi_SetShapeOffset(s.model, s.shape, &p.location, &p.rotation, &p.size);
    else if (s.parts >= 0)
        Qvi_SetPartsOffset(s.parts, &p.location, &p.rotation, &p.size);
}

// Where the line of sight through a window point of the perspective view meets the plane through
// the base point whose normal is the axis the move axes leave out; false when it runs parallel.
bool perspectivePlanePoint(float x, float y, const Vector3& base, Vector3& out) {
    Vector3 point{}, direction{}, origin{};
    Qvb_GetPickLine(3, x, y, point, direction, origin);
    const int normalAxis = PerspectiveAxis == 0 ? 2 : PerspectiveAxis == 1 ? 1 : 0;
    const float d[3] = {direction.x, direction.y, direction.z};
    const float o[3] = {origin.x, origin.y, origin.z};
    const float b[3] = {base.x, base.y, base.z};
    if (std::fabs(d[normalAxis]) < 1e-9f)
        return false;
    const float t = (b[normalAxis] - o[normalAxis]) / d[normalAxis];
    out = {origin.x + direction.x * t, origin.y + direction.y * t, origin.z + direction.z * t};
    return true;
}

} // namespace

void Mdl_DragSelection(int view, int, float x, float y, float lastX, float lastY, float, float) {
    Placement p;
    if (!readSelection(p))
        return;
    Vector3 now{}, before{};
    if (view == 3) {
        if (!perspectivePlanePoint(x, y, p.location, now) ||
            !perspectivePlanePoint(lastX, lastY, p.location, before))
            return;
    } else if (view >= 0 && view <= 2) {
        Qvi_GetVirtualCoordinates(view, &x, &y, &now);
        Qvi_GetVirtualCoordinates(view, &lastX, &lastY, &before);
    } else {
        return;
    }
    // Only the two axes of the view's plane move.
    const bool moveX = view == 3 ? PerspectiveAxis != 2 : view != 1;
    const bool moveY = view == 3 ? PerspectiveAxis != 1 : view != 0;
    const bool moveZ = view == 3 ? PerspectiveAxis != 0 : view != 2;
    if (moveX)
        p.location.x += now.x - before.x;
    if (moveY)
        p.location.y += now.y - before.y;
    if (moveZ)
        p.location.z += now.z - before.z;
    writeSelection(p);
}

void Mdl_RefreshPanel() {
    // The part placement dialog follows the part that the mouse or a key moved; the shape
    // dialogs refill their fields when they are shown.
    if (PartDialogKind == 1 && SelectionState.parts >= 0) {
        if (Prt_AllocateForm* form = Prt_AllocateForm::current()) {
            SelectionStateRecord& s = SelectionState;
            Qvi_GetPartsOffset(s.parts, &s.location, &s.rotation, &s.size);
            form->Prt_SetData();
        }
    }
}
