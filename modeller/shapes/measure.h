// What the user sees while a new shape is dragged out: the measurement line of the status bar
// and the rubber-band outline, drawn by XOR on the area's canvas so that drawing the same
// outline again erases it. The texts and outlines are plain functions of the points.
#pragma once

#include "selection.h"

#include <QString>
#include <vector>

// The two in-plane axes of an orthographic view: front x and z, side y and z, top x and y.
void planeAxesOf(int view, int& first, int& second);

// "始点位置（x , y , z)" in the length format.
QString Mdl_StartText(const Vector3& start, const QString& format);
// "座標X･Y=(…)：距離…×…：面積…㎡(約…坪)：対角線約…" for the end point of a base dragged in
// (or behaving like) orthographic view 0, 1 or 2; w1 and w2 the side lengths in the view's axis
// order; unit the engine's unit code.
QString Mdl_BaseText(int view, const Vector3& end, float w1, float w2, int32_t unit,
                     const QString& format);
QString Mdl_HeightText(float height, int32_t unit, const QString& format);
QString Mdl_RatioText(float ratio);

// An outline to draw: its kind (-1 none, 0 line, 1 rectangle by two corners, 2 ellipse by
// centre and semi-axes, 3 polyline closed when it has more than two points).
struct DragOutline {
    int16_t kind = -1;
    std::vector<WindowPoint> points;
    float radius = 0, aspect = 1; // the ellipse's radius and aspect ratio as the status keeps them
};

// The outline of a plan-view drag between window positions a and b: outline kind 1 rectangle,
// 2 ellipse (a line when flat), 3 polygon of roundPoints corners, 0 a wall band of halfWidth
// pixels each side (one line when it is thinner than a pixel).
DragOutline orthoOutline(int16_t outlineKind, int16_t roundPoints, int view, WindowPoint a,
                         WindowPoint b, float halfWidth);

// Draws the outline on the view's canvas by XOR in the outline colour (80, 160, 160); with
// joinTo, also the lines from each of its points to the matching point of joinTo.
void xorDragOutline(int view, const DragOutline& outline,
                    const std::vector<WindowPoint>* joinTo = nullptr);
