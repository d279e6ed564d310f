// Under a fixed step the silent and loopback outputs follow the game's frames: a run repeats frame for frame.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "device/linux/LongAudioPlayer.h"
#include "device/linux/SharedALContext.h"
#include "runtime/Director.h"
#include "runtime/Scheduler.h"
#include "sound/AudioEngine.h"
#include "sound/AudioEngineImpl.h"
#include "sound/AudioProfile.h"
#include "sound/QJAudioManager.h"
#include "sound/QJLongAudioSource.h"
#include "sound/SimpleAudioEngine.h"
#include "sound/SimpleAudioEngine_objc.h"
#include "sound/SoundKit.h"

using namespace talvik2d;
using experimental::AudioEngine;

namespace {

constexpr float kGameStep = 1.0f / 60.0f;
constexpr int kMostGameFrames = 600;

enum class ClockedOutput { Silent, Loopback };

struct PlayedTone {
    int finishFrame = -1; // -1: no finish within kMostGameFrames
    float positionAtFrame12 = -1.0f;
};

class GameClock : public testing::TestWithParam<ClockedOutput> {
protected:
    void SetUp() override {
        soundkit::useNullBackend();
        if (GetParam() == ClockedOutput::Loopback) {
            soundkit::useLoopbackDevice();
        } else {
            soundkit::useDefaultDevice();
            SharedALContext::setDeviceName("talvik-no-such-device");
        }
        Director::getInstance()->setFixedDeltaTime(kGameStep);
    }
    void TearDown() override {
        AudioEngine::end();
        Sonavik::SimpleAudioEngine::end();
        Director::getInstance()->setFixedDeltaTime(0.0f);
        SharedALContext::setGameClock(false);
        SharedALContext::setDeviceName("");
        soundkit::useDefaultDevice();
        EXPECT_FALSE(SharedALContext::isOpen()) << "a stack kept the device";
    }

