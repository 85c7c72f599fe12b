// The steps of the walk-through that the main timer runs (the start and the warp animations,
// the field of view's return, the walk by keys, buttons and a mouse drag) and the seams of the
// clock and the sounds.
#include "walk/walkloop.h"

#include "angles/angles.h"
#include "common/baricons.h"
#include "common/commonhost.h"
#include "common/mainstate.h"
#include "common/numberformat.h"
#include "common/redraw.h"
#include "common/unitclass.h"
#include "settings/enginetext.h"
#include "settings/qvregistclass.h"
#include "settings/regsettings.h"
#include "walk/walkform.h"
#include "walk/walkhost.h"
#include "walk/walkstate.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QToolButton>
#include <algorithm>
#include <cmath>

namespace {

Viw_WalkForm* walkForm() {
    WalkHost* walk = walkHost();
    return walk ? walk->walkForm() : nullptr;
}

void setFovyMenuText(const QString& text) {
    if (CommonHost* window = commonHost())
        if (QAction* fovy = window->item(QStringLiteral("FovyMenu")))
            fovy->setText(text);
}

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

// The engine times the walk and the turn of a walk step itself. The steps it does not time (the
// turn in place, the eye height, the rise and the sink) are given as the step of one tick of a
// timer that ticked 18.2 times a second (a PC's system clock tick, at which a timer asked for
// every millisecond was delivered when these steps were set), and are scaled by the ticks of
// that timer in the walk clock's seconds since the previous step of the same press.
constexpr double kStepTicksPerSecond = 18.2;
// Steps further apart than this belong to two presses.
constexpr double kPressGap = 0.25;

struct HeldStep {
    int16_t code = 0;
    double last = 0;
};

// The ticks that this step of the held code stands for: one for the first step of a press.
float ticksSinceLastStep(HeldStep& held, int16_t code) {
    const double now = walkClock();
    const double since = now - held.last;
    const bool first = held.code != code || !(since >= 0) || since > kPressGap;
    held.code = code;
    held.last = now;
    return first ? 1.0f : float(since * kStepTicksPerSecond);
}

HeldStep heldButton, heldKey;

// The engine's rise or sink grows with the square of its input and not with the time: the input
// for the given ticks.
float riseInput(float advance, float ticks) {
    return advance * std::sqrt(ticks);
}

int32_t walkStep(int32_t mode, const SavedView& v, float turn, float advance) {
    const int32_t hit =
        Qvi_WalkAlong(mode, &v.eye, &v.direction, v.fieldOfView, v.bank, v.distance, turn, advance);
    if (hit == 1)
        playWalkSound("Hit.wav");
    return hit;
}

} // namespace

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

void setWalkPicture(QAbstractButton* button, const QString& key) {
    if (!button)
        return;
    const QPixmap picture = BarIcon(ToolbarMode).picture(key);
    button->setIcon(QIcon(picture));
    button->setIconSize(picture.isNull() ? QSize(16, 16) : picture.size());
    button->setProperty("PictureKey", key);
}

// ---- The animations ----------------------------------------------------------------------------

