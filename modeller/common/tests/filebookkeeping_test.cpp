// The file bookkeeping of the settings and the shared file helpers: the recent-file lists, the
// shortened paths, the search paths, the fatal-error box, the stored toolbar layouts, the
// drives and the copies of a scene's files with their conversions.
#include "modellertest.h"

#include "common/fatalerror.h"
#include "common/filecopies.h"
#include "common/fileutil.h"
#include "common/recentfiles.h"
#include "common/toolbarlayouts.h"
#include "settings/qvregistclass.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QStorageInfo>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>

using namespace modellertest;

namespace {

// Runs the settings and file helpers on settings keys and on files in temporary folders, and
// compares what they leave behind with literal expectations. SetUp deletes the keys that the tests
// use, so a test writes its own starting values, calls a helper and reads the result back. The
// fixture for copies adds a source and a target folder: images and list files go into the source,
// the copy functions read a list and fill the target, and the tests inspect the target. Message
// boxes are collected by a BoxRecorder, which is created before the call that may raise one.
class FileBookkeeping : public ::testing::Test {
protected:
    void SetUp() override {
        app();
        productSettings().setProductCode(currentEdition().productCode);
        // The tests read back with root 1 in readString and readLong, so the default root is set
        // to the same number before any key is deleted or written.
        Qvi_RegSetDefaultRoot(1);
        for (const char* key : {"Files", "Directories", "Toolbar", "Toolbar2"}) {
            EngineString name{std::string_view(key)};
            Qvi_RegDeleteKey(name.ref());
        }
    }

