// Where a pick's hits on shapes go: the selection list of the view layer, which installs its sink
// here, so that a pick can step through every hit.
#pragma once

#include <cstdint>

using PickHitSink = void (*)(int32_t parts, int32_t model, int32_t shape, int32_t mesh,
                             int32_t face, int32_t corner, float distance);
void setPickHitSink(PickHitSink sink);
// Hands the hit to the installed sink; nothing without one.
void reportPickHit(int32_t parts, int32_t model, int32_t shape, int32_t mesh, int32_t face,
                   int32_t corner, float distance);
