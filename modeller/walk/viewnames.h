// The view-name list of the toolbar: the current view, the seven fixed viewpoints and the
// registered viewpoints.
#pragma once

// Refills the main window's view-name list: entry 0 the current view, entries 1 to 7 the fixed
// viewpoints (item data -1 to -7), then the registered viewpoints (their engine indexes).
void Viw_SetViewNameCombo();
