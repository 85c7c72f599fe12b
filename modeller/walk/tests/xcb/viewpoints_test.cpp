// Recorded walks and viewpoints on a real X server through the real main window and engine:
// recording by the walk bar's button and the menu with the walk name dialog, the trimmed idle
// tail, playback by the play bar and the playback panel on a stepped clock, the deletion dialog
// with its curve over the plan views, the angle and coordinate viewpoint dialogs, the viewpoint
// name dialog and the other-view dialog.
#include "modellertest.h"
#include "windowmanager.h"

#include "behaviours/scheduleform.h"
#include "common/mainstate.h"
#include "common/menustate.h"
#include "common/messagebox.h"
#include "common/numberformat.h"
#include "common/redraw.h"
#include "mainwindow/mainwindow.h"
#include "settings/enginetext.h"
#include "settings/qvregistclass.h"
#include "walk/cameracontrol.h"
#include "walk/viewdialogs.h"
#include "walk/viewnames.h"
#include "walk/viweasyform.h"
#include "walk/viwnameforms.h"
#include "walk/viwnumericform.h"
#include "walk/viwrecform.h"
#include "walk/viwremoveform.h"
#include "walk/walkform.h"
#include "walk/walkstate.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <cmath>
#include <gtest/gtest.h>

using namespace modellertest;

namespace {

// A message box the modeller asked for, as the hook set in SetUp caught it. Tests look at boxes_
// to learn which message came and how often.
struct Box {
    QString text, title;
};

// Runs each test on a new MainWindow with a clock that stands still until the test moves it:
// walkHooks.clock hands out now_, so playback positions follow from the numbers in the test and
// not from the machine's speed. The modes of the modeller are globals that outlive a window, so
// they are set at the start and put back at the end. Message boxes land in boxes_ and sounds are
// dropped.
class ViewpointTest : public ::testing::Test {
public:
    void SetUp() override {
        app();
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        // The stored settings go before productSettings() is built anew and the window is made, so
        // that values an earlier test wrote, such as PlayWalkPanel or ShowFPS, do not carry over.
        std::remove(userRootFile().c_str());
        setMachineRoot("");
        productSettings() = QvRegistClass();
        InteractionMode = UiMode::Viewing;
        ToolbarMode = 0;
        CurrentLayerPart = 0;
        CameraDialogKind = 0;
        RouteOverlay = 0;
        WarpInProgress = 0;
        WalkSpeed = -150;
        window_ = std::make_unique<MainWindow>();
        window_->show();
        window_->activateWindow();
        // Activation goes through the window manager or the X server and takes a while; clicks and
        // keys sent earlier could miss the window.
        ASSERT_TRUE(waitUntil([&] { return window_->isActiveWindow(); }));
        // The clock and the message box hook capture this fixture, so TearDown has to take them
        // away before it ends.
        walkHooks.clock = [this] { return now_; };
        walkHooks.sound = [](const QString&) {};
        // Each box is answered with 1 at once, so the code that raised it goes on without anyone
        // at the screen.
        setMessageBoxHook([this](const QString& text, const QString& title, int32_t) {
            boxes_.push_back({text, title});
            return 1;
        });
        room();
        Qvi_SetWalkThroughMode(1, 1);
        window_->MethodCheck_Click(2); // bird's-eye view: the camera stays where it is put
    }
    void TearDown() override {
        // The hooks go first because they point into this object. The globals are put back after
        // the window has gone, so that closing it cannot change them again.
        setMessageBoxHook({});
        walkHooks = {};
        window_.reset();
        InteractionMode = UiMode::Viewing;
        CameraDialogKind = 0;
        RouteOverlay = 0;
        WarpInProgress = 0;
    }

    // Puts one shape of 20000 by 20000 by 100 into a new child of part 0, so that the scene is not
    // empty when the views are drawn or fitted to it.
    void room() {
        const int32_t part = Qvi_CreateChildParts(0);
        const int32_t model = Qvi_CreateModel();
        ASSERT_GE(Qvi_CreateShape(model, 2), 0);
        Vector3 rotation{0, 0, 0}, at{0, 0, -50}, size{20000, 20000, 100};
        Qvi_SetShapeOffset(model, 0, &at, &rotation, &size);
        Qvi_AddModel(part, model);
        Qvi_CheckProfile(0, 1);
    }

    static void setCamera(Vector3 eye, Vector3 direction = {1, 0, 0}, float fovy = 60) {
        // Starting from the current camera carries its bank over. The distance is fixed at 1000,
        // so the target lies 1000 along the direction from the eye, which the dialog tests count
        // on.
        SavedView v = currentCamera();
        v.eye = eye;
        v.direction = direction;
        v.fieldOfView = fovy;
        v.distance = 1000;
        setCurrentCamera(v);
    }

    // A walk along the x axis at the given x values, each point's interval the same.
    static int32_t makeWalk(const QString& name, std::vector<float> xs, double interval) {
        const int32_t row = Qvi_CreateLead();
        for (float x : xs) {
            const int32_t index = Qvi_CreateView(row);
            SavedView v;
            v.eye = {x, 0, 1500};
            v.direction = {1, 0, 0};
            v.fieldOfView = 60;
            v.distance = 1000;
            // The same interval goes to each point. Five points at 1.0 make a walk of 4 seconds,
            // since there are four stretches between them.
            Qvi_SetViewWithTime(row, index, &v.eye, &v.direction, &v.fieldOfView, &v.bank,
                                &v.distance, interval);
        }
        // A walk's name sits on its point 0. That point is read back and stored again with the
        // name, so its view stays as it was; walkName reads the name from the same place.
        SavedView v;
        Qvi_GetView(row, 0, &v.eye, &v.direction, &v.fieldOfView, &v.bank, &v.distance, nullptr);
        EngineString text(name);
        Qvi_SetView(row, 0, &v.eye, &v.direction, &v.fieldOfView, &v.bank, &v.distance, text.ref());
        return row;
    }

    // A registered viewpoint: the camera moved to x, under the name; its index.
    // The camera's eye and direction (in hundredths), rounded.
    static QString cameraText() {
        // Rounding to whole units and hundredths lets two cameras be compared as text without
        // float noise. Field of view, bank and distance are not part of the text, so a change in
        // them alone does not show.
        const SavedView v = currentCamera();
        return QStringLiteral("%1 %2 %3 / %4 %5 %6")
            .arg(std::lround(v.eye.x))
            .arg(std::lround(v.eye.y))
            .arg(std::lround(v.eye.z))
            .arg(std::lround(v.direction.x * 100))
            .arg(std::lround(v.direction.y * 100))
            .arg(std::lround(v.direction.z * 100));
    }

    // Registers a viewpoint in row 1. It takes the current camera except for the eye's x, which
    // the tests then use to tell the viewpoints apart. The index returned may be a slot that an
    // earlier deletion freed.
    static int32_t add(const char* name, float x) {
        const int32_t index = Qvi_CreateView(1);
        SavedView v = currentCamera();
        v.eye.x = x;
        EngineString text{QString::fromUtf8(name)};
        Qvi_SetView(1, index, &v.eye, &v.direction, &v.fieldOfView, &v.bank, &v.distance,
                    text.ref());
        return index;
    }

    // The walks in these tests move along x alone, so this list tells which points a walk has kept
    // and in what order.
    static std::vector<float> walkXs(int32_t row) {
        std::vector<float> xs;
        for (int32_t i = 0; i < Qvi_GetLeadPointNum(row); ++i) {
            SavedView v;
            Qvi_GetView(row, i, &v.eye, &v.direction, &v.fieldOfView, &v.bank, &v.distance,
                        nullptr);
            xs.push_back(v.eye.x);
        }
        return xs;
    }

    static QString walkName(int32_t row) {
        SavedView v;
        EngineString name;
        Qvi_GetView(row, 0, &v.eye, &v.direction, &v.fieldOfView, &v.bank, &v.distance, name.ref());
        return name.text();
    }

    // The engine's own view at a time of the walk. Playback is compared with this, so the tests
    // need not know how the engine moves between two points.
    static SavedView viewAt(int32_t row, double time) {
        SavedView v;
        Qvi_GetViewByTime(row, time, &v.eye, &v.direction, &v.fieldOfView, &v.bank, &v.distance);
        return v;
    }

    // Entering the walk can leave a warp running. One second on the clock and a single tick bring
    // it to its end, so that later ticks do not move the camera for that reason.
    void enterWalk() {
        window_->menuClick(QStringLiteral("WalkThrough"));
        ASSERT_EQ(InteractionMode, UiMode::Walking);
        now_ += 1.0;
        window_->MainTimer_Timer();
        ASSERT_EQ(WarpInProgress, 0);
    }

    // One main-timer tick at the stepped clock's time after dt seconds.
    void tick(double dt) {
        now_ += dt;
        window_->MainTimer_Timer();
    }

    // Starts recording by the walk bar's button.
    void startRecording() {
        // recordSamples counts its times from recordStart_, so it has to be taken right when
        // recording begins. A test that starts recording by the menu or the panel sets it itself.
        QTest::mouseClick(window_->recordButton(), Qt::LeftButton);
        recordStart_ = now_;
        samples_ = 0;
    }

