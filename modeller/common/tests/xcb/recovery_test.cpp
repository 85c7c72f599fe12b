// The recovery of the autosaves of runs that ended without their shut-down, on a real X server
// over the real engine, and staged programs killed at chosen moments: what a record names is
// offered until the user has saved the scene recovered from it or let it go; a kill at any
// moment of an autosave or of a record's making loses no autosave and leaves nothing behind;
// only the autosaves of the user's data folder are offered, whatever its name holds; a failed
// autosave or overwrite says so.
#include "modellertest.h"

#include "common/autosave.h"
#include "common/menustate.h"
#include "common/runrecords.h"
#include "common/statuspanels.h"
#include "mainwindow/mainwindow.h"

#include "stagedmodeller.h"
#include "stagedprogram.h"
#include "xkeys.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using namespace modellertest;
namespace fs = std::filesystem;

namespace {

// The record of a run that ended without its shut-down, in the raw form earlier runs wrote.
QByteArray rawRecord(const QList<AutoSaveGeneration>& generations) {
    QByteArray text;
    for (const AutoSaveGeneration& g : generations)
        text += g.date.toUtf8() + '\t' + g.time.toUtf8() + '\t' + g.file.toUtf8() + '\n';
    return text;
}

// The autosave files that the File menu offers, in its order.
QStringList offeredFiles(MainWindow& window) {
    QStringList files;
    for (int j = 0; j < kAutoSaveEntries; ++j)
        if (QAction* entry = window.item(QStringLiteral("AutoSaveFile"), j); entry->isVisible())
            files << entry->data().toString();
    return files;
}

// The descriptors of this process open on files below the folder.
int descriptorsBelow(const QString& folder) {
    int count = 0;
    const QString prefix = QDir::cleanPath(folder) + u'/';
    for (const QString& fd :
         QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::System | QDir::Files)) {
        const QString target = QFileInfo(QStringLiteral("/proc/self/fd/") + fd).symLinkTarget();
        if (target.startsWith(prefix))
            ++count;
    }
    return count;
}

// Every test has a data folder of its own (the autosaves and the runs' records) and the
// settings of a program started afresh; the runs of the process end before and after.
class RecoveryTest : public ::testing::Test {
public:
    void SetUp() override {
        app();
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        modellerRun().end();
        ::chmod(folder_.path().c_str(), 0700);
        data_.emplace("XDG_DATA_HOME", folder_.path().c_str());
        std::remove(userRootFile().c_str());
        productSettings().setProductCode(currentEdition().productCode);
        StartSwitch.clear();
        StartFilePath.clear();
        InteractionMode = UiMode::Viewing;
        RunOption = 0;
        SceneModified = 0;
        writeUserLong("Environment", "AutoSaveInterval", 10);
        writeUserLong("Environment", "AutoSaveExecTiming", 0);
        writeUserLong("Environment", "SystemAbend", 0);
        writeUserLong("Environment", "WizardMenuShow", 0);
    }
    void TearDown() override {
        window_.reset();
        modellerRun().end();
        SceneModified = 0;
        InteractionMode = UiMode::Viewing;
        data_.reset();
    }

    QString dataDir() const { return productSettings().userDataDir(); }
    QString runsDir() const { return dataDir() + QStringLiteral("runs/"); }
    QString record(const QString& tag) const { return runsDir() + tag + QStringLiteral(".run"); }
    void endedRun(const QString& tag, const QByteArray& text) {
        QDir().mkpath(runsDir());
        QFile file(record(tag));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    // A scene of one part, written by the engine as an autosave is.
    void writeScene(const QString& path) {
        ASSERT_EQ(Qvi_Initialize(), 0);
        smallScene();
        EngineString name(path), comment(QStringLiteral("自動保存ファイル"));
        ASSERT_EQ(Qvi_SaveFile(0, name.ref(), comment.ref(), 0, 3), 0);
    }
    void smallScene() {
        const int32_t part = Qvi_CreateChildParts(0);
        const int32_t model = Qvi_CreateModel();
        ASSERT_GE(Qvi_CreateShape(model, 2), 0);
        Qvi_AddModel(part, model);
    }
    void open() {
        window_ = std::make_unique<MainWindow>();
        window_->resize(900, 700);
        window_->show();
        window_->activateWindow();
        ASSERT_TRUE(waitUntil([&] { return window_->isVisible(); }));
    }
    // An accelerator, once the main window has the input.
    void key(Qt::Key k) {
        window_->activateWindow();
        ASSERT_TRUE(waitUntil([&] { return window_->isActiveWindow(); }));
        QTest::keyClick(window_.get(), k, Qt::ControlModifier);
    }
    void openOffered(const QString& file) {
        const int j = int(offeredFiles(*window_).indexOf(file));
        ASSERT_GE(j, 0) << file.toStdString();
        window_->menuClick(QStringLiteral("AutoSaveFile"), j);
    }
    QString statusMessage() const {
        return window_->statusPanels()->panel(QStringLiteral("Message"))->text();
    }

    qvtest::TempDir folder_;
    std::optional<qvtest::ScopedEnv> data_;
    std::unique_ptr<MainWindow> window_;
};

const QString kDay = QStringLiteral("2000/01/01");

} // namespace

