// Camera moves and view drags by mouse, as the view drag modes ask: the scroll and the camera
// drag of the plan views, the eight drags of the perspective view, and the plan centre and zoom
// kept for the undo of a plan view change.
#pragma once

#include "cameracontrol.h" // Viw_BeginCameraDrag, Viw_MoveCameraTo, the centre and zoom kept

#include <cstdint>

void Viw_DragDrawArea(int view, float x, float y, float lastX, float lastY, float pressX,
                      float pressY);