    // Records the camera x values, one per sample, and leaves the recording running. Each tick
    // lies inside the next 0.2 s stretch, so that every tick takes exactly one point.
    void recordSamples(const std::vector<float>& xs) {
        for (float x : xs) {
            setCamera({x, 0, 1500});
            // The time is set from the start and not added up: the first sample falls at 0.1 s,
            // the second at 0.3 s, the third at 0.5 s. samples_ runs on, so a second call would
            // continue the same recording.
            now_ = recordStart_ + 0.2 * ++samples_ - 0.1;
            window_->MainTimer_Timer();
        }
    }

    // Stops the recording by the walk bar's button, naming the walk (an empty name cancels).
    void stopAndName(const QString& name) {
        // The answer has to be prepared before the click, because the click that stops the
        // recording returns only after the name dialog has closed.
        whenModal<Viw_WalkNameForm>([name](Viw_WalkNameForm* form) {
            if (name.isEmpty()) {
                EXPECT_FALSE(form->registerCmd()->isEnabled());
                QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("CancelCmd")),
                                  Qt::LeftButton);
                return;
            }
            form->nameText()->insert(name);
            EXPECT_TRUE(form->registerCmd()->isEnabled());
            QTest::mouseClick(form->registerCmd(), Qt::LeftButton);
        });
        QTest::mouseClick(window_->recordButton(), Qt::LeftButton);
    }

    QToolButton* bar(const char* name) const { return window_->playBarButton(name); }

    // Presses and releases a bar button dt seconds apart on the stepped clock.
    void holdBar(const char* name, double dt) {
        // Emitting the signals directly makes the hold as long as dt on the stepped clock,
        // whatever real time passes. The tests here use 0.1 s, short enough for a winding button
        // to latch its speed.
        emit bar(name)->pressed();
        now_ += dt;
        emit bar(name)->released();
    }

    // Pixels of a plan view's canvas that differ from a picture taken before.
    int differingPixels(int view, const QImage& before) {
        // Returns -1 for a canvas of another size. That fails both kinds of check made with it,
        // the one for 0 and the one for more than 50, so a resized view cannot pass as unchanged.
        const QImage& now = window_->canvas(view);
        if (now.size() != before.size())
            return -1;
        int count = 0;
        for (int y = 0; y < now.height(); ++y)
            for (int x = 0; x < now.width(); ++x)
                count += now.pixel(x, y) != before.pixel(x, y);
        return count;
    }

    std::unique_ptr<MainWindow> window_;
    double now_ = 1000;
    // Together with samples_ this gives the clock time of the next recorded sample.
    double recordStart_ = 0;
    int samples_ = 0;
    std::vector<Box> boxes_;
};

} // namespace

// ---- Recording -------------------------------------------------------------------------------

TEST_F(ViewpointTest, ARecordingByTheBarButtonIsNamedAndLosesItsIdleTail) {
    setCamera({0, 0, 1500});
    enterWalk();
    ASSERT_TRUE(window_->itemEnabled("RegisterWalkThrough"));
    startRecording();
    ASSERT_EQ(InteractionMode, UiMode::Recording);
    EXPECT_TRUE(window_->recordButton()->isChecked());
    EXPECT_TRUE(window_->walkForm()->button("RecCmd")->isChecked());
    // Row 0 holds the current view and row 1 the registered viewpoints, so a walk's row begins at
    // 2.
    EXPECT_GE(RecordingLead, 2);
    EXPECT_FALSE(window_->itemEnabled("ExitWalkThrough"));
    recordSamples({100, 200, 300, 300, 300}); // A, B, C, C, C
    // Counted while the recording still runs: each tick has added its point, the repeated ones
    // too. The trimming comes only with the stop.
    EXPECT_EQ(Qvi_GetLeadPointNum(RecordingLead), 5);
    stopAndName(QStringLiteral("玄関から"));
    EXPECT_EQ(InteractionMode, UiMode::Walking);
    EXPECT_FALSE(window_->recordButton()->isChecked());
    ASSERT_EQ(Qvi_GetPathNum(), 1);
    // Of the three points at 300 the first stays, so the walk still reaches the place where the
    // camera came to rest.
    EXPECT_EQ(walkXs(RecordingLead), (std::vector<float>{100, 200, 300}));
    EXPECT_EQ(walkName(RecordingLead), QStringLiteral("玄関から"));
    // Walking goes on and the walk can be played at once.
    EXPECT_TRUE(window_->itemEnabled("PlayWalkThrough"));
    EXPECT_TRUE(window_->itemEnabled("ExitWalkThrough"));
}

TEST_F(ViewpointTest, ACancelledNameLeavesNoWalkAndTheMenuItemsRecordToo) {
    setCamera({0, 0, 1500});
    enterWalk();
    window_->menuClick(QStringLiteral("RegisterWalkThrough"));
    ASSERT_EQ(InteractionMode, UiMode::Recording);
    // The menu started this recording, not startRecording(), so the reference time for the samples
    // is set here.
    recordStart_ = now_;
    recordSamples({100, 200});
    whenModal<Viw_WalkNameForm>([](Viw_WalkNameForm* form) {
        form->nameText()->insert(QStringLiteral("x"));
        EXPECT_TRUE(form->registerCmd()->isEnabled());
        // Emptying the field has to lock the button again; a check on the first typed letter alone
        // would let an empty name through.
        form->nameText()->clear();
        EXPECT_FALSE(form->registerCmd()->isEnabled());
        form->close(); // the close box cancels
    });
    window_->menuClick(QStringLiteral("StopRegister"));
    EXPECT_EQ(InteractionMode, UiMode::Walking);
    // The recording had two points when it was cancelled. No path may be left, neither a named nor
    // a nameless one, and with it the play command stays locked.
    EXPECT_EQ(Qvi_GetPathNum(), 0);
    EXPECT_FALSE(window_->itemEnabled("PlayWalkThrough"));
}

TEST_F(ViewpointTest, AClickedPartActionKeepsTheIdleTail) {
    setCamera({0, 0, 1500});
    enterWalk();
    startRecording();
    ASSERT_EQ(InteractionMode, UiMode::Recording);
    // Enters a part as workActionPart does for a click while recording. With an entry in this list
    // the tail is not trimmed: the same samples that leave three points in the first recording
    // test leave all five here.
    window_->walkForm()->ActionParts.push_back(1);
    recordSamples({100, 200, 300, 300, 300});
    stopAndName(QStringLiteral("動作つき"));
    EXPECT_EQ(walkXs(RecordingLead), (std::vector<float>{100, 200, 300, 300, 300}));
}

TEST_F(ViewpointTest, TheWalkPanelsRecordButtonRecordsAndStopsToo) {
    // With 0 stored here walking comes up with its panel, with 1 it does not. It has to be written
    // before the walk is entered.
    writeUserLong("Environment", "WalkThroughPanel", 0);
    setCamera({0, 0, 1500});
    enterWalk();
    Viw_WalkForm* panel = window_->walkForm();
    ASSERT_TRUE(waitUntil([&] { return panel->isVisible(); }));
    QTest::mouseClick(panel->button("RecCmd"), Qt::LeftButton);
    ASSERT_EQ(InteractionMode, UiMode::Recording);
    EXPECT_TRUE(panel->button("RecCmd")->isChecked());
    recordStart_ = now_;
    recordSamples({10, 20, 30});
    whenModal<Viw_WalkNameForm>([](Viw_WalkNameForm* form) {
        form->nameText()->insert(QStringLiteral("panel"));
        QTest::mouseClick(form->registerCmd(), Qt::LeftButton);
    });
    // The same button stops the recording, and the name dialog opens inside this click, so its
    // answer is prepared just above.
    QTest::mouseClick(panel->button("RecCmd"), Qt::LeftButton);
    EXPECT_EQ(InteractionMode, UiMode::Walking);
    EXPECT_FALSE(panel->button("RecCmd")->isChecked());
    EXPECT_EQ(walkXs(RecordingLead), (std::vector<float>{10, 20, 30}));
}

