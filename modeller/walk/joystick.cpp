/*
 * Loads the joystick's calibration and switches and runs the joystick's part of each timer step.
 * The mode switch leads from walking (1) through looking around (2) to the cursor (3) and back,
 * and the mode decides what the stick's x and y do. lastJoyButtons carries the buttons from one
 * step to the next, so that the mode change and the click act once per press. The target cross is
 * drawn by inverting, so each drawing has to be matched by another at the same place before the
 * cross moves or the mode changes.
 */
#include "walk/joystick.h"

#include "common/mainstate.h"
#include "common/redraw.h"
#include "settings/enginetext.h"
#include "settings/regsettings.h"
#include "walk/walkstate.h"

#include <QPainter>
#include <QString>
#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

constexpr int32_t kDefaultSwitches[6] = {1, 2, 15, 7, 3, 11};

// Gives back the passed default when the value is missing, so a partly filled key still yields a
// complete calibration.
int32_t readJoystickLong(int32_t key, const char* name, int32_t value) {
    if (hasRegValue(key, name))
        Qvb_GetRegLong(key, name, value, value);
    return value;
}

// (20 s)^2 with the sign of s: a gentle start, the full 400 at the stop.
float squaredAmount(float s) {
    // Squaring loses the sign, which is put back: a deflection of 0.5 gives 100 and -1 gives -400.
    const float v = 20 * s;
    return (v < 0 ? -1.0f : 1.0f) * v * v;
}

} // namespace

void loadJoystickSettings() {
    if (Qvi_GetJoystickNum() < 1) {
        JoystickState = 0;
        return;
    }
    JoystickState = 1;
    EngineString keyName(QStringLiteral("Joystick"));
    if (Qvi_RegCheckKey(keyName.ref()) == 0) {
        RegKeyHandle key("Joystick");
        QString calibrate;
        if (key.handle() != 0 && hasRegValue(key.handle(), "Calibrate") &&
            getRegText(key.handle(), "Calibrate", calibrate, QString(), true) == 0 &&
            calibrate == QStringLiteral("Yes")) {
            // State 2 means calibrated by the user, and it keeps the block of defaults further
            // down from running.
            JoystickState = 2;
            const int32_t k = key.handle();
            JoyAxisValues minimum{}, maximum{}, deadZone{};
            JoyAxisPosition centre{};
            minimum.x = uint32_t(readJoystickLong(k, "MinX", 0));
            minimum.y = uint32_t(readJoystickLong(k, "MinY", 0));
            minimum.z = uint32_t(readJoystickLong(k, "MinZ", 0));
            maximum.x = uint32_t(readJoystickLong(k, "MaxX", 0));
            maximum.y = uint32_t(readJoystickLong(k, "MaxY", 0));
            maximum.z = uint32_t(readJoystickLong(k, "MaxZ", 0));
            centre.x = readJoystickLong(k, "OrgineX", 0);
            centre.y = readJoystickLong(k, "OrgineY", 0);
            centre.z = readJoystickLong(k, "OrgineZ", 0);
            deadZone.x = uint32_t(readJoystickLong(k, "ThresholdX", 0));
            deadZone.y = uint32_t(readJoystickLong(k, "ThresholdY", 0));
            deadZone.z = uint32_t(readJoystickLong(k, "ThresholdZ", 0));
            const int32_t throttle = readJoystickLong(k, "Throttle", 0);
            // The switch settings pass their present values as defaults, so a missing entry leaves
            // the switch as it is.
            HatSwitch = readJoystickLong(k, "HatSwitch", HatSwitch);
            static const char* const kSwitchNames[6] = {"Button1",    "Button2",    "ButtonUp",
                                                        "ButtonDown", "ButtonLeft", "ButtonRight"};
            for (int i = 0; i < 6; ++i)
                JoystickSwitchTable[i] =
                    readJoystickLong(k, kSwitchNames[i], JoystickSwitchTable[i]);
            Qvi_SetJoyCalibrate(&minimum, &maximum, &centre, &deadZone, throttle);
        }
    }
    // Reached when the key is missing or Calibrate is anything but Yes: calibration, hat and
    // switches then go back to the defaults together.
    if (JoystickState == 1) {
        Qvi_ResetJoyCalibrate();
        HatSwitch = 0;
        std::copy(std::begin(kDefaultSwitches), std::end(kDefaultSwitches),
                  JoystickSwitchTable.begin());
    }
}

