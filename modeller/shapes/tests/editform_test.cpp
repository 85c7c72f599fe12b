// The profile editor on real widgets over a real engine shape: the editor is hosted by a test
// dialog standing in for the revolve dialog, driven with mouse and key events at profile points,
// and read back through the shared profile, the engine and the test's own registry folder.
#include "modellertest.h"

#include "common/geometry.h"
#include "common/mainstate.h"
#include "settings/regsettings.h"
#include "shapes/editform.h"

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <gtest/gtest.h>

using namespace modellertest;

namespace {

// The calling dialog: a revolve shape of the engine and a window that the editor hides.
class TestCaller : public ProfileEditorCaller {
public:
    // Creates an engine shape of the same type number that shapeType() reports, and shows the
    // window so that a test can see the editor hide it and bring it back.
    TestCaller() {
        model_ = Qvi_CreateModel();
        shape_ = Qvi_CreateShape(model_, 6);
        window.setWindowTitle(QStringLiteral("回転体"));
        window.show();
    }
    int32_t shapeType() const override { return 6; }
    int32_t model() const override { return model_; }
    int32_t shape() const override { return shape_; }
    // Fixed values for the revolve: 12 segments over the full turn from 0 to 360.
    ProfileKindParameters kindParameters() const override {
        ProfileKindParameters k;
        k.segments = 12;
        k.start = 0;
        k.end = 360;
        return k;
    }
    // Just counts the calls, so a test can check how often the editor asked for the selection to
    // be written.
    void writeSelection() override { ++selectionWrites; }
    void hideCaller() override { window.hide(); }
    void showCallerOnTop() override {
        window.show();
        ++shownAgain;
    }
    // The profile the engine holds now.
    std::vector<ProfilePoint> engineProfile() const {
        // The number of points is asked for first, because the two buffers handed over below must
        // already have that length.
        int32_t count = 0;
        Qvi_GetRevolvePointNum(model_, shape_, &count);
        std::vector<ProfilePoint> points(count);
        std::vector<int32_t> flags(count);
        QvSafeArray p{sizeof(ProfilePoint), 0, uint32_t(count), points.data()};
        QvSafeArray f{sizeof(int32_t), 0, uint32_t(count), flags.data()};
        int32_t segments, smoothing, sect;
        float start, end;
        // The call returns the whole parameter set at once; the values other than the points are
        // taken and dropped.
        Qvi_GetRevolveParameter(model_, shape_, &segments, &start, &end, &smoothing, &sect, count,
                                &p, &f);
        return points;
    }

    QDialog window;
    int selectionWrites = 0;
    int shownAgain = 0;

private:
    int32_t model_ = -1, shape_ = -1;
};

// Flags that are not given become 0, so the two arrays start with equal length. A case that needs
// arrays longer than the count lowers ProfileCount afterwards.
void setProfile(const std::vector<ProfilePoint>& points, std::vector<int32_t> flags = {}) {
    ProfilePoints = points;
    flags.resize(points.size(), 0);
    ProfileFlags = flags;
    ProfileCount = int32_t(points.size());
}

// The corners run anticlockwise from the lower left. The profile is open: no side joins index 3 to
// index 0.
const std::vector<ProfilePoint> kSquare{{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
// Symmetric about x = 0 with its ends at (-1, 0) and (1, 0), so the centre of an arc through both
// ends lies on the y axis, which keeps the expected arc values simple.
const std::vector<ProfilePoint> kLine{{-1, 0}, {-0.5f, 0.5f}, {0, 0.8f}, {0.5f, 0.5f}, {1, 0}};

// Drives one editor through real events. open() fills the shared profile and loads the editor for
// a fresh caller, the helpers send input in profile units, and the cases read the result from the
// shared arrays, the editor's own copy, the engine and the registry.
class EditForm : public ::testing::Test {
protected:
    void SetUp() override {
        app();
        Qvi_RegSetProductCode(currentEdition().productCode);
        Qvi_RegSetDefaultRoot(1);
        // Every case starts as a first use, also when the cases share one process.
        EngineString environment{std::string_view("Environment")};
        Qvi_RegDeleteKey(environment.ref());
        ASSERT_EQ(Qvi_Initialize(), 0);
        ImageFolder =
            QString::fromStdString(qvtest::stageDir()) + QStringLiteral("/share/quorvel/bitmap/");
    }

    // Opens the editor on the profile and shows it (the modal run is the caller's exec).
    Mdl_EditForm& open(const std::vector<ProfilePoint>& points, std::vector<int32_t> flags = {}) {
        setProfile(points, std::move(flags));
        caller = std::make_unique<TestCaller>();
        form = std::make_unique<Mdl_EditForm>();
        // loadFor prepares the editor without a modal loop, so the case goes on running and can
        // send events itself.
        form->loadFor(caller.get());
        form->show();
        return *form;
    }

    // Positions are given in profile units and mapped through the view's transform at the moment
    // of the event. After a zoom or a scroll the same numbers therefore reach another pixel but
    // the same profile point.
    void mouse(QEvent::Type type, double x, double y, Qt::MouseButton button = Qt::LeftButton,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        ProfilePicture* picture = form->picture();
        const QPointF local = picture->viewTransform().map(QPointF(x, y));
        // Qt names no causing button for a move and no held button for a release. A move sent here
        // carries the left button as held unless told otherwise, also where a case means plain
        // hovering.
        const Qt::MouseButton eventButton = type == QEvent::MouseMove ? Qt::NoButton : button;
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : button;
        QMouseEvent event(type, local, picture->mapToGlobal(local), eventButton, held, modifiers);
        QApplication::sendEvent(picture, &event);
    }
    void click(double x, double y, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        mouse(QEvent::MouseButtonPress, x, y, Qt::LeftButton, modifiers);
        mouse(QEvent::MouseButtonRelease, x, y, Qt::LeftButton, modifiers);
    }
    // Goes through the midpoint before the end, so the editor has to erase and redraw its moving
    // figure at least once on the way.
    void drag(double x0, double y0, double x1, double y1) {
        mouse(QEvent::MouseButtonPress, x0, y0);
        mouse(QEvent::MouseMove, (x0 + x1) / 2, (y0 + y1) / 2);
        mouse(QEvent::MouseMove, x1, y1);
        mouse(QEvent::MouseButtonRelease, x1, y1);
    }
    // Keys go to the picture, not to the window, since the picture takes the arrow, Space and
    // Delete keys.
    void key(int k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(form->picture(), Qt::Key(k), modifiers);
    }
    void trigger(const char* name) {
        QAction* item = form->menuItem(QString::fromLatin1(name));
        // A missing item fails the case, but ASSERT leaves just this helper and the calling test
        // continues.
        ASSERT_NE(item, nullptr) << name;
        item->trigger();
    }
    template <class T> T* child(const char* name) {
        return form->findChild<T*>(QString::fromLatin1(name));
    }
    // Runs the one-number dialog that the action opens, typing the text and pressing OK.
    bool runNumberDialog(const char* item, const QString& text, bool* closed) {
        bool seen = false;
        // Queued before the trigger, because the trigger does not return while the modal dialog is
        // open; the timer then fires inside the dialog's own event loop.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<Mdl_GridForm*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            seen = true;
            // Types and presses OK without leaving the box first, so the check that OK makes is
            // the one under test.
            dialog->scaleValue()->setText(text);
            dialog->findChild<QPushButton*>(QStringLiteral("OkCmd"))->click();
            *closed = !dialog->isVisible();
            // A dialog still visible has refused the entry. It must be rejected here, or its loop
            // would go on and the trigger would not return.
            if (dialog->isVisible())
                dialog->reject();
        });
        trigger(item);
        return seen;
    }
    // The editor keeps its own points beside the shared ones, and after a finished action both
    // must agree exactly. Just the first ProfileCount entries count; the arrays may be longer.
    void expectArraysEqual() {
        for (int i = 0; i < ProfileCount; ++i) {
            EXPECT_EQ(ProfilePoints[i].x, form->editPoints()[i].x) << i;
            EXPECT_EQ(ProfilePoints[i].y, form->editPoints()[i].y) << i;
        }
    }
    void selectAll() { trigger("SelectAllMenu"); }

    // Declared before the editor and so destroyed after it, which keeps the caller alive as long
    // as the editor that refers to it.
    std::unique_ptr<TestCaller> caller;
    std::unique_ptr<Mdl_EditForm> form;
};

} // namespace

