// The length units of the scene: lengths are kept in the current unit (0 mm, 1 cm, 2 m, 3 inch;
// entry 4, shaku, only for reading files written in it).
#pragma once

#include <cstdint>

constexpr int32_t kUnitCount = 5;
// Centimetres per unit.
constexpr float kCentimetresPerUnit[kUnitCount] = {0.1f, 1.0f, 100.0f, 2.54f, 30.3f};

// The current length unit of the drawing settings.
int32_t currentLengthUnit();
// Factor that turns a length in unit `from` into the current unit (1 for an unknown unit).
float lengthFactorToCurrent(int32_t from);
