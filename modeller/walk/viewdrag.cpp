#include "viewdrag.h"

#include "mainwindow/mainstate.h"
#include "mainwindow/mouseinput.h"
#include "shapes/selection.h"

#include "vendra.h"

#include <algorithm>
#include <cmath>

namespace {

Vector3 planPoint(int view, float x, float y) {
    Vector3 p{};
    Qvi_GetVirtualCoordinates(view, &x, &y, &p);
    return p;
}

Vector3 normalised(Vector3 v) {
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (length > 0)
        v = {v.x / length, v.y / length, v.z / length};
    return v;
}

// Elevation and azimuth (degrees) of a direction, and the direction back from them.
void anglesOf(const Vector3& d, float& elevation, float& azimuth) {
    const Vector3 u = normalised(d);
    elevation = float(std::asin(std::clamp(u.z, -1.0f, 1.0f)) * 180 / M_PI);
    azimuth = float(std::atan2(u.y, u.x) * 180 / M_PI);
}
Vector3 directionOf(float elevation, float azimuth) {
    const double el = elevation * M_PI / 180, az = azimuth * M_PI / 180;
    return {float(std::cos(az) * std::cos(el)), float(std::sin(az) * std::cos(el)),
            float(std::sin(el))};
}

// The centre of the selection, or false when nothing is selected.
bool selectionCentre(Vector3& centre) {
    Vector3 low{}, high{};
    const SelectionStateRecord& s = SelectionState;
    if (s.model >= 0 && s.shape >= 0) {
        if (Qvi_GetShapeBoundary(s.model, s.shape, 0, &low) != 0 ||
            Qvi_GetShapeBoundary(s.model, s.shape, 1, &high) != 0)
            return false;
    } else if (s.parts >= 0) {
        if (Qvi_GetPartsBoundary(s.parts, 0, &low) != 0 ||
            Qvi_GetPartsBoundary(s.parts, 1, &high) != 0)
            return false;
    } else {
        return false;
    }
    centre = {(low.x + high.x) / 2, (low.y + high.y) / 2, (low.z + high.z) / 2};
    return true;
}

// The perspective drags: one pixel turns by half a degree or moves by a two-hundredth of the
// target distance.
void dragPerspective(float dx, float dy) {
    SavedView c = Mai_ReadView(0, 0);
    const float step = std::max(c.distance, 1.0f) * 0.005f;
    float elevation = 0, azimuth = 0;
    anglesOf(c.direction, elevation, azimuth);
    const Vector3 forward = normalised(c.direction);
    const Vector3 right = normalised({forward.y, -forward.x, 0});
    const Vector3 ahead = normalised({forward.x, forward.y, 0});
    auto orbit = [&](const Vector3& target) {
        // The eye turns about the target; the sight keeps pointing at it.
        const Vector3 back{c.eye.x - target.x, c.eye.y - target.y, c.eye.z - target.z};
        const float radius = std::sqrt(back.x * back.x + back.y * back.y + back.z * back.z);
        float el = 0, az = 0;
        anglesOf(back, el, az);
        az -= dx * 0.5f;
        el = std::clamp(el + dy * 0.5f, -89.0f, 89.0f);
        const Vector3 u = directionOf(el, az);
        c.eye = {target.x + u.x * radius, target.y + u.y * radius, target.z + u.z * radius};
        c.direction = {-u.x, -u.y, -u.z};
    };
    switch (ViewDragMode.perspective) {
    case 1: // horizontal move
        c.eye = {c.eye.x - right.x * dx * step + ahead.x * dy * step,
                 c.eye.y - right.y * dx * step + ahead.y * dy * step, c.eye.z};
        break;
    case 2: // vertical move
        c.eye = {c.eye.x - right.x * dx * step, c.eye.y - right.y * dx * step,
                 c.eye.z + dy * step};
        break;
    case 3: { // about the target
        const Vector3 target{c.eye.x + forward.x * c.distance, c.eye.y + forward.y * c.distance,
                             c.eye.z + forward.z * c.distance};
        orbit(target);
        break;
    }
    case 4: // along the sight
        c.eye = {c.eye.x + forward.x * dy * step, c.eye.y + forward.y * dy * step,
                 c.eye.z + forward.z * dy * step};
        break;
    case 5: // the sight turns
        c.direction = directionOf(std::clamp(elevation + dy * 0.5f, -89.0f, 89.0f),
                                  azimuth - dx * 0.5f);
        break;
    case 6: // field of view
        c.fieldOfView = std::clamp(c.fieldOfView + dy * 0.2f, 1.0f, 170.0f);
        break;
    case 7: // bank
        c.bank += dx * 0.5f;
        break;
    case 8: { // about the selection, else about the target
        Vector3 target{c.eye.x + forward.x * c.distance, c.eye.y + forward.y * c.distance,
                       c.eye.z + forward.z * c.distance};
        selectionCentre(target);
        orbit(target);
        break;
    }
    default:
        return;
    }
    Mai_SetCurrentView(c);
}

} // namespace

void Viw_DragDrawArea(int view, float x, float y, float lastX, float lastY, float, float) {
    if (view == 3) {
        // Pixels right and up.
        dragPerspective(x - lastX, lastY - y);
        return;
    }
    if (view < 0 || view > 2)
        return;
    if (ViewDragMode.orthogonal == 2) {
        Viw_MoveCameraTo(view, x, y);
        return;
    }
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
