// The palette's settings dialogs on the real main window and private registry: the texture
// defaults (created at a first start, stored by OK, left by Cancel), the DXF options kept for the
// run, the palette folder dialog with the strip reloading after OK, the tab folder commands of
// the folder tabs' popup, and a drive that is not ready in the tab folder dialog.
#include "palettefixture.h"

#include "appearance/palettefileform.h"
#include "appearance/palettemdlform.h"
#include "appearance/palettenameform.h"
#include "appearance/palettetexform.h"
#include "common/numberformat.h"
#include "common/redraw.h"
#include "files/getdir.h"
#include "parts/levwindowform.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTest>

using namespace palettetest;

namespace {

template <typename W> W* child(QWidget* w, const char* name) {
    W* found = w->findChild<W*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

void type(QLineEdit* box, const QString& text) {
    box->setText(text);
    emit box->editingFinished();
}

int32_t paletteLong(const char* name) {
    int32_t value = -12345;
    readLong(1, "Palette", name, &value);
    return value;
}

class PaletteSettingsTest : public PaletteWindowTest {
public:
    void TearDown() override {
        Pal_TexForm::showHook = {};
        Pal_FileForm::showHook = {};
        Pal_NameForm::showHook = {};
        setGetDirHook({});
        PaletteWindowTest::TearDown();
    }
    // Opens the texture defaults by the strip's button and runs act on the dialog.
    void openTextureDefaults(const std::function<void(Pal_TexForm*)>& act) {
        showKind(2);
        bool ran = false;
        Pal_TexForm::showHook = [&](Pal_TexForm* form) {
            ran = true;
            act(form);
        };
        strip()->CmdPathSet->click();
        EXPECT_TRUE(ran);
    }
};

TEST_F(PaletteSettingsTest, TextureDefaultsAreCreatedAtAFirstStartAndStoredOnlyByOK) {
    for (const char* name : {"method", "rotate", "reverse", "modulation", "UseDefalut"})
        EXPECT_EQ(paletteLong(name), 0) << name;
    EXPECT_EQ(readString(1, "Palette", "HDiv"), "1");
    EXPECT_EQ(readString(1, "Palette", "VDiv"), "1");
    // The DXF options of a first start: every entity kind, in centimetres as the other DXF
    // reads of the modeller.
    EXPECT_EQ(paletteLong("DefaultDXFUnit"), 1);
    EXPECT_EQ(Pal_Dxf_face + Pal_Dxf_poly + Pal_Dxf_mesh, 3);
    EXPECT_EQ(Pal_Dxf_unit, 1);

    openTextureDefaults([](Pal_TexForm* form) {
        EXPECT_TRUE(child<QRadioButton>(form, "SizeModeOption(0)")->isChecked());
        EXPECT_EQ(child<QLineEdit>(form, "HDivText")->text(), "1");
        EXPECT_FALSE(child<QCheckBox>(form, "SealCheck")->isEnabled());
        EXPECT_FALSE(child<QRadioButton>(form, "Rot180Option")->isEnabled());
        child<QRadioButton>(form, "SizeModeOption(1)")->click();
        EXPECT_FALSE(child<QLineEdit>(form, "HDivText")->isEnabled());
        type(child<QLineEdit>(form, "WidthText"), "2.5");
        type(child<QLineEdit>(form, "HeightText"), "1.2");
        child<QCheckBox>(form, "TransparencyCheck")->setChecked(true);
        child<QCheckBox>(form, "SealCheck")->setChecked(true);
        child<QCheckBox>(form, "ModulationCheck")->setChecked(true);
        child<QCheckBox>(form, "HorizontalCheck")->setChecked(true);
        child<QCheckBox>(form, "RotateCheck")->setChecked(true);
        child<QRadioButton>(form, "Rot270Option")->setChecked(true);
        child<QPushButton>(form, "OKCmd")->click();
    });
    EXPECT_EQ(Pal_method, 4);
    EXPECT_EQ(paletteLong("method"), 4);
    EXPECT_EQ(readString(1, "Palette", "HDiv"), "2.5");
    EXPECT_EQ(readString(1, "Palette", "VDiv"), "1.2");
    EXPECT_EQ(paletteLong("modulation"), 7);
    EXPECT_EQ(paletteLong("reverse"), 1);
    EXPECT_EQ(paletteLong("rotate"), 270);

    // Reopened: size mode with the stored sizes; unticking transparency drops the sticker, and
    // Cancel stores nothing.
    openTextureDefaults([](Pal_TexForm* form) {
        EXPECT_TRUE(child<QRadioButton>(form, "SizeModeOption(1)")->isChecked());
        EXPECT_EQ(child<QLineEdit>(form, "WidthText")->text(), formatNumber(2.5, LengthFormat));
        EXPECT_TRUE(child<QRadioButton>(form, "Rot270Option")->isChecked());
        child<QCheckBox>(form, "TransparencyCheck")->setChecked(false);
        EXPECT_FALSE(child<QCheckBox>(form, "SealCheck")->isChecked());
        EXPECT_FALSE(child<QCheckBox>(form, "SealCheck")->isEnabled());
        child<QPushButton>(form, "CancelCmd")->click();
    });
    EXPECT_EQ(paletteLong("modulation"), 7);

    // Repeat counts are held to 1 .. 30; rotation off stores 0 whatever option is chosen.
    BoxRecorder boxes;
    openTextureDefaults([](Pal_TexForm* form) {
        child<QRadioButton>(form, "SizeModeOption(0)")->click();
        type(child<QLineEdit>(form, "HDivText"), "31");
        type(child<QLineEdit>(form, "VDivText"), "0");
        child<QCheckBox>(form, "TransparencyCheck")->setChecked(false);
        child<QCheckBox>(form, "RotateCheck")->setChecked(false);
        child<QPushButton>(form, "OKCmd")->click();
    });
    EXPECT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(paletteLong("method"), 0);
    EXPECT_EQ(readString(1, "Palette", "HDiv"), "30");
    EXPECT_EQ(readString(1, "Palette", "VDiv"), "1");
    EXPECT_EQ(paletteLong("modulation"), 1);
    EXPECT_EQ(paletteLong("rotate"), 0);

    // "入れ替え" keeps the mapping applied, every other method makes a new one.
    strip()->CmbMethod->setCurrentIndex(4);
    emit strip()->CmbMethod->activated(4);
    EXPECT_EQ(Pal_UseDefalut, 1);
    EXPECT_FALSE(strip()->CmbDirection->isEnabled());
    strip()->CmbMethod->setCurrentIndex(0);
    emit strip()->CmbMethod->activated(0);
    EXPECT_EQ(Pal_UseDefalut, 0);
    EXPECT_TRUE(strip()->CmbDirection->isEnabled());
}

TEST_F(PaletteSettingsTest, DxfOptionsChangeOnlyByOKAndGoBackWithThePaletteValues) {
    showKind(3);
    {
        DialogAnswer answer([](QWidget* form) {
            form->findChild<QCheckBox*>("DxfType(1)")->setChecked(false);
            form->findChild<QComboBox*>("DXFUnit")->setCurrentIndex(2);
            form->findChild<QPushButton*>("OKCmd")->click();
        });
        strip()->Set_MdlCmd->click();
        EXPECT_EQ(answer.seen, "Pal_MdlForm");
    }
    EXPECT_EQ(Pal_Dxf_poly, 0);
    EXPECT_EQ(Pal_Dxf_unit, 2);
    EXPECT_EQ(window_->paletteDefaults().dxfPoly, 0);
    EXPECT_EQ(window_->paletteDefaults().dxfUnit, 2);
    {
        DialogAnswer answer([](QWidget* form) {
            form->findChild<QComboBox*>("DXFUnit")->setCurrentIndex(3);
            form->findChild<QPushButton*>("CancelCmd")->click();
        });
        strip()->Set_MdlCmd->click();
        EXPECT_EQ(answer.seen, "Pal_MdlForm");
    }
    EXPECT_EQ(Pal_Dxf_unit, 2);
    EXPECT_EQ(window_->paletteDefaults().dxfUnit, 2);

    // The end of the run writes them back with the option panels' choices.
    strip()->CmbMethod->setCurrentIndex(1);
    strip()->CmbFileType->setCurrentIndex(3);
    BoxRecorder boxes({QV_IDYES});
    ASSERT_TRUE(window_->QuitMenu_Click());
    EXPECT_EQ(paletteLong("DefaultDXFPoly"), 0);
    EXPECT_EQ(paletteLong("DefaultDXFUnit"), 2);
    EXPECT_EQ(paletteLong("DefaultPaletteTexCfg2"), 1);
    EXPECT_EQ(paletteLong("DefaultPaletteMdlCfg0"), 3);
    EXPECT_EQ(paletteLong("DefaultPaletteType"), 3);
}

// The DXF options are wide enough for the window manager to show their whole title.
TEST_F(PaletteSettingsTest, DxfOptionsShowTheirWholeTitle) {
    showKind(3);
    QString title;
    int width = 0, needed = 0;
    DialogAnswer answer([&](QWidget* form) {
        waitUntil([&] { return form->isVisible(); }, 2000);
        title = form->windowTitle();
        width = form->width();
        // The title's text with the icon and three buttons of a title bar beside it.
        needed = form->fontMetrics().horizontalAdvance(title) +
                 4 * form->style()->pixelMetric(QStyle::PM_TitleBarHeight);
        child<QPushButton>(form, "CancelCmd")->click();
    });
    strip()->Set_MdlCmd->click();
    EXPECT_EQ(answer.seen, "Pal_MdlForm");
    EXPECT_EQ(title, QStringLiteral("パレット設定－オブジェクト"));
    EXPECT_GE(width, needed);
}

TEST_F(PaletteSettingsTest, DxfOptionsAndTheCommentStepTheHierarchyWindowDownWhileOpen) {
    const QString parts = makeFolder(folder("parts/set"));
    writeBmp(parts + "/b.hsd", 32, 16);
    registerFolders(2, {folder("parts")});
    window_->menuClick(QStringLiteral("PartsLevelViewMenu"));
    Lev_WindowForm* tree = Lev_WindowForm::current();
    ASSERT_NE(tree, nullptr);
    ASSERT_TRUE(waitUntil([&] { return tree->isVisible(); }));
    auto onTop = [&] { return bool(tree->windowFlags() & Qt::WindowStaysOnTopHint); };
    ASSERT_TRUE(onTop());
    showKind(3);

    // Every way out of the DXF options gives the top back; the ways that discard redraw the
    // marked views.
    struct Case {
        const char* how;
        bool redrawn;
    };
    for (const Case& c : {Case{"Escape", true}, Case{"ｷｬﾝｾﾙ", true}, Case{"ＯＫ", false}}) {
        SCOPED_TRACE(c.how);
        bool belowWhileOpen = false;
        DialogAnswer answer([&](QWidget* form) {
            belowWhileOpen = !onTop();
            // The main window's loss of the focus ends a marked redraw; let it arrive first, so
            // that only what the answer does is seen.
            waitUntil([&] { return form->isActiveWindow(); }, 2000);
            QCoreApplication::processEvents();
            MarkedRedrawOnly = 0;
            if (std::string_view(c.how) == "Escape")
                QTest::keyClick(form, Qt::Key_Escape);
            else
                child<QPushButton>(form, std::string_view(c.how) == "ＯＫ" ? "OKCmd" : "CancelCmd")
                    ->click();
        });
        strip()->Set_MdlCmd->click();
        EXPECT_EQ(answer.seen, "Pal_MdlForm");
        EXPECT_TRUE(belowWhileOpen);
        EXPECT_TRUE(onTop());
        if (c.redrawn) {
            EXPECT_EQ(MarkedRedrawOnly, 1);
        }
    }

    // The comment: below it while it shows, back on top once it has gone.
    strip()->Img_MouseDown(0, 1, 0, false);
    ASSERT_TRUE(strip()->CommentViewCmd->isEnabled());
    strip()->CommentViewCmd->click();
    Pal_ComViewForm* viewer = Pal_ComViewForm::current();
    ASSERT_NE(viewer, nullptr);
    ASSERT_TRUE(waitUntil([&] { return viewer->isActiveWindow(); }));
    EXPECT_FALSE(onTop());
    window_->activateWindow();
    EXPECT_TRUE(waitUntil([&] { return Pal_ComViewForm::current() == nullptr; }));
    EXPECT_TRUE(onTop());
    tree->PartsEnd_Click();
}

TEST_F(PaletteSettingsTest, TheFolderDialogWritesTheListsAndTheStripReloads) {
    const QString first = makeFolder(folder("first"));
    const QString second = makeFolder(folder("second"));
    registerFolders(0, {first});
    showKind(1);
    ASSERT_EQ(tabCaptions(), (QStringList{"使用中", "first"}));
    setGetDirHook([&](QString& chosen, const QString&) {
        chosen = second;
        return int16_t(1);
    });
    bool ran = false;
    Pal_FileForm::showHook = [&](Pal_FileForm* form) {
        ran = true;
        EXPECT_EQ(form->list(0)->count(), 1);
        EXPECT_FALSE(child<QPushButton>(form, "OKCmd")->isEnabled());
        form->AddCmd_Click();
        EXPECT_EQ(form->list(0)->count(), 2);
        EXPECT_TRUE(child<QPushButton>(form, "OKCmd")->isEnabled());
        form->list(0)->setCurrentRow(0);
        form->DelCmd_Click();
        form->OKCmd_Click();
    };
    // A right click on the colour kind's tab opens the dialog on the colour folders.
    QTest::mouseClick(strip()->TabStrip1, Qt::RightButton, Qt::NoModifier,
                      strip()->TabStrip1->tabRect(0).center());
    ASSERT_TRUE(ran);
    EXPECT_EQ(readString(1, "Directories", "ColorLibDir0"), second);
    bool present = true;
    readString(1, "Directories", "ColorLibDir1", &present);
    EXPECT_FALSE(present);
    EXPECT_EQ(tabCaptions(), (QStringList{"使用中", "second"}));

    // Ten folders: adding is refused with the message.
    QStringList ten;
    for (int i = 0; i < 10; ++i)
        ten << makeFolder(folder(QStringLiteral("f%1").arg(i)));
    registerFolders(2, ten);
    BoxRecorder boxes;
    Pal_FileForm::showHook = [](Pal_FileForm* form) {
        EXPECT_EQ(form->list(2)->count(), 10);
        form->AddCmd_Click();
        EXPECT_EQ(form->list(2)->count(), 10);
        child<QPushButton>(form, "CancelCmd")->click();
    };
    EXPECT_EQ(SetPaletteDir(2), 0);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "設定できるフォルダ数は9個です。");
}

TEST_F(PaletteSettingsTest, TheTabPopupAddsATabFolderAndSelectsTheLastTab) {
    const QString root = makeFolder(folder("colours"));
    makeFolder(root + "/a");
    registerFolders(0, {root});
    showKind(1);
    ASSERT_EQ(tabCaptions(), (QStringList{"使用中", "a"}));
    strip()->PaletteMenuTab = 2;
    Pal_NameForm::showHook = [](Pal_NameForm* form) {
        form->findChild<QPushButton*>("OkCmd")->click();
    };
    window_->Mai_TabEdit(1);
    EXPECT_TRUE(QFileInfo(root + "/01user").isDir());
    EXPECT_EQ(tabCaptions(), (QStringList{"使用中", "新規タブ", "a"}));
    EXPECT_EQ(strip()->currentFolderTab(), 3);

    // The right button on a folder tab opens the tab popup; its second entry renames the tab.
    Pal_NameForm::showHook = [](Pal_NameForm* form) {
        form->findChild<QLineEdit*>("TabName")->setText("名前");
        form->findChild<QPushButton*>("OkCmd")->click();
    };
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QMenu* menu = window_->popupMenu();
        if (!menu || !menu->isVisible())
            return;
        poll.stop();
        EXPECT_EQ(InteractionMode, UiMode::PalettePopup);
        window_->popupEntry(2)->trigger();
        menu->close();
    });
    poll.start();
    QTest::mouseClick(strip()->TabStrip2, Qt::RightButton, Qt::NoModifier,
                      strip()->TabStrip2->tabRect(2).center());
    EXPECT_EQ(strip()->PaletteMenuTab, 3);
    EXPECT_EQ(window_->lastTabEdit, 2);
    EXPECT_EQ(tabCaptions(), (QStringList{"使用中", "新規タブ", "名前"}));
    EXPECT_EQ(InteractionMode, UiMode::Viewing);
}

TEST_F(PaletteSettingsTest, ADriveThatIsNotReadyIsAskedAboutWithRetryAndCancel) {
    const QString root = makeFolder(folder("colours"));
    makeFolder(root + "/a");
    BoxRecorder boxes({QV_IDRETRY, QV_IDCANCEL});
    Pal_NameForm::showHook = [&](Pal_NameForm* form) {
        ASSERT_EQ(form->lastGoodFolder(), root);
        form->SetDriveAndPath("/no/such/volume", "/no/such/volume");
        EXPECT_EQ(form->lastGoodFolder(), root);
        EXPECT_EQ(form->findChild<QListWidget*>("DirView")->count(), 2); // "..", "a"
        form->findChild<QPushButton*>("CancelCmd")->click();
    };
    Pal_NameForm form(window_.get());
    EXPECT_EQ(form.Execute(1, root + "/a"), 0);
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(boxes.boxes[0].text, "ドライブ /no/such/volume の準備が出来ていません。");
    EXPECT_EQ(boxes.boxes[0].title, "ドライブアクセスエラー");
    EXPECT_EQ(boxes.boxes[0].style, QV_MB_RETRYCANCEL | QV_MB_ICONERROR | QV_MB_DEFBUTTON2);
}

} // namespace
