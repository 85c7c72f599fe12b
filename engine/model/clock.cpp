/*
 * Keeps one display time for all callers, set directly or from the clock.
 */
#include "model/clock.h"

#include "base/mathutil.h"

namespace {
double gDisplayTime = 0.0;
}

double displayTime() {
    return gDisplayTime;
}

void setDisplayTime(double time) {
    gDisplayTime = time;
}

void setDisplayTimeToClock() {
    gDisplayTime = getClockSeconds();
}
