// The view-name list of the toolbar: the current view, the seven fixed viewpoints and the
// registered viewpoints.
#pragma once

class QComboBox;

// Refills the main window's view-name list, and the walk panel's while it is loaded, as
// Viw_FillViewNameCombo fills one.
void Viw_SetViewNameCombo();

// Fills one view-name list: entry 0 the current view (its name and index), entries 1 to 7 the
// fixed viewpoints (item data -1 to -7), then the registered viewpoints (their engine
// indexes), with entry 0 selected and no view changed by the selection.
void Viw_FillViewNameCombo(QComboBox* combo);
