// The palette tab folder dialog: adds a tab folder beside the tab in front (NNuser), renames a
// tab (its caption lives in "tabname.txt", CP932, one line ending CR LF) or deletes the tab
// folder with everything in it. The palette strip reloads when Execute answers 1.
#pragma once

#include <QDialog>
#include <QString>
#include <cstdint>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;

// The last part of a path and the folder before it (separators '/').
void SplitName(const QString& inputPath, QString& dirName, QString& pathName);
// The first comma-separated field of the folder's "tabname.txt"; empty without the file.
QString GetTabName(const QString& pathName);
// Writes "tabname.txt" under a temporary name and renames it; false when it could not be.
bool SetTabName(const QString& pathName, const QString& tabName);
// Removes the folder and all it holds, never following a symbolic link; false when something
// stayed.
bool ClearFiles(const QString& pathName);
// The first NNuser (01 to 99) for which nothing in the folder begins with NN; 99user when all
// are taken.
QString SetNewDirName(const QString& parentPathName);
// A path as the dialog's path label shows it: in full up to 21 characters, else the first three,
// "..." and the tail from the first separator at or after length - 16.
QString shortenedPath(const QString& path);

class Pal_NameForm : public QDialog {
public:
    explicit Pal_NameForm(QWidget* parent = nullptr);
    // exectype 1 add, 2 rename, 3 delete; pathName the folder of the tab in front. 1 after OK
    // (also when a deletion was declined), 0 after Cancel.
    int16_t Execute(int16_t execType, const QString& pathName);

    // Runs instead of the modal loop while set (tests act on the dialog there).
    static inline std::function<void(Pal_NameForm*)> showHook;

    // Moves the drive and folder lists to a drive and a folder on it; a drive that is not ready
    // is asked about with Retry and Cancel, and the lists go back to the last good folder.
    void SetDriveAndPath(const QString& drive, const QString& path);
    QString lastGoodFolder() const { return lastGoodFolder_; }

private:
    void OkCmd_Click();
    void setFolder(const QString& path);
    QString lastGoodFolder_;
    int16_t okFlag_ = 0;
    QLineEdit* tabName_ = nullptr;
    QLineEdit* dirName_ = nullptr;
    QComboBox* drive_ = nullptr;
    QLabel* directoryText_ = nullptr;
    QListWidget* dirView_ = nullptr;
    QWidget* lower_ = nullptr;
    QString folder_; // the folder list's path, parent of a new folder
};
