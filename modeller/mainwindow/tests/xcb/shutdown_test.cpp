// The main window's file bookkeeping on a real X server over the real engine: the autosave
// generations, the recent files in the File menu, the shut-down with its questions and stored
// settings, the toolbar layouts, the capture, save and print of the perspective view, the
// version window, the manuals through the desktop's opener, and the fatal-error exit of a
// child process.
#include "modellertest.h"

#include "common/autosave.h"
#include "common/fatalerror.h"
#include "common/mainstate.h"
#include "common/menustate.h"
#include "common/messagebox.h"
#include "common/redraw.h"
#include "common/runrecords.h"
#include "common/statuspanels.h"
#include "common/toolbarlayouts.h"
#include "common/versioninfo.h"
#include "common/viewcapture.h"
#include "files/etcfileform.h"
#include "files/texqueryform.h"
#include "mainwindow/application.h"
#include "mainwindow/mainwindow.h"
#include "parts/levwindowform.h"
#include "settings/qvregistclass.h"

#include "sound/tests/wavfile.h"
#include "splitctrl.h"

#include <QAction>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPdfWriter>
#include <QPointer>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>

using namespace modellertest;
namespace fs = std::filesystem;

namespace {

int32_t environment(const char* name) {
    int32_t value = -99;
    readLong(1, "Environment", name, &value);
    return value;
}

void deleteUserKey(const char* key) {
    Qvi_RegSetDefaultRoot(1);
    EngineString name{std::string_view(key)};
    Qvi_RegDeleteKey(name.ref());
}

// Acts on the first modal window of that object name as soon as it shows.
void whenModalShows(const char* objectName, std::function<void(QWidget*)> act) {
    auto* timer = new QTimer(qApp);
    const QString name = QString::fromLatin1(objectName);
    QObject::connect(timer, &QTimer::timeout, [timer, name, act] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal->objectName() == name) {
            timer->stop();
            timer->deleteLater();
            act(modal);
        }
    });
    timer->start(20);
}

