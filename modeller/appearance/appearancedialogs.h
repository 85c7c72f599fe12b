// The dialogs of appearance/ that are opened on one colour or light from outside the
// appearance menus (the main window's menus, the part hierarchy window's items), declared
// without the dialogs: the colour editor, the texture settings and the light editor.
#pragma once

#include <cstdint>

// The colour editor "色編集" on the scene colour of that engine index (every colour in use for
// a negative index), modal; true after OK.
bool OpenUsingPaletteFromMenu(int32_t targetColorIndex);
// The texture settings of the selection, modal; the caller has applied mode 8. 1 after OK.
int16_t Tex_ShowMainForm();
// As Tex_ShowMainForm, for a shape's texture item of the hierarchy window: the colour module's
// target colour (TargetColor) becomes that colour first.
int16_t Tex_ShowMainFormForColor(int16_t targetColor);
// The light editor, a tool window beside the main window, on the lights of a layer part with
// the light of that engine index chosen; returns at once.
void Lit_ShowLightPanelAt(int32_t parts, int32_t light);
