// The drawing areas' mouse and keys and the edit commands, driven on the real main window with
// synthetic events at the pixels where the engine shows the objects, read back from the engine.
#include "modellertest.h"
#include "viewpixels.h"
#include "windowmanager.h"

#include "common/geometry.h"
#include "common/mainstate.h"
#include "common/menustate.h"
#include "common/numberformat.h"
#include "common/statuspanels.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/mouseinput.h"
#include "mainwindow/viewcommands.h"
#include "parts/layerlist.h"
#include "settings/enginetext.h"
#include "shapes/createsettings.h"
#include "shapes/selection.h"
#include "shapes/shapedialogframe.h"
#include "shapes/shapeforms.h"
#include "walk/viewdialogs.h"
#include "walk/viwnumericform.h"

#include "surfacewindow.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

using namespace modellertest;

namespace {

// The edge of the test boxes.
constexpr float kBox = 1000;

// Fixture that gives each test a new main window and drives its four drawing areas by view number:
// 0 front, 1 side, 2 top, 3 perspective. The helpers build boxes in the engine, find the pixel
// where a scene point is drawn, send input there, and read the result back from the engine or from
// the program's global state. The usual order is to make shapes, call showAll, then pixelOf, then
// the mouse or key helpers.
class DrawAreaTest : public ::testing::Test {
public:
    // Mode, selection, clipboard, undo and layer live in globals that outlast a window, so they
    // are set back before the new window is built. A failed ASSERT here makes the test framework
    // skip the test body, though TearDown still runs. The result of removing the user file is
    // ignored, so a missing file is no failure.
    void SetUp() override {
        app();
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        std::remove(userRootFile().c_str());
        StartSwitch.clear();
        StartFilePath.clear();
        InteractionMode = UiMode::Viewing;
        RunOption = 0;
        ClipboardKind = 0;
        UndoKind = LastUndoKind = 0;
        CurrentLayerPart = 0;
        PerspectiveAxis = 0;
        ViewDragMode = {};
        SelectionState = {};
        window_ = std::make_unique<MainWindow>();
        ASSERT_TRUE(viewpixels::shownAndActive(*window_));
        // The popup callback is replaced by one that just records the view number, so a right
        // release can be counted without a menu opening and taking the input.
        input().popup = [this](int view) { popups_.push_back(view); };
    }
    // The selection and the layer are cleared while the window still exists, so its destruction
    // does not run with a shape selected. After a failed SetUp the window pointer may be null, and
    // resetting it is then harmless.
    void TearDown() override {
        SelectionState = {};
        CurrentLayerPart = 0;
        window_.reset();
        InteractionMode = UiMode::Viewing;
    }

    DrawAreaInput& input() { return DrawAreaInput::of(window_.get()); }

    // A box in the root's model at a location, of a size; its shape number.
    int32_t box(const Vector3& at, float size) {
        // The model is looked up once and kept, so all boxes of a test share the model of part 0
        // and their shape numbers count up from the same list. A negative index means not looked
        // up yet. A test that initialises the engine again must set model_ back to -1, or the next
        // box would go to an index from before.
        if (model_ < 0) {
            model_ = Qvi_GetPartsModelIndex(0);
            if (model_ < 0) {
                model_ = Qvi_CreateModel();
                Qvi_AddModel(0, model_);
            }
        }
        const int32_t shape = Qvi_CreateShape(model_, 2);
        // This is an EXPECT because a fatal ASSERT returns without a value and so does not compile
        // in a function that returns one. After a failure the number still goes to the caller.
        EXPECT_GE(shape, 0);
        Vector3 location = at, rotation{}, sz{size, size, size};
        Qvi_SetShapeOffset(model_, shape, &location, &rotation, &sz);
        return shape;
    }
    // A box selected as a click selects it (mode 4).
    int32_t selectedBox(const Vector3& at) {
        const int32_t shape = box(at, kBox);
        // A shape number has meaning only together with its model, so both are written, and before
        // the mode is applied, because the mode change works on the current selection. No mouse
        // event is involved, so this also works without showAll.
        SelectionState.model = model_;
        SelectionState.shape = shape;
        Qvb_ApplyUiState(UiMode::ShapeSelected);
        return shape;
    }
    // Reads from model_, so it suits shapes made with box() or selectedBox(); a shape in another
    // part's model needs its own Qvi_GetShapeOffset call.
    Vector3 locationOf(int32_t shape) {
        Vector3 location{}, rotation{}, size{};
        Qvi_GetShapeOffset(model_, shape, &location, &rotation, &size);
        return location;
    }
    Vector3 sizeOf(int32_t shape) {
        Vector3 location{}, rotation{}, size{};
        Qvi_GetShapeOffset(model_, shape, &location, &rotation, &size);
        return size;
    }
    // The pixel of a scene point in a view, after the views have been drawn.
    QPoint pixelOf(int view, const Vector3& point) {
        // The returned pixel holds for the view as it is now. After a zoom, scroll, fit or move of
        // the object it has to be asked for again.
        Qvb_RedrawViews();
        int32_t x = 0, y = 0;
        EXPECT_EQ(Qvi_GetPosInWindow(view, &point, &x, &y), 0);
        return {x, y};
    }
    // Fits the plan views and the perspective view to the scene. Call it after the shapes exist
    // and before pixelOf, since fitting changes where a point lands.
    void showAll() {
        Qvi_ViewWholeOrthogonal(1);
        Qvi_ViewWholePerspective(1, 0.0f, 1.0f);
        Qvb_RedrawViews();
    }

    QWindow* area(int view) { return window_->surface(view); }
    // The event goes straight to the drawing area's own window and not through the X server, so it
    // arrives whichever window has the keyboard or lies on top.
    void press(int view, QPoint at, Qt::MouseButton b = Qt::LeftButton) {
        QTest::mousePress(area(view), b, Qt::NoModifier, at);
    }
    void move(int view, QPoint at) { QTest::mouseMove(area(view), at); }
    void release(int view, QPoint at, Qt::MouseButton b = Qt::LeftButton) {
        QTest::mouseRelease(area(view), b, Qt::NoModifier, at);
    }
    // Press and release fall on the same pixel with no move between them, so the drag threshold is
    // not reached.
    void click(int view, QPoint at) {
        press(view, at);
        release(view, at);
    }
    // Delivered to the named area even if another window has the keyboard. Tests about who gets a
    // key therefore use serverKey, which follows the real focus.
    void key(int view, Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QTest::keyClick(area(view), k, m);
    }
    // A key pressed on the X server's keyboard: it goes where the server's input focus is, as a
    // person's key does (a grab of an open menu, the active dialog, the focused drawing area).
    // The keyboard given to a drawing area as a click there gives it, once the window (and a
    // window manager) has settled.
    bool keyboardTo(int view) {
        window_->activateWindow();
        waitUntil([&] { return window_->isActiveWindow(); });
        // The focus is asked for up to ten times and has to be held: it is checked again after a
        // further wait, because a window manager may take it away shortly after granting it. The
        // result is false if no attempt holds, and callers assert on it.
        for (int attempt = 0; attempt < 10; ++attempt) {
            QTest::qWait(100);
            area(view)->requestActivate();
            if (waitUntil([&] { return QGuiApplication::focusWindow() == area(view); }, 1000)) {
                QTest::qWait(200);
                if (QGuiApplication::focusWindow() == area(view))
                    return true;
            }
        }
        return false;
    }
    // The key is held for a moment, as a finger holds it, so that what its press does (a menu
    // closing) happens before it is released.
    static void serverKey(const char* key) {
        // Press and release are two separate xdotool runs with a wait after each, and the wait
        // also runs the event loop so the window can react. A key therefore takes at least 300 ms.
        // If xdotool cannot be started, QProcess::execute gives -2, which fails the comparison
        // with 0.
        for (const char* stroke : {"keydown", "keyup"}) {
            EXPECT_EQ(QProcess::execute(QStringLiteral("xdotool"),
                                        {QString::fromLatin1(stroke), QString::fromLatin1(key)}),
                      0);
            QTest::qWait(150);
        }
    }

    std::unique_ptr<MainWindow> window_;
    // Index of the model that box() fills, -1 until the first box.
    int32_t model_ = -1;
    // View numbers the popup callback was called with, in order.
    std::vector<int> popups_;
};

} // namespace

