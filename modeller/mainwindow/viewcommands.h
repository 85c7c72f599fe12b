// The view, display, layer and alignment commands of the main window: fixed and registered
// viewpoints, whole views, the grid, shading and texture switches, the handlers of the
// current-layer list, its menu and spin images (the list itself is kept by parts/layerlist.h),
// and moving the selection up to its neighbour.
#pragma once

#include <QString>
#include <cstdint>

class MainWindow;
class QPainter;

// Gives the window's view, display, layer and alignment items their handlers, the layer spin
// images their mouse, and the perspective area its target cross.
void installViewCommands(MainWindow& window);

void Mai_FixedViewChange(int index);
// A choice in a view-name list: a fixed view (item data -1 to -7) or a registered viewpoint
// becomes the camera and all views are redrawn; entry 0, the current view, changes nothing.
class QComboBox;
void Mai_ChooseViewName(const QComboBox* combo, int entry);
void Mai_ViewPointToMenu();
void Mai_SyncDisplayMenus();
// After a fresh engine or a loaded scene: the layer list and its menu, the grid panels, the
// viewpoint menu and the display checks.
void Mai_RefreshSceneLists();
// The joystick's target cross on the perspective area, in the inverting draw mode.
inline int TargetCrossX = 0, TargetCrossY = 0;
void drawTargetCross(QPainter& painter);

// ---- Layer list (parts/layerlist.h) -------------------------------------------------------
// The spin images of the layer list: MouseDown and MouseUp of LayerSpinBtn(index).
void LayerSpinBtn_MouseDown(int index);
void LayerSpinBtn_MouseUp(int index);
