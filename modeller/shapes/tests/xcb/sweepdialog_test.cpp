// The sweep dialog and its path editing on the real main window over the real engine: the path
// is picked, inserted into and dragged by mouse in the real drawing areas, and the path editor's
// boxes and buttons are driven as a user would, read back from the engine.
#include "modellertest.h"
#include "viewpixels.h"

#include "common/mainstate.h"
#include "common/menustate.h"
#include "common/numberformat.h"
#include "common/redraw.h"
#include "mainwindow/mainwindow.h"
#include "shapes/editform.h"
#include "shapes/selection.h"
#include "shapes/shapeforms.h"
#include "shapes/sweepform.h"
#include "shapes/sweeppath.h"
#include "shapes/sweeppathform.h"

#include "surfacewindow.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

using namespace modellertest;

namespace {

class SweepDialogTest : public ::testing::Test {
public:
    void SetUp() override {
        app();
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        std::remove(userRootFile().c_str());
        setMachineRoot("");
        StartSwitch.clear();
        StartFilePath.clear();
        InteractionMode = UiMode::Viewing;
        RunOption = 0;
        CurrentLayerPart = 0;
        SelectionState = {};
        RouteOverlay = 0;
        window_ = std::make_unique<MainWindow>();
        ASSERT_TRUE(viewpixels::shownAndActive(*window_));
        Qvb_RedrawViews();
    }
    void TearDown() override {
        delete Mdl_RouteForm::current();
        delete Mdl_OpenShapeForm();
        RouteOverlay = 0;
        SelectionState = {};
        window_.reset();
        InteractionMode = UiMode::Viewing;
        OpenShapeDialog = -1;
    }

    // The scene point under a pixel of a plan view, with the coordinate it does not show.
    Vector3 at(int view, int x, int y, float third) {
        Vector3 p = routeScenePoint(view, float(x), float(y));
        (view == 0 ? p.y : view == 1 ? p.x : p.z) = third;
        return p;
    }

    // A sweep with the path, selected, its dialog open and path editing started.
    void startPath(const std::vector<Vector3>& points) {
        model_ = Qvi_CreateModel();
        ASSERT_GE(model_, 0);
        Qvi_AddModel(0, model_);
        shape_ = Qvi_CreateShape(model_, 8);
        ASSERT_GE(shape_, 0);
        std::vector<Vector3> p = points;
        std::vector<int32_t> f(points.size(), 0);
        QvSafeArray pa{sizeof(Vector3), 0, uint32_t(p.size()), p.data()};
        QvSafeArray fa{sizeof(int32_t), 0, uint32_t(f.size()), f.data()};
        ASSERT_EQ(Qvi_SetSweepPoint(model_, shape_, int32_t(p.size()), &pa, &fa), 0);
        Qvi_SelectShape(model_, shape_);
        SelectionState.model = model_;
        SelectionState.shape = shape_;
        SelectionState.shapeType = 8;
        window_->Mai_AllocateObject(-1, model_, shape_, 8);
        sweep_ = Mdl_SweepForm::current();
        ASSERT_NE(sweep_, nullptr);
        ASSERT_EQ(OpenShapeDialog, 8);
        sweep_->RouteCmd->click();
        route_ = Mdl_RouteForm::current();
        ASSERT_NE(route_, nullptr);
        ASSERT_EQ(RouteOverlay, 1);
        // The editor's marked redraw swallows one press until the main window is left once,
        // as the editor taking the focus does on a desktop.
        ASSERT_EQ(MarkedRedrawOnly, 1);
        MarkedRedrawOnly = 0;
    }

    std::vector<Vector3> enginePath() {
        int32_t n = 0, profile = 0;
        Qvi_GetSweepPointNum(model_, shape_, &n, &profile);
        std::vector<Vector3> p(std::size_t(std::max(n, 0)));
        std::vector<int32_t> f(p.size());
        QvSafeArray pa{sizeof(Vector3), 0, uint32_t(p.size()), p.data()};
        QvSafeArray fa{sizeof(int32_t), 0, uint32_t(f.size()), f.data()};
        Qvi_GetSweepPoint(model_, shape_, n, &pa, &fa);
        return p;
    }

