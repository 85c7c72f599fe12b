// The view, display, layer and alignment commands of the main window: fixed and registered
// viewpoints, whole views, the grid, shading and texture switches, the current-layer list with
// its menu and spin images, and moving the selection up to its neighbour.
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

// ---- Layer list ---------------------------------------------------------------------------
void Qvb_FillLayerCombo();
void Qvb_ReloadLayerCombo(int32_t part);
void Qvb_AddLayerCombo(int32_t part);
void Qvb_SelectLayerCombo(int32_t part);
// The layer list and its menu rebuilt after parts left or came into the tree, with the current
// layer's entry selected: they list only the parts in the scene (a cut part lies in the
// clipboard buffer, a deleted one is hidden).
void relistLayers();
void Qvb_RenameLayerCombo(int32_t part);
void Mai_PartsLayerListToMenu();
void Mai_DispSelectLevel(int32_t part);
// The spin images of the layer list: MouseDown and MouseUp of LayerSpinBtn(index).
void LayerSpinBtn_MouseDown(int index);
void LayerSpinBtn_MouseUp(int index);
