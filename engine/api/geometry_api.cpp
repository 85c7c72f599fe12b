// Family 4000 with 2903 and 2904: the geometry the modeller needs while the user drags the
// editing handles (where a pick ray meets an axis or a plane, the angle turned, a point snapped to
// the grid, the placement that follows from a drag), a point of the walk curve, and a text copied
// out of a caller's buffer. The routines touch no engine state but the last error, and clear the
// floating-point status flags before they return because the modeller's run time traps on them.
#include "api/adapter.h"
#include "base/apiguard.h"
#include "base/error.h"
#include "base/mathutil.h"

#include "vendra.h"

#include <cmath>

namespace {

constexpr int32_t kErrNoIntersection = -1812;
constexpr int32_t kErrBehindStart = -1813;

// x / step + 0.5 (x > 0) or - 0.5 (otherwise), cut toward zero. Cutting a float keeps a huge
// quotient from overflowing an integer conversion.
float snapCoordinate(float x, float step) {
    const float n = std::trunc(x > 0.0f ? x / step + 0.5f : x / step - 0.5f);
    return step * n;
}

// A whole number of steps, halves up: trunc(value / step + 0.5).
float wholeSteps(float value, float step) {
    return std::trunc(value / step + 0.5f);
}

// Brings an angle to -360 … 360 as repeated subtraction or addition of 360 would (a result of
// exactly ±360 stays), without looping over a huge value; a value that is not finite is left.
float wrapTurn(float angle) {
    if (!std::isfinite(angle))
        return angle;
    if (angle > 360.0f) {
        const float r = std::fmod(angle, 360.0f);
        return r > 0.0f ? r : 360.0f;
    }
    if (angle < -360.0f) {
        const float r = std::fmod(angle, 360.0f);
        return r < 0.0f ? r : -360.0f;
    }
    return angle;
}

// The rows of m times the rotation: N·R.
Matrix3 timesRotation(const Matrix3& n, const Matrix3& r) {
    Matrix3 out;
    multiplyMatrix3(r, n, out);
    return out;
}

} // namespace

