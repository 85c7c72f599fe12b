// The walk-through on a real X server through the real main window and engine: entering and
// leaving by the menu and its accelerator, the start and end animations on a stepped clock,
// held bar buttons and keys walking through a small room, the wall's hit sound, the warp, the
// recorder, the panel, the camera drag, the mouse drag walk, the camera marks of the ticks and
// the minute tick of the main timer.
#include "modellertest.h"

#include "common/mainstate.h"
#include "common/redraw.h"
#include "mainwindow/mainwindow.h"
#include "settings/enginetext.h"
#include "walk/cameracontrol.h"
#include "walk/elevationdial.h"
#include "walk/viewnames.h"
#include "walk/walkform.h"
#include "walk/walkstate.h"

#include "surfacewindow.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHash>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <chrono>
#include <cmath>
#include <gtest/gtest.h>
#include <thread>

using namespace modellertest;

namespace {

constexpr float kFloorTop = 0;    // the floor's upper face
constexpr float kWallFace = 4000; // the wall's near face, across the x axis

class WalkTest : public ::testing::Test {
public:
    void SetUp() override {
        app();
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        std::remove(userRootFile().c_str());
        InteractionMode = UiMode::Viewing;
        ToolbarMode = 0;
        CurrentLayerPart = 0;
        WarpInProgress = 0;
        WalkSpeed = -150;
        window_ = std::make_unique<MainWindow>();
        window_->show();
        window_->activateWindow();
        ASSERT_TRUE(waitUntil([&] { return window_->isActiveWindow(); }));
        walkHooks.clock = [this] { return now_; };
        walkHooks.sound = [this](const QString& file) { sounds_ << file; };
        room();
        Qvi_SetWalkThroughMode(1, 1);
        window_->MethodCheck_Click(0);
        const float tall = 1500;
        Qvi_SetTall(&tall);
    }
    void TearDown() override {
        walkHooks = {};
        window_.reset();
        InteractionMode = UiMode::Viewing;
        WarpInProgress = 0;
        keyWalk(-1);
    }

    void keyWalk(int16_t code) {
        if (window_)
            window_->keyWalkCode = code;
    }

    // A floor 20 m square with its top at 0 and a wall across the x axis 4 m ahead (a box is
    // placed by its centre).
    void room() {
        const int32_t part = Qvi_CreateChildParts(0);
        const int32_t model = Qvi_CreateModel();
        ASSERT_GE(Qvi_CreateShape(model, 2), 0);
        ASSERT_GE(Qvi_CreateShape(model, 2), 0);
        Vector3 rotation{0, 0, 0};
        Vector3 floorAt{0, 0, kFloorTop - 50}, floorSize{20000, 20000, 100};
        Qvi_SetShapeOffset(model, 0, &floorAt, &rotation, &floorSize);
        Vector3 wallAt{kWallFace + 100, 0, kFloorTop + 1500}, wallSize{200, 20000, 3000};
        Qvi_SetShapeOffset(model, 1, &wallAt, &rotation, &wallSize);
        Qvi_AddModel(part, model);
        Qvi_CheckProfile(0, 1);
    }

    void setCamera(Vector3 eye, Vector3 direction, float fovy = 45) {
        SavedView v = currentCamera();
        v.eye = eye;
        v.direction = direction;
        v.fieldOfView = fovy;
        setCurrentCamera(v);
    }

    // Enters the walk and runs the start animation to its end on the stepped clock.
    void enterWalk() {
        window_->menuClick(QStringLiteral("WalkThrough"));
        ASSERT_EQ(InteractionMode, UiMode::Walking);
        now_ += 1.0;
        window_->MainTimer_Timer();
        ASSERT_EQ(WarpInProgress, 0);
    }

    std::unique_ptr<MainWindow> window_;
    double now_ = 1000;
    QStringList sounds_;
};

} // namespace

TEST_F(WalkTest, FloorAndWallArePickedWhereTheRoomPutsThem) {
    // The pick rays the walk relies on see the room as the tests describe it.
    int32_t p, m, s, me, f, c;
    float d = 0;
    Vector3 eye{0, 0, 3000}, down{0, 0, -1}, ahead{1, 0, 0};
    ASSERT_EQ(Qvi_Select(0, &eye, &down, 0, &p, &m, &s, &me, &f, &c, &d), 0);
    EXPECT_NEAR(d, 3000 - kFloorTop, 1);
    Vector3 low{0, 0, 1000};
    ASSERT_EQ(Qvi_Select(0, &low, &ahead, 0, &p, &m, &s, &me, &f, &c, &d), 0);
    EXPECT_NEAR(d, kWallFace, 1);
}

