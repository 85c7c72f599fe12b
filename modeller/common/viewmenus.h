// The view commands every area runs: a fixed view or a registered viewpoint made the camera,
// and the viewpoint menu and the display checks brought into line with the engine. The main
// window does the work (through its CommonHost); without it nothing changes.
#pragma once

class QComboBox;

void Mai_FixedViewChange(int index);
// A choice in a view-name list: a fixed view (item data -1 to -7) or a registered viewpoint
// becomes the camera and all views are redrawn; entry 0, the current view, changes nothing.
void Mai_ChooseViewName(const QComboBox* combo, int entry);
void Mai_ViewPointToMenu();
void Mai_SyncDisplayMenus();
