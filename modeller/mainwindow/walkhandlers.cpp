// The main window's walk-through: entering and leaving the mode, the walk bar, the walk menu
// and the one main timer that walks (walk/walkloop.h), animates and counts the autosave minutes.
#include "mainwindow.h"
#include "mouseinput.h"

#include "common/autosave.h"
#include "common/commandhelp.h"
#include "common/mainstate.h"
#include "common/menustate.h"
#include "common/numberformat.h"
#include "common/redraw.h"
#include "common/toolbarlayouts.h"
#include "common/viewmenus.h"
#include "settings/regsettings.h"
#include "shapes/selection.h"
#include "walk/cameracontrol.h"
#include "walk/joystick.h"
#include "walk/viwrecform.h"
#include "walk/walkform.h"
#include "walk/walkloop.h"
#include "walk/walkstate.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPointer>
#include <QSlider>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <cmath>

namespace {

// Clears itself when the panel is destroyed, so handlers that outlive the panel find null and not
// a dangling pointer.
QPointer<Viw_WalkForm> walkPanel;

// Gives the fallback both when the key cannot be opened and when the value cannot be read, so
// callers need no error path.
int32_t readEnvironmentLong(const char* name, int32_t fallback) {
    RegKeyHandle key("Environment");
    int32_t value = fallback;
    if (key.handle() != 0)
        Qvb_GetRegLong(key.handle(), name, value, fallback);
    return value;
}

// Walk bar buttons in their order; the held ones forward to the panel's twin.
struct BarButton {
    const char* name;
    const char* twin; // the panel's button, or null
    int16_t code;     // held move code of the face buttons
    const char* tip;
    const char* picture;
};
// The name column makes the bar button's object name, the twin column finds the panel's button.
// They are separate because some spellings differ: "GoBackrCmd" forwards to "GoBackCmd". Changing
// a name here also changes what findChild must look for. Rows without a twin use the code instead.
constexpr BarButton kBarButtons[] = {
    {"UndoCmd", "UndoCmd", 0, "少し前の視点に戻す", "wlkundod"},
    {"DoubleCmd", "DoubleCmd", 0, "速度２倍", "twotime"},
    {"WarpCmd", "WarpCmd", 0, "ワープ", "warp"},
    {"UpperCmd", "UpperCmd", 0, "上昇", "up1lvl"},
    {"DownCmd", "DownCmd", 0, "下降", "reduce"},
    {"GoLeftCmd", "GoLeftCmd", 0, "左に曲がりながら前進", "goleft"},
    {"GoForwardCmd", "GoForwardCmd", 0, "前進", "forward"},
    {"GoRightCmd", "GoRightCmd", 0, "右に曲がりながら前進", "goright"},
    {"LeftCmd", "LeftCmd", 0, "視線はそのままで左に進む", "left"},
    {"GoBackrCmd", "GoBackCmd", 0, "後退", "backward"},
    {"RightCmd", "RightCmd", 0, "視線はそのままで右に進む", "right"},
    {"TrunLeftCmd", "TurnLeftCmd", 0, "その場で左に回転", "turnleft"},
    {"TurnBackCmd", "TurnBackCmd", 0, "後ろを振り向く", "turnback"},
    {"TurnRightCmd", "TurnRightCmd", 0, "その場で右に回転", "turnrgt"},
    {"FaceUpCmd", nullptr, 10, "視線を上へ", "katamuki"},
    {"FaceDownCmd", nullptr, 11, "視線を下へ", "moveeye"},
};
constexpr const char* kRecPicture = "walkrec";
constexpr const char* kExitPicture = "walkstop";

// The walk panel's record button starts and stops as the menu items do.
void connectWalkPanelRecord(MainWindow* main, Viw_WalkForm* panel) {
    QObject::connect(panel->button("RecCmd"), &QToolButton::clicked, main, [main] {
        // Outside walking and recording the click starts nothing, and the line at the end just
        // puts the button's check back.
        if (InteractionMode == UiMode::Walking)
            main->RegisterWalkThrough_Click();
        else if (InteractionMode == UiMode::Recording)
            main->StopRegister_Click();
        // The click has already toggled the button, so its state is set again from the mode really
        // reached: a start that did not take place leaves it unchecked. The panel is looked up
        // again because the handlers above may have closed it.
        if (main->walkForm())
            main->walkForm()->button("RecCmd")->setChecked(InteractionMode == UiMode::Recording);
    });
}

} // namespace