// ---- Opening, settings, closing -----------------------------------------------------------

TEST_F(EditForm, FirstUseCreatesTheSettingsAndOkWritesThem) {
    // SetUp has deleted the settings key, so the editor has to fall back to its defaults and show
    // them in menu, buttons and boxes alike.
    Mdl_EditForm& f = open(kSquare);
    EXPECT_FALSE(caller->window.isVisible());
    EXPECT_TRUE(f.menuItem("ArcSentorMenu")->isChecked());
    EXPECT_TRUE(child<QRadioButton>("Option1(0)")->isChecked());
    EXPECT_TRUE(f.menuItem("L_RoundMenu")->isChecked());
    EXPECT_FALSE(f.menuItem("R_RoundMenu")->isChecked());
    // The mode is -1 when on, matching the checked AddMode button on the next line.
    EXPECT_EQ(f.addMode(), -1);
    EXPECT_TRUE(f.button("AddMode")->isChecked());
    EXPECT_TRUE(f.button("SnapGrid")->isChecked());
    EXPECT_EQ(child<QLineEdit>("R_Text")->text(), QStringLiteral("0.5"));
    EXPECT_TRUE(child<QCheckBox>("SepChk")->isChecked());
    EXPECT_EQ(child<QLineEdit>("SepCnt")->text(), QStringLiteral("5"));
    EXPECT_FALSE(f.menuItem("undoMenu")->isEnabled());
    // Read before OK is pressed: opening alone has already stored the defaults.
    EXPECT_EQ(readString(1, "Environment", "ShpRadius"), QStringLiteral("0.5"));

    // Change four settings, then OK: written as the controls stand.
    f.menuItem("ArcRadiusMenu")->trigger();
    f.menuItem("R_RoundMenu")->trigger();
    f.menuItem("SelModeMenu")->trigger();
    f.button("SnapGrid")->trigger();
    child<QLineEdit>("R_Text")->setText(QStringLiteral("2.5"));
    // The choice made in the menu must also show in the option button, and the tool button for the
    // grid must uncheck the menu item, as each pair stands for one setting.
    EXPECT_TRUE(child<QRadioButton>("Option1(1)")->isChecked());
    EXPECT_TRUE(f.menuItem("snapGridMenu")->isChecked() == false);
    child<QPushButton>("OKCmd")->click();
    EXPECT_FALSE(f.isVisible());
    EXPECT_TRUE(caller->window.isVisible());
    EXPECT_EQ(caller->shownAgain, 1);
    // The first four follow from the changes above. ShpClockwise is 0 with R_RoundMenu chosen, and
    // ShpSeparate stays 1 because its box was not touched.
    const struct {
        const char* name;
        int32_t value;
    } written[] = {{"ShpOperationCenter", 0},
                   {"ShpClockwise", 0},
                   {"ShpMouseAddPoint", 0},
                   {"ShpSnapGrid", 0},
                   {"ShpSeparate", 1}};
    for (const auto& w : written) {
        // Starts at -1, a value none of the settings is expected to have, so an output left
        // unfilled cannot pass for a stored 0.
        int32_t value = -1;
        ASSERT_TRUE(readLong(1, "Environment", w.name, &value)) << w.name;
        EXPECT_EQ(value, w.value) << w.name;
    }
    EXPECT_EQ(readString(1, "Environment", "ShpRadius"), QStringLiteral("2.5"));
    EXPECT_EQ(readString(1, "Environment", "ShpSeparateCount"), QStringLiteral("5"));
}

TEST_F(EditForm, OkWithoutChangesLeavesTheProfileAsFilledAndCancelWritesNothing) {
    // Arrays longer than the count, as the calling dialogs may hold them.
    std::vector<ProfilePoint> points = kLine;
    points.push_back({7, 7});
    setProfile(points, {0, 1, 0, 1, 0, 1});
    // The sixth entry now lies beyond the profile. OK has to leave it and its flag in place
    // instead of cutting the arrays to the count.
    ProfileCount = 5;
    caller = std::make_unique<TestCaller>();
    form = std::make_unique<Mdl_EditForm>();
    form->loadFor(caller.get());
    form->show();
    form->findChild<QPushButton*>(QStringLiteral("OKCmd"))->click();
    EXPECT_EQ(ProfileCount, 5);
    ASSERT_EQ(ProfilePoints.size(), 6u);
    for (std::size_t i = 0; i < points.size(); ++i) {
        EXPECT_EQ(ProfilePoints[i].x, points[i].x);
        EXPECT_EQ(ProfilePoints[i].y, points[i].y);
    }
    EXPECT_EQ(ProfileFlags, (std::vector<int32_t>{0, 1, 0, 1, 0, 1}));

    // A changed profile and Cancel: the profile as it was, the settings not written again.
    open(kSquare);
    // An edited box and a quarter turn give Cancel both a setting and a profile to discard.
    child<QLineEdit>("R_Text")->setText(QStringLiteral("9"));
    selectAll();
    trigger("rotate90Menu");
    child<QPushButton>("CancelCmd")->click();
    EXPECT_FALSE(form->isVisible());
    // One, not two: open() made a new caller, and the count of the first part went with the old
    // one.
    EXPECT_EQ(caller->shownAgain, 1);
    EXPECT_EQ(ProfilePoints[0].x, -1);
    EXPECT_EQ(ProfilePoints[0].y, -1);
    EXPECT_EQ(readString(1, "Environment", "ShpRadius"), QStringLiteral("0.5"));
}

TEST_F(EditForm, PreviewSendsTheEditedProfileToTheEngine) {
    Mdl_EditForm& f = open(kSquare);
    // An arrow key moves the current point, index 0 after opening, by 0.05: x goes from -1 to
    // -0.95.
    key(Qt::Key_Right);
    child<QPushButton>("PreviewCmd")->click();
    const std::vector<ProfilePoint> engine = caller->engineProfile();
    ASSERT_EQ(engine.size(), 4u);
    EXPECT_FLOAT_EQ(engine[0].x, -0.95f);
    EXPECT_FLOAT_EQ(engine[0].y, -1);
    // The count runs from the creation of the caller, so writes made while the editor opens are
    // part of it.
    EXPECT_EQ(caller->selectionWrites, 2);
    EXPECT_TRUE(f.isVisible());
    // Cancel: the shared profile returns, the engine keeps what was previewed.
    child<QPushButton>("CancelCmd")->click();
    EXPECT_EQ(ProfilePoints[0].x, -1);
    EXPECT_FLOAT_EQ(caller->engineProfile()[0].x, -0.95f);
}

