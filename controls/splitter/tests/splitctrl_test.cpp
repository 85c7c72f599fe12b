// The splitter widget under the offscreen platform: defaults, layout, hit test, pane events,
// dragging with its limits, painting and the saved property set.
#include "splitaboutbox.h"
#include "splitctrl.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Prints a rectangle in failure messages.
std::string str(const SplitRect& r) {
    // The order matches SplitRect's brace initialiser, so a printed rectangle can be compared
    // directly with the expected one in the case table.
    return "{" + std::to_string(r.left) + "," + std::to_string(r.top) + "," +
           std::to_string(r.right) + "," + std::to_string(r.bottom) + "}";
}

// The five arguments that MouseDown, MouseMove and MouseUp share, in signal order. MouseDblClick
// has only three, with WinNo at index 2, so its cases read the spy directly.
struct PaneEvent {
    short button;
    short shift;
    float x;
    float y;
    short winNo;
};

// Reads by position, so it has to follow any change in the signals' argument order. QList::at
// asserts on a shorter list.
PaneEvent paneEvent(const QList<QVariant>& args) {
    return {args.at(0).value<short>(), args.at(1).value<short>(), args.at(2).toFloat(),
            args.at(3).toFloat(), args.at(4).value<short>()};
}

// The control as the host places it: a child of a black window, offset from its corner, so
// that painting and pane coordinates are checked against the control's own client area.
class SplitterTest : public ::testing::Test {
protected:
    // Non-zero and unequal offsets, so mixing up window and control coordinates, or x and y,
    // changes the pixel or point that a case sees.
    static constexpr int OffsetX = 10;
    static constexpr int OffsetY = 20;

    // Showing the host triggers the first layout, so a case starts with a 400 x 300 control,
    // border 2 and the crossing at its centre (200, 150). Most numbers below rest on that size;
    // cases that need another crossing set it themselves.
    void SetUp() override {
        host_ = std::make_unique<QWidget>();
        host_->setAutoFillBackground(true);
        QPalette palette = host_->palette();
        // The panes are not painted by the control, so this black is what the painting cases read
        // wherever no bar or tracking line lies.
        palette.setColor(QPalette::Window, Qt::black);
        host_->setPalette(palette);
        host_->resize(700, 600);
        // The host owns the control as its child, so split_ is a plain pointer that becomes
        // invalid together with host_.
        split_ = new CSplitCtrl(host_.get());
        split_->setGeometry(OffsetX, OffsetY, 400, 300);
        host_->show();
    }
    void TearDown() override {
        // Leave no button held for the next case (QTest keeps the button state).
        for (Qt::MouseButton b : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton})
            if (QApplication::mouseButtons() & b)
                QTest::mouseRelease(split_, b);
    }

    // A move with no button held, as the pointer crossing the window.
    void hover(QPoint p, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // The event is built by hand and sent straight to the control. It therefore arrives at
        // once, and even for points outside the widget such as (-10, 500), which delivery through
        // the window would not hand to the control.
        QMouseEvent event(QEvent::MouseMove, QPointF(p), QPointF(split_->mapToGlobal(p)),
                          Qt::NoButton, Qt::NoButton, modifiers);
        QApplication::sendEvent(split_, &event);
    }
    // A bar drag as the user makes it: reach the bar, press, move, release.
    void drag(QPoint from, const std::vector<QPoint>& path) {
        // The control measures a drag from the last position a move reported, not from the press.
        // Without this hover the bar would shift by the distance from some older point;
        // DragOriginIsTheLastPositionSeenByMoves shows that effect.
        hover(from);
        QTest::mousePress(split_, Qt::LeftButton, Qt::NoModifier, from);
        for (const QPoint& p : path)
            QTest::mouseMove(split_, p);
        // With an empty path the release falls on the press point, which makes the drag a plain
        // click.
        QTest::mouseRelease(split_, Qt::LeftButton, Qt::NoModifier,
                            path.empty() ? from : path.back());
    }
    // The screen as drawn: the host window with the control over it, in control pixels.
    QImage screen() { return host_->grab().toImage(); }
    // Arguments are control pixels. Values below zero or beyond the control's size are allowed as
    // long as they stay in the host window; they read the area around the control.
    QColor pixel(const QImage& image, int x, int y) {
        return QColor(image.pixel(x + OffsetX, y + OffsetY));
    }

    std::unique_ptr<QWidget> host_;
    CSplitCtrl* split_ = nullptr;
};

const QColor black(0, 0, 0);
const QColor white(255, 255, 255);
const QColor dark(50, 50, 50);
const QColor grey(150, 150, 150);
const QColor blue(0, 0, 255);
// A blue line over the grey bar face changes the blue channel only: 150 ^ 255 is 105, while red
// and green stay at 150 because they are combined with 0.
const QColor greyXorBlue(150, 150, 150 ^ 255);

// ---- Defaults and the first size

TEST(SplitterDefaults, NewInstanceHasDefaultsUntilItsFirstSize) {
    CSplitCtrl split;
    EXPECT_EQ(split.Border(), 2);
    EXPECT_EQ(split.CrossX(), 250);
    EXPECT_EQ(split.CrossY(), 250);
    EXPECT_TRUE(split.DispMode());
    EXPECT_EQ(split.DispModeEx(), 4);
    EXPECT_TRUE(split.BackColor().isValid());
    // Crossing 250 with border 2 gives the edges 248 and 252, and the bars span the 500 pixels of
    // the reset client, since no size has been given yet.
    EXPECT_EQ(split.horizontalBar(), (SplitRect{0, 248, 500, 252}));
    EXPECT_EQ(split.verticalBar(), (SplitRect{248, 0, 252, 500}));
    EXPECT_EQ(split.paneCode(), SplitPaneBottomLeft);
    EXPECT_FALSE(split.isDragging());
    EXPECT_FALSE(split.isLayoutDone());

    // Sizing a hidden window alone is no size notification yet.
    split.resize(400, 300);
    EXPECT_EQ(split.CrossX(), 250);
    EXPECT_EQ(split.CrossY(), 250);

    // Showing delivers the size notification that was held back. The first layout replaces the
    // stored 250 by half of each extent: 400 / 2 and 300 / 2.
    split.show();
    EXPECT_TRUE(split.isLayoutDone());
    EXPECT_EQ(split.CrossX(), 200);
    EXPECT_EQ(split.CrossY(), 150);
}

TEST(SplitterDefaults, PropertiesAreQtPropertiesByTheirNames) {
    CSplitCtrl split;
    EXPECT_EQ(split.property("Border").toInt(), 2);
    EXPECT_EQ(split.property("CrossX").toInt(), 250);
    EXPECT_EQ(split.property("CrossY").toInt(), 250);
    EXPECT_EQ(split.property("DispMode").toBool(), true);
    EXPECT_EQ(split.property("DispModeEx").toInt(), 4);
    // The value arrives as an int and is converted to the property's short, so a host need not
    // pass the exact type.
    EXPECT_TRUE(split.setProperty("Border", 7));
    EXPECT_EQ(split.Border(), 7);
    // Writing by name runs the same setter as a direct call, which is visible here in DispMode
    // going off.
    EXPECT_TRUE(split.setProperty("DispModeEx", 1));
    EXPECT_FALSE(split.DispMode());
}

TEST(SplitterDefaults, FirstSizeCentresTheCrossingTruncating) {
    struct Case {
        int width, height;
        short x, y;
    };
    // Integer halves: 401 / 2 is 200, 301 / 2 is 150 and 1 / 2 is 0. The tiny and the flat window
    // check that no minimum size is imposed.
    for (const Case& c : {Case{400, 300, 200, 150}, Case{401, 301, 200, 150}, Case{1, 1, 0, 0},
                          Case{1000, 20, 500, 10}}) {
        QWidget host;
        auto* split = new CSplitCtrl(&host);
        split->setGeometry(0, 0, c.width, c.height);
        host.show();
        EXPECT_EQ(split->CrossX(), c.x) << c.width << "x" << c.height;
        EXPECT_EQ(split->CrossY(), c.y) << c.width << "x" << c.height;
        // The bars are not clipped to the window: with 1 x 1 pixels the crossing is 0 and the
        // edges are -2 and 2.
        EXPECT_EQ(split->horizontalBar(), (SplitRect{0, c.y - 2, c.width, c.y + 2}));
        EXPECT_EQ(split->verticalBar(), (SplitRect{c.x - 2, 0, c.x + 2, c.height}));
    }
}

