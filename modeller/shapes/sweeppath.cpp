/*
 * Holds one swept path in shared globals, two parallel vectors and a count, and converts it
 * between the engine, scene coordinates and the pixels of the three plan views. Existing points
 * are hit in pixels, while a segment is hit in scene units; the index found for a segment is the
 * one insertRoutePoint takes. Both vectors are resized to the count wherever the path is set,
 * written, extended or cut. Inserting and deleting leave SelectedRoutePoint alone, so the caller
 * has to move the selection.
 */
#include "sweeppath.h"

#include "profilegeometry.h"

#include "common/geometry.h"
#include "common/redraw.h"

#include <algorithm>
#include <cmath>

namespace {

// The marks are hit less than 3 pixels away; a pixel position that rounding put a thousandth
// of a pixel short of 3 still counts as 3.
constexpr double kHitPixels = 3.0 - 1e-3;

// The pixel size of one drawing area beside the scene extent it shows; routePixel scales by the
// ratio of the two.
struct PlanFrame {
    double width = 0, height = 0;           // pixels
    double sceneWidth = 0, sceneHeight = 0; // scene units
    Vector3 centre{};
};

// Refuses an empty area or a scene size of zero, since routePixel divides by the scene size.
bool planFrame(int view, PlanFrame& f) {
    if (view < 0 || view > 2 || !viewAreaHost())
        return false;
    const QSize area = viewAreaHost()->areaSize(view);
    float w = 0, h = 0;
    Qvi_GetVirtualWindowSize(view, &w, &h);
    if (area.isEmpty() || w <= 0 || h <= 0)
        return false;
    f.width = area.width();
    f.height = area.height();
    f.sceneWidth = w;
    f.sceneHeight = h;
    Qvi_GetTheCenter(&f.centre);
    return true;
}

// The descriptor points into the vector's own storage, so the vector must outlive the engine call
// and must not be resized before it.
QvSafeArray arrayOf(std::vector<Vector3>& points) {
    return {sizeof(Vector3), 0, uint32_t(points.size()), points.data()};
}
QvSafeArray arrayOf(std::vector<int32_t>& flags) {
    return {sizeof(int32_t), 0, uint32_t(flags.size()), flags.data()};
}

} // namespace

RouteCopy currentRoute() {
    return {RoutePoints, RouteFlags, RouteCount};
}

// The count rules: longer vectors are cut to it, shorter ones padded with zeros, and a negative
// count empties both.
void setRoute(const RouteCopy& route) {
    RouteCount = route.count;
    RoutePoints = route.points;
    RouteFlags = route.flags;
    RoutePoints.resize(std::size_t(std::max(RouteCount, 0)));
    RouteFlags.resize(std::size_t(std::max(RouteCount, 0)));
}

bool readRouteFromEngine(int32_t model, int32_t shape) {
    int32_t pathCount = 0, profileCount = 0;
    if (Qvi_GetSweepPointNum(model, shape, &pathCount, &profileCount) < 0 || pathCount < 2)
        return false;
    // The engine fills local vectors first, so a failure of the second call leaves the shared path
    // untouched.
    std::vector<Vector3> points(static_cast<std::size_t>(pathCount));
    std::vector<int32_t> flags(static_cast<std::size_t>(pathCount));
    QvSafeArray p = arrayOf(points), f = arrayOf(flags);
    if (Qvi_GetSweepPoint(model, shape, pathCount, &p, &f) < 0)
        return false;
    RoutePoints = std::move(points);
    RouteFlags = std::move(flags);
    RouteCount = pathCount;
    return true;
}

int32_t writeRouteToEngine(int32_t model, int32_t shape) {
    RoutePoints.resize(std::size_t(std::max(RouteCount, 0)));
    RouteFlags.resize(std::size_t(std::max(RouteCount, 0)));
    QvSafeArray p = arrayOf(RoutePoints), f = arrayOf(RouteFlags);
    return Qvi_SetSweepPoint(model, shape, RouteCount, &p, &f);
}

float routeH(int view, const Vector3& p) {
    return view == 1 ? p.y : p.x;
}

float routeV(int view, const Vector3& p) {
    return view == 2 ? p.y : p.z;
}

float routeW(int view, const Vector3& p) {
    return view == 0 ? p.y : view == 1 ? p.x : p.z;
}

void setRouteHV(int view, Vector3& p, float h, float v) {
    (view == 1 ? p.y : p.x) = h;
    (view == 2 ? p.y : p.z) = v;
}