TEST_F(EditForm, ACoincidentProfileIsRefusedByPreviewAndOk) {
    // Collects the message boxes, so a case can compare their number and text afterwards.
    BoxRecorder boxes;
    Mdl_EditForm& f = open({{0, 0}, {0, 0}, {0, 0}});
    // Taken after opening, so any difference later can come just from the two buttons.
    const std::vector<ProfilePoint> before = caller->engineProfile();
    child<QPushButton>("PreviewCmd")->click();
    child<QPushButton>("OKCmd")->click();
    // One box for each button: the check stands in front of both the preview and the OK.
    ASSERT_EQ(boxes.boxes.size(), 2u);
    for (const Box& box : boxes.boxes)
        EXPECT_EQ(box.text, QStringLiteral("すべての頂点が重なっているため、形状作成できません。"));
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(caller->engineProfile().size(), before.size());
    // Opening created the settings; OK did not get as far as writing them.
    int32_t value = -1;
    ASSERT_TRUE(readLong(1, "Environment", "ShpOperationCenter", &value));
    // 1 is the default stored on opening, so a later value would show that OK had written the
    // settings.
    EXPECT_EQ(value, 1);
    // Points all at the origin still get a view of 1 profile unit and a usable scroll scale.
    EXPECT_FLOAT_EQ(f.view().half, 1.8f);
    // The view is 2 * 1.8 = 3.6 wide and holds 40 grid intervals: 3.6 / 40 = 0.09.
    EXPECT_FLOAT_EQ(f.gridStep(), 0.09f);
    EXPECT_EQ(f.scrollMinimum(false), 10);
    child<QPushButton>("CancelCmd")->click();
    EXPECT_FALSE(f.isVisible());
}

// ---- View ---------------------------------------------------------------------------------

TEST_F(EditForm, TheUnitProfileOpensOnItsViewGridAndBars) {
    // The largest coordinate is 1 and the view reaches 1.8 times as far from the origin, which
    // gives a width of 3.6. The height is negative because y grows upwards while pixel rows grow
    // downwards.
    Mdl_EditForm& f = open(kSquare);
    EXPECT_FLOAT_EQ(f.view().top, 1.8f);
    EXPECT_FLOAT_EQ(f.view().left, -1.8f);
    EXPECT_FLOAT_EQ(f.view().width, 3.6f);
    EXPECT_FLOAT_EQ(f.view().height, -3.6f);
    EXPECT_FLOAT_EQ(f.gridStep(), 0.09f);
    // The pick tolerance is 0.6 of a grid step: 0.6 * 0.09 = 0.054.
    EXPECT_FLOAT_EQ(f.tolerance(), 0.054f);
    // The limits are reversed by design of the scale: the minimum is the positive end and the
    // maximum the negative one.
    for (bool vertical : {false, true}) {
        EXPECT_EQ(f.scrollMinimum(vertical), 10);
        EXPECT_EQ(f.scrollMaximum(vertical), -10);
        EXPECT_EQ(f.scrollValue(vertical), 0);
    }
    // The drawing is in profile units: along the row at y = 0.5 lie the vertical grid lines
    // in their grey, the y axis twice as wide in its own, and the profile's right side in black;
    // the current point's marker is red.
    const QImage& image = f.picture()->image();
    EXPECT_EQ(image.width(), image.height());
    const QPointF origin = f.picture()->viewTransform().map(QPointF(0, 0));
    EXPECT_NEAR(origin.x(), image.width() / 2.0, 0.5);
    EXPECT_NEAR(origin.y(), image.height() / 2.0, 0.5);
    // This row crosses the y axis, the vertical grid lines and the right side at x = 1, but no
    // horizontal grid line, since 0.5 is not a multiple of 0.09.
    const int row = int(f.picture()->viewTransform().map(QPointF(0, 0.5)).y());
    int grey = 0, axis = 0, black = 0, red = 0;
    for (int x = 0; x < image.width(); ++x) {
        // The mask removes the alpha byte, so the colours compare as plain RGB.
        const QRgb c = image.pixel(x, row) & 0xFFFFFF;
        grey += c == 0xF0F0F0;
        axis += c == 0xC8C8C8;
        black += qGray(c) < 64; // black, or black over a grey line
    }
    // The marker sits at the current point (-1, -1), off the sampled row, so the whole picture is
    // searched for it.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            red += (image.pixel(x, y) & 0xFFFFFF) == 0xFF0000;
    // Forty intervals leave room for about forty lines, less the one the axis replaces; lines at
    // the border or beneath the profile's side may drop out, hence a range and not one number.
    EXPECT_GE(grey, 36);
    EXPECT_LE(grey, 39);
    EXPECT_EQ(axis, 2);
    EXPECT_EQ(black, 1); // the open profile has no side from its last point to its first
    EXPECT_GT(red, 0);
}

TEST_F(EditForm, ResizingKeepsTheDrawingAreaSquareAndRedraws) {
    Mdl_EditForm& f = open(kSquare);
    // A wide, a tall and a square window, so that height and width each limit the drawing area
    // once.
    for (const QSize size : {QSize(900, 500), QSize(500, 900), QSize(700, 700)}) {
        f.resize(size);
        // The new geometry is read just after the pending layout and resize events have been
        // delivered.
        QApplication::processEvents();
        const QRect area = f.picture()->geometry();
        EXPECT_EQ(area.width(), area.height()) << size.width() << "x" << size.height();
        EXPECT_EQ(f.picture()->image().size(), area.size());
        auto* bar = child<QScrollBar>("VScroll1");
        // QRect::right() is the last column inside the area, so the bar begins one pixel further,
        // without a gap or an overlap.
        EXPECT_EQ(bar->geometry().left(), area.right() + 1);
        EXPECT_EQ(bar->height(), area.height());
        // The view keeps its extent: the origin stays at the centre of the new picture.
        const QPointF origin = f.picture()->viewTransform().map(QPointF(0, 0));
        EXPECT_NEAR(origin.x(), area.width() / 2.0, 0.5);
    }
}

TEST_F(EditForm, DrawingAFigureTwiceRemovesIt) {
    Mdl_EditForm& f = open(kSquare);
    // A deep copy, so that drawing into the picture afterwards cannot alter the reference.
    const QImage before = f.picture()->image().copy();
    key(Qt::Key_Right);
    EXPECT_NE(f.picture()->image(), before);
    key(Qt::Key_Left);
    // Moving right and back by the same step has to restore each pixel. A figure erased with other
    // coordinates than it was drawn with would leave traces and fail here.
    EXPECT_EQ(f.picture()->image(), before);
}

TEST_F(EditForm, ZoomLimitsAreExactAndAClickHalvesTheView) {
    Mdl_EditForm& f = open(kSquare);
    // A click with the magnifier halves the view about the click point.
    trigger("big");
    // The pick stays armed at 1 until the click has been used, then returns to 0.
    EXPECT_EQ(f.zoomPick(), 1);
    mouse(QEvent::MouseMove, 0.5, 0.5);
    EXPECT_EQ(f.picture()->cursor().shape(), Qt::BitmapCursor);
    click(0.5, 0.5);
    EXPECT_EQ(f.zoomPick(), 0);
    // The width goes from 3.6 to 1.8, so half of it, 0.9, lies on either side of the click: left
    // is 0.5 - 0.9 = -0.4 and top 0.5 + 0.9 = 1.4.
    EXPECT_FLOAT_EQ(f.view().width, 1.8f);
    EXPECT_FLOAT_EQ(f.view().half, 0.9f);
    EXPECT_NEAR(f.view().left, 0.5 - 0.9, 1e-6);
    EXPECT_NEAR(f.view().top, 0.5 + 0.9, 1e-6);

    // Each zoom still works at its exact limit and is refused beyond it.
    const struct {
        const char* item;
        double interval; // the view's width is 40 intervals
        float widthAfter;
        const char* refusal;
    } limits[] = {{"smoll", 1.6, 128, "これ以上縮小できません"},
                  {"big", 0.0625 / 40, 0.03125f, "これ以上拡大できません"}};
    for (const auto& limit : limits) {
        // 1.6 * 40 gives a width of 64, which one step doubles to 128; 0.0625 / 40 gives 0.0625,
        // which one step halves to 0.03125.
        f.Shp_SetGridSize(limit.interval);
        // The first attempt reaches the limit and the second must be refused, so the same width is
        // expected twice, and the pick ends either way.
        for (int attempt = 0; attempt < 2; ++attempt) {
            trigger(limit.item);
            click(0, 0);
            EXPECT_FLOAT_EQ(f.view().width, limit.widthAfter) << limit.item;
            EXPECT_EQ(f.zoomPick(), 0);
        }
        EXPECT_EQ(f.statusMessage(), QString::fromUtf8(limit.refusal));
    }
}