// The host sizes the control and sets the stored crossing before the window is shown.
TEST(SplitterDefaults, CrossingSetAfterSizingHiddenControlSurvivesShow) {
    QWidget host;
    auto* split = new CSplitCtrl(&host);
    split->setGeometry(0, 0, 400, 300);
    // The size given to the hidden control already counts here: 25 % of 400 is 100 and 50 % of 300
    // is 150. Against the reset client the result would be 125 and 250.
    split->SetCrossPoint(25, 50);
    EXPECT_EQ(split->CrossX(), 100);
    EXPECT_EQ(split->CrossY(), 150);
    // Showing brings the first size notification, which would centre an untouched crossing at
    // (200, 150). A crossing set beforehand has to stand.
    host.show();
    EXPECT_EQ(split->CrossX(), 100);
    EXPECT_EQ(split->CrossY(), 150);

    QWidget host2;
    auto* split2 = new CSplitCtrl(&host2);
    split2->setGeometry(0, 0, 400, 300);
    // The same rule through the single setters, which take pixels instead of percentages.
    split2->SetCrossX(50);
    split2->SetCrossY(60);
    host2.show();
    EXPECT_EQ(split2->CrossX(), 50);
    EXPECT_EQ(split2->CrossY(), 60);
}

// A control that was never given a size lays out against the reset client of 500 x 500, and
// SetCrossPoint before the first layout centres the crossing there.
TEST(SplitterDefaults, UnsizedControlUsesTheResetClient) {
    CSplitCtrl split;
    // Only the vertical bar moves, to 100 - 2 and 100 + 2; the horizontal one stays at the default
    // crossing of 250.
    split.SetCrossX(100);
    EXPECT_EQ(split.verticalBar(), (SplitRect{98, 0, 102, 500}));
    EXPECT_EQ(split.horizontalBar(), (SplitRect{0, 248, 500, 252}));
    // As percentages of 500 these would give 50 and 450. The expected 250 on both axes shows that
    // the arguments are not used before a first layout.
    split.SetCrossPoint(10, 90);
    EXPECT_EQ(split.CrossX(), 250);
    EXPECT_EQ(split.CrossY(), 250);
    // The -1 cannot be a valid answer here, so an output that is never written would fail the
    // check. The expected value is 250 * 100 / 500 = 50.
    short x = -1, y = -1;
    split.GetCrossPoint(&x, &y);
    EXPECT_EQ(x, 50);
    EXPECT_EQ(y, 50);
}

// ---- Properties and layout

TEST_F(SplitterTest, LayoutFromTheCrossing) {
    struct Case {
        short border, crossX, crossY;
        int dispModeEx;
        SplitRect horz, vert;
    };
    // Each bar runs from crossing minus border to crossing plus border. Border 0 therefore gives a
    // bar whose two edges coincide, which contains no point. With DispModeEx 2 the horizontal bar
    // is such an empty one, placed on the bottom edge at y 300 whatever CrossY says.
    const Case cases[] = {
        {2, 100, 150, 4, {0, 148, 400, 152}, {98, 0, 102, 300}},
        {5, 100, 150, 4, {0, 145, 400, 155}, {95, 0, 105, 300}},
        {0, 100, 150, 3, {0, 150, 400, 150}, {100, 0, 100, 300}},
        {2, 100, 150, 2, {0, 300, 400, 300}, {98, 0, 102, 300}},
        // Nothing is clamped: a crossing outside the window gives bars outside it.
        {2, -30, 900, 4, {0, 898, 400, 902}, {-32, 0, -28, 300}},
    };
    for (const Case& c : cases) {
        // Border and mode are set first, because the layouts run by the two crossing setters are
        // what bring the new thickness into the bars.
        split_->SetBorder(c.border);
        split_->SetDispModeEx(c.dispModeEx);
        split_->SetCrossX(c.crossX);
        split_->SetCrossY(c.crossY);
        EXPECT_EQ(split_->horizontalBar(), c.horz) << str(split_->horizontalBar());
        EXPECT_EQ(split_->verticalBar(), c.vert) << str(split_->verticalBar());
    }
}

// Storing a border and laying out the bars are separate steps. This case first checks that the
// stored value alone changes nothing, then runs one setter or resize after another and checks that
// the bars pick it up.
TEST_F(SplitterTest, BorderAloneNeitherMovesNorRepaintsTheBars) {
    split_->SetCrossX(100);
    split_->SetCrossY(150);
    const SplitRect horz = split_->horizontalBar();
    const SplitRect vert = split_->verticalBar();
    split_->SetBorder(5);
    EXPECT_EQ(split_->Border(), 5);
    EXPECT_EQ(split_->horizontalBar(), horz);
    EXPECT_EQ(split_->verticalBar(), vert);
    // Even a full repaint draws the bars that the last layout left.
    QImage image = screen();
    // With border 5 laid out, the face would start at 95. Black there and grey at 98 show that the
    // bar of border 2 is still the one drawn.
    EXPECT_EQ(pixel(image, 95, 50), black);
    EXPECT_EQ(pixel(image, 98, 50), grey);

    // Each kind of layout takes the new thickness.
    split_->SetCrossY(150);
    // SetCrossY was given the value it already had, and still both bars were laid out again: the
    // vertical one now spans 100 - 5 to 100 + 5.
    EXPECT_EQ(split_->verticalBar(), (SplitRect{95, 0, 105, 300}));
    split_->SetBorder(1);
    split_->SetDispModeEx(4);
    EXPECT_EQ(split_->verticalBar(), (SplitRect{99, 0, 101, 300}));
    split_->SetBorder(3);
    split_->SetCrossPoint(25, 50);
    EXPECT_EQ(split_->verticalBar(), (SplitRect{97, 0, 103, 300}));
    split_->SetBorder(4);
    split_->resize(800, 600);
    // Doubling the width moves the crossing from 100 to 200, and border 4 then gives 196 and 204.
    EXPECT_EQ(split_->verticalBar(), (SplitRect{196, 0, 204, 600}));
}

TEST_F(SplitterTest, DispModeExSwitchesDispMode) {
    split_->SetDispModeEx(1);
    EXPECT_FALSE(split_->DispMode());
    for (int value : {2, 3, 4}) {
        // Going back to 1 first turns DispMode off, so each value has to turn it on by itself and
        // cannot pass on the state left by the one before.
        split_->SetDispModeEx(1);
        split_->SetDispModeEx(value);
        EXPECT_TRUE(split_->DispMode()) << value;
        EXPECT_EQ(split_->DispModeEx(), value);
    }
    // Any value but 1 shows the bars, even out of the range the property page allows.
    split_->SetDispModeEx(1);
    split_->SetDispModeEx(-7);
    EXPECT_TRUE(split_->DispMode());

    // DispMode on while DispModeEx is 1: four panes, DispModeEx stays 1.
    split_->SetCrossX(100);
    split_->SetCrossY(150);
    split_->SetDispModeEx(1);
    split_->SetDispMode(true);
    EXPECT_EQ(split_->DispModeEx(), 1);
    EXPECT_EQ(split_->HitTestPane(50, 50), SplitPaneTopLeft);
    EXPECT_EQ(split_->HitTestPane(300, 200), SplitPaneBottomRight);
    // The horizontal bar is at the crossing and not on the bottom edge: only the value 2 moves it
    // there, the value 1 does not.
    EXPECT_EQ(split_->horizontalBar(), (SplitRect{0, 148, 400, 152}));
}

// ---- Crossing methods

TEST_F(SplitterTest, SetCrossPointClampsPercentages) {
    // Percentages are held to 0 to 100 before use: 150 counts as 100 and gives the full width of
    // 400, -5 counts as 0.
    split_->SetCrossPoint(150, -5);
    EXPECT_EQ(split_->CrossX(), 400);
    EXPECT_EQ(split_->CrossY(), 0);
    // Moves the crossing away from the corner, so the next call has to set the values instead of
    // finding them in place.
    split_->SetCrossPoint(50, 50);
    split_->SetCrossPoint(100, 0);
    EXPECT_EQ(split_->CrossX(), 400);
    EXPECT_EQ(split_->CrossY(), 0);
    // At the limits a bar straddles the window edge, with half its thickness outside: 398 to 402
    // in a width of 400. SetCrossPoint does not apply the margin that a drag keeps.
    EXPECT_EQ(split_->verticalBar(), (SplitRect{398, 0, 402, 300}));
    EXPECT_EQ(split_->horizontalBar(), (SplitRect{0, -2, 400, 2}));
}

TEST_F(SplitterTest, SetAndGetCrossPoint) {
    split_->SetCrossPoint(25, 50);
    EXPECT_EQ(split_->CrossX(), 100);
    EXPECT_EQ(split_->CrossY(), 150);
    short x = -1, y = -1;
    split_->GetCrossPoint(&x, &y);
    EXPECT_EQ(x, 25);
    EXPECT_EQ(y, 50);
    // Nothing to compare afterwards; the case holds if the call returns normally.
    split_->GetCrossPoint(nullptr, nullptr);
}