// Null before the first walk-through and again after leaving it. Callers have to test it each time
// and must not keep the pointer.
Viw_WalkForm* MainWindow::walkForm() const {
    return walkPanel.data();
}

void MainWindow::setWalkBarPictures() {
    // Buttons are found by the object names buildWalkBar gave them; one that is not found is
    // passed over.
    for (const BarButton& b : kBarButtons)
        if (auto* button =
                findChild<QToolButton*>(QStringLiteral("WalkBar") + QString::fromLatin1(b.name)))
            setWalkPicture(button, QString::fromLatin1(b.picture));
    setWalkPicture(recCmd_, QString::fromLatin1(kRecPicture));
    setWalkPicture(walkExitCmd_, QString::fromLatin1(kExitPicture));
}

// ---- The walk bar -------------------------------------------------------------------------------

void MainWindow::buildWalkBar() {
    int left = 2;
    const int size = walkThroughBar_->height() > 0 ? 23 : 23;
    // Sets widgets side by side with a gap of one pixel, left carrying the running position.
    // Sixteen buttons of 23 pixels take it from 2 to 386, where the record button goes; the view
    // list follows at 410 and the exit button at 511.
    auto place = [&](QWidget* w, int width) {
        w->setGeometry(left, 2, width, size);
        left += width + 1;
    };
    for (const BarButton& b : kBarButtons) {
        auto* button = new QToolButton(walkThroughBar_);
        button->setObjectName(QStringLiteral("WalkBar") + QString::fromLatin1(b.name));
        button->setToolTip(QString::fromUtf8(b.tip));
        place(button, size);
        const QString name = QString::fromLatin1(b.name);
        // These two stay down when clicked and so carry a state, which is copied to the panel's
        // button. The walking code asks the panel, not the bar.
        if (name == u"DoubleCmd" || name == u"WarpCmd") {
            button->setCheckable(true);
            const char* twin = b.twin;
            connect(button, &QToolButton::clicked, this, [this, twin](bool on) {
                if (!walkForm())
                    return;
                // setChecked sends no clicked signal, so the panel's own handler for doubling has
                // to be called explicitly below. Warp needs no call, as its checked state is read
                // at the next click into the view.
                walkForm()->button(twin)->setChecked(on);
                if (QLatin1String(twin) == QLatin1String("DoubleCmd"))
                    walkForm()->DoubleCmd_Click();
            });
        } else if (name == u"UndoCmd") {
            // Undo and turning back act once per click, so they call the panel directly and need
            // no press and release.
            connect(button, &QToolButton::clicked, this, [this] {
                if (walkForm())
                    walkForm()->UndoCmd_Click();
            });
        } else if (name == u"TurnBackCmd") {
            connect(button, &QToolButton::clicked, this, [this] {
                if (walkForm())
                    walkForm()->TurnBackCmd_Click();
            });
        } else if (b.twin) {
            const char* twin = b.twin;
            // A movement lasts as long as the button is held. Sending the twin's own pressed and
            // released signals lets the panel treat the bar's button just like its own.
            connect(button, &QToolButton::pressed, this, [this, twin] {
                if (walkForm())
                    emit walkForm()->button(twin)->pressed();
            });
            connect(button, &QToolButton::released, this, [this, twin] {
                if (walkForm())
                    emit walkForm()->button(twin)->released();
            });
        } else {
            // The face buttons have no counterpart on the panel, so they start the held move by
            // its code: 10 for up, 11 for down. Releasing either one ends it.
            const int16_t code = b.code;
            connect(button, &QToolButton::pressed, this, [this, code] {
                if (walkForm())
                    walkForm()->enterMouseDownMode(code);
            });
            connect(button, &QToolButton::released, this, [this] {
                if (walkForm())
                    walkForm()->exitMouseDownMode();
            });
        }
    }
    place(recCmd_, size);
    recCmd_->setToolTip(QStringLiteral("ｳｫｰｸｽﾙｰの記録"));
    walkBarViewNameCombo_ = new QComboBox(walkThroughBar_);
    walkBarViewNameCombo_->setObjectName(QStringLiteral("ViewNameCombo"));
    walkBarViewNameCombo_->setProperty("Index", 0);
    place(walkBarViewNameCombo_, 100);
    // Only a choice by the user changes the view; filling the list by code does not send
    // activated.
    connect(walkBarViewNameCombo_, &QComboBox::activated, this,
            [this](int entry) { Mai_ChooseViewName(walkBarViewNameCombo_, entry); });
    place(walkExitCmd_, size);
    walkExitCmd_->setToolTip(QStringLiteral("ｳｫｰｸｽﾙｰの終了"));
    connect(walkExitCmd_, &QToolButton::clicked, this, [this] { ExitWalkThrough_Click(); });
    buildPlayBar();
}

