/*
 * Exercises Qvc_Action, a keyed animation with sound slots, through its keys, its runs by the
 * display time, its sounds, its scene file record and its VRML output. The tests build an action
 * with makeKeys, then either sample it with run, which sets the global display time and asks for
 * the state and placement, or write it to a temporary folder and examine the bytes or lines.
 * Search paths, VRML options, display time and the sound player are shared by the whole process,
 * so the fixture sets them up before a test and puts them back after it. The file tests go through
 * saved and loaded, which take the framed or the plain record form, and the VRML tests go through
 * vrmlOf, which writes either the nodes or the routes.
 */
#include "model/action.h"

#include "base/blockstream.h"
#include "base/filestream.h"
#include "base/vrmlstream.h"
#include "enginetest_support.h"
#include "model/anchor.h"
#include "model/clock.h"
#include "model/drawinfo.h"
#include "model/engine.h"
#include "model/searchpath.h"
#include "qvtest.h"
#include "sound/sound.h"
#include "sound/tests/wavfile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Rotation 0 and size 1 match the placement a new key has, so a test that compares only x can use
// the result both as a key and as a recognisable starting value.
Qvc_Offset at(float x, float y = 0.0f, float z = 0.0f) {
    return Qvc_Offset({x, y, z}, {0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f});
}

// An action of the type and repeat with one key per (time, x location).
void makeKeys(Qvc_Action& action, int32_t type, uint16_t repeat,
              std::initializer_list<std::pair<float, float>> keys) {
    // The key count goes first because setKeyCount also resets type and repeat. A failed ASSERT
    // here leaves only this helper, not the calling test.
    ASSERT_EQ(action.setKeyCount(uint16_t(keys.size())), 0);
    uint16_t n = 0;
    for (const auto& [time, x] : keys)
        action.setKey(n++, time, at(x));
    // Set after the key count: done earlier, setKeyCount would put them back to kActionStopAtEnd
    // and 1.
    action.setType(type);
    action.setRepeat(repeat);
}

// Gives a test a started engine and known global state. GoogleTest builds a new fixture object per
// test, so the temporary folder is not shared between tests either.
class ActionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // SDL reads this variable when it opens its audio, so it is set before the engine starts.
        // The dummy driver lets the sound tests run on a machine without a sound device.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        // A fatal failure here makes GoogleTest skip the test body, but TearDown still runs.
        ASSERT_EQ(Qvi_Initialize(), 0);
        resetVrmlOptions();
        setDisplayTime(0.0);
        clearSearchPaths(0);
        clearSearchPaths(1);
    }
    void TearDown() override {
        // Playing sounds are stopped while the engine is still up. The folder with their wave
        // files outlives this call, since members are destroyed only after TearDown.
        qvsound::stopAll();
        clearSearchPaths(0);
        clearSearchPaths(1);
        resetVrmlOptions();
        setDisplayTime(0.0);
        Qvi_Terminate();
    }

    // The state and x location at a display time for a parts started at `start`.
    std::pair<int32_t, float> run(Qvc_Action& action, double start, int32_t state, double t) {
        // offsetByTime is not given the current time as an argument, so the display time has to be
        // set before the call.
        setDisplayTime(t);
        // No key in these tests lies at -999, so a placement that offsetByTime left untouched
        // shows up in the comparison.
        Qvc_Offset placement = at(-999.0f);
        const int32_t next = action.offsetByTime(start, state, placement);
        return {next, placement.location.x};
    }

    std::string wave(const char* name, double seconds = 0.5) {
        const std::string path = dir.file(name);
        // EXPECT and not ASSERT, because a fatal assertion can only be used in a function
        // returning void.
        EXPECT_TRUE(soundtest::writeSilentWave(path, seconds));
        return path;
    }

    qvtest::TempDir dir;
};

// ---- Keys -------------------------------------------------------------------------------------

TEST_F(ActionTest, NewActionHasOneKeyAtTimeZero) {
    Qvc_Action action;
    EXPECT_EQ(action.keyCount(), 1);
    EXPECT_EQ(action.type(), kActionStopAtEnd);
    EXPECT_EQ(action.repeat(), 1);
    EXPECT_EQ(action.soundSwitch(), 0);
    // Time -1 and x 5 differ from the expected 0, so the checks prove that getKey wrote both.
    float time = -1.0f;
    Qvc_Offset placement = at(5.0f);
    EXPECT_EQ(action.getKey(0, time, placement), 1);
    EXPECT_EQ(time, 0.0f);
    EXPECT_EQ(placement.location.x, 0.0f);
    EXPECT_EQ(placement.size.x, 1.0f);
    for (int32_t slot = 0; slot < kActionSoundSlots; ++slot) {
        EXPECT_EQ(action.slotSwitch(slot), 0);
        EXPECT_EQ(action.soundFile(slot), nullptr);
    }
}

