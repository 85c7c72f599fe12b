// The modeller's main window: the toolbar band, the splitter with the four drawing areas laid
// over its panes, the palette strip and the status bar, placed by the window itself as the
// window changes size; the initialiser that starts the engine and applies the settings; the
// layout commands; and the receiving side of the hand-over from later starts.
#pragma once

#include "appearance/appearancehost.h"
#include "common/commonhost.h"
#include "common/numberformat.h"
#include "common/palettedefaults.h"
#include "common/redraw.h"
#include "common/savedview.h"
#include "common/uimode.h"
#include "common/undokind.h"
#include "files/fileshost.h"
#include "parts/partshost.h"
#include "shapes/shapeshost.h"
#include "walk/walkhost.h"

#include "vendra.h"

#include <QHash>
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
class PaletteStrip;
struct PluginChoice;
class HandOverServer;
class MainStatusBar;
class QAction;
class QComboBox;
class QKeyEvent;
class QLabel;
class QMenu;
class QScrollBar;
class QSessionManager;
class Ribbon;
struct SaveChoices;
struct SavedThumbnail;
class Viw_WalkForm;
class Viw_RecForm;
class QTabBar;
class QToolBar;
class QToolButton;

namespace qvglqt {
class SurfaceWindow;
}

// The steps of a command handler, in this order, each left out when not given: forget an armed
// drag creation, show the help sentence, end the selection, do the work, mark the scene
// modified, record the undo kind, apply the mode (-1: the current one again), redraw.
struct CommandFrame {
    bool disarm = false;
    const char* helpKey = nullptr;
    bool endsSelection = false;
    std::function<void()> work = {};
    bool modifiesScene = false;
    int16_t undoKind = UndoEdit::None;
    int16_t mode = -1;
    bool redraw = true;
};

