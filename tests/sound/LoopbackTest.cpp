// What the two stacks sound like, rendered on the loopback device.
#include <gtest/gtest.h>

#include <AL/al.h>

#include "sound/AudioEngineImpl.h"
#include "sound/AudioPlayer.h"
#include "sound/LoopbackKit.h"
#include "sound/SimpleAudioEngine_objc.h"

using namespace talvik2d;
using experimental::AudioEngine;
using soundkit::LoopbackTest;

namespace {

using Effects = LoopbackTest;

TEST_F(Effects, ToneWhilePlayingSilenceAfterStop) {
    const std::string path = soundkit::writeTone("lb-440.wav", soundkit::FileKind::WAV16, 44100, 1.0, {440.0});
    Sonavik::SimpleAudioEngine* audio = Sonavik::SimpleAudioEngine::getInstance();
    const unsigned int id = audio->playEffect(path.c_str());
    ASSERT_TRUE(SharedALContext::isLoopback());
    ASSERT_LT(id, 0x0FEEDBABu);
    soundkit::Stereo playing = soundkit::render(0.25);
    const std::vector<float> mix = playing.mix();
    EXPECT_GT(soundkit::goertzel(mix, 44100, 440.0), 100.0 * soundkit::goertzel(mix, 44100, 1000.0));
    EXPECT_GT(soundkit::peak(mix), 0.2);
    audio->stopEffect(id);
    EXPECT_LT(soundkit::peak(soundkit::render(0.1).mix()), 1e-4);
}

TEST_F(Effects, PanPutsTheEnergyOnOneSide) {
    const std::string path = soundkit::writeTone("lb-pan.wav", soundkit::FileKind::WAV16, 44100, 1.0, {440.0});
    Sonavik::SimpleAudioEngine* audio = Sonavik::SimpleAudioEngine::getInstance();
    struct Case {
        float pan;
        bool right;
    };
    for (const Case& c : {Case{1.0f, true}, Case{-1.0f, false}}) {
        const unsigned int id = audio->playEffect(path.c_str(), false, 1.0f, c.pan, 1.0f);
        soundkit::Stereo out = soundkit::render(0.2);
        audio->stopEffect(id);
        const double left = soundkit::energy(out.left), right = soundkit::energy(out.right);
        ASSERT_GT(left + right, 0.0);
        EXPECT_GE((c.right ? right : left) / (left + right), 0.9) << "pan " << c.pan;
    }
}

TEST_F(Effects, GainMuteAndPause) {
    const std::string path = soundkit::writeTone("lb-gain.wav", soundkit::FileKind::WAV16, 44100, 2.0, {440.0});
    Sonavik::SimpleAudioEngine* audio = Sonavik::SimpleAudioEngine::getInstance();
    unsigned int id = audio->playEffect(path.c_str(), true, 1.0f, 0.0f, 1.0f);
    const double full = soundkit::peak(soundkit::render(0.1).mix());
    audio->stopEffect(id);
    id = audio->playEffect(path.c_str(), true, 1.0f, 0.0f, 0.5f);
    const double half = soundkit::peak(soundkit::render(0.1).mix());
    EXPECT_NEAR(half / full, 0.5, 0.05);

    // OpenAL Soft ramps gain changes and stops over its next few milliseconds: those are skipped.
    auto settledPeak = [] {
        soundkit::render(0.02);
        return soundkit::peak(soundkit::render(0.05).mix());
    };
    SimpleAudioEngine::sharedEngine()->setMute(true);
    EXPECT_LT(settledPeak(), 1e-4) << "muted";
    SimpleAudioEngine::sharedEngine()->setMute(false);
    EXPECT_NEAR(settledPeak(), half, 0.05 * full);

    audio->pauseAllEffects();
    EXPECT_LT(settledPeak(), 1e-4) << "paused";
    audio->resumeAllEffects();
    EXPECT_GT(soundkit::peak(soundkit::render(0.05).mix()), 0.5 * half) << "resumed";
    audio->setEffectsVolume(0.0f);
    EXPECT_LT(settledPeak(), 1e-4) << "effects volume 0";
}

class Streamed : public LoopbackTest {
protected:
    // The streaming threads refill sooner, so rendering waits less for them.
    void SetUp() override {
        LoopbackTest::SetUp();
        experimental::AudioPlayer::setStreamWaitMilliseconds(5);
    }
    void TearDown() override {
        LoopbackTest::TearDown();
        experimental::AudioPlayer::setStreamWaitMilliseconds(75);
    }