TEST_F(WalkTest, StartAnimationLandsAtEyeHeightAndLeavingReturnsTheFieldOfView) {
    setCamera({0, 0, 3200}, {1, 0, -0.3f}, 45);
    window_->menuClick(QStringLiteral("WalkThrough"));
    EXPECT_EQ(InteractionMode, UiMode::Walking);
    EXPECT_EQ(window_->mainTimer().interval(), 1);
    EXPECT_EQ(window_->mainTimer().timerType(), Qt::PreciseTimer);
    EXPECT_TRUE(window_->walkThroughBar()->isVisible());
    ASSERT_NE(window_->walkForm(), nullptr);
    EXPECT_FALSE(window_->walkForm()->isVisible());

    now_ += 0.5;
    window_->MainTimer_Timer();
    SavedView half = currentCamera();
    EXPECT_NEAR(half.eye.z, (3200 + 1500) / 2.0, 1);
    EXPECT_NEAR(half.fieldOfView, 52.5, 0.01);
    EXPECT_EQ(WarpInProgress, 1);

    now_ += 0.5;
    window_->MainTimer_Timer();
    SavedView end = currentCamera();
    EXPECT_NEAR(end.eye.z, kFloorTop + 1500, 1);
    EXPECT_NEAR(end.direction.z, 0, 1e-5);
    EXPECT_NEAR(end.fieldOfView, 60, 0.01);
    EXPECT_EQ(WarpInProgress, 0);

    // The accelerator leaves; the field of view returns in one second, the eye stays.
    QTest::keyClick(window_.get(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(InteractionMode, UiMode::Viewing);
    EXPECT_EQ(WarpInProgress, -1);
    EXPECT_FALSE(window_->walkThroughBar()->isVisible());
    now_ += 1.0;
    window_->MainTimer_Timer();
    EXPECT_NEAR(currentCamera().fieldOfView, 45, 0.01);
    EXPECT_NEAR(currentCamera().eye.z, kFloorTop + 1500, 1);
    EXPECT_EQ(WarpInProgress, 0);
    // The next tick counts a minute again.
    window_->MainTimer_Timer();
    EXPECT_EQ(window_->mainTimer().interval(), 60000);
}

TEST_F(WalkTest, ACameraLookingStraightDownStartsWalkingLevelAndFinite) {
    setCamera({0, 0, 3200}, {0, 0, -1}, 45);
    enterWalk();
    const SavedView v = currentCamera();
    for (float x : {v.eye.x, v.eye.y, v.eye.z, v.direction.x, v.direction.y, v.direction.z})
        EXPECT_TRUE(std::isfinite(x));
    EXPECT_NEAR(std::hypot(v.direction.x, v.direction.y), 1, 1e-4);
    EXPECT_NEAR(v.direction.z, 0, 1e-5);
}

TEST_F(WalkTest, HeldBarButtonsWalkAsTheirCodesSay) {
    struct Case {
        const char* button;
        int axis; // 0 x grows, 1 x shrinks, 2 y grows (left), 3 y shrinks, 4 heading turns left
    };
    const Case cases[] = {{"WalkBarGoForwardCmd", 0},
                          {"WalkBarGoBackrCmd", 1},
                          {"WalkBarLeftCmd", 2},
                          {"WalkBarRightCmd", 3},
                          {"WalkBarTrunLeftCmd", 4}};
    for (const Case& c : cases) {
        setCamera({0, 0, kFloorTop + 1500}, {1, 0, 0}, 60);
        enterWalk();
        auto* button = window_->findChild<QToolButton*>(QString::fromLatin1(c.button));
        ASSERT_NE(button, nullptr) << c.button;
        const SavedView before = currentCamera();
        QTest::mousePress(button, Qt::LeftButton);
        EXPECT_EQ(MouseDownMode, -1);
        // The real timer walks while the button is held.
        EXPECT_TRUE(waitUntil([&] {
            const SavedView v = currentCamera();
            switch (c.axis) {
            case 0:
                return v.eye.x > before.eye.x + 50;
            case 1:
                return v.eye.x < before.eye.x - 50;
            case 2:
                return v.eye.y > before.eye.y + 50;
            case 3:
                return v.eye.y < before.eye.y - 50;
            default:
                return v.direction.y > 0.1f;
            }
        })) << c.button;
        QTest::mouseRelease(button, Qt::LeftButton);
        EXPECT_EQ(MouseDownMode, 0);
        EXPECT_EQ(Qvi_GetDragMode(), 0);
        // Walking keeps the eye at eye height above the floor.
        EXPECT_NEAR(currentCamera().eye.z, kFloorTop + 1500, 5) << c.button;
        window_->ExitWalkThrough_Click();
    }
}

TEST_F(WalkTest, TheWallStopsTheWalkAndAsksForTheHitSound) {
    setCamera({kWallFace - 300, 0, kFloorTop + 1500}, {1, 0, 0}, 60);
    enterWalk();
    window_->walkForm()->enterMouseDownMode(2);
    EXPECT_TRUE(waitUntil([&] { return sounds_.contains(QStringLiteral("Hit.wav")); }));
    window_->walkForm()->exitMouseDownMode();
    EXPECT_LT(currentCamera().eye.x, kWallFace);
}

TEST_F(WalkTest, HeldKeysWalkAndTakePrecedenceOverTheButtons) {
    setCamera({0, 0, kFloorTop + 1500}, {1, 0, 0}, 60);
    enterWalk();
    window_->walkForm()->enterMouseDownMode(2); // forward, but the key walks back
    const float x0 = currentCamera().eye.x;
    keyWalk(3);
    EXPECT_TRUE(waitUntil([&] { return currentCamera().eye.x < x0 - 50; }));
    keyWalk(-1);
    window_->walkForm()->exitMouseDownMode();
}

TEST_F(WalkTest, NothingMovesDuringTheStartAnimation) {
    setCamera({0, 0, kFloorTop + 1500}, {1, 0, 0}, 60);
    window_->menuClick(QStringLiteral("WalkThrough"));
    window_->walkForm()->enterMouseDownMode(2);
    keyWalk(2);
    now_ += 0.25;
    for (int i = 0; i < 20; ++i)
        window_->MainTimer_Timer();
    EXPECT_NEAR(currentCamera().eye.x, 0, 1e-3);
    keyWalk(-1);
    window_->walkForm()->exitMouseDownMode();
}

TEST_F(WalkTest, WarpFliesMostOfTheWayAndLandsAtEyeHeight) {
    setCamera({0, 0, kFloorTop + 1500}, {1, 0, 0}, 60);
    enterWalk();
    const QSize size = window_->areaSize(3);
    window_->Mai_StartWarp(size.width() / 2.0f, size.height() / 2.0f);
    EXPECT_EQ(WarpInProgress, 1);
    EXPECT_TRUE(sounds_.contains(QStringLiteral("Warp.wav")));
    now_ += 1.0;
    window_->MainTimer_Timer();
    const SavedView v = currentCamera();
    EXPECT_NEAR(v.eye.x, 0.8 * kWallFace, 60);
    EXPECT_NEAR(v.eye.z, kFloorTop + 1500, 5);
    EXPECT_EQ(WarpInProgress, 0);
    // Walk undo goes back to where the warp started.
    window_->walkForm()->UndoCmd_Click();
    EXPECT_NEAR(currentCamera().eye.x, 0, 1e-3);
}

TEST_F(WalkTest, ARecordedWalkGivesEachSampleAtTheTimeItWasTaken) {
    setCamera({0, 0, kFloorTop + 1500}, {1, 0, 0}, 60);
    enterWalk();
    RecordingLead = Qvi_CreateLead();
    ASSERT_GE(RecordingLead, 2);
    InteractionMode = UiMode::Recording;
    Viw_WalkForm* form = window_->walkForm();
    form->StartRecording();
    const double start = now_;
    // Calls at 0.05, 0.1, 0.25, 0.3 and 0.45 s: points at 0.05, 0.25 and 0.45.
    const double calls[] = {0.05, 0.1, 0.25, 0.3, 0.45};
    std::vector<std::pair<double, float>> taken;
    for (double t : calls) {
        now_ = start + t;
        setCamera({float(t * 1000), 0, kFloorTop + 1500}, {1, 0, 0}, 60);
        const int32_t before = Qvi_GetLeadPointNum(RecordingLead);
        form->RecordView();
        if (Qvi_GetLeadPointNum(RecordingLead) > before)
            taken.push_back({t, float(t * 1000)});
    }
    ASSERT_EQ(taken.size(), 3u);
    EXPECT_DOUBLE_EQ(taken[1].first, 0.25);
    for (const auto& [t, x] : taken) {
        SavedView v;
        Qvi_GetViewByTime(RecordingLead, t - taken[0].first, &v.eye, &v.direction, &v.fieldOfView,
                          &v.bank, &v.distance);
        EXPECT_NEAR(v.eye.x, x, 1e-2) << t;
    }
    InteractionMode = UiMode::Walking;
    RecordingLead = -1;
}

TEST_F(WalkTest, ThePanelsButtonColumnsStandAsCloseAsItsButtonRows) {
    writeUserLong("Environment", "WalkThroughPanel", 0);
    setCamera({0, 0, kFloorTop + 1500}, {1, 0, 0}, 60);
    enterWalk();
    Viw_WalkForm* form = window_->walkForm();
    ASSERT_TRUE(waitUntil([&] { return form->isVisible(); }));
    auto at = [form](const char* name) {
        return form->findChild<QToolButton*>(QString::fromLatin1(name))->geometry();
    };
    // Each row of three: first, second and third column; the rows one above the other.
    const char* const rows[][3] = {{"UndoCmd", "DoubleCmd", "RecCmd"},
                                   {"UpperCmd", "DownCmd", "WarpCmd"},
                                   {"GoLeftCmd", "GoForwardCmd", "GoRightCmd"},
                                   {"LeftCmd", "GoBackCmd", "RightCmd"},
                                   {"TurnLeftCmd", "TurnBackCmd", "TurnRightCmd"}};
    const int rowGap = at(rows[1][0]).top() - at(rows[0][0]).bottom();
    for (const auto& row : rows) {
        SCOPED_TRACE(row[0]);
        const int firstGap = at(row[1]).left() - at(row[0]).right();
        const int secondGap = at(row[2]).left() - at(row[1]).right();
        EXPECT_EQ(firstGap, secondGap);
        EXPECT_LE(secondGap, rowGap + 2);
        EXPECT_EQ(at(row[0]).top(), at(row[2]).top());
    }
}

TEST_F(WalkTest, PanelReplacesTheBarAndItsCloseBoxOnlyHidesIt) {
    writeUserLong("Environment", "WalkThroughPanel", 0);
    setCamera({0, 0, kFloorTop + 1500}, {1, 0, 0}, 60);
    enterWalk();
    Viw_WalkForm* form = window_->walkForm();
    ASSERT_TRUE(waitUntil([&] { return form->isVisible(); }));
    EXPECT_EQ(window_->ViewAreaTop, 0);
    EXPECT_TRUE(window_->itemChecked("WalkThroughPanel"));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("ｳｫｰｸｽﾙｰ"));
    // The panel's viewpoint list and the main window's hold the same entries and item data.
    QComboBox* mainList = window_->viewNameCombo();
    QComboBox* panelList = form->viewNameCombo();
    ASSERT_NE(mainList, nullptr);
    ASSERT_EQ(panelList->count(), mainList->count());
    ASSERT_GE(panelList->count(), 8);
    EXPECT_EQ(panelList->itemText(6), QStringLiteral("斜め 左から 45°"));
    for (int i = 0; i < panelList->count(); ++i) {
        EXPECT_EQ(mainList->itemText(i), panelList->itemText(i)) << i;
        EXPECT_EQ(mainList->itemData(i), panelList->itemData(i)) << i;
    }
    // The panel goes with the minimised main window and comes back with it.
    window_->setWindowState(Qt::WindowMinimized);
    EXPECT_TRUE(waitUntil([&] { return !form->isVisible(); }));
    window_->setWindowState(Qt::WindowNoState);
    EXPECT_TRUE(waitUntil([&] { return form->isVisible(); }));
    form->close();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(window_->walkForm(), form);
    EXPECT_TRUE(window_->walkThroughBar()->isVisible());
    int32_t top = -1, setting = -1;
    EXPECT_TRUE(readLong(1, "Environment", "WalkPanelTop", &top));
    window_->ExitWalkThrough_Click();
    EXPECT_TRUE(readLong(1, "Environment", "WalkThroughPanel", &setting));
    EXPECT_EQ(setting, 1);
}

TEST_F(WalkTest, SpinsAndSpeedFollowTheLevel) {
    setCamera({0, 0, kFloorTop + 1500}, {1, 0, 0}, 60);
    enterWalk();
    Viw_WalkForm* form = window_->walkForm();
    // Level 5: a step of 10 degrees, set as the sight's z with its level part kept.
    form->ElevationSpin(true);
    EXPECT_NEAR(std::atan2(currentCamera().direction.z, currentCamera().direction.x),
                std::atan2(std::sin(10 * M_PI / 180), 1.0), 1e-4);
    EXPECT_EQ(form->elevationText()->text(), QStringLiteral("10.00"));
    window_->SpeedSelectMenu_Click(1); // "10"
    EXPECT_EQ(WalkSpeed, -300);
    EXPECT_EQ(window_->item(QStringLiteral("SpeedMenu"))->text(), QStringLiteral("速度(10) (&V)"));
    form->button("DoubleCmd")->click();
    EXPECT_EQ(WalkSpeed, -600);
    form->button("DoubleCmd")->click();
    EXPECT_EQ(WalkSpeed, -300);
    form->fovyText()->setText(QStringLiteral("165"));
    form->FovySpin(true);
    EXPECT_NEAR(currentCamera().fieldOfView, 175, 0.01);
    form->FovySpin(true); // 185 is past the limit
    EXPECT_NEAR(currentCamera().fieldOfView, 175, 0.01);
}

TEST_F(WalkTest, CameraDragInTheTopViewStaysFinite) {
    setCamera({0, 0, 3000}, {0, 0, -1}, 60);
    Viw_BeginCameraDrag(2, 40, 40);
    Viw_MoveCameraTo(2, 60, 50);
    const SavedView v = currentCamera();
    for (float x : {v.eye.x, v.eye.y, v.eye.z, v.direction.x, v.direction.y, v.direction.z})
        EXPECT_TRUE(std::isfinite(x));
}

TEST_F(WalkTest, TheMinuteTickCountsAndMarksTheSaveWhenDue) {
    AutoSaveInterval = 2;
    AutoSaveExecTiming = 1; // saved at the next command: the due tick only marks it
    AutoSaveMinutes = 0;
    AutoSavePending = 0;
    SceneModified = 1;
    window_->MainTimer_Timer();
    EXPECT_EQ(AutoSaveMinutes, 1);
    EXPECT_EQ(AutoSavePending, 0);
    window_->MainTimer_Timer();
    EXPECT_EQ(AutoSavePending, 1);
    EXPECT_EQ(window_->mainTimer().interval(), 60000);
    SceneModified = 0;
    AutoSaveInterval = 10;
}

// The mouse step of the tick: a drag in the perspective view walks forward when pulled up,
// back when pulled down, and turns to the side it is pulled to, on the real timer; the release
// ends it.
TEST_F(WalkTest, AMouseDragInThePerspectiveViewWalksAndTurns) {
    struct Case {
        const char* what;
        float right, down; // the pull from the press, in fractions of the area's size
        int axis;          // 0 x grows, 1 x shrinks, 2 heading turns left, 3 heading turns right
    };
    // The turn grows with the square of the pull: the sideways pulls go far.
    const Case cases[] = {
        {"up", 0, -0.2f, 0}, {"down", 0, 0.2f, 1}, {"left", -0.45f, 0, 2}, {"right", 0.45f, 0, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setCamera({0, 0, kFloorTop + 1500}, {1, 0, 0}, 60);
        enterWalk();
        QWindow* area = window_->surface(3);
        const QSize size = window_->areaSize(3);
        const QPoint press(size.width() / 2, size.height() / 2);
        const QPoint pull(int(c.right * size.width()), int(c.down * size.height()));
        const SavedView before = currentCamera();
        QTest::mousePress(area, Qt::LeftButton, {}, press);
        QTest::mouseMove(area, press + pull / 2);
        QTest::mouseMove(area, press + pull);
        EXPECT_TRUE(waitUntil([&] {
            const SavedView v = currentCamera();
            switch (c.axis) {
            case 0:
                return v.eye.x > before.eye.x + 50;
            case 1:
                return v.eye.x < before.eye.x - 50;
            case 2:
                return v.direction.y > 0.05f;
            default:
                return v.direction.y < -0.05f;
            }
        }));
        QTest::mouseRelease(area, Qt::LeftButton, {}, press + pull);
        EXPECT_EQ(Qvi_GetDragMode(), 0);
        // A released drag is no click: no warp starts, and the next ticks move nothing.
        EXPECT_EQ(WarpInProgress, 0);
        const SavedView after = currentCamera();
        for (int i = 0; i < 5; ++i)
            window_->MainTimer_Timer();
        EXPECT_FLOAT_EQ(currentCamera().eye.x, after.eye.x);
        EXPECT_FLOAT_EQ(currentCamera().direction.y, after.direction.y);
        window_->ExitWalkThrough_Click();
    }
}

// The ticks' camera marks: a plan view whose mark would not move by a pixel keeps its canvas
// and its mark; a move draws the mark afresh and a move back leaves the canvas as it was.
TEST_F(WalkTest, APlanViewsCameraMarkIsRedrawnOnlyWhenItMoves) {
    window_->SplitMenu_Click(4);
    setCamera({0, 0, kFloorTop + 1500}, {1, 0, 0}, 60);
    enterWalk();
    ASSERT_TRUE(waitUntil([&] { return window_->surface(2)->isExposed(); }));
    Qvb_RedrawViews();
    Qvb_RedrawCameraMarks();
    ASSERT_TRUE(CameraMarkRecord[2].drawn);
    const QImage start = window_->canvas(2).copy();
    const CameraMark first = CameraMarkRecord[2];

    setCamera({0.01f, 0, kFloorTop + 1500}, {1, 0, 0}, 60);
    Qvb_UpdateCameraMarks();
    EXPECT_EQ(window_->canvas(2), start);
    EXPECT_EQ(CameraMarkRecord[2].eyeX, first.eyeX);

    setCamera({2000, 0, kFloorTop + 1500}, {1, 0, 0}, 60);
    Qvb_UpdateCameraMarks();
    EXPECT_TRUE(CameraMarkRecord[2].drawn);
    EXPECT_GT(CameraMarkRecord[2].eyeX, first.eyeX + 2);
    EXPECT_NE(window_->canvas(2), start);

    setCamera({0, 0, kFloorTop + 1500}, {1, 0, 0}, 60);
    Qvb_UpdateCameraMarks();
    EXPECT_EQ(window_->canvas(2), start);
    window_->ExitWalkThrough_Click();
}

// Activating the panel shows the dial at the typed elevation and the engine's collision switch.
TEST_F(WalkTest, ThePanelRedrawsItsDialAndCollisionBoxWhenActivated) {
    writeUserLong("Environment", "WalkThroughPanel", 0);
    setCamera({0, 0, kFloorTop + 1500}, {1, 0, 0}, 60);
    enterWalk();
    Viw_WalkForm* form = window_->walkForm();
    ASSERT_TRUE(waitUntil([&] { return form->isVisible(); }));
    window_->activateWindow();
    ASSERT_TRUE(waitUntil([&] { return window_->isActiveWindow(); }));
    form->pollingCheck()->setChecked(true);
    Qvi_SetWalkThroughMode(0, 1);
    form->elevationText()->setText(QStringLiteral("30.00"));
    EXPECT_NEAR(form->dial()->panElevation(), 0, 1e-6);
    form->activateWindow();
    ASSERT_TRUE(waitUntil([&] { return form->isActiveWindow(); }));
    EXPECT_NEAR(form->dial()->panElevation(), 30 * M_PI / 180, 1e-5);
    EXPECT_FALSE(form->pollingCheck()->isChecked());
    // Only the box followed: the engine's switch is as it was.
    int32_t collision = -1, method = -1;
    Qvi_GetWalkThroughMode(&collision, &method);
    EXPECT_EQ(collision, 0);
    window_->ExitWalkThrough_Click();
}

// The walk menu's marks come from the engine's settings as the start read them, and the walk
// panel takes its method from them.
TEST(WalkMenuTest, TheMethodAndCollisionMarksFollowTheStoredWalkSettings) {
    app();
    struct Case {
        const char* name;
        int32_t polling, method; // -2: not stored
        bool collisionChecked;
        int checkedMethod;
    };
    const Case cases[] = {
        {"first start", -2, -2, true, 0},
        {"fly-through, no collision", 0, 0, false, 1},
        {"bird's-eye", 1, -1, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startAfresh();
        if (c.polling != -2)
            writeUserLong("Environment", "Polling", c.polling);
        if (c.method != -2)
            writeUserLong("Environment", "WalkThroughMode", c.method);
        writeUserLong("Environment", "WalkThroughPanel", 0);
        auto window = std::make_unique<MainWindow>();
        window->show();
        EXPECT_EQ(window->itemChecked("PollingCheck"), c.collisionChecked);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(window->itemChecked("MethodCheck", i), i == c.checkedMethod) << i;
        // Walking with the panel keeps the engine's method and collision as they were.
        window->menuClick(QStringLiteral("WalkThrough"));
        ASSERT_NE(window->walkForm(), nullptr);
        EXPECT_EQ(window->walkForm()->methodCombo()->currentIndex(), c.checkedMethod);
        EXPECT_EQ(window->walkForm()->pollingCheck()->isChecked(), c.collisionChecked);
        int32_t collision = -1, method = -5;
        Qvi_GetWalkThroughMode(&collision, &method);
        EXPECT_EQ(collision, c.collisionChecked ? 1 : 0);
        EXPECT_EQ(method, 1 - c.checkedMethod);
        window->ExitWalkThrough_Click();
        window.reset();
        InteractionMode = UiMode::Viewing;
        WarpInProgress = 0;
    }
}

// Every button of the walk bar and of the walk panel shows its picture from the staged picture
// folder; the walk-undo buttons show the greyed picture until a walk can be undone.
TEST_F(WalkTest, TheWalkBarAndPanelButtonsShowTheirPictures) {
    writeUserLong("Environment", "WalkThroughPanel", 1);
    setCamera({0, 0, kFloorTop + 1500}, {1, 0, 0}, 60);
    enterWalk();
    const QString folder =
        QString::fromStdString(qvtest::stageDir()) + QStringLiteral("/share/quorvel/bitmap/");
    QList<QToolButton*> buttons = window_->walkThroughBar()->findChildren<QToolButton*>();
    buttons += window_->walkForm()->findChildren<QToolButton*>();
    ASSERT_GE(buttons.size(), 18 + 15);
    for (QToolButton* button : buttons) {
        const QString key = button->property("PictureKey").toString();
        ASSERT_FALSE(key.isEmpty()) << button->objectName().toStdString();
        const QImage staged(folder + key + QStringLiteral(".png"));
        ASSERT_FALSE(staged.isNull()) << key.toStdString();
        // A pixmap keeps its colours premultiplied by their alpha: the picture is compared so.
        const QImage shown = button->icon().pixmap(staged.size()).toImage();
        EXPECT_EQ(shown.convertToFormat(QImage::Format_ARGB32_Premultiplied),
                  staged.convertToFormat(QImage::Format_ARGB32_Premultiplied))
            << button->objectName().toStdString();
    }
    auto undo = window_->findChild<QToolButton*>(QStringLiteral("WalkBarUndoCmd"));
    ASSERT_NE(undo, nullptr);
    EXPECT_EQ(undo->property("PictureKey").toString(), QStringLiteral("wlkundod"));
    window_->walkForm()->enterMouseDownMode(2);
    window_->walkForm()->exitMouseDownMode();
    EXPECT_EQ(undo->property("PictureKey").toString(), QStringLiteral("walkundo"));
    EXPECT_EQ(window_->walkForm()->button("UndoCmd")->property("PictureKey").toString(),
              QStringLiteral("walkundo"));
    window_->ExitWalkThrough_Click();
}

// Each walk button shows the picture of what it does: descending is rising upside down, the
// lowered line of sight the raised one upside down, and no walk picture is another command's.
TEST_F(WalkTest, EachWalkButtonShowsThePictureOfItsOwnMove) {
    writeUserLong("Environment", "WalkThroughPanel", 1);
    setCamera({0, 0, kFloorTop + 1500}, {1, 0, 0}, 60);
    enterWalk();
    auto shown = [](QToolButton* button) {
        return button->icon().pixmap(16, 16).toImage().convertToFormat(
            QImage::Format_ARGB32_Premultiplied);
    };
    auto bar = [this](const char* name) {
        return window_->findChild<QToolButton*>(QStringLiteral("WalkBar") +
                                                QString::fromLatin1(name));
    };
    const struct {
        const char* button;
        bool onBar; // else on the panel
        const char* picture;
        const char* mirrorOf; // the button whose picture upside down this one shows
    } cases[] = {
        {"UpperCmd", true, "up1lvl", nullptr},      {"DownCmd", true, "reduce", "UpperCmd"},
        {"FaceUpCmd", true, "katamuki", nullptr},   {"FaceDownCmd", true, "moveeye", "FaceUpCmd"},
        {"UpperCmd", false, "up1lvl", nullptr},     {"DownCmd", false, "reduce", "UpperCmd"},
        {"GoForwardCmd", true, "forward", nullptr}, {"GoBackrCmd", true, "backward", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.button) + (c.onBar ? " on the bar" : " on the panel"));
        QToolButton* button = c.onBar ? bar(c.button) : window_->walkForm()->button(c.button);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->property("PictureKey").toString(), QString::fromLatin1(c.picture));
        if (c.mirrorOf) {
            QToolButton* other =
                c.onBar ? bar(c.mirrorOf) : window_->walkForm()->button(c.mirrorOf);
            ASSERT_NE(other, nullptr);
            EXPECT_EQ(shown(button), shown(other).mirrored(false, true));
        }
    }
    // The walk bar's pictures are its own: none is the picture of a toolbar command, and no two
    // buttons of the bar share one.
    auto pixels = [&shown](QToolButton* button) {
        const QImage image = shown(button);
        return QByteArray(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes());
    };
    QHash<QByteArray, QString> owners;
    for (QToolButton* b : window_->toolbarButtons())
        owners.insert(pixels(b), b->objectName());
    QHash<QByteArray, QString> walkOwners;
    for (QToolButton* b : window_->walkThroughBar()->findChildren<QToolButton*>()) {
        const QByteArray picture = pixels(b);
        EXPECT_FALSE(owners.contains(picture))
            << b->objectName().toStdString() << " shows " << owners.value(picture).toStdString();
        EXPECT_FALSE(walkOwners.contains(picture))
            << b->objectName().toStdString() << " = " << walkOwners.value(picture).toStdString();
        walkOwners.insert(picture, b->objectName());
    }
    window_->ExitWalkThrough_Click();
}

// The walk bar's viewpoint list sits between the record and the exit buttons and reaches the
// registered viewpoints while walking.
TEST_F(WalkTest, TheWalkBarsViewpointListReachesARegisteredViewpoint) {
    setCamera({0, 0, kFloorTop + 1500}, {1, 0, 0}, 60);
    const int32_t index = Qvi_CreateView(1);
    ASSERT_GE(index, 0);
    {
        Vector3 eye{-2000, 1000, 1500}, direction{0, 1, 0};
        float fov = 50, bank = 0, distance = 1000;
        EngineString name(QStringLiteral("玄関"));
        Qvi_SetView(1, index, &eye, &direction, &fov, &bank, &distance, name.ref());
    }
    Viw_SetViewNameCombo(); // as registering a viewpoint refills the lists
    enterWalk();
    auto* combo = window_->walkThroughBar()->findChild<QComboBox*>(QStringLiteral("ViewNameCombo"));
    ASSERT_NE(combo, nullptr);
    auto* rec = window_->walkThroughBar()->findChild<QToolButton*>(QStringLiteral("RecCmd"));
    auto* exit = window_->walkThroughBar()->findChild<QToolButton*>(QStringLiteral("WalkExitCmd"));
    ASSERT_NE(rec, nullptr);
    ASSERT_NE(exit, nullptr);
    EXPECT_GT(combo->geometry().left(), rec->geometry().right());
    EXPECT_LT(combo->geometry().right(), exit->geometry().left());
    EXPECT_TRUE(combo->isVisible());
    EXPECT_TRUE(combo->isEnabled());
    ASSERT_EQ(combo->count(), 9);
    EXPECT_EQ(combo->itemText(8), QStringLiteral("玄関"));
    EXPECT_EQ(combo->itemData(8).toInt(), index);
    // Chosen as the user chooses it: the list opened and the entry taken with the keys.
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_End);
    const SavedView v = currentCamera();
    EXPECT_NEAR(v.eye.x, -2000, 1e-3);
    EXPECT_NEAR(v.eye.y, 1000, 1e-3);
    EXPECT_NEAR(v.fieldOfView, 50, 1e-4);
    window_->ExitWalkThrough_Click();
}

