/*
 * Builds a one-line name prompt from texts and object names its caller supplies, and passes the
 * accepted name to a callback the caller also supplies.
 */
#include "formparts.h"

#include "common/messagebox.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

NewNameForm::NewNameForm(QWidget* parent, const char* formName, const QString& label,
                         const char* boxName, const QString& initial, const QString& emptyMessage,
                         std::function<void(const QString&)> create)
    : QDialog(parent), emptyMessage_(emptyMessage), create_(std::move(create)) {
    setObjectName(QString::fromLatin1(formName));
    setWindowTitle(QStringLiteral("新規作成"));
    nameBox = new QLineEdit(initial, this);
    nameBox->setObjectName(QString::fromLatin1(boxName));
    QPushButton* ok = commandButton(this, "OkCmd", QStringLiteral("ＯＫ"));
    ok->setDefault(true);
    QPushButton* cancel = commandButton(this, "CancelCmd", QStringLiteral("ｷｬﾝｾﾙ"));
    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel(label, this), 0, 0);
    layout->addWidget(nameBox, 0, 1, 1, 2);
    layout->addWidget(ok, 1, 1);
    layout->addWidget(cancel, 1, 2);
    // Because accept is overridden, this route can refuse to close the dialog, while the cancel
    // button goes straight to QDialog::reject and never reaches the callback.
    connect(ok, &QPushButton::clicked, this, &NewNameForm::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void NewNameForm::accept() {
    if (nameBox->text().isEmpty()) {
        showMessageBox(emptyMessage_, QStringLiteral("エラー"), 0x30);
        return;
    }
    // The callback runs before the dialog closes, so whatever it creates already exists when exec
    // returns to the caller.
    create_(nameBox->text());
    QDialog::accept();
}