// The same box is pressed and dragged sideways in the top view under three conditions. The cases
// run in order on one box, so the second leaves it displaced, which is why its position is read
// afresh in each pass.
TEST_F(DrawAreaTest, AClickSelectsAndOnlyAMoveOfTwoPixelsDrags) {
    struct Case {
        const char* what;
        int step; // pixels the pointer moves between press and release
        bool locked;
        bool moves;
    };
    const Case cases[] = {
        {"one pixel is a click", 1, false, false},
        {"two pixels drag", 2, false, true},
        {"a locked box selects but stays", 8, true, false},
    };
    const int32_t shape = box({0, 0, 0}, kBox);
    showAll();
    // Snapping would hold a move of a few pixels on its grid point.
    Qvi_SetGridMode(Qvi_GetGridMode() & ~GRID_SNAP);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The three values are per axis: 7 lets the box be dragged, 0 on all three locks it. They
        // are set in each pass so that a case does not depend on the one before.
        Qvi_SetShapeHandleControlSW(model_, shape, c.locked ? 0 : 7, c.locked ? 0 : 7,
                                    c.locked ? 0 : 7);
        // Starts from an empty selection, so the shape number found after the press can only have
        // come from the press.
        SelectionState = {};
        Qvb_ApplyUiState(UiMode::Selecting);
        const Vector3 before = locationOf(shape);
        const QPoint at = pixelOf(2, before);
        press(2, at);
        // Checked before the pointer moves: the selection is made at the press and does not wait
        // for the release. The locked box must pass this too.
        EXPECT_EQ(SelectionState.shape, shape);
        EXPECT_EQ(InteractionMode, UiMode::ShapeSelected);
        move(2, at + QPoint(c.step, 0));
        release(2, at + QPoint(c.step, 0));
        const Vector3 after = locationOf(shape);
        // The comparison is exact, so a one pixel move must leave x entirely untouched. The
        // pointer's direction is horizontal and the top view does not show height, so z must stay
        // in all cases.
        EXPECT_EQ(after.x != before.x, c.moves) << before.x << " " << after.x;
        EXPECT_FLOAT_EQ(after.z, before.z);
        if (c.moves) {
            // Kind 3 is what a changed shape placement records; nudges and alignment are checked
            // for the same number further down.
            EXPECT_EQ(LastUndoKind, 3);
        }
    }
}

TEST_F(DrawAreaTest, ARightReleaseOpensThePopupExceptWhileADialogIsOpen) {
    const struct {
        int16_t mode;
        bool popup;
    } cases[] = {{UiMode::Selecting, true},
                 {UiMode::PartDialog, false},
                 {UiMode::ShapeDialog, false},
                 {UiMode::Viewing, true}};
    for (const auto& c : cases) {
        popups_.clear();
        // The mode is written directly and not applied through Qvb_ApplyUiState, so the rest of
        // the interface stays as it was and the result depends on the mode value alone.
        InteractionMode = c.mode;
        const QPoint at(30, 30);
        press(1, at, Qt::RightButton);
        release(1, at, Qt::RightButton);
        EXPECT_EQ(popups_.size(), c.popup ? 1u : 0u) << c.mode;
    }
}

TEST_F(DrawAreaTest, SpaceStepsThroughOverlappingBoxes) {
    // Both boxes have the same x and y and differ by 2000 in height, so in the top view they cover
    // the same pixels and a click there hits both.
    const int32_t low = box({0, 0, 0}, kBox);
    const int32_t high = box({0, 0, 2000}, kBox);
    showAll();
    Qvb_ApplyUiState(UiMode::Selecting);
    const QPoint at = pixelOf(2, {0, 0, 2000});
    click(2, at);
    const int32_t first = SelectionState.shape;
    // Which of the two a click takes first is left open; the later checks are phrased relative to
    // it. The armed flag is what lets Space step on from this click.
    ASSERT_TRUE(first == low || first == high);
    ASSERT_TRUE(SelectionState.pickCycleArmed);
    key(2, Qt::Key_Space);
    EXPECT_EQ(SelectionState.shape, first == low ? high : low);
    // With two candidates the second step wraps round, so it must bring back the shape that the
    // click chose.
    key(2, Qt::Key_Space);
    EXPECT_EQ(SelectionState.shape, first);
}

TEST_F(DrawAreaTest, AHandleDragAfterASpaceStepSizesTheShapeTheStepSelected) {
    const int32_t low = box({0, 0, 0}, kBox);
    const int32_t high = box({0, 0, 2000}, kBox);
    // Both boxes get their size handles, so a drag that wrongly worked on the first one would show
    // as a change in its size.
    for (const int32_t shape : {low, high})
        Qvi_SetShapeHandleControlSW(model_, shape, 7, 7, 7);
    showAll();
    Qvi_SetGridMode(Qvi_GetGridMode() & ~GRID_SNAP);
    Qvb_ApplyUiState(UiMode::Selecting);
    const QPoint centre = pixelOf(2, {0, 0, 2000});
    click(2, centre);
    const int32_t first = SelectionState.shape;
    ASSERT_TRUE(first == low || first == high);
    key(2, Qt::Key_Space);
    const int32_t stepped = SelectionState.shape;
    ASSERT_EQ(stepped, first == low ? high : low);
    // The +X size handle of the stepped shape, on the line from its centre to the right.
    Qvb_RedrawViews();
    QPoint handle(-1, -1);
    // Walks right from the centre one pixel at a time, turns each pixel into a pick line and asks
    // the engine which handle it meets; a result of 0 is a hit, and handle 1 is the one wanted.
    // The first hit ends the loop because handle.x() is no longer negative. With no hit within 400
    // pixels it stays -1 and the ASSERT below stops the test.
    for (int dx = 0; dx < 400 && handle.x() < 0; ++dx) {
        Vector3 point{}, direction{}, origin{};
        Qvb_GetPickLine(2, float(centre.x() + dx), float(centre.y()), point, direction, origin);
        int32_t kind = -1, number = 0;
        if (Qvi_SelectHandle(&origin, &direction, 4, &kind, &number) == 0 && number == 1)
            handle = QPoint(centre.x() + dx, centre.y());
    }
    ASSERT_GE(handle.x(), 0);
    const Vector3 before = locationOf(stepped);
    // The drag covers 60 pixels in six steps, well past the two pixel threshold, so the sizing
    // goes through several updates as a hand drag does.
    press(2, handle);
    for (int step = 1; step <= 6; ++step)
        move(2, handle + QPoint(10 * step, 0));
    release(2, handle + QPoint(60, 0));
    EXPECT_EQ(SelectionState.shape, stepped);
    // A drag that moved the box instead would leave the size at 1000; the size has to pass 1010 to
    // count as growth. The message then gives both positions to tell the two outcomes apart.
    EXPECT_GT(sizeOf(stepped).x, kBox * 1.01f)
        << "the drag moved it from " << before.x << " to " << locationOf(stepped).x;
    // The shape the click chose first must be unchanged, since the Space step took the selection
    // away from it.
    EXPECT_FLOAT_EQ(sizeOf(first).x, kBox);
}

TEST_F(DrawAreaTest, AnEscapeThatAMenuOrADialogTakesGoesNoFurther) {
    // Each case opens something that takes the Escape and sends the key through the X server. An
    // ASSERT inside one of these functions leaves that function only, so the checks in the loop
    // below still run after it.
    const struct {
        const char* what;
        std::function<void(DrawAreaTest&)> escape;
    } cases[] = {
        {"an open menu",
         [](DrawAreaTest& t) {
             QMenu* edit = t.window_->menu(QStringLiteral("EditMenu"));
             ASSERT_NE(edit, nullptr);
             edit->popup(t.window_->mapToGlobal(QPoint(40, 40)));
             ASSERT_TRUE(waitUntil([&] { return edit->isVisible(); }));
             QTest::qWait(100);
             serverKey("Escape");
             EXPECT_TRUE(waitUntil([&] { return !edit->isVisible(); }));
         }},
        {"a modal dialog",
         [](DrawAreaTest& t) {
             bool seen = false;
             // Set up before the menu click, because the click does not return until the modal
             // dialog has closed. That also keeps the captured local alive for as long as the
             // handler can use it. The flag shows that a dialog really appeared; without it a menu
             // item that did nothing would pass.
             whenModal<QDialog>([&](QDialog* dialog) {
                 seen = true;
                 waitUntil([&] { return dialog->isActiveWindow(); });
                 serverKey("Escape");
             });
             t.window_->menuClick(QStringLiteral("ModelCreateDefaultMenu"));
             EXPECT_TRUE(seen);
             EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
             QTest::qWait(200);
         }},
    };
    const int32_t shape = box({0, 0, 0}, kBox);
    showAll();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Qvb_ApplyUiState(UiMode::Selecting);
        // Selects the box anew in each pass, because the last step of the pass before ended the
        // selection. The nudge that follows moves the box by less than its half edge at the usual
        // grid, so the origin still lies on it.
        click(2, pixelOf(2, {0, 0, 0}));
        ASSERT_EQ(SelectionState.shape, shape);
        // A nudge leaves its undo pending.
        key(2, Qt::Key_Right);
        ASSERT_EQ(window_->item(QStringLiteral("UndoMenu"))->text(),
                  QStringLiteral("元に戻す(&U)配置"));
        // The keyboard is the drawing area's, as after a click there.
        ASSERT_TRUE(keyboardTo(2));
        c.escape(*this);
        // Selection, mode and pending undo must all be as before the Escape. The undo text is
        // compared as well, since an enabled item could belong to a different operation.
        EXPECT_EQ(SelectionState.shape, shape);
        EXPECT_EQ(InteractionMode, UiMode::ShapeSelected);
        EXPECT_TRUE(window_->itemEnabled("UndoMenu"));
        EXPECT_EQ(window_->item(QStringLiteral("UndoMenu"))->text(),
                  QStringLiteral("元に戻す(&U)配置"));
        // An Escape in the drawing area itself still ends the selection.
        ASSERT_TRUE(keyboardTo(2));
        // The counterpart that keeps the test honest: the same key by the same route, now with the
        // area focused, must clear the selection. Otherwise the checks above could pass because
        // Escape did nothing at all.
        serverKey("Escape");
        EXPECT_EQ(SelectionState.shape, -1);
        EXPECT_EQ(InteractionMode, UiMode::Selecting);
    }
}

