/*
 * Scales lengths to the drawing state's unit by way of centimetres.
 */
#include "base/units.h"

#include "base/drawstate.h"

int32_t currentLengthUnit() {
    return drawState().lengthUnit;
}

float lengthFactorToCurrent(int32_t from) {
    const int32_t to = currentLengthUnit();
    if (from < 0 || from >= kUnitCount || to < 0 || to >= kUnitCount)
        return 1.0f;
    // From 2 to 0: 100 / 0.1 = 1000.
    return kCentimetresPerUnit[from] / kCentimetresPerUnit[to];
}
