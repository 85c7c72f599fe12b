// The main window on a real X server (Xvfb) with Mesa: the four drawing areas are OpenGL
// surfaces bound to the engine, and what the redraws paint reaches the screen, area by area,
// in every layout.
#include "modellertest.h"
#include "viewpixels.h"

#include "common/mainstate.h"
#include "common/redraw.h"
#include "mainwindow/mainwindow.h"

#include "splitctrl.h"
#include "surfacewindow.h"

#include <QGuiApplication>
#include <QPainter>
#include <cstdio>
#include <gtest/gtest.h>
#include <vector>

using namespace modellertest;
using viewpixels::screenOf;

namespace {

int darkPixels(const QImage& image, const QRect& within) {
    int count = 0;
    for (int y = within.top(); y <= within.bottom() && y < image.height(); ++y)
        for (int x = within.left(); x <= within.right() && x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 96)
                ++count;
    return count;
}

class MainWindowGlTest : public ::testing::Test {
protected:
    void SetUp() override {
        app();
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        std::remove(userRootFile().c_str());
        StartSwitch.clear();
        StartFilePath.clear();
        InteractionMode = UiMode::Viewing;
        window_ = std::make_unique<MainWindow>();
        window_->show();
        ASSERT_TRUE(waitUntil([&] { return window_->isVisible(); }));
    }
    void TearDown() override { window_.reset(); }

    std::unique_ptr<MainWindow> window_;
};

} // namespace

TEST_F(MainWindowGlTest, EveryAreaIsAnEngineSurfaceOfItsOwn) {
    for (int v = 0; v < 4; ++v) {
        EXPECT_GT(window_->surfaceHandle(v), 0) << v;
        for (int u = 0; u < v; ++u)
            EXPECT_NE(window_->surfaceHandle(v), window_->surfaceHandle(u));
    }
}

// What the redraw paints is what each area shows: the view's name at its top left and the
// axis letters at its bottom left, at the area's size, for each layout.
TEST_F(MainWindowGlTest, RedrawReachesTheScreenInEveryLayout) {
    const struct {
        int16_t mode;
        std::vector<int> shown;
    } cases[] = {{4, {0, 1, 2, 3}}, {5, {2, 3}}, {0, {0}},         {1, {1}},
                 {2, {2}},          {3, {3}},    {4, {0, 1, 2, 3}}};
    for (const auto& c : cases) {
        if (c.mode == 5)
            window_->SplitAMenu_Click(0);
        else
            window_->SplitMenu_Click(c.mode);
        ASSERT_TRUE(viewpixels::drawnOnScreen(*window_, c.shown)) << c.mode;
        for (int v : c.shown) {
            const QImage screen = screenOf(*window_, v);
            ASSERT_FALSE(screen.isNull()) << c.mode << " view " << v;
            EXPECT_EQ(screen.size(), window_->drawArea(v)->size()) << c.mode << " view " << v;
            EXPECT_EQ(differingPixels(screen, window_->canvas(v)), 0) << c.mode << " view " << v;
            EXPECT_GT(darkPixels(screen, QRect(0, 0, 60, 16)), 10) << c.mode << " view " << v;
            EXPECT_GT(darkPixels(screen, QRect(0, screen.height() - 40, 60, 40)), 10)
                << c.mode << " view " << v;
        }
        for (int v = 0; v < 4; ++v) {
            const bool shown = std::find(c.shown.begin(), c.shown.end(), v) != c.shown.end();
            EXPECT_EQ(window_->isAreaVisible(v), shown) << c.mode << " view " << v;
        }
    }
}

// The four views together, as the window shows them: each area's frame put at its place in the
// splitter, the bars between them left alone.
TEST_F(MainWindowGlTest, FourViewsComposeTheWindowsPicture) {
    ASSERT_TRUE(viewpixels::drawnOnScreen(*window_));
    const QRect splitter = window_->splitter()->geometry();
    QImage picture(splitter.size(), QImage::Format_RGB32);
    picture.fill(Qt::gray);
    for (int v = 0; v < 4; ++v) {
        const QImage screen = screenOf(*window_, v);
        ASSERT_FALSE(screen.isNull()) << v;
        QPainter painter(&picture);
        painter.drawImage(window_->drawArea(v)->geometry().topLeft() - splitter.topLeft(), screen);
    }
    // A copy to look at when asked for.
    if (qEnvironmentVariableIsSet("QV_SCREENSHOT_DIR"))
        picture.save(qEnvironmentVariable("QV_SCREENSHOT_DIR") + QStringLiteral("/fourviews.png"));
    // Top left the top view, top right the perspective, bottom left front, bottom right side:
    // each quarter of the picture carries its area's label pixels at its own top left corner.
    const int halfW = window_->splitter()->CrossX(), halfH = window_->splitter()->CrossY();
    const QPoint corners[4] = {{0, halfH + 4}, {halfW + 4, halfH + 4}, {0, 0}, {halfW + 4, 0}};
    for (int v = 0; v < 4; ++v)
        EXPECT_GT(darkPixels(picture, QRect(corners[v], QSize(50, 14))), 10) << v;
    // The crossing bars are no area's.
    const int B = window_->splitter()->Border();
    EXPECT_EQ(picture.pixel(halfW, halfH), QColor(Qt::gray).rgb());
    EXPECT_EQ(picture.pixel(halfW - B + 1, 5), QColor(Qt::gray).rgb());
}

