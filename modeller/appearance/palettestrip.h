// The palette strip of the main window: colours, texture images and part files of the
// registered palette folders (and the scene's own colours on the colour kind's first tab) shown
// as pages of 64 x 64 thumbnails, with the options that apply when an item is dragged from it
// and dropped on a drawing area (palettedrop.cpp) or, for a scene colour, on a folder tab.
// The strip works on the bare widgets the main window lays out: the kind tabs TabStrip1, the
// folder tabs TabStrip2, the cell area Picture1 with its scroll bar VScroll1 and the three
// option panels Pic_SEL.
#pragma once

#include "common/palettedefaults.h"

#include "vendra.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <vector>

class AppearanceHost;
class CommonHost;
class QComboBox;
class QLabel;
class QMimeData;
class QPushButton;
class QScrollBar;
class QTabBar;
class QWidget;

// One listed item.
struct PaletteEntry {
    QString name;                  // file name without folder; a scene colour's name
    int32_t width = 0, height = 0; // leading bitmap's size; 64 x 64 for DXF and scene colours
    int32_t bitCount = 0;          // 0 for DXF files
    int32_t size = 0;              // bfSize; 0 for DXF; minus the engine index of a scene colour
    int16_t kind = 0;              // -2 .qzc, -1 .dxf, 0 .hsd, 1 .qzm, 2 .bmp; 0 scene colour
};

// A picture fitted into the 64 x 64 cell.
struct PaletteFit {
    int left = 0, top = 0, width = 0, height = 0;
};

// The cached thumbnail of a large ".qzm" file: the temporary folder, then the file's own folder
// path (its volume's mount point kept as it is, so "/mnt/d/lib/chair.qzm" gives
// TempFolder + "/mnt/d/lib/chair.BMP").
QString paletteThumbnailCachePath(const QString& tempFolder, const QString& filePath);
// A colour name made into one safe file name component: path separators and control characters
// become '_'; empty when nothing usable is left ("", ".", "..").
QString safeColorFileStem(const QString& colourName);
// A caption cut to its first ten bytes in CP932, never inside a double-byte character.
QString paletteCaption(const QString& text);
// The folders below a root in the strip's order: every depth, sorted by full path in code-unit
// order. False when the root itself cannot be listed.
bool paletteSubFolders(const QString& root, QStringList& folders);
// A folder tab's caption: the first field of its "tabname.txt", else the folder's own name.
QString paletteTabCaption(const QString& folder);

class PaletteStrip : public QObject {
    Q_OBJECT
public:
    // window: the owner, its menu items and layout; host: what only the main window does for
    // the strip (appearance/appearancehost.h).
    PaletteStrip(CommonHost* window, AppearanceHost* host, QTabBar* kinds, QTabBar* folders,
                 QWidget* picture, QScrollBar* scroll, const std::array<QWidget*, 3>& panels);
    ~PaletteStrip() override;
    // The main window is being destroyed: its widgets' events pass unfiltered.
    void windowGoing() {
        window_ = nullptr;
        host_ = nullptr;
    }

    // The first load at start-up, for the kind the registry gave.
    void startUp();
    // The window laid the strip out: columns and rows from the cell area, then the page again.
    void layoutChanged();

    // ---- The strip's procedures ----------------------------------------------------------
    void PaletteLoad();
    void TabStrip1_Click();
    void TabStrip2_Click();
    void SearchFile();
    void DispImage();
    void DispSelect(int cell);
    void ScrollSet();
    void VScroll1_Change(int value);
    void PalettePosTypeMenu_Click(int index);
    void Mai_UpdateTab();
    // The scene's colours shown again when the strip shows them (the colour kind's first tab).
    void reloadSceneColours();
    void Mai_TabEdit(int mode);
    void Mai_SaveUsingColors();
    bool Mai_SaveUsingEachColor(const QString& file, const QString& colourName);
    void CmdColMak_Click(int index);
    void CmbMethod_Click();
    void CmdPathSet_Click();
    void Set_MdlCmd_Click();
    void CommentViewCmd_Click();
    void ColorEditMenu_Click();
    // The right button on a folder tab (its index from 0).
    void folderTabRightClick(int tab);

