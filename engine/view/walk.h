// Walking and camera moves: every routine that moves the current camera (the first view of row 0
// of the view table). Walking steps by a mode with speeds that follow the time between steps,
// stops short of what a pick ray meets ahead and, in walk-through mode, keeps the eye at eye
// height above the floor, climbing steps up to the step height. The other moves drag, turn,
// orbit and fit the camera and the orthographic views.
//
// The camera and the scene share the current parts' own frame: every pick ray starts at the
// current parts and descends its tree through the children's placements.
#pragma once

#include "vendra.h"

#include <cstdint>
#include <functional>

// The walk's own state: clocks and the camera drag that is under way.
struct WalkState {
    double walkClock = 0.0;       // clock reading of the last walk step
    double walkSlice = 0.0;       // seconds between the last two walk steps
    double secondWalkClock = 0.0; // the clock of the steps restricted to one child
    Vector3 grabPoint{0.0f, 0.0f, 0.0f};
    int32_t grab = 0; // what the camera drag moves: 0 the eye, 1 the target, 2 both
};

WalkState& walkState();
// Every field back to its initial value.
void resetWalkState();

// A pick ray: true with the distance of the nearest surface along the unit direction.
using WalkPick = std::function<bool(Vector3 origin, Vector3 direction, float& distance)>;

// The nearest surface of the parts' tree (its own model and every child's subtree).
bool pickPartsDistance(int32_t parts, Vector3 origin, Vector3 direction, float& distance);
// The current parts' own model and, among its children, only the first whose index is `child`.
bool pickPartsWithinDistance(int32_t child, Vector3 origin, Vector3 direction, float& distance);

// The modes of a walk step run from -3 to 7; any other gives this code.
constexpr int32_t kErrWalkMode = -1702;
inline bool isWalkMode(int32_t mode) {
    return mode >= WALK_LAST_SLICE && mode <= WALK_BANK;
}

// One walk step with the given clock reading; `within` restricts the picks to one child of the
// current parts (-1: the whole current parts) and makes the step the restricted kind, with its
// own clock and its own input scale. 0, 1 for a bounce, or -1702 (not reported here).
struct WalkStepInput {
    int32_t mode = WALK_FORWARD; // WALK_LAST_SLICE to WALK_BANK (vendra.h)
    Vector3 eye{0.0f, 0.0f, 0.0f};
    Vector3 direction{0.0f, 0.0f, 0.0f};
    float fieldOfView = 0.0f; // degrees
    float bank = 0.0f;        // degrees
    float distance = 0.0f;
    float x = 0.0f;
    float y = 0.0f;
};
int32_t walkStep(const WalkStepInput& in, double clock, int32_t within);
// The step of the walk routines: at the clock's present reading.
int32_t walkStepNow(const WalkStepInput& in, int32_t within);

// Moves the current camera's eye from `from` toward `to` with collision and floor following.
void walkOrthogonal(Vector3 from, Vector3 to);

// Half the diagonal of the current parts' box, or half the walking fallback distance for an
// empty box.
float sceneRadius();
// The box of the selection (whole 0) or of the current parts in its own frame.
void currentBoundary(int32_t whole, Vector3& lo, Vector3& hi);
// P turned about C: azimuth less a, elevation plus b (radians), the elevation held within
// 89.98 degrees of the horizon. The new azimuth plus 180 becomes the vertical-view heading. A
// point on the centre stays where it is.
Vector3 rotateAboutCentre(Vector3 p, Vector3 c, float a, float b);