// The camera mark is drawn into the frame on the screen and taken away by drawing it again,
// without a new engine frame.
TEST_F(MainWindowGlTest, CameraMarkMovesWithoutRedrawingTheViews) {
    Vector3 centre{};
    Qvi_GetTheCenter(&centre);
    const Vector3 direction{0, 1, 0};
    float fov = 45, bank = 0, distance = 10;
    ASSERT_EQ(Qvi_SetView(0, 0, &centre, &direction, &fov, &bank, &distance, nullptr), 0);
    AxisDisplay = 0;
    ASSERT_TRUE(viewpixels::drawnOnScreen(*window_));
    ASSERT_TRUE(CameraMarkRecord[2].drawn);
    const QImage marked = screenOf(*window_, 2);
    Qvb_EraseCameraMarks();
    for (int v = 0; v < 3; ++v)
        window_->presentCanvas(v);
    const QImage clean = screenOf(*window_, 2);
    EXPECT_GT(differingPixels(marked, clean), 10);
    Qvb_RedrawCameraMarks();
    EXPECT_EQ(differingPixels(screenOf(*window_, 2), marked), 0);
    AxisDisplay = 1;
}

namespace {

// The four areas put together at their places in the splitter.
QImage windowPicture(MainWindow& window) {
    const QRect splitter = window.splitter()->geometry();
    QImage picture(splitter.size(), QImage::Format_RGB32);
    picture.fill(Qt::gray);
    QPainter painter(&picture);
    for (int v = 0; v < 4; ++v)
        if (window.isAreaVisible(v))
            painter.drawImage(window.drawArea(v)->geometry().topLeft() - splitter.topLeft(),
                              screenOf(window, v));
    return picture;
}

} // namespace

// A box in a part of its own, fitted into the four views, against the stored picture. Fonts and
// rasterisation may differ a little between machines: a few per cent of the pixels may differ.
TEST_F(MainWindowGlTest, FourViewsOfABoxMatchTheStoredPicture) {
    window_->resize(800, 600);
    ASSERT_TRUE(waitUntil([&] { return window_->size() == QSize(800, 600); }));
    const int32_t model = Qvi_CreateModel();
    ASSERT_GE(model, 0);
    const int32_t shape = Qvi_CreateShape(model, 2);
    ASSERT_GE(shape, 0);
    Vector3 location{0, 0, 0}, rotation{0, 0, 0}, size{1000, 1500, 800};
    ASSERT_GE(Qvi_SetShapeOffset(model, shape, &location, &rotation, &size), 0);
    const int32_t parts = Qvi_CreateChildParts(0);
    ASSERT_GT(parts, 0);
    ASSERT_GE(Qvi_AddModel(parts, model), 0);
    window_->Mai_LayoutViews();
    Qvi_ViewWholePerspective(1, 0.0f, 1.0f);
    Qvi_ViewWholeOrthogonal(1);
    // The layout shows the areas afresh.
    ASSERT_TRUE(viewpixels::drawnOnScreen(*window_));
    const QImage picture = windowPicture(*window_);

    const QString stored = QString::fromStdString(qvtest::sourceDir()) +
                           QStringLiteral("/modeller/tests/data/fourviews-box.png");
    if (qEnvironmentVariableIsSet("QV_UPDATE_PICTURES"))
        picture.save(stored);
    const QImage expected = QImage(stored).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(expected.isNull()) << stored.toStdString();
    ASSERT_EQ(picture.size(), expected.size());
    const int differing = differingPixels(picture, expected, 24);
    EXPECT_LT(differing, picture.width() * picture.height() * 3 / 100)
        << "pixels off: " << differing;
    if (differing > 0 && qEnvironmentVariableIsSet("QV_SCREENSHOT_DIR"))
        picture.save(qEnvironmentVariable("QV_SCREENSHOT_DIR") + QStringLiteral("/box.png"));
}

// A new scene runs the initialiser again: the engine starts afresh and keeps drawing into the
// same areas.
TEST_F(MainWindowGlTest, NewSceneKeepsTheAreasBound) {
    ASSERT_TRUE(viewpixels::drawnOnScreen(*window_));
    const QImage before = screenOf(*window_, 3);
    ASSERT_FALSE(before.isNull());
    const QRgb background = before.pixel(before.width() - 5, 5);
    EXPECT_NE(background, qRgb(255, 255, 255)); // the engine's frame, not the bare canvas
    window_->Mai_InitializeMainWindow(1);
    Qvb_RedrawViews();
    const QImage after = screenOf(*window_, 3);
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(after.pixel(after.width() - 5, 5), background);
    EXPECT_EQ(differingPixels(after, window_->canvas(3)), 0);
}