void cancelFileForm() {
    whenModalShows("Etc_FileForm", [](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
}

// A recording xdg-open first on PATH: each call's argument goes into a log; the exit code is the
// one the test chose for the file's extension.
class RecordingOpener {
public:
    RecordingOpener() {
        const std::string script = dir_.file("xdg-open");
        qvtest::writeText(script, "#!/bin/sh\n"
                                  "echo \"$1\" >> \"" +
                                      dir_.file("log") +
                                      "\"\n"
                                      "case \"$1\" in *.PDF|*.pdf) exit ${QV_PDF_EXIT:-0};; esac\n"
                                      "exit 0\n");
        ::chmod(script.c_str(), 0755);
        path_ =
            std::make_unique<qvtest::ScopedEnv>("PATH", (dir_.path() + ":" + oldPath()).c_str());
    }
    QStringList calls() const {
        const QString text = QString::fromStdString(qvtest::readText(dir_.file("log")));
        return text.split(u'\n', Qt::SkipEmptyParts);
    }

private:
    static std::string oldPath() {
        const char* p = std::getenv("PATH");
        return p ? p : "/usr/bin:/bin";
    }
    qvtest::TempDir dir_;
    std::unique_ptr<qvtest::ScopedEnv> path_;
};

class ShutDownTest : public ::testing::Test {
public:
    void SetUp() override {
        app();
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        std::remove(userRootFile().c_str());
        productSettings().setProductCode(currentEdition().productCode);
        productSettings().setUserVersion(QStringLiteral("1.10"));
        StartSwitch.clear();
        StartFilePath.clear();
        InteractionMode = UiMode::Viewing;
        RunOption = 0;
        ToolbarMode = 0;
        SceneModified = 0;
        setModellerClock([] { return QDateTime(QDate(2000, 1, 1), QTime(10, 0, 0)); });
        // Each test is a run of its own.
        modellerRun().end();
    }
    void TearDown() override {
        window_.reset();
        setModellerClock({});
        InteractionMode = UiMode::Viewing;
        SceneModified = 0;
    }
    // A window as the start leaves it; a run before that ended without the shut-down is taken
    // as ended normally unless the test keeps its SystemAbend.
    void open(bool keepAbend = false) {
        if (!keepAbend)
            writeUserLong("Environment", "SystemAbend", 0);
        window_ = std::make_unique<MainWindow>();
        window_->show();
        ASSERT_TRUE(waitUntil([&] { return window_->isVisible(); }));
    }
    void smallScene() {
        const int32_t part = Qvi_CreateChildParts(0);
        const int32_t model = Qvi_CreateModel();
        ASSERT_GE(Qvi_CreateShape(model, 2), 0);
        Qvi_AddModel(part, model);
    }
    QAction* item(const char* name, int index = -1) {
        return window_->item(QString::fromLatin1(name), index);
    }
    QString dataDir() { return productSettings().userDataDir(); }

    std::unique_ptr<MainWindow> window_;
};

// ---- Autosave and recent files ---------------------------------------------------------------

unsigned modeOf(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? unsigned(st.st_mode & 07777)
                                                                 : 0u;
}

TEST_F(ShutDownTest, AutosaveGenerations) {
    open();
    smallScene();
    SceneModified = 1;
    // Not pending: nothing.
    EXPECT_FALSE(Qvb_AutoSaveScene());
    const QString tag = modellerRun().tag();
    ASSERT_FALSE(tag.isEmpty());
    const QTime times[] = {QTime(10, 0, 0), QTime(10, 10, 5), QTime(10, 20, 0), QTime(10, 30, 0)};
    QStringList names;
    for (const QTime& time : times) {
        const QDateTime when(QDate(2000, 1, 1), time);
        setModellerClock([when] { return when; });
        AutoSavePending = 1;
        ASSERT_TRUE(Qvb_AutoSaveScene());
        EXPECT_EQ(AutoSavePending, 0);
        names << autoSaveFileName(dataDir(), when, tag);
    }
    EXPECT_EQ(names[0], dataDir() + QStringLiteral("~qztmp3652636000-") + tag);
    EXPECT_EQ(SceneModified, 1);           // an autosave is no save
    EXPECT_FALSE(QFile::exists(names[0])); // the fourth took the first's place
    for (int i = 1; i < 4; ++i) {
        EXPECT_TRUE(QFile::exists(names[i])) << i;
        EXPECT_EQ(modeOf(names[i]), 0600u) << i; // the user's alone, whatever the umask
    }
    EXPECT_EQ(modeOf(dataDir()), 0700u);
    const QList<AutoSaveGeneration> generations = modellerRun().generations();
    ASSERT_EQ(generations.size(), 3);
    EXPECT_EQ(generations[0].file, names[3]);
    EXPECT_EQ(generations[2].file, names[1]);
    EXPECT_EQ(generations[0].date, QStringLiteral("2000/01/01"));
    EXPECT_EQ(generations[1].time, QStringLiteral("10:20:00"));
    EXPECT_EQ(generations[2].time, QStringLiteral("10:10:05"));
    // The run's own record keeps them, for the start after a crash.
    const QString record = dataDir() + QStringLiteral("runs/") + tag + QStringLiteral(".run");
    EXPECT_EQ(modeOf(record), 0600u);
    EXPECT_NE(qvtest::readText(record.toStdString()).find(names[3].toStdString()),
              std::string::npos);
    // While the run lives the key Files names no autosave: another run may be writing its own.
    bool present = true;
    readString(1, "Files", "AutoSaveFile0", &present);
    EXPECT_FALSE(present);

    // No thumbnail: the engine's header at byte 0, and the comment of the autosave.
    const std::vector<uint8_t> bytes = qvtest::readFile(names[3].toStdString());
    ASSERT_GT(bytes.size(), 2u);
    EXPECT_FALSE(bytes[0] == 'B' && bytes[1] == 'M');
    EngineString name(names[1]), header, comment;
    ASSERT_GE(Qvi_GetFileComment(name.ref(), 0, header.ref(), comment.ref()), 0);
    EXPECT_EQ(comment.text(), QStringLiteral("自動保存ファイル  (2000/01/01 10:10:05)"));
    EXPECT_EQ(window_->statusPanels()->panel(QStringLiteral("Message"))->text(),
              QStringLiteral("自動保存しました[2000/01/01 10:30:00]"));

    // A failed save changes nothing, clears the status and waits for the next interval: a
    // folder stands where the file would go.
    const QDateTime failing(QDate(2000, 1, 2), QTime(8, 0, 0));
    const std::string blocked = autoSaveFileName(dataDir(), failing, tag).toStdString();
    fs::create_directories(blocked + "/inside");
    setModellerClock([failing] { return failing; });
    AutoSavePending = 1;
    AutoSaveMinutes = 5;
    EXPECT_FALSE(Qvb_AutoSaveScene());
    fs::remove_all(blocked);
    EXPECT_EQ(AutoSavePending, 0);
    EXPECT_EQ(AutoSaveMinutes, 0);
    EXPECT_EQ(window_->statusPanels()->panel(QStringLiteral("Message"))->text(), QString());
    EXPECT_EQ(modellerRun().generations().size(), 3);
    EXPECT_EQ(modellerRun().generations()[0].file, names[3]);
    for (int i = 1; i < 4; ++i)
        EXPECT_TRUE(QFile::exists(names[i])) << i;

    // The normal end: the generations go to the key Files, the files stay, the record goes.
    BoxRecorder boxes({QV_IDNO});
    ASSERT_TRUE(window_->QuitMenu_Click());
    EXPECT_EQ(readString(1, "Files", "AutoSaveFile0"), names[3]);
    EXPECT_EQ(readString(1, "Files", "AutoSaveFile2"), names[1]);
    EXPECT_EQ(readString(1, "Files", "AutoSaveDate0"), QStringLiteral("2000/01/01"));
    EXPECT_EQ(readString(1, "Files", "AutoSaveTime1"), QStringLiteral("10:20:00"));
    for (int i = 1; i < 4; ++i)
        EXPECT_TRUE(QFile::exists(names[i])) << i;
    EXPECT_FALSE(QFile::exists(record));
    EXPECT_EQ(environment("SystemAbend"), 0);
    window_.reset();

    // The next run's normal end with one autosave of its own: the earlier run's files go.
    open();
    smallScene();
    SceneModified = 1;
    AutoSavePending = 1;
    ASSERT_TRUE(Qvb_AutoSaveScene());
    const QString newest = modellerRun().generations()[0].file;
    BoxRecorder again({QV_IDNO});
    ASSERT_TRUE(window_->QuitMenu_Click());
    EXPECT_EQ(readString(1, "Files", "AutoSaveFile0"), newest);
    bool second = true;
    readString(1, "Files", "AutoSaveFile1", &second);
    EXPECT_FALSE(second);
    for (int i = 1; i < 4; ++i)
        EXPECT_FALSE(QFile::exists(names[i])) << i;
    EXPECT_TRUE(QFile::exists(newest));
    QFile::remove(newest);
}

TEST_F(ShutDownTest, MainTimerMinutesByExecTiming) {
    open();
    smallScene();
    struct Case {
        int32_t timing;
        int16_t mode;
        bool savedAtOnce;
        bool counted;
    };
    const auto saves = [] { return modellerRun().generations().size(); };
    for (const Case& c :
         {Case{0, UiMode::Viewing, true, true}, Case{1, UiMode::Viewing, false, true},
          Case{0, UiMode::Walking, false, false}, Case{0, UiMode::Recording, false, false}}) {
        SCOPED_TRACE(c.timing * 100 + c.mode);
        const qsizetype before = saves();
        AutoSaveInterval = 2;
        AutoSaveExecTiming = c.timing;
        AutoSaveMinutes = 0;
        AutoSavePending = 0;
        SceneModified = 1;
        InteractionMode = c.mode;
        Qvb_CountAutoSaveMinute(); // the main timer's minute
        EXPECT_EQ(AutoSavePending, 0);
        Qvb_CountAutoSaveMinute(); // the main timer's minute
        EXPECT_EQ(saves() > before, c.savedAtOnce);
        EXPECT_EQ(AutoSavePending, c.counted && !c.savedAtOnce ? 1 : 0);
        EXPECT_EQ(AutoSaveMinutes, c.counted && !c.savedAtOnce ? 2 : c.counted ? 0 : 0);
        if (c.timing == 1) {
            // The next application of a mode runs the pending autosave.
            InteractionMode = UiMode::Viewing;
            Qvb_ApplyUiState(UiMode::Viewing);
            EXPECT_GT(saves(), before);
            EXPECT_EQ(AutoSavePending, 0);
        }
    }
    InteractionMode = UiMode::Viewing;
}

// The File menu offers the autosaves of a run that ended without its shut-down, each opening
// its own file without a path; without such a run it offers none.
TEST_F(ShutDownTest, RecentFilesAndAutosavesInTheFileMenu) {
    const QString longPath = QStringLiteral("/home/someone/scenes/部屋/house-with-garden.qzm");
    writeUserString("Files", "OpenFile0", QStringLiteral("  /a/b.qzm  "));
    writeUserString("Files", "OpenFile2", longPath);
    // The engine writes the ended run's newest autosave, a scene of one part.
    const QString autosave = dataDir() + QStringLiteral("~qztmp365263600-Ended1");
    const QString older = dataDir() + QStringLiteral("~qztmp2");
    ASSERT_EQ(Qvi_Initialize(), 0);
    smallScene();
    for (const QString& file : {autosave, older}) {
        EngineString name(file), comment(QStringLiteral("自動保存ファイル"));
        ASSERT_EQ(Qvi_SaveFile(0, name.ref(), comment.ref(), 0, 3), 0);
    }
    for (const bool ended : {false, true}) {
        SCOPED_TRACE(ended);
        std::optional<EndedRun> run;
        if (ended)
            run.emplace(QList<AutoSaveGeneration>{
                {QStringLiteral("2000/01/01"), QStringLiteral("9:05:00"), autosave},
                {QStringLiteral("2000/01/01"), QStringLiteral("8:55:00"), older}});
        BoxRecorder boxes;
        open();
        EXPECT_TRUE(item("OpenFileName", 0)->isVisible());
        EXPECT_EQ(item("OpenFileName", 0)->text(), QStringLiteral("/a/b.qzm"));
        EXPECT_FALSE(item("OpenFileName", 1)->isVisible());
        EXPECT_EQ(item("OpenFileName", 2)->text(),
                  QStringLiteral("/ho.../部屋/house-with-garden.qzm"));
        EXPECT_TRUE(item("separator15")->isVisible());
        EXPECT_EQ(item("AutoSaveFile", 0)->isVisible(), ended);
        EXPECT_EQ(item("AutoSaveFile", 1)->isVisible(), ended);
        EXPECT_FALSE(item("AutoSaveFile", 2)->isVisible());
        EXPECT_EQ(item("separator14")->isVisible(), ended);
        EXPECT_EQ(boxes.boxes.size(), ended ? 1u : 0u);
        if (ended) {
            EXPECT_EQ(item("AutoSaveFile", 0)->text(),
                      QStringLiteral("自動保存（2000/01/01 9:05:00）"));
            EXPECT_EQ(item("AutoSaveFile", 1)->text(),
                      QStringLiteral("自動保存（2000/01/01 8:55:00）"));
            window_->menuClick(QStringLiteral("AutoSaveFile"), 0);
            EXPECT_EQ(Qvi_GetChildPartsNum(0), 1);
            EXPECT_TRUE(ScenePath.isEmpty());
        }
        window_.reset();
    }
    // The scene recovered was neither saved nor let go: its autosaves stay.
    EXPECT_TRUE(QFile::exists(autosave));
    EXPECT_TRUE(QFile::exists(older));
    QFile::remove(autosave);
    QFile::remove(older);
}

// A small file system of its own mounted on a folder while the object lives (the test runs as
// root), to fill as a full disk is.
class SmallDisk {
public:
    explicit SmallDisk(const QString& folder) : folder_(QFile::encodeName(folder).toStdString()) {
        fs::create_directories(folder_);
        mounted_ = ::mount("tmpfs", folder_.c_str(), "tmpfs", 0, "size=64k,mode=0700") == 0;
    }
    ~SmallDisk() {
        if (mounted_)
            ::umount2(folder_.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    bool mounted() const { return mounted_; }
    // Nothing more fits once this returns.
    void fill() {
        FILE* file = std::fopen((folder_ + "/filler").c_str(), "ab");
        static const char block[4096] = {};
        while (file && std::fwrite(block, 1, sizeof block, file) == sizeof block &&
               std::fflush(file) == 0) {
        }
        while (file && std::fwrite(block, 1, 1, file) == 1 && std::fflush(file) == 0) {
        }
        if (file)
            std::fclose(file);
    }
    void freeUp() { fs::remove(folder_ + "/filler"); }

private:
    std::string folder_;
    bool mounted_ = false;
};

// The engine's boxes come to the recorder as the program's start routes them.
struct EngineBoxes {
    EngineBoxes() { installEngineMessageBoxes(); }
    ~EngineBoxes() { qvSetMessageBoxHook(nullptr, nullptr); }
};

// An autosave on a full disk says so once: the status is cleared, the commands that follow ask
// nothing, the next interval tries again, and once there is room the autosave is made.
TEST_F(ShutDownTest, AFullDiskAutosaveIsToldOnceAndTriedAtTheNextInterval) {
    SmallDisk disk(dataDir());
    if (!disk.mounted())
        GTEST_SKIP() << "this machine refuses to mount a file system for the test";
    open();
    smallScene();
    SceneModified = 1;
    AutoSaveInterval = 1;
    AutoSaveExecTiming = 0;
    AutoSaveMinutes = 0;
    AutoSavePending = 0;
    disk.fill();
    const EngineBoxes engineBoxes;
    BoxRecorder boxes;
    const auto message = [&] {
        return window_->statusPanels()->panel(QStringLiteral("Message"))->text();
    };
    Qvb_CountAutoSaveMinute(); // the main timer's minute
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, QStringLiteral("ファイルの書き込みに失敗しました。"));
    EXPECT_EQ(message(), QString());
    EXPECT_EQ(AutoSavePending, 0);
    for (int i = 0; i < 3; ++i) {
        window_->menuClick(QStringLiteral("DeselectMenu"));
        Qvb_ApplyUiState(InteractionMode);
    }
    EXPECT_EQ(boxes.boxes.size(), 1u);
    EXPECT_TRUE(modellerRun().generations().isEmpty());
    Qvb_CountAutoSaveMinute(); // the next interval
    EXPECT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(message(), QString());

    disk.freeUp();
    Qvb_CountAutoSaveMinute();
    EXPECT_EQ(boxes.boxes.size(), 2u);
    ASSERT_EQ(modellerRun().generations().size(), 1);
    EXPECT_TRUE(QFile::exists(modellerRun().generations()[0].file));
    EXPECT_TRUE(message().startsWith(QStringLiteral("自動保存しました[")));
    BoxRecorder end({QV_IDNO});
    ASSERT_TRUE(window_->QuitMenu_Click());
    window_.reset();
}

// A normal end on a full settings folder cannot write that it ended normally; the settings stay
// whole, and the next start reports no abnormal end, since no run was left without its end.
TEST_F(ShutDownTest, ANormalEndOnAFullSettingsFolderIsNoAbnormalEnd) {
    qvtest::TempDir settings;
    SmallDisk disk(QString::fromStdString(settings.path()));
    if (!disk.mounted())
        GTEST_SKIP() << "this machine refuses to mount a file system for the test";
    for (const char* name : {"user.reg", "machine.reg"})
        if (fs::exists(qvtest::registryDir() + "/" + name))
            fs::copy_file(qvtest::registryDir() + "/" + name, settings.file(name));
    const qvtest::ScopedEnv registry("QV_REGISTRY_DIR", settings.path().c_str());
    open();
    const std::string before = qvtest::readText(settings.file("user.reg"));
    ASSERT_NE(before.find("\"SystemAbend\"=dword:00000001"), std::string::npos);
    disk.fill();
    {
        BoxRecorder boxes({QV_IDYES});
        ASSERT_TRUE(window_->QuitMenu_Click());
    }
    EXPECT_EQ(qvtest::readText(settings.file("user.reg")), before);
    window_.reset();

    BoxRecorder boxes;
    open(true);
    for (const Box& box : boxes.boxes)
        EXPECT_NE(box.title, QStringLiteral("データの復旧"));
    EXPECT_EQ(SystemAbendAtStart, 0);
    for (int j = 0; j < kAutoSaveEntries; ++j)
        EXPECT_FALSE(item("AutoSaveFile", j)->isVisible()) << j;
    // With room again, the normal end is stored.
    disk.freeUp();
    BoxRecorder end({QV_IDYES});
    ASSERT_TRUE(window_->QuitMenu_Click());
    EXPECT_NE(qvtest::readText(settings.file("user.reg")).find("\"SystemAbend\"=dword:00000000"),
              std::string::npos);
    window_.reset();
}

// ---- Shut-down -------------------------------------------------------------------------------

TEST_F(ShutDownTest, EmptyModifiedSceneAsksOnlyToEnd) {
    open();
    SceneModified = 1;
    {
        BoxRecorder boxes({QV_IDNO});
        EXPECT_FALSE(window_->QuitMenu_Click());
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].text, QStringLiteral("終了します。よろしいですか？"));
        EXPECT_EQ(boxes.boxes[0].title, QStringLiteral("確認"));
        EXPECT_EQ(boxes.boxes[0].style, QV_MB_YESNO | QV_MB_ICONWARNING | kDefaultButton2);
        EXPECT_EQ(environment("SystemAbend"), 1);
        EXPECT_FALSE(window_->shutDownDone());
    }
    BoxRecorder boxes({QV_IDYES});
    EXPECT_TRUE(window_->QuitMenu_Click());
    EXPECT_EQ(boxes.boxes.size(), 1u);
    EXPECT_TRUE(window_->shutDownDone());
    EXPECT_EQ(environment("SystemAbend"), 0);
    EXPECT_FALSE(window_->isVisible());
}

TEST_F(ShutDownTest, SaveQuestionInLayoutZeroThenCancel) {
    writeUserLong("Environment", "SplitMode", 0);
    open();
    smallScene();
    SceneModified = 1;
    ASSERT_EQ(window_->SplitMode, 0);
    ASSERT_FALSE(Qvb_IsViewShown(3));
    {
        // Yes, then the save dialog cancelled: the program goes on in the four views.
        BoxRecorder boxes({QV_IDYES});
        bool fourViewsAtTheDialog = false;
        whenModalShows("Etc_FileForm", [&](QWidget* w) {
            fourViewsAtTheDialog = window_->SplitMode == 4 && window_->splitter()->DispMode();
            static_cast<QDialog*>(w)->reject();
        });
        EXPECT_FALSE(window_->QuitMenu_Click());
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].text, QStringLiteral("終了する前に変更を保存しますか？"));
        EXPECT_EQ(boxes.boxes[0].title, QStringLiteral("保存確認"));
        EXPECT_EQ(boxes.boxes[0].style, kYesNoCancel | QV_MB_ICONWARNING);
        EXPECT_TRUE(fourViewsAtTheDialog);
        EXPECT_EQ(window_->SplitMode, 4);
        EXPECT_FALSE(window_->shutDownDone());
    }
    {
        BoxRecorder boxes({QV_IDCANCEL});
        EXPECT_FALSE(window_->QuitMenu_Click());
        EXPECT_FALSE(window_->shutDownDone());
        EXPECT_EQ(environment("SystemAbend"), 1);
    }
    // Yes and a name: saved, then ended.
    qvtest::TempDir dir;
    const QString path = QString::fromStdString(dir.file("saved.qzm"));
    whenModalShows("Etc_FileForm", [&](QWidget* w) {
        static_cast<Etc_FileForm*>(w)->Filename()->setText(path);
        static_cast<QDialog*>(w)->accept();
    });
    BoxRecorder boxes({QV_IDYES});
    EXPECT_TRUE(window_->QuitMenu_Click());
    EXPECT_TRUE(window_->shutDownDone());
    EXPECT_GT(leadingBitmapSize(path), 0);
    EXPECT_EQ(readString(1, "Files", "SaveFile0"), path);
}