TEST_F(ActionTest, SetKeyCountGivesNewKeysTimeZeroAndResetsTypeAndRepeat) {
    Qvc_Action action;
    makeKeys(action, kActionReturn, 5, {{0.0f, 1.0f}, {2.0f, 2.0f}});
    // Growing the key set clears the old keys too: key 0 had x 1 and key 1 had time 2, yet all
    // four keys read back with time 0, x 0 and size 1.
    ASSERT_EQ(action.setKeyCount(4), 0);
    EXPECT_EQ(action.keyCount(), 4);
    EXPECT_EQ(action.type(), kActionStopAtEnd);
    EXPECT_EQ(action.repeat(), 1);
    for (uint16_t n = 0; n < 4; ++n) {
        float time = -1.0f;
        Qvc_Offset placement = at(7.0f);
        action.getKey(n, time, placement);
        EXPECT_EQ(time, 0.0f) << n;
        EXPECT_EQ(placement.location.x, 0.0f) << n;
        EXPECT_EQ(placement.size.z, 1.0f) << n;
    }

    // A smaller count keeps the first keys.
    makeKeys(action, kActionReturn, 5, {{0.0f, 1.0f}, {1.0f, 2.0f}, {3.0f, 3.0f}, {4.0f, 4.0f}});
    // Shrinking from 4 to 2 keeps key 1 with its time 1 and x 2, unlike growing, which clears what
    // was there.
    ASSERT_EQ(action.setKeyCount(2), 0);
    EXPECT_EQ(action.keyCount(), 2);
    float time = 0.0f;
    Qvc_Offset placement;
    EXPECT_EQ(action.getKey(1, time, placement), 1);
    EXPECT_EQ(time, 1.0f);
    EXPECT_EQ(placement.location.x, 2.0f);
}

TEST_F(ActionTest, KeyIndexesBeyondTheLastMeanTheLast) {
    Qvc_Action action;
    makeKeys(action, kActionStopAtEnd, 1, {{0.0f, 0.0f}, {1.0f, 1.0f}, {2.0f, 2.0f}});
    // Index 7 and index 65535 both land on key 2, the last of three. The second write replaces the
    // first, so key 2 ends with time 8 and x 80 while key 1 keeps its time 1.
    action.setKey(7, 9.0f, at(70.0f));
    action.setKey(uint16_t(-1), 8.0f, at(80.0f)); // -1 as an unsigned number
    float time = 0.0f;
    Qvc_Offset placement;
    EXPECT_EQ(action.getKey(2, time, placement), 1);
    EXPECT_EQ(time, 8.0f);
    EXPECT_EQ(placement.location.x, 80.0f);
    EXPECT_EQ(action.getKey(1, time, placement), 1);
    EXPECT_EQ(time, 1.0f);
    // Reading beyond gives the last key and 0.
    EXPECT_EQ(action.getKey(3, time, placement), 0);
    EXPECT_EQ(time, 8.0f);

    // Without keys the key set becomes the single key.
    ASSERT_EQ(action.setKeyCount(0), 0);
    // With no keys there is no last key to fall back on, and the result is 0 even for index 0.
    EXPECT_EQ(action.getKey(0, time, placement), 0);
    // On an empty key set the index does not matter: 5 creates one key, which is then read at
    // index 0.
    action.setKey(5, 3.0f, at(4.0f));
    EXPECT_EQ(action.keyCount(), 1);
    EXPECT_EQ(action.getKey(0, time, placement), 1);
    EXPECT_EQ(time, 3.0f);
    EXPECT_EQ(placement.location.x, 4.0f);
}

TEST_F(ActionTest, InterpolatesBetweenKeysAndHoldsTheLast) {
    Qvc_Action action;
    makeKeys(action, kActionStopAtEnd, 1, {{0.0f, 0.0f}, {2.0f, 10.0f}, {3.0f, 4.0f}});
    // Rotation and size blend too, component by component.
    action.setKey(1, 2.0f,
                  Qvc_Offset({10.0f, 0.0f, 0.0f}, {90.0f, 0.0f, 0.0f}, {3.0f, 1.0f, 1.0f}));
    // Between keys the blend is linear: 0.5 is a quarter of the way from 0 to 10, giving 2.5, and
    // 2.5 is halfway from 10 to 4, giving 7. The last key's own time, 3.0, still counts as inside
    // and returns 1; from 3.1 on the result is 0 and x stays 4.
    const struct {
        float t;
        int32_t result;
        float x;
    } cases[] = {
        {0.0f, 1, 0.0f}, {0.5f, 1, 2.5f}, {2.0f, 1, 10.0f},  {2.5f, 1, 7.0f},
        {3.0f, 1, 4.0f}, {3.1f, 0, 4.0f}, {100.0f, 0, 4.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.t);
        Qvc_Offset placement;
        EXPECT_EQ(action.interpolate(c.t, placement), c.result);
        EXPECT_FLOAT_EQ(placement.location.x, c.x);
    }
    Qvc_Offset half;
    // Time 1 is halfway between the keys at 0 and 2, so rotation goes from 0 to 45 of 90 and size
    // from 1 to 2 of 3.
    action.interpolate(1.0f, half);
    EXPECT_FLOAT_EQ(half.rotation.x, 45.0f);
    EXPECT_FLOAT_EQ(half.size.x, 2.0f);

    Qvc_Action empty;
    ASSERT_EQ(empty.setKeyCount(0), 0);
    // The starting x of 3 must be replaced: without keys, interpolate returns 0 but still writes a
    // default placement with location 0 and size 1.
    Qvc_Offset placement = at(3.0f);
    EXPECT_EQ(empty.interpolate(1.0f, placement), 0);
    EXPECT_EQ(placement.location.x, 0.0f);
    EXPECT_EQ(placement.size.y, 1.0f);
}

