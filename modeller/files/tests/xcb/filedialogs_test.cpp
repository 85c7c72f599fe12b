// The general file dialog in each of its modes, its option panels with their registry values,
// and the thumbnail browser's listing, paging, sizes, large-file copies and texture checks, on a
// real X server beside the real main window and engine.
#include "modalscript.h"
#include "modellertest.h"

#include "common/fileutil.h"
#include "common/mainstate.h"
#include "files/etcfileform.h"
#include "files/filedialogs.h"
#include "mainwindow/mainwindow.h"
#include "settings/enginetext.h"
#include "settings/qvregistclass.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStandardPaths>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace modellertest;

namespace {

// Looks the widget up by object name. A missing one is recorded as a failure, yet null is still
// returned, since a fatal assertion cannot be used in a function that returns a value. Callers
// here dereference the result at once, so a wrong name shows first as this message.
template <class T> T* child(QWidget* form, const QString& name) {
    T* found = form->findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name.toStdString();
    return found;
}

// Visibility is asked relative to the form, so the answer depends on what was hidden inside the
// form and not on whether the form itself is on screen. A name without a widget counts as hidden
// and gives no failure.
bool shown(QWidget* form, const char* name) {
    QWidget* widget = form->findChild<QWidget*>(QString::fromLatin1(name));
    return widget && widget->isVisibleTo(form);
}

// Writes bitmap data whatever the extension of the path, because the format is passed explicitly.
// The browser tests rely on this to make .qzm and .hsd files that open with a picture. The fill is
// needed since a new QImage holds undefined pixels.
void writeBitmap(const QString& path, int width, int height,
                 QImage::Format format = QImage::Format_RGB888) {
    QImage picture(width, height, format);
    picture.fill(0);
    // A fatal assertion in a helper leaves the helper, not the calling test, so a test goes on
    // after a failed write.
    ASSERT_TRUE(picture.save(path, "BMP")) << path.toStdString();
}

// Gives a test its own folder and main window, and puts the process-wide settings and globals back
// to a known state first. Dialogs write to those globals and to the registry values even when
// cancelled, so without this one test would decide where the dialogs of the next one start.
class FileDialogsTest : public ::testing::Test {
public:
    void SetUp() override {
        app();
        Qvi_GetVRMLOption(1, &vrmlWord_);
        // The stored user values go before the settings object is renewed, and both come before
        // the main window is built, so that the window does not start with what an earlier test
        // stored.
        std::remove(userRootFile().c_str());
        setMachineRoot("");
        productSettings() = QvRegistClass();
        folder_ = QString::fromStdString(dir_.path());
        StartSwitch.clear();
        StartFilePath.clear();
        InteractionMode = UiMode::Viewing;
        RunOption = 0;
        WizardMenuShow = 0;
        window_ = std::make_unique<MainWindow>();
        window_->resize(900, 700);
        window_->show();
        window_->activateWindow();
        // Activation on an X server arrives later as an event, hence the wait. If it fails, the
        // fatal assertion in SetUp keeps the test body from running, while TearDown still runs.
        ASSERT_TRUE(waitUntil([&] { return window_->isActiveWindow(); }));
        // These are set after the window is up, so whatever its start left in them does not reach
        // the test. With both current folders empty, the dialogs have to find their starting
        // folder elsewhere.
        StartDialogsAnswered = false;
        CurrentDataFolder.clear();
        CurrentImageFolder.clear();
        SaveFormat = 10;
    }
    // The VRML option word that a dialog's OK sets in the engine goes back to the one found, so
    // that the exports after these tests write what their own options ask.
    void TearDown() override {
        // The flag goes back before the window is destroyed, the reverse of the order in SetUp.
        StartDialogsAnswered = true;
        window_.reset();
        SaveFormat = 10;
        Qvi_SetVRMLOption(1, vrmlWord_);
    }
    // Joins the path only; nothing is created on disk. The tests use it both to make files and to
    // state the full path a dialog should return.
    QString file(const QString& name) const { return folder_ + u'/' + name; }

    // Declared before the window, so that it is destroyed after it: members go in reverse order of
    // declaration.
    qvtest::TempDir dir_;
    QString folder_;
    std::unique_ptr<MainWindow> window_;
    int32_t vrmlWord_ = 0;
};

} // namespace

// ---- The modes
// -----------------------------------------------------------------------------------