void MainWindow::installWalkHandlers() {
    auto on = [this](const char* name, std::function<void(int)> handler) {
        handlers_.insert(QString::fromLatin1(name), std::move(handler));
    };
    on("ExitWalkThrough", [this](int) { ExitWalkThrough_Click(); });
    on("MethodCheck", [this](int index) { MethodCheck_Click(index); });
    on("PollingCheck", [this](int) { PollingCheck_Click(); });
    on("SpeedSelectMenu", [this](int index) { SpeedSelectMenu_Click(index); });
    on("FovySelectMenu", [this](int index) { FovySelectMenu_Click(index); });
    on("WalkHomeMenu", [this](int) { WalkHomeMenu_Click(); });
    // The panel owns the undo of the walk, so without a panel the item does nothing.
    on("WalkUndoMenu", [this](int) {
        if (walkForm())
            walkForm()->UndoCmd_Click();
    });
    // Passes the opposite of what is visible now, which makes the item a toggle between panel and
    // bar. With no panel it asks to show one.
    on("WalkThroughPanel",
       [this](int) { WalkThroughPanel_Click(!(walkForm() && walkForm()->isVisible())); });
    installRecordHandlers();
}

// ---- Entering and leaving ----------------------------------------------------------------------

void MainWindow::WalkThrough_Click() {
    ++walkThroughStarts;
    // Override cursors are stacked, so this needs the matching restore at the end. A return added
    // in between would leave the wait cursor on.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Coming from playback, its bar, player and running actions are ended first. The grid and
    // toolbar modes are not saved again, so what was saved earlier stays in place for leaving.
    if (InteractionMode == UiMode::Playback) {
        Qvi_SetPanning(0, 0);
        playWalkBar_->move(0, -playWalkBar_->height());
        playWalkBar_->hide();
        storePlaybackFace();
        if (recForm()) {
            recForm()->stopPlaying();
            unloadRecForm();
        }
        playWalkBar_->hide();
        Qvi_StopAction(0);
        Qvi_SetPartsDisp(-1, -1);
    } else {
        // ExitWalkThrough_Click restores both. They must be read before hideToolbarsForWalking,
        // which sets ToolbarMode to 0.
        savedGridMode = Qvi_GetGridMode();
        savedToolbarMode = ToolbarMode;
    }
    hideToolbarsForWalking();
    setWalkBarPictures();
    if (JoystickState > 0)
        joystickMode = 1;
    Mdl_DeselectAll();
    Qvi_CheckProfile(0, 1);
    Qvi_SetPanning(0, 0);
    lookElevation = lookDirection = 0;
    Qvb_ShowCommandHelp(QStringLiteral("Walk"));
    // The timer that counted minutes now has to drive the walk, so it is restarted with an
    // interval of 1 ms. minuteTick sets the long interval again later.
    mainTimer_.stop();
    mainTimer_.setInterval(1);
    mainTimer_.start();
    Qvb_ApplyUiState(UiMode::Walking);
    // Saved at the start of the walk: WalkHomeMenu_Click returns to this view, and leaving takes
    // the field of view from it.
    Viw_SaveCurrentView();
    FirstSensorTest = 1;

    // Nonzero means the bar, 0 the panel, the reverse of what the name suggests.
    // ExitWalkThrough_Click writes it by the same rule.
    const int32_t panelSetting = readEnvironmentLong("WalkThroughPanel", 1);
    setItemEnabled("WalkUndoMenu", -1, false);
    // A panel left from an earlier walk is removed first. Deleting null is harmless, and the
    // pointer clears itself.
    delete walkPanel.data();
    walkPanel = new Viw_WalkForm(this, this);
    walkPanel->hide();
    // The condition is evaluated whenever it is asked, so the panel counts as wanted only while
    // walking with its menu item checked.
    addToolWindow(walkPanel, [this] {
        return isWalkingMode(InteractionMode) && itemChecked("WalkThroughPanel");
    });
    connectWalkPanelRecord(this, walkPanel);
    if (panelSetting != 0) {
        walkThroughBar_->move(0, 0);
        walkThroughBar_->raise();
        walkThroughBar_->show();
        // The views begin below the bar. Form_Resize further down uses this height, so it has to
        // be set in both branches before that call.
        ViewAreaTop = walkThroughBar_->height();
    } else {
        walkThroughBar_->hide();
        playWalkBar_->hide();
        ViewAreaTop = 0;
        walkPanel->ShowWindow();
        setItemChecked("WalkThroughPanel", -1, true);
    }
    Form_Resize();
    walkPanel->setUndoEnabled(false);

    // The start animation: to eye height above the floor with the walk method, else only the
    // field of view opens to at least 60 degrees.
    if (walkPanel->methodCombo()->currentIndex() != 0) {
        // Eye and direction start and end alike, so only the field of view moves: 45 degrees opens
        // to 60, while 75 stays at 75.
        const SavedView v = currentCamera();
        walkAnimation.startEye = walkAnimation.endEye = v.eye;
        walkAnimation.startDir = walkAnimation.endDir = v.direction;
        walkAnimation.startFovy = v.fieldOfView;
        walkAnimation.endFovy = std::max(v.fieldOfView, 60.0f);
    } else {
        Mai_PrepareWalkStart();
    }
    // Taken after the start and end values are complete, as the animation runs from this moment.
    walkAnimation.startTime = walkClock();
    // A positive value makes MainTimer_Timer run walkAnimationStep before it looks at keys,
    // buttons or the mouse.
    WarpInProgress = 1;
    // The sensors are tested at the place where the animation will end, not where it starts. A
    // copy is passed, so the animation's target cannot be altered.
    Vector3 end = walkAnimation.endEye;
    Qvi_CheckSensor(CurrentLayerPart, &end, FirstSensorTest);
    FirstSensorTest = 0;
    // Matches neither of the codes Mai_ShowWalkPointer uses, so the next pointer move loads the
    // cursor even if it was loaded before.
    LoadedCursorCode = QStringLiteral("-1");
    QApplication::restoreOverrideCursor();
}

