// The shape editing core as a user reaches it: drag creation in the four views, the status
// measurements and the XOR outlines, the paste displacement through the real edit commands,
// mouse placement with snapping and gravity, wall fitting and its undo, and the creation
// settings. The real main window under Xvfb over the real engine, with a private registry;
// mouse events go to the pixels where the engine shows the scene points.
#include "modellertest.h"
#include "viewpixels.h"

#include "common/mainstate.h"
#include "common/menustate.h"
#include "common/redraw.h"
#include "common/statuspanels.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/mouseinput.h"
#include "settings/qvregistclass.h"
#include "shapes/createdrag.h"
#include "shapes/createsettings.h"
#include "shapes/dragselection.h"
#include "shapes/measure.h"
#include "shapes/pasteoffset.h"
#include "shapes/selection.h"
#include "shapes/wallfit.h"

#include "surfacewindow.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <gtest/gtest.h>

using namespace modellertest;

namespace {

// The drag cursors' hot spot: creation takes the scene point 10 pixels up and left.
const QPoint kHotSpot(10, 10);

// Two opposite corners of an axis-aligned bounding box in scene coordinates. boundsOf fills it
// from the engine and expectBox compares it corner by corner.
struct Box {
    Vector3 low{}, high{};
};

// Fixture that gives each test its own main window over a reset scene. Much of the state is
// process-wide (SelectionState, CreateSettings, the unit, the grid), so it is put back here and
// not by constructing objects. Views are numbered 0 front, 1 side, 2 top and 3 perspective
// throughout.
class ShapeEditingTest : public ::testing::Test {
public:
    // The globals are reset before the window is built, so the window starts from them. The unit,
    // grid and view fitting come last, once the window is shown. A failed ASSERT here makes gtest
    // skip the test body but still run TearDown.
    void SetUp() override {
        app();
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        startAfresh();
        RunOption = 0;
        ClipboardKind = 0;
        UndoKind = LastUndoKind = 0;
        CurrentLayerPart = 0;
        PerspectiveAxis = 0;
        GravityOn = false;
        ViewDragMode = {};
        SelectionState = {};
        ArmedShapeEntry = -1;
        // Dialog words that other tests may leave behind.
        PartDialogKind = 0;
        OpenShapeDialog = -1;
        window_ = std::make_unique<MainWindow>();
        ASSERT_TRUE(viewpixels::shownAndActive(*window_));
        inMetres(0.5f, GRID_SNAP);
        Qvb_ApplyUiState(UiMode::Selecting);
    }
    // Also runs after a failed SetUp, when window_ may still be empty; reset() on an empty
    // unique_ptr does nothing. InteractionMode changes only after the window has gone.
    void TearDown() override {
        SelectionState = {};
        CurrentLayerPart = 0;
        GravityOn = false;
        window_.reset();
        InteractionMode = UiMode::Viewing;
        ArmedShapeEntry = -1;
    }

    // Metres, the given grid, and the plan views over -1 … 3 in x, y and z.
    void inMetres(float grid, int32_t gridMode) {
        inUnit(2, QStringLiteral("####0.0000"), grid, gridMode, 1);
    }
    // The unit, its length format, the grid, and the plan views over -span … 3 span.
    void inUnit(int32_t unit, const QString& format, float grid, int32_t gridMode, float span) {
        // The unit and length format are set before the settings load, because
        // Mdl_LoadCreateSettings delivers lengths in the current unit: a stored 2.7 becomes 270 in
        // centimetres.
        Qvi_SetUnit(unit);
        LengthFormat = format;
        Mdl_LoadCreateSettings();
        Qvi_SetGridInterval(&grid);
        Qvi_SetGridMode(gridMode);
        // A temporary box gives the view-fitting calls something to frame. In x and y it is
        // centred on span and 4 * span wide, so with span 1000 it reaches from -1000 to 3000. It
        // is deleted again below, so shape counts are not affected.
        const int32_t model = rootModel();
        const int32_t frame = Qvi_CreateShape(model, 2);
        Vector3 at{span, span, -span}, turn{}, size{4 * span, 4 * span, 4 * span};
        Qvi_SetShapeOffset(model, frame, &at, &turn, &size);
        Qvi_ViewWholeOrthogonal(1);
        Qvi_ViewWholePerspective(1, 0.0f, 1.0f);
        Qvi_DeleteShape(model, frame);
        // Set a second time so that the interval the caller asked for is in force whatever the
        // view fitting did to it.
        Qvi_SetGridInterval(&grid);
        Qvb_RedrawViews();
    }

    // Model of the root part 0, created and attached on first use. A negative index from the
    // engine means that the part has no model yet, so callers may ask at any time, even on an
    // empty scene.
    int32_t rootModel() {
        int32_t model = Qvi_GetPartsModelIndex(0);
        if (model < 0) {
            model = Qvi_CreateModel();
            Qvi_AddModel(0, model);
        }
        return model;
    }
    // Adds an unrotated box straight through the engine, without the creation tool, selection or
    // undo. Returns its index in the root model; callers redraw before they click on it.
    int32_t box(const Vector3& at, const Vector3& size) {
        const int32_t model = rootModel();
        const int32_t shape = Qvi_CreateShape(model, 2);
        Vector3 location = at, rotation{}, sz = size;
        Qvi_SetShapeOffset(model, shape, &location, &rotation, &sz);
        return shape;
    }
    // The perspective eye at eye, looking at target.
    void lookAt(const Vector3& eye, const Vector3& target) {
        // Starts from the current view so that its other fields are kept, and replaces the eye and
        // the direction. The direction is normalised: from (1, -6, 4) to (1, 0.5, 0.4) the
        // difference (0, 6.5, -3.6) has length 7.43 and gives about (0, 0.875, -0.485). Eye and
        // target must differ, or the division is by zero.
        SavedView view = Mai_ReadView(0, 0);
        view.eye = eye;
        const Vector3 d{target.x - eye.x, target.y - eye.y, target.z - eye.z};
        const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        view.direction = {d.x / length, d.y / length, d.z / length};
        Mai_SetCurrentView(view);
        Qvb_RedrawViews();
    }
    // A child part of the root with one box of that size, placed and scaled.
    int32_t partWithBox(const Vector3& boxSize, const Vector3& at, float scale) {
        // The box keeps its own size and the scale sits on the part, so the visible size is the
        // product: 0.2 at scale 2 shows as 0.4. The part index is returned, not the shape's.
        const int32_t part = Qvi_CreateChildParts(0);
        const int32_t model = Qvi_CreateModel();
        Qvi_AddModel(part, model);
        const int32_t shape = Qvi_CreateShape(model, 2);
        Vector3 origin{}, turn{}, size = boxSize;
        Qvi_SetShapeOffset(model, shape, &origin, &turn, &size);
        Vector3 location = at, rotation{}, scales{scale, scale, scale};
        Qvi_SetPartsOffset(part, &location, &rotation, &scales);
        return part;
    }
    // Tests also use the count taken before a creation as the index of the next shape, since new
    // shapes are appended.
    int32_t shapeCount() { return Qvi_GetShapeNum(rootModel()); }
    // The engine's boundary call takes 0 for the low corner and 1 for the high corner. The result
    // includes rotation, unlike the size in placementOf.
    Box boundsOf(int32_t shape) {
        Box b;
        Qvi_GetShapeBoundary(rootModel(), shape, 0, &b.low);
        Qvi_GetShapeBoundary(rootModel(), shape, 1, &b.high);
        return b;
    }
    // Location, rotation in degrees and size as the engine holds them, which is the place to look
    // when bounds alone cannot tell a turned shape from a differently sized one.
    PlacementRecord placementOf(int32_t shape) {
        PlacementRecord p;
        Qvi_GetShapeOffset(rootModel(), shape, &p.location, &p.rotation, &p.size);
        return p;
    }
    QString message() { return window_->statusPanels()->panel(QStringLiteral("Message"))->text(); }