// After データの復旧 a recovered scene counts as modified: Ctrl+Q asks to save it, Cancel goes
// on, No lets it go with its run's autosaves. Saving one lets its run go too. A run whose
// autosaves were not opened stays, and the next start offers it again.
TEST_F(RecoveryTest, ARecoveredSceneIsAskedForAndItsAutosavesStayUntilSavedOrLetGo) {
    const QString a = dataDir() + QStringLiteral("~qztmp3652636000-Ended1");
    const QString b = dataDir() + QStringLiteral("~qztmp3652635400-Ended2");
    const QString c = dataDir() + QStringLiteral("~qztmp3652634800-Ended3");
    for (const QString& file : {a, b, c})
        writeScene(file);
    endedRun(QStringLiteral("Ended1"), rawRecord({{kDay, QStringLiteral("10:00:00"), a}}));
    endedRun(QStringLiteral("Ended2"), rawRecord({{kDay, QStringLiteral("9:00:00"), b}}));
    endedRun(QStringLiteral("Ended3"), rawRecord({{kDay, QStringLiteral("8:00:00"), c}}));

    {
        BoxRecorder boxes;
        open();
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].title, QStringLiteral("データの復旧"));
    }
    QStringList offered = offeredFiles(*window_);
    offered.sort();
    EXPECT_EQ(offered, (QStringList{c, b, a}));
    openOffered(a);
    EXPECT_EQ(Qvi_GetChildPartsNum(0), 1);
    EXPECT_TRUE(ScenePath.isEmpty());
    EXPECT_EQ(SceneModified, 1);
    {
        BoxRecorder cancel({QV_IDCANCEL});
        key(Qt::Key_Q);
        ASSERT_EQ(cancel.boxes.size(), 1u);
        EXPECT_EQ(cancel.boxes[0].text, QStringLiteral("終了する前に変更を保存しますか？"));
        EXPECT_FALSE(window_->shutDownDone());
    }
    {
        BoxRecorder no({QV_IDNO});
        key(Qt::Key_Q);
        ASSERT_EQ(no.boxes.size(), 1u);
        EXPECT_TRUE(window_->shutDownDone());
    }
    window_.reset();
    EXPECT_FALSE(QFile::exists(a));
    EXPECT_FALSE(QFile::exists(record(QStringLiteral("Ended1"))));
    for (const QString& kept : {b, c})
        EXPECT_TRUE(QFile::exists(kept)) << kept.toStdString();

    // The next start offers the two left; one of them is saved under a name of the user's.
    {
        BoxRecorder boxes;
        open();
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].title, QStringLiteral("データの復旧"));
    }
    offered = offeredFiles(*window_);
    offered.sort();
    EXPECT_EQ(offered, (QStringList{c, b}));
    openOffered(b);
    const QString saved = QString::fromStdString(folder_.file("recovered.qzm"));
    {
        BoxRecorder boxes;
        DialogAnswer answer([&](QWidget* form) {
            form->findChild<QLineEdit*>(QStringLiteral("Filename"))->setText(saved);
            form->findChild<QPlainTextEdit*>(QStringLiteral("FileComment"))
                ->setPlainText(QStringLiteral("復旧"));
            form->findChild<QPushButton*>(QStringLiteral("OKCmd"))->click();
        });
        window_->item(QStringLiteral("WriteMenu"), 1)->trigger();
        EXPECT_EQ(answer.seen, QStringLiteral("Etc_FileForm"));
        EXPECT_TRUE(boxes.boxes.empty());
    }
    ASSERT_TRUE(QFile::exists(saved));
    EXPECT_EQ(SceneModified, 0);
    {
        BoxRecorder yes({QV_IDYES});
        key(Qt::Key_Q);
        ASSERT_EQ(yes.boxes.size(), 1u);
        EXPECT_EQ(yes.boxes[0].text, QStringLiteral("終了します。よろしいですか？"));
        EXPECT_TRUE(window_->shutDownDone());
    }
    window_.reset();
    EXPECT_FALSE(QFile::exists(b));
    EXPECT_TRUE(QFile::exists(c));

    // Never opened, the third is still offered.
    {
        BoxRecorder boxes;
        open();
        EXPECT_EQ(boxes.boxes.size(), 1u);
    }
    EXPECT_EQ(offeredFiles(*window_), QStringList{c});
}