// With the focus in the walk panel the arrow keys walk as they do in the main window.
TEST_F(WalkTest, ArrowKeysWalkWhileThePanelHasTheFocus) {
    writeUserLong("Environment", "WalkThroughPanel", 0);
    setCamera({0, 0, kFloorTop + 1500}, {1, 0, 0}, 60);
    enterWalk();
    Viw_WalkForm* form = window_->walkForm();
    ASSERT_TRUE(waitUntil([&] { return form->isVisible(); }));
    form->activateWindow();
    ASSERT_TRUE(waitUntil([&] { return form->isActiveWindow(); }));
    QWidget* focus = form->findChild<QPushButton*>(QStringLiteral("ExitCmd"));
    ASSERT_NE(focus, nullptr);
    focus->setFocus();
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == focus; }));
    const struct {
        Qt::Key key;
        int16_t code;
    } cases[] = {{Qt::Key_Up, 2}, {Qt::Key_Down, 3}, {Qt::Key_Left, 8}, {Qt::Key_Right, 9}};
    for (const auto& c : cases) {
        QTest::keyPress(focus, c.key);
        EXPECT_EQ(window_->keyWalkCode, c.code) << c.code;
        QTest::keyRelease(focus, c.key);
        EXPECT_EQ(window_->keyWalkCode, -1) << c.code;
    }
    // The held key walks on the real timer; the panel's own controls stay as they were.
    const int speed = form->speedSlider()->value();
    const float x0 = currentCamera().eye.x;
    QTest::keyPress(focus, Qt::Key_Up);
    EXPECT_TRUE(waitUntil([&] { return currentCamera().eye.x > x0 + 50; }));
    QTest::keyRelease(focus, Qt::Key_Up);
    EXPECT_EQ(form->speedSlider()->value(), speed);
    EXPECT_EQ(InteractionMode, UiMode::Walking);
    // A text box keeps its arrows for the caret.
    form->elevationText()->setFocus();
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == form->elevationText(); }));
    QTest::keyPress(form->elevationText(), Qt::Key_Up);
    EXPECT_EQ(window_->keyWalkCode, -1);
    QTest::keyRelease(form->elevationText(), Qt::Key_Up);
    window_->ExitWalkThrough_Click();
}

