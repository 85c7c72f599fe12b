// The appearance and settings dialogs that the main window's menus open: the light editor
// beside the main window, the colour editor, the texture settings and the general settings.
#pragma once

#include "colormainform.h"
#include "lightform.h"
#include "textureform.h"

#include <cstdint>

// The general settings (modal).
void Env_MainForm();
