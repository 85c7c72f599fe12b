// The schedule editor on a real X server with the real main window and engine: walks made and
// retimed on the walk tab by mouse and keys on the timelines, path actions on the grid, the
// action tab's keys, type and repetition, the edit commands, both previews, the sounds dialog,
// and what Cancel puts back; the timeline pictures are probed pixel by pixel.
#include "modellertest.h"
#include "windowmanager.h"

#include "behaviours/behaviourdialogs.h"
#include "behaviours/scheduleform.h"
#include "behaviours/scheduletimeline.h"
#include "behaviours/soundform.h"
#include "common/mainstate.h"
#include "common/menustate.h"
#include "common/messagebox.h"
#include "common/redraw.h"
#include "mainwindow/mainwindow.h"
#include "parts/partpicker.h"
#include "settings/enginetext.h"
#include "settings/qvregistclass.h"
#include "shapes/dragselection.h"
#include "shapes/selection.h"
#include "walk/viewnames.h"
#include "walk/viweasyform.h"
#include "walk/walkstate.h"

#include <QAction>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>
#include <set>

using namespace modellertest;

namespace {

// One message box as the hook saw it. The fixture keeps these in the order they came up, so a test
// can check both the wording and how often it was asked.
struct Box {
    QString text, title;
};

// Every test gets a fresh main window, while the globals of the modeller and the engine outlive
// it. SetUp and TearDown therefore both put the globals back, and the static helpers build walks
// and actions directly through engine calls, without the editor.
class ScheduleFormTest : public ::testing::Test {
public:
    // A failed ASSERT in here makes gtest leave out the test body but still run TearDown, which
    // therefore has to cope with a window that was never made.
    void SetUp() override {
        app();
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        // The stored settings go before the window is made, so that no state left by an earlier
        // run reaches it.
        std::remove(userRootFile().c_str());
        setMachineRoot("");
        productSettings() = QvRegistClass();
        InteractionMode = UiMode::Viewing;
        CurrentLayerPart = 0;
        CameraDialogKind = 0;
        RouteOverlay = 0;
        PartDialogKind = 0;
        SelectionState = {};
        window_ = std::make_unique<MainWindow>();
        window_->show();
        window_->activateWindow();
        // Activation goes through the X server and arrives later, so the test waits for it before
        // it sends any key.
        ASSERT_TRUE(waitUntil([&] { return window_->isActiveWindow(); }));
        // The hook stands in for the real box, which would wait for a user. It reads answer_ at
        // the moment of the question, so a test can change the answer between two commands.
        setMessageBoxHook([this](const QString& text, const QString& title, int32_t) {
            boxes_.push_back({text, title});
            return answer_;
        });
    }
    // The order matters: the editor closes while the hook is still in place, so a question asked
    // on closing gets answer_ and no real box. The hook goes next because it holds a pointer to
    // this fixture.
    void TearDown() override {
        // An editor is still open here when a test ended early or never closed it.
        if (ScheduleForm* form = ScheduleForm::current())
            form->close();
        setMessageBoxHook({});
        window_.reset();
        InteractionMode = UiMode::Viewing;
        RouteOverlay = 0;
        PartDialogKind = 0;
        SelectionState = {};
        // One test switches to centimetres; this puts the length format and step back for the
        // tests after it.
        LengthFormat = QStringLiteral("####0.0");
        LengthStep = 0.1f;
    }

    // A walk along the x axis, one point per x, each point's interval the same.
    static int32_t makeWalk(const QString& name, std::vector<float> xs, double interval) {
        // The interval stored with a point is the time to the next point, so {0, 100, 200} with
        // 1.0 puts the points at 0, 1 and 2 seconds. The last point gets an interval too, which
        // pointTimes leaves out.
        const int32_t row = Qvi_CreateLead();
        for (float x : xs) {
            const int32_t index = Qvi_CreateView(row);
            SavedView v;
            v.eye = {x, 0, 1500};
            v.direction = {1, 0, 0};
            v.fieldOfView = 60;
            v.distance = 1000;
            Qvi_SetViewWithTime(row, index, &v.eye, &v.direction, &v.fieldOfView, &v.bank,
                                &v.distance, interval);
        }
        // The walk's name is kept with point 0. The call that sets it writes the whole view, so
        // the view is read first and handed back unchanged together with the name.
        SavedView v;
        Qvi_GetView(row, 0, &v.eye, &v.direction, &v.fieldOfView, &v.bank, &v.distance, nullptr);
        EngineString text(name);
        Qvi_SetView(row, 0, &v.eye, &v.direction, &v.fieldOfView, &v.bank, &v.distance, text.ref());
        return row;
    }

    // Turns the stored intervals into times from the start by a running sum: intervals 1, 0.5, 1.5
    // give 0, 1, 1.5, 3. The loop stops before the last point, whose interval leads to no further
    // point. A walk without points still gives {0}.
    static std::vector<double> pointTimes(int32_t row) {
        std::vector<double> times{0};
        const int32_t n = Qvi_GetLeadPointNum(row);
        for (int32_t k = 0; k + 1 < n; ++k) {
            SavedView v;
            double t = 0;
            Qvi_GetViewWithTime(row, k, &v.eye, &v.direction, &v.fieldOfView, &v.bank, &v.distance,
                                &t);
            times.push_back(times.back() + t);
        }
        return times;
    }

    // The walk's path actions as (seconds, part), free slots left out.
    static std::vector<std::pair<double, int32_t>> pathActions(int32_t row) {
        std::vector<std::pair<double, int32_t>> found;
        for (int32_t s = 0; s < Qvi_GetPathActionNum(row); ++s) {
            double t = 0;
            int32_t part = -1;
            Qvi_GetPathAction(row, s, &t, &part);
            // A slot whose part stays negative is free. Times are rounded to whole milliseconds so
            // that the lists can be compared with ==.
            if (part >= 0)
                found.push_back({std::round(t * 1000) / 1000, part});
        }
        // Slots need not stand in time order. Sorting by time and then by part makes the result
        // independent of which slot an entry landed in.
        std::sort(found.begin(), found.end());
        return found;
    }

    static void addPathAction(int32_t row, double seconds, int32_t part) {
        // The inner call makes the slot and its result says which slot the outer call fills.
        Qvi_SetPathAction(row, Qvi_CreatePathAction(row), seconds, part);
    }

    // A part with a box model and an action of keys at the given times.
    static int32_t partWithAction(std::vector<float> times, int32_t type = 3) {
        const int32_t part = Qvi_CreateChildParts(0);
        const int32_t model = Qvi_CreateModel();
        Qvi_CreateShape(model, 2);
        Qvi_AddModel(part, model);
        Qvi_CreateNewAction(model);
        // The number of keys is set before the loop, which then fills the keys by index.
        Qvi_SetActionNum(model, int32_t(times.size()));
        for (size_t i = 0; i < times.size(); ++i) {
            float t = times[i];
            // Key i stands at x = i * 100 with no turn and size 1, so a test can tell by x which
            // key a copy came from: the third key has x 200.
            Vector3 l{float(i) * 100, 0, 0}, r{}, s{1, 1, 1};
            Qvi_SetActionOffset(model, int32_t(i), &t, &l, &r, &s);
        }
        Qvi_SetActionType(model, type, 1);
        Qvi_CheckProfile(0, 1);
        return part;
    }

    // ASSERT cannot be used in a function that returns a value, so a missing editor is only
    // recorded here and null comes back. Callers that go on to use the pointer assert on it
    // themselves.
    ScheduleForm* form() {
        ScheduleForm* f = ScheduleForm::current();
        EXPECT_NE(f, nullptr);
        return f;
    }

    // The centre of a cell of a timeline picture (row counted from 0).
    static QPoint cell(ScheduleForm* f, int c, int row = 0) {
        // At 4 frames a second, cell c stands for c / 4 seconds: cell 6 is 1.5 s. The tests below
        // count in these cells.
        return {c * f->CellWidth + f->CellWidth / 2, row * f->RowHeight + f->RowHeight / 2};
    }
    static QRgb pixel(TimelinePicture* p, ScheduleForm* f, int c, int row = 0) {
        // The mask drops the alpha byte, so the result compares directly with the colour constants
        // below.
        return p->image().pixel(cell(f, c, row)) & 0xFFFFFF;
    }
    static void press(TimelinePicture* p, QPoint at, Qt::KeyboardModifiers mods = {}) {
        QTest::mousePress(p, Qt::LeftButton, mods, at);
    }
    static void move(TimelinePicture* p, QPoint at, Qt::KeyboardModifiers mods = {}) {
        // The event is built by hand to state that the left button is held during the move, which
        // is what makes it a drag. It is sent, not posted, so its effect is there when the call
        // returns.
        QMouseEvent event(QEvent::MouseMove, at, p->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                          mods);
        QApplication::sendEvent(p, &event);
    }
    static void release(TimelinePicture* p, QPoint at, Qt::KeyboardModifiers mods = {}) {
        QTest::mouseRelease(p, Qt::LeftButton, mods, at);
    }
    // Press and release in one cell put the cursor there and choose what is in it, without moving
    // anything.
    static void click(TimelinePicture* p, QPoint at, Qt::KeyboardModifiers mods = {}) {
        press(p, at, mods);
        release(p, at, mods);
    }
    void openWalk() {
        // Brings the mode and the overlay to the state in which the walk editor is opened. The 3
        // added to RouteOverlay is gone again once the editor has closed, so a loop can call this
        // once per pass.
        Qvb_ApplyUiState(UiMode::WalkPathEditing);
        RouteOverlay = int16_t(RouteOverlay + 3);
        editPath();
    }

