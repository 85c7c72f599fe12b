// The palette tab folder dialog and the DXF options. The folder dialog on real folders: the
// proposed NNuser names, the tab name file, the shortened path, and the deletion of a tab folder
// that never follows a link inside it.
#include "modellertest.h"

#include "appearance/palettemdlform.h"
#include "appearance/palettenameform.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <filesystem>
#include <gtest/gtest.h>

using namespace modellertest;

namespace {

// Opening for writing truncates, so a second call on the same path replaces the old bytes. With no
// bytes given it leaves an empty file.
void touch(const QString& path, const QByteArray& bytes = {}) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A file that cannot be opened gives the same empty array as an empty file, so callers compare
// against expected bytes.
QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Gives each test a temporary folder of its own as root_, deleted with the fixture. The dialog
// hook is static and outlives a test, so TearDown clears it to keep it from acting on a later
// test's dialog.
class PaletteNameFormTest : public ::testing::Test {
public:
    void SetUp() override {
        app();
        ASSERT_TRUE(dir_.isValid());
        root_ = dir_.path();
    }
    void TearDown() override { Pal_NameForm::showHook = {}; }
    QTemporaryDir dir_;
    QString root_;
};

TEST_F(PaletteNameFormTest, NewFolderNamesSkipEveryTakenNumber) {
    QDir(root_).mkdir(QStringLiteral("01user"));
    QDir(root_).mkdir(QStringLiteral("02user"));
    EXPECT_EQ(SetNewDirName(root_), QStringLiteral("03user"));
    QDir(root_).mkdir(QStringLiteral("03user"));
    // A plain file whose name starts with a number takes that number as well: after 01 to 03 as
    // folders and 04 as a file, the proposal is 05.
    touch(root_ + QStringLiteral("/04notes.txt"));
    EXPECT_EQ(SetNewDirName(root_), QStringLiteral("05user"));
}

TEST_F(PaletteNameFormTest, TabNamesAreWrittenInCp932WithCrLfAndReadToTheComma) {
    ASSERT_TRUE(SetTabName(root_, QStringLiteral("ﾃｸｽﾁｬ")));
    // Half-width katakana are one byte each in CP932 (ﾃ is 0xC3).
    const QByteArray bytes = contents(root_ + QStringLiteral("/tabname.txt"));
    // Five half-width characters at one byte each plus carriage return and line feed make 7 bytes.
    EXPECT_EQ(bytes.size(), 7);
    EXPECT_EQ(uint8_t(bytes[0]), 0xC3);
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    EXPECT_EQ(GetTabName(root_), QStringLiteral("ﾃｸｽﾁｬ"));
    struct Case {
        QByteArray file;
        QString name;
    };
    // Outside quotes the name ends at the comma and loses its surrounding spaces; inside quotes
    // the comma belongs to the name. An empty file gives an empty name.
    const Case cases[] = {{"  wood, stone\r\n", QStringLiteral("wood")},
                          {"\"a, b\",c\r\n", QStringLiteral("a, b")},
                          {"", QString()}};
    for (const Case& c : cases) {
        touch(root_ + QStringLiteral("/tabname.txt"), c.file);
        EXPECT_EQ(GetTabName(root_), c.name) << c.file.constData();
    }
    // A folder that does not exist gives an empty name too, and reading it raises no failure.
    EXPECT_EQ(GetTabName(root_ + QStringLiteral("/missing")), QString());
    // No temporary file is left beside it.
    EXPECT_EQ(QDir(root_).entryList(QDir::Files), QStringList{QStringLiteral("tabname.txt")});
}

// Pins the limit on both sides: 21 characters pass unchanged. For the 22-character path the search
// starts at position 22 - 16 = 6, which is itself a separator, so the 17 characters from there
// follow the first three and the dots.
TEST(PaletteNamePath, TwentyOneCharactersShowInFullTwentyTwoAreShortened) {
    const QString p21 = QStringLiteral("/abc/defgh/ijk/01user");
    const QString p22 = QStringLiteral("/abcd/defgh/ijk/01user");
    ASSERT_EQ(p21.size(), 21);
    ASSERT_EQ(p22.size(), 22);
    EXPECT_EQ(shortenedPath(p21), p21);
    // The tail starts at the first separator from position length - 16 (1-based).
    EXPECT_EQ(shortenedPath(p22), QStringLiteral("/ab.../defgh/ijk/01user"));
    // This path has 31 characters, so the search starts at position 15 and meets the next
    // separator at 17. What remains is /Palette/01user behind the first three characters.
    EXPECT_EQ(shortenedPath(QStringLiteral("C:/Program Files/Palette/01user")),
              QStringLiteral("C:/.../Palette/01user"));
    // With no separator left in the searched part, just the last character follows the dots.
    EXPECT_EQ(shortenedPath(QStringLiteral("/aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa")),
              QStringLiteral("/aa...a"));
}

// Runs the deletion twice on the same tab, first declined and then confirmed. The link inside the
// tab leads to a folder beside it, and the file in that folder must still be there when the tab is
// gone.
TEST_F(PaletteNameFormTest, DeletingRemovesTheNestedFolderWholeButNotWhatALinkPointsAt) {
    const QString tab = root_ + QStringLiteral("/01user");
    const QString outside = root_ + QStringLiteral("/keep");
    ASSERT_TRUE(QDir().mkpath(tab + QStringLiteral("/sub/deeper")));
    ASSERT_TRUE(QDir().mkpath(outside));
    touch(tab + QStringLiteral("/sub/deeper/a.bmp"));
    touch(outside + QStringLiteral("/precious.bmp"));
    std::filesystem::create_directory_symlink(outside.toStdString(),
                                              (tab + QStringLiteral("/link")).toStdString());
    ASSERT_TRUE(SetTabName(tab, QStringLiteral("木目")));
    // The answers are used in order, one for each question: No for the first run and Yes for the
    // second.
    BoxRecorder boxes({QV_IDNO, QV_IDYES});
    Pal_NameForm::showHook = [](Pal_NameForm* form) {
        EXPECT_EQ(form->windowTitle(), QStringLiteral("ﾌｫﾙﾀﾞの削除"));
        EXPECT_EQ(form->findChild<QLineEdit*>(QStringLiteral("TabName"))->text(),
                  QStringLiteral("木目"));
        form->findChild<QPushButton*>(QStringLiteral("OkCmd"))->click();
    };
    // Declined: nothing goes, yet the strip reloads.
    EXPECT_EQ(Pal_NameForm().Execute(3, tab), 1);
    EXPECT_TRUE(QFileInfo::exists(tab));
    EXPECT_EQ(Pal_NameForm().Execute(3, tab), 1);
    EXPECT_FALSE(QFileInfo::exists(tab));
    EXPECT_TRUE(QFileInfo::exists(outside + QStringLiteral("/precious.bmp")));
    // One question for each run and nothing more, so the confirmed deletion reported no failure.
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(
        boxes.boxes[0].text,
        QStringLiteral("[木目] のすべてのファイルとフォルダを削除します。\nよろしいですか。"));
    EXPECT_EQ(boxes.boxes[0].style, 4 | 0x30 | 0x100);
}

TEST_F(PaletteNameFormTest, ClearFilesReportsAFolderThatStays) {
    // Root removes files from a locked folder: where this runs as root, the check runs as nobody.
    if (const int nobody = qvtest::rerunAsNobody(); nobody >= 0) {
        // A result of 0 or more is the outcome of the run as the other user, so this process
        // checks it and stops; a negative one means the test goes on here.
        EXPECT_EQ(nobody, 0) << "the test as the user nobody";
        return;
    }
    const QString tab = root_ + QStringLiteral("/locked");
    ASSERT_TRUE(QDir().mkpath(tab + QStringLiteral("/inner")));
    touch(tab + QStringLiteral("/inner/x.bmp"));
    // Deleting a file needs write permission on its folder, so taking that from inner protects
    // x.bmp whatever the file's own permissions are.
    QFile::setPermissions(tab + QStringLiteral("/inner"),
                          QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // Confirms that the lock really holds; without it the dialog would delete everything and the
    // failure message would never come.
    ASSERT_FALSE(QFile(tab + QStringLiteral("/inner/x.bmp")).remove());
    BoxRecorder boxes({QV_IDYES});
    Pal_NameForm::showHook = [](Pal_NameForm* form) {
        form->findChild<QPushButton*>(QStringLiteral("OkCmd"))->click();
    };
    EXPECT_EQ(Pal_NameForm().Execute(3, tab), 1);
    // The first box is the question, the second the message about the folder that stayed. Execute
    // answers 1 even so.
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(boxes.boxes[1].text, QStringLiteral("フォルダを削除できませんでした。"));
    EXPECT_EQ(boxes.boxes[1].title, QStringLiteral("確認"));
    // Write permission is given back so that the temporary folder can be removed with the fixture.
    QFile::setPermissions(tab + QStringLiteral("/inner"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// The hook runs once for each showing. The first showing enters a name that is taken, which brings
// a message and the dialog again; the second enters a free name, all within one Execute call.
TEST_F(PaletteNameFormTest, AddingCreatesTheProposedFolderWithItsTabNameAndRefusesADuplicate) {
    QDir(root_).mkdir(QStringLiteral("01user"));
    QDir(root_).mkdir(QStringLiteral("02user"));
    int shown = 0;
    BoxRecorder boxes;
    Pal_NameForm::showHook = [&](Pal_NameForm* form) {
        ++shown;
        auto* dir = form->findChild<QLineEdit*>(QStringLiteral("DirName"));
        if (shown == 1) {
            EXPECT_EQ(form->windowTitle(), QStringLiteral("ﾌｫﾙﾀﾞの追加"));
            EXPECT_EQ(dir->text(), QStringLiteral("03user"));
            EXPECT_EQ(form->findChild<QLineEdit*>(QStringLiteral("TabName"))->text(),
                      QStringLiteral("新規タブ"));
            dir->setText(QStringLiteral("02user")); // taken: asked again
        } else {
            dir->setText(QStringLiteral("Mine"));
            form->findChild<QLineEdit*>(QStringLiteral("TabName"))->setText(QStringLiteral("a,b"));
        }
        form->findChild<QPushButton*>(QStringLiteral("OkCmd"))->click();
    };
    // Mode 1 is given the path of an existing tab, and the new folder is made beside it in root_,
    // not inside it.
    EXPECT_EQ(Pal_NameForm().Execute(1, root_ + QStringLiteral("/01user")), 1);
    EXPECT_EQ(shown, 2);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, QStringLiteral("入力されたﾌｫﾙﾀﾞ名は既に存在しています"));
    EXPECT_TRUE(QFileInfo(root_ + QStringLiteral("/Mine")).isDir());
    // The tab name was entered as a,b but reading stops at the comma, so a comes back.
    EXPECT_EQ(GetTabName(root_ + QStringLiteral("/Mine")), QStringLiteral("a"));
    // Renaming with an empty name leaves the file and still answers 1; Cancel answers 0.
    Pal_NameForm::showHook = [](Pal_NameForm* form) {
        form->findChild<QLineEdit*>(QStringLiteral("TabName"))->clear();
        form->findChild<QPushButton*>(QStringLiteral("OkCmd"))->click();
    };
    EXPECT_EQ(Pal_NameForm().Execute(2, root_ + QStringLiteral("/Mine")), 1);
    EXPECT_EQ(GetTabName(root_ + QStringLiteral("/Mine")), QStringLiteral("a"));
    Pal_NameForm::showHook = [](Pal_NameForm* form) {
        form->findChild<QPushButton*>(QStringLiteral("CancelCmd"))->click();
    };
    EXPECT_EQ(Pal_NameForm().Execute(2, root_ + QStringLiteral("/Mine")), 0);
}

} // namespace

// ---- DXF options ---------------------------------------------------------------------------

namespace {

// Acts on the options dialog once it shows, then reads what the run keeps.
int16_t runMdlForm(const std::function<void(QWidget*)>& act) {
    // The call is queued before SetPaletteMdl blocks and runs inside the dialog's own event loop.
    // If no modal dialog is active by then, the action is skipped.
    QTimer::singleShot(0, [act] {
        if (QWidget* w = QApplication::activeModalWidget())
            act(w);
    });
    return SetPaletteMdl();
}

// Expects the start values of the four Pal_Dxf variables, which belong to the whole run. The last
// lines set them back so that a repeated or later test finds them again.
TEST(PaletteMdlForm, StartsWithAllKindsInMillimetresAndCancelKeepsTheChoices) {
    app();
    EXPECT_EQ(Pal_Dxf_face, 1);
    EXPECT_EQ(Pal_Dxf_poly, 1);
    EXPECT_EQ(Pal_Dxf_mesh, 1);
    EXPECT_EQ(Pal_Dxf_unit, 0);
    const int16_t cancelled = runMdlForm([](QWidget* w) {
        EXPECT_EQ(w->windowTitle(), QStringLiteral("パレット設定－オブジェクト"));
        w->findChild<QCheckBox*>(QStringLiteral("DxfType(1)"))->setChecked(false);
        w->findChild<QPushButton*>(QStringLiteral("CancelCmd"))->click();
    });
    EXPECT_EQ(cancelled, 0);
    // The unticked box belongs to this variable, so a 1 here shows that Cancel did not take over
    // the widget state.
    EXPECT_EQ(Pal_Dxf_poly, 1);
    const int16_t confirmed = runMdlForm([](QWidget* w) {
        for (int i = 0; i < 3; ++i)
            w->findChild<QCheckBox*>(QStringLiteral("DxfType(%1)").arg(i))->setChecked(false);
        w->findChild<QComboBox*>(QStringLiteral("DXFUnit"))->setCurrentIndex(3);
        w->findChild<QPushButton*>(QStringLiteral("OKCmd"))->click();
    });
    EXPECT_EQ(confirmed, 1);
    // Each of the three is 0 or 1, so a sum of 0 means that all are off; OK accepts a choice
    // without any kind.
    EXPECT_EQ(Pal_Dxf_face + Pal_Dxf_poly + Pal_Dxf_mesh, 0);
    EXPECT_EQ(Pal_Dxf_unit, 3);
    // The next opening shows the kept choices.
    runMdlForm([](QWidget* w) {
        EXPECT_FALSE(w->findChild<QCheckBox*>(QStringLiteral("DxfType(0)"))->isChecked());
        EXPECT_EQ(w->findChild<QComboBox*>(QStringLiteral("DXFUnit"))->currentIndex(), 3);
        w->findChild<QPushButton*>(QStringLiteral("CancelCmd"))->click();
    });
    Pal_Dxf_face = Pal_Dxf_poly = Pal_Dxf_mesh = 1;
    Pal_Dxf_unit = 0;
}

} // namespace
