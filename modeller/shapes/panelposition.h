// The one position at which the shape parameter dialogs open, in twips of the screen: 0, 0 at
// start, 1000, 2000 after every re-initialisation of the main window, then where the user last
// left a shape dialog.
#pragma once

#include <cstdint>

class QWidget;

inline int32_t PanelLeft = 0;
inline int32_t PanelTop = 0;

void Mdl_InitPanelPosition();
// Moves the form's frame to the shared position.
void Mdl_PlacePanel(QWidget* form);
// Keeps the form's frame position, rounded to whole twips, as the shared position.
void Mdl_StorePanelPosition(QWidget* form);