void prepareWalkStart() {
    const SavedView v = currentCamera();
    walkAnimation.startFovy = v.fieldOfView;
    walkAnimation.endFovy = std::max(v.fieldOfView, 60.0f);
    setFovyMenuText(QStringLiteral("画角(%1°) (&F)").arg(generalNumber(walkAnimation.endFovy)));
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
            Qvi_GetView2(0, 0, &elevation, &azimuth, &target, &fovy, &bank, &distance, name.ref());
            const double a = azimuth * qvangle::kPi / 180.0;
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

// ---- Warp
// ------------------------------------------------------------------------------------------

void startWarpAt(float x, float y) {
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

void stepFovyReturn() {
    SavedView v = currentCamera();
    const float t = float(std::min(1.0, walkClock() - walkAnimation.startTime));
    v.fieldOfView = walkAnimation.startFovy + (walkAnimation.endFovy - walkAnimation.startFovy) * t;
    Qvi_SetView(0, 0, &v.eye, &v.direction, &v.fieldOfView, &v.bank, &v.distance, nullptr);
    Qvb_RedrawViewGroup(3);
    if (t >= 1) {
        WarpInProgress = 0;
        setFovyMenuText(QStringLiteral("画角(%1°) (&F)").arg(generalNumber(v.fieldOfView)));
    }
}

void stepWalkAnimation() {
    SavedView v = currentCamera();
    const float t = float(std::clamp(walkClock() - walkAnimation.startTime, 0.0, 1.0));
    v.eye = lerp(walkAnimation.startEye, walkAnimation.endEye, t);
    v.direction = lerp(walkAnimation.startDir, walkAnimation.endDir, t);
    v.fieldOfView = walkAnimation.startFovy + (walkAnimation.endFovy - walkAnimation.startFovy) * t;
    Qvi_SetView(0, 0, &v.eye, &v.direction, &v.fieldOfView, &v.bank, &v.distance, nullptr);
    Qvb_RedrawViewGroup(3);
    Qvb_UpdateCameraMarks();
    setFovyMenuText(QStringLiteral("画角(%1°) (&F)").arg(generalNumber(v.fieldOfView)));
    // The warp button arms a single warp.
    if (QWidget* window = mainWindowWidget())
        if (auto* bar = window->findChild<QToolButton*>(QStringLiteral("WalkBarWarpCmd")))
            bar->setChecked(false);
    if (walkForm()) {
        walkForm()->button("WarpCmd")->setChecked(false);
        walkForm()->setPanElevation();
    }
    if (t >= 1)
        WarpInProgress = 0;
}

// ---- The walk steps ----------------------------------------------------------------------------

void stepKeyWalk(int16_t keyWalkCode) {
    const float v3 = 3.0f * WalkSpeed;
    const float ticks = ticksSinceLastStep(heldKey, keyWalkCode);
    int32_t mode = WALK_FORWARD;
    float turn = 0, advance = 0;
    switch (keyWalkCode) {
    case 1:
    case 2:
        advance = v3;
        break;
    case 3:
        advance = -v3;
        break;
    case 4:
        turn = 2 * v3;
        advance = v3;
        break;
    case 5:
        turn = -2 * v3;
        advance = v3;
        break;
    case 6:
        mode = WALK_RISE;
        advance = riseInput(-v3, ticks);
        break;
    case 7:
        mode = WALK_RISE;
        advance = riseInput(v3, ticks);
        break;
    case 8:
        mode = WALK_SIDE_STEP;
        advance = -v3;
        break;
    case 9:
        mode = WALK_SIDE_STEP;
        advance = v3;
        break;
    case 12:
        mode = WALK_SIDE_STEP;
        Qvi_TurnAround(-v3 / 100 * ticks);
        break;
    case 13:
        mode = WALK_SIDE_STEP;
        Qvi_TurnAround(v3 / 100 * ticks);
        break;
    case 14:
        turn = -2 * v3;
        advance = -v3;
        break;
    case 15:
        turn = 2 * v3;
        advance = -v3;
        break;
    default:
        break;
    }
    walkStep(mode, currentCamera(), turn, advance);
    Qvb_RedrawViewGroup(3);
    Qvb_UpdateCameraMarks();
}

void stepMouseWalk(bool joystickMoved, float pressX, float pressY, float lastX, float lastY) {
    // The step grows with the pointer's distance from the press and with the walk speed.
    const float k = -float(WalkSpeed) / 100.0f;
    walkStep(WALK_FORWARD, currentCamera(), (pressX - lastX) * k, (lastY - pressY) * k);
    if (!joystickMoved) {
        Qvb_RedrawViewGroup(3);
        Qvb_UpdateCameraMarks();
    }
    if (walkForm())
        walkForm()->setPanElevation();
}

void stepWalkButtons(bool joystickMoved) {
    const float v3 = 3.0f * WalkSpeed;
    int32_t mode = WALK_FORWARD;
    float turn = 0, advance = 0;
    const float ticks = ticksSinceLastStep(heldButton, WalkThroughType);
    const bool doubled = walkForm() && walkForm()->button("DoubleCmd") &&
                         walkForm()->button("DoubleCmd")->isChecked();
    auto changeTall = [](float millimetres, bool lower) {
        int32_t unit = 0;
        Qvi_GetUnit(&unit);
        const float divisor = float(millimetresPerUnit(unit));
        float tall = 0;
        Qvi_GetTall(&tall);
        const float next = tall + (lower ? -1 : 1) * millimetres / divisor;
        if (next > 0)
            Qvi_SetTall(&next);
    };
    const bool walkMethod = commonHost() && commonHost()->itemChecked("MethodCheck", 0);
    switch (WalkThroughType) {
    case 1:
    case 2:
        advance = v3;
        break;
    case 3:
        advance = -v3;
        break;
    case 4:
        turn = 250;
        advance = v3;
        break;
    case 5:
        turn = -250;
        advance = v3;
        break;
    case 6:
        mode = WALK_RISE;
        advance = riseInput(-v3, ticks);
        if (walkMethod)
            changeTall(-v3 * ticks, false);
        break;
    case 7:
        mode = WALK_RISE;
        advance = riseInput(v3, ticks);
        if (walkMethod)
            changeTall(-v3 * ticks, true);
        break;
    case 8:
        mode = WALK_SIDE_STEP;
        advance = -v3;
        break;
    case 9:
        mode = WALK_SIDE_STEP;
        advance = v3;
        break;
    case 10:
        mode = WALK_SIDE_STEP;
        if (walkForm())
            walkForm()->ElevationSpin(true, ticks);
        break;
    case 11:
        mode = WALK_SIDE_STEP;
        if (walkForm())
            walkForm()->ElevationSpin(false, ticks);
        break;
    case 12:
        mode = WALK_SIDE_STEP;
        Qvi_TurnAround((doubled ? -30.0f : -15.0f) * ticks);
        break;
    case 13:
        mode = WALK_SIDE_STEP;
        Qvi_TurnAround((doubled ? 30.0f : 15.0f) * ticks);
        break;
    default:
        break;
    }
    walkStep(mode, currentCamera(), turn, advance);
    if (!joystickMoved) {
        Qvb_RedrawViewGroup(3);
        Qvb_UpdateCameraMarks();
    }
    if (walkForm())
        walkForm()->setPanElevation();
}
