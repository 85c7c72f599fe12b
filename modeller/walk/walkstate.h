// The state the walk-through shares between the main-timer loop, the walk bar, the walk panel
// and the camera helpers, and the two seams the tests replace: the clock that times the
// animations and the routine that plays the walk sounds.
#pragma once

#include "common/savedview.h"

#include "vendra.h"

#include <QString>
#include <array>
#include <cstdint>
#include <deque>
#include <functional>

// ---- Seams ----------------------------------------------------------------------------------
struct WalkHooks {
    // Seconds of the engine clock; empty: Qvi_GetCurrentTime.
    std::function<double()> clock;
    // Called with the sound's file name instead of playing it when set.
    std::function<void(const QString&)> sound;
};
inline WalkHooks walkHooks;

double walkClock();
// Plays a sound of the program folder without waiting for it.
void playWalkSound(const char* file);

// A DWORD of the Environment key of the user's settings.
void writeEnvironmentLong(const char* name, int32_t value);

// Gives a walk bar or walk panel button the picture of a key of the toolbar mode's picture list
// (kept in its "PictureKey" property).
class QAbstractButton;
void setWalkPicture(QAbstractButton* button, const QString& key);

// ---- Shared words -----------------------------------------------------------------------------
// 1 the camera animates from the start view to the end view, -1 the field of view returns, 0 none.
inline int32_t WarpInProgress = 0;
// Part actions the user started by clicks while walking; the idle ticks keep redrawing for them.
inline int32_t ActionInProgress = 0;
// -1 while a walk button is held; the move code of that button; the walk speed (-30 per level).
inline int16_t MouseDownMode = 0;
inline int16_t WalkThroughType = 0;
inline int16_t WalkSpeed = -150;
// The walk menu's speed caption "速度(n) (&V)" for a speed: n is its level, the whole steps of
// -30 in it (a speed item's own speed gives the item's level).
inline QString walkSpeedCaption(int speed) {
    return QStringLiteral("速度(%1) (&V)").arg(-speed / 30);
}
// The view walk undo returns to.
inline SavedView WalkUndoView;
inline int16_t FirstSensorTest = 0;
inline int16_t JoystickState = 0;

// The animation's ends and the state kept for leaving the mode.
struct WalkAnimation {
    Vector3 startEye{}, endEye{}, startDir{}, endDir{};
    float startFovy = 0, endFovy = 0;
    double startTime = 0;
};
inline WalkAnimation walkAnimation;
inline int32_t savedGridMode = GRID_SNAP | GRID_AUTO_INTERVAL;
inline int16_t savedToolbarMode = 0;
inline int16_t recordActionClicked = 0;

// The current camera (view row 0, index 0).
SavedView currentCamera();
void setCurrentCamera(const SavedView& view);