TEST_F(EditForm, AMagnifierDragShowsExactlyItsSquare) {
    Mdl_EditForm& f = open(kSquare);
    // The same tool started from its button instead of the menu, and used with a drag instead of a
    // click.
    f.button("Magni")->trigger();
    mouse(QEvent::MouseButtonPress, -1, 1);
    mouse(QEvent::MouseMove, 0, 0.5);
    mouse(QEvent::MouseMove, 0.2, -0.5); // taller than wide: the height pulled in to 1.2
    mouse(QEvent::MouseButtonRelease, 0.2, -0.5);
    // The corner that was pressed stays fixed. The drag spans 1.2 by 1.5, and the shorter side
    // decides, so the view becomes a square of 1.2 with half 0.6.
    EXPECT_NEAR(f.view().left, -1, 1e-5);
    EXPECT_NEAR(f.view().top, 1, 1e-5);
    EXPECT_NEAR(f.view().width, 1.2, 1e-5);
    EXPECT_NEAR(f.view().height, -1.2, 1e-5);
    EXPECT_NEAR(f.view().half, 0.6, 1e-5);
    // Fit all goes back to the origin-centred view.
    trigger("DispAllMenu");
    EXPECT_FLOAT_EQ(f.view().half, 1.8f);
    EXPECT_EQ(f.statusMessage(), QStringLiteral("全体が表示されるように表示しました。"));
}

TEST_F(EditForm, ScrollingToAnEndExtendsTheRangeAndMovesTheView) {
    Mdl_EditForm& f = open(kSquare);
    auto* bar = child<QScrollBar>("HScroll1");
    bar->setValue(bar->minimum()); // the negative end: the view moves right
    // Reaching the end at -10 pushes that end out to -20, so scrolling can go on in the same
    // direction.
    EXPECT_EQ(f.scrollMaximum(false), -20);
    // One scroll unit is 1.8 * 1.8 / 18 = 0.18, so ten units move the view by 1.8 and its left
    // edge goes from -1.8 to 0.
    EXPECT_NEAR(f.view().left, -(-10 * 1.8 * 1.8 / 18 + 1.8), 1e-5);
    auto* vbar = child<QScrollBar>("VScroll1");
    vbar->setValue(5);
    // Five units raise the top edge by 0.9, from 1.8 to 2.7.
    EXPECT_NEAR(f.view().top, 5 * 0.18 + 1.8, 1e-5);
    EXPECT_FLOAT_EQ(f.view().width, 3.6f);
}

// ---- Selection and point editing ----------------------------------------------------------

TEST_F(EditForm, APressOnTwoClosePointsHitsTheLowerIndex) {
    // The first two points lie 0.02 apart, well inside the tolerance of 0.054, so one press can
    // reach both.
    Mdl_EditForm& f = open({{0, 0}, {0.02f, 0}, {1, 1}});
    trigger("SelModeMenu");
    // The click is nearer to index 1 (0.005 away) than to index 0 (0.015 away), yet the first
    // point within the tolerance wins.
    click(0.015, 0);
    EXPECT_EQ(f.currentPoint(), 0);
    EXPECT_EQ(child<QLineEdit>("PointText(0)")->text(), QStringLiteral("1"));
}

TEST_F(EditForm, InsertionOnASegmentDragsTheNewPointAndUndoRemovesIt) {
    Mdl_EditForm& f = open(kSquare);
    // The press misses the bottom side by 0.01, within the tolerance of 0.054, and is far from
    // both corners, so it inserts a point instead of picking one.
    mouse(QEvent::MouseButtonPress, 0.3, -1.01);
    EXPECT_EQ(ProfileCount, 5);
    // The new point takes index 1, between the old indices 0 and 1, and is current at once so that
    // the same drag can move it.
    EXPECT_EQ(f.currentPoint(), 1);
    mouse(QEvent::MouseMove, 0.31, -0.5);
    mouse(QEvent::MouseButtonRelease, 0.31, -0.5);
    // Snapped to the grid of 0.09 on release.
    EXPECT_NEAR(f.editPoints()[1].x, 0.27, 1e-5);
    EXPECT_NEAR(f.editPoints()[1].y, -0.54, 1e-5);
    EXPECT_EQ(ProfileFlags[1], 0);
    expectArraysEqual();
    trigger("undoMenu");
    // A single undo takes back the insertion together with its drag, because the copy was saved by
    // the press that began both.
    EXPECT_EQ(ProfileCount, 4);
    EXPECT_GE(ProfilePoints.size(), 5u); // the arrays keep their length
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(ProfilePoints[i].x, kSquare[i].x);
        EXPECT_EQ(ProfilePoints[i].y, kSquare[i].y);
    }
    expectArraysEqual();
    EXPECT_FALSE(f.menuItem("undoMenu")->isEnabled());
}

TEST_F(EditForm, UndoPutsBackBothArraysAfterAKeyMoveAndADrag) {
    Mdl_EditForm& f = open(kSquare);
    drag(1, 1, 1.5, 1.5); // a press saves the undo copy
    // 1.5 / 0.09 is 16.67, rounded to 17 steps = 1.53.
    EXPECT_NEAR(ProfilePoints[2].x, 1.53, 1e-5);
    f.button("Undo")->trigger();
    // Compared exactly: undo copies the saved values back and does not reckon them anew.
    EXPECT_EQ(ProfilePoints[2].x, 1);
    EXPECT_EQ(ProfilePoints[2].y, 1);
    expectArraysEqual();
}

TEST_F(EditForm, ADragReleasedOutsideTheAreaPutsThePointBackInBothArrays) {
    BoxRecorder boxes;
    // The first point is off the grid on purpose, so being put back and being snapped give
    // different results.
    Mdl_EditForm& f = open({{-1.01f, -1.01f}, {1, -1}, {1, 1}});
    mouse(QEvent::MouseButtonPress, -1.01, -1.01);
    mouse(QEvent::MouseMove, 0.5, 0.5);
    // The release lies to the right of the visible area, after a move that was still inside it, so
    // the point has already been carried along and must return.
    mouse(QEvent::MouseButtonRelease, 2.5, 0.5);
    EXPECT_EQ(f.statusMessage(), QStringLiteral("指定された座標は不正です。"));
    EXPECT_EQ(f.editPoints()[0].x, -1.01f);
    EXPECT_EQ(ProfilePoints[0].x, -1.01f); // not snapped to -0.99
    EXPECT_EQ(ProfilePoints[0].y, -1.01f);
}