    // The plan views as the XOR drawing left them equal the views drawn afresh with the path.
    void expectCanvasesAsRedrawn() {
        for (int view = 0; view < 3; ++view) {
            SCOPED_TRACE(view);
            const QImage drawn = window_->canvas(view).copy();
            Qvb_RedrawView(view);
            EXPECT_TRUE(drawn == window_->canvas(view));
        }
    }

    QWindow* area(int view) { return window_->surface(view); }
    void click(int view, QPoint p) {
        QTest::mousePress(area(view), Qt::LeftButton, Qt::NoModifier, p);
        QTest::mouseRelease(area(view), Qt::LeftButton, Qt::NoModifier, p);
    }
    void type(QLineEdit* box, const QString& text) {
        box->setText(text);
        QTest::keyClick(box, Qt::Key_Return);
    }

    std::unique_ptr<MainWindow> window_;
    int32_t model_ = -1, shape_ = -1;
    Mdl_SweepForm* sweep_ = nullptr;
    Mdl_RouteForm* route_ = nullptr;
};

void expectNear(const Vector3& a, const Vector3& b) {
    EXPECT_NEAR(a.x, b.x, 1e-2f);
    EXPECT_NEAR(a.y, b.y, 1e-2f);
    EXPECT_NEAR(a.z, b.z, 1e-2f);
}

} // namespace