void drawTargetCross(QPainter& painter) {
    // Outside the cursor mode nothing is drawn, so a caller that wants the cross taken away must
    // do it while the mode is still 3.
    if (joystickMode != 3)
        return;
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter.setPen(QColor(192, 192, 192));
    painter.drawLine(TargetCrossX - 5, TargetCrossY, TargetCrossX + 5, TargetCrossY);
    painter.drawLine(TargetCrossX, TargetCrossY - 5, TargetCrossX, TargetCrossY + 5);
}

namespace {

// The cursor cross combined with the perspective view as it stands: drawing it twice takes it
// away, so the cursor moves without a new frame of the view.
void xorTargetCross() {
    Qvb_XorOnCanvas(3, [](QPainter& painter) { drawTargetCross(painter); });
}

} // namespace

void dealWithJoystick(int16_t& moved, QSize area,
                      const std::function<void(float x, float y)>& doubleClickAt) {
    moved = 0;
    float x = 0, y = 0, throttle = 0;
    int32_t buttons = 0;
    // A stick that stops answering reads as centred with no buttons.
    if (Qvi_GetJoystickPos(&x, &y, &throttle, &buttons) != 0) {
        x = 0;
        y = 0;
        buttons = 0;
    }
    const int32_t* table = JoystickSwitchTable.data();

    // Acts only on the step in which the button word becomes the mode switch; holding the button
    // does not run on through the modes.
    if (lastJoyButtons != table[1] && buttons == table[1]) {
        const int16_t old = joystickMode;
        joystickMode = int16_t(joystickMode + 1);
        if (HatSwitch == 1 && old == 1)
            joystickMode = 3;
        if (joystickMode > 3) {
            // Still in the cursor mode for a moment, so that the cross is taken away.
            joystickMode = 3;
            xorTargetCross();
            joystickMode = 1;
        } else if (joystickMode == 3) {
            // Entering the cursor mode starts the cross in the middle of the area; this first
            // drawing makes it visible.
            TargetCrossX = int(std::lround(area.width() / 2.0));
            TargetCrossY = int(std::lround(area.height() / 2.0));
            xorTargetCross();
        }
    }

    switch (joystickMode) {
    case 1: {
        const SavedView v = currentCamera();
        // A negative turn goes to the right, as with the turn-right switch below, which takes off
        // 200. A stick at x = 0.5 with that switch held gives -100 - 200 = -300.
        float turn = -squaredAmount(x);
        const float advance = squaredAmount(y);
        bool moving = false;
        if (buttons == table[5]) {
            turn -= 200;
        } else if (buttons == table[4]) {
            turn += 200;
        } else if (buttons == table[2]) {
            if (lookElevation > -85) {
                lookElevation -= 5;
                Qvi_SetPanning(lookElevation, lookDirection);
                moving = true;
            }
        } else if (buttons == table[3]) {
            if (lookElevation < 85) {
                lookElevation += 5;
                Qvi_SetPanning(lookElevation, lookDirection);
                moving = true;
            }
        }
        // The threshold of 10 lets a stick near its centre rest: the squared amount passes it at a
        // deflection of about 0.16.
        if (moving || std::fabs(turn) > 10 || std::fabs(advance) > 10) {
            joyWalking = -1;
            if (Qvi_WalkAlong(WALK_FORWARD, &v.eye, &v.direction, v.fieldOfView, v.bank, v.distance,
                              turn, advance) == 1)
                playWalkSound("Hit.wav");
            Qvi_SetDragMode(1);
            moved = -1;
        } else if (joyWalking) {
            Qvi_SetDragMode(0);
            joyWalking = 0;
        }
        break;
    }
    case 2:
        lookElevation += 5 * y;
        lookDirection -= 7 * x;
        Qvi_SetPanning(lookElevation, lookDirection);
        Qvb_RedrawViewGroup(3);
        break;
    case 3: {
        // Takes the cross away at its old place; this has to come before the coordinates change,
        // or the old cross would stay on the view.
        xorTargetCross();
        const int nextX = int(std::lround(TargetCrossX + 3 * x));
        const int nextY = int(std::lround(TargetCrossY + 3 * y));
        // Each axis is checked on its own, so at a border the cross still slides along it.
        if (nextX > 0 && nextX < area.width())
            TargetCrossX = nextX;
        if (nextY > 0 && nextY < area.height())
            TargetCrossY = nextY;
        // The else branch runs only on the step in which the click switch goes down. The cross is
        // already taken away there when the callback is called and the view redrawn.
        if (lastJoyButtons == table[0] || buttons != table[0]) {
            xorTargetCross();
        } else {
            doubleClickAt(float(TargetCrossX), float(TargetCrossY));
            Qvb_RedrawViewGroup(3);
        }
        break;
    }
    default:
        break;
    }
    // Has to come last, since both press tests above compare with the buttons of the previous
    // step.
    lastJoyButtons = buttons;
}