    // The pixel of a scene point as the view was last drawn (the engine maps through the
    // projection of its last frame).
    QPoint pixelOf(int view, const Vector3& p) {
        Qvb_RedrawView(view);
        int32_t x = 0, y = 0;
        EXPECT_EQ(Qvi_GetPosInWindow(view, &p, &x, &y), 0);
        return {x, y};
    }
    QWindow* area(int view) { return window_->surface(view); }
    void press(int view, QPoint at) { QTest::mousePress(area(view), Qt::LeftButton, {}, at); }
    // Builds the event by hand so that its button state says what is held: the left button during
    // a drag, Qt::NoButton for the hover steps of the perspective view. sendEvent delivers it
    // before returning, so the state can be checked on the next line.
    void move(int view, QPoint at, Qt::MouseButtons held = Qt::LeftButton) {
        QMouseEvent event(QEvent::MouseMove, QPointF(at), area(view)->mapToGlobal(QPointF(at)),
                          Qt::NoButton, held, Qt::NoModifier);
        QCoreApplication::sendEvent(area(view), &event);
    }
    void release(int view, QPoint at) { QTest::mouseRelease(area(view), Qt::LeftButton, {}, at); }
    // A creation drag from scene point a to b, with the cursor's hot spot; the status text after
    // the last move.
    QString createDrag(int view, const Vector3& a, const Vector3& b) {
        // The hot spot is added to both ends because the tool subtracts it again; without it every
        // corner would be read 10 pixels off, which can tip a point over to the next grid line.
        const QPoint from = pixelOf(view, a) + kHotSpot, to = pixelOf(view, b) + kHotSpot;
        press(view, from);
        // An intermediate move makes this a drag with a changing rectangle and not a single jump
        // from start to end.
        move(view, (from + to) / 2);
        move(view, to);
        // Read before the release, because finishing the shape may change the message.
        const QString shown = message();
        release(view, to);
        return shown;
    }
    // Chooses a creation command by its menu index; the tests here use 0 floor, 1 wall, 4 box, 5
    // cylinder and 6 prism.
    void arm(int index) { window_->menuClick(QStringLiteral("ModelCreate"), index); }
    void run(const char* item) { window_->menuClick(QString::fromLatin1(item)); }

    std::unique_ptr<MainWindow> window_;
};

// Runs work on the next modal dialog once it is shown.
void onNextModal(std::function<void(QDialog*)> work) {
    // Must be called before the menu command that opens the dialog: that command does not return
    // until the dialog is closed, and the timer fires inside the dialog's own event loop.
    auto* poll = new QTimer;
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, [poll, work] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // Stopped before work runs, so that events processed inside work cannot start it a second
        // time. The timer is deleted later and not at once because this code runs inside its own
        // signal.
        poll->stop();
        poll->deleteLater();
        work(dialog);
    });
    poll->start();
}

// The control of that name and index in a dialog.
template <typename T> T* control(QDialog* dialog, const char* name, int index = -1) {
    // Controls that share a name are told apart by their Index property; a negative index takes
    // the first one of that name. A control without the property reads as index 0. The result is
    // null if nothing matches, which callers also use to probe for optional controls.
    for (T* c : dialog->findChildren<T*>(QString::fromLatin1(name)))
        if (index < 0 || c->property("Index").toInt() == index)
            return c;
    return nullptr;
}

// setText does not emit editingFinished, and the dialogs take a value over on that signal, so it
// is emitted by hand as if the user had left the field.
void enter(QLineEdit* box, const QString& text) {
    box->setText(text);
    emit box->editingFinished();
}

// Checks the six coordinates one by one, so a failure names the side that is off. Perspective
// tests pass a wider tolerance than the default.
void expectBox(const Box& b, const Vector3& low, const Vector3& high, float tolerance = 1e-4f) {
    EXPECT_NEAR(b.low.x, low.x, tolerance);
    EXPECT_NEAR(b.low.y, low.y, tolerance);
    EXPECT_NEAR(b.low.z, low.z, tolerance);
    EXPECT_NEAR(b.high.x, high.x, tolerance);
    EXPECT_NEAR(b.high.y, high.y, tolerance);
    EXPECT_NEAR(b.high.z, high.z, tolerance);
}

} // namespace

// ---- Drag creation in the plan views -----------------------------------------------------------

