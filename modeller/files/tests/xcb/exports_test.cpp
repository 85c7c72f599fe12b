// The export commands on a real X server over the real engine and z-buffer library: VRML worlds
// with their copied textures and background (read back by tovrmlx3d), the perspective view saved
// as a bitmap at the view's size and at another, a failed render falling back to the capture,
// and the render file handed to a fixture front-end program.
#include "outputtest.h"

#include "common/mainstate.h"
#include "common/menustate.h"
#include "common/statuspanels.h"
#include "files/etcfileform.h"
#include "files/exportcommands.h"
#include "mainwindow/mainwindow.h"
#include "settings/enginetext.h"
#include "settings/qvregistclass.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace modellertest;
using namespace outputtest;

namespace {

// The format is named outright, so the file is a BMP whatever the path's suffix. A failed save
// marks the test as failed but returns only from this helper, so the caller carries on.
void writeBitmap(const QString& path, QColor colour, QSize size = {16, 16}) {
    QImage image(size, QImage::Format_RGB888);
    image.fill(colour);
    ASSERT_TRUE(image.save(path, "BMP"));
}

// 24-bit BMP header fields.
struct BmpInfo {
    // The zeros stand until a header has been read; they equal no size or depth the tests expect.
    int width = 0, height = 0, bits = 0;
};
// Measures a written picture through the engine's own header reader instead of Qt. The fourth
// value it returns, the size, is dropped.
BmpInfo bmpInfo(const QString& path) {
    EngineString name(path);
    int32_t w = 0, h = 0, bits = 0, size = 0;
    Qvi_GetBmpSize(name.ref(), &w, &h, &bits, &size);
    return {w, h, bits};
}

// Adds one ready scene to the output window fixture. Most tests here start from it and then drive
// the window's menu commands through the file dialog.
class ExportsTest : public OutputWindowTest {
public:
    // A textured box under the root and a background picture.
    void texturedScene() {
        // The base names matter later: the VRML tests look for copies called wood and sky, and the
        // missing-texture test deletes wood.bmp from this same place.
        const QString texture = root_ + QStringLiteral("/wood.bmp");
        writeBitmap(texture, QColor(160, 90, 40));
        const QString sky = root_ + QStringLiteral("/sky.bmp");
        // The sky is far from the wood in colour (blue 230 against 40), so a single corner pixel
        // can later tell the background from the box.
        writeBitmap(sky, QColor(90, 140, 230));
        const int32_t part = boxPart();
        EngineString name(texture);
        const int32_t tex = Qvi_CreateTexture(name.ref());
        // A negative index means no texture was made. The assertion leaves only this method, so
        // the calling test goes on with a scene that has no texture on its box.
        ASSERT_GE(tex, 0);
        Qvi_SetPartsTexture(part, tex);
        Qvi_CalcPartsTexture(part);
        EngineString back(sky);
        Qvi_SetBackImage(back.ref());
        // A second part written into an inline file of its own.
        const int32_t shelf = boxPart();
        // The name carries no folder. Where the file lands is left to the export's script option,
        // which is what the VRML tests vary.
        EngineString url(QStringLiteral("shelf.wrl"));
        ASSERT_EQ(Qvi_SetPartsInline(shelf, url.ref(), 1), 0);
        Qvi_ViewWholePerspective(1, 0.0f, 1.0f);
    }
};

// ---- VRML ---------------------------------------------------------------------------------------

struct VrmlCase {
    // Used both as the trace label and as the name of the case's folder under root_, so it must be
    // unique and valid as a folder name.
    const char* name;
    int textureOption; // 1 beside the world, 2 a named folder
    int formatOption;  // 0 BMP, 1 JPEG, 2 PNG
    bool asciiNames;
    // The suffix expected on the copied pictures; it has to agree with formatOption in the same
    // row, as .jpg does with 1.
    const char* extension;
    int scriptOption; // 1 beside the world, 2 the folder "data"
    // Holds UTF-8, since one row has a Japanese file name, and so is read with fromUtf8 where the
    // other strings use fromLatin1.
    const char* background;
    const char* backgroundName; // the copy's base name
};

TEST_F(ExportsTest, VrmlWorldsCarryTheirTexturesAndBackgroundInTheChosenFolders) {
    texturedScene();
    // The last two rows differ only in the background's file name. With ASCII names asked for,
    // sky.bmp keeps its name while the Japanese one is expected as qztex_bk.png, so a plain name
    // must not be replaced needlessly.
    const VrmlCase cases[] = {
        {"beside_bmp", 1, 0, false, ".bmp", 1, "sky.bmp", "sky"},
        {"folder_jpeg", 2, 1, false, ".jpg", 2, "sky.bmp", "sky"},
        {"folder_png_ascii", 2, 2, true, ".png", 2, "sky.bmp", "sky"},
        {"folder_png_ascii_japanese", 2, 2, true, ".png", 2, "空.bmp", "qztex_bk"},
    };
    for (const VrmlCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A folder for each case keeps the files of an earlier one from satisfying the checks of a
        // later one, as the scene itself is built once and shared.
        const QString folder = root_ + u'/' + QString::fromLatin1(c.name);
        QDir().mkpath(folder);
        const QString world = folder + QStringLiteral("/world.wrl");
        const QString sky = root_ + u'/' + QString::fromUtf8(c.background);
        writeBitmap(sky, QColor(90, 140, 230));
        // The background is set again in each round because the row may name another file than the
        // one texturedScene gave the engine.
        EngineString back(sky);
        Qvi_SetBackImage(back.ref());
        // The answer has to exist before the menu click, since the dialog is filled in while that
        // click is still running.
        DialogAnswer answer([&](QWidget* form) {
            child<QCheckBox>(form, QStringLiteral("TextureCheck"))->setChecked(true);
            child<QRadioButton>(form, QStringLiteral("TextureOption%1").arg(c.textureOption))
                ->setChecked(true);
            // The folder name is typed in each case, even for option 1. There the pictures are
            // still expected beside the world, so the text must have no effect.
            child<QLineEdit>(form, QStringLiteral("FilePath0"))->setText(QStringLiteral("tex"));
            child<QRadioButton>(form, QStringLiteral("TextureTypeOption%1").arg(c.formatOption))
                ->setChecked(true);
            child<QCheckBox>(form, QStringLiteral("AscConvOption"))->setChecked(c.asciiNames);
            child<QRadioButton>(form, QStringLiteral("ScriptOption%1").arg(c.scriptOption))
                ->setChecked(true);
            child<QLineEdit>(form, QStringLiteral("FilePath2"))->setText(QStringLiteral("data"));
            okWith(form, world);
        });
        // Collects message boxes shown during the export; the loop below turns each one into a
        // failure that quotes its text.
        BoxRecorder boxes;
        window_->menuClick(QStringLiteral("WriteVRMLMenu"));
        EXPECT_EQ(answer.seen, QStringLiteral("Etc_FileForm"));
        // The later checks read this file, so its absence ends the whole test and the remaining
        // cases are not run.
        ASSERT_TRUE(QFileInfo(world).isFile());
        for (const Box& box : boxes.boxes)
            ADD_FAILURE() << box.text.toStdString();
        const QString textures = c.textureOption == 1 ? folder : folder + QStringLiteral("/tex");
        const QString ext = QString::fromLatin1(c.extension);
        EXPECT_TRUE(QFileInfo(textures + QStringLiteral("/wood") + ext).isFile());
        const QString backName = QString::fromUtf8(c.backgroundName) + ext;
        EXPECT_TRUE(QFileInfo(textures + u'/' + backName).isFile()) << backName.toStdString();
        // A world that cannot be opened gives an empty array, which makes the text checks below
        // fail in the ordinary way.
        const QByteArray text = [&] {
            QFile f(world);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        EXPECT_TRUE(text.startsWith("#VRML V2.0 utf8"));
        EXPECT_TRUE(text.contains(("wood" + ext).toLatin1())) << text.left(4000).toStdString();
        EXPECT_TRUE(text.contains(backName.toLatin1())) << text.left(3000).toStdString();
        // The inline part's own file in the inline folder, named in the world.
        const QString inlines = c.scriptOption == 1 ? folder : folder + QStringLiteral("/data");
        EXPECT_TRUE(QFileInfo(inlines + QStringLiteral("/shelf.wrl")).isFile());
        EXPECT_TRUE(text.contains("shelf.wrl"));
        // An independent reader takes the world, and finds every node it names.
        EXPECT_EQ(qvtest::vrmlReaderComplaints(world.toStdString()), "");
        // The list of textures may be used only during the export; it must be gone from the
        // temporary folder afterwards.
        EXPECT_FALSE(QFileInfo(TempFolder + QStringLiteral("/texlist.txt")).exists());
        // Nothing left beside the world but what belongs to it.
        for (const QString& entry : QDir(folder).entryList(QDir::Files | QDir::Hidden))
            EXPECT_FALSE(entry.startsWith(u'.')) << entry.toStdString();
    }
}

TEST_F(ExportsTest, VrmlWithNothingCopiedMakesNoFoldersAndADeclinedOverwriteKeepsTheFile) {
    texturedScene();
    const QString world = root_ + QStringLiteral("/plain.wrl");
    {
        // This answer lives in a block of its own, so it is gone before the second export opens
        // the dialog again.
        DialogAnswer answer([&](QWidget* form) {
            child<QCheckBox>(form, QStringLiteral("TextureCheck"))->setChecked(false);
            child<QCheckBox>(form, QStringLiteral("SoundCheck"))->setChecked(false);
            // The scene still has its inline part. Option 1 puts shelf.wrl beside the world, so it
            // needs no folder either.
            child<QRadioButton>(form, QStringLiteral("ScriptOption1"))->setChecked(true);
            okWith(form, world);
        });
        window_->menuClick(QStringLiteral("WriteVRMLMenu"));
    }
    ASSERT_TRUE(QFileInfo(world).isFile());
    // texturedScene writes only files into root_, so a folder found here would have been made by
    // the export.
    EXPECT_EQ(QDir(root_).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList());
    // Replaces the real world with a short marker, so that any write during the declined export
    // shows up as changed text.
    qvtest::writeText(world.toStdString(), "old");
    const std::vector<Box> boxes = declineOverwrite(*window_, "WriteVRMLMenu", world);
    // Stops the test before boxes[0] is read from an empty list.
    ASSERT_GE(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("同名ファイルが存在します。上書きしますか？"));
    EXPECT_EQ(qvtest::readText(world.toStdString()), "old");
}

// A world whose full path is typed while the dialog shows another folder (the program's own, as
// a first export finds it): its companion folders go beside the world, and only those it fills.
TEST_F(ExportsTest, VrmlFoldersGoBesideTheWorldAndOnlyWhereFilesGoInto) {
    texturedScene();
    const QString program = root_ + QStringLiteral("/program");
    const QString elsewhere = root_ + QStringLiteral("/elsewhere");
    QDir().mkpath(program);
    QDir().mkpath(elsewhere);
    const QString world = elsewhere + QStringLiteral("/world.wrl");
    DialogAnswer answer([&](QWidget* form) {
        auto* dialog = qobject_cast<Etc_FileForm*>(form);
        ASSERT_NE(dialog, nullptr);
        // The dialog now shows a folder other than the world's. If companion folders were made
        // relative to the shown folder, they would turn up in program.
        ASSERT_TRUE(dialog->setFolder(program));
        child<QCheckBox>(form, QStringLiteral("TextureCheck"))->setChecked(true);
        // No picture format is chosen in this test, which is why the texture is later looked for
        // as wood.* and must be found exactly once.
        child<QRadioButton>(form, QStringLiteral("TextureOption2"))->setChecked(true);
        child<QLineEdit>(form, QStringLiteral("FilePath0"))->setText(QStringLiteral("image"));
        child<QCheckBox>(form, QStringLiteral("SoundCheck"))->setChecked(true);
        child<QRadioButton>(form, QStringLiteral("SoundOption2"))->setChecked(true);
        // A sound folder is asked for although the scene has no sound, so the name is known to the
        // export but must not be turned into a folder.
        child<QLineEdit>(form, QStringLiteral("FilePath1"))->setText(QStringLiteral("sound"));
        child<QRadioButton>(form, QStringLiteral("ScriptOption2"))->setChecked(true);
        child<QLineEdit>(form, QStringLiteral("FilePath2"))->setText(QStringLiteral("data"));
        // The full path in the name field has to win over the folder shown. It is typed last, just
        // before OK, once the options are in place.
        child<QLineEdit>(form, QStringLiteral("Filename"))->setText(world);
        child<QPushButton>(form, QStringLiteral("OKCmd"))->click();
    });
    window_->menuClick(QStringLiteral("WriteVRMLMenu"));
    ASSERT_TRUE(QFileInfo(world).isFile());
    EXPECT_EQ(QDir(program).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    // The textures and the inline part's file have their folders; no sound, no sound folder.
    EXPECT_EQ(
        QDir(elsewhere + QStringLiteral("/image")).entryList({QStringLiteral("wood.*")}).size(), 1);
    EXPECT_TRUE(QFileInfo(elsewhere + QStringLiteral("/data/shelf.wrl")).isFile());
    EXPECT_FALSE(QFileInfo(elsewhere + QStringLiteral("/sound")).exists());
}

// ---- Image
// ---------------------------------------------------------------------------------------

TEST_F(ExportsTest, ImagesAtTheViewSizeAreCapturedAndAtAnotherRenderedOrFallBack) {
    texturedScene();
    // Measured before the cases are built, because the expected sizes of three of them are taken
    // from it.
    const QSize area = window_->areaSize(3);
    struct Case {
        const char* name;
        int option; // AVISizeOption: 0 the view's size, 3 typed
        // Read only for option 3; the first case leaves it empty.
        QSize typed;
        bool breakRenderer;
        QSize expected;
    };
    // In one_side_differs the width is the view's own and only the height is typed differently, so
    // one unequal side must be enough to leave the capture. In render_fails 200 by 150 is asked
    // for, but the view's size is expected.
    const Case cases[] = {
        {"view_size", 0, {}, false, area},
        {"other_size", 3, {200, 150}, false, {200, 150}},
        {"one_side_differs", 3, {area.width(), 120}, false, {area.width(), 120}},
        {"render_fails", 3, {200, 150}, true, area},
    };
    const QString work = TempFolder + QStringLiteral("/~tlrimg.tmp");
    const QString renderFile = TempFolder + QStringLiteral("/~raytmp.qza");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString target = root_ + u'/' + QString::fromLatin1(c.name) + QStringLiteral(".bmp");
        DialogAnswer answer([&](QWidget* form) {
            child<QRadioButton>(form, QStringLiteral("AVISizeOption%1").arg(c.option))
                ->setChecked(true);
            if (c.option == 3) {
                child<QLineEdit>(form, QStringLiteral("AVISize0"))
                    ->setText(QString::number(c.typed.width()));
                child<QLineEdit>(form, QStringLiteral("AVISize1"))
                    ->setText(QString::number(c.typed.height()));
            }
            if (c.breakRenderer) {
                // A folder in the place of the renderer's picture: it cannot be written.
                QFile::remove(work);
                // The inner folder keeps the outer one from being empty, so a plain removal of the
                // work path fails too and the obstacle stays in place for the whole command.
                QDir().mkpath(work + QStringLiteral("/held"));
            }
            okWith(form, target);
        });
        // Removes the render file of the previous case, so that finding one after the command
        // proves this case wrote it.
        QFile::remove(renderFile);
        BoxRecorder boxes;
        window_->menuClick(QStringLiteral("ImageWriteMenu"));
        // The render file stays in the temporary folder until the next one or the end.
        const bool renderFileSeen = QFileInfo(renderFile).exists();
        ASSERT_TRUE(QFileInfo(target).isFile());
        const BmpInfo info = bmpInfo(target);
        EXPECT_EQ(QSize(info.width, info.height), c.expected);
        EXPECT_EQ(info.bits, 24);
        // The axis setting must read 1 after each case, whether the picture was captured, rendered
        // or replaced by the fallback.
        EXPECT_EQ(AxisDisplay, 1);
        if (c.breakRenderer) {
            EXPECT_EQ(window_->statusPanels()->panel(QStringLiteral("Message"))->text(),
                      QStringLiteral("指定サイズのイメージを作成できませんでした。"
                                     "画面のイメージを保存します"));
            // The obstacle is a folder with content, which needs a recursive removal before the
            // work path can be used again.
            QDir(work).removeRecursively();
            // The capture, not a stale or wrong-sized picture.
            const QImage saved(target);
            EXPECT_EQ(saved.size(), area);
        } else {
            EXPECT_FALSE(QFileInfo(work).exists());
        }
        // A capture writes no render file, while both a good and a failed render do. For
        // render_fails this shows that the command got as far as the renderer before it fell back.
        EXPECT_EQ(renderFileSeen, c.option != 0);
        if (c.option != 0 && !c.breakRenderer) {
            // The renderer drew the background picture around the box.
            const QColor corner = QImage(target).pixelColor(1, 1);
            // The margin of 40 allows for the renderer's shading but still shuts out the wood: red
            // may be 50 to 130 and the wood has 160, blue must be at least 190 and the wood has
            // 40.
            EXPECT_NEAR(corner.red(), 90, 40);
            EXPECT_NEAR(corner.green(), 140, 40);
            EXPECT_NEAR(corner.blue(), 230, 40);
        }
    }
}

// ---- Where the user's files go ----------------------------------------------------------------

TEST_F(ExportsTest, TheSaveAndImageDialogsStartInTheUsersFoldersNotTheProgramFolder) {
    boxPart();
    Qvi_ViewWholePerspective(1, 0.0f, 1.0f);
    // An installation's program folder, and a home of the test's own with the user's folders.
    const QString program = root_ + QStringLiteral("/share/quorvel");
    const QString home = root_ + QStringLiteral("/home");
    for (const QString& folder :
         {program, home + QStringLiteral("/Pictures"), home + QStringLiteral("/Documents")})
        QDir().mkpath(folder);
    // The expected folders are found through HOME, so it points at the test's own home and no file
    // reaches the real user's folders.
    qvtest::ScopedEnv homeEnv("HOME", home.toLocal8Bit().constData());
    qvtest::writeText(machineRootFile(),
                      "REGEDIT4\n\n" +
                          regSection(currentEdition(), "HKEY_LOCAL_MACHINE", "Directories") +
                          "\"ProgramDir\"=\"" + program.toStdString() + "/\"\n");
    // A fresh object takes the place of the settings already loaded. It must come after the file
    // above is written, so that the new program folder counts.
    productSettings() = QvRegistClass();
    // Folders remembered from earlier work would decide where the dialogs open, so they are
    // cleared to leave only the default choice.
    CurrentImageFolder.clear();
    CurrentDataFolder.clear();
    writeUserString("Directories", "LastQzmPath", QString());

    struct Case {
        const char* how;
        std::function<void()> act;
        const char* typed;
        QString expected;
    };
    auto ctrlI = [this] {
        window_->activateWindow();
        ASSERT_TRUE(waitUntil([&] { return window_->isActiveWindow(); }));
        // The key goes to the widget that has the focus, as a real key press would, and to the
        // window itself when nothing has it.
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : window_.get(), Qt::Key_I, Qt::ControlModifier);
    };
    // The typed names have neither folder nor extension, so the expected path proves both: view
    // must become view.bmp in Pictures.
    const Case cases[] = {
        {"Ctrl+I", ctrlI, "view", home + QStringLiteral("/Pictures/view.bmp")},
        {"save as", [this] { window_->menuClick(QStringLiteral("WriteMenu"), 1); }, "house",
         home + QStringLiteral("/Documents/house") +
             QString::fromLatin1(currentEdition().dataExtension)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        QString shown;
        DialogAnswer answer([&](QWidget* form) {
            // Kept only for the failure message, where it tells which folder the dialog really
            // opened in.
            shown = qobject_cast<Etc_FileForm*>(form)->folder();
            auto* name = child<QLineEdit>(form, QStringLiteral("Filename"));
            name->setFocus();
            // Selecting the suggested name first makes the typed letters replace it instead of
            // being added to it.
            name->selectAll();
            QTest::keyClicks(name, QString::fromLatin1(c.typed));
            QTest::keyClick(name, Qt::Key_Return);
        });
        c.act();
        ASSERT_TRUE(waitUntil([&] { return QFileInfo(c.expected).isFile(); }))
            << shown.toStdString();
        // Looked at after each command, since a file dropped in the program folder would not be
        // noticed by the check on the expected path.
        EXPECT_EQ(QDir(program).entryList(QDir::Files), QStringList());
    }
}

TEST_F(ExportsTest, AFileDialogOverAWindowPartlyOffTheScreenKeepsItsFrameOnTheScreen) {
    // The window mostly beyond the lower right corner, as a stored place of a larger screen
    // leaves it.
    const QRect area = window_->screen()->availableGeometry();
    // On a screen of 1280 by 1024 at the origin, right() is 1279 and bottom() 1023, so the
    // window's corner goes to 1079, 873 and only a strip of it stays visible.
    const QPoint corner(area.right() - 200, area.bottom() - 150);
    window_->move(corner);
    // A move on an X server takes effect later, and the dialog's place depends on the window's, so
    // the test waits for the new position.
    ASSERT_TRUE(waitUntil([&] { return window_->pos() == corner; }));
    QRect frame;
    DialogAnswer answer([&](QWidget* form) {
        // frameGeometry includes the title bar and borders, which the plain geometry leaves out.
        // It is read while the dialog is still up.
        frame = form->frameGeometry();
        qobject_cast<QDialog*>(form)->reject();
    });
    window_->menuClick(QStringLiteral("WriteMenu"), 1);
    // A default QRect is invalid, so this also proves that the dialog appeared and was measured.
    ASSERT_TRUE(frame.isValid());
    EXPECT_TRUE(area.contains(frame))
        << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
}

// ---- Through a link -----------------------------------------------------------------------------

// Each export through a symbolic link to a private file replaces the file the link names: the
// link stays a link, the file keeps its mode 600, and nothing is left beside it.
TEST_F(ExportsTest, ExportsThroughALinkKeepTheLinkAndTheMode) {
    texturedScene();
    struct Case {
        const char* name;
        const char* command;
        // An empty head matches any text, so for house.qza the change from "old" is the only proof
        // of new content.
        const char* head; // how the new file starts
    };
    const Case cases[] = {{"picture.bmp", "ImageWriteMenu", "BM"},
                          {"house.qza", "RaytraceFileMenu", ""},
                          {"world.wrl", "WriteVRMLMenu", "#VRML V2.0 utf8"}};
    const QString folder = root_ + QStringLiteral("/private");
    QDir().mkpath(folder);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromLatin1(c.name);
        const QString real = folder + u'/' + name;
        const QString link = root_ + QStringLiteral("/link ") + name;
        qvtest::writeText(real.toStdString(), "old");
        // The mode a new file gets depends on the process's umask, so 0600 is set explicitly to
        // have a known value to compare with.
        ASSERT_EQ(::chmod(QFile::encodeName(real).constData(), 0600), 0);
        // The target is relative and is resolved from the folder of the link: "link house.qza" in
        // root_ leads to private/house.qza.
        std::filesystem::create_symlink(("private/" + name).toStdString(), link.toStdString());
        BoxRecorder boxes({QV_IDYES}); // the overwrite question
        DialogAnswer answer([&](QWidget* form) {
            // The three commands share one form but need not offer the same options, so each box
            // is looked up and skipped when absent. Rendering is switched off to keep the
            // front-end from starting.
            if (auto* start = form->findChild<QCheckBox*>(QStringLiteral("ExecRenderCheck")))
                start->setChecked(false);
            if (auto* textures = form->findChild<QCheckBox*>(QStringLiteral("TextureCheck")))
                textures->setChecked(false);
            okWith(form, link);
        });
        window_->menuClick(QString::fromLatin1(c.command));
        EXPECT_EQ(answer.seen, QStringLiteral("Etc_FileForm"));
        // Renaming a finished temporary file over the chosen path would replace the link itself
        // with an ordinary file; this check catches that.
        EXPECT_TRUE(QFileInfo(link).isSymLink());
        const std::string text = qvtest::readText(real.toStdString());
        EXPECT_NE(text, "old");
        // Searching backwards from position 0 can match only at the start, so the result is 0 for
        // a right beginning and npos otherwise.
        EXPECT_EQ(text.rfind(c.head, 0), 0u) << text.substr(0, 40);
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(real).constData(), &st), 0);
        // st_mode also holds the file type. The mask drops it and keeps the permission and special
        // bits, so 0100600 becomes 0600.
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System),
                  QStringList{name});
        // Clears the private folder for the next case, whose listing must hold its own file and
        // nothing else.
        QFile::remove(real);
    }
}