    std::unique_ptr<MainWindow> window_;
    // Grows through the whole test. Where a test counts the questions of one step after others may
    // have come, it clears the list first.
    std::vector<Box> boxes_;
    // The button reported for every box until a test sets another one.
    int32_t answer_ = QV_IDYES;
};

// Plain RGB values without alpha, in the form pixel() returns them.
constexpr QRgb kWhite = 0xFFFFFF, kRed = 0xFF0000, kYellow = 0xFFFF00, kMagenta = 0xFF00FF,
               kGreen = 0x00FF00, kBlack = 0x000000;

// ---- Opening and closing ------------------------------------------------------------------

// Each of the nine key boxes is the one box of its name on the action tab: none is missing and
// none stands in for another, also in a build whose checks change how the boxes are filled in.
TEST_F(ScheduleFormTest, EveryKeyBoxIsTheBoxOfItsNameOnTheActionTab) {
    // load() gives a form with no walk or part opened in it, which is enough to compare the boxes.
    ScheduleForm* f = ScheduleForm::load();
    ASSERT_NE(f, nullptr);
    // The search below starts from this page, so a box of the right name on another page would not
    // count.
    QWidget* actionPage = f->findChild<QWidget*>(QStringLiteral("PagePicture1"));
    ASSERT_NE(actionPage, nullptr);
    QLineEdit* const* columns[3] = {f->LocateText, f->RotateText, f->SizeText};
    const char* names[3] = {"LocateText", "RotateText", "SizeText"};
    // Collects the pointers already met. insert() reports false for one met before, which catches
    // one box standing under two names.
    std::set<QLineEdit*> seen;
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 3; ++i) {
            const QString name = QStringLiteral("%1%2").arg(QString::fromLatin1(names[c])).arg(i);
            SCOPED_TRACE(name.toStdString());
            QLineEdit* box = columns[c][i];
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box, actionPage->findChild<QLineEdit*>(name));
            EXPECT_EQ(box->objectName(), name);
            EXPECT_TRUE(seen.insert(box).second);
        }
    // The boxes answer: the first key of an action shows in them.
    const int32_t part = partWithAction({0, 1});
    // Opening the action uses the form loaded above and makes no second one, which the next line
    // checks.
    ActionSet(part);
    ASSERT_EQ(f, form());
    // partWithAction gives its keys size 1 and turn 0, so the two values also tell the size column
    // from the rotation column.
    EXPECT_EQ(f->SizeText[2]->text().toDouble(), 1.0);
    EXPECT_EQ(f->RotateText[1]->text().toDouble(), 0.0);
}

// The walk made first carries a path action, to show that Cancel takes away only what this opening
// made.
TEST_F(ScheduleFormTest, ANewWalkShowsItsTwoPointsAndCancelDeletesOnlyIt) {
    const int32_t kept = makeWalk(QStringLiteral("kept"), {0, 100, 200}, 1.0);
    const int32_t part = partWithAction({0, 1});
    addPathAction(kept, 1.0, part);
    window_->menuClick(QStringLiteral("CreateLead"));
    ScheduleForm* f = form();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->windowTitle(), QStringLiteral("導線・動作設定"));
    EXPECT_TRUE(f->isVisible());
    EXPECT_FALSE(f->isModal());
    EXPECT_TRUE(ScheduleEditorOpen);
    EXPECT_EQ(PartDialogKind, 2);
    EXPECT_EQ(InteractionMode, UiMode::WalkPathEditing);
    EXPECT_EQ(RouteOverlay, 3);
    EXPECT_EQ(f->WalkNameCombo->currentText(), QStringLiteral("新規導線"));
    // A new walk has no part on its grid, so there is no action to edit: the action tab is missing
    // and the tab bar is disabled.
    EXPECT_FALSE(f->ScheduleTab->isEnabled());
    EXPECT_EQ(f->ScheduleTab->count(), 1);
    EXPECT_EQ(Qvi_GetPathNum(), 2);
    double total = 0;
    Qvi_GetPathTime(f->EditedWalk, &total);
    EXPECT_NEAR(total, 2.1, 1e-9);
    SavedView v;
    double last = 0;
    Qvi_GetViewWithTime(f->EditedWalk, 1, &v.eye, &v.direction, &v.fieldOfView, &v.bank,
                        &v.distance, &last);
    EXPECT_NEAR(last, 1.0, 1e-9);
    // A new walk counts as modified from the start, before any edit.
    EXPECT_TRUE(f->WalkModified);
    // Point 0 in cell 0, point 1 in cell 8 at 4 frames per second, nothing between.
    TimelinePicture* row = f->RoutePicture[0];
    EXPECT_EQ(pixel(row, f, 0), kRed);
    EXPECT_EQ(pixel(row, f, 8), kRed);
    for (int c : {1, 4, 7, 9})
        EXPECT_EQ(pixel(row, f, c), kWhite) << c;
    f->CancelCmd_Click();
    EXPECT_EQ(ScheduleForm::current(), nullptr);
    EXPECT_EQ(Qvi_GetPathNum(), 1);
    // The other walk's entry is still there, with its time and its part.
    EXPECT_EQ(pathActions(kept), (std::vector<std::pair<double, int32_t>>{{1.0, part}}));
    // Closing also has to give back the globals it took: mode, overlay, open flag and dialog kind.
    EXPECT_EQ(InteractionMode, UiMode::Viewing);
    EXPECT_EQ(RouteOverlay, 0);
    EXPECT_FALSE(ScheduleEditorOpen);
    EXPECT_EQ(PartDialogKind, 0);
}

// Five points 0.2 s apart are less than one frame apart at 4 frames a second, where a frame is
// 0.25 s. With Yes the points at 0.2 and 0.6 go and 0, 0.4 and 0.8 stay.
TEST_F(ScheduleFormTest, TheOverlapQuestionAtFourFramesKeepsTheLaterPointsTimes) {
    const int32_t row = makeWalk(QStringLiteral("close"), {0, 100, 200, 300, 400}, 0.2);
    openWalk();
    ScheduleForm* f = form();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->EditedWalk, row);
    f->FPSMenu[1]->trigger(); // 10 frames a second: 0.2 s is two frames
    // Neither opening the walk nor the change to 10 frames has asked anything, so the one box
    // counted below comes from the change back.
    EXPECT_TRUE(boxes_.empty());
    EXPECT_EQ(f->FramesPerSecond, 10);
    answer_ = QV_IDNO;
    f->FPSMenu[0]->trigger();
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text,
              QStringLiteral("キーが重なって表示されています。重なったキーを削除しますか？"));
    EXPECT_EQ(boxes_[0].title, QStringLiteral("削除確認"));
    // No keeps the overlapping points and still lets the rate change.
    EXPECT_EQ(Qvi_GetLeadPointNum(row), 5);
    answer_ = QV_IDYES;
    // The question comes with a change of rate, so the rate goes up and down once more to be asked
    // again, this time with Yes.
    f->FPSMenu[1]->trigger();
    f->FPSMenu[0]->trigger();
    const std::vector<double> times = pointTimes(row);
    ASSERT_EQ(times.size(), 3u);
    // A removed point's interval must pass to the point before it: 0.2 + 0.2 gives 0.4. If it were
    // lost, the later points would slide forward to 0.2 and 0.4.
    EXPECT_NEAR(times[1], 0.4, 1e-9);
    EXPECT_NEAR(times[2], 0.8, 1e-9);
    EXPECT_TRUE(f->WalkModified);
}

// Covers the curve drawn into the plan view, which has to disappear without a trace, and the
// scroll range that grows as the user reaches its end.
TEST_F(ScheduleFormTest, TheWalkCurveShowsInThePlanViewsAndTheScrollBarGrows) {
    const int32_t row = makeWalk(QStringLiteral("w"), {-5000, -2000, 2000, 5000}, 1.0);
    (void)row;
    Qvi_ViewWholeOrthogonal(1);
    openWalk();
    ScheduleForm* f = form();
    ASSERT_NE(f, nullptr);
    // Redrawn first, so that the reference picture holds nothing older than the open editor.
    Qvb_RedrawViewGroup(4);
    // A deep copy is needed: the canvas goes on being drawn on, and a reference would compare it
    // with itself.
    const QImage clean = window_->canvas(2).copy();
    // Counts the pixels that differ from the reference picture. It expects the canvas to keep its
    // size in between.
    auto differing = [&] {
        const QImage& now = window_->canvas(2);
        int count = 0;
        for (int y = 0; y < now.height(); ++y)
            for (int x = 0; x < now.width(); ++x)
                count += now.pixel(x, y) != clean.pixel(x, y);
        return count;
    };
    f->RouteDisplayMenu->trigger();
    EXPECT_TRUE(f->RouteDisplay);
    EXPECT_GT(differing(), 50);
    Qvb_RedrawViewGroup(4); // the curve survives a redraw
    EXPECT_GT(differing(), 50);
    f->RouteDisplayMenu->trigger();
    // Exactly 0 is asked for here, not a small number: switching off must restore each pixel.
    EXPECT_EQ(differing(), 0);
    // Dragging the scroll bar to its end lets it go ten frames further.
    const int max = f->RouteHScroll->maximum();
    // The four points span 3 seconds, 12 frames at 4 a second, and 10 spare frames follow: 22.
    // Reaching 22 raises the end to 32 while the position stays at 22.
    EXPECT_EQ(max, 3 * 4 + 10);
    f->RouteHScroll->setValue(max);
    EXPECT_EQ(f->RouteHScroll->maximum(), max + 10);
    EXPECT_EQ(f->RouteScroll, max);
    f->CancelCmd_Click();
}