TEST_F(ShutDownTest, CloseBoxRunsTheShutDownAndALockedFileMenuRefusesIt) {
    open();
    window_->setItemEnabled("FileMenu", -1, false);
    {
        BoxRecorder boxes({QV_IDYES});
        EXPECT_FALSE(window_->close());
        EXPECT_TRUE(boxes.boxes.empty());
        EXPECT_TRUE(window_->isVisible());
    }
    window_->setItemEnabled("FileMenu", -1, true);
    {
        BoxRecorder boxes({QV_IDNO});
        EXPECT_FALSE(window_->close());
        EXPECT_EQ(boxes.boxes.size(), 1u);
        EXPECT_TRUE(window_->isVisible());
    }
    BoxRecorder boxes({QV_IDYES});
    EXPECT_TRUE(window_->close());
    EXPECT_TRUE(window_->shutDownDone());
}

TEST_F(ShutDownTest, StoredPlacementAndCrossing) {
    writeUserLong("Environment", "MainWindowTop", 40);
    writeUserLong("Environment", "MainWindowLeft", 30);
    writeUserLong("Environment", "MainWindowWidth", 700);
    writeUserLong("Environment", "MainWindowHeight", 500);
    struct Case {
        const char* what;
        Qt::WindowState state;
        int32_t storedState;
    };
    for (const Case& c :
         {Case{"maximised", Qt::WindowMaximized, 2}, Case{"minimised", Qt::WindowMinimized, 0}}) {
        SCOPED_TRACE(c.what);
        writeUserLong("Environment", "WindowState", 0);
        writeUserLong("Environment", "SplitCrossX", 50);
        writeUserLong("Environment", "SplitCrossY", 50);
        open();
        const QRect normal = window_->RememberedPlacement;
        CSplitCtrl* split = window_->splitter();
        // One percent or less: the stored crossing stays.
        split->SetCrossPoint(51, 49);
        window_->setWindowState(c.state);
        waitUntil([&] { return bool(window_->windowState() & c.state); }, 2000);
        BoxRecorder boxes({QV_IDYES});
        ASSERT_TRUE(window_->QuitMenu_Click());
        EXPECT_EQ(environment("WindowState"), c.storedState);
        EXPECT_EQ(environment("MainWindowLeft"), normal.left());
        EXPECT_EQ(environment("MainWindowTop"), normal.top());
        EXPECT_EQ(environment("MainWindowWidth"), normal.width());
        EXPECT_EQ(environment("MainWindowHeight"), normal.height());
        EXPECT_EQ(environment("SplitCrossX"), 50);
        EXPECT_EQ(environment("SplitCrossY"), 50);
        EXPECT_EQ(environment("SplitMode"), window_->SplitMode);
        window_.reset();
    }
    // A move of more than one percent is stored.
    open();
    window_->splitter()->SetCrossPoint(70, 30);
    BoxRecorder boxes({QV_IDYES});
    ASSERT_TRUE(window_->QuitMenu_Click());
    EXPECT_NEAR(environment("SplitCrossX"), 70, 1);
    EXPECT_NEAR(environment("SplitCrossY"), 30, 1);
}