    // The player's source has refilled every buffer it finished.
    static bool caughtUp(int audioId) {
        experimental::AudioPlayer* player = AudioEngine::getImpl()->getPlayer(audioId);
        if (!player || player->_isDestroyed) return true;
        ALint processed = 0;
        alGetSourcei(player->_alSource, AL_BUFFERS_PROCESSED, &processed);
        return processed == 0;
    }
    static bool playing(int audioId) { return AudioEngine::getState(audioId) == AudioEngine::AudioState::PLAYING; }
};

TEST_F(Streamed, LoopingStreamRunsTwoLoopsWithoutAGap) {
    // 441 Hz at 44.1 kHz: 100 frames a period, so 6.0 s holds whole periods and a loop joins seamlessly.
    const std::string path =
        soundkit::writeTone("lb-stream.wav", soundkit::FileKind::WAV16, 44100, 6.0, {441.0, 441.0});
    const int id = AudioEngine::play2d(path, true, 1.0f);
    ASSERT_GE(id, 0);
    ASSERT_TRUE(soundkit::pumpUntil([&] { return playing(id); }));
    ASSERT_TRUE(AudioEngine::getImpl()->getPlayer(id)->_streamingSource);
    soundkit::Stereo out = soundkit::renderStreaming(12.5, 0.05, [&] { return caughtUp(id); });
    // Any skipped or repeated frame (at the first refill or at a loop point) breaks the sine.
    EXPECT_LT(soundkit::maxDeviationFromSine(out.left, 44100, 441.0), 0.01);
    double quietest = 1.0;
    for (size_t start = 0; start + 4410 <= out.left.size(); start += 4410)
        quietest = std::min(
            quietest, soundkit::peak(std::vector<float>(out.left.begin() + start, out.left.begin() + start + 4410)));
    EXPECT_GT(quietest, 0.3) << "no silent stretch";
    EXPECT_EQ(AudioEngine::getState(id), AudioEngine::AudioState::PLAYING);
}

TEST_F(Streamed, StopWakesTheStreamingThreadAtOnce) {
    const std::string path =
        soundkit::writeTone("lb-stream-stop.wav", soundkit::FileKind::WAV16, 44100, 6.0, {441.0, 441.0});
    // A thread that only woke at the end of its wait would hold stop for a minute.
    experimental::AudioPlayer::setStreamWaitMilliseconds(60000);
    const int id = AudioEngine::play2d(path, false, 1.0f);
    ASSERT_TRUE(soundkit::pumpUntil([&] { return playing(id); }));
    experimental::AudioPlayer* player = AudioEngine::getImpl()->getPlayer(id);
    ASSERT_NE(player, nullptr);
    EXPECT_FALSE(player->streamThreadEnded());
    AudioEngine::stop(id);
    EXPECT_TRUE(player->streamThreadEnded());
    EXPECT_LT(soundkit::peak(soundkit::render(0.1).mix()), 1e-4);
    soundkit::pumpScheduler();
    EXPECT_EQ(AudioEngine::getImpl()->getPlayer(id), nullptr) << "the stopped streamed player is reaped";
}

TEST_F(Streamed, NonLoopingStreamEndsAndReportsIt) {
    const std::string path =
        soundkit::writeTone("lb-stream-end.wav", soundkit::FileKind::WAV16, 44100, 6.0, {441.0, 441.0});
    const int id = AudioEngine::play2d(path, false, 1.0f);
    int finishedId = -1;
    std::string finishedPath;
    AudioEngine::setFinishCallback(id, [&](int audioId, const std::string& filePath) {
        finishedId = audioId;
        finishedPath = filePath;
    });
    ASSERT_TRUE(soundkit::pumpUntil([&] { return playing(id); }));
    soundkit::renderStreaming(6.5, 0.05, [&] { return caughtUp(id); });
    EXPECT_FLOAT_EQ(AudioEngine::getCurrentTime(id), AudioEngine::getDuration(id)) << "time stops at the end";
    ASSERT_TRUE(soundkit::pumpUntil([&] { return finishedId == id; }));
    EXPECT_EQ(finishedPath, path);
    EXPECT_EQ(AudioEngine::getState(id), AudioEngine::AudioState::ERROR);
}

} // namespace

namespace {

TEST_F(Streamed, SeeksApplyAtTheNextRefill) {
    // 441 Hz for the first 3 s, 882 Hz after: which tone plays tells where the stream is.
    const std::string path = soundkit::fixtureDir() + "/lb-seek.wav";
    {
        const std::string a =
            soundkit::writeTone("lb-seek-1.wav", soundkit::FileKind::WAV16, 44100, 3.0, {441.0, 441.0});
        const std::string b =
            soundkit::writeTone("lb-seek-2.wav", soundkit::FileKind::WAV16, 44100, 3.0, {882.0, 882.0});
        ASSERT_TRUE(soundkit::concatenate({a, b}, path));
    }
    const int id = AudioEngine::play2d(path, false, 1.0f);
    ASSERT_TRUE(soundkit::pumpUntil([&] { return playing(id); }));
    EXPECT_FALSE(AudioEngine::setCurrentTime(id, -1.0f));
    EXPECT_FALSE(AudioEngine::setCurrentTime(id, 6.0f)) << "at the duration";
    EXPECT_TRUE(AudioEngine::setCurrentTime(id, 4.0f));
    // What was queued (0.3 s) plays first, then the second half.
    soundkit::Stereo queued = soundkit::renderStreaming(0.25, 0.05, [&] { return caughtUp(id); });
    EXPECT_GT(soundkit::goertzel(queued.left, 44100, 441.0), 100.0 * soundkit::goertzel(queued.left, 44100, 882.0));
    soundkit::renderStreaming(0.1, 0.05, [&] { return caughtUp(id); });
    soundkit::Stereo after = soundkit::renderStreaming(0.2, 0.05, [&] { return caughtUp(id); });
    EXPECT_GT(soundkit::goertzel(after.left, 44100, 882.0), 100.0 * soundkit::goertzel(after.left, 44100, 441.0));
    AudioEngine::stop(id);
    EXPECT_FALSE(AudioEngine::setCurrentTime(id, 1.0f)) << "after stop";
}

} // namespace