TEST_F(ViewpointTest, TrimmingFollowsItsTable) {
    struct Case {
        std::vector<float> xs, kept;
    };
    // The rows mark the limits of the trimming. A rest of three points at the end shrinks to one,
    // a walk that never moves keeps two points, a walk of three points keeps its resting pair, and
    // one that moves up to its end is left alone.
    const Case cases[] = {
        {{1, 2, 3, 3, 3}, {1, 2, 3}},
        {{1, 1, 1, 1}, {1, 1}},
        {{1, 3, 3}, {1, 3, 3}},
        {{1, 2, 3, 4}, {1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        const int32_t row = makeWalk(QStringLiteral("t"), c.xs, 0.2);
        Viw_TrimLeadPoint(row);
        EXPECT_EQ(walkXs(row), c.kept);
        // Deleting the row keeps a case from leaving its walk behind for the next one.
        Qvi_DeleteLead(row);
    }
}

// ---- Playback ---------------------------------------------------------------------------------

TEST_F(ViewpointTest, PlaybackByThePlayBarFollowsTheWalkOnTheClock) {
    // Five points 1000 apart with 1 s between them last 4 s. The expected positions are still
    // taken from viewAt and not worked out as 1000 per second.
    const int32_t row = makeWalk(QStringLiteral("廊下"), {0, 1000, 2000, 3000, 4000}, 1.0);
    // The walk was made straight in the engine. Applying the state again brings the menu up to
    // date, so that the play item can be checked before it is used.
    Qvb_ApplyUiState(UiMode::Viewing);
    ASSERT_TRUE(window_->itemEnabled("PlayWalkThrough"));
    window_->menuClick(QStringLiteral("PlayWalkThrough"));
    ASSERT_EQ(InteractionMode, UiMode::Playback);
    EXPECT_EQ(RouteOverlay, 2);
    EXPECT_TRUE(window_->playWalkBar()->isVisible());
    Viw_RecForm* panel = window_->recForm();
    ASSERT_NE(panel, nullptr);
    // The panel exists although it is hidden and the bar is in use: it holds the state of the
    // playback, and the bar's buttons work through it.
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(window_->playBarWalkCombo()->count(), 1);
    EXPECT_EQ(window_->playBarWalkCombo()->currentText(), QStringLiteral("廊下"));
    EXPECT_EQ(panel->timeSlider()->maximum(), 4);
    EXPECT_FLOAT_EQ(currentCamera().eye.x, 0); // point 0 on the camera

    QTest::mouseClick(bar("PlayCmd"), Qt::LeftButton);
    EXPECT_TRUE(bar("PlayCmd")->isChecked());
    EXPECT_EQ(panel->playState, 2);
    EXPECT_FALSE(window_->itemEnabled("RemoveLead"));
    tick(1.5);
    EXPECT_NEAR(currentCamera().eye.x, viewAt(row, 1.5).eye.x, 1e-2);
    EXPECT_EQ(panel->timeText()->text(), QStringLiteral("1.50"));
    // The slider counts in whole seconds, so 1.50 stands at 1 while the text shows the hundredths.
    EXPECT_EQ(panel->timeSlider()->value(), 1);

    // Pause, and the camera rests; Play resumes where it stopped.
    QTest::mouseClick(bar("PlayCmd"), Qt::LeftButton);
    // Pausing stops the clock but is not a stop: the time of 1.5 s is kept, and the five seconds
    // that follow must not be added when Play goes on.
    EXPECT_EQ(panel->clockRunning, 0);
    tick(5);
    EXPECT_NEAR(currentCamera().eye.x, viewAt(row, 1.5).eye.x, 1e-2);
    QTest::mouseClick(bar("PlayCmd"), Qt::LeftButton);
    tick(0.5);
    EXPECT_NEAR(currentCamera().eye.x, viewAt(row, 2.0).eye.x, 1e-2);

    // A held fast forward plays six-fold while held and then goes on at normal speed.
    emit bar("CueCmd")->pressed();
    tick(0.2); // 2.0 + 1.2
    EXPECT_NEAR(currentCamera().eye.x, viewAt(row, 3.2).eye.x, 1e-2);
    // These 0.5 s pass without a tick, so nothing has counted them when the release sets normal
    // speed. The next tick adds them with its own 0.1 s: 3.2 + 0.5 + 0.1 = 3.8.
    now_ += 0.5;
    emit bar("CueCmd")->released();
    EXPECT_EQ(panel->speedMode, 0);
    EXPECT_EQ(panel->playState, 2);
    tick(0.1); // the rest of the hold and this tick at normal speed
    EXPECT_NEAR(currentCamera().eye.x, viewAt(row, 3.8).eye.x, 1e-2);

    // Stop puts point 0 back on the camera.
    QTest::mouseClick(bar("StopCmd"), Qt::LeftButton);
    EXPECT_EQ(panel->playState, 0);
    EXPECT_FALSE(bar("PlayCmd")->isChecked());
    EXPECT_FLOAT_EQ(currentCamera().eye.x, 0);
    EXPECT_EQ(panel->timeText()->text(), QStringLiteral("0.00"));

    window_->menuClick(QStringLiteral("ExitPlay"));
    EXPECT_EQ(InteractionMode, UiMode::Viewing);
    // Leaving playback does away with the panel, so the pointer taken earlier must not be used
    // from here on.
    EXPECT_EQ(window_->recForm(), nullptr);
    EXPECT_FALSE(window_->playWalkBar()->isVisible());
    // The end of playback stores which face was in use: 1 for the bar, 0 for the panel. The start
    // value of -1 shows whether anything was read.
    int32_t setting = -1;
    EXPECT_TRUE(readLong(1, "Environment", "PlayWalkPanel", &setting));
    EXPECT_EQ(setting, 1);
}

TEST_F(ViewpointTest, LatchedSpeedsRewindAndRepeat) {
    const int32_t row = makeWalk(QStringLiteral("w"), {0, 1000, 2000, 3000, 4000}, 1.0);
    window_->menuClick(QStringLiteral("PlayWalkThrough"));
    Viw_RecForm* panel = window_->recForm();
    ASSERT_NE(panel, nullptr);

    // A click on fast forward from stopped starts six-fold playback and latches it.
    holdBar("CueCmd", 0.1);
    EXPECT_EQ(panel->speedMode, 3);
    tick(0.1); // 0.2 s of clock since the press: 1.2 s of walk
    EXPECT_NEAR(currentCamera().eye.x, viewAt(row, 1.2).eye.x, 1e-2);
    // Play during the latched speed returns to normal speed without pausing.
    QTest::mouseClick(bar("PlayCmd"), Qt::LeftButton);
    EXPECT_EQ(panel->speedMode, 0);
    EXPECT_EQ(panel->clockRunning, -1);
    // Counted from 1.2 s at normal speed, so the walk stands at 1.7 s. The rewind below starts
    // from there.
    tick(0.5);
    EXPECT_NEAR(currentCamera().eye.x, viewAt(row, 1.7).eye.x, 1e-2);

    // Rewinding past 0 with repeat jumps to the end and keeps rewinding.
    holdBar("RewCmd", 0.1);
    EXPECT_EQ(panel->speedMode, 4);
    tick(0.3); // 0.4 s since the last step, five-fold backwards from 1.7: below 0
    // The step would lead to 1.7 - 5 x 0.4 = -0.3. The part below 0 is dropped and the time is set
    // to the walk's full 4 s, not to 3.7.
    EXPECT_NEAR(panel->currentTime, 4.0, 1e-9);
    EXPECT_NEAR(currentCamera().eye.x, 4000, 1e-2);
    EXPECT_EQ(panel->playState, 2);

    // Without repeat it stops and the camera returns to the first point.
    panel->repeatCheck()->setChecked(false);
    // From 4 s back by 5 x 1.5 = 7.5 s, well past the start. With repeat off the same overrun ends
    // the playback.
    tick(1.5);
    EXPECT_EQ(panel->playState, 0);
    EXPECT_FLOAT_EQ(currentCamera().eye.x, 0);
}

TEST_F(ViewpointTest, TheEndOfANormalRunRepeatsOrStopsAndShowsTheRate) {
    // The frame rate is reported only when ShowFPS is set. The settings object is built again
    // because SetUp had already made it before this value was written.
    writeUserLong("Environment", "ShowFPS", 1);
    productSettings() = QvRegistClass();
    makeWalk(QStringLiteral("w"), {0, 1000, 2000}, 1.0);
    window_->menuClick(QStringLiteral("PlayWalkThrough"));
    Viw_RecForm* panel = window_->recForm();
    QTest::mouseClick(bar("PlayCmd"), Qt::LeftButton);
    tick(2.5); // past the end: with repeat back to 0
    EXPECT_EQ(panel->playState, 2);
    EXPECT_FLOAT_EQ(currentCamera().eye.x, 0);
    // Starting over by repeat brings no message; the rate is shown only when the run really stops.
    EXPECT_TRUE(boxes_.empty());
    panel->repeatCheck()->setChecked(false);
    // The walk lasts 2 s and stands at 0 after the repeat. The first tick brings it to 1.0 and the
    // second to 2.5, past the end, so the stop falls into the second tick.
    tick(1.0);
    tick(1.5);
    EXPECT_EQ(panel->playState, 0);
    ASSERT_EQ(boxes_.size(), 1u);
    // shownRate keeps the text that was put into the box, so the two can be compared although the
    // rate itself depends on the machine.
    EXPECT_EQ(boxes_[0].text, panel->shownRate);
    EXPECT_FALSE(panel->shownRate.isEmpty());
}

TEST_F(ViewpointTest, AWalkOfOnePointIsNotPlayedAndAShortWalkHasASliderOfOne) {
    // A single point has no stretch to play, so none of the three buttons may start it. The second
    // walk lasts 2 x 0.3 = 0.6 s, less than a whole second, and its slider must still reach 1.
    makeWalk(QStringLiteral("一点"), {500}, 0.0);
    makeWalk(QStringLiteral("短い"), {0, 100, 200}, 0.3);
    window_->menuClick(QStringLiteral("PlayWalkThrough"));
    Viw_RecForm* panel = window_->recForm();
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(panel->walkNameCombo()->count(), 2);
    EXPECT_FLOAT_EQ(currentCamera().eye.x, 500);
    for (const char* name : {"PlayCmd", "CueCmd", "RewCmd"}) {
        // Play answers to a click, the two winding buttons to press and release, so they are
        // worked in different ways.
        if (QLatin1String(name) == QLatin1String("PlayCmd"))
            QTest::mouseClick(bar(name), Qt::LeftButton);
        else
            holdBar(name, 0.1);
        EXPECT_EQ(panel->playState, 0) << name;
        // A click checks a checkable button by itself, so the refusal has to put it up again;
        // otherwise it would show a playback that is not running.
        EXPECT_FALSE(bar("PlayCmd")->isChecked()) << name;
        tick(0.5);
        EXPECT_FLOAT_EQ(currentCamera().eye.x, 500) << name;
    }
    EXPECT_TRUE(boxes_.empty());
    // The bar's list chooses the panel's walk.
    window_->playBarWalkCombo()->setCurrentIndex(1);
    // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user, so
    // the test sends it after setting the index.
    emit window_->playBarWalkCombo()->activated(1);
    EXPECT_EQ(panel->walkNameCombo()->currentIndex(), 1);
    EXPECT_EQ(panel->timeSlider()->maximum(), 1);
    // A time beyond the slider's range leaves the slider alone.
    panel->timeText()->setText(QStringLiteral("7"));
    EXPECT_EQ(panel->timeSlider()->value(), 0);
}

TEST_F(ViewpointTest, ThePanelFaceIsRememberedAndItsCloseBoxBringsTheBar) {
    makeWalk(QStringLiteral("w"), {0, 1000, 2000}, 1.0);
    // With 0 stored playback opens with the panel in place of the bar. It has to be written before
    // the menu item is chosen.
    writeUserLong("Environment", "PlayWalkPanel", 0);
    window_->menuClick(QStringLiteral("PlayWalkThrough"));
    Viw_RecForm* panel = window_->recForm();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(waitUntil([&] { return panel->isVisible(); }));
    EXPECT_EQ(panel->windowTitle(), QStringLiteral("再生"));
    EXPECT_TRUE(window_->itemChecked("PlayWalkPanel"));
    // With the bar hidden the views begin at the top of the window.
    EXPECT_EQ(window_->ViewAreaTop, 0);
    EXPECT_FALSE(window_->playWalkBar()->isVisible());
    QTest::mouseClick(panel->playCmd(), Qt::LeftButton);
    // Only the panel's button was clicked; the bar's goes down with it, so that a later change of
    // face shows the right state.
    EXPECT_TRUE(bar("PlayCmd")->isChecked());
    panel->close();
    EXPECT_EQ(window_->recForm(), panel); // only hidden
    // The close box also stops the playback that was started above, but the panel object stays for
    // the next switch.
    EXPECT_EQ(panel->playState, 0);
    EXPECT_TRUE(window_->playWalkBar()->isVisible());
    // The menu switches back to the panel.
    window_->menuClick(QStringLiteral("PlayWalkPanel"));
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(window_->itemChecked("PlayWalkPanel"));
    // Walk-through from playback.
    QTest::mouseClick(panel->findChild<QToolButton*>(QStringLiteral("WalkCmd")), Qt::LeftButton);
    EXPECT_EQ(InteractionMode, UiMode::Walking);
    EXPECT_EQ(window_->recForm(), nullptr);
    int32_t setting = -1;
    EXPECT_TRUE(readLong(1, "Environment", "PlayWalkPanel", &setting));
    // The panel was in use when walking took over, so 0 is stored, although the bar had been shown
    // in between.
    EXPECT_EQ(setting, 0);
}

TEST_F(ViewpointTest, ThePanelsLeadCheckDrawsTheWalkOverThePlanViews) {
    makeWalk(QStringLiteral("w"), {-5000, -2000, 2000, 5000}, 1.0);
    // Fits the plan views, so that the whole walk from -5000 to 5000 falls on the canvas.
    Qvi_ViewWholeOrthogonal(1);
    Qvb_RedrawViewGroup(4);
    window_->menuClick(QStringLiteral("PlayWalkThrough"));
    Viw_RecForm* panel = window_->recForm();
    ASSERT_NE(panel, nullptr);
    Qvb_RedrawViewGroup(4);
    // Taken in playback before the check is set, so the difference shows the curve alone. copy()
    // is needed because the canvas itself is drawn on again.
    const QImage clean = window_->canvas(2).copy();
    QTest::mouseClick(panel->leadCheck(), Qt::LeftButton);
    ASSERT_TRUE(panel->leadCheck()->isChecked());
    EXPECT_GT(differingPixels(2, clean), 50);
    QTest::mouseClick(panel->leadCheck(), Qt::LeftButton);
    // Switching the curve off has to give back the same picture to the pixel, with nothing of the
    // curve left over.
    EXPECT_EQ(differingPixels(2, clean), 0);
    // The third click leaves the curve on, so that leaving playback has something to take away.
    QTest::mouseClick(panel->leadCheck(), Qt::LeftButton);
    window_->menuClick(QStringLiteral("ExitPlay"));
    EXPECT_EQ(RouteOverlay, 0);
}

TEST_F(ViewpointTest, TheWalkEditingItemsOpenTheScheduleEditorOnAWalk) {
    setCamera({700, 0, 1500});
    window_->menuClick(QStringLiteral("CreateLead"));
    EXPECT_EQ(InteractionMode, UiMode::WalkPathEditing);
    EXPECT_EQ(RouteOverlay, 3);
    ASSERT_EQ(Qvi_GetPathNum(), 1);
    ScheduleForm* editor = ScheduleForm::current();
    ASSERT_NE(editor, nullptr);
    // The menu command returns no row, so the engine is asked for the new walk's row before its
    // points are looked at.
    EngineString name;
    const int32_t row = Qvi_GetViewNameTop(2, name.ref());
    // A new walk starts with two points, both at the camera's eye.
    EXPECT_EQ(walkXs(row), (std::vector<float>{700, 700}));
    double total = 0;
    Qvi_GetPathTime(row, &total);
    EXPECT_NEAR(total, 2.1, 1e-9);
    editor->CancelCmd_Click(); // Cancel takes the new walk away
    EXPECT_EQ(Qvi_GetPathNum(), 0);
    EXPECT_EQ(InteractionMode, UiMode::Viewing);
    EXPECT_EQ(RouteOverlay, 0);

    // The second half opens the editor on a walk that was there before. Cancel deleted the new
    // walk above, but this one has to remain with all its points.
    const int32_t kept = makeWalk(QStringLiteral("kept"), {1, 2, 3}, 1.0);
    Qvb_ApplyUiState(UiMode::Viewing);
    window_->menuClick(QStringLiteral("LeadPointEdit"));
    EXPECT_EQ(InteractionMode, UiMode::WalkPathEditing);
    editor = ScheduleForm::current();
    ASSERT_NE(editor, nullptr);
    editor->CancelCmd_Click();
    EXPECT_EQ(walkXs(kept), (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(InteractionMode, UiMode::Viewing);
}

// ---- Deletion ---------------------------------------------------------------------------------

TEST_F(ViewpointTest, DeletingTheLastWalkShowsItsCurveAndDisablesThePlayCommandsAtOnce) {
    const int32_t row = makeWalk(QStringLiteral("消す"), {-5000, -2000, 2000, 5000}, 1.0);
    Qvb_ApplyUiState(UiMode::Viewing);
    Qvi_ViewWholeOrthogonal(1);
    Qvb_RedrawViewGroup(4);
    // The picture without the curve. A null image is ruled out next, since comparing against it
    // would say nothing.
    const QImage clean = window_->canvas(2).copy();
    ASSERT_FALSE(clean.isNull());
    int previewed = 0;
    whenModal<Viw_RemoveForm>([&](Viw_RemoveForm* form) {
        EXPECT_EQ(form->windowTitle(), QStringLiteral("導線削除"));
        EXPECT_EQ(form->walkNameCombo()->currentText(), QStringLiteral("消す"));
        // targetIndex is the walk's row in the engine, not its place in the list.
        EXPECT_EQ(form->targetIndex, row);
        // The curve is on the plan view only while the dialog is up, so the pixels are counted
        // here and judged after the dialog has closed.
        previewed = differingPixels(2, clean);
        QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("RemoveCmd")),
                          Qt::LeftButton);
    });
    window_->menuClick(QStringLiteral("RemoveLead"));
    EXPECT_GT(previewed, 50);
    EXPECT_EQ(Qvi_GetPathNum(), 0);
    EXPECT_EQ(RouteOverlay, 0);
    // The deleted walk's curve has to be gone from the view at once, without a later redraw
    // started by the test.
    EXPECT_EQ(differingPixels(2, clean), 0);
    // This was the only walk, so the menu items and bar buttons that need one lock right after the
    // deletion.
    EXPECT_FALSE(window_->itemEnabled("PlayWalkThrough"));
    EXPECT_FALSE(window_->itemEnabled("RemoveLead"));
    EXPECT_FALSE(window_->itemEnabled("LeadPointEdit"));
    for (const char* name : {"PlayCmd", "RewCmd", "CueCmd"})
        EXPECT_FALSE(bar(name)->isEnabled()) << name;
    EXPECT_EQ(SceneModified, 1);
}

TEST_F(ViewpointTest, ClosingTheWalkDeletionKeepsTheWalksAndViewpointDeletionPreviews) {
    makeWalk(QStringLiteral("a"), {0, 1000}, 1.0);
    makeWalk(QStringLiteral("b"), {0, -1000}, 1.0);
    whenModal<Viw_RemoveForm>([](Viw_RemoveForm* form) {
        form->walkNameCombo()->setCurrentIndex(1);
        // Sent by hand because setCurrentIndex does not emit it; the dialog reads the chosen walk
        // when this signal comes.
        emit form->walkNameCombo()->activated(1);
        EXPECT_EQ(form->pointCount, 2);
        form->close();
    });
    window_->menuClick(QStringLiteral("RemoveLead"));
    // Choosing a walk in the list only previews it. Without the delete button both walks remain.
    EXPECT_EQ(Qvi_GetPathNum(), 2);
    EXPECT_TRUE(window_->itemEnabled("PlayWalkThrough"));

    // Two viewpoints: choosing each puts it on the camera; closing keeps the last.
    for (float x : {111.0f, 222.0f}) {
        // The camera is moved first, because the viewpoint registered below is a copy of it.
        setCamera({x, 0, 1500});
        const int32_t index = Qvi_CreateView(1);
        SavedView v = currentCamera();
        EngineString name(QStringLiteral("視点%1").arg(x));
        Qvi_SetView(1, index, &v.eye, &v.direction, &v.fieldOfView, &v.bank, &v.distance,
                    name.ref());
    }
    // Moves the camera away from both viewpoints, so that what the dialog puts on it can be told
    // from what was there.
    setCamera({0, 0, 1500});
    whenModal<Viw_RemoveForm>([](Viw_RemoveForm* form) {
        EXPECT_EQ(form->windowTitle(), QStringLiteral("視点削除"));
        // Opening the dialog already applies the first viewpoint, before anything is chosen.
        EXPECT_FLOAT_EQ(currentCamera().eye.x, 111);
        form->walkNameCombo()->setCurrentIndex(1);
        emit form->walkNameCombo()->activated(1);
        EXPECT_FLOAT_EQ(currentCamera().eye.x, 222);
        form->close();
    });
    window_->menuClick(QStringLiteral("DeleteViewMenu"));
    EXPECT_FLOAT_EQ(currentCamera().eye.x, 222);
    // Found at index 1, the second of the two, so the previews and the closing have deleted and
    // moved nothing.
    EXPECT_EQ(Viw_FindViewByName(QStringLiteral("視点222")), 1);
}

// ---- Angle dialog -------------------------------------------------------------------------------

TEST_F(ViewpointTest, TheAngleDialogFoldsDirectionsAndDerivesAnglesFromATypedTarget) {
    // The dial and box rules, as plain functions.
    struct Fold {
        float typed, shown;
    };
    // Whole turns are taken off until the angle lies within 180 either way: 400 - 360 = 40, 200 -
    // 360 = -160. 540 - 360 = 180 shows that 180 itself stays positive.
    for (const Fold& f :
         {Fold{400, 40}, Fold{200, -160}, Fold{540, 180}, Fold{360, 0}, Fold{-30, -30}})
        EXPECT_FLOAT_EQ(Viw_FoldDirection(f.typed), f.shown) << f.typed;
    // Dial 0 is the elevation and stops at 90: a point 15 left and 10 above the centre gives 90,
    // the same point below it -90. On the centre there is no angle, so the last argument, the old
    // angle, comes back. Dial 1 goes all the way round: 10 left and 10 below is -135.
    EXPECT_FLOAT_EQ(Viw_DialAngle(0, 5, 10, 20, 20, 7), 90);
    EXPECT_FLOAT_EQ(Viw_DialAngle(0, 5, 30, 20, 20, 7), -90);
    EXPECT_FLOAT_EQ(Viw_DialAngle(0, 20, 20, 20, 20, 7), 7);
    EXPECT_NEAR(Viw_DialAngle(1, 10, 30, 20, 20, 0), -135, 1e-4);

    setCamera({0, -10, 0}, {0, 1, 0});
    window_->menuClick(QStringLiteral("ViewEasySetMenu"));
    Viw_EasyForm* form = Viw_EasyFormLoaded();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(CameraDialogKind, 2);
    EXPECT_EQ(InteractionMode, UiMode::ViewpointDialog);
    EXPECT_FALSE(window_->itemEnabled("ViewNumericSetMenu"));
    EXPECT_EQ(form->viewNameCombo()->currentText(), QStringLiteral("現在の視点"));
    // Distance 10, elevation 0, direction -90 around a target at the origin.
    for (int i = 0; i < 3; ++i)
        form->viewDataText(i)->setText(QStringLiteral("0"));
    // The dialog opens with the target at (0, 990, 0), 1000 in front of the eye. One commit takes
    // in all three typed coordinates; with any of them left out the distance would not be as
    // expected.
    form->commitBox(2);
    EXPECT_NEAR(form->workAngles.distance, 10, 1e-4);
    EXPECT_NEAR(form->workAngles.elevation, 0, 1e-3);
    EXPECT_NEAR(form->workAngles.direction, 270, 1e-3); // derived angles lie in -90 .. 270

    // Typing the target (0, 0, 10) keeps the eye.
    form->viewDataText(2)->setText(QStringLiteral("10"));
    QTest::keyClick(form->viewDataText(2), Qt::Key_Return);
    // The eye stays at (0, -10, 0) and the target moves to 10 above the origin: the distance is
    // the root of 10² + 10², and the eye looks up at 45 degrees, which counts as an elevation of
    // -45.
    EXPECT_EQ(form->viewDataText(3)->text(), formatNumber(14.1421356, LengthFormat));
    EXPECT_NEAR(form->workAngles.elevation, -45, 1e-3);
    EXPECT_NEAR(form->workAngles.direction, 270, 1e-3);
    EXPECT_NEAR(form->workEye.y, -10, 1e-4);

    // The target on the eye is refused and the previous target comes back.
    form->viewDataText(0)->setText(QStringLiteral("0"));
    // These three values are exactly the eye's place, where neither a direction nor a distance can
    // be derived.
    form->viewDataText(1)->setText(QStringLiteral("-10"));
    form->viewDataText(2)->setText(QStringLiteral("0"));
    form->commitBox(2);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, QStringLiteral("視点と注視点が同じ位置です。"));
    EXPECT_EQ(boxes_[0].title, QStringLiteral("確認"));
    EXPECT_FLOAT_EQ(form->workAngles.target.z, 10);

    // A target straight below the eye keeps the direction; the eye is 90 degrees above it.
    form->viewDataText(1)->setText(QStringLiteral("-10"));
    form->viewDataText(2)->setText(QStringLiteral("-5"));
    form->commitBox(4);
    // The target is now (0, -10, -5), 5 below the eye. Seen from straight above there is no
    // heading to derive, so the earlier 270 has to stay instead of jumping to some other value.
    EXPECT_NEAR(form->workAngles.elevation, 90, 1e-4);
    EXPECT_NEAR(form->workAngles.direction, 270, 1e-3);
    EXPECT_NEAR(form->workAngles.distance, 5, 1e-4);
    form->viewDataText(1)->setText(QStringLiteral("0"));

    // A distance of 5 moves the eye halfway to the target, which stays.
    form->viewDataText(2)->setText(QStringLiteral("0"));
    form->commitBox(4);
    // Back at the origin the target is 10 away again; the step with the distance starts from this.
    ASSERT_NEAR(form->workAngles.distance, 10, 1e-4);
    form->viewDataText(3)->setText(QStringLiteral("5"));
    form->commitBox(5);
    EXPECT_NEAR(form->workEye.y, -5, 1e-4);
    EXPECT_EQ(form->viewDataText(0)->text(), formatNumber(0, LengthFormat));
}

TEST_F(ViewpointTest, CancelAfterPreviewsRestoresTheCameraAndThePlanZoom) {
    setCamera({0, -3000, 1500}, {0, 1, 0});
    // The plan views' centre and zoom are noted before the dialog opens, since a preview may move
    // them and Cancel has to bring them back too.
    Vector3 centre{};
    float zoom = 0;
    Qvi_GetTheCenter(&centre);
    Qvi_GetUnitFactor(&zoom);
    window_->menuClick(QStringLiteral("ViewEasySetMenu"));
    Viw_EasyForm* form = Viw_EasyFormLoaded();
    ASSERT_NE(form, nullptr);
    // Two previews in a row, so that Cancel must return to the camera from before the dialog and
    // not to the one before the last preview. The second value lies over the limit and becomes 90.
    for (const char* elevation : {"30", "120"}) {
        form->elevationText()->setText(QString::fromLatin1(elevation));
        form->commitBox(0);
        QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("PreviewCmd")),
                          Qt::LeftButton);
    }
    EXPECT_EQ(form->elevationText()->text(), QStringLiteral("90.00")); // limited silently
    EXPECT_TRUE(boxes_.empty());
    float el = 0, az = 0, fovy = 0, bank = 0, dist = 0;
    Vector3 target{};
    // Read as angles about the target, because the previewed elevation can be compared with the
    // typed one directly.
    Qvi_GetView2(0, 0, &el, &az, &target, &fovy, &bank, &dist, nullptr);
    EXPECT_NEAR(el, 90, 1e-2);
    QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("CancelCmd")), Qt::LeftButton);
    EXPECT_NEAR(currentCamera().eye.y, -3000, 1e-2);
    EXPECT_NEAR(currentCamera().direction.y, 1, 1e-5);
    Vector3 centreAfter{};
    float zoomAfter = 0;
    Qvi_GetTheCenter(&centreAfter);
    Qvi_GetUnitFactor(&zoomAfter);
    EXPECT_FLOAT_EQ(zoomAfter, zoom);
    EXPECT_FLOAT_EQ(centreAfter.x, centre.x);
    EXPECT_EQ(CameraDialogKind, 0);
    EXPECT_EQ(InteractionMode, UiMode::Viewing);
    EXPECT_TRUE(window_->itemEnabled("ViewNumericSetMenu"));
    // Previews that end in Cancel must not mark the scene as changed.
    EXPECT_EQ(SceneModified, 0);
    // The form is taken away a moment after the click, so the test waits for it instead of
    // checking at once.
    ASSERT_TRUE(waitUntil([] { return Viw_EasyFormLoaded() == nullptr; }));
}