// A stored size or place no window can have (a negative or tiny size, a place beyond what a
// display addresses) gives the window of the first start, and that is what the end stores.
TEST_F(ShutDownTest, AnUnusableStoredPlacementGivesTheFirstStartOne) {
    open();
    const QRect first = window_->RememberedPlacement;
    window_.reset();
    struct Case {
        const char* what;
        const char* name;
        int32_t value;
    };
    const Case cases[] = {
        {"negative width", "MainWindowWidth", int32_t(0xffffff00)},
        {"no height", "MainWindowHeight", 0},
        {"a width of one pixel", "MainWindowWidth", 1},
        {"top beyond the display", "MainWindowTop", 0x7fffffff},
        {"left far before it", "MainWindowLeft", -40000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeUserLong("Environment", "MainWindowTop", 40);
        writeUserLong("Environment", "MainWindowLeft", 30);
        writeUserLong("Environment", "MainWindowWidth", 700);
        writeUserLong("Environment", "MainWindowHeight", 500);
        writeUserLong("Environment", "WindowState", 0);
        writeUserLong("Environment", c.name, c.value);
        open();
        EXPECT_EQ(window_->RememberedPlacement, first);
        EXPECT_GE(window_->width(), 160);
        EXPECT_GE(window_->height(), 120);
        BoxRecorder boxes({QV_IDYES});
        ASSERT_TRUE(window_->QuitMenu_Click());
        EXPECT_GE(environment("MainWindowWidth"), 160);
        EXPECT_GE(environment("MainWindowHeight"), 120);
        EXPECT_LT(std::abs(environment("MainWindowTop")), 32768);
        EXPECT_LT(std::abs(environment("MainWindowLeft")), 32768);
        window_.reset();
    }
}

// Ctrl+Q with the hierarchy window open, in the running event loop as the program runs: the
// window closes while the engine still answers, and the only box is the end question (the
// engine's own boxes reach the recorder, as they reach the user).
TEST_F(ShutDownTest, QuitWithTheHierarchyWindowOpenAsksTheEndedEngineNothing) {
    open();
    smallScene();
    SceneModified = 0;
    struct EngineBoxes {
        EngineBoxes() { installEngineMessageBoxes(); }
        ~EngineBoxes() { qvSetMessageBoxHook(nullptr, nullptr); }
    } engineBoxes;
    item("PartsLevelViewMenu")->trigger();
    QPointer<Lev_WindowForm> tree = Lev_WindowForm::current();
    ASSERT_FALSE(tree.isNull());
    ASSERT_TRUE(waitUntil([&] { return tree->isVisible(); }));
    window_->activateWindow();
    ASSERT_TRUE(waitUntil([&] { return window_->isActiveWindow(); }));
    BoxRecorder boxes({QV_IDYES});
    QTimer::singleShot(0, window_.get(),
                       [&] { QTest::keyClick(window_.get(), Qt::Key_Q, Qt::ControlModifier); });
    // A program that never ends ends the loop with a failure. The guard ends with the test: left
    // pending, it would end the event loops of whichever test runs when it fires, every modal
    // dialog and wait of the program returning at once from then on.
    QTimer hang;
    hang.setSingleShot(true);
    QObject::connect(&hang, &QTimer::timeout, [] { QApplication::exit(2); });
    hang.start(120000);
    EXPECT_EQ(QApplication::exec(), 0);
    hang.stop();
    EXPECT_TRUE(window_->shutDownDone());
    QStringList texts;
    for (const Box& box : boxes.boxes)
        texts << box.title + QStringLiteral(": ") + box.text;
    EXPECT_EQ(texts.join(QStringLiteral(" | ")).toStdString(),
              "確認: 終了します。よろしいですか？");
    waitUntil([&] { return tree.isNull(); }, 2000);
    EXPECT_TRUE(tree.isNull()) << "the hierarchy window went";
    EXPECT_FALSE(PartTreeShown);
    EXPECT_EQ(environment("SystemAbend"), 0);
    // A window that closes later still, with the engine ended, asks it nothing.
    boxes.boxes.clear();
    Qvb_ApplyUiState(InteractionMode);
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes.size() << " boxes";
}

TEST_F(ShutDownTest, TemporaryFolderGoesButNotWhatALinkPointsAt) {
    qvtest::TempDir outside;
    qvtest::writeText(outside.file("keep.txt"), "keep");
    open();
    ASSERT_FALSE(TempFolder.isEmpty());
    const std::string temp = TempFolder.toStdString();
    fs::create_directories(temp + "/a/b/c");
    qvtest::writeText(temp + "/top.txt", "1");
    qvtest::writeText(temp + "/a/b/c/deep.txt", "2");
    qvtest::writeText(temp + "/a/mid.txt", "3");
    fs::create_directory_symlink(outside.path(), temp + "/a/link");
    fs::create_symlink(outside.file("keep.txt"), temp + "/filelink");
    BoxRecorder boxes({QV_IDYES});
    ASSERT_TRUE(window_->QuitMenu_Click());
    EXPECT_FALSE(fs::exists(fs::symlink_status(temp)));
    EXPECT_EQ(qvtest::readText(outside.file("keep.txt")), "keep");
}

TEST_F(ShutDownTest, ClosingSoundOfTheDay) {
    EXPECT_EQ(closingSoundName(QDate(2000, 1, 1)), QStringLiteral("close1.wav")); // 36526
    EXPECT_EQ(closingSoundName(QDate(2000, 1, 2)), QStringLiteral("close2.wav"));
    open();
    BoxRecorder boxes({QV_IDYES});
    ASSERT_TRUE(window_->QuitMenu_Click());
    // No install folder in the staged tree: nothing to play, and the end is reached.
    if (productSettings().InstallDir().isEmpty()) {
        EXPECT_TRUE(window_->playedClosingSound.isEmpty());
    }
    EXPECT_TRUE(window_->shutDownDone());
}

TEST_F(ShutDownTest, ClosingSoundFromTheInstallFolderPlaysOut) {
    qvtest::TempDir install;
    ASSERT_TRUE(soundtest::writeSilentWave(install.file("close1.wav"), 0.4));
    // The machine root names the install folder (it comes before the user's).
    const std::string machine = qvtest::readText(machineRootFile());
    std::string installed;
    std::size_t at = 0;
    while (at < machine.size()) {
        std::size_t end = machine.find('\n', at);
        end = end == std::string::npos ? machine.size() : end + 1;
        const std::string line = machine.substr(at, end - at);
        installed += line.rfind("\"InstallDir\"=", 0) == 0
                         ? "\"InstallDir\"=\"" + install.path() + "\"\n"
                         : line;
        at = end;
    }
    struct MachineRootBack {
        std::string text;
        ~MachineRootBack() {
            qvtest::writeText(machineRootFile(), text);
            productSettings() = QvRegistClass();
        }
    } back{machine};
    qvtest::writeText(machineRootFile(), installed);
    struct Case {
        QDate day;
        bool played; // only close1.wav lies in the folder
    };
    for (const Case& c : {Case{QDate(2000, 1, 1), true}, Case{QDate(2000, 1, 2), false}}) {
        SCOPED_TRACE(c.day.toString(Qt::ISODate).toStdString());
        productSettings() = QvRegistClass();
        productSettings().setProductCode(currentEdition().productCode);
        setModellerClock([day = c.day] { return QDateTime(day, QTime(10, 0, 0)); });
        open();
        BoxRecorder boxes({QV_IDYES});
        QElapsedTimer clock;
        clock.start();
        ASSERT_TRUE(window_->QuitMenu_Click());
        const qint64 elapsed = clock.elapsed();
        EXPECT_TRUE(window_->shutDownDone());
        if (c.played) {
            EXPECT_EQ(window_->playedClosingSound,
                      QString::fromStdString(install.file("close1.wav")));
            // Played out before the end (silent where the machine has no audio device).
            EXPECT_GE(elapsed, 350);
        } else {
            EXPECT_TRUE(window_->playedClosingSound.isEmpty());
        }
        window_.reset();
    }
}

// ---- Toolbar layouts -------------------------------------------------------------------------

std::vector<int32_t> stored(const char* key) {
    const auto bytes = readToolbarValue(key);
    return bytes ? parseToolbarLayout(*bytes).value_or(std::vector<int32_t>{999})
                 : std::vector<int32_t>{};
}

QByteArray storedBytes(const char* key) {
    return readToolbarValue(key).value_or(QByteArray());
}

TEST_F(ShutDownTest, DefaultLayoutsByteForByte) {
    deleteUserKey("Toolbar");
    deleteUserKey("Toolbar2");
    open();
    const QByteArray editing = storedBytes("Toolbar");
    const QByteArray walk = storedBytes("Toolbar2");
    ASSERT_EQ(editing.size(), 128);
    ASSERT_EQ(walk.size(), 124);
    EXPECT_EQ(editing.toHex(),
              QByteArray("7200000073000000740000"
                         "00ffffffff76000000770000007800000079000000"
                         "7a0000007b0000007c0000007d0000007e0000007f00000080000000ffffffff"
                         "a5000000a6000000ffffffff94000000ffffffffac000000af000000ad000000"
                         "ae000000ffffffffb1000000b2000000b4000000b5000000b8000000bc000000"));
    EXPECT_EQ(walk.toHex(),
              QByteArray("65000000ffffffff9f000000a0000000a1000000a2000000a3000000ffffffff"
                         "a5000000a6000000ffffffffac000000af000000ad000000ae000000ffffffff"
                         "a8000000a9000000ffffffffb1000000b2000000b4000000b5000000b8000000"
                         "b6000000b7000000ffffffffbc000000ffffffffb9000000ba000000"));
    // The toolbar shows the editing layout: "Undo" first, "Init" left out.
    EXPECT_EQ(window_->toolbarLayout(), *parseToolbarLayout(editing));
    EXPECT_TRUE(window_->toolbarButton(QStringLiteral("Init"))->isHidden());
    QToolButton* undo = window_->toolbarButton(QStringLiteral("Undo"));
    EXPECT_TRUE(waitUntil([&] { return !undo->isHidden(); }, 2000));
}

TEST_F(ShutDownTest, VersionRuleAndDamagedValues) {
    const std::vector<int32_t> mine = {101, -1, 150, 100};
    struct Case {
        const char* what;
        QString version;
        bool deleteWalkOnly;
        QByteArray editingValue; // empty: mine
        bool editingKept;
    };
    const Case cases[] = {
        {"1.10 keeps them", QStringLiteral("1.10"), false, {}, true},
        {"another version resets both", QStringLiteral("1.00"), false, {}, false},
        {"only Toolbar2 deleted", QStringLiteral("1.10"), true, {}, true},
        {"a length not a multiple of 4", QStringLiteral("1.10"), false,
         toolbarLayoutBytes(mine).left(7), false},
        {"an entry outside 100 to 208", QStringLiteral("1.10"), false,
         toolbarLayoutBytes({101, 209}), false},
    };
    const std::vector<int32_t> walkMine = {101, -1, 159};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        deleteUserKey("Toolbar");
        deleteUserKey("Toolbar2");
        Qvi_RegSetDefaultToolbar();
        Qvi_RegSetWalkToolbar();
        if (c.editingValue.isEmpty())
            writeToolbarValue("Toolbar", mine);
        else {
            EngineString key{std::string_view("Toolbar")};
            const int32_t handle = Qvi_RegOpenKey(key.ref());
            EngineString name{std::string_view("True")};
            Qvi_RegSetValueBinary(handle, name.ref(), c.editingValue.constData(),
                                  int32_t(c.editingValue.size()));
            Qvi_RegCloseKey(handle);
        }
        writeToolbarValue("Toolbar2", walkMine);
        if (c.deleteWalkOnly)
            deleteUserKey("Toolbar2");
        productSettings().setUserVersion(c.version);
        open();
        if (c.editingKept) {
            EXPECT_EQ(stored("Toolbar"), mine);
            EXPECT_EQ(window_->toolbarLayout(), mine);
        } else {
            EXPECT_EQ(storedBytes("Toolbar").size(), 128) << storedBytes("Toolbar").toHex().data();
            EXPECT_EQ(window_->toolbarLayout(), stored("Toolbar"));
        }
        const bool walkKept = c.version == u"1.10" && !c.deleteWalkOnly;
        if (walkKept)
            EXPECT_EQ(stored("Toolbar2"), walkMine);
        else
            EXPECT_EQ(storedBytes("Toolbar2").size(), 124);
        EXPECT_EQ(productSettings().UserVersion(), QStringLiteral("1.10"));
        window_.reset();
    }
}

