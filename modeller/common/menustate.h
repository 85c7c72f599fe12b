// The menu state every area sets: applying an interaction mode to every menu item, bar button
// and selector, the file commands, the view output entries and the toolbar of the current
// toolbar mode following the menus. The main window does the work (through its
// CommonHost); without it only the mode word changes.
#pragma once

#include "uimode.h"

#include <QString>
#include <cstdint>

// Brings the whole main window into line with the mode (callers pass a new mode or
// InteractionMode itself to refresh).
void Qvb_ApplyUiState(int16_t mode);
void Qvb_EnableFileCommands(bool on);
void Qvb_UpdateViewOutputMenus();

// The toolbar of ToolbarMode copies the enabled and checked states of the menus and the pending
// undo kind becomes the one Undo acts on; a mode other than 0 and 1 updates nothing.
void Qvb_SyncToolbarState(int16_t mode);
void Qvb_ToolbarTooltips();
void Qvb_MirrorRibbonState();
void Qvb_MapToolbarImages();
// The key, or the key with "d" appended for a disabled command.
QString Qvb_ImageKeyFor(bool enabled, const QString& key);

// The command keys of the shape-creation entries 0 to 10, in the create menu's order.
inline constexpr const char* kShapeCommandKeys[11] = {"Floor",   "Wall",     "Roof", "Sphere",
                                                      "Cube",    "Cylinder", "Pole", "Ring",
                                                      "Revolve", "Pull",     "Sweep"};