// ---- Runs by the display time ------------------------------------------------------------------

TEST_F(ActionTest, ReturningActionRunsItsPassesAndStopsWithItsSound) {
    Qvc_Action action;
    makeKeys(action, kActionReturn, 2, {{0.0f, 0.0f}, {1.0f, 10.0f}, {2.0f, 0.0f}});
    const std::string stop = wave("stop.wav");
    // A sound needs this switch and its slot's switch, so both are turned on for the stop sound to
    // be heard.
    action.setSoundSwitch(1);
    action.setSlotSwitch(kSoundStop, 1);
    ASSERT_EQ(action.setSound(kSoundStop, stop.c_str()), 0);
    // setSound turns a slot off when its file is not found, so a 1 here shows that the file was
    // found before the playing checks rely on it.
    ASSERT_EQ(action.slotSwitch(kSoundStop), 1);

    // One pass takes 2 seconds, the last key's time, so two passes end at s + 4. At s + 2.5 the
    // action is 0.5 into its second pass and gives x 5 again; at s + 4.1 it is over. Starting at
    // 100 shows that only the time since the start counts.
    const double s = 100.0;
    EXPECT_EQ(run(action, s, kActionForward, s + 0.5), std::make_pair(1, 5.0f));
    EXPECT_EQ(run(action, s, kActionForward, s + 2.5), std::make_pair(1, 5.0f));
    EXPECT_FALSE(qvsound::isPlaying());
    EXPECT_EQ(run(action, s, kActionForward, s + 4.1).first, kActionIdle);
    EXPECT_TRUE(qvsound::isPlaying()); // the stop sound
}

// The way back takes as long as the way out, so one pass over 2 seconds of keys lasts 4. At s +
// 3.5 the action is 1.5 seconds into the way back, which is key time 0.5 and x 2.5. Exactly s + 4
// is already idle.
TEST_F(ActionTest, BackAndForthRunsOutAndBack) {
    Qvc_Action action;
    makeKeys(action, kActionBackForth, 1, {{0.0f, 0.0f}, {2.0f, 10.0f}});
    const double s = 10.0;
    EXPECT_EQ(run(action, s, kActionForward, s + 1.0), std::make_pair(1, 5.0f));
    EXPECT_EQ(run(action, s, kActionForward, s + 3.0), std::make_pair(1, 5.0f));
    EXPECT_EQ(run(action, s, kActionForward, s + 3.5), std::make_pair(1, 2.5f));
    EXPECT_EQ(run(action, s, kActionForward, s + 4.0).first, kActionIdle);
    EXPECT_EQ(run(action, s, kActionForward, s + 9.0).first, kActionIdle);
}

// This type needs two starts: forward it ends in state 2 on the last key and stays there, and only
// a new run in state kActionBack, with its own start time, brings it home.
TEST_F(ActionTest, StopAtEndWaitsThenRunsBack) {
    Qvc_Action action;
    makeKeys(action, kActionStopAtEnd, 1, {{0.0f, 0.0f}, {2.0f, 10.0f}});
    const std::string arrive = wave("arrive.wav");
    action.setSoundSwitch(1);
    action.setSlotSwitch(kSoundArrive, 1);
    ASSERT_EQ(action.setSound(kSoundArrive, arrive.c_str()), 0);

    EXPECT_EQ(run(action, 0.0, kActionForward, 1.0), std::make_pair(1, 5.0f));
    // The arrival sound comes from this call, which is the first one past the last key's time of 2
    // and so changes the state from 1 to 2.
    EXPECT_EQ(run(action, 0.0, kActionForward, 2.5), std::make_pair(2, 10.0f));
    EXPECT_TRUE(qvsound::isPlaying()); // the arrival sound
    // Waiting holds the last key whatever the time.
    EXPECT_EQ(run(action, 0.0, kActionWaiting, 50.0), std::make_pair(2, 10.0f));
    // Started back at S: a quarter of the way back after half a second.
    const double s = 60.0;
    // The way back counts from its own start: 0.5 of 2 seconds is a quarter, so x is 10 - 2.5 =
    // 7.5.
    EXPECT_EQ(run(action, s, kActionBack, s + 0.5), std::make_pair(3, 7.5f));
    EXPECT_EQ(run(action, s, kActionBack, s + 2.0).first, kActionIdle);
}

// Repeat 0 means no limit on the passes. With a pass of 1 second, time 1000.25 is 0.25 into a
// pass, so x is 2.5 and the state is still 1.
TEST_F(ActionTest, EndlessRepeatRunsUntilStopped) {
    Qvc_Action action;
    makeKeys(action, kActionReturn, 0, {{0.0f, 0.0f}, {1.0f, 10.0f}});
    EXPECT_EQ(run(action, 0.0, kActionForward, 1000.25), std::make_pair(1, 2.5f));
}

// Both keys are at time 0, so a pass has length 0. Forward and back both end at once with x 3 from
// the first key, not 8 from the last, even when no time has passed since the start.
TEST_F(ActionTest, ActionWithoutLengthEndsAtOnceOnItsFirstKey) {
    Qvc_Action action;
    makeKeys(action, kActionReturn, 1, {{0.0f, 3.0f}, {0.0f, 8.0f}});
    EXPECT_EQ(run(action, 0.0, kActionForward, 0.0), std::make_pair(0, 3.0f));
    EXPECT_EQ(run(action, 0.0, kActionBack, 5.0), std::make_pair(0, 3.0f));
}

