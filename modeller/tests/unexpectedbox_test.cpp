// A box or dialog that a test did not expect fails that test at once with what it says, and the
// tests after it run as if it had never come: no test program sits until its time-out on a box
// nobody answers.
#include "modellertest.h"

#include "mainwindow/mainwindow.h"

#include <QDialog>
#include <QLabel>
#include <QProcess>
#include <QVBoxLayout>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

using namespace modellertest;

namespace {

// The failures a statement gives, kept from the running test.
class Failures {
public:
    Failures()
        : reporter_(::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD,
                    &results_) {}
    std::vector<std::string> messages() const {
        std::vector<std::string> all;
        for (int i = 0; i < results_.size(); ++i)
            all.push_back(results_.GetTestPartResult(i).message());
        return all;
    }

private:
    ::testing::TestPartResultArray results_;
    ::testing::ScopedFakeTestPartResultReporter reporter_;
};

bool childRun() {
    return std::getenv("QV_GUARD_CHILD") != nullptr;
}

} // namespace

TEST(UnexpectedBox, AMessageBoxNobodyExpectsFailsTheTestWithItsTitleAndText) {
    app();
    struct Case {
        int32_t style;
        int32_t answer; // the answer of closing the box
    };
    const Case cases[] = {
        {QV_MB_OK | QV_MB_ICONINFORMATION, QV_IDOK},
        {QV_MB_OKCANCEL, QV_IDCANCEL},
        {QV_MB_YESNOCANCEL | QV_MB_ICONQUESTION, QV_IDCANCEL},
        {QV_MB_YESNO, QV_IDNO},
        {QV_MB_RETRYCANCEL, QV_IDCANCEL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        int32_t answer = -1;
        std::vector<std::string> messages;
        {
            Failures failures;
            answer = showMessageBox(QStringLiteral("書き込めません。"),
                                    QStringLiteral("データの復旧"), c.style);
            messages = failures.messages();
        }
        EXPECT_EQ(answer, c.answer);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_NE(messages[0].find("データの復旧"), std::string::npos) << messages[0];
        EXPECT_NE(messages[0].find("書き込めません。"), std::string::npos) << messages[0];
    }
    // A test that expects boxes takes them, and afterwards they are guarded again.
    {
        BoxRecorder boxes;
        showMessageBox(QStringLiteral("x"), QStringLiteral("y"), QV_MB_OK);
        EXPECT_EQ(boxes.boxes.size(), 1u);
    }
    Failures failures;
    showMessageBox(QStringLiteral("x"), QStringLiteral("y"), QV_MB_OK);
    EXPECT_EQ(failures.messages().size(), 1u);
}

// The start of the main window shows the recovery box before any test could put a hook in
// place: a test that did not expect it fails with it at once.
TEST(UnexpectedBox, TheRecoveryBoxOfAWindowsStartFailsATestThatDidNotExpectIt) {
    app();
    startAfresh();
    modellerRun().end();
    // Only an autosave that is there is offered.
    const QString autosave = productSettings().userDataDir() + QStringLiteral("~qztmp1");
    QDir().mkpath(productSettings().userDataDir());
    {
        QFile file(autosave);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("scene");
    }
    EndedRun ended({{QStringLiteral("2026/12/28"), QStringLiteral("10:00"), autosave}});
    std::vector<std::string> messages;
    {
        Failures failures;
        MainWindow window;
        messages = failures.messages();
    }
    QFile::remove(autosave);
    ASSERT_GE(messages.size(), 1u);
    EXPECT_NE(messages[0].find("前回、システムの異常終了が検出されました。"), std::string::npos)
        << messages[0];
}

TEST(UnexpectedBox, AModalDialogNobodyAnswersIsClosedAndFailsTheTestNamingIt) {
    app();
    const int grace = qvtest::modalGrace();
    qvtest::setModalGrace(300);
    QDialog dialog;
    dialog.setObjectName(QStringLiteral("Viw_NameForm"));
    dialog.setWindowTitle(QStringLiteral("視点の登録"));
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QStringLiteral("視点名を入力してください"), &dialog));
    int result = -1;
    std::vector<std::string> messages;
    {
        Failures failures;
        result = dialog.exec();
        messages = failures.messages();
    }
    qvtest::setModalGrace(grace);
    EXPECT_EQ(result, QDialog::Rejected);
    ASSERT_EQ(messages.size(), 1u);
    for (const char* shown : {"Viw_NameForm", "視点の登録", "視点名を入力してください"})
        EXPECT_NE(messages[0].find(shown), std::string::npos) << messages[0];

    // One that a test keeps open on purpose stays.
    qvtest::setModalGrace(100);
    {
        qvtest::ModalsExpected expected;
        QTimer::singleShot(600, &dialog, [&] { dialog.accept(); });
        Failures quiet;
        EXPECT_EQ(dialog.exec(), QDialog::Accepted);
        EXPECT_TRUE(quiet.messages().empty());
    }
    qvtest::setModalGrace(grace);
}

// Run only by the test below, in a child process: a test that meets a dialog nobody answers,
// one that leaves a run record of a run that ended without its shut-down, one after them, and
// one that leaves the application asked to quit.
TEST(GuardChild, MeetsADialogNobodyAnswers) {
    if (!childRun())
        GTEST_SKIP() << "only in the child process";
    app();
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("誰も答えない"));
    dialog.exec();
}

TEST(GuardChild, LeavesARunRecord) {
    if (!childRun())
        GTEST_SKIP() << "only in the child process";
    app();
    startAfresh();
    const QString runs = productSettings().userDataDir() + QStringLiteral("runs/");
    QDir().mkpath(runs);
    qvtest::writeText((runs + QStringLiteral("left.run")).toStdString(), "");
}

TEST(GuardChild, RunsAfterThem) {
    if (!childRun())
        GTEST_SKIP() << "only in the child process";
    app();
    startAfresh();
    BoxRecorder boxes;
    { MainWindow window; }
    EXPECT_TRUE(boxes.boxes.empty()) << "the record left before was offered to recover";
}

// Last of the child's tests: after it no nested loop of the process would run.
TEST(GuardChild, AsksTheApplicationToQuitOutsideItsLoop) {
    if (!childRun())
        GTEST_SKIP() << "only in the child process";
    app();
    QCoreApplication::exit(2);
}

TEST(UnexpectedBox, TheTestProgramGoesOnAfterATestThatMetOne) {
    app();
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QV_GUARD_CHILD"), QStringLiteral("1"));
    env.insert(QStringLiteral("QV_MODAL_GRACE_MS"), QStringLiteral("500"));
    env.remove(QStringLiteral("GTEST_TOTAL_SHARDS"));
    env.remove(QStringLiteral("GTEST_SHARD_INDEX"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=GuardChild.*")});
    // Bounded only so that a guard that fails to act cannot hold this test for ever.
    ASSERT_TRUE(child.waitForFinished(300000));
    const QString output = QString::fromUtf8(child.readAll());
    EXPECT_NE(child.exitCode(), 0);
    EXPECT_TRUE(
        output.contains(QStringLiteral("[  FAILED  ] GuardChild.MeetsADialogNobodyAnswers")))
        << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("誰も答えない"))) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[  FAILED  ] GuardChild.LeavesARunRecord")))
        << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("left.run"))) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[       OK ] GuardChild.RunsAfterThem")))
        << output.toStdString();
    EXPECT_TRUE(output.contains(
        QStringLiteral("[  FAILED  ] GuardChild.AsksTheApplicationToQuitOutsideItsLoop")))
        << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("asked to quit"))) << output.toStdString();
}
