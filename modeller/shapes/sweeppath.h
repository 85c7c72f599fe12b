// The path of the sweep being edited, shared by the sweep dialog and the path editor, and the
// geometry of editing it in the plan views: where a point lies in a drawing area, which point or
// segment a press hits, and the third coordinate of an inserted point.
//
// Views 0 front (h X, v Z), 1 side (h Y, v Z), 2 top (h X, v Y); w is the coordinate the view
// does not show.
#pragma once

#include "vendra.h"

#include <QPointF>
#include <cstdint>
#include <vector>

// The points in order (as the engine gives them), a parallel flag per point (1 smooth, 0
// corner) and the number in use, at least 2 while the path is edited.
inline std::vector<Vector3> RoutePoints;
inline std::vector<int32_t> RouteFlags;
inline int32_t RouteCount = 0;
// The selected path point, -1 none.
inline int16_t SelectedRoutePoint = -1;
// The straight pieces per segment when the path is drawn and picked, 1 to 20.
inline int32_t RouteDivision = 1;

// A path with its flags, as kept for Restore and Cancel.
struct RouteCopy {
    std::vector<Vector3> points;
    std::vector<int32_t> flags;
    int32_t count = 0;
};
RouteCopy currentRoute();
void setRoute(const RouteCopy& route);

// Reads the sweep's path from the engine into RoutePoints; false (the path as it was) when the
// engine gives fewer than 2 points.
bool readRouteFromEngine(int32_t model, int32_t shape);
// Writes RoutePoints to the engine; the engine's result.
int32_t writeRouteToEngine(int32_t model, int32_t shape);

float routeH(int view, const Vector3& p);
float routeV(int view, const Vector3& p);
float routeW(int view, const Vector3& p);
// Sets the two coordinates the view shows; the third stays.
void setRouteHV(int view, Vector3& p, float h, float v);

// The pixel of a scene point in a plan view of the current centre and scene size; false for
// another view or an area not laid out.
bool routePixel(int view, const Vector3& p, QPointF& pixel);
// The scene point under a pixel of a plan view (the engine's own mapping).
Vector3 routeScenePoint(int view, float x, float y);

// The first point whose mark lies less than 3 pixels from the pixel in both directions; -1.
int hitRoutePoint(int view, float x, float y);
// The insertion index (s + 1) of the first segment s whose drawn pieces pass within the pick
// tolerance of the pixel; -1 for none or a view other than 0 to 2.
int findRouteSegment(int view, float x, float y);

// The third coordinate of a point inserted between before and after at (h, v) of the view:
// linear along whichever of h and v it lies farther from before (v on a tie); the mean of the
// neighbours' when they do not differ in that coordinate.
float insertedThirdCoordinate(int view, const Vector3& before, const Vector3& after, float h,
                              float v);

// Inserts a corner point at index k (1 .. RouteCount - 1) at (h, v) of the view with its
// interpolated third coordinate.
void insertRoutePoint(int view, int k, float h, float v);
// Deletes point k when more than 2 points are left; false otherwise.
bool deleteRoutePoint(int k);
