// The dialogs of other areas whose contents are not built yet open through here: an empty
// window named after its form (objectName) with its caption, shown modally or beside the main
// window as that form will be. Once an area builds its dialog, its opener stops calling this.
#pragma once

#include <QString>

class QDialog;

// A modal form: runs until it is closed; its result (1 accepted, 0 otherwise).
int execLeastForm(const char* formName, const QString& caption);

// A modeless form: one window per form name, shown (and raised when already open).
QDialog* showLeastForm(const char* formName, const QString& caption);

// The open modeless form of that name, or null.
QDialog* openLeastForm(const char* formName);
void closeLeastForm(const char* formName);