extern "C" {

// ---- Intersections ----------------------------------------------------------------------------

QV_API int32_t Qvi_LineLineIntersect(const Vector3* p, const Vector3* d1, const Vector3* q,
                                     const Vector3* d2, Vector3* out) try {
    ClearFloatFlagsOnReturn clearFlags;
    Vector3 unit;
    normalizeVector(*d1, unit);
    float s = 0.0f;
    if (!intersectLineLine(*p, unit, *q, *d2, s))
        return setEngineError(kErrNoIntersection);
    // A point behind the start is still the answer the drag wants; the report only tells.
    if (s < 0.0f)
        setEngineError(kErrBehindStart);
    *out = addVectors(*p, scaleVector(unit, s));
    return done();
} QV_GUARD

QV_API int32_t Qvi_LinePlaneIntersect(const Vector3* p, const Vector3* d, const Vector3* q,
                                      int32_t axis, Vector3* out) try {
    ClearFloatFlagsOnReturn clearFlags;
    const Vector3 start = *p, direction = *d, plane = *q;
    *out = plane;
    if (axis < 0 || axis > 2)
        return setEngineError(kErrBadSubIndex);
    const float dk = component(direction, axis);
    if (dk != 0.0f) {
        const float a = (component(plane, axis) - component(start, axis)) / dk;
        *out = addVectors(start, scaleVector(direction, a));
        return done();
    }
    // Parallel: the line's point level with Q along the steeper of the two other axes.
    const int32_t i = axis == 0 ? 1 : 0;
    const int32_t j = axis == 2 ? 1 : 2;
    const float di = component(direction, i), dj = component(direction, j);
    if (std::fabs(di) > std::fabs(dj)) {
        component(*out, j) =
            component(start, j) + dj * (component(plane, i) - component(start, i)) / di;
    } else {
        component(*out, i) =
            component(start, i) + di * (component(plane, j) - component(start, j)) / dj;
    }
    return setEngineError(kErrNoIntersection);
} QV_GUARD

QV_API int32_t Qvi_LinePlaneIntersectEx(const Vector3* p, const Vector3* d, const Vector3* q,
                                        const Vector3* u, const Vector3* v, Vector3* out) try {
    ClearFloatFlagsOnReturn clearFlags;
    float s = 0.0f;
    if (!intersectLinePlaneEx(*p, *d, *q, *u, *v, s))
        return setEngineError(kErrNoIntersection);
    Vector3 unit;
    normalizeVector(*d, unit);
    *out = addVectors(*p, scaleVector(unit, s));
    return done();
} QV_GUARD

// ---- Angles and the grid ----------------------------------------------------------------------

QV_API int32_t Qvi_GetAngle(const Vector3* centre, const Vector3* axis, const Vector3* p1,
                            const Vector3* p2, float* angle) try {
    ClearFloatFlagsOnReturn clearFlags;
    Vector3 u1, u2;
    normalizeVector(subtractVectors(*p1, *centre), u1);
    normalizeVector(subtractVectors(*p2, *centre), u2);
    const float d = dotProduct(u1, u2);
    float result = 0.0f;
    if (d <= 0.99999f) {
        result = angleFromCos(d);
        Vector3 normal;
        crossProduct(*axis, u1, normal);
        if (dotProduct(normal, u2) < 0.0f)
            result = -result;
    }
    *angle = result;
    return done();
} QV_GUARD

QV_API int32_t Qvi_AdjustToGrid(const Vector3* point, float step, Vector3* out) try {
    ClearFloatFlagsOnReturn clearFlags;
    const Vector3 v = *point;
    if (step == 0.0f)
        *out = v;
    else
        *out = makeVector(snapCoordinate(v.x, step), snapCoordinate(v.y, step),
                          snapCoordinate(v.z, step));
    return done();
} QV_GUARD

// ---- Drags: size and rotation -----------------------------------------------------------------

QV_API int32_t Qvi_RelocateBySize(const Vector3* location, const Vector3* size, const Vector3* axis,
                                  const Vector3* low, const Vector3* high, int32_t side,
                                  const Vector3* target, float step, Vector3* outLocation,
                                  Vector3* outSize) try {
    ClearFloatFlagsOnReturn clearFlags;
    const int32_t magnitude = side < 0 ? -side : side;
    const int32_t a = magnitude == 1 ? 0 : magnitude == 2 ? 1 : 2;
    const Vector3 l = *location, e = *axis;
    const float sa = component(*size, a);
    const float mLo = component(*low, a) * sa;
    const float mHi = component(*high, a) * sa;

    const Vector3 toTarget = subtractVectors(*target, l);
    float t = vectorLength(toTarget);
    if (dotProduct(e, toTarget) < 0.0f)
        t = -t;

    // A box without extent along the axis cannot be scaled into one: it stays as it is (the
    // step and the smallest extent below would divide by that extent).
    const float span = mHi - mLo;
    float f = 1.0f;
    if (span >= 1e-6f) {
        f = side > 0 ? (t - mLo) / span : (mHi - t) / span;
        if (span * f < 0.00001f)
            f = 0.00001f / span;
        if (step != 0.0f)
            f = wholeSteps(span * f, step) * step / span;
        if (f == 0.0f)
            f = 0.0001f / span;
    }

    // The side that is not dragged keeps its place.
    const float kept = side > 0 ? mLo : mHi;
    *outLocation = addVectors(l, scaleVector(e, (1.0f - f) * kept));
    component(*outSize, a) = sa * f;
    return done();
} QV_GUARD

QV_API int32_t Qvi_CalcRotAngle(const Vector3* rotation, const Vector3* xAxis, const Vector3* yAxis,
                                const Vector3* zAxis, int32_t axis, float angle, float step,
                                Vector3* out) try {
    ClearFloatFlagsOnReturn clearFlags;
    float delta = angle;
    if (step != 0.0f)
        delta = step * wholeSteps(delta, step);

    // The x turn is applied first, so a turn about the object's own x axis only adds to it.
    if (axis == 0) {
        Vector3 r = *rotation;
        r.x = wrapTurn(r.x + delta);
        *out = r;
        return done();
    }

    // The turn about the object's own axis comes before its present rotation: N = M·A, whose
    // angles are then taken apart in the order rotationMatrix puts them together.
    Matrix3 m, frame;
    if (axis == 1)
        rotationMatrixY(delta, m);
    else
        rotationMatrixZ(delta, m);
    const Vector3 rows[3] = {*xAxis, *yAxis, *zAxis};
    for (int i = 0; i < 3; ++i) {
        frame.m[i][0] = rows[i].x;
        frame.m[i][1] = rows[i].y;
        frame.m[i][2] = rows[i].z;
    }
    Matrix3 n = timesRotation(m, frame);

    Matrix3 undo;
    const double z = std::atan2(double(n.m[0][1]), double(n.m[0][0]));
    rotationMatrixZ(radiansToDegrees(float(-z)), undo);
    n = timesRotation(n, undo);
    const double y = std::atan2(-double(n.m[0][2]), double(n.m[0][0]));
    rotationMatrixY(radiansToDegrees(float(-y)), undo);
    n = timesRotation(n, undo);
    const double x = std::atan2(double(n.m[1][2]), double(n.m[1][1]));

    *out = makeVector(float(x * kDegreesPerRadian), float(y * kDegreesPerRadian),
                      float(z * kDegreesPerRadian));
    return done();
} QV_GUARD

QV_API int32_t Qvi_GetRotatedVector(const Vector3* angles, Vector3* vector) try {
    ClearFloatFlagsOnReturn clearFlags;
    Matrix3 r;
    rotationMatrix(angles->x, angles->y, angles->z, r);
    transformVector(*vector, r, *vector);
    return done();
} QV_GUARD

// ---- Walk curve and caller's buffers -----------------------------------------------------------

QV_API int32_t Qvi_Complete(const Vector3* p0, const Vector3* p1, const Vector3* p2,
                            const Vector3* p3, float t, Vector3* out) try {
    ClearFloatFlagsOnReturn clearFlags;
    interpolatePath(*p0, *p1, *p2, *p3, t, *out);
    return done();
} QV_GUARD

QV_API int32_t Qvi_GetStringFromLPSTR(const char* buffer, QvBasicString* text, int32_t offset) try {
    // No buffer holds no text: the string becomes empty rather than reading address `offset`.
    setBasicString(text, buffer ? buffer + offset : "");
    return done();
} QV_GUARD

} // extern "C"
