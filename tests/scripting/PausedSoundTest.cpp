// A paused director stops the scheduler's updates, not the sounds: on the silent output and the loopback device
// (both on the game's clock under a fixed step) a sound plays on through the pause as it does on a device, and
// its finish is told on the first frame after the pause that finds it over.
#include <string>

#include "DirectorBindingsFixture.h"
#include "device/linux/SharedALContext.h"
#include "sound/AudioEngine.h"
#include "sound/SimpleAudioEngine.h"
#include "sound/SoundKit.h"

using talvik2d::SharedALContext;
using talvik2d::experimental::AudioEngine;

namespace {

constexpr float kStep = 1.0f / 60.0f;

enum class Output { Silent, Loopback };

class PausedSound : public scripttest::DirectorBindings, public testing::WithParamInterface<Output> {
protected:
    void SetUp() override {
        // From a closed output: a stack an earlier test left open would keep its device, whatever is asked below.
        AudioEngine::end();
        Sonavik::SimpleAudioEngine::end();
        ASSERT_FALSE(SharedALContext::isOpen());
        soundkit::useNullBackend();
        if (GetParam() == Output::Loopback) {
            soundkit::useLoopbackDevice();
        } else {
            soundkit::useDefaultDevice();
            SharedALContext::setDeviceName("talvik-no-such-device");
        }
        scripttest::DirectorBindings::SetUp();
        director->setFixedDeltaTime(kStep);
    }
    void TearDown() override {
        AudioEngine::end();
        director->resume();
        scripttest::DirectorBindings::TearDown();
        SharedALContext::setGameClock(false);
        SharedALContext::setDeviceName("");
        soundkit::useDefaultDevice();
    }

    // Plays the tone before frame 1, pauses the director for the frames after frame pauseAfter, and answers the
    // frame on which its finish is told (-1: none in 200 frames).
    int finishFrame(const std::string& tone, int pauseAfter, int pausedFrames) {
        const int id = AudioEngine::play2d(tone);
        EXPECT_GE(id, 0);
        EXPECT_EQ(SharedALContext::isSilentOutput(), GetParam() == Output::Silent);
        int frame = 0;
        int finished = -1;
        AudioEngine::setFinishCallback(id, [&](int, const std::string&) { finished = frame; });
        for (frame = 1; frame <= 200 && finished < 0; ++frame) {
            if (frame == pauseAfter + 1) director->pause();
            if (frame == pauseAfter + 1 + pausedFrames) director->resume();
            director->mainLoop();
        }
        AudioEngine::end();
        return finished;
    }
};

TEST_P(PausedSound, ASoundPlaysOnThroughAPausedDirector) {
    // Half a second: thirty frames of the fixed step; a paused frame is a quarter of a second.
    const std::string tone = soundkit::writeTone("paused-tone.wav", soundkit::FileKind::WAV16, 44100, 0.5, {440.0});
    const int unpaused = finishFrame(tone, 1000, 0);
    ASSERT_GE(unpaused, 30);
    ASSERT_LE(unpaused, 31);
    struct Case {
        const char* name;
        int pauseAfter;
        int pausedFrames;
        int expected;
    };
    const Case cases[] = {
        // 0.1 s, then a paused frame of 0.25 s and the frame after the pause, which moves no time: 9 frames of
        // sound are left.
        {"ends after the pause", 6, 1, unpaused - 15 + 2},
        // It ended during the second, told on the first frame after it.
        {"ends during the pause", 10, 4, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(finishFrame(tone, c.pauseAfter, c.pausedFrames), c.expected);
        EXPECT_FALSE(director->isPaused());
    }
}

INSTANTIATE_TEST_SUITE_P(Outputs, PausedSound, testing::Values(Output::Silent, Output::Loopback),
                         [](const testing::TestParamInfo<Output>& info) {
                             return info.param == Output::Silent ? "Silent" : "Loopback";
                         });

} // namespace
