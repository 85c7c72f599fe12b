// The main window's walk-through: entering and leaving the mode, the walk bar, the walk menu
// and the one main timer that walks, animates and counts the autosave minutes.
#include "walk/walkstate.h"

#include "common/autosave.h"
#include "common/baricons.h"
#include "common/commandhelp.h"
#include "common/enginetext.h"
#include "common/numberformat.h"
#include "common/qvregistclass.h"
#include "common/redraw.h"
#include "common/regsettings.h"
#include "common/toolbarlayouts.h"
#include "common/mainstate.h"
#include "mainwindow/mainwindow.h"
#include "common/menustate.h"
#include "mainwindow/mouseinput.h"
#include "mainwindow/viewcommands.h"
#include "shapes/selection.h"
#include "walk/cameracontrol.h"
#include "walk/joystick.h"
#include "walk/viwrecform.h"
#include "walk/walkform.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QSlider>
#include <QApplication>
#include <QPointer>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <cmath>

namespace {

QPointer<Viw_WalkForm> walkPanel;

Vector3 lerp(Vector3 a, Vector3 b, float t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}

// The distance to the nearest surface along the ray from the working part; 0 when none.
float pickDistance(const Vector3& origin, const Vector3& direction) {
    int32_t parts = 0, model = 0, shape = 0, mesh = 0, face = 0, corner = 0;
    float distance = 0;
    if (Qvi_Select(CurrentLayerPart, &origin, &direction, 0, &parts, &model, &shape, &mesh, &face,
                   &corner, &distance) != 0)
        return 0;
    return distance;
}

int32_t readEnvironmentLong(const char* name, int32_t fallback) {
    RegKeyHandle key("Environment");
    int32_t value = fallback;
    if (key.handle() != 0)
        Qvb_GetRegLong(key.handle(), name, value, fallback);
    return value;
}

// Whether a part's action runs forward or back. One that a sensor started runs on while the
// walker stands still, and it moves only as the view is drawn.
bool anyActionRunning() {
    const int32_t last = Qvi_GetLastPartsIndex();
    for (int32_t part = 1; part <= last; ++part) {
        if (Qvi_CheckPartsIndex(part) != 0)
            continue; // no part, or one held in the cut buffer and never drawn
        const int32_t state = Qvi_GetActionStatus(part);
        if (state == 1 || state == 3)
            return true;
    }
    return false;
}

int32_t walkStep(int32_t mode, const SavedView& v, float turn, float advance) {
    const int32_t hit =
        Qvi_WalkAlong(mode, &v.eye, &v.direction, v.fieldOfView, v.bank, v.distance, turn, advance);
    if (hit == 1)
        playWalkSound("Hit.wav");
    return hit;
}

// Walk bar buttons in their order; the held ones forward to the panel's twin.
struct BarButton {
    const char* name;
    const char* twin; // the panel's button, or null
    int16_t code;     // held move code of the face buttons
    const char* tip;
    const char* picture;
};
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

} // namespace

void writeEnvironmentLong(const char* name, int32_t value) {
    RegKeyHandle key("Environment");
    if (key.handle() == 0)
        return;
    EngineString valueName{std::string_view(name)};
    Qvi_RegSetValueLong(key.handle(), valueName.ref(), value);
}

// ---- Seams and camera -------------------------------------------------------------------------

double walkClock() {
    if (walkHooks.clock)
        return walkHooks.clock();
    double now = 0;
    Qvi_GetCurrentTime(&now);
    return now;
}

void playWalkSound(const char* file) {
    const QString name = QString::fromLatin1(file);
    if (walkHooks.sound) {
        walkHooks.sound(name);
        return;
    }
    EngineString path(productSettings().ProgramDir() + name);
    Qvi_PlaySound(path.ref(), 0);
}

Viw_WalkForm* MainWindow::walkForm() const {
    return walkPanel.data();
}

void setWalkPicture(QAbstractButton* button, const QString& key) {
    if (!button)
        return;
    const QPixmap picture = BarIcon(ToolbarMode).picture(key);
    button->setIcon(QIcon(picture));
    button->setIconSize(picture.isNull() ? QSize(16, 16) : picture.size());
    button->setProperty("PictureKey", key);
}

void MainWindow::setWalkBarPictures() {
    for (const BarButton& b : kBarButtons)
        if (auto* button = findChild<QToolButton*>(QStringLiteral("WalkBar") +
                                                   QString::fromLatin1(b.name)))
            setWalkPicture(button, QString::fromLatin1(b.picture));
    setWalkPicture(recCmd_, QString::fromLatin1(kRecPicture));
    setWalkPicture(walkExitCmd_, QString::fromLatin1(kExitPicture));
}