// Walk-through and playback run without the toolbar; the extended one gives way to the
// standard one, which is hidden too.
void MainWindow::hideToolbarsForWalking() {
    mainToolbar_->hide();
    // Only the extended toolbar needs the change of type and a new layout; for the standard one
    // hiding is enough.
    if (ToolbarMode == 1) {
        ToolbarMode = 0;
        Mai_ChangeToolbarType();
        Mai_LayoutViews();
        Form_Resize();
        extendToolbar_->lower();
        // Hidden once more, because the change to the standard type can bring it back.
        mainToolbar_->hide();
    }
}

void MainWindow::Mai_PrepareWalkStart() {
    prepareWalkStart();
}

void MainWindow::ExitWalkThrough_Click() {
    walkThroughBar_->lower();
    walkThroughBar_->move(0, -walkThroughBar_->height());
    walkThroughBar_->hide();
    // Restored before the test further down that decides which toolbar to show; during the walk it
    // was 0.
    ToolbarMode = savedToolbarMode;
    Qvi_SetGridMode(savedGridMode);
    joystickMode = 0;
    Qvi_SetPanning(0, 0);
    lookElevation = lookDirection = 0;
    // Read now, because the panel is hidden and given up a few lines below.
    const bool panelShown = walkForm() && walkForm()->isVisible();
    // Panel visible is stored as 0, so that the next walk opens with the panel again.
    writeEnvironmentLong("WalkThroughPanel", panelShown ? 0 : 1);
    setItemChecked("WalkThroughPanel", -1, false);
    // The bar's buttons live on after the walk, unlike the panel's. Left checked, they would
    // disagree with the new panel of the next walk.
    for (const char* name : {"WalkBarWarpCmd", "WalkBarDoubleCmd"})
        if (auto* b = findChild<QToolButton*>(QString::fromLatin1(name)))
            b->setChecked(false);
    if (walkForm()) {
        // A button still held would otherwise leave its move code behind, and the next walk would
        // start moving by itself.
        MouseDownMode = 0;
        Qvi_SetDragMode(0);
        walkForm()->hide();
        // Deletion is put off to the event loop, since this function may be running from one of
        // the panel's own signals. The pointer is cleared at once, because until then it would
        // still be valid and walkForm() would return a panel on its way out.
        walkForm()->deleteLater();
        walkPanel = nullptr;
    }
    // Held speed doubling ends with the panel.
    WalkSpeed = int16_t(std::clamp<int>(WalkSpeed, -300, 0));
    Qvi_StopAction(0);
    Qvi_SetPartsDisp(-1, -1);
    InteractionMode = UiMode::Viewing;
    // Mode 0 is the standard toolbar, which was merely hidden. The other mode had been switched
    // away from and has to be built up again.
    if (ToolbarMode == 0) {
        mainToolbar_->show();
        mainToolbar_->raise();
        playWalkBar_->hide();
    } else {
        playWalkBar_->hide();
        Mai_ChangeToolbarType();
    }
    if (StartMode == 2)
        Qvb_ShowEditingUi(true);
    Qvb_ApplyUiState(UiMode::Viewing);
    Mai_LayoutViews();
    Form_Resize();
    // The field of view glides back from its present value to the one saved at the start.
    walkAnimation.startFovy = currentCamera().fieldOfView;
    walkAnimation.endFovy = Viw_GetSavedFovy();
    walkAnimation.startTime = walkClock();
    // A negative value sends the timer to fovyReturnStep. That test comes before the mode test, or
    // this animation would never run now that the mode is Viewing.
    WarpInProgress = -1;
    Qvb_RedrawViewGroup(4);
}

