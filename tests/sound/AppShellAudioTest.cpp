// The application shell pauses music and effects in the background and resumes them in the foreground.
#include <gtest/gtest.h>

#include "app/AppDelegate.h"
#include "device/linux/LongAudioPlayer.h"
#include "sound/LoopbackKit.h"
#include "sound/QJAudioManager.h"
#include "sound/QJLongAudioSource.h"
#include "sound/SimpleAudioEngine_objc.h"

using namespace talvik2d;

namespace {

using AppShellAudio = soundkit::LoopbackTest;

TEST_F(AppShellAudio, BackgroundPausesForegroundResumes) {
    const std::string effect = soundkit::writeTone("app-440.wav", soundkit::FileKind::WAV16, 44100, 3.0, {440.0});
    const std::string music = soundkit::writeTone("app-660.wav", soundkit::FileKind::WAV16, 44100, 3.0, {660.0});
    AppDelegate app;
    Sonavik::SimpleAudioEngine* audio = Sonavik::SimpleAudioEngine::getInstance();
    audio->playBackgroundMusic(music.c_str(), true);
    audio->playEffect(effect.c_str());
    LongAudioPlayer* player = SimpleAudioEngine::sharedEngine()->audioManager()->backgroundMusic()->audioSourcePlayer();
    auto listen = [&](double seconds) {
        return soundkit::renderStreaming(seconds, 0.05, [&] { return player->isStreamCaughtUp(); }).mix();
    };
    std::vector<float> before = listen(0.2);
    ASSERT_GT(soundkit::goertzel(before, 44100, 440.0), 1e-3);
    ASSERT_GT(soundkit::goertzel(before, 44100, 660.0), 1e-3);

    app.applicationDidEnterBackground();
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    soundkit::render(0.02);
    EXPECT_LT(soundkit::peak(soundkit::render(0.1).mix()), 1e-4) << "silent in the background";

    app.applicationWillEnterForeground();
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    std::vector<float> after = listen(0.2);
    EXPECT_GT(soundkit::goertzel(after, 44100, 440.0), 1e-3) << "the effect resumed";
    EXPECT_GT(soundkit::goertzel(after, 44100, 660.0), 1e-3) << "the music resumed";
}

TEST_F(AppShellAudio, TheApplicationClosesTheDeviceWhenItGoes) {
    const std::string tone = soundkit::writeTone("app-end.wav", soundkit::FileKind::WAV16, 44100, 1.0, {440.0});
    {
        AppDelegate app;
        Sonavik::SimpleAudioEngine::getInstance()->playEffect(tone.c_str());
        ASSERT_GE(experimental::AudioEngine::play2d(tone), 0);
        ASSERT_TRUE(SharedALContext::isOpen());
    }
    EXPECT_FALSE(SharedALContext::isOpen());
}

} // namespace