TEST_F(ActionTest, DisplayTimeFollowsTheClockOnlyWhenSet) {
    setDisplayTime(12.5);
    EXPECT_EQ(displayTime(), 12.5);
    setDisplayTimeToClock();
    EXPECT_GT(displayTime(), 1e9); // seconds since 1970
}

// ---- Sounds -----------------------------------------------------------------------------------

TEST_F(ActionTest, SoundFilesNotFoundSwitchTheirSlotOff) {
    Qvc_Action action;
    const std::string found = wave("found.wav");
    action.setSlotSwitch(0, 1);
    // setSound returns 0 for a file it finds, for one it does not find and for null alike. Whether
    // the slot can play is seen only in its switch.
    ASSERT_EQ(action.setSound(0, found.c_str()), 0);
    EXPECT_EQ(action.slotSwitch(0), 1);
    EXPECT_STREQ(action.soundFile(0), found.c_str());

    action.setSlotSwitch(1, 1);
    ASSERT_EQ(action.setSound(1, dir.file("gone/missing.wav").c_str()), 0);
    EXPECT_EQ(action.slotSwitch(1), 0);
    EXPECT_STREQ(action.soundFile(1), "missing.wav"); // the bare name is kept

    action.setSlotSwitch(0, 1);
    // Null empties the slot: the name goes and the switch, turned on just before, is cleared with
    // it.
    ASSERT_EQ(action.setSound(0, nullptr), 0);
    EXPECT_EQ(action.slotSwitch(0), 0);
    EXPECT_EQ(action.soundFile(0), nullptr);
}

TEST_F(ActionTest, PlaysOnlyWithEverySwitchOn) {
    const std::string file = wave("start.wav");
    const struct {
        const char* name;
        int32_t soundSwitch;
        int32_t slotSwitch;
        bool plays;
    } cases[] = {
        {"both on", 1, 1, true},
        {"sound switch off", 0, 1, false},
        {"slot off", 1, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The wave lasts half a second and may still be playing from the case before, which would
        // spoil a case that expects silence.
        qvsound::stopAll();
        Qvc_Action action;
        // The slot is on while the file is set, and the switches of the case come afterwards, so
        // that setSound cannot change the combination being tested.
        action.setSlotSwitch(kSoundStart, 1);
        ASSERT_EQ(action.setSound(kSoundStart, file.c_str()), 0);
        action.setSoundSwitch(c.soundSwitch);
        action.setSlotSwitch(kSoundStart, c.slotSwitch);
        action.playSound(kSoundStart);
        EXPECT_EQ(qvsound::isPlaying(), c.plays);
    }
}

TEST_F(ActionTest, CopyTakesKeysSwitchesAndSounds) {
    Qvc_Action action;
    makeKeys(action, kActionBackForth, 4, {{0.0f, 1.0f}, {1.5f, 2.0f}});
    const std::string file = wave("copy.wav");
    action.setSoundSwitch(1);
    action.setSlotSwitch(2, 1);
    ASSERT_EQ(action.setSound(2, file.c_str()), 0);
    // The copy is a new object that the caller has to delete.
    Qvc_Action* copy = action.clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->type(), kActionBackForth);
    EXPECT_EQ(copy->repeat(), 4);
    EXPECT_EQ(copy->keyCount(), 2);
    EXPECT_EQ(copy->soundSwitch(), 1);
    EXPECT_EQ(copy->slotSwitch(2), 1);
    EXPECT_STREQ(copy->soundFile(2), file.c_str());
    // The text is equal but the pointers differ, so the copy's name does not depend on the life of
    // the original.
    EXPECT_NE(copy->soundFile(2), action.soundFile(2)); // its own copy
    float time = 0.0f;
    Qvc_Offset placement;
    copy->getKey(1, time, placement);
    EXPECT_EQ(time, 1.5f);
    EXPECT_EQ(placement.location.x, 2.0f);
    delete copy;
}

// ---- Scene file -------------------------------------------------------------------------------

struct Form {
    const char* name;
    // Given to the stream for writing and for reading. The tests pair 10 with saveFile and 8 with
    // saveFilePlain.
    int32_t version;
    bool framed;
};
// The order matters: later tests take kForms[0] as the framed form and kForms[1] as the plain one.
const Form kForms[] = {{"framed", 10, true}, {"plain", 8, false}};

// Writes the action in the given form and returns the bytes of the file. The stream is in an inner
// scope so that it is closed before the file is read back.
std::vector<uint8_t> saved(const Form& form, const std::string& path, const Qvc_Action& action) {
    {
        Qvc_BlockStream out(path.c_str(), "wb", 10);
        EXPECT_TRUE(out.isOpen());
        out.setVersion(form.version);
        EXPECT_EQ(form.framed ? action.saveFile(out) : action.saveFilePlain(out), 0);
    }
    return qvtest::readFile(path);
}

