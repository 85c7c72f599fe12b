// The walk menus and the walk panel's boxes on a real X server, reached as a user reaches them:
// the menu bar's titles and items clicked with the mouse, values typed into the panel's boxes
// and ended with Enter, its spin arrows clicked; what they leave in the engine's camera and eye
// height and in the menus' captions.
#include "modellertest.h"

#include "behaviours/scheduleform.h"
#include "common/mainstate.h"
#include "mainwindow/mainwindow.h"
#include "walk/cameracontrol.h"
#include "walk/walkform.h"
#include "walk/walkstate.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <cmath>
#include <gtest/gtest.h>

using namespace modellertest;

namespace {

class WalkMenusTest : public ::testing::Test {
public:
    void SetUp() override {
        app();
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        startAfresh();
        ToolbarMode = 0;
        CurrentLayerPart = 0;
        WarpInProgress = 0;
        WalkSpeed = -150;
        window_ = std::make_unique<MainWindow>();
        window_->show();
        window_->activateWindow();
        ASSERT_TRUE(waitUntil([&] { return window_->isActiveWindow(); }));
        walkHooks.clock = [this] { return now_; };
        walkHooks.sound = [](const QString&) {};
        Qvi_SetWalkThroughMode(1, 1);
        window_->MethodCheck_Click(0);
        const float tall = 1500;
        Qvi_SetTall(&tall);
        SavedView v = currentCamera();
        v.eye = {0, 0, 1500};
        v.direction = {1, 0, 0};
        v.fieldOfView = 60;
        setCurrentCamera(v);
    }
    void TearDown() override {
        if (window_ && InteractionMode == UiMode::Walking)
            window_->ExitWalkThrough_Click();
        walkHooks = {};
        window_.reset();
        InteractionMode = UiMode::Viewing;
        WarpInProgress = 0;
        WalkSpeed = -150;
    }

    // A menu of the menu bar opened by a click on its title, then one of its items (or one of
    // an item's submenu's items) clicked.
    void choose(const char* menuName, const char* itemName, int index = -1,
                const char* submenuName = nullptr) {
        QMenu* top = window_->menu(QString::fromLatin1(menuName));
        ASSERT_NE(top, nullptr) << menuName;
        QMenuBar* bar = window_->menuBar();
        window_->activateWindow();
        ASSERT_TRUE(waitUntil([&] { return window_->isActiveWindow(); }));
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(top->menuAction()).center());
        ASSERT_TRUE(waitUntil([&] { return top->isVisible(); })) << menuName;
        QMenu* holder = top;
        if (submenuName) {
            QMenu* sub = window_->menu(QString::fromLatin1(submenuName));
            ASSERT_NE(sub, nullptr) << submenuName;
            QTest::mouseClick(top, Qt::LeftButton, {},
                              top->actionGeometry(sub->menuAction()).center());
            ASSERT_TRUE(waitUntil([&] { return sub->isVisible(); })) << submenuName;
            holder = sub;
        }
        QAction* action = window_->item(QString::fromLatin1(itemName), index);
        ASSERT_NE(action, nullptr) << itemName << index;
        ASSERT_TRUE(action->isEnabled()) << itemName << index;
        QTest::mouseClick(holder, Qt::LeftButton, {}, holder->actionGeometry(action).center());
        ASSERT_TRUE(waitUntil([&] { return !top->isVisible(); }));
    }

    // Walking, with the start animation run to its end on the stepped clock.
    void enterWalk() {
        choose("WalkThroughMenu", "WalkThrough");
        ASSERT_EQ(InteractionMode, UiMode::Walking);
        now_ += 1.0;
        window_->MainTimer_Timer();
        ASSERT_EQ(WarpInProgress, 0);
    }

    QStringList captions(const char* menuName) {
        QStringList texts;
        if (QMenu* m = window_->menu(QString::fromLatin1(menuName)))
            for (QAction* action : m->actions())
                texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
        return texts;
    }
    QStringList names(const char* menuName) {
        QStringList texts;
        if (QMenu* m = window_->menu(QString::fromLatin1(menuName)))
            for (QAction* action : m->actions())
                texts << (action->isSeparator() ? QStringLiteral("-") : action->objectName());
        return texts;
    }
    QString caption(const char* name) { return window_->item(QString::fromLatin1(name))->text(); }

    // Text typed into a box of the panel as a user types it, ended with Enter.
    void type(QLineEdit* box, const QString& text) {
        box->window()->activateWindow();
        ASSERT_TRUE(waitUntil([&] { return box->window()->isActiveWindow(); }));
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, text);
        QTest::keyClick(box, Qt::Key_Return);
    }

    std::unique_ptr<MainWindow> window_;
    double now_ = 1000;
};

} // namespace