// ---- Dragging on the walk tab -------------------------------------------------------------

TEST_F(ScheduleFormTest, PointDragsMoveOnePointOrTheLaterOnesAndPointZeroStays) {
    // One drag: the cell pressed, the cell released in, the modifiers held, and the point times
    // expected afterwards.
    struct Case {
        const char* name;
        int from, to;
        Qt::KeyboardModifiers mods;
        std::vector<double> times;
    };
    // The points stand in cells 0, 4, 8 and 12. Cell 4 to 6 is 1 s to 1.5 s, and Shift moves the
    // later points by the same 0.5 s. A drag to cell 11 stops in cell 7, one before the next
    // point, at 1.75 s. A drag from 8 to 2 stops in cell 5, one after the previous point, at 1.25
    // s.
    const Case cases[] = {
        {"alone", 4, 6, {}, {0, 1.5, 2, 3}},
        {"with Shift", 4, 6, Qt::ShiftModifier, {0, 1.5, 2.5, 3.5}},
        {"stops before the next", 4, 11, {}, {0, 1.75, 2, 3}},
        {"stops after the previous", 8, 2, {}, {0, 1, 1.25, 3}},
        {"point 0", 0, 3, {}, {0, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t row = makeWalk(QStringLiteral("drag"), {0, 100, 200, 300}, 1.0);
        openWalk();
        ScheduleForm* f = form();
        ASSERT_NE(f, nullptr);
        f->SyncMenu->setChecked(false);
        TimelinePicture* p = f->RoutePicture[0];
        // The click chooses the point first; the press after it starts the drag.
        click(p, cell(f, c.from));
        // Marks are drawn by xor on white, so two marks in one cell show the xor of both colours
        // and white: FF0000 ^ FFFF00 ^ FFFFFF is FF00FF.
        EXPECT_EQ(pixel(p, f, c.from), kRed ^ kYellow ^ kWhite); // the cursor over the point
        press(p, cell(f, c.from), c.mods);
        move(p, cell(f, c.to), c.mods);
        // Point 0 cannot be dragged, so there is no drag mark to look for.
        if (c.from != 0) {
            // CursorX is in pixels. The cell is taken from the form and not from c.to, because a
            // drag held back by a neighbour stops short of the mouse.
            const int at = f->CursorX / f->CellWidth;
            EXPECT_EQ(pixel(p, f, at), kMagenta); // the dragged point in the drag colour
        }
        release(p, cell(f, c.to), c.mods);
        const std::vector<double> times = pointTimes(row);
        ASSERT_EQ(times.size(), c.times.size());
        for (size_t k = 0; k < times.size(); ++k)
            EXPECT_NEAR(times[k], c.times[k], 1e-6) << k;
        // A drag tried on point 0 must not mark the walk as modified either.
        EXPECT_EQ(f->WalkModified, c.from != 0);
        f->CancelCmd_Click();
        EXPECT_EQ(pointTimes(row), (std::vector<double>{0, 1, 2, 3}));
        // Cancel keeps a walk that existed before the opening, so it is deleted here and the next
        // case starts with its own walk alone.
        Qvi_DeleteLead(row);
    }
}

// The points stand in cells 0, 4, 8, 12 and 16, and the block is made of points 1 and 2. The gap
// between those two has to stay at 1 second in each case.
TEST_F(ScheduleFormTest, ARangeOfPointsIsDraggedAsABlock) {
    struct Case {
        const char* name;
        Qt::KeyboardModifiers mods;
        int to;
        std::vector<double> times;
    };
    // From cell 5 to 7 is two cells, 0.5 s. From 5 to 12 would be seven cells, but point 2 in cell
    // 8 may go no further than cell 11, next to point 3, so the whole block moves three cells,
    // 0.75 s. With Shift, points 3 and 4 move by the same 0.5 s and nothing holds the block back.
    const Case cases[] = {
        {"alone", {}, 7, {0, 1.5, 2.5, 3, 4}},
        {"stops before the next point", {}, 12, {0, 1.75, 2.75, 3, 4}},
        {"with Shift the later points follow", Qt::ShiftModifier, 7, {0, 1.5, 2.5, 3.5, 4.5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t row = makeWalk(QStringLiteral("block"), {0, 100, 200, 300, 400}, 1.0);
        openWalk();
        ScheduleForm* f = form();
        ASSERT_NE(f, nullptr);
        f->SyncMenu->setChecked(false);
        TimelinePicture* p = f->RoutePicture[0];
        click(p, cell(f, 4));
        // Shift with a click extends the choice from cell 4 to cell 9, which takes in the points
        // in cells 4 and 8.
        click(p, cell(f, 9), Qt::ShiftModifier);
        EXPECT_EQ(f->SelectedItems, (std::vector<int32_t>{1, 2}));
        // Cell 6 holds no point but lies inside the range, so it shows the plain cursor colour.
        EXPECT_EQ(pixel(p, f, 6), kYellow); // the range's boxes
        // Pressed without Shift, since a Shift click is what chose the range above. The modifier
        // under test comes with the move and the release.
        press(p, cell(f, 5));
        move(p, cell(f, 5 + c.to - 5), c.mods);
        release(p, cell(f, 5 + c.to - 5), c.mods);
        const std::vector<double> times = pointTimes(row);
        ASSERT_EQ(times.size(), c.times.size());
        for (size_t k = 0; k < times.size(); ++k)
            EXPECT_NEAR(times[k], c.times[k], 1e-6) << k;
        f->CancelCmd_Click();
        Qvi_DeleteLead(row);
    }
}

// The angle dialog is not modal: the test goes on while it is open, and the editor has to lock
// itself until the dialog ends.
TEST_F(ScheduleFormTest, EditingAPointsViewInTheAngleDialogStoresTheCameraInThePoint) {
    const int32_t row = makeWalk(QStringLiteral("walk"), {0, 100, 200}, 1.0);
    openWalk();
    ScheduleForm* f = form();
    ASSERT_NE(f, nullptr);
    f->SyncMenu->setChecked(false);
    click(f->RoutePicture[0], cell(f, 4));
    ASSERT_TRUE(f->ViewEditMenu->isEnabled());
    f->ViewEditMenu->trigger();
    Viw_EasyForm* dialog = Viw_EasyFormLoaded();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(CameraDialogKind, 2);
    EXPECT_EQ(InteractionMode, UiMode::ViewpointDialog);
    EXPECT_FALSE(f->OKCmd->isEnabled());
    EXPECT_FALSE(f->CancelCmd->isEnabled());
    f->OKCmd_Click(); // nothing while the dialog is open
    EXPECT_EQ(ScheduleForm::current(), f);
    dialog->viewDataText(2)->setText(QStringLiteral("777")); // the target's z
    // The typed text is taken over by Return; setText alone is not the user's entry.
    QTest::keyClick(dialog->viewDataText(2), Qt::Key_Return);
    dialog->okCmd()->click();
    EXPECT_EQ(CameraDialogKind, 0);
    EXPECT_EQ(InteractionMode, UiMode::WalkPathEditing);
    // The buttons are waited for, as the editor may learn of the dialog's end only after the click
    // has returned.
    ASSERT_TRUE(waitUntil([&] { return f->OKCmd->isEnabled(); }));
    SavedView camera = currentCamera(), point;
    Qvi_GetView(row, 1, &point.eye, &point.direction, &point.fieldOfView, &point.bank,
                &point.distance, nullptr);
    // The point has to hold the camera the dialog left, and the next line shows that this camera
    // really moved away from the 1500 makeWalk gave. Without that, an edit that did nothing would
    // pass.
    EXPECT_NEAR(point.eye.z, camera.eye.z, 1e-3);
    EXPECT_GT(std::abs(point.eye.z - 1500), 1);
    EXPECT_TRUE(f->WalkModified);
    // Changing a point's view leaves its times alone.
    EXPECT_EQ(pointTimes(row), (std::vector<double>{0, 1, 2}));
    f->CancelCmd_Click();
    Qvi_GetView(row, 1, &point.eye, &point.direction, &point.fieldOfView, &point.bank,
                &point.distance, nullptr);
    EXPECT_FLOAT_EQ(point.eye.z, 1500);
}

// The drag and the typed name are both pending when the panel closes. The answer decides on both
// together: No brings back times and name, Yes keeps both.
TEST_F(ScheduleFormTest, ClosingAfterADragAsksNoRestoresAndYesNames) {
    for (int32_t answer : {QV_IDNO, QV_IDYES}) {
        SCOPED_TRACE(answer);
        const int32_t row = makeWalk(QStringLiteral("old"), {0, 100, 200}, 1.0);
        openWalk();
        ScheduleForm* f = form();
        ASSERT_NE(f, nullptr);
        f->SyncMenu->setChecked(false);
        TimelinePicture* p = f->RoutePicture[0];
        click(p, cell(f, 4));
        press(p, cell(f, 4));
        move(p, cell(f, 6));
        release(p, cell(f, 6));
        f->WalkNameCombo->setEditText(QStringLiteral("new name"));
        // Only the question of the closing itself is to be counted.
        boxes_.clear();
        answer_ = answer;
        f->ClosePanel->trigger();
        ASSERT_EQ(boxes_.size(), 1u);
        EXPECT_EQ(boxes_[0].title, QStringLiteral("設定保存確認"));
        EXPECT_EQ(ScheduleForm::current(), nullptr);
        EngineString name;
        SavedView v;
        // The walk's name is read from point 0, where makeWalk stored it.
        Qvi_GetView(row, 0, &v.eye, &v.direction, &v.fieldOfView, &v.bank, &v.distance, name.ref());
        if (answer == QV_IDNO) {
            EXPECT_EQ(pointTimes(row), (std::vector<double>{0, 1, 2}));
            EXPECT_EQ(name.text(), QStringLiteral("old"));
        } else {
            // The drag went from cell 4 to cell 6, so the second point stands at 1.5 s.
            EXPECT_NEAR(pointTimes(row)[1], 1.5, 1e-9);
            EXPECT_EQ(name.text(), QStringLiteral("new name"));
        }
        // The walk outlives the editor with either answer, so it is removed before the next pass.
        Qvi_DeleteLead(row);
    }
}

// The same part has entries in cells 4 and 12. A drag of the first to cell 14 would pass the
// second, so it stops in cell 11, at 2.75 s.
TEST_F(ScheduleFormTest, APathActionDragStopsOneCellBeforeTheNextAndSpansShowGreen) {
    const int32_t row = makeWalk(QStringLiteral("walk"), {0, 100, 200, 300, 400}, 1.0);
    const int32_t part = partWithAction({0, 0.5f});
    addPathAction(row, 1.0, part);
    addPathAction(row, 3.0, part);
    openWalk();
    ScheduleForm* f = form();
    ASSERT_NE(f, nullptr);
    f->SyncMenu->setChecked(false);
    // Both entries belong to one part, so the grid has a single row for them.
    ASSERT_EQ(f->PartRows, (std::vector<int32_t>{part}));
    EXPECT_EQ(f->ScheduleTab->count(), 2);
    TimelinePicture* grid = f->RoutePicture[1];
    EXPECT_EQ(pixel(grid, f, 4), kRed);
    EXPECT_EQ(pixel(grid, f, 12), kRed);
    EXPECT_EQ(pixel(grid, f, 5), kGreen); // half a second: two cells of span
    EXPECT_EQ(pixel(grid, f, 6), kGreen);
    EXPECT_EQ(pixel(grid, f, 7), kWhite);
    // Choosing an entry also makes its part the one edited on the action tab.
    click(grid, cell(f, 4));
    EXPECT_EQ(f->EditedPart, part);
    press(grid, cell(f, 4));
    move(grid, cell(f, 14));
    release(grid, cell(f, 14));
    EXPECT_EQ(pathActions(row),
              (std::vector<std::pair<double, int32_t>>{{2.75, part}, {3.0, part}}));
    EXPECT_TRUE(f->WalkModified);
    f->CancelCmd_Click();
    EXPECT_EQ(pathActions(row),
              (std::vector<std::pair<double, int32_t>>{{1.0, part}, {3.0, part}}));
}

// ---- The action tab -----------------------------------------------------------------------

TEST_F(ScheduleFormTest, AnActionOfAPartWithoutModelIsRemovedByCancelForEveryLoadedPart) {
    const int32_t bare = Qvi_CreateChildParts(0);
    // The modeller's own selection and the engine's are both set, with the matching mode, as the
    // menu command works on the selected part.
    SelectionState.parts = bare;
    Qvi_SelectParts(bare);
    Qvb_ApplyUiState(UiMode::PartSelected);
    window_->menuClick(QStringLiteral("ModelActionMenu"));
    ScheduleForm* f = form();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(InteractionMode, UiMode::PartDialog);
    EXPECT_EQ(f->ScheduleTab->count(), 1);
    EXPECT_EQ(f->ScheduleTab->tabText(0), QStringLiteral("動作設定"));
    const int32_t model = Qvi_GetPartsModelIndex(bare);
    ASSERT_GE(model, 0);
    // Qvi_CheckAction gives 0 when the model has an action; after a deletion, further down, it
    // gives 1.
    EXPECT_EQ(Qvi_CheckAction(model), 0);
    EXPECT_EQ(f->CreatedByEditor, 2);
    f->CancelCmd_Click();
    EXPECT_EQ(Qvi_GetPartsModelIndex(bare), -1);

    // Two parts loaded in one opening by row clicks: Cancel takes both models away again.
    const int32_t second = Qvi_CreateChildParts(0);
    const int32_t row = makeWalk(QStringLiteral("walk"), {0, 100, 200}, 1.0);
    addPathAction(row, 0.5, bare);
    addPathAction(row, 1.0, second);
    openWalk();
    // Cancel has closed the first editor, so the old pointer must not be used any more.
    f = form();
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->PartRows.size(), 2u);
    // A click on a part's name loads that part. The second click moves the editor on while the
    // model made for the first part stays, which leaves two for Cancel to remove.
    QTest::mouseClick(f->LabelPicture, Qt::LeftButton, {}, cell(f, 1, 0));
    EXPECT_EQ(f->EditedPart, f->PartRows[0]);
    QTest::mouseClick(f->LabelPicture, Qt::LeftButton, {}, cell(f, 1, 1));
    EXPECT_EQ(f->EditedPart, f->PartRows[1]);
    EXPECT_GE(Qvi_GetPartsModelIndex(bare), 0);
    EXPECT_GE(Qvi_GetPartsModelIndex(second), 0);
    f->CancelCmd_Click();
    EXPECT_EQ(Qvi_GetPartsModelIndex(bare), -1);
    EXPECT_EQ(Qvi_GetPartsModelIndex(second), -1);
}

// Follows the entries from the boxes down to the engine: the limits on repeat and size, the
// message each wrong entry brings, and the values Qvi_GetActionOffset and Qvi_GetActionType report
// afterwards.
TEST_F(ScheduleFormTest, TypeRepeatAndKeyBoxesAreCheckedAndWritten) {
    LengthFormat = QStringLiteral("####0.00"); // centimetres
    LengthStep = 0.01f;
    const int32_t part = partWithAction({0, 1});
    const int32_t model = Qvi_GetPartsModelIndex(part);
    ActionSet(part);
    ScheduleForm* f = form();
    ASSERT_NE(f, nullptr);
    f->SyncMenu->setChecked(false);
    ASSERT_EQ(f->Keys.size(), 2u);
    EXPECT_TRUE(f->ActionTypeCombo->isEnabled());
    EXPECT_EQ(f->LoopCombo->count(), 1); // type 3 offers "１回" only
    // Type 1 offers all three repetitions; "回数指定" with a repeat of 1 gives 2.
    f->ActionTypeCombo->setCurrentIndex(0);
    // setCurrentIndex does not send the signal of a user's choice, so the handler is called by
    // hand after it. Index 0 stands for type 1 and index 1 for type 2.
    f->ActionTypeCombo_Click(0);
    EXPECT_EQ(f->LoopCombo->count(), 3);
    f->LoopCombo->setCurrentIndex(1);
    f->LoopCombo_Click(1);
    EXPECT_EQ(f->LoopNumText->text(), QStringLiteral("2"));
    EXPECT_TRUE(f->LoopNumText->isEnabled());
    // Entering 1 in the repeat box: the range message and 2.
    f->LoopNumText->setText(QStringLiteral("1"));
    QTest::keyClick(f->LoopNumText, Qt::Key_Return);
    ASSERT_FALSE(boxes_.empty());
    EXPECT_EQ(boxes_.back().title, QStringLiteral("入力値範囲オーバー"));
    // The value kept by the form is corrected as well, not just the text in the box.
    EXPECT_EQ(f->LoopCount, 2);
    // Key 1: a size of 0 in centimetres becomes 0.01.
    click(f->ActionPicture, cell(f, 4));
    EXPECT_EQ(f->CurrentKey, 1);
    EXPECT_TRUE(f->SizeText[0]->isEnabled());
    // The repeat box has already left a message in the list, so it is emptied before the size
    // entry is counted.
    boxes_.clear();
    f->SizeText[0]->setText(QStringLiteral("0"));
    QTest::keyClick(f->SizeText[0], Qt::Key_Return);
    ASSERT_EQ(boxes_.size(), 1u);
    // The replacement equals LengthStep as set above.
    EXPECT_EQ(f->SizeText[0]->text(), QStringLiteral("0.01"));
    float t = 0;
    Vector3 l{}, r{}, s{};
    Qvi_GetActionOffset(model, 1, &t, &l, &r, &s);
    EXPECT_NEAR(s.x, 0.01, 1e-6);
    // Type 2 survives a commit of the boxes and OK.
    f->ActionTypeCombo->setCurrentIndex(1);
    f->ActionTypeCombo_Click(1);
    // Committing one box must not write an old type or repeat count back: the type stays 2 and the
    // repeat stays 2.
    QTest::keyClick(f->LocateText[0], Qt::Key_Return);
    int32_t type = 0;
    int16_t repeat = 0;
    Qvi_GetActionType(model, &type, &repeat);
    EXPECT_EQ(type, 2);
    EXPECT_EQ(repeat, 2);
    f->OKCmd_Click();
    Qvi_GetActionType(model, &type, &repeat);
    EXPECT_EQ(type, 2);
    EXPECT_EQ(InteractionMode, UiMode::PartSelected); // back to the part selection
}

// The keys start in cells 0, 4 and 8 and are then added to, dragged and shifted in turn. Each step
// builds on the times the one before it left.
TEST_F(ScheduleFormTest, KeysAreAddedDraggedAndShiftedWithTheRefusal) {
    const int32_t part = partWithAction({0, 1, 2});
    const int32_t model = Qvi_GetPartsModelIndex(part);
    ActionSet(part);
    ScheduleForm* f = form();
    ASSERT_NE(f, nullptr);
    f->SyncMenu->setChecked(false);
    TimelinePicture* p = f->ActionPicture;
    for (int c : {0, 4, 8})
        EXPECT_EQ(pixel(p, f, c), kRed) << c;
    // An empty cell enables 追加; the new key copies the placement of the key after it.
    click(p, cell(f, 6));
    EXPECT_TRUE(f->AddMenu->isEnabled());
    f->AddMenu->trigger();
    ASSERT_EQ(f->Keys.size(), 4u);
    // Cell 6 is 1.5 s, between the keys at 1 s and 2 s. The new key takes index 2 and the old key
    // 2 becomes key 3. Its x of 200 is that of the key at 2 s; key 1 has 100.
    EXPECT_FLOAT_EQ(f->Keys[2].time, 1.5f);
    EXPECT_FLOAT_EQ(f->Keys[2].location.x, 200);
    // Key 2 dragged left past key 1 stops one frame after it.
    click(p, cell(f, 6));
    press(p, cell(f, 6));
    move(p, cell(f, 1));
    release(p, cell(f, 1));
    // Key 1 stands at 1 s, and one frame at 4 a second is 0.25 s.
    EXPECT_FLOAT_EQ(f->Keys[2].time, 1.25f);
    // The key was held back beside its neighbour, neither merged with it nor moved past it.
    EXPECT_EQ(Qvi_GetActionNum(model), 4);
    // Shift of key 3 (at 2 s) to 0.5 s is refused; to 3 s moves it.
    click(p, cell(f, 8));
    // The command only arms the shift; the next click in the row names the target.
    f->ShiftMenu->trigger();
    // Cell 2 is 0.5 s, before key 2 at 1.25 s. The refusal leaves the shift armed, so the click on
    // cell 12 can still complete it without the menu.
    click(p, cell(f, 2));
    EXPECT_EQ(f->statusBar()->currentMessage(),
              QStringLiteral("１つ前のキーよりも左にはシフトできません"));
    EXPECT_TRUE(f->ShiftPending);
    EXPECT_FLOAT_EQ(f->Keys[3].time, 2.0f);
    click(p, cell(f, 12));
    EXPECT_FALSE(f->ShiftPending);
    EXPECT_FLOAT_EQ(f->Keys[3].time, 3.0f);
    // Cancel puts the action back as it was.
    f->CancelCmd_Click();
    // Both the added key and the moved times go: the action has its three keys again.
    EXPECT_EQ(Qvi_GetActionNum(model), 3);
}

// While the action tab is open, a change of the part's placement in a view is taken as a key at
// the cursor, but only where no key stands yet.
TEST_F(ScheduleFormTest, APartMovedInTheViewsBecomesAKeyAtAnEmptyCursorCell) {
    const int32_t part = partWithAction({0, 1});
    const int32_t model = Qvi_GetPartsModelIndex(part);
    Vector3 base{100, 0, 0}, turn{}, one{1, 1, 1};
    // The part's own placement is at x 100, not at the origin, so a key that stored the absolute
    // place would show.
    Qvi_SetPartsOffset(part, &base, &turn, &one);
    SelectionState.parts = part;
    ActionSet(part);
    ScheduleForm* f = form();
    ASSERT_NE(f, nullptr);
    f->SyncMenu->setChecked(false);
    // The part moved by 50 along x and doubled in width, as a drag in a view leaves it.
    auto moved = [&] {
        Vector3 at{150, 0, 0}, size{2, 1, 1};
        Qvi_SetPartsOffset(part, &at, &turn, &size);
        // The placement was set behind the editor's back; this refresh is where it gets to notice.
        Mdl_RefreshPanel();
    };
    click(f->ActionPicture, cell(f, 0)); // on key 0 nothing is recorded
    moved();
    EXPECT_EQ(f->Keys.size(), 2u);
    // Cell 8 is 2 s, past the last key at 1 s, so the new key goes to the end as index 2.
    click(f->ActionPicture, cell(f, 8));
    moved();
    ASSERT_EQ(Qvi_GetActionNum(model), 3);
    float t = 0;
    Vector3 l{}, r{}, s{};
    Qvi_GetActionOffset(model, 2, &t, &l, &r, &s);
    EXPECT_FLOAT_EQ(t, 2.0f);
    // The key holds the difference from the part's own placement: 150 - 100 = 50. The size is 2
    // against 1.
    EXPECT_NEAR(l.x, 50, 1e-3);
    EXPECT_NEAR(s.x, 2, 1e-3);
    // The close box keeps the action and puts the part back at its own placement.
    f->close();
    EXPECT_EQ(ScheduleForm::current(), nullptr);
    EXPECT_EQ(Qvi_GetActionNum(model), 3);
    Vector3 at{}, rotation{}, size{};
    Qvi_GetPartsOffset(part, &at, &rotation, &size);
    EXPECT_FLOAT_EQ(at.x, 100);
    EXPECT_EQ(PartDialogKind, 0);
}

// Starts the editor from a row number instead of the current choice, then changes the walk through
// the name box with unsaved changes pending.
TEST_F(ScheduleFormTest, TheHierarchyOpenerPicksTheWalkOfItsRow) {
    const int32_t first = makeWalk(QStringLiteral("first"), {0, 100}, 1.0);
    const int32_t second = makeWalk(QStringLiteral("second"), {0, 100, 200}, 1.0);
    Qvb_ApplyUiState(UiMode::WalkPathEditing);
    RouteOverlay = 3;
    // The row passed is two less than the walk's index; the editor has to open exactly that walk.
    editPathBy(second - 2);
    ScheduleForm* f = form();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->EditedWalk, second);
    EXPECT_EQ(f->WalkNameCombo->currentText(), QStringLiteral("second"));
    // Another walk chosen after a change asks first; Cancel keeps the walk.
    f->WalkModified = true;
    answer_ = QV_IDCANCEL;
    f->WalkNameCombo->setCurrentIndex(0);
    f->WalkNameCombo_Click();
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].title, QStringLiteral("保存確認"));
    EXPECT_EQ(f->EditedWalk, second);
    answer_ = QV_IDNO;
    // The box still stands on the first walk after the refused change, so calling the handler
    // again repeats the same choice, now answered with No.
    f->WalkNameCombo_Click();
    EXPECT_EQ(f->EditedWalk, first);
    // No drops the pending changes, so the flag must not pass on to the walk now shown.
    EXPECT_FALSE(f->WalkModified);
    f->OKCmd_Click();
    EXPECT_EQ(RouteOverlay, 0);
    EXPECT_EQ(InteractionMode, UiMode::Viewing);
}

