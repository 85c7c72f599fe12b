// The parameter dialogs of the shapes, opened beside the main window by the shape type: 0
// polygon, 1 sphere, 2 and 99 box, 3 cylinder, 4 prism, 5 ring, 6 revolve, 7 extrusion, 8
// sweep, 9 wall, 10 roof.
#pragma once

#include <cstdint>

class QDialog;
class ShapeDialogFrame;

// Opens the dialog of the type on the selected shape; false (nothing opened) for a type
// without one. A shape dialog open already is cancelled first: one is open at a time.
bool Mdl_ShowShapeForm(int16_t shapeType);

// The open shape parameter dialog, or null.
ShapeDialogFrame* Mdl_OpenShapeForm();
// The open dialog's window, also where the kind's dialog is not built yet.
QDialog* Mdl_OpenShapeWindow();

// The two settings dialogs of shape creation, modal.
void ModelCreateDefaultForm();
void AllocateBaseForm();
