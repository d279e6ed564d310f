// The audio engine's static face: ids, limits, profiles, states and the finish callback.
#include <gtest/gtest.h>

#include "device/linux/AppLifecycle.h"
#include "device/linux/AudioSession.h"
#include "sound/AudioEngineImpl.h"
#include "sound/LoopbackKit.h"

using namespace talvik2d;
using experimental::AudioEngine;
using experimental::AudioProfile;
using State = experimental::AudioEngine::AudioState;

namespace {

class FrontEnd : public soundkit::LoopbackTest {
protected:
    void SetUp() override {
        LoopbackTest::SetUp();
        shortTone = soundkit::writeTone("fe-short.wav", soundkit::FileKind::WAV16, 44100, 0.25, {440.0});
        longTone = soundkit::writeTone("fe-long.wav", soundkit::FileKind::WAV16, 44100, 2.0, {440.0});
    }
    void TearDown() override {
        AudioEngine::setMaxAudioInstance(24);
        LoopbackTest::TearDown();
    }
    static bool playing(int id) { return AudioEngine::getState(id) == State::PLAYING; }

    std::string shortTone;
    std::string longTone;
};

TEST_F(FrontEnd, MaxInstanceBounds) {
    struct Case {
        int value;
        bool accepted;
        int limit;
    };
    const Case cases[] = {{0, false, 24}, {-1, false, 24}, {25, false, 24}, {1, true, 1}, {24, true, 24}};
    for (const Case& c : cases) {
        EXPECT_EQ(AudioEngine::setMaxAudioInstance(c.value), c.accepted) << c.value;
        EXPECT_EQ(AudioEngine::getMaxAudioInstance(), c.limit) << c.value;
    }
}

TEST_F(FrontEnd, InstanceLimitRefusesUntilAnIdGoes) {
    ASSERT_TRUE(AudioEngine::setMaxAudioInstance(1));
    const int first = AudioEngine::play2d(longTone);
    ASSERT_GE(first, 0);
    EXPECT_EQ(AudioEngine::play2d(longTone), -1);
    AudioEngine::stop(first);
    EXPECT_GE(AudioEngine::play2d(longTone), 0);
}

TEST_F(FrontEnd, ProfileInstanceLimit) {
    AudioProfile profile;
    profile.name = "shots";
    profile.maxInstances = 2;
    const int a = AudioEngine::play2d(longTone, false, 1.0f, &profile);
    const int b = AudioEngine::play2d(longTone, false, 1.0f, &profile);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    EXPECT_EQ(AudioEngine::play2d(longTone, false, 1.0f, &profile), -1);
    EXPECT_GE(AudioEngine::play2d(longTone), 0) << "sounds without the profile are not limited by it";
    ASSERT_NE(AudioEngine::getProfile("shots"), nullptr);
    EXPECT_EQ(AudioEngine::getProfile(a), AudioEngine::getProfile("shots"));
    AudioEngine::stop(a);
    EXPECT_GE(AudioEngine::play2d(longTone, false, 1.0f, &profile), 0);
}

TEST_F(FrontEnd, ProfileMinimumDelayOnAnInjectedClock) {
    double now = 100.0;
    AudioEngine::setClock([&] { return now; });
    AudioProfile profile;
    profile.name = "steps";
    profile.minDelay = 0.5;
    EXPECT_GE(AudioEngine::play2d(shortTone, false, 1.0f, &profile), 0) << "the first start is never delayed";
    now = 100.2;
    EXPECT_EQ(AudioEngine::play2d(shortTone, false, 1.0f, &profile), -1);
    now = 100.6;
    EXPECT_GE(AudioEngine::play2d(shortTone, false, 1.0f, &profile), 0);
}

TEST_F(FrontEnd, StatesVolumesAndUnregisteredIds) {
    const int id = AudioEngine::play2d(longTone, false, 1.7f);
    ASSERT_GE(id, 0);
    EXPECT_EQ(AudioEngine::getState(id), State::INITIALIZING);
    EXPECT_FLOAT_EQ(AudioEngine::getVolume(id), 1.0f);
    AudioEngine::pause(id);
    EXPECT_EQ(AudioEngine::getState(id), State::INITIALIZING) << "pause waits for the start";
    EXPECT_FLOAT_EQ(AudioEngine::getDuration(id), -1.0f);
    ASSERT_TRUE(soundkit::pumpUntil([&] { return playing(id); }));
    EXPECT_NEAR(AudioEngine::getDuration(id), 2.0f, 1e-4);
    AudioEngine::setVolume(id, -0.3f);
    EXPECT_FLOAT_EQ(AudioEngine::getVolume(id), 0.0f);
    AudioEngine::pause(id);
    EXPECT_EQ(AudioEngine::getState(id), State::PAUSED);
    AudioEngine::resume(id);
    EXPECT_EQ(AudioEngine::getState(id), State::PLAYING);

    const int unknown = 999;
    EXPECT_EQ(AudioEngine::getState(unknown), State::ERROR);
    EXPECT_FLOAT_EQ(AudioEngine::getDuration(unknown), -1.0f);
    EXPECT_FLOAT_EQ(AudioEngine::getCurrentTime(unknown), 0.0f);
    EXPECT_FALSE(AudioEngine::setCurrentTime(unknown, 0.1f));
    EXPECT_FALSE(AudioEngine::isLoop(unknown));
    EXPECT_FLOAT_EQ(AudioEngine::getVolume(unknown), 0.0f);
    EXPECT_EQ(AudioEngine::play2d(soundkit::fixtureDir() + "/missing.wav"), -1);
}

TEST_F(FrontEnd, InMemorySeekAndCurrentTime) {
    const int id = AudioEngine::play2d(longTone);
    ASSERT_TRUE(soundkit::pumpUntil([&] { return playing(id); }));
    EXPECT_TRUE(AudioEngine::setCurrentTime(id, 1.5f));
    EXPECT_NEAR(AudioEngine::getCurrentTime(id), 1.5f, 0.01f);
    soundkit::render(0.25);
    EXPECT_NEAR(AudioEngine::getCurrentTime(id), 1.75f, 0.01f);
}

TEST_F(FrontEnd, FinishCallbackOnTheFirstUpdateAfterTheEnd) {
    const int id = AudioEngine::play2d(shortTone);
    int calls = 0;
    int finishedId = -1;
    std::string finishedPath;
    AudioEngine::setFinishCallback(id, [&](int audioId, const std::string& path) {
        ++calls;
        finishedId = audioId;
        finishedPath = path;
    });
    ASSERT_TRUE(soundkit::pumpUntil([&] { return playing(id); }));
    soundkit::pumpScheduler();
    EXPECT_EQ(calls, 0) << "still playing";
    soundkit::render(0.3);
    soundkit::pumpScheduler();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(finishedId, id);
    EXPECT_EQ(finishedPath, shortTone);
    EXPECT_EQ(AudioEngine::getState(id), State::ERROR);
    EXPECT_EQ(AudioEngine::getImpl()->sourcesInUse(), 0);
    EXPECT_FALSE(AudioEngine::getImpl()->isUpdateScheduled()) << "no players: the update rests";
}

TEST_F(FrontEnd, StopFreesTheSourceAtOnce) {
    const int id = AudioEngine::play2d(longTone);
    ASSERT_TRUE(soundkit::pumpUntil([&] { return playing(id); }));
    EXPECT_EQ(AudioEngine::getImpl()->sourcesInUse(), 1);
    AudioEngine::stop(id);
    EXPECT_EQ(AudioEngine::getImpl()->sourcesInUse(), 0);
    EXPECT_EQ(AudioEngine::getState(id), State::ERROR);
    EXPECT_LT(soundkit::peak(soundkit::render(0.05).mix()), 1e-4);
}

TEST_F(FrontEnd, EndThenPlayStartsAfresh) {
    AudioEngine::getDefaultProfile();
    const int before = AudioEngine::play2d(longTone);
    ASSERT_EQ(before, 0);
    ASSERT_TRUE(soundkit::pumpUntil([&] { return playing(before); }));
    AudioEngine::end();
    EXPECT_EQ(AudioEngine::getState(before), State::ERROR) << "end forgets the old ids";
    const int after = AudioEngine::play2d(longTone);
    EXPECT_EQ(after, 0) << "a new implementation counts from 0";
    EXPECT_EQ(AudioEngine::getState(after), State::INITIALIZING);
    ASSERT_TRUE(soundkit::pumpUntil([&] { return playing(after); }));
    EXPECT_GT(soundkit::goertzel(soundkit::render(0.2).mix(), 44100, 440.0), 1e-3);
}

TEST_F(FrontEnd, UncacheStopsThePathsIds) {
    const int id = AudioEngine::play2d(longTone);
    ASSERT_TRUE(soundkit::pumpUntil([&] { return playing(id); }));
    AudioEngine::uncache(longTone);
    EXPECT_EQ(AudioEngine::getState(id), State::ERROR);
    EXPECT_LT(soundkit::peak(soundkit::render(0.05).mix()), 1e-4);
    soundkit::pumpScheduler();
    const int again = AudioEngine::play2d(longTone);
    EXPECT_TRUE(soundkit::pumpUntil([&] { return playing(again); })) << "decoded afresh";
}

} // namespace

namespace {

TEST_F(FrontEnd, InterruptionsDetachTheContextUntilTheyEnd) {
    ASSERT_TRUE(AudioEngine::lazyInit());
    AudioSession* session = AudioSession::sharedInstance();
    session->reset();
    session->interrupt(true);
    EXPECT_FALSE(SharedALContext::hasCurrentContext());
    session->interrupt(false);
    EXPECT_TRUE(SharedALContext::hasCurrentContext()) << "ended while active: back at once";

    // Ended in the background: back only when the application becomes active, in the ambient category.
    session->interrupt(true);
    AppLifecycle::enterBackground();
    session->interrupt(false);
    EXPECT_FALSE(SharedALContext::hasCurrentContext());
    AppLifecycle::enterForeground();
    EXPECT_TRUE(SharedALContext::hasCurrentContext());
    EXPECT_EQ(session->getCategory(), AudioSession::CategoryAmbient);
    session->reset();
}

} // namespace
