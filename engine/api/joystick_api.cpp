// Family 2700: the joystick. Only the first device is read. The engine keeps one calibration,
// which the modeller loads from its settings at start or resets from the device, and turns the
// raw axes into -1 to 1 with a dead band about the centre and the z axis into a throttle.
#include "api/adapter.h"
#include "base/apiguard.h"
#include "joystick/joystick.h"
#include "model/engine.h"

#include "vendra.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr int32_t kErrNoJoystick = -2700;
constexpr uint32_t kFirstDevice = 0;

struct Calibration {
    JoyAxisValues minimum{0, 0, 0};
    JoyAxisValues maximum{0, 0, 0};
    JoyAxisPosition centre{0, 0, 0};
    JoyAxisValues deadZone{0, 0, 0};
    int32_t throttle = 0;
    // Derived for x and y when the calibration is set.
    int64_t lowEdge[2] = {0, 0};
    int64_t highEdge[2] = {0, 0};
    int64_t upperSpan[2] = {0, 0};
};

Calibration calibration;

int32_t noJoystick() {
    return setEngineError(kErrNoJoystick);
}

bool hasDriverSlots() {
    return qvjoy::deviceCount() > 0;
}

// x or y against its calibration: below the dead band measured from 0, above it over the span
// up to the maximum.
float calibratedAxis(uint32_t raw, int axis) {
    const int64_t v = raw;
    const int64_t low = calibration.lowEdge[axis];
    const int64_t high = calibration.highEdge[axis];
    if (v < low)
        return std::max(-1.0f, float(v - low) / float(low));
    if (v <= high)
        return 0.0f;
    // A maximum at or below the dead band leaves no span: any reading above the band is full.
    const int64_t span = calibration.upperSpan[axis];
    if (span <= 0)
        return 1.0f;
    return std::min(1.0f, float(v - high) / float(span));
}

float calibratedThrottle(uint32_t z) {
    if (calibration.throttle != 1)
        return 0.5f;
    if (z < calibration.minimum.z)
        return 1.0f;
    if (z > calibration.maximum.z)
        return 0.0f;
    if (calibration.maximum.z == 0)
        return 1.0f;
    return float(double(calibration.maximum.z - z) / double(calibration.maximum.z));
}

void storeCalibration(const JoyAxisValues& minimum, const JoyAxisValues& maximum,
                      const JoyAxisPosition& centre, const JoyAxisValues& deadZone,
                      int32_t throttle) {
    calibration.minimum = minimum;
    calibration.maximum = maximum;
    calibration.centre = centre;
    calibration.deadZone = deadZone;
    calibration.throttle = throttle != 0 ? 1 : 0;
    const int64_t centres[2] = {centre.x, centre.y};
    const int64_t zones[2] = {deadZone.x, deadZone.y};
    const int64_t maxima[2] = {maximum.x, maximum.y};
    for (int a = 0; a < 2; ++a) {
        calibration.lowEdge[a] = centres[a] - zones[a];
        calibration.highEdge[a] = centres[a] + zones[a];
        calibration.upperSpan[a] = maxima[a] - calibration.highEdge[a];
    }
}

// The two device queries behind the routines; false without a device or an answer.
bool readCaps(qvjoy::JoyCaps& caps) {
    return hasDriverSlots() && qvjoy::getDevCaps(kFirstDevice, caps) == qvjoy::kNoError;
}

bool readPosition(qvjoy::JoyInfo& info) {
    return hasDriverSlots() && qvjoy::getPos(kFirstDevice, info) == qvjoy::kNoError;
}

} // namespace

extern "C" {

QV_API int32_t Qvi_GetJoystickNum(void) try {
    const uint32_t slots = qvjoy::deviceCount();
    int32_t count = 0;
    for (uint32_t n = 0; n < slots; ++n) {
        qvjoy::JoyInfo info;
        if (qvjoy::getPos(n, info) != qvjoy::kNoError)
            break;
        ++count;
    }
    return done(count);
} QV_GUARD

QV_API int32_t Qvi_GetJoystickCaps(JoyAxisValues* minimum, JoyAxisValues* maximum,
                                   int16_t* buttons) try {
    if (!minimum || !maximum || !buttons)
        return missingArgument();
    qvjoy::JoyCaps caps;
    // Any answer but success leaves the record unfilled, so it is no success either.
    if (!readCaps(caps))
        return noJoystick();
    *minimum = {caps.xMin, caps.yMin, caps.zMin};
    *maximum = {caps.xMax, caps.yMax, caps.zMax};
    *buttons = int16_t(caps.buttons);
    return done();
} QV_GUARD

QV_API int32_t Qvi_GetJoystickVal(JoyAxisPosition* position, int32_t* buttons) try {
    if (!position || !buttons)
        return missingArgument();
    qvjoy::JoyInfo info;
    if (!readPosition(info))
        return noJoystick();
    *position = {int32_t(info.x), int32_t(info.y), int32_t(info.z)};
    *buttons = int32_t(info.buttons);
    return done();
} QV_GUARD

QV_API int32_t Qvi_SetJoyCalibrate(const JoyAxisValues* minimum, const JoyAxisValues* maximum,
                                   const JoyAxisPosition* centre, const JoyAxisValues* deadZone,
                                   int32_t throttle) try {
    if (!minimum || !maximum || !centre || !deadZone)
        return missingArgument();
    storeCalibration(*minimum, *maximum, *centre, *deadZone, throttle);
    return done();
} QV_GUARD

QV_API int32_t Qvi_GetJoyCalibrate(JoyAxisValues* minimum, JoyAxisValues* maximum,
                                   JoyAxisPosition* centre, JoyAxisValues* deadZone,
                                   int32_t* throttle) try {
    if (!minimum || !maximum || !centre || !deadZone || !throttle)
        return missingArgument();
    *minimum = calibration.minimum;
    *maximum = calibration.maximum;
    *centre = calibration.centre;
    *deadZone = calibration.deadZone;
    *throttle = calibration.throttle;
    return done();
} QV_GUARD

QV_API int32_t Qvi_ResetJoyCalibrate(void) try {
    // A query that fails leaves the stored values of its fields, rather than zeros that would
    // make every later reading meaningless.
    JoyAxisValues minimum = calibration.minimum;
    JoyAxisValues maximum = calibration.maximum;
    JoyAxisPosition centre = calibration.centre;
    qvjoy::JoyCaps caps;
    if (readCaps(caps)) {
        minimum = {caps.xMin, caps.yMin, caps.zMin};
        maximum = {caps.xMax, caps.yMax, caps.zMax};
    }
    qvjoy::JoyInfo info;
    if (readPosition(info))
        centre = {int32_t(info.x), int32_t(info.y), int32_t(info.z)};
    const JoyAxisValues deadZone{1024, 1024, 0};
    storeCalibration(minimum, maximum, centre, deadZone, 0);
    return done();
} QV_GUARD

QV_API int32_t Qvi_GetJoystickPos(float* x, float* y, float* throttle, int32_t* buttons) try {
    if (!x || !y || !throttle || !buttons)
        return missingArgument();
    qvjoy::JoyInfo info;
    if (!readPosition(info))
        return noJoystick();
    *x = calibratedAxis(info.x, 0);
    *y = calibratedAxis(info.y, 1);
    *throttle = calibratedThrottle(info.z);
    *buttons = int32_t(info.buttons);
    return done();
} QV_GUARD

} // extern "C"
