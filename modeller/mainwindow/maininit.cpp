// The main window's initialisation: the engine started and bound to the four drawing areas, the
// settings of the Environment and Palette keys (each missing value created with its default
// first) handed to the engine, the search paths, the private temporary folder, the window
// placement and the scene named on the command line.
#include "mainwindow.h"

#include "appearance/palettestrip.h"
#include "appearance/palettetexform.h"
#include "files/filehelpers.h"

#include "common/mainstate.h"
#include "common/menustate.h"
#include "common/selectionstate.h"
#include "common/wizardlists.h"
#include "mouseinput.h"
#include "openningform.h"

#include "shapes/createsettings.h"
#include "shapes/pasteoffset.h"
#include "viewcommands.h"

#include "common/autosave.h"
#include "common/baricons.h"
#include "common/commandline.h"
#include "common/edition.h"
#include "common/messagebox.h"
#include "common/recentfiles.h"
#include "common/redraw.h"
#include "common/runrecords.h"
#include "common/statuspanels.h"
#include "common/toolbarlayouts.h"
#include "common/windowplacement.h"
#include "settings/enginetext.h"
#include "settings/qvregistclass.h"
#include "settings/regsettings.h"

#include "paths/paths.h"
#include "runtime/runtime.h"
#include "splitctrl.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QStatusBar>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

int32_t readLong(int32_t key, const char* name, int32_t defaultValue) {
    int32_t value = defaultValue;
    Qvb_GetRegLong(key, name, value, defaultValue);
    return value;
}

// A value read only when it is present; 0 when missing.
int32_t readLongIfPresent(int32_t key, const char* name, bool* present = nullptr) {
    int32_t value = 0;
    const bool found = hasRegValue(key, name);
    if (found) {
        EngineString valueName{std::string_view(name)};
        if (Qvi_RegGetValueLong(key, valueName.ref(), &value) != 0)
            value = 0;
    }
    if (present)
        *present = found;
    return value;
}

float readNumberText(int32_t key, const char* name, const char* defaultText) {
    QString text;
    getRegText(key, name, text, QString::fromLatin1(defaultText));
    return float(leadingNumber(text));
}

void writeLong(int32_t key, const char* name, int32_t value) {
    EngineString valueName{std::string_view(name)};
    Qvi_RegSetValueLong(key, valueName.ref(), value);
}

void insertSearchPath(int32_t position, const QString& folder) {
    EngineString text(QDir::toNativeSeparators(folder));
    Qvi_SetSearchPath(0, int16_t(position), text.ref());
}

// A stored placement that no window can take (a size below a fifth of the first start's, or a
// place or size beyond the 16-bit coordinates of an X display) counts as none: the window then
// opens as at the first start instead of keeping, and storing again, a useless one.
bool storedPlacementUsable(int32_t key) {
    constexpr int32_t kCoordinateLimit = 32767;
    const auto within = [](int32_t value, int32_t low, int32_t high) {
        return value >= low && value <= high;
    };
    return within(readLong(key, "MainWindowTop", 0), -kCoordinateLimit, kCoordinateLimit) &&
           within(readLong(key, "MainWindowLeft", 0), -kCoordinateLimit, kCoordinateLimit) &&
           within(readLong(key, "MainWindowWidth", 0), 160, kCoordinateLimit) &&
           within(readLong(key, "MainWindowHeight", 0), 120, kCoordinateLimit);
}

SavedView currentView() {
    SavedView view;
    Qvi_GetView(0, 0, &view.eye, &view.direction, &view.fieldOfView, &view.bank, &view.distance,
                nullptr);
    return view;
}

} // namespace

SavedView currentSceneView() {
    return currentView();
}

int16_t startModeOf(const QString& switchText, const QString& filePath, int16_t storedRunOption) {
    if (switchText.isEmpty() && filePath.isEmpty())
        return 0;
    if (switchText.compare(u"/w", Qt::CaseInsensitive) == 0)
        return filePath.isEmpty() ? 0 : 2;
    if (switchText.compare(u"/v", Qt::CaseInsensitive) == 0)
        return 1;
    return storedRunOption;
}

int32_t leadingBitmapSize(const QString& path) {
    EngineString name(path);
    int32_t width = 0, height = 0, bits = 0, size = 0;
    const int32_t result = Qvi_GetBmpSize(name.ref(), &width, &height, &bits, &size);
    if (result < 0)
        return result;
    // A thumbnail that claims more than the file holds leaves nothing behind it to load.
    if (size <= 0 || size > QFileInfo(path).size())
        return -12;
    return size;
}