// The File menu names the two exports by their own captions.
TEST_F(ExportsTest, TheFileMenuNamesTheExportsByTheirCaptions) {
    QMenu* file = window_->menu(QStringLiteral("FileMenu"));
    ASSERT_NE(file, nullptr);
    QMenuBar* bar = window_->menuBar();
    // The menu is opened by a real click on its title, so the entries are read in the state a user
    // would see.
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier,
                      bar->actionGeometry(file->menuAction()).center());
    ASSERT_TRUE(waitUntil([&] { return file->isVisible(); }));
    QStringList shown;
    for (QAction* item : file->actions())
        if (item->isVisible() && !item->isSeparator())
            shown << item->text();
    // The menu is closed before the checks, so that a failed one does not leave it open.
    QTest::keyClick(file, Qt::Key_Escape);
    EXPECT_TRUE(shown.contains(QStringLiteral("VRML97保存(&V)...")))
        << shown.join(u'|').toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("レンダリング用ファイル出力(&R)...")))
        << shown.join(u'|').toStdString();
    EXPECT_EQ(window_->item(QStringLiteral("RaytraceFileMenu"))->text(),
              QStringLiteral("レンダリング用ファイル出力(&R)..."));
    EXPECT_EQ(window_->item(QStringLiteral("RaytraceFileMenu"))->shortcut(),
              QKeySequence(QStringLiteral("Ctrl+R")));
}

