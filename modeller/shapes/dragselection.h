// Moving the selection by mouse: the drag of the selected shape or part in the plane of the
// pressed view (in the perspective view the plane of the perspective move axes through the
// object), and the refresh of the open dialog's placement fields after a move.
#pragma once

void Mdl_DragSelection(int view, int shift, float x, float y, float lastX, float lastY,
                       float pressX, float pressY);
void Mdl_RefreshPanel();
