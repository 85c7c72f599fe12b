// The joystick routines over SDL's virtual joysticks: the calibrated position with its dead
// band, spans and throttle, the raw values and capabilities, resetting the calibration from the
// device, counting devices, and the answers of a driver that is missing or refuses.
#include "joystick/joystick.h"
#include "model/engine.h"

#include "model/tests/enginetest_support.h"

#include "vendra.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Owns one virtual SDL joystick from attaching to detaching. A failed attach leaves index_ at -1
// and joystick_ null, so the destructor undoes just the steps that succeeded. Tests ask ok()
// first, because raw() and button() pass joystick_ on unchecked.
class VirtualStick {
public:
    explicit VirtualStick(int axes = 3, int buttons = 4) {
        index_ = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, axes, buttons, 0);
        if (index_ >= 0)
            joystick_ = SDL_JoystickOpen(index_);
    }
    // The handle is closed before the device behind it is detached.
    ~VirtualStick() {
        if (joystick_)
            SDL_JoystickClose(joystick_);
        if (index_ >= 0)
            SDL_JoystickDetachVirtual(index_);
    }
    // A copy would close and detach the same device a second time.
    VirtualStick(const VirtualStick&) = delete;
    VirtualStick& operator=(const VirtualStick&) = delete;

    bool ok() const { return joystick_ != nullptr; }
    // A raw reading of 0 to 65535.
    void raw(int axis, int32_t value) {
        // SDL axes are signed 16-bit, so the range moves down by 32768: 0 becomes -32768, 32768
        // becomes 0 and 65535 becomes 32767. SDL hands the new value out at its next joystick
        // update, which no test here asks for itself.
        SDL_JoystickSetVirtualAxis(joystick_, axis, int16_t(value - 32768));
    }
    void button(int b, bool down) { SDL_JoystickSetVirtualButton(joystick_, b, down ? 1 : 0); }

private:
    int index_ = -1;
    SDL_Joystick* joystick_ = nullptr;
};

class Joystick : public ::testing::Test {
protected:
    // Both a failed assertion and a skip here keep the test body from running, while TearDown
    // still runs. A real device would take up an index and upset the counts.
    void SetUp() override {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
        if (SDL_NumJoysticks() != 0)
            GTEST_SKIP() << "a real joystick is attached";
    }
    void TearDown() override {
        // Tests that install fakeBackend never take it out themselves, so it is dropped here. The
        // library's joystick side then shuts down while SDL's joystick subsystem is still up.
        qvjoy::setBackend(nullptr);
        qvjoy::shutdown();
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    }

    // The structs come by value so that callers can write brace lists and their addresses can
    // still be passed on. A failed assertion leaves this helper only, and the calling test goes
    // on.
    static void calibrate(JoyAxisValues minimum, JoyAxisValues maximum, JoyAxisPosition centre,
                          JoyAxisValues deadZone, int32_t throttle) {
        ASSERT_EQ(Qvi_SetJoyCalibrate(&minimum, &maximum, &centre, &deadZone, throttle), 0);
    }

    // The full 16-bit range with the centre at 32768. The dead band of x and y runs from 32768 -
    // 1024 = 31744 to 32768 + 1024 = 33792; z has none.
    static void standard(int32_t throttle) {
        calibrate({0, 0, 0}, {65535, 65535, 65535}, {32768, 32768, 32768}, {1024, 1024, 0},
                  throttle);
    }

    enginetest::BoxRecorder boxes;
};

// The -9 lies outside every range the tests expect (-1 to 1 for an axis, 0 to 1 for the throttle),
// so an output that was not written stands out.
struct Position {
    float x = -9, y = -9, throttle = -9;
    int32_t buttons = -9;
    int32_t result = 0;
};

// Asserts nothing itself, so it serves tests that expect a refusal as well as those that expect a
// reading.
Position readPosition() {
    Position p;
    p.result = Qvi_GetJoystickPos(&p.x, &p.y, &p.throttle, &p.buttons);
    return p;
}

// ---- A replacement driver for answers no device gives on demand ------------------------------

struct FakeDriver {
    uint32_t slots = qvjoy::kSlotCount;
    std::vector<uint32_t> positionAnswers; // per slot; slots past the list answer "unplugged"
    uint32_t capsAnswer = qvjoy::kNoError;
};
// The backend is three plain functions without a context argument, so their answers have to come
// from a global. Tests assign a new FakeDriver{} before use, since values left by an earlier test
// would otherwise remain.
FakeDriver fake;

