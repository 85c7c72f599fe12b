#include "ui.h"

#include "text/cp932.h"

#include <QApplication>
#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QStandardPaths>
#include <QStringList>

namespace glimmoth {

UiHooks& uiHooks() {
    static UiHooks hooks;
    return hooks;
}

int showMessage(QWidget* parent, const QString& text, const QString& title, QMessageBox::Icon icon,
                QMessageBox::StandardButtons buttons) {
    if (uiHooks().message)
        return uiHooks().message(parent, text, title, icon, buttons);
    QMessageBox box(icon, title, text, buttons, parent);
    return box.exec();
}

void showError(QWidget* parent, const QString& text) {
    showMessage(parent, text, QStringLiteral("ERROR"), QMessageBox::Warning);
}

// Qt takes the patterns from the parentheses that end an entry; the label before them is what
// the dialog shows (the dialogs hide the patterns, which the labels name already). "*.*" is
// every file, also one without a dot in its name.
QString qtFilter(const QString& mfc) {
    const QStringList parts = mfc.split(QLatin1Char('|'), Qt::SkipEmptyParts);
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString& p : patterns)
            if (p == QLatin1String("*.*"))
                p = QStringLiteral("*");
        out << parts[i] + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return out.join(QStringLiteral(";;"));
}

namespace {

QString& lastDialogFolder() {
    static QString folder;
    return folder;
}

// The folder chosen last in this run, else the user's own folder of that kind, else the home:
// the program is started in its program folder, which is no place for the user's files.
QString startFolder(QStandardPaths::StandardLocation kind) {
    QString folder = lastDialogFolder();
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QStandardPaths::writableLocation(kind);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    return folder;
}

} // namespace

QString fileDialogStart(const QString& defaultName) {
    if (QFileInfo(defaultName).isAbsolute())
        return defaultName;
    const bool picture = defaultName.endsWith(QStringLiteral(".bmp"), Qt::CaseInsensitive);
    const QString folder =
        startFolder(picture ? QStandardPaths::PicturesLocation : QStandardPaths::DocumentsLocation);
    return defaultName.isEmpty() ? folder : QDir(folder).filePath(defaultName);
}

QString askFileName(QWidget* parent, FileDialog kind, const QString& title, const QString& filter,
                    const QString& defaultName) {
    if (uiHooks().fileName)
        return uiHooks().fileName(parent, kind, title, filter, defaultName);
    const QFileDialog::Options labelsOnly = QFileDialog::HideNameFilterDetails;
    const QString start = fileDialogStart(defaultName);
    const QString chosen = kind == FileDialog::Open
                               ? QFileDialog::getOpenFileName(parent, title, start,
                                                              qtFilter(filter), nullptr, labelsOnly)
                               : QFileDialog::getSaveFileName(
                                     parent, title, start, qtFilter(filter), nullptr, labelsOnly);
    if (!chosen.isEmpty())
        lastDialogFolder() = QFileInfo(chosen).absolutePath();
    return chosen;
}

QString askFolder(QWidget* parent, const QString& title) {
    if (uiHooks().folder)
        return uiHooks().folder(parent, title);
    // The folders asked for hold textures: the pictures folder before another was chosen.
    const QString chosen = QFileDialog::getExistingDirectory(
        parent, title, startFolder(QStandardPaths::PicturesLocation));
    if (!chosen.isEmpty())
        lastDialogFolder() = chosen;
    return chosen;
}

bool askPrint(QWidget* parent, QPrinter& printer) {
    if (uiHooks().printDialog)
        return uiHooks().printDialog(parent, printer);
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

bool askPageSetup(QWidget* parent, QPrinter& printer) {
    if (uiHooks().pageSetup)
        return uiHooks().pageSetup(parent, printer);
    QPageSetupDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

// The dialog opens on no colour of the user's: the one already chosen is shown by the swatch.
QColor askColour(QWidget* parent) {
    if (uiHooks().colour)
        return uiHooks().colour(parent);
    return QColorDialog::getColor(Qt::white, parent);
}

void beep() {
    if (uiHooks().beep)
        uiHooks().beep();
    else
        QApplication::beep();
}

QString fromCp932(const std::string& s) {
    return QString::fromStdString(qvtext::toUtf8(s));
}

std::string toCp932(const QString& s) {
    return qvtext::fromUtf8(s.toStdString());
}

} // namespace glimmoth
