/*
 * Times the sound player with silent WAV files written for each test, comparing how long playWave
 * takes with what isPlaying says afterwards. The player is state of the whole process, so the
 * fixture stops it around every test. The limits are loose in order to pass on a slow machine, yet
 * tight enough to tell waiting from returning at once.
 */
#include "sound/sound.h"
#include "sound/tests/wavfile.h"

#include "qvtest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Each case runs once on SDL's dummy device and once where no audio driver can be had at all;
// both must behave alike, only silently.
class SoundTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        // The stop comes before the driver is changed: stopAll closes the device, so the next
        // playWave opens one under the new SDL_AUDIODRIVER.
        qvsound::stopAll();
        setenv("SDL_AUDIODRIVER", GetParam(), 1);
    }
    void TearDown() override {
        qvsound::stopAll();
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    qvtest::TempDir dir;
};

TEST_P(SoundTest, WaitingPlayLastsTheSoundAndAsynchronousReturnsAtOnce) {
    const std::string wave = dir.file("half.wav");
    ASSERT_TRUE(soundtest::writeSilentWave(wave, 0.4));

    auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(qvsound::playWave(wave.c_str(), true));
    // The 0.05 s below the sound's 0.4 s is slack for timing.
    EXPECT_GE(secondsSince(start), 0.35);
    EXPECT_LT(secondsSince(start), 3.0);
    EXPECT_FALSE(qvsound::isPlaying());

    start = std::chrono::steady_clock::now();
    EXPECT_TRUE(qvsound::playWave(wave.c_str(), false));
    // Half the sound's length, so a call that waited for the end would fail here.
    EXPECT_LT(secondsSince(start), 0.2);
    EXPECT_TRUE(qvsound::isPlaying());
    // Stopping ends the sound at once.
    qvsound::stopAll();
    EXPECT_FALSE(qvsound::isPlaying());
}

TEST_P(SoundTest, AsynchronousSoundEndsByItself) {
    const std::string wave = dir.file("short.wav");
    ASSERT_TRUE(soundtest::writeSilentWave(wave, 0.1));
    EXPECT_TRUE(qvsound::playWave(wave.c_str(), false));
    const auto start = std::chrono::steady_clock::now();
    // The 3 s bound turns a sound that never ends into a failed expectation instead of a hanging
    // test.
    while (qvsound::isPlaying() && secondsSince(start) < 3.0)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(qvsound::isPlaying());
}

TEST_P(SoundTest, ANewSoundReplacesThePlayingOne) {
    const std::string longWave = dir.file("long.wav");
    const std::string shortWave = dir.file("short.wav");
    ASSERT_TRUE(soundtest::writeSilentWave(longWave, 5.0));
    ASSERT_TRUE(soundtest::writeSilentWave(shortWave, 0.1));
    EXPECT_TRUE(qvsound::playWave(longWave.c_str(), false));
    // Waiting on the short sound must not wait for the long one.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(qvsound::playWave(shortWave.c_str(), true));
    // 2 s lies between the lengths 0.1 s and 5 s, so only the short sound can have been waited
    // for.
    EXPECT_LT(secondsSince(start), 2.0);
    EXPECT_FALSE(qvsound::isPlaying());
}

TEST_P(SoundTest, FilesThatAreNoWavesFail) {
    const std::string text = dir.file("note.wav");
    qvtest::writeText(text, "not a sound at all");
    const struct {
        const char* name;
        std::string path;
    } cases[] = {
        {"missing", dir.file("none.wav")},
        {"not a wave", text},
        {"empty name", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(qvsound::playWave(c.path.c_str(), false));
        EXPECT_FALSE(qvsound::playWave(c.path.c_str(), true));
        EXPECT_FALSE(qvsound::isPlaying());
    }
    // Null stands outside the table because a std::string cannot be made from it.
    EXPECT_FALSE(qvsound::playWave(nullptr, false));
}

INSTANTIATE_TEST_SUITE_P(Drivers, SoundTest, ::testing::Values("dummy", "no-such-driver"));

} // namespace