TEST_F(ViewpointTest, TheAngleDialsFollowThePointerAndTheDialogFollowsTheCamera) {
    setCamera({0, -3000, 1500}, {0, 1, 0});
    window_->menuClick(QStringLiteral("ViewEasySetMenu"));
    Viw_EasyForm* form = Viw_EasyFormLoaded();
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(waitUntil([&] { return form->isVisible(); }));
    const int c = form->dialCentreX;
    // Left of the elevation dial's centre: 90 above the centre row, -90 below it.
    QTest::mousePress(form->elevationPicture(), Qt::LeftButton, {}, QPoint(c - 10, c - 3));
    EXPECT_EQ(form->elevationText()->text(), QStringLiteral("90.00"));
    // The release lies below the centre row, where a press would give -90. The angle must stay at
    // 90: letting go does not set it.
    QTest::mouseRelease(form->elevationPicture(), Qt::LeftButton, {}, QPoint(c - 10, c + 3));
    EXPECT_FLOAT_EQ(form->workAngles.elevation, 90);
    QTest::mousePress(form->elevationPicture(), Qt::LeftButton, {}, QPoint(c - 10, c + 3));
    EXPECT_FLOAT_EQ(form->workAngles.elevation, -90);
    QTest::mouseRelease(form->elevationPicture(), Qt::LeftButton, {}, QPoint(c - 10, c + 3));
    // The direction dial: straight up from the centre is 90 degrees, and the eye turns around
    // the target at its height; the camera waits for Preview.
    const float z = form->workEye.z;
    QTest::mousePress(form->directionPicture(), Qt::LeftButton, {}, QPoint(c, c - 10));
    QTest::mouseRelease(form->directionPicture(), Qt::LeftButton, {}, QPoint(c, c - 10));
    EXPECT_EQ(form->directionText()->text(), QStringLiteral("90.00"));
    EXPECT_FLOAT_EQ(form->workEye.z, z);
    // The dialog's own eye has turned, but the engine's camera still stands where the test put it.
    EXPECT_NEAR(currentCamera().eye.y, -3000, 1e-2);

    // A camera moved while the dialog is open shows in its boxes.
    setCamera({0, -1000, 1500}, {0, 1, 0});
    // setCamera goes straight to the engine, so the dialog has to be told; Viw_DragCamera makes
    // the same call after each step of a drag.
    Viw_RefreshViewDialogs();
    EXPECT_NEAR(form->workEye.y, -1000, 1e-2);
    // The box shows the folded angle, -90, for what workAngles may hold as 270.
    EXPECT_EQ(form->directionText()->text(), QStringLiteral("-90.00"));
    // Mode 0 while the dialog is open takes the camera drag away.
    EXPECT_TRUE(form->cameraModeCheck()->isChecked());
    Qvb_ApplyUiState(UiMode::Viewing);
    EXPECT_FALSE(form->cameraModeCheck()->isChecked());
    form->close(); // the close box cancels
    EXPECT_EQ(CameraDialogKind, 0);
}

