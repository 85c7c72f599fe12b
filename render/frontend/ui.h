// The front-end's message boxes and file, folder and print dialogs, reached through hooks so
// that a test answers them; by default they are Qt's own dialogs.
#pragma once

#include <QMessageBox>
#include <QString>
#include <functional>
#include <string>

class QColor;
class QPrinter;
class QWidget;

namespace glimmoth {

enum class FileDialog { Open, Save };

struct UiHooks {
    // The answer (a QMessageBox::StandardButton).
    std::function<int(QWidget* parent, const QString& text, const QString& title,
                      QMessageBox::Icon icon, QMessageBox::StandardButtons buttons)>
        message;
    // The chosen path, or empty when cancelled. filter is the MFC form "a|*.x|b|*.y||".
    std::function<QString(QWidget* parent, FileDialog kind, const QString& title,
                          const QString& filter, const QString& defaultName)>
        fileName;
    std::function<QString(QWidget* parent, const QString& title)> folder;
    // True when the user chose to print into the printer (set up by the dialog).
    std::function<bool(QWidget* parent, QPrinter& printer)> printDialog;
    // The printer set-up: true when the user accepted what the dialog set in the printer.
    std::function<bool(QWidget* parent, QPrinter& printer)> pageSetup;
    // The chosen colour, or an invalid one when cancelled.
    std::function<QColor(QWidget* parent)> colour;
    std::function<void()> beep;
};

UiHooks& uiHooks();

int showMessage(QWidget* parent, const QString& text, const QString& title, QMessageBox::Icon icon,
                QMessageBox::StandardButtons buttons = QMessageBox::Ok);
// "ERROR" with the exclamation icon.
void showError(QWidget* parent, const QString& text);
QString askFileName(QWidget* parent, FileDialog kind, const QString& title, const QString& filter,
                    const QString& defaultName = {});
// Where a file dialog opens for a proposed name: a full path as it stands; else the folder last
// chosen in this run, or the user's pictures (a ".bmp") or documents folder, else the home.
QString fileDialogStart(const QString& defaultName);
// A folder (of textures), the dialog starting where the last dialog of this run went, else in the
// user's pictures folder, else the home.
QString askFolder(QWidget* parent, const QString& title);
bool askPrint(QWidget* parent, QPrinter& printer);
bool askPageSetup(QWidget* parent, QPrinter& printer);
QColor askColour(QWidget* parent);
void beep();

// Qt's filter string of an MFC filter "a|*.x|b|*.y;*.z||".
QString qtFilter(const QString& mfc);

// CP932 bytes of the system and Qt's strings.
QString fromCp932(const std::string& s);
std::string toCp932(const QString& s);

// The program's title, string 57344.
inline const char* kTitle = "Render";

} // namespace glimmoth