TEST_F(FileDialogsTest, EachModeOffersItsKindsPanelsAndExtensionRule) {
    // Collects the message boxes raised while it is in scope; other tests read their number and
    // texts through its boxes member.
    BoxRecorder boxes;
    // One row for one dialog mode. The panels must match exactly, so a panel that is shown but not
    // listed fails as well. An empty list of kinds skips that comparison, as for "etc_i". The
    // returned name is relative to the test folder.
    struct Case {
        const char* mode;
        // Brings procedures with different output parameters to one shape: path out, result code
        // back. The loop can then treat the modes alike.
        std::function<int16_t(QString&)> open;
        QStringList kinds;
        std::vector<const char*> panels; // shown besides the lists
        const char* typed;
        const char* returned;
    };
    // Wraps the procedures that take just a path. The others need a lambda of their own in the
    // table to supply and drop their extra outputs.
    auto plain = [](int16_t (*procedure)(QString&)) {
        return [procedure](QString& path) { return procedure(path); };
    };
    // The typed names are chosen to show the extension rule: "world.txt" becomes "world.wrl",
    // "a.b.qzm" is cut at its first dot to "a.qzm", "scene.qza" stays although the mode's kind is
    // .qzb, and "any.thing" is not touched.
    const std::vector<Case> cases = {
        {"qzs", plain(&Etc_FileForm::QzsFileSelect), {"スクリプト(*.qzs)"}, {}, "a.b", "a.b"},
        {"etc",
         plain(&Etc_FileForm::EtcFileSelect),
         {"すべて(*.*)", "すべてのデータ(*.hsd;*.qzm)", "HSDデータ(*.hsd)", "QZMデータ(*.qzm)",
          "3次元DXFデータ(*.dxf)", "イメージ(*.bmp)", "MS-Excel(*.xls)", "ﾌﾟﾛｸﾞﾗﾑ(*.exe;*.com)",
          "サウンド(*.wav)", "ビデオ(*.avi)", "VRML2.0(*.wrl)"},
         {},
         "any.thing",
         "any.thing"},
        {"exe", plain(&Etc_FileForm::ExeFileSelect), {"ﾌﾟﾛｸﾞﾗﾑ(*.exe;*.com)"}, {}, "run", "run"},
        {"xls", plain(&Etc_FileForm::XlsFileSelect), {"MS-Excel(*.xls)"}, {}, "t.xlsx", "t.xlsx"},
        {"etc_i", plain(&Etc_FileForm::EtcFileInput), {}, {"NewFolderCmd"}, "o.txt", "o.txt"},
        {"wav", plain(&Etc_FileForm::WavFileSelect), {"サウンド(*.wav)"}, {"WavTest"}, "s", "s"},
        {"wrl_i",
         [](QString& path) {
             // The path comes back inside the choices structure here, so it is copied out for the
             // common comparison.
             WrlChoices choices;
             const int16_t result = Etc_FileForm::WrlFileInput(choices);
             path = choices.path;
             return result;
         },
         {"VRML2.0(*.wrl)"},
         {"NewFolderCmd", "StoragePanel", "VrmlFrame1", "VrmlPanel"},
         "world.txt",
         "world.wrl"},
        {"qzc_i",
         plain(&Etc_FileForm::QZCFileInput),
         {"カラー(*.qzc)"},
         {"NewFolderCmd", "PictureFrame"},
         "red",
         "red.qzc"},
        {"qzm_i",
         [](QString& path) {
             SaveChoices choices;
             const int16_t result = Etc_FileForm::QzFileInput(QString(), choices);
             path = choices.path;
             return result;
         },
         {"QZMデータ(*.qzm)"},
         {"NewFolderCmd", "PictureFrame", "StoragePanel", "FileComment"},
         "a.b.qzm",
         "a.qzm"},
        {"bmp_i",
         [](QString& path) {
             int16_t w = 0, h = 0;
             return Etc_FileForm::BmpFileInput(path, QString(), w, h);
         },
         {"イメージ(*.bmp)"},
         {"NewFolderCmd", "PictureFrame", "AVISizeFrame"},
         "shot",
         "shot.bmp"},
        {"ray_i",
         [](QString& path) {
             int16_t opt = 0;
             return Etc_FileForm::RayFileInput(path, opt);
         },
         {"レンダリング(*.qzb)"},
         {"NewFolderCmd", "ExecRenderCheck"},
         "scene.qza",
         "scene.qza"},
        {"dxf",
         [](QString& path) {
             int32_t f = 0, p = 0, m = 0, u = 0;
             return Etc_FileForm::DxfFileSelect(path, f, p, m, u);
         },
         {"3次元DXFデータ(*.dxf)"},
         {"DxfTypeFrame"},
         "plan.dxf",
         "plan.dxf"},
    };
    // The widgets whose visibility is compared. A panel named in a case must also stand here, or
    // that case fails, because it is never looked up. "AVITimeFrame" belongs to no case above and
    // so has to be hidden in all of them.
    const std::vector<const char*> optional = {"NewFolderCmd", "WavTest",      "PictureFrame",
                                               "StoragePanel", "VrmlFrame1",   "VrmlPanel",
                                               "AVISizeFrame", "AVITimeFrame", "ExecRenderCheck",
                                               "DxfTypeFrame", "FileComment"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        QStringList rows;
        std::vector<std::string> visible;
        // Must exist before the dialog is opened: the open call is modal and returns only once
        // this handler has clicked OK. The handler leaves what it saw in rows and visible for the
        // checks after the call.
        DialogAnswer answer([&](QWidget* form) {
            auto* kinds = child<QComboBox>(form, QStringLiteral("KindCombo"));
            for (int i = 0; i < kinds->count(); ++i)
                rows << kinds->itemText(i);
            for (const char* name : optional)
                if (shown(form, name))
                    visible.push_back(name);
            auto* dialog = static_cast<Etc_FileForm*>(form);
            // The folder is set before the name, because in some modes, such as "wrl_i" and "qzs",
            // a change of folder empties the name box.
            dialog->setFolder(folder_);
            child<QLineEdit>(form, QStringLiteral("Filename"))->setText(QString::fromUtf8(c.typed));
            child<QPushButton>(form, QStringLiteral("OKCmd"))->click();
        });
        QString path;
        // 1 is the result after OK; the tests that cancel expect 0.
        EXPECT_EQ(c.open(path), 1);
        EXPECT_EQ(answer.seen, QStringLiteral("Etc_FileForm"));
        if (!c.kinds.isEmpty()) {
            EXPECT_EQ(rows, c.kinds);
        }
        // Both lists are sorted, since the tables name the panels in different orders. Copying
        // them into std::string makes the comparison go by text and not by the address of the
        // literals.
        std::vector<std::string> wanted(c.panels.begin(), c.panels.end());
        std::sort(wanted.begin(), wanted.end());
        std::sort(visible.begin(), visible.end());
        EXPECT_EQ(visible, wanted);
        EXPECT_EQ(path, file(QString::fromUtf8(c.returned)));
    }
}