// A walk into the wall stops where the perspective view still draws the wall: the frame read
// back from OpenGL shows the wall's face over the whole view, not the sky behind it.
TEST_F(WalkTest, TheWallTheWalkerStandsAtIsStillDrawn) {
    ASSERT_TRUE(waitUntil([&] { return window_->surface(3)->isExposed(); }));
    // The sky above the wall, then the wall ahead, at the middle of the view.
    setCamera({0, 0, kFloorTop + 1500}, {1, 0, 1}, 60);
    Qvb_RedrawView(3);
    const QImage up = window_->canvas(3).copy();
    ASSERT_FALSE(up.isNull());
    const QPoint middle(up.width() / 2, up.height() / 2);
    const QRgb sky = up.pixel(middle);
    setCamera({0, 0, kFloorTop + 1500}, {1, 0, 0}, 60);
    enterWalk();
    Qvb_RedrawView(3);
    const QImage before = window_->canvas(3).copy();
    const QRgb wall = before.pixel(middle);
    ASSERT_NE(sky, wall);

    window_->walkForm()->enterMouseDownMode(2);
    ASSERT_TRUE(waitUntil([&] { return sounds_.contains(QStringLiteral("Hit.wav")); }, 20000));
    window_->walkForm()->exitMouseDownMode();
    const float gap = kWallFace - currentCamera().eye.x;
    EXPECT_GT(gap, 0);
    EXPECT_LT(gap, 500); // at the wall, not somewhere before it

    Qvb_RedrawView(3);
    const QImage after = window_->canvas(3);
    ASSERT_EQ(after.size(), before.size());
    // The engine's viewport lies two pixels low: the top rows show the background always.
    int samples = 0, skyPixels = 0, wallPixels = 0;
    for (int y = 4; y < after.height(); y += 4)
        for (int x = 0; x < after.width(); x += 4) {
            ++samples;
            skyPixels += after.pixel(x, y) == sky;
            wallPixels += qAbs(qGray(after.pixel(x, y)) - qGray(wall)) <= 2;
        }
    EXPECT_EQ(skyPixels, 0);
    EXPECT_LE(qAbs(qGray(after.pixel(middle)) - qGray(wall)), 2);
    EXPECT_GT(wallPixels, samples * 9 / 10);
    window_->ExitWalkThrough_Click();
}