TEST_F(EditForm, CtrlOnTheSoleCurrentPointMakesPointOneCurrent) {
    Mdl_EditForm& f = open(kSquare);
    // Ctrl takes the point out of the selection. As it was the sole one, the current point passes
    // to index 1 and nothing counts as selected.
    click(-1, -1, Qt::ControlModifier);
    EXPECT_EQ(f.selectionMode(), 0);
    EXPECT_EQ(f.currentPoint(), 1);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(f.pointSelected()[i], 0);
    // Shift adds a point to the selection without changing the current one.
    click(1, 1, Qt::ShiftModifier);
    // The current point joins the one that was clicked, so indices 1 and 2 are both marked and the
    // mode becomes 1.
    EXPECT_EQ(f.selectionMode(), 1);
    EXPECT_EQ(f.pointSelected()[1], 1);
    EXPECT_EQ(f.pointSelected()[2], 1);
    EXPECT_EQ(f.currentPoint(), 1);
}

TEST_F(EditForm, ABandAroundOnePointSelectsItAndLeavesRotationDisabled) {
    Mdl_EditForm& f = open(kSquare);
    trigger("SelModeMenu");
    // The rectangle holds just the corner (1, 1), which also becomes the current point.
    drag(0.5, 0.5, 1.3, 1.4);
    EXPECT_EQ(f.selectionMode(), 1);
    EXPECT_EQ(f.currentPoint(), 2);
    EXPECT_EQ(f.pointSelected()[2], 1);
    // The item is looked up by this exact spelling, so it must match the name the editor gives it.
    // Rotation and arrangement need at least two selected points.
    EXPECT_FALSE(f.menuItem("rotateMemu")->isEnabled());
    EXPECT_FALSE(f.button("ArrangeArc")->isEnabled());
    // A new band replaces the selection: it takes in the two lower corners and drops index 2.
    drag(-1.5, -1.5, 1.5, 0);
    EXPECT_EQ(f.pointSelected()[0] + f.pointSelected()[1], 2);
    EXPECT_EQ(f.pointSelected()[2], 0);
    EXPECT_TRUE(f.menuItem("rotateMemu")->isEnabled());
    EXPECT_TRUE(f.button("ArrangeLine")->isEnabled());
}

TEST_F(EditForm, DraggingASelectionPutsTheCurrentPointOnTheGridWithSnappingOff) {
    Mdl_EditForm& f = open(kSquare);
    f.button("SnapGrid")->trigger();
    // Snapping is switched off first, so the grid position expected below belongs to dragging a
    // selection and not to this setting.
    EXPECT_FALSE(f.button("SnapGrid")->isChecked());
    EXPECT_EQ(f.statusMessage(), QStringLiteral("移動した点はグリッドに吸着しません"));
    trigger("SelModeMenu");
    drag(-1.5, -1.5, 1.5, -0.5); // selects points 0 and 1
    // The press hits index 1, which makes it the current point and the one whose position is
    // rounded.
    drag(1, -1, 1.3, -0.7);
    // 1.3 / 0.09 is 14.44, rounded to 14 steps = 1.26; -0.7 / 0.09 is -7.78, rounded to -8 steps =
    // -0.72.
    EXPECT_NEAR(f.editPoints()[1].x, 1.26, 1e-5);
    EXPECT_NEAR(f.editPoints()[1].y, -0.72, 1e-5);
    // The other point takes the same shift of (0.26, 0.28) and is not rounded itself: -1 + 0.26 =
    // -0.74, which is off the grid.
    EXPECT_NEAR(f.editPoints()[0].x, -0.74, 1e-5);
    EXPECT_NEAR(f.editPoints()[0].y, -0.72, 1e-5);
    expectArraysEqual();
}