    // The values P0..P7 of the key Files, "" where missing.
    std::vector<QString> list(const char* prefix) {
        // A missing value is returned as "-", which keeps a gap in the list apart from a stored
        // empty string.
        std::vector<QString> values;
        for (int i = 0; i < 8; ++i) {
            const QByteArray name = prefix + QByteArray::number(i);
            bool present = false;
            const QString value = readString(1, "Files", name.constData(), &present);
            values.push_back(present ? value : QStringLiteral("-"));
        }
        return values;
    }
    void setList(const char* prefix, const std::vector<QString>& values) {
        // An entry "-" is skipped, not erased. It becomes a gap only if the key was deleted
        // beforehand, as the loop over the cases does.
        for (int i = 0; i < int(values.size()); ++i)
            if (values[size_t(i)] != u"-")
                writeUserString("Files", (prefix + QByteArray::number(i)).constData(),
                                values[size_t(i)]);
    }
};

TEST_F(FileBookkeeping, RecentFileLists) {
    struct Case {
        const char* what;
        int16_t flag;
        std::vector<QString> before;
        QString path;
        std::vector<QString> after;
    };
    auto s = [](const char* text) { return QString::fromUtf8(text); };
    // The new path goes to 0 and the entries before the target move down by one. The target is the
    // first gap or equal entry: with a, b, gap, d, e, x the gap at 2 ends the move, giving x, a,
    // b, d, e, x, so the old x at 5 stays. Blanks are ignored when comparing and are cut from
    // entries that move, while the new path is stored with its blanks. With neither a gap nor an
    // equal entry, entry 7 falls out.
    const Case cases[] = {
        {"already at 3 moves to 0",
         0,
         {s("a"), s("b"), s("c"), s("x"), s("e"), s("f"), s("g"), s("h")},
         s("x"),
         {s("x"), s("a"), s("b"), s("c"), s("e"), s("f"), s("g"), s("h")}},
        {"a full list drops entry 7",
         1,
         {s("a"), s("b"), s("c"), s("d"), s("e"), s("f"), s("g"), s("h")},
         s("新しい"),
         {s("新しい"), s("a"), s("b"), s("c"), s("d"), s("e"), s("f"), s("g")}},
        {"a gap at 2 is the target",
         0,
         {s("a"), s("b"), s("-"), s("d"), s("e"), s("x"), s("-"), s("-")},
         s("x"),
         {s("x"), s("a"), s("b"), s("d"), s("e"), s("x"), s("-"), s("-")}},
        {"blanks trimmed, case counts",
         0,
         {s("  a  "), s("B"), s("-"), s("-"), s("-"), s("-"), s("-"), s("-")},
         s("b"),
         {s("b"), s("a"), s("B"), s("-"), s("-"), s("-"), s("-"), s("-")}},
        {"the same path with blanks",
         0,
         {s("a"), s("/f/x.qzm"), s("-"), s("-"), s("-"), s("-"), s("-"), s("-")},
         s(" /f/x.qzm "),
         {s(" /f/x.qzm "), s("a"), s("-"), s("-"), s("-"), s("-"), s("-"), s("-")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EngineString files{std::string_view("Files")};
        // Both lists live in this key, so deleting it clears what the previous case wrote and lets
        // the last check expect eight gaps in the other list.
        Qvi_RegDeleteKey(files.ref());
        // Flag 0 selects the values OpenFile0 to OpenFile7, any other flag SaveFile0 to SaveFile7.
        const char* prefix = c.flag != 0 ? "SaveFile" : "OpenFile";
        setList(prefix, c.before);
        Qvb_AddRecentFile(c.flag, c.path);
        EXPECT_EQ(list(prefix), c.after);
        // The other list is not touched.
        EXPECT_EQ(list(c.flag != 0 ? "OpenFile" : "SaveFile"), std::vector<QString>(8, "-"));
    }
}

TEST_F(FileBookkeeping, ShortenedPaths) {
    struct Case {
        QString path;
        int maximum;
        QString shortened;
    };
    const QString thirty = QStringLiteral("/home/user/scenes/部屋/house.qzm"); // 30 characters
    // The cases below sit exactly on the limit, so they mean something only if this literal has 30
    // characters; mid(1) then has 29.
    ASSERT_EQ(thirty.size(), 30);
    // A path as long as the maximum is already shortened: 30 characters at maximum 30 change, 29
    // at 30 stay, and 29 at 29 change. The result is the first three characters, "..." and a tail
    // that begins at a separator, either slash or backslash. Without any separator only the last
    // character is left as the tail, hence "abc...9".
    const Case cases[] = {
        {thirty, 30, QStringLiteral("/ho.../user/scenes/部屋/house.qzm")},
        {thirty.mid(1), 30, thirty.mid(1)},
        {thirty.mid(1), 29, QStringLiteral("hom.../scenes/部屋/house.qzm")},
        {QStringLiteral("C:\\Data\\Scenes\\Kitchen\\kitchen.qzm"), 30,
         QStringLiteral("C:\\...\\Kitchen\\kitchen.qzm")},
        {QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789"), 30, QStringLiteral("abc...9")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(Qvb_ShortenPath(c.path, c.maximum), c.shortened);
    }
}

TEST_F(FileBookkeeping, SearchPathsFromTheSettings) {
    // Puts a path into the engine while the settings hold none. The load must drop it and also
    // write the missing count to the settings as 0.
    Qvi_SetSearchPath(1, 0, EngineString(QStringLiteral("/old")).ref());
    Qvb_LoadSearchPaths();
    EXPECT_EQ(Qvi_GetSearchPathNum(1), 0);
    // Starts at -1 so that a count that was never read cannot pass for the expected 0.
    int32_t count = -1;
    ASSERT_TRUE(readLong(1, "Directories", "SearchPathNum", &count));
    EXPECT_EQ(count, 0);

    writeUserString("Directories", "SearchPath0", QStringLiteral("  /data/テクスチャ  "));
    {
        EngineString key{std::string_view("Directories")};
        const int32_t handle = Qvi_RegOpenKey(key.ref());
        EngineString name{std::string_view("SearchPathNum")};
        // The count says 2 although only SearchPath0 exists. The load goes by the count, so the
        // second path arrives as an empty string instead of being left out, and the first one
        // arrives without its outer blanks.
        Qvi_RegSetValueLong(handle, name.ref(), 2);
        Qvi_RegCloseKey(handle);
    }
    Qvb_LoadSearchPaths();
    ASSERT_EQ(Qvi_GetSearchPathNum(1), 2);
    EngineString first, second;
    Qvi_GetSearchPath(1, 0, first.ref());
    Qvi_GetSearchPath(1, 1, second.ref());
    EXPECT_EQ(first.text(), QStringLiteral("/data/テクスチャ"));
    EXPECT_EQ(second.text(), QString());
    // The engine's list is not part of the keys that SetUp deletes, so it is emptied here for the
    // tests that follow.
    Qvi_ClearSearchPath(1);
}

TEST_F(FileBookkeeping, FatalErrorBoxAndTable) {
    BoxRecorder boxes;
    // Number 0 means no error: the call returns 0 and raises no box, whatever the description and
    // the place say.
    EXPECT_EQ(Qvb_ReportFatalError(0, QStringLiteral("x"), QStringLiteral("A.B")), 0);
    EXPECT_TRUE(boxes.boxes.empty());
    // make_exception_ptr hands over the exception without throwing it. filesystem_error is a
    // system_error, and its code for a missing file becomes number 53.
    const FatalErrorInfo error =
        fatalErrorOf(std::make_exception_ptr(std::filesystem::filesystem_error(
            "open", std::make_error_code(std::errc::no_such_file_or_directory))));
    EXPECT_EQ(error.number, 53);
    Qvb_ReportFatalError(error.number, error.description,
                         QStringLiteral("FileSelectForm.OKCommand_Click"));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].title, QStringLiteral("エラー"));
    EXPECT_EQ(boxes.boxes[0].style, QV_MB_OK | QV_MB_ICONWARNING);
    // The number, its description and the place in brackets are put into one fixed text; lines are
    // parted by \r alone, not by \n.
    EXPECT_EQ(boxes.boxes[0].text,
              QStringLiteral("エラー番号  53 でエラーが発生しました。 \r"
                             "ファイルが見つかりません。[FileSelectForm.OKCommand_Click]\r\r"
                             "現在作業中のファイルを保存後、強制終了します。\r"
                             "(致命的なエラーの場合は保存できない場合があります)"));

    struct Case {
        std::exception_ptr error;
        int16_t number;
    };
    // A RunTimeError keeps its own number, a system_error is told by its code (no space 61, no
    // permission 70), and standard exceptions have numbers of their own. Something that is no
    // exception class, such as the int 42, ends as 5.
    const Case cases[] = {
        {std::make_exception_ptr(RunTimeError(32755, {})), 32755},
        {std::make_exception_ptr(std::bad_alloc()), 7},
        {std::make_exception_ptr(std::out_of_range("x")), 9},
        {std::make_exception_ptr(
             std::system_error(std::make_error_code(std::errc::no_space_on_device))),
         61},
        {std::make_exception_ptr(
             std::system_error(std::make_error_code(std::errc::permission_denied))),
         70},
        {std::make_exception_ptr(42), 5},
    };
    for (const Case& c : cases) {
        const FatalErrorInfo info = fatalErrorOf(c.error);
        EXPECT_EQ(info.number, c.number);
        EXPECT_FALSE(info.description.isEmpty());
    }
    EXPECT_EQ(runTimeErrorText(32755), QStringLiteral("キャンセルが選択されました。"));
}

TEST_F(FileBookkeeping, ToolbarLayoutValues) {
    struct Case {
        const char* what;
        QByteArray bytes;
        bool valid;
    };
    const std::vector<int32_t> good = {100, -1, 208, 150};
    const QByteArray goodBytes = toolbarLayoutBytes(good);
    // Entries are accepted from 100 to 208, and -1 as the separator; 99, 209 and -2 lie just
    // outside. A button may stand only once, a separator repeatedly. An empty value is a valid
    // layout, whereas 15 of the 16 bytes are refused because the last entry is cut.
    const Case cases[] = {
        {"four entries", goodBytes, true},
        {"empty", QByteArray(), true},
        {"a length not a multiple of 4", goodBytes.left(15), false},
        {"an entry of 99", toolbarLayoutBytes({100, 99}), false},
        {"an entry of 209", toolbarLayoutBytes({209}), false},
        {"-2", toolbarLayoutBytes({-2}), false},
        {"a button twice", toolbarLayoutBytes({100, 101, 100}), false},
        {"separators twice", toolbarLayoutBytes({-1, -1, 101}), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(parseToolbarLayout(c.bytes).has_value(), c.valid);
    }
    EXPECT_EQ(*parseToolbarLayout(goodBytes), good);
    // Fixes the stored form as 32-bit numbers with the low byte first: 100 is 64000000, -1 is
    // ffffffff, 208 is d0000000 and 150 is 96000000. Layouts already stored become unreadable if
    // this changes.
    EXPECT_EQ(goodBytes.toHex(), QByteArray("64000000ffffffffd000000096000000"));
}

TEST_F(FileBookkeeping, Drives) {
    qvtest::TempDir dir;
    FileUtilClass drive;
    struct Case {
        QString given;
        QString stored;
    };
    // "c" is raised to upper case and completed to "C:\", while "c:\" is kept as given, small
    // letter included. "d:" is completed like a bare letter and so gets a second colon.
    for (const Case& c : {Case{QStringLiteral("c"), QStringLiteral("C:\\")},
                          Case{QStringLiteral("c:\\"), QStringLiteral("c:\\")},
                          Case{QStringLiteral("d:"), QStringLiteral("D::\\")}}) {
        drive.setDrive(c.given);
        EXPECT_EQ(drive.Drive(), c.stored);
    }
    drive.setDrive(QStringLiteral("c:\\"));
    EXPECT_FALSE(drive.Enabled()); // looked for as stored, in upper case
    EXPECT_EQ(drive.MediaType(), 1);
    drive.setDrive(QStringLiteral("c"));
    EXPECT_TRUE(drive.Enabled());
    EXPECT_TRUE(drive.MediaCondition());

    drive.setDrive(QString::fromStdString(dir.path()));
    const int32_t kind = drive.MediaType();
    // The kind depends on the machine that runs the test, so only the range is checked; 1 is the
    // answer for a drive that is not found.
    EXPECT_TRUE(kind >= 2 && kind <= 6) << kind;
    EXPECT_TRUE(drive.MediaCondition());
    const double all = drive.AllSpace(), free = drive.FreeSpace();
    EXPECT_GT(all, 0);
    EXPECT_LE(free, all);
    // The total can be compared exactly because it stays the same between two queries. The free
    // space may change meanwhile, so it is only held against the total.
    EXPECT_EQ(all, double(QStorageInfo(QString::fromStdString(dir.path())).bytesTotal()));

    drive.setDrive(QString::fromStdString(dir.file("missing")));
    EXPECT_EQ(drive.MediaType(), 1);
    EXPECT_FALSE(drive.MediaCondition());
    EXPECT_EQ(drive.AllSpace(), all); // a failed query keeps the last numbers

    qvtest::writeText(dir.file("a.txt"), "x");
    EXPECT_EQ(FileUtilClass::GetAttribute(QString::fromStdString(dir.file("missing"))), -1);
    // The value is the file's mode as stat gives it, which is why S_ISREG can be applied; -1 above
    // stands for a missing file.
    const int32_t attribute =
        FileUtilClass::GetAttribute(QString::fromStdString(dir.file("a.txt")));
    EXPECT_TRUE(S_ISREG(attribute));
}

// ---- Copies ------------------------------------------------------------------------------------

class FileCopies : public FileBookkeeping {
protected:
    QString src(const char* name) { return QString::fromStdString(source_.file(name)); }
    QString dst(const char* name) { return QString::fromStdString(target_.file(name)); }
    QString targetFolder() { return QString::fromStdString(target_.path()); }
    // Leaves one black pixel at (0, 0) on an otherwise plain colour. The transparency checks rely
    // on it: they compare that corner with (1, 1).
    void image(const char* name, const char* format, QColor colour = Qt::red) {
        QImage picture(4, 3, QImage::Format_RGB32);
        picture.fill(colour);
        picture.setPixelColor(0, 0, Qt::black);
        ASSERT_TRUE(picture.save(src(name), format));
    }
    // Writes the number of lines first and then the lines, each ended by \r\n, in the engine's
    // text encoding. Every call overwrites the same list.txt in the source folder, so a list has
    // to be used before the next one is made.
    QString list(const QStringList& lines) {
        const QString path = QString::fromStdString(source_.file("list.txt"));
        QString text = QString::number(lines.size()) + QStringLiteral("\r\n");
        for (const QString& line : lines)
            text += line + QStringLiteral("\r\n");
        qvtest::writeText(path.toStdString(), toEngineText(text));
        return path;
    }
    // The number is set right in six columns and followed by two blanks: 1 and "/x" give five
    // blanks, "1", two blanks and "/x".
    static QString numbered(int n, const QString& path) {
        return QStringLiteral("%1  %2").arg(n, 6).arg(path);
    }
    // Three quoted fields: the source path, the transparency switch, and the name from which the
    // copy gets its own.
    static QString vrml(const QString& path, int transparent, const QString& copy) {
        return QStringLiteral("\"%1\" \"%2\" \"%3\"").arg(path).arg(transparent).arg(copy);
    }
    QString formatOf(const QString& path) {
        return QString::fromLatin1(QImageReader(path).format());
    }

    qvtest::TempDir source_, target_;
};

TEST_F(FileCopies, PlainListCopiesAndReportsTheMissingOnce) {
    BoxRecorder boxes;
    qvtest::writeText(source_.file("sound.wav"), "RIFF");
    qvtest::writeText(target_.file("here.wav"), "HERE");
    const QString listFile = list(
        {numbered(1, src("sound.wav")), numbered(2, src("gone1.wav")), numbered(3, dst("here.wav")),
         numbered(4, src("gone2.wav")), numbered(5, QStringLiteral("C:\\sounds\\..")),
         numbered(6, src("..")), numbered(7, QStringLiteral("\\\\x/a\tb"))});
    // Missing files do not change the result: 1 says that the list was read to its end, and the
    // box alone tells what was not copied.
    EXPECT_EQ(Qvb_CopyListedFiles(targetFolder(), listFile), 1);
    EXPECT_EQ(qvtest::readText(target_.file("sound.wav")), "RIFF");
    EXPECT_EQ(qvtest::readText(target_.file("here.wav")), "HERE"); // not onto itself
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].title, QStringLiteral("ファイルのコピー"));
    EXPECT_EQ(boxes.boxes[0].style, 0x10);
    EXPECT_EQ(boxes.boxes[0].text, QStringLiteral("以下のファイルが見付かりません。\n"
                                                  "    「gone1.wav」\n    「gone2.wav」\n"
                                                  "    「C:\\sounds\\..」\n    「") +
                                       src("..") + QStringLiteral("」\n    「\\\\x/a\tb」\n"));
    // Nothing was written outside the target folder.
    EXPECT_EQ(QDir(targetFolder()).entryList(QDir::Files).size(), 2);

    // A count above the lines, or a line without the number's blank, stops with -1.
    EXPECT_EQ(Qvb_CopyListedFiles(targetFolder(), QStringLiteral("/nonexistent/list.txt")), -1);
    // Announces three lines but holds one, so reading runs out at the second.
    qvtest::writeText(source_.file("bad.txt"), "3\r\n     1  /x\r\n");
    EXPECT_EQ(Qvb_CopyListedFiles(targetFolder(), src("bad.txt")), -1);
}

TEST_F(FileCopies, VrmlTexturesConvertedToTheWorldsFormat) {
    image("wood.jpg", "JPG");
    image("stone.png", "PNG", Qt::blue);
    image("sky.bmp", "BMP", Qt::green);
    image("leaf.gif.bmp", "BMP", Qt::yellow); // ".gif" in the name, a BMP inside
    qvtest::writeText(source_.file("notes.jpg"), "not an image");
    struct Case {
        int32_t format;
        QStringList lines;
        std::map<QString, QString> written; // copy name -> format read from it
        QStringList failed;
    };
    // The expected files show the format numbers: 0 gives JPEG, 1 BMP, 2 GIF and 3 PNG. The copy
    // takes the base of its name from the third field and the suffix from the format, so
    // "qztex_3.bmp" becomes "qztex_3.png" and "leaf.gif.bmp" loses both suffixes to become
    // "leaf.jpg". notes.jpg is no image: format 0 copies it, format 3 has to decode it and fails.
    const Case cases[] = {
        {3,
         {vrml(src("wood.jpg"), 1, src("wood.jpg")), vrml(src("stone.png"), 0, src("stone.png")),
          vrml(src("sky.bmp"), 0, QStringLiteral("qztex_3.bmp"))},
         {{"wood.png", "png"}, {"stone.png", "png"}, {"qztex_3.png", "png"}},
         {}},
        {1,
         {vrml(src("wood.jpg"), 0, src("wood.jpg")), vrml(src("stone.png"), 0, src("stone.png"))},
         {{"wood.bmp", "bmp"}, {"stone.bmp", "bmp"}},
         {}},
        {2, {vrml(src("sky.bmp"), 0, src("sky.bmp"))}, {{"sky.gif", "gif"}}, {}},
        {0,
         {vrml(src("sky.bmp"), 0, QStringLiteral("qztex_7.bmp")),
          vrml(src("notes.jpg"), 0, src("notes.jpg")),
          vrml(src("leaf.gif.bmp"), 0, src("leaf.gif.bmp"))},
         {{"qztex_7.jpg", "jpeg"}, {"notes.jpg", "jpeg"}, {"leaf.jpg", "jpeg"}},
         {}},
        {3, {vrml(src("notes.jpg"), 0, src("notes.jpg"))}, {}, {src("notes.jpg")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        // Empties the target for each case; otherwise a file from an earlier case, such as
        // stone.png, could satisfy the check without being written again.
        std::filesystem::remove_all(target_.path());
        std::filesystem::create_directories(target_.path());
        BoxRecorder boxes;
        // The result is 1 even for the case with a failed conversion, which is reported by the box
        // only.
        EXPECT_EQ(Qvb_CopyTexturesForVRML(targetFolder(), list(c.lines), c.format), 1);
        for (const auto& [name, format] : c.written) {
            const QString path = dst(name.toUtf8().constData());
            if (c.format == 0 && name == u"notes.jpg") {
                // A JPEG source is copied as it stands, whatever it holds.
                EXPECT_EQ(qvtest::readText(path.toStdString()), "not an image");
                // The checks below would fail here, since the copied bytes are plain text that no
                // image reader accepts.
                continue;
            }
            EXPECT_EQ(formatOf(path), format) << name.toStdString();
            EXPECT_FALSE(QImage(path).isNull()) << name.toStdString();
        }
        if (c.failed.isEmpty()) {
            EXPECT_TRUE(boxes.boxes.empty());
        } else {
            ASSERT_EQ(boxes.boxes.size(), 1u);
            // The failed file is named by its whole source path, not by the name of the copy.
            EXPECT_EQ(boxes.boxes[0].text,
                      QStringLiteral("以下のファイルを変換できませんでした。\n    「") +
                          c.failed[0] + QStringLiteral("」\n"));
        }
    }
    // The PNG converter made black transparent for the switch 1.
    std::filesystem::remove_all(target_.path());
    std::filesystem::create_directories(target_.path());
    // sky.bmp has to be converted, so the switch applies to it, while stone.png is in the wanted
    // format already and is only copied. Its black corner therefore stays opaque although its
    // switch is 1 too.
    ASSERT_EQ(Qvb_CopyTexturesForVRML(targetFolder(),
                                      list({vrml(src("sky.bmp"), 1, src("sky.bmp")),
                                            vrml(src("stone.png"), 1, QStringLiteral("x.png"))}),
                                      3),
              1);
    const QImage sky(dst("sky.png"));
    // The black corner has become fully transparent, and the green pixel at (1, 1) has kept its
    // full alpha.
    EXPECT_EQ(qAlpha(sky.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(sky.pixel(1, 1)), 255);
    // A PNG source is copied unchanged under the copy name's base.
    EXPECT_EQ(QImage(dst("x.png")).pixelColor(0, 0), QColor(Qt::black));
    // The copy is named after the third field, x.png, so nothing may appear under the source's
    // name.
    EXPECT_FALSE(QFile::exists(dst("stone.png")));

    BoxRecorder boxes;
    // Missing textures are listed with their whole path, unlike the missing files of the plain
    // list. A source ending in ".." counts as missing as well, and the call still returns 1.
    EXPECT_EQ(
        Qvb_CopyTexturesForVRML(targetFolder(),
                                list({vrml(src("gone.jpg"), 0, src("gone.jpg")),
                                      vrml(QStringLiteral("/a/.."), 0, QStringLiteral(".."))}),
                                0),
        1);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, QStringLiteral("以下のファイルが見付かりません。\n    「") +
                                       src("gone.jpg") + QStringLiteral("」\n    「/a/..」\n"));
    // A field whose quote is never closed makes the line unreadable, and the call stops with -1
    // instead of listing a missing file.
    EXPECT_EQ(Qvb_CopyTexturesForVRML(targetFolder(), list({QStringLiteral("\"unclosed")}), 0), -1);
}

} // namespace