TEST_F(ShutDownTest, WalkOnlyStartAndTheEditingInterfaceBack) {
    writeUserLong("Environment", "RunOption", 1);
    StartSwitch = QStringLiteral("/v");
    deleteUserKey("Toolbar2");
    {
        BoxRecorder boxes;
        open();
    }
    EXPECT_FALSE(window_->editingUiShown);
    EXPECT_EQ(window_->toolbarLayout(), stored("Toolbar2"));
    EXPECT_EQ(window_->toolbarLayout().front(), 101); // "Open"
    for (const char* name : {"EditMenu", "InitMenu", "ToolbarSetMenu", "separator11", "GravityMenu",
                             "PalettePosMenu", "InitModeMenu"})
        EXPECT_FALSE(item(name)->isVisible()) << name;
    for (const char* name : {"OpenMenu", "QuitMenu", "RunModeMenu", "ToolbarModeMenu"})
        EXPECT_TRUE(item(name)->isVisible()) << name;
    EXPECT_FALSE(item("ReadQzMenu")->isEnabled());
    // Every mode applied in the walk-only run loads the walk layout again.
    window_->applyToolbarLayout({100});
    Qvb_ApplyUiState(UiMode::Viewing);
    EXPECT_EQ(window_->toolbarLayout(), stored("Toolbar2"));

    RunOption = 2;
    Qvb_ShowEditingUi(true);
    EXPECT_TRUE(item("EditMenu")->isVisible());
    EXPECT_TRUE(item("InitMenu")->isEnabled());
    EXPECT_FALSE(item("WriteMenu", 0)->isEnabled()); // no path yet
    EXPECT_EQ(window_->toolbarLayout(), stored("Toolbar"));
    RunOption = 0;
}

