// The desktop entries and MIME types of the two editions, checked by the freedesktop tools.
#include "modellertest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <gtest/gtest.h>

using namespace modellertest;

namespace {

// Path below the source tree's data folder, for checking the files as they are kept there;
// stagedFile gives the path of a staged copy.
QString dataFile(const char* name) {
    return QString::fromStdString(qvtest::sourceDir()) + QStringLiteral("/data/") +
           QString::fromLatin1(name);
}

// Both editions' files are looked up under the one share/quorvel folder, those of marlowx too.
QString stagedFile(const char* name) {
    return QString::fromStdString(qvtest::stageDir()) + QStringLiteral("/share/quorvel/") +
           QString::fromLatin1(name);
}

// Runs a tool to its end and returns its standard output and error as one text, so that a failed
// check can print the tool's own message. exitCode is -1 when the tool did not end normally.
QString run(const QString& tool, const QStringList& arguments, int* exitCode) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(tool, arguments);
    // False after 30 seconds, but also when the tool could not be started; both give -1 and the
    // same text.
    if (!process.waitForFinished(30000)) {
        *exitCode = -1;
        return QStringLiteral("did not finish");
    }
    *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return QString::fromUtf8(process.readAll());
}

// Value of the first line that starts with "key=", empty if there is none: from "Exec=quorvel %f"
// the key Exec gives "quorvel %f". MultilineOption lets ^ and $ match at each line instead of only
// at the ends of the text. The key goes into the pattern unescaped, so it must hold no regular
// expression characters.
QString entryValue(const QString& entry, const char* key) {
    const QRegularExpression line(QStringLiteral("^%1=(.*)$").arg(QString::fromLatin1(key)),
                                  QRegularExpression::MultilineOption);
    return line.match(entry).captured(1);
}

} // namespace

TEST(DesktopFiles, EntriesValidateAndNameThePrograms) {
    app();
    const QString validate =
        QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    ASSERT_FALSE(validate.isEmpty()) << "desktop-file-validate (package desktop-file-utils)";
    const QString mime = QString::fromUtf8(
        qvtest::readText(dataFile("desktop/vendra-mime.xml").toStdString()).c_str());
    for (const char* program : {"quorvel", "marlowx"}) {
        SCOPED_TRACE(program);
        const QString file =
            dataFile("desktop/") + QString::fromLatin1(program) + QStringLiteral(".desktop");
        int exitCode = 0;
        const QString output = run(validate, {file}, &exitCode);
        EXPECT_EQ(exitCode, 0) << output.toStdString();
        // The validator can print warnings or hints and still exit with 0, so any output at all
        // fails the entry.
        EXPECT_TRUE(output.trimmed().isEmpty()) << output.toStdString();

        const QString entry = QString::fromStdString(qvtest::readText(file.toStdString()));
        const QString exec = entryValue(entry, "Exec");
        EXPECT_EQ(exec, QString::fromLatin1(program) + QStringLiteral(" %f"));
        EXPECT_TRUE(QFileInfo(QString::fromStdString(qvtest::stageDir()) + QStringLiteral("/bin/") +
                              QString::fromLatin1(program))
                        .isExecutable());
        const QString icon = entryValue(entry, "Icon");
        EXPECT_TRUE(QFileInfo::exists(dataFile("pictures/") + icon + QStringLiteral(".svg")));
        // Each edition opens both kinds of scene file, and every type is one of ours.
        const QStringList types = entryValue(entry, "MimeType").split(u';', Qt::SkipEmptyParts);
        // Desktop entry lists usually end in a semicolon; SkipEmptyParts keeps "a;b;" at two types
        // instead of three.
        EXPECT_EQ(types.size(), 2);
        for (const QString& type : types)
            EXPECT_TRUE(mime.contains(QStringLiteral("type=\"") + type + u'"'))
                << type.toStdString();
    }
}

TEST(DesktopFiles, MimeDatabaseKnowsBothExtensions) {
    app();
    const QString update = QStandardPaths::findExecutable(QStringLiteral("update-mime-database"));
    ASSERT_FALSE(update.isEmpty()) << "update-mime-database (package shared-mime-info)";
    qvtest::TempDir dir;
    // The tool reads the XML files in the packages folder below the root it is given and writes
    // its results beside that folder, so a temporary root leaves the user's own MIME database
    // alone.
    const QString root = QString::fromStdString(dir.path()) + QStringLiteral("/mime");
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/packages")));
    ASSERT_TRUE(QFile::copy(dataFile("desktop/vendra-mime.xml"),
                            root + QStringLiteral("/packages/vendra-mime.xml")));
    int exitCode = 0;
    const QString output = run(update, {root}, &exitCode);
    ASSERT_EQ(exitCode, 0) << output.toStdString();
    // A globs2 line reads weight:type:pattern; the searched text starts at the type, so the weight
    // does not matter.
    const std::string globs = qvtest::readText((root + QStringLiteral("/globs2")).toStdString());
    EXPECT_NE(globs.find("application/x-quorvel-scene:*.qzm"), std::string::npos) << globs;
    EXPECT_NE(globs.find("application/x-marlowx-data:*.hsd"), std::string::npos) << globs;
    for (const char* type : {"x-quorvel-scene", "x-marlowx-data"})
        EXPECT_TRUE(QFileInfo::exists(root + QStringLiteral("/application/") +
                                      QString::fromLatin1(type) + QStringLiteral(".xml")))
            << type;
}

TEST(DesktopFiles, PicturesAreStagedIntoTheProgramFolder) {
    app();
    // A missing or unreadable picture loads as a null image of size 0 x 0, so the size check
    // catches that as well.
    for (const char* name : {"pictures/quorvel-splash.png", "pictures/marlowx-splash.png"}) {
        const QImage picture(stagedFile(name));
        EXPECT_EQ(picture.size(), QSize(400, 255)) << name;
    }
    for (const char* name : {"pictures/quorvel.png", "pictures/marlowx.png"}) {
        const QImage icon(stagedFile(name));
        EXPECT_EQ(icon.size(), QSize(256, 256)) << name;
        EXPECT_TRUE(icon.hasAlphaChannel()) << name;
    }
    for (const char* name :
         {"desktop/quorvel.desktop", "desktop/marlowx.desktop", "desktop/vendra-mime.xml"})
        EXPECT_TRUE(QFileInfo::exists(stagedFile(name))) << name;
}
