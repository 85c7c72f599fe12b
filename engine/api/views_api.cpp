// Family 1700: views, walks and path actions as the modeller reaches them. A view crosses the
// interface in degrees; the table keeps radians. Rows: 0 the current views (index 0 the current
// camera), 1 the registered viewpoints, 2 and up the walks.
//
// A pair (row, index) outside the row's slots or on an empty slot gives -2, with the two
// answers that find nothing: a bad point of a walk read by Qvi_GetView or Qvi_GetViewWithTime,
// and any bad pair of Qvi_GetLeadPoint, give -1 with the last error 0. Walk routines give -2 for
// a row that names no walk, path action routines -3 for a slot past the walk's slots.
//
// The camera moves: walking steps, the orthographic walk, turning, dragging the camera symbol,
// orbiting the selection and fitting the views to the scene. Every one works on the current
// camera; angles are degrees at the interface.
#include "api/adapter.h"
#include "base/apiguard.h"
#include "base/mathutil.h"
#include "model/drawinfo.h"
#include "model/engine.h"
#include "model/partstable.h"
#include "view/viewtable.h"
#include "view/walk.h"

#include <algorithm>
#include <cmath>

namespace {

// The -1 of an answer that finds nothing: a result, not an error.
int32_t nothingFound() {
    clearEngineError();
    return -1;
}

// Answers for a path action slot that does not exist, and in Qvi_SetPathAction also for a parts
// index that names nothing.
int32_t badSubIndex() {
    return setEngineError(kErrBadSubIndex);
}

// Slot 0 of row 0 is the one the camera moves work on. Qvi_DeleteView refuses it, and the set
// calls leave its name alone.
bool isCurrentCamera(int32_t row, int32_t index) {
    return row == Qvc_ViewIndex::kCurrentRow && index == 0;
}

// Writes through all five pointers without a test, so callers must pass real ones. Name and time
// are left to the caller, because not every reader wants them.
void readCamera(const Qvc_View& view, Vector3* eye, Vector3* direction, float* fieldOfView,
                float* bank, float* distance) {
    *eye = view.eye;
    *direction = view.direction;
    *fieldOfView = radiansToDegrees(view.fieldOfView);
    *bank = radiansToDegrees(view.bank);
    *distance = view.distance;
}

// The inverse of readCamera: degrees come in and radians are stored. It reads every pointer
// unchecked, and it leaves the name and time of the slot as they were.
void writeCamera(Qvc_View& view, const Vector3* eye, const Vector3* direction,
                 const float* fieldOfView, const float* bank, const float* distance) {
    view.eye = *eye;
    view.setDirection(*direction);
    view.fieldOfView = degreesToRadians(*fieldOfView);
    view.bank = degreesToRadians(*bank);
    view.distance = *distance;
}

// The walk of a row, -2 reported for a row that names none.
bool checkLead(int32_t row) {
    if (viewIndex().isLead(row))
        return true;
    // The return value is dropped because this function answers with a bool. Callers therefore
    // return kErrBadIndex themselves after a false.
    badIndex();
    return false;
}

// Can be null. The camera moves here treat that as nothing to move and still answer done(), not an
// error.
Qvc_View* camera() {
    return viewIndex().currentCamera();
}

// Shared body of both walking calls; only the value of within differs. The mode is tested before
// the pointers, so a call wrong in both respects reports the mode.
int32_t walkAlong(int32_t within, int32_t mode, const Vector3* eye, const Vector3* direction,
                  float fieldOfView, float bank, float distance, float x, float y) {
    ClearFloatFlagsOnReturn clearFlags;
    if (!isWalkMode(mode))
        return setEngineError(kErrWalkMode);
    if (!eye || !direction)
        return missingArgument();
    return done(walkStepNow({mode, *eye, *direction, fieldOfView, bank, distance, x, y}, within));
}

// The two axes an orthographic view shows: front x and z, side y and z, top x and y.
void viewAxes(int32_t view, int32_t& first, int32_t& second) {
    // As component indexes, view 0 gives 0 and 2, view 1 gives 1 and 2, view 2 gives 0 and 1. View
    // 3 has no such pair and would fall out as 0 and 2, so callers must keep to 0 to 2.
    first = view == 1 ? 1 : 0;
    second = view == 2 ? 1 : 2;
}

// The box a fit shows: an empty one stands for two grid intervals about the origin.
void fitBox(int32_t whole, Vector3& lo, Vector3& hi) {
    lo = hi = {0.0f, 0.0f, 0.0f};
    currentBoundary(whole, lo, hi);
    // Emptiness is read from the corners alone: all six zero. A box shrunk to one point at the
    // origin counts as empty too, while a point anywhere else is kept and has no extent.
    if (lo.x == 0.0f && lo.y == 0.0f && lo.z == 0.0f && hi.x == 0.0f && hi.y == 0.0f &&
        hi.z == 0.0f) {
        const float g = drawInfo().gridInterval;
        // With a grid interval of 0.5 the box runs from -1 to 1 on each axis, which gives the fits
        // a side of 2 to work with instead of 0.
        lo = {-2.0f * g, -2.0f * g, -2.0f * g};
        hi = {2.0f * g, 2.0f * g, 2.0f * g};
    }
}

} // namespace

