// The engine's small mathematics library: vectors, 3x3 and 4x4 matrices, placements, ray and
// line tests, quaternions, camera orientation, the walk curve and the clock.
//
// Conventions shared by every routine here:
// - Matrices are stored row by row and vectors are rows: v·M, so component j of the result is
//   v.x·M[0][j] + v.y·M[1][j] + v.z·M[2][j]. The rows of a rotation matrix are the images of
//   the x, y and z unit axes; row 3 of a 4x4 matrix holds the translation.
// - A placement scales, turns about x, then y, then z, and then moves.
// - Angles are degrees unless a routine says radians; the conversion takes pi as 3.141592653,
//   the value the stored scenes and exported files were made with.
// - Nothing reports an error: a vector of length 1e-7 or less has no direction and becomes
//   (0, 0, 0); parallel lines, a line parallel to a plane and a missing ray give the result 0
//   and leave the out value unwritten.
// - Out arguments may be the same object as an input unless a routine says otherwise.
#pragma once

#include "angles/angles.h"
#include "vendra.h"

#include <cstdint>

class Qvc_Offset;

// ---- Angles -----------------------------------------------------------------------------

constexpr double kPi = qvangle::kScenePi;
constexpr double kRadiansPerDegree = qvangle::kSceneRadiansPerDegree;
constexpr double kDegreesPerRadian = qvangle::kSceneDegreesPerRadian;

inline float degreesToRadians(float degrees) {
    return static_cast<float>(degrees * kRadiansPerDegree);
}
inline float radiansToDegrees(float radians) {
    return static_cast<float>(radians * kDegreesPerRadian);
}

// ---- Records ----------------------------------------------------------------------------

struct Matrix3 {
    float m[3][3];
};

struct Matrix4 {
    float m[4][4];
};

// Vector part first: (x, y, z) = axis·sin(angle/2), w = cos(angle/2).
struct Quaternion {
    float x, y, z, w;
};

// ---- Vectors and scalars ----------------------------------------------------------------