// The walk menu holds its items in the order and with the captions of the menu; the walk
// path commands stand in the play menu.
TEST_F(WalkMenusTest, TheWalkAndPlayMenusHoldTheirItemsInOrder) {
    EXPECT_EQ(names("WalkThroughMenu"),
              (QStringList{"WalkThrough", "ExitWalkThrough", "-", "WalkUndoMenu", "WalkHomeMenu",
                           "-", "WalkThroughPanel", "PollingCheck", "MethodMenu", "SpeedMenu",
                           "FovyMenu", "-", "RegisterWalkThrough", "StopRegister"}));
    EXPECT_EQ(names("PlayMenu"),
              (QStringList{"PlayWalkThrough", "ExitPlay", "-", "PlayWalkPanel", "CreateLead",
                           "LeadPointEdit", "RemoveLead", "-", "AVIOutputMenu"}));
    EXPECT_EQ(captions("PlayMenu").mid(4, 3),
              (QStringList{"導線作成...", "導線編集...", "導線削除...."}));
    EXPECT_EQ(captions("SpeedMenu"),
              (QStringList{"10", "9", "8", "7", "6", "5", "4", "3", "2", "1"}));
    EXPECT_EQ(captions("FovyMenu"), (QStringList{"30°", "40°", "50°", "60°", "70°", "80°", "90°",
                                                 "100°", "110°", "120°"}));
    // The path command is reached from its new place.
    choose("PlayMenu", "CreateLead");
    EXPECT_EQ(InteractionMode, UiMode::WalkPathEditing);
    ScheduleForm* editor = ScheduleForm::current();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(Qvi_GetPathNum(), 1);
    editor->CancelCmd_Click();
    EXPECT_EQ(Qvi_GetPathNum(), 0);
}

// Each speed item sets the walk speed of its level and the panel's slider, each field-of-view
// item the camera's angle; the menus' captions name the choice.
TEST_F(WalkMenusTest, TheSpeedAndFieldOfViewItemsSetTheWalk) {
    enterWalk();
    Viw_WalkForm* form = window_->walkForm();
    ASSERT_NE(form, nullptr);
    struct SpeedCase {
        int index;
        int16_t speed;
        const char* caption;
    };
    for (const SpeedCase& c :
         {SpeedCase{1, -300, "速度(10) (&V)"}, SpeedCase{8, -90, "速度(3) (&V)"},
          SpeedCase{10, -30, "速度(1) (&V)"}}) {
        SCOPED_TRACE(c.caption);
        choose("WalkThroughMenu", "SpeedSelectMenu", c.index, "SpeedMenu");
        EXPECT_EQ(WalkSpeed, c.speed);
        EXPECT_EQ(form->speedSlider()->value(), c.speed);
        EXPECT_EQ(caption("SpeedMenu"), QString::fromUtf8(c.caption));
    }
    struct FovyCase {
        int index;
        float degrees;
        const char* caption;
    };
    for (const FovyCase& c : {FovyCase{1, 30, "画角(30°) (&F)"}, FovyCase{7, 90, "画角(90°) (&F)"},
                              FovyCase{10, 120, "画角(120°) (&F)"}}) {
        SCOPED_TRACE(c.caption);
        choose("WalkThroughMenu", "FovySelectMenu", c.index, "FovyMenu");
        EXPECT_FLOAT_EQ(currentCamera().fieldOfView, c.degrees);
        EXPECT_EQ(caption("FovyMenu"), QString::fromUtf8(c.caption));
    }
}

// The speed menu's caption names the level, whether a speed item or the panel's slider set it:
// an item its own level, the slider the level of the speed it gives (doubled while 倍速 is
// down), counted in whole steps of 30.
TEST_F(WalkMenusTest, TheSpeedCaptionNamesTheLevelOfTheItemOrOfTheSlider) {
    enterWalk();
    Viw_WalkForm* form = window_->walkForm();
    ASSERT_NE(form, nullptr);
    struct CaptionCase {
        bool doubled;  // 倍速 down
        int item;      // the speed item chosen, or 0
        int slider;    // else the slider's new value
        int16_t speed; // the walk speed afterwards
        const char* caption;
    };
    const CaptionCase cases[] = {
        {false, 1, 0, -300, "速度(10) (&V)"}, {false, 10, 0, -30, "速度(1) (&V)"},
        {false, 6, 0, -150, "速度(5) (&V)"},  {false, 0, -299, -299, "速度(9) (&V)"},
        {false, 0, -31, -31, "速度(1) (&V)"}, {false, 0, -29, -29, "速度(0) (&V)"},
        {false, 0, 0, 0, "速度(0) (&V)"},     {true, 0, -150, -300, "速度(10) (&V)"},
        {true, 0, -44, -88, "速度(2) (&V)"},  {true, 8, 0, -180, "速度(3) (&V)"},
        {true, 2, 0, -540, "速度(9) (&V)"},
    };
    for (const CaptionCase& c : cases) {
        SCOPED_TRACE(c.caption);
        if (form->button("DoubleCmd")->isChecked() != c.doubled)
            form->button("DoubleCmd")->click();
        if (c.item > 0)
            choose("WalkThroughMenu", "SpeedSelectMenu", c.item, "SpeedMenu");
        else
            form->speedSlider()->setValue(c.slider);
        EXPECT_EQ(WalkSpeed, c.speed);
        EXPECT_EQ(caption("SpeedMenu"), QString::fromUtf8(c.caption));
    }
    form->button("DoubleCmd")->click();
}