// ---- Initialiser --------------------------------------------------------------------------

void MainWindow::readEnvironmentFirst(int32_t key) {
    int32_t split = readLong(key, "SplitMode", 4);
    SplitMode = split < 0 || split > 5 ? 4 : int16_t(split);
    bool hasX = false, hasY = false;
    const int32_t crossX = readLongIfPresent(key, "SplitCrossX", &hasX);
    const int32_t crossY = readLongIfPresent(key, "SplitCrossY", &hasY);
    if (hasX && hasY) {
        PendingCrossPoint[0] = short(std::clamp(crossX, 0, 100));
        PendingCrossPoint[1] = short(std::clamp(crossY, 0, 100));
    } else {
        PendingCrossPoint[0] = PendingCrossPoint[1] = 0;
    }
    for (QWidget* area : areas_)
        area->hide();
    applySplitterLayout(SplitMode);

    PartsDispMode = readLong(key, "PartsDispMode", 2);
    if (PartsDispMode < 0 || PartsDispMode > 2)
        PartsDispMode = 0;
    for (int i = 0; i < 3; ++i)
        partsDispModeSelect_[i]->setChecked(i == PartsDispMode);
    Qvi_SetPartsDispMode(PartsDispMode);
    ToolbarMode = readLong(key, "ToolbarMode", 0) != 0 ? 1 : 0;
    for (int i = 0; i < 2; ++i)
        toolbarModeSubMenu_[i]->setChecked(i == ToolbarMode);
    if (ToolbarMode != 0)
        ViewAreaTop = extendToolbar_->height();
    const QString programDir = productSettings().ProgramDir();
    ImageFolder =
        programDir + (ToolbarMode != 0 ? QStringLiteral("bitmap/ex/") : QStringLiteral("bitmap/"));
}

void MainWindow::readEnvironmentEngine(int32_t key) {
    Shading = readLong(key, "Shading", 3);
    // The guide grid is always on at start; bits outside the grid word are dropped so that the
    // engine is never handed a mode it refuses.
    const int32_t grid = readLong(key, "GridMode", GRID_SNAP | GRID_SHOW);
    Qvi_SetGridMode((grid & 15) | GRID_GUIDE);
    const int32_t baseSizeMode = readLong(key, "BaseSizeMode", 1);
    Qvi_SetBaseSizeMode(baseSizeMode);
    const float interval = readNumberText(key, "GridInterval", "1000");
    if (interval >= 0)
        Qvi_SetGridInterval(&interval);
    const float baseSize = readNumberText(key, "BaseSize", "1000");
    if (baseSize > 0 && (!currentEdition().baseSizeOnlyWhenUntied || baseSizeMode != 1))
        Qvi_SetBaseSize(&baseSize);
    const float degree = readNumberText(key, "UnitDegree", "5");
    if (degree > 0)
        Qvi_SetUnitDegree(&degree);
    const int32_t polling = readLong(key, "Polling", 1);
    const int32_t walkMode = readLong(key, "WalkThroughMode", 1);
    Qvi_SetWalkThroughMode(polling, walkMode);
    const float tall = readNumberText(key, "Tall", "1500");
    if (tall >= 0)
        Qvi_SetTall(&tall);
    const float threshold = readNumberText(key, "Threshold", "450");
    if (threshold >= 0)
        Qvi_SetThreshold(threshold);
    WalkClickMode = readLong(key, "WalkClickMode", 0);
}

bool MainWindow::Mai_ClearTempFolder() {
    if (TempFolder.isEmpty())
        return false;
    std::error_code ec;
    const fs::path folder(TempFolder.toStdString());
    if (fs::is_symlink(folder, ec) || !fs::is_directory(folder, ec))
        return false;
    bool all = true;
    for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator();
         it.increment(ec)) {
        // remove_all takes a link itself away, never what it points at.
        std::error_code removeError;
        fs::remove_all(it->path(), removeError);
        if (removeError)
            all = false;
    }
    return all && !ec;
}

bool MainWindow::makeTempFolder() {
    // A program that crashed left its folder; only those of programs no longer running go.
    qvruntime::removeFoldersOfEndedPrograms();
    if (!makeProgramTempFolder())
        return false;
    Mai_ClearTempFolder();
    return true;
}