inline Vector3 makeVector(float x, float y, float z) {
    return Vector3{x, y, z};
}
inline Vector3 addVectors(Vector3 a, Vector3 b) {
    return Vector3{a.x + b.x, a.y + b.y, a.z + b.z};
}
inline Vector3 subtractVectors(Vector3 a, Vector3 b) {
    return Vector3{a.x - b.x, a.y - b.y, a.z - b.z};
}
inline Vector3 scaleVector(Vector3 v, float s) {
    return Vector3{v.x * s, v.y * s, v.z * s};
}
inline float dotProduct(Vector3 a, Vector3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline bool vectorsEqual(Vector3 a, Vector3 b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}
// Coordinate number `axis` of a vector: 0 x, 1 y, any other z.
inline float& component(Vector3& v, int32_t axis) {
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}
inline float component(const Vector3& v, int32_t axis) {
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}
// The length, with the sum of squares taken in double precision.
float vectorLength(Vector3 v);

// out = a × b.
void crossProduct(Vector3 a, Vector3 b, Vector3& out);
void crossProductRef(const Vector3& a, const Vector3& b, Vector3& out);
// Returns the length of v; out = v / length when the length is above 1e-7, else (0, 0, 0) and
// the result 0.
float normalizeVector(Vector3 v, Vector3& out);
void midPoint(Vector3 a, Vector3 b, Vector3& out);
// out = t·b + (1 - t)·a.
void lerpPoint(Vector3 a, Vector3 b, Vector3& out, float t);
// Degrees 0 … 180 of a cosine; 0 at 0.999999 and above, 180 at -0.999999 and below.
float angleFromCos(float x);
// Degrees -90 … 90 of a sine; ±90 at a magnitude of 0.999999 and above.
float angleFromSin(float s);
// 0 for a value that is not finite or whose magnitude is above 1e6 or below 1e-6; the value
// otherwise. Every number a VRML or text writer prints passes through it.
float cleanFloat(float x);
// The system time: whole seconds plus milliseconds × 0.001.
double getClockSeconds();

// ---- Matrices ---------------------------------------------------------------------------

void identityMatrix3(Matrix3& out);
void identityMatrix4(Matrix4& out);
void rotationMatrixX(float angle, Matrix3& out);
void rotationMatrixY(float angle, Matrix3& out);
void rotationMatrixZ(float angle, Matrix3& out);
// X(x)·Y(y)·Z(z): a vector is turned about x first, then about y, then about z.
void rotationMatrix(float x, float y, float z, Matrix3& out);
// out = B·A: the second operand stands on the left, so A's transform is applied first.
void multiplyMatrix3(const Matrix3& a, const Matrix3& b, Matrix3& out);
void multiplyMatrix4(const Matrix4& a, const Matrix4& b, Matrix4& out);
void transposeMatrix(const Matrix3& m, Matrix3& out);
// out = v·M.
void transformVector(Vector3 v, const Matrix3& m, Vector3& out);
// out = the first three components of (p, 1)·M.
void transformPoint4(Vector3 p, const Matrix4& m, Vector3& out);
// The transform of a placement: rows 0-2 are the rows of rotationMatrix(rotation), each
// multiplied by its size component; row 3 is (location, 1).
void offsetMatrix(Vector3 location, Vector3 rotation, Vector3 size, Matrix4& out);
void offsetMatrix(const Qvc_Offset& placement, Matrix4& out);
// The axis-aligned scene box of the box lo … hi under a placement.
void transformBox(Vector3 lo, Vector3 hi, Vector3 location, Vector3 rotation, Vector3 size,
                  Vector3& outMin, Vector3& outMax);
// A right-handed orthonormal frame (u, v, n) whose n is the direction made unit length. A zero
// direction gives values that are not finite.
void basisFromDirection(Vector3 direction, Vector3& u, Vector3& v, Vector3& n);

// ---- Tests and intersections ------------------------------------------------------------

// 1 with the nearest positive distance along the unit ray direction at which the ray meets the
// surface of the box lo … hi (from inside: the far side); 0 when it misses.
int32_t intersectRayBox(Vector3 origin, Vector3 direction, Vector3 lo, Vector3 hi, float& distance);
// 1 when (0, 0) lies in the triangle a, b, c projected on x and y (edges and corners count),
// with the barycentric weights of a, b and c in weights.x, .y and .z; 0 otherwise.
int32_t rayTriangleTest(Vector3 a, Vector3 b, Vector3 c, Vector3& weights);
// 1 with the signed distance from P along D1 to the point of line 1 nearest to line 2
// (negative behind P); 0 for parallel lines.
int32_t intersectLineLine(Vector3 p, Vector3 d1, Vector3 q, Vector3 d2, float& distance);
// 1 with the signed distance s along the line P + t·D (D need not be unit) to the plane through
// Q spanned by U and V; 0 when the line is parallel to the plane.
int32_t intersectLinePlaneEx(Vector3 p, Vector3 d, Vector3 q, Vector3 u, Vector3 v, float& s);

// ---- Rotations and cameras --------------------------------------------------------------

// The up vector of a camera looking along direction with the bank (radians); a camera looking
// straight up or down takes its up from the heading (degrees) instead.
void calcUpVector(Vector3 direction, float bank, float heading, Vector3& out);
// The cosine is clamped to -1 … 1.
void quatFromAxisCos(Vector3 axis, float cosAngle, Quaternion& out);
void quatFromAxisAngle(Vector3 axis, float angle, Quaternion& out);
// out = A⊗B (turns by B first, then by A).
void quatMultiply(Quaternion& out, const Quaternion& a, const Quaternion& b);
// out = B⊗A.
void quatMultiplyReversed(const Quaternion& a, const Quaternion& b, Quaternion& out);
// angle = 2·arccos(w) in radians; axis = (x, y, z) / sin(angle/2), or (1, 0, 0) when that sine
// is below 1e-8 in size.
void quatToAxisAngle(const Quaternion& q, Vector3& axis, float& angle);
void quatToAxisAngleUnguarded(const Quaternion& q, Vector3& axis, float& angle);
// The single rotation (axis, radians) equal to the placement rotation; (0, 0, 0) and 0 when all
// three angles are zero.
void eulerToAxisAngle(float x, float y, float z, Vector3& axis, float& angle);
// The VRML orientation (axis, radians) that turns the default camera (looking along -z, +y up)
// onto the camera at eye looking at target; up is made unit length in place.
void calcViewOrientation(Vector3 eye, Vector3 target, Vector3& up, Vector3& axis, float& angle);

// ---- Walk curve -------------------------------------------------------------------------

// The point at t (0 … 1) of the cubic Bézier stretch from P1 to P2 whose tangents follow the
// neighbours P0 and P3; the first and last stretches pass their end point twice.
void interpolatePath(Vector3 p0, Vector3 p1, Vector3 p2, Vector3 p3, float t, Vector3& out);