// One tick of a held button passes its code's amounts to the engine: read back from the step's
// length and turn over the engine's walk slice, the advance is 3 × speed (-450 at level 5) and
// the turns ±250; the rise and sink buttons change the eye height by 450 mm a tick.
TEST_F(WalkTest, AHeldButtonsTickPassesItsCodesAmounts) {
    struct Case {
        int16_t code;
        float turn, advance; // the amounts the tick must have passed
        int sideways;        // 0 along the sight, 1 to the left, -1 to the right
        float tallChange;
    };
    const Case cases[] = {
        {2, 0, -450, 0, 0}, {3, 0, 450, 0, 0},  {4, 250, -450, 0, 0}, {5, -250, -450, 0, 0},
        {8, 0, -450, 1, 0}, {9, 0, 450, -1, 0}, {6, 0, 0, 0, 450},    {7, 0, 0, 0, -450},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        setCamera({0, 0, kFloorTop + 1500}, {1, 0, 0}, 60);
        const float tall = 1500;
        Qvi_SetTall(&tall);
        enterWalk();
        // The engine scales the inputs by the perspective area as the last redraw gave it.
        const QSize area = window_->areaSize(3);
        window_->mainTimer().stop(); // the ticks below are the only ones
        const SavedView before = currentCamera();
        window_->walkForm()->enterMouseDownMode(c.code);
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        window_->MainTimer_Timer();
        double slice = 0;
        Qvi_GetWalkSlice(&slice);
        ASSERT_GT(slice, 0.03);
        const SavedView after = currentCamera();
        float tallAfter = 0;
        Qvi_GetTall(&tallAfter);
        window_->walkForm()->exitMouseDownMode();
        if (c.tallChange != 0) {
            EXPECT_NEAR(tallAfter - tall, c.tallChange, 1e-2);
        } else {
            EXPECT_NEAR(tallAfter, tall, 1e-3);
            // Turn: sign(X) (X / 18)² slice 0.2 rad, X = turn 0.005 / width × 3200.
            const double angle = std::atan2(after.direction.y, after.direction.x);
            const double turn = std::copysign(18 * std::sqrt(std::fabs(angle) / (slice * 0.2)) *
                                                  area.width() / 3200 / 0.005,
                                              angle);
            EXPECT_NEAR(turn, c.turn, 2.5);
            // Step: H (0.05 Y)² slice along the sight (or sideways), Y = advance 0.005 / height
            // × 3200; a negative advance walks forward.
            const double dx = after.eye.x - before.eye.x, dy = after.eye.y - before.eye.y;
            const double length = std::hypot(dx, dy);
            const double advance =
                std::sqrt(length / (1500.0 * slice)) / 0.05 * area.height() / 3200 / 0.005;
            EXPECT_NEAR(advance, std::fabs(c.advance), 4.5);
            if (c.sideways == 0)
                EXPECT_EQ(dx > 0, c.advance < 0);
            else
                EXPECT_EQ(dy > 0, c.sideways > 0);
        }
        window_->ExitWalkThrough_Click();
    }
}