void MainWindow::Mai_InitializeMainWindow(int16_t again) {
    const bool first = again == 0;
    SaveFormat = 10;
    if (first)
        Opn_LoadStatus(10, QStringLiteral("グラフィックライブラリを初期化しています"));
    engineStarted_ = Qvi_Initialize() == 0;
    if (first) {
        Opn_LoadStatus(20, QStringLiteral("描画ウィンドウを初期化しています"));
        bindDrawAreas();
        Opn_LoadStatus(30, QStringLiteral("描画ウィンドウを初期化しています"));
    }

    {
        RegKeyHandle environment("Environment");
        const int32_t key = environment.handle();
        if (!first) {
            Qvi_SetPartsDispMode(PartsDispMode);
        } else {
            ToolbarSyncOn = true;
            readEnvironmentFirst(key);
        }
        GraphicLibrary = Qvi_GetGraphicLibrary();
        fixPersSize_ = readLong(key, "FixPersSize", 0);
        if (fixPersSize_ == 1) {
            fixPersWidth_ = readLongIfPresent(key, "FixPersWidth");
            fixPersHeight_ = readLongIfPresent(key, "FixPersHeight");
        }
        Qvi_SetForceModulation(readLong(key, "ForceModulation", 0));
        bool present = false;
        const int32_t drawFactor = readLongIfPresent(key, "UseDrawFactor", &present);
        if (present)
            Qvi_UseDrawFactor(drawFactor);
        const int32_t trueColour = readLongIfPresent(key, "ForceRGBColor", &present);
        if (present)
            Qvi_SetForceTrueColor(trueColour);
        const int32_t unit = readLong(key, "Unit", 0);
        if (lengthFormatOf(unit, LengthFormat, LengthStep))
            Qvi_SetUnit(unit);
    }

    if (first) {
        split_->ResetCrossPoint();
        Opn_LoadStatus(35, QStringLiteral("オブジェクトを初期化しています"));
    }
    // The perspective move axes become X-Y after every initialisation.
    PerspectiveAxis = 0;
    for (int i = 0; i < 3; ++i)
        persAxisSetMenu_[i]->setChecked(i == 0);
    if (QToolButton* axis = toolbarButton(QStringLiteral("AxisXY")))
        axis->setChecked(true);

    CurrentLayerPart = 0;
    Qvi_SetCurrentParts(0);
    SelectionState.parts = SelectionState.model = SelectionState.shape = -1;
    OpenShapeDialog = -1;

    if (first)
        Opn_LoadStatus(40, QStringLiteral("視線、視線を初期化しています"));
    DeferredRedrawState = 0;
    ViewDragMode = ViewDragModes{0, 1, 8};
    CameraDialogKind = 0;
    RouteOverlay = 0;
    AxisDisplay = 1;

    if (first)
        Opn_LoadStatus(45, QStringLiteral("メニューを初期化しています"));
    ToolbarSyncOn = true;
    Qvb_ApplyUiState(UiMode::Viewing);

    if (first)
        Opn_LoadStatus(50, QStringLiteral("描画準備をしています"));
    ClipboardKind = 0;
    Qvi_ViewInitialize();
    setClippingVolumesFromAreas();

    {
        RegKeyHandle environment("Environment");
        readEnvironmentEngine(environment.handle());
    }

    Qvi_ViewWholePerspective(1, 0.0f, 1.0f);
    Qvi_ViewWholeOrthogonal(1);
    currentViewCopy_ = currentView();
    viewAtLoad_ = currentView();
    InstallFolder = productSettings().InstallDir();
    Mai_RefreshSceneLists();

    if (first) {
        Opn_LoadStatus(55, QStringLiteral("パスを初期化しています"));
        insertSearchPath(0, QDir::currentPath());
        if (!InstallFolder.isEmpty())
            insertSearchPath(1, InstallFolder);
        Qvb_SetStatusMessage(QStringLiteral("Welcome to ") +
                             QString::fromUtf8(currentEdition().welcomeName) +
                             QStringLiteral(" Version ") + QString::fromLatin1(kModellerVersion));
    }

    UndoKind = LastUndoKind = UndoEdit::None;
    ScenePath.clear();
    CurrentFileComment.clear();
    CurrentFileFlags = 0;
    SceneModified = 0;
    ArmedShapeEntry = -1;
    joystickMode = 0;
    Mdl_LoadCreateSettings();
    Mdl_InitPanelPosition();
    PasteState = 0;

    if (first) {
        Opn_LoadStatus(60, QStringLiteral("ジョイスティックを初期化しています"));
        Mai_LoadJoystickSetting();
        Opn_LoadStatus(65, QStringLiteral("ファイル検索パスを初期化しています"));
        Qvb_LoadSearchPaths();
        if (!makeTempFolder()) {
            // Later work writes scripts and parameter files here: say so instead of going on
            // silently without it.
            const std::string problem = qvruntime::programFolderProblem();
            showMessageBox(QStringLiteral("作業用の一時フォルダを作成できませんでした。\n") +
                               (problem.empty() ? TempFolder : fromEngineText(problem)),
                           QString::fromUtf8(currentEdition().productTitle),
                           QV_MB_OK | QV_MB_ICONWARNING);
        }
        Opn_LoadStatus(70, QStringLiteral("内部変数を初期化しています"));
        Opn_LoadStatus(80, QStringLiteral("ツールバーを初期化しています"));
        loadBarIcons(productSettings().ProgramDir());
        Mai_LoadToolbarImage();
        Opn_LoadStatus(100, QStringLiteral("ロードが終わりました．．．"));
    }
    updateTitle();
}