// ---- The walk bar -------------------------------------------------------------------------------

void MainWindow::buildWalkBar() {
    int left = 2;
    const int size = walkThroughBar_->height() > 0 ? 23 : 23;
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
        if (name == u"DoubleCmd" || name == u"WarpCmd") {
            button->setCheckable(true);
            const char* twin = b.twin;
            connect(button, &QToolButton::clicked, this, [this, twin](bool on) {
                if (!walkForm())
                    return;
                walkForm()->button(twin)->setChecked(on);
                if (QLatin1String(twin) == QLatin1String("DoubleCmd"))
                    walkForm()->DoubleCmd_Click();
            });
        } else if (name == u"UndoCmd") {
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
            connect(button, &QToolButton::pressed, this, [this, twin] {
                if (walkForm())
                    emit walkForm()->button(twin)->pressed();
            });
            connect(button, &QToolButton::released, this, [this, twin] {
                if (walkForm())
                    emit walkForm()->button(twin)->released();
            });
        } else {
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
    on("WalkUndoMenu", [this](int) {
        if (walkForm())
            walkForm()->UndoCmd_Click();
    });
    on("WalkThroughPanel", [this](int) {
        WalkThroughPanel_Click(!(walkForm() && walkForm()->isVisible()));
    });
    installRecordHandlers();
}

// ---- Entering and leaving ----------------------------------------------------------------------

void MainWindow::WalkThrough_Click() {
    ++walkThroughStarts;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (InteractionMode == 16) {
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
    mainTimer_.stop();
    mainTimer_.setInterval(1);
    mainTimer_.start();
    Qvb_ApplyUiState(15);
    Viw_SaveCurrentView();
    FirstSensorTest = 1;

    const int32_t panelSetting = readEnvironmentLong("WalkThroughPanel", 1);
    setItemEnabled("WalkUndoMenu", -1, false);
    delete walkPanel.data();
    walkPanel = new Viw_WalkForm(this);
    walkPanel->hide();
    addToolWindow(walkPanel, [this] {
        return InteractionMode >= 15 && InteractionMode <= 17 && itemChecked("WalkThroughPanel");
    });
    connectWalkPanelRecord(this, walkPanel);
    if (panelSetting != 0) {
        walkThroughBar_->move(0, 0);
        walkThroughBar_->raise();
        walkThroughBar_->show();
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
        const SavedView v = currentCamera();
        walkAnimation.startEye = walkAnimation.endEye = v.eye;
        walkAnimation.startDir = walkAnimation.endDir = v.direction;
        walkAnimation.startFovy = v.fieldOfView;
        walkAnimation.endFovy = std::max(v.fieldOfView, 60.0f);
    } else {
        Mai_PrepareWalkStart();
    }
    walkAnimation.startTime = walkClock();
    WarpInProgress = 1;
    Vector3 end = walkAnimation.endEye;
    Qvi_CheckSensor(CurrentLayerPart, &end, FirstSensorTest);
    FirstSensorTest = 0;
    LoadedCursorCode = QStringLiteral("-1");
    QApplication::restoreOverrideCursor();
}

// Walk-through and playback run without the toolbar; the extended one gives way to the
// standard one, which is hidden too.
void MainWindow::hideToolbarsForWalking() {
    mainToolbar_->hide();
    if (ToolbarMode == 1) {
        ToolbarMode = 0;
        Mai_ChangeToolbarType();
        Mai_LayoutViews();
        Form_Resize();
        extendToolbar_->lower();
        mainToolbar_->hide();
    }
}

void MainWindow::Mai_PrepareWalkStart() {
    const SavedView v = currentCamera();
    walkAnimation.startFovy = v.fieldOfView;
    walkAnimation.endFovy = std::max(v.fieldOfView, 60.0f);
    item(QStringLiteral("FovyMenu"))
        ->setText(QStringLiteral("画角(%1°) (&F)").arg(generalNumber(walkAnimation.endFovy)));
    const float d = pickDistance(v.eye, Vector3{0, 0, -1});
    float tall = 0;
    Qvi_GetTall(&tall);
    Vector3 end = v.eye;
    if (d > 0 && d != tall)
        end.z = v.eye.z - d + tall;
    Vector3 lo{}, hi{};
    Qvi_GetCurrentBoundary(&lo, &hi);
    Vector3 dir{};
    if (end.z >= lo.z && end.z <= hi.z) {
        const float len = std::hypot(v.direction.x, v.direction.y);
        if (len > 0) {
            dir = {v.direction.x / len, v.direction.y / len, 0};
        } else {
            // Looking straight down or up: the heading kept by the engine gives the level sight.
            float elevation = 0, azimuth = 0, fovy = 0, bank = 0, distance = 0;
            Vector3 target{};
            EngineString name;
            Qvi_GetView2(0, 0, &elevation, &azimuth, &target, &fovy, &bank, &distance,
                         name.ref());
            const double a = azimuth * 3.14159265358979323846 / 180.0;
            dir = {float(std::cos(a)), float(std::sin(a)), 0};
        }
    } else {
        dir = {(lo.x + hi.x) / 2 - end.x, (lo.y + hi.y) / 2 - end.y, (lo.z + hi.z) / 2 - end.z};
    }
    walkAnimation.startEye = v.eye;
    walkAnimation.endEye = end;
    walkAnimation.startDir = v.direction;
    walkAnimation.endDir = dir;
}

void MainWindow::ExitWalkThrough_Click() {
    walkThroughBar_->lower();
    walkThroughBar_->move(0, -walkThroughBar_->height());
    walkThroughBar_->hide();
    ToolbarMode = savedToolbarMode;
    Qvi_SetGridMode(savedGridMode);
    joystickMode = 0;
    Qvi_SetPanning(0, 0);
    lookElevation = lookDirection = 0;
    const bool panelShown = walkForm() && walkForm()->isVisible();
    writeEnvironmentLong("WalkThroughPanel", panelShown ? 0 : 1);
    setItemChecked("WalkThroughPanel", -1, false);
    for (const char* name : {"WalkBarWarpCmd", "WalkBarDoubleCmd"})
        if (auto* b = findChild<QToolButton*>(QString::fromLatin1(name)))
            b->setChecked(false);
    if (walkForm()) {
        MouseDownMode = 0;
        Qvi_SetDragMode(0);
        walkForm()->hide();
        walkForm()->deleteLater();
        walkPanel = nullptr;
    }
    // Held speed doubling ends with the panel.
    WalkSpeed = int16_t(std::clamp<int>(WalkSpeed, -300, 0));
    Qvi_StopAction(0);
    Qvi_SetPartsDisp(-1, -1);
    InteractionMode = 0;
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
    Qvb_ApplyUiState(0);
    Mai_LayoutViews();
    Form_Resize();
    walkAnimation.startFovy = currentCamera().fieldOfView;
    walkAnimation.endFovy = Viw_GetSavedFovy();
    walkAnimation.startTime = walkClock();
    WarpInProgress = -1;
    Qvb_RedrawViewGroup(4);
}

void MainWindow::WalkThroughPanel_Click(bool show) {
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
    ViewAreaTop = 0;
    Form_Resize();
    setItemChecked("WalkThroughPanel", -1, true);
    if (walkForm())
        walkForm()->ShowWindow();
}

// ---- Walk menu ------------------------------------------------------------------------------------

void MainWindow::MethodCheck_Click(int index) {
    for (int i = 0; i < 3; ++i)
        setItemChecked("MethodCheck", i, i == index);
    int32_t collision = 1, method = 1;
    Qvi_GetWalkThroughMode(&collision, &method);
    Qvi_SetWalkThroughMode(collision, 1 - index);
    if (walkForm()) {
        walkForm()->methodCombo()->setCurrentIndex(index);
        walkForm()->setPanElevation();
    }
}

void MainWindow::Mai_WalkModeToMenu() {
    int32_t collision = 1, method = 1;
    if (Qvi_GetWalkThroughMode(&collision, &method) != 0)
        return;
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
    Qvi_GetWalkThroughMode(&collision, &method);
    Qvi_SetWalkThroughMode(was ? 0 : 1, method);
    if (walkForm())
        walkForm()->pollingCheck()->setChecked(!was);
}

void MainWindow::SpeedSelectMenu_Click(int index) {
    WalkSpeed = int16_t(index * 30 - 330);
    if (walkForm())
        walkForm()->speedSlider()->setValue(WalkSpeed);
    item(QStringLiteral("SpeedMenu"))->setText(QStringLiteral("速度(%1) (&V)").arg(11 - index));
}

void MainWindow::FovySelectMenu_Click(int index) {
    SavedView v = currentCamera();
    v.fieldOfView = float(index * 10 + 20);
    setCurrentCamera(v);
    item(QStringLiteral("FovyMenu"))
        ->setText(QStringLiteral("画角(%1°) (&F)").arg(index * 10 + 20));
    Qvb_RedrawViewGroup(3);
}

void MainWindow::WalkHomeMenu_Click() {
    SavedView v = currentCamera();
    Viw_GetSavedViewPosition(v.eye, v.direction);
    if (InteractionMode == 15 && walkForm() && walkForm()->methodCombo()->currentIndex() == 0) {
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

// ---- Warp ------------------------------------------------------------------------------------------

void MainWindow::Mai_StartWarp(float x, float y) {
    const SavedView v = currentCamera();
    Vector3 p{};
    Qvi_GetVirtualCoordinates(3, &x, &y, &p);
    Vector3 u{p.x - v.eye.x, p.y - v.eye.y, p.z - v.eye.z};
    const float len = std::sqrt(u.x * u.x + u.y * u.y + u.z * u.z);
    if (!(len > 0))
        return;
    u = {u.x / len, u.y / len, u.z / len};
    const float d = pickDistance(v.eye, u);
    if (!(d > 0))
        return; // towards the sky
    WalkUndoView = v;
    Vector3 target{v.eye.x + u.x * 0.8f * d, v.eye.y + u.y * 0.8f * d, v.eye.z + u.z * 0.8f * d};
    const float g = pickDistance(target, Vector3{0, 0, -1});
    float tall = 0;
    Qvi_GetTall(&tall);
    if (g > 0 && g != tall)
        target.z = target.z - g + tall;
    walkAnimation.startEye = v.eye;
    walkAnimation.endEye = target;
    walkAnimation.startDir = walkAnimation.endDir = v.direction;
    walkAnimation.startFovy = walkAnimation.endFovy = v.fieldOfView;
    walkAnimation.startTime = walkClock();
    WarpInProgress = 1;
    playWalkSound("Warp.wav");
}

// ---- The main timer -------------------------------------------------------------------------------

void MainWindow::MainTimer_Timer() {
    // A tick that arrives while an earlier one waits (a message box of its own) is skipped.
    if (inMainTick_)
        return;
    inMainTick_ = true;
    struct Leave {
        bool& flag;
        ~Leave() { flag = false; }
    } leave{inMainTick_};

    if (InteractionMode == 16) {
        playbackTick();
        return;
    }
    if (WarpInProgress < 0) {
        fovyReturnStep();
        return;
    }
    if (InteractionMode != 15 && InteractionMode != 17) {
        minuteTick();
        return;
    }
    Qvi_SetCurrentTime();
    int16_t joystickStep = 0;
    if (JoystickState > 0)
        Mai_DealWithJoystick(joystickStep);
    const bool joystickMoved = joystickStep != 0;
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
        Qvi_WalkAlong(0, &v.eye, &v.direction, v.fieldOfView, v.bank, v.distance, 0, 0);
        if (!joystickMoved) {
            Qvb_RedrawViewGroup(3);
            Qvb_UpdateCameraMarks();
        }
    }
    if (joystickMoved) {
        Qvb_RedrawViewGroup(3);
        Qvb_UpdateCameraMarks();
    }
    if (InteractionMode == 17 && walkForm())
        walkForm()->RecordView();
    Vector3 eye = currentCamera().eye;
    Qvi_CheckSensor(CurrentLayerPart, &eye, FirstSensorTest);
    FirstSensorTest = 0;
}

void MainWindow::minuteTick() {
    Qvb_CountAutoSaveMinute();
    mainTimer_.setInterval(60000);
}

void MainWindow::fovyReturnStep() {
    SavedView v = currentCamera();
    const float t = float(std::min(1.0, walkClock() - walkAnimation.startTime));
    v.fieldOfView =
        walkAnimation.startFovy + (walkAnimation.endFovy - walkAnimation.startFovy) * t;
    Qvi_SetView(0, 0, &v.eye, &v.direction, &v.fieldOfView, &v.bank, &v.distance, nullptr);
    Qvb_RedrawViewGroup(3);
    if (t >= 1) {
        WarpInProgress = 0;
        item(QStringLiteral("FovyMenu"))
            ->setText(QStringLiteral("画角(%1°) (&F)").arg(generalNumber(v.fieldOfView)));
    }
}

void MainWindow::walkAnimationStep() {
    SavedView v = currentCamera();
    const float t = float(std::clamp(walkClock() - walkAnimation.startTime, 0.0, 1.0));
    v.eye = lerp(walkAnimation.startEye, walkAnimation.endEye, t);
    v.direction = lerp(walkAnimation.startDir, walkAnimation.endDir, t);
    v.fieldOfView =
        walkAnimation.startFovy + (walkAnimation.endFovy - walkAnimation.startFovy) * t;
    Qvi_SetView(0, 0, &v.eye, &v.direction, &v.fieldOfView, &v.bank, &v.distance, nullptr);
    Qvb_RedrawViewGroup(3);
    Qvb_UpdateCameraMarks();
    item(QStringLiteral("FovyMenu"))
        ->setText(QStringLiteral("画角(%1°) (&F)").arg(generalNumber(v.fieldOfView)));
    // The warp button arms a single warp.
    if (auto* bar = findChild<QToolButton*>(QStringLiteral("WalkBarWarpCmd")))
        bar->setChecked(false);
    if (walkForm()) {
        walkForm()->button("WarpCmd")->setChecked(false);
        walkForm()->setPanElevation();
    }
    if (t >= 1)
        WarpInProgress = 0;
}

void MainWindow::Mai_KeyWalkStep() {
    const float v3 = 3.0f * WalkSpeed;
    int32_t mode = 0;
    float turn = 0, advance = 0;
    switch (keyWalkCode) {
    case 1: case 2: advance = v3; break;
    case 3: advance = -v3; break;
    case 4: turn = 2 * v3; advance = v3; break;
    case 5: turn = -2 * v3; advance = v3; break;
    case 6: mode = -2; advance = -v3; break;
    case 7: mode = -2; advance = v3; break;
    case 8: mode = -1; advance = -v3; break;
    case 9: mode = -1; advance = v3; break;
    case 12: mode = -1; Qvi_TurnAround(-v3 / 100); break;
    case 13: mode = -1; Qvi_TurnAround(v3 / 100); break;
    case 14: turn = -2 * v3; advance = -v3; break;
    case 15: turn = 2 * v3; advance = -v3; break;
    default: break;
    }
    walkStep(mode, currentCamera(), turn, advance);
    Qvb_RedrawViewGroup(3);
    Qvb_UpdateCameraMarks();
}

bool MainWindow::perspectiveWalkDrag() {
    const DrawAreaInput& input = DrawAreaInput::of(this);
    return input.dragState == -2 && input.pressedView == 3 && !input.cameraDrag;
}

void MainWindow::mouseWalkStep(bool joystickMoved) {
    const DrawAreaInput& input = DrawAreaInput::of(this);
    // The step grows with the pointer's distance from the press and with the walk speed.
    const float k = -float(WalkSpeed) / 100.0f;
    walkStep(0, currentCamera(), (input.pressX - input.lastX) * k,
             (input.lastY - input.pressY) * k);
    if (!joystickMoved) {
        Qvb_RedrawViewGroup(3);
        Qvb_UpdateCameraMarks();
    }
    if (walkForm())
        walkForm()->setPanElevation();
}

void MainWindow::walkButtonStep(bool joystickMoved) {
    const float v3 = 3.0f * WalkSpeed;
    int32_t mode = 0;
    float turn = 0, advance = 0;
    const bool doubled =
        walkForm() && walkForm()->button("DoubleCmd") && walkForm()->button("DoubleCmd")->isChecked();
    auto changeTall = [](float millimetres, bool lower) {
        int32_t unit = 0;
        Qvi_GetUnit(&unit);
        const float divisor = unit == 1 ? 10.0f : unit == 2 ? 1000.0f : unit == 3 ? 25.4f : 1.0f;
        float tall = 0;
        Qvi_GetTall(&tall);
        const float next = tall + (lower ? -1 : 1) * millimetres / divisor;
        if (next > 0)
            Qvi_SetTall(&next);
    };
    const bool walkMethod = itemChecked("MethodCheck", 0);
    switch (WalkThroughType) {
    case 1: case 2: advance = v3; break;
    case 3: advance = -v3; break;
    case 4: turn = 250; advance = v3; break;
    case 5: turn = -250; advance = v3; break;
    case 6:
        mode = -2; advance = -v3;
        if (walkMethod) changeTall(-v3, false);
        break;
    case 7:
        mode = -2; advance = v3;
        if (walkMethod) changeTall(-v3, true);
        break;
    case 8: mode = -1; advance = -v3; break;
    case 9: mode = -1; advance = v3; break;
    case 10: mode = -1; if (walkForm()) walkForm()->ElevationSpin(true); break;
    case 11: mode = -1; if (walkForm()) walkForm()->ElevationSpin(false); break;
    case 12: mode = -1; Qvi_TurnAround(doubled ? -30.0f : -15.0f); break;
    case 13: mode = -1; Qvi_TurnAround(doubled ? 30.0f : 15.0f); break;
    default: break;
    }
    walkStep(mode, currentCamera(), turn, advance);
    if (!joystickMoved) {
        Qvb_RedrawViewGroup(3);
        Qvb_UpdateCameraMarks();
    }
    if (walkForm())
        walkForm()->setPanElevation();
}