// ---- Edit commands on the walk tab --------------------------------------------------------

TEST_F(ScheduleFormTest, ANameRowIsCutAndPastedBackWithItsEntries) {
    const int32_t row = makeWalk(QStringLiteral("walk"), {0, 100, 200, 300, 400, 500}, 1.0);
    const int32_t part = partWithAction({0, 0.5f});
    addPathAction(row, 2.0, part);
    addPathAction(row, 5.0, part);
    openWalk();
    ScheduleForm* f = form();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->ScheduleTab->count(), 2);
    QTest::mouseClick(f->LabelPicture, Qt::LeftButton, {}, cell(f, 1, 0));
    EXPECT_TRUE(f->CutMenu->isEnabled());
    // Adding needs a cell in time, which a name does not have.
    EXPECT_FALSE(f->AddMenu->isEnabled());
    f->CutMenu->trigger();
    EXPECT_TRUE(f->PartRows.empty());
    EXPECT_TRUE(pathActions(row).empty());
    // The cut took the last part off the grid, and the action tab goes with it.
    EXPECT_EQ(f->ScheduleTab->count(), 1);
    EXPECT_FALSE(f->ScheduleTab->isEnabled());
    EXPECT_TRUE(f->PasteMenu->isEnabled());
    // The grid is empty now; this click on its first row gives the paste its place.
    QTest::mouseClick(f->LabelPicture, Qt::LeftButton, {}, cell(f, 1, 0));
    f->PasteMenu->trigger();
    EXPECT_EQ(f->PartRows, (std::vector<int32_t>{part}));
    EXPECT_EQ(pathActions(row),
              (std::vector<std::pair<double, int32_t>>{{2.0, part}, {5.0, part}}));
    EXPECT_EQ(f->ScheduleTab->count(), 2); // the action tab is back
    EXPECT_TRUE(f->ScheduleTab->isEnabled());
    EXPECT_EQ(pixel(f->RoutePicture[1], f, 8), kRed);
    EXPECT_EQ(pixel(f->RoutePicture[1], f, 20), kRed);
    // A grid entry shifted before the previous entry of its part is refused.
    f->SyncMenu->setChecked(false);
    click(f->RoutePicture[1], cell(f, 20));
    f->ShiftMenu->trigger();
    // Cell 6 is 1.5 s, before the entry at 2 s. The shift stays armed after the refusal, so the
    // click on cell 16 completes it at 4 s.
    click(f->RoutePicture[1], cell(f, 6));
    EXPECT_EQ(f->statusBar()->currentMessage(),
              QStringLiteral("１つ前のキーよりも左にはシフトできません"));
    click(f->RoutePicture[1], cell(f, 16));
    EXPECT_EQ(pathActions(row),
              (std::vector<std::pair<double, int32_t>>{{2.0, part}, {4.0, part}}));
    f->CancelCmd_Click();
    // One Cancel undoes the cut, the paste and the shift together.
    EXPECT_EQ(pathActions(row),
              (std::vector<std::pair<double, int32_t>>{{2.0, part}, {5.0, part}}));
}