TEST_F(ShutDownTest, CustomiseDialogStoresTheArrangement) {
    open();
    whenModalShows("ToolbarCustomizeForm", [](QWidget* w) {
        auto* form = static_cast<ToolbarCustomizeForm*>(w);
        // Take "Undo" (first) away, put "Init" first and a separator behind it, move it down.
        form->shown()->setCurrentRow(0);
        form->removeSelected();
        form->shown()->setCurrentRow(0);
        for (int i = 0; i < form->available()->count(); ++i)
            if (form->available()->item(i)->text() == QStringLiteral("新規作成"))
                form->available()->setCurrentRow(i);
        form->addSelected();
        form->available()->setCurrentRow(0); // the separator
        form->shown()->setCurrentRow(1);
        form->addSelected();
        form->moveSelected(1);
        form->accept();
    });
    window_->menuClick(QStringLiteral("ToolbarSetMenu"));
    const std::vector<int32_t> layout = stored("Toolbar");
    ASSERT_GE(layout.size(), 4u);
    EXPECT_EQ(layout[0], 100);
    EXPECT_EQ(layout[1], 115);
    EXPECT_EQ(layout[2], -1);
    EXPECT_EQ(std::count(layout.begin(), layout.end(), 114), 0);
    EXPECT_EQ(window_->toolbarLayout(), layout);
    QToolButton* init = window_->toolbarButton(QStringLiteral("Init"));
    EXPECT_TRUE(waitUntil([&] { return !init->isHidden(); }, 2000));
}

// ---- Capture, printing ---------------------------------------------------------------------

TEST_F(ShutDownTest, CaptureSaveAndPrint) {
    open();
    smallScene();
    Qvi_ViewWholePerspective(1, 0.0f, 1.0f);
    Qvb_RedrawView(3);
    const QImage& captured = Qvb_CopyViewImage(3);
    ASSERT_FALSE(captured.isNull());
    EXPECT_EQ(captured, window_->canvas(3));
    EXPECT_EQ(captured.size(), window_->areaSize(3));

    // Saved without labels; the option is on again afterwards.
    AxisDisplay = 1;
    Qvb_RedrawView(3);
    const QImage labelled = window_->canvas(3).copy();
    qvtest::TempDir dir;
    const QString bmp = QString::fromStdString(dir.file("view.bmp"));
    ASSERT_TRUE(Qvb_SaveViewImage(bmp));
    EXPECT_EQ(AxisDisplay, 1);
    AxisDisplay = 0;
    Qvb_RedrawView(3);
    const QImage plain = window_->canvas(3).convertToFormat(QImage::Format_RGB888);
    AxisDisplay = 1;
    const QImage saved(bmp);
    EXPECT_EQ(saved.convertToFormat(QImage::Format_RGB888), plain);
    EXPECT_NE(labelled.convertToFormat(QImage::Format_RGB888), plain);
    const std::vector<uint8_t> bytes = qvtest::readFile(dir.file("view.bmp"));
    ASSERT_GT(bytes.size(), 54u);
    EXPECT_EQ(bytes[28], 24); // bits per pixel
    EXPECT_EQ(bytes[30], 0);  // no compression
    EngineString name(bmp);
    int32_t w = 0, h = 0, bits = 0, size = 0;
    EXPECT_EQ(Qvi_GetBmpSize(name.ref(), &w, &h, &bits, &size), 0);
    EXPECT_EQ(QSize(w, h), plain.size());
    EXPECT_EQ(size, int32_t(bytes.size()));

    // Into a PDF of the test's own printer.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString pdf = QString::fromStdString(dir.file("view.pdf"));
    printer.setOutputFileName(pdf);
    Qvb_CopyViewImage(3);
    ASSERT_TRUE(printPersViewOn(printer));
    EXPECT_TRUE(qvtest::readText(pdf.toStdString()).rfind("%PDF", 0) == 0);

    // No printer: the message, and the labels as they were.
    if (QPrinterInfo::availablePrinters().isEmpty()) {
        BoxRecorder boxes;
        Qvb_PrintPersView();
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].text, QStringLiteral("プリンタが設定されていません"));
        EXPECT_EQ(boxes.boxes[0].style, QV_MB_OK);
        EXPECT_EQ(AxisDisplay, 1);
    }
}

