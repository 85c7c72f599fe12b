/*
 * Makes dialog buttons and lays them out in rows: addOkCancel fills a FormButtonRow, whose add
 * goes through commandButton. The row object may be a short-lived local, since the buttons belong
 * to the dialog and the row layout to the layout it was added to.
 */
#include "dialogbuttons.h"

#include <QBoxLayout>
#include <QDialog>
#include <QPushButton>

QPushButton* commandButton(QWidget* parent, const char* name, const QString& caption,
                           QBoxLayout* row) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    // Push buttons in a QDialog are auto-default from the start, and a focused one would then take
    // Enter.
    b->setAutoDefault(false);
    if (row)
        row->addWidget(b);
    return b;
}

FormButtonRow::FormButtonRow(QDialog* dialog, QBoxLayout* layout)
    : dialog_(dialog), row_(new QHBoxLayout) {
    layout->addLayout(row_);
}

QPushButton* FormButtonRow::add(const char* objectName, const QString& caption, bool isDefault) {
    QPushButton* button = commandButton(dialog_, objectName, caption);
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