TEST_F(EditForm, KeysMoveStepAndToggleTheCurrentPoint) {
    Mdl_EditForm& f = open(kSquare);
    f.picture()->setFocus();
    key(Qt::Key_Up);
    key(Qt::Key_Right, Qt::ControlModifier);
    // A plain arrow key moves by 0.05 and one with Ctrl by 0.01, hence -0.95 and -0.99.
    EXPECT_FLOAT_EQ(f.editPoints()[0].y, -0.95f);
    EXPECT_FLOAT_EQ(f.editPoints()[0].x, -0.99f);
    key(Qt::Key_Space);
    EXPECT_EQ(ProfileFlags[0], 1);
    // With Shift the vertical arrows change the current point instead of moving it: Down twice
    // goes from 0 to 2, Up once goes back to 1.
    key(Qt::Key_Down, Qt::ShiftModifier);
    key(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(f.currentPoint(), 2);
    key(Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(f.currentPoint(), 1);
    // The box counts from 1, so index 1 is shown as 2.
    EXPECT_EQ(child<QLineEdit>("PointText(0)")->text(), QStringLiteral("2"));
    EXPECT_EQ(child<QLineEdit>("PointText(1)")->text(), QStringLiteral("1.00"));
    expectArraysEqual();
}

TEST_F(EditForm, DeleteGoesDownToTwoPointsAndThenRefuses) {
    // The first question is answered with Cancel; the later ones get the recorder's default
    // answer, which lets the deletion through.
    BoxRecorder boxes({QV_IDCANCEL});
    Mdl_EditForm& f = open({{0, 0}, {1, 0}, {1, 1}});
    click(1, 1);
    f.button("Delete")->trigger(); // answered Cancel
    EXPECT_EQ(ProfileCount, 3);
    key(Qt::Key_Delete);
    EXPECT_EQ(ProfileCount, 2);
    // The last point, index 2, is gone, so the current index falls back to the new last one.
    EXPECT_EQ(f.currentPoint(), 1);
    key(Qt::Key_Delete);
    EXPECT_EQ(ProfileCount, 2);
    // Two questions and one refusal: with two points left the editor does not ask any more.
    ASSERT_EQ(boxes.boxes.size(), 3u);
    EXPECT_EQ(boxes.boxes[0].text, QStringLiteral("指定された点を削除します。よろしいですか。"));
    EXPECT_EQ(boxes.boxes[0].title, QStringLiteral("編集"));
    EXPECT_EQ(boxes.boxes[2].text, QStringLiteral("指定された点は削除出来ません。"));
    EXPECT_EQ(ProfilePoints[1].x, 1);
    EXPECT_EQ(ProfilePoints[1].y, 0);
}

TEST_F(EditForm, UndoOfADeleteBringsThePointsBack) {
    BoxRecorder boxes;
    Mdl_EditForm& f = open(kLine);
    // The band spans y from 0.3 to 0.9 and so misses both end points at y = 0; the three inner
    // points are selected.
    drag(-0.8, 0.9, 0.8, 0.3); // points 1 to 3
    ASSERT_EQ(f.selectionMode(), 1);
    f.button("Delete")->trigger();
    ASSERT_EQ(ProfileCount, 2);
    // Two points remain, so index 1 is the highest the current point can have.
    EXPECT_EQ(f.currentPoint(), 1);
    f.button("Undo")->trigger();
    ASSERT_EQ(ProfileCount, 5);
    // The three points return at their old indices, not at the end of the arrays, and with their
    // exact values.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(ProfilePoints[i].x, kLine[i].x) << i;
        EXPECT_EQ(ProfilePoints[i].y, kLine[i].y) << i;
    }
    expectArraysEqual();
}

TEST_F(EditForm, PointNumbersOutOfRangeAreCorrectedToTheNearerLimit) {
    BoxRecorder boxes;
    Mdl_EditForm& f = open(kSquare);
    auto* number = child<QLineEdit>("PointText(0)");
    // The box accepts 1 to 4. Entering 0 gives 1, which is index 0, and entering 9 gives 4, which
    // is index 3.
    number->setText(QStringLiteral("0"));
    QTest::keyClick(number, Qt::Key_Return);
    EXPECT_EQ(number->text(), QStringLiteral("1"));
    EXPECT_EQ(f.currentPoint(), 0);
    number->setText(QStringLiteral("9"));
    QTest::keyClick(number, Qt::Key_Return);
    EXPECT_EQ(number->text(), QStringLiteral("4"));
    EXPECT_EQ(f.currentPoint(), 3);
    // One message for each of the two corrections.
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(boxes.boxes[1].text, QStringLiteral("入力値は 1～4 の範囲で指定してください"));
    // Coordinates typed for the current point, the number box's fallback its own number.
    number->setText(QStringLiteral("x"));
    auto* y = child<QLineEdit>("PointText(2)");
    y->setText(QStringLiteral("0.25"));
    QTest::keyClick(y, Qt::Key_Return);
    // The text x is no number, so the box falls back to the point's own number and the typed y
    // still goes to index 3.
    EXPECT_EQ(f.currentPoint(), 3);
    EXPECT_FLOAT_EQ(ProfilePoints[3].y, 0.25f);
    // Typing one coordinate leaves the other as it was.
    EXPECT_FLOAT_EQ(ProfilePoints[3].x, -1);
    expectArraysEqual();
}

// ---- Point commands -----------------------------------------------------------------------

TEST_F(EditForm, MirrorCopyClosesTheProfileAndUndoClampsTheCurrentPoint) {
    BoxRecorder boxes;
    // Both ends lie on the axis x = 0, about which the copy is mirrored.
    Mdl_EditForm& f = open({{0, 0}, {1, 0.5f}, {1, 1.5f}, {0, 2}}, {0, 1, 0, 1});
    trigger("MirrorCopyMenu");
    // Four points, the two inner ones mirrored in reverse order, and the first point again to
    // close the outline: 4 + 2 + 1 = 7.
    ASSERT_EQ(ProfileCount, 7);
    const float expected[7][2] = {{0, 0},     {1, 0.5f},  {1, 1.5f}, {0, 2},
                                  {-1, 1.5f}, {-1, 0.5f}, {0, 0}};
    for (int i = 0; i < 7; ++i) {
        EXPECT_NEAR(ProfilePoints[i].x, expected[i][0], 1e-6) << i;
        EXPECT_NEAR(ProfilePoints[i].y, expected[i][1], 1e-6) << i;
    }
    // The flags travel with their points: index 4 mirrors index 2 with flag 0, index 5 mirrors
    // index 1 with flag 1, and the closing point repeats the 0 of the first.
    EXPECT_EQ(ProfileFlags, (std::vector<int32_t>{0, 1, 0, 1, 0, 1, 0}));
    EXPECT_FALSE(f.menuItem("MirrorCopyMenu")->isEnabled());
    EXPECT_FALSE(f.button("Reverse")->isEnabled());
    // The last point current, then Undo: the current point comes back inside the profile.
    auto* number = child<QLineEdit>("PointText(0)");
    number->setText(QStringLiteral("7"));
    QTest::keyClick(number, Qt::Key_Return);
    EXPECT_EQ(f.currentPoint(), 6);
    trigger("undoMenu");
    EXPECT_EQ(ProfileCount, 4);
    // Index 6 no longer exists among four points, so the current point is limited to the last one,
    // 3.
    EXPECT_EQ(f.currentPoint(), 3);
    EXPECT_TRUE(f.menuItem("MirrorCopyMenu")->isEnabled());
    trigger("DeleteMenu");
    // The limited index is used for a real deletion: the end at (0, 2) goes, and (1, 1.5) becomes
    // the last and current point.
    EXPECT_EQ(ProfileCount, 3);
    EXPECT_EQ(f.currentPoint(), 2);
    EXPECT_EQ(ProfilePoints[2].x, 1);
    EXPECT_EQ(ProfilePoints[2].y, 1.5f);
}

TEST_F(EditForm, ReverseReflectsTheInteriorAcrossTheChord) {
    Mdl_EditForm& f = open({{0, 0}, {1, 1}, {2, 0}});
    selectAll();
    f.button("Reverse")->trigger();
    // The chord runs along y = 0 from the first to the last point, so (1, 1) is reflected to (1,
    // -1).
    EXPECT_NEAR(ProfilePoints[1].x, 1, 1e-6);
    EXPECT_NEAR(ProfilePoints[1].y, -1, 1e-6);
    // The ends define the chord and are not recomputed, so exact equality holds.
    EXPECT_EQ(ProfilePoints[0].x, 0);
    EXPECT_EQ(ProfilePoints[2].x, 2);
}

TEST_F(EditForm, RotationBy180SwapsTwoPointsAndNeedsTwo) {
    Mdl_EditForm& f = open(kSquare);
    f.Shp_Rotate(180); // nothing selected: nothing moves
    EXPECT_EQ(ProfilePoints[0].x, -1);
    click(-1, -1, Qt::ShiftModifier);
    click(1, -1, Qt::ShiftModifier);
    trigger("rotate180Menu");
    // The centre of the two points is (0, -1), so a half turn exchanges their x values and leaves
    // y at -1.
    EXPECT_NEAR(ProfilePoints[0].x, 1, 1e-6);
    EXPECT_NEAR(ProfilePoints[1].x, -1, 1e-6);
    EXPECT_NEAR(ProfilePoints[0].y, -1, 1e-6);
    EXPECT_EQ(ProfilePoints[2].x, 1); // unselected points stay
    expectArraysEqual();
}

TEST_F(EditForm, LineArrangementWithDivisionFiveInsertsThreePoints) {
    Mdl_EditForm& f = open({{0, 0}, {0.3f, 0.7f}, {1, 0}, {1, 1}});
    // The rectangle ends at y = 0.9 and so leaves out the last point at (1, 1).
    drag(-0.2, 0.9, 1.2, -0.2); // points 0 to 2
    trigger("ArrangeLineMenu");
    // Five pieces need six points; three are selected, so three more are inserted: 4 + 3 = 7.
    EXPECT_EQ(ProfileCount, 7);
    // The six points divide the line from (0, 0) to (1, 0) evenly at 0, 0.2, 0.4, 0.6, 0.8 and 1.
    for (int j = 0; j <= 5; ++j) {
        EXPECT_NEAR(ProfilePoints[j].x, 0.2 * j, 1e-6) << j;
        EXPECT_NEAR(ProfilePoints[j].y, 0, 1e-6) << j;
        EXPECT_EQ(f.pointSelected()[j], 1);
    }
    // The unselected point has been pushed from index 3 to index 6 without being moved.
    EXPECT_EQ(ProfilePoints[6].y, 1);
    EXPECT_EQ(f.statusMessage(), QStringLiteral("選択された点を直線化しました。"));
    trigger("undoMenu");
    // The insertion and the straightening are undone together.
    EXPECT_EQ(ProfileCount, 4);
    EXPECT_FLOAT_EQ(ProfilePoints[1].y, 0.7f);
}

TEST_F(EditForm, DivisionCountsAreBoundedTo2000) {
    BoxRecorder boxes;
    Mdl_EditForm& f = open({{0, 0}, {0.3f, 0.7f}, {1, 0}});
    auto* count = child<QLineEdit>("SepCnt");
    // The entry is not confirmed, so the command itself has to check the box before it allocates
    // points.
    count->setText(QStringLiteral("100000"));
    selectAll();
    trigger("ArrangeLineMenu");
    EXPECT_EQ(count->text(), QStringLiteral("2000"));
    // 2000 pieces have 2001 points, both ends included.
    EXPECT_EQ(ProfileCount, 2001);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, QStringLiteral("入力値は 1～2000 の範囲で指定してください"));
    // Leaving the box checks it in the same range; a text that is not a number becomes 0.
    for (const auto& [entry, shown] :
         {std::pair{"3000", "2000"}, std::pair{"1e10", "2000"}, std::pair{"many", "0"}}) {
        count->setText(QString::fromLatin1(entry));
        // The event is sent directly, so the case does not depend on which window the desktop
        // gives the focus.
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(count, &out);
        EXPECT_EQ(count->text(), QString::fromLatin1(shown)) << entry;
    }
    // Leaving the box corrects its text but does not arrange the points again.
    EXPECT_EQ(ProfileCount, 2001);
    (void)f;
}