// A camera drag in the top view outside walking passes through the wall and keeps the eye's
// height; the walk's collision and method are as they were afterwards.
TEST_F(WalkTest, ACameraDragInAPlanViewPassesWallsAndKeepsTheHeight) {
    setCamera({0, 0, 3000}, {1, 0, 0}, 60);
    window_->menuClick(QStringLiteral("OrthogonalViewChange"), 2);
    ASSERT_EQ(ViewDragMode.orthogonal, 2);
    Qvi_ViewWholeOrthogonal(1);
    Qvb_RedrawViews();
    auto pixel = [](const Vector3& p) {
        int32_t x = 0, y = 0;
        EXPECT_EQ(Qvi_GetPosInWindow(2, &p, &x, &y), 0);
        return QPoint(x, y);
    };
    const QPoint from = pixel({0, 0, 3000});
    const QPoint to = pixel({6000, 0, 3000});
    QWindow* top = window_->surface(2);
    QTest::mousePress(top, Qt::LeftButton, Qt::NoModifier, from);
    for (int i = 1; i <= 4; ++i)
        QTest::mouseMove(top, from + (to - from) * i / 4);
    QTest::mouseRelease(top, Qt::LeftButton, Qt::NoModifier, to);
    const SavedView v = currentCamera();
    EXPECT_GT(v.eye.x, kWallFace + 200);
    EXPECT_NEAR(v.eye.z, 3000, 1e-2);
    int32_t collision = -1, method = -5;
    Qvi_GetWalkThroughMode(&collision, &method);
    EXPECT_EQ(collision, 1);
    EXPECT_EQ(method, 1);
}

