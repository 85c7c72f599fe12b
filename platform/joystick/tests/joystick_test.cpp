// The joystick layer against SDL's virtual joysticks: slots, axes moved to 0..65535, button
// bits, capabilities, and the answers for empty slots, slots past the driver's and devices that
// go away.
#include "joystick/joystick.h"
#include "joystick/tests/virtualstick.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace {

class JoystickLayer : public ::testing::Test {
protected:
    void SetUp() override {
        // The layer starts the subsystem on its first query; the test's own calls need it too.
        ASSERT_EQ(qvjoy::deviceCount(), qvjoy::kSlotCount);
        // SDL counts the starts of a subsystem, so this one is the test's own and TearDown gives
        // it back. It follows the layer's first query so that the layer's hints are set before SDL
        // starts.
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
        // The tests expect slot 0 to be empty or to hold their virtual stick, which a real device
        // would upset.
        if (SDL_NumJoysticks() != 0)
            GTEST_SKIP() << "a real joystick is attached";
    }
    void TearDown() override {
        // With the test's own start given back first, the layer's shutdown drops the last one and
        // the next test begins with a stopped subsystem.
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
        qvjoy::shutdown();
    }
};

} // namespace

TEST_F(JoystickLayer, AnEmptySlotIsUnpluggedAndHasNoCapabilities) {
    qvjoy::JoyInfo info;
    qvjoy::JoyCaps caps;
    EXPECT_EQ(qvjoy::getPos(0, info), qvjoy::kUnplugged);
    EXPECT_EQ(qvjoy::getDevCaps(0, caps), qvjoy::kBadParameter);
    // Slot 16 is the first one past the end, which tells a slot out of range from an empty one.
    EXPECT_EQ(qvjoy::getPos(qvjoy::kSlotCount, info), qvjoy::kBadParameter);
    EXPECT_EQ(qvjoy::getDevCaps(qvjoy::kSlotCount, caps), qvjoy::kBadParameter);
}

TEST_F(JoystickLayer, AxesReadFromZeroTo65535AndButtonsAsBits) {
    VirtualStick stick(3, 4);
    ASSERT_TRUE(stick.ok()) << SDL_GetError();
    struct Case {
        int16_t sdl;
        uint32_t raw;
    };
    for (const Case& c : {Case{-32768, 0}, Case{0, 32768}, Case{32767, 65535}, Case{-768, 32000}}) {
        SCOPED_TRACE(c.sdl);
        stick.axis(0, c.sdl);
        // Mirrors the value without overflow: -32768 becomes 32767, where plain negation would
        // give 32768. For -768 it is 767, read as 33535, which is 65535 - 32000.
        stick.axis(1, int16_t(-c.sdl - 1));
        stick.axis(2, c.sdl);
        qvjoy::JoyInfo info;
        ASSERT_EQ(qvjoy::getPos(0, info), qvjoy::kNoError);
        EXPECT_EQ(info.x, c.raw);
        EXPECT_EQ(info.y, 65535u - c.raw);
        EXPECT_EQ(info.z, c.raw);
    }
    stick.button(0, true);
    stick.button(2, true);
    qvjoy::JoyInfo info;
    ASSERT_EQ(qvjoy::getPos(0, info), qvjoy::kNoError);
    // Buttons 0 and 2 give 1 + 4 = 5; letting go of button 0 leaves 4.
    EXPECT_EQ(info.buttons, 0x5u);
    stick.button(0, false);
    ASSERT_EQ(qvjoy::getPos(0, info), qvjoy::kNoError);
    EXPECT_EQ(info.buttons, 0x4u);

    qvjoy::JoyCaps caps;
    ASSERT_EQ(qvjoy::getDevCaps(0, caps), qvjoy::kNoError);
    EXPECT_EQ(caps.xMin, 0u);
    EXPECT_EQ(caps.xMax, 65535u);
    EXPECT_EQ(caps.yMax, 65535u);
    EXPECT_EQ(caps.zMax, 65535u);
    EXPECT_EQ(caps.buttons, 4);
    EXPECT_EQ(caps.axes, 3);
    EXPECT_EQ(qvjoy::getPos(1, info), qvjoy::kUnplugged);
}

TEST_F(JoystickLayer, AStickWithTwoAxesHasNoZ) {
    VirtualStick stick(2, 1);
    ASSERT_TRUE(stick.ok()) << SDL_GetError();
    qvjoy::JoyInfo info;
    // A value planted beforehand shows that the query writes z even when the device has no such
    // axis.
    info.z = 7;
    ASSERT_EQ(qvjoy::getPos(0, info), qvjoy::kNoError);
    EXPECT_EQ(info.z, 0u);
    qvjoy::JoyCaps caps;
    ASSERT_EQ(qvjoy::getDevCaps(0, caps), qvjoy::kNoError);
    EXPECT_EQ(caps.zMax, 0u);
}

TEST_F(JoystickLayer, ADeviceThatGoesAwayIsUnpluggedAndANewOneIsRead) {
    {
        VirtualStick stick(3, 2);
        ASSERT_TRUE(stick.ok());
        stick.axis(0, 100);
        qvjoy::JoyInfo info;
        // This query also makes the layer open the device, so that it holds a handle when the
        // stick's destructor unplugs it at the end of the block.
        ASSERT_EQ(qvjoy::getPos(0, info), qvjoy::kNoError);
        EXPECT_EQ(info.x, 32868u);
    }
    qvjoy::JoyInfo info;
    EXPECT_EQ(qvjoy::getPos(0, info), qvjoy::kUnplugged);
    // The new stick takes slot 0 again under another instance id, and its reading must not be the
    // old one's: -100 + 32768 = 32668.
    VirtualStick again(3, 2);
    ASSERT_TRUE(again.ok());
    again.axis(0, -100);
    ASSERT_EQ(qvjoy::getPos(0, info), qvjoy::kNoError);
    EXPECT_EQ(info.x, 32668u);
}
