// The main window as a first start shows it on a real X server, and the engine's message boxes
// as the modeller shows them: the whole standard toolbar at the first size, and a box as wide
// as its title.
#include "modellertest.h"

#include "common/mainstate.h"
#include "common/messagebox.h"
#include "mainwindow/mainwindow.h"

#include "vendra.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

using namespace modellertest;

namespace {

class FirstWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        app();
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        startAfresh();
        ToolbarMode = 0;
    }
    void TearDown() override {
        window_.reset();
        InteractionMode = UiMode::Viewing;
    }
    void open() {
        window_ = std::make_unique<MainWindow>();
        window_->show();
        ASSERT_TRUE(waitUntil([&] { return window_->isVisible(); }));
        QApplication::processEvents();
    }

    std::unique_ptr<MainWindow> window_;
};

} // namespace

TEST_F(FirstWindowTest, AtTheFirstSizeTheStandardToolbarShowsEveryButtonOfItsLayout) {
    BoxRecorder boxes;
    open();
    // The first size on a screen of 1024 x 768 pixels or more.
    ASSERT_GE(QGuiApplication::primaryScreen()->availableGeometry().width(), 1024);
    EXPECT_EQ(window_->width(), 800);
    auto* bar = window_->findChild<QToolBar*>(QStringLiteral("MainToolbar"));
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(waitUntil([&] { return bar->isVisible() && bar->width() >= 790; }));
    auto* more = bar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
    ASSERT_NE(more, nullptr);
    EXPECT_FALSE(more->isVisible()) << "the >> button of the hidden buttons shows";
    int shown = 0;
    for (QAction* action : bar->actions()) {
        QWidget* widget = bar->widgetForAction(action);
        if (!widget || action->isSeparator())
            continue;
        ++shown;
        EXPECT_TRUE(widget->isVisible()) << widget->objectName().toStdString();
        EXPECT_LE(widget->geometry().right(), bar->width()) << widget->objectName().toStdString();
    }
    EXPECT_GT(shown, 20);
    // The buttons keep room for their pictures.
    for (QToolButton* button : window_->toolbarButtons())
        if (button->isVisible())
            EXPECT_GE(button->width(), button->iconSize().width() + 4);
}

TEST_F(FirstWindowTest, AnEngineBoxIsWideEnoughForItsTitle) {
    BoxRecorder noRecovery;
    open();
    noRecovery.boxes.clear();
    setMessageBoxHook({});
    struct Case {
        const char* what;
        const char* title;
        const char* text;
    };
    const Case cases[] = {
        {"the engine's own", "libvendra.so", "x"},
        {"a long title", "libvendra.so: a long title of the engine's box", "ok"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int boxWidth = 0, titleWidth = 0;
        QTimer::singleShot(200, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            boxWidth = box->width();
            titleWidth = box->fontMetrics().horizontalAdvance(box->windowTitle());
            box->accept();
        });
        // What the engine's hook shows for a box of the engine.
        showMessageBox(QString::fromUtf8(c.text), QString::fromUtf8(c.title), QV_MB_OK);
        ASSERT_GT(boxWidth, 0);
        // The title and the window manager's buttons beside it.
        EXPECT_GE(boxWidth, titleWidth + 100);
    }
}