TEST_F(ShapeEditingTest, APlanViewDragMakesTheDraggedShapeAndArmsAgain) {
    // One table drives the plan views through the whole cycle: arm, drag, check the shape, check
    // that the tool is ready again. With the 0.5 grid, the drag from 0.1, 0.2 to 1.4, 0.9 snaps to
    // 0, 0 and 1.5, 1.
    struct Case {
        const char* what;
        int index; // the creation command
        int view;
        Vector3 from, to;
        // Sign per axis for the side of the reference plane on which the shape grows: z = -1 hangs
        // a top view box below it, y = -1 brings a front view box towards the viewer, x = 1 puts a
        // side view box to the right.
        int16_t baseDir[3];
        Vector3 low, high;
        const char* status;
    };
    // The boxes get the mean of their two sides as height, (1.5 + 1) / 2 = 1.25. The status text
    // gives the area 1.5 ㎡, the same divided by 3.3 as 0.4545 坪, and the diagonal √(1.5² + 1²) =
    // 1.8028. The wall and the floor take their defaults instead: 2.7 high and 0.1 thick, and 0.1
    // high.
    const Case cases[] = {
        {"top view box on the plane",
         4,
         2,
         {0.1f, 0.2f, 0},
         {1.4f, 0.9f, 0},
         {1, -1, 1},
         {0, 0, 0},
         {1.5f, 1, 1.25f},
         "座標X･Y=(1.5000, "
         "1.0000)：距離1.5000m×1.0000m：面積1.5000㎡(約0.4545坪)：対角線約1.8028m"},
        {"top view box hanging",
         4,
         2,
         {0.1f, 0.2f, 0},
         {1.4f, 0.9f, 0},
         {1, -1, -1},
         {0, 0, -1.25f},
         {1.5f, 1, 0},
         nullptr},
        {"top view wall",
         1,
         2,
         {0, 0, 0},
         {0, 3, 0},
         {1, -1, 1},
         {-0.05f, 0, 0},
         {0.05f, 3, 2.7f},
         nullptr},
        {"front view box towards the front",
         4,
         0,
         {0.1f, 0, 0.2f},
         {1.4f, 0, 0.9f},
         {1, -1, 1},
         {0, -1.25f, 0},
         {1.5f, 0, 1},
         "座標X･Z=(1.5000, 1.0000)：距離1.5000m×1.0000m："
         "面積1.5000㎡(約0.4545坪)：対角線約1.8028m"},
        {"side view box to the right",
         4,
         1,
         {0, 0.1f, 0.2f},
         {0, 1.4f, 0.9f},
         {1, -1, 1},
         {0, 0, 0},
         {1.25f, 1.5f, 1},
         nullptr},
        {"floor", 0, 2, {0, 0, 0}, {2, 1, 0}, {1, -1, 1}, {0, 0, 0}, {2, 1, 0.1f}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All three signs are set before arming, since CreateSettings carries over from the
        // previous case.
        for (int axis = 0; axis < 3; ++axis)
            CreateSettings.baseDir[axis] = c.baseDir[axis];
        arm(c.index);
        ASSERT_EQ(InteractionMode, UiMode::DragCreation);
        // Doubles as the index of the shape about to be made.
        const int32_t before = shapeCount();
        const QString shown = createDrag(c.view, c.from, c.to);
        if (c.status) {
            EXPECT_EQ(shown, QString::fromUtf8(c.status)) << shown.toStdString();
        }
        ASSERT_EQ(shapeCount(), before + 1);
        // The new shape is selected and flagged as new while the tool is already armed for the
        // next one, with its step back at 0.
        EXPECT_EQ(SelectionState.shape, before);
        EXPECT_EQ(SelectionState.newShape, 1);
        EXPECT_EQ(InteractionMode, UiMode::DragCreation) << "armed again";
        EXPECT_EQ(CreateDragState.step, 0);
        expectBox(boundsOf(before), c.low, c.high);
        if (c.index == 0) {
            EXPECT_EQ(SelectionState.shapeType, 99);
        }
    }
    // Index 2 is the wall, the third case on a scene that started empty. Its drag from (0, 0) to
    // (0, 3) becomes a wall turned by 90 degrees with its middle at y = 1.5, not a thin box lying
    // along y.
    const PlacementRecord wall = placementOf(2);
    EXPECT_NEAR(wall.rotation.z, 90, 1e-3);
    EXPECT_NEAR(wall.location.x, 0, 1e-4);
    EXPECT_NEAR(wall.location.y, 1.5, 1e-4);
}

TEST_F(ShapeEditingTest, APlanViewCylinderOrPrismIsFullWhateverTheOutlineOrTheLastRatio) {
    // Cylinders and prisms keep their top ratio behind different engine calls; kind is the
    // creation command index. The start value -1 is no valid ratio, so a getter that delivers
    // nothing fails the check.
    auto topRatio = [&](int32_t shape, int kind) {
        float top = -1, start = 0, end = 0;
        int32_t segments = 0, section = 0;
        if (kind == 5)
            Qvi_GetCylinderParameter(rootModel(), shape, &top, &segments, &start, &end, &section);
        else
            Qvi_GetPoleParameter(rootModel(), shape, &top, &segments, &section);
        return top;
    };
    // A ratio step in the perspective view first: a cone that the plan views must not copy.
    inMetres(0.1f, GRID_SNAP);
    lookAt({1, -6, 4}, {1, 0.5f, 0.4f});
    arm(5);
    // First stage of the perspective creation: press, drag and release set the 2 by 1 base.
    const QPoint from = pixelOf(3, {0, 0, 0}) + kHotSpot, to = pixelOf(3, {2, 1, 0}) + kHotSpot;
    press(3, from);
    move(3, (from + to) / 2);
    move(3, to);
    release(3, to);
    // Second stage: the mouse hovers without a button to set the height, and a click fixes it.
    const QPoint up = pixelOf(3, {2, 1, 1}) + kHotSpot;
    move(3, up, Qt::NoButton);
    press(3, up);
    release(3, up);
    // Third stage: the pointer's distance from the top's centre sets the ratio. The centre is (1,
    // 0.5) and the corner (2, 1), so (1.5, 0.75) asks for about 0.5.
    const QPoint half = pixelOf(3, {1.5f, 0.75f, 1}) + kHotSpot;
    move(3, half, Qt::NoButton);
    press(3, half);
    release(3, half);
    ASSERT_GE(SelectionState.shape, 0);
    // Proves that the last ratio used really differs from 1; otherwise the checks below would pass
    // even if the plan views did copy it.
    ASSERT_LT(topRatio(SelectionState.shape, 5), 0.9f);
    struct Case {
        const char* what;
        int index;
        Vector3 from, to;
    };
    // Wide and deep outlines are both tried, so a ratio derived from the two sides (2 or 0.5)
    // would show up in one of them.
    const Case cases[] = {
        {"cylinder 2 by 1", 5, {0, 0, 0}, {2, 1, 0}},
        {"cylinder 1 by 2", 5, {0, 0, 0}, {1, 2, 0}},
        {"prism 2 by 1", 6, {0, 0, 0}, {2, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        arm(c.index);
        const int32_t before = shapeCount();
        createDrag(2, c.from, c.to);
        ASSERT_EQ(shapeCount(), before + 1);
        EXPECT_FLOAT_EQ(topRatio(before, c.index), 1) << "not tapered";
    }
}

// Both ends have y = 0.2, which snaps to 0, so the rectangle is 1.5 by 0. A side of zero makes no
// shape and selects nothing, but the user can drag again without choosing the command anew.
TEST_F(ShapeEditingTest, ALineDragMakesNothingAndCreationStaysArmed) {
    arm(4);
    const int32_t before = shapeCount();
    const QPoint from = pixelOf(2, {0.1f, 0.2f, 0}) + kHotSpot;
    const QPoint to = pixelOf(2, {1.4f, 0.2f, 0}) + kHotSpot;
    press(2, from);
    move(2, to);
    release(2, to);
    EXPECT_EQ(shapeCount(), before);
    EXPECT_EQ(InteractionMode, UiMode::DragCreation);
    EXPECT_EQ(SelectionState.shape, -1);
}

TEST_F(ShapeEditingTest, TheStartTextAndTheMillimetreMeasurementAreExact) {
    arm(4);
    const QPoint from = pixelOf(2, {1, 0.5f, 0}) + kHotSpot;
    press(2, from);
    // After three pixels the message still names the start point, snapped to 1.0, 0.5, and gives
    // no measurements yet.
    move(2, from + QPoint(3, 0));
    EXPECT_EQ(message(), QStringLiteral("始点位置（1.0000 , 0.5000 , 0.0000)"));
    release(2, from + QPoint(3, 0));
    // Millimetres: a drag of 1000 by 2000.
    inUnit(0, QStringLiteral("####0.0"), 500, GRID_SNAP, 1000);
    // Lengths follow the unit but the area stays in square metres: 1000 mm by 2000 mm is 2.0 ㎡,
    // divided by 3.3 about 0.6 坪, with the diagonal √(1000² + 2000²) = 2236.1 mm.
    arm(4);
    const QPoint a = pixelOf(2, {0, 0, 0}) + kHotSpot, b = pixelOf(2, {1000, 2000, 0}) + kHotSpot;
    press(2, a);
    move(2, (a + b) / 2);
    move(2, b);
    // endsWith leaves out the coordinates at the front of the text and compares the measurements
    // alone.
    EXPECT_TRUE(message().endsWith(
        QStringLiteral("：距離1000.0mm×2000.0mm：面積2.0㎡(約0.6坪)：対角線約2236.1mm")))
        << message().toStdString();
    release(2, b);
}

TEST_F(ShapeEditingTest, TheOutlineDrawnTwiceLeavesTheEngineFrame) {
    // A deep copy, since the canvas itself is drawn on below and the comparison needs the frame
    // from before.
    const QImage frame = viewAreaHost()->canvas(2).copy();
    ASSERT_FALSE(frame.isNull());
    // XOR with the same pixels twice gives back the original, which is how an outline is removed
    // without redrawing the scene. That works only if both calls get the same outline, so one
    // object is used for drawing and erasing.
    for (int16_t kind : {0, 1, 2, 3}) {
        SCOPED_TRACE(kind);
        const DragOutline o = orthoOutline(kind, 8, 2, {20, 30}, {90, 70}, 4);
        xorDragOutline(2, o);
        EXPECT_NE(viewAreaHost()->canvas(2), frame) << "the outline is on the canvas";
        xorDragOutline(2, o);
        EXPECT_EQ(viewAreaHost()->canvas(2), frame);
    }
    // A drag in progress shows its rectangle; the release's redraw leaves the plain frame.
    arm(4);
    const QPoint from = pixelOf(2, {0, 0, 0}) + kHotSpot, to = pixelOf(2, {1, 1, 0}) + kHotSpot;
    press(2, from);
    move(2, (from + to) / 2);
    move(2, to);
    // drawnKind records which outline is on the canvas now: 1 is the rectangle and -1 is none. The
    // next move needs it to know what to erase.
    EXPECT_EQ(CreateDragState.drawnKind, 1);
    EXPECT_NE(viewAreaHost()->canvas(2), frame);
    // The drag ends, so that no drag is left under way for the tests after this one.
    release(2, to);
    EXPECT_EQ(CreateDragState.drawnKind, -1);
}

// ---- Creation in the perspective view ----------------------------------------------------------

TEST_F(ShapeEditingTest, ThePerspectiveViewBuildsABoxInThreeSteps) {
    inMetres(0.1f, GRID_SNAP);
    lookAt({1, -6, 4}, {1, 0.5f, 0.4f});
    Qvb_RedrawViews();
    struct Case {
        const char* what;
        float height;
        Vector3 low, high;
    };
    // The second case moves the pointer below the base, so the box reaches from -0.8 to 0. Here
    // the pointer chooses the side of the plane.
    const Case cases[] = {
        {"standing", 0.8f, {0, 0, 0}, {2, 1, 0.8f}},
        {"hanging", -0.8f, {0, 0, -0.8f}, {2, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        arm(4);
        const int32_t before = shapeCount();
        const QPoint from = pixelOf(3, {0, 0, 0}) + kHotSpot, to = pixelOf(3, {2, 1, 0}) + kHotSpot;
        press(3, from);
        move(3, (from + to) / 2);
        move(3, to);
        release(3, to);
        // Step 2 is the wait for the height after the base has been released.
        EXPECT_EQ(CreateDragState.step, 2);
        EXPECT_EQ(shapeCount(), before);
        // The target is above or below the corner where the base drag ended, at a height that is a
        // whole number of 0.1 grid steps.
        const QPoint up = pixelOf(3, {2, 1, c.height}) + kHotSpot;
        move(3, (to + up) / 2, Qt::NoButton);
        move(3, up, Qt::NoButton);
        // The text is the same for both cases: the height is shown without its sign.
        EXPECT_EQ(message(), QStringLiteral("高さ 0.8000m"));
        press(3, up);
        release(3, up);
        ASSERT_EQ(shapeCount(), before + 1);
        EXPECT_EQ(InteractionMode, UiMode::DragCreation);
        expectBox(boundsOf(before), c.low, c.high, 1e-3f);
    }
}

// Follows the same stages as the box, with one more for the top ratio, and checks that the ratio
// shown during the hover is the one the finished cylinder gets.
TEST_F(ShapeEditingTest, APerspectiveCylinderTakesItsTopRatioInStepsOfFivePercent) {
    inMetres(0.1f, GRID_SNAP);
    lookAt({1, -6, 4}, {1, 0.5f, 0.4f});
    arm(5);
    const QPoint from = pixelOf(3, {0, 0, 0}) + kHotSpot, to = pixelOf(3, {2, 1, 0}) + kHotSpot;
    press(3, from);
    move(3, (from + to) / 2);
    move(3, to);
    release(3, to);
    const QPoint up = pixelOf(3, {2, 1, 1}) + kHotSpot;
    move(3, up, Qt::NoButton);
    EXPECT_EQ(message(), QStringLiteral("高さ 1.0000m"));
    press(3, up);
    release(3, up);
    // Step 4 is the wait for the ratio; for a box the creation is finished at this click.
    EXPECT_EQ(CreateDragState.step, 4);
    // Half way from the top's centre to its corner.
    const QPoint half = pixelOf(3, {1.5f, 0.75f, 1}) + kHotSpot;
    move(3, half, Qt::NoButton);
    // The ratio lies in measure[1] while the mouse hovers. The tolerance of 0.051 allows one step
    // to either side of 0.5.
    const float ratio = CreateDragState.measure[1];
    EXPECT_NEAR(ratio, 0.5f, 0.051f);
    // Steps of 0.05 are whole numbers when multiplied by 20: 0.45 gives 9, 0.5 gives 10 and 0.55
    // gives 11.
    EXPECT_NEAR(ratio * 20, std::round(ratio * 20), 1e-4);
    EXPECT_EQ(message(), Mdl_RatioText(ratio));
    press(3, half);
    release(3, half);
    const int32_t shape = SelectionState.shape;
    ASSERT_GE(shape, 0);
    float top = 0, start = 0, end = 0;
    int32_t segments = 0, section = 0;
    Qvi_GetCylinderParameter(rootModel(), shape, &top, &segments, &start, &end, &section);
    EXPECT_FLOAT_EQ(top, ratio);
    EXPECT_NEAR(boundsOf(shape).high.z, 1, 1e-3);
}

TEST_F(ShapeEditingTest, AWallWithItsDefaultsIsMadeAtThePerspectiveRelease) {
    lookAt({1, -6, 4}, {1, 0.5f, 0});
    // With this switch on, the wall takes its stored height and thickness, so the release finishes
    // it and the height stage is left out. The drag from x = 0 to 2 gives a wall 2.7 high, with
    // the 0.1 thickness split as 0.05 on each side of the line.
    CreateSettings.useDefaultOnPerse[0] = 1;
    arm(1);
    const QPoint from = pixelOf(3, {0, 0, 0}) + kHotSpot, to = pixelOf(3, {2, 0, 0}) + kHotSpot;
    press(3, from);
    move(3, (from + to) / 2);
    move(3, to);
    release(3, to);
    ASSERT_EQ(shapeCount(), 1);
    EXPECT_EQ(CreateDragState.step, 0);
    expectBox(boundsOf(0), {0, -0.05f, 0}, {2, 0.05f, 2.7f}, 2e-3f);
}

TEST_F(ShapeEditingTest, ShiftMakesThePlanViewRectangleASquare) {
    arm(4);
    const QPoint from = pixelOf(2, {0, 0, 0}) + kHotSpot, to = pixelOf(2, {2, 0.5f, 0}) + kHotSpot;
    press(2, from);
    // The moves are built here because move() sends no modifiers. Shift must be held in the
    // release as well, as that is where the final rectangle is settled.
    for (const QPoint at : {(from + to) / 2, to}) {
        QMouseEvent event(QEvent::MouseMove, QPointF(at), area(2)->mapToGlobal(QPointF(at)),
                          Qt::NoButton, Qt::LeftButton, Qt::ShiftModifier);
        QCoreApplication::sendEvent(area(2), &event);
    }
    QTest::mouseRelease(area(2), Qt::LeftButton, Qt::ShiftModifier, to);
    ASSERT_EQ(shapeCount(), 1);
    // The longer side wins: 2 by 0.5 becomes 2 by 2. The height is the mean of the sides, so it is
    // 2 as well.
    expectBox(boundsOf(0), {0, 0, 0}, {2, 2, 2});
}

TEST_F(ShapeEditingTest, APressAboveTheHorizonIsRefused) {
    SavedView view = Mai_ReadView(0, 0);
    // The eye is 1 above the plane z = 0 and looks upwards, so the ray through the middle of the
    // view rises from there: 1 + 0.6 t reaches 0 only for negative t, behind the eye. The press
    // therefore has no point on the plane.
    view.eye = {0, -10, 1};
    view.direction = {0, 0.8f, 0.6f};
    Mai_SetCurrentView(view);
    Qvb_RedrawViews();
    arm(4);
    const QSize size = window_->areaSize(3);
    const QPoint centre(size.width() / 2, size.height() / 2);
    press(3, centre);
    EXPECT_EQ(message(), Mdl_PerspectiveRefusalText());
    // No drag has begun, as view -1 shows, and the command is dropped back to Selecting, unlike
    // the line drag, which stays armed.
    EXPECT_EQ(CreateDragState.view, -1);
    EXPECT_EQ(InteractionMode, UiMode::Selecting);
    release(3, centre);
}

// ---- Paste displacement through the edit commands ---------------------------------------------

TEST_F(ShapeEditingTest, PastedCopiesFollowTheLearnedDisplacement) {
    // With snapping off the copies land exactly at the computed offset. The interval of 0.5 stays
    // set, and the paste still uses it as the upper limit of its step.
    Qvi_SetGridMode(0);
    struct Case {
        const char* what;
        Vector3 size;
        // What the user does to the first copy before pasting again: 0 nothing, 1 nudge right,
        // 2 turn by Ctrl+Right, 3 cut it, 4 click another box first.
        int adjust;
    };
    // The first two cases check the size of the first step, the others what the second paste makes
    // of the user's action in between.
    const Case cases[] = {
        {"small box, its own size", {0.3f, 0.3f, 0.3f}, 0},
        {"long box, one grid step", {2, 0.3f, 0.3f}, 0},
        {"nudged copy", {0.3f, 0.3f, 0.3f}, 1},
        {"turned copy", {0.3f, 0.3f, 0.3f}, 2},
        {"cut copy", {0.3f, 0.3f, 0.3f}, 3},
        {"another click between", {0.3f, 0.3f, 0.3f}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The original gets index 0 and the other box index 1, so a pasted copy must have a higher
        // index than other.
        const int32_t original = box({0, 0, 0}, c.size);
        const int32_t other = box({-0.8f, -0.8f, 0}, {0.2f, 0.2f, 0.2f});
        Qvb_RedrawViews();
        // Selecting clicks take the pixel under the pointer itself, so no hot spot is added here.
        press(2, pixelOf(2, {0, 0, c.size.z}));
        release(2, pixelOf(2, {0, 0, c.size.z}));
        ASSERT_EQ(SelectionState.shape, original);
        run("CopyMenu");
        EXPECT_EQ(ClipboardKind, 1);
        run("PasteMenu");
        const int32_t first = SelectionState.shape;
        ASSERT_GT(first, other);
        const PlacementRecord a = placementOf(original), b = placementOf(first);
        // The step is the box's own x size, but at most one grid step: 0.3 stays 0.3 and 2 is cut
        // to 0.5. The same step applies in x and y, even for the long box that is only 0.3 deep.
        const float expected = c.size.x > 0.5f ? 0.5f : c.size.x;
        EXPECT_NEAR(b.location.x - a.location.x, expected, 1e-5);
        EXPECT_NEAR(b.location.y - a.location.y, expected, 1e-5);
        EXPECT_FLOAT_EQ(b.location.z, a.location.z);
        window_->setFocus();
        // Names the top view as the one the arrow keys refer to, so that Right moves towards +x
        // and Ctrl+Right turns about z.
        DrawAreaInput::of(window_.get()).pressedView = 2;
        if (c.adjust == 1)
            QTest::keyClick(area(2), Qt::Key_Right);
        else if (c.adjust == 2)
            QTest::keyClick(area(2), Qt::Key_Right, Qt::ControlModifier);
        else if (c.adjust == 3)
            run("CutMenu");
        else if (c.adjust == 4) {
            press(2, pixelOf(2, {-0.8f, -0.8f, 0.2f}));
            release(2, pixelOf(2, {-0.8f, -0.8f, 0.2f}));
            EXPECT_EQ(SelectionState.shape, other);
        }
        // After the cut the index first no longer stands for the copy, so the placement read
        // before it is used.
        const PlacementRecord adjusted = c.adjust == 3 ? b : placementOf(first);
        run("PasteMenu");
        const int32_t second = SelectionState.shape;
        ASSERT_GE(second, 0);
        const PlacementRecord s = placementOf(second);
        // The cut has put the copy itself on the clipboard, and the paste restores it in place
        // with no displacement.
        if (c.adjust == 3) {
            // Pasted after the cut of the copy: where the cut copy was.
            EXPECT_NEAR(s.location.x, b.location.x, 1e-5);
            EXPECT_NEAR(s.location.y, b.location.y, 1e-5);
        } else {
            // An evenly spaced row: the second step repeats the first copy's offset.
            EXPECT_NEAR(s.location.x - adjusted.location.x, adjusted.location.x - a.location.x,
                        1e-4);
            EXPECT_NEAR(s.location.y - adjusted.location.y, adjusted.location.y - a.location.y,
                        1e-4);
            // A turn is learned in the same way: each further copy is turned by the same angle
            // again.
            EXPECT_NEAR(s.rotation.z - adjusted.rotation.z, adjusted.rotation.z - a.rotation.z,
                        1e-3);
        }
        if (c.adjust == 1) {
            EXPECT_GT(adjusted.location.x - b.location.x, 0.1f);
        }
        if (c.adjust == 2) {
            EXPECT_NE(adjusted.rotation.z, 0);
        }
        // The next case starts from an empty model.
        Mdl_DeselectAll();
        // Follows the deselection, so nothing still refers to the shapes that are deleted next.
        Qvb_ApplyUiState(UiMode::Selecting);
        const int32_t model = rootModel();
        // Index 0 is deleted repeatedly because the remaining shapes move down. A failed deletion
        // leaves the loop, which would otherwise not end.
        while (Qvi_GetShapeNum(model) > 0)
            if (Qvi_DeleteShape(model, 0) <= 0)
                break;
    }
}

TEST_F(ShapeEditingTest, APartIsDisplacedByItsScaledBox) {
    Qvi_SetGridMode(0);
    // The box is 0.2 wide and the part's scale is 2, so the step is 0.4, below the 0.5 grid step,
    // and the copy lands at 1.4. Using the unscaled box would give 1.2.
    const int32_t part = partWithBox({0.2f, 0.2f, 0.2f}, {1, 1, 0}, 2);
    // The part is selected by code and not by a click, so the engine, SelectionState and the menu
    // state each have to be told before Copy can act on it.
    Qvi_SelectParts(part);
    SelectionState.parts = part;
    Qvb_ApplyUiState(UiMode::PartSelected);
    run("CopyMenu");
    // The clipboard kind tells a part (2) from a single shape (1).
    EXPECT_EQ(ClipboardKind, 2);
    run("PasteMenu");
    ASSERT_GT(SelectionState.parts, part);
    Vector3 l{}, r{}, s{};
    Qvi_GetPartsOffset(SelectionState.parts, &l, &r, &s);
    EXPECT_NEAR(l.x, 1.4f, 1e-5);
    EXPECT_NEAR(l.y, 1.4f, 1e-5);
}

// ---- Mouse placement ---------------------------------------------------------------------------

TEST_F(ShapeEditingTest, AMoveSnapsInThePlaneOfTheView) {
    const int32_t shape = box({1, 1, 0}, {0.4f, 0.4f, 0.4f});
    Qvb_RedrawViews();
    const QPoint at = pixelOf(2, {1, 1, 0.4f});
    // The pointer moves by 0.3 in x and 0.2 in y. The positions 1.3 and 1.2 snap to the 0.5 grid
    // as 1.5 and 1.0, so x moves a step and y falls back to its start. z lies across the top view
    // and is not touched.
    const QPoint by = pixelOf(2, {1.3f, 1.2f, 0.4f}) - at;
    press(2, at);
    ASSERT_EQ(SelectionState.shape, shape);
    move(2, at + by / 2);
    move(2, at + by);
    release(2, at + by);
    const PlacementRecord p = placementOf(shape);
    EXPECT_FLOAT_EQ(p.location.x, 1.5f);
    EXPECT_FLOAT_EQ(p.location.y, 1.0f);
    EXPECT_FLOAT_EQ(p.location.z, 0.0f);
    // One undo takes back the whole drag, although it consisted of two moves.
    run("UndoMenu");
    EXPECT_FLOAT_EQ(placementOf(shape).location.x, 1.0f);
}

TEST_F(ShapeEditingTest, InThePerspectiveViewTheAxisChoosesThePlaneOfMovement) {
    Qvi_SetGridMode(0);
    // Eye and box share x = 1, so a straight vertical mouse movement has no share in x; any change
    // there would be an error in the plane.
    lookAt({1, -6, 4}, {1, 1, 0});
    const int32_t shape = box({1, 1, 0}, {0.4f, 0.4f, 0.4f});
    struct Case {
        int32_t axis;
        bool xMoves, yMoves, zMoves;
    };
    // The same upward movement of the mouse pushes the box back along y with axis 0 and lifts it
    // along z with axis 2.
    for (const Case& c : {Case{0, false, true, false}, Case{2, false, false, true}}) {
        SCOPED_TRACE(c.axis);
        // Each case starts from the same placement, so the second does not inherit the movement of
        // the first.
        Vector3 start{1, 1, 0}, turn{}, size{0.4f, 0.4f, 0.4f};
        Qvi_SetShapeOffset(rootModel(), shape, &start, &turn, &size);
        PerspectiveAxis = c.axis;
        const QPoint at = pixelOf(3, {1, 1, 0.2f});
        press(3, at);
        ASSERT_EQ(SelectionState.shape, shape);
        move(3, at + QPoint(0, -10));
        move(3, at + QPoint(0, -20));
        release(3, at + QPoint(0, -20));
        const PlacementRecord p = placementOf(shape);
        EXPECT_EQ(std::fabs(p.location.x - 1) > 1e-3, c.xMoves) << p.location.x;
        EXPECT_EQ(p.location.y > 1.05f, c.yMoves) << p.location.y;
        EXPECT_EQ(p.location.z > 0.05f, c.zMoves) << p.location.z;
        // The drag uses the axis setting but must leave it as the user chose it.
        EXPECT_EQ(PerspectiveAxis, c.axis);
    }
}

TEST_F(ShapeEditingTest, HandleDragsTurnInUnitAnglesAndStretchInGridSteps) {
    // The drag function is called directly, with the handle set by hand, so the test does not
    // depend on the pixels at which the handles are drawn.
    const int32_t shape = box({1, 1, 0}, {0.4f, 0.4f, 0.4f});
    SelectionState.parts = -1;
    Mai_SelectShapeInEngine(rootModel(), shape);
    Qvb_ApplyUiState(UiMode::ShapeSelected);
    float degree = 15;
    Qvi_SetUnitDegree(&degree);
    const QPoint centre = pixelOf(2, {1, 1, 0});
    DragStartPlacement = {{1, 1, 0}, {}, {0.4f, 0.4f, 0.4f}};
    struct Case {
        const char* what;
        int16_t kind, axis;
        QPoint from, to; // relative to the box's centre pixel
    };
    // Kind 2 is a rotation handle and kind 1 a size handle; axis 1 is x and 3 is z. The rotation
    // goes from (30, 0) to (24, -20), about 39.8 degrees, which is no multiple of 15, so the unit
    // angle has to take effect.
    const Case cases[] = {
        {"rotation about z", 2, 3, {30, 0}, {24, -20}},
        {"size along +x", 1, 1, {6, 0}, {40, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Qvi_SetShapeOffset(rootModel(), shape, &DragStartPlacement.location,
                           &DragStartPlacement.rotation, &DragStartPlacement.size);
        // The start placement is read back from the engine, because the drag is worked out from it
        // and not from the last position.
        DragStartPlacement = placementOf(shape);
        Qvi_SelectShape(rootModel(), shape);
        Qvb_RedrawViews();
        // Read after the shape is selected and redrawn, so that the handle frame belongs to this
        // placement and not to the previous case.
        Mdl_ReadHandleFrame();
        SelectionState.dragHandleKind = c.kind;
        SelectionState.dragHandleAxis = c.axis;
        float pressX = float(centre.x() + c.from.x()), pressY = float(centre.y() + c.from.y());
        Mdl_DragSelection(2, 0, float(centre.x() + c.to.x()), float(centre.y() + c.to.y()), pressX,
                          pressY, pressX, pressY);
        const PlacementRecord p = placementOf(shape);
        if (c.kind == 2) {
            EXPECT_NE(p.rotation.z, 0);
            EXPECT_NEAR(std::fmod(std::fabs(p.rotation.z), 15.0f), 0, 1e-3) << p.rotation.z;
        } else {
            EXPECT_GT(p.size.x, 0.4f);
            // Twice the size must be a whole number, which means a multiple of the 0.5 grid. The
            // start size of 0.4 is none, so an unsnapped stretch would be noticed. The y size must
            // stay as it was.
            EXPECT_NEAR(p.size.x * 2, std::round(p.size.x * 2), 1e-3) << p.size.x;
            EXPECT_FLOAT_EQ(p.size.y, 0.4f);
        }
        DragStartPlacement = {{1, 1, 0}, {}, {0.4f, 0.4f, 0.4f}};
    }
}

TEST_F(ShapeEditingTest, GravityLaysAMovedBoxOnTheTableOrTheFloor) {
    Qvi_SetGridMode(0);
    GravityOn = true;
    const int32_t floor = box({0, 0, -0.05f}, {6, 6, 0.1f});
    const int32_t table = box({2, 0, 0.35f}, {1, 1, 0.7f});
    const int32_t moved = box({0, 0, 0}, {0.2f, 0.2f, 0.2f});
    Qvb_RedrawViews();
    struct Step {
        Vector3 to;
        float z; // the top of what the box lands on
    };
    // The expected heights come from the engine's bounds of the two supports. The box goes onto
    // the table first and then off it, so the second step shows that it also comes down again.
    const Step steps[] = {{{2, 0, 0}, boundsOf(table).high.z},
                          {{0.5f, -1.5f, 0}, boundsOf(floor).high.z}};
    EXPECT_NEAR(steps[0].z - steps[1].z, 0.7f, 1e-5);
    for (const Step& step : steps) {
        const PlacementRecord p = placementOf(moved);
        // The press point is worked out anew for each step from where the box now lies.
        const QPoint at = pixelOf(2, {p.location.x, p.location.y, p.location.z + 0.2f});
        const QPoint to = pixelOf(2, step.to);
        press(2, at);
        ASSERT_EQ(SelectionState.shape, moved);
        move(2, (at + to) / 2);
        move(2, to);
        release(2, to);
        EXPECT_NEAR(placementOf(moved).location.z, step.z, 1e-3) << step.to.x;
    }
}

TEST_F(ShapeEditingTest, TheReferencePlaneMarksShowInThePlanViewsOnly) {
    CreateSettings.basePlane = {0, 0, 0};
    Qvb_RedrawViews();
    const QImage& top = viewAreaHost()->canvas(2);
    const QPoint origin = pixelOf(2, {0, 0, 0});
    const QColor red(255, 0, 0);
    // The marks sit at the edges of the view: the one for the x position near the bottom in the
    // origin's column, the one for the y position near the left edge in the origin's row.
    EXPECT_EQ(top.pixelColor(origin.x(), top.height() - 5), red);
    EXPECT_EQ(top.pixelColor(2, origin.y()), red);
}

// ---- Wall fitting ------------------------------------------------------------------------------

TEST_F(ShapeEditingTest, AWindowPartDraggedIntoTwoWallsCutsOpeningsThatUndoTakesBack) {
    // Without snapping the part lands where the mouse puts it, on the crossing of the two walls.
    Qvi_SetGridMode(0);
    const int32_t model = rootModel();
    struct WallRow {
        Vector3 at;
        float angle;
    };
    // Two walls 3.6 long and 2.4 high cross at the origin, one along x and one turned by 90
    // degrees along y, so one drop touches both.
    for (const WallRow& w : {WallRow{{0, 0, 1.2f}, 0}, WallRow{{0, 0, 1.2f}, 90}}) {
        const int32_t wall = Qvi_CreateShape(model, 9);
        Vector3 location = w.at, rotation{0, 0, w.angle}, size{3.6f, 0.1f, 2.4f};
        Qvi_SetShapeOffset(model, wall, &location, &rotation, &size);
    }
    const int32_t part = partWithBox({0.9f, 0.05f, 1.2f}, {-1.5f, -1.5f, 0.6f}, 1);
    // The checked menu item switches the cutting of openings on; it is unchecked again at the end
    // of the test.
    window_->setItemChecked("OpenWindowMode", -1, true);
    Qvb_RedrawViews();
    // Both ends carry the same offset of 12 pixels, so the part still moves by exactly the
    // distance from its start to the origin.
    const QPoint from = pixelOf(2, {-1.5f, -1.5f, 1.8f}) + QPoint(12, 12);
    const QPoint to = pixelOf(2, {0, 0, 1.8f}) + QPoint(12, 12);
    press(2, from);
    ASSERT_EQ(SelectionState.parts, part);
    move(2, (from + to) / 2);
    move(2, to);
    release(2, to);
    for (int32_t wall : {0, 1}) {
        SCOPED_TRACE(wall);
        int32_t type = 0, section = 0, inner = 0;
        float width = 0, height = 0, left = 0, sill = 0;
        Qvi_GetWallParameter(model, wall, &type, &width, &height, &left, &sill, &section, &inner);
        // Type 2 is a wall with a window opening and 0 a plain one. Width and height are fractions
        // of the wall: 0.9 / 3.6 = 0.25 and 1.2 / 2.4 = 0.5.
        EXPECT_EQ(type, 2);
        EXPECT_NEAR(width, 0.25f, 0.02f);
        EXPECT_NEAR(height, 0.5f, 1e-3);
    }
    // One saved entry for each wall that was cut; they are what the undo puts back.
    EXPECT_EQ(WallBackup.walls.size(), 2u);
    run("UndoMenu");
    for (int32_t wall : {0, 1}) {
        // Starts at -1, so that the expected 0 must come from the engine and not from the initial
        // value.
        int32_t type = -1, section = 0, inner = 0;
        float width = 0, height = 0, left = 0, sill = 0;
        Qvi_GetWallParameter(model, wall, &type, &width, &height, &left, &sill, &section, &inner);
        EXPECT_EQ(type, 0) << wall;
    }
    Vector3 l{}, r{}, s{};
    // The same single undo also returns the part to where the drag began.
    Qvi_GetPartsOffset(part, &l, &r, &s);
    EXPECT_NEAR(l.x, -1.5f, 1e-5);
    window_->setItemChecked("OpenWindowMode", -1, false);
}

// ---- Creation settings -------------------------------------------------------------------------

TEST_F(ShapeEditingTest, AFirstStartWritesTheDefaultsAndReadsThemInTheUnit) {
    // Without the registry file the load finds no values, as on a first start, and has to write
    // its defaults.
    std::remove(userRootFile().c_str());
    Qvi_SetUnit(1);
    Mdl_LoadCreateSettings();
    // The unit is centimetres, so the defaults of 2.7 m, 0.1 m and 1 m are read as 270, 10 and
    // 100, while the stored texts stay in metres.
    EXPECT_FLOAT_EQ(CreateSettings.wallDefaultHeight, 270);
    EXPECT_FLOAT_EQ(CreateSettings.wallDefaultThickness, 10);
    EXPECT_FLOAT_EQ(CreateSettings.floorDefaultHeight, 10);
    EXPECT_FLOAT_EQ(CreateSettings.modelDefaultHeight, 100);
    EXPECT_EQ(CreateSettings.createMethod, 1);
    EXPECT_EQ(readString(1, "Environment", "WallDefaultHeight"), QStringLiteral("2.7"));
    EXPECT_EQ(readString(1, "Environment", "BaseDir1"), QStringLiteral("-1"));
    int32_t method = 0;
    ASSERT_TRUE(readLong(1, "Environment", "ModelCreateMethod", &method));
    EXPECT_EQ(method, 1);
    // Saved in metres whatever the unit.
    CreateSettings.wallDefaultHeight = 250;
    // 250 cm is written as 2.5, the reverse of the conversion made on loading.
    Mdl_SaveCreateDefaults();
    EXPECT_EQ(readString(1, "Environment", "WallDefaultHeight"), QStringLiteral("2.5"));
    EXPECT_EQ(PanelLeft, 1000);
    EXPECT_EQ(PanelTop, 2000);
}

TEST_F(ShapeEditingTest, TheCreationDefaultsDialogChangesWhileOpenAndWritesOnlyOnOk) {
    const CreateSettingsRecord before = CreateSettings;
    // Registered first, because run() below returns only when the dialog has been closed from
    // inside this function.
    onNextModal([](QDialog* dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("新規形状作成方法の設定"));
        auto* fixed = control<QAbstractButton>(dialog, "DefaultHeightOption", 0);
        auto* mean = control<QAbstractButton>(dialog, "DefaultHeightOption", 4);
        auto* height = control<QLineEdit>(dialog, "DefaultHeightText");
        ASSERT_TRUE(fixed && mean && height);
        // The option for the mean of the sides is the default, and the fixed height can be typed
        // only after the fixed option is chosen.
        EXPECT_TRUE(mean->isChecked());
        EXPECT_FALSE(height->isEnabled());
        fixed->click();
        EXPECT_TRUE(height->isEnabled());
        enter(height, QStringLiteral("3"));
        // The edit reaches the live CreateSettings at once, before OK. Cancel therefore has to
        // restore a copy, which the checks after run() confirm.
        EXPECT_FLOAT_EQ(CreateSettings.modelDefaultHeight, 3);
        enter(control<QLineEdit>(dialog, "WallDefaultText", 0), QStringLiteral("2.5"));
        EXPECT_FLOAT_EQ(CreateSettings.wallDefaultHeight, 2.5f);
        control<QAbstractButton>(dialog, "CancelCommand")->click();
    });
    run("ModelCreateDefaultMenu");
    EXPECT_FLOAT_EQ(CreateSettings.modelDefaultHeight, before.modelDefaultHeight);
    EXPECT_FLOAT_EQ(CreateSettings.wallDefaultHeight, before.wallDefaultHeight);
    EXPECT_EQ(CreateSettings.defaultHeightMode, before.defaultHeightMode);
    // The stored text still has the default, so neither the edits nor the cancel wrote to the
    // registry.
    EXPECT_EQ(readString(1, "Environment", "WallDefaultHeight"), QStringLiteral("2.7"));

    onNextModal([](QDialog* dialog) {
        control<QAbstractButton>(dialog, "DefaultHeightOption", 1)->click();
        enter(control<QLineEdit>(dialog, "FloorDefaultText"), QStringLiteral("0.25"));
        control<QAbstractButton>(dialog, "OKCommand")->click();
    });
    // Second round, closed with OK: the same kind of edits now stay in CreateSettings and are
    // written to the registry.
    run("ModelCreateDefaultMenu");
    EXPECT_EQ(CreateSettings.defaultHeightMode, 1);
    int32_t mode = 0;
    ASSERT_TRUE(readLong(1, "Environment", "ModelDefaultHeightSW", &mode));
    EXPECT_EQ(mode, 1);
    EXPECT_EQ(readString(1, "Environment", "FloorDefaultHeight"), QStringLiteral("0.25"));
}

TEST_F(ShapeEditingTest, TheReferencePlaneDialogPutsItsCopyBackOnCancel) {
    onNextModal([](QDialog* dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("配置基準位置の設定"));
        // Each pair of direction buttons has index 0 for -1 and index 1 for +1, so the defaults
        // show as +1 for z and -1 for y.
        EXPECT_TRUE(control<QAbstractButton>(dialog, "DirOptionZ", 1)->isChecked());
        EXPECT_TRUE(control<QAbstractButton>(dialog, "DirOptionY", 0)->isChecked());
        control<QAbstractButton>(dialog, "DirOptionZ", 0)->click();
        EXPECT_EQ(CreateSettings.baseDir[2], -1);
        enter(control<QLineEdit>(dialog, "BaseText", 2), QStringLiteral("0.5"));
        EXPECT_FLOAT_EQ(CreateSettings.basePlane.z, 0.5f);
        // reject() is what closing the window leads to, so this covers leaving without the Cancel
        // button.
        dialog->reject(); // the close box
    });
    run("AllocateBaseSet");
    // The direction and the plane had both changed while the dialog was open, and both are back.
    EXPECT_EQ(CreateSettings.baseDir[2], 1);
    EXPECT_FLOAT_EQ(CreateSettings.basePlane.z, 0);
    EXPECT_EQ(readString(1, "Environment", "BasePlaneZ"), QStringLiteral("0.0"));
    onNextModal([](QDialog* dialog) {
        enter(control<QLineEdit>(dialog, "BaseText", 2), QStringLiteral("0.5"));
        control<QAbstractButton>(dialog, "DirOptionX", 0)->click();
        control<QAbstractButton>(dialog, "OKCmd")->click();
    });
    run("AllocateBaseSet");
    EXPECT_EQ(readString(1, "Environment", "BasePlaneZ"), QStringLiteral("0.5"));
    EXPECT_EQ(readString(1, "Environment", "BaseDir0"), QStringLiteral("-1"));
    // The plane is a plain number: a switch to centimetres keeps it.
    Qvi_SetUnit(1);
    // Loading again would turn the stored 0.5 into 50 if the plane were converted like the other
    // lengths.
    Mdl_LoadCreateSettings();
    EXPECT_FLOAT_EQ(CreateSettings.basePlane.z, 0.5f);
}

// A length typed into a settings dialog is kept as the shortest text that reads back as the
// same single, in metres whatever the unit, not as the digits of its double.
TEST_F(ShapeEditingTest, TypedSettingsAreKeptAsTheirShortestText) {
    struct Case {
        const char* item;
        int32_t unit;
        const char* format;
        const char* box;
        int index;
        const char* typed;
        const char* value;
        const char* kept;
    };
    // Shown in the unit of the row and stored in metres: 150 mm is kept as 0.15 and 12.3 cm as
    // 0.123. The single nearest to 0.15 widens to the double 0.15000000596…, which is the text
    // that must not appear.
    const Case cases[] = {
        {"ModelCreateDefaultMenu", 2, "####0.0000", "WallDefaultText", 1, "0.15",
         "WallDefaultThickness", "0.15"},
        {"ModelCreateDefaultMenu", 2, "####0.0000", "WallDefaultText", 0, "2.45",
         "WallDefaultHeight", "2.45"},
        {"ModelCreateDefaultMenu", 2, "####0.0000", "FloorDefaultText", -1, "0.3",
         "FloorDefaultHeight", "0.3"},
        {"ModelCreateDefaultMenu", 2, "####0.0000", "DefaultHeightText", -1, "1.1",
         "ModelDefaultHeight", "1.1"},
        {"ModelCreateDefaultMenu", 0, "####0", "WallDefaultText", 1, "150", "WallDefaultThickness",
         "0.15"},
        {"ModelCreateDefaultMenu", 1, "####0.0", "WallDefaultText", 1, "12.3",
         "WallDefaultThickness", "0.123"},
        {"AllocateBaseSet", 2, "####0.0000", "BaseText", 2, "0.3", "BasePlaneZ", "0.3"},
        {"AllocateBaseSet", 2, "####0.0000", "BaseText", 0, "-1.7", "BasePlaneX", "-1.7"},
        {"EnvMenu", 2, "####0.0000", "IntervalText", -1, "0.15", "GridInterval", "0.15"},
        {"EnvMenu", 2, "####0.0000", "TallText", -1, "1.65", "Tall", "1.65"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.value) + " " + c.typed);
        inUnit(c.unit, QString::fromLatin1(c.format), 0.5f, GRID_SNAP, 1);
        // Capturing the case by reference works because run() does not return before the dialog is
        // closed, while c is still alive.
        onNextModal([&](QDialog* dialog) {
            // The height field is disabled until the fixed option is chosen. The other dialogs
            // have no such control, so the lookup gives null and the click is left out.
            if (auto* fixed = control<QAbstractButton>(dialog, "DefaultHeightOption", 0))
                fixed->click();
            auto* box = control<QLineEdit>(dialog, c.box, c.index);
            ASSERT_NE(box, nullptr);
            enter(box, QString::fromLatin1(c.typed));
            // The dialogs name their OK button differently, so the second name is tried when the
            // first is not found.
            auto* ok = control<QAbstractButton>(dialog, "OKCommand");
            (ok ? ok : control<QAbstractButton>(dialog, "OKCmd"))->click();
        });
        run(c.item);
        EXPECT_EQ(readString(1, "Environment", c.value), QString::fromLatin1(c.kept));
    }
    inMetres(0.5f, GRID_SNAP);
}

TEST_F(ShapeEditingTest, EveryDragCursorIsOurPictureWithItsPointTenPixelsUpAndLeft) {
    for (const char* name : {"DrgFloor", "DrgWall", "DrgRoof", "DrgSpher", "DrgCube", "DrgCylin",
                             "DrgPole", "DrgRing", "DrgRevol", "DrgPull", "DrgSweep"}) {
        SCOPED_TRACE(name);
        for (const char* folder : {"bitmap/", "bitmap/ex/"}) {
            const QImage picture(productSettings().ProgramDir() + QString::fromLatin1(folder) +
                                 QString::fromLatin1(name) + QStringLiteral(".ico"));
            ASSERT_FALSE(picture.isNull()) << folder;
            EXPECT_EQ(picture.size(), QSize(32, 32));
            // The creation point lies 10 pixels up and left of the hot spot (the centre).
            EXPECT_EQ(picture.pixelColor(6, 6), QColor(Qt::black));
            EXPECT_EQ(picture.pixelColor(16 + 10, 16 - 10).alpha(), 0);
        }
    }
    // Arming a command must also put a cursor other than the arrow on the window.
    arm(4);
    EXPECT_NE(window_->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(ShapeEditingTest, AShapeTheEngineCannotPlaceLeavesNothingSelected) {
    // A current layer the engine no longer has: no model can be attached for the new shape.
    const int32_t part = Qvi_CreateChildParts(0);
    // The deleted part's index is kept as the current layer, so the creation runs into an engine
    // failure after a valid drag.
    Qvi_DeleteParts(part);
    CurrentLayerPart = part;
    arm(4);
    createDrag(2, {0.1f, 0.2f, 0}, {1.4f, 0.9f, 0});
    // After the failure the selection must be fully empty: a leftover shape or model index would
    // make later commands act on something that does not exist. Nothing may land in the root model
    // instead, either.
    EXPECT_EQ(SelectionState.shape, -1);
    EXPECT_EQ(SelectionState.model, -1);
    EXPECT_EQ(SelectionState.newShape, 0);
    EXPECT_EQ(shapeCount(), 0);
    CurrentLayerPart = 0;
}