// ---- Help and version ------------------------------------------------------------------------

TEST_F(ShutDownTest, VersionWindowTexts) {
    open();
    VersionInfo window;
    EXPECT_EQ(window.windowTitle(), QStringLiteral("バージョン情報"));
    EXPECT_EQ(window.label("NameLabel")->text(),
              QString::fromLatin1(currentEdition().id == 2 ? "Marlowen PRO" : "Tolvane PRO"));
    EXPECT_EQ(window.label("VersionLabel")->text(), QStringLiteral("Version 1.10"));
    EXPECT_EQ(window.label("UserName")->text(),
              QStringLiteral("利用者：") + productSettings().UserName());
    EXPECT_EQ(window.label("GraphicLibLabel")->text(),
              Qvi_GetGraphicLibrary() == 1
                  ? QStringLiteral("ｸﾞﾗﾌｨｯｸﾗｲﾌﾞﾗﾘ： OpenGLモードで動作しています")
                  : QStringLiteral("ｸﾞﾗﾌｨｯｸﾗｲﾌﾞﾗﾘ： 3DRモードで動作しています"));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(window.x(), (screen.width() - window.width()) / 2);
    EXPECT_EQ(window.y(), (screen.height() - window.height()) / 2);
    EXPECT_TRUE(window.isModal());
    whenModalShows("VersionInfo", [](QWidget* w) {
        w->findChild<QPushButton*>(QStringLiteral("Command1"))->click();
    });
    window_->menuClick(QStringLiteral("VersionInfoMenu"));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(ShutDownTest, ManualsThroughTheDesktopOpener) {
    // The help folder of this test process, named once for the whole run.
    const std::string help = qvtest::processRoot() + "/help";
    fs::create_directories(help);
    writeUserString("Directories", "HelpDir", QString::fromStdString(help));
    open();
    ASSERT_EQ(productSettings().HelpDir(), QString::fromStdString(help) + u'/');
    struct Case {
        const char* what;
        std::vector<const char*> files;
        const char* pdfExit;
        QStringList opened;
    };
    const QString h = QString::fromStdString(help) + u'/';
    const Case cases[] = {
        {"only index.htm", {"index.htm"}, "0", {h + "index.htm"}},
        {"names case-blind", {"Reference.pdf", "INDEX.HTM"}, "0", {h + "Reference.pdf"}},
        {"no PDF opener",
         {"REFERENCE.PDF", "index.htm"},
         "3",
         {h + "REFERENCE.PDF", h + "index.htm"}},
        {"no PDF opener, no pages", {"REFERENCE.PDF"}, "3", {h + "REFERENCE.PDF"}},
        {"neither", {}, "0", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& entry : fs::directory_iterator(help))
            fs::remove(entry.path());
        for (const char* file : c.files)
            qvtest::writeText(help + "/" + file, "manual");
        RecordingOpener opener;
        qvtest::ScopedEnv exitCode("QV_PDF_EXIT", c.pdfExit);
        window_->menuClick(QStringLiteral("HelpKeywordMenu"));
        // The opener runs on its own: its calls come while the window goes on.
        waitUntil([&] { return opener.calls().size() >= c.opened.size(); });
        EXPECT_EQ(opener.calls(), c.opened);
    }
}

TEST_F(ShutDownTest, TextureQuestionNamesThePicture) {
    open();
    QString shown;
    whenModalShows("Tex_QueryForm", [&](QWidget* w) {
        shown = w->findChild<QLabel*>(QStringLiteral("FileLabel"))->text() + u'|' +
                w->findChild<QLineEdit*>(QStringLiteral("FilenameText"))->text();
        static_cast<QDialog*>(w)->accept();
    });
    Tex_QueryForm form;
    form.ShowTexQueryForm(3, QStringLiteral("wood.bmp"));
    EXPECT_EQ(shown, QStringLiteral("ビットマップファイルが見つかりません。|wood.bmp"));
    EXPECT_EQ(form.textureIndex(), 3);
    // A scene read without losses asks nothing.
    EXPECT_EQ(Qvb_QueryUnloadedTextures(), 0);
}

// This test program again, as a child that runs only the tests of the filter, on a registry of
// its own (the machine root copied) that the variable names.
void startChildTests(QProcess& child, const qvtest::TempDir& registry, const char* variable,
                     const char* filter) {
    fs::copy_file(machineRootFile(), registry.file("machine.reg"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(variable), QString::fromStdString(registry.path()));
    // The child runs its one test whole, whichever shard of the tests this run is.
    env.remove(QStringLiteral("GTEST_TOTAL_SHARDS"));
    env.remove(QStringLiteral("GTEST_SHARD_INDEX"));
    env.remove(QStringLiteral("GTEST_SHARD_STATUS_FILE"));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=") + QString::fromLatin1(filter)});
}

// ---- The fatal-error exit in a child process -------------------------------------------------

// Runs only as the child that the test below starts: the exit with Save As cancelled.
TEST(FatalExitChild, EndsAfterSaveAsCancelled) {
    const char* registry = std::getenv("QV_FATAL_REGISTRY");
    if (!registry)
        GTEST_SKIP() << "only in the child process";
    setenv("QV_REGISTRY_DIR", registry, 1);
    app();
    productSettings().setProductCode(currentEdition().productCode);
    BoxRecorder boxes;
    MainWindow window;
    window.show();
    cancelFileForm();
    Qvb_TrapErrors("FileSelectForm.OKCommand_Click", [] { throw RunTimeError(53, QString()); });
    ADD_FAILURE() << "the exit returned";
}

TEST_F(ShutDownTest, FatalExitEndsTheProgramAndLeavesTheAbnormalEnd) {
    qvtest::TempDir registry;
    QProcess child;
    startChildTests(child, registry, "QV_FATAL_REGISTRY", "FatalExitChild.*");
    ASSERT_TRUE(child.waitForFinished(120000));
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_NE(child.exitCode(), 0);
    // The child never reached the end of its tests.
    EXPECT_EQ(child.readAllStandardOutput().count("[  PASSED  ]"), 0);
    const std::string user = qvtest::readText(registry.file("user.reg"));
    EXPECT_NE(user.find("\"SystemAbend\"=dword:00000001"), std::string::npos) << user;
}

// A part with a box in the scene, not yet saved.
bool buildModifiedScene() {
    const int32_t part = Qvi_CreateChildParts(0);
    const int32_t model = Qvi_CreateModel();
    if (part < 0 || model < 0 || Qvi_CreateShape(model, 2) < 0)
        return false;
    Qvi_AddModel(part, model);
    SceneModified = 1;
    return true;
}

// Runs only as the child that the test below starts: the modeller's own application object,
// whose trap takes an exception thrown by a click handler of the main window (a button added
// as the test's hook), and a Save As that the exit offers answered with a file name.
TEST(TrappedHandlerChild, EndsInTheExitWithTheSceneSaved) {
    const char* registry = std::getenv("QV_TRAP_REGISTRY");
    const char* target = std::getenv("QV_TRAP_SAVE");
    if (!registry || !target)
        GTEST_SKIP() << "only in the child process";
    setenv("QV_REGISTRY_DIR", registry, 1);
    static int argc = 1;
    static char name[] = "modeller_tests";
    static char* argv[] = {name, nullptr};
    ModellerApplication application(argc, argv);
    productSettings().setProductCode(currentEdition().productCode);
    setMessageBoxHook([](const QString& text, const QString& title, int32_t) -> int32_t {
        std::printf("box %s|%s\n", title.toUtf8().constData(),
                    QString(text).replace(u'\r', u'/').toUtf8().constData());
        std::fflush(stdout);
        return QV_IDOK;
    });
    // The start panel is dismissed as a user would.
    whenModalShows("Wiz_OpenForm", [](QWidget* w) { w->close(); });
    MainWindow window;
    window.show();
    ASSERT_TRUE(buildModifiedScene());
    const QString path = QString::fromLocal8Bit(target);
    whenModalShows("Etc_FileForm", [path](QWidget* w) {
        w->findChild<QLineEdit*>(QStringLiteral("Filename"))->setText(path);
        w->findChild<QPushButton*>(QStringLiteral("OKCmd"))->click();
    });
    auto* hook = new QPushButton(QStringLiteral("hook"), &window);
    hook->setObjectName(QStringLiteral("TrapHook"));
    QObject::connect(hook, &QPushButton::clicked, [] { throw RunTimeError(53, QString()); });
    hook->show();
    QTimer::singleShot(500, hook, [hook] { QTest::mouseClick(hook, Qt::LeftButton); });
    // A parent that sees this line knows the exit never came.
    QTimer::singleShot(60000, [] { QApplication::exit(3); });
    QApplication::exec();
    std::printf("returned\n");
    ADD_FAILURE() << "the exit returned";
}

TEST_F(ShutDownTest, AnErrorInAHandlerEndsInTheExitTheSavedSceneAndTheExitCode) {
    qvtest::TempDir registry;
    qvtest::TempDir saved;
    const std::string target = saved.file(std::string("rescued") + currentEdition().dataExtension);
    qvtest::ScopedEnv save("QV_TRAP_SAVE", target.c_str());
    QProcess child;
    startChildTests(child, registry, "QV_TRAP_REGISTRY", "TrappedHandlerChild.*");
    ASSERT_TRUE(child.waitForFinished(120000));
    const QString output = QString::fromUtf8(child.readAllStandardOutput());
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_NE(child.exitCode(), 0);
    EXPECT_FALSE(output.contains(QStringLiteral("returned"))) << output.toStdString();
    EXPECT_TRUE(
        output.contains(QStringLiteral("box エラー|エラー番号  53 でエラーが発生しました。 /") +
                        runTimeErrorText(53) +
                        QStringLiteral("[MainWindow.TrapHook_Click]//"
                                       "現在作業中のファイルを保存後、強制終了します。/")))
        << output.toStdString();
    // The scene went to the name given in the Save As, whole.
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(target))) << output.toStdString();
    EXPECT_GT(QFileInfo(QString::fromStdString(target)).size(), 0);
    const std::string user = qvtest::readText(registry.file("user.reg"));
    EXPECT_NE(user.find("\"SystemAbend\"=dword:00000001"), std::string::npos);
}

