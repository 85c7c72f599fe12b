// The modeller's main window: the toolbar band, the splitter with the four drawing areas laid
// over its panes, the palette strip and the status bar, placed by the window itself as the
// window changes size; the initialiser that starts the engine and applies the settings; the
// layout commands; and the receiving side of the hand-over from later starts.
#pragma once

#include "common/redraw.h"

#include "vendra.h"

#include <QImage>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class CSplitCtrl;
class HandOverServer;
class QAction;
class QScrollBar;
class QStatusBar;
class QTabBar;
class QToolBar;
class QToolButton;

namespace qvglqt {
class SurfaceWindow;
}

// A camera as the view commands keep it (the current view for undo, the view at load).
struct SavedView {
    Vector3 eye{};
    Vector3 direction{};
    float fieldOfView = 0, bank = 0, distance = 0;
};

// The values of the Palette key that the palette strip starts with.
struct PaletteDefaults {
    int32_t type = 1;
    int32_t position[3] = {1, 1, 1};
    int32_t colourTarget = 2, textureTarget = 2, textureAxis = 0, textureMethod = 3;
    int32_t partsFileKind = 0;
    int32_t dxfFace = 1, dxfPoly = 1, dxfMesh = 1, dxfUnit = 1;
};

class MainWindow : public QMainWindow, public ViewAreaHost {
    Q_OBJECT
public:
    // Builds the window and runs its load handler: the initialiser, the settings, the command
    // line's file. The server's requests (also those that came while the modeller was loading)
    // are taken as soon as the window's event loop runs.
    explicit MainWindow(HandOverServer* handOver = nullptr);
    ~MainWindow() override;

    // The main window of this run, null when none is loaded.
    static MainWindow* current();

    // Opens a scene file by its path; autosave 1 for an autosave file (no thumbnail in front,
    // and the scene keeps no path). A file that cannot be read gives the missing-file message.
    void Mai_OpenNamedFile(const QString& path, int16_t autosave);

    // A file handed over by a later start (empty: only come to the front).
    void Mai_ReceiveHandOver(const QString& path);

    // Builds the window title from the edition, ScenePath, SceneModified and RunOption.
    void updateTitle();

    bool engineStarted() const { return engineStarted_; }
    int pendingHandOvers() const { return int(pendingHandOvers_.size()); }

    // ---- Initialisation ---------------------------------------------------------------
    // again 0 at the first start, 1 before a new or loaded scene replaces the current one.
    void Mai_InitializeMainWindow(int16_t again);
    void Mai_LoadWindowSettings();
    // Empties the temporary folder without following links; false when something stayed.
    bool Mai_ClearTempFolder();

    // ---- Layout -----------------------------------------------------------------------
    void Mai_LayoutViews();
    void Mai_ChangeToolbarType();
    void SplitMenu_Click(int index);
    void SplitAMenu_Click(int index);
    void SplitBMenuTB_Click(int index, bool value);
    void SplitAMenuTB_Click(int index, bool value);
    void ResetSplitMenu_Click();
    void RedrawTimer_Timer();
    // A window that follows the main window's minimised state (the hierarchy window, the open
    // dialogs beside the main window): hidden with it while open() says it is open, and shown
    // again when the main window is restored. Windows that go away are dropped by themselves.
    void addToolWindow(QWidget* window, std::function<bool()> open);
    // Check marks of the layout entries and ribbons for SplitMode.
    void updateLayoutMenus();
    // The window's own placement of its bars, splitter, palette and areas for its inner size.
    void Form_Resize();

    // ---- Drawing areas (ViewAreaHost) ----------------------------------------------------
    bool isWindowMinimized() const override;
    QPoint windowPosition() const override;
    bool isAreaVisible(int view) const override;
    QSize areaSize(int view) const override;
    void reshowArea(int view) override;
    int32_t drawEngineFrame(int view) override;
    QImage& canvas(int view) override { return canvases_[view]; }
    void presentCanvas(int view) override;
    QAction* createMenuEntry(int index) override;

    QWidget* drawArea(int view) const { return areas_[view]; }
    qvglqt::SurfaceWindow* surface(int view) const { return surfaces_[view]; }
    // The engine handle bound to the view, or a negative code when the area has no context.
    int32_t surfaceHandle(int view) const { return handles_[view]; }
    CSplitCtrl* splitter() const { return split_; }
    QTimer& redrawTimer() { return redrawTimer_; }
    QTimer& mainTimer() { return mainTimer_; }
    QAction* splitMenu(int index) const { return splitMenu_[index]; }
    QAction* splitAMenu() const { return splitAMenu_; }
    QToolButton* splitRibbon(int which) const { return ribbons_[which]; }
    const PaletteDefaults& paletteDefaults() const { return palette_; }
    const SavedView& viewAtLoad() const { return viewAtLoad_; }

