// What the front-end says about its commands: the prompt pane 0 shows while the pointer rests on
// a menu item or a tool bar button and the message it shows again afterwards, and the title of
// the real folder dialog of the texture settings.
#include "frontendtest.h"

#include "info.h"
#include "lustrel.h"
#include "texturepathdlg.h"

#include <QFileDialog>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <filesystem>

using namespace frontendtest;
using glimmoth::CMainFrame;

namespace {

struct Prompt {
    int command;
    const char* text;
};

// Each command of the menus with the prompt that names it, menu by menu.
const std::vector<std::pair<const char*, std::vector<Prompt>>> kMenus = {
    {"ﾌｧｲﾙ(&F)",
     {{glimmoth::kCmdOpen, "既存のﾌｧｲﾙを開く"},
      {glimmoth::kCmdSaveIntermediate, "作業中のﾌｧｲﾙを保存"},
      {glimmoth::kCmdSaveImage, "ｲﾒｰｼﾞをﾋﾞｯﾄﾏｯﾌﾟ形式で保存"},
      {glimmoth::kCmdPrintSetup, "ﾌﾟﾘﾝﾀおよび印刷ｵﾌﾟｼｮﾝを変更"},
      {glimmoth::kCmdPrintPreview, "印刷ﾌﾟﾚﾋﾞｭｰ"},
      {glimmoth::kCmdPrint, "作業中のﾌｧｲﾙを印刷"},
      {glimmoth::kCmdTextures, "ﾃｸｽﾁｬﾊﾟｽの設定"},
      {glimmoth::kCmdExit, "Renderを終了"}}},
    {"ﾚﾝﾀﾞﾘﾝｸﾞ(&R)",
     {{glimmoth::kCmdStart, "ﾚﾝﾀﾞﾘﾝｸﾞ条件設定ﾊﾟﾈﾙを開く"},
      {glimmoth::kCmdPause, "ﾚﾝﾀﾞﾘﾝｸﾞの中断"},
      {glimmoth::kCmdResume, "ﾚﾝﾀﾞﾘﾝｸﾞを再開"}}},
    {"ｽﾞｰﾑ(&Z)",
     {{glimmoth::kCmdZoomIn, "ｲﾒｰｼﾞの拡大"},
      {glimmoth::kCmdZoomActual, "ｲﾒｰｼﾞを等倍に戻す"},
      {glimmoth::kCmdZoomOut, "ｲﾒｰｼﾞの縮小"}}},
    {"ﾍﾙﾌﾟ(&H)", {{glimmoth::kCmdAbout, "ﾊﾞｰｼﾞｮﾝ情報を表示"}}},
};

QMenu* openMenu(CMainFrame& frame, const char* caption) {
    QMenuBar* bar = frame.menuBar();
    for (QAction* entry : bar->actions()) {
        if (entry->text() != QString::fromUtf8(caption))
            continue;
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->actionGeometry(entry).center());
        QMenu* menu = entry->menu();
        if (!waitUntil([&] { return menu->isVisible(); }, 10000))
            return nullptr;
        return menu;
    }
    return nullptr;
}

} // namespace

TEST(FrontEndPrompts, MenuItemsAndToolBarButtonsShowTheirPromptsInPaneZero) {
    app();
    CMainFrame frame;
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    const QString idle = frame.pane(0)->text();
    ASSERT_EQ(idle, QStringLiteral("ﾚﾃﾞｨ"));
    int pointed = 0;

    for (const auto& [caption, prompts] : kMenus) {
        SCOPED_TRACE(caption);
        QMenu* menu = openMenu(frame, caption);
        ASSERT_NE(menu, nullptr);
        for (const Prompt& p : prompts) {
            QAction* action = frame.action(p.command);
            SCOPED_TRACE(action->text().toStdString());
            EXPECT_EQ(action->statusTip(), QString::fromUtf8(p.text));
            // The menus highlight only what can be chosen now.
            if (!action->isEnabled())
                continue;
            ++pointed;
            QTest::mouseMove(menu, menu->actionGeometry(action).center());
            EXPECT_TRUE(
                waitUntil([&] { return frame.pane(0)->text() == QString::fromUtf8(p.text); }, 5000))
                << frame.pane(0)->text().toStdString();
        }

        QTest::keyClick(menu, Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return !menu->isVisible(); }, 10000));
        // The message of the pane comes back once no command is pointed at.
        EXPECT_TRUE(waitUntil([&] { return frame.pane(0)->text() == idle; }, 5000))
            << frame.pane(0)->text().toStdString();
    }

    EXPECT_GE(pointed, 3) << "without a scene: open, print setup, exit, version";

    // The tool bar's buttons say the same as their items while the pointer is on them.
    auto* bar = frame.findChild<QToolBar*>(QStringLiteral("128"));
    ASSERT_NE(bar, nullptr);
    const Prompt buttons[] = {{glimmoth::kCmdOpen, "既存のﾌｧｲﾙを開く"},
                              {glimmoth::kCmdPrintPreview, "印刷ﾌﾟﾚﾋﾞｭｰ"},
                              {glimmoth::kCmdStart, "ﾚﾝﾀﾞﾘﾝｸﾞ条件設定ﾊﾟﾈﾙを開く"}};
    for (const Prompt& p : buttons) {
        QWidget* button = bar->widgetForAction(frame.action(p.command));
        ASSERT_NE(button, nullptr);
        SCOPED_TRACE(p.text);
        QTest::mouseMove(button);
        EXPECT_TRUE(
            waitUntil([&] { return frame.pane(0)->text() == QString::fromUtf8(p.text); }, 5000))
            << frame.pane(0)->text().toStdString();
    }
    QTest::mouseMove(frame.pane(3));
    EXPECT_TRUE(waitUntil([&] { return frame.pane(0)->text() == idle; }, 5000))
        << frame.pane(0)->text().toStdString();
}

// The folder dialog of the texture settings asks in a title of one line.
TEST(FrontEndPrompts, TextureFolderDialogHasATitleOfOneLine) {
    Answers answers;
    glimmoth::uiHooks().folder = nullptr; // the program's own dialog
    qvtest::TempDir dir;
    const std::string scene = writeFixture(dir.path(), false);
    FormatAll();
    ASSERT_EQ(InitOne(scene.c_str()), 0);
    glimmoth::CInfo info;
    info.textures = {{dir.file("missing.bmp"), 0}};
    glimmoth::CTexturePathDialog dialog(nullptr, &info);
    dialog.show();
    auto* list = dialog.findChild<QListWidget*>(QStringLiteral("1035"));
    ASSERT_NE(list, nullptr);
    list->item(0)->setSelected(true);
    auto* change = dialog.findChild<QPushButton*>(QStringLiteral("4"));
    ASSERT_TRUE(change->isEnabled());
    QString title;
    bool seen = false;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* folders = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!folders)
            return;
        poll.stop();
        seen = true;
        title = folders->windowTitle();
        folders->reject();
    });
    poll.start();
    QTest::mouseClick(change, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return seen; }));
    EXPECT_EQ(title, QStringLiteral("テクスチャのディレクトリを選択してください"));
    EXPECT_FALSE(title.contains(QLatin1Char('\n')));
    EXPECT_EQ(info.textures[0].path, dir.file("missing.bmp")) << "cancelled: nothing changes";
    FreeObjects();
}
