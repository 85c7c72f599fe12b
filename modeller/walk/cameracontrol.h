// Camera helpers of the drawing areas: keeping and restoring the current camera, the plan
// views' centre and zoom, the camera drag in a plan view and the view-name combos.
#pragma once

#include "common/savedview.h"

#include "vendra.h"

#include <QComboBox>

void Viw_SaveCurrentView();
void Viw_RestoreCurrentView();
float Viw_GetSavedFovy();
void Viw_GetSavedViewPosition(Vector3& eye, Vector3& direction);
void Viw_SaveCenterAndZoom();
void Viw_RestoreCenterAndZoom();

// Camera drag in plan view 0 (front, x z), 1 (side, y z) or 2 (top, x y); pointer in pixels.
void Viw_BeginCameraDrag(int view, float x, float y);
void Viw_AimCameraAt(int view, float x, float y);
void Viw_MoveCameraTo(int view, float x, float y);
inline float KeptCameraDistance = 0;
// One drag step of the camera symbol in a plan view while a viewpoint dialog is open: with Ctrl
// (shift bit 2) the sight turns by the step's horizontal travel, otherwise the grabbed eye,
// target or both follow the pointer; the open viewpoint dialog shows the new camera.
void Viw_DragCamera(int view, int shift, float x, float y, float lastX, float lastY, float pressX,
                    float pressY);

// The play buttons of the play bar and of the playback panel both down (-1) or up (0).
void Viw_SetPlayButtons(int16_t value);