void MainWindow::WalkThroughPanel_Click(bool show) {
    // Bar and panel exclude each other. Without the panel the bar takes its place at the top and
    // the views move down by its height.
    if (!show) {
        setItemChecked("WalkThroughPanel", -1, false);
        walkThroughBar_->move(0, 0);
        walkThroughBar_->raise();
        walkThroughBar_->show();
        ViewAreaTop = walkThroughBar_->height();
        Form_Resize();
        if (walkForm())
            walkForm()->hide();
        return;
    }
    walkThroughBar_->hide();
    playWalkBar_->hide();
    mainToolbar_->hide();
    // With the panel floating, nothing lies above the views. Set before Form_Resize, which lays
    // them out by it.
    ViewAreaTop = 0;
    Form_Resize();
    setItemChecked("WalkThroughPanel", -1, true);
    if (walkForm())
        walkForm()->ShowWindow();
}

// ---- Walk menu
// ------------------------------------------------------------------------------------

void MainWindow::MethodCheck_Click(int index) {
    for (int i = 0; i < 3; ++i)
        setItemChecked("MethodCheck", i, i == index);
    int32_t collision = 1, method = 1;
    // Read first, so that the collision switch goes back unchanged and only the method is
    // replaced.
    Qvi_GetWalkThroughMode(&collision, &method);
    // Menu index and engine method run in opposite directions: items 0, 1 and 2 give the methods
    // 1, 0 and -1.
    Qvi_SetWalkThroughMode(collision, 1 - index);
    if (walkForm()) {
        walkForm()->methodCombo()->setCurrentIndex(index);
        walkForm()->setPanElevation();
    }
}