TEST_F(DrawAreaTest, AfterAShapeDialogClosesTheArrowKeysNudgeInTheAreaThatHadTheKeyboard) {
    // The window manager gives the opened dialog the keyboard and the main window it back.
    WindowManagerOnDisplay manager(window_.get());
    // The exchange of focus between dialog and main window is the window manager's doing, so
    // without one the test is skipped and not failed.
    if (!manager.running())
        GTEST_SKIP() << "no window manager (openbox) on this machine";
    const int32_t shape = box({0, 0, 0}, kBox);
    showAll();
    // With snapping on, a nudge could be held on a grid point and the position would not show that
    // the key arrived.
    Qvi_SetGridMode(Qvi_GetGridMode() & ~GRID_SNAP);
    for (const char* button : {"CancelCmd", "OKCmd"}) {
        SCOPED_TRACE(button);
        Mdl_DeselectAll();
        Qvb_ApplyUiState(UiMode::Selecting);
        // The position is read again because the first pass ends with a nudge that moves the box.
        click(2, pixelOf(2, locationOf(shape)));
        ASSERT_EQ(SelectionState.shape, shape);
        ASSERT_TRUE(keyboardTo(2));
        ASSERT_TRUE(serverKeyDoes(
            "ctrl+e", [] { return Mdl_OpenShapeForm() && Mdl_OpenShapeForm()->isVisible(); }));
        ShapeDialogFrame* form = Mdl_OpenShapeForm();
        ASSERT_NE(form, nullptr);
        // The user works in the dialog, which has the keyboard then.
        ASSERT_TRUE(waitUntil([&] { return form->isVisible(); }));
        form->activateWindow();
        ASSERT_TRUE(waitUntil([&] { return form->isActiveWindow(); }));
        form->findChild<QPushButton*>(QString::fromLatin1(button))->click();
        // The button must have closed the form by the time click() returns. From here the pointer
        // in form is no longer to be used.
        ASSERT_EQ(Mdl_OpenShapeForm(), nullptr);
        // Gives the window manager time to hand the keyboard back. The next key goes wherever the
        // server's focus is, so sent too early it would miss the drawing area.
        QTest::qWait(400);
        const Vector3 before = locationOf(shape);
        // The key is not addressed to any window, so a growing x proves that the focus came back
        // to the top view by itself; no click or activation is made in between.
        serverKey("Right");
        EXPECT_GT(locationOf(shape).x, before.x);
        EXPECT_EQ(QGuiApplication::focusWindow(), area(2));
    }
}

TEST_F(DrawAreaTest, ArrowKeysNudgeTurnAndScaleInThePlaneOfThePressedView) {
    float interval = 0;
    Qvi_GetGridInterval(&interval);
    // A plain arrow moves by half a grid interval and a Shift arrow by a tenth. With an interval
    // of 1000 that is 500 and 100.
    const float step = interval * 0.5f;
    struct Case {
        const char* what;
        int view;
        int axes;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        // Expected change of position, not the position itself, because one box goes through all
        // cases and keeps its earlier moves.
        Vector3 moved;
        // Expected ratio of the new size to the old one, 1 for no change.
        float scale;
    };
    // The order matters for the size only: Alt+Up takes the edge from 1000 to 2000 and Alt+Left
    // takes it back to 1000. The first two rows press in the perspective view with the axes
    // setting 1, where Up means +Z, while in the top view Up means +Y.
    const Case cases[] = {
        {"perspective with X-Z axes, Right", 3, 1, Qt::Key_Right, Qt::NoModifier, {step, 0, 0}, 1},
        {"perspective with X-Z axes, Up", 3, 1, Qt::Key_Up, Qt::NoModifier, {0, 0, step}, 1},
        {"top view, Up", 2, 0, Qt::Key_Up, Qt::NoModifier, {0, step, 0}, 1},
        {"side view, Shift+Right",
         1,
         0,
         Qt::Key_Right,
         Qt::ShiftModifier,
         {0, interval * 0.1f, 0},
         1},
        {"Alt+Up doubles", 2, 0, Qt::Key_Up, Qt::AltModifier, {0, 0, 0}, 2},
        {"Alt+Left halves", 2, 0, Qt::Key_Left, Qt::AltModifier, {0, 0, 0}, 0.5f},
        {"Ctrl+Up neither moves nor turns", 2, 0, Qt::Key_Up, Qt::ControlModifier, {0, 0, 0}, 1},
    };
    const int32_t shape = box({0, 0, 0}, kBox);
    showAll();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PerspectiveAxis = c.axes;
        Qvb_ApplyUiState(UiMode::Selecting);
        SelectionState = {};
        // The click both selects the box and makes this view the pressed one, whose plane decides
        // what the arrow keys mean. The pixel is taken from the current position since earlier
        // cases moved the box.
        click(c.view, pixelOf(c.view, locationOf(shape)));
        ASSERT_EQ(SelectionState.shape, shape);
        const Vector3 before = locationOf(shape), sizeBefore = sizeOf(shape);
        // Cleared after the click, so the 3 checked below must come from the key. Ctrl+Up records
        // it as well, although position and size stay the same.
        LastUndoKind = 0;
        key(c.view, c.key, c.modifiers);
        const Vector3 after = locationOf(shape), sizeAfter = sizeOf(shape);
        EXPECT_NEAR(after.x - before.x, c.moved.x, 1e-3);
        EXPECT_NEAR(after.y - before.y, c.moved.y, 1e-3);
        EXPECT_NEAR(after.z - before.z, c.moved.z, 1e-3);
        EXPECT_NEAR(sizeAfter.x / sizeBefore.x, c.scale, 1e-4);
        EXPECT_EQ(LastUndoKind, 3);
    }
}

TEST_F(DrawAreaTest, EachPerspectiveDragAndThePlanScrollMoveTheirView) {
    box({0, 0, 0}, kBox);
    showAll();
    auto camera = [] { return Mai_ReadView(0, 0); };
    // The part of the camera that a drag mode is expected to change.
    enum What { Eye, Direction, FieldOfView, Bank };
    const struct {
        int mode;
        What changes;
    } cases[] = {{1, Eye},       {2, Eye},         {3, Eye},  {4, Eye},
                 {5, Direction}, {6, FieldOfView}, {7, Bank}, {8, Eye}};
    for (const auto& c : cases) {
        window_->menuClick(QStringLiteral("PerspectiveViewChange"), c.mode);
        ASSERT_EQ(ViewDragMode.perspective, c.mode);
        const SavedView before = camera();
        const QPoint at(100, 100);
        press(3, at);
        move(3, at + QPoint(10, 6));
        move(3, at + QPoint(20, 12));
        release(3, at + QPoint(20, 12));
        const SavedView after = camera();
        // The eye is compared exactly, but the sight gets a small tolerance, because recomputing
        // and normalising it may alter the last digits without a real turn.
        const bool eye = after.eye.x != before.eye.x || after.eye.y != before.eye.y ||
                         after.eye.z != before.eye.z;
        const bool direction = std::fabs(after.direction.x - before.direction.x) > 1e-5f ||
                               std::fabs(after.direction.y - before.direction.y) > 1e-5f ||
                               std::fabs(after.direction.z - before.direction.z) > 1e-5f;
        EXPECT_EQ(eye, c.changes == Eye) << c.mode;
        // A turned sight counts only when the eye stayed put: modes that move the eye may turn the
        // sight too, as the orbit in mode 3 does. For the field of view and bank modes this line
        // also proves that the sight was left alone.
        EXPECT_EQ(c.changes == Direction, direction && !eye) << c.mode;
        EXPECT_EQ(after.fieldOfView != before.fieldOfView, c.changes == FieldOfView) << c.mode;
        EXPECT_EQ(after.bank != before.bank, c.changes == Bank) << c.mode;
        EXPECT_EQ(LastUndoKind, 6) << c.mode;
        // Undo brings the camera back.
        window_->menuClick(QStringLiteral("UndoMenu"));
        EXPECT_NEAR(camera().eye.x, before.eye.x, 1e-3) << c.mode;
        EXPECT_NEAR(camera().fieldOfView, before.fieldOfView, 1e-4) << c.mode;
    }

    // The plan scroll: the centre follows the pointer, and Undo puts it back.
    window_->menuClick(QStringLiteral("OrthogonalViewChange"), 1);
    Vector3 before{}, after{};
    Qvi_GetTheCenter(&before);
    press(2, {80, 80});
    move(2, {90, 80});
    move(2, {100, 80});
    release(2, {100, 80});
    Qvi_GetTheCenter(&after);
    // Dragging the plan 20 pixels to the right lowers the centre's x, so the drawing moves along
    // with the pointer. The drag is level, hence y must not change.
    EXPECT_LT(after.x, before.x);
    EXPECT_FLOAT_EQ(after.y, before.y);
    EXPECT_EQ(LastUndoKind, 7);
    window_->menuClick(QStringLiteral("UndoMenu"));
    Qvi_GetTheCenter(&after);
    EXPECT_FLOAT_EQ(after.x, before.x);
}

