// Quaternions and the orientation of cameras: the up vector of a view, the single rotation of
// a placement and the VRML orientation of a viewpoint.
#include "base/mathutil.h"

#include <algorithm>
#include <cmath>

namespace {

float sineOf(double x) {
    return static_cast<float>(std::sin(x));
}
float cosineOf(double x) {
    return static_cast<float>(std::cos(x));
}

// The quaternion operations for a scalar type: float for the routines of the interface, double
// inside the two routines whose axis and angle are printed into VRML files. In single precision
// a small turn loses most of its digits to the arccos of a w next to 1 (an axis of length 0.998
// for half a degree), and a camera that needs no roll gets one of 0.02 degrees.
template <typename T> struct Quat { T x, y, z, w; };

template <typename T> struct Vec { T x, y, z; };

template <typename T> Vec<T> widen(Vector3 v) {
    return Vec<T>{v.x, v.y, v.z};
}
template <typename T> Vector3 narrow(Vec<T> v) {
    return Vector3{static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
}
template <typename T> T dot(Vec<T> a, Vec<T> b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
template <typename T> Vec<T> cross(Vec<T> a, Vec<T> b) {
    return Vec<T>{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// v made unit length; a vector of length 1e-7 or less becomes (0, 0, 0).
template <typename T> Vec<T> unit(Vec<T> v) {
    const T length = std::sqrt(dot(v, v));
    if (!(length > T(1e-7))) {
        return Vec<T>{0, 0, 0};
    }
    return Vec<T>{v.x / length, v.y / length, v.z / length};
}

template <typename T> Quat<T> fromAxisHalfAngle(Vec<T> axis, double half) {
    const T s = static_cast<T>(std::sin(half));
    return Quat<T>{axis.x * s, axis.y * s, axis.z * s, static_cast<T>(std::cos(half))};
}

template <typename T> Quat<T> fromAxisCos(Vec<T> axis, double cosAngle) {
    return fromAxisHalfAngle(axis, std::acos(std::clamp(cosAngle, -1.0, 1.0)) * 0.5);
}

// a⊗b: turns by b first, then by a.
template <typename T> Quat<T> multiply(const Quat<T>& a, const Quat<T>& b) {
    return Quat<T>{a.w * b.x + b.w * a.x + (a.y * b.z - a.z * b.y),
                   a.w * b.y + b.w * a.y + (a.z * b.x - a.x * b.z),
                   a.w * b.z + b.w * a.z + (a.x * b.y - a.y * b.x),
                   a.w * b.w - (a.x * b.x + a.y * b.y + a.z * b.z)};
}

template <typename T> Quat<T> conjugate(const Quat<T>& q) {
    return Quat<T>{-q.x, -q.y, -q.z, q.w};
}

// angle = 2·arccos(w); axis = vector part / sin(angle/2). With the guard, w is clamped (a product
// of unit quaternions may come out a rounding step above 1, whose arccos is not a number) and a
// sine below 1e-8 in size gives the axis (1, 0, 0); without it a zero sine divides by zero.
template <typename T>
void toAxisAngle(const Quat<T>& q, bool guarded, Vector3& axis, float& angle) {
    const double w = guarded ? std::clamp(static_cast<double>(q.w), -1.0, 1.0) : q.w;
    const double turn = 2.0 * std::acos(w);
    const T s = static_cast<T>(std::sin(turn * 0.5));
    angle = static_cast<float>(turn);
    if (guarded && !(std::fabs(s) >= T(1e-8))) {
        axis = Vector3{1.0f, 0.0f, 0.0f};
        return;
    }
    axis = narrow(Vec<T>{q.x / s, q.y / s, q.z / s});
}

Quat<float> fromPublic(const Quaternion& q) {
    return Quat<float>{q.x, q.y, q.z, q.w};
}
Quaternion toPublic(const Quat<float>& q) {
    return Quaternion{q.x, q.y, q.z, q.w};
}

} // namespace

void calcUpVector(Vector3 direction, float bank, float heading, Vector3& out) {
    // Straight up or down there is no horizontal direction to bank about: the heading kept for
    // such a view gives the up vector instead.
    if (std::fabs(direction.x) < 0.01f && std::fabs(direction.y) < 0.01f) {
        const double h = heading * kRadiansPerDegree;
        const float c = cosineOf(h), s = sineOf(h);
        out = direction.z > 0.0f ? Vector3{c, s, 0.0f} : Vector3{-c, -s, 0.0f};
        return;
    }
    const Vector3 zAxis{0.0f, 0.0f, 1.0f};
    Vector3 side, right, up0;
    crossProduct(direction, zAxis, side);
    normalizeVector(side, right);
    crossProduct(side, direction, up0);
    normalizeVector(up0, up0);
    // (0, 0, 1) turned by the bank about y, expressed in the frame (right, direction, up0).
    Matrix3 turn;
    rotationMatrixY(radiansToDegrees(bank), turn);
    const Vector3 banked{turn.m[2][0], turn.m[2][1], turn.m[2][2]};
    Matrix3 frame;
    frame.m[0][0] = right.x, frame.m[0][1] = right.y, frame.m[0][2] = right.z;
    frame.m[1][0] = direction.x, frame.m[1][1] = direction.y, frame.m[1][2] = direction.z;
    frame.m[2][0] = up0.x, frame.m[2][1] = up0.y, frame.m[2][2] = up0.z;
    transformVector(banked, frame, out);
}

void quatFromAxisCos(Vector3 axis, float cosAngle, Quaternion& out) {
    out = toPublic(fromAxisCos(widen<float>(axis), cosAngle));
}

void quatFromAxisAngle(Vector3 axis, float angle, Quaternion& out) {
    out = toPublic(fromAxisHalfAngle(widen<float>(axis), angle * 0.5));
}

void quatMultiply(Quaternion& out, const Quaternion& a, const Quaternion& b) {
    out = toPublic(multiply(fromPublic(a), fromPublic(b)));
}

void quatMultiplyReversed(const Quaternion& a, const Quaternion& b, Quaternion& out) {
    out = toPublic(multiply(fromPublic(b), fromPublic(a)));
}

void quatToAxisAngle(const Quaternion& q, Vector3& axis, float& angle) {
    toAxisAngle(fromPublic(q), true, axis, angle);
}

void quatToAxisAngleUnguarded(const Quaternion& q, Vector3& axis, float& angle) {
    toAxisAngle(fromPublic(q), false, axis, angle);
}

void eulerToAxisAngle(float x, float y, float z, Vector3& axis, float& angle) {
    if (x == 0.0f && y == 0.0f && z == 0.0f) {
        axis = Vector3{0.0f, 0.0f, 0.0f};
        angle = 0.0f;
        return;
    }
    using Q = Quat<double>;
    const Q qx = fromAxisHalfAngle(Vec<double>{1, 0, 0}, x * kRadiansPerDegree * 0.5);
    const Q qy = fromAxisHalfAngle(Vec<double>{0, 1, 0}, y * kRadiansPerDegree * 0.5);
    const Q qz = fromAxisHalfAngle(Vec<double>{0, 0, 1}, z * kRadiansPerDegree * 0.5);
    // x first, as in rotationMatrix.
    toAxisAngle(multiply(qz, multiply(qy, qx)), false, axis, angle);
}

void calcViewOrientation(Vector3 eye, Vector3 target, Vector3& up, Vector3& axis, float& angle) {
    using V = Vec<double>;
    using Q = Quat<double>;
    const V toTarget = widen<double>(subtractVectors(target, eye));
    const double distance = std::sqrt(dot(toTarget, toTarget));
    const V f{toTarget.x / distance, toTarget.y / distance, toTarget.z / distance};

    normalizeVector(up, up);
    const V upIn = widen<double>(up);
    const double along = dot(upIn, f);
    const V upOnScreen = unit(V{upIn.x - along * f.x, upIn.y - along * f.y, upIn.z - along * f.z});

    // q1 turns the default view direction (0, 0, -1) onto f.
    Q q1{0, 0, 0, 1};
    const double h2 = f.x * f.x + f.y * f.y;
    if (h2 >= 1e-8) {
        const double h = std::sqrt(h2);
        q1 = fromAxisCos(V{f.y / h, -f.x / h, 0}, -f.z);
    } else if (f.z > 0) {
        q1 = Q{0, 1, 0, 0};
    }

    // The default up (0, 1, 0) after q1.
    const Q turned = multiply(multiply(q1, Q{0, 1, 0, 0}), conjugate(q1));
    const V up1{turned.x, turned.y, turned.z};

    // q2 rolls that up onto the camera's up seen across the view direction.
    V a = cross(up1, upOnScreen);
    if (dot(a, a) < 1e-8) {
        a = V{0, -upOnScreen.z, upOnScreen.y};
        if (dot(a, a) < 1e-8) {
            a = V{upOnScreen.z, 0, -upOnScreen.x};
        }
    }
    const Q q2 = fromAxisCos(unit(a), dot(up1, upOnScreen));
    toAxisAngle(multiply(q2, q1), true, axis, angle);
}
