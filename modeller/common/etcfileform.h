// The general file dialog in its least form: a modal window whose text box Filename holds the
// chosen name when it closes (empty when cancelled).
#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;

class Etc_FileForm : public QDialog {
    Q_OBJECT
public:
    explicit Etc_FileForm(const QString& title, const QString& name = QString(),
                          QWidget* parent = nullptr);
    QLineEdit* Filename() const { return filename_; }

    // The file dialog for spreadsheet workbooks, opening in the program folder's "sample"
    // folder the first time; the chosen path and whether the user confirmed.
    static void XlsFileSelect(QString& path, bool& confirmed);
    // The save-file dialog for a file of any kind.
    static void EtcFileInput(QString& path, bool& confirmed);

private:
    QLineEdit* filename_;
};

// Shows the dialog modally; the name from its Filename box, true when it is not empty.
bool Qvb_AskFileName(QString& fileName, const QString& title = QString(),
                     const QString& initial = QString());