// Returns loadFile's result: 1 with an action in out that the caller deletes, 0 with null when
// there is none worth keeping, or an error code. The stream's version is all this helper passes on
// about the form. A unit below 0 leaves the conversion of lengths off.
int32_t loaded(const Form& form, const std::string& path, Qvc_Action*& out, int32_t unit = -1) {
    Qvc_BlockStream in(path.c_str(), "rb", 10);
    EXPECT_TRUE(in.isOpen());
    in.setVersion(form.version);
    if (unit >= 0) {
        in.setConvertLengths(1);
        in.setFileUnit(unit);
    }
    return Qvc_Action::loadFile(in, out);
}

// Copies the bytes because the offset need not be aligned for an int32_t. There is no bounds
// check, so the caller must know that offset + 4 lies within the data.
int32_t wordAt(const std::vector<uint8_t>& bytes, std::size_t offset) {
    int32_t v = 0;
    std::memcpy(&v, bytes.data() + offset, 4);
    return v;
}

TEST_F(ActionTest, OneKeyWithoutSoundsIsSavedAsNoneInAFramedFile) {
    Qvc_Action action;
    for (const Form& form : kForms) {
        SCOPED_TRACE(form.name);
        const std::string path = dir.file(std::string("one-") + form.name);
        const std::vector<uint8_t> bytes = saved(form, path, action);
        // A non-null value that is never followed; it proves that loadFile sets the pointer to
        // null itself when it returns no action.
        Qvc_Action* back = reinterpret_cast<Qvc_Action*>(1);
        if (form.framed) {
            // One block (two 8-byte markers) around the single -1.
            ASSERT_EQ(bytes.size(), 20u);
            EXPECT_EQ(wordAt(bytes, 8), -1);
            EXPECT_EQ(loaded(form, path, back), 0);
        } else {
            // The full record: type, repeat, count, key, switches, four names, three spares.
            EXPECT_EQ(bytes.size(), 4u + 2 + 2 + 4 + 44 + 4 + 16 + 16 + 12);
            EXPECT_EQ(wordAt(bytes, 0), kActionStopAtEnd);
            // Read back, one key and no sound is no action worth keeping.
            EXPECT_EQ(loaded(form, path, back), 0);
        }
        EXPECT_EQ(back, nullptr);
    }
}

TEST_F(ActionTest, RecordRoundTripsInBothForms) {
    const std::string file = wave("bell.wav");
    Qvc_Action action;
    makeKeys(action, kActionBackForth, 7, {{0.0f, 1.0f}, {1.0f, 2.0f}, {2.5f, -3.0f}});
    // Key 1 gets different numbers in location, rotation and size, so a mix-up of fields or
    // components in the record shows in the comparison below.
    action.setKey(1, 1.0f,
                  Qvc_Offset({2.0f, 4.0f, 6.0f}, {10.0f, 20.0f, 30.0f}, {2.0f, 3.0f, 4.0f}));
    action.setSoundSwitch(1);
    // Only slot 3 is used, so switches or names read back in the wrong order would be caught by
    // the checks on slots 0 and 3.
    action.setSlotSwitch(3, 1);
    ASSERT_EQ(action.setSound(3, file.c_str()), 0);
    for (const Form& form : kForms) {
        SCOPED_TRACE(form.name);
        const std::string path = dir.file(std::string("full-") + form.name);
        saved(form, path, action);
        Qvc_Action* back = nullptr;
        ASSERT_EQ(loaded(form, path, back), 1);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->type(), kActionBackForth);
        EXPECT_EQ(back->repeat(), 7);
        ASSERT_EQ(back->keyCount(), 3);
        for (uint16_t n = 0; n < 3; ++n) {
            float a = 0, b = 0;
            Qvc_Offset pa, pb;
            action.getKey(n, a, pa);
            back->getKey(n, b, pb);
            EXPECT_EQ(a, b);
            EXPECT_EQ(pa.location.y, pb.location.y);
            EXPECT_EQ(pa.rotation.z, pb.rotation.z);
            EXPECT_EQ(pa.size.x, pb.size.x);
        }
        EXPECT_EQ(back->soundSwitch(), 1);
        EXPECT_EQ(back->slotSwitch(3), 1);
        EXPECT_EQ(back->slotSwitch(0), 0);
        EXPECT_STREQ(back->soundFile(3), file.c_str());
        delete back;
    }
}

TEST_F(ActionTest, SoundFilesTravelRelativeToTheirSearchPath) {
    // The record is kept apart from the wave file, so the sound can be found only by way of the
    // search paths and not beside the record.
    qvtest::TempDir other;
    ASSERT_EQ(insertSearchPath(1, 0, (dir.path() + "/").c_str()), 1);
    const std::string file = wave("door.wav");
    Qvc_Action action;
    action.setSlotSwitch(0, 1);
    ASSERT_EQ(action.setSound(0, file.c_str()), 0);
    const Form& form = kForms[0];
    const std::string path = other.file("action.bin");
    const std::vector<uint8_t> bytes = saved(form, path, action);
    // The name follows the slot switches (each field padded to 4 bytes in a block, a placement
    // a block of 60): the search path entry is cut off.
    const std::size_t names = 8 + 4 + 4 + 4 + 4 + 60 + 4 + 16;
    ASSERT_GT(bytes.size(), names + 4 + 8);
    EXPECT_EQ(wordAt(bytes, names), 8);
    EXPECT_EQ(std::string(bytes.begin() + names + 4, bytes.begin() + names + 12), "door.wav");

    // Moved to another folder on the search paths, the sound is found again.
    const std::string moved = other.file("door.wav");
    // std::rename generally cannot cross file systems, so both temporary folders have to be on the
    // same one.
    ASSERT_EQ(std::rename(file.c_str(), moved.c_str()), 0);
    changeSearchPath(1, 0, other.path().c_str());
    Qvc_Action* back = nullptr;
    ASSERT_EQ(loaded(form, path, back), 1);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->slotSwitch(0), 1);
    EXPECT_EQ(std::string(back->soundFile(0)), moved);
    delete back;

    // Found nowhere: the slot is switched off, the action is still read for its name.
    ASSERT_EQ(std::remove(moved.c_str()), 0);
    // Reads the same record a second time. The result is still 1 although there is one key and no
    // playable sound, because the slot has a name.
    ASSERT_EQ(loaded(form, path, back), 1);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->slotSwitch(0), 0);
    delete back;
}

