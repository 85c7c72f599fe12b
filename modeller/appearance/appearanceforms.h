// The appearance and settings dialogs that the main window's menus open: the light editor
// beside the main window, the colour editor, the texture settings and the general settings.
#pragma once

#include <cstdint>

// The light editor with the lights of a part level.
void Lit_ShowLightPanel(int32_t parts);
// The colour editor on a colour index (modal).
void OpenUsingPaletteFromMenu(int32_t colour);
// The texture settings (modal).
void Tex_MainForm();
// The general settings (modal).
void Env_MainForm();
