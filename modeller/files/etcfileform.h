// The general file dialog Etc_FileForm: the modeller's own dialog for naming a file to read or
// to write where no thumbnail browser is used. One public procedure per mode sets the mode,
// fills the kind list, chooses the start folder, shows the mode's option panels, shows the
// dialog modally and hands back the path (with the mode's extension rule), the panel values and
// 1 after OK, 0 after Cancel. The dialog does not test whether the file exists or may be
// overwritten: the callers do.
#pragma once

#include <QDialog>
#include <QString>
#include <cstdint>
#include <vector>

#include "common/mainstate.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QWidget;

// The folders the scene and image choosers share for the whole run (the thumbnail browser, the
// start panel's open tab and this dialog). A drive is the mount point of its folder.
inline QString CurrentDataDrive, CurrentDataFolder;
inline QString CurrentImageDrive, CurrentImageFolder;
// The texture format of the VRML export: 1 BMP, 0 JPEG, 3 PNG.
inline int32_t VrmlTextureFormat = 1;

// The question for a drive that is not ready: true for Retry.
bool Qvb_RetryDrive(const QString& drive);
// Asks for a file through the general file dialog: the name chosen, true when it is not empty
// (false and an empty name after Cancel or an empty name).
bool Qvb_AskFileName(QString& fileName);

// A kind row: its FileKind number, caption and patterns.
struct FileKindRow {
    int kind;
    QString caption;
    QStringList patterns;
};
// The rows a mode offers, in their order ("qzm_i" adds the old-format row when Environment
// LowerCompatible is 1).
std::vector<FileKindRow> fileKindRows(const QString& mode);
// True when a file name matches the kind (kind 7 also takes executables without extension,
// kind 6 also .xlsx).
bool fileMatchesKind(int kind, const QString& folder, const QString& name);
// The name with the mode's extension: cut before the first '.' and "." + extension added; mode
// "ray_i" keeps a name ending in "qza" and forces "qzb" otherwise; other modes keep the name.
QString applyExtensionRule(const QString& mode, const QString& name);

// The choices of the scene save: textures and sounds 0 not saved, 1 inside the file, 2 beside
// it, 3 into a named folder (with its folder).
struct SaveChoices {
    QString path;
    QString comment;
    int16_t textures = 1, sounds = 1;
    QString textureFolder, soundFolder;
    int32_t format = 10; // 8 the old format
};

// The choices of a VRML world: storage codes as above; the script 2 beside the world, 3 a named
// folder; AscOption the file-name conversion box.
struct WrlChoices {
    QString path;
    int16_t textures = 0, sounds = 0, scripts = 0;
    QString textureFolder, soundFolder, scriptFolder;
    int32_t ascOption = 0;
};

// The choices of a film.
struct AviChoices {
    QString path;
    int16_t pathIndex = 0;
    float startTime = 0, endTime = 0;
    int32_t fps = 15;
    int16_t maxWidth = 0, maxHeight = 0;
    int16_t width = 0, height = 0;
};

class Etc_FileForm : public QDialog {
    Q_OBJECT
public:
    explicit Etc_FileForm(const QString& mode, QWidget* parent = nullptr);

    // ---- The mode procedures: 1 after OK, 0 after Cancel ------------------------------------
    static int16_t QzsFileSelect(QString& fpath);
    static int16_t EtcFileSelect(QString& fpath);
    static int16_t ExeFileSelect(QString& fpath);
    static int16_t XlsFileSelect(QString& fpath);
    static int16_t EtcFileInput(QString& fpath);
    static int16_t WavFileSelect(QString& fpath);
    static int16_t WrlFileInput(WrlChoices& choices);
    static int16_t QZCFileInput(QString& fpath);
    // tempimage: the thumbnail shown as preview; choices in: path, comment, the two storage
    // check boxes (0 or 1).
    static int16_t QzFileInput(const QString& tempimage, SaveChoices& choices);
    static int16_t BmpFileInput(QString& fpath, const QString& tmpFile, int16_t& width,
                                int16_t& height);
    static int16_t RayFileInput(QString& fpath, int16_t& opt);
    static int16_t DxfFileSelect(QString& fpath, int32_t& face, int32_t& poly, int32_t& mesh,
                                 int32_t& unit);
    // No recorded walk: the message, 0 and no dialog.
    static int16_t AviFileInput(AviChoices& choices);