// Abandoned records by the thousand: those of runs that made no autosave go at the start, the
// others are read and closed, so that the process holds only its own record open. A start whose
// ended runs made no autosave reports no abnormal end.
TEST_F(RecoveryTest, EndedRunsAreReadAndClosedAndThoseWithoutAutosavesGo) {
    for (const bool withAutosaves : {true, false}) {
        SCOPED_TRACE(withAutosaves);
        QStringList autosaves;
        if (withAutosaves)
            for (int i = 0; i < 3; ++i) {
                autosaves << dataDir() + QStringLiteral("~qztmp36526360%1-Kept%1").arg(i);
                writeScene(autosaves.last());
                endedRun(QStringLiteral("Kept%1").arg(i),
                         rawRecord({{kDay, QStringLiteral("10:00:0%1").arg(i), autosaves.last()}}));
            }
        for (int i = 0; i < 1100; ++i)
            endedRun(QStringLiteral("Empty%1").arg(i), QByteArray());
        {
            BoxRecorder boxes;
            open();
            EXPECT_EQ(boxes.boxes.size(), withAutosaves ? 1u : 0u);
        }
        EXPECT_EQ(offeredFiles(*window_).size(), autosaves.size());
        EXPECT_EQ(descriptorsBelow(runsDir()), 1);
        EXPECT_EQ(QDir(runsDir()).entryList({QStringLiteral("*.run")}, QDir::Files).size(),
                  1 + autosaves.size());
        window_.reset();
        modellerRun().end();
        for (const QString& file : QDir(runsDir()).entryList(QDir::Files))
            QFile::remove(runsDir() + file);
        for (const QString& file : autosaves)
            QFile::remove(file);
    }
}

// Two starts at once: the run claimed by the first, while it lives, is not the second's. A claim
// of a run that ended normally without the recovery settled goes to the next start, and a
// settled one goes with its autosaves.
TEST_F(RecoveryTest, AnEndedRunIsOfferedByOneStartAtATime) {
    const QString file = dataDir() + QStringLiteral("~qztmp3652636000-Ended1");
    writeScene(file);
    endedRun(QStringLiteral("Ended1"), rawRecord({{kDay, QStringLiteral("10:00:00"), file}}));
    ModellerRun first, second;
    ASSERT_TRUE(first.begin(dataDir()));
    ASSERT_EQ(first.abandonedRuns().size(), 1);
    EXPECT_EQ(first.abandonedRuns()[0].generations[0].file, file);
    ASSERT_TRUE(second.begin(dataDir()));
    EXPECT_TRUE(second.abandonedRuns().isEmpty());
    first.recovering(file);
    EXPECT_FALSE(first.end());
    EXPECT_TRUE(QFile::exists(file));

    ModellerRun third;
    ASSERT_TRUE(third.begin(dataDir()));
    ASSERT_EQ(third.abandonedRuns().size(), 1);
    third.recovering(file);
    third.settleRecovery();
    third.end();
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_TRUE(second.end());
}

// Only autosaves of the data folder are offered: not a file elsewhere, a path that climbs out,
// or a link standing in the folder under an autosave's name.
TEST_F(RecoveryTest, OnlyTheDataFoldersOwnAutosavesAreOffered) {
    const QString good = dataDir() + QStringLiteral("~qztmp3652636000-Ended1");
    writeScene(good);
    qvtest::TempDir elsewhere;
    const QString outside = QString::fromStdString(elsewhere.file("~qztmp3652636000-Ended2"));
    writeScene(outside);
    const QString link = dataDir() + QStringLiteral("~qztmp3652636001-Ended2");
    fs::create_symlink("/etc/passwd", link.toStdString());
    endedRun(QStringLiteral("Ended1"), rawRecord({{kDay, QStringLiteral("10:00:00"), good}}));
    endedRun(QStringLiteral("Ended2"),
             rawRecord({{kDay, QStringLiteral("9:00:00"), QStringLiteral("/etc/passwd")},
                        {kDay, QStringLiteral("8:00:00"), QStringLiteral("../../x")},
                        {kDay, QStringLiteral("7:00:00"), QStringLiteral("~qztmp1")},
                        {kDay, QStringLiteral("6:00:00"), outside},
                        {kDay, QStringLiteral("5:00:00"), link}}));
    {
        BoxRecorder boxes;
        open();
        EXPECT_EQ(boxes.boxes.size(), 1u);
    }
    EXPECT_EQ(offeredFiles(*window_), QStringList{good});
    // The run that named nothing of the folder had nothing to offer: its record went.
    EXPECT_FALSE(QFile::exists(record(QStringLiteral("Ended2"))));
    EXPECT_TRUE(QFile::exists(outside));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    QFile::remove(link);
}

