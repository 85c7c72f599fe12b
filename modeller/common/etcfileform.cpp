/*
 * Asks for a file name in a small modal dialog. Qvb_AskFileName runs the form over the active
 * window and reads its text box after it closes; QZCFileInput builds on that for colour files,
 * supplying a proposal and the extension.
 */
#include "etcfileform.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QVBoxLayout>

Etc_FileForm::Etc_FileForm(const QString& title, const QString& name, QWidget* parent)
    : QDialog(parent), filename_(new QLineEdit(name, this)) {
    setObjectName(QStringLiteral("Etc_FileForm"));
    setWindowTitle(title);
    setModal(true);
    filename_->setObjectName(QStringLiteral("Filename"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(filename_);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, [this] {
        filename_->clear();
        reject();
    });
}

bool Qvb_AskFileName(QString& fileName, const QString& title, const QString& initial) {
    Etc_FileForm form(title, initial, QApplication::activeWindow());
    const bool accepted = form.exec() == QDialog::Accepted;
    // The dialog's result decides, not the text, so a rejected dialog gives an empty name however
    // it was closed.
    fileName = accepted ? form.Filename()->text() : QString();
    return !fileName.isEmpty();
}

bool QZCFileInput(QString& fpath) {
    QString name;
    const QString initial = fpath.isEmpty() ? QStringLiteral("NewFile.qzc") : fpath;
    if (!Qvb_AskFileName(name, QStringLiteral("色ファイル"), initial))
        return false;
    // "a.QZC" stays as it is, "a" becomes "a.qzc" and "a.bmp" becomes "a.bmp.qzc". On cancel fpath
    // keeps its old value.
    if (!name.endsWith(QStringLiteral(".qzc"), Qt::CaseInsensitive))
        name += QStringLiteral(".qzc");
    fpath = name;
    return true;
}
