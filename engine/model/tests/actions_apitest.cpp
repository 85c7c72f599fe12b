// The 2600 family and Qvi_CreateNewAction through the exported interface.
#include "vendra.h"

#include "apitest_support.h"
// Interface tests see no platform headers; the test sound writer is plain C++.
#include "../../../platform/sound/tests/wavfile.h"
#include "qvtest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <string>

namespace {

using apitest::basic;
using apitest::text;

// Result for a valid model that has no action; a bad model index gives -2 instead, so callers can
// tell the two apart.
constexpr int32_t kNoAction = -2600;

// Gives each test an initialized engine, one empty model and a temporary folder. The display time
// is set to 0 on both sides of a test, so none sees a time left by another.
class ActionApi : public apitest::EngineApiTest {
protected:
    void SetUp() override {
        // Must come before the base set-up: SDL reads this variable when it opens audio, and the
        // dummy driver needs no sound card. The 1 overwrites a value already in the environment.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        EngineApiTest::SetUp();
        model = Qvi_CreateModel();
        ASSERT_GE(model, 0);
        double zero = 0.0;
        Qvi_SetDisplayTime(&zero);
    }
    void TearDown() override {
        double zero = 0.0;
        Qvi_SetDisplayTime(&zero);
        EngineApiTest::TearDown();
    }

    // Sets key n so that only x varies, with no rotation and unit size. A failed ASSERT leaves
    // just this helper, and the calling test runs on.
    void key(int32_t n, float time, float x) {
        Vector3 location{x, 0.0f, 0.0f}, rotation{0.0f, 0.0f, 0.0f}, size{1.0f, 1.0f, 1.0f};
        ASSERT_EQ(Qvi_SetActionOffset(model, n, &time, &location, &rotation, &size), 0);
    }
    // Returns the interpolated x at time t. It uses EXPECT because ASSERT cannot be used in a
    // function that returns a value; after a failure the zeroed location may be what comes back.
    float xAt(double t) {
        Vector3 location{}, rotation{}, size{};
        EXPECT_EQ(Qvi_GetActionOffsetByTime(model, t, &location, &rotation, &size), 0);
        return location.x;
    }

