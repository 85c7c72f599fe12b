/*
 * Builds bare dialogs with a caption, OK and Cancel, either run modally or kept open under their
 * form name. The table of open forms holds QPointers, which turn null when a dialog is deleted, so
 * a closed form is built anew at the next show. Both ways pair Lev_FrameDialog(true) with a later
 * false.
 */
#include "leastform.h"

#include "parts/levwindowform.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHash>
#include <QPointer>
#include <QVBoxLayout>

namespace {

QHash<QString, QPointer<QDialog>>& openForms() {
    static QHash<QString, QPointer<QDialog>> forms;
    return forms;
}

QDialog* makeForm(const char* formName, const QString& caption, QWidget* parent) {
    auto* dialog = new QDialog(parent);
    dialog->setObjectName(QString::fromLatin1(formName));
    dialog->setWindowTitle(caption);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(buttons);
    return dialog;
}

} // namespace

int execLeastForm(const char* formName, const QString& caption) {
    QDialog* dialog = makeForm(formName, caption, QApplication::activeWindow());
    Lev_FrameDialog(true);
    const int result = dialog->exec() == QDialog::Accepted ? 1 : 0;
    delete dialog;
    Lev_FrameDialog(false);
    return result;
}

QDialog* showLeastForm(const char* formName, const QString& caption) {
    // The reference leads into the table itself, so assigning form below records the new dialog.
    // If one is still open it is reused and caption is ignored.
    QPointer<QDialog>& form = openForms()[QString::fromLatin1(formName)];
    if (!form) {
        form = makeForm(formName, caption, nullptr);
        form->setAttribute(Qt::WA_DeleteOnClose);
        Lev_FrameDialog(true);
        // Tied to destruction, so the pairing call runs however the dialog goes.
        QObject::connect(form, &QObject::destroyed, [] { Lev_FrameDialog(false); });
    }
    form->show();
    form->raise();
    return form;
}

QDialog* openLeastForm(const char* formName) {
    // value() adds no entry for an unknown name and gives null.
    return openForms().value(QString::fromLatin1(formName));
}

void closeLeastForm(const char* formName) {
    if (QDialog* form = openLeastForm(formName))
        form->close();
}
