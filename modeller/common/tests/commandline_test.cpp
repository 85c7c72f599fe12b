// The command line: switches only as whole arguments, the file path otherwise; a start with a
// file that is no scene file ends at once.
#include "modellertest.h"

#include "common/commandline.h"
#include "mainwindow/handover.h"
#include "mainwindow/startup.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

using namespace modellertest;

TEST(CommandLine, SwitchesAreWholeArgumentsAndPathsAreKept) {
    struct Case {
        QStringList arguments;
        const char* switchText;
        const char* filePath;
    };
    const Case cases[] = {
        {{}, "", ""},
        {{"/home/user/scenes/house.qzm"}, "", "/home/user/scenes/house.qzm"},
        {{"/v"}, "/v", ""},
        {{"/W"}, "/W", ""},
        {{"/w", "/home/user/house.qzm"}, "/w", "/home/user/house.qzm"},
        {{"/home/user/house.qzm", "/V"}, "/V", "/home/user/house.qzm"},
        // A path that holds "/v" or "/w" is a path, wherever they stand in it.
        {{"/v/scenes/house.qzm"}, "", "/v/scenes/house.qzm"},
        {{"/home/w/vw.hsd"}, "", "/home/w/vw.hsd"},
        {{"/vv"}, "", "/vv"},
        {{"/v", "/v/house.qzm"}, "/v", "/v/house.qzm"},
        // The first switch counts; an unquoted path with blanks comes together again.
        {{"/v", "/w", "/tmp/a.qzm"}, "/v", "/tmp/a.qzm"},
        {{"/home/user/my", "house.qzm"}, "", "/home/user/my house.qzm"},
        {{" house.qzm "}, "", " house.qzm "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(u'|').toStdString());
        QString switchText = QStringLiteral("stale");
        QString filePath = QStringLiteral("stale");
        Qvb_SplitCommandLine(c.arguments, switchText, filePath);
        EXPECT_EQ(switchText, QString::fromUtf8(c.switchText));
        EXPECT_EQ(filePath, QString::fromUtf8(c.filePath));
    }
}

TEST(CommandLine, SceneFilesAreKnownByEitherExtensionInAnyCase) {
    struct Case {
        const char* path;
        bool scene;
    };
    const Case cases[] = {
        {"/a/house.qzm", true}, {"/a/HOUSE.QZM", true},  {"/a/room.hsd", true},
        {"/a/room.HsD", true},  {"/a/notes.txt", false}, {"/a/house.qzm.bak", false},
        {"qzm", false},         {"/a/house.qzs", false}, {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isSceneFileName(QString::fromUtf8(c.path)), c.scene) << c.path;
}

TEST(CommandLine, HandOverPathIsAbsoluteAndOnlyOfAnExistingFile) {
    app();
    qvtest::TempDir dir;
    qvtest::writeText(dir.file("house.qzm"), "BM");
    const QString cwd = QDir::currentPath();
    QDir::setCurrent(QString::fromStdString(dir.path()));
    EXPECT_EQ(handOverPathOf(QStringLiteral("house.qzm")),
              QFileInfo(QString::fromStdString(dir.file("house.qzm"))).absoluteFilePath());
    EXPECT_EQ(handOverPathOf(QStringLiteral("missing.qzm")), QString());
    EXPECT_EQ(handOverPathOf(QString()), QString());
    EXPECT_EQ(handOverPathOf(QString::fromStdString(dir.path())), QString()); // a folder
    QDir::setCurrent(cwd);
}

// The real program ends at once, silently and without taking the hand-over socket, when its
// start file is no scene file (whether the file exists or not).
TEST(CommandLine, ProgramEndsSilentlyForAFileOfAnotherKind) {
    app();
    qvtest::TempDir dir;
    qvtest::writeText(dir.file("notes.txt"), "text");
    for (const std::string& file : {dir.file("notes.txt"), dir.file("missing.doc")}) {
        QProcess program;
        program.start(programPath(), {QString::fromStdString(file)});
        ASSERT_TRUE(program.waitForFinished(10000)) << file;
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0);
        EXPECT_TRUE(program.readAllStandardOutput().isEmpty());
        EXPECT_FALSE(QFileInfo::exists(
            handOverSocketPath(QString::fromLatin1(currentEdition().programName))));
    }
}