void MainWindow::Mai_WalkModeToMenu() {
    int32_t collision = 1, method = 1;
    // If the engine cannot tell its mode, the marks stay as they are.
    if (Qvi_GetWalkThroughMode(&collision, &method) != 0)
        return;
    // The inverse of the mapping in MethodCheck_Click. A method outside -1 to 1 gives no valid
    // index and leaves the three marks alone.
    const int index = 1 - method;
    if (index >= 0 && index <= 2)
        for (int i = 0; i < 3; ++i)
            setItemChecked("MethodCheck", i, i == index);
    // A scene read from a file brings its own switch: the mark follows it both ways.
    setItemChecked("PollingCheck", -1, collision == 1);
}

void MainWindow::PollingCheck_Click() {
    const bool was = itemChecked("PollingCheck");
    setItemChecked("PollingCheck", -1, !was);
    int32_t collision = 1, method = 1;
    // Here the method is the value carried through, and only the collision switch changes.
    Qvi_GetWalkThroughMode(&collision, &method);
    Qvi_SetWalkThroughMode(was ? 0 : 1, method);
    if (walkForm())
        walkForm()->pollingCheck()->setChecked(!was);
}

void MainWindow::SpeedSelectMenu_Click(int index) {
    // Steps of 30 up to 0: item 1 gives -300, item 6 gives -150 and item 11 gives 0. This is the
    // same range to which leaving the walk clamps WalkSpeed.
    const int16_t speed = int16_t(index * 30 - 330);
    WalkSpeed = speed;
    if (walkForm())
        walkForm()->speedSlider()->setValue(WalkSpeed);
    // The item's level, though the slider may have doubled the speed.
    item(QStringLiteral("SpeedMenu"))->setText(walkSpeedCaption(speed));
}

void MainWindow::FovySelectMenu_Click(int index) {
    SavedView v = currentCamera();
    // Ten degrees per item: item 4 gives 60. The caption below repeats the formula, so the two
    // must be changed together.
    v.fieldOfView = float(index * 10 + 20);
    setCurrentCamera(v);
    item(QStringLiteral("FovyMenu"))
        ->setText(QStringLiteral("画角(%1°) (&F)").arg(index * 10 + 20));
    Qvb_RedrawViewGroup(3);
}

void MainWindow::WalkHomeMenu_Click() {
    SavedView v = currentCamera();
    // Only eye and direction are replaced; the field of view stays that of the current camera
    // unless the walk method sets it below.
    Viw_GetSavedViewPosition(v.eye, v.direction);
    if (InteractionMode == UiMode::Walking && walkForm() &&
        walkForm()->methodCombo()->currentIndex() == 0) {
        // Mai_PrepareWalkStart takes no arguments, so the saved place must be made current first.
        // Its end values are then used directly, which puts the walker at the final place at once
        // instead of animating there.
        setCurrentCamera(v);
        Mai_PrepareWalkStart();
        v.eye = walkAnimation.endEye;
        v.direction = walkAnimation.endDir;
        v.fieldOfView = walkAnimation.endFovy;
    }
    setCurrentCamera(v);
    Qvb_RedrawViewGroup(3);
    Qvb_RedrawCameraMarks();
}

// ---- Warp
// ------------------------------------------------------------------------------------------

void MainWindow::Mai_StartWarp(float x, float y) {
    startWarpAt(x, y);
}

// ---- The main timer
// -------------------------------------------------------------------------------