// A data folder whose name holds a tab and a line break: the record of a run that ended without
// its shut-down gives back its autosaves whole.
TEST_F(RecoveryTest, AFolderNameWithATabAndALineBreakKeepsTheRecordWhole) {
    const std::string odd = folder_.file("a\tb\nc");
    fs::create_directories(odd);
    const qvtest::ScopedEnv oddData("XDG_DATA_HOME", odd.c_str());
    const QString folder = dataDir();
    ASSERT_TRUE(folder.contains(u'\t') && folder.contains(u'\n'));
    QList<AutoSaveGeneration> generations;
    {
        ModellerRun ended;
        ASSERT_TRUE(ended.begin(folder));
        for (int i = 0; i < 3; ++i) {
            const QDateTime when(QDate(2000, 1, 1), QTime(10, i, 0));
            generations.prepend({autoSaveDateText(when.date()), autoSaveTimeText(when.time()),
                                 autoSaveFileName(folder, when, ended.tag())});
            writeScene(generations.first().file);
        }
        ASSERT_TRUE(ended.setGenerations(generations));
    } // ended without its shut-down: the record stays
    ModellerRun next;
    ASSERT_TRUE(next.begin(folder));
    ASSERT_EQ(next.abandonedRuns().size(), 1);
    const QList<AutoSaveGeneration>& found = next.abandonedRuns()[0].generations;
    ASSERT_EQ(found.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(found[i].file, generations[i].file);
        EXPECT_EQ(found[i].date, generations[i].date);
        EXPECT_EQ(found[i].time, generations[i].time);
    }
    next.recovering(generations[0].file);
    next.settleRecovery();
    EXPECT_TRUE(next.end());
    for (const AutoSaveGeneration& g : generations)
        EXPECT_FALSE(QFile::exists(g.file));
}

// A data folder where no record can be made at the start: the first autosave says so once, with
// the folder and the reason, the commands after it ask nothing, and the next interval tries
// again and autosaves once it can.
TEST_F(RecoveryTest, AnAutosaveWithoutARecordIsToldOnceAndTriedAtTheNextInterval) {
    QDir().mkpath(dataDir());
    const QString blocker = runsDir().chopped(1);
    {
        QFile file(blocker);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    {
        BoxRecorder boxes;
        open();
        EXPECT_TRUE(boxes.boxes.empty());
    }
    EXPECT_FALSE(modellerRun().begun());
    smallScene();
    SceneModified = 1;
    AutoSaveInterval = 1;
    AutoSaveExecTiming = 0;
    AutoSaveMinutes = 0;
    AutoSavePending = 0;
    BoxRecorder boxes;
    Qvb_CountAutoSaveMinute(); // the main timer's minute
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_TRUE(
        boxes.boxes[0].text.startsWith(QStringLiteral("ファイルの書き込みに失敗しました。")));
    EXPECT_TRUE(boxes.boxes[0].text.contains(QDir::toNativeSeparators(blocker)));
    EXPECT_EQ(statusMessage(), QString());
    EXPECT_EQ(AutoSavePending, 0);
    for (int i = 0; i < 3; ++i) {
        window_->menuClick(QStringLiteral("DeselectMenu"));
        Qvb_ApplyUiState(InteractionMode);
    }
    EXPECT_EQ(boxes.boxes.size(), 1u);
    QFile::remove(blocker);
    Qvb_CountAutoSaveMinute(); // the next interval
    EXPECT_EQ(boxes.boxes.size(), 1u);
    ASSERT_TRUE(modellerRun().begun());
    ASSERT_EQ(modellerRun().generations().size(), 1);
    EXPECT_TRUE(QFile::exists(modellerRun().generations()[0].file));
    EXPECT_TRUE(statusMessage().startsWith(QStringLiteral("自動保存しました[")));
}

// An overwrite that fails leaves no word of a save in the status bar beside its error.
TEST_F(RecoveryTest, AFailedOverwriteLeavesNoWordOfASave) {
    {
        BoxRecorder boxes;
        open();
    }
    ASSERT_TRUE(waitUntil([&] { return window_->surfaceHandle(3) > 0; }));
    smallScene();
    SceneModified = 1;
    ScenePath = QString::fromStdString(folder_.file("gone/house.qzm"));
    Qvb_ApplyUiState(InteractionMode); // as the command that changed the scene
    BoxRecorder boxes;
    key(Qt::Key_S);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text,
              QStringLiteral("「") + ScenePath + QStringLiteral("」を保存できませんでした。"));
    EXPECT_EQ(statusMessage(), QString());
    EXPECT_EQ(SceneModified, 1);
    ScenePath.clear();
}