// ---- Coordinate dialog --------------------------------------------------------------------------

TEST_F(ViewpointTest, TheCoordinateDialogSetsTheCameraFromEyeAndTarget) {
    setCamera({100, 100, 100}, {1, 0, 0});
    window_->menuClick(QStringLiteral("ViewNumericSetMenu"));
    Viw_NumericForm* form = Viw_NumericFormLoaded();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(CameraDialogKind, 1);
    // One viewpoint dialog locks the menu item of the other, so the two cannot work on the camera
    // together.
    EXPECT_FALSE(window_->itemEnabled("ViewEasySetMenu"));
    // Eye at the origin and target at (3, 4, 0): the distance is 5 and the direction the offset
    // divided by it, (0.6, 0.8, 0). Swapped boxes or a missing division would show in these
    // numbers.
    const char* values[6] = {"0", "0", "0", "3", "4", "0"};
    for (int i = 0; i < 6; ++i)
        form->viewDataText(i)->setText(QString::fromLatin1(values[i]));
    QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("PreviewCmd")), Qt::LeftButton);
    SavedView v = currentCamera();
    EXPECT_NEAR(v.eye.x, 0, 1e-5);
    EXPECT_NEAR(v.direction.x, 0.6, 1e-5);
    EXPECT_NEAR(v.direction.y, 0.8, 1e-5);
    EXPECT_NEAR(v.direction.z, 0, 1e-5);
    EXPECT_NEAR(v.distance, 5, 1e-4);

    // The field of view is held to 1 .. 179 with its message.
    struct Fov {
        const char* typed;
        float kept;
    };
    for (const Fov& f : {Fov{"0", 1}, Fov{"180", 179}}) {
        // Emptied for each case, so that the count below means exactly one message for this value.
        boxes_.clear();
        form->viewDataText(6)->setText(QString::fromLatin1(f.typed));
        QTest::keyClick(form->viewDataText(6), Qt::Key_Return);
        EXPECT_FLOAT_EQ(form->workFovy, f.kept) << f.typed;
        EXPECT_EQ(boxes_.size(), 1u) << f.typed;
    }

    // The eye on the target is refused: camera and boxes stay.
    boxes_.clear();
    // The eye is still at the origin, so three zeros put the target on it.
    for (int i = 3; i < 6; ++i)
        form->viewDataText(i)->setText(QStringLiteral("0"));
    QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("OKCmd")), Qt::LeftButton);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, QStringLiteral("視点と注視点が同じ位置です。"));
    // A refused OK leaves the dialog open; closing it would lose what was typed.
    EXPECT_EQ(Viw_NumericFormLoaded(), form);
    // The camera still has the direction of the last preview, not one derived from a zero offset.
    EXPECT_NEAR(currentCamera().direction.y, 0.8, 1e-5);
    EXPECT_EQ(form->viewDataText(3)->text(), formatNumber(0, LengthFormat));

    // Register without Preview stores the typed target.
    form->viewDataText(4)->setText(QStringLiteral("10"));
    whenModal<Viw_NameForm>([](Viw_NameForm* names) {
        EXPECT_FALSE(names->overwriteCmd()->isEnabled()); // "現在の視点" locks overwriting
        names->nameText()->setText(QStringLiteral("北"));
        EXPECT_TRUE(names->newCmd()->isEnabled());
        QTest::mouseClick(names->newCmd(), Qt::LeftButton);
    });
    QTest::mouseClick(form->registerCmd(), Qt::LeftButton);
    const int32_t index = Viw_FindViewByName(QStringLiteral("北"));
    ASSERT_GE(index, 0);
    SavedView stored;
    // The viewpoint is read from the engine's row 1 and not from the dialog, so this shows what
    // was really stored: target (0, 10, 0) seen from the origin.
    Qvi_GetView(1, index, &stored.eye, &stored.direction, &stored.fieldOfView, &stored.bank,
                &stored.distance, nullptr);
    EXPECT_NEAR(stored.direction.y, 1, 1e-5);
    EXPECT_NEAR(stored.distance, 10, 1e-4);
    // The boxes keep what was typed, and OK sets it.
    EXPECT_EQ(form->viewDataText(4)->text(), formatNumber(10, LengthFormat));

    QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("OKCmd")), Qt::LeftButton);
    // Registering did not touch the camera; only this OK brings the typed target to it.
    EXPECT_NEAR(currentCamera().direction.y, 1, 1e-5);
    EXPECT_NEAR(currentCamera().distance, 10, 1e-4);
    EXPECT_EQ(CameraDialogKind, 0);
    EXPECT_EQ(SceneModified, 1);
}