TEST_F(ScheduleFormTest, WalkPointsAreAddedDeletedAndPasted) {
    const int32_t row = makeWalk(QStringLiteral("walk"), {0, 100, 200, 300}, 1.0);
    openWalk();
    ScheduleForm* f = form();
    ASSERT_NE(f, nullptr);
    f->SyncMenu->setChecked(false);
    TimelinePicture* p = f->RoutePicture[0];
    click(p, cell(f, 0));
    EXPECT_FALSE(f->DeleteMenu->isEnabled()); // point 0 cannot be deleted
    EXPECT_TRUE(f->CopyMenu->isEnabled());
    click(p, cell(f, 6));
    f->AddMenu->trigger();
    // Cell 6 is 1.5 s. The added point splits the interval from 1 to 2 s, and the points after it
    // keep their times.
    EXPECT_EQ(pointTimes(row), (std::vector<double>{0, 1, 1.5, 2, 3}));
    click(p, cell(f, 8));
    f->CutMenu->trigger();
    // The cut point stood at 2 s. Its interval goes to the point before it, so the last point
    // remains at 3 s.
    EXPECT_EQ(pointTimes(row), (std::vector<double>{0, 1, 1.5, 3}));
    click(p, cell(f, 10));
    f->PasteMenu->trigger();
    EXPECT_EQ(pointTimes(row), (std::vector<double>{0, 1, 1.5, 2.5, 3}));
    SavedView v;
    Qvi_GetView(row, 3, &v.eye, &v.direction, &v.fieldOfView, &v.bank, &v.distance, nullptr);
    // Pasted at 2.5 s, the point is now index 3. Its x of 200 shows that it carries the view of
    // the point that was cut.
    EXPECT_FLOAT_EQ(v.eye.x, 200);
    f->CancelCmd_Click();
    EXPECT_EQ(pointTimes(row), (std::vector<double>{0, 1, 2, 3}));
}