// ---- Render file --------------------------------------------------------------------------------

TEST_F(ExportsTest, TheRenderFileGoesToTheFrontEndAsItsOneArgument) {
    texturedScene();
    // A program folder of the test's own, with a front-end that records its arguments.
    const QString program = root_ + QStringLiteral("/share/quorvel/");
    const QString bin = root_ + QStringLiteral("/bin");
    QDir().mkpath(program);
    QDir().mkpath(bin);
    const QString log = root_ + QStringLiteral("/arguments.log");
    const QString frontEnd = bin + QStringLiteral("/glimmoth");
    // The quoted "$@" keeps a path with spaces as one argument, and each argument gets its own
    // line. The last line is the working folder with links resolved. The script appends, so the
    // log has to be removed before each case.
    qvtest::writeText(frontEnd.toStdString(), "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\" >> '" +
                                                  log.toStdString() + "'; done\npwd -P >> '" +
                                                  log.toStdString() + "'\n");
    QFile::setPermissions(frontEnd, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qvtest::writeText(machineRootFile(),
                      "REGEDIT4\n\n" +
                          regSection(currentEdition(), "HKEY_LOCAL_MACHINE", "Directories") +
                          "\"ProgramDir\"=\"" + program.toStdString() + "\"\n");
    productSettings() = QvRegistClass();
    // Confirms that the program folder share/quorvel leads to the script in bin. It is an
    // assertion because the cases below would otherwise start something else or nothing.
    ASSERT_EQ(renderFrontEndPath(), frontEnd);

    struct Case {
        const char* name;
        bool start;
        bool binary;
    };
    const Case cases[] = {{"house.qzb", true, true}, {"house.qza", false, false}};
    // The scene's own name suggests the render file's.
    ScenePath = root_ + QStringLiteral("/house.qzm");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString suggested, folderShown;
        QFile::remove(log);
        const QString path = root_ + u'/' + QString::fromLatin1(c.name);
        bool minimised = false;
        // The window is minimised only while the command runs, too briefly to be seen afterwards.
        // The timer samples it each millisecond, and once seen the flag stays set.
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout,
                         [&] { minimised = minimised || window_->isMinimized(); });
        poll.start(1);
        DialogAnswer answer([&](QWidget* form) {
            suggested = child<QLineEdit>(form, QStringLiteral("Filename"))->text();
            folderShown = qobject_cast<Etc_FileForm*>(form)->folder();
            child<QCheckBox>(form, QStringLiteral("ExecRenderCheck"))->setChecked(c.start);
            okWith(form, path);
        });
        window_->menuClick(QStringLiteral("RaytraceFileMenu"));
        poll.stop();
        ASSERT_TRUE(QFileInfo(path).isFile());
        // The suggestion comes from the scene's name, house.qzm, and is the same in both cases,
        // even where the user then picks a .qza name.
        EXPECT_EQ(suggested, QStringLiteral("house.qzb"));
        // canonicalPath resolves links and drops a trailing slash, so two spellings of the same
        // folder compare as equal.
        EXPECT_EQ(QDir(folderShown).canonicalPath(), QDir(root_).canonicalPath());
        const std::string head = qvtest::readText(path.toStdString()).substr(0, 4);
        // The first four characters tell the two forms apart: the .qzb file must begin with #RAY
        // and the .qza file must not, so the chosen extension decides the form.
        EXPECT_EQ(head == "#RAY", c.binary) << head;
        if (c.start) {
            EXPECT_TRUE(minimised);
            EXPECT_FALSE(window_->isMinimized());
            // The log is read with no wait, so the command must not return before the front-end
            // has ended. A second argument would add a line and break the comparison.
            const std::string recorded = qvtest::readText(log.toStdString());
            EXPECT_EQ(recorded, path.toStdString() + "\n" +
                                    QDir(program).canonicalPath().toStdString() + "\n");
        } else {
            EXPECT_FALSE(QFileInfo(log).exists());
        }
    }
}