bool routePixel(int view, const Vector3& p, QPointF& pixel) {
    PlanFrame f;
    if (!planFrame(view, f))
        return false;
    // The view's centre falls on the middle of the area, and v is subtracted because pixels count
    // downwards. With 200 pixels showing 10 units, a point 2 units right of the centre lands at
    // 100 + 2 * 200 / 10 = 140.
    pixel = {f.width / 2 + (routeH(view, p) - routeH(view, f.centre)) * f.width / f.sceneWidth,
             f.height / 2 - (routeV(view, p) - routeV(view, f.centre)) * f.height / f.sceneHeight};
    return true;
}

Vector3 routeScenePoint(int view, float x, float y) {
    Vector3 point{};
    Qvi_GetVirtualCoordinates(view, &x, &y, &point);
    return point;
}

int hitRoutePoint(int view, float x, float y) {
    for (int i = 0; i < RouteCount && i < int(RoutePoints.size()); ++i) {
        QPointF at;
        if (!routePixel(view, RoutePoints[std::size_t(i)], at))
            return -1;
        if (std::fabs(at.x() - x) < kHitPixels && std::fabs(at.y() - y) < kHitPixels)
            return i;
    }
    return -1;
}

int findRouteSegment(int view, float x, float y) {
    if (view < 0 || view > 2 || RouteCount < 2)
        return -1;
    const Vector3 m = routeScenePoint(view, x, y);
    float factor = 1;
    Qvi_GetUnitFactor(&factor);
    // The tolerance is a scene length scaled by the unit factor, so its width in pixels changes
    // with the zoom.
    const float tolerance = 0.03f * factor;
    const int n = std::min<int>(RouteCount, int(RoutePoints.size()));
    // previous runs on from one segment into the next, because the last piece of a segment ends
    // where the next one starts.
    Vector3 previous = RoutePoints[0];
    const int pieces = std::max(RouteDivision, 1);
    for (int s = 0; s <= n - 2; ++s)
        for (int j = 1; j <= pieces; ++j) {
            // With 4 pieces the curve is sampled at 0.25, 0.5, 0.75 and 1 of the segment.
            Vector3 current{};
            Qvb_InterpolatePathPoint(RoutePoints.data(), n, s, double(j) / pieces, current);
            const float d =
                Shp_DistPLin(routeH(view, m), routeV(view, m), routeH(view, previous),
                             routeV(view, previous), routeH(view, current), routeV(view, current));
            if (d <= tolerance)
                return s + 1;
            previous = current;
        }
    return -1;
}

float insertedThirdCoordinate(int view, const Vector3& before, const Vector3& after, float h,
                              float v) {
    // In view 0, from (0, 0, 0) to (10, 4, 2) with h = 5 and v = 1, h lies farther off, so y
    // becomes 0 + 4 * 5 / 10 = 2.
    const bool alongH = std::fabs(h - routeH(view, before)) > std::fabs(v - routeV(view, before));
    const float u = alongH ? h : v;
    const float u0 = alongH ? routeH(view, before) : routeV(view, before);
    const float u1 = alongH ? routeH(view, after) : routeV(view, after);
    const float w0 = routeW(view, before), w1 = routeW(view, after);
    // Neighbours level in that coordinate give no slope to follow.
    if (u1 == u0)
        return (w0 + w1) / 2;
    return w0 + (w1 - w0) * (u - u0) / (u1 - u0);
}

void insertRoutePoint(int view, int k, float h, float v) {
    // The new point needs a neighbour on both sides, so neither end of the path can be extended
    // here.
    if (k < 1 || k >= RouteCount)
        return;
    RoutePoints.resize(std::size_t(RouteCount));
    RouteFlags.resize(std::size_t(RouteCount));
    const Vector3 before = RoutePoints[std::size_t(k - 1)];
    const Vector3 after = RoutePoints[std::size_t(k)];
    Vector3 point{};
    setRouteHV(view, point, h, v);
    const float w = insertedThirdCoordinate(view, before, after, h, v);
    (view == 0 ? point.y : view == 1 ? point.x : point.z) = w;
    RoutePoints.insert(RoutePoints.begin() + k, point);
    RouteFlags.insert(RouteFlags.begin() + k, 0);
    ++RouteCount;
}

bool deleteRoutePoint(int k) {
    if (RouteCount < 3 || k < 0 || k >= RouteCount)
        return false;
    // Both vectors lose the same index, or the flags after it would belong to the wrong points.
    RoutePoints.erase(RoutePoints.begin() + k);
    RouteFlags.erase(RouteFlags.begin() + k);
    --RouteCount;
    RoutePoints.resize(std::size_t(RouteCount));
    RouteFlags.resize(std::size_t(RouteCount));
    return true;
}