extern "C" {

// ---- Views ------------------------------------------------------------------------------------

QV_API int32_t Qvi_CreateView(int32_t row) try {
    // The row chooses the kind of slot. A walk row is confirmed with isLead before a point is
    // added to it, so a row past the walks never reaches addLeadPoint.
    Qvc_ViewIndex& table = viewIndex();
    int32_t n;
    if (row == Qvc_ViewIndex::kCurrentRow)
        n = table.addCurrentView();
    else if (row == Qvc_ViewIndex::kViewpointRow)
        n = table.addView();
    else if (!table.isLead(row))
        return badIndex();
    else
        n = table.addLeadPoint(row);
    // A negative n is the table's own failure and goes back as it is; only a real index passes
    // through done.
    return n < 0 ? n : done(n);
} QV_GUARD

QV_API int32_t Qvi_DeleteView(int32_t row, int32_t index) try {
    Qvc_ViewIndex& table = viewIndex();
    // The lookup proves the row and index together, so the last branch below is reached only by a
    // point of an existing walk.
    if (!table.view(row, index) || isCurrentCamera(row, index))
        return badIndex();
    if (row == Qvc_ViewIndex::kCurrentRow)
        table.deleteCurrentView(index);
    else if (row == Qvc_ViewIndex::kViewpointRow)
        table.deleteViewpoint(index);
    else
        table.deleteLeadPoint(row, index);
    return done();
} QV_GUARD

QV_API int32_t Qvi_GetViewNameTop(int32_t row, QvBasicString* name) try {
    Qvc_ViewIndex& table = viewIndex();
    const char* text = nullptr;
    int32_t found;
    if (row == Qvc_ViewIndex::kViewpointRow)
        found = table.firstViewpointName(text);
    else if (row == Qvc_ViewIndex::kCurrentRow)
        found = table.firstCurrentViewName(text);
    else
        found = table.firstLeadName(text);
    // The caller's string is written only when a name was found, and otherwise keeps its old
    // content. The end of the listing still goes through done, so a negative answer here is a
    // result.
    if (found >= 0 && text)
        setBasicString(name, text);
    return done(found);
} QV_GUARD

QV_API int32_t Qvi_GetViewNameNext(int32_t row, QvBasicString* name) try {
    // Takes no position from the caller: where the listing goes on from is kept behind the table's
    // next calls, one set for each kind of row. Start with Qvi_GetViewNameTop for the same row.
    Qvc_ViewIndex& table = viewIndex();
    const char* text = nullptr;
    int32_t found;
    if (row == Qvc_ViewIndex::kViewpointRow)
        found = table.nextViewpointName(text);
    else if (row == Qvc_ViewIndex::kCurrentRow)
        found = table.nextCurrentViewName(text);
    else
        found = table.nextLeadName(text);
    if (found >= 0 && text)
        setBasicString(name, text);
    return done(found);
} QV_GUARD

QV_API int32_t Qvi_GetView(int32_t row, int32_t index, Vector3* eye, Vector3* direction,
                           float* fieldOfView, float* bank, float* distance,
                           QvBasicString* name) try {
    ClearFloatFlagsOnReturn clearFlags;
    // The lookup covers every kind of row. On failure the row number alone picks the answer: row 5
    // gives -1 even if no walk 5 exists, while a bad slot in row 0 or 1 gives -2. The outputs stay
    // unwritten in both cases.
    const Qvc_View* view = viewIndex().view(row, index);
    if (!view)
        return row >= Qvc_ViewIndex::kFirstLeadRow ? nothingFound() : badIndex();
    readCamera(*view, eye, direction, fieldOfView, bank, distance);
    setBasicString(name, view->name);
    return done();
} QV_GUARD

QV_API int32_t Qvi_GetView2(int32_t row, int32_t index, float* elevation, float* azimuth,
                            Vector3* target, float* fieldOfView, float* bank, float* distance,
                            QvBasicString* name) try {
    ClearFloatFlagsOnReturn clearFlags;
    const Qvc_View* view = viewIndex().view(row, index);
    // Unlike Qvi_GetView, a missing walk point is reported as a bad index here, as for the other
    // rows.
    if (!view)
        return badIndex();
    // The same camera told as two angles and the point looked at. The target is not stored in this
    // form but worked out from eye, direction and distance.
    anglesFromView(view->eye, view->direction, view->distance, *elevation, *azimuth, *target);
    *fieldOfView = radiansToDegrees(view->fieldOfView);
    *bank = radiansToDegrees(view->bank);
    *distance = view->distance;
    setBasicString(name, view->name);
    return done();
} QV_GUARD

QV_API int32_t Qvi_SetView(int32_t row, int32_t index, const Vector3* eye, const Vector3* direction,
                           const float* fieldOfView, const float* bank, const float* distance,
                           QvBasicString* name) try {
    Qvc_View* view = viewIndex().view(row, index);
    if (!view)
        return badIndex();
    // Reset only after the slot has been found, so a failed call leaves the heading alone. It
    // happens for any slot, not just the current camera.
    setVerticalViewHeading(-90.0f);
    writeCamera(*view, eye, direction, fieldOfView, bank, distance);
    // For the current camera the name argument is not even read, so its name survives every set.
    if (!isCurrentCamera(row, index))
        view->setName(basicText(name));
    return done();
} QV_GUARD

QV_API int32_t Qvi_SetView2(int32_t row, int32_t index, const float* elevation,
                            const float* azimuth, const Vector3* target, const float* fieldOfView,
                            const float* bank, const float* distance, QvBasicString* name) try {
    ClearFloatFlagsOnReturn clearFlags;
    Qvc_View* view = viewIndex().view(row, index);
    if (!view)
        return badIndex();
    Vector3 eye, direction;
    // Turns angles, target and distance into the eye and direction that the table stores. The
    // distance is used here and then stored as well, so that Qvi_GetView2 can find the target
    // again.
    viewFromAnglesSetHeading(*elevation, *azimuth, *target, *distance, eye, direction);
    writeCamera(*view, &eye, &direction, fieldOfView, bank, distance);
    if (!isCurrentCamera(row, index))
        view->setName(basicText(name));
    return done();
} QV_GUARD

// ---- Walks ------------------------------------------------------------------------------------

QV_API int32_t Qvi_CreateLead(void) try {
    const int32_t row = viewIndex().addLead();
    return row < 0 ? row : done(row);
} QV_GUARD

QV_API int32_t Qvi_DeleteLead(int32_t row) try {
    if (!checkLead(row))
        return kErrBadIndex;
    viewIndex().deleteLead(row);
    return done();
} QV_GUARD

QV_API int32_t Qvi_GetPathNum(void) try { return done(viewIndex().countLeads()); } QV_GUARD

QV_API int32_t Qvi_GetLeadPointNum(int32_t row) try {
    if (!checkLead(row))
        return kErrBadIndex;
    return done(viewIndex().countLeadPoints(row));
} QV_GUARD

QV_API int32_t Qvi_GetViewWithTime(int32_t row, int32_t index, Vector3* eye, Vector3* direction,
                                   float* fieldOfView, float* bank, float* distance,
                                   double* time) try {
    // The row is not limited to walks: any filled slot can be read with its time. Failures are
    // split as in Qvi_GetView.
    const Qvc_View* view = viewIndex().view(row, index);
    if (!view)
        return row >= Qvc_ViewIndex::kFirstLeadRow ? nothingFound() : badIndex();
    readCamera(*view, eye, direction, fieldOfView, bank, distance);
    *time = view->time;
    return done();
} QV_GUARD

QV_API int32_t Qvi_SetViewWithTime(int32_t row, int32_t index, const Vector3* eye,
                                   const Vector3* direction, const float* fieldOfView,
                                   const float* bank, const float* distance, double time) try {
    // Overwrites an existing slot of any row. It leaves the slot's name and the vertical view
    // heading alone, which Qvi_SetView does not.
    Qvc_View* view = viewIndex().view(row, index);
    if (!view)
        return badIndex();
    writeCamera(*view, eye, direction, fieldOfView, bank, distance);
    view->time = time;
    return done();
} QV_GUARD

QV_API int32_t Qvi_InsertViewWithTime(int32_t row, int32_t index, const Vector3* eye,
                                      const Vector3* direction, const float* fieldOfView,
                                      const float* bank, const float* distance, double time) try {
    ClearFloatFlagsOnReturn clearFlags;
    Qvc_ViewIndex& table = viewIndex();
    // In front of a point, or right behind the last one: the points stay packed.
    if (!table.isLead(row) || index < 0 || index > table.countLeadPoints(row))
        return badIndex();
    // In a walk of three points, index 0 to 3 gets this far, and 3 appends. The new slot is then
    // looked up by the position the table returned, and the caller gets a plain done() rather than
    // that position.
    const int32_t position = table.insertLeadPoint(row, index);
    if (position < 0)
        return position;
    Qvc_View* view = table.view(row, position);
    writeCamera(*view, eye, direction, fieldOfView, bank, distance);
    view->time = time;
    return done();
} QV_GUARD

QV_API int32_t Qvi_GetViewByTime(int32_t row, double time, Vector3* eye, Vector3* direction,
                                 float* fieldOfView, float* bank, float* distance) try {
    ClearFloatFlagsOnReturn clearFlags;
    // A scratch camera that viewByTime fills, so no point of the walk is changed. If the time or
    // row is refused, the caller's outputs stay as they were.
    Qvc_View camera;
    const int32_t stretch = viewIndex().viewByTime(row, time, camera);
    if (stretch < 0)
        return stretch;
    readCamera(camera, eye, direction, fieldOfView, bank, distance);
    return done(stretch);
} QV_GUARD

QV_API int32_t Qvi_InsertViewByTime(int32_t row, double time) try {
    ClearFloatFlagsOnReturn clearFlags;
    const int32_t index = viewIndex().insertViewByTime(row, time);
    return index < 0 ? index : done(index);
} QV_GUARD

QV_API int32_t Qvi_GetPathTime(int32_t row, double* time) try {
    ClearFloatFlagsOnReturn clearFlags;
    if (!checkLead(row))
        return kErrBadIndex;
    *time = viewIndex().leadTime(row);
    return done();
} QV_GUARD

QV_API int32_t Qvi_GetLeadPoint(int32_t row, int32_t index, int32_t view, float* x, float* y) try {
    // Projects a walk point into the window of a flat view. The point is looked up before the view
    // number is tested, so a bad pair wins over a bad view.
    const Qvc_View* point = viewIndex().view(row, index);
    if (!point)
        return nothingFound();
    if (view < 0 || view > 3)
        return setEngineError(kErrViewNumber);
    Qvc_DrawInfo& info = drawInfo();
    // A side effect of asking: the view becomes the current one. This holds for view 3 too, which
    // then returns with x and y unwritten because it has no flat projection.
    info.currentView = view;
    if (view == 3)
        return done();
    ClearFloatFlagsOnReturn clearFlags;
    // The view's size times the zoom is the stretch of scene the window shows, in scene units.
    const float w = info.viewWidth[view] * info.unitFactor;
    const float h = info.viewHeight[view] * info.unitFactor;
    const float windowW = static_cast<float>(info.windowWidth[view]);
    const float windowH = static_cast<float>(info.windowHeight[view]);
    const Vector3 e = point->eye;
    const Vector3 c = info.centre;
    // Across: x in the front and top views, y in the side view; down: z, or y in the top view.
    const float across = view == 1 ? e.y - c.y : e.x - c.x;
    // Window rows grow downward while z and y grow upward, hence centre minus eye here and eye
    // minus centre across. A point at the centre lands mid-window. With a window 400 wide showing
    // 10 units, a point 2.5 to the right gives 400 * (0.25 + 0.5) = 300.
    const float down = view == 2 ? c.y - e.y : c.z - e.z;
    *x = windowW * (across / w + 0.5f);
    *y = windowH * (down / h + 0.5f);
    return done();
} QV_GUARD

QV_API int32_t Qvi_SavePath(int32_t row) try {
    if (!checkLead(row))
        return kErrBadIndex;
    const int32_t result = viewIndex().backupLead(row);
    return result < 0 ? result : done();
} QV_GUARD

QV_API int32_t Qvi_RestorePath(int32_t row) try {
    // The row is not put through checkLead first, so the answer for a bad row is whatever
    // restoreLead returns.
    const int32_t result = viewIndex().restoreLead(row);
    return result < 0 ? result : done();
} QV_GUARD

// ---- Path actions -------------------------------------------------------------------------------

QV_API int32_t Qvi_CreatePathAction(int32_t row) try {
    if (!checkLead(row))
        return kErrBadIndex;
    const int32_t n = viewIndex().addPathAction(row);
    return n < 0 ? n : done(n);
} QV_GUARD

QV_API int32_t Qvi_DeletePathAction(int32_t row, int32_t index) try {
    if (!checkLead(row))
        return kErrBadIndex;
    // The slot is tested only after the row is known to be a walk, which keeps a bad row and a bad
    // slot apart in the answer.
    if (!viewIndex().validPathAction(row, index))
        return badSubIndex();
    viewIndex().freePathAction(row, index);
    return done();
} QV_GUARD

QV_API int32_t Qvi_GetPathActionNum(int32_t row) try {
    if (!checkLead(row))
        return kErrBadIndex;
    return done(viewIndex().pathActionCount(row));
} QV_GUARD

QV_API int32_t Qvi_GetPathAction(int32_t row, int32_t index, double* time, int32_t* parts) try {
    if (!checkLead(row))
        return kErrBadIndex;
    if (!viewIndex().validPathAction(row, index))
        return badSubIndex();
    *time = viewIndex().pathActionTime(row, index);
    *parts = viewIndex().pathActionParts(row, index);
    return done();
} QV_GUARD

QV_API int32_t Qvi_SetPathAction(int32_t row, int32_t index, double time, int32_t parts) try {
    if (!checkLead(row))
        return kErrBadIndex;
    // A path action names an existing parts, or -1 to free its slot.
    if (!viewIndex().validPathAction(row, index) || (parts != -1 && !isPartsIndex(parts)))
        return badSubIndex();
    viewIndex().setPathAction(row, index, time, parts);
    return done();
} QV_GUARD

QV_API int32_t Qvi_SetupPathAction(int32_t row) try {
    if (!checkLead(row))
        return kErrBadIndex;
    // Arming comes before Qvi_DealWithPathAction, which disarms each slot it finds due. A walk
    // played a second time needs arming again.
    viewIndex().armPathActions(row);
    return done();
} QV_GUARD

QV_API int32_t Qvi_DealWithPathAction(int32_t row, double time) try {
    if (!checkLead(row))
        return kErrBadIndex;
    // Every due armed slot is disarmed here, and a slot whose parts is gone is passed over.
    viewIndex().fireDuePathActions(row, time, [](int32_t parts) {
        // The parts may have been deleted since the action was set, so the index is looked up at
        // the moment it falls due.
        if (Qvc_Parts* record = getParts(parts))
            record->queAction();
    });
    return done();
} QV_GUARD

// ---- Camera moves -----------------------------------------------------------------------------

QV_API int32_t Qvi_WalkAlong(int32_t mode, const Vector3* eye, const Vector3* direction,
                             float fieldOfView, float bank, float distance, float x, float y) try {
    // Here -1 means no restriction. Qvi_WalkAlongWithin can never pass it on, because it turns
    // negative indexes into INT32_MAX first.
    return walkAlong(-1, mode, eye, direction, fieldOfView, bank, distance, x, y);
} QV_GUARD

QV_API int32_t Qvi_WalkAlongWithin(int32_t parts, int32_t mode, const Vector3* eye,
                                   const Vector3* direction, float fieldOfView, float bank,
                                   float distance, float x, float y) try {
    // Any negative index restricts to no child at all: only the current parts' own model.
    return walkAlong(parts < 0 ? INT32_MAX : parts, mode, eye, direction, fieldOfView, bank,
                     distance, x, y);
} QV_GUARD

QV_API int32_t Qvi_GetWalkSlice(double* slice) try {
    if (!slice)
        return missingArgument();
    *slice = walkState().walkSlice;
    return done();
} QV_GUARD

QV_API int32_t Qvi_WalkOrthogonal(int32_t, const Vector3* from, const Vector3* to) try {
    // The first argument has no name and is not read, so its value makes no difference.
    ClearFloatFlagsOnReturn clearFlags;
    if (!from || !to)
        return missingArgument();
    walkOrthogonal(*from, *to);
    return done();
} QV_GUARD

QV_API int32_t Qvi_TurnAround(float angle) try {
    ClearFloatFlagsOnReturn clearFlags;
    if (Qvc_View* cam = camera()) {
        // Turns the line of sight about the vertical z axis. The eye stays where it is, so the
        // camera looks round on the spot and its target moves.
        Matrix3 turn;
        rotationMatrix(0.0f, 0.0f, angle, turn);
        Vector3 d;
        transformVector(cam->direction, turn, d);
        cam->setDirection(d);
    }
    return done();
} QV_GUARD

QV_API int32_t Qvi_RotateCamera(int32_t view, float amount) try {
    if (view < 0 || view > 3)
        return setEngineError(kErrViewNumber);
    Qvc_View* cam = camera();
    // View 3 is a valid number but has no axis to turn about, so it succeeds without doing
    // anything.
    if (!cam || view == 3)
        return done();
    // The amount counts hundredths of a radian, so 100 turns by one radian, about 57.3 degrees.
    const float degrees = amount * 0.01f * qvangle::kSceneDegreesPerRadianF;
    Matrix3 turn;
    // Each flat view turns the camera about the axis it does not show: y in the front view, x in
    // the side view, z in the top view.
    rotationMatrix(view == 1 ? degrees : 0.0f, view == 0 ? degrees : 0.0f,
                   view == 2 ? degrees : 0.0f, turn);
    Vector3 d;
    transformVector(cam->direction, turn, d);
    cam->setDirection(d);
    return done();
} QV_GUARD

QV_API int32_t Qvi_MoveCamera(int32_t view, const Vector3* newPoint, const Vector3* oldPoint) try {
    // View 3 is an error here, unlike in Qvi_RotateCamera, because a drag needs the two axes of a
    // flat view.
    if (view < 0 || view > 2)
        return setEngineError(kErrViewNumber);
    if (!newPoint || !oldPoint)
        return missingArgument();
    Qvc_View* cam = camera();
    if (!cam)
        return done();
    WalkState& walk = walkState();
    int32_t a = 0, b = 0;
    viewAxes(view, a, b);
    Vector3 eye = cam->eye;
    Vector3 target;
    cam->getTarget(target);
    Vector3 q = *oldPoint;
    Vector3 p = *newPoint;
    // Each call leaves its new point in the walk state. The next step of the same drag must pass
    // exactly that point as its old point, since the two shown axes are compared without
    // tolerance. Any difference counts as a new drag and chooses again what is held.
    Vector3 grab = walk.grabPoint;

    // A drag starts wherever the last one did not end; it keeps what it grabbed until then.
    if (component(q, a) != component(grab, a) || component(q, b) != component(grab, b)) {
        // The catch distance grows with the zoom: at a unit factor of 100 it is 9 scene units
        // along each of the two axes, which makes a square and not a circle.
        const float N = 0.09f * drawInfo().unitFactor;
        auto near = [&](Vector3 point) {
            return std::fabs(component(point, a) - component(q, a)) < N &&
                   std::fabs(component(point, b) - component(q, b)) < N;
        };
        // 1 holds the target, 0 the eye, 2 the whole symbol. The target is tested first and wins
        // when both ends are within reach.
        walk.grab = near(target) ? 1 : near(eye) ? 0 : 2;
    }
    const float da = component(p, a) - component(q, a);
    const float db = component(p, b) - component(q, b);
    // With 2 both ends get the same shift, so direction and distance stay as they were. Moving one
    // end alone turns the camera: in the top view, with the eye at the origin, dragging the target
    // from (10, 0) to (10, 10) makes the distance about 14.1. The axis the view does not show
    // never changes.
    if (walk.grab != 1) {
        component(eye, a) += da;
        component(eye, b) += db;
    }
    if (walk.grab != 0) {
        component(target, a) += da;
        component(target, b) += db;
    }
    cam->eye = eye;
    const Vector3 sight = subtractVectors(target, eye);
    cam->distance = vectorLength(sight);
    // A target dragged onto the eye leaves no direction: the old one stays.
    if (cam->distance > 1e-7f)
        cam->setDirection(sight);
    // Stored even when the direction was kept, so that the drag goes on with the same hold.
    walk.grabPoint = p;
    return done();
} QV_GUARD

QV_API int32_t Qvi_RotateViewAgainstSelection(const Vector3* eye, const Vector3* direction,
                                              float distance, const Vector3* centre, float x,
                                              float y) try {
    ClearFloatFlagsOnReturn clearFlags;
    if (!eye || !direction || !centre)
        return missingArgument();
    // The turn starts from the eye and direction passed in, not from the camera's own. The caller
    // can keep the values from the start of a drag and pass the total x and y each time, without
    // the steps adding up.
    Qvc_View* cam = camera();
    if (!cam)
        return done();
    // A movement of 200 makes an angle value of 1. The sign of y is turned round.
    const float a = x * 0.005f;
    const float b = -y * 0.005f;
    const Vector3 E = *eye;
    const Vector3 C = *centre;
    const float D = vectorLength(subtractVectors(C, E));
    const Vector3 T = addVectors(E, scaleVector(*direction, distance));
    // A point within 0.001 of the centre on all three axes has no arm to turn on, so it is left in
    // place.
    auto apart = [](Vector3 u, Vector3 v) {
        return std::fabs(u.x - v.x) > 0.001f || std::fabs(u.y - v.y) > 0.001f ||
               std::fabs(u.z - v.z) > 0.001f;
    };
    const Vector3 newEye = apart(E, C) ? rotateAboutCentre(E, C, a, b) : E;
    // When the sight distance exceeds the distance from eye to centre, a camera aimed at the
    // centre has its target on the far side. A tilt raises one side while it lowers the other,
    // hence the opposite sign of b. With the eye 5 from the centre, a distance of 8 takes -b and a
    // distance of 3 takes b.
    const Vector3 newTarget = apart(T, C) ? rotateAboutCentre(T, C, a, distance > D ? -b : b) : T;
    cam->eye = newEye;
    const Vector3 sight = subtractVectors(newTarget, newEye);
    if (vectorLength(sight) > 1e-7f)
        cam->setDirection(sight);
    return done();
} QV_GUARD

QV_API int32_t Qvi_GetCurrentBoundary(Vector3* lo, Vector3* hi) try {
    if (!lo || !hi)
        return missingArgument();
    currentBoundary(0, *lo, *hi);
    return done();
} QV_GUARD

QV_API int32_t Qvi_ViewWholePerspective(int32_t whole, float fieldOfView, float factor) try {
    ClearFloatFlagsOnReturn clearFlags;
    Qvc_View* cam = camera();
    if (!cam)
        return done();
    const Qvc_DrawInfo& info = drawInfo();
    Vector3 lo, hi;
    fitBox(whole, lo, hi);
    // A field of view of 0 keeps the camera's own. Either way f is in degrees from here on, and it
    // is written back below.
    float f = fieldOfView;
    if (f == 0.0f)
        f = radiansToDegrees(cam->fieldOfView);
    Vector3 middle;
    midPoint(lo, hi, middle);
    float r = std::max({hi.x - lo.x, hi.y - lo.y, hi.z - lo.z}) * 0.5f;
    const int32_t w = info.windowWidth[3];
    const int32_t h = info.windowHeight[3];
    // A window wider than high shows less from top to bottom, so r grows by the same ratio: 800 by
    // 600 turns 5 into about 6.67. Testing h first also keeps a window without height out of the
    // division.
    if (h > 0 && h < w)
        r = r * float(w) / float(h);
    // The 1.6 leaves a margin round the box. With r = 5, a field of view of 90 degrees and a
    // factor of 1, the tangent is 1 and the distance is 8.
    const float distance = float(r / std::tan(f * kRadiansPerDegree / 2.0) * 1.6 * factor);
    // The camera keeps its direction and backs away from the middle of the box along it. The eye
    // ends up at the computed distance only if the direction has length 1.
    cam->eye = subtractVectors(middle, scaleVector(cam->direction, distance));
    cam->distance = distance;
    cam->fieldOfView = degreesToRadians(f);
    return done();
} QV_GUARD

QV_API int32_t Qvi_ViewWholeOrthogonal(int32_t whole) try {
    ClearFloatFlagsOnReturn clearFlags;
    Qvc_DrawInfo& info = drawInfo();
    Vector3 lo, hi;
    fitBox(whole, lo, hi);
    // In a camera mode other than 0 the eye is drawn into the box, so the fit takes in the camera
    // as well as the scene.
    if (info.cameraMode != 0) {
        if (const Qvc_View* cam = camera()) {
            lo = {std::min(lo.x, cam->eye.x), std::min(lo.y, cam->eye.y),
                  std::min(lo.z, cam->eye.z)};
            hi = {std::max(hi.x, cam->eye.x), std::max(hi.y, cam->eye.y),
                  std::max(hi.z, cam->eye.z)};
        }
    }
    // The centre moves before the zoom is tested, so it changes even when the old zoom is kept.
    midPoint(lo, hi, info.centre);
    const float extent[3] = {hi.x - lo.x, hi.y - lo.y, hi.z - lo.z};
    // Each view's two axes against its width and height; a view without a size gives nothing.
    float largest = 0.0f;
    for (int32_t view = 0; view < 3; ++view) {
        int32_t a = 0, b = 0;
        viewAxes(view, a, b);
        if (info.viewWidth[view] > 0.0f)
            largest = std::max(largest, extent[a] / info.viewWidth[view]);
        if (info.viewHeight[view] > 0.0f)
            largest = std::max(largest, extent[b] / info.viewHeight[view]);
    }
    // The zoom follows the tightest of the six ratios. An extent of 20 in a view of width 10 gives
    // 2, so U is 3.6; that view then spans 36 units and the box fills 5/9 of it. U is 0 when no
    // view has a size or the box is a single point.
    const float U = 1.8f * largest;
    info.currentView = 2;
    // A zoom of 0 would show nothing and divide by zero in every later view transform.
    if (!(U > 0.0f) || !std::isfinite(U))
        return done();
    info.unitFactor = U;
    // The grid follows the zoom only in camera mode 0 and with the automatic interval switched on.
    // The shorter side of the front view, in scene units, decides it, and a result that is not
    // positive keeps the old interval.
    if (info.cameraMode == 0 && (info.gridMode & GRID_AUTO_INTERVAL) != 0) {
        const float interval =
            calcGridInterval(U * std::min(info.viewWidth[0], info.viewHeight[0]));
        if (interval > 0.0f)
            info.gridInterval = interval;
    }
    return done();
} QV_GUARD

QV_API int32_t Qvi_ViewInitialize(void) try {
    if (Qvc_View* cam = camera()) {
        // An eighth of a turn, 45 degrees in radians. The direction comes out at about (-0.5, 0.5,
        // -0.707), which has length 1 and looks down at a slant. Eye and distance are not touched.
        const double quarter = 0.7853981632499999;
        cam->setDirection({float(-std::cos(quarter) * std::cos(-quarter)),
                           float(-std::cos(quarter) * std::sin(-quarter)),
                           float(-std::sin(quarter))});
    }
    return done();
} QV_GUARD

} // extern "C"
