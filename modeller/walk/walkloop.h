// The steps of the walk-through that the main window's timer runs while walking, each moving
// the camera and drawing the perspective view again; the start and warp animations run from
// walkAnimation over walkClock (walk/walkstate.h).
#pragma once

#include <cstdint>

// The start animation of the walk method: to eye height above the floor below the eye, the
// sight made level (or towards the scene's centre from outside it), the field of view opened to
// at least 60 degrees.
void prepareWalkStart();
// A warp towards the window point of the perspective view: to four fifths of the way to the
// surface there, at eye height; nothing towards the sky.
void startWarpAt(float x, float y);
void stepWalkAnimation();
// The field of view returns to the one saved at the start of the walk.
void stepFovyReturn();
// One step of a held walk key (the key walk code), a held walk button (WalkThroughType), and a
// mouse drag in the perspective view from the press point to the pointer. A held key's or
// button's step goes as far as the time since its previous step asks, however often they come.
void stepKeyWalk(int16_t keyWalkCode);
void stepWalkButtons(bool joystickMoved);
void stepMouseWalk(bool joystickMoved, float pressX, float pressY, float lastX, float lastY);
// Whether a part's action runs forward or back. One that a sensor started runs on while the
// walker stands still, and it moves only as the view is drawn.
bool anyActionRunning();
