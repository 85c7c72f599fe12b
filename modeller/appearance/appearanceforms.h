// The appearance and settings dialogs that the main window's menus open: the light editor
// beside the main window, the colour editor, the colour picker and the colour file editor, the
// texture settings and the general settings.
#pragma once

#include "colormainform.h"
#include "colorselform.h"
#include "lightform.h"
#include "textureform.h"

#include <cstdint>

// The general settings (modal).
void Env_MainForm();
// The colour file editor on a new file from the scene's first colour (modal); "読込み" in it
// opens another file.
void Col_ShowMakeForm();
