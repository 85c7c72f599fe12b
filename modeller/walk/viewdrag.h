// Camera moves and view drags by mouse, as the view drag modes ask: the scroll and the camera
// drag of the plan views, the eight drags of the perspective view, and the plan centre and zoom
// kept for the undo of a plan view change.
#pragma once

#include <cstdint>

void Viw_BeginCameraDrag(int view, float x, float y);
// Moves the eye to the plan point under (x, y); the coordinate the view does not show stays.
void Viw_MoveCameraTo(int view, float x, float y);
void Viw_DragDrawArea(int view, float x, float y, float lastX, float lastY, float pressX,
                      float pressY);
void Viw_SaveCenterAndZoom();
void Viw_RestoreCenterAndZoom();
