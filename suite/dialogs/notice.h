// Message boxes of the suite's small programs (the wizards and utilities), with one seam: a test
// installs a hook that takes each box (and answers it) instead of showing it. Beside them, the
// CP932 texts, arguments, libraries and whole files those programs handle.
#pragma once

#include <QMessageBox>
#include <QString>
#include <functional>
#include <string>

namespace qvdialog {

struct Notice {
    QString title;
    QString text;
    QMessageBox::Icon icon;
};

// The hook answers with the button pressed; without a hook the box is shown modally.
using NoticeHook = std::function<QMessageBox::StandardButton(const Notice&)>;
void setNoticeHook(NoticeHook hook);

QMessageBox::StandardButton showNotice(QWidget* parent, const QString& title, const QString& text,
                                       QMessageBox::Icon icon = QMessageBox::Information,
                                       QMessageBox::StandardButtons buttons = QMessageBox::Ok);

// Text of the CP932 bytes and back (characters that do not convert become '?').
QString fromCp932(const std::string& bytes);
std::string toCp932(const QString& text);

// A command-line argument (file-system bytes) as a CP932 path.
std::string argumentPath(const char* argument);

// Writes the bytes under a temporary name beside the target and renames it when complete, so
// that a reader never sees a part of the file; false (the target unchanged) on failure.
bool writeWhole(const std::string& cp932Path, const std::string& bytes);

} // namespace qvdialog

namespace qvdialog {

// Loads a library by the name a Part gives ("Vendra.dll"): first from the lib/ folder beside
// this program's bin/ folder (the staged or installed tree), then as the loader layer finds it.
void* loadLibrary(const std::string& windowsName);

} // namespace qvdialog