// ---- Name and other-view dialogs
// ------------------------------------------------------------------

TEST_F(ViewpointTest, TheNameDialogEnablesByTheNameAndOverwriteRenames) {
    add("居間", 10);
    const int32_t kitchen = add("台所", 20);
    // From the main window: new names add, existing ones overwrite, names compare exactly.
    struct Row {
        const char* typed;
        bool add, overwrite;
    };
    // The last two rows differ from 居間 only in script or by a trailing space and still count as
    // new. 現在の視点, the name setCurrentCamera gives the current camera, can be neither added nor
    // overwritten, and neither can an empty name.
    const Row rows[] = {
        {"寝室", true, false}, {"居間", false, true}, {"現在の視点", false, false},
        {"", false, false},    {"ｲﾏ", true, false},   {"居間 ", true, false},
    };
    whenModal<Viw_NameForm>([&](Viw_NameForm* form) {
        EXPECT_FALSE(form->overwriteCmd()->isEnabled());
        for (const Row& r : rows) {
            form->nameText()->setText(QString::fromUtf8(r.typed));
            EXPECT_EQ(form->newCmd()->isEnabled(), r.add) << r.typed;
            EXPECT_EQ(form->overwriteCmd()->isEnabled(), r.overwrite) << r.typed;
        }
        form->close();
    });
    window_->menuClick(QStringLiteral("RegisterView"));

    // From the coordinate dialog with 台所 selected: a new name may overwrite it, renaming it.
    window_->menuClick(QStringLiteral("ViewNumericSetMenu"));
    Viw_NumericForm* dialog = Viw_NumericFormLoaded();
    ASSERT_NE(dialog, nullptr);
    const int entry = dialog->viewNameCombo()->findText(QStringLiteral("台所"));
    ASSERT_GT(entry, 0);
    dialog->viewNameCombo()->setCurrentIndex(entry);
    emit dialog->viewNameCombo()->activated(entry);
    EXPECT_TRUE(dialog->deleteCmd()->isEnabled());
    // Changed after the viewpoint was chosen and not previewed, so the 99 found in the end proves
    // that registering takes the values from the boxes.
    dialog->viewDataText(0)->setText(QStringLiteral("99"));
    whenModal<Viw_NameForm>([](Viw_NameForm* form) {
        EXPECT_EQ(form->nameText()->text(), QStringLiteral("台所"));
        form->nameText()->setText(QStringLiteral("厨房"));
        // Both buttons are open: with a viewpoint chosen in the dialog a new name may rename it or
        // make another one.
        EXPECT_TRUE(form->overwriteCmd()->isEnabled());
        EXPECT_TRUE(form->newCmd()->isEnabled());
        QTest::mouseClick(form->overwriteCmd(), Qt::LeftButton);
    });
    QTest::mouseClick(dialog->registerCmd(), Qt::LeftButton);
    // The new name has the old index, so the viewpoint was overwritten in its slot and not added
    // beside the old one.
    EXPECT_EQ(Viw_FindViewByName(QStringLiteral("厨房")), kitchen);
    EXPECT_EQ(Viw_FindViewByName(QStringLiteral("台所")), -1);
    SavedView v;
    Qvi_GetView(1, kitchen, &v.eye, &v.direction, &v.fieldOfView, &v.bank, &v.distance, nullptr);
    EXPECT_FLOAT_EQ(v.eye.x, 99);
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("CancelCmd")), Qt::LeftButton);
}