uint32_t fakeCount() {
    return fake.slots;
}
// The output is filled even when the answer is an error. A caller that copied it before looking at
// the answer would show buttons of 4 where the test expects its own value.
uint32_t fakePos(uint32_t slot, qvjoy::JoyInfo& out) {
    out = {1, 2, 3, 4};
    return slot < fake.positionAnswers.size() ? fake.positionAnswers[slot] : qvjoy::kUnplugged;
}
// The slot is ignored and the minima are not touched; as in fakePos, the output is written
// whatever the answer is.
uint32_t fakeCaps(uint32_t, qvjoy::JoyCaps& out) {
    out.xMax = out.yMax = out.zMax = 99;
    out.buttons = 2;
    return fake.capsAnswer;
}
const qvjoy::Backend fakeBackend{fakeCount, fakePos, fakeCaps};

} // namespace

// ---- The calibrated position
// ---------------------------------------------------------------------

TEST_F(Joystick, TheDeadBandAndTheSpansGiveMinusOneToOne) {
    VirtualStick stick;
    ASSERT_TRUE(stick.ok()) << SDL_GetError();
    standard(0);
    struct Case {
        int32_t raw;
        float reads;
    };
    // 32000 lies inside the band and both edges, 31744 and 33792, still read 0. Below the band the
    // distance is measured from its lower edge: (15872 - 31744) / 31744 = -0.5. Above it the span
    // is 65535 - 33792 = 31743, so 49664 gives 15872 / 31743, about 0.50002, within the tolerance.
    const Case cases[] = {
        {32000, 0.0f}, {0, -1.0f},     {31744, 0.0f},     {33792, 0.0f},
        {65535, 1.0f}, {15872, -0.5f}, {49664, 0.50004f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw);
        stick.raw(0, c.raw);
        stick.raw(1, c.raw);
        const Position p = readPosition();
        ASSERT_EQ(p.result, 0);
        EXPECT_NEAR(p.x, c.reads, 1e-4f);
        EXPECT_NEAR(p.y, c.reads, 1e-4f);
    }
}

TEST_F(Joystick, TheThrottleReadsHalfWithoutTheSwitchAndFallsAlongZWithIt) {
    VirtualStick stick;
    ASSERT_TRUE(stick.ok());
    standard(0);
    for (int32_t z : {0, 20000, 65535}) {
        stick.raw(2, z);
        EXPECT_EQ(readPosition().throttle, 0.5f);
    }
    // Any switch value other than 0 is meant to count as on, hence the 7. The z range is narrowed
    // to 1000..60000 so that raw values can fall outside it on both sides.
    calibrate({0, 0, 1000}, {65535, 65535, 60000}, {32768, 32768, 32768}, {1024, 1024, 0}, 7);
    struct Case {
        int32_t z;
        float reads;
    };
    // The throttle is the distance to the maximum divided by the maximum, not by the span: (60000
    // - 30000) / 60000 = 0.5. So z = 1000 gives 59000 / 60000, about 0.983, while anything below
    // the minimum reads a full 1. Above the maximum it stays at 0.
    for (const Case& c : {Case{500, 1.0f}, Case{65535, 0.0f}, Case{30000, 0.5f}, Case{60000, 0.0f},
                          Case{1000, 59000.0f / 60000.0f}}) {
        SCOPED_TRACE(c.z);
        stick.raw(2, c.z);
        EXPECT_NEAR(readPosition().throttle, c.reads, 1e-5f);
    }
}

