// The view, display, layer and alignment commands of the main window: fixed and registered
// viewpoints, whole views, the grid, shading and texture switches, the handlers of the
// current-layer list, its menu and spin images (the list itself is kept by parts/layerlist.h),
// and moving the selection up to its neighbour.
#pragma once

#include "common/viewmenus.h"

#include <QString>
#include <cstdint>

class MainWindow;

// Gives the window's view, display, layer and alignment items their handlers, the layer spin
// images their mouse, and the perspective area its target cross.
void installViewCommands(MainWindow& window);

// After a fresh engine or a loaded scene: the layer list and its menu, the grid panels, the
// viewpoint menu and the display checks.
void Mai_RefreshSceneLists();

// ---- Layer list (parts/layerlist.h) -------------------------------------------------------
// The spin images of the layer list: MouseDown and MouseUp of LayerSpinBtn(index).
void LayerSpinBtn_MouseDown(int index);
void LayerSpinBtn_MouseUp(int index);
