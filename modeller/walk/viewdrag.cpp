#include "viewdrag.h"

#include "common/mainstate.h"
#include "common/redraw.h"
#include "walk/viewdialogs.h"
#include "walk/walkstate.h"

#include "vendra.h"

namespace {

Vector3 planPoint(int view, float x, float y) {
    Vector3 p{};
    Qvi_GetVirtualCoordinates(view, &x, &y, &p);
    return p;
}

// Every step applies the whole offset since the press to the view taken at the press, so a
// pointer back at the press point gives the press view again.
void dragPerspective(float dx, float dy) {
    const SavedView& v = WalkUndoView;
    const int16_t mode = ViewDragMode.perspective;
    if (mode == 8) {
        Vector3 lo{}, hi{};
        Qvi_GetCurrentBoundary(&lo, &hi);
        const Vector3 centre{(lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2};
        Qvi_RotateViewAgainstSelection(&v.eye, &v.direction, v.distance, &centre, dx, dy);
    } else if (mode >= WALK_SLIDE_GROUND && mode <= WALK_BANK) {
        Qvi_WalkAlong(mode, &v.eye, &v.direction, v.fieldOfView, v.bank, v.distance, dx, dy);
    } else {
        return;
    }
    Qvb_RedrawView(3);
    Viw_RefreshViewDialogs();
}

} // namespace

void Viw_DragDrawArea(int view, float x, float y, float lastX, float lastY, float pressX,
                      float pressY) {
    if (view == 3) {
        if (ViewDragMode.zoom == 0)
            dragPerspective(x - pressX, y - pressY);
        return;
    }
    if (view < 0 || view > 2 || ViewDragMode.zoom != 0)
        return;
    if (ViewDragMode.orthogonal == 2) {
        // The camera of the plan views passes through walls and keeps its height: collision
        // and floor following belong to walking.
        int32_t collision = 1, method = 1;
        Qvi_GetWalkThroughMode(&collision, &method);
        Qvi_SetWalkThroughMode(0, 0);
        Viw_MoveCameraTo(view, x, y);
        Qvi_SetWalkThroughMode(collision, method);
        return;
    }
    if (ViewDragMode.orthogonal != 1)
        return;
    // Scroll: the scene follows the pointer.
    const Vector3 now = planPoint(view, x, y);
    const Vector3 before = planPoint(view, lastX, lastY);
    Vector3 centre{};
    Qvi_GetTheCenter(&centre);
    if (view != 1)
        centre.x -= now.x - before.x;
    if (view != 0)
        centre.y -= now.y - before.y;
    if (view != 2)
        centre.z -= now.z - before.z;
    Qvi_SetTheCenter(&centre);
}