// ---- Staged programs killed at chosen moments ----------------------------------------------

// A staged program with the test's data folder (which the start after it then examines), a
// runtime folder of its own, and a kill at the moment named.
class KilledProgram {
public:
    KilledProgram(const char* moment, const char* minuteMs = nullptr)
        : runtime_("XDG_RUNTIME_DIR", runtimeFolder()), crash_("QV_TEST_CRASH_AT", moment),
          minute_("QV_TEST_MINUTE_MS", minuteMs),
          program_(std::in_place, currentEdition().programName, std::vector<std::string>{},
                   qvtest::DataFolder::Inherited) {}
    qvtest::StagedProgram& program() { return *program_; }

private:
    const char* runtimeFolder() {
        ::chmod(runtime_folder_.path().c_str(), 0700);
        return runtime_folder_.path().c_str();
    }
    qvtest::TempDir runtime_folder_;
    qvtest::ScopedEnv runtime_;
    qvtest::ScopedEnv crash_;
    qvtest::ScopedEnv minute_;
    std::optional<qvtest::StagedProgram> program_;
};

// Killed while its record is made, a run leaves nothing that the next start does not remove.
TEST_F(RecoveryTest, ARunKilledWhileItsRecordIsMadeLeavesNothingBehind) {
    {
        KilledProgram killed("record-unnamed");
        EXPECT_EQ(killed.program().waitForEnd(), -1);
    }
    ASSERT_EQ(
        QDir(runsDir()).entryList({QStringLiteral(".new-*")}, QDir::Files | QDir::Hidden).size(), 1)
        << "the program was not killed while it made its record";
    {
        BoxRecorder boxes;
        open();
        EXPECT_TRUE(boxes.boxes.empty());
    }
    EXPECT_TRUE(QDir(runsDir())
                    .entryList({QStringLiteral(".new-*")}, QDir::Files | QDir::Hidden)
                    .isEmpty());
}

// A kill at any moment of the fourth autosave: the next start offers the newest autosave there
// is, and every one it offers is there.
TEST_F(RecoveryTest, AKillAtAnyMomentOfAnAutosaveLeavesTheNewestOffered) {
    if (qvtest::runAndWait({"sh", "-c", "command -v xdotool >/dev/null"}) != 0)
        GTEST_SKIP() << "no xdotool to type into the staged program";
    writeUserLong("Environment", "AutoSaveInterval", 1);
    struct Case {
        const char* moment;
        int offered;
    };
    const Case cases[] = {
        {"autosave-placed#1", 1},
        {"autosave-placed#4", 4},
        {"autosave-oldest-gone#4", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.moment);
        {
            // Minutes of 2.1 s: each autosave its own second, and so its own name, also when
            // a busy machine delays one by a second.
            KilledProgram killed(c.moment, "2100");
            qvtest::StagedProgram& program = killed.program();
            ASSERT_TRUE(program.shown());
            ASSERT_TRUE(registerAViewpoint(program.pid())) << "the viewpoint was not registered";
            EXPECT_EQ(program.waitForEnd(60), -1);
        }
        QStringList made =
            QDir(dataDir()).entryList({QStringLiteral("~qztmp*")}, QDir::Files, QDir::Time);
        ASSERT_FALSE(made.isEmpty());
        {
            BoxRecorder boxes;
            open();
            EXPECT_EQ(boxes.boxes.size(), 1u);
        }
        const QStringList offered = offeredFiles(*window_);
        ASSERT_EQ(offered.size(), c.offered);
        // The newest written is the one offered first.
        EXPECT_EQ(offered[0], dataDir() + made.first());
        for (const QString& file : offered)
            EXPECT_TRUE(QFile::exists(file)) << file.toStdString();
        // Recovered and let go: the next case starts with nothing.
        openOffered(offered[0]);
        {
            BoxRecorder no({QV_IDNO});
            window_->QuitMenu_Click();
        }
        window_.reset();
        for (const QString& file :
             QDir(dataDir()).entryList({QStringLiteral("~qztmp*")}, QDir::Files))
            QFile::remove(dataDir() + file);
        modellerRun().end();
    }
}
