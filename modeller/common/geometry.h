// Inverse trigonometric helpers with the modeller's fixed conventions, on which the drawing-area
// input and the profile editor's formulas rely. Radians unless the name says degrees.
#pragma once

#include "angles/angles.h"
#include "vendra.h"

#include <cstdint>

inline constexpr double kPi = qvangle::kShortPi;
inline constexpr double kHalfPi = qvangle::kShortHalfPi;

// 0 for 0; π/2 for 1 or more; -π/2 for -1 or less; otherwise atan(x / √(1 - x²)).
double Qvb_ArcSin(float x);
// π/2 for 0; 0 for 1 or more; π for -1 or less; otherwise atan(√(1 - x²) / x), so that for
// -1 < x < 0 the answer lies in (-π/2, 0), not the principal value. Arguments that rounding
// pushed beyond ±1 are answered as ±1.
double Qvb_ArcCos(float x);
// atan(y / x), plus π when x < 0; for x = 0, π/2 when y > 0, else -π/2: -π/2 to 3π/2.
double Qvb_ArcTan2(float y, float x);
double Qvb_ArcSinDeg(float x);
double Qvb_ArcTan2Deg(float y, float x);
bool Qvb_IsPowerOfTwo(int32_t n);

// ---- Points, pick lines and path curves ------------------------------------------------------
class QPainter;

// Coordinate number `axis` of a point: 0 x, 1 y, any other z.
inline float& component(Vector3& p, int axis) {
    return axis == 0 ? p.x : axis == 1 ? p.y : p.z;
}
inline float component(const Vector3& p, int axis) {
    return axis == 0 ? p.x : axis == 1 ? p.y : p.z;
}

// The axis normal to the plane a dragged object or sensor box moves in: front Y, side X, top Z;
// the perspective view by PerspectiveAxis (X-Y: Z, X-Z: Y, Y-Z: X), 2 - PerspectiveAxis as the
// creation drag takes it, so that a value outside 0 to 2 names no axis and the engine refuses
// the plane rather than the box moving on one the view's axis marks do not show.
int moveNormalAxis(int view);

float Qvb_Distance3D(const Vector3& a, const Vector3& b);
// The line of sight through window point (x, y) of a view: point is the scene point under it on
// the view's work plane; the perspective view's origin is the eye and its direction the point
// minus the eye (not normalised); the plan views look along fixed axes from the point itself.
// Another view leaves the outputs as they were.
void Qvb_GetPickLine(int view, float x, float y, Vector3& point, Vector3& direction,
                     Vector3& origin);
// Snaps coordinates of point to the grid: mode 0 those whose bit (1 x, 2 y, 4 z) is set in
// axis, mode 1 coordinate number axis, mode 2 all but coordinate number axis.
void Qvb_SnapToGrid(int16_t mode, int16_t axis, Vector3& point);
void Qvb_GetPosInPersView(float x, float y, float z, int32_t& windowX, int32_t& windowY);
// The point at t of the path curve's segment i (0 at point i, 1 at point i + 1); i is held to
// 0 .. n - 2 so that no point beyond the array is read.
void Qvb_InterpolatePathPoint(const Vector3* points, int n, int i, double t, Vector3& out);
// The polyline of a path segment in a plan view (steps below 1 count as 1), painted with the
// painter's own composition mode. The window point of a scene point maps through the centre
// of the plan views and the view's scene size.
void Qvb_DrawPathSegment(QPainter& painter, int view, int steps, const Vector3* points, int n,
                         int i);
void Qvb_DrawCurveSegment(QPainter& painter, int view, int steps, const Vector3& p0,
                          const Vector3& p1, const Vector3& p2, const Vector3& p3);