TEST_F(ViewpointTest, TheOtherViewDialogFindsAViewpointInAReusedSlot) {
    // The slots are brought out of the order of creation: 一 is deleted and 三 takes its place ahead
    // of 二. A dialog that took list places for indices or went by age would then pick the wrong
    // view.
    const int32_t first = add("一", 1);
    add("二", 2);
    Qvi_DeleteView(1, first);
    const int32_t third = add("三", 3);
    EXPECT_EQ(third, first); // the freed slot is taken
    // The viewpoints were added straight in the engine, so the main window's list has to be filled
    // again.
    Viw_SetViewNameCombo();
    setCamera({0, 0, 1500});
    whenModal<Viw_OtherForm>([](Viw_OtherForm* form) {
        EXPECT_EQ(form->windowTitle(), QStringLiteral("その他の視点"));
        QListWidget* list = form->viewNameList();
        // Two registered viewpoints are left after the deletion; the other seven entries are the
        // fixed views the dialog offers.
        ASSERT_EQ(list->count(), 9);
        EXPECT_EQ(list->item(0)->text(), QStringLiteral("三"));
        EXPECT_FLOAT_EQ(currentCamera().eye.x, 3); // the first is applied at once
        QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("OKCmd")), Qt::LeftButton);
    });
    window_->menuClick(QStringLiteral("OtherViewData"));
    QComboBox* combo = window_->viewNameCombo();
    EXPECT_EQ(combo->currentText(), QStringLiteral("三"));
    // The combo keeps the engine's index as the entry's data, which is what has to match here, not
    // the place in the list.
    EXPECT_EQ(combo->currentData().toInt(), third);
}

// A choice by the keys in the other-view dialog applies its view at once, as a click on the
// same entry does.
TEST_F(ViewpointTest, TheOtherViewDialogAppliesAViewChosenByTheKeys) {
    add("台所", 7);
    struct Case {
        const char* what;
        Qt::Key key;
        const char* chosen;
    };
    // The cases build on each other: each key starts from the entry the one before left chosen, so
    // their order cannot be changed.
    const Case cases[] = {{"End", Qt::Key_End, "斜め右から45°"},
                          {"Up from the last", Qt::Key_Up, "斜め左から45°"},
                          {"Home", Qt::Key_Home, "台所"},
                          {"Down from the first", Qt::Key_Down, "保存時の視点"},
                          {"Down again", Qt::Key_Down, "真上から"}};
    auto camera = [] { return cameraText().toStdString(); };
    // A level view from the side, which none of the views chosen first by the keys leaves as it
    // is.
    setCamera({0, -3000, 1500}, {0, 1, 0});
    whenModal<Viw_OtherForm>([&](Viw_OtherForm* form) {
        QListWidget* list = form->viewNameList();
        list->setFocus();
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            const SavedView before = currentCamera();
            QTest::keyClick(list, c.key);
            ASSERT_NE(list->currentItem(), nullptr);
            EXPECT_EQ(list->currentItem()->text(), QString::fromUtf8(c.chosen));
            const std::string byKey = camera();
            // The same entry clicked from the same view: the view the click gives.
            setCurrentCamera(before);
            // Guards the comparison below: if the key had changed nothing, the view from before
            // and the one by key would be equal and the test would say little.
            ASSERT_NE(camera(), byKey) << "the key changed the view";
            // The entry is already the current one, so the click applies its view without any
            // change of selection to set it off.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                              list->visualItemRect(list->currentItem()).center());
            EXPECT_EQ(byKey, camera()) << "the key applied the view as the click does";
        }
        QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("CancelCmd")),
                          Qt::LeftButton);
    });
    window_->menuClick(QStringLiteral("OtherViewData"));
}

// The viewpoint name and other-view dialogs are fixed tool windows: they ask the window manager
// for neither a minimise nor a maximise box, and it offers neither maximising nor resizing them.
// (Openbox offers minimising every window whatever it asks: its own rule.)
TEST_F(ViewpointTest, TheNameAndOtherViewDialogsAreFixedToolWindows) {
    // Needs a window manager, as the allowed actions are properties it writes on the window.
    // Without one the test is skipped, not failed.
    WindowManagerOnDisplay manager(window_.get());
    if (!manager.running())
        GTEST_SKIP() << "no window manager (openbox) on this machine";
    struct Case {
        const char* menuItem;
        const char* form;
    };
    const Case cases[] = {{"RegisterView", "Viw_NameForm"}, {"OtherViewData", "Viw_OtherForm"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        QString type, actions, motif;
        Qt::WindowFlags flags;
        // Set up before the menu click, since the dialog is modal. It runs the given steps on the
        // dialog and notes in seen which form came up.
        DialogAnswer answer(
            [&](QWidget* dialog) {
                // The window manager has framed the dialog and told what it allows.
                waitUntil([&] {
                    // The list is written some time after the dialog appears. Waiting for the
                    // close action matters, because a list still empty would pass the checks for
                    // missing actions below.
                    actions = xProperty(dialog, "_NET_WM_ALLOWED_ACTIONS");
                    return actions.contains(QStringLiteral("_NET_WM_ACTION_CLOSE"));
                });
                type = xProperty(dialog, "_NET_WM_WINDOW_TYPE");
                motif = xProperty(dialog, "_MOTIF_WM_HINTS");
                flags = dialog->windowFlags();
                // Everything is read by now; the dialog is gone after this, so the checks work on
                // the copies.
                QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("CancelCmd")),
                                  Qt::LeftButton);
            },
            QString::fromLatin1(c.form));
        window_->menuClick(QString::fromLatin1(c.menuItem));
        EXPECT_EQ(answer.seen, QString::fromLatin1(c.form));
        // Either type marks a window the manager treats as a helper of the main one, so both are
        // accepted.
        EXPECT_TRUE(type.contains(QStringLiteral("_NET_WM_WINDOW_TYPE_UTILITY")) ||
                    type.contains(QStringLiteral("_NET_WM_WINDOW_TYPE_DIALOG")))
            << type.toStdString();
        EXPECT_TRUE(actions.contains(QStringLiteral("_NET_WM_ACTION_CLOSE")))
            << actions.toStdString();
        for (const char* offered : {"_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT",
                                    "_NET_WM_ACTION_RESIZE"})
            EXPECT_FALSE(actions.contains(QString::fromLatin1(offered)))
                << offered << " in " << actions.toStdString();
        EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
        // The Motif hints the window manager reads: flags, functions, decorations.
        const QStringList words = motif.section(u'=', 1).split(u',', Qt::SkipEmptyParts);
        // The first three words are needed: index 0 holds the flags, 1 the functions and 2 the
        // decorations.
        ASSERT_GE(words.size(), 3) << motif.toStdString();
        bool read = false;
        // Base 16 also takes the leading 0x. The read flag is checked because a failed conversion
        // gives 0, which would pass the mask test below.
        const uint functions = words[1].trimmed().toUInt(&read, 16);
        EXPECT_TRUE(read);
        const uint decorations = words[2].trimmed().toUInt(&read, 16);
        EXPECT_TRUE(read);
        EXPECT_EQ(functions & (0x08u | 0x10u), 0u) << "no minimise or maximise function";
        EXPECT_EQ(decorations & (0x20u | 0x40u), 0u) << "no minimise or maximise box";
    }
}

