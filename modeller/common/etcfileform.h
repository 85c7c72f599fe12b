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

private:
    QLineEdit* filename_;
};

// Shows the dialog modally; the name from its Filename box, true when it is not empty.
bool Qvb_AskFileName(QString& fileName, const QString& title = QString(),
                     const QString& initial = QString());

// The colour file dialog: proposes fpath (a full path; empty for "NewFile.qzc"); after OK fpath
// is the chosen path ending in ".qzc" and the answer true.
bool QZCFileInput(QString& fpath);
