// The modeller's own file dialogs: the thumbnail browser of scene files (FileSelectForm) and
// the general file dialog (Etc_FileForm) in its save, script and DXF modes. Both are modal forms
// over Qt widgets, centred over their parent; the commands, not the dialogs, test for existing
// and read-only files.
#pragma once

#include <QDialog>
#include <QString>
#include <cstdint>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// What a scene file's front tells: its thumbnail size (bfSize, the offset of the engine data)
// and its comment, empty when the file has none.
struct SceneFileFront {
    int32_t thumbnailSize = -1;
    QString comment;
};
SceneFileFront readSceneFileFront(const QString& path);

// The mount point of the volume a folder lies on: its drive, as LastQzmDrive keeps it.
QString mountPointOf(const QString& folder);

class FileSelectForm : public QDialog {
    Q_OBJECT
public:
    explicit FileSelectForm(QWidget* parent = nullptr);

    // The browser of scene files: 1 with the chosen file's folder (with a trailing '/'), name
    // and thumbnail size, 0 on Cancel. The shown folder is kept in LastQzmDrive/LastQzmPath.
    static int16_t QzmFileSelect(QWidget* parent, int16_t dragF, int16_t hideF, QString& folder,
                                 QString& name, int32_t& thumbnailSize);

    // Shows the scene files of a folder; the first is not selected.
    void setFolder(const QString& folder);
    QString folder() const { return folder_; }
    // Selects the listed file of that name; false when it is not listed.
    bool selectFile(const QString& name);
    void DispSelect(int index);
    // The selected file's name and thumbnail size; empty and 0 without a selection.
    QString selectedName() const;
    int32_t selectedSize() const;

private:
    QString folder_;
    QLineEdit* dir1_;
    QListWidget* picture1_;
    QLineEdit* fileNameText_;
    QLabel* fileComment_;
    QPushButton* okCommand_;
};

// The general file dialog. In the save mode it shows the thumbnail, the path, the comment, the
// texture and sound choices (0 not saved, 1 inside the file, 2 beside it, 3 into a named
// folder) with their folders and the old-format switch.
struct SaveChoices {
    QString path;
    QString comment;
    int16_t textures = 1, sounds = 1;
    QString textureFolder, soundFolder;
    int32_t format = 10; // 8 the old format
};

class Etc_FileForm : public QDialog {
    Q_OBJECT
public:
    explicit Etc_FileForm(QWidget* parent = nullptr);

    // 1 with the choices filled, 0 on Cancel.
    static int16_t QzFileInput(QWidget* parent, const QString& picture, SaveChoices& choices);
    // The script to load: 1 with its path, 0 on Cancel.
    static int16_t QzsFileSelect(QWidget* parent, QString& path);
    // A DXF drawing: the path, the entity switches and the unit (0 mm, 1 cm, 2 m, 3 inch,
    // stored as Environment DxfUnit).
    static int16_t DxfFileSelect(QWidget* parent, QString& path, int16_t switches[3],
                                 int16_t& unit);

private:
    void buildPathRow(const QString& filter);
    QString filter_;
    QLineEdit* fileNameText_ = nullptr;
};