// The hidden fixed size of the perspective pane (top right), applied once the window has its
// stored size, so that the pane gets the size in pixels; a window too small for it keeps the
// stored crossing.
void MainWindow::applyFixedPerspectiveSize() {
    const int B = split_->Border();
    const int innerWidth = client_->width();
    const int innerHeight = client_->height() - ViewAreaTop - statusBar_->height();
    if (innerWidth - B - 50 > fixPersWidth_ && innerHeight - B - 50 > fixPersHeight_ &&
        split_->width() > 0 && split_->height() > 0) {
        // The crossing in pixels: the pane right of the vertical bar and above the horizontal
        // one then has the size exactly (the splitter keeps it in proportion afterwards).
        split_->SetCrossX(short(split_->width() - B - 1 - fixPersWidth_));
        split_->SetCrossY(short(fixPersHeight_ + B));
    } else if (PendingCrossPoint[0] != 0 && PendingCrossPoint[1] != 0) {
        split_->SetCrossPoint(PendingCrossPoint[0], PendingCrossPoint[1]);
    }
    Mai_LayoutViews();
}

void MainWindow::Mai_LoadWindowSettings() {
    RegKeyHandle environment("Environment");
    const int32_t key = environment.handle();
    if (!hasRegValue(key, "AutoSaveInterval")) {
        writeLong(key, "AutoSaveInterval", 10);
        writeLong(key, "AutoSaveExecTiming", 0);
        writeLong(key, "SystemAbend", 0);
    }
    AutoSaveInterval = readLong(key, "AutoSaveInterval", 10);
    AutoSaveExecTiming = readLong(key, "AutoSaveExecTiming", 0);
    // The stored mark is one for all the user's runs (another may be running, or a full disk
    // may have kept the last end from writing it): the runs' own records say which ended
    // without their shut-down, where they can be kept.
    const int32_t storedAbend = readLong(key, "SystemAbend", 0);
    ModellerRun& run = modellerRun();
    SystemAbendAtStart = !run.begin(productSettings().userDataDir()) ? storedAbend
                         : run.abandonedRuns().isEmpty()             ? 0
                                                                     : 1;
    AutoSaveMinutes = 0;
    AutoSavePending = 0;
    if (AutoSaveInterval != 0)
        mainTimer_.start(modellerMinuteMs());
    writeLong(key, "SystemAbend", 1);

    const QSize screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->size()
                                                          : QSize(800, 600);
    const bool firstStart = !hasRegValue(key, "MainWindowTop") || !storedPlacementUsable(key);
    if (firstStart) {
        writeLong(key, "MainWindowWidth", screen.width() >= 800 ? 800 : 640);
        writeLong(key, "MainWindowHeight", screen.height() >= 600 ? 600 : 480);
    }
    int width = std::clamp(readLong(key, "MainWindowWidth", 800), 1, screen.width());
    int height = std::clamp(readLong(key, "MainWindowHeight", 600), 1, screen.height());
    if (firstStart) {
        // The first start centres the window's frame on the screen's free area, at a size that
        // leaves room for the frame, and stores that place: the wizards started before the
        // first shut-down centre themselves on the stored place.
        if (const QScreen* primary = QGuiApplication::primaryScreen()) {
            const QRect area = primary->availableGeometry();
            width = std::min(width, area.width() - 16);
            height = std::min(height, area.height() - 48);
        }
        resize(width, height);
        centreOnScreen(this);
        writeLong(key, "MainWindowTop", geometry().top());
        writeLong(key, "MainWindowLeft", geometry().left());
    } else {
        // The place stored is the inside's (shut-down stores geometry()): given back as it was,
        // its frame then kept on a screen.
        setGeometry(readLong(key, "MainWindowLeft", 0), readLong(key, "MainWindowTop", 0), width,
                    height);
        keepFrameOnScreen(this);
    }
    RememberedPlacement = geometry();

    const int32_t state = readLong(key, "WindowState", 0);
    if (state == 2)
        setWindowState(windowState() | Qt::WindowMaximized);
    WalkThroughPanelSetting = readLong(key, "WalkThroughPanel", 1);
    VRMLTextureFormat = readLong(key, "VRMLTextureFormat", 0);
    // The switches come from the registered counts; the lists are read at their first use.
    Qvb_LoadPluginList();
    WizardListLoaded = false;
    PluginListLoaded = false;
}

