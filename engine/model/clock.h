// The engine's display time: the time, in seconds of the clock, at which running actions are
// drawn. The modeller sets it from the clock before each frame, or to a given time during
// playback; between two settings every running action keeps its placement.
#pragma once

// 0.0 at load.
double displayTime();
void setDisplayTime(double time);
// Display time = the clock (getClockSeconds).
void setDisplayTimeToClock();
