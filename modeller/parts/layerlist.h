// The current-layer list of the main window's bar and its layer menu: the parts shown in the
// list (the scene's top layer first), kept in step with the parts the commands add, rename and
// move, and the choice of the current layer. The window lends its list and menu through its
// PartsHost and CommonHost; without it only the choice of a layer acts, on the engine and the
// selection.
#pragma once

#include <cstdint>

// Each change of the list's entries (filled, added to, renamed) copies them into the layer menu
// (Mai_PartsLayerListToMenu), so that the menu shows what the list shows whichever command
// changed it.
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
// A click on the list, or a step of its spin images: its entry's layer becomes the current one
// while the controls' events are on.
void layerListClick();