TEST_F(DrawAreaTest, ArrowKeysSteerTheWalk) {
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int16_t code;
    } cases[] = {{Qt::Key_Up, Qt::NoModifier, 2},    {Qt::Key_Down, Qt::NoModifier, 3},
                 {Qt::Key_Left, Qt::NoModifier, 5},  {Qt::Key_Right, Qt::NoModifier, 4},
                 {Qt::Key_Up, Qt::ShiftModifier, 6}, {Qt::Key_Left, Qt::ShiftModifier, 8}};
    InteractionMode = UiMode::Walking;
    for (const auto& c : cases) {
        // Press and release are sent apart so the code can be read while the key is down. It must
        // be -1 again after the release, or the walk would go on with no key held.
        QTest::keyPress(area(3), c.key, c.modifiers);
        EXPECT_EQ(window_->keyWalkCode, c.code);
        QTest::keyRelease(area(3), c.key, c.modifiers);
        EXPECT_EQ(window_->keyWalkCode, -1);
    }
    InteractionMode = UiMode::Viewing;
}

TEST_F(DrawAreaTest, MeasuringInTheFrontViewGivesTheDistanceInMillimetres) {
    showAll();
    InteractionMode = UiMode::Measuring;
    measureClickCount = 0;
    // The points span a 3-4-5 triangle in the X-Z plane, so the diagonal is the root of 3000² +
    // 4000², which is 5000.
    const Vector3 a{0, 0, 0}, b{3000, 0, 4000};
    // Both pixels are shifted by the same amount, so the distance between them stays the same.
    const QPoint pa = pixelOf(0, a) + QPoint(10, 10), pb = pixelOf(0, b) + QPoint(10, 10);
    click(0, pa);
    // The count goes to 1 at the first point and back to 0 at the second, which completes the
    // measurement and leaves the next click to start a new one.
    EXPECT_EQ(measureClickCount, 1);
    click(0, pb);
    EXPECT_EQ(measureClickCount, 0);
    // The text reads the points back from their pixels, within a pixel's length.
    const QString text = window_->statusPanels()->panel(QStringLiteral("Message"))->text();
    ASSERT_TRUE(text.startsWith(QStringLiteral("対角(XZ)="))) << text.toStdString();
    // Takes what stands between the first equals sign and the full-width colon, so a text that
    // starts 対角(XZ)=5000.0：Ｘ軸方向= gives 5000.0. Text that is no number converts to 0 and fails the
    // next check.
    const double diagonal = text.section(u'=', 1, 1).section(u'：', 0, 0).toDouble();
    EXPECT_NEAR(diagonal, 5000, 100) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("：Ｘ軸方向=")));
    EXPECT_TRUE(text.contains(QStringLiteral(".")));
    InteractionMode = UiMode::Viewing;
}

TEST_F(DrawAreaTest, ZoomRectanglesAndAClickZoomInThePlanViews) {
    struct Case {
        const char* what;
        int dx;
        bool zooms;
    };
    // The rectangle is half as high as wide, with integer division: 5 by 2 pixels does nothing, 6
    // by 3 zooms. A width of 0 stands for a click with no move sent at all.
    const Case cases[] = {{"5 pixels zoom nothing", 5, false},
                          {"6 pixels zoom to the rectangle", 6, true},
                          {"a click zooms in at the point", 0, true}};
    showAll();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The zoom mode is chosen again in each pass and asserted, so a case does not rely on the
        // mode surviving the zoom before it.
        window_->menuClick(QStringLiteral("BothViewChange"), 1);
        ASSERT_EQ(ViewDragMode.zoom, 1);
        float before = 0, after = 0;
        Qvi_GetUnitFactor(&before);
        const QPoint at(60, 60);
        press(2, at);
        if (c.dx > 0)
            move(2, at + QPoint(c.dx, c.dx / 2));
        release(2, at + QPoint(c.dx, c.dx / 2));
        Qvi_GetUnitFactor(&after);
        // The unit factor gets smaller as the view zooms in. A case that must not zoom needs it
        // unchanged or larger.
        EXPECT_EQ(after < before, c.zooms) << before << " " << after;
    }
}

