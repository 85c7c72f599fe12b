// The main window as the start-up leaves it: engine started, the edition's title and icon, and
// the receiving side of the hand-over.
#include "modellertest.h"

#include "common/autosave.h"
#include "common/mainstate.h"
#include "common/menustate.h"
#include "common/messagebox.h"
#include "common/redraw.h"
#include "common/statuspanels.h"
#include "common/versioninfo.h"
#include "mainwindow/handover.h"
#include "mainwindow/mainwindow.h"
#include "settings/qvregistclass.h"
#include "shapes/createsettings.h"

#include "splitctrl.h"
#include <QAction>
#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <optional>
#include <sys/wait.h>
#include <unistd.h>

using namespace modellertest;
using namespace std::chrono_literals;

namespace {

// A scene file as the modeller writes one: a small BMP thumbnail, and the engine's data behind
// it; the scene holds one part with a box.
QString writeSceneFile(const std::string& path) {
    QImage thumbnail(8, 8, QImage::Format_RGB888);
    thumbnail.fill(Qt::red);
    thumbnail.save(QString::fromStdString(path), "BMP");
    const int32_t bitmapSize = int32_t(QFileInfo(QString::fromStdString(path)).size());
    EXPECT_EQ(Qvi_Initialize(), 0);
    const int32_t model = Qvi_CreateModel();
    Qvi_CreateShape(model, 2);
    const int32_t parts = Qvi_CreateChildParts(0);
    Qvi_AddModel(parts, model);
    EngineString name(QString::fromStdString(path));
    EngineString comment(QStringLiteral("箱"));
    EXPECT_EQ(Qvi_SaveFile(0, name.ref(), comment.ref(), bitmapSize, 0), 0);
    Qvi_Initialize();
    return QFileInfo(QString::fromStdString(path)).absoluteFilePath();
}

// Only the shut-down marks a run as ended normally; a test that starts a second window after
// one that simply went marks it, so that no recovery box stands in the way.
void endRunNormally() {
    writeUserLong("Environment", "SystemAbend", 0);
}

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        app();
        productSettings().setProductCode(currentEdition().productCode);
        ScenePath.clear();
        SceneModified = 0;
        RunOption = 0;
        InteractionMode = UiMode::Viewing;
        StartSwitch.clear();
        StartFilePath.clear();
        // The programs that other tests start may end without their shut-down.
        writeUserLong("Environment", "SystemAbend", 0);
    }
    void TearDown() override { InteractionMode = UiMode::Viewing; }

    // A real scene file (one part with a box) under the name. It is written before any window
    // of the test exists, since writing one starts a fresh scene.
    QString scene(const char* name) {
        const std::string path = dir_.file(name);
        if (!QFileInfo::exists(QString::fromStdString(path)))
            writeSceneFile(path);
        return QFileInfo(QString::fromStdString(path)).absoluteFilePath();
    }

    qvtest::TempDir dir_;
};

QString product() {
    return QString::fromUtf8(currentEdition().productName);
}

// The walk-only start hides the editing interface and the settings that only it uses, and its
// title carries the mark of the start; a normal start shows them all.
void expectWalkOnlyInterface(const MainWindow& window, bool walkOnly) {
    for (const char* name :
         {"EditMenu", "ToolMenu", "InitMenu", "GravityMenu", "PalettePosMenu", "InitModeMenu"})
        EXPECT_EQ(window.item(QString::fromLatin1(name))->isVisible(), !walkOnly) << name;
    for (const char* name : {"OpenMenu", "QuitMenu", "RunModeMenu", "ToolbarModeMenu"})
        EXPECT_TRUE(window.item(QString::fromLatin1(name))->isVisible()) << name;
    const QString mark = QStringLiteral(" ＜ウォークスルー専用モード＞");
    EXPECT_EQ(window.windowTitle().endsWith(mark), walkOnly) << window.windowTitle().toStdString();
    EXPECT_EQ(window.windowTitle(),
              mainWindowTitle(product(), ScenePath, SceneModified, walkOnly ? 1 : 0));
}

} // namespace

TEST(MainWindowTitle, FollowsTheSceneAndTheRunOption) {
    const QString name = QStringLiteral("Tolvane PRO");
    const QString longPath = QStringLiteral("/home/user/projects/2024/clients/yamada/house-plan/"
                                            "final/house.qzm");
    ASSERT_GE(longPath.size(), 50);
    struct Case {
        QString path;
        int16_t modified;
        int16_t runOption;
        QString title;
    };
    const Case cases[] = {
        {QString(), 0, 0, QStringLiteral("Tolvane PRO  －［新規］")},
        {QStringLiteral("/a/house.qzm"), 1, 0,
         QStringLiteral("Tolvane PRO  －［/a/house.qzm（変更）］")},
        {QStringLiteral("/a/house.qzm"), 1, 1,
         QStringLiteral("Tolvane PRO  －［/a/house.qzm］ ＜ウォークスルー専用モード＞")},
        {QStringLiteral("/a/house.qzm"), 0, 2,
         QStringLiteral("Tolvane PRO  －［/a/house.qzm］ ＜ウォークスルー起動モード＞")},
        // 50 characters or more: the start, "..." and the last folders.
        {longPath, 0, 0, QStringLiteral("Tolvane PRO  －［/ho.../house-plan/final/house.qzm］")},
        {QStringLiteral("/") + QString(60, u'x'), 0, 0,
         QStringLiteral("Tolvane PRO  －［/xx...x］")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mainWindowTitle(name, c.path, c.modified, c.runOption), c.title)
            << c.path.toStdString();
}

TEST_F(MainWindowTest, StartsTheEngineAndCarriesTheEditionsTitleAndIcon) {
    MainWindow window;
    EXPECT_TRUE(window.engineStarted());
    EXPECT_EQ(window.objectName(), QStringLiteral("MainWindow"));
    EXPECT_EQ(window.windowTitle(), product() + QStringLiteral("  －［新規］"));
    EXPECT_FALSE(window.windowIcon().isNull());
}

// Each edition's version window names its own product, with the blank.
TEST_F(MainWindowTest, VersionWindowNamesTheEditionsProduct) {
    MainWindow window;
    VersionInfo version;
    const bool second = currentEdition().id == 2;
    EXPECT_EQ(version.label("NameLabel")->text(),
              QString::fromLatin1(second ? "Marlowen PRO" : "Tolvane PRO"));
    EXPECT_EQ(version.label("NameLabel")->font().pointSize(), second ? 14 : 18);
}

// The boxes of the file commands and of the main window spell the product one way; the welcome
// keeps the form the edition has always greeted with.
TEST_F(MainWindowTest, BoxesNameTheEditionsProductAndTheWelcomeKeepsItsForm) {
    const bool second = currentEdition().id == 2;
    const QString name = QString::fromLatin1(second ? "Marlowen PRO" : "Tolvane PRO");
    const QString later = scene("later.qzm");
    ASSERT_TRUE(markLaterFormat(later, leadingBitmapSize(later)));
    // No start panel to take the status line over.
    writeUserLong("Environment", "WizardMenuShow", 0);
    MainWindow window;
    EXPECT_EQ(window.statusPanels()->panel(QStringLiteral("Message"))->text(),
              QStringLiteral("Welcome to ") +
                  QString::fromLatin1(second ? "MarlowenPRO" : "Tolvane PRO") +
                  QStringLiteral(" Version 1.10"));
    BoxRecorder boxes({QV_IDCANCEL});
    window.Mai_OpenNamedFile(later, 0);
    InteractionMode = UiMode::Walking;
    window.Mai_ReceiveHandOver(QString());
    InteractionMode = UiMode::Viewing;
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_TRUE(boxes.boxes[0].text.startsWith(QStringLiteral("このファイルは、より新しい")));
    for (const auto& box : boxes.boxes)
        EXPECT_EQ(box.title, name) << box.text.toStdString();
}

// The empty scene's picture in the start panel: the second edition's own icon where the install
// folder holds it, else the built-in one.
TEST_F(MainWindowTest, StartPanelsNewPictureIsTheEditionsIconWhereInstalled) {
    MainWindow window;
    const QString installed = InstallFolder;
    ASSERT_FALSE(installed.isEmpty());
    const bool second = currentEdition().id == 2;
    QImage builtIn(32, 32, QImage::Format_RGB32);
    builtIn.fill(Qt::white);
    const QImage icon(installed + QStringLiteral("pictures/marlowx.png"));
    ASSERT_FALSE(icon.isNull());
    const struct {
        QString folder;
        QImage expected;
    } cases[] = {{installed, second ? icon : builtIn},
                 {QString::fromStdString(dir_.path()) + u'/', builtIn}};
    StartDialogsAnswered = false;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder.toStdString());
        InstallFolder = c.folder;
        WizardMenuShow = 1;
        QImage shown;
        DialogAnswer panel(
            [&](QWidget* form) {
                shown = form->findChild<QLabel*>(QStringLiteral("NewImg0"))->pixmap().toImage();
                form->close();
            },
            QStringLiteral("Wiz_OpenForm"));
        window.item(QStringLiteral("InitMenu"))->trigger();
        EXPECT_EQ(panel.seen, QStringLiteral("Wiz_OpenForm"));
        const QImage expected = c.expected.convertToFormat(QImage::Format_ARGB32);
        EXPECT_EQ(differingPixels(shown.convertToFormat(QImage::Format_ARGB32), expected), 0);
    }
    StartDialogsAnswered = true;
    InstallFolder = installed;
}

