// A camera as the view commands, the walk-through and the undo record keep it.
#pragma once

#include "vendra.h"

// The eye, the direction of sight, the field of view, the bank and the distance to the target
// (the current view for undo, the view at load, the views of a walk).
struct SavedView {
    Vector3 eye{};
    Vector3 direction{};
    float fieldOfView = 0, bank = 0, distance = 0;
};
