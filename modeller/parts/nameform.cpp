#include "nameform.h"

#include "common/enginetext.h"
#include "mainwindow/mainstate.h"
#include "mainwindow/viewcommands.h"
#include "parttree.h"

#include "vendra.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

int32_t Prt_NameForm() {
    QDialog dialog;
    dialog.setObjectName(QStringLiteral("Prt_NameForm"));
    dialog.setWindowTitle(QStringLiteral("下層パーツの作成"));
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QStringLiteral("パーツ名"), &dialog));
    auto* name = new QLineEdit(&dialog);
    name->setObjectName(QStringLiteral("NameText"));
    layout->addWidget(name);
    auto* buttons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    if (dialog.exec() != QDialog::Accepted)
        return -1;
    const int32_t part = Qvi_CreateChildParts(CurrentLayerPart);
    if (part <= 0)
        return -1;
    EngineString text(name->text());
    Qvi_SetPartsName(part, text.ref());
    EngineString stored;
    Qvi_GetPartsName(part, stored.ref());
    Qvb_TreeAddPartNode(CurrentLayerPart, part, stored.text());
    Mai_DispSelectLevel(part);
    UndoKind = 18;
    return part;
}