    // ---- Layout state ------------------------------------------------------------------
    int16_t SplitMode = 4;
    short PendingCrossPoint[2] = {0, 0};
    int ViewAreaTop = 0;
    int ViewAreaLeft = 0;
    int ToolbarBandHeight = 0;
    bool LayoutInProgress = false;
    int16_t PalettePosition = 1;
    int16_t StartMode = 0; // the start mode of this run
    bool PaletteReady = false;
    // The placement remembered for shut-down (pixels).
    QRect RememberedPlacement;

    // Commands of later areas that the start runs. Until those areas are built each of them
    // only counts its runs (and the editing interface is only marked hidden).
    void OpenMenu_Click() { ++openCommandRuns; }
    void InitMenu_Click() { ++newCommandRuns; }
    void WalkThrough_Click() { ++walkThroughStarts; }
    void showEditingUi(bool show) { editingUiShown = show; }
    int openCommandRuns = 0;
    int newCommandRuns = 0;
    int walkThroughStarts = 0;
    bool editingUiShown = true;

protected:
    void changeEvent(QEvent* event) override;

private:
    void buildWidgets();
    void buildMenus();
    void buildDrawAreas();
    void bindDrawAreas();
    void Form_Load();
    void placeToolbarBand();
    void applyFixedPerspectiveSize();
    void applySplitterLayout(int16_t mode);
    void layoutCommand(int index);
    void readEnvironmentFirst(int32_t key);
    void readEnvironmentEngine(int32_t key);
    bool makeTempFolder();
    void loadStartFile(const QString& path);
    void takeHandOvers();
    void processHandOvers();

    HandOverServer* handOver_;
    QStringList pendingHandOvers_;
    QTimer handOverRetry_;
    QTimer redrawTimer_;
    // Outside the walk-through the main timer ticks once a minute and counts the minutes of the
    // autosave.
    QTimer mainTimer_;
    bool receiving_ = false;
    bool engineStarted_ = false;
    bool drawing_ = false;

    QWidget* client_ = nullptr;
    CSplitCtrl* split_ = nullptr;
    QToolBar* mainToolbar_ = nullptr;
    QToolBar* extendToolbar_ = nullptr;
    QToolBar* modelingToolBar_ = nullptr;
    QWidget* walkThroughBar_ = nullptr;
    QWidget* playWalkBar_ = nullptr;
    QStatusBar* statusBar_ = nullptr;
    QWidget* palettePicture_ = nullptr;
    QTabBar* tabStrip1_ = nullptr;
    QTabBar* tabStrip2_ = nullptr;
    QWidget* picture1_ = nullptr;
    QScrollBar* vScroll1_ = nullptr;
    std::array<QWidget*, 3> picSel_{};
    std::array<QWidget*, 4> areas_{};
    std::array<qvglqt::SurfaceWindow*, 4> surfaces_{};
    std::array<int32_t, 4> handles_{-1, -1, -1, -1};
    std::array<QImage, 4> canvases_;
    std::array<QAction*, 5> splitMenu_{};
    QAction* splitAMenu_ = nullptr;
    QAction* resetSplitMenu_ = nullptr;
    std::array<QAction*, 12> modelCreate_{};
    std::array<QAction*, 3> partsDispModeSelect_{};
    std::array<QAction*, 2> toolbarModeSubMenu_{};
    std::array<QAction*, 3> persAxisSetMenu_{};
    QAction* quitMenu_ = nullptr;
    // SplitBMenuTB(0), SplitAMenuTB(0), SplitAMenuTB(1)
    std::array<QToolButton*, 3> ribbons_{};
    struct ToolWindow {
        QPointer<QWidget> window;
        std::function<bool()> open;
    };
    std::vector<ToolWindow> toolWindows_;
    PaletteDefaults palette_;
    SavedView currentViewCopy_;
    SavedView viewAtLoad_;
    int32_t fixPersSize_ = 0, fixPersWidth_ = 0, fixPersHeight_ = 0;
};

// The title for a product name and the scene state: the name, " －［", the file ("新規" for a
// new scene; a long path shortened to its start and its last folders), "（変更）" while modified
// in the normal run option, "］", and the run option's text.
QString mainWindowTitle(const QString& productName, const QString& scenePath, int16_t sceneModified,
                        int16_t runOption);

// The number at the start of a setting's text, read with a full stop as the decimal
// separator; 0 when the text does not begin with a number.
double leadingNumber(const QString& text);

// LengthFormat and LengthStep for a length unit; false (both left) for another unit.
bool lengthFormatOf(int32_t unit, QString& format, float& step);

// The start mode for a command line: 0 without one; "/w" 2 with a file, else 0; "/v" 1; no
// switch the stored run option.
int16_t startModeOf(const QString& switchText, const QString& filePath, int16_t storedRunOption);

// The size of the bitmap a scene file begins with (its bfSize), or a negative code when the
// file does not begin with a readable bitmap.
int32_t leadingBitmapSize(const QString& path);
