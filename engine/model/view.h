// A viewpoint: one camera (eye, unit view direction, field of view, bank, distance to the point
// looked at) with a name and, in a walk, the duration of the stretch to the next point.
#pragma once

#include "vendra.h"

#include <cstdint>

class Qvc_View {
public:
    Qvc_View() = default;

    // At most 31 bytes.
    void setName(const char* text);

    char name[32] = {};
    int32_t index = -1; // position in its row of the view table, -1 in none
    Vector3 eye = {3.0f, -3.0f, 4.2426405f};
    Vector3 direction = {-0.5f, 0.5f, -0.70710677f};
    float fieldOfView = 0.5235988f; // radians
    float bank = 0.0f;              // radians
    float distance = 6.0f;
    double time = 0.0; // seconds
};
