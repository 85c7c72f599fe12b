// The thumbnail browser FileSelectForm: the modeller's own chooser of scene and part files (model
// mode) and of bitmaps (image mode). It shows the files of a folder as pages of thumbnails in
// three sizes, the selected file's shortened path and a scene file's comment. The Open command
// uses it modally; reading parts uses it modeless, a part being read by OK or double-click.
#pragma once

#include <QDialog>
#include <QString>
#include <cstdint>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QWidget;

// What a scene file's front tells: its thumbnail size (bfSize, the offset of the engine data)
// and its comment, empty when the file has none.
struct SceneFileFront {
    int32_t thumbnailSize = -1;
    QString comment;
};
SceneFileFront readSceneFileFront(const QString& path);

// The mount point of the volume a folder lies on: its drive, as LastQzmDrive keeps it.
QString mountPointOf(const QString& folder);
// The folder to keep as the one of the user's files: none for the program's own folders, which
// the browsers start in while nothing is kept; and the drive of a kept folder (none for none).
QString userFolderOf(const QString& folder);
QString driveOfKept(const QString& folder);

// One listed file.
struct ThumbnailEntry {
    QString name;
    int32_t width = 0, height = 0, bitCount = 0;
    int32_t thumbnailSize = 0; // bfSize of the leading bitmap
    int16_t kind = 0;          // 0 .hsd, 1 .qzm, 2 .bmp
};

// A bitmap of w × h fitted into a cell of cw × ch, keeping its aspect ratio: offsets and size.
struct FittedImage {
    int left = 0, top = 0, width = 0, height = 0;
};
FittedImage CalcImgSize(int w, int h, int cw, int ch);

// True while a browser is loaded.
inline bool BrowserShown = false;

// The data of a thumbnail dragged from the modeless browser: its folder and name.
inline constexpr char kBrowserMimeType[] = "application/x-quorvel-browser-file";

class QMimeData;

class FileSelectForm : public QDialog {
    Q_OBJECT
public:
    explicit FileSelectForm(QWidget* parent = nullptr, int16_t mode = 1);
    ~FileSelectForm() override;

    // Model files. dragF 0: modal, 1 after OK with the folder (trailing '/'), name and thumbnail
    // size, 0 after Cancel. dragF 1: modeless and topmost, 2 at once; OK reads the part into the
    // current layer. hideF 1: the browser hides when a dragged thumbnail enters a view.
    static int16_t QzmFileSelect(QWidget* parent, int16_t dragF, int16_t hideF, QString& folder,
                                 QString& name, int32_t& thumbnailSize);
    // Bitmaps: 1 after OK with the full path, size, bfSize (flen) and kind 2; sizeF 1 turns on
    // the texture checks (colour, sizes powers of two).
    static int16_t ImgFileSelect(QWidget* parent, QString& fpath, int32_t& width, int32_t& height,
                                 int32_t& flen, int16_t& ftype, int16_t dragF, int16_t hideF,
                                 int16_t sizeF);
    // The bitmap browser as the texture dialogs open it (modal, no texture checks): true after
    // OK on a bitmap file (kind 2), with its path and size.
    static bool chooseBitmap(QWidget* parent, QString& path, int32_t& width, int32_t& height);
    // The modeless browser (null when none is shown).
    static FileSelectForm* modeless();

    // Shows the files of a folder; nothing is selected. False (the lists as they were) when the
    // folder cannot be listed.
    bool setFolder(const QString& folder);
    QString folder() const { return folder_; }
    // Selects the listed file of that name, paging to it; false when it is not listed.
    bool selectFile(const QString& name);
    void SearchFile();
    void DispImage();
    // Marks cell k of the page (-1 none).
    void DispSelect(int k);
    void ScrollSet();
    void setSizeOption(int option);
    void setKindRow(int row);
    // The kind list of the start panel's open tab, set before its folder is: its own rows, the
    // stored row chosen (row 0 when it names none); a choice made there is never stored.
    void setPanelKinds(const QStringList& rows, int32_t storedRow);
    void scrollTo(int value);
    // The selected file's name and thumbnail size; empty and 0 without a selection.
    QString selectedName() const;
    int32_t selectedSize() const;

    const std::vector<ThumbnailEntry>& entries() const { return entries_; }
    int topIndex() const { return topIndex_; }
    int selectedIndex() const { return selectedIndex_; }
    int columns() const { return columns_; }
    int cellSize() const { return cellSize_; }
    int cellsPerPage() const { return columns_ * columns_ / 2; }
    QScrollBar* scrollBar() const { return vScroll_; }

    void okClicked();
    void cancelClicked();

    // The drag of the selected thumbnail of a modeless model browser; null without a selection.
    QMimeData* dragData() const;
    // A dragged thumbnail entered a drawing area: with hideF 1 the browser keeps its folder and
    // hides.
    static void Dragstart();
    // The drop takes the selected file of the modeless browser: 1 with its folder, name, size
    // and thumbnail size, 0 (the outputs untouched) without a selection; the browser is
    // unloaded either way.
    static int16_t DragFileInfo(QString& fpath, QString& fname, int32_t& width, int32_t& height,
                                int32_t& flen);

signals:
    // OK with a selection (chosen) or Cancel; the start panel embeds the browser through these.
    void browserDone(bool chosen);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Escape, as Cancel.
    void reject() override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // Each activation lists the folder again (Initialize_form).
    void changeEvent(QEvent* event) override;

private:
    void Initialize_form();
    void rememberFolder();
    void startDrag();
    void unloadModeless();
    bool textureChecksPass(const ThumbnailEntry& entry);

    int16_t mode_ = 1;
    int16_t dragF_ = 0, hideF_ = 0, sizeF_ = 0;
    bool chosen_ = false;
    bool embedded_ = false;
    QString folder_;
    std::vector<ThumbnailEntry> entries_;
    int topIndex_ = 0;
    int selectedIndex_ = -1;
    QPoint pressedAt_;
    int pressedCell_ = -1;
    int columns_ = 4;
    int cellSize_ = 60;
    bool showNames_ = true;
    int redrawHold_ = 0;
    FittedImage fitted_[32];

    QComboBox* drive1_;
    QListWidget* dir1_;
    QLabel* dirLabel_;
    QComboBox* combo1_;
    QRadioButton* sizeOption_[3];
    QWidget* picture1_;
    QLabel* img_[32];
    QLabel* fName_[32];
    QLabel* selectionFrame_;
    QScrollBar* vScroll_;
    QLineEdit* fileNameText_;
    QPlainTextEdit* fileComment_;
    QPushButton* okCommand_;
    QPushButton* cancelCommand_;

    friend class Wiz_OpenForm;
};
