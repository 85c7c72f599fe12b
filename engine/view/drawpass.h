// The draw pass of the four views and what it draws before the part tree: the grid, axes and
// guide lines, and the camera in the orthographic views.
#pragma once

#include "vendra.h"

#include <cstdint>
#include <vector>

// The part of a view's grid plane that the grid, axes and guide lines cover: a centre and the
// half extents along the view's horizontal and vertical coordinates.
struct GridExtent {
    Vector3 centre{0.0f, 0.0f, 0.0f};
    float halfWidth = 0.0f;
    float halfHeight = 0.0f;
};

// Positions of the grid lines: the horizontal coordinate of each vertical line, the vertical
// coordinate of each horizontal one.
struct GridLines {
    std::vector<float> horizontalPositions;
    std::vector<float> verticalPositions;
};

// Views 0 to 2: the view's extent about the centre point; view 3: about the current parts' box.
GridExtent gridExtent(int32_t view);
// None when the interval is not a positive finite number, or when the view's window is not
// wider than twice the line count of either direction.
GridLines gridLines(int32_t view, const GridExtent& extent);
// Grid lines (grid mode bit 1), axes, and guide lines (bit 3, views 2 and 3) into the current
// view.
void drawGridAndAxes(int32_t view);

// Binds the drawing surface named by window to view 0 to 3 and sets up its context; the
// perspective view also switches the default light on.
void initViewDrawing(int32_t window, int32_t view);
// Draws view 0 to 3 and swaps its buffers: grid, axes, guide lines, the camera in the
// orthographic views, the background picture, handles, sensors, the current light's symbol,
// then the lit part tree. The number of parts whose action still runs; 0 with nothing drawn for
// a view whose window has no width or height, or no context.
int32_t drawView(int32_t view);