TEST_F(FileDialogsTest, NamesFollowTheModesExtensionRules) {
    // Calls the rule directly, without a dialog. In the modes that force an extension the name is
    // cut at its first dot: "w.x.y" gives "w" and then "w.wrl". "ray_i" lets .qza stand but turns
    // .txt into .qzb, and "etc_i" keeps "keep.me.as" whole.
    const struct {
        const char* mode;
        const char* name;
        const char* result;
    } cases[] = {
        {"qzm_i", "house", "house.qzm"},       {"qzm_i", "house.txt", "house.qzm"},
        {"qzm_i", "a.b.qzm", "a.qzm"},         {"ray_i", "scene.qza", "scene.qza"},
        {"ray_i", "scene", "scene.qzb"},       {"ray_i", "scene.txt", "scene.qzb"},
        {"wrl_i", "w.x.y", "w.wrl"},           {"avi_i", "film", "film.avi"},
        {"etc_i", "keep.me.as", "keep.me.as"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(applyExtensionRule(QString::fromLatin1(c.mode), QString::fromUtf8(c.name)),
                  QString::fromUtf8(c.result))
            << c.mode << " " << c.name;
}

TEST_F(FileDialogsTest, KindRowsMatchSpreadsheetsAndProgramsWithoutExtension) {
    // Two files without an extension: a script with the execute permission and a plain text. Row 7
    // has to accept the first and refuse the second, so the name alone cannot decide there.
    const QString program = file(QStringLiteral("tool"));
    qvtest::writeText(program.toStdString(), "#!/bin/sh\n");
    ::chmod(program.toStdString().c_str(), 0755);
    qvtest::writeText(file(QStringLiteral("notes")).toStdString(), "text");
    // The rows count from 0 in the list that mode "etc" shows: 1 is both data kinds, 3 is QZM, 6
    // is spreadsheets and 7 is programs. The files named from here on, apart from the two above,
    // do not exist, so their match rests on the name.
    EXPECT_TRUE(fileMatchesKind(6, folder_, QStringLiteral("totals.xlsx")));
    EXPECT_TRUE(fileMatchesKind(6, folder_, QStringLiteral("totals.xls")));
    EXPECT_TRUE(fileMatchesKind(7, folder_, QStringLiteral("tool")));
    EXPECT_FALSE(fileMatchesKind(7, folder_, QStringLiteral("notes")));
    EXPECT_TRUE(fileMatchesKind(1, folder_, QStringLiteral("a.hsd")));
    EXPECT_TRUE(fileMatchesKind(1, folder_, QStringLiteral("a.qzm")));
    EXPECT_FALSE(fileMatchesKind(3, folder_, QStringLiteral("a.hsd")));
}

TEST_F(FileDialogsTest, ModesKeepTheirFoldersAlsoAfterCancelAndTheSceneModeProposesNewFile) {
    BoxRecorder boxes;
    // Created on disk first, so that the dialogs are sent to a real folder that differs from the
    // test folder.
    const QString inner = file(QStringLiteral("inner"));
    std::filesystem::create_directories(inner.toStdString());
    {
        // Changes the folder and then cancels. The result is 0, but the folder must still be
        // remembered for the next dialog of the same pair.
        DialogAnswer answer([&](QWidget* form) {
            static_cast<Etc_FileForm*>(form)->setFolder(inner);
            child<QPushButton>(form, QStringLiteral("CancelCmd"))->click();
        });
        QString path;
        EXPECT_EQ(Etc_FileForm::EtcFileSelect(path), 0);
    }
    // "etc_i" shares the pair of "etc"; "qzs" has its own.
    QString seenEtc, seenQzs;
    {
        DialogAnswer answer([&](QWidget* form) {
            seenEtc = static_cast<Etc_FileForm*>(form)->folder();
            // Rejecting directly is enough here, as just the starting folder is of interest.
            static_cast<QDialog*>(form)->reject();
        });
        QString path;
        Etc_FileForm::EtcFileInput(path);
    }
    {
        DialogAnswer answer([&](QWidget* form) {
            seenQzs = static_cast<Etc_FileForm*>(form)->folder();
            static_cast<QDialog*>(form)->reject();
        });
        QString path;
        Etc_FileForm::QzsFileSelect(path);
    }
    EXPECT_EQ(seenEtc, inner);
    EXPECT_NE(seenQzs, inner);

    // The scene save starts in the last scene folder with NewFile.qzm and OK ready.
    writeUserString("Directories", "LastQzmPath", folder_);
    // Filled by the handler below and checked after the dialog has closed.
    QString name;
    bool okReady = false;
    {
        // The proposed name and the state of OK are read before the folder is changed, so they
        // show the dialog as it opened.
        DialogAnswer answer([&](QWidget* form) {
            name = child<QLineEdit>(form, QStringLiteral("Filename"))->text();
            okReady = child<QPushButton>(form, QStringLiteral("OKCmd"))->isEnabled();
            static_cast<Etc_FileForm*>(form)->setFolder(inner);
            static_cast<QDialog*>(form)->reject();
        });
        SaveChoices choices;
        // The dialog is rejected, yet the checks below expect the new folder both in the global
        // and in the registry, where the test folder stood before.
        EXPECT_EQ(Etc_FileForm::QzFileInput(QString(), choices), 0);
    }
    // The extension is taken from the current edition, so the check holds for an edition with
    // another data extension too.
    EXPECT_EQ(name,
              QStringLiteral("NewFile") + QString::fromLatin1(currentEdition().dataExtension));
    EXPECT_TRUE(okReady);
    EXPECT_EQ(CurrentDataFolder, inner);
    EXPECT_EQ(readString(1, "Directories", "LastQzmPath"), inner);
}

// The shared prompt for any file: the name typed in the general dialog, or nothing after Cancel.
TEST_F(FileDialogsTest, AskFileNameTakesTheGeneralDialogsName) {
    {
        DialogAnswer answer([&](QWidget* form) {
            static_cast<Etc_FileForm*>(form)->setFolder(folder_);
            child<QLineEdit>(form, QStringLiteral("Filename"))
                ->setText(QStringLiteral("chosen.txt"));
            child<QPushButton>(form, QStringLiteral("OKCmd"))->click();
        });
        // Starts with a text so that a result left untouched can be told from one that was set.
        QString name = QStringLiteral("before");
        EXPECT_TRUE(Qvb_AskFileName(name));
        EXPECT_EQ(answer.seen, QStringLiteral("Etc_FileForm"));
        EXPECT_EQ(name, file(QStringLiteral("chosen.txt")));
    }
    {
        DialogAnswer answer(
            [&](QWidget* form) { child<QPushButton>(form, QStringLiteral("CancelCmd"))->click(); });
        QString name = QStringLiteral("before");
        // Cancel must not just report false but also empty the name; the old text "before" may not
        // survive.
        EXPECT_FALSE(Qvb_AskFileName(name));
        EXPECT_TRUE(name.isEmpty());
    }
}

TEST_F(FileDialogsTest, FolderChangeEmptiesTheNameOnlyWhereTheModeDoesNotKeepIt) {
    BoxRecorder boxes;
    // Pairs a mode with whether the typed name survives a change of folder.
    for (const auto& [mode, kept] : {std::pair{"wrl_i", false}, std::pair{"avi_i", true},
                                     std::pair{"qzs", false}, std::pair{"etc_i", true}}) {
        // The form is built but not run, so the calls act on it directly and no handler is needed
        // to close it.
        Etc_FileForm form(QString::fromLatin1(mode));
        form.setFolder(folder_);
        form.Filename()->setText(QStringLiteral("name"));
        // A second, different folder makes this a real change; the name was typed after the first
        // folder was set.
        form.setFolder(QDir::tempPath());
        EXPECT_EQ(form.Filename()->text().isEmpty(), !kept) << mode;
    }
}

// ---- The panels ---------------------------------------------------------------------------------

TEST_F(FileDialogsTest, StorageFolderBoxesStayBelowTheChosenFolder) {
    // What is typed into the first folder box, what the check leaves there, and how many message
    // boxes it raises. "wrl_i" allows one level, so "image/sub" shrinks to "image" with a message,
    // while "qzm_i" keeps it. A full path below the chosen folder becomes relative silently; one
    // elsewhere loses its leading slash and gives a message.
    const struct {
        const char* mode;
        QString typed;
        QString kept;
        int boxes;
    } cases[] = {
        {"wrl_i", QStringLiteral("image/sub"), QStringLiteral("image"), 1},
        {"qzm_i", QStringLiteral("image/sub"), QStringLiteral("image/sub"), 0},
        {"qzm_i", folder_ + QStringLiteral("/tex"), QStringLiteral("tex"), 0},
        {"qzm_i", QStringLiteral("/elsewhere/tex"), QStringLiteral("elsewhere/tex"), 1},
        {"qzm_i", QStringLiteral("/lead"), QStringLiteral("lead"), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        // Made anew for each case, so the count of boxes starts at zero.
        BoxRecorder boxes;
        Etc_FileForm form(QString::fromLatin1(c.mode));
        form.setFolder(folder_);
        form.findChild<QLineEdit*>(QStringLiteral("FilePath0"))->setText(c.typed);
        // The argument is the number of the box: 0 stands for FilePath0.
        form.checkFolderBox(0);
        EXPECT_EQ(form.findChild<QLineEdit*>(QStringLiteral("FilePath0"))->text(), c.kept);
        EXPECT_EQ(int(boxes.boxes.size()), c.boxes);
    }
}

TEST_F(FileDialogsTest, SceneStorageChoicesGiveTheirCodesAndFolders) {
    BoxRecorder boxes;
    DialogAnswer answer([&](QWidget* form) {
        static_cast<Etc_FileForm*>(form)->setFolder(folder_);
        child<QLineEdit>(form, QStringLiteral("Filename"))->setText(QStringLiteral("s"));
        // The second texture option and the third sound option are chosen. They come back as 2 and
        // 3, so the code returned is the option's number plus one.
        child<QRadioButton>(form, QStringLiteral("TextureOption1"))->setChecked(true);
        child<QRadioButton>(form, QStringLiteral("SoundOption2"))->setChecked(true);
        // A box is enabled only with its option.
        EXPECT_TRUE(child<QLineEdit>(form, QStringLiteral("FilePath1"))->isEnabled());
        // The folder box of the textures stays disabled under this option, and FilePath1, which
        // belongs to the sounds, is open for typing.
        EXPECT_FALSE(child<QLineEdit>(form, QStringLiteral("FilePath0"))->isEnabled());
        child<QLineEdit>(form, QStringLiteral("FilePath1"))->setText(QStringLiteral("snd"));
        child<QPushButton>(form, QStringLiteral("OKCmd"))->click();
    });
    SaveChoices choices;
    // Both start at 1, which is neither expected result, so a choice the dialog failed to write
    // back would be noticed.
    choices.textures = 1;
    choices.sounds = 1;
    ASSERT_EQ(Etc_FileForm::QzFileInput(QString(), choices), 1);
    EXPECT_EQ(choices.textures, 2);
    // This texture option gives the chosen folder itself, whereas the sound folder is the typed
    // "snd" joined to the chosen folder.
    EXPECT_EQ(choices.textureFolder, folder_);
    EXPECT_EQ(choices.sounds, 3);
    EXPECT_EQ(choices.soundFolder, folder_ + QStringLiteral("/snd"));
    EXPECT_EQ(SaveFormat, 10);
}

TEST_F(FileDialogsTest, VrmlWordAndTextureFormatGoThroughTheRegistry) {
    // Stores a format that the dialog does not know, to see what it falls back to.
    writeUserLong("Environment", "VRMLTextureFormat", 2);
    {
        // The form lives in its own block, so the second form further down can get the values from
        // the registry alone.
        Etc_FileForm form(QStringLiteral("wrl_i"));
        form.LoadVRMLOption();
        // An unknown format shows BMP.
        EXPECT_TRUE(
            form.findChild<QRadioButton*>(QStringLiteral("TextureTypeOption0"))->isChecked());
        // Sets each of the eleven boxes explicitly, ticking 0 and 2 and clearing the rest, so the
        // saved word does not depend on which were ticked at opening.
        for (int i = 0; i <= 10; ++i)
            form.findChild<QCheckBox*>(QStringLiteral("VrmlType%1").arg(i))
                ->setChecked(i == 0 || i == 2);
        form.findChild<QCheckBox*>(QStringLiteral("AscConvOption"))->setChecked(true);
        form.SaveVRMLOption();
    }
    int32_t word = 0, format = -1;
    ASSERT_TRUE(readLong(1, "Environment", "VRMLOutput", &word));
    // The low part is 8 + 4 = 12, and the bits from 15 upward are set as well: -32768 + 12 =
    // -32756. The value must therefore survive the registry as a signed number, which the next
    // check confirms.
    EXPECT_EQ(word, int32_t(8 | 4 | ~0x7FFF));
    EXPECT_LT(word, 0);
    ASSERT_TRUE(readLong(1, "Environment", "VRMLTextureFormat", &format));
    // The first format option, number 0, is stored as 1 and replaces the unknown 2.
    EXPECT_EQ(format, 1);
    Etc_FileForm again(QStringLiteral("wrl_i"));
    again.LoadVRMLOption();
    EXPECT_TRUE(again.findChild<QCheckBox*>(QStringLiteral("AscConvOption"))->isChecked());
    EXPECT_TRUE(again.findChild<QCheckBox*>(QStringLiteral("VrmlType0"))->isChecked());
    EXPECT_FALSE(again.findChild<QCheckBox*>(QStringLiteral("VrmlType1"))->isChecked());
    // Built again from the boxes of the new form, the word must equal the stored one, which shows
    // that loading and saving agree.
    EXPECT_EQ(again.vrmlWord(), word);
    // The storage defaults come back at every opening.
    EXPECT_EQ(again.findChild<QLineEdit*>(QStringLiteral("FilePath0"))->text(),
              QStringLiteral("image"));
    EXPECT_EQ(again.findChild<QLineEdit*>(QStringLiteral("FilePath2"))->text(),
              QStringLiteral("data"));
}

TEST_F(FileDialogsTest, DxfUnitIsCreatedAsCentimetresAndWrittenAlsoOnCancel) {
    // The -1 passed in is not what the list shows: with no unit stored yet, it opens at row 1.
    int32_t unit = -1;
    DialogAnswer answer([&](QWidget* form) {
        auto* units = child<QComboBox>(form, QStringLiteral("DXFUnit"));
        EXPECT_EQ(units->currentIndex(), 1);
        units->setCurrentIndex(3);
        child<QCheckBox>(form, QStringLiteral("DxfType1"))->setChecked(false);
        static_cast<QDialog*>(form)->reject();
    });
    QString path;
    // The three flags go in as the opposite of what is expected back, 0, 1, 0 against 1, 0, 1, so
    // each must have been written although the dialog was cancelled.
    int32_t face = 0, poly = 1, mesh = 0;
    EXPECT_EQ(Etc_FileForm::DxfFileSelect(path, face, poly, mesh, unit), 0);
    EXPECT_EQ(unit, 3);
    EXPECT_EQ(face, 1);
    EXPECT_EQ(poly, 0);
    EXPECT_EQ(mesh, 1);
    int32_t stored = -1;
    // The unit chosen before the cancel is also in the registry, not just in the output variable.
    ASSERT_TRUE(readLong(1, "Environment", "DxfUnit", &stored));
    EXPECT_EQ(stored, 3);
}

TEST_F(FileDialogsTest, RenderStartOptionAndFilmWithoutWalks) {
    BoxRecorder boxes;
    // With nothing stored yet the option reads as 0, the baseline for the 1 expected after the
    // dialog.
    EXPECT_EQ(Etc_FileForm::LoadRayFileOption(), 0);
    {
        // The box is ticked and the dialog then rejected; the option must still come back as 1 and
        // be stored.
        DialogAnswer answer([&](QWidget* form) {
            child<QCheckBox>(form, QStringLiteral("ExecRenderCheck"))->setChecked(true);
            static_cast<QDialog*>(form)->reject();
        });
        QString path = QStringLiteral("/NewFile.qzb");
        int16_t opt = 0;
        Etc_FileForm::RayFileInput(path, opt);
        EXPECT_EQ(opt, 1);
    }
    EXPECT_EQ(Etc_FileForm::LoadRayFileOption(), 1);
    // A scene without a recorded walk gives the message and no dialog.
    AviChoices film;
    // No handler is installed for this call, since it has to return before a dialog opens.
    EXPECT_EQ(Etc_FileForm::AviFileInput(film), 0);
    // The recorder has run since the start of the test, so a single box also means that the render
    // dialog raised none.
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text,
              QStringLiteral("導線が定義されていないので、ビデオ出力できません。"));
}

// ---- The thumbnail browser -------------------------------------------------------------------

TEST(ThumbnailFit, KeepsTheAspectRatioInTheCell) {
    // The longer side fills the cell and the shorter is scaled and centred. For 200 × 100 in a
    // cell of 60 the width is 60, the height 100 × 60 / 200 = 30, and the top (60 - 30) / 2 = 15.
    // A width of zero gives an empty result instead of a division by zero.
    const struct {
        int w, h, cell;
        FittedImage fit;
    } cases[] = {
        {200, 100, 60, {0, 15, 60, 30}},
        {100, 200, 60, {15, 0, 30, 60}},
        {64, 64, 30, {0, 0, 30, 30}},
        {0, 10, 60, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        const FittedImage fit = CalcImgSize(c.w, c.h, c.cell, c.cell);
        EXPECT_EQ(fit.left, c.fit.left);
        EXPECT_EQ(fit.top, c.fit.top);
        EXPECT_EQ(fit.width, c.fit.width);
        EXPECT_EQ(fit.height, c.fit.height);
    }
}

TEST_F(FileDialogsTest, BrowserPagesThroughTheFilesInThreeSizes) {
    // Nine files are one more than a page of eight holds, so the browser has to scroll.
    for (int i = 0; i < 9; ++i)
        writeBitmap(file(QStringLiteral("scene%1.qzm").arg(i)), 40, 30);
    writeBitmap(file(QStringLiteral("first.hsd")), 40, 30);
    FileSelectForm browser(window_.get());
    // Chosen before the folder is read, so the .hsd file is left out and nine of the ten files are
    // listed.
    browser.setKindRow(2); // QZM only
    ASSERT_TRUE(browser.setFolder(folder_));
    ASSERT_EQ(browser.entries().size(), 9u);
    EXPECT_EQ(browser.cellsPerPage(), 8);
    // A scroll step is one row of four cells. Nine entries need three rows and two fit on the
    // page, so there is one step to scroll.
    EXPECT_EQ(browser.scrollBar()->maximum(), 1);
    EXPECT_TRUE(browser.scrollBar()->isEnabled());
    EXPECT_TRUE(browser.findChild<QLabel*>(QStringLiteral("Img7"))->isVisibleTo(&browser));
    // At the size in force when the browser opens, the caption leaves out the extension; at size
    // 2, below, it includes it.
    EXPECT_EQ(browser.findChild<QLabel*>(QStringLiteral("FName0"))->text(),
              QStringLiteral("scene0"));
    browser.scrollTo(1);
    // Entry 4 is now in the first cell. Entries 4 to 8 fill cells 0 to 4, so Img4 is the last one
    // shown and Img5 is hidden.
    EXPECT_EQ(browser.topIndex(), 4);
    EXPECT_TRUE(browser.findChild<QLabel*>(QStringLiteral("Img4"))->isVisibleTo(&browser));
    EXPECT_FALSE(browser.findChild<QLabel*>(QStringLiteral("Img5"))->isVisibleTo(&browser));
    browser.setSizeOption(2);
    EXPECT_EQ(browser.findChild<QLabel*>(QStringLiteral("FName0"))->text().endsWith(u".qzm"), true);
    // At the small size the captions are hidden.
    browser.setSizeOption(0);
    EXPECT_FALSE(browser.findChild<QLabel*>(QStringLiteral("FName0"))->isVisibleTo(&browser));

    // Kind row 0: the .hsd files before the .qzm files.
    browser.setKindRow(0);
    ASSERT_EQ(browser.entries().size(), 10u);
    EXPECT_EQ(browser.entries()[0].name, QStringLiteral("first.hsd"));
    // The kind is a number in the entry: 0 for .hsd and 1 for .qzm.
    EXPECT_EQ(browser.entries()[0].kind, 0);
    EXPECT_EQ(browser.entries()[1].kind, 1);
    // The chosen kind row is written to the registry at once, without an OK.
    int32_t stored = -1;
    EXPECT_TRUE(readLong(1, "Environment", "ModelComboIndex", &stored));
    EXPECT_EQ(stored, 0);

    // Ten entries, the last selected at size small, then medium: its row on top, limited.
    QFile::remove(file(QStringLiteral("scene8.qzm")));
    // Setting the same folder again must read it anew, since a file has just been removed from
    // disk.
    browser.setFolder(folder_);
    browser.setSizeOption(0);
    ASSERT_EQ(browser.entries().size(), 9u + 0u);
    ASSERT_TRUE(browser.selectFile(QStringLiteral("scene7.qzm")));
    // first.hsd has index 0 and scene0.qzm index 1, so scene7.qzm is the ninth entry, index 8.
    EXPECT_EQ(browser.selectedIndex(), 8);
    browser.setSizeOption(1);
    // Entry 8 stands in the third row, which would put index 8 on top, but the scroll range ends
    // at one row, so the top is 4. The selection itself stays on the same file.
    EXPECT_EQ(browser.topIndex(), 4);
    EXPECT_EQ(browser.selectedName(), QStringLiteral("scene7.qzm"));
    EXPECT_TRUE(browser.findChild<QPushButton*>(QStringLiteral("OKCommand"))->isEnabled());

    // An empty folder: no cells, nothing selected, the scroll bar off.
    const QString empty = file(QStringLiteral("empty"));
    std::filesystem::create_directories(empty.toStdString());
    // Moving to a folder without files must also drop the selection made above, as the disabled OK
    // button shows.
    browser.setFolder(empty);
    EXPECT_TRUE(browser.entries().empty());
    EXPECT_FALSE(browser.scrollBar()->isEnabled());
    EXPECT_FALSE(browser.findChild<QPushButton*>(QStringLiteral("OKCommand"))->isEnabled());
}

TEST_F(FileDialogsTest, LargeFilesShowThroughACopyOfTheirLeadingBitmap) {
    // 24 bits at 200 × 200: 120,054 bytes, above the direct-load limit.
    writeBitmap(file(QStringLiteral("big.qzm")), 200, 200);
    // Its 20 × 20 pixels take 1,254 bytes, far below the limit, so this file is loaded directly.
    writeBitmap(file(QStringLiteral("small.qzm")), 20, 20);
    // Guards the premise of the test: if the file were not above 102,400 bytes, the copy looked
    // for below would not be due.
    ASSERT_GT(QFileInfo(file(QStringLiteral("big.qzm"))).size(), 102400);
    FileSelectForm browser(window_.get());
    ASSERT_TRUE(browser.setFolder(folder_));
    // With an empty folder name the two paths below would point to the root of the file system, so
    // the test stops here in that case.
    ASSERT_FALSE(TempFolder.isEmpty());
    // The copy carries the index of its entry: big.qzm is entry 0 and gets one, small.qzm is entry
    // 1 and gets none.
    EXPECT_TRUE(QFileInfo::exists(TempFolder + QStringLiteral("/~qzimg0.BMP")));
    EXPECT_FALSE(QFileInfo::exists(TempFolder + QStringLiteral("/~qzimg1.BMP")));
    // Both cells must hold a picture, whichever way it was loaded.
    for (int k = 0; k < 2; ++k)
        EXPECT_FALSE(browser.findChild<QLabel*>(QStringLiteral("Img%1").arg(k))->pixmap().isNull())
            << k;
}

TEST_F(FileDialogsTest, TextureChecksRefuseMonochromeAndOddSizes) {
    writeBitmap(file(QStringLiteral("wide.bmp")), 64, 48);
    // Its sides are equal, unlike those of the file above, so the message about black and white is
    // the one expected.
    writeBitmap(file(QStringLiteral("mono.bmp")), 64, 64, QImage::Format_Mono);
    writeBitmap(file(QStringLiteral("dot.bmp")), 1, 1);
    // The picture browser starts in this folder, which SetUp had emptied.
    CurrentImageFolder = folder_;
    // A file name with the start of the message it should raise. The entry without a message is
    // the picture that must be accepted.
    for (const auto& [name, message] :
         {std::pair{"wide.bmp", "このイメージのサイズは、64×48です。"},
          std::pair{"mono.bmp", "このイメージは、白黒です。"}, std::pair{"dot.bmp", ""}}) {
        SCOPED_TRACE(name);
        BoxRecorder boxes;
        bool stayed = false;
        // The name is captured through an initializer because a lambda in C++17 may not capture a
        // structured binding directly.
        DialogAnswer answer([&, name = name](QWidget* form) {
            auto* browser = static_cast<FileSelectForm*>(form);
            EXPECT_TRUE(browser->selectFile(QString::fromLatin1(name)))
                << browser->folder().toStdString();
            browser->okClicked();
            // A refused picture leaves the browser open, and this is how the refusal is noticed.
            // It must then be cancelled, or the modal call below would not return.
            stayed = browser->isVisible();
            if (stayed)
                browser->cancelClicked();
        });
        QString path;
        int32_t w = 0, h = 0, flen = 0;
        int16_t kind = -1;
        const int16_t result =
            FileSelectForm::ImgFileSelect(window_.get(), path, w, h, flen, kind, 0, 0, 1);
        if (*message) {
            EXPECT_EQ(result, 0);
            EXPECT_TRUE(stayed) << answer.seen.toStdString() << " selected " << path.toStdString();
            ASSERT_EQ(boxes.boxes.size(), 1u);
            // Only the beginning is compared, so the box may go on after the quoted sentence.
            EXPECT_TRUE(boxes.boxes[0].text.startsWith(QString::fromUtf8(message)));
        } else {
            EXPECT_EQ(result, 1);
            EXPECT_EQ(path, file(QStringLiteral("dot.bmp")));
            EXPECT_EQ(kind, 2);
            // The length returned is that of the file on disk. For one pixel this is 54 bytes of
            // header and a row padded to 4 bytes, 58 together.
            EXPECT_EQ(flen, QFileInfo(path).size());
            EXPECT_EQ(w, 1);
        }
    }
}

// ---- Where the dialogs start -------------------------------------------------------------------

// Nothing kept yet: the browsers open the install folder, whose samples are there, and what they
// leave behind keeps the save dialogs out of it, which start in the user's documents or pictures.
TEST_F(FileDialogsTest, TheBrowsersOpenTheInstallFolderAndLeaveTheSaveDialogsTheUsersFolders) {
    const QString program = file(QStringLiteral("share/quorvel"));
    const QString home = file(QStringLiteral("home"));
    QDir().mkpath(program);
    // Must come before the standard folders are asked for, as they are derived from HOME. The
    // setting holds until the end of the test.
    qvtest::ScopedEnv homeEnv("HOME", home.toLocal8Bit().constData());
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    // Stops the test if the system places these folders elsewhere, before anything is created
    // outside the test folder.
    ASSERT_TRUE(documents.startsWith(home)) << documents.toStdString();
    ASSERT_TRUE(pictures.startsWith(home)) << pictures.toStdString();
    // The folders must exist, because canonicalPath returns an empty string for a missing one, and
    // two missing folders would then compare as equal.
    QDir().mkpath(documents);
    QDir().mkpath(pictures);
    qvtest::writeText(machineRootFile(),
                      "REGEDIT4\n\n" +
                          regSection(currentEdition(), "HKEY_LOCAL_MACHINE", "Directories") +
                          "\"ProgramDir\"=\"" + program.toStdString() + "/\"\n\"InstallDir\"=\"" +
                          program.toStdString() + "/\"\n");
    // Renewed after the machine file is written, so that the install folder is read from it.
    productSettings() = QvRegistClass();
    writeBitmap(program + QStringLiteral("/sample.bmp"), 64, 64);

    // One row opens a browser from the menu, runs the steps given, and then checks where a save
    // dialog starts. The rows run in order on the same window, so what the first leaves behind is
    // still there in the second.
    struct Case {
        const char* what;
        const char* browsing; // the menu item that opens a browser
        std::vector<ModalScript::Step> browse;
        const char* saving; // then the menu item of a save dialog, and its index
        int savingIndex;
        QString expected;
    };
    // Filled by the step below through a reference, so it must outlive the scripts.
    QString browsed;
    // Makes the step that answers the browser. chooseSample is captured by value, since the step
    // runs after this lambda has returned. If the sample cannot be selected, the browser is
    // cancelled, so the modal call still ends.
    auto inBrowser = [&](bool chooseSample) {
        return ModalScript::Step{named("FileSelectForm"), [&, chooseSample](QDialog* dialog) {
                                     auto* browser = qobject_cast<FileSelectForm*>(dialog);
                                     browsed = browser->folder();
                                     if (chooseSample &&
                                         browser->selectFile(QStringLiteral("sample.bmp")))
                                         browser->okClicked();
                                     else
                                         browser->cancelClicked();
                                 }};
    };
    Case cases[] = {
        {"scene browser cancelled", "OpenMenu", {inBrowser(false)}, "WriteMenu", 1, documents},
        {"background picture chosen",
         "EnvMenu",
         {{named("Env_MainForm"),
           [](QDialog* dialog) {
               // The picture background is selected first, then its browse button is pressed,
               // which opens the browser for the next step.
               child<QRadioButton>(dialog, QStringLiteral("BackTypeOption(1)"))->click();
               child<QPushButton>(dialog, QStringLiteral("BrowseCmd"))->click();
           }},
          inBrowser(true),
          {named("Env_MainForm"),
           [&](QDialog* dialog) {
               // Back in the environment form, the chosen file must stand in the box with its full
               // path. The form is then cancelled, so the picture is not applied.
               EXPECT_EQ(child<QLineEdit>(dialog, QStringLiteral("FilenameText"))->text(),
                         program + QStringLiteral("/sample.bmp"));
               child<QPushButton>(dialog, QStringLiteral("CancelCmd"))->click();
           }}},
         "ImageWriteMenu",
         -1,
         pictures},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Emptied so that a browser that does not open cannot pass with the folder of the row
        // before.
        browsed.clear();
        {
            ModalScript script(c.browse);
            window_->menuClick(QString::fromLatin1(c.browsing));
            // Waits until the last step has started, so the script is not taken down while a
            // dialog is still to come. The block ends it before the script for the save dialog is
            // set up.
            ASSERT_TRUE(waitUntil([&] { return script.started() == c.browse.size(); }));
        }
        // Canonical paths are compared because the registry value ends in a slash and the
        // temporary folder may be reached through a link.
        EXPECT_EQ(QDir(browsed).canonicalPath(), QDir(program).canonicalPath());
        QString started;
        // Matches the dialog by its type, notes the folder it opened in and rejects it, so nothing
        // is saved.
        ModalScript save({{isA<Etc_FileForm>, [&](QDialog* dialog) {
                               started = qobject_cast<Etc_FileForm*>(dialog)->folder();
                               dialog->reject();
                           }}});
        window_->menuClick(QString::fromLatin1(c.saving), c.savingIndex);
        EXPECT_EQ(QDir(started).canonicalPath(), QDir(c.expected).canonicalPath());
    }
    // The machine values written above are taken out again, and the settings object is renewed
    // after that so it does not keep the install folder of this test.
    setMachineRoot("");
    productSettings() = QvRegistClass();
}
