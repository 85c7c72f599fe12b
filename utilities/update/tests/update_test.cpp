// The updater's window with a message file, and its extractor run: a fixture "decomp" in the
// current folder records how it was started, while another one on PATH must never run.
#include "mainfrm.h"

#include "dialogtest.h"
#include "qvtest.h"

#include <QDir>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextLayout>
#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

QString u(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// The body comes without its interpreter line, which is added here. The execute bit in owner_all
// matters: QProcess could not start the script without it.
void writeScript(const std::string& path, const std::string& body) {
    qvtest::writeText(path, "#!/bin/sh\n" + body);
    fs::permissions(path, fs::perms::owner_all);
}

class Updater : public ::testing::Test {
protected:
    // The current folder belongs to the whole process, and the updater looks there for both
    // update.txt and decomp, so each test gets an empty one. The decoy under bin leaves the file
    // "ran" if it is ever executed.
    void SetUp() override {
        dialogtest::app();
        previous = QDir::currentPath();
        QDir::setCurrent(QString::fromStdString(folder.path()));
        fs::create_directories(elsewhere.file("bin"));
        writeScript(elsewhere.file("bin/decomp"), "echo ran > '" + elsewhere.file("ran") + "'\n");
    }
    // Runs before the fixture's members are destroyed, so the process has left the folder before
    // its TempDir object goes.
    void TearDown() override { QDir::setCurrent(previous); }

    QString previous;
    qvtest::TempDir folder;
    qvtest::TempDir elsewhere;
    dialogtest::NoticeRecorder boxes;
};

TEST_F(Updater, ShowsTheMessageFileWithItsFirstLineAsTheCaption) {
    // CP932 text with CR LF line ends.
    qvtest::writeText(folder.file("update.txt"),
                      "\x83\x41\x83\x62\x83\x76\x83\x66\x81\x5B\x83\x67 2.0\r\nline one\r\nline "
                      "two\r\n");
    // The last CR LF leaves an empty fourth entry after the split; FormCreate drops it and takes
    // the first as the caption, which leaves two lines for the memo.
    TForm1 form{QString()};
    EXPECT_EQ(form.windowTitle(), u("アップデート 2.0"));
    EXPECT_EQ(form.Memo1->toPlainText(), "line one\nline two");
    EXPECT_TRUE(boxes.texts.isEmpty());

    qvtest::writeText(elsewhere.file("message.txt"), "Caption\nBody\n");
    // update.txt still lies in the current folder here, so this also shows that a named file takes
    // its place.
    TForm1 named{QString::fromStdString(elsewhere.file("message.txt"))};
    EXPECT_EQ(named.windowTitle(), "Caption");
    EXPECT_EQ(named.Memo1->toPlainText(), "Body");
}

TEST_F(Updater, WithoutAMessageFileKeepsTheBuiltInText) {
    TForm1 form{QString()};
    EXPECT_EQ(form.windowTitle(), u("MarlowenPRO アップデート"));
    EXPECT_EQ(form.Memo1->toPlainText(),
              u("カレントフォルダにメッセージファイル \"update.txt\"が見つかり\nません。"));
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_TRUE(boxes.texts[0].contains("update.txt"));
    // An empty file empties the memo and keeps the caption.
    qvtest::writeText(folder.file("update.txt"), "");
    // Splitting empty text yields one empty line, which FormCreate removes. With no line left
    // there is no caption to take, and the join gives an empty memo.
    TForm1 empty{QString()};
    EXPECT_EQ(empty.windowTitle(), u("MarlowenPRO アップデート"));
    EXPECT_EQ(empty.Memo1->toPlainText(), "");
}

TEST_F(Updater, RunsTheExtractorOfTheCurrentFolderByItsPathAndWaits) {
    // The decoy's folder stands first on PATH, so a search by name would find it. The system
    // folders stay for the script's own sleep.
    const qvtest::ScopedEnv path("PATH", (elsewhere.file("bin") + ":/usr/bin:/bin").c_str());
    writeScript(folder.file("decomp"),
                "sleep 0.3\necho \"$0|$#|$(pwd)\" > '" + folder.file("started") + "'\nexit 7\n");
    TForm1 form{QString()};
    form.show();
    form.Button1->click();
    EXPECT_FALSE(form.isVisible());
    // Waited for: the record is there when the click returns.
    EXPECT_EQ(qvtest::readText(folder.file("started")),
              folder.file("decomp") + "|0|" + folder.path() + "\n");
    // The script's exit 7 passes through runExtractor unchanged and becomes the updater's own code
    // as well.
    EXPECT_EQ(form.extractorResult(), 7);
    EXPECT_EQ(form.exitCode(), 7);
    EXPECT_FALSE(fs::exists(elsewhere.file("ran")));
}

TEST_F(Updater, AMissingExtractorGivesAMessageAndNoneOnThePathRuns) {
    const qvtest::ScopedEnv path("PATH", (elsewhere.file("bin") + ":/usr/bin:/bin").c_str());
    TForm1 form{QString()};
    // The constructor has already reported the absent update.txt; clearing that leaves the
    // extractor's message alone to be counted.
    boxes.texts.clear();
    form.Button1->click();
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_TRUE(boxes.texts[0].contains(u("が見つかりません。")));
    EXPECT_FALSE(fs::exists(elsewhere.file("ran")));
    // runExtractor returns 1 before it creates a process, so the stored result keeps its initial
    // -1 while the exit code becomes 1.
    EXPECT_EQ(form.extractorResult(), -1);
    EXPECT_EQ(form.exitCode(), 1);
}

TEST_F(Updater, StopRunsNothing) {
    // A runnable extractor is present, so a missing record can only mean that stopping did not
    // start it.
    writeScript(folder.file("decomp"), "echo x > '" + folder.file("started") + "'\n");
    TForm1 form{QString()};
    form.show();
    form.Button2->click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_FALSE(fs::exists(folder.file("started")));
    EXPECT_EQ(form.exitCode(), 0);
}

} // namespace

namespace {

// Lines of the memo that its width breaks into more than one.
QStringList brokenLines(QPlainTextEdit* memo) {
    // Line counts come from the text layout, so the window must be shown and its events processed
    // before this is called.
    QStringList broken;
    for (QTextBlock b = memo->document()->begin(); b.isValid(); b = b.next())
        if (b.layout() && b.layout()->lineCount() > 1)
            broken << b.text();
    return broken;
}

TEST_F(Updater, TheWindowShowsTheBuiltInTextAndEveryCaptionWhole) {
    TForm1 form{QString()};
    form.show();
    QApplication::processEvents();
    EXPECT_EQ(brokenLines(form.Memo1), QStringList());
    // The built-in text holds one line break, hence two blocks; more would mean the text itself
    // had changed, not its wrapping.
    EXPECT_EQ(form.Memo1->document()->blockCount(), 2);
    EXPECT_EQ(dialogtest::cutTexts(&form), QStringList());
    EXPECT_GE(form.width(), 381);
    EXPECT_GE(form.height(), 391);
}

} // namespace