void MainWindow::Form_Load() {
    const Edition& edition = currentEdition();
    hide();
    Mai_InitializeMainWindow(0);

    RegKeyHandle environment("Environment");
    const int32_t key = environment.handle();
    RunOption = int16_t(readLong(key, "RunOption", 0));
    setItemChecked("RunModeTypeMenu", RunOption, true);
    const bool walkOnly = StartSwitch.compare(u"/v", Qt::CaseInsensitive) == 0 ||
                          (RunOption == 1 && !(StartSwitch.isEmpty() && StartFilePath.isEmpty()));
    if (walkOnly) {
        // No palette, and the settings of an editing start go with it for this run.
        PalettePosition = 0;
        for (const char* name : {"PalettePosMenu", "GravityMenu", "InitModeMenu"})
            item(QString::fromLatin1(name))->setVisible(false);
    } else {
        const int32_t position = readLong(key, "PalettePosition", 1);
        PalettePosition = position < 0 || position > 3 ? 0 : int16_t(position);
    }
    {
        RegKeyHandle paletteKey("Palette");
        const int32_t p = paletteKey.handle();
        palette_.type = readLong(p, "DefaultPaletteType", 1);
        for (int i = 0; i < 3; ++i) {
            const QByteArray name = "DefaultPalettePos" + QByteArray::number(i + 1);
            palette_.position[i] = readLong(p, name.constData(), 1);
        }
        palette_.colourTarget = readLong(p, "DefaultPaletteColCfg0", 2);
        palette_.textureTarget = readLong(p, "DefaultPaletteTexCfg0", 2);
        palette_.textureAxis = readLong(p, "DefaultPaletteTexCfg1", 0);
        palette_.textureMethod = readLong(p, "DefaultPaletteTexCfg2", 3);
        palette_.partsFileKind = readLong(p, "DefaultPaletteMdlCfg0", 0);
        palette_.dxfFace = readLong(p, "DefaultDXFFace", 1);
        palette_.dxfPoly = readLong(p, "DefaultDXFPoly", 1);
        palette_.dxfMesh = readLong(p, "DefaultDXFMesh", 1);
        palette_.dxfUnit = readLong(p, "DefaultDXFUnit", 1);
    }
    PaletteRegGet();
    paletteStrip_ =
        new PaletteStrip(this, this, tabStrip1_, tabStrip2_, picture1_, vScroll1_, picSel_);

    show();
    keepFrameOnScreen(this);
    Mai_LoadWindowSettings();
    Mai_ChangeToolbarType();
    Qvb_RestoreToolbars();
    // The buttons of the start's drag modes and display switches show pressed.
    for (const char* key :
         {"AllView", "Scroll", "Rotate", "ShadingMode", "TextureMode", "AlignToGrid"})
        if (QToolButton* button = toolbarButton(QString::fromLatin1(key)))
            button->setChecked(true);
    if (fixPersSize_ != 0)
        applyFixedPerspectiveSize();
    PendingCrossPoint[0] = PendingCrossPoint[1] = 0;
    if (OpenningForm* splash = OpenningForm::current())
        splash->close();

    // A save or autosave killed midway left its temporary beside the autosaves.
    if (const QString autosaves = productSettings().userDataDir(); !autosaves.isEmpty())
        qvpath::removeStaleTemporaries(QFile::encodeName(autosaves).toStdString());
    if (SystemAbendAtStart == 1)
        showMessageBox(QStringLiteral("前回、システムの異常終了が検出されました。\n"
                                      "自動保存されたファイルである程度、回復が可能です。"),
                       QStringLiteral("データの復旧"), QV_MB_OK | QV_MB_ICONINFORMATION);
    Qvb_FillRecentFiles();

    StartMode = startModeOf(StartSwitch, StartFilePath, RunOption);
    // A start file refused or unreadable has had its message; the window still becomes
    // usable, its palette included, with an empty scene.
    bool startFileTaken = false;
    if (!StartFilePath.isEmpty()) {
        loadStartFile(StartFilePath);
        startFileTaken = !ScenePath.isEmpty();
    }

    if (ScreenBitsPerPixel != 0 && ScreenBitsPerPixel < 16) {
        showMessageBox(
            QStringLiteral("表示色が２５６色以下なので、グリッド表示をＯＦＦに設定します"),
            QString::fromUtf8(edition.productTitle), QV_MB_OK | QV_MB_ICONINFORMATION);
        Qvi_SetGridMode(GRID_SNAP | GRID_AUTO_INTERVAL);
        setItemChecked("GridModeMenu", -1, false);
    }
    Qvb_ApplyUiState(InteractionMode);
    quitMenu_->setText(QString::fromUtf8(edition.productName) + QStringLiteral("の終了(&X)"));
    LastWindowPosition = pos();
    // The walk bars wait at the top, behind the toolbar band; the layout keeps them out of
    // sight while not walking.
    walkThroughBar_->setGeometry(0, 0, client_->width(), walkThroughBar_->height());
    playWalkBar_->setGeometry(0, 0, client_->width(), playWalkBar_->height());
    for (QWidget* bar : {walkThroughBar_, playWalkBar_}) {
        bar->show();
        bar->lower();
    }

    if (StartMode == 1 || StartMode == 2) {
        if (startFileTaken)
            WalkThrough_Click();
        else
            Qvb_ShowEditingUi(false);
    }
    PaletteReady = true;
    if (palette_.type >= 1 && palette_.type <= 3)
        tabStrip1_->setCurrentIndex(palette_.type - 1);
    paletteStrip_->startUp();

    // With a start file named, taken or not, the start is complete.
    if (StartFilePath.isEmpty()) {
        if (!StartSwitch.isEmpty()) {
            setEnabled(false);
            OpenMenu_Click();
            setEnabled(true);
        } else if (WizardMenuShow == 1) {
            setEnabled(false);
            InitMenu_Click();
            setEnabled(true);
        }
    }
}

