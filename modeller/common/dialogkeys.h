// The keys of a dialog for a tool window that is not a QDialog (the light editor, the camera
// dialogs): Return presses its default button and Escape its cancel button, as in every dialog of
// the modeller, when the control with the keyboard leaves the key to the window.
#pragma once

#include <QList>

class QLineEdit;
class QPushButton;
class QWidget;

// The default button is marked as such; either button may be null for none.
void installDialogKeys(QWidget* window, QPushButton* defaultButton, QPushButton* cancelButton);

// Enter in one of these boxes means leaving it (the box takes its value) and presses no button.
// Installed after the window's other keys, so that it sees the key first.
void keepEnterInBoxes(QWidget* window, const QList<QLineEdit*>& boxes);

// Shows a window that a command opened, on top and with the keyboard, as the window manager
// lets a window that its program asks for have it.
void showActive(QWidget* window);

// Once for the program: a modal window minimised by the window manager (and its owner with it)
// is shown again at once, so that the window to answer is never hidden away.
void keepModalWindowsShown();