TEST_F(Joystick, ButtonsAndRawValuesPassThrough) {
    VirtualStick stick;
    ASSERT_TRUE(stick.ok());
    standard(0);
    stick.raw(0, 100);
    stick.raw(1, 65000);
    stick.raw(2, 40000);
    stick.button(1, true);
    stick.button(3, true);
    JoyAxisPosition raw{};
    int32_t buttons = 0;
    ASSERT_EQ(Qvi_GetJoystickVal(&raw, &buttons), 0);
    EXPECT_EQ(raw.x, 100);
    EXPECT_EQ(raw.y, 65000);
    EXPECT_EQ(raw.z, 40000);
    // Button b is bit b: buttons 1 and 3 give 2 + 8 = 0xA.
    EXPECT_EQ(buttons, 0xA);
    EXPECT_EQ(readPosition().buttons, 0xA);

    // The minima start at 9, so the zeros below prove that they were written.
    JoyAxisValues minimum{9, 9, 9}, maximum{};
    int16_t count = 0;
    ASSERT_EQ(Qvi_GetJoystickCaps(&minimum, &maximum, &count), 0);
    EXPECT_EQ(minimum.x, 0u);
    EXPECT_EQ(minimum.z, 0u);
    EXPECT_EQ(maximum.x, 65535u);
    EXPECT_EQ(maximum.y, 65535u);
    EXPECT_EQ(maximum.z, 65535u);
    EXPECT_EQ(count, 4);
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(Joystick, AMaximumAtTheBandReadsFullAboveItInsteadOfDividingByZero) {
    VirtualStick stick;
    ASSERT_TRUE(stick.ok());
    // The maximum equals the band's upper edge, 32768 + 1024 = 33792, which leaves a span of 0
    // above it. The z maximum is 0 as well, so with the switch on, a throttle of (0 - 0) / 0 would
    // be a NaN.
    calibrate({0, 0, 0}, {33792, 33792, 0}, {32768, 32768, 0}, {1024, 1024, 0}, 1);
    stick.raw(0, 40000);
    stick.raw(2, 0);
    const Position p = readPosition();
    ASSERT_EQ(p.result, 0);
    EXPECT_EQ(p.x, 1.0f);
    EXPECT_TRUE(std::isfinite(p.throttle));
}

// ---- Calibration ------------------------------------------------------------------------------

TEST_F(Joystick, TheCalibrationIsKeptAndResetFromTheDevice) {
    // Each field gets its own number so that swapped fields would show. The values are kept
    // without a range check, even a centre of -7; only the switch is reduced, from 5 to 1.
    calibrate({1, 2, 3}, {4, 5, 6}, {-7, 8, 9}, {10, 11, 12}, 5);
    JoyAxisValues minimum{}, maximum{}, deadZone{};
    JoyAxisPosition centre{};
    int32_t throttle = -1;
    ASSERT_EQ(Qvi_GetJoyCalibrate(&minimum, &maximum, &centre, &deadZone, &throttle), 0);
    EXPECT_EQ(minimum.y, 2u);
    EXPECT_EQ(maximum.z, 6u);
    EXPECT_EQ(centre.x, -7);
    EXPECT_EQ(deadZone.z, 12u);
    EXPECT_EQ(throttle, 1);

    VirtualStick stick;
    ASSERT_TRUE(stick.ok());
    stick.raw(0, 30000);
    stick.raw(1, 35000);
    stick.raw(2, 1234);
    // The position at the moment of the reset becomes the centre, so the axes are set first. The
    // range comes from the device, the dead zones become 1024, 1024 and 0, and the switch goes
    // off.
    ASSERT_EQ(Qvi_ResetJoyCalibrate(), 0);
    ASSERT_EQ(Qvi_GetJoyCalibrate(&minimum, &maximum, &centre, &deadZone, &throttle), 0);
    EXPECT_EQ(minimum.x, 0u);
    EXPECT_EQ(maximum.x, 65535u);
    EXPECT_EQ(maximum.z, 65535u);
    EXPECT_EQ(centre.x, 30000);
    EXPECT_EQ(centre.y, 35000);
    EXPECT_EQ(centre.z, 1234);
    EXPECT_EQ(deadZone.x, 1024u);
    EXPECT_EQ(deadZone.y, 1024u);
    EXPECT_EQ(deadZone.z, 0u);
    EXPECT_EQ(throttle, 0);
    // The stick at rest now reads 0.
    const Position p = readPosition();
    EXPECT_EQ(p.x, 0.0f);
    EXPECT_EQ(p.y, 0.0f);
}

TEST_F(Joystick, AResetWithoutADeviceEndsWithoutAnError) {
    // Dead zones of 500 and a switch of 1 differ from what a reset sets, so the change to 1024 and
    // 0 can be seen.
    calibrate({0, 0, 0}, {65535, 65535, 65535}, {32768, 32768, 32768}, {500, 500, 0}, 1);
    setEngineError(-2); // an earlier failure, which the reset clears
    // Counted after the error is set, so that only boxes from the reset itself could make a
    // difference.
    const std::size_t shown = boxes.boxes.size();
    EXPECT_EQ(Qvi_ResetJoyCalibrate(), 0);
    EXPECT_EQ(engineLastError(), 0);
    EXPECT_EQ(boxes.boxes.size(), shown); // the failed queries show nothing
    JoyAxisValues minimum{}, maximum{}, deadZone{};
    JoyAxisPosition centre{};
    int32_t throttle = -1;
    ASSERT_EQ(Qvi_GetJoyCalibrate(&minimum, &maximum, &centre, &deadZone, &throttle), 0);
    // What no query gave stays as it was; the dead zones and the switch are reset.
    EXPECT_EQ(maximum.x, 65535u);
    EXPECT_EQ(centre.x, 32768);
    EXPECT_EQ(deadZone.x, 1024u);
    EXPECT_EQ(throttle, 0);
}

// ---- Counting and the driver's answers ---------------------------------------------------------

TEST_F(Joystick, DevicesAreCountedUpToTheFirstThatDoesNotAnswer) {
    EXPECT_EQ(Qvi_GetJoystickNum(), 0);
    {
        // Locals are destroyed in reverse order, so the second stick is detached first. SDL
        // renumbers device indexes when a device goes, and the other order would leave the second
        // stick's index_ stale.
        VirtualStick first, second;
        ASSERT_TRUE(first.ok() && second.ok());
        EXPECT_EQ(Qvi_GetJoystickNum(), 2);
    }
    EXPECT_EQ(Qvi_GetJoystickNum(), 0);

    fake = FakeDriver{};
    fake.slots = 4;
    // The third slot ends the count at 2 although the fourth would answer.
    fake.positionAnswers = {qvjoy::kNoError, qvjoy::kNoError, qvjoy::kUnplugged, qvjoy::kNoError};
    qvjoy::setBackend(&fakeBackend);
    EXPECT_EQ(Qvi_GetJoystickNum(), 2);
    // Two slots would still answer, but the driver now reports one, and the count stops there.
    fake.slots = 1;
    EXPECT_EQ(Qvi_GetJoystickNum(), 1);
}

TEST_F(Joystick, ADriverThatIsMissingOrRefusesGivesNoJoystick) {
    qvjoy::setBackend(&fakeBackend);
    struct Case {
        const char* what;
        uint32_t slots;
        uint32_t capsAnswer;
        uint32_t positionAnswer;
        int32_t caps;
        int32_t position;
    };
    // In the last row the driver would answer without an error but reports no slots, so the
    // refusal comes from the slot count alone.
    const Case cases[] = {
        {"answers", 16, qvjoy::kNoError, qvjoy::kNoError, 0, 0},
        {"no driver", 16, qvjoy::kNoDriver, qvjoy::kNoDriver, -2700, -2700},
        {"bad parameter", 16, qvjoy::kBadParameter, qvjoy::kBadParameter, -2700, -2700},
        {"unplugged", 16, qvjoy::kUnplugged, qvjoy::kUnplugged, -2700, -2700},
        {"no slots", 0, qvjoy::kNoError, qvjoy::kNoError, -2700, -2700},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fake = FakeDriver{};
        fake.slots = c.slots;
        fake.capsAnswer = c.capsAnswer;
        fake.positionAnswers = {c.positionAnswer};
        // The 7s differ from what the fake driver gives, 2 buttons from the capabilities and 4
        // from the position, so written and untouched outputs can be told apart.
        JoyAxisValues minimum{7, 7, 7}, maximum{7, 7, 7};
        int16_t buttons = 7;
        EXPECT_EQ(Qvi_GetJoystickCaps(&minimum, &maximum, &buttons), c.caps);
        EXPECT_EQ(buttons, c.caps == 0 ? 2 : 7); // a refusal leaves the outputs
        JoyAxisPosition raw{7, 7, 7};
        int32_t bits = 7;
        EXPECT_EQ(Qvi_GetJoystickVal(&raw, &bits), c.position);
        EXPECT_EQ(bits, c.position == 0 ? 4 : 7);
        // The position depends on the calibration, which this test does not set, so only the
        // result is compared.
        EXPECT_EQ(readPosition().result, c.position);
        EXPECT_EQ(engineLastError(), c.position);
    }
    // No joystick is information, not shown in a box.
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(Joystick, MissingAddressesAreRefused) {
    float f = 0;
    int32_t i = 0;
    // No device is attached, which would give -2700. The answer -3 shows that the addresses are
    // checked before the driver is asked, and one null among good addresses is enough.
    EXPECT_EQ(Qvi_GetJoystickPos(nullptr, &f, &f, &i), -3);
    EXPECT_EQ(Qvi_GetJoystickVal(nullptr, &i), -3);
    EXPECT_EQ(Qvi_SetJoyCalibrate(nullptr, nullptr, nullptr, nullptr, 0), -3);
}