TEST_F(EditForm, ArcByCentreConfirmedWithoutMovingRunsOverTheLowerHalf) {
    Mdl_EditForm& f = open(kLine);
    // With the division off, the arc uses the five points that exist and inserts none.
    child<QCheckBox>("SepChk")->click();
    selectAll();
    trigger("ArrangeArcMenu");
    // Taken right after the pick begins, so later pictures can be compared with the first preview.
    const QImage started = f.picture()->image().copy();
    // -1 marks a running pick, 0 its end.
    EXPECT_EQ(f.arcPick(), -1);
    EXPECT_EQ(f.statusMessage(),
              QStringLiteral("円の中心となる点を指定してください。ﾀﾞﾌﾞﾙｸﾘｯｸで確定"));
    // The pick starts with the full preview, and the first move removes exactly that.
    mouse(QEvent::MouseMove, 0.3, 0.0); // the same centre on the bisector x = 0
    EXPECT_EQ(f.picture()->image(), started);
    mouse(QEvent::MouseMove, 0.3, 0.4);
    // The pointer now stands for the centre (0, 0.4), as its position is projected onto the
    // bisector, so the preview has to differ.
    EXPECT_NE(f.picture()->image(), started);
    mouse(QEvent::MouseMove, 0, 0);
    // Back at the first centre, the picture must equal the first preview pixel by pixel, which
    // proves that the moves between left nothing behind.
    EXPECT_EQ(f.picture()->image(), started);
    EXPECT_NEAR(f.arcCentre().x, 0, 1e-9);
    EXPECT_NEAR(f.arcCentre().y, 0, 1e-9);
    QTest::keyClick(f.picture(), Qt::Key_Return);
    EXPECT_EQ(f.arcPick(), 0);
    for (int j = 1; j <= 3; ++j) {
        // The radius is 1 and the arc starts at (-1, 0), angle π, and runs anticlockwise in four
        // steps of π/4. The middle point gets 3π/2, which is (0, -1).
        const double phi = kPi + j * kPi / 4;
        EXPECT_NEAR(ProfilePoints[j].x, std::cos(phi), 1e-5) << j;
        EXPECT_NEAR(ProfilePoints[j].y, std::sin(phi), 1e-5) << j;
    }
}

TEST_F(EditForm, ArcWithTheCentreBelowRunsTheLongWayOrOverTheTop) {
    for (bool clockwise : {false, true}) {
        Mdl_EditForm& f = open(kLine);
        child<QCheckBox>("SepChk")->click();
        // Each pass has its own editor and the first one was not confirmed, so the second starts
        // from the stored default direction again.
        if (clockwise)
            trigger("R_RoundMenu");
        EXPECT_EQ(f.menuItem("L_RoundMenu")->isChecked(), !clockwise);
        selectAll();
        trigger("ArrangeArcMenu");
        mouse(QEvent::MouseButtonPress, 0.4, -1);
        mouse(QEvent::MouseButtonRelease, 0.4, -1);
        // The press at (0.4, -1) is projected onto the bisector x = 0, which gives the centre (0,
        // -1).
        EXPECT_NEAR(f.arcCentre().x, 0, 1e-6);
        EXPECT_NEAR(f.arcCentre().y, -1, 1e-6);
        // While the centre is being picked, the coordinate boxes show the centre and not the
        // current point.
        EXPECT_EQ(child<QLineEdit>("PointText(2)")->text(), QStringLiteral("-1.00"));
        mouse(QEvent::MouseButtonDblClick, 0.4, -1);
        // Seen from (0, -1) the ends lie at 3π/4 and π/4 at a distance of √2. Clockwise that is a
        // quarter turn over the top; anticlockwise it is the remaining three quarters.
        const double sweep = clockwise ? kPi / 2 : 3 * kPi / 2;
        const double a1 = 3 * kPi / 4;
        for (int j = 1; j <= 3; ++j) {
            const double phi = clockwise ? a1 - j * sweep / 4 : a1 + j * sweep / 4;
            EXPECT_NEAR(ProfilePoints[j].x, std::sqrt(2.0) * std::cos(phi), 1e-5);
            EXPECT_NEAR(ProfilePoints[j].y, -1 + std::sqrt(2.0) * std::sin(phi), 1e-5);
        }
        // The middle point tells the two ways apart: y is -1 + √2 = 0.41 clockwise and -1 - √2 =
        // -2.41 anticlockwise.
        EXPECT_EQ(clockwise, ProfilePoints[2].y > 0);
    }
}

TEST_F(EditForm, ArcWithDivisionEightInsertsFourCopiesAndTakesEightSteps) {
    Mdl_EditForm& f = open(kLine);
    child<QLineEdit>("SepCnt")->setText(QStringLiteral("8"));
    selectAll();
    trigger("ArrangeArcMenu");
    // A double click takes the centre from its own position, so no move or press has to come
    // before it.
    mouse(QEvent::MouseButtonDblClick, 0, 0);
    // Eight pieces need nine points and the line has five, so four are inserted.
    ASSERT_EQ(ProfileCount, 9);
    for (int j = 0; j <= 8; ++j) {
        // The half circle from π to 2π is divided into eight steps of π/8.
        const double phi = kPi + j * kPi / 8;
        EXPECT_NEAR(ProfilePoints[j].x, std::cos(phi), 1e-5) << j;
        EXPECT_NEAR(ProfilePoints[j].y, std::sin(phi), 1e-5) << j;
        EXPECT_EQ(f.pointSelected()[j], 1);
    }
    // One undo takes back the whole arrangement, the inserted points included.
    trigger("undoMenu");
    EXPECT_EQ(ProfileCount, 5);
    EXPECT_FLOAT_EQ(ProfilePoints[2].y, 0.8f);
    expectArraysEqual();
}

TEST_F(EditForm, ArcByRadiusRefusesAShortRadiusAndEscapeEndsThePick) {
    BoxRecorder boxes;
    Mdl_EditForm& f = open(kLine);
    trigger("ArcRadiusMenu");
    EXPECT_TRUE(child<QRadioButton>("Option1(1)")->isChecked());
    selectAll();
    trigger("ArrangeArcMenu");
    // The stored radius of 0.5 is less than half the chord of 2, so no circle passes through both
    // ends and the pick does not start.
    EXPECT_EQ(f.arcPick(), 0);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, QStringLiteral("半径の値が不正です"));
    child<QLineEdit>("R_Text")->setText(QStringLiteral("1"));
    trigger("ArrangeArcMenu");
    EXPECT_EQ(f.arcPick(), -1);
    // A radius of 1 is exactly half the chord, so the centre falls on its midpoint.
    EXPECT_NEAR(f.arcCentre().x, 0, 1e-9);
    EXPECT_NEAR(f.arcCentre().y, 0, 1e-9);
    // Escape ends the pick with the points unchanged and leaves the editor open.
    QTest::keyClick(f.picture(), Qt::Key_Escape);
    // The first Escape ends just the pick; the editor has to remain open for the second one.
    EXPECT_EQ(f.arcPick(), 0);
    EXPECT_TRUE(f.isVisible());
    EXPECT_FLOAT_EQ(ProfilePoints[2].y, 0.8f);
    // Without a pick Escape cancels the editor.
    QTest::keyClick(f.picture(), Qt::Key_Escape);
    EXPECT_FALSE(f.isVisible());
}