TEST_F(MainWindowTest, OpensAnExistingFileByItsPath) {
    const QString house = scene("house.qzm");
    // An autosave is the engine's data from byte 0, without a thumbnail.
    const QString autosave = QString::fromStdString(dir_.file("~qztmp3652636000"));
    {
        EXPECT_EQ(Qvi_Initialize(), 0);
        const int32_t model = Qvi_CreateModel();
        Qvi_CreateShape(model, 2);
        Qvi_AddModel(Qvi_CreateChildParts(0), model);
        EngineString name(autosave);
        EngineString comment(QStringLiteral("自動保存ファイル  (2000/01/01 10:00:00)"));
        EXPECT_EQ(Qvi_SaveFile(0, name.ref(), comment.ref(), 0, 3), 0);
        Qvi_Initialize();
    }
    MainWindow window;
    BoxRecorder boxes;
    SceneModified = 1;
    window.Mai_OpenNamedFile(QStringLiteral("  ") + house + QStringLiteral(" "), 0);
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_EQ(Qvi_GetChildPartsNum(0), 1); // the file's part with its box
    EXPECT_EQ(ScenePath, house);
    EXPECT_EQ(SceneModified, 0);
    EXPECT_EQ(window.windowTitle(), mainWindowTitle(product(), house, 0, 0));
    // An autosave file keeps no path for the scene.
    window.Mai_OpenNamedFile(autosave, 1);
    EXPECT_EQ(Qvi_GetChildPartsNum(0), 1); // in place of the scene before, not beside it
    EXPECT_EQ(ScenePath, QString());
}

TEST_F(MainWindowTest, MissingOrUnreadableFileGivesTheMissingFileMessage) {
    const QString house = scene("house.qzm");
    MainWindow window;
    window.Mai_OpenNamedFile(house, 0);
    BoxRecorder boxes;
    const QString missing = QString::fromStdString(dir_.file("missing.qzm"));
    for (const QString& path : {missing, QString::fromStdString(dir_.path())}) {
        window.Mai_OpenNamedFile(path, 0);
        ASSERT_FALSE(boxes.boxes.empty());
        EXPECT_EQ(boxes.boxes.back().text,
                  QStringLiteral("ファイル [") + path + QStringLiteral("] は存在しません"));
        EXPECT_EQ(boxes.boxes.back().title, QStringLiteral("確認"));
        EXPECT_EQ(boxes.boxes.back().style, QV_MB_OK | QV_MB_ICONWARNING);
    }
    EXPECT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(ScenePath, house); // the scene that was open stays
}

TEST_F(MainWindowTest, HandOverRestoresTheWindowAndOpensTheFile) {
    const QString house = scene("house.qzm");
    MainWindow window;
    window.show();
    window.setWindowState(Qt::WindowMinimized);
    BoxRecorder boxes;
    window.Mai_ReceiveHandOver(house);
    EXPECT_FALSE(window.windowState() & Qt::WindowMinimized);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(ScenePath, house);
    EXPECT_TRUE(boxes.boxes.empty());
    // An empty hand-over only brings the window to the front.
    window.Mai_ReceiveHandOver(QString());
    EXPECT_EQ(ScenePath, house);
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(MainWindowTest, HandOverWhileWalkingOpensNothing) {
    const QString house = scene("house.qzm");
    MainWindow window;
    for (int16_t mode : {UiMode::Walking, UiMode::Playback, UiMode::Recording}) {
        InteractionMode = mode;
        BoxRecorder boxes;
        window.Mai_ReceiveHandOver(house);
        ASSERT_EQ(boxes.boxes.size(), 1u) << mode;
        EXPECT_EQ(boxes.boxes[0].text,
                  QStringLiteral("ウォークスルー中はファイル操作はできません"));
        EXPECT_EQ(boxes.boxes[0].title, QString::fromUtf8(currentEdition().productTitle));
        EXPECT_EQ(boxes.boxes[0].style, QV_MB_OK);
        EXPECT_EQ(ScenePath, QString());
    }
}

// Through the socket: a request that arrives while a modal dialog is open waits for it to close.
TEST_F(MainWindowTest, HandOverWaitsWhileAModalDialogIsOpen) {
    const QString house = scene("house.qzm");
    HandOverServer server;
    ASSERT_TRUE(server.listen(handOverSocketPath(QStringLiteral("mainwindow-test"))));
    MainWindow window(&server);
    window.show();
    QDialog dialog(&window);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    ASSERT_TRUE(waitUntil([] { return QApplication::activeModalWidget() != nullptr; }));

    auto sent =
        std::async(std::launch::async, [&] { return sendHandOver(server.socketPath(), house); });
    ASSERT_TRUE(waitUntil([&] { return sent.wait_for(0ms) == std::future_status::ready; }));
    EXPECT_EQ(sent.get(), HandOverAnswer::Delivered);
    ASSERT_TRUE(waitUntil([&] { return window.pendingHandOvers() == 1; }));
    waitUntil([] { return false; }, 500);
    EXPECT_EQ(ScenePath, QString());

    dialog.close();
    EXPECT_TRUE(waitUntil([&] { return ScenePath == house; }));
    EXPECT_EQ(window.pendingHandOvers(), 0);
}

// Requests that came while the modeller was still loading are taken when the window is made.
TEST_F(MainWindowTest, RequestsOfTheLoadingTimeAreTakenByTheNewWindow) {
    HandOverServer server;
    ASSERT_TRUE(server.listen(handOverSocketPath(QStringLiteral("mainwindow-test"))));
    const QString house = scene("house.qzm");
    auto sent =
        std::async(std::launch::async, [&] { return sendHandOver(server.socketPath(), house); });
    ASSERT_TRUE(waitUntil([&] { return sent.wait_for(0ms) == std::future_status::ready; }));
    ASSERT_TRUE(server.hasRequests());
    MainWindow window(&server);
    EXPECT_TRUE(waitUntil([&] { return ScenePath == house; }));
    EXPECT_FALSE(server.hasRequests());
}

// ---- Initialisation ------------------------------------------------------------------------

namespace {

// A first start on an empty user root, with no message box in the way.
class FirstStartTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        std::remove(userRootFile().c_str());
    }
    int32_t environment(const char* name) {
        int32_t value = -12345;
        EXPECT_TRUE(readLong(1, "Environment", name, &value)) << name;
        return value;
    }
};

} // namespace

