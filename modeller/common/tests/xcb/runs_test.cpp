// Two runs of the staged modeller by one user at the same time, in two sessions (a runtime folder
// each; the settings and the data folder shared): each keeps its own autosaves, and the crash of
// one is not forgotten when the other ends normally.
#include "modellertest.h"

#include "common/autosave.h"
#include "common/runrecords.h"
#include "mainwindow/mainwindow.h"

#include "stagedmodeller.h"
#include "stagedprogram.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace modellertest;
namespace fs = std::filesystem;

namespace {

// A runtime folder of a session of its own, for a staged program started while it lives.
class Session {
public:
    Session() {
        ::chmod(folder_.path().c_str(), 0700);
        runtime_ = std::make_unique<qvtest::ScopedEnv>("XDG_RUNTIME_DIR", folder_.path().c_str());
    }

private:
    qvtest::TempDir folder_;
    std::unique_ptr<qvtest::ScopedEnv> runtime_;
};

// The autosave files that runs' records name.
QStringList autosavesInRecords(const QString& dataFolder) {
    QStringList files;
    const QString runs = dataFolder + QStringLiteral("runs/");
    for (const QString& name : QDir(runs).entryList({QStringLiteral("*.run")}, QDir::Files)) {
        const QString text = QString::fromStdString(qvtest::readText((runs + name).toStdString()));
        for (const QString& line : text.split(u'\n'))
            if (const QStringList fields = line.split(u'\t'); fields.size() == 3)
                files << QString(fields[2]).remove(QChar(0));
    }
    return files;
}

} // namespace

TEST(TwoRuns, AKilledRunsAutosavesAreOfferedAfterTheOtherEndsNormally) {
    if (qvtest::runAndWait({"sh", "-c", "command -v xdotool >/dev/null"}) != 0)
        GTEST_SKIP() << "no xdotool to type into the staged programs";
    app();
    productSettings().setProductCode(currentEdition().productCode);
    std::remove(userRootFile().c_str());
    modellerRun().end();
    writeUserLong("Environment", "AutoSaveInterval", 1);
    writeUserLong("Environment", "AutoSaveExecTiming", 0);
    writeUserLong("Environment", "WizardMenuShow", 0);
    const QString data = productSettings().userDataDir();
    ASSERT_FALSE(data.isEmpty());

    QStringList killedAutosaves;
    {
        // B registers a viewpoint (the scene is modified), autosaves after its minute, and is
        // killed. A, started beside it, is asked to end and ends.
        Session sessionB;
        qvtest::StagedProgram b(currentEdition().programName, {}, qvtest::DataFolder::Inherited);
        ASSERT_TRUE(b.shown());
        ASSERT_TRUE(registerAViewpoint(b.pid()) && titleSaysModified(b.pid()))
            << "the viewpoint was not registered";
        Session sessionA;
        qvtest::StagedProgram a(currentEdition().programName, {}, qvtest::DataFolder::Inherited);
        ASSERT_TRUE(a.shown());
        // A record names an autosave just before it is placed: the autosave counts once it is
        // there.
        for (int i = 0;
             i < 1500 && (killedAutosaves.isEmpty() || !QFile::exists(killedAutosaves[0])); ++i) {
            usleep(100000);
            killedAutosaves = autosavesInRecords(data);
        }
        ASSERT_EQ(killedAutosaves.size(), 1) << "the run with a modified scene made no autosave";
        ASSERT_TRUE(QFile::exists(killedAutosaves[0]));
        b.kill();
        a.keys("ctrl+q y");
        EXPECT_EQ(a.waitForEnd(), 0);
    }
    // A's normal end knew of B's: the mark says a run ended without its shut-down.
    int32_t mark = -1;
    ASSERT_TRUE(readLong(1, "Environment", "SystemAbend", &mark));
    EXPECT_EQ(mark, 1);
    EXPECT_TRUE(QFile::exists(killedAutosaves[0]));

    // The next start offers the recovery and B's autosave, which brings B's scene back.
    BoxRecorder boxes;
    auto window = std::make_unique<MainWindow>();
    window->show();
    ASSERT_GE(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].title, QStringLiteral("データの復旧"));
    QAction* entry = window->item(QStringLiteral("AutoSaveFile"), 0);
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->isVisible());
    EXPECT_TRUE(entry->text().startsWith(QStringLiteral("自動保存（")));
    EXPECT_FALSE(window->item(QStringLiteral("AutoSaveFile"), 1)->isVisible());
    entry->trigger();
    EngineString view;
    EXPECT_GE(Qvi_GetViewNameTop(1, view.ref()), 0);
    EXPECT_EQ(view.text(), QStringLiteral("x"));
    EXPECT_TRUE(ScenePath.isEmpty());

    // Its normal end takes the offered autosaves away and stores the normal end.
    SceneModified = 0;
    BoxRecorder quit({QV_IDYES});
    window->QuitMenu_Click();
    EXPECT_TRUE(window->shutDownDone());
    EXPECT_FALSE(QFile::exists(killedAutosaves[0]));
    ASSERT_TRUE(readLong(1, "Environment", "SystemAbend", &mark));
    EXPECT_EQ(mark, 0);
    window.reset();
    SceneModified = 0;
}