    // The registry sides of the VRML and render-start panels.
    void LoadVRMLOption();
    void SaveVRMLOption();
    static int16_t LoadRayFileOption();
    static void SaveRayFileOption(int16_t option);
    // The VRML word of the panel's boxes.
    int32_t vrmlWord() const;

    // ---- The form ----------------------------------------------------------------------------
    QString mode() const { return mode_; }
    QLineEdit* Filename() const { return filename_; }
    // The folder shown (no trailing '/' except for the root).
    QString folder() const { return folder_; }
    // Moves the lists to the folder; false (the lists where they were) when it cannot be listed.
    bool setFolder(const QString& folder);
    // The file list's rows.
    QStringList listedFiles() const;
    void DispSaveImage();
    // The folder box check of a storage panel's box (0 textures, 1 sounds, 2 scripts).
    void checkFolderBox(int box);
    // The path of the result for the name box's text.
    QString resultPath() const;
    // The folder of the chosen file: the one its companion folders go beside.
    QString resultFolder() const;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void build();
    void buildStoragePanel(QWidget* parent);
    void buildVrmlPanel(QWidget* parent);
    void buildSizePanel(QWidget* parent);
    void buildAviPanel(QWidget* parent);
    void buildDxfPanel(QWidget* parent);
    void fillKindList();
    void refreshFiles();
    void nameChanged();
    void updateStorageEnabling();
    void showPreview(const QString& bitmap);
    void okClicked();
    void newFolderClicked();
    void pathButtonClicked(int box);
    int16_t storageCode(int panel, QString& path) const;
    int16_t run();
    static int16_t pathOnly(const QString& mode, QString& fpath);
    void startIn(const QString& startPath, const QString& startName);

    QString mode_;
    QString folder_;
    QString previewBitmap_;
    int16_t result_ = 0;
    bool vrmlStored_ = false;

    QLineEdit* filename_ = nullptr;
    QListWidget* fileList_ = nullptr;
    QListWidget* dirView_ = nullptr;
    QLabel* directoryText_ = nullptr;
    QComboBox* drive_ = nullptr;
    QComboBox* kindCombo_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* newFolder_ = nullptr;
    QLabel* pictureFrame_ = nullptr;
    QLabel* previewImage_ = nullptr;
    QPlainTextEdit* fileComment_ = nullptr;
    QPushButton* wavTest_ = nullptr;

    QWidget* storagePanel_ = nullptr;
    QCheckBox* storageCheck_[2] = {};
    QRadioButton* storageOption_[2][3] = {};
    QLineEdit* filePath_[3] = {};
    QPushButton* pathSW_[3] = {};
    QWidget* scriptPanel_ = nullptr;
    QRadioButton* scriptOption_[2] = {};
    QWidget* vrmlPanel_ = nullptr;
    QCheckBox* vrmlType_[12] = {};
    QCheckBox* ascConvOption_ = nullptr;
    QRadioButton* textureTypeOption_[3] = {};
    QRadioButton* vrmlScriptOption_[2] = {};
    QCheckBox* execRenderCheck_ = nullptr;
    QWidget* sizePanel_ = nullptr;
    QRadioButton* sizeOption_[4] = {};
    QLineEdit* aviSize_[2] = {};
    int16_t sizeLimit_[2] = {1280, 1280};
    QWidget* aviPanel_ = nullptr;
    QComboBox* walkCombo_ = nullptr;
    std::vector<int32_t> walkIndexes_;
    std::vector<double> walkTimes_;
    QLineEdit* timeText_[2] = {};
    QLineEdit* frameRate_ = nullptr;
    QWidget* dxfPanel_ = nullptr;
    QCheckBox* dxfType_[3] = {};
    QComboBox* dxfUnit_ = nullptr;
};