// The eye-height buttons, the turn-in-place buttons and the turn keys step as far in a given time
// however often the timer ticks in it: each of their steps is the one of a tick of a timer that
// ticks 18.2 times a second, times the ticks of such a timer since the previous step; the first
// step of a press is one such step.
TEST_F(WalkTest, HeldHeightAndTurnStepsFollowTheClockNotTheTicks) {
    constexpr double kTicksPerSecond = 18.2;
    constexpr double kHeld = 0.1; // seconds of ticks after the first
    struct Case {
        const char* what;
        bool key; // a held key's code, else a held button's
        int16_t code;
        float perTick; // the tick's eye-height change (mm) or turn (degrees, to the left)
        bool height;
        bool lineOfSight = false; // the look up or down buttons: perTick in steps of the speed
    };
    const Case cases[] = {
        {"上昇", false, 6, 450, true},
        {"下降", false, 7, -450, true},
        {"その場で右に回転", false, 12, -15, false},
        {"その場で左に回転", false, 13, 15, false},
        {"turn key left", true, 12, 4.5f, false},
        {"turn key right", true, 13, -4.5f, false},
        {"視線を上へ", false, 10, 1, false, true},
        {"視線を下へ", false, 11, -1, false, true},
    };
    // As many ticks in the same time, at 1 ms and at 50 ms.
    const int tickings[] = {100, 2};
    for (const Case& c : cases) {
        for (int ticks : tickings) {
            SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(ticks) + " ticks");
            setCamera({0, 0, kFloorTop + 1500}, {1, 0, 0}, 60);
            const float tall = 1500;
            Qvi_SetTall(&tall);
            enterWalk();
            window_->mainTimer().stop(); // the ticks below are the only ones
            if (c.key)
                keyWalk(c.code);
            else
                window_->walkForm()->enterMouseDownMode(c.code);
            window_->MainTimer_Timer();
            for (int k = 0; k < ticks; ++k) {
                now_ += kHeld / ticks;
                window_->MainTimer_Timer();
            }
            if (c.key)
                keyWalk(-1);
            else
                window_->walkForm()->exitMouseDownMode();
            const double steps = 1 + kHeld * kTicksPerSecond;
            float tallAfter = 0;
            Qvi_GetTall(&tallAfter);
            const SavedView v = currentCamera();
            const double turned = std::atan2(v.direction.y, v.direction.x) * 180 / M_PI;
            if (c.lineOfSight) {
                // The panel's elevation, in degrees, is what the steps move; it comes back a
                // little short, since each tick reads it again from the view's direction.
                const double raised = window_->walkForm()
                                          ->findChild<QLineEdit*>(QStringLiteral("ElevationText"))
                                          ->text()
                                          .toDouble();
                EXPECT_NEAR(raised, c.perTick * -WalkSpeed / 15.0 * steps, 3);
                EXPECT_NEAR(tallAfter, tall, 1e-3);
            } else if (c.height) {
                EXPECT_NEAR(tallAfter - tall, c.perTick * steps, 1);
                EXPECT_NEAR(turned, 0, 1e-3);
            } else {
                EXPECT_NEAR(turned, c.perTick * steps, 0.05);
                EXPECT_NEAR(tallAfter, tall, 1e-3);
            }
            window_->ExitWalkThrough_Click();
        }
    }
}

