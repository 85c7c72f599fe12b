// The joystick routines through the library with no joystick attached: nothing counted, every
// reading refused with -2700, a reset that still succeeds, and the calibration kept.
#include "../../model/tests/apitest_support.h"

#include "vendra.h"

#include <gtest/gtest.h>

using JoystickApi = apitest::EngineApiTest;

TEST_F(JoystickApi, WithoutAJoystickNothingIsReadButTheCalibrationIsKept) {
    if (Qvi_GetJoystickNum() != 0)
        GTEST_SKIP() << "a real joystick is attached";
    float x = 5, y = 5, throttle = 5;
    int32_t buttons = 5;
    EXPECT_EQ(Qvi_GetJoystickPos(&x, &y, &throttle, &buttons), -2700);
    EXPECT_EQ(x, 5.0f);
    JoyAxisPosition raw{};
    EXPECT_EQ(Qvi_GetJoystickVal(&raw, &buttons), -2700);
    JoyAxisValues minimum{}, maximum{};
    int16_t count = 0;
    EXPECT_EQ(Qvi_GetJoystickCaps(&minimum, &maximum, &count), -2700);
    EXPECT_EQ(Qvi_ResetJoyCalibrate(), 0);

    const JoyAxisValues lo{0, 0, 0}, hi{65535, 65535, 65535}, zone{1024, 1024, 0};
    const JoyAxisPosition centre{32768, 32768, 32768};
    EXPECT_EQ(Qvi_SetJoyCalibrate(&lo, &hi, &centre, &zone, 3), 0);
    JoyAxisValues gotLo{}, gotHi{}, gotZone{};
    JoyAxisPosition gotCentre{};
    int32_t gotThrottle = 0;
    EXPECT_EQ(Qvi_GetJoyCalibrate(&gotLo, &gotHi, &gotCentre, &gotZone, &gotThrottle), 0);
    EXPECT_EQ(gotHi.y, 65535u);
    EXPECT_EQ(gotCentre.z, 32768);
    EXPECT_EQ(gotZone.x, 1024u);
    EXPECT_EQ(gotThrottle, 1);
    EXPECT_EQ(boxes, 0); // "no joystick" is information, never shown
}