TEST_F(ActionTest, KeyLocationsFollowTheUnitOfThePartReadInto) {
    Qvc_Action action;
    makeKeys(action, kActionReturn, 1, {{0.0f, 1.0f}, {1.0f, 3.0f}});
    action.setKey(1, 1.0f, Qvc_Offset({3.0f, 0.0f, 0.0f}, {45.0f, 0.0f, 0.0f}, {2.0f, 2.0f, 2.0f}));
    // The unit is shared state that the fixture does not reset, so the old value is kept here and
    // put back after the load.
    const int32_t oldUnit = drawInfo().lengthUnit;
    drawInfo().lengthUnit = 1; // centimetres
    const Form& form = kForms[1];
    const std::string path = dir.file("unit.bin");
    saved(form, path, action);
    Qvc_Action* back = nullptr;
    ASSERT_EQ(loaded(form, path, back, 2), 1); // a file in metres
    drawInfo().lengthUnit = oldUnit;
    ASSERT_NE(back, nullptr);
    float time = 0;
    Qvc_Offset placement;
    back->getKey(1, time, placement);
    // Only the location is a length: 3 metres become 300 centimetres, while the rotation of 45 and
    // the size factor of 2 stay as they were.
    EXPECT_FLOAT_EQ(placement.location.x, 300.0f);
    EXPECT_FLOAT_EQ(placement.rotation.x, 45.0f);
    EXPECT_FLOAT_EQ(placement.size.x, 2.0f);
    delete back;
}

