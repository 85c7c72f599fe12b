#include "etcfileform.h"

#include "qvregistclass.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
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
    fileName = accepted ? form.Filename()->text() : QString();
    return !fileName.isEmpty();
}

namespace {

// The folder each dialog showed last, for its next opening in this run.
QString& lastWorkbookFolder() {
    static QString folder;
    return folder;
}

} // namespace

void Etc_FileForm::XlsFileSelect(QString& path, bool& confirmed) {
    QString& folder = lastWorkbookFolder();
    if (folder.isEmpty())
        folder = productSettings().ProgramDir() + QStringLiteral("sample");
    path = QFileDialog::getOpenFileName(QApplication::activeWindow(), QString(), folder,
                                        QStringLiteral("Excel (*.xls *.xlsx)"));
    confirmed = !path.isEmpty();
    if (confirmed)
        folder = QFileInfo(path).absolutePath();
}

void Etc_FileForm::EtcFileInput(QString& path, bool& confirmed) {
    path = QFileDialog::getSaveFileName(QApplication::activeWindow(), QString(), QString(),
                                        QStringLiteral("* (*)"), nullptr,
                                        QFileDialog::DontConfirmOverwrite);
    confirmed = !path.isEmpty();
}