    // Plays the tone, then steps frames of the game (one scheduler tick of the fixed step each) until its
    // finish is told.
    PlayedTone play(const std::string& tone) {
        PlayedTone run;
        const int id = AudioEngine::play2d(tone);
        EXPECT_GE(id, 0);
        if (id < 0) return run;
        EXPECT_EQ(GetParam() == ClockedOutput::Silent, SharedALContext::isSilentOutput());
        int frame = 0;
        AudioEngine::setFinishCallback(id, [&](int, const std::string&) { run.finishFrame = frame; });
        Scheduler* scheduler = Director::getInstance()->getScheduler();
        for (frame = 1; frame <= kMostGameFrames && run.finishFrame < 0; ++frame) {
            scheduler->update(kGameStep);
            if (frame == 12) run.positionAtFrame12 = AudioEngine::getCurrentTime(id);
        }
        AudioEngine::end();
        return run;
    }
};

TEST_P(GameClock, AFinishLandsOnTheFrameItsLengthGivesInEveryRun) {
    struct Case {
        const char* name;
        double seconds;
        std::vector<double> channels;
        int frames;       // the sound's length in frames of 1/60 s
        float positionBy; // how far the position may be from the frames' time
    };
    const Case cases[] = {
        {"game-clock-tone.wav", 0.25, {440.0}, 15, kGameStep + 0.001f},
        // Past the in-memory limit: streamed, its thread refilling while frames come far faster than real time.
        // Its position moves in steps of its 0.1 s buffers.
        {"game-clock-streamed.wav", 7.0, {440.0, 660.0}, 420, 0.1f + kGameStep},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string tone = soundkit::writeTone(c.name, soundkit::FileKind::WAV16, 44100, c.seconds, c.channels);
        const PlayedTone first = play(tone);
        const PlayedTone second = play(tone);
        // The frame the sound starts on may add one.
        EXPECT_GE(first.finishFrame, c.frames);
        EXPECT_LE(first.finishFrame, c.frames + 1);
        EXPECT_EQ(first.finishFrame, second.finishFrame) << "the first run finished on frame " << first.finishFrame;
        // The position moves with the frames too: twelve frames are 0.2 s, give or take the starting frame.
        EXPECT_NEAR(first.positionAtFrame12, 0.2f, c.positionBy);
        EXPECT_FLOAT_EQ(first.positionAtFrame12, second.positionAtFrame12);
    }
}

// A sound played during frame 7, from wherever in the frame a game plays it, plays from frame 7 on: 0.25 s is
// fifteen frames, so its finish is told on frame 22, and on frame n the game finds it n - 7 frames in.
TEST_P(GameClock, ASoundPlaysFromTheFrameItWasPlayedOn) {
    const std::string tone =
        soundkit::writeTone("game-clock-frame7.wav", soundkit::FileKind::WAV16, 44100, 0.25, {440.0});
    enum class From { TheGamesFrameUpdate, ATimer, BetweenFrames, TheFirstPlay };
    for (From from : {From::TheFirstPlay, From::TheGamesFrameUpdate, From::ATimer, From::BetweenFrames}) {
        SCOPED_TRACE(static_cast<int>(from));
        // The first play of a run starts the engine in the middle of its frame.
        if (from != From::TheFirstPlay) {
            ASSERT_TRUE(AudioEngine::lazyInit());
        }
        Scheduler* scheduler = Director::getInstance()->getScheduler();
        int frame = 0;
        int id = -1;
        int finishFrame = -1;
        std::vector<float> positions; // as the game's frame update finds it on frames 8 to 20
        float atTheEndOfFrame7 = -1.0f;
        auto play = [&] {
            id = AudioEngine::play2d(tone);
            ASSERT_GE(id, 0);
            AudioEngine::setFinishCallback(id, [&](int, const std::string&) { finishFrame = frame; });
        };
        int game = 0;
        scheduler->schedulePerFrame(
            [&](float) {
                if (frame == 7 && (from == From::TheGamesFrameUpdate || from == From::TheFirstPlay)) play();
                if (id >= 0 && frame >= 8 && frame <= 20) positions.push_back(AudioEngine::getCurrentTime(id));
            },
            &game, 0, false);
        // Timers run after the frame updates.
        if (from == From::ATimer)
            scheduler->schedule([&](float) { if (frame == 7) play(); }, &game, 0.0f, false, "frame7");
        for (frame = 1; frame <= 40 && finishFrame < 0; ++frame) {
            // Before frame 7: an input event, a posted function.
            if (from == From::BetweenFrames && frame == 7) play();
            scheduler->update(kGameStep);
            if (frame == 7) atTheEndOfFrame7 = AudioEngine::getCurrentTime(id);
        }
        scheduler->unscheduleAllForTarget(&game);
        EXPECT_EQ(finishFrame, 22);
        EXPECT_EQ(atTheEndOfFrame7, 0.0f);
        ASSERT_EQ(positions.size(), 13u);
        for (size_t i = 0; i < positions.size(); ++i)
            EXPECT_NEAR(positions[i], float(i + 1) * kGameStep, 0.001f) << "frame " << 8 + i;
        AudioEngine::end();
    }
}

// A frame of a time scaled past all measure (a script's setTimeScale) mixed hours of sound in one step: it
// mixes a few seconds at most, enough to end a short sound on that frame.
TEST_P(GameClock, AHugeStepEndsAShortSoundWithoutMixingItsWholeLength) {
    const std::string tone =
        soundkit::writeTone("game-clock-huge-step.wav", soundkit::FileKind::WAV16, 44100, 0.25, {440.0});
    const int id = AudioEngine::play2d(tone);
    ASSERT_GE(id, 0);
    int finished = -1;
    AudioEngine::setFinishCallback(id, [&](int, const std::string&) { finished = 1; });
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    scheduler->update(kGameStep);
    scheduler->update(1.0e6f);
    for (int frame = 0; frame < 3 && finished < 0; ++frame) scheduler->update(kGameStep);
    EXPECT_EQ(finished, 1);
    AudioEngine::end();
}

TEST_P(GameClock, TheOtherStacksMusicMovesWithTheFramesWhileTheEngineLives) {
    const std::string tone =
        soundkit::writeTone("game-clock-music.wav", soundkit::FileKind::WAV16, 44100, 1.0, {330.0});
    // The engine is up but plays nothing: the shared output still moves frame by frame.
    ASSERT_TRUE(AudioEngine::lazyInit());
    ASSERT_TRUE(SharedALContext::usesGameClock());
    QJAudioManager* manager = SimpleAudioEngine::sharedEngine()->audioManager();
    manager->playBackgroundMusic(tone, false);
    LongAudioPlayer* player = manager->backgroundMusic()->audioSourcePlayer();
    ASSERT_NE(player, nullptr);
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    for (int frame = 1; frame <= 30; ++frame) {
        // The streaming thread refills between frames, as it would within a frame's time.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (!player->isStreamCaughtUp() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        scheduler->update(kGameStep);
    }
    // Thirty frames are half a second, give or take the starting frame.
    EXPECT_NEAR(player->getCurrentTime(), 0.5, kGameStep + 0.001);
    SimpleAudioEngine::end();
}

TEST_P(GameClock, AProfilesMinimumDelayCountsFrames) {
    const std::string tone =
        soundkit::writeTone("game-clock-steps.wav", soundkit::FileKind::WAV16, 44100, 0.05, {440.0});
    AudioProfile profile;
    profile.name = "game-clock-steps";
    profile.minDelay = 0.1;
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    auto step = [&](int frames) {
        for (int i = 0; i < frames; ++i) scheduler->update(kGameStep);
    };
    // Frames take no wall time here: only the game's time may let the next play through.
    struct Case {
        int framesBefore;
        bool plays;
    };
    const Case cases[] = {{0, true}, {0, false}, {5, false}, {2, true}, {5, false}, {2, true}};
    for (const Case& c : cases) {
        step(c.framesBefore);
        EXPECT_EQ(AudioEngine::play2d(tone, false, 1.0f, &profile) >= 0, c.plays) << "after " << c.framesBefore;
    }
}

INSTANTIATE_TEST_SUITE_P(Outputs, GameClock, testing::Values(ClockedOutput::Silent, ClockedOutput::Loopback),
                         [](const testing::TestParamInfo<ClockedOutput>& info) {
                             return info.param == ClockedOutput::Silent ? "Silent" : "Loopback";
                         });

// With an output device a fixed step changes nothing: the device keeps its own time and the update rests.
TEST(GameClockOnADevice, TheDeviceKeepsItsOwnTime) {
    soundkit::useNullBackend();
    soundkit::useDefaultDevice();
    Director::getInstance()->setFixedDeltaTime(kGameStep);
    ASSERT_TRUE(AudioEngine::lazyInit());
    EXPECT_FALSE(SharedALContext::isSilentOutput()); // the null backend's own device
    EXPECT_FALSE(SharedALContext::usesGameClock());
    EXPECT_FALSE(SharedALContext::advanceGameClock(kGameStep));
    EXPECT_FALSE(AudioEngine::getImpl()->isUpdateScheduled());
    AudioEngine::end();
    Director::getInstance()->setFixedDeltaTime(0.0f);
    SharedALContext::setGameClock(false);
    EXPECT_FALSE(SharedALContext::isOpen());
}

} // namespace