TEST_F(FirstStartTest, EmptyRegistryGetsEveryDefault) {
    BoxRecorder boxes;
    MainWindow window;
    const struct {
        const char* key;
        const char* name;
        int32_t value;
    } longs[] = {
        {"Environment", "SplitMode", 4},         {"Environment", "PartsDispMode", 2},
        {"Environment", "ToolbarMode", 0},       {"Environment", "FixPersSize", 0},
        {"Environment", "ForceModulation", 0},   {"Environment", "Unit", 0},
        {"Environment", "Shading", 3},           {"Environment", "GridMode", 3},
        {"Environment", "BaseSizeMode", 1},      {"Environment", "Polling", 1},
        {"Environment", "WalkThroughMode", 1},   {"Environment", "WalkClickMode", 0},
        {"Environment", "AutoSaveInterval", 10}, {"Environment", "AutoSaveExecTiming", 0},
        {"Environment", "SystemAbend", 1},       {"Environment", "WindowState", 0},
        {"Environment", "WalkThroughPanel", 1},  {"Environment", "VRMLTextureFormat", 0},
        {"Environment", "RunOption", 0},         {"Environment", "PalettePosition", 1},
        {"Palette", "DefaultPaletteType", 1},    {"Palette", "DefaultPalettePos1", 1},
        {"Palette", "DefaultPalettePos2", 1},    {"Palette", "DefaultPalettePos3", 1},
        {"Palette", "DefaultPaletteColCfg0", 2}, {"Palette", "DefaultPaletteTexCfg0", 2},
        {"Palette", "DefaultPaletteTexCfg1", 0}, {"Palette", "DefaultPaletteTexCfg2", 3},
        {"Palette", "DefaultPaletteMdlCfg0", 0}, {"Palette", "DefaultDXFFace", 1},
        {"Palette", "DefaultDXFPoly", 1},        {"Palette", "DefaultDXFMesh", 1},
        {"Palette", "DefaultDXFUnit", 1},
    };
    for (const auto& v : longs) {
        int32_t value = -12345;
        EXPECT_TRUE(readLong(1, v.key, v.name, &value)) << v.name;
        EXPECT_EQ(value, v.value) << v.name;
    }
    const struct {
        const char* name;
        const char* text;
    } strings[] = {{"GridInterval", "1000"},
                   {"BaseSize", "1000"},
                   {"UnitDegree", "5"},
                   {"Tall", "1500"},
                   {"Threshold", "450"}};
    for (const auto& v : strings) {
        bool present = false;
        EXPECT_EQ(readString(1, "Environment", v.name, &present), QString::fromLatin1(v.text));
        EXPECT_TRUE(present) << v.name;
    }
    // Values that are read only when present stay missing.
    for (const char* name :
         {"SplitCrossX", "SplitCrossY", "FixPersWidth", "UseDrawFactor", "ForceRGBColor"}) {
        int32_t value = 0;
        EXPECT_FALSE(readLong(1, "Environment", name, &value)) << name;
    }
    const QSize screen = QGuiApplication::primaryScreen()->size();
    // The place stored is the one the first start centred the window at: where the wizards
    // started before the first shut-down centre themselves.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(environment("MainWindowLeft"), window.geometry().left());
    EXPECT_EQ(environment("MainWindowTop"), window.geometry().top());
    EXPECT_NEAR(window.frameGeometry().center().x(), area.center().x(), 1);
    EXPECT_NEAR(window.frameGeometry().center().y(), area.center().y(), 1);
    EXPECT_EQ(environment("MainWindowWidth"), screen.width() >= 800 ? 800 : 640);
    EXPECT_EQ(environment("MainWindowHeight"), screen.height() >= 600 ? 600 : 480);
    // The first window sits in the middle of the screen's free area, its frame inside it.
    EXPECT_TRUE(area.contains(window.frameGeometry()))
        << window.frameGeometry().x() << "," << window.frameGeometry().y();
    EXPECT_LE((window.geometry().center() - area.center()).manhattanLength(), 16);
    EXPECT_EQ(window.SplitMode, 4);
    for (int v = 0; v < 4; ++v)
        EXPECT_TRUE(window.isAreaVisible(v)) << v;
    EXPECT_EQ(ToolbarMode, 0);
    EXPECT_EQ(window.PalettePosition, 1);
    EXPECT_TRUE(window.splitMenu(4)->isChecked());
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_TRUE(window.mainTimer().isActive());
    EXPECT_EQ(window.mainTimer().interval(), 60000);
    // The engine got the settings: the guide grid added, the unit's formats.
    EXPECT_EQ(Qvi_GetGridMode(), 3 | GRID_GUIDE);
    EXPECT_EQ(LengthFormat, QStringLiteral("####0.0"));
    EXPECT_FLOAT_EQ(LengthStep, 0.1f);
    float tall = 0;
    Qvi_GetTall(&tall);
    EXPECT_FLOAT_EQ(tall, 1500);
    EXPECT_EQ(window.windowTitle(), product() + QStringLiteral("  －［新規］"));
}