// The third coordinate of an inserted point follows the coordinate in which it lies farther
// from its first neighbour; neighbours level in it give their mean instead of a division by 0.
TEST(SweepPath, TheThirdCoordinateOfAnInsertedPoint) {
    const struct {
        const char* what;
        int view;
        Vector3 before, after;
        float h, v;
        float third;
    } cases[] = {
        {"front view, halfway along X", 0, {0, 0, 0}, {100, 1000, 0}, 50, 0, 500},
        {"front view, a quarter along Z", 0, {0, 0, 0}, {0, 400, 100}, 0, 25, 100},
        {"top view, a tie takes Y", 2, {0, 0, 0}, {100, 200, 800}, 50, 50, 200},
        {"side view, Y across", 1, {10, 0, 0}, {30, 100, 10}, 50, 5, 20},
        {"level neighbours give the mean", 0, {0, 0, 0}, {100, 300, 0}, 0, 40, 150},
        {"the same point twice gives the mean", 2, {5, 5, 1}, {5, 5, 3}, 5, 9, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const float w = insertedThirdCoordinate(c.view, c.before, c.after, c.h, c.v);
        EXPECT_TRUE(std::isfinite(w));
        EXPECT_FLOAT_EQ(w, c.third);
    }
}

// A press picks the point whose mark lies less than 3 pixels away; a click on it moves it onto
// the clicked pixel; farther away nothing is selected and, off every segment, nothing changes.
TEST_F(SweepDialogTest, APressWithinTwoPixelsSelectsAndThreePixelsDoesNot) {
    const struct {
        int dx, dy;
        int selected; // -1 none
    } cases[] = {{2, 2, 1},   {-2, -2, 1},  {2, -2, 1},  {0, -2, 1},
                 {3, -3, -1}, {-3, -3, -1}, {-3, -5, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
        // Three points in the top view, the middle one a peak: a press above it lies off both
        // segments.
        startPath({at(2, 100, 200, 0), at(2, 200, 100, 300), at(2, 300, 200, 600)});
        const Vector3 middle = RoutePoints[1];
        SelectedRoutePoint = 0;
        click(2, QPoint(200 + c.dx, 100 + c.dy));
        expectCanvasesAsRedrawn();
        EXPECT_EQ(SelectedRoutePoint, c.selected);
        EXPECT_EQ(RouteCount, 3);
        if (c.selected >= 0) {
            EXPECT_EQ(route_->PointText[0]->text(), QString::number(c.selected + 1));
            expectNear(RoutePoints[1], at(2, 200 + c.dx, 100 + c.dy, middle.z));
        } else {
            expectNear(RoutePoints[1], middle);
        }
        route_->CancelCmd->click();
        EXPECT_EQ(RouteOverlay, 0);
        sweep_->CancelCmd->click();
        Qvi_DeleteModel(model_);
    }
}

// A press on the first segment of a three-point path in the front view inserts point 2, a
// corner, with its Y halfway between its neighbours'; a press in the perspective view only
// deselects; nothing reaches the engine before the path editor writes it.
TEST_F(SweepDialogTest, APressOnASegmentInsertsACornerPoint) {
    startPath({at(0, 100, 200, 0), at(0, 300, 200, 1000), at(0, 300, 100, 2000)});
    const std::vector<Vector3> opening = enginePath();
    click(0, QPoint(200, 200));
    ASSERT_EQ(RouteCount, 4);
    EXPECT_EQ(SelectedRoutePoint, 1);
    EXPECT_EQ(route_->PointText[0]->text(), QStringLiteral("2"));
    EXPECT_EQ(RouteFlags[1], 0);
    const Vector3 inserted = at(0, 200, 200, 500);
    expectNear(RoutePoints[1], inserted);
    EXPECT_EQ(enginePath().size(), opening.size());
    expectCanvasesAsRedrawn();

    click(3, QPoint(50, 50));
    EXPECT_EQ(SelectedRoutePoint, -1);
    EXPECT_EQ(RouteCount, 4);

    route_->PreviewCmd->click();
    ASSERT_EQ(enginePath().size(), 4u);
    expectNear(enginePath()[1], inserted);
    route_->OKCmd->click();
    EXPECT_EQ(RouteOverlay, 0);
    EXPECT_TRUE(sweep_->isVisible());
    // The dialog's Cancel gives the shape the path of its opening again.
    sweep_->CancelCmd->click();
    ASSERT_EQ(enginePath().size(), 3u);
    for (std::size_t i = 0; i < 3; ++i)
        expectNear(enginePath()[i], opening[i]);
}

// A drag of a point in the top view changes its X and Y only; the views' handles are hidden
// while the path is edited and shown again after OK, which writes the path.
TEST_F(SweepDialogTest, ADragInTheTopViewMovesXAndYOnly) {
    startPath({at(2, 100, 200, 10), at(2, 200, 100, 20), at(2, 300, 200, 30)});
    // The frame as the views draw it now, and with the handles switched on or off.
    auto frame = [&](int handles) {
        if (handles >= 0)
            Qvi_SetHandleSW(handles);
        window_->drawEngineFrame(0);
        return window_->canvas(0).copy();
    };
    const QImage editing = frame(-1);
    EXPECT_NE(frame(1), frame(0));
    EXPECT_EQ(editing, frame(0));

    const Vector3 before = RoutePoints[1];
    QTest::mousePress(area(2), Qt::LeftButton, Qt::NoModifier, QPoint(200, 100));
    for (QPoint p : {QPoint(201, 100), QPoint(205, 104), QPoint(220, 115)})
        QTest::mouseMove(area(2), p);
    QTest::mouseRelease(area(2), Qt::LeftButton, Qt::NoModifier, QPoint(230, 120));
    EXPECT_EQ(SelectedRoutePoint, 1);
    EXPECT_EQ(RouteCount, 3);
    const Vector3 moved = at(2, 230, 120, before.z);
    expectNear(RoutePoints[1], moved);
    EXPECT_EQ(RoutePoints[1].z, before.z);
    EXPECT_EQ(route_->PointText[1]->text(), formatNumber(moved.x, LengthFormat));
    expectNear(enginePath()[1], before);
    expectCanvasesAsRedrawn();

    route_->OKCmd->click();
    expectNear(enginePath()[1], moved);
    EXPECT_EQ(Mdl_RouteForm::current(), nullptr);
    const QImage afterOk = frame(-1);
    EXPECT_EQ(afterOk, frame(1));
    sweep_->OKCmd->click();
    EXPECT_EQ(OpenShapeDialog, -1);
    expectNear(enginePath()[1], moved);
}

// The path editor's boxes, delete, Restore and Cancel.
TEST_F(SweepDialogTest, ThePathEditorsBoxesAndButtons) {
    startPath({at(2, 100, 200, 0), at(2, 200, 100, 300), at(2, 300, 200, 600)});
    const std::vector<Vector3> opening = enginePath();
    EXPECT_EQ(route_->pos(), QPoint(5, 75));
    EXPECT_FALSE(sweep_->isVisible());
    EXPECT_FALSE(route_->PointText[4]->isVisible());
    EXPECT_EQ(route_->PointText[0]->text(), QStringLiteral("1"));
    // Minimised and restored, the main window hides and shows the path editor, not the dialog.
    window_->setWindowState(Qt::WindowMinimized);
    EXPECT_FALSE(route_->isVisible());
    window_->setWindowState(Qt::WindowNoState);
    EXPECT_TRUE(route_->isVisible());
    EXPECT_FALSE(sweep_->isVisible());
    const struct {
        int box;
        const char* typed;
        int messages;
        double value; // the point number, or the X kept
    } cases[] = {
        {0, "0", 1, 1},
        {0, "9", 1, 3},
        {0, "abc", 1, 3},
        {0, "2", 0, 2},
        {1, "0", 0, 0},
        {1, "2000000", 1, 1000000},
        {1, "-2000000", 0, -2000000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        BoxRecorder boxes;
        type(route_->PointText[std::size_t(c.box)], QString::fromLatin1(c.typed));
        EXPECT_EQ(int(boxes.boxes.size()), c.messages);
        if (c.box == 0) {
            EXPECT_EQ(SelectedRoutePoint, int(c.value) - 1);
            EXPECT_EQ(route_->PointText[0]->text(), QString::number(int(c.value)));
        } else {
            EXPECT_FLOAT_EQ(RoutePoints[std::size_t(SelectedRoutePoint)].x, float(c.value));
            EXPECT_EQ(route_->PointText[1]->text(), formatNumber(c.value, LengthFormat));
        }
    }
    // Nothing of it reached the engine yet.
    expectNear(enginePath()[1], opening[1]);

    // "ｽﾑｰｽﾞ" twice leaves the flag as it was.
    route_->SmoothCmd->click();
    EXPECT_EQ(RouteFlags[1], 1);
    route_->SmoothCmd->click();
    EXPECT_EQ(RouteFlags[1], 0);

    // Deleting the first point keeps number 1 selected, the former second point.
    type(route_->PointText[0], QStringLiteral("1"));
    const Vector3 second = RoutePoints[1];
    route_->DeleteCmd->click();
    EXPECT_EQ(RouteCount, 2);
    EXPECT_EQ(SelectedRoutePoint, 0);
    EXPECT_EQ(route_->PointText[0]->text(), QStringLiteral("1"));
    expectNear(RoutePoints[0], second);
    // Two points are the least a path keeps.
    route_->DeleteCmd->click();
    EXPECT_EQ(RouteCount, 2);
    route_->PreviewCmd->click();
    EXPECT_EQ(enginePath().size(), 2u);

    // "元に戻す" writes the path of the opening at once.
    route_->RestoreCmd->click();
    ASSERT_EQ(enginePath().size(), 3u);
    for (std::size_t i = 0; i < 3; ++i)
        expectNear(enginePath()[i], opening[i]);
    EXPECT_EQ(SelectedRoutePoint, 0);

    // The close box is Cancel: the views stop drawing the path and the dialog comes back.
    type(route_->PointText[1], QStringLiteral("12345"));
    route_->PreviewCmd->click();
    route_->close();
    EXPECT_EQ(RouteOverlay, 0);
    EXPECT_TRUE(waitUntil([&] { return Mdl_RouteForm::current() == nullptr; }));
    EXPECT_TRUE(sweep_->isVisible());
    for (std::size_t i = 0; i < 3; ++i)
        expectNear(enginePath()[i], opening[i]);
}

// The dialog's own controls: the profile picture's extent, the section option with Preview,
// Cancel giving back the section of the opening, and path editing refused for a path the
// engine gives with fewer than 2 points.
TEST_F(SweepDialogTest, TheSectionOptionPreviewAndCancel) {
    startPath({at(2, 100, 200, 0), at(2, 200, 100, 300)});
    route_->OKCmd->click();
    ASSERT_TRUE(sweep_->isVisible());
    float largest = 0;
    for (int i = 0; i < ProfileCount; ++i)
        largest = std::max({largest, std::fabs(ProfilePoints[std::size_t(i)].x),
                            std::fabs(ProfilePoints[std::size_t(i)].y)});
    ASSERT_GT(largest, 0);
    EXPECT_FLOAT_EQ(sweep_->FormPicture->halfExtent(), 1.2f * largest);
    const std::vector<ProfilePoint> kept = ProfilePoints;
    for (ProfilePoint& p : ProfilePoints)
        p = {0, 0};
    sweep_->FormPicture->repaintProfile();
    EXPECT_FLOAT_EQ(sweep_->FormPicture->halfExtent(), 1.2f);
    ProfilePoints = kept;
    sweep_->FormPicture->repaintProfile();

    auto section = [&] {
        int32_t n = 0, profile = 0, sect = -1;
        Qvi_GetSweepPointNum(model_, shape_, &n, &profile);
        std::vector<Vector3> p(static_cast<std::size_t>(n));
        std::vector<int32_t> f(static_cast<std::size_t>(n));
        std::vector<int32_t> pf(static_cast<std::size_t>(profile));
        std::vector<ProfilePoint> pp(static_cast<std::size_t>(profile));
        QvSafeArray pa{sizeof(Vector3), 0, uint32_t(n), p.data()};
        QvSafeArray fa{sizeof(int32_t), 0, uint32_t(n), f.data()};
        QvSafeArray ppa{sizeof(ProfilePoint), 0, uint32_t(profile), pp.data()};
        QvSafeArray pfa{sizeof(int32_t), 0, uint32_t(profile), pf.data()};
        Qvi_GetSweepParameter(model_, shape_, &sect, n, &pa, &fa, profile, &ppa, &pfa);
        return sect;
    };
    const int32_t opening = section();
    sweep_->sectType.option[opening == 0 ? 1 : 0]->click();
    sweep_->PreviewCmd->click();
    EXPECT_EQ(section(), opening == 0 ? 1 : 0);
    sweep_->RestoreCmd->click();
    EXPECT_TRUE(sweep_->sectType.option[std::size_t(opening)]->isChecked());
    sweep_->CancelCmd->click();
    EXPECT_EQ(section(), opening);
    EXPECT_EQ(OpenShapeDialog, -1);
    EXPECT_EQ(InteractionMode, UiMode::ShapeSelected);
}

// "断面編集" opens the profile editor with the dialog hidden; its Preview sends the profile with
// the path, and its Cancel shows the dialog again with the profile of its opening.
TEST_F(SweepDialogTest, TheProfileEditorSendsTheProfileWithThePath) {
    startPath({at(2, 100, 200, 0), at(2, 200, 100, 300), at(2, 300, 200, 600)});
    // A path edited and previewed, then the editor closed.
    type(route_->PointText[0], QStringLiteral("2"));
    type(route_->PointText[3], QStringLiteral("777"));
    route_->OKCmd->click();
    const std::vector<Vector3> path = enginePath();
    ASSERT_EQ(path.size(), 3u);
    EXPECT_FLOAT_EQ(path[1].z, 777);
    const std::vector<ProfilePoint> profile(ProfilePoints.begin(),
                                            ProfilePoints.begin() + ProfileCount);
    bool hiddenWhileOpen = false;
    whenModal<Mdl_EditForm>([&](Mdl_EditForm* editor) {
        hiddenWhileOpen = !sweep_->isVisible();
        editor->findChild<QPushButton*>(QStringLiteral("PreviewCmd"))->click();
        editor->findChild<QPushButton*>(QStringLiteral("CancelCmd"))->click();
    });
    sweep_->EditCmd->click();
    EXPECT_TRUE(hiddenWhileOpen);
    EXPECT_TRUE(sweep_->isVisible());
    ASSERT_EQ(enginePath().size(), 3u);
    for (std::size_t i = 0; i < 3; ++i)
        expectNear(enginePath()[i], path[i]);
    ASSERT_EQ(ProfileCount, int32_t(profile.size()));
    for (std::size_t i = 0; i < profile.size(); ++i) {
        EXPECT_FLOAT_EQ(ProfilePoints[i].x, profile[i].x);
        EXPECT_FLOAT_EQ(ProfilePoints[i].y, profile[i].y);
    }
    sweep_->OKCmd->click();
    EXPECT_FLOAT_EQ(enginePath()[1].z, 777);
}