TEST_F(ActionTest, DamagedRecordsFailWithoutAnAction) {
    enginetest::BoxRecorder boxes; // the stream reports the short reads
    Qvc_Action action;
    makeKeys(action, kActionReturn, 1, {{0.0f, 1.0f}, {1.0f, 3.0f}});
    action.setSlotSwitch(0, 1);
    // The name is stored even when no such file is found, which gives the record a name length for
    // the cases to damage.
    action.setSound(0, "a.wav");
    const Form& form = kForms[1];
    const std::string path = dir.file("good.bin");
    const std::vector<uint8_t> good = saved(form, path, action);
    // The count follows 4 bytes of type and 2 of repeat.
    const std::size_t count = 6;                  // the key count
    // From the start: 8 bytes of type, repeat and count, two keys of 48 (time 4, placement 44),
    // the sound switch and four slot switches, which puts the length at 124.
    const std::size_t name = 8 + 2 * 48 + 4 + 16; // slot 0's name length
    // The length 300 is refused for its size alone, while 200 is short enough for a path but runs
    // past the end of the file. The cut at 40 falls inside key 0, which covers bytes 8 to 55. The
    // last cut leaves 6 of the 12 spare bytes, so even an incomplete tail must fail.
    const struct {
        const char* what;
        std::size_t offset; // where a word is patched (or the cut, for a truncation)
        int32_t value;
        bool truncate;
    } cases[] = {
        {"key count beyond the file", count, 0x7fff, false},
        {"name longer than a path", name, 300, false},
        {"name beyond the file", name, 200, false},
        {"cut in the keys", 40, 0, true},
        {"cut before the spares", good.size() - 6, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = good;
        if (c.truncate) {
            bytes.resize(c.offset);
        } else if (c.offset == count) {
            // The count is only 16 bits wide, low byte first. Patching a whole word as below would
            // also change the first key's time.
            bytes[c.offset] = uint8_t(c.value);
            bytes[c.offset + 1] = uint8_t(c.value >> 8);
        } else {
            std::memcpy(bytes.data() + c.offset, &c.value, 4);
        }
        const std::string bad = dir.file("bad.bin");
        qvtest::writeFile(bad, bytes);
        // The dummy pointer has to come back as null, so a failed read leaves the caller nothing
        // to delete.
        Qvc_Action* back = reinterpret_cast<Qvc_Action*>(1);
        EXPECT_EQ(loaded(form, bad, back), kErrRead);
        EXPECT_EQ(back, nullptr);
    }
}

// ---- VRML -------------------------------------------------------------------------------------

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    // getline adds no empty line after a final newline, and empty text gives no lines at all.
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

// Writes the nodes, or with routes the ROUTE lines, for part number 4, the number seen in names
// such as Timer0_P4 and PARTS_4. Mode "w" starts the file afresh, so a test can call this
// repeatedly.
std::string vrmlOf(const qvtest::TempDir& dir, const Qvc_Action& action, bool routes) {
    const std::string path = dir.file("action.wrl");
    {
        Qvc_VrmlStream stream(path.c_str(), "w");
        EXPECT_TRUE(stream.isOpen());
        if (routes)
            action.vrmlRouteFileOut(stream, 4);
        else
            action.vrmlFileOut(stream, 4);
    }
    return qvtest::readText(path);
}

// Compares whole lines, so a route that merely begins with the given text does not count.
bool hasLine(const std::vector<std::string>& lines, const std::string& line) {
    for (const std::string& l : lines)
        if (l == line)
            return true;
    return false;
}

TEST_F(ActionTest, ReturningActionWritesItsClosingKey) {
    Qvc_Action action;
    makeKeys(action, kActionReturn, 1, {{0.0f, 0.0f}, {1.0f, 5.0f}, {4.0f, 9.0f}});
    const std::vector<std::string> lines = linesOf(vrmlOf(dir, action, false));
    ASSERT_GE(lines.size(), 12u);
    EXPECT_EQ(lines[0], "DEF Clicker_P4 TouchSensor { }");
    EXPECT_EQ(lines[1], "DEF Timer0_P4 TimeSensor {");
    EXPECT_EQ(lines[2], "cycleInterval 4");
    EXPECT_EQ(lines[3], "}");
    EXPECT_FALSE(hasLine(lines, "loop TRUE enabled FALSE")); // repeat 1
    EXPECT_EQ(lines[4], "DEF Anim0-0_P4 PositionInterpolator {");
    EXPECT_EQ(lines[5], "key   [");
    // Key times become fractions of the cycle of 4 seconds: time 1 gives 0.25. The last key would
    // be 1 but is moved to 0.95, which makes room for a closing key at 1.
    EXPECT_EQ(lines[6], " 0,0.25,0.95,1,");
    EXPECT_EQ(lines[7], "]");
    EXPECT_EQ(lines[8], "keyValue [");
    EXPECT_EQ(lines[9], "0 0 0,");
    EXPECT_EQ(lines[10], "5 0 0,");
    EXPECT_EQ(lines[11], "9 0 0,");
    // The closing key repeats the first value, so three keys give four values and the part ends
    // where it began.
    EXPECT_EQ(lines[12], "0 0 0,");
    EXPECT_TRUE(hasLine(lines, "DEF Anim0-1_P4 OrientationInterpolator {"));
    EXPECT_TRUE(hasLine(lines, "DEF Anim1-2_P4 PositionInterpolator {"));
}

TEST_F(ActionTest, KeysOfEachTypeInVrml) {
    // With keys at 0 and 2, a returning action has its last key at 0.95 and a closing key at 1.
    // Back and forth fits both ways into one cycle, so its last key appears twice at 0.5. Stop at
    // end needs no extra key, since its way back has a timer of its own.
    const struct {
        int32_t type;
        const char* keys;
    } cases[] = {
        {kActionReturn, " 0,0.95,1,"},
        {kActionBackForth, " 0,0.5,0.5,1,"},
        {kActionStopAtEnd, " 0,1,"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        Qvc_Action action;
        makeKeys(action, c.type, 3, {{0.0f, 0.0f}, {2.0f, 6.0f}});
        const std::vector<std::string> lines = linesOf(vrmlOf(dir, action, false));
        EXPECT_TRUE(hasLine(lines, "loop TRUE enabled FALSE"));
        EXPECT_TRUE(hasLine(lines, c.keys));
    }
    // Type 2 goes out and back in its values; type 3's second timer runs them backwards.
    Qvc_Action action;
    makeKeys(action, kActionStopAtEnd, 1, {{0.0f, 0.0f}, {2.0f, 6.0f}});
    const std::vector<std::string> lines = linesOf(vrmlOf(dir, action, false));
    std::vector<std::string> values;
    // Collects the first value of each interpolator. The bound is written as i + 1 so that it does
    // not wrap around when there are no lines.
    for (std::size_t i = 0; i + 1 < lines.size(); ++i)
        if (lines[i] == "keyValue [" && lines[i + 1] != "]")
            values.push_back(lines[i + 1]);
    // Two timers with three interpolators each (location, rotation, size) give six. Entry 0 is the
    // location on the way out, starting at x 0, and entry 3 the location on the way back, starting
    // at x 6.
    ASSERT_EQ(values.size(), 6u);
    EXPECT_EQ(values[0], "0 0 0,");
    EXPECT_EQ(values[3], "6 0 0,");
}

TEST_F(ActionTest, NothingWithoutTheActionOptionOrKeys) {
    Qvc_Action action;
    makeKeys(action, kActionReturn, 1, {{0.0f, 0.0f}, {1.0f, 5.0f}});
    // Takes out only the action bit, so it alone must silence both the nodes and the routes.
    setVrmlOptionWord(kVrmlOptionInitial & ~kVrmlOptionAction);
    EXPECT_EQ(vrmlOf(dir, action, false), "");
    EXPECT_EQ(vrmlOf(dir, action, true), "");
    setVrmlOptionWord(kVrmlOptionInitial);
    ASSERT_EQ(action.setKeyCount(0), 0);
    EXPECT_EQ(vrmlOf(dir, action, false), "");
    // One key at time 0: only the touch sensor.
    Qvc_Action still;
    EXPECT_EQ(vrmlOf(dir, still, false), "DEF Clicker_P4 TouchSensor { }\n");
}

TEST_F(ActionTest, RoutesFollowTypeRepeatAndSounds) {
    Qvc_Action action;
    makeKeys(action, kActionStopAtEnd, 1, {{0.0f, 0.0f}, {2.0f, 6.0f}});
    // Without the JAVA bit the script is an instance of a prototype file, which this test has
    // not installed (the writer says so in a box); the routes are written all the same.
    enginetest::BoxRecorder boxes;
    // The routes form a chain from the touch sensor to the script, from there to a timer, its
    // interpolators and the part. In a name such as Anim1-2 the first digit is the timer and the
    // second the interpolator, where 1 is the rotation.
    std::vector<std::string> lines = linesOf(vrmlOf(dir, action, true));
    EXPECT_TRUE(hasLine(lines, "ROUTE Clicker_P4.touchTime TO DoAnim_P4.startTime"));
    EXPECT_FALSE(hasLine(lines, "ROUTE Timer0_P4.cycleTime TO DoAnim_P4.set_timerEnabled"));
    EXPECT_TRUE(hasLine(lines, "ROUTE DoAnim_P4.reTime TO Timer1_P4.startTime"));
    EXPECT_TRUE(hasLine(lines, "ROUTE Timer1_P4.fraction_changed TO Anim1-2_P4.set_fraction"));
    EXPECT_TRUE(hasLine(lines, "ROUTE Anim1-1_P4.value_changed TO PARTS_4.rotation"));
    EXPECT_FALSE(hasLine(lines, "ROUTE Clicker_P4.isActive TO DoAnim_P4.clicked")); // no JAVA bit

    const std::string file = wave("all.wav");
    action.setSoundSwitch(1);
    for (int32_t s = 0; s < kActionSoundSlots; ++s) {
        action.setSlotSwitch(s, 1);
        ASSERT_EQ(action.setSound(s, file.c_str()), 0);
    }
    // A repeat other than 1 brings in the routes between the first timer and the script that let
    // it run several cycles and be switched off again; with repeat 1 the cycleTime route was
    // absent.
    action.setRepeat(2);
    setVrmlOptionWord(kVrmlOptionInitial | kVrmlOptionJava);
    lines = linesOf(vrmlOf(dir, action, true));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "DEF DoAnim_P4 Script {"); // the script the routes address comes first
    // The four sounds start at different events: the start of the way out, its end, the start of
    // the second timer and the end of the way back.
    for (const char* line : {
             "ROUTE Clicker_P4.isActive TO DoAnim_P4.clicked",
             "ROUTE Timer0_P4.cycleTime TO DoAnim_P4.set_timerEnabled",
             "ROUTE DoAnim_P4.enabled TO Timer0_P4.enabled",
             "ROUTE DoAnim_P4.goTime TO Sound0_P4.startTime",
             "ROUTE DoAnim_P4.goStopedTime TO Sound1_P4.startTime",
             "ROUTE Timer1_P4.startTime TO Sound2_P4.startTime",
             "ROUTE DoAnim_P4.reStopedTime TO Sound3_P4.startTime",
         })
        EXPECT_TRUE(hasLine(lines, line)) << line;

    // The sound nodes: all four slots for type 3, slots 0 and 3 as sounds 0 and 1 otherwise.
    lines = linesOf(vrmlOf(dir, action, false));
    int sounds = 0;
    // rfind with position 0 tests only the start of the line, so this counts the lines that begin
    // with the sound node's text.
    for (const std::string& l : lines)
        sounds += l.rfind("Sound { source DEF Sound", 0) == 0 ? 1 : 0;
    EXPECT_EQ(sounds, 4);
    EXPECT_TRUE(hasLine(lines, "Sound { source DEF Sound3_P4 AudioClip { url [\"all.wav\"] } "
                               "maxBack 10000 maxFront 10000 minBack 10000 minFront 10000}"));
    // A returning action has no second timer and no wait at the far end, so two of the four sounds
    // have no event to start them and are left out.
    action.setType(kActionReturn);
    lines = linesOf(vrmlOf(dir, action, false));
    sounds = 0;
    for (const std::string& l : lines)
        sounds += l.rfind("Sound { source DEF Sound", 0) == 0 ? 1 : 0;
    EXPECT_EQ(sounds, 2);
    lines = linesOf(vrmlOf(dir, action, true));
    EXPECT_FALSE(hasLine(lines, "ROUTE Timer1_P4.startTime TO Sound2_P4.startTime"));
}

TEST_F(ActionTest, StillActionRoutesOnlyItsStartSound) {
    Qvc_Action action; // one key at 0
    // Nothing moves and no sound is set, so there is nothing to connect and not even a script is
    // written.
    EXPECT_EQ(vrmlOf(dir, action, true), "");
    const std::string file = wave("click.wav");
    action.setSoundSwitch(1);
    action.setSlotSwitch(0, 1);
    ASSERT_EQ(action.setSound(0, file.c_str()), 0);
    // With no animation to control, the touch sensor starts the sound directly, without a script
    // in between.
    EXPECT_EQ(vrmlOf(dir, action, true), "ROUTE Clicker_P4.touchTime TO Sound0_P4.startTime\n");
}

} // namespace