TEST_F(ScheduleFormTest, KeysAndDoubleClicksOnTheWalkRowAddMoveAndDelete) {
    const int32_t row = makeWalk(QStringLiteral("walk"), {0, 100, 200, 300}, 1.0);
    openWalk();
    ScheduleForm* f = form();
    ASSERT_NE(f, nullptr);
    f->SyncMenu->setChecked(false);
    TimelinePicture* p = f->RoutePicture[0];
    click(p, cell(f, 2)); // the first click of the double click on an empty cell
    QTest::mouseDClick(p, Qt::LeftButton, {}, cell(f, 2));
    // Cell 2 is 0.5 s, where the double click has made a point.
    EXPECT_EQ(pointTimes(row), (std::vector<double>{0, 0.5, 1, 2, 3}));
    click(p, cell(f, 8));
    QTest::keyClick(p, Qt::Key_Right); // the cursor moves, the item under it stays chosen
    EXPECT_EQ(f->CursorX, 9 * f->CellWidth);
    // Yellow alone means the cursor over an empty cell, and plain red in cell 8 means the point
    // there no longer has the cursor on it.
    EXPECT_EQ(pixel(p, f, 9), kYellow);
    EXPECT_EQ(pixel(p, f, 8), kRed);
    QTest::keyClick(p, Qt::Key_Left);
    QTest::keyClick(p, Qt::Key_Delete);
    // The cursor went back to cell 8 before Delete, so the point at 2 s is the one that goes.
    EXPECT_EQ(pointTimes(row), (std::vector<double>{0, 0.5, 1, 3}));
    f->CancelCmd_Click();
    EXPECT_EQ(pointTimes(row), (std::vector<double>{0, 1, 2, 3}));
}

// The same command deletes the walk or the action, depending on what the editor was opened for.
// Each is tried with No, which must change nothing and leave the editor open, and with Yes.
TEST_F(ScheduleFormTest, DeletingTheWalkOrTheActionClosesTheEditorAfterYes) {
    for (int32_t answer : {QV_IDNO, QV_IDYES}) {
        SCOPED_TRACE(answer);
        makeWalk(QStringLiteral("doomed"), {0, 100}, 1.0);
        // Counted anew in each pass, because the walk spared by No is still there in the second
        // one.
        const int32_t walks = Qvi_GetPathNum();
        openWalk();
        ScheduleForm* f = form();
        ASSERT_NE(f, nullptr);
        answer_ = answer;
        boxes_.clear();
        f->DeleteAll->trigger();
        ASSERT_EQ(boxes_.size(), 1u);
        EXPECT_EQ(boxes_[0].text,
                  QStringLiteral("導線を削除してパネルを閉じます。よろしいですか？"));
        EXPECT_EQ(Qvi_GetPathNum(), answer == QV_IDYES ? walks - 1 : walks);
        EXPECT_EQ(ScheduleForm::current() == nullptr, answer == QV_IDYES);
        // After No the editor is still open and has to go before the action is opened below.
        if (ScheduleForm::current())
            f->CancelCmd_Click();

        const int32_t part = partWithAction({0, 1});
        const int32_t model = Qvi_GetPartsModelIndex(part);
        ActionSet(part);
        f = form();
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->DeleteAll->text(), QStringLiteral("動作削除"));
        boxes_.clear();
        f->DeleteAll->trigger();
        ASSERT_EQ(boxes_.size(), 1u);
        EXPECT_EQ(boxes_[0].text,
                  QStringLiteral("動作を削除してパネルを閉じます。よろしいですか？"));
        // 1 means that the model has no action any more, 0 that it still has one.
        EXPECT_EQ(Qvi_CheckAction(model), answer == QV_IDYES ? 1 : 0);
        EXPECT_EQ(ScheduleForm::current() == nullptr, answer == QV_IDYES);
        if (ScheduleForm::current())
            f->CancelCmd_Click();
    }
}

// A new walk has no part rows, so the first grid row already lies below the last one. Adding there
// has no part to go by, and the editor has to ask for one.
TEST_F(ScheduleFormTest, AddingBelowTheLastRowAsksForAPartAndBringsTheActionTab) {
    const int32_t part = Qvi_CreateChildParts(0); // no model yet
    window_->menuClick(QStringLiteral("CreateLead"));
    ScheduleForm* f = form();
    ASSERT_NE(f, nullptr);
    f->SyncMenu->setChecked(false);
    const int32_t walk = f->EditedWalk;
    click(f->RoutePicture[1], cell(f, 4));
    ASSERT_TRUE(f->AddMenu->isEnabled());
    bool asked = false;
    // Set up before the command is triggered, since the trigger does not return until the modal
    // list has closed.
    whenModal<QDialog>([&](QDialog* picker) {
        asked = true;
        EXPECT_EQ(picker->objectName(), QStringLiteral("PartsListForm"));
        EXPECT_FALSE(f->isVisible()); // the editor steps aside meanwhile
        auto* list = picker->findChild<QListWidget*>(QStringLiteral("PartsList"));
        ASSERT_NE(list, nullptr);
        // The list text ends in the part number padded to four places, and the comparison includes
        // the padding. Part 7 is looked for as three spaces and a 7, so it does not match part 17.
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->text().endsWith(QStringLiteral("%1").arg(part, 4)))
                emit list->itemDoubleClicked(list->item(i));
    });
    f->AddMenu->trigger();
    EXPECT_TRUE(asked);
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(f->PartRows, (std::vector<int32_t>{part}));
    // The entry lands in the cell clicked before the question: cell 4 is 1 s.
    EXPECT_EQ(pathActions(walk), (std::vector<std::pair<double, int32_t>>{{1.0, part}}));
    EXPECT_EQ(f->ScheduleTab->count(), 2);
    EXPECT_TRUE(f->ScheduleTab->isEnabled());
    // The new entry is drawn under the cursor, so the xor of both marks shows.
    EXPECT_EQ(pixel(f->RoutePicture[1], f, 4), kRed ^ kYellow ^ kWhite);
    EXPECT_GE(Qvi_GetPartsModelIndex(part), 0);
    f->CancelCmd_Click();
    // Cancel removes the new walk and also the model that the part was given when it came onto the
    // grid.
    EXPECT_EQ(Qvi_GetPathNum(), 0);
    EXPECT_EQ(Qvi_GetPartsModelIndex(part), -1);
}

// ---- Previews -----------------------------------------------------------------------------

TEST_F(ScheduleFormTest, TheWalkPreviewStartsAtTheCursorAndEndsByItself) {
    const int32_t row = makeWalk(QStringLiteral("walk"), {0, 1000, 2000, 3000, 3500}, 1.0);
    (void)row;
    openWalk();
    ScheduleForm* f = form();
    ASSERT_NE(f, nullptr);
    f->SyncMenu->setChecked(false);
    click(f->RoutePicture[0], cell(f, 12));
    double before = 0;
    // The time is taken before the click, so it can be compared with the start the preview sets
    // for itself.
    Qvi_GetCurrentTime(&before);
    f->PreviewCmd->click();
    EXPECT_TRUE(f->Previewing);
    EXPECT_EQ(f->PreviewCmd->text(), QStringLiteral("ｽﾄｯﾌﾟ"));
    // Cell 12 is 3 s. To begin there, the preview sets its start 3 seconds into the past; the
    // tolerance covers the time the click takes.
    EXPECT_NEAR(before - f->PreviewStart, 3.0, 0.2);
    // The play mark stays negative until the preview has drawn it for the first time.
    ASSERT_TRUE(waitUntil([&] { return f->PlayMarkX >= 0; }));
    EXPECT_GE(f->PlayMarkX, 12 * f->CellWidth);
    // One second of the walk is left from the cursor, so 8 seconds leave ample room on a slow
    // machine.
    EXPECT_TRUE(waitUntil([&] { return !f->Previewing; }, 8000));
    EXPECT_EQ(f->PreviewCmd->text(), QStringLiteral("ﾌﾟﾚﾋﾞｭｰ"));
    SavedView v = currentCamera();
    EXPECT_GT(v.eye.x, 3000); // the camera went along the walk to its last stretch
}

