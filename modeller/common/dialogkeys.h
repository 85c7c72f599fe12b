// The keys of a dialog for a tool window that is not a QDialog (the light editor, the camera
// dialogs): Return presses its default button and Escape its cancel button, as in every dialog of
// the modeller, when the control with the keyboard leaves the key to the window.
#pragma once

class QPushButton;
class QWidget;

// The default button is marked as such; either button may be null for none.
void installDialogKeys(QWidget* window, QPushButton* defaultButton, QPushButton* cancelButton);

// Shows a window that a command opened, on top and with the keyboard, as the window manager
// lets a window that its program asks for have it.
void showActive(QWidget* window);