// The panel's eye-height box takes what is typed: the walk method's eye height, which the next
// tick keeps in the box, and in fly-through the eye's own height.
TEST_F(WalkMenusTest, TheEyeHeightBoxTakesWhatIsTyped) {
    writeUserLong("Environment", "WalkThroughPanel", 0);
    enterWalk();
    Viw_WalkForm* form = window_->walkForm();
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(waitUntil([&] { return form->isVisible(); }));
    auto* height = form->findChild<QLineEdit*>(QStringLiteral("HeightText"));
    ASSERT_NE(height, nullptr);
    QTest::mouseClick(form->resizeCmd(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return height->isVisible(); }));
    EXPECT_EQ(height->text(), QStringLiteral("1500.0"));

    type(height, QStringLiteral("1700"));
    float tall = 0;
    Qvi_GetTall(&tall);
    EXPECT_FLOAT_EQ(tall, 1700);
    now_ += 0.1;
    window_->MainTimer_Timer();
    EXPECT_EQ(height->text(), QStringLiteral("1700.0"));

    // Out of range: the bound, once the message is answered.
    BoxRecorder boxes;
    type(height, QStringLiteral("-5"));
    Qvi_GetTall(&tall);
    EXPECT_FLOAT_EQ(tall, 0);
    EXPECT_FALSE(boxes.boxes.empty());

    choose("WalkThroughMenu", "MethodCheck", 1, "MethodMenu");
    ASSERT_EQ(form->methodCombo()->currentIndex(), 1);
    type(height, QStringLiteral("2500"));
    EXPECT_FLOAT_EQ(currentCamera().eye.z, 2500);
    EXPECT_EQ(height->text(), QStringLiteral("2500.0"));
}

// The spin arrows beside the elevation and field-of-view boxes step the camera.
TEST_F(WalkMenusTest, TheSpinArrowsStepTheElevationAndTheFieldOfView) {
    writeUserLong("Environment", "WalkThroughPanel", 0);
    // Fly-through keeps the level camera as it is (no floor to stand on in the empty scene).
    window_->MethodCheck_Click(1);
    enterWalk();
    Viw_WalkForm* form = window_->walkForm();
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(waitUntil([&] { return form->isVisible(); }));
    auto arrow = [form](const char* spin, const char* which) -> QAbstractButton* {
        QWidget* holder = form->findChild<QWidget*>(QString::fromLatin1(spin));
        return holder ? holder->findChild<QAbstractButton*>(QString::fromLatin1(which)) : nullptr;
    };
    for (const char* spin : {"ElevationSpin", "FovySpin"})
        for (const char* which : {"SpinUp", "SpinDown"}) {
            QAbstractButton* button = arrow(spin, which);
            ASSERT_NE(button, nullptr) << spin << which;
            EXPECT_TRUE(button->isVisible()) << spin << which;
        }
    // Level 5: ten degrees a step, up and back.
    QTest::mouseClick(arrow("ElevationSpin", "SpinUp"), Qt::LeftButton);
    EXPECT_EQ(form->elevationText()->text(), QStringLiteral("10.00"));
    // The sight's z becomes the sine of the angle, its level part kept.
    const Vector3 d = currentCamera().direction;
    EXPECT_NEAR(std::atan2(d.z, d.x), std::atan2(std::sin(10 * M_PI / 180), 1.0), 1e-4);
    QTest::mouseClick(arrow("ElevationSpin", "SpinDown"), Qt::LeftButton);
    EXPECT_EQ(form->elevationText()->text(), QStringLiteral("0.00"));
    EXPECT_NEAR(currentCamera().direction.z, 0, 1e-5);

    QTest::mouseClick(arrow("FovySpin", "SpinUp"), Qt::LeftButton);
    EXPECT_FLOAT_EQ(currentCamera().fieldOfView, 70);
    EXPECT_EQ(form->fovyText()->text(), QStringLiteral("70.00"));
    EXPECT_EQ(caption("FovyMenu"), QStringLiteral("画角(70°) (&F)"));
    QTest::mouseClick(arrow("FovySpin", "SpinDown"), Qt::LeftButton);
    QTest::mouseClick(arrow("FovySpin", "SpinDown"), Qt::LeftButton);
    EXPECT_FLOAT_EQ(currentCamera().fieldOfView, 50);
    EXPECT_EQ(caption("FovyMenu"), QStringLiteral("画角(50°) (&F)"));
}
