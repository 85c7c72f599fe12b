/*
 * Computes angles, pick lines, grid snaps and path curves. The trigonometric helpers depend on
 * their arguments alone, while the view, grid and curve functions ask the engine at the time of
 * the call. To draw a path segment, Qvb_DrawPathSegment picks four neighbouring points,
 * Qvb_DrawCurveSegment samples the curve between the middle two, and planWindowPoint maps each
 * sample to the window. Qvb_InterpolatePathPoint picks its neighbours by the same rule, so its
 * points follow the curve that is drawn.
 */
#include "geometry.h"

#include "mainstate.h"
#include "redraw.h"
#include "settings/enginetext.h"

#include "vendra.h"

#include <QPainter>
#include <QPolygonF>
#include <algorithm>
#include <cmath>

double Qvb_ArcSin(float x) {
    if (x == 0)
        return 0;
    if (x >= 1)
        return kHalfPi;
    if (x <= -1)
        return -kHalfPi;
    // Here -1 < x < 1. The product is taken in double, so the root stays above zero even for the
    // float next to 1. For 0.5 this is atan(0.5 / 0.866), about 0.5236.
    return std::atan(x / std::sqrt(1.0 - double(x) * x));
}

double Qvb_ArcCos(float x) {
    if (x == 0)
        return kHalfPi;
    if (x >= 1)
        return 0;
    if (x <= -1)
        return kPi;
    // The test for 0 above keeps this division defined. For -0.5 it gives atan(0.866 / -0.5),
    // about -1.047.
    return std::atan(std::sqrt(1.0 - double(x) * x) / x);
}

double Qvb_ArcTan2(float y, float x) {
    if (x != 0) {
        const double a = std::atan(double(y) / x);
        // For y = -1, x = -1 the quotient is 1, so the answer is 0.785 + π, about 3.927, where
        // std::atan2 would give -2.356.
        return x < 0 ? a + kPi : a;
    }
    return y > 0 ? kHalfPi : -kHalfPi;
}

double Qvb_ArcSinDeg(float x) {
    return Qvb_ArcSin(x) * 180 / kPi;
}

double Qvb_ArcTan2Deg(float y, float x) {
    return Qvb_ArcTan2(y, x) * 180 / kPi;
}

bool Qvb_IsPowerOfTwo(int32_t n) {
    // n & (n - 1) clears the lowest set bit: 8 & 7 is 0, 12 & 11 is 8. The test n > 0 comes first
    // because 0 would pass the bit test and INT32_MIN - 1 would overflow.
    return n > 0 && (n & (n - 1)) == 0;
}

// ---- Points, pick lines and path curves ------------------------------------------------------

int moveNormalAxis(int view) {
    switch (view) {
    case 0:
        return 1;
    case 1:
        return 0;
    case 2:
        return 2;
    default:
        return 2 - PerspectiveAxis;
    }
}

