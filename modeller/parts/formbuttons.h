// The command buttons of the part dialogs: a row under the controls, each button named after
// its control, only the form's default button reacting to Enter.
#pragma once

#include <QString>
#include <utility>

class QBoxLayout;
class QDialog;
class QHBoxLayout;
class QPushButton;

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