// Percent to pixels and back truncates twice, so the answer may be smaller than the value set but
// not larger. In width 7, 25 % gives 175 / 100 = 1 pixel, and 1 * 100 / 7 answers 14.
TEST_F(SplitterTest, GetCrossPointNeverExceedsThePercentageSet) {
    for (QSize size : {QSize(401, 301), QSize(333, 777), QSize(7, 3)}) {
        split_->resize(size);
        for (short percent = 0; percent <= 100; ++percent) {
            // The axes run in opposite directions, so swapped axes would fail except at 50.
            split_->SetCrossPoint(percent, short(100 - percent));
            EXPECT_EQ(split_->CrossX(), size.width() * percent / 100);
            EXPECT_EQ(split_->CrossY(), size.height() * (100 - percent) / 100);
            short x = -1, y = -1;
            split_->GetCrossPoint(&x, &y);
            EXPECT_LE(x, percent);
            EXPECT_LE(y, 100 - percent);
            EXPECT_EQ(x, split_->CrossX() * 100 / size.width());
            EXPECT_EQ(y, split_->CrossY() * 100 / size.height());
        }
    }
}

TEST_F(SplitterTest, GetCrossPointOnAnEmptyAxisAnswersZero) {
    // An axis answers crossing * 100 / extent, which has no value for an extent of 0. Only x is
    // empty here, so y still has to be computed normally.
    split_->resize(0, 200);
    short x = -1, y = -1;
    split_->GetCrossPoint(&x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, split_->CrossY() * 100 / 200);
    split_->resize(0, 0);
    split_->GetCrossPoint(&x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
}

TEST_F(SplitterTest, ResetCrossPointCentres) {
    split_->resize(401, 301);
    // At y 10 the press is well above the horizontal bar, so it grabs the vertical bar only. It
    // starts on the bar's middle, so the crossing lands on x 30.
    drag(QPoint(split_->CrossX(), 10), {QPoint(30, 10)});
    EXPECT_NE(split_->CrossX(), 200);
    split_->ResetCrossPoint();
    // Half of 401 x 301, truncated, the same point as at the first layout.
    EXPECT_EQ(split_->CrossX(), 200);
    EXPECT_EQ(split_->CrossY(), 150);
    EXPECT_TRUE(split_->isLayoutDone());
    EXPECT_EQ(split_->verticalBar(), (SplitRect{198, 0, 202, 301}));
}

// ---- Resizing

TEST_F(SplitterTest, ResizeKeepsTheCrossingInProportion) {
    struct Case {
        QSize from;
        short x, y;
        QSize to;
        short newX, newY;
    };
    // The new crossing is old crossing * new extent / old extent, truncated: 133 * 200 / 400 is
    // 66.5 and gives 66, and 77 * 100 / 300 gives 25. One extra pixel of size leaves 133 and 77
    // alone. A negative crossing scales too, from -40 to -80.
    const Case cases[] = {
        {{400, 300}, 100, 150, {800, 600}, 200, 300},
        {{400, 300}, 133, 77, {200, 100}, 66, 25},
        {{400, 300}, 133, 77, {401, 301}, 133, 77},
        {{400, 300}, -40, 150, {800, 600}, -80, 300},
    };
    for (const Case& c : cases) {
        // The starting size comes before the crossing is set, because this resize would scale the
        // crossing as well.
        split_->resize(c.from);
        split_->SetCrossX(c.x);
        split_->SetCrossY(c.y);
        split_->resize(c.to);
        EXPECT_EQ(split_->CrossX(), c.newX);
        EXPECT_EQ(split_->CrossY(), c.newY);
        EXPECT_EQ(split_->horizontalBar(), (SplitRect{0, c.newY - 2, c.to.width(), c.newY + 2}));
    }
}

TEST_F(SplitterTest, ResizeFromAnEmptyExtentPutsThatCoordinateAtZero) {
    // Shrinking to width 0 scales the crossing to 0.
    split_->resize(0, 300);
    EXPECT_EQ(split_->CrossX(), 0);
    split_->SetCrossY(100);
    // From width 0 there is no proportion to keep, so x remains 0 instead of dividing by zero. The
    // height had an extent, so y scales as usual: 100 * 600 / 300 = 200.
    split_->resize(400, 600);
    EXPECT_EQ(split_->CrossX(), 0);
    EXPECT_EQ(split_->CrossY(), 200);
}

// ---- Hit test and pane points

TEST_F(SplitterTest, HitTestFourPanes) {
    split_->SetCrossX(100);
    split_->SetCrossY(150);
    // Bars: horizontal {0,148,400,152}, vertical {98,0,102,300}.
    struct Case {
        int x, y;
        short code;
    };
    // Right and bottom edges are exclusive: x 98 to 101 and y 148 to 151 belong to the bars, while
    // 97, 102, 147 and 152 are already pane pixels. A point inside both bars answers the crossing,
    // not either single bar.
    const Case cases[] = {
        {50, 50, SplitPaneTopLeft},
        {50, 200, SplitPaneBottomLeft},
        {300, 50, SplitPaneTopRight},
        {300, 200, SplitPaneBottomRight},
        {99, 50, SplitBarVertical},
        {98, 299, SplitBarVertical},
        {101, 0, SplitBarVertical},
        {50, 149, SplitBarHorizontal},
        {0, 148, SplitBarHorizontal},
        {399, 151, SplitBarHorizontal},
        {99, 149, SplitBarCrossing},
        {98, 148, SplitBarCrossing},
        {101, 151, SplitBarCrossing},
        {102, 50, SplitPaneTopRight},
        {97, 50, SplitPaneTopLeft},
        {50, 147, SplitPaneTopLeft},
        {50, 152, SplitPaneBottomLeft},
        {102, 152, SplitPaneBottomRight},
        {0, 0, SplitPaneTopLeft},
        {399, 299, SplitPaneBottomRight},
        // Outside the window the rules give these codes.
        {98, -1, SplitPaneTopLeft},
        {100, 400, SplitPaneBottomLeft},
        {500, 150, SplitPaneBottomLeft},
        {-5, 500, SplitPaneBottomLeft},
    };
    for (const Case& c : cases)
        EXPECT_EQ(split_->HitTestPane(c.x, c.y), c.code) << c.x << "," << c.y;
}

TEST_F(SplitterTest, HitTestSingleAndTwoPanes) {
    split_->SetCrossX(100);
    split_->SetCrossY(150);
    split_->SetDispMode(false);
    // The bars still have their rectangles, and (99, 149) lies in both, but with DispMode off they
    // are not consulted.
    for (QPoint p : {QPoint(50, 50), QPoint(99, 149), QPoint(300, 200), QPoint(99, 10)})
        EXPECT_EQ(split_->HitTestPane(p.x(), p.y()), SplitPaneSingle);

    // Setting the mode turns DispMode back on. The panes are then told apart by x alone: y 149 and
    // 150, which would hit the horizontal bar in four-pane mode, make no difference.
    split_->SetDispModeEx(2);
    EXPECT_TRUE(split_->DispMode());
    for (int y : {0, 149, 150, 299}) {
        EXPECT_EQ(split_->HitTestPane(50, y), SplitPaneTopLeft) << y;
        EXPECT_EQ(split_->HitTestPane(300, y), SplitPaneTopRight) << y;
        EXPECT_EQ(split_->HitTestPane(99, y), SplitBarVertical) << y;
    }
}

TEST_F(SplitterTest, PanePointsAreRelativeToThePane) {
    split_->SetCrossX(100);
    split_->SetCrossY(150);
    struct Case {
        short code;
        QPoint in, out;
    };
    // A pane starts at the right edge of the vertical bar, 102, and at the bottom edge of the
    // horizontal one, 152. So (300, 200) becomes (300 - 102, 200 - 152) = (198, 48) at bottom
    // right, while a left or top pane keeps that coordinate. Bar codes and the single pane leave
    // the point as it is.
    const Case cases[] = {
        {SplitPaneBottomLeft, {30, 200}, {30, 48}}, {SplitPaneBottomRight, {300, 200}, {198, 48}},
        {SplitPaneTopLeft, {30, 40}, {30, 40}},     {SplitPaneTopRight, {300, 40}, {198, 40}},
        {SplitPaneSingle, {300, 200}, {300, 200}},  {SplitBarVertical, {99, 200}, {99, 200}},
        {SplitBarHorizontal, {30, 149}, {30, 149}}, {SplitBarCrossing, {99, 149}, {99, 149}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(split_->GetPanePoint(c.code, c.in.x(), c.in.y()), c.out) << c.code;
}

// ---- Pane mouse events

TEST_F(SplitterTest, PressAndReleaseInPanesFirePaneEvents) {
    split_->SetCrossX(100);
    split_->SetCrossY(150);
    QSignalSpy down(split_, &CSplitCtrl::MouseDown);
    QSignalSpy up(split_, &CSplitCtrl::MouseUp);
    QSignalSpy splitDown(split_, &CSplitCtrl::SplitMouseDown);
    struct Case {
        Qt::MouseButton button;
        Qt::KeyboardModifiers modifiers;
        QPoint at;
        short expectButton, expectShift;
        float x, y;
        short winNo;
    };
    // Modifiers add up as bits: Shift 1, Ctrl 2 and Alt 4, so all three give 7 and Ctrl with Alt
    // gives 6. The last point is the bottom right pixel of the control: 399 - 102 = 297 and 299 -
    // 152 = 147.
    const Case cases[] = {
        {Qt::LeftButton, Qt::NoModifier, {30, 40}, 1, 0, 30, 40, SplitPaneTopLeft},
        {Qt::LeftButton, Qt::ShiftModifier, {300, 40}, 1, 1, 198, 40, SplitPaneTopRight},
        {Qt::RightButton, Qt::ControlModifier, {30, 200}, 2, 2, 30, 48, SplitPaneBottomLeft},
        {Qt::MiddleButton, Qt::AltModifier, {300, 200}, 4, 4, 198, 48, SplitPaneBottomRight},
        // (QTest takes the point (0, 0) for the widget's centre.)
        {Qt::RightButton,
         Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier,
         {1, 0},
         2,
         7,
         1,
         0,
         SplitPaneTopLeft},
        {Qt::LeftButton,
         Qt::ControlModifier | Qt::AltModifier,
         {399, 299},
         1,
         6,
         297,
         147,
         SplitPaneBottomRight},
    };
    for (const Case& c : cases) {
        down.clear();
        up.clear();
        // Press and release fall on the same point, so both signals should carry the same five
        // values. ReleaseIsReportedForThePaneOfThePress covers the case where the points differ.
        QTest::mousePress(split_, c.button, c.modifiers, c.at);
        ASSERT_EQ(down.count(), 1) << c.at.x() << "," << c.at.y() << " button " << c.button;
        PaneEvent e = paneEvent(down.takeFirst());
        EXPECT_EQ(e.button, c.expectButton);
        EXPECT_EQ(e.shift, c.expectShift);
        EXPECT_FLOAT_EQ(e.x, c.x);
        EXPECT_FLOAT_EQ(e.y, c.y);
        EXPECT_EQ(e.winNo, c.winNo);
        EXPECT_EQ(split_->paneCode(), c.winNo);
        QTest::mouseRelease(split_, c.button, c.modifiers, c.at);
        ASSERT_EQ(up.count(), 1);
        e = paneEvent(up.takeFirst());
        EXPECT_EQ(e.button, c.expectButton);
        EXPECT_EQ(e.shift, c.expectShift);
        EXPECT_FLOAT_EQ(e.x, c.x);
        EXPECT_FLOAT_EQ(e.y, c.y);
        EXPECT_EQ(e.winNo, c.winNo);
    }
    // None of the points above lies on a bar, so left presses among them must not have begun a
    // drag.
    EXPECT_EQ(splitDown.count(), 0);
    EXPECT_FALSE(split_->isDragging());
}

TEST_F(SplitterTest, ReleaseIsReportedForThePaneOfThePress) {
    split_->SetCrossX(100);
    split_->SetCrossY(150);
    QSignalSpy up(split_, &CSplitCtrl::MouseUp);
    QTest::mousePress(split_, Qt::LeftButton, Qt::NoModifier, QPoint(300, 40));
    QTest::mouseRelease(split_, Qt::LeftButton, Qt::NoModifier, QPoint(30, 200));
    ASSERT_EQ(up.count(), 1);
    const PaneEvent e = paneEvent(up.takeFirst());
    EXPECT_EQ(e.winNo, SplitPaneTopRight);
    // The release is at (30, 200), in the bottom left pane, but the pane of the press still sets
    // the origin. The top right pane starts at (102, 0), so x comes out as -72 and y stays 200.
    // Hosts have to expect negative coordinates.
    EXPECT_FLOAT_EQ(e.x, 30 - 102);
    EXPECT_FLOAT_EQ(e.y, 200);
}

TEST_F(SplitterTest, RightOrMiddleButtonOnABarFiresNothingAndStartsNoDrag) {
    split_->SetCrossX(100);
    split_->SetCrossY(150);
    QSignalSpy down(split_, &CSplitCtrl::MouseDown);
    QSignalSpy up(split_, &CSplitCtrl::MouseUp);
    QSignalSpy splitDown(split_, &CSplitCtrl::SplitMouseDown);
    for (Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) {
        QTest::mousePress(split_, button, Qt::NoModifier, QPoint(99, 40));
        // The press still updates the pane code, although no signal goes out: codes from
        // SplitBarVertical upwards are not panes. Only the left button turns a bar press into a
        // drag.
        EXPECT_EQ(split_->paneCode(), SplitBarVertical);
        EXPECT_FALSE(split_->isDragging());
        QTest::mouseRelease(split_, button, Qt::NoModifier, QPoint(99, 40));
    }
    EXPECT_EQ(down.count(), 0);
    EXPECT_EQ(up.count(), 0);
    EXPECT_EQ(splitDown.count(), 0);
}

TEST_F(SplitterTest, MouseMoveIsRelativeToThePaneOfTheLastPress) {
    split_->SetCrossX(100);
    split_->SetCrossY(150);
    QSignalSpy move(split_, &CSplitCtrl::MouseMove);

    // Before any press the pane code is 0 (bottom left).
    hover(QPoint(300, 50));
    ASSERT_EQ(move.count(), 1);
    PaneEvent e = paneEvent(move.takeFirst());
    EXPECT_EQ(e.button, 1);
    EXPECT_EQ(e.winNo, SplitPaneBottomLeft);
    EXPECT_FLOAT_EQ(e.x, 300);
    // The pane of code 0 starts at y 152 and the pointer is at 50, above it, so the result is
    // -102.
    EXPECT_FLOAT_EQ(e.y, 50 - 152);

    // The click makes the top right pane the current one. Later moves use its origin (102, 0),
    // wherever the pointer goes.
    QTest::mouseClick(split_, Qt::LeftButton, Qt::NoModifier, QPoint(300, 40));
    // Drops what came in up to here, so the count below belongs to the hover alone.
    move.clear();
    hover(QPoint(50, 200), Qt::ShiftModifier | Qt::AltModifier);
    ASSERT_EQ(move.count(), 1);
    e = paneEvent(move.takeFirst());
    EXPECT_EQ(e.winNo, SplitPaneTopRight);
    // Shift 1 plus Alt 4.
    EXPECT_EQ(e.shift, 5);
    EXPECT_FLOAT_EQ(e.x, 50 - 102);
    EXPECT_FLOAT_EQ(e.y, 200);

    // Moves while a pane button is held are reported too.
    QTest::mousePress(split_, Qt::RightButton, Qt::NoModifier, QPoint(30, 200));
    move.clear();
    QTest::mouseMove(split_, QPoint(40, 210));
    ASSERT_EQ(move.count(), 1);
    e = paneEvent(move.takeFirst());
    EXPECT_EQ(e.winNo, SplitPaneBottomLeft);
    EXPECT_FLOAT_EQ(e.x, 40);
    // The right press at (30, 200) changed the pane to bottom left, so y is now 210 - 152.
    EXPECT_FLOAT_EQ(e.y, 58);
    QTest::mouseRelease(split_, Qt::RightButton, Qt::NoModifier, QPoint(40, 210));
}

TEST_F(SplitterTest, MouseMoveReportsTheClampedPoint) {
    split_->SetCrossX(100);
    split_->SetCrossY(150);
    // Makes the top left pane current. Its origin is (0, 0), so the reported point equals the
    // clamped client point and needs no conversion below.
    QTest::mouseClick(split_, Qt::LeftButton, Qt::NoModifier, QPoint(30, 40));
    QSignalSpy move(split_, &CSplitCtrl::MouseMove);
    struct Case {
        QPoint at, clamped;
    };
    // The margin is twice the border on every side: with border 2 in 400 x 300, x stays within 4
    // to 396 and y within 4 to 296. The last point lies exactly on the limit and passes unchanged.
    for (const Case& c : {Case{{-10, 500}, {4, 296}}, Case{{1000, 1}, {396, 4}},
                          Case{{2, 3}, {4, 4}}, Case{{396, 296}, {396, 296}}}) {
        hover(c.at);
        ASSERT_EQ(move.count(), 1);
        const PaneEvent e = paneEvent(move.takeFirst());
        EXPECT_FLOAT_EQ(e.x, c.clamped.x());
        EXPECT_FLOAT_EQ(e.y, c.clamped.y());
    }
    // A wider border widens the margin.
    split_->SetBorder(10);
    hover(QPoint(-10, 500));
    ASSERT_EQ(move.count(), 1);
    const PaneEvent e = paneEvent(move.takeFirst());
    // The clamp uses the stored border directly, so unlike the bars it needs no layout to follow
    // SetBorder: 2 * 10 = 20 from the left, 300 - 20 = 280 at the bottom.
    EXPECT_FLOAT_EQ(e.x, 20);
    EXPECT_FLOAT_EQ(e.y, 280);
}

TEST_F(SplitterTest, SinglePaneReportsWindowCoordinatesWithCodeFour) {
    split_->SetCrossX(100);
    split_->SetCrossY(150);
    split_->SetDispModeEx(1);
    QSignalSpy down(split_, &CSplitCtrl::MouseDown);
    QSignalSpy move(split_, &CSplitCtrl::MouseMove);
    QSignalSpy dbl(split_, &CSplitCtrl::MouseDblClick);
    QSignalSpy splitDown(split_, &CSplitCtrl::SplitMouseDown);
    QSignalSpy moved(split_, &CSplitCtrl::MoveSplit);
    // Where the bars would be: no drag, a pane event.
    hover(QPoint(99, 149));
    // The point is on the stored crossing of both bars. With DispMode off it counts as a pane
    // press, so MouseDown fires, while SplitMouseDown and MoveSplit stay silent and the crossing
    // keeps its place.
    drag(QPoint(99, 149), {QPoint(250, 250)});
    EXPECT_EQ(splitDown.count(), 0);
    EXPECT_EQ(moved.count(), 0);
    EXPECT_EQ(split_->CrossX(), 100);
    ASSERT_EQ(down.count(), 1);
    const PaneEvent e = paneEvent(down.takeFirst());
    EXPECT_EQ(e.winNo, SplitPaneSingle);
    EXPECT_FLOAT_EQ(e.x, 99);
    EXPECT_FLOAT_EQ(e.y, 149);
    // The hovers before the press may report moves too, so only a lower bound is checked and the
    // last event is the one examined.
    ASSERT_GE(move.count(), 1);
    const PaneEvent m = paneEvent(move.takeLast());
    EXPECT_EQ(m.winNo, SplitPaneSingle);
    EXPECT_FLOAT_EQ(m.x, 250);
    EXPECT_FLOAT_EQ(m.y, 250);
    QTest::mouseDClick(split_, Qt::LeftButton, Qt::NoModifier, QPoint(300, 200));
    ASSERT_EQ(dbl.count(), 1);
    // MouseDblClick carries x, y and WinNo only, so the pane code is argument 2.
    EXPECT_EQ(dbl.at(0).at(2).value<short>(), SplitPaneSingle);
    EXPECT_FLOAT_EQ(dbl.at(0).at(0).toFloat(), 300);
    QTest::mouseRelease(split_, Qt::LeftButton, Qt::NoModifier, QPoint(300, 200));
}

TEST_F(SplitterTest, DoubleClickInPanesOnly) {
    split_->SetCrossX(100);
    split_->SetCrossY(150);
    QSignalSpy dbl(split_, &CSplitCtrl::MouseDblClick);
    struct Case {
        Qt::MouseButton button;
        QPoint at;
        bool fired;
        float x, y;
        short code;
    };
    // Any of the three buttons reports a double click in a pane, without saying which button it
    // was. On a bar nothing is fired, but the pane code still changes to that of the bar.
    const Case cases[] = {
        {Qt::LeftButton, {300, 200}, true, 198, 48, SplitPaneBottomRight},
        {Qt::RightButton, {30, 40}, true, 30, 40, SplitPaneTopLeft},
        {Qt::MiddleButton, {300, 40}, true, 198, 40, SplitPaneTopRight},
        {Qt::LeftButton, {99, 40}, false, 0, 0, SplitBarVertical},
        {Qt::LeftButton, {99, 149}, false, 0, 0, SplitBarCrossing},
    };
    for (const Case& c : cases) {
        dbl.clear();
        QTest::mouseDClick(split_, c.button, Qt::NoModifier, c.at);
        EXPECT_EQ(split_->paneCode(), c.code);
        ASSERT_EQ(dbl.count(), c.fired ? 1 : 0);
        if (c.fired) {
            EXPECT_FLOAT_EQ(dbl.at(0).at(0).toFloat(), c.x);
            EXPECT_FLOAT_EQ(dbl.at(0).at(1).toFloat(), c.y);
            EXPECT_EQ(dbl.at(0).at(2).value<short>(), c.code);
        }
        QTest::mouseRelease(split_, c.button, Qt::NoModifier, c.at);
        // Neither the double click on a bar nor the release after it may leave a drag running.
        EXPECT_FALSE(split_->isDragging());
    }
}

TEST_F(SplitterTest, KeyDownCarriesVirtualKeyAndShiftState) {
    QSignalSpy key(split_, &CSplitCtrl::KeyDown);
    struct Case {
        Qt::Key qtKey;
        Qt::KeyboardModifiers modifiers;
        short code, shift;
    };
    // The codes name keys, not characters. Letters and top-row digits equal their ASCII capitals
    // and digits, the keypad's 7 is 0x67 instead of 0x37, and an exclamation mark typed with Shift
    // is reported as the 1 key, 0x31. The keypad modifier itself sets no shift bit.
    const Case cases[] = {
        {Qt::Key_A, Qt::NoModifier, 0x41, 0},
        {Qt::Key_Z, Qt::ShiftModifier, 0x5A, 1},
        {Qt::Key_5, Qt::ControlModifier, 0x35, 2},
        {Qt::Key_F5, Qt::AltModifier, 0x74, 4},
        {Qt::Key_Left, Qt::NoModifier, 0x25, 0},
        {Qt::Key_Delete, Qt::NoModifier, 0x2E, 0},
        {Qt::Key_Escape, Qt::NoModifier, 0x1B, 0},
        {Qt::Key_Return, Qt::NoModifier, 0x0D, 0},
        {Qt::Key_Space, Qt::ShiftModifier | Qt::ControlModifier, 0x20, 3},
        {Qt::Key_7, Qt::KeypadModifier, 0x67, 0},
        {Qt::Key_Exclam, Qt::ShiftModifier, 0x31, 1},
    };
    for (const Case& c : cases) {
        key.clear();
        // QTest presses the modifier keys first; the key itself comes last.
        QTest::keyPress(split_, c.qtKey, c.modifiers);
        ASSERT_GE(key.count(), 1) << c.qtKey;
        // The last signal is read, because pressing the modifier keys beforehand can raise KeyDown
        // as well.
        EXPECT_EQ(key.last().at(0).value<short>(), c.code) << c.qtKey;
        EXPECT_EQ(key.last().at(1).value<short>(), c.shift) << c.qtKey;
        QTest::keyRelease(split_, c.qtKey, c.modifiers);
    }
}

// ---- Dragging

TEST_F(SplitterTest, DragTheVerticalBar) {
    split_->SetCrossX(100);
    split_->SetCrossY(150);
    QSignalSpy splitDown(split_, &CSplitCtrl::SplitMouseDown);
    QSignalSpy moved(split_, &CSplitCtrl::MoveSplit);
    QSignalSpy paneDown(split_, &CSplitCtrl::MouseDown);
    QSignalSpy paneMove(split_, &CSplitCtrl::MouseMove);
    QSignalSpy paneUp(split_, &CSplitCtrl::MouseUp);

    // Sets the cursor and also records the position from which the drag will be measured.
    hover(QPoint(100, 60));
    EXPECT_EQ(split_->cursor().shape(), Qt::SizeHorCursor);
    // Drops whatever the hover reported, so that the later count of 0 speaks for the drag alone.
    paneMove.clear();
    QTest::mousePress(split_, Qt::LeftButton, Qt::NoModifier, QPoint(100, 60));
    EXPECT_TRUE(split_->isDragging());
    EXPECT_EQ(split_->paneCode(), SplitBarVertical);
    ASSERT_EQ(splitDown.count(), 1);
    EXPECT_EQ(splitDown.at(0).at(0).value<short>(), 1);
    // The line appears with the press, before any move, at the press point.
    ASSERT_EQ(split_->trackLines().size(), 1u);
    EXPECT_EQ(split_->trackLines()[0], (CSplitCtrl::TrackLine{SplitBarVertical, 100, 60}));

    QTest::mouseMove(split_, QPoint(150, 70));
    QTest::mouseMove(split_, QPoint(200, 80));
    // Each move takes away the old line and adds the new one, so after two moves one line is left,
    // at the latest point.
    ASSERT_EQ(split_->trackLines().size(), 1u);
    EXPECT_EQ(split_->trackLines()[0], (CSplitCtrl::TrackLine{SplitBarVertical, 200, 80}));
    // Moves only move the tracking line.
    EXPECT_EQ(split_->CrossX(), 100);
    EXPECT_EQ(split_->verticalBar(), (SplitRect{98, 0, 102, 300}));
    EXPECT_EQ(paneMove.count(), 0);
    EXPECT_EQ(split_->cursor().shape(), Qt::SizeHorCursor);

    QTest::mouseRelease(split_, Qt::LeftButton, Qt::NoModifier, QPoint(200, 80));
    EXPECT_FALSE(split_->isDragging());
    // The line has to be gone once the drag is over, since it is combined with the screen and not
    // part of the bars.
    EXPECT_TRUE(split_->trackLines().empty());
    EXPECT_EQ(split_->CrossX(), 200);
    EXPECT_EQ(split_->CrossY(), 150);
    EXPECT_EQ(split_->verticalBar(), (SplitRect{198, 0, 202, 300}));
    EXPECT_EQ(split_->horizontalBar(), (SplitRect{0, 148, 400, 152}));
    ASSERT_EQ(moved.count(), 1);
    EXPECT_FLOAT_EQ(moved.at(0).at(0).toFloat(), 200);
    // The signal carries the drop point, not the crossing: y is 80 although a vertical drag leaves
    // CrossY at 150.
    EXPECT_FLOAT_EQ(moved.at(0).at(1).toFloat(), 80);
    EXPECT_EQ(split_->cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(paneDown.count(), 0);
    EXPECT_EQ(paneUp.count(), 0);

    // After a press on a bar, MouseMove stays silent until the next press in a pane.
    hover(QPoint(300, 250));
    EXPECT_EQ(paneMove.count(), 0);
    QTest::mouseClick(split_, Qt::LeftButton, Qt::NoModifier, QPoint(300, 250));
    hover(QPoint(310, 260));
    EXPECT_EQ(paneMove.count(), 1);
}

TEST_F(SplitterTest, DragKeepsTheGrabOffsetFromTheBarMiddle) {
    split_->SetCrossX(100);
    split_->SetCrossY(150);
    drag(QPoint(98, 60), {QPoint(180, 70), QPoint(250, 20)});
    // The press at 98 is 2 pixels left of the middle. The crossing moves by the pointer's travel,
    // 250 - 98 = 152, and so ends at 252 and not under the pointer. The point in between has no
    // effect on the result.
    EXPECT_EQ(split_->CrossX(), 252);
    EXPECT_EQ(split_->verticalBar(), (SplitRect{250, 0, 254, 300}));
}

TEST_F(SplitterTest, DragTheHorizontalBarAndTheCrossing) {
    split_->SetCrossX(100);
    split_->SetCrossY(150);
    hover(QPoint(300, 149));
    EXPECT_EQ(split_->cursor().shape(), Qt::SizeVerCursor);
    drag(QPoint(300, 149), {QPoint(200, 100)});
    EXPECT_EQ(split_->CrossX(), 100);
    // The grab at 149 is one pixel above the middle, and the pointer travels 100 - 149 = -49,
    // which takes 150 to 101. Its 100 pixels sideways are ignored for this bar.
    EXPECT_EQ(split_->CrossY(), 101);
    EXPECT_EQ(split_->horizontalBar(), (SplitRect{0, 99, 400, 103}));

    // Follows the crossing to its new place, exactly on the middle of both bars, so the drop point
    // below becomes the crossing itself.
    hover(QPoint(100, 101));
    EXPECT_EQ(split_->cursor().shape(), Qt::SizeBDiagCursor);
    QTest::mousePress(split_, Qt::LeftButton, Qt::NoModifier, QPoint(100, 101));
    EXPECT_EQ(split_->cursor().shape(), Qt::SizeBDiagCursor);
    EXPECT_EQ(split_->paneCode(), SplitBarCrossing);
    QTest::mouseMove(split_, QPoint(250, 200));
    QTest::mouseRelease(split_, Qt::LeftButton, Qt::NoModifier, QPoint(250, 200));
    EXPECT_EQ(split_->CrossX(), 250);
    EXPECT_EQ(split_->CrossY(), 200);

    // Over a pane the pointer is the arrow again.
    hover(QPoint(30, 30));
    EXPECT_EQ(split_->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(SplitterTest, BarReleasedBeyondAnEdgeStopsTwoBordersInside) {
    struct Case {
        short border;
        QPoint grab;
        QPoint release;
        short crossX, crossY;
    };
    // The limit is twice the border from each edge: 4, 396 and 296 with border 2, and 10, 390 and
    // 290 with border 5. A single bar is limited on its own axis and keeps the other coordinate;
    // the crossing is limited on both.
    const Case cases[] = {
        {2, {100, 60}, {-50, 60}, 4, 150},   {2, {100, 60}, {900, 60}, 396, 150},
        {2, {300, 150}, {300, -80}, 100, 4}, {2, {300, 150}, {300, 700}, 100, 296},
        {5, {100, 150}, {-1, -1}, 10, 10},   {5, {100, 150}, {1000, 1000}, 390, 290},
    };
    for (const Case& c : cases) {
        split_->SetBorder(c.border);
        split_->SetCrossX(100);
        split_->SetCrossY(150);
        // A new spy for each case, so a count of 1 means one signal for one drag.
        QSignalSpy moved(split_, &CSplitCtrl::MoveSplit);
        drag(c.grab, {c.release});
        EXPECT_EQ(split_->CrossX(), c.crossX) << c.release.x() << "," << c.release.y();
        EXPECT_EQ(split_->CrossY(), c.crossY) << c.release.x() << "," << c.release.y();
        ASSERT_EQ(moved.count(), 1);
    }
}

TEST_F(SplitterTest, TrackingLineStaysInsideTheWindow) {
    split_->SetCrossX(100);
    split_->SetCrossY(150);
    hover(QPoint(100, 60));
    QTest::mousePress(split_, Qt::LeftButton, Qt::NoModifier, QPoint(100, 60));
    QTest::mouseMove(split_, QPoint(-50, 60));
    ASSERT_EQ(split_->trackLines().size(), 1u);
    // During the drag the line stops at the same margin as the released bar, 2 * 2 = 4 pixels from
    // the edge, so it shows where the bar will end up.
    EXPECT_EQ(split_->trackLines()[0], (CSplitCtrl::TrackLine{SplitBarVertical, 4, 60}));
    QTest::mouseMove(split_, QPoint(5000, 5000));
    ASSERT_EQ(split_->trackLines().size(), 1u);
    // Both coordinates of the line are clamped, even though a vertical line makes use of x only.
    EXPECT_EQ(split_->trackLines()[0], (CSplitCtrl::TrackLine{SplitBarVertical, 396, 296}));
    QTest::mouseRelease(split_, Qt::LeftButton, Qt::NoModifier, QPoint(5000, 5000));
    EXPECT_EQ(split_->CrossX(), 396);
}

TEST_F(SplitterTest, ClickOnABarWithoutMovingLeavesTheCrossing) {
    split_->SetCrossX(100);
    split_->SetCrossY(150);
    QSignalSpy moved(split_, &CSplitCtrl::MoveSplit);
    // One point on each kind of bar, none of them on its middle. If a bar jumped to centre itself
    // under the pointer, the crossing would change to 99, 151 or (101, 148).
    for (QPoint p : {QPoint(99, 60), QPoint(300, 151), QPoint(101, 148)}) {
        hover(p);
        QTest::mousePress(split_, Qt::LeftButton, Qt::NoModifier, p);
        QTest::mouseRelease(split_, Qt::LeftButton, Qt::NoModifier, p);
        EXPECT_EQ(split_->CrossX(), 100);
        EXPECT_EQ(split_->CrossY(), 150);
    }
    // A click still begins and ends a drag, so MoveSplit fires each time. A host cannot take the
    // signal as proof that the bar has moved.
    EXPECT_EQ(moved.count(), 3);
}

TEST_F(SplitterTest, DragOriginIsTheLastPositionSeenByMoves) {
    split_->SetCrossX(100);
    split_->SetCrossY(150);
    // The pointer was last seen in a pane; the press arrives on the bar without a move.
    hover(QPoint(60, 60));
    QTest::mousePress(split_, Qt::LeftButton, Qt::NoModifier, QPoint(100, 60));
    QTest::mouseRelease(split_, Qt::LeftButton, Qt::NoModifier, QPoint(100, 60));
    // The origin is the hover at 60, not the press at 100. The release at 100 therefore counts as
    // 40 pixels of travel and takes the crossing from 100 to 140.
    EXPECT_EQ(split_->CrossX(), 140);
}

TEST_F(SplitterTest, TwoPaneModeDragsOnlyTheVerticalBar) {
    split_->SetCrossX(100);
    split_->SetCrossY(150);
    split_->SetDispModeEx(2);
    QSignalSpy down(split_, &CSplitCtrl::MouseDown);
    QSignalSpy splitDown(split_, &CSplitCtrl::SplitMouseDown);
    // Where the horizontal bar was: a pane press.
    drag(QPoint(300, 150), {QPoint(300, 50)});
    EXPECT_EQ(splitDown.count(), 0);
    ASSERT_EQ(down.count(), 1);
    EXPECT_EQ(down.at(0).at(4).value<short>(), SplitPaneTopRight);
    // Along the bottom edge, where the empty bar lies, presses are pane presses too.
    drag(QPoint(30, 299), {QPoint(30, 200)});
    ASSERT_EQ(down.count(), 2);
    EXPECT_EQ(down.at(1).at(4).value<short>(), SplitPaneTopLeft);
    drag(QPoint(100, 150), {QPoint(300, 50)});
    EXPECT_EQ(splitDown.count(), 1);
    EXPECT_EQ(split_->CrossX(), 300);
    // The layout after the drag again puts the empty horizontal bar on the bottom edge; the drop
    // at y 50 does not bring it back.
    EXPECT_EQ(split_->horizontalBar(), (SplitRect{0, 300, 400, 300}));
}

TEST_F(SplitterTest, SecondButtonDuringADragDoesNotChangeTheDraggedBar) {
    split_->SetCrossX(100);
    split_->SetCrossY(150);
    hover(QPoint(100, 60));
    QTest::mousePress(split_, Qt::LeftButton, Qt::NoModifier, QPoint(100, 60));
    QTest::mouseMove(split_, QPoint(300, 149));
    // This point lies on the horizontal bar, which covers y 148 to 151. A second press that ran
    // the hit test again would switch the drag to that bar, which the pane code checked below
    // would reveal.
    QTest::mousePress(split_, Qt::RightButton, Qt::NoModifier, QPoint(300, 149));
    QTest::mouseRelease(split_, Qt::RightButton, Qt::NoModifier, QPoint(300, 149));
    EXPECT_TRUE(split_->isDragging());
    EXPECT_EQ(split_->paneCode(), SplitBarVertical);
    QTest::mouseRelease(split_, Qt::LeftButton, Qt::NoModifier, QPoint(300, 149));
    EXPECT_EQ(split_->CrossX(), 300);
    // Only x follows the pointer to the release point, so the left button's release still ended a
    // drag of the vertical bar.
    EXPECT_EQ(split_->CrossY(), 150);
}

// Through the window system's own delivery: the press captures the mouse, so the moves and the
// release outside the control still reach it.
TEST_F(SplitterTest, DragThroughTheWindowSystemKeepsTheCapture) {
    split_->SetCrossX(100);
    split_->SetCrossY(150);
    QWindow* window = host_->windowHandle();
    ASSERT_NE(window, nullptr);
    // Events sent to the window have to wait until it is on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QSignalSpy moved(split_, &CSplitCtrl::MoveSplit);
    // The window's events use host coordinates, so each control point is shifted by the control's
    // position.
    const QPoint offset(OffsetX, OffsetY);
    QTest::mouseMove(window, QPoint(100, 60) + offset);
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, QPoint(100, 60) + offset);
    EXPECT_TRUE(split_->isDragging());
    // In host coordinates this is x 2, still inside the window but left of the control. Only the
    // capture made by the press brings the move to the control, which holds the line at 4.
    QTest::mouseMove(window, QPoint(-8, 60) + offset);
    ASSERT_EQ(split_->trackLines().size(), 1u);
    EXPECT_EQ(split_->trackLines()[0], (CSplitCtrl::TrackLine{SplitBarVertical, 4, 60}));
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, QPoint(-8, 60) + offset);
    EXPECT_FALSE(split_->isDragging());
    ASSERT_EQ(moved.count(), 1);
    EXPECT_EQ(split_->CrossX(), 4);
}

// A double click as the window system delivers it: press, release, double click, release.
TEST_F(SplitterTest, DoubleClickThroughTheWindowSystem) {
    split_->SetCrossX(100);
    split_->SetCrossY(150);
    QWindow* window = host_->windowHandle();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QSignalSpy down(split_, &CSplitCtrl::MouseDown);
    QSignalSpy up(split_, &CSplitCtrl::MouseUp);
    QSignalSpy dbl(split_, &CSplitCtrl::MouseDblClick);
    QSignalSpy splitDown(split_, &CSplitCtrl::SplitMouseDown);
    const QPoint offset(OffsetX, OffsetY);
    QTest::mouseDClick(window, Qt::LeftButton, Qt::NoModifier, QPoint(300, 200) + offset);
    // The second press arrives as a double click event and is reported as MouseDblClick, not
    // MouseDown. Both releases are reported, hence one press against two releases.
    EXPECT_EQ(down.count(), 1);
    EXPECT_EQ(up.count(), 2);
    ASSERT_EQ(dbl.count(), 1);
    EXPECT_EQ(dbl.at(0).at(2).value<short>(), SplitPaneBottomRight);
    EXPECT_FLOAT_EQ(dbl.at(0).at(0).toFloat(), 198);
    EXPECT_FLOAT_EQ(dbl.at(0).at(1).toFloat(), 48);

    // On a bar the first press drags (without moving) and the double click starts nothing.
    down.clear();
    up.clear();
    dbl.clear();
    // Records 99 as the drag origin before the press, so that the click has no travel and the
    // crossing can stay at 100.
    QTest::mouseMove(window, QPoint(99, 60) + offset);
    QTest::mouseDClick(window, Qt::LeftButton, Qt::NoModifier, QPoint(99, 60) + offset);
    EXPECT_EQ(splitDown.count(), 1);
    EXPECT_EQ(dbl.count(), 0);
    EXPECT_EQ(down.count(), 0);
    EXPECT_EQ(up.count(), 0);
    EXPECT_FALSE(split_->isDragging());
    EXPECT_EQ(split_->CrossX(), 100);
}

// The host hides its drawing areas on SplitMouseDown and lays them out again on MoveSplit:
// when MoveSplit arrives, the crossing has moved and the drag is over.
TEST_F(SplitterTest, MoveSplitArrivesWithTheNewCrossing) {
    split_->SetCrossX(100);
    split_->SetCrossY(150);
    // Both start values are the opposite of what is expected, so the case fails if the signal
    // never arrives.
    short seenX = 0;
    bool seenDragging = true;
    // The control is read from inside the signal. After drag() has returned, the values would look
    // the same whatever the order of moving and signalling.
    QObject::connect(split_, &CSplitCtrl::MoveSplit, [&](float, float) {
        seenX = split_->CrossX();
        seenDragging = split_->isDragging();
    });
    drag(QPoint(100, 60), {QPoint(220, 60)});
    EXPECT_EQ(seenX, 220);
    EXPECT_FALSE(seenDragging);
}

// ---- Painting

TEST_F(SplitterTest, PaintsTheBarsWithTheirEdges) {
    split_->SetCrossX(100);
    split_->SetCrossY(150);
    const QImage image = screen();
    struct Case {
        int x, y;
        QColor colour;
    };
    // The faces cover 98 to 101 and 148 to 151, with a light line at 97 and 147 and a dark one at
    // 102 and 152. Black at 96, 103, 146 and 153 shows that these lines are one pixel thick. Of
    // the four outer corners only the upper left is light.
    const Case cases[] = {
        // Panes are left to what lies beneath.
        {50, 50, black},
        {300, 50, black},
        {50, 250, black},
        {300, 250, black},
        {96, 50, black},
        {103, 50, black},
        {50, 146, black},
        {50, 153, black},
        // Bar faces.
        {98, 0, grey},
        {101, 299, grey},
        {0, 148, grey},
        {399, 151, grey},
        {99, 149, grey},
        // Light edges above and left, dark edges below and right.
        {50, 147, white},
        {300, 147, white},
        {97, 50, white},
        {97, 250, white},
        {50, 152, dark},
        {300, 152, dark},
        {102, 50, dark},
        {102, 250, dark},
        {97, 147, white},
        {102, 147, dark},
        {97, 152, dark},
        {102, 152, dark},
        // Where the bars cross the face covers the edge lines.
        {99, 147, grey},
        {99, 152, grey},
        {97, 149, grey},
        {102, 150, grey},
        // Nothing outside the control.
        {-1, 149, black},
        {400, 149, black},
        {99, -1, black},
        {99, 300, black},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pixel(image, c.x, c.y), c.colour) << c.x << "," << c.y;
}

TEST_F(SplitterTest, PaintsNoBarsInSinglePaneMode) {
    split_->SetCrossX(100);
    split_->SetCrossY(150);
    // The crossing stays stored, but neither faces nor edge lines are painted, so points on both
    // show the host's black.
    split_->SetDispModeEx(1);
    const QImage image = screen();
    for (QPoint p :
         {QPoint(99, 50), QPoint(50, 149), QPoint(97, 50), QPoint(102, 50), QPoint(99, 149)})
        EXPECT_EQ(pixel(image, p.x(), p.y()), black) << p.x() << "," << p.y();
}

TEST_F(SplitterTest, PaintsTheTwoPaneBarOnly) {
    split_->SetCrossX(100);
    split_->SetCrossY(150);
    split_->SetDispModeEx(2);
    const QImage image = screen();
    EXPECT_EQ(pixel(image, 99, 149), grey);
    EXPECT_EQ(pixel(image, 50, 149), black);
    // The empty horizontal bar lies at y 300, just below the last row. It has no face, but its
    // light line is drawn one pixel above it and so appears on row 299.
    EXPECT_EQ(pixel(image, 50, 299), white);
    EXPECT_EQ(pixel(image, 97, 200), white);
}

TEST_F(SplitterTest, TrackingLineIsBlueCombinedByXor) {
    split_->SetCrossX(100);
    split_->SetCrossY(150);
    hover(QPoint(100, 60));
    QTest::mousePress(split_, Qt::LeftButton, Qt::NoModifier, QPoint(100, 60));
    QTest::mouseMove(split_, QPoint(200, 60));
    // Taken in the middle of a drag, so it holds the old bar and the tracking line together.
    QImage image = screen();
    // The line is two pixels wide, 199 and 200 for a pointer at 200, and runs the full height.
    // Black combined with blue is blue; the neighbours at 198 and 201 stay black.
    EXPECT_EQ(pixel(image, 199, 10), blue);
    EXPECT_EQ(pixel(image, 200, 290), blue);
    EXPECT_EQ(pixel(image, 198, 10), black);
    EXPECT_EQ(pixel(image, 201, 10), black);
    EXPECT_EQ(pixel(image, 200, 149), greyXorBlue);
    // The line has left its first place.
    EXPECT_EQ(pixel(image, 100, 10), grey);
    QTest::mouseRelease(split_, Qt::LeftButton, Qt::NoModifier, QPoint(200, 60));
    image = screen();
    EXPECT_EQ(pixel(image, 199, 10), grey);
    EXPECT_EQ(pixel(image, 200, 10), grey);
    // The bar now covers 198 to 201, so its light line is at 197 and its dark one at 202.
    EXPECT_EQ(pixel(image, 197, 10), white);
    EXPECT_EQ(pixel(image, 202, 10), dark);
    // The old place of the bar shows what lies beneath.
    EXPECT_EQ(pixel(image, 99, 10), black);
}

TEST_F(SplitterTest, CrossingTrackLinesCancelWhereTheyOverlap) {
    split_->SetCrossX(100);
    split_->SetCrossY(150);
    hover(QPoint(100, 150));
    QTest::mousePress(split_, Qt::LeftButton, Qt::NoModifier, QPoint(100, 150));
    QTest::mouseMove(split_, QPoint(250, 220));
    const QImage image = screen();
    // Dragging the crossing draws a vertical and a horizontal line, both through the pointer.
    EXPECT_EQ(pixel(image, 250, 20), blue);
    EXPECT_EQ(pixel(image, 20, 220), blue);
    // In this 2 x 2 square both lines are drawn, and the second XOR undoes the first: black, blue,
    // black again.
    for (QPoint p : {QPoint(249, 219), QPoint(250, 220), QPoint(249, 220), QPoint(250, 219)})
        EXPECT_EQ(pixel(image, p.x(), p.y()), black) << p.x() << "," << p.y();
    QTest::mouseRelease(split_, Qt::LeftButton, Qt::NoModifier, QPoint(250, 220));
}

// ---- Saved property set

TEST(SplitterPersistence, SaveAndLoadRoundTrip) {
    CSplitCtrl a;
    a.SetBorder(6);
    a.SetCrossX(123);
    a.SetCrossY(-45);
    a.SetDispModeEx(2);
    // Has to follow SetDispModeEx, which switched DispMode on. The result is a pair that the
    // setters do not produce by themselves, mode 2 with the bars hidden, and loading has to bring
    // back both values as saved.
    a.SetDispMode(false);
    a.SetBackColor(QColor(10, 20, 30));
    QVariantMap bag;
    a.saveProperties(bag);
    EXPECT_EQ(bag.value("_Version").toUInt(), CSplitCtrl::PropertyVersion);
    EXPECT_EQ(bag.value("Border").toInt(), 6);
    EXPECT_EQ(bag.value("CrossX").toInt(), 123);
    EXPECT_EQ(bag.value("CrossY").toInt(), -45);
    EXPECT_EQ(bag.value("DispMode").toBool(), false);
    EXPECT_EQ(bag.value("DispModeEx").toInt(), 2);

    CSplitCtrl b;
    b.loadProperties(bag);
    EXPECT_EQ(b.Border(), 6);
    EXPECT_EQ(b.CrossX(), 123);
    EXPECT_EQ(b.CrossY(), -45);
    EXPECT_FALSE(b.DispMode());
    EXPECT_EQ(b.DispModeEx(), 2);
    EXPECT_EQ(b.BackColor(), QColor(10, 20, 30));
}

TEST(SplitterPersistence, MissingOrDamagedValuesLoadTheirDefaults) {
    CSplitCtrl split;
    // Starts from values other than the defaults, so an empty set must actively restore them;
    // merely skipping missing names would leave 9 and 1.
    split.SetBorder(9);
    split.SetDispModeEx(1);
    split.loadProperties(QVariantMap{});
    EXPECT_EQ(split.Border(), 2);
    EXPECT_EQ(split.CrossX(), 250);
    EXPECT_EQ(split.CrossY(), 250);
    EXPECT_TRUE(split.DispMode());
    EXPECT_EQ(split.DispModeEx(), 4);

    // Text that holds a number still counts, so CrossY loads as 77, while "abc" falls back to 250.
    // Border's 70000 exceeds the 32767 of a short, and 1 << 40 does not fit in 32 bits, so both
    // load as their defaults instead of wrapping.
    const QVariantMap damaged{{"Border", 70000},
                              {"CrossX", QStringLiteral("abc")},
                              {"CrossY", QStringLiteral("77")},
                              {"DispMode", QStringLiteral("no")},
                              {"DispModeEx", qlonglong(1) << 40},
                              {"BackColor", QStringLiteral("not a colour")}};
    split.loadProperties(damaged);
    EXPECT_EQ(split.Border(), 2);
    EXPECT_EQ(split.CrossX(), 250);
    EXPECT_EQ(split.CrossY(), 77);
    EXPECT_TRUE(split.DispMode());
    EXPECT_EQ(split.DispModeEx(), 4);
    EXPECT_TRUE(split.BackColor().isValid());
}

TEST(SplitterPersistence, ResetStateRestoresDefaultsAndResetBars) {
    CSplitCtrl split;
    split.SetBorder(9);
    split.SetCrossX(17);
    split.SetDispModeEx(2);
    // The bars return to the default crossing together with the values, without a setter or a
    // resize afterwards.
    split.resetState();
    EXPECT_EQ(split.Border(), 2);
    EXPECT_EQ(split.CrossX(), 250);
    EXPECT_EQ(split.CrossY(), 250);
    EXPECT_TRUE(split.DispMode());
    EXPECT_EQ(split.DispModeEx(), 4);
    EXPECT_EQ(split.horizontalBar(), (SplitRect{0, 248, 500, 252}));
    EXPECT_EQ(split.verticalBar(), (SplitRect{248, 0, 252, 500}));
}

// ---- About box

TEST(SplitterAboutBox, ShowsNameVersionAndOk) {
    SplitAboutBox box;
    EXPECT_EQ(box.windowTitle(), QStringLiteral("About Split Control"));
    // The child widgets are looked up by object name, so those names are part of what the box has
    // to keep.
    auto* text = box.findChild<QLabel*>("VersionLabel");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), QStringLiteral("Split Control, Version 2.0"));
    auto* icon = box.findChild<QLabel*>("IconLabel");
    ASSERT_NE(icon, nullptr);
    EXPECT_FALSE(icon->pixmap().isNull());
    auto* ok = box.findChild<QPushButton*>("OkButton");
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->text(), QStringLiteral("OK"));
    EXPECT_GT(box.width(), box.height());
}

TEST(SplitterAboutBox, AboutBoxIsModalAndClosesWithOk) {
    CSplitCtrl split;
    QString seenTitle;
    bool wasModal = false;
    // AboutBox() blocks in its own event loop, so the check is queued beforehand and runs once
    // that loop is going. The click on OK is what lets the call below return.
    QTimer::singleShot(0, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        ASSERT_NE(modal, nullptr);
        seenTitle = modal->windowTitle();
        wasModal = modal->isModal();
        auto* ok = modal->findChild<QPushButton*>("OkButton");
        ASSERT_NE(ok, nullptr);
        ok->click();
    });
    split.AboutBox();
    EXPECT_EQ(seenTitle, QStringLiteral("About Split Control"));
    EXPECT_TRUE(wasModal);
}

} // namespace