    int32_t model = -1;
    qvtest::TempDir dir;
};

TEST_F(ActionApi, NewActionReplacesTheOldOne) {
    // The result reads the other way round from a yes/no answer: 1 means there is no action, 0
    // means there is one.
    EXPECT_EQ(Qvi_CheckAction(model), 1);
    ASSERT_EQ(Qvi_CreateNewAction(model), 0);
    EXPECT_EQ(Qvi_CheckAction(model), 0);
    EXPECT_EQ(Qvi_GetActionNum(model), 1);
    int32_t type = 0;
    int16_t repeat = 0;
    ASSERT_EQ(Qvi_GetActionType(model, &type, &repeat), 0);
    EXPECT_EQ(type, 3);
    EXPECT_EQ(repeat, 1);

    // Three keys, type 1 and repeat 2 make the old action differ from a fresh one, so the count of
    // 1 and type 3 below show that it was replaced and not kept.
    ASSERT_EQ(Qvi_SetActionNum(model, 3), 0);
    ASSERT_EQ(Qvi_SetActionType(model, 1, 2), 0);
    ASSERT_EQ(Qvi_CreateNewAction(model), 0);
    EXPECT_EQ(Qvi_GetActionNum(model), 1);
    ASSERT_EQ(Qvi_GetActionType(model, &type, &repeat), 0);
    EXPECT_EQ(type, 3);
    ASSERT_EQ(Qvi_DeleteAction(model), 0);
    EXPECT_EQ(Qvi_CheckAction(model), 1);
}

TEST_F(ActionApi, BadModelAndMissingActionAreReported) {
    float time = 0.0f;
    Vector3 v{};
    int32_t type = 0;
    int16_t repeat = 0;
    int32_t on = 0;
    QvBasicString file = nullptr;
    // Each entry leaves only the model index open, so one loop can try every call with a valid and
    // two bad indexes. The setters share the list with the getters: if one of them made an action
    // by itself, the entries after it would no longer give -2600.
    const std::function<int32_t(int32_t)> calls[] = {
        [&](int32_t m) { return Qvi_SetActionNum(m, 2); },
        [&](int32_t m) { return Qvi_GetActionNum(m); },
        [&](int32_t m) { return Qvi_SetActionOffset(m, 0, &time, &v, &v, &v); },
        [&](int32_t m) { return Qvi_GetActionOffset(m, 0, &time, &v, &v, &v); },
        [&](int32_t m) { return Qvi_SetActionType(m, 1, 1); },
        [&](int32_t m) { return Qvi_GetActionType(m, &type, &repeat); },
        [&](int32_t m) { return Qvi_SetSoundSwitch(m, 1); },
        [&](int32_t m) { return Qvi_GetSoundSwitch(m); },
        [&](int32_t m) { return Qvi_SetSoundForC(m, 0, 1, "a.wav"); },
        [&](int32_t m) { return Qvi_GetSound(m, 0, &on, &file); },
        [&](int32_t m) { return Qvi_GetActionOffsetByTime(m, 1.0, &v, &v, &v); },
    };
    for (std::size_t i = 0; i < std::size(calls); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(calls[i](model), kNoAction);
        EXPECT_EQ(calls[i](999), -2);
        EXPECT_EQ(calls[i](-1), -2);
    }
    // Kept out of the list, because on the valid model this call succeeds and would give it an
    // action.
    EXPECT_EQ(Qvi_CreateNewAction(999), -2);
    EXPECT_EQ(Qvi_CreateNewAction(-1), -2);
    qvFreeBasicString(file);
}

TEST_F(ActionApi, KeysTypesAndTimes) {
    ASSERT_EQ(Qvi_CreateNewAction(model), 0);
    ASSERT_EQ(Qvi_SetActionNum(model, 3), 0);
    // New keys start at time 0.
    float time = -1.0f;
    Vector3 location{}, rotation{}, size{};
    // The time went in as -1 and the size as 0, so the 0 and 1 checked below must come from the
    // engine.
    ASSERT_EQ(Qvi_GetActionOffset(model, 2, &time, &location, &rotation, &size), 0);
    EXPECT_EQ(time, 0.0f);
    EXPECT_EQ(size.x, 1.0f);

    key(0, 0.0f, 0.0f);
    key(1, 1.0f, 10.0f);
    key(7, 2.0f, 4.0f); // beyond the last: the last key
    // Writing to index 7 changed key 2 and added nothing.
    EXPECT_EQ(Qvi_GetActionNum(model), 3);
    ASSERT_EQ(Qvi_GetActionOffset(model, 2, &time, &location, &rotation, &size), 0);
    EXPECT_EQ(time, 2.0f);
    EXPECT_EQ(location.x, 4.0f);
    // Reading beyond gives the last key, and still 0.
    ASSERT_EQ(Qvi_GetActionOffset(model, 40, &time, &location, &rotation, &size), 0);
    EXPECT_EQ(location.x, 4.0f);

    // The keys are now (time 0, x 0), (1, 10) and (2, 4). Time 0.5 lies halfway between the first
    // two, giving 5; time 9 is past the last key, which holds its 4.
    EXPECT_FLOAT_EQ(xAt(0.5), 5.0f);
    EXPECT_FLOAT_EQ(xAt(1.0), 10.0f);
    EXPECT_FLOAT_EQ(xAt(9.0), 4.0f);

    ASSERT_EQ(Qvi_SetActionType(model, 2, 0x10005), 0); // repeat kept as 16 bits
    int32_t type = 0;
    int16_t repeat = 0;
    ASSERT_EQ(Qvi_GetActionType(model, &type, &repeat), 0);
    EXPECT_EQ(type, 2);
    EXPECT_EQ(repeat, 5);
}

TEST_F(ActionApi, ClockAndDisplayTime) {
    double clock = 0.0;
    ASSERT_EQ(Qvi_GetCurrentTime(&clock), 0);
    // Rules out a clock that counts seconds from the start of the program.
    EXPECT_GT(clock, 1e9);
    double shown = -1.0;
    ASSERT_EQ(Qvi_GetDisplayTime(&shown), 0);
    EXPECT_EQ(shown, 0.0);
    // 42.25 has an exact binary form, so the comparison below can ask for equality.
    double given = 42.25;
    ASSERT_EQ(Qvi_SetDisplayTime(&given), 0);
    ASSERT_EQ(Qvi_GetDisplayTime(&shown), 0);
    EXPECT_EQ(shown, 42.25);
    // Moves the display time to the clock. The result cannot lie before the reading taken above,
    // and 60 leaves room for a slow machine.
    ASSERT_EQ(Qvi_SetCurrentTime(), 0);
    ASSERT_EQ(Qvi_GetDisplayTime(&shown), 0);
    EXPECT_GE(shown, clock);
    EXPECT_LT(shown - clock, 60.0);
}

TEST_F(ActionApi, SoundSlots) {
    ASSERT_EQ(Qvi_CreateNewAction(model), 0);
    // The switch is stored as on or off: 5 comes back as 1.
    ASSERT_EQ(Qvi_SetSoundSwitch(model, 5), 0);
    EXPECT_EQ(Qvi_GetSoundSwitch(model), 1);
    ASSERT_EQ(Qvi_SetSoundSwitch(model, 0), 0);
    EXPECT_EQ(Qvi_GetSoundSwitch(model), 0);

    const std::string wave = dir.file("bell.wav");
    ASSERT_TRUE(soundtest::writeSilentWave(wave, 0.2));
    QvBasicString file = basic(wave);
    // The wave was written first because a slot whose file is not found is switched off, as the
    // gone.wav step shows. The flag 7 reads back as 1.
    ASSERT_EQ(Qvi_SetSound(model, 2, 7, &file), 0);
    int32_t on = -1;
    QvBasicString out = nullptr;
    ASSERT_EQ(Qvi_GetSound(model, 2, &on, &out), 0);
    EXPECT_EQ(on, 1);
    EXPECT_EQ(text(out), wave);

    // A file that is nowhere switches its slot off; the C-string form works alike.
    ASSERT_EQ(Qvi_SetSoundForC(model, 1, 1, (dir.path() + "/nowhere/gone.wav").c_str()), 0);
    ASSERT_EQ(Qvi_GetSound(model, 1, &on, &out), 0);
    EXPECT_EQ(on, 0);
    // Only the last component of a missing path is kept, while a file that was found keeps its
    // full path.
    EXPECT_EQ(text(out), "gone.wav");
    // An empty name clears the slot.
    QvBasicString none = basic("");
    ASSERT_EQ(Qvi_SetSound(model, 2, 1, &none), 0);
    ASSERT_EQ(Qvi_GetSound(model, 2, &on, &out), 0);
    EXPECT_EQ(on, 0);
    EXPECT_EQ(text(out), "");

    // The nearest indexes below and above the slots are refused, with the same -2 as a bad model.
    for (const int32_t slot : {-1, 4}) {
        EXPECT_EQ(Qvi_SetSound(model, slot, 1, &file), -2);
        EXPECT_EQ(Qvi_GetSound(model, slot, &on, &out), -2);
    }
    qvFreeBasicString(file);
    qvFreeBasicString(none);
    qvFreeBasicString(out);
}

TEST_F(ActionApi, PlaySoundWaitsOnlyWhenAsked) {
    const std::string wave = dir.file("tone.wav");
    // The length of 0.4 fits both limits: a play that does not wait must return within 0.2, and
    // one that waits takes at least 0.35, a little less than the full length to allow for timer
    // tolerance.
    ASSERT_TRUE(soundtest::writeSilentWave(wave, 0.4));
    QvBasicString file = basic(wave);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Qvi_PlaySound(&file, 0), 0);
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 0.2);
    start = std::chrono::steady_clock::now();
    EXPECT_EQ(Qvi_PlaySound(&file, 1), 0);
    EXPECT_GE(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
              0.35);
    qvFreeBasicString(file);

    // This file is never written. Both ways of playing answer 1.
    QvBasicString missing = basic(dir.file("none.wav"));
    EXPECT_EQ(Qvi_PlaySound(&missing, 0), 1);
    EXPECT_EQ(Qvi_PlaySound(&missing, 1), 1);
    qvFreeBasicString(missing);
    EXPECT_EQ(boxes, 0); // a failed play is no error
}

TEST_F(ActionApi, TerminateStopsEverySound) {
    const std::string wave = dir.file("long.wav");
    ASSERT_TRUE(soundtest::writeSilentWave(wave, 10.0));
    QvBasicString file = basic(wave);
    EXPECT_EQ(Qvi_PlaySound(&file, 0), 0);
    qvFreeBasicString(file);
    EXPECT_EQ(Qvi_Terminate(), 0);
    // A waiting play of a short sound right after returns at its own length, not the long one's.
    const std::string shortWave = dir.file("short.wav");
    ASSERT_TRUE(soundtest::writeSilentWave(shortWave, 0.1));
    QvBasicString shortFile = basic(shortWave);
    const auto start = std::chrono::steady_clock::now();
    // Played between Qvi_Terminate and Qvi_Initialize, so this call has to work without an
    // initialized engine.
    EXPECT_EQ(Qvi_PlaySound(&shortFile, 1), 0);
    // The limit of 3.0 lies between the 0.1 of the short sound and the 10.0 of the long one, so
    // waiting for the long one would fail here.
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 3.0);
    qvFreeBasicString(shortFile);
    // TearDown makes engine calls and expects an initialized engine.
    ASSERT_EQ(Qvi_Initialize(), 0);
}

} // namespace
