// The editing handles: one engine-wide set of handle points for the object being edited (a
// parts, a shape or a sensor), built from its box and placement, drawn in fixed colours and hit
// against a pick ray. Which handles exist says the handle control word of the drawing-state
// record: bit a (0-2) move along axis a, bit 4+a turn about axis a, bit 8+a size along axis a.
#pragma once

#include "base/mathutil.h"

#include <cstdint>

class Qvc_Offset;

// Handle kinds that pickHandle reports.
enum HandleKind : int32_t {
    kHandleMove = 0,   // the object's location; number 0
    kHandleSize = 1,   // size handle of axis a: -(a+1) at the box low side, a+1 at the high side
    kHandleRotate = 2, // rotate handle about axis a: a+1
    kHandleBox = 3,    // the box itself; number 0
};

// Bits of the kinds argument of pickHandle (0 tests every kind; the box is always tested).
constexpr int32_t kPickMove = 1;
constexpr int32_t kPickRotate = 2;
constexpr int32_t kPickSize = 4;

struct HandleGeometry {
    // The edited object's placement (degrees), default location 0, rotation 0, size 1.
    Vector3 location{0.0f, 0.0f, 0.0f};
    Vector3 rotation{0.0f, 0.0f, 0.0f};
    Vector3 size{1.0f, 1.0f, 1.0f};
    // The object's box in its own unplaced frame.
    Vector3 boxLow{};
    Vector3 boxHigh{};
    Matrix3 turn{};       // rotationMatrix of the rotation
    Vector3 axes[3]{};    // the object's axes in the scene: the rows of turn
    Vector3 corners[8]{}; // placed; corner k takes x from boxHigh by bit 0, y by bit 1, z by bit 2
    Vector3 boxEdges[24]{};        // the 12 placed edges as point pairs
    Vector3 edgeMidpoints[3][4]{}; // group a: midpoints of the edges along axis a (rotate)
    Vector3 axisLines[6]{};        // one placed line per axis through the origin
    Vector3 facePoints[3][2]{};    // pair a: box low and high on axis a (size)
};

// What setupHandles last built (at load: the default placement and zeros).
const HandleGeometry& handleGeometry();

void setupHandles(Vector3 boxLow, Vector3 boxHigh, Qvc_Offset placement);
void setupHandles(Vector3 boxLow, Vector3 boxHigh, Vector3 location, Vector3 rotation,
                  Vector3 size);
// The unit box -0.5 … 0.5 placed at centre with the size and no turn (sensor boxes).
void setupBoxHandles(Vector3 centre, Vector3 size);

// Draws the handles that the handle control word enables into the current view: the box edges,
// the axis lines, then the markers of the rotate, size and move handles.
void drawHandles();
// One marker cube at the point, turned with the edited object.
void drawHandleMarker(Vector3 point);

// The size of a handle marker at a point, so that markers look the same size on the screen:
// in the perspective view tan(fov / 2) × the distance from the current camera's eye × 0.015;
// in the orthographic views the larger of the view's width and height × unit factor / 120.
float handleMarkerSize(Vector3 point);
// The distance from the point to the ray (origin, unit direction), in marker sizes there.
float handleDistance(Vector3 origin, Vector3 direction, Vector3 point);
// 0 with the kind and number of the first handle the ray hits, or -1 (kind and number left).
int32_t pickHandle(Vector3 origin, Vector3 direction, int32_t kinds, int32_t& kind,
                   int32_t& number);

// The perspective camera the handles are sized for: its eye and vertical field of view, false
// when there is none. The view layer keeps the cameras and installs the lookup.
using HandleCameraLookup = bool (*)(Vector3& eye, float& fieldOfView);
void setHandleCameraLookup(HandleCameraLookup lookup);