TEST_F(ScheduleFormTest, TheActionPreviewEndsByItselfAlsoWithAllKeysAtZero) {
    // The second pass puts both keys at 0 s, an action without any duration. The preview still has
    // to find its end and stop.
    for (float last : {0.5f, 0.0f}) {
        SCOPED_TRACE(last);
        answer_ = QV_IDNO; // keep both keys when they share a frame
        const int32_t part = partWithAction({0, last});
        ActionSet(part);
        ScheduleForm* f = form();
        ASSERT_NE(f, nullptr);
        QElapsedTimer clock;
        clock.start();
        f->PreviewCmd_Click();
        EXPECT_TRUE(f->Previewing);
        EXPECT_TRUE(waitUntil([&] { return !f->Previewing; }, 8000));
        // There is something to measure only when the action lasts. The bound of 400 ms lies a
        // little below the 500 ms of the keys.
        if (last > 0) {
            EXPECT_GE(clock.elapsed(), 400); // it ran while the part moved
        }
        EXPECT_FALSE(f->PlayTimer.isActive());
        EXPECT_EQ(f->PreviewCmd->text(), QStringLiteral("ﾌﾟﾚﾋﾞｭｰ"));
        f->CancelCmd_Click();
    }
}

namespace {

// The last "x y z," or "x y z a," line of a VRML interpolator's keyValue list.
QString lastKeyValue(const QString& world, const QString& node) {
    // The blank after the name ends it, so a node ending in P1 is not found at one ending in P12.
    const qsizetype at = world.indexOf(QStringLiteral("DEF ") + node + u' ');
    if (at < 0)
        return {};
    const qsizetype from = world.indexOf(QStringLiteral("keyValue ["), at);
    const qsizetype to = world.indexOf(u']', from);
    if (from < 0 || to < 0)
        return {};
    // "keyValue [" is 10 characters long, so the cut begins just after the bracket and ends before
    // the closing one.
    QStringList lines = world.mid(from + 10, to - from - 10).split(u'\n', Qt::SkipEmptyParts);
    // Searched from the end, past lines that hold only blanks. The comma stays on the result, as
    // in "0 0 1500,".
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        const QString line = lines[i].trimmed();
        if (!line.isEmpty())
            return line;
    }
    return {};
}

} // namespace

// A key 3 s into the action with Z 1500 and a quarter turn about Z: the preview ends with the
// part standing once that far from its own place, as the saved scene's action takes it there
// and as the VRML world's interpolators do (the key on top of the part's own placement).
TEST_F(ScheduleFormTest, ThePreviewTheSavedSceneAndTheWorldAllEndAtTheKey) {
    // An L of two boxes, so that every turn shows.
    const int32_t part = Qvi_CreateChildParts(0);
    const int32_t model = Qvi_CreateModel();
    Vector3 none{};
    for (const auto& [at, size] : {std::pair<Vector3, Vector3>{{0, 0, 0}, {1000, 200, 200}},
                                   std::pair<Vector3, Vector3>{{400, 300, 0}, {200, 400, 200}}}) {
        // Both shapes go into one model, so the action moves and turns them as one piece.
        const int32_t shape = Qvi_CreateShape(model, 2);
        Vector3 a = at, z = size;
        Qvi_SetShapeOffset(model, shape, &a, &none, &z);
    }
    Qvi_AddModel(part, model);
    Qvi_CreateNewAction(model);
    Qvi_SetActionNum(model, 2);
    {
        float t0 = 0, t1 = 3;
        Vector3 l0{}, r0{}, s0{1, 1, 1}, l1{0, 0, 1500}, r1{0, 0, 90}, s1{1, 1, 1};
        Qvi_SetActionOffset(model, 0, &t0, &l0, &r0, &s0);
        Qvi_SetActionOffset(model, 1, &t1, &l1, &r1, &s1);
    }
    Qvi_SetActionType(model, 3, 1);
    // The part stands away from the origin, so that its own placement and the key's can be told
    // apart in the picture, the saved scene and the world.
    Vector3 base{1000, 0, 0}, one{1, 1, 1};
    Qvi_SetPartsOffset(part, &base, &none, &one);
    Qvi_CheckProfile(0, 1);
    // No grid: it follows the scene's box, which the part's placement changes.
    const int32_t gridMode = Qvi_GetGridMode();
    Qvi_SetGridMode(gridMode & ~GRID_SHOW);
    // The camera is fixed by hand because the pictures are compared pixel by pixel, also after the
    // scene has been loaded again.
    SavedView camera = currentCamera();
    camera.eye = {1000, -9000, 2000};
    camera.direction = {0, 1, 0};
    camera.fieldOfView = 60;
    camera.distance = 9000;
    setCurrentCamera(camera);

    // The preview through the editor's button, to its end.
    ActionSet(part);
    ScheduleForm* f = form();
    ASSERT_NE(f, nullptr);
    f->PreviewCmd->click();
    ASSERT_TRUE(f->Previewing);
    ASSERT_TRUE(waitUntil([&] { return !f->Previewing; }, 10000));
    Qvb_RedrawView(3);
    // Copied while the editor is still open, since closing it puts the part back at its own place.
    const QImage previewed = window_->canvas(3).copy();
    f->OKCmd->click();
    ASSERT_EQ(ScheduleForm::current(), nullptr);
    Vector3 at{}, rotation{}, size{};
    Qvi_GetPartsOffset(part, &at, &rotation, &size);
    EXPECT_FLOAT_EQ(at.z, 0); // the part keeps its own place
    // Closed, the views show the part at its own place again.
    Qvb_RedrawView(3);
    const QImage closed = window_->canvas(3).copy();

    // What the key means: the part's placement with the key on top of it.
    Qvi_StopAction(0);
    // This is what the other pictures are measured against: the part's x of 1000 with the key's z
    // of 1500 and quarter turn put straight into the placement.
    Vector3 keyed{1000, 0, 1500}, quarter{0, 0, 90};
    Qvi_SetPartsOffset(part, &keyed, &quarter, &one);
    Qvb_RedrawView(3);
    const QImage expected = window_->canvas(3).copy();
    Qvi_SetPartsOffset(part, &base, &none, &one);
    Qvb_RedrawView(3);
    const QImage atRest = window_->canvas(3).copy();
    // Guards the comparisons after it: if the two poses looked alike, matching pictures would
    // prove nothing.
    ASSERT_GT(differingPixels(expected, atRest), 100);
    EXPECT_LT(differingPixels(previewed, expected), 20);
    EXPECT_LT(differingPixels(closed, atRest), 20);

    // The saved scene holds the part at its place and the key as typed; its action, run to the
    // end, shows the same picture.
    QTemporaryDir dir;
    EngineString scene(dir.filePath(QStringLiteral("door.qzm"))), comment(QString{});
    ASSERT_EQ(Qvi_SaveFile(0, scene.ref(), comment.ref(), 0, 0), 0);
    // The part is deleted before loading, so the one child found afterwards can only come from the
    // file.
    Qvi_DeleteParts(part);
    int32_t flags = 0;
    ASSERT_EQ(Qvi_LoadFile(-1, scene.ref(), comment.ref(), 0, &flags), 0);
    ASSERT_EQ(Qvi_GetChildPartsNum(0), 1);
    // The loaded part may have another index than the one saved, so it is looked up.
    const int32_t loaded = Qvi_GetChildPartsIndex(0, 0);
    Qvi_GetPartsOffset(loaded, &at, &rotation, &size);
    EXPECT_FLOAT_EQ(at.x, 1000);
    EXPECT_FLOAT_EQ(at.z, 0);
    float t = 0;
    Vector3 l{}, r{}, z{};
    Qvi_GetActionOffset(Qvi_GetPartsModelIndex(loaded), 1, &t, &l, &r, &z);
    EXPECT_FLOAT_EQ(t, 3);
    // The key comes back as it was typed, without the part's own placement mixed in.
    EXPECT_FLOAT_EQ(l.z, 1500);
    EXPECT_FLOAT_EQ(r.z, 90);
    Qvi_CheckProfile(0, 1);
    // Grid and camera are set once more after loading, so that this picture is taken on the same
    // terms as the expected one.
    Qvi_SetGridMode(gridMode & ~GRID_SHOW);
    setCurrentCamera(camera);
    // The display clock is set by hand, so nothing waits: the action is queued at 1000 and shown
    // at 1004, one second past its last key at 3 s.
    double start = 1000, end = 1004;
    Qvi_SetDisplayTime(&start);
    Qvi_QueAction(loaded);
    Qvi_SetDisplayTime(&end);
    Qvb_RedrawView(3);
    Qvb_RedrawView(3);
    EXPECT_EQ(Qvi_GetActionStatus(loaded), 2);
    EXPECT_LT(differingPixels(window_->canvas(3), expected), 20);
    Qvi_StopAction(0);

    // The VRML world: the part's own placement outside, the key's values in the interpolators.
    const QString world = dir.filePath(QStringLiteral("door.wrl"));
    // The answer to the file dialog is arranged before the menu opens it.
    DialogAnswer answer([&](QWidget* dialog) {
        dialog->findChild<QLineEdit*>(QStringLiteral("Filename"))->setText(world);
        dialog->findChild<QPushButton*>(QStringLiteral("OKCmd"))->click();
    });
    window_->menuClick(QStringLiteral("WriteVRMLMenu"));
    EXPECT_EQ(qvtest::vrmlReaderComplaints(world.toStdString()), "");
    QFile file(world);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    const QString n = QString::number(loaded);
    const qsizetype animated = text.indexOf(QStringLiteral("DEF PARTS_") + n + u' ');
    ASSERT_GE(animated, 0);
    // Looks backwards from the animated node for the nearest Transform before it; the text between
    // the two must hold the part's own translation.
    const qsizetype outer = text.lastIndexOf(QStringLiteral("Transform {"), animated - 1);
    ASSERT_GE(outer, 0);
    EXPECT_TRUE(text.mid(outer, animated - outer).contains(QStringLiteral("translation 1000 0 0")))
        << text.mid(outer, animated - outer).toStdString();
    EXPECT_EQ(lastKeyValue(text, QStringLiteral("Anim0-0_P") + n), QStringLiteral("0 0 1500,"));
    // A rotation line has an axis and an angle, "x y z a,", hence four pieces.
    const QStringList turn = lastKeyValue(text, QStringLiteral("Anim0-1_P") + n).split(u' ');
    ASSERT_EQ(turn.size(), 4);
    // chopped(1) takes off the comma. The sign is ignored because a turn about an axis equals the
    // opposite turn about the reversed axis. A quarter turn is pi / 2.
    EXPECT_NEAR(std::fabs(turn[3].chopped(1).toDouble()), M_PI / 2, 1e-3);
    // The grid mode belongs to the engine and outlives this test, so the value saved at the start
    // goes back.
    Qvi_SetGridMode(gridMode);
}

