// Joystick walking: the calibration and switch assignment the main window loads from the
// registry key Joystick at start-up, and the state of the joystick step the main timer runs
// while walking, and the target cross of its cursor mode.
#pragma once

#include <QSize>
#include <array>
#include <cstdint>
#include <functional>

class QPainter;

// Button masks, each compared with the whole button word: 0 click, 1 mode change, 2 look up,
// 3 look down, 4 turn left, 5 turn right; -1 none.
inline std::array<int32_t, 6> JoystickSwitchTable{1, 2, 15, 7, 3, 11};
// 1 when the look switches come from a hat: the mode change skips looking around.
inline int32_t HatSwitch = 0;

// The look-around offsets handed to Qvi_SetPanning: a positive elevation tilts the sight down,
// a positive direction turns it to the left (degrees).
inline float lookElevation = 0, lookDirection = 0;
inline int32_t lastJoyButtons = 0;
// -1 while the joystick walks with the engine's drag mode on.
inline int16_t joyWalking = 0;

// The joystick's target cross on the perspective area, in the inverting draw mode.
inline int TargetCrossX = 0, TargetCrossY = 0;
void drawTargetCross(QPainter& painter);

// The calibration and the switches from the key Joystick, the defaults without it; no stick
// leaves JoystickState 0.
void loadJoystickSettings();
// One step of the main timer over the perspective area of the given size; moved -1 when the
// step moved the camera. The click switch of the cursor mode double-clicks at the cross.
void dealWithJoystick(int16_t& moved, QSize area,
                      const std::function<void(float x, float y)>& doubleClickAt);