// ---- The end requested from outside (SIGTERM) in a child process ----------------------------

// Runs only as the child that the test below starts: a modified scene whose save question is
// answered Cancel at the first request and No at the second; every question asked after the
// start goes to standard output.
TEST(TerminationChild, EndsAtTheSecondRequest) {
    const char* registry = std::getenv("QV_TERM_REGISTRY");
    if (!registry)
        GTEST_SKIP() << "only in the child process";
    setenv("QV_REGISTRY_DIR", registry, 1);
    app();
    productSettings() = QvRegistClass();
    productSettings().setProductCode(currentEdition().productCode);
    bool asking = false;
    std::vector<int32_t> answers{QV_IDCANCEL, QV_IDNO};
    setMessageBoxHook([&](const QString& text, const QString&, int32_t) -> int32_t {
        if (!asking)
            return QV_IDOK;
        std::printf("asked %s\n", text.toUtf8().constData());
        std::fflush(stdout);
        const int32_t answer = answers.empty() ? QV_IDNO : answers.front();
        if (!answers.empty())
            answers.erase(answers.begin());
        return answer;
    });
    {
        MainWindow window;
        window.show();
        ASSERT_TRUE(buildModifiedScene());
        asking = true;
        std::printf("ready\n");
        std::fflush(stdout);
        // A parent that never asks ends the child with a failure.
        QTimer::singleShot(90000, [] { QApplication::exit(2); });
        EXPECT_EQ(QApplication::exec(), 0);
        EXPECT_TRUE(window.shutDownDone());
        EXPECT_TRUE(answers.empty());
    }
    setMessageBoxHook({});
}

TEST_F(ShutDownTest, TerminationSignalAsksLikeTheCloseBoxAndRunsTheShutDown) {
    qvtest::TempDir registry;
    QProcess child;
    startChildTests(child, registry, "QV_TERM_REGISTRY", "TerminationChild.*");
    QByteArray output;
    auto waitForOutput = [&](const QByteArray& line) {
        QDeadlineTimer deadline(90000);
        while (!output.contains(line) && !deadline.hasExpired() &&
               child.state() != QProcess::NotRunning) {
            child.waitForReadyRead(200);
            output += child.readAllStandardOutput();
        }
        output += child.readAllStandardOutput();
        return output.contains(line);
    };
    ASSERT_TRUE(waitForOutput("ready\n")) << output.toStdString();
    auto user = [&] { return qvtest::readText(registry.file("user.reg")); };
    EXPECT_NE(user().find("\"SystemAbend\"=dword:00000001"), std::string::npos);

    // The first request is cancelled at the save question: the child runs on and writes
    // nothing, so that the second request asks again.
    const QByteArray question =
        "asked " + QStringLiteral("終了する前に変更を保存しますか？").toUtf8();
    ::kill(pid_t(child.processId()), SIGTERM);
    ASSERT_TRUE(waitForOutput(question)) << output.toStdString();
    EXPECT_EQ(child.state(), QProcess::Running);
    EXPECT_NE(user().find("\"SystemAbend\"=dword:00000001"), std::string::npos);
    ::kill(pid_t(child.processId()), SIGTERM);
    ASSERT_TRUE(child.waitForFinished(90000));
    output += child.readAllStandardOutput();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_EQ(output.count(question), 2) << output.toStdString();
    EXPECT_EQ(output.count("asked "), 2) << output.toStdString();
    EXPECT_NE(output.indexOf("[  PASSED  ] 1 test"), -1) << output.toStdString();
    // What the shut-down writes: the normal end, the placement and the layout.
    const std::string written = user();
    EXPECT_NE(written.find("\"SystemAbend\"=dword:00000000"), std::string::npos) << written;
    for (const char* name : {"\"MainWindowWidth\"=dword:", "\"WindowState\"=dword:",
                             "\"SplitMode\"=dword:00000004", "\"DefaultPaletteType\"=dword:"})
        EXPECT_NE(written.find(name), std::string::npos) << name;
}

} // namespace