// ---- Timeline pictures --------------------------------------------------------------------

TEST_F(ScheduleFormTest, MarksAreXorBoxesThatADoubleDrawingTakesAway) {
    // A picture of its own, without the editor, so that no other mark is on it.
    TimelinePicture picture(QStringLiteral("probe"), nullptr);
    picture.resize(80, 16);
    picture.clear();
    struct Case {
        QColor pen;
        QRgb seen;
    };
    const Case cases[] = {{kCursorPen, kYellow},
                          {kItemPen, kRed},
                          {kDragPen, kMagenta},
                          {kSpanPen, kGreen},
                          {kMarkerPen, kBlack}};
    for (const Case& c : cases) {
        picture.xorBox(8, 0, 8, 12, c.pen);
        EXPECT_EQ(picture.image().pixel(10, 5) & 0xFFFFFF, c.seen);
        // The box starts at x 8 and is 8 wide, but is drawn 2 pixels smaller: x 10 is covered and
        // x 15 is not.
        EXPECT_EQ(picture.image().pixel(15, 5) & 0xFFFFFF, kWhite); // 2 pixels smaller
        // The second drawing with the same pen cancels the first. Marks are taken away like this
        // without redrawing what lies under them, so each drawing needs exactly one counterpart.
        picture.xorBox(8, 0, 8, 12, c.pen);
        EXPECT_EQ(picture.image().pixel(10, 5) & 0xFFFFFF, kWhite);
    }
    picture.gridLines(8, 12);
    // The lines lie on the last pixel of each cell: x 7 for a width of 8 and y 11 for a height of
    // 12.
    EXPECT_EQ(picture.image().pixel(7, 3) & 0xFFFFFF, kBlack);
    EXPECT_EQ(picture.image().pixel(3, 11) & 0xFFFFFF, kBlack);
}

// ---- Sounds -------------------------------------------------------------------------------

TEST_F(ScheduleFormTest, TheSoundsDialogWithOneKeyWritesAllFourAndCancelPutsThemBack) {
    QTemporaryDir dir;
    const QString wav = dir.filePath(QStringLiteral("bell.wav"));
    {
        // The inner block ends the file object's life, which closes the file and writes it out
        // before its name is used.
        QFile file(wav);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("RIFF");
    }
    const int32_t part = partWithAction({0});
    const int32_t model = Qvi_GetPartsModelIndex(part);
    // Slot 0 will be editable and slot 2 will not, so both ways through the dialog have a sound to
    // lose.
    for (int slot : {0, 2}) {
        EngineString file(wav);
        Qvi_SetSound(model, slot, 1, file.ref());
    }
    auto sound = [model](int slot) {
        // Starts at -1, so a value the engine did not write differs from both off (0) and on (1).
        int32_t on = -1;
        EngineString file;
        Qvi_GetSound(model, slot, &on, file.ref());
        return std::make_pair(on, file.text());
    };
    ASSERT_EQ(sound(0), std::make_pair(1, wav));
    ActionSet(part);
    ScheduleForm* f = form();
    ASSERT_NE(f, nullptr);
    f->SoundMenu->trigger();
    EXPECT_TRUE(f->SoundMenu->isChecked());
    EXPECT_TRUE(f->SoundSetMenu->isEnabled());
    bool seen = false;
    // Arranged before the command, which does not return while the dialog is open.
    whenModal<SoundForm>([&](SoundForm* d) {
        seen = true;
        EXPECT_EQ(d->windowTitle(), QStringLiteral("効果音の設定"));
        EXPECT_TRUE(d->FileNameText[0]->isEnabled());
        for (int slot : {1, 2, 3}) {
            EXPECT_FALSE(d->FileNameText[slot]->isEnabled()) << slot;
            EXPECT_FALSE(d->RefButton[slot]->isEnabled()) << slot;
        }
        // A disabled box still shows its file, and OK writes that value back.
        EXPECT_EQ(d->FileNameText[2]->text(), wav);
        d->FileNameText[0]->clear();
        d->OKCmd_Click();
    });
    f->SoundSetMenu->trigger();
    EXPECT_TRUE(seen);
    EXPECT_EQ(sound(0).first, 0); // the emptied box is switched off
    // Slot 2 had no key to go with it and still keeps its sound after OK.
    EXPECT_EQ(sound(2), std::make_pair(1, wav));
    EXPECT_EQ(sound(1).first, 0);
    EXPECT_TRUE(f->isVisible());
    f->CancelCmd_Click();
    EXPECT_EQ(sound(0), std::make_pair(1, wav));
    EXPECT_EQ(sound(2), std::make_pair(1, wav));
}

// ---- Place --------------------------------------------------------------------------------

// Under a window manager the editor comes back where the user moved it after each dialog that
// asks in its place: the sounds dialog and the part list of 追加.
TEST_F(ScheduleFormTest, TheEditorComesBackWhereItStoodAfterEachChildDialog) {
    // Placing windows is the window manager's work, so without one there is nothing to test and
    // the test is skipped.
    WindowManagerOnDisplay manager(window_.get());
    if (!manager.running())
        GTEST_SKIP() << "no window manager on this machine";
    // Each case opens the editor in its own way and hands back the command whose dialog takes the
    // editor's place.
    struct Case {
        const char* what;
        std::function<QAction*()> open; // opens the editor; the command that asks
    };
    const Case cases[] = {
        {"the sounds dialog",
         [&] {
             ActionSet(partWithAction({0}));
             ScheduleForm* f = form();
             f->SoundMenu->trigger();
             return f->SoundSetMenu;
         }},
        {"the part list",
         [&] {
             window_->menuClick(QStringLiteral("CreateLead"));
             ScheduleForm* f = form();
             f->SyncMenu->setChecked(false);
             click(f->RoutePicture[1], cell(f, 4));
             return f->AddMenu;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QAction* command = c.open();
        ScheduleForm* f = form();
        ASSERT_NE(f, nullptr);
        ASSERT_TRUE(command->isEnabled());
        // Moved by the user, through the window manager, away from where it was put.
        framedGeometry(f);
        // geometry() leaves out the frame, so this is the corner of the window's contents. The
        // comparisons below use the same corner.
        const QPoint chosen = f->geometry().topLeft() + QPoint(37, 23);
        // Moved by an outside program, so the request reaches the window manager from elsewhere,
        // as a user's move does, and not from Qt.
        ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"),
                                    {QStringLiteral("windowmove"), QString::number(f->winId()),
                                     QString::number(chosen.x()), QString::number(chosen.y())}),
                  0);
        // The move takes effect later, after the window manager has dealt with it, so the new
        // place is waited for.
        ASSERT_TRUE(waitUntil([&] { return f->geometry().topLeft() == chosen; }, 10000));
        bool asked = false;
        whenModal<QDialog>([&](QDialog* dialog) {
            // Records both that the dialog came and that the editor was hidden at that moment.
            asked = !f->isVisible();
            dialog->reject();
        });
        command->trigger();
        EXPECT_TRUE(asked);
        ASSERT_TRUE(f->isVisible());
        // Being visible to Qt comes before being on the screen. The place is compared only after
        // the window is exposed, and then with a little time for the window manager to settle it.
        ASSERT_TRUE(waitUntil([&] { return f->windowHandle()->isExposed(); }, 10000));
        EXPECT_TRUE(waitUntil([&] { return f->geometry().topLeft() == chosen; }, 3000))
            << "at " << f->geometry().x() << "," << f->geometry().y() << ", not " << chosen.x()
            << "," << chosen.y();
        f->CancelCmd_Click();
        // The next case opens an editor of its own, so this one must be gone first.
        ASSERT_TRUE(waitUntil([] { return ScheduleForm::current() == nullptr; }, 10000));
    }
}

} // namespace
