/*
 * Keeps one copy of the engine's current camera and one of the plan views' centre and unit factor,
 * and turns pointer positions in a plan view into new eyes and headings. A drag starts with
 * Viw_BeginCameraDrag, which leaves the planar distance from eye to pointer in KeptCameraDistance.
 * Viw_MoveCameraTo then turns the heading through Viw_AimCameraAt and places the eye that far
 * behind the pointer, so without the begin step it works with the distance of the drag before. The
 * restore functions need an earlier save in the same way.
 */
#include "walk/cameracontrol.h"

#include "common/mainstate.h"
#include "common/redraw.h"
#include "settings/enginetext.h"
#include "walk/viewdialogs.h"
#include "walk/viwrecform.h"
#include "walk/walkform.h"
#include "walk/walkhost.h"
#include "walk/walkstate.h"

#include <QToolButton>
#include <cmath>

namespace {

SavedView SavedCameraView;
Vector3 SavedPlanCentre{};
float SavedUnitFactor = 1;

// Below this planar length a direction or a pointer distance gives no usable heading.
constexpr float kPlanarEpsilon = 1e-6f;

// The two plan axes of an orthographic view.
float& planA(Vector3& v, int view) {
    // Views 0, 1 and 2 give the axis pairs x z, y z and x y. The reference lets a caller assign
    // these two axes and leave the depth axis as it is.
    return view == 1 ? v.y : v.x;
}
float& planB(Vector3& v, int view) {
    return view == 2 ? v.y : v.z;
}
Vector3 scenePoint(int view, float x, float y) {
    Vector3 p{};
    Qvi_GetVirtualCoordinates(view, &x, &y, &p);
    return p;
}
float planarLength(Vector3 v, int view) {
    return std::hypot(planA(v, view), planB(v, view));
}

} // namespace

SavedView currentCamera() {
    SavedView v;
    EngineString name;
    Qvi_GetView(0, 0, &v.eye, &v.direction, &v.fieldOfView, &v.bank, &v.distance, name.ref());
    return v;
}

void setCurrentCamera(const SavedView& v) {
    EngineString name(QStringLiteral("現在の視点"));
    Qvi_SetView(0, 0, &v.eye, &v.direction, &v.fieldOfView, &v.bank, &v.distance, name.ref());
}

void Viw_SaveCurrentView() {
    SavedCameraView = currentCamera();
}
void Viw_RestoreCurrentView() {
    setCurrentCamera(SavedCameraView);
}
float Viw_GetSavedFovy() {
    return SavedCameraView.fieldOfView;
}
void Viw_GetSavedViewPosition(Vector3& eye, Vector3& direction) {
    eye = SavedCameraView.eye;
    direction = SavedCameraView.direction;
}
void Viw_SaveCenterAndZoom() {
    Qvi_GetTheCenter(&SavedPlanCentre);
    Qvi_GetUnitFactor(&SavedUnitFactor);
}
void Viw_RestoreCenterAndZoom() {
    Qvi_SetTheCenter(&SavedPlanCentre);
    Qvi_SetUnitFactor(&SavedUnitFactor);
}

void Viw_BeginCameraDrag(int view, float x, float y) {
    SavedView v = currentCamera();
    Vector3 p = scenePoint(view, x, y);
    float u = 1;
    Qvi_GetUnitFactor(&u);
    const float da = planA(p, view) - planA(v.eye, view);
    const float db = planB(p, view) - planB(v.eye, view);
    // The tolerance follows the unit factor: with u = 100 a press within 6 units of the eye on
    // both axes takes the camera itself. The distance 0 then turns Viw_AimCameraAt off for the
    // whole drag.
    if (std::fabs(da) <= 0.06f * u && std::fabs(db) <= 0.06f * u) {
        KeptCameraDistance = 0; // the camera itself is grabbed
        return;
    }
    KeptCameraDistance = std::hypot(da, db);
    const float l = planarLength(v.direction, view);
    if (l < kPlanarEpsilon)
        return; // looking straight along the view's axis: no heading to turn
    // Scaling the offset to the old planar length l leaves the depth component and the vector's
    // length as they were, so only the heading turns: an offset of (3, 4) with l = 0.5 gives (0.3,
    // 0.4).
    planA(v.direction, view) = da * l / KeptCameraDistance;
    planB(v.direction, view) = db * l / KeptCameraDistance;
    setCurrentCamera(v);
}

void Viw_AimCameraAt(int view, float x, float y) {
    if (view < 0 || view > 2 || KeptCameraDistance <= 0)
        return;
    SavedView v = currentCamera();
    Vector3 p = scenePoint(view, x, y);
    const float da = planA(p, view) - planA(v.eye, view);
    const float db = planB(p, view) - planB(v.eye, view);
    const float d = std::hypot(da, db);
    const float l = planarLength(v.direction, view);
    if (d < kPlanarEpsilon || l < kPlanarEpsilon)
        return;
    planA(v.direction, view) = da * l / d;
    planB(v.direction, view) = db * l / d;
    setCurrentCamera(v);
}

void Viw_MoveCameraTo(int view, float x, float y) {
    Viw_AimCameraAt(view, x, y);
    Vector3 p = scenePoint(view, x, y);
    // Read after the aiming step, so that the eye is set back along the new heading and not the
    // old one.
    SavedView v = currentCamera();
    // Starting from the eye keeps its depth coordinate; only the two plan axes are replaced below.
    Vector3 target = v.eye;
    const float l = planarLength(v.direction, view);
    if (KeptCameraDistance > 0 && l >= kPlanarEpsilon) {
        // The eye lies the kept distance behind the pointer: with the pointer at 100, a heading
        // along this axis and a distance of 30 it goes to 70.
        planA(target, view) = planA(p, view) - planA(v.direction, view) * KeptCameraDistance / l;
        planB(target, view) = planB(p, view) - planB(v.direction, view) * KeptCameraDistance / l;
    } else {
        // Grabbed camera, or no heading in this plan: the eye goes under the pointer.
        planA(target, view) = planA(p, view);
        planB(target, view) = planB(p, view);
    }
    Qvi_WalkOrthogonal(view, &v.eye, &target);
    Qvb_RedrawViewGroup(3);
    Qvb_RedrawCameraMarks();
    // A recording takes its walk points from camera drags too.
    if (InteractionMode == UiMode::Recording)
        if (WalkHost* walk = walkHost(); walk && walk->walkForm())
            walk->walkForm()->RecordView();
}

void Viw_DragCamera(int view, int shift, float x, float y, float lastX, float lastY, float pressX,
                    float pressY) {
    (void)pressX;
    (void)pressY;
    if (view < 0 || view > 2)
        return;
    if (shift & 2) {
        // Each step turns by its own share of the drag, so that the whole turn follows the
        // pointer's travel and not the number of move events on the way.
        Qvi_RotateCamera(view, x - lastX);
    } else {
        Vector3 now = scenePoint(view, x, y);
        Vector3 before = scenePoint(view, lastX, lastY);
        Qvi_MoveCamera(view, &now, &before);
    }
    Qvb_RedrawViewGroup(view);
    Viw_RefreshViewDialogs();
}

void Viw_SetPlayButtons(int16_t value) {
    WalkHost* walk = walkHost();
    if (!walk)
        return;
    if (QToolButton* bar = walk->playBarButton("PlayCmd"))
        bar->setChecked(value != 0);
    if (Viw_RecForm* panel = walk->recForm())
        panel->playCmd()->setChecked(value != 0);
}
