// The primitive factory: a new shape definition for a shape type code (shapedef.h). Each
// primitive class that the engine carries has one case here; a code whose class is not part of
// the engine makes nothing.
#pragma once

#include "geometry/shapedef.h"

#include <cstdint>

// A new primitive of the type with its constructor's values, owned by the caller. Null when the
// code names no primitive the engine carries (error -1401, nothing reported) or when memory runs
// out (error -16, reported). The error, when asked for, is 0 for a primitive made.
Qvc_ShapeDef* createShapeDef(int32_t type, int32_t* error = nullptr);

// The error of a code that names no primitive the engine carries.
constexpr int32_t kErrShapeType = -1401;