// 上昇 held on the walk bar of the real window while the real timer ticks as often as it can:
// the eye rises by the steps of the time that passes, not by one step a tick.
TEST_F(WalkTest, HoldingTheBarsUpButtonRaisesTheEyeByTheTimeHeld) {
    setCamera({0, 0, kFloorTop + 1500}, {1, 0, 0}, 60);
    enterWalk();
    auto* up = window_->findChild<QToolButton*>(QStringLiteral("WalkBarUpperCmd"));
    ASSERT_NE(up, nullptr);
    float tall = 0;
    Qvi_GetTall(&tall);
    ASSERT_NEAR(tall, 1500, 1e-3);
    QTest::mousePress(up, Qt::LeftButton);
    ASSERT_EQ(MouseDownMode, -1);
    // The first tick of the press raises the eye by one step; the ticks that follow on the same
    // instant of the walk clock add nothing, however many come.
    ASSERT_TRUE(waitUntil([&] {
        Qvi_GetTall(&tall);
        return tall > 1500;
    }));
    QTest::qWait(200);
    Qvi_GetTall(&tall);
    EXPECT_NEAR(tall, 1950, 1);
    // A tenth of a second of the walk clock: 1.82 steps more.
    now_ += 0.1;
    QTest::qWait(200);
    QTest::mouseRelease(up, Qt::LeftButton);
    EXPECT_EQ(MouseDownMode, 0);
    Qvi_GetTall(&tall);
    EXPECT_NEAR(tall, 1500 + 450 * 2.82, 1);
    window_->ExitWalkThrough_Click();
}