// ---- Escape and Cancel
// ---------------------------------------------------------------------------

// Escape in each dialog of these commands that has a Cancel leaves what its Cancel leaves: the
// camera put back, the dialog's state ended, a new walk deleted.
TEST_F(ViewpointTest, EscapeInEachDialogLeavesWhatItsCancelLeaves) {
    // The other-view dialog then has a registered viewpoint as well, which it applies on opening,
    // so its Cancel has a change to undo even before the click.
    add("台所", 7);
    Viw_SetViewNameCombo();
    // What the scene and the modeller show after the dialog has gone.
    auto state = [] {
        // All that Cancel has to put back goes into one text, so a failure prints the whole state
        // on both sides and shows which part differs.
        return QStringLiteral("camera %1, mode %2, camera dialog %3, schedule editor %4, "
                              "walks %5, modified %6")
            .arg(cameraText())
            .arg(InteractionMode)
            .arg(CameraDialogKind)
            .arg(ScheduleForm::current() != nullptr)
            .arg(Qvi_GetPathNum())
            .arg(SceneModified)
            .toStdString();
    };
    // The key where the keyboard is in the dialog, or the button.
    auto end = [](QWidget* dialog, bool escape) {
        if (!escape) {
            QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("CancelCmd")),
                              Qt::LeftButton);
            return;
        }
        keyInWindow(dialog, Qt::Key_Escape);
    };
    // A viewpoint dialog's change previewed, then the dialog ended until it has gone.
    auto previewAndEnd = [&](QWidget* dialog, bool escape, const std::function<bool()>& gone) {
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("PreviewCmd")),
                          Qt::LeftButton);
        end(dialog, escape);
        // The forms go away a moment after the click or key. Reading the state earlier would still
        // find the dialog's mode in it.
        waitUntil(gone, 2000);
    };
    // A run opens its dialog, changes something and ends it by Escape or by Cancel. Both ways
    // share the same steps, so a difference in the state can only come from how the dialog ended.
    struct Case {
        const char* what;
        std::function<void(bool escape)> run;
    };
    const Case cases[] = {
        {"the other-view dialog after a click on 真上から",
         [&](bool escape) {
             whenModal<Viw_OtherForm>([&](Viw_OtherForm* form) {
                 QListWidget* list = form->viewNameList();
                 QListWidgetItem* top =
                     list->findItems(QStringLiteral("真上から"), Qt::MatchExactly).value(0);
                 ASSERT_NE(top, nullptr);
                 QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                                   list->visualItemRect(top).center());
                 // Makes sure that the click has turned the camera downwards; if nothing had
                 // changed, putting it back would prove nothing.
                 EXPECT_LT(currentCamera().direction.z, -0.9f) << "the view turned";
                 end(form, escape);
             });
             window_->menuClick(QStringLiteral("OtherViewData"));
         }},
        {"the angle viewpoint dialog after a preview",
         [&](bool escape) {
             window_->menuClick(QStringLiteral("ViewEasySetMenu"));
             Viw_EasyForm* form = Viw_EasyFormLoaded();
             ASSERT_NE(form, nullptr);
             // The camera looks level at the start, so 60 is a visible change for the preview.
             form->elevationText()->setText(QStringLiteral("60"));
             form->commitBox(0);
             previewAndEnd(form, escape, [] { return Viw_EasyFormLoaded() == nullptr; });
         }},
        {"the coordinate viewpoint dialog after a preview",
         [&](bool escape) {
             window_->menuClick(QStringLiteral("ViewNumericSetMenu"));
             Viw_NumericForm* form = Viw_NumericFormLoaded();
             ASSERT_NE(form, nullptr);
             // The boxes share one object name, so they are fetched as a list; the first is the
             // eye's x.
             const QList<QLineEdit*> boxes =
                 form->findChildren<QLineEdit*>(QStringLiteral("ViewDataText"));
             ASSERT_FALSE(boxes.isEmpty());
             QLineEdit* eyeX = boxes.front();
             eyeX->setFocus();
             eyeX->selectAll();
             QTest::keyClicks(eyeX, QStringLiteral("500"));
             // Leaving the box by Tab takes the typed number in, as it does for a user, where
             // setText would skip that step.
             QTest::keyClick(eyeX, Qt::Key_Tab);
             previewAndEnd(form, escape, [] { return Viw_NumericFormLoaded() == nullptr; });
         }},
        {"the schedule editor on a new walk",
         [&](bool escape) {
             window_->menuClick(QStringLiteral("CreateLead"));
             ScheduleForm* form = ScheduleForm::current();
             ASSERT_NE(form, nullptr);
             EXPECT_EQ(Qvi_GetPathNum(), 1) << "the new walk";
             // The editor is not modal, so the main window could still have the keyboard. Escape
             // has to reach the editor.
             form->activateWindow();
             waitUntil([&] { return form->isActiveWindow(); }, 2000);
             end(form, escape);
             waitUntil([] { return ScheduleForm::current() == nullptr; }, 2000);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setCamera({0, -3000, 1500}, {0, 1, 0});
        // Cleared for each case, so that a mark left by an earlier one does not hide or fake a
        // change.
        SceneModified = 0;
        const std::string before = state();
        c.run(false);
        const std::string cancelled = state();
        // Cancel is checked against the start first; only then is its result a fair measure for
        // Escape.
        EXPECT_EQ(cancelled, before) << "Cancel puts everything back";
        // The second run starts from the same camera as the first, even if the first has left it
        // slightly off.
        setCamera({0, -3000, 1500}, {0, 1, 0});
        c.run(true);
        EXPECT_EQ(state(), cancelled) << "Escape leaves what Cancel leaves";
    }
}

// ---- As a user meets it -------------------------------------------------------------------------

TEST_F(ViewpointTest, WalkRecordNamePlayBackAndDelete) {
    setCamera({0, 0, 1500});
    enterWalk();
    startRecording();
    recordSamples({0, 500, 1000, 1500, 1500});
    stopAndName(QStringLiteral("一周"));
    ASSERT_EQ(Qvi_GetPathNum(), 1);
    // RecordingLead still names the walk's row after the recording has ended, so the row is taken
    // from there.
    const int32_t row = RecordingLead;
    // The two samples at 1500 become one: five points recorded, four kept.
    EXPECT_EQ(Qvi_GetLeadPointNum(row), 4);

    window_->menuClick(QStringLiteral("PlayWalkThrough"));
    ASSERT_EQ(InteractionMode, UiMode::Playback);
    int32_t walkPanel = -1;
    EXPECT_TRUE(readLong(1, "Environment", "WalkThroughPanel", &walkPanel));
    // Going from walking to playback stores the walk's face as well, here 1 because the walk was
    // used without its panel.
    EXPECT_EQ(walkPanel, 1);
    QTest::mouseClick(bar("PlayCmd"), Qt::LeftButton);
    // The samples were taken 0.2 s apart, so 0.4 s is still inside the walk and the playback does
    // not reach its end.
    tick(0.4);
    EXPECT_NEAR(currentCamera().eye.x, viewAt(row, 0.4).eye.x, 1e-2);
    window_->menuClick(QStringLiteral("ExitPlay"));
    ASSERT_EQ(InteractionMode, UiMode::Viewing);
    // The deletion command was locked during playback and has to be open again before the next
    // step uses it.
    EXPECT_TRUE(window_->itemEnabled("RemoveLead"));

    whenModal<Viw_RemoveForm>([](Viw_RemoveForm* form) {
        EXPECT_EQ(form->walkNameCombo()->currentText(), QStringLiteral("一周"));
        QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("RemoveCmd")),
                          Qt::LeftButton);
    });
    window_->menuClick(QStringLiteral("RemoveLead"));
    EXPECT_EQ(Qvi_GetPathNum(), 0);
    EXPECT_FALSE(window_->itemEnabled("PlayWalkThrough"));
    EXPECT_FALSE(bar("PlayCmd")->isEnabled());
}