// A render file whose texture has gone from the disk: Ctrl+R writes nothing under the chosen
// name and leaves no "in progress" message behind.
TEST_F(ExportsTest, ARenderFileWithAMissingTextureEndsItsMessage) {
    texturedScene();
    // The scene's parts enable the exports, as a read scene's do.
    Qvb_ApplyUiState(UiMode::Viewing);
    // The texture goes only after the scene has taken it up, so the scene still refers to a file
    // that no longer exists.
    ASSERT_TRUE(QFile::remove(root_ + QStringLiteral("/wood.bmp")));
    const QString path = root_ + QStringLiteral("/house.qzb");
    DialogAnswer answer([&](QWidget* form) {
        child<QCheckBox>(form, QStringLiteral("ExecRenderCheck"))->setChecked(false);
        okWith(form, path);
    });
    window_->activateWindow();
    ASSERT_TRUE(waitUntil([&] { return window_->isActiveWindow(); }));
    QWidget* focused = QApplication::focusWidget();
    // A shortcut does nothing while its menu item is disabled, which is why the viewing state is
    // applied before the key is sent.
    QTest::keyClick(focused ? focused : window_.get(), Qt::Key_R, Qt::ControlModifier);
    // Shows that the key reached the command. Without it, the missing output below would also pass
    // if nothing had run.
    EXPECT_EQ(answer.seen, QStringLiteral("Etc_FileForm"));
    EXPECT_FALSE(QFileInfo::exists(path));
    // The status line may hold some other text; it only must not still say that output is under
    // way.
    EXPECT_FALSE(Qvb_GetStatusMessage().contains(QStringLiteral("出力中")))
        << Qvb_GetStatusMessage().toStdString();
}

} // namespace
