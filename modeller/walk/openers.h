// The dialogs of walk/ that the lower areas open: declared here without the dialogs, so that an
// area below walk/ sees no more of it than this header.
#pragma once

#include <cstdint>

class MainWindowHost;

// The angle viewpoint dialog (Viw_EasyForm, loaded when needed) shown for the main window on
// the registered viewpoint of that index, or on the current view for a negative index;
// modeless, returns at once.
void Viw_ShowEasyFormOn(MainWindowHost* main, int32_t viewIndex);
