// The command buttons of the modeller's dialogs: each named after its control, none taking the
// Enter key of a box for itself (only a dialog's default button reacts to Enter), and the usual
// row of them under a dialog's controls.
#pragma once

#include <QString>
#include <utility>

class QBoxLayout;
class QDialog;
class QHBoxLayout;
class QPushButton;
class QWidget;

// A button named after its control, added to the row when one is given.
QPushButton* commandButton(QWidget* parent, const char* name, const QString& caption,
                           QBoxLayout* row = nullptr);

// A row of command buttons under the dialog's controls.
class FormButtonRow {
public:
    FormButtonRow(QDialog* dialog, QBoxLayout* layout);
    QPushButton* add(const char* objectName, const QString& caption, bool isDefault = false);

private:
    QDialog* dialog_;
    QHBoxLayout* row_;
};

// The usual pair: the default OK button and Cancel, with the given captions.
std::pair<QPushButton*, QPushButton*> addOkCancel(QDialog* dialog, QBoxLayout* layout,
                                                  const QString& ok, const QString& cancel);