    // ---- Drags and drops (palettedrop.cpp) ---------------------------------------------------
    // The selected entry: folder, name, width, height, size and kind index; false (outputs left)
    // without a selection.
    bool DragFileInfo(QString& fpath, QString& fname, int32_t& width, int32_t& height,
                      int32_t& flen, int16_t& format) const;
    // A button on cell k (1 left, 2 right; shift 2 Ctrl). startDrag false: only the selection
    // and the state a drag begins with, no QDrag (tests deliver the drop themselves).
    void Img_MouseDown(int cell, int button, int shift, bool startDrag = true);
    // The data a drag of the selected entry carries.
    QMimeData* dragData() const;
    bool acceptsDrag(const QMimeData* data) const;
    // A drop of palette data on drawing area `view` at pixel (x, y) of the area.
    void DrawAreaPicture_DragDrop(int view, const QMimeData* data, float x, float y);
    // A thumbnail dragged from the modeless browser while the read-parts command armed it.
    bool acceptsBrowserDrag(const QMimeData* data) const;
    // A drop on the folder tabs at x of the tab bar.
    void TabStrip2_DragDrop(const QMimeData* data, int x);
    // A texture of the image with the strip's method and axis and the texture settings' mapping
    // ("入れ替え" as the box mapping); its index, or the engine's negative code.
    int32_t Mai_CreatePaletteTexture(const QString& image);
    static void RemovePrimitiveTexture();
    static void RemovePrimitiveTextureFromParts(int32_t parts);

    // ---- State --------------------------------------------------------------------------------
    int16_t PaletteKind = 1;
    QStringList PaletteFolders; // by folder tab number; entry 0 unused, colour tab 1 empty
    std::vector<PaletteEntry> entries;
    QString PaletteFolder; // with a trailing '/'
    int PaletteTopIndex = 0;
    int PaletteSelectedIndex = -1;
    int PaletteColumns = 1;
    int PaletteRowsPerPage = 1;
    bool PaletteRedrawHold = false;
    int16_t PaletteScrollActive = 1;
    int PaletteMenuTab = 0;
    bool ColourSampleActive = false;
    QString shownPath;
    std::array<int, 3> rememberedTab{1, 1, 1};
    int16_t DragPickTarget = -1;
    int16_t DragFromBrowser = 0;
    int lastLabelHeight = 14;

    int cellsPerPage() const;
    int folderTabCount() const;   // tab numbers 1 .. count
    int currentFolderTab() const; // 1 based, 0 none
    bool strip() const;           // shown (PalettePosition 1 to 3)
    // The cell's fitted picture within the cell area.
    PaletteFit cellPicture(int cell) const;

    // Widgets by their control names, for the window and the tests.
    QTabBar* TabStrip1 = nullptr;
    QTabBar* TabStrip2 = nullptr;
    QWidget* Picture1 = nullptr;
    QScrollBar* VScroll1 = nullptr;
    std::array<QWidget*, 3> Pic_SEL{};
    std::array<QLabel*, 32> Img{};
    std::array<QLabel*, 32> fname{};
    QWidget* ColPicture = nullptr;
    QWidget* selectionFrame = nullptr;
    QComboBox* CmbColObject = nullptr;
    std::array<QPushButton*, 3> CmdColMak{};
    QComboBox* CmbObjectLv = nullptr;
    QComboBox* CmbMethod = nullptr;
    QComboBox* CmbDirection = nullptr;
    QPushButton* CmdPathSet = nullptr;
    QComboBox* CmbFileType = nullptr;
    QPushButton* CommentViewCmd = nullptr;
    QPushButton* Set_MdlCmd = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildPanels();
    void Mai_SetSceneColorCells();
    void Mai_ShowPaletteOptions();
    void reloadShownTab();
    void setSaveColorsEnabled();
    QImage sampleOfColor(int32_t index, QString* name);
    void beginSamples();
    void endSamples();
    PaletteFit fitOf(int entry) const;
    void addFolderTab(const QString& folder, const QString& caption);
    bool dropAllowed() const;
    bool Mai_ApplyPaletteTexture(int target, int32_t parts, int32_t model, int32_t shape,
                                 int32_t mesh, const QString& image);
    bool Mai_ReplacePartsTextures(int32_t parts, const QString& image);
    void dropPart(int view, const QString& folder, const PaletteEntry& entry, float x, float y);
    void dropTexture(int view, const QString& path, float x, float y);
    void dropColour(int view, const PaletteEntry& entry, const QString& path, float x, float y);
    void finishDrop();
    // The pick at a drop point unless Ctrl was held; false when nothing was hit.
    bool pickDropTarget(int view, float px, float py, int level, int32_t& element, int32_t& mesh);

    CommonHost* window_;
    AppearanceHost* host_;
    ColorRecord keptColour_{};
    std::array<PaletteFit, 32> fits_{};
    bool loaded_ = false;
    bool clicking_ = false;
};

// Reloads the strip of the kind shown (after the palette folders changed elsewhere).
void Mai_UpdateTab();