void MainWindow::loadStartFile(const QString& path, bool thumbnail) {
    const QString title = QStringLiteral("起動ファイル");
    const int32_t bitmapSize = !thumbnail              ? 0
                               : isSceneFileName(path) ? leadingBitmapSize(path)
                                                       : -1;
    if (thumbnail && bitmapSize <= 0) {
        showMessageBox(QStringLiteral("不正なファイル名が渡されました ") + path, title,
                       QV_MB_OK | QV_MB_ICONINFORMATION);
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QString folder = QFileInfo(path).absolutePath();
    insertSearchPath(0, folder);
    insertSearchPath(0, TempFolder);
    EngineString name(path);
    EngineString comment;
    int32_t flags = 0;
    const LoadedViewCheck views;
    const int32_t result = Qvi_LoadFile(-1, name.ref(), comment.ref(), bitmapSize, &flags);
    Qvi_DeleteSearchPath(0, 0);
    Qvi_DeleteSearchPath(0, 0);
    QApplication::restoreOverrideCursor();
    if (result < 0) {
        Qvb_RedrawViews();
        Qvb_SetStatusMessage(QStringLiteral("読み込みに失敗しました"));
        return;
    }
    if (result > 0) {
        showMessageBox(QStringLiteral("不正なファイル名が渡されました ") + path, title,
                       QV_MB_OK | QV_MB_ICONINFORMATION);
        return;
    }
    views.keepUsableViews();
    ScenePath = QFileInfo(path).absoluteFilePath();
    CurrentFileComment = comment.text();
    CurrentFileFlags = flags;
    Qvi_TurnLights(1);
    Mai_LayoutViews();
    refreshSceneShown();
    updateTitle();
}