class MainWindow : public QMainWindow,
                   public ViewAreaHost,
                   public CommonHost,
                   public ShapesHost,
                   public PartsHost,
                   public WalkHost,
                   public FilesHost,
                   public AppearanceHost {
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

    // Builds the window title from the edition, ScenePath, SceneModified and the start mode.
    void updateTitle() override;

    bool engineStarted() const { return engineStarted_; }
    int pendingHandOvers() const { return int(pendingHandOvers_.size()); }

    // ---- Initialisation ---------------------------------------------------------------
    // again 0 at the first start, 1 before a new or loaded scene replaces the current one.
    void Mai_InitializeMainWindow(int16_t again);
    void Mai_LoadWindowSettings();
    // Empties the temporary folder without following links; false when something stayed.
    bool Mai_ClearTempFolder();

    // ---- Layout -----------------------------------------------------------------------
    void Mai_LayoutViews() override;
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
    void addToolWindow(QWidget* window, std::function<bool()> open) override;
    // Check marks of the layout entries and ribbons for SplitMode.
    void updateLayoutMenus() override;
    // The window's own placement of its bars, splitter, palette and areas for its inner size.
    void Form_Resize();
    // Gives the perspective area exactly width x height pixels: the crossing of the four views
    // moved, or, when they cannot hold it, the perspective view alone and the window resized
    // around it (kept on the screen). Other layouts are left as they are.
    void setPersViewSize(int16_t width, int16_t height);

    // ---- Drawing areas (ViewAreaHost) ----------------------------------------------------
    bool isWindowMinimized() const override;
    QPoint windowPosition() const override;
    bool isAreaVisible(int view) const override;
    QSize areaSize(int view) const override;
    void reshowArea(int view) override;
    int32_t drawEngineFrame(int view) override;
    bool hasCanvas(int view) const override;
    QImage& canvas(int view) override;
    void presentCanvas(int view) override;
    bool isAreaExposed(int view) const override;
    QAction* createMenuEntry(int index) override;

    QWidget* drawArea(int view) const override { return areas_[view]; }
    qvglqt::SurfaceWindow* surface(int view) const { return surfaces_[view]; }
    // The engine handle bound to the view, or a negative code when the area has no context.
    int32_t surfaceHandle(int view) const { return handles_[view]; }
    CSplitCtrl* splitter() const override { return split_; }
    int16_t splitMode() const override { return SplitMode; }
    QTimer& redrawTimer() { return redrawTimer_; }
    QTimer& mainTimer() { return mainTimer_; }
    QAction* splitMenu(int index) const { return splitMenu_[index]; }
    QAction* splitAMenu() const { return splitAMenu_; }
    QToolButton* splitRibbon(int which) const { return ribbons_[which]; }
    const PaletteDefaults& paletteDefaults() const { return palette_; }
    // The palette values as the strip changes them, written back at shut-down.
    PaletteDefaults& paletteDefaults() { return palette_; }
    // The palette strip (appearance/palettestrip.h), made by the load handler.
    PaletteStrip* paletteStrip() const override { return paletteStrip_; }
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
    void OpenMenu_Click();
    void InitMenu_Click();
    int openCommandRuns = 0;
    int newCommandRuns = 0;
    int walkThroughStarts = 0;
    bool editingUiShown = true;
    void setEditingUiShown(bool shown) override { editingUiShown = shown; }

    // ---- Walk-through (walk/) ----------------------------------------------------------------
    void PollingCheck_Click();
    // Checks the walk-method and collision items from the engine's walk settings.
    void Mai_WalkModeToMenu();
    void SpeedSelectMenu_Click(int index);
    void FovySelectMenu_Click(int index);
    void WalkHomeMenu_Click();
    void MainTimer_Timer();
    void Mai_PrepareWalkStart();
    void Mai_KeyWalkStep();
    // A warp towards the window point of the perspective view.
    void Mai_StartWarp(float x, float y);
    // Works the part under the press point of the perspective view: starts or stops its action
    // or opens its linked files (walkclicks.cpp).
    void Mai_ClickActionPart();
    // flag -1 when a click at the window point of the perspective view would work a part.
    void Mai_IsActionPartAt(float x, float y, int16_t& flag);
    // The click and the double click of the perspective view in modes 15 to 17, and the pointer
    // of a move without a button there.
    void Mai_WalkClick();
    void Mai_WalkDoubleClick();
    void Mai_ShowWalkPointer(float x, float y);
    bool warpButtonDown() const;
    // The joystick (walk/joystick.h): its calibration and switches from the settings, and
    // one step of the main timer; moved -1 when the step moved the camera.
    void Mai_LoadJoystickSetting();
    void Mai_DealWithJoystick(int16_t& moved);
    QWidget* walkThroughBar() const { return walkThroughBar_; }
    // The walk bar's buttons show the pictures of the toolbar mode's list.
    void setWalkBarPictures();

    // ---- Walk recording, playback and the viewpoint dialogs (recordhandlers.cpp) ------------
    void RegisterWalkThrough_Click();
    void StopRegister_Click();
    void PlayWalkThrough_Click();
    void ExitPlay_Click();
    void PlayWalkPanel_Click();
    void CreateLead_Click();
    void LeadPointEdit_Click();
    void RemoveLead_Click();
    // Loads the playback panel, which fills both walk lists.
    Viw_RecForm* loadRecForm();
    QWidget* playWalkBar() const { return playWalkBar_; }

    // ---- Menus and commands --------------------------------------------------------------
    // A menu item (or a menu's own entry) by its name, and its index within a control array.
    QAction* item(const QString& name, int index = -1) const override;
    QMenu* menu(const QString& name) const;
    bool itemEnabled(const char* name, int index = -1) const;
    void setItemEnabled(const char* name, int index, bool on) override;
    void setItemChecked(const char* name, int index, bool on) override;
    void Mai_RunCommand(const CommandFrame& frame);
    // Gives a menu item (by name) the handler its Click runs, replacing any it had.
    void setCommandHandler(const QString& name, std::function<void(int)> handler) {
        handlers_.insert(name, std::move(handler));
    }

    // ---- Mode application (the menu state module) ------------------------------------------
    void applyUiState(int16_t mode) override;
    void enableFileCommands(bool on) override;
    void updateViewOutputMenus() override;
    void mirrorStandardToolbar() override;
    void mirrorRibbons() override;
    void mapToolbarImages() override;
    void updateLayerSpinImages() override;

    // ---- Bars ------------------------------------------------------------------------------
    QToolButton* toolbarButton(const QString& key) const;
    const std::vector<QToolButton*>& toolbarButtons() const override { return toolbarButtons_; }
    Ribbon* ribbon(const QString& name, int index = -1) const;
    // ButtonClick of the standard toolbar: the command of the button's key.
    void toolbarButtonClick(const QString& key);
    void ribbonClick(const QString& name, int index, bool down);
    void Mai_LoadToolbarImage();
    void ToolbarModeSubMenu_Click(int index);
    QLabel* viewSpinButton(int index) const { return viewSpinBtn_[index]; }
    QLabel* layerSpinButton(int index) const { return layerSpinBtn_[index]; }
    QToolButton* playButton() const { return playCmd_; }
    MainStatusBar* statusPanels() const { return statusBar_; }
    QTabBar* kindTabs() const { return tabStrip1_; }

    // ---- Popup menu and keys -----------------------------------------------------------------
    // Builds the popup for the current mode and a view; false for a mode without one.
    bool buildPopupMenu(int view);
    void Mai_PopupMenu(int view);
    QMenu* popupMenu() const { return demandMenu_; }
    QAction* popupEntry(int entry);
    void DemandMenuEntry_Click(int index);
    // Virtual-key codes and the shift state (1 Shift, 2 Ctrl, 4 Alt).
    void Form_KeyDown(int key, int shift);
    void Form_KeyUp(int key, int shift);
    int16_t keyWalkCode = -1;
    bool keyWalkFlag = false;

    // Commands of other areas in their least form.
    void Mai_ToggleModelCreate(int index);
    void Mai_TabEdit(int entry);

    // ---- Scene files (files/) ----------------------------------------------------------------
    void ReadQzMenu_Click();
    void ReadDxfMenu_Click();
    void OpenScriptMenu_Click();
    void Viw_OtherForm(const QString& caption);
    void ViewSpinBtn_Step(int index);
    int lastTabEdit = 0;
    int viewSpinSteps = 0;
    QStringList otherFormCaptions;

    // ---- Shape creation, wizards and plug-ins, dialog commands ------------------------------
    void ModelCreate_Click(int index);
    void Mai_SetCreateDragMode(int index);
    void ModelCreateTB_Click(int index, bool down);
    void Mai_PluginModelCreate();
    void WizardTB_Click(bool down);
    void Mai_CheckHouseParameter();
    // The cursor file of the last arming (the pointer is the arrow when it is missing).
    QString armedCursorPath;
    int16_t modeBeforeMeasure = UiMode::Viewing;

    // ---- Shut-down and file commands ----------------------------------------------------
    // The end command: false when the user cancelled or the save failed; otherwise the run has
    // ended (settings written, the window closed and the event loop told to quit).
    bool QuitMenu_Click();
    bool shutDownDone() const { return shutDown_; }
    // An end request from outside the window (SIGTERM): asked like the close box, refused while
    // a modal window is open or the File menu is locked.
    void terminationRequested();
    QString playedClosingSound; // the closing sound the shut-down played, empty when none
    // Removes the program's own folder, TempFolder with everything in it; a link goes, never what
    // it points at.
    static void removeTempFolder();
    // Save (index 0) or Save As (1); -1 when cancelled or failed, 0 when saved.
    int16_t Mai_WriteQzFile(int16_t index) override;
    void HelpKeywordMenu_Click();
    void VersionInfoMenu_Click();
    // The toolbar layouts of the standard toolbar (key numbers 100 to 208, -1 a separator).
    std::vector<int32_t> toolbarLayout() const override;
    void applyToolbarLayout(const std::vector<int32_t>& layout) override;
    QWidget* hostWidget() override { return this; }

    // ---- parts ----
    QComboBox* partsLayerCombo() const override { return partsLayerCombo_; }
    QComboBox* playBarWalkCombo() const override { return playWalkCombo_; }
    // The Click of a menu item: what the menu, the bars, the popup and the keys all run.
    void menuClick(const QString& name, int index = -1) override;
    void Mai_CancelModelCreate(bool apply) override;
    void Mai_AllocateObject(int32_t parts, int32_t model, int32_t shape,
                            int16_t shapeType) override;
    // Re-edits the selected part with the wizard that made it (question, wizard lookup, run,
    // replacement by the script it left); beforeRun runs just before the wizard starts. The
    // new part; -1 when the script did not load and the old part came back; -2 when nothing
    // was replaced (refused, not registered, no script).
    int32_t Mai_ReeditWizardPart(const std::function<void()>& beforeRun) override;

    // ---- walk ----
    bool itemChecked(const char* name, int index = -1) const override;
    Viw_WalkForm* walkForm() const override;
    // The playback panel, null while it is not loaded.
    Viw_RecForm* recForm() const override;
    void unloadRecForm() override;
    QComboBox* viewNameCombo() const override { return viewNameCombo_; }
    // The walk bar's view-name list, ViewNameCombo(0).
    QComboBox* walkBarViewNameCombo() const override { return walkBarViewNameCombo_; }
    QToolButton* playBarButton(const char* name) const override;
    // The play bar at the top in place of the toolbar, the drawing areas below it.
    void showPlayBar() override;
    QToolButton* recordButton() const override { return recCmd_; }
    void WalkThrough_Click() override;
    void ExitWalkThrough_Click() override;
    void MethodCheck_Click(int index) override;
    // show: the panel in place of the bar; false: the bar again.
    void WalkThroughPanel_Click(bool show) override;
    void fixedViewChange(int index) override;
    void chooseViewName(const QComboBox* combo, int entry) override;
    void viewPointToMenu() override;
    void syncDisplayMenus() override;
    // ---- files ----
    void initializeMainWindow(int16_t again) override { Mai_InitializeMainWindow(again); }
    bool clearTempFolder() override { return Mai_ClearTempFolder(); }
    // What the window shows of the scene (lists, menus, panels, the camera record, the colour
    // list and the palette's scene colours) brought into line with the scene the engine holds.
    void refreshSceneShown() override;
    void setMenuHandler(const QString& name, std::function<void(int)> handler) override {
        setCommandHandler(name, std::move(handler));
    }
    void setSplitMode(int16_t mode) override { SplitMode = mode; }
    void splitMenuClick(int index) override { SplitMenu_Click(index); }
    void layOutWindow() override { Form_Resize(); }
    void setPerspectiveAreaSize(int16_t width, int16_t height) override {
        setPersViewSize(width, height);
    }
    int16_t palettePosition() const override { return PalettePosition; }
    void setPalettePosition(int16_t position) override { PalettePosition = position; }
    PaletteDefaults& paletteStartValues() override { return palette_; }
    bool paletteReady() const override { return PaletteReady; }
    QObject* viewSurface(int view) const override;
    void showPopupMenu(int view) override { Mai_PopupMenu(view); }
    void pickDropSelection(int view, float x, float y, int level, int32_t& found,
                           int32_t& belowPart, int32_t& mesh) override;
    void exitPlay() override { ExitPlay_Click(); }
    void checkHouseParameter() override { Mai_CheckHouseParameter(); }
    void reloadSceneColours() override;
    void readBrowserDrags() override;
    // ---- shapes and parts ----
    void Qvb_TreeUnmarkSelection() override;
    void Qvb_TreeShapeEdited() override;
    void Lev_FrameDialog(bool opening) override;
    void Col_LoadColorList() override;
    QString Col_ListNameOf(int32_t index) const override;
    int16_t paletteKind() const override;
    int paletteObjectLevel() const override;
    int32_t Mai_CreatePaletteTexture(const QString& image) override;
    int32_t Pal_UseDefalut() const override;
    // The dialogs of the areas above parts/ that parts/ opens (partshostdialogs.cpp).
    bool editSceneColour(int32_t colourIndex) override;
    int16_t editTexture() override;
    int16_t editTextureOfColour(int16_t colour) override;
    void editLight(int32_t parts, int32_t light) override;
    void editViewpoint(int32_t viewIndex) override;
    void editVrmlAnchor() override;
    void editVrmlInline() override;
    void editLinkedFiles() override;
    void editPropagationRoute() override;
    void editPartAction(int32_t parts) override;
    void editSensors() override;
    void editWalk(int32_t walk) override;
    int16_t chooseTotalsTemplate(QString& path) override;
    int16_t chooseTotalsOutput(QString& path) override;

signals:
    // Every menu item's Click, by name and index, before its handler runs.
    void commandRun(const QString& name, int index);

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void shutDown();
    // Closes the tool windows still open, the last opened first.
    void closeToolWindows();
    void commitData(QSessionManager& manager);
    // Routes SIGTERM to terminationRequested of the current main window.
    static void watchTermination();
    void installFileCommandHandlers();
    bool shutDown_ = false;
    // The actions of the buttons the current layout leaves out, by their layout entry.
    QHash<int32_t, QAction*> hiddenButtonActions_;
    static QString itemKey(const QString& name, int index);
    void buildWidgets();
    void buildMenus();
    void buildToolbars();
    void installCommandHandlers();
    void setRibbonTips();
    void setTopMenusEnabled(bool on, std::initializer_list<const char*> except = {});
    void setViewSelectorEnabled(bool on);
    void setLayerSelectorEnabled(bool on);
    void pasteRule();
    // Drag creation (mode 12) also enables the hierarchy window's own move-up item.
    void moveUpRule(bool treeMoveUp = false);
    // The walk panel's exit button, and its record button pressed while recording.
    void setWalkPanelButtons(bool exitOn, bool recording);
    void checkCurrentDragItems();
    void clearDragChecks();
    void applyUndoCaption();
    int16_t popupMode() const;
    void startKeyWalk(int16_t code);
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
    // thumbnail false: an autosave file, the scene's data from byte 0.
    void loadStartFile(const QString& path, bool thumbnail = true);
    void takeHandOvers();
    void processHandOvers();
    void installFileCommands();
    void openSceneByPath(const QString& file, int16_t autosave);
    int16_t saveBehindThumbnail(int16_t index, const SavedThumbnail& thumbnail);
    bool copyUsedFiles(const SaveChoices& choices, const QString& fileFolder);
    // The model of the current layer part for a new shape, made and attached when it has none
    // (ShapeModelExisted then 0); -1 when the engine cannot make one.
    int32_t Mai_ModelForNewShape();
    // Takes back a new shape that could not be made: the model made for it and the selection.
    void Mai_AbandonNewShape(int32_t model);
    void Mai_CancelArmedCreation();
    void Mai_LoadPluginShape(const PluginChoice& choice);
    void installDialogCommands();
    void holdForProgramRun(bool hold);
    bool mainTimerHeld_ = false;
    bool redrawTimerHeld_ = false;
    void buildWalkBar();
    void installWalkHandlers();
    void walkButtonStep(bool joystickMoved);
    // The walk by a mouse drag in the perspective view: up walks forward, right turns right.
    bool perspectiveWalkDrag();
    void mouseWalkStep(bool joystickMoved);
    void walkAnimationStep();
    void fovyReturnStep();
    void minuteTick();
    bool inMainTick_ = false;
    void buildPlayBar();
    void installRecordHandlers();
    void playbackTick();
    void hideToolbarsForWalking();
    void storePlaybackFace();
    QComboBox* playWalkCombo_ = nullptr;
    QToolButton* stopCmd_ = nullptr;
    QToolButton* playWalkCmd_ = nullptr;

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
    MainStatusBar* statusBar_ = nullptr;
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
    // The engine's last frame of each view is kept by its surface: the canvas is made from it
    // only when asked for, and while nothing has asked for it since the engine's swap put it
    // on the screen, presenting has nothing to do.
    struct EngineFrame {
        std::vector<uint8_t> rgba; // the read-back, reused from frame to frame
        QSize size;
        bool canvasMade = true;
        bool onScreenAlone = false;
    };
    std::array<EngineFrame, 4> engineFrames_;
    std::array<QAction*, 5> splitMenu_{};
    QAction* splitAMenu_ = nullptr;
    QAction* resetSplitMenu_ = nullptr;
    std::array<QAction*, 12> modelCreate_{};
    std::array<QAction*, 3> partsDispModeSelect_{};
    std::array<QAction*, 2> toolbarModeSubMenu_{};
    std::array<QAction*, 3> persAxisSetMenu_{};
    QAction* quitMenu_ = nullptr;
    QHash<QString, QAction*> items_;
    QHash<QString, QMenu*> menus_;
    QHash<QString, std::function<void(int)>> handlers_;
    std::vector<QToolButton*> toolbarButtons_;
    QHash<QString, Ribbon*> ribbons2_;
    QComboBox* viewNameCombo_ = nullptr;
    QComboBox* walkBarViewNameCombo_ = nullptr;
    QComboBox* partsLayerCombo_ = nullptr;
    std::array<QLabel*, 2> viewSpinBtn_{};
    std::array<QLabel*, 2> layerSpinBtn_{};
    QToolButton* recCmd_ = nullptr;
    QToolButton* walkExitCmd_ = nullptr;
    QToolButton* playCmd_ = nullptr;
    QToolButton* rewCmd_ = nullptr;
    QToolButton* cueCmd_ = nullptr;
    QMenu* demandMenu_ = nullptr;
    std::array<QAction*, 30> demandEntries_{};
    int popupView_ = 3;
    // SplitBMenuTB(0), SplitAMenuTB(0), SplitAMenuTB(1)
    std::array<QToolButton*, 3> ribbons_{};
    struct ToolWindow {
        QPointer<QWidget> window;
        std::function<bool()> open;
    };
    std::vector<ToolWindow> toolWindows_;
    PaletteDefaults palette_;
    PaletteStrip* paletteStrip_ = nullptr;
    SavedView currentViewCopy_;
    SavedView viewAtLoad_;
    int32_t fixPersSize_ = 0, fixPersWidth_ = 0, fixPersHeight_ = 0;
};

// The title for a product name and the scene state: the name, " －［", the file ("新規" for a
// new scene; a long path shortened to its start and its last folders), "（変更）" while modified
// in the normal run option, "］", and the run option's text.
QString mainWindowTitle(const QString& productName, const QString& scenePath, int16_t sceneModified,
                        int16_t runOption);

// The start mode for a command line: 0 without one; "/w" 2 with a file, else 0; "/v" 1; no
// switch the stored run option.
int16_t startModeOf(const QString& switchText, const QString& filePath, int16_t storedRunOption);

// The closing sound of a day: "close1.wav" on an even date serial, "close2.wav" on an odd one.
QString closingSoundName(const QDate& date);

// The size of the bitmap a scene file begins with (its bfSize), or a negative code when the
// file does not begin with a readable bitmap.
int32_t leadingBitmapSize(const QString& path);

// The engine's current camera as the view commands keep it.
SavedView currentSceneView();

// The perspective area of the current main window given exactly width x height pixels
// (MainWindow::setPersViewSize); nothing without a main window.
void Qvb_SetPersViewSize(int16_t width, int16_t height);