TEST_F(DrawAreaTest, EditSequencesOnTheEngineClipboard) {
    struct Case {
        const char* what;
        std::function<void(DrawAreaTest&)> run;
    };
    // Each sequence starts on an emptied engine with no selection, clipboard or undo; the loop at
    // the end sees to that. ClipboardKind is 0 when empty, 1 for a shape and 2 for a part.
    const Case cases[] = {
        {"copy leaves nothing to undo",
         [](DrawAreaTest& t) {
             const int32_t s = t.box({0, 0, 0}, kBox);
             t.showAll();
             Qvb_ApplyUiState(UiMode::Selecting);
             t.click(2, t.pixelOf(2, t.locationOf(s)));
             t.window_->menuClick(QStringLiteral("CopyMenu"), 0);
             EXPECT_EQ(ClipboardKind, 1);
             EXPECT_FALSE(t.window_->itemEnabled("UndoMenu"));
         }},
        {"paste and its undo",
         [](DrawAreaTest& t) {
             t.selectedBox({0, 0, 0});
             t.window_->menuClick(QStringLiteral("CopyMenu"), 0);
             t.window_->menuClick(QStringLiteral("PasteMenu"));
             EXPECT_EQ(Qvi_GetShapeNum(t.model_), 2);
             EXPECT_EQ(InteractionMode, UiMode::ShapeSelected);
             // In the emptied model the source is shape 0 and the paste becomes shape 1, so the
             // two positions can be compared by number.
             const Vector3 pasted = t.locationOf(1);
             EXPECT_NE(pasted.x, t.locationOf(0).x); // displaced
             t.window_->menuClick(QStringLiteral("UndoMenu"));
             EXPECT_EQ(Qvi_GetShapeNum(t.model_), 1);
             // Undo goes back a single step here: once the paste is taken back, nothing is left to
             // undo.
             EXPECT_FALSE(t.window_->itemEnabled("UndoMenu"));
         }},
        {"cut, then paste back in place",
         [](DrawAreaTest& t) {
             t.box({0, 0, 0}, kBox);
             t.selectedBox({3000, 0, 0});
             t.window_->menuClick(QStringLiteral("CutMenu"));
             EXPECT_EQ(Qvi_GetShapeNum(t.model_), 1);
             EXPECT_EQ(LastUndoKind, 2);
             t.window_->menuClick(QStringLiteral("PasteMenu"));
             EXPECT_EQ(Qvi_GetShapeNum(t.model_), 2);
             // After a cut the paste lands exactly where the box was, unlike the paste after a
             // copy above, which is displaced. The box is found through the selection because the
             // paste selects it.
             EXPECT_FLOAT_EQ(t.locationOf(SelectionState.shape).x, 3000);
         }},
        {"delete and its undo show the box again",
         [](DrawAreaTest& t) {
             t.selectedBox({0, 0, 0});
             t.window_->menuClick(QStringLiteral("DeleteMenu"));
             EXPECT_EQ(Qvi_GetShapeNum(t.model_), 0);
             EXPECT_EQ(LastUndoKind, 11);
             t.window_->menuClick(QStringLiteral("UndoMenu"));
             // The undo must restore the selection as well as the shape, which the mode on the
             // next line shows.
             EXPECT_EQ(Qvi_GetShapeNum(t.model_), 1);
             EXPECT_EQ(InteractionMode, UiMode::ShapeSelected);
         }},
        {"a part paste is always displaced",
         [](DrawAreaTest& t) {
             const int32_t part = Qvi_CreateChildParts(0);
             // A part with content: the displacement is its own extent.
             const int32_t model = Qvi_CreateModel();
             Qvi_AddModel(part, model);
             Qvi_CreateShape(model, 2);
             Vector3 at{500, 0, 0}, rotation{}, size{1, 1, 1};
             Qvi_SetPartsOffset(part, &at, &rotation, &size);
             SelectionState.parts = part;
             Qvb_ApplyUiState(UiMode::PartSelected);
             t.window_->menuClick(QStringLiteral("CutMenu"));
             EXPECT_EQ(ClipboardKind, 2);
             t.window_->menuClick(QStringLiteral("PasteMenu"));
             ASSERT_GT(SelectionState.parts, 0);
             Vector3 now{};
             // The rotation and size variables serve as outputs here and are overwritten; only the
             // position matters for the check.
             Qvi_GetPartsOffset(SelectionState.parts, &now, &rotation, &size);
             EXPECT_NE(now.x, 500);
         }},
        {"lock and unlock the selected box",
         [](DrawAreaTest& t) {
             t.selectedBox({0, 0, 0});
             t.window_->menuClick(QStringLiteral("LockMenu"));
             EXPECT_EQ(Mdl_GetShapeLock(), 1);
             EXPECT_TRUE(t.window_->itemChecked("LockMenu"));
             t.window_->menuClick(QStringLiteral("LockMenu"));
             EXPECT_EQ(Mdl_GetShapeLock(), 0);
         }},
        {"child part and its undo",
         [](DrawAreaTest& t) {
             // Queued before the menu click, because that call does not return while the dialog is
             // open. The timer then fires inside the dialog's own event loop, fills in the name
             // and accepts, which lets the menu click finish.
             QTimer::singleShot(0, [] {
                 QWidget* dialog = QApplication::activeModalWidget();
                 ASSERT_NE(dialog, nullptr);
                 dialog->findChild<QLineEdit*>(QStringLiteral("NewNameText"))
                     ->setText(QStringLiteral("子"));
                 static_cast<QDialog*>(dialog)->accept();
             });
             t.window_->menuClick(QStringLiteral("CreateChildPartsMenu"));
             // Creating a child also makes it the current layer, which is how its index is
             // learned. The undo must leave that layer for the root as well as remove the part.
             const int32_t child = CurrentLayerPart;
             ASSERT_GT(child, 0);
             EXPECT_EQ(Qvi_GetParentPartsIndex(child), 0);
             EXPECT_EQ(LastUndoKind, 18);
             EXPECT_EQ(Qvi_GetChildPartsNum(0), 1);
             t.window_->menuClick(QStringLiteral("UndoMenu"));
             EXPECT_EQ(CurrentLayerPart, 0);
             EXPECT_EQ(Qvi_GetChildPartsNum(0), 0);
             EXPECT_FALSE(t.window_->itemEnabled("UndoMenu"));
         }},
        {"a cut of a part the engine no longer has leaves nothing to undo",
         [](DrawAreaTest& t) {
             // The part is deleted straight after its creation, so the selection holds an index
             // the engine no longer knows. The cut must then leave clipboard and undo as they
             // were.
             const int32_t part = Qvi_CreateChildParts(0);
             Qvi_DeleteParts(part);
             SelectionState.parts = part;
             Qvb_ApplyUiState(UiMode::PartSelected);
             t.window_->menuClick(QStringLiteral("CutMenu"));
             EXPECT_EQ(ClipboardKind, 0);
             EXPECT_EQ(LastUndoKind, 0);
             EXPECT_FALSE(t.window_->itemEnabled("UndoMenu"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Initialising drops the models of the case before, so the cached index has to go with
        // them. The globals are cleared before the mode is applied, so that the menus are set from
        // the empty state.
        Qvi_Initialize();
        model_ = -1;
        SelectionState = {};
        ClipboardKind = 0;
        UndoKind = LastUndoKind = 0;
        Qvb_ApplyUiState(UiMode::Selecting);
        c.run(*this);
    }
}

TEST_F(DrawAreaTest, FixedViewpointsAndTheRegisteredViewsMenu) {
    box({0, 0, 0}, kBox);
    window_->menuClick(QStringLiteral("FixedViewMenu"), 2);
    SavedView v;
    EngineString name;
    Qvi_GetView(0, 0, &v.eye, &v.direction, &v.fieldOfView, &v.bank, &v.distance, name.ref());
    // The sight is (0, 0.01, -0.9) brought to length 1. The length is about 0.90006, which gives y
    // about 0.0111 and z about -0.9999, almost straight down.
    const float length = std::hypot(0.01f, 0.9f);
    EXPECT_NEAR(v.direction.x, 0, 1e-4);
    EXPECT_NEAR(v.direction.y, 0.01f / length, 1e-4);
    EXPECT_NEAR(v.direction.z, -0.9f / length, 1e-4);

    Mai_ViewPointToMenu();
    // With no registered view there is nothing to delete and nothing beyond the direct entries, so
    // both items must be off before the views are added.
    EXPECT_FALSE(window_->item(QStringLiteral("OtherViewData"))->isVisible());
    EXPECT_FALSE(window_->itemEnabled("DeleteViewMenu"));
    // Eleven views are registered for a menu with ten direct entries, so the last one fits only
    // behind the item for the others.
    for (int i = 1; i <= 11; ++i) {
        const int32_t index = Qvi_CreateView(1);
        ASSERT_GE(index, 0);
        EngineString viewName(QStringLiteral("視点%1").arg(i));
        Qvi_SetView(1, index, &v.eye, &v.direction, &v.fieldOfView, &v.bank, &v.distance,
                    viewName.ref());
    }
    // The menu does not follow the engine by itself in this test, since the views were created by
    // direct engine calls; it has to be filled again.
    Mai_ViewPointToMenu();
    for (int i = 1; i <= 10; ++i) {
        QAction* item = window_->item(QStringLiteral("ViewData"), i);
        EXPECT_TRUE(item->isVisible()) << i;
        EXPECT_EQ(item->text(), QStringLiteral("視点%1").arg(i));
    }
    EXPECT_TRUE(window_->item(QStringLiteral("OtherViewData"))->isVisible());
    EXPECT_TRUE(window_->itemEnabled("DeleteViewMenu"));
}

TEST_F(DrawAreaTest, TheViewNameListChoosesViewpointsAndItsSpinImagesFollow) {
    box({0, 0, 0}, kBox);
    SavedView v;
    EngineString name;
    Qvi_GetView(0, 0, &v.eye, &v.direction, &v.fieldOfView, &v.bank, &v.distance, name.ref());
    const int32_t registered = Qvi_CreateView(1);
    const Vector3 sideways{1, 0, 0};
    EngineString viewName(QStringLiteral("横"));
    Qvi_SetView(1, registered, &v.eye, &sideways, &v.fieldOfView, &v.bank, &v.distance,
                viewName.ref());
    Mai_RefreshSceneLists();
    QComboBox* combo = window_->viewNameCombo();
    // Eight fixed entries at 0 to 7 and then the one registered view at 8.
    ASSERT_EQ(combo->count(), 9);
    EXPECT_EQ(combo->itemText(2), QStringLiteral("真上から"));
    EXPECT_EQ(combo->itemText(8), QStringLiteral("横"));
    auto direction = [] {
        SavedView now;
        EngineString text;
        Qvi_GetView(0, 0, &now.eye, &now.direction, &now.fieldOfView, &now.bank, &now.distance,
                    text.ref());
        return now.direction;
    };
    // Choosing an entry moves the camera at once. Entry 2 gives the same near-vertical sight as
    // entry 2 of the fixed view menu, hence the same expected z.
    combo->setCurrentIndex(2);
    EXPECT_NEAR(direction().z, -0.9f / std::hypot(0.01f, 0.9f), 1e-4);
    EXPECT_EQ(window_->viewSpinButton(0)->property("PictureKey").toString(), u"spnupdf");
    // The down spin steps to the last entry, the registered view.
    combo->setCurrentIndex(7);
    QLabel* down = window_->viewSpinButton(1);
    // The spin is a label and not a button, so the test sends press and release itself. The step
    // goes from entry 7 to 8.
    QTest::mousePress(down, Qt::LeftButton);
    QTest::mouseRelease(down, Qt::LeftButton);
    EXPECT_EQ(combo->currentIndex(), 8);
    EXPECT_NEAR(direction().x, 1, 1e-4);
    // At the end of the list the down spin has no further entry to go to, and its picture key
    // differs from the one of a spin that can still step.
    EXPECT_EQ(down->property("PictureKey").toString(), u"spndwnds");
}

TEST_F(DrawAreaTest, GridShadingAndTextureSwitches) {
    Mai_PrintGridInterval();
    EXPECT_EQ(window_->statusPanels()->panel(QStringLiteral("GridInterval"))->text(),
              QStringLiteral("1000mm"));
    struct Case {
        const char* item;
        int32_t before, after;
    };
    // Each row starts from its own grid mode, and the click must flip a single flag and keep the
    // others, for example showing the grid without losing the automatic interval.
    const Case cases[] = {
        {"GridModeMenu", GRID_AUTO_INTERVAL, GRID_AUTO_INTERVAL | GRID_SHOW},
        {"GridModeMenu", GRID_AUTO_INTERVAL | GRID_SHOW, GRID_AUTO_INTERVAL},
        {"GuideGridModeMenu", GRID_AUTO_INTERVAL | GRID_SNAP,
         GRID_AUTO_INTERVAL | GRID_SNAP | GRID_GUIDE},
        {"AlignToGridMenu", GRID_SHOW | GRID_SNAP, GRID_SHOW},
        {"AlignToGridMenu", GRID_SHOW, GRID_SHOW | GRID_SNAP},
        {"AlignToGridMenu", GRID_AUTO_INTERVAL, GRID_AUTO_INTERVAL | GRID_SNAP},
    };
    for (const Case& c : cases) {
        Qvi_SetGridMode(c.before);
        // The mode was set directly in the engine, so the menu marks are brought into line before
        // the click, as they would be in use.
        Mai_SyncDisplayMenus();
        window_->menuClick(QString::fromLatin1(c.item));
        EXPECT_EQ(Qvi_GetGridMode(), c.after) << c.item << " from " << c.before;
    }

    Qvi_SetShadingMode(1);
    Qvi_SetTextureMode(1);
    Mai_SyncDisplayMenus();
    ASSERT_TRUE(window_->itemEnabled("TextureModeMenu"));
    // Switching shading off disables the texture item but must not change the texture setting
    // itself, so that switching shading on again finds it as it was.
    window_->menuClick(QStringLiteral("ShadingModeMenu"));
    int32_t shading = -1, texture = -1;
    Qvi_GetShadingMode(&shading);
    Qvi_GetTextureMode(&texture);
    EXPECT_EQ(shading, 0);
    EXPECT_EQ(texture, 1);
    EXPECT_FALSE(window_->itemEnabled("TextureModeMenu"));
    window_->menuClick(QStringLiteral("ShadingModeMenu"));
    EXPECT_TRUE(window_->itemEnabled("TextureModeMenu"));
}

TEST_F(DrawAreaTest, TheLayerListItsMenuAndItsSpinImages) {
    QComboBox* combo = window_->partsLayerCombo();
    Qvb_FillLayerCombo();
    ASSERT_EQ(combo->count(), 1);
    EXPECT_EQ(combo->itemText(0), QStringLiteral("最上層"));
    // With the root as sole entry neither spin can step, so both show the picture for the end of
    // the list.
    EXPECT_EQ(window_->layerSpinButton(0)->property("PictureKey").toString(), u"spnupds");
    EXPECT_EQ(window_->layerSpinButton(1)->property("PictureKey").toString(), u"spndwnds");

    std::vector<int32_t> parts;
    for (int i = 1; i <= 16; ++i) {
        const int32_t part = Qvi_CreateChildParts(0);
        EngineString name(QStringLiteral("層%1").arg(i));
        Qvi_SetPartsName(part, name.ref());
        // This switch puts a part in the layer list; the sixteen parts are made so that they
        // exceed the menu.
        Qvi_SetPartsLayerDispSW(part, 1);
        parts.push_back(part);
    }
    Qvb_FillLayerCombo();
    Mai_PartsLayerListToMenu();
    // The root and sixteen parts give 17 list entries. The menu shows the first 14 parts by name
    // and uses its item 15 for the rest.
    EXPECT_EQ(combo->count(), 17);
    for (int i = 1; i <= 14; ++i) {
        QAction* item = window_->item(QStringLiteral("PartsLayerItemMenu"), i);
        EXPECT_TRUE(item->isVisible()) << i;
        EXPECT_EQ(item->text(), QStringLiteral("層%1").arg(i));
    }
    QAction* other = window_->item(QStringLiteral("PartsLayerItemMenu"), 15);
    EXPECT_TRUE(other->isVisible());
    EXPECT_EQ(other->text(), QStringLiteral("その他..."));

    // The menu's entry 1 makes the first listed part the layer; the up spin goes back to the top.
    window_->menuClick(QStringLiteral("PartsLayerItemMenu"), 1);
    EXPECT_EQ(CurrentLayerPart, parts[0]);
    // The root takes entry 0 of the list, so the first part is entry 1 there as well as in the
    // menu.
    EXPECT_EQ(combo->currentIndex(), 1);
    QLabel* up = window_->layerSpinButton(0);
    QTest::mousePress(up, Qt::LeftButton);
    EXPECT_NE(up->property("PictureKey").toString(), u"spnupsl"); // no pressed picture
    QTest::mouseRelease(up, Qt::LeftButton);
    EXPECT_EQ(combo->currentIndex(), 0);
    EXPECT_EQ(CurrentLayerPart, 0);
    EXPECT_EQ(up->property("PictureKey").toString(), u"spnupds");
}

TEST_F(DrawAreaTest, TheLayerListFollowsCutPasteDeleteUndoAndTheLayerMoves) {
    // A listed part with a box in it, under the root.
    int32_t model = -1;
    // Makes the part and hands back the index of its model through the second argument; the box is
    // put in that model and not in the one box() uses.
    listedPart(QStringLiteral("棚"), model);
    const int32_t shape = Qvi_CreateShape(model, 2);
    Vector3 at{0, 0, 0}, rotation{}, size{kBox, kBox, kBox};
    Qvi_SetShapeOffset(model, shape, &at, &rotation, &size);
    showAll();
    Qvb_FillLayerCombo();
    Mai_PartsLayerListToMenu();
    Qvb_ApplyUiState(UiMode::Selecting);
    QComboBox* combo = window_->partsLayerCombo();
    QAction* firstLayerItem = window_->item(QStringLiteral("PartsLayerItemMenu"), 1);
    auto listed = [&] {
        QStringList texts;
        for (int i = 0; i < combo->count(); ++i)
            texts << combo->itemText(i);
        return texts;
    };
    const QStringList withPart{QStringLiteral("最上層"), QStringLiteral("棚")};
    const QStringList rootOnly{QStringLiteral("最上層")};
    ASSERT_EQ(listed(), withPart);
    // Taken once, while the whole scene is fitted, and used later to click on the box.
    const QPoint boxPixel = pixelOf(2, {0, 0, 0});
    auto selectThePart = [&] {
        Qvb_ApplyUiState(UiMode::Selecting);
        click(2, boxPixel);
        // The layer is the root here, so a click on a box inside a child part selects the part as
        // a whole and not the shape.
        ASSERT_EQ(InteractionMode, UiMode::PartSelected);
        ASSERT_GT(SelectionState.parts, 0);
    };

    // Cut (Ctrl+X) takes the part out of the list and its menu.
    selectThePart();
    key(2, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(ClipboardKind, 2);
    EXPECT_EQ(listed(), rootOnly);
    EXPECT_FALSE(firstLayerItem->isVisible());
    // Paste (Ctrl+V) lists the part again: choosing it makes the pasted part, which is in the
    // scene, the layer.
    key(2, Qt::Key_V, Qt::ControlModifier);
    // The pasted part is taken from the selection, as its index need not be that of the part that
    // was cut.
    const int32_t pasted = SelectionState.parts;
    ASSERT_GT(pasted, 0);
    EXPECT_EQ(Qvi_GetParentPartsIndex(pasted), 0);
    EXPECT_EQ(listed(), withPart);
    // A list entry carries its part's index as data. The name alone would not show that the entry
    // points at the new part and not at the one that was cut.
    EXPECT_EQ(combo->itemData(1).toInt(), pasted);
    EXPECT_TRUE(firstLayerItem->isVisible());
    // Delete (Del) and its undo (Ctrl+Z).
    key(2, Qt::Key_Delete);
    EXPECT_EQ(listed(), rootOnly);
    EXPECT_FALSE(firstLayerItem->isVisible());
    key(2, Qt::Key_Z, Qt::ControlModifier);
    // The undo of a delete brings the part back under the same index, so pasted stays valid for
    // the rest of the test.
    EXPECT_EQ(SelectionState.parts, pasted);
    EXPECT_EQ(listed(), withPart);
    EXPECT_TRUE(firstLayerItem->isVisible());

    // Move down (Ctrl+K) into the part selects its entry and fits the perspective view as the
    // layer list's own switch does.
    auto camera = [] {
        SavedView v;
        EngineString text;
        Qvi_GetView(0, 0, &v.eye, &v.direction, &v.fieldOfView, &v.bank, &v.distance, text.ref());
        return v;
    };
    key(2, Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(CurrentLayerPart, pasted);
    EXPECT_EQ(combo->currentIndex(), 1);
    const SavedView moved = camera();
    // Fits the view once more with the values the move is expected to use. If the move already
    // fitted the view that way, the eye does not shift; if it did not, the two cameras differ.
    Qvi_ViewWholePerspective(1, 0.0f, 0.6f);
    const SavedView fitted = camera();
    EXPECT_NEAR(moved.eye.x, fitted.eye.x, 1e-2);
    EXPECT_NEAR(moved.eye.y, fitted.eye.y, 1e-2);
    EXPECT_NEAR(moved.eye.z, fitted.eye.z, 1e-2);
    // Its undo (Ctrl+Z) goes back to the root and selects the root's entry.
    key(2, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(CurrentLayerPart, 0);
    EXPECT_EQ(combo->currentIndex(), 0);
    // Down again, then up (Ctrl+J): the list follows each move.
    SelectionState.parts = pasted;
    Qvb_ApplyUiState(UiMode::PartSelected);
    key(2, Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(combo->currentIndex(), 1);
    key(2, Qt::Key_J, Qt::ControlModifier);
    EXPECT_EQ(CurrentLayerPart, 0);
    EXPECT_EQ(combo->currentIndex(), 0);
}

TEST_F(DrawAreaTest, AlignmentMovesUpToTheNeighbourAndUndoes) {
    const int32_t moved = box({0, 0, 0}, kBox);
    const int32_t neighbour = box({3000, 0, 0}, kBox);
    SelectionState.model = model_;
    SelectionState.shape = moved;
    // The engine is told of the selection too, besides the program's own state, since no click was
    // made that would do so.
    Qvi_SelectShape(model_, moved);
    Qvb_ApplyUiState(UiMode::ShapeSelected);
    Vector3 high{}, low{};
    // The values 1 and 0 ask for the upper and the lower corner. The expected move is the gap
    // between the right side of one box and the left side of the other: 3000 - 1000 = 2000.
    Qvi_GetShapeBoundary(model_, moved, 1, &high);
    Qvi_GetShapeBoundary(model_, neighbour, 0, &low);
    const Vector3 before = locationOf(moved);
    {
        // Catches message boxes while it exists, so the notice is recorded and does not stop the
        // test. Its block ends before the next alignment, which should show none.
        BoxRecorder boxes;
        window_->menuClick(QStringLiteral("AlignModelToMenu"), 3); // left: nothing there
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].text, QStringLiteral("指定した方向にオブジェクトがありません"));
        EXPECT_EQ(boxes.boxes[0].title, QStringLiteral("確認"));
        EXPECT_EQ(boxes.boxes[0].style, 64);
    }
    EXPECT_FLOAT_EQ(locationOf(moved).x, before.x);
    window_->menuClick(QStringLiteral("AlignModelToMenu"), 2); // right
    EXPECT_NEAR(locationOf(moved).x - before.x, low.x - high.x, 1e-2);
    EXPECT_EQ(LastUndoKind, 3);
    window_->menuClick(QStringLiteral("UndoMenu"));
    EXPECT_FLOAT_EQ(locationOf(moved).x, before.x);
}

TEST_F(DrawAreaTest, TheDropPickTakesTheLayersChildOrItsShape) {
    // Two targets far apart in the top view: a box directly in the root's model, and one that is
    // shape 0 of the model of a child part at x = 4000.
    const int32_t loose = box({0, 0, 0}, kBox);
    const int32_t part = Qvi_CreateChildParts(0);
    const int32_t partModel = Qvi_CreateModel();
    Qvi_CreateShape(partModel, 2);
    Vector3 at{4000, 0, 0}, rotation{}, size{kBox, kBox, kBox};
    Qvi_SetShapeOffset(partModel, 0, &at, &rotation, &size);
    Qvi_AddModel(part, partModel);
    showAll();
    struct Case {
        const char* what;
        Vector3 point;
        int level;
        int32_t found, parts, model, shape;
    };
    // Level 0 reports the child part together with the model and shape that were hit. Another
    // level leaves the part at -1 and reports just the shape. A miss gives -1 throughout.
    const Case cases[] = {
        {"a shape of the layer", {0, 0, 0}, 0, 0, -1, model_, loose},
        {"level 0 takes the part", {4000, 0, 0}, 0, 0, part, partModel, 0},
        {"another level the part's shape", {4000, 0, 0}, 1, 0, -1, partModel, 0},
        {"nothing", {9000, 9000, 0}, 0, -1, -1, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SelectionState = {};
        const QPoint pixel = pixelOf(2, c.point);
        // Starts at 7, which is neither a hit nor a miss, so a pick that does not write its result
        // fails.
        int32_t found = 7;
        input().Mai_PickSelection(2, float(pixel.x()), float(pixel.y()), c.level, found);
        EXPECT_EQ(found, c.found);
        EXPECT_EQ(SelectionState.parts, c.parts);
        EXPECT_EQ(SelectionState.model, c.model);
        EXPECT_EQ(SelectionState.shape, c.shape);
    }
    EXPECT_EQ(InteractionMode, UiMode::Viewing); // no mode applied

    ColorRecord a{};
    a.object[1] = 0.5f;
    ColorRecord b = a;
    EXPECT_TRUE(Mai_IsSameColor(a, b));
    // The comparison has no tolerance: even a difference of 0.0000001 makes two colours different.
    b.highlight = 1e-7f;
    EXPECT_FALSE(Mai_IsSameColor(a, b));
    b = a;
    b.type = 1;
    EXPECT_FALSE(Mai_IsSameColor(a, b));
}

TEST(GeometryHelpers, AnswerTheHandComputedValues) {
    const double pi = 3.14159265358979;
    // These helpers do not follow the standard library throughout. ArcCos(-0.5) gives -pi/3 where
    // std::acos gives 2pi/3, ArcTan2(-1, -1) gives 5pi/4 where std::atan2 gives -3pi/4, and
    // ArcTan2(0, 0) gives -pi/2. Replacing them with the standard functions would fail here. The
    // distance case is the root of 9 + 16 + 144, which is 13.
    const struct {
        const char* what;
        double value, expected;
    } cases[] = {
        {"ArcCos(-0.5)", Qvb_ArcCos(-0.5f), -pi / 3},
        {"ArcCos(0.5)", Qvb_ArcCos(0.5f), pi / 3},
        {"ArcCos(-1)", Qvb_ArcCos(-1), pi},
        {"ArcCos(1.0001) held to 1", Qvb_ArcCos(1.0001f), 0},
        {"ArcTan2(1, -1)", Qvb_ArcTan2(1, -1), 3 * pi / 4},
        {"ArcTan2(-1, -1)", Qvb_ArcTan2(-1, -1), 5 * pi / 4},
        {"ArcTan2(0, 0)", Qvb_ArcTan2(0, 0), -pi / 2},
        {"ArcSin(1.5)", Qvb_ArcSin(1.5f), pi / 2},
        {"Distance3D 3-4-12", Qvb_Distance3D({1, 2, 3}, {4, 6, 15}), 13},
        {"IsPowerOfTwo(1)", double(Qvb_IsPowerOfTwo(1)), 1},
        {"IsPowerOfTwo(6)", double(Qvb_IsPowerOfTwo(6)), 0},
        {"IsPowerOfTwo(0)", double(Qvb_IsPowerOfTwo(0)), 0},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(c.value, c.expected, 1e-6) << c.what;

    // Snapping x and y but not z with a grid of 1000.
    Qvi_Initialize();
    const float interval = 1000;
    Qvi_SetGridInterval(&interval);
    // Snapping goes to the nearest grid point and not downwards: 1400 becomes 1000 and 2600
    // becomes 3000.
    Vector3 p{1400, 2600, 1234};
    Qvb_SnapToGrid(2, 2, p);
    EXPECT_FLOAT_EQ(p.x, 1000);
    EXPECT_FLOAT_EQ(p.y, 3000);
    EXPECT_FLOAT_EQ(p.z, 1234);

    // The path's first and last segments repeat their end points; a segment index outside the
    // path is held to it instead of reading past the array.
    const Vector3 path[3] = {{0, 0, 0}, {1000, 0, 0}, {2000, 0, 0}};
    Vector3 start{}, end{}, outside{}, last{};
    // Three points make two segments, 0 and 1. Position 0.0 on the first gives the start of the
    // path and 1.0 on the last its end, while segment 7 must give the same point as segment 1.
    Qvb_InterpolatePathPoint(path, 3, 0, 0.0, start);
    Qvb_InterpolatePathPoint(path, 3, 1, 1.0, end);
    Qvb_InterpolatePathPoint(path, 3, 7, 1.0, outside);
    Qvb_InterpolatePathPoint(path, 3, 1, 1.0, last);
    EXPECT_NEAR(start.x, 0, 1e-3);
    EXPECT_NEAR(end.x, 2000, 1e-3);
    EXPECT_NEAR(outside.x, last.x, 1e-3);
}

// The perspective drags start every step from the view at the press with the whole offset since
// the press: the field of view and the bank change by 0.005 rad a pixel, the sight turns by a
// quarter of that, the orbit by 0.005 rad a pixel; a pointer back at the press point gives the
// press view again, in every mode.
TEST_F(DrawAreaTest, PerspectiveDragsFollowTheOffsetFromThePressView) {
    box({0, 0, 0}, kBox);
    showAll();
    auto camera = [] { return Mai_ReadView(0, 0); };
    const QPoint at(100, 100);
    const QPoint offset(20, 12);
    // The engine's view keeps angles in degrees, so the 0.005 rad is converted: one pixel is about
    // 0.286 degrees.
    constexpr double kRad = 0.005, kDegrees = 57.29577952383886;
    for (int mode = 1; mode <= 8; ++mode) {
        SCOPED_TRACE(mode);
        window_->menuClick(QStringLiteral("PerspectiveViewChange"), mode);
        ASSERT_EQ(ViewDragMode.perspective, mode);
        const SavedView start = camera();
        press(3, at);
        // The step on the way shows the difference: if a step added the whole offset to the
        // current view, the height would count as 3 + 12 = 15 pixels and not as 12.
        move(3, at + QPoint(7, 3));
        move(3, at + offset);
        const SavedView far = camera();
        switch (mode) {
        case 6:
            // 12 pixels down give 0.06 rad, about 3.44 degrees. The bank below uses the 20 pixels
            // across, 0.1 rad or about 5.73 degrees.
            EXPECT_NEAR(far.fieldOfView, start.fieldOfView + offset.y() * kRad * kDegrees, 1e-3);
            break;
        case 7:
            EXPECT_NEAR(far.bank, start.bank + offset.x() * kRad * kDegrees, 1e-3);
            break;
        case 5: {
            // Rz(X 0.25) of the press sight, its height raised by Y 0.25, normalised.
            const double a = offset.x() * kRad * 0.25;
            const double x = start.direction.x * std::cos(a) - start.direction.y * std::sin(a);
            const double y = start.direction.x * std::sin(a) + start.direction.y * std::cos(a);
            const double z = start.direction.z + offset.y() * kRad * 0.25;
            const double n = std::sqrt(x * x + y * y + z * z);
            EXPECT_NEAR(far.direction.x, x / n, 1e-4);
            EXPECT_NEAR(far.direction.y, y / n, 1e-4);
            EXPECT_NEAR(far.direction.z, z / n, 1e-4);
            break;
        }
        case 3: {
            // About the target: the elevation grows by Y, the azimuth falls by X (radians).
            auto angles = [](const SavedView& v, double& elevation, double& azimuth) {
                elevation = std::asin(-v.direction.z);
                azimuth = std::atan2(-v.direction.y, -v.direction.x);
            };
            double e0 = 0, a0 = 0, e1 = 0, a1 = 0;
            angles(start, e0, a0);
            angles(far, e1, a1);
            EXPECT_NEAR(e1 - e0, offset.y() * kRad, 1e-3);
            // The difference is wrapped into the range from -pi to pi, because atan2 jumps by a
            // full turn at its seam and two close angles can lie on either side of it. Expected
            // here are 0.06 rad up and 0.1 rad round, at an unchanged distance.
            EXPECT_NEAR(std::remainder(a1 - a0, 2 * M_PI), -offset.x() * kRad, 1e-3);
            EXPECT_NEAR(far.distance, start.distance, start.distance * 1e-4);
            break;
        }
        // Modes 1, 2, 4 and 8 are held only to moving the eye; how far is not checked.
        default: {
            const bool moved =
                far.eye.x != start.eye.x || far.eye.y != start.eye.y || far.eye.z != start.eye.z;
            EXPECT_TRUE(moved);
            break;
        }
        }
        // Back at the press point: the press view.
        move(3, at + QPoint(5, 2));
        move(3, at);
        const SavedView back = camera();
        // The eye's tolerance grows with the viewing distance, since float coordinates lose
        // precision with size. It is at least 0.0001.
        const float tolerance = std::max(1.0f, std::fabs(start.distance)) * 1e-4f;
        EXPECT_NEAR(back.eye.x, start.eye.x, tolerance);
        EXPECT_NEAR(back.eye.y, start.eye.y, tolerance);
        EXPECT_NEAR(back.eye.z, start.eye.z, tolerance);
        EXPECT_NEAR(back.direction.x, start.direction.x, 1e-4);
        EXPECT_NEAR(back.direction.y, start.direction.y, 1e-4);
        EXPECT_NEAR(back.direction.z, start.direction.z, 1e-4);
        EXPECT_NEAR(back.fieldOfView, start.fieldOfView, 1e-4);
        EXPECT_NEAR(back.bank, start.bank, 1e-4);
        // Released at the press point, so the view is again the starting one and the next mode
        // begins from it.
        release(3, at);
    }
}

// An open coordinate viewpoint dialog follows a perspective drag.
TEST_F(DrawAreaTest, AnOpenViewpointDialogFollowsAPerspectiveDrag) {
    box({0, 0, 0}, kBox);
    showAll();
    window_->menuClick(QStringLiteral("ViewNumericSetMenu"));
    // The dialog stays open beside the main window, so the menu click returns and the form can be
    // read while the drag goes on.
    Viw_NumericForm* form = Viw_NumericFormLoaded();
    ASSERT_NE(form, nullptr);
    // The dialog's camera drag off: the drawing areas drag the views again.
    if (form->cameraModeCheck()->isChecked())
        form->cameraModeCheck()->click();
    ASSERT_EQ(InteractionMode, UiMode::Viewing);
    window_->menuClick(QStringLiteral("PerspectiveViewChange"), 6);
    const QPoint at(100, 100);
    press(3, at);
    move(3, at + QPoint(0, 5));
    move(3, at + QPoint(0, 20));
    release(3, at + QPoint(0, 20));
    const SavedView v = Mai_ReadView(0, 0);
    // Field 6 is compared as text, in the dialog's two-decimal format, with the value the engine
    // has after the release.
    EXPECT_EQ(form->viewDataText(6)->text(),
              formatNumber(v.fieldOfView, QStringLiteral("#####0.00")));
    form->close();
}

// A new cylinder or prism is an open tube: a click on its top in the top view, at the middle or
// off it, selects it as a click on a box does.
TEST_F(DrawAreaTest, AClickInTheTopViewSelectsANewCylinderOrPrism) {
    struct Case {
        const char* what;
        int index;    // of the create menu
        float across; // from the axis, as a fraction of the diameter
    };
    const Case cases[] = {{"cylinder, middle", 5, 0.0f},
                          {"cylinder, off the middle", 5, 0.3f},
                          {"prism, middle", 6, 0.0f},
                          {"prism, off the middle", 6, 0.3f}};
    // The tests of this kind need the creation to happen at the menu click, with no further input;
    // the setting is put back to 1 at the end because it outlasts the test.
    CreateSettings.createMethod = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each shape gets a layer of its own that is deleted after the case, so a click cannot hit
        // a shape left from an earlier one.
        const int32_t layer = Qvi_CreateChildParts(0);
        CurrentLayerPart = layer;
        window_->menuClick(QStringLiteral("ModelCreate"), c.index);
        const int32_t model = SelectionState.model, shape = SelectionState.shape;
        ASSERT_GE(shape, 0);
        showAll();
        // A new shape comes selected, so the selection is dropped and checked to be empty;
        // otherwise the click would prove nothing.
        Mdl_DeselectAll();
        Qvb_ApplyUiState(UiMode::Selecting);
        ASSERT_EQ(SelectionState.shape, -1);
        Vector3 location{}, rotation{}, size{};
        Qvi_GetShapeOffset(model, shape, &location, &rotation, &size);
        // For a diameter of 1000 the fraction 0.3 gives 300 in x and 150 in y, about 335 from the
        // axis. That is off the middle but well inside the radius of 500.
        const Vector3 target{location.x + c.across * size.x, location.y + c.across * size.y / 2,
                             location.z};
        click(2, pixelOf(2, target));
        EXPECT_EQ(SelectionState.model, model);
        EXPECT_EQ(SelectionState.shape, shape);
        EXPECT_EQ(InteractionMode, UiMode::ShapeSelected);
        Mdl_DeselectAll();
        Qvb_ApplyUiState(UiMode::Selecting);
        // The root becomes the layer again before the part is deleted, so the current layer does
        // not name a part that is gone.
        CurrentLayerPart = 0;
        Qvi_DeleteParts(layer);
    }
    CreateSettings.createMethod = 1;
}
