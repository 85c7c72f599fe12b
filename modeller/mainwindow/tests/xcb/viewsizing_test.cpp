// The perspective view given an exact size in pixels on a real X server: the crossing of the
// four views moves, a size the four views cannot hold gives the perspective view alone in a
// window resized around it and kept on the screen, and the engine's surface follows the area.
#include "modellertest.h"

#include "common/mainstate.h"
#include "mainwindow/mainwindow.h"
#include "settings/qvregistclass.h"

#include "splitctrl.h"

#include <QAction>
#include <QGuiApplication>
#include <QScreen>
#include <cstdio>
#include <gtest/gtest.h>

using namespace modellertest;

namespace {

class ViewSizingTest : public ::testing::Test {
protected:
    void SetUp() override {
        app();
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        std::remove(userRootFile().c_str());
        productSettings().setProductCode(currentEdition().productCode);
        StartSwitch.clear();
        StartFilePath.clear();
        InteractionMode = UiMode::Viewing;
    }
    void TearDown() override { window_.reset(); }

    // A window before this one went without the shut-down: its run counts as ended normally.
    void open(int16_t splitMode) {
        writeUserLong("Environment", "SystemAbend", 0);
        writeUserLong("Environment", "SplitMode", splitMode);
        window_ = std::make_unique<MainWindow>();
        window_->show();
        ASSERT_TRUE(waitUntil([&] { return window_->isVisible(); }));
        ASSERT_EQ(window_->SplitMode, splitMode);
    }
    QWidget* area(int view) { return window_->drawArea(view); }
    bool areaHasSize(int view, QSize size) {
        return waitUntil([&] { return area(view)->size() == size; });
    }
    // The engine draws into a surface of the area's size.
    bool surfaceHasSize(int view, QSize size) {
        return waitUntil([&] {
            int32_t w = 0, h = 0;
            return qvGetSurfaceSize(window_->surfaceHandle(view), &w, &h) == 0 &&
                   QSize(w, h) == size;
        });
    }

    std::unique_ptr<MainWindow> window_;
};

TEST_F(ViewSizingTest, FourViewsMoveTheCrossingAndKeepTheWindow) {
    open(4);
    const QSize window = window_->size();
    const CSplitCtrl* split = window_->splitter();
    const int B = split->Border();
    Qvb_SetPersViewSize(300, 200);
    ASSERT_TRUE(areaHasSize(3, QSize(300, 200)));
    EXPECT_EQ(window_->SplitMode, 4);
    for (int view = 0; view < 4; ++view)
        EXPECT_TRUE(area(view)->isVisible()) << view;
    // The perspective pane top right, the top view beside it as high, the lower row below the
    // bar, the right column as wide.
    EXPECT_EQ(area(3)->y(), window_->ViewAreaTop);
    EXPECT_EQ(area(3)->x() + area(3)->width(), split->x() + split->width());
    EXPECT_EQ(area(2)->y(), area(3)->y());
    EXPECT_EQ(area(2)->height(), 200);
    EXPECT_EQ(area(1)->x(), area(3)->x());
    EXPECT_EQ(area(1)->width(), 300);
    EXPECT_EQ(area(1)->y(), area(3)->y() + 200 + 2 * B + 1);
    EXPECT_EQ(area(2)->width(), area(0)->width());
    EXPECT_EQ(window_->size(), window);
    EXPECT_TRUE(surfaceHasSize(3, QSize(300, 200)));

    // The size it has already: nothing moves.
    const short crossX = split->CrossX(), crossY = split->CrossY();
    Qvb_SetPersViewSize(300, 200);
    EXPECT_EQ(split->CrossX(), crossX);
    EXPECT_EQ(split->CrossY(), crossY);
    // The layout of a later resize keeps the pane's size at the same crossing.
    window_->Form_Resize();
    EXPECT_EQ(area(3)->size(), QSize(300, 200));
}

TEST_F(ViewSizingTest, TooLargeForFourViewsGivesThePerspectiveAloneInAWindowOnTheScreen) {
    struct Case {
        const char* what;
        QSize asked;
    };
    for (const Case& c : {Case{"too wide", QSize(780, 200)}, Case{"too high", QSize(300, 560)}}) {
        SCOPED_TRACE(c.what);
        open(4);
        const QRect screen = window_->screen()->availableGeometry();
        // Far right and low, so that the grown window has to move up and left.
        window_->move(screen.x() + screen.width() - 200, screen.y() + screen.height() - 150);
        waitUntil([&] { return window_->pos().x() > screen.x() + screen.width() - 250; });
        const QSize around = window_->size() - window_->splitter()->size();
        Qvb_SetPersViewSize(int16_t(c.asked.width()), int16_t(c.asked.height()));
        EXPECT_EQ(window_->SplitMode, 3);
        EXPECT_FALSE(window_->splitter()->DispMode());
        EXPECT_TRUE(window_->splitMenu(3)->isChecked());
        EXPECT_FALSE(window_->splitMenu(4)->isChecked());
        for (int view = 0; view < 3; ++view)
            EXPECT_FALSE(area(view)->isVisible()) << view;
        EXPECT_TRUE(area(3)->isVisible());
        ASSERT_TRUE(areaHasSize(3, c.asked));
        EXPECT_EQ(window_->size(), around + c.asked);
        EXPECT_EQ(area(3)->pos(), QPoint(window_->splitter()->x(), window_->ViewAreaTop));
        EXPECT_TRUE(waitUntil([&] { return screen.contains(window_->frameGeometry()); }))
            << window_->frameGeometry().x() << "," << window_->frameGeometry().y();
        EXPECT_TRUE(surfaceHasSize(3, c.asked));
        window_.reset();
    }
}

TEST_F(ViewSizingTest, PerspectiveAloneResizesTheWindowAndOtherLayoutsStayAsTheyAre) {
    open(3);
    const QSize around = window_->size() - window_->splitter()->size();
    Qvb_SetPersViewSize(400, 300);
    ASSERT_TRUE(areaHasSize(3, QSize(400, 300)));
    EXPECT_EQ(window_->SplitMode, 3);
    EXPECT_EQ(window_->size(), around + QSize(400, 300));
    window_.reset();

    // A layout without the perspective view, or the two views side by side: nothing changes.
    for (const int16_t mode : {int16_t(0), int16_t(5)}) {
        SCOPED_TRACE(mode);
        open(mode);
        const QSize window = window_->size();
        const QSize pers = area(3)->size();
        const short crossX = window_->splitter()->CrossX();
        Qvb_SetPersViewSize(250, 150);
        EXPECT_EQ(window_->SplitMode, mode);
        EXPECT_EQ(window_->size(), window);
        EXPECT_EQ(area(3)->size(), pers);
        EXPECT_EQ(window_->splitter()->CrossX(), crossX);
        window_.reset();
    }
}

} // namespace