void MainWindow::MainTimer_Timer() {
    // A tick that arrives while an earlier one waits (a message box of its own) is skipped.
    if (inMainTick_)
        return;
    inMainTick_ = true;
    // Resets the flag on every way out, including the early returns below. Without it one missed
    // reset would stop the timer's work for good.
    struct Leave {
        bool& flag;
        ~Leave() { flag = false; }
    } leave{inMainTick_};

    if (InteractionMode == UiMode::Playback) {
        playbackTick();
        return;
    }
    // Tested before the mode, because the return of the field of view runs after the walk has been
    // left.
    if (WarpInProgress < 0) {
        fovyReturnStep();
        return;
    }
    // Outside a steered walk the same timer only counts autosave minutes.
    if (!isSteeredWalk(InteractionMode)) {
        minuteTick();
        return;
    }
    // Comes before the steps and the sensor test, so that they work with the time of this tick.
    Qvi_SetCurrentTime();
    int16_t joystickStep = 0;
    if (JoystickState > 0)
        Mai_DealWithJoystick(joystickStep);
    const bool joystickMoved = joystickStep != 0;
    // At most one of these sources moves the camera per tick, the earlier one winning: a key is
    // ignored during an animation, and a held button while a key is walking. The joystick is
    // handled apart, above.
    if (WarpInProgress >= 1) {
        walkAnimationStep();
    } else if (keyWalkCode >= 1) {
        Mai_KeyWalkStep();
    } else if (MouseDownMode != 0) {
        walkButtonStep(joystickMoved);
    } else if (perspectiveWalkDrag()) {
        mouseWalkStep(joystickMoved);
    } else if (ActionInProgress > 0 || anyActionRunning()) {
        const SavedView v = currentCamera();
        // Nobody is steering, but parts are still acting. A step with zero amounts is made and the
        // view redrawn, so that their movement shows.
        Qvi_WalkAlong(WALK_FORWARD, &v.eye, &v.direction, v.fieldOfView, v.bank, v.distance, 0, 0);
        // If the joystick moved, the block below redraws anyway; skipping it here avoids drawing
        // twice in one tick.
        if (!joystickMoved) {
            Qvb_RedrawViewGroup(3);
            Qvb_UpdateCameraMarks();
        }
    }
    if (joystickMoved) {
        Qvb_RedrawViewGroup(3);
        Qvb_UpdateCameraMarks();
    }
    // Follows the movement, so that the recorded view is the one this tick arrived at.
    if (InteractionMode == UiMode::Recording && walkForm())
        walkForm()->RecordView();
    // Read again from the camera, since the steps above may have moved it. The first-test flag
    // holds for a single check and is then dropped.
    Vector3 eye = currentCamera().eye;
    Qvi_CheckSensor(CurrentLayerPart, &eye, FirstSensorTest);
    FirstSensorTest = 0;
}

void MainWindow::minuteTick() {
    Qvb_CountAutoSaveMinute();
    // Set on each tick, because a walk leaves the timer at 1 ms and minutes would otherwise be
    // counted far too fast.
    mainTimer_.setInterval(modellerMinuteMs());
}

void MainWindow::fovyReturnStep() {
    stepFovyReturn();
}

void MainWindow::walkAnimationStep() {
    stepWalkAnimation();
}

void MainWindow::Mai_KeyWalkStep() {
    stepKeyWalk(keyWalkCode);
}

bool MainWindow::perspectiveWalkDrag() {
    const DrawAreaInput& input = DrawAreaInput::of(this);
    // A drag counts as walking only if it began in the perspective view, number 3, and is not a
    // camera drag.
    return input.dragState == -2 && input.pressedView == 3 && !input.cameraDrag;
}

void MainWindow::mouseWalkStep(bool joystickMoved) {
    // Both the point of the press and the latest point are passed on, as the step depends on how
    // the mouse has moved since the press.
    const DrawAreaInput& input = DrawAreaInput::of(this);
    stepMouseWalk(joystickMoved, input.pressX, input.pressY, input.lastX, input.lastY);
}

void MainWindow::walkButtonStep(bool joystickMoved) {
    stepWalkButtons(joystickMoved);
}

// ---- The joystick ------------------------------------------------------------------------------

void MainWindow::Mai_LoadJoystickSetting() {
    loadJoystickSettings();
}

void MainWindow::Mai_DealWithJoystick(int16_t& moved) {
    dealWithJoystick(moved, areaSize(3), [this](float x, float y) {
        DrawAreaInput& input = DrawAreaInput::of(this);
        // The joystick's target is entered as if the mouse had clicked there. Both points are
        // needed: Mai_WalkDoubleClick warps to the last point, but looks for an action part at the
        // press point.
        input.pressX = input.lastX = x;
        input.pressY = input.lastY = y;
        Mai_WalkDoubleClick();
    });
}