float Qvb_Distance3D(const Vector3& a, const Vector3& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

void Qvb_GetPickLine(int view, float x, float y, Vector3& point, Vector3& direction,
                     Vector3& origin) {
    if (view < 0 || view > 3)
        return;
    Qvi_GetVirtualCoordinates(view, &x, &y, &point);
    switch (view) {
    case 0:
        origin = point;
        direction = {0, 1, 0};
        break;
    case 1:
        origin = point;
        direction = {-1, 0, 0};
        break;
    case 2:
        origin = point;
        direction = {0, 0, -1};
        break;
    default: {
        Vector3 eye{}, sight{};
        float fov = 0, bank = 0, distance = 0;
        EngineString name;
        Qvi_GetView(0, 0, &eye, &sight, &fov, &bank, &distance, name.ref());
        origin = eye;
        direction = {point.x - eye.x, point.y - eye.y, point.z - eye.z};
    }
    }
}

void Qvb_SnapToGrid(int16_t mode, int16_t axis, Vector3& point) {
    float interval = 0;
    Qvi_GetGridInterval(&interval);
    Vector3 snapped{};
    // The whole point is snapped into a separate variable, then only the chosen coordinates are
    // copied back. With axis 2, mode 1 takes z and mode 2 takes x and y; mode 0 with axis 5 takes
    // x and z. Any other mode leaves the point as it was.
    Qvi_AdjustToGrid(&point, interval, &snapped);
    float* target[3] = {&point.x, &point.y, &point.z};
    const float source[3] = {snapped.x, snapped.y, snapped.z};
    for (int c = 0; c < 3; ++c) {
        bool take = false;
        if (mode == 0)
            take = (axis & (1 << c)) != 0;
        else if (mode == 1)
            take = axis == c;
        else if (mode == 2)
            take = axis != c;
        if (take)
            *target[c] = source[c];
    }
}

void Qvb_GetPosInPersView(float x, float y, float z, int32_t& windowX, int32_t& windowY) {
    const Vector3 point{x, y, z};
    Qvi_GetPosInWindow(3, &point, &windowX, &windowY);
}

void Qvb_InterpolatePathPoint(const Vector3* points, int n, int i, double t, Vector3& out) {
    if (!points || n < 1)
        return;
    // With a single point n - 2 is -1; max lifts the upper bound to 0, since std::clamp needs
    // bounds in order.
    i = std::clamp(i, 0, std::max(n - 2, 0));
    // Neighbours past either end repeat the end point: for n = 4, segment 0 uses points 0, 0, 1, 2
    // and segment 2 uses 1, 2, 3, 3.
    auto at = [&](int k) -> const Vector3& { return points[std::clamp(k, 0, n - 1)]; };
    Qvi_Complete(&at(i - 1), &at(i), &at(i + 1), &at(i + 2), float(t), &out);
}

namespace {

QPointF planWindowPoint(int view, const Vector3& p, const QSize& area, const Vector3& centre,
                        float sceneWidth, float sceneHeight) {
    const float u = view == 1 ? p.y : p.x;
    const float w = view == 2 ? p.y : p.z;
    const float u0 = view == 1 ? centre.y : centre.x;
    const float w0 = view == 2 ? centre.y : centre.z;
    const double W = area.width(), H = area.height();
    // Window y grows downwards, hence the minus. In a 400 by 400 area showing 20 by 20 scene
    // units, a point 5 right of and 5 above the centre lands at (300, 100). The scene sizes must
    // not be zero; the caller checks them.
    return {W / 2 + (u - u0) * W / sceneWidth, H / 2 - (w - w0) * H / sceneHeight};
}

} // namespace

void Qvb_DrawCurveSegment(QPainter& painter, int view, int steps, const Vector3& p0,
                          const Vector3& p1, const Vector3& p2, const Vector3& p3) {
    if (view < 0 || view > 2 || !viewAreaHost())
        return;
    steps = std::max(steps, 1);
    const QSize area = viewAreaHost()->areaSize(view);
    Vector3 centre{};
    Qvi_GetTheCenter(&centre);
    float sceneWidth = 0, sceneHeight = 0;
    Qvi_GetVirtualWindowSize(view, &sceneWidth, &sceneHeight);
    if (area.isEmpty() || sceneWidth <= 0 || sceneHeight <= 0)
        return;
    QPolygonF line;
    // The line starts at p1 itself and the last sample has t = 1, so n steps give n + 1 vertices.
    line << planWindowPoint(view, p1, area, centre, sceneWidth, sceneHeight);
    for (int k = 1; k <= steps; ++k) {
        Vector3 point{};
        Qvi_Complete(&p0, &p1, &p2, &p3, float(k) / float(steps), &point);
        line << planWindowPoint(view, point, area, centre, sceneWidth, sceneHeight);
    }
    painter.setPen(QColor(160, 160, 80));
    painter.drawPolyline(line);
}

void Qvb_DrawPathSegment(QPainter& painter, int view, int steps, const Vector3* points, int n,
                         int i) {
    if (!points || n < 2)
        return;
    i = std::clamp(i, 0, n - 2);
    auto at = [&](int k) -> const Vector3& { return points[std::clamp(k, 0, n - 1)]; };
    Qvb_DrawCurveSegment(painter, view, steps, at(i - 1), at(i), at(i + 1), at(i + 2));
}
