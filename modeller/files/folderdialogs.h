// The folder dialogs: DirSelectForm chooses a folder (optionally only below a base folder, and
// for writing only on a volume that can be written), Dir_NewForm names and creates a new one.
#pragma once

#include <QDialog>
#include <QString>
#include <cstdint>

class QComboBox;
class QFileSystemModel;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeView;

// The drive test: false for a volume that is read-only (a CD-ROM and the like), cannot be
// listed or is not mounted.
bool driveCanBeWritten(const QString& folder);

class DirSelectForm : public QDialog {
    Q_OBJECT
public:
    explicit DirSelectForm(QWidget* parent = nullptr);

    // Shows the dialog modally. newpath in: the folder to start in; out: the folder shown when
    // the dialog closed, as shown (its case kept). flg 1 keeps the choice below newpath.
    // 1 after OK, 0 after Cancel or the close box.
    static int16_t GetDir(QWidget* parent, QString& newpath, int16_t flg);
    // The same, but OK refuses a volume that cannot be written.
    static int16_t GetSaveDir(QWidget* parent, QString& newpath, int16_t flg);
    // Shows the new-folder button in the next GetDir or GetSaveDir.
    static void AllowNewFolder(bool allow);

    // The folder change of the list: refused (false, with its message) outside the base folder.
    bool changeFolder(const QString& folder);
    QString shownFolder() const { return shown_; }

private:
    static int16_t run(QWidget* parent, QString& newpath, int16_t flg, bool forSaving);
    void okClicked();
    void newFolderClicked();

    QComboBox* drive_;
    QLabel* directoryText_;
    QTreeView* dirView_;
    QFileSystemModel* model_;
    QPushButton* newFolderCmd_;
    QString base_;
    QString shown_;
    bool limited_ = false;
    bool forSaving_ = false;
    bool reverting_ = false;
};

class Dir_NewForm : public QDialog {
    Q_OBJECT
public:
    explicit Dir_NewForm(QWidget* parent = nullptr);

    // Asks for a name, creates the folder under parentpath and returns the name alone; empty
    // when nothing was created.
    static QString Execute(QWidget* parent, const QString& parentpath);

private:
    QLineEdit* newName_;
    QString parent_;
};