TEST_F(FirstStartTest, StoredValuesOutsideTheirRangesReadAsTheDefaults) {
    struct Case {
        int32_t splitMode;
        int16_t expected;
    };
    for (const Case& c : {Case{7, 4}, Case{-1, 4}, Case{5, 5}, Case{2, 2}}) {
        writeUserLong("Environment", "SplitMode", c.splitMode);
        endRunNormally(); // the window before went without the shut-down
        MainWindow window;
        EXPECT_EQ(window.SplitMode, c.expected) << c.splitMode;
        for (int v = 0; v < 4; ++v) {
            const bool shown = c.expected == 4 || (c.expected == 5 && v >= 2) || v == c.expected;
            EXPECT_EQ(window.isAreaVisible(v), shown) << c.splitMode << " view " << v;
        }
    }
    // A grid mode of 0 gives the engine the guide grid only; bits beyond the word are dropped.
    for (const auto& [stored, engine] : {std::pair{0, 8}, std::pair{7, 15}, std::pair{18, 10}}) {
        writeUserLong("Environment", "GridMode", stored);
        endRunNormally(); // the window before went without the shut-down
        MainWindow window;
        EXPECT_EQ(Qvi_GetGridMode(), engine) << stored;
    }
    // Wall and floor sizes of 0 or less (as a wizard once left them) are no sizes to build
    // with: the defaults of 0.1 m, 2.7 m and 0.1 m, in millimetres.
    writeUserLong("Environment", "Unit", 0);
    writeUserText(QStringLiteral("Environment"), "WallDefaultThickness", QStringLiteral("0"));
    writeUserText(QStringLiteral("Environment"), "WallDefaultHeight", QStringLiteral("-2"));
    writeUserText(QStringLiteral("Environment"), "FloorDefaultHeight", QStringLiteral("0"));
    endRunNormally();
    MainWindow window;
    EXPECT_FLOAT_EQ(CreateSettings.wallDefaultThickness, 100);
    EXPECT_FLOAT_EQ(CreateSettings.wallDefaultHeight, 2700);
    EXPECT_FLOAT_EQ(CreateSettings.floorDefaultHeight, 100);
}

TEST_F(FirstStartTest, UnitSetsTheLengthFormat) {
    const struct {
        int32_t unit;
        const char* format;
        float step;
    } cases[] = {{1, "####0.00", 0.01f},
                 {2, "####0.0000", 0.0001f},
                 {3, "####0.00", 0.01f},
                 {9, "####0.00", 0.01f}}; // another unit leaves both as they were
    for (const auto& c : cases) {
        writeUserLong("Environment", "Unit", c.unit);
        endRunNormally(); // the window before went without the shut-down
        MainWindow window;
        EXPECT_EQ(LengthFormat, QString::fromLatin1(c.format)) << c.unit;
        EXPECT_FLOAT_EQ(LengthStep, c.step) << c.unit;
        if (c.unit <= 3) {
            int32_t unit = -1;
            Qvi_GetUnit(&unit);
            EXPECT_EQ(unit, c.unit);
        }
    }
}

TEST_F(FirstStartTest, StoredWindowLargerThanTheScreenIsCut) {
    const QSize screen = QGuiApplication::primaryScreen()->size();
    writeUserLong("Environment", "MainWindowTop", 10);
    writeUserLong("Environment", "MainWindowLeft", 20);
    writeUserLong("Environment", "MainWindowWidth", screen.width() + 500);
    writeUserLong("Environment", "MainWindowHeight", 300);
    writeUserLong("Environment", "AutoSaveInterval", 0); // no autosave: no minute ticks
    MainWindow window;
    EXPECT_FALSE(window.mainTimer().isActive());
    // Cut to the screen with its frame, which is then wholly on the screen; the height and the
    // top as stored.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(window.frameGeometry().width(), screen.width());
    EXPECT_TRUE(area.contains(window.frameGeometry()));
    EXPECT_EQ(window.height(), 300);
    EXPECT_EQ(window.geometry().top(), 10);
}

