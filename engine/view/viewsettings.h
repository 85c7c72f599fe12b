// The work behind the view settings: the conversions between window positions and scene points
// in all four views, lengths in the current unit, the settings from which others follow, and
// the switch of the current parts with the view state each parts keeps.
#pragma once

#include "vendra.h"

#include <cstdint>

// A length of the current unit in metres, and back (an unknown unit counts as metres).
float userToMetres(float u);
float metresToUser(float m);

// The point of an orthographic view (0 front, 1 side, 2 top) at a window position, on the
// view's near plane; and the window position of a point, truncated toward zero.
Vector3 orthographicPoint(int32_t view, float x, float y);
void orthographicPosition(int32_t view, Vector3 p, int32_t& x, int32_t& y);

// The point of the perspective view at a window position, on the current camera's far plane;
// and the window position of a point, false for a point at or behind the eye, which has none.
Vector3 perspectivePoint(float x, float y);
bool perspectivePosition(Vector3 p, int32_t& x, int32_t& y);
// The right and up directions of the current camera's picture.
void perspectiveAxes(Vector3& right, Vector3& up);

// The zoom factor, with the grid interval that follows it while the grid interval is automatic.
void applyUnitFactor(float factor);
// The window sizes of the four views, sizes not below 0: the orthographic extents and depths
// they give, and view 2 as the current view.
void applyWindowSizes(const int32_t widths[4], const int32_t heights[4]);
// The base size as it is kept: rounded to five grid intervals in base size mode 1.
float roundedBaseSize(float size);
// Makes the parts (a valid index) current, keeping the view state of the former one and taking
// up its own; 1 when the parts was current already or its state was taken up, else 0.
int32_t switchCurrentParts(int32_t parts);
