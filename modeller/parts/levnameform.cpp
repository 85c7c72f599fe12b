/*
 * Asks for a name in a small modal dialog and hands it back through the caller's string. The
 * string is written after OK alone, so after Cancel or a close it still holds the old text.
 */
#include "levnameform.h"

#include "cp932field.h"

#include "common/commonhost.h"
#include "common/dialogbuttons.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

bool Lev_NameEditForm::ask(QString& name, int maxBytes) {
    QDialog dialog(mainWindowWidget());
    dialog.setObjectName(QStringLiteral("Lev_NameEditForm"));
    dialog.setWindowTitle(QStringLiteral("名前の編集"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* box = new QLineEdit(&dialog);
    box->setObjectName(QStringLiteral("NameText"));
    limitToCp932Bytes(box, maxBytes);
    box->setText(name);
    // With the whole text selected, typing replaces the old name.
    box->selectAll();
    layout->addWidget(box);
    const auto [ok, cancel] =
        addOkCancel(&dialog, layout, QStringLiteral("OK"), QStringLiteral("ｷｬﾝｾﾙ"));
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    dialog.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // An empty box is handed back like any other text.
    name = box->text();
    return true;
}