// The recovery is offered for a run that ended without its shut-down and left an autosave, as
// its record shows; the stored mark alone (a run still running, or an end that could not write it
// on a full disk) offers none, nor does a run that ended before it autosaved, whose record goes.
// Either way the mark is 1 while the program runs, and after a window that goes without the
// shut-down.
TEST_F(FirstStartTest, AbnormalEndOffersRecoveryAndStaysMarked) {
    writeUserLong("Environment", "AutoSaveInterval", 10);
    const QString folder = productSettings().userDataDir();
    ASSERT_FALSE(folder.isEmpty());
    QDir().mkpath(folder);
    const QString autosave = folder + QStringLiteral("~qztmp3652636000-Ended1");
    struct Case {
        const char* what;
        bool endedRun;
        bool autosaved;
        int32_t stored;
    };
    const Case cases[] = {
        {"a run ended without its shut-down", true, true, 1},
        {"the stored mark alone", false, false, 1},
        {"an ended run whatever the mark", true, true, 0},
        {"an ended run that made no autosave", true, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeUserLong("Environment", "SystemAbend", c.stored);
        modellerRun().end();
        if (c.autosaved) {
            QFile file(autosave);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("scene");
        }
        std::optional<EndedRun> ended;
        if (c.endedRun)
            ended.emplace(c.autosaved
                              ? QList<AutoSaveGeneration>{{QStringLiteral("2000/01/01"),
                                                           QStringLiteral("10:00:00"), autosave}}
                              : QList<AutoSaveGeneration>{});
        const bool offered = c.endedRun && c.autosaved;
        BoxRecorder boxes;
        {
            MainWindow window;
            ASSERT_EQ(boxes.boxes.size(), offered ? 1u : 0u);
            if (offered) {
                EXPECT_EQ(boxes.boxes[0].title, QStringLiteral("データの復旧"));
                EXPECT_EQ(boxes.boxes[0].text,
                          QStringLiteral("前回、システムの異常終了が検出されました。\n"
                                         "自動保存されたファイルである程度、回復が可能です。"));
            }
            if (c.endedRun && !c.autosaved)
                EXPECT_FALSE(QFile::exists(ended->path()));
            EXPECT_EQ(environment("SystemAbend"), 1);
        }
        // A window that goes without the shut-down is no normal end.
        EXPECT_EQ(environment("SystemAbend"), 1);
        ended.reset();
        QFile::remove(autosave);
    }
}

TEST_F(FirstStartTest, CommandLineSwitchesWithoutAFile) {
    BoxRecorder boxes;
    StartSwitch = QStringLiteral("/v");
    // The open command's browser is cancelled.
    auto cancelBrowser = [](QWidget* form) { form->close(); };
    // These starts are about the browser: it is answered here.
    StartDialogsAnswered = false;
    {
        DialogAnswer browser(cancelBrowser);
        MainWindow window;
        EXPECT_EQ(browser.seen, QStringLiteral("FileSelectForm"));
        EXPECT_EQ(window.StartMode, 1);
        EXPECT_EQ(window.PalettePosition, 0);
        EXPECT_FALSE(window.findChild<QWidget*>(QStringLiteral("PalettePicture"))->isVisible());
        EXPECT_FALSE(window.editingUiShown);
        EXPECT_EQ(window.openCommandRuns, 1);
        expectWalkOnlyInterface(window, true);
    }
    StartSwitch = QStringLiteral("/W");
    {
        endRunNormally(); // the window before went without the shut-down
        DialogAnswer browser(cancelBrowser);
        MainWindow window;
        EXPECT_EQ(window.StartMode, 0);
        EXPECT_TRUE(window.editingUiShown);
        EXPECT_EQ(window.openCommandRuns, 1);
        EXPECT_EQ(window.PalettePosition, 1);
        expectWalkOnlyInterface(window, false);
    }
    StartDialogsAnswered = true;
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(FirstStartTest, StoredWalkOnlyOptionIsForDroppedFilesOnly) {
    BoxRecorder boxes;
    // Stored before, and chosen again in the menu while this plain start runs.
    writeUserLong("Environment", "RunOption", 1);
    MainWindow window;
    EXPECT_EQ(window.StartMode, 0);
    expectWalkOnlyInterface(window, false);
    QAction* walkOnly = window.item(QStringLiteral("RunModeTypeMenu"), 1);
    ASSERT_NE(walkOnly, nullptr);
    EXPECT_TRUE(walkOnly->isChecked());
    window.item(QStringLiteral("RunModeTypeMenu"), 0)->trigger();
    walkOnly->trigger();
    EXPECT_EQ(environment("RunOption"), 1);
    Qvb_ApplyUiState(UiMode::Viewing);
    EXPECT_TRUE(window.editingUiShown);
    expectWalkOnlyInterface(window, false);
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST(StartMode, ByTheSwitchTheFileAndTheStoredOption) {
    const struct {
        const char* switchText;
        const char* file;
        int16_t stored;
        int16_t mode;
    } cases[] = {{"", "", 2, 0},      {"/w", "/a.qzm", 0, 2}, {"/W", "", 1, 0},
                 {"/v", "", 0, 1},    {"/V", "/a.qzm", 2, 1}, {"", "/a.qzm", 2, 2},
                 {"", "/a.qzm", 1, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(
            startModeOf(QString::fromLatin1(c.switchText), QString::fromLatin1(c.file), c.stored),
            c.mode)
            << c.switchText << " " << c.file << " " << c.stored;
}

TEST(SettingTexts, NumberAtTheStart) {
    const std::pair<const char*, double> cases[] = {
        {"1000", 1000}, {" 12.5mm", 12.5}, {"-3", -3},    {"abc", 0}, {"", 0},
        {"1,5", 1},     {".5", 0.5},       {"2e3", 2000}, {"7e", 7},  {"-", 0}};
    for (const auto& [text, value] : cases)
        EXPECT_DOUBLE_EQ(leadingNumber(QString::fromLatin1(text)), value) << text;
}

TEST_F(FirstStartTest, StartFileThatIsNoSceneIsRefused) {
    BoxRecorder boxes;
    const std::string plain = dir_.file("plain.qzm");
    qvtest::writeText(plain, "this is not a bitmap at all, only text");
    StartFilePath = QString::fromStdString(plain);
    MainWindow window;
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text,
              QStringLiteral("不正なファイル名が渡されました ") + QString::fromStdString(plain));
    EXPECT_EQ(boxes.boxes[0].title, QStringLiteral("起動ファイル"));
    EXPECT_EQ(ScenePath, QString());
}

TEST_F(FirstStartTest, TemporaryFolderIsPrivateAndEmptiedWithoutFollowingLinks) {
    // Something the modeller must never delete, reached through a link in its folder.
    const std::string outside = dir_.file("keep.txt");
    qvtest::writeText(outside, "keep");
    {
        MainWindow window;
        ASSERT_FALSE(TempFolder.isEmpty());
        const QFileInfo folder(TempFolder);
        EXPECT_TRUE(folder.isDir());
        EXPECT_TRUE(TempFolder.startsWith(qEnvironmentVariable("XDG_RUNTIME_DIR")));
        EXPECT_EQ(folder.permissions() & (QFile::ReadOther | QFile::WriteOther), 0);
        const std::string temp = TempFolder.toStdString();
        qvtest::writeText(temp + "/script.qzs", "x");
        std::filesystem::create_directories(temp + "/sub");
        qvtest::writeText(temp + "/sub/inner.txt", "x");
        std::filesystem::create_symlink(outside, temp + "/link.txt");
        std::filesystem::create_directory_symlink(dir_.path(), temp + "/linkdir");
    }
    endRunNormally(); // the window before went without the shut-down
    MainWindow window;
    EXPECT_TRUE(QDir(TempFolder).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System));
    EXPECT_EQ(qvtest::readText(outside), "keep");
}

// ---- Layouts ---------------------------------------------------------------------------------

namespace {

class LayoutTest : public FirstStartTest {
protected:
    void SetUp() override {
        FirstStartTest::SetUp();
        // A stored place, not a first start (which sizes the window to fit the screen).
        writeUserLong("Environment", "MainWindowTop", 0);
        writeUserLong("Environment", "MainWindowLeft", 0);
        writeUserLong("Environment", "MainWindowWidth", 800);
        writeUserLong("Environment", "MainWindowHeight", 600);
        window_ = std::make_unique<MainWindow>();
        window_->resize(800, 600);
        QApplication::processEvents();
    }
    void TearDown() override {
        window_.reset();
        MainWindowTest::TearDown();
    }
    QRect area(int view) { return window_->drawArea(view)->geometry(); }
    QRect splitRect() { return window_->splitter()->geometry(); }

    std::unique_ptr<MainWindow> window_;
};

} // namespace

TEST_F(LayoutTest, FourViewsSitInTheSplittersPanes) {
    MainWindow& w = *window_;
    CSplitCtrl* split = w.splitter();
    EXPECT_TRUE(split->DispMode());
    EXPECT_EQ(split->DispModeEx(), 4);
    const int B = split->Border(), CX = split->CrossX(), CY = split->CrossY();
    const QRect s = splitRect();
    EXPECT_EQ(s.top(), w.ViewAreaTop);
    EXPECT_EQ(area(2), QRect(s.left(), s.top(), CX - B, CY - B)); // top view, top left
    EXPECT_EQ(area(3), QRect(s.left() + CX + B + 1, s.top(), s.width() - CX - B - 1, CY - B));
    EXPECT_EQ(area(0), QRect(s.left(), s.top() + CY + B + 1, CX - B, s.height() - CY - B - 1));
    EXPECT_EQ(area(1), QRect(s.left() + CX + B + 1, s.top() + CY + B + 1, s.width() - CX - B - 1,
                             s.height() - CY - B - 1));
    // No area covers a bar.
    for (int v = 0; v < 4; ++v)
        for (int u = v + 1; u < 4; ++u)
            EXPECT_FALSE(area(v).intersects(area(u))) << v << " " << u;
}

TEST_F(LayoutTest, EachLayoutShowsItsAreasAndChecksItsEntry) {
    MainWindow& w = *window_;
    const struct {
        int16_t mode;
        bool dispMode;
        int dispModeEx;
        std::vector<int> shown;
    } cases[] = {{0, false, 1, {0}},        {1, false, 1, {1}},   {2, false, 1, {2}},
                 {3, false, 1, {3}},        {5, true, 2, {2, 3}}, {2, false, 1, {2}},
                 {4, true, 4, {0, 1, 2, 3}}};
    for (const auto& c : cases) {
        if (c.mode == 5)
            w.SplitAMenu_Click(0);
        else
            w.SplitMenu_Click(c.mode);
        EXPECT_EQ(w.SplitMode, c.mode);
        // A new layout puts the perspective background back to its own size.
        float zoomX = 0, zoomY = 0;
        Qvi_GetZoomFactor(&zoomX, &zoomY);
        EXPECT_FLOAT_EQ(zoomX, 1.0f);
        EXPECT_FLOAT_EQ(zoomY, 1.0f);
        const float half = 0.5f;
        Qvi_SetZoomFactor(&half, &half);
        EXPECT_EQ(w.splitter()->DispMode(), c.dispMode) << c.mode;
        EXPECT_EQ(w.splitter()->DispModeEx(), c.dispModeEx) << c.mode;
        for (int v = 0; v < 4; ++v) {
            const bool shown = std::find(c.shown.begin(), c.shown.end(), v) != c.shown.end();
            EXPECT_EQ(w.isAreaVisible(v), shown) << c.mode << " view " << v;
        }
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(w.splitMenu(i)->isChecked(), i == c.mode) << c.mode << " entry " << i;
        EXPECT_EQ(w.splitAMenu()->isChecked(), c.mode == 5);
        const QRect s = splitRect();
        if (c.shown.size() == 1) {
            EXPECT_EQ(area(c.shown[0]), s) << c.mode;
        } else if (c.mode == 5) {
            const int B = w.splitter()->Border(), CX = w.splitter()->CrossX();
            EXPECT_EQ(area(2), QRect(s.left(), s.top(), CX - B, s.height()));
            EXPECT_EQ(area(3),
                      QRect(s.left() + CX + B + 1, s.top(), s.width() - CX - B - 1, s.height()));
        }
    }
}

TEST_F(LayoutTest, ChoosingTheShownLayoutChangesOnlyTheHelp) {
    MainWindow& w = *window_;
    const QRect before = area(3);
    Qvb_SetStatusMessage(QString());
    w.drawArea(0)->hide(); // would be shown again by a new layout
    w.SplitMenu_Click(4);
    EXPECT_EQ(w.statusPanels()->panel(QStringLiteral("Message"))->text(),
              QStringLiteral("三面図を表示します"));
    EXPECT_FALSE(w.isAreaVisible(0));
    EXPECT_EQ(area(3), before);
}

TEST_F(LayoutTest, RibbonOfTheShownLayoutStaysPressed) {
    MainWindow& w = *window_;
    ToolbarMode = 1;
    w.Mai_ChangeToolbarType();
    QToolButton* fourViews = w.splitRibbon(2);
    EXPECT_TRUE(fourViews->isChecked());
    fourViews->click(); // releases it; the layout stays and the ribbon is pressed again
    EXPECT_TRUE(fourViews->isChecked());
    EXPECT_EQ(w.SplitMode, 4);
    w.splitRibbon(1)->click();
    EXPECT_EQ(w.SplitMode, 5);
    EXPECT_TRUE(w.splitRibbon(1)->isChecked());
    EXPECT_FALSE(fourViews->isChecked());
    w.splitRibbon(0)->click();
    EXPECT_EQ(w.SplitMode, 3);
    // With the control events off the ribbons do nothing.
    ControlEventsOn = false;
    w.SplitAMenuTB_Click(1, true);
    ControlEventsOn = true;
    EXPECT_EQ(w.SplitMode, 3);
    ToolbarMode = 0;
    w.Mai_ChangeToolbarType();
}

TEST_F(LayoutTest, ExtendedToolbarMovesTheViewsBelowAndRightOfItsBars) {
    MainWindow& w = *window_;
    ToolbarMode = 1;
    w.Mai_ChangeToolbarType();
    auto* extend = w.findChild<QToolBar*>(QStringLiteral("ExtendToolbar"));
    auto* shapes = w.findChild<QToolBar*>(QStringLiteral("ModelingToolBar"));
    EXPECT_EQ(w.ViewAreaTop, extend->height());
    EXPECT_EQ(w.ViewAreaLeft, shapes->width());
    EXPECT_EQ(splitRect().topLeft(), QPoint(shapes->width(), extend->height()));
    EXPECT_EQ(area(2).topLeft(), splitRect().topLeft());
    ToolbarMode = 0;
    w.Mai_ChangeToolbarType();
    EXPECT_EQ(w.ViewAreaLeft, 0);
    EXPECT_EQ(splitRect().left(), 0);
}

TEST_F(LayoutTest, ResetAfterMovingTheBarsGivesFourEqualViews) {
    MainWindow& w = *window_;
    w.splitter()->SetCrossPoint(20, 70);
    w.Mai_LayoutViews();
    EXPECT_LT(area(2).width(), area(3).width() / 2);
    w.ResetSplitMenu_Click();
    for (int v = 1; v < 4; ++v) {
        EXPECT_NEAR(area(v).width(), area(0).width(), 2) << v;
        EXPECT_NEAR(area(v).height(), area(0).height(), 2) << v;
    }
}

TEST_F(LayoutTest, BarDragHidesTheAreasAndTheDropLaysThemOutAgain) {
    MainWindow& w = *window_;
    emit w.splitter()->SplitMouseDown(1);
    for (int v = 0; v < 4; ++v)
        EXPECT_FALSE(w.isAreaVisible(v));
    for (int16_t& mark : ViewRedrawMark)
        mark = 0;
    emit w.splitter()->MoveSplit(100, 100);
    for (int v = 0; v < 4; ++v) {
        EXPECT_TRUE(w.isAreaVisible(v));
        EXPECT_EQ(ViewRedrawMark[v], 1) << v;
    }
}

TEST_F(LayoutTest, PaletteBesideAWindowNarrowerThanItKeepsTheSplittersWidth) {
    MainWindow& w = *window_;
    w.PalettePosition = 2;
    w.Form_Resize();
    auto* tabs = w.findChild<QTabBar*>(QStringLiteral("TabStrip1"));
    EXPECT_EQ(splitRect().left(), tabs->width());
    const int width = splitRect().width();
    EXPECT_EQ(width, w.centralWidget()->width() - tabs->width());
    w.centralWidget()->resize(tabs->width() - 10, w.centralWidget()->height());
    EXPECT_EQ(splitRect().width(), width);
    // At the bottom the palette takes the tab strip's height below the splitter.
    w.PalettePosition = 1;
    w.centralWidget()->resize(700, 500);
    EXPECT_EQ(splitRect().height(),
              500 - w.ViewAreaTop -
                  w.findChild<QStatusBar*>(QStringLiteral("MainStatusBar"))->height() -
                  tabs->height());
}

TEST_F(LayoutTest, DeactivationEndsTheMarkedRedraw) {
    window_->show();
    window_->activateWindow();
    ASSERT_TRUE(waitUntil([&] { return window_->isActiveWindow(); }));
    MarkedRedrawOnly = 1;
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(waitUntil([&] { return !window_->isActiveWindow(); }));
    EXPECT_EQ(MarkedRedrawOnly, 0);
}

TEST_F(LayoutTest, TimerRedrawsTheGroupOnceWhenPending) {
    DeferredRedrawState = 1;
    DeferredRedrawView = 1;
    window_->redrawTimer().start(10);
    EXPECT_TRUE(waitUntil([] { return DeferredRedrawState == 0; }, 2000));
    EXPECT_FALSE(window_->redrawTimer().isActive());
}

TEST_F(FirstStartTest, ReinitialisationRestartsTheEngineAndKeepsTheLayout) {
    MainWindow window;
    window.SplitAMenu_Click(0);
    ScenePath = QStringLiteral("/a/house.qzm");
    SceneModified = 1;
    CurrentLayerPart = 3;
    UndoKind = 2;
    ViewDragMode = ViewDragModes{2, 2, 3};
    PerspectiveAxis = 2;
    ASSERT_GE(Qvi_CreateModel(), 0);
    writeUserLong("Environment", "GridMode", 1);
    window.Mai_InitializeMainWindow(1);
    EXPECT_EQ(ScenePath, QString());
    EXPECT_EQ(SceneModified, 0);
    EXPECT_EQ(CurrentLayerPart, 0);
    EXPECT_EQ(UndoKind, 0);
    EXPECT_EQ(ViewDragMode.zoom, 0);
    EXPECT_EQ(ViewDragMode.orthogonal, 1);
    EXPECT_EQ(ViewDragMode.perspective, 8);
    EXPECT_EQ(PerspectiveAxis, 0);
    EXPECT_EQ(Qvi_GetGridMode(), 1 | GRID_GUIDE);
    EXPECT_EQ(Qvi_GetShapeNum(0), -2); // the model went with the old scene
    // The layout is not read again.
    EXPECT_EQ(window.SplitMode, 5);
    EXPECT_TRUE(window.isAreaVisible(2));
    EXPECT_FALSE(window.isAreaVisible(0));
    EXPECT_EQ(window.windowTitle(), product() + QStringLiteral("  －［新規］"));
}

TEST_F(FirstStartTest, ScreenOfFewColoursSwitchesTheGridLinesOff) {
    BoxRecorder boxes;
    ScreenBitsPerPixel = 8;
    MainWindow window;
    ScreenBitsPerPixel = 24;
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text,
              QStringLiteral("表示色が２５６色以下なので、グリッド表示をＯＦＦに設定します"));
    EXPECT_EQ(Qvi_GetGridMode(), GRID_SNAP | GRID_AUTO_INTERVAL);
}

TEST_F(FirstStartTest, StartFileIsLoadedAndTheStoredRunOptionStartsWalking) {
    BoxRecorder boxes;
    const QString scene = writeSceneFile(dir_.file("house.qzm"));
    writeUserLong("Environment", "RunOption", 2);
    StartFilePath = scene;
    MainWindow window;
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_EQ(ScenePath, scene);
    EXPECT_EQ(CurrentFileComment, QStringLiteral("箱"));
    EXPECT_EQ(Qvi_GetChildPartsNum(0), 1);
    EXPECT_EQ(window.StartMode, 2);
    EXPECT_EQ(window.walkThroughStarts, 1);
    EXPECT_EQ(window.openCommandRuns, 0);
    EXPECT_EQ(window.windowTitle(), mainWindowTitle(product(), scene, 0, 2));
}

TEST_F(FirstStartTest, StartFileWithADamagedBodyIsNotTaken) {
    BoxRecorder boxes;
    const std::string path = dir_.file("broken.qzm");
    const QString scene = writeSceneFile(path);
    // Cut the engine's data short behind the thumbnail.
    std::string bytes = qvtest::readText(path);
    const std::size_t thumbnail = std::size_t(leadingBitmapSize(scene));
    ASSERT_GT(bytes.size(), thumbnail + 20);
    qvtest::writeText(path, bytes.substr(0, thumbnail + 20));
    StartFilePath = scene;
    MainWindow window;
    EXPECT_EQ(ScenePath, QString());
    EXPECT_EQ(Qvi_GetChildPartsNum(0), 0);
    EXPECT_EQ(window.findChild<MainStatusBar*>(QStringLiteral("MainStatusBar"))
                  ->panel(QStringLiteral("Message"))
                  ->text(),
              QStringLiteral("読み込みに失敗しました"));
    EXPECT_EQ(window.walkThroughStarts, 0);
}

// A start file that is refused or cannot be read leaves a window ready for work: the colour
// palette shows its 使用中 tab, and its edit and delete buttons wait for a chosen colour.
TEST_F(FirstStartTest, AStartFileNotTakenLeavesTheColourPaletteReady) {
    const std::string plain = dir_.file("plain.qzm");
    qvtest::writeText(plain, "this is not a bitmap at all, only text");
    const std::string broken = dir_.file("broken.qzm");
    const QString scene = writeSceneFile(broken);
    std::string bytes = qvtest::readText(broken);
    qvtest::writeText(broken, bytes.substr(0, std::size_t(leadingBitmapSize(scene)) + 20));
    for (const std::string& path : {plain, broken}) {
        SCOPED_TRACE(path);
        BoxRecorder boxes;
        StartFilePath = QString::fromStdString(path);
        MainWindow window;
        EXPECT_EQ(ScenePath, QString());
        auto* folders = window.findChild<QTabBar*>(QStringLiteral("TabStrip2"));
        ASSERT_NE(folders, nullptr);
        ASSERT_GE(folders->count(), 1);
        EXPECT_EQ(folders->tabText(0), QStringLiteral("使用中"));
        EXPECT_EQ(folders->currentIndex(), 0);
        std::map<int, bool> enabled;
        for (QPushButton* button : window.findChildren<QPushButton*>(QStringLiteral("CmdColMak")))
            enabled[button->property("Index").toInt()] = button->isEnabled();
        EXPECT_EQ(enabled, (std::map<int, bool>{{0, true}, {1, false}, {2, false}}));
        EXPECT_EQ(window.openCommandRuns, 0);
        StartFilePath.clear();
    }
}

TEST_F(FirstStartTest, FixedPerspectiveSizeGivesThePaneItsPixels) {
    writeUserLong("Environment", "FixPersSize", 1);
    writeUserLong("Environment", "FixPersWidth", 300);
    writeUserLong("Environment", "FixPersHeight", 200);
    {
        MainWindow window;
        EXPECT_EQ(window.drawArea(3)->size(), QSize(300, 200));
    }
    // Too large for the window: the crossing stays in the middle.
    writeUserLong("Environment", "FixPersWidth", 5000);
    endRunNormally(); // the window before went without the shut-down
    MainWindow window;
    EXPECT_NEAR(window.drawArea(3)->width(), window.drawArea(2)->width(), 2);
}

TEST_F(LayoutTest, ResizeWhileWalkingLeavesTheWalkBarsWhereTheWalkPutThem) {
    MainWindow& w = *window_;
    QWidget* walkBar = w.findChild<QWidget*>(QStringLiteral("WalkThroughBar"));
    // A layout puts the bars out of sight while not walking (the load's own, of the window cut
    // with its frame to the screen, already has).
    walkBar->move(0, 0);
    w.Form_Resize();
    EXPECT_EQ(walkBar->y(), -walkBar->height());
    InteractionMode = UiMode::Walking;
    walkBar->move(0, 0);
    w.resize(760, 560);
    QApplication::processEvents();
    EXPECT_EQ(walkBar->pos(), QPoint(0, 0));
    InteractionMode = UiMode::Viewing;
    w.resize(780, 580);
    QApplication::processEvents();
    EXPECT_EQ(walkBar->y(), -walkBar->height());
}

TEST_F(LayoutTest, WindowTooSmallForTheBarsKeepsTheAreasWhereTheyWere) {
    MainWindow& w = *window_;
    const QRect before = area(3);
    w.centralWidget()->resize(400, 30);
    EXPECT_EQ(area(3), before);
    w.centralWidget()->resize(700, 500);
    EXPECT_NE(area(3), before);
}

TEST_F(FirstStartTest, TemporaryFolderThatIsALinkIsReportedAndLeftAlone) {
    const std::string temp = qvtest::programTempFolder();
    const std::string target = dir_.file("elsewhere");
    std::filesystem::create_directories(target);
    qvtest::writeText(target + "/keep.txt", "keep");
    std::filesystem::remove_all(temp);
    std::filesystem::create_directories(std::filesystem::path(temp).parent_path());
    std::filesystem::create_directory_symlink(target, temp);
    BoxRecorder boxes;
    {
        MainWindow window;
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_TRUE(boxes.boxes[0].text.startsWith(
            QStringLiteral("作業用の一時フォルダを作成できませんでした。")));
        EXPECT_TRUE(window.isVisible()); // the start goes on
    }
    EXPECT_EQ(qvtest::readText(target + "/keep.txt"), "keep");
    std::filesystem::remove(temp);
}

TEST_F(MainWindowTest, ReadPartsEntryNamesTheEditionsFileKind) {
    MainWindow window;
    QAction* entry = nullptr;
    for (QAction* action : window.findChildren<QAction*>())
        if (action->objectName() == QStringLiteral("ReadQzMenu"))
            entry = action;
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->text(), QString::fromUtf8(currentEdition().readPartsCaption));
}

// A submenu always offers something to choose: none is left without entries.
TEST_F(MainWindowTest, NoSubmenuOfTheMenuBarIsEmpty) {
    MainWindow window;
    std::function<void(QMenu*, const QString&)> walk = [&](QMenu* menu, const QString& path) {
        int entries = 0;
        for (QAction* action : menu->actions()) {
            if (action->isSeparator())
                continue;
            ++entries;
            if (action->menu())
                walk(action->menu(), path + QStringLiteral(" > ") + action->text());
        }
        EXPECT_GT(entries, 0) << path.toStdString();
    };
    for (QAction* top : window.menuBar()->actions())
        if (top->menu())
            walk(top->menu(), top->text());
}

TEST_F(LayoutTest, ToolWindowsFollowTheMinimisedWindow) {
    MainWindow& w = *window_;
    w.show();
    QWidget hierarchy, shapeDialog, closedDialog;
    bool dialogOpen = true;
    w.addToolWindow(&hierarchy, [] { return true; });
    w.addToolWindow(&shapeDialog, [&] { return dialogOpen; });
    w.addToolWindow(&closedDialog, [] { return false; });
    hierarchy.show();
    shapeDialog.show();
    w.setWindowState(Qt::WindowMinimized);
    EXPECT_FALSE(hierarchy.isVisible());
    EXPECT_FALSE(shapeDialog.isVisible());
    w.setWindowState(Qt::WindowNoState);
    EXPECT_TRUE(hierarchy.isVisible());
    EXPECT_TRUE(shapeDialog.isVisible());
    EXPECT_FALSE(closedDialog.isVisible()); // only what is open comes back
    // A dialog closed meanwhile stays closed.
    w.setWindowState(Qt::WindowMinimized);
    dialogOpen = false;
    w.setWindowState(Qt::WindowNoState);
    EXPECT_FALSE(shapeDialog.isVisible());
    EXPECT_TRUE(hierarchy.isVisible());
}

// After a crash the start offers recovery; the autosave entry of the File menu then brings the
// scene back with no box but that offer (an autosave file has no thumbnail, and none is looked
// for as if it were a picture), and the temporaries that killed saves left beside the
// autosaves are gone, while one a running program writes stays.
TEST_F(FirstStartTest, RecoveryFromTheAutosaveShowsNoFalseBoxAndClearsKilledSaves) {
    writeUserLong("Environment", "AutoSaveInterval", 10);
    const QString folder = productSettings().userDataDir();
    ASSERT_FALSE(folder.isEmpty());
    QDir().mkpath(folder);
    const QString autosave =
        autoSaveFileName(folder, QDateTime::currentDateTime(), QStringLiteral("Ended1"));
    {
        ASSERT_EQ(Qvi_Initialize(), 0);
        const int32_t model = Qvi_CreateModel();
        Qvi_CreateShape(model, 2);
        const int32_t part = Qvi_CreateChildParts(0);
        Qvi_AddModel(part, model);
        EngineString name(autosave), comment(QStringLiteral("自動保存ファイル"));
        ASSERT_EQ(Qvi_SaveFile(0, name.ref(), comment.ref(), 0, 3), 0);
        Qvi_Initialize();
    }
    const EndedRun ended({{QStringLiteral("2026/12/27"), QStringLiteral("9:00:00"), autosave}});
    const QString base = QFileInfo(autosave).fileName();
    const QDateTime longAgo = QDateTime::currentDateTime().addDays(-2);
    const QString killed = folder + QStringLiteral("/.") + base + QStringLiteral(".~qvsave.") +
                           QString::number(endedProcess()) + QStringLiteral(".Ab12Cd");
    const QString earlier = folder + QStringLiteral("/.") + base + QStringLiteral(".~tlrsave");
    const QString earlierInner = earlier + QStringLiteral(".~Xy34Zw");
    const QString running = folder + QStringLiteral("/.") + base + QStringLiteral(".~qvsave.") +
                            QString::number(QCoreApplication::applicationPid()) +
                            QStringLiteral(".Qr56St");
    leaveFile(killed, longAgo);
    leaveFile(earlier, longAgo);
    leaveFile(earlierInner, longAgo);
    leaveFile(running, QDateTime::currentDateTime());

    BoxRecorder boxes;
    // The engine's boxes come up through the modeller's as the program's start makes them.
    installEngineMessageBoxes();
    struct EngineBoxesOff {
        ~EngineBoxesOff() { qvSetMessageBoxHook(nullptr, nullptr); }
    } engineBoxesOff;
    MainWindow window;
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].title, QStringLiteral("データの復旧"));
    EXPECT_FALSE(QFileInfo::exists(killed));
    EXPECT_FALSE(QFileInfo::exists(earlier));
    EXPECT_FALSE(QFileInfo::exists(earlierInner));
    EXPECT_TRUE(QFileInfo::exists(running));
    EXPECT_TRUE(QFileInfo::exists(autosave));
    QFile::remove(running);

    QAction* entry = window.item(QStringLiteral("AutoSaveFile"), 0);
    ASSERT_NE(entry, nullptr);
    entry->trigger();
    EXPECT_EQ(Qvi_GetChildPartsNum(0), 1);
    EXPECT_TRUE(ScenePath.isEmpty());
    for (const auto& box : boxes.boxes)
        EXPECT_EQ(box.title, QStringLiteral("データの復旧")) << box.text.toStdString();
    EXPECT_EQ(boxes.boxes.size(), 1u);
}