TEST_F(EditForm, HandleRotationNeedsTwoPointsAndShowsDegrees) {
    BoxRecorder boxes;
    Mdl_EditForm& f = open({{0, 0}, {2, 0}, {2, 2}});
    trigger("Rotate");
    EXPECT_EQ(f.rotatePick(), 0); // fewer than two selected points
    drag(-0.5, -0.5, 2.5, 0.5);   // a band around points 0 and 1 enables the rotation
    // ASSERT is used because the rest of the case makes no sense without the rotation enabled.
    ASSERT_TRUE(f.button("rotate")->isEnabled());
    f.button("rotate")->trigger();
    EXPECT_EQ(f.rotatePick(), -1);
    mouse(QEvent::MouseMove, 1, -1); // straight below the centre: 270° from the pointer's side
    EXPECT_EQ(f.statusMessage(), QStringLiteral("角度90 : -45"));
    // Press, release and double click come in the order a real double click delivers them; the
    // press fixes the angle and the double click confirms it.
    mouse(QEvent::MouseButtonPress, 1, -1);
    mouse(QEvent::MouseButtonRelease, 1, -1);
    mouse(QEvent::MouseButtonDblClick, 1, -1);
    EXPECT_EQ(f.rotatePick(), 0);
    // The press took α = π/2 and stored α + π; the turn 3π/2 + π/4 reduces by π to 3π/4.
    EXPECT_NEAR(ProfilePoints[0].x, 1 + std::cos(kPi + 3 * kPi / 4), 1e-5);
    EXPECT_NEAR(ProfilePoints[0].y, std::sin(kPi + 3 * kPi / 4), 1e-5);
    // Points that coincide give no chord.
    open({{0, 0}, {1, 1}, {0, 0}});
    // The first and the last selected point are both (0, 0), so there is no direction from which
    // to measure the turn.
    selectAll();
    trigger("Rotate");
    // form is used here because f refers to the first editor, which the second open() has
    // destroyed.
    EXPECT_EQ(form->rotatePick(), 0);
    EXPECT_EQ(boxes.boxes.back().text, QStringLiteral("始点と終点が同じ座標です"));
}

TEST_F(EditForm, GridDialogSetsTheIntervalAndChecksItsRangeOnOk) {
    BoxRecorder boxes;
    Mdl_EditForm& f = open(kSquare);
    bool closed = false;
    ASSERT_TRUE(runNumberDialog("GridIntervalMenu", QStringLiteral("0.05"), &closed));
    EXPECT_TRUE(closed);
    // The interval sets the view: 40 * 0.05 gives a width of 2, so the edges are 1 away from the
    // origin.
    EXPECT_FLOAT_EQ(f.view().top, 1);
    EXPECT_FLOAT_EQ(f.view().left, -1);
    EXPECT_FLOAT_EQ(f.view().width, 2);
    EXPECT_FLOAT_EQ(f.gridStep(), 0.05f);
    EXPECT_EQ(f.scrollValue(false), 0);
    EXPECT_EQ(f.scrollMinimum(false), 18);
    // A negative interval confirmed at once is corrected to the lower bound.
    ASSERT_TRUE(runNumberDialog("GridIntervalMenu", QStringLiteral("-3"), &closed));
    EXPECT_TRUE(closed);
    // The correction goes to the lower bound of 0.0001 and the dialog then closes with it, unlike
    // the angle dialog, which stays open on a bad entry.
    EXPECT_NEAR(f.gridStep(), 0.0001, 1e-9);
    ASSERT_FALSE(boxes.boxes.empty());
    EXPECT_EQ(boxes.boxes.back().text,
              QStringLiteral("入力値は 0.0001～100000 の範囲で指定してください"));
}

TEST_F(EditForm, GridBoxFallsBackToItsFirstValueWhenLeftWithoutANumber) {
    BoxRecorder boxes;
    Mdl_EditForm& f = open(kSquare);
    // Built directly and shown without a modal loop, so several entries can be tried in the same
    // dialog.
    Mdl_GridForm dialog(&f, &f);
    dialog.show();
    const struct {
        const char* entry;
        const char* shown;
    } cases[] = {
        {"abc", "0.1000"}, {"0.25", "0.2500"}, {"xyz", "0.2500"}, {"200000", "100000.0000"}};
    // The order matters: xyz falls back to 0.2500 because the entry before it was accepted, while
    // abc has just the first value to return to.
    for (const auto& c : cases) {
        dialog.scaleValue()->setText(QString::fromLatin1(c.entry));
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(dialog.scaleValue(), &out);
        EXPECT_EQ(dialog.scaleValue()->text(), QString::fromLatin1(c.shown)) << c.entry;
    }
    // abc, xyz and 200000 each bring a message; 0.25 is in range and brings none.
    EXPECT_EQ(boxes.boxes.size(), 3u);
}

TEST_F(EditForm, AngleDialogRefusesZeroAndTurnsAFullCircleFor360) {
    Mdl_EditForm& f = open(kSquare);
    selectAll();
    // Starts as true, so the false expected below must have been set by the helper.
    bool closed = true;
    ASSERT_TRUE(runNumberDialog("RotateInputMenu", QStringLiteral("0"), &closed));
    EXPECT_FALSE(closed);
    // A refused angle must not save an undo copy either.
    EXPECT_FALSE(f.menuItem("undoMenu")->isEnabled());
    ASSERT_TRUE(runNumberDialog("RotateInputMenu", QStringLiteral("360"), &closed));
    EXPECT_TRUE(closed);
    // A full turn brings the points back to their places, so the enabled undo is what shows that
    // the rotation was carried out.
    EXPECT_TRUE(f.menuItem("undoMenu")->isEnabled());
    for (int i = 0; i < 4; ++i) {
        // The turned values pass through sine and cosine, so they are compared with a tolerance.
        EXPECT_NEAR(ProfilePoints[i].x, kSquare[i].x, 1e-5);
        EXPECT_NEAR(ProfilePoints[i].y, kSquare[i].y, 1e-5);
    }
    // The range message is expected just from here on, so the recorder starts with an empty list.
    BoxRecorder boxes;
    ASSERT_TRUE(runNumberDialog("RotateInputMenu", QStringLiteral("400"), &closed));
    EXPECT_FALSE(closed);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, QStringLiteral("角度は０～３６０で指定してください。"));
}

TEST_F(EditForm, TheEditorRunsModallyForItsCaller) {
    setProfile(kSquare);
    TestCaller host;
    // Queued before editProfile, which blocks until the editor closes; the lambda runs inside its
    // modal loop and ends it with OK.
    QTimer::singleShot(0, [&] {
        auto* editor = qobject_cast<Mdl_EditForm*>(QApplication::activeModalWidget());
        ASSERT_NE(editor, nullptr);
        EXPECT_FALSE(host.window.isVisible());
        EXPECT_EQ(editor->windowTitle(), QStringLiteral("断面編集"));
        editor->findChild<QPushButton*>(QStringLiteral("OKCmd"))->click();
    });
    // Unlike the other cases this one takes the real entry point, with its own caller on the stack
    // and without the fixture's editor.
    EXPECT_EQ(Mdl_EditForm::editProfile(host), QDialog::Accepted);
    EXPECT_TRUE(host.window.isVisible());
}
