// Family 1700, the camera moves: walking steps, the orthographic walk, turning, dragging the
// camera symbol, orbiting the selection and fitting the views to the scene. Every routine works
// on the current camera; angles are degrees at the interface.
#include "base/mathutil.h"
#include "base/apiguard.h"
#include "model/drawinfo.h"
#include "model/engine.h"
#include "view/viewtable.h"
#include "view/walk.h"

#include <algorithm>
#include <cfenv>
#include <cmath>

namespace {

constexpr int32_t kErrWalkMode = -1702;
constexpr int32_t kErrViewNumber = -1801;
constexpr float kDegreesPerRadianF = 57.29577952383886f;

// The destructor runs on each way out of a routine, error returns included, so floating-point
// flags raised by the maths do not stay set for the caller. Flags that were already set on entry
// go too.
struct ClearFloatFlagsOnReturn {
    ~ClearFloatFlagsOnReturn() { std::feclearexcept(FE_ALL_EXCEPT); }
};

// Ends a successful call: the engine's stored error is cleared and the result passes through
// unchanged, so a bounce (1) from walkStep reaches the caller as 1.
int32_t done(int32_t result = 0) {
    clearEngineError();
    return result;
}

int32_t missingArgument() {
    return setEngineError(kErrBadSubIndex);
}

// Looked up afresh on each call. It may be null; the callers take that as nothing to move and
// still return success.
Qvc_View* camera() {
    return viewIndex().currentCamera();
}

// Common body of both walk entries. The mode is tested before the pointers, so a bad mode together
// with a null eye gives -1702. walkStep does not report that code itself, which is why it goes
// through setEngineError here.
int32_t walkAlong(int32_t within, int32_t mode, const Vector3* eye, const Vector3* direction,
                  float fieldOfView, float bank, float distance, float x, float y) {
    ClearFloatFlagsOnReturn clearFlags;
    if (mode < -3 || mode > 7)
        return setEngineError(kErrWalkMode);
    if (!eye || !direction)
        return missingArgument();
    WalkStepInput in;
    in.mode = mode;
    in.eye = *eye;
    in.direction = *direction;
    in.fieldOfView = fieldOfView;
    in.bank = bank;
    in.distance = distance;
    in.x = x;
    in.y = y;
    return done(walkStep(in, getClockSeconds(), within));
}

// The two axes an orthographic view shows: front x and z, side y and z, top x and y.
void viewAxes(int32_t view, int32_t& first, int32_t& second) {
    // Callers pass 0 to 2; any other number would get the front's pair.
    first = view == 1 ? 1 : 0;
    second = view == 2 ? 1 : 2;
}

// Hands back a reference, so a drag can add to one axis in place. Any axis other than 0 or 1 is z.
float& component(Vector3& v, int32_t axis) {
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

// The box a fit shows: an empty one stands for two grid intervals about the origin.
void fitBox(int32_t whole, Vector3& lo, Vector3& hi) {
    lo = hi = {0.0f, 0.0f, 0.0f};
    currentBoundary(whole, lo, hi);
    // Six exact zeros mark the empty box. With a grid interval of 100 it becomes -200 to 200 on
    // each axis, which keeps the fits from dividing by or into a zero extent.
    if (lo.x == 0.0f && lo.y == 0.0f && lo.z == 0.0f && hi.x == 0.0f && hi.y == 0.0f &&
        hi.z == 0.0f) {
        const float g = drawInfo().gridInterval;
        lo = {-2.0f * g, -2.0f * g, -2.0f * g};
        hi = {2.0f * g, 2.0f * g, 2.0f * g};
    }
}

} // namespace

extern "C" {

QV_API int32_t Qvi_WalkAlong(int32_t mode, const Vector3* eye, const Vector3* direction,
                             float fieldOfView, float bank, float distance, float x, float y) try {
    // Here -1 means the whole current parts, so Qvi_WalkAlongWithin has to map its own negative
    // indices to another value.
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
    ClearFloatFlagsOnReturn clearFlags;
    if (!from || !to)
        return missingArgument();
    walkOrthogonal(*from, *to);
    return done();
} QV_GUARD

QV_API int32_t Qvi_TurnAround(float angle) try {
    ClearFloatFlagsOnReturn clearFlags;
    if (Qvc_View* cam = camera()) {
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
    // View 3 passes the range check but turns nothing.
    if (!cam || view == 3)
        return done();
    // The amount counts hundredths of a radian: 10 gives 0.1 radian, about 5.73 degrees.
    const float degrees = amount * 0.01f * kDegreesPerRadianF;
    Matrix3 turn;
    // The turn goes about the axis the view does not show: y for the front, x for the side, z for
    // the top.
    rotationMatrix(view == 1 ? degrees : 0.0f, view == 0 ? degrees : 0.0f,
                   view == 2 ? degrees : 0.0f, turn);
    Vector3 d;
    transformVector(cam->direction, turn, d);
    cam->setDirection(d);
    return done();
} QV_GUARD

QV_API int32_t Qvi_MoveCamera(int32_t view, const Vector3* newPoint, const Vector3* oldPoint) try {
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
    // Read before the eye moves, so that either end can be dragged while the other stays put.
    cam->getTarget(target);
    Vector3 q = *oldPoint;
    Vector3 p = *newPoint;
    Vector3 grab = walk.grabPoint;

    // A drag starts wherever the last one did not end; it keeps what it grabbed until then.
    if (component(q, a) != component(grab, a) || component(q, b) != component(grab, b)) {
        // The grab tolerance follows the zoom: at a unit factor of 2 a point within 0.18 on both
        // axes counts as hit.
        const float N = 0.09f * drawInfo().unitFactor;
        auto near = [&](Vector3 point) {
            return std::fabs(component(point, a) - component(q, a)) < N &&
                   std::fabs(component(point, b) - component(q, b)) < N;
        };
        // The target is tested first and wins when both ends are near. A drag that starts near
        // neither moves both, which leaves direction and distance as they were.
        walk.grab = near(target) ? 1 : near(eye) ? 0 : 2;
    }
    // Just the two visible axes shift; the depth of eye and target is kept.
    const float da = component(p, a) - component(q, a);
    const float db = component(p, b) - component(q, b);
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
    // Distance follows the new sight line. With the eye at the origin and the target dragged from
    // (0, 4, 0) to (3, 4, 0), it becomes 5.
    cam->distance = vectorLength(sight);
    // A target dragged onto the eye leaves no direction: the old one stays.
    if (cam->distance > 1e-7f)
        cam->setDirection(sight);
    // The next call continues this drag if its old point equals this one exactly on both axes;
    // otherwise the grab is chosen again.
    walk.grabPoint = p;
    return done();
} QV_GUARD

QV_API int32_t Qvi_RotateViewAgainstSelection(const Vector3* eye, const Vector3* direction,
                                              float distance, const Vector3* centre, float x,
                                              float y) try {
    ClearFloatFlagsOnReturn clearFlags;
    if (!eye || !direction || !centre)
        return missingArgument();
    Qvc_View* cam = camera();
    if (!cam)
        return done();
    // 200 units of x make one radian. The y movement is negated for the elevation.
    const float a = x * 0.005f;
    const float b = -y * 0.005f;
    const Vector3 E = *eye;
    const Vector3 C = *centre;
    const float D = vectorLength(subtractVectors(C, E));
    const Vector3 T = addVectors(E, scaleVector(*direction, distance));
    auto apart = [](Vector3 u, Vector3 v) {
        return std::fabs(u.x - v.x) > 0.001f || std::fabs(u.y - v.y) > 0.001f ||
               std::fabs(u.z - v.z) > 0.001f;
    };
    const Vector3 newEye = apart(E, C) ? rotateAboutCentre(E, C, a, b) : E;
    // A target beyond the centre lies on the opposite side from the eye, so its elevation must
    // change the other way: when the eye rises by 0.1 radian, the target sinks by 0.1 and the
    // sight line tips about the centre.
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
    // A field of view of 0 keeps the camera's own, which is stored in radians and converted to
    // degrees for the formula below.
    float f = fieldOfView;
    if (f == 0.0f)
        f = radiansToDegrees(cam->fieldOfView);
    Vector3 middle;
    midPoint(lo, hi, middle);
    float r = std::max({hi.x - lo.x, hi.y - lo.y, hi.z - lo.z}) * 0.5f;
    const int32_t w = info.windowWidth[3];
    const int32_t h = info.windowHeight[3];
    // In a window wider than high the radius grows by the aspect: 800 by 400 doubles it.
    if (h > 0 && h < w)
        r = r * float(w) / float(h);
    // For a largest side of 10, r is 5; at 90 degrees and a factor of 1 the tangent is 1 and the
    // distance 8.
    const float distance = float(r / std::tan(f * kRadiansPerDegree / 2.0) * 1.6 * factor);
    // The eye backs off from the box's middle against the unchanged direction, and storing the
    // same distance puts the target on the middle.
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
    // With a camera mode set, the box is stretched to take in the eye as well.
    if (info.cameraMode != 0) {
        if (const Qvc_View* cam = camera()) {
            lo = {std::min(lo.x, cam->eye.x), std::min(lo.y, cam->eye.y),
                  std::min(lo.z, cam->eye.z)};
            hi = {std::max(hi.x, cam->eye.x), std::max(hi.y, cam->eye.y),
                  std::max(hi.z, cam->eye.z)};
        }
    }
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
    // A box 10 long on a view 5 wide has the ratio 2. If that is the largest, U is 3.6 and the
    // view spans 18, leaving a margin around the box.
    const float U = 1.8f * largest;
    info.currentView = 2;
    // A zoom of 0 would show nothing and divide by zero in every later view transform.
    if (!(U > 0.0f) || !std::isfinite(U))
        return done();
    info.unitFactor = U;
    // The interval is derived from the new zoom and the front view's shorter side in model units.
    // A result that is not positive leaves the old interval.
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
        // 45 degrees in radians. The direction comes out near (-0.5, 0.5, -0.707), a unit vector
        // looking down at 45 degrees; eye and distance are not set here.
        const double quarter = 0.7853981632499999;
        cam->setDirection({float(-std::cos(quarter) * std::cos(-quarter)),
                           float(-std::cos(quarter) * std::sin(-quarter)),
                           float(-std::sin(quarter))});
    }
    return done();
} QV_GUARD

} // extern "C"
