/*
 * Builds a row of push buttons under a dialog's controls; addOkCancel uses it for the usual pair.
 */
#include "formbuttons.h"

#include <QBoxLayout>
#include <QDialog>
#include <QPushButton>

FormButtonRow::FormButtonRow(QDialog* dialog, QBoxLayout* layout)
    : dialog_(dialog), row_(new QHBoxLayout) {
    // The outer layout takes over the row and the dialog owns the buttons, so a FormButtonRow can
    // be a short-lived local.
    layout->addLayout(row_);
}

QPushButton* FormButtonRow::add(const char* objectName, const QString& caption, bool isDefault) {
    auto* button = new QPushButton(caption, dialog_);
    button->setObjectName(QString::fromLatin1(objectName));
    // Buttons in a dialog are auto-default unless told otherwise, and would then take Enter when
    // focused.
    button->setAutoDefault(false);
    button->setDefault(isDefault);
    row_->addWidget(button);
    return button;
}

std::pair<QPushButton*, QPushButton*> addOkCancel(QDialog* dialog, QBoxLayout* layout,
                                                  const QString& ok, const QString& cancel) {
    FormButtonRow row(dialog, layout);
    QPushButton* okButton = row.add("OKCmd", ok, true);
    return {okButton, row.add("CancelCmd", cancel)};
}
