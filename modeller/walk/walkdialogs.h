// The dialogs of walk/ that are opened from outside it, declared without the dialogs: the angle
// viewpoint dialog on a registered viewpoint, as the part hierarchy window's viewpoint items
// open it.
#pragma once

#include <cstdint>

class CommonHost;

// The angle viewpoint dialog (Viw_EasyForm, loaded when needed) shown for the main window on
// the registered viewpoint of that index, or on the current view for a negative index;
// modeless, returns at once.
void Viw_ShowEasyFormOn(CommonHost* main, int32_t viewIndex);
