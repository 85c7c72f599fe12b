// The plain-array forms of the point-list setters of the shape parameter interface: the
// safe-array setters copy the caller's elements and call these, and the script reader calls
// them directly. Each takes (model, shape) and the values of its exported setter, and returns
// what that setter returns (0, -2 for the model, -3 for the shape, -1401 for a primitive of
// another type, -16 when memory runs out).
#pragma once

#include "vendra.h"

#include <cstdint>

int32_t setRevolveParameterForC(int32_t model, int32_t shape, int32_t segments, float start,
                                float end, int32_t smoothing, int32_t sectType, int32_t count,
                                const ProfilePoint* points, const int32_t* flags);
int32_t setPullParameterForC(int32_t model, int32_t shape, int32_t sectType, int32_t count,
                             const ProfilePoint* points, const int32_t* flags);
int32_t setSweepParameterForC(int32_t model, int32_t shape, int32_t sectType, int32_t pathCount,
                              const Vector3* pathPoints, const int32_t* pathFlags,
                              int32_t profileCount, const ProfilePoint* profilePoints,
                              const int32_t* profileFlags);
// The sweep's path alone, as Qvi_SetSweepPoint stores it.
int32_t setSweepPointForC(int32_t model, int32_t shape, int32_t count, const Vector3* points,
                          const int32_t* flags);
