// Background music and the audio manager: loading, loops, pause and resume, mute, modes, interruptions.
#include <gtest/gtest.h>

#include "device/linux/AppLifecycle.h"
#include "device/linux/ApplicationNotifications.h"
#include "device/linux/AudioSession.h"
#include "device/linux/LongAudioPlayer.h"
#include "device/linux/NotificationCenter.h"
#include "sound/LoopbackKit.h"
#include "sound/QJAudioManager.h"
#include "sound/QJLongAudioSource.h"
#include "sound/QJNotifications.h"
#include "sound/SimpleAudioEngine_objc.h"

using namespace talvik2d;

namespace {

class Music : public soundkit::LoopbackTest {
protected:
    void SetUp() override {
        LoopbackTest::SetUp();
        LongAudioPlayer::setStreamWaitMilliseconds(5);
        AudioSession::sharedInstance()->reset();
        music = soundkit::writeTone("m-660.ogg", soundkit::FileKind::OGG, 44100, 1.0, {660.0, 660.0});
        other = soundkit::writeTone("m-330.wav", soundkit::FileKind::WAV16, 44100, 1.0, {330.0});
    }
    void TearDown() override {
        LoopbackTest::TearDown();
        AudioSession::sharedInstance()->reset();
        QJAudioManager::setActivationRetryDelay(0.5);
        LongAudioPlayer::setStreamWaitMilliseconds(50);
    }
    static QJAudioManager* manager() { return SimpleAudioEngine::sharedEngine()->audioManager(); }
    static LongAudioPlayer* player() { return manager()->backgroundMusic()->audioSourcePlayer(); }
    // Renders while the music's streaming thread keeps its buffers full.
    static soundkit::Stereo listen(double seconds) {
        return soundkit::renderStreaming(seconds, 0.05, [] {
            LongAudioPlayer* p = player();
            return !p || p->isStreamCaughtUp();
        });
    }
    static double tone(const soundkit::Stereo& out, double frequency) {
        return soundkit::goertzel(out.mix(), 44100, frequency);
    }

    std::string music;
    std::string other;
};

TEST_F(Music, PlaysPausesResumesAndStops) {
    Sonavik::SimpleAudioEngine* audio = Sonavik::SimpleAudioEngine::getInstance();
    audio->playBackgroundMusic(music.c_str(), true);
    ASSERT_TRUE(SharedALContext::isLoopback());
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    EXPECT_EQ(player()->getNumberOfLoops(), -1);
    EXPECT_GT(tone(listen(0.3), 660.0), 1e-3);

    audio->pauseBackgroundMusic();
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    const double pausedAt = player()->getCurrentTime();
    soundkit::render(0.02);
    EXPECT_LT(soundkit::peak(soundkit::render(0.1).mix()), 1e-4);
    audio->resumeBackgroundMusic();
    EXPECT_NEAR(player()->getCurrentTime(), pausedAt, 0.01) << "continues from where it was";
    EXPECT_GT(tone(listen(0.2), 660.0), 1e-3);

    audio->stopBackgroundMusic(true);
    audio->resumeBackgroundMusic();
    EXPECT_FALSE(audio->isBackgroundMusicPlaying()) << "resume after stop does nothing";
    soundkit::render(0.02);
    EXPECT_LT(soundkit::peak(soundkit::render(0.1).mix()), 1e-4);
}

TEST_F(Music, LoopCountsAndTheEnd) {
    int finished = 0;
    SimpleAudioEngine::sharedEngine();
    manager()->setBackgroundMusicCompletionListener([&] { ++finished; });
    manager()->playBackgroundMusic(other, false);
    EXPECT_EQ(player()->getNumberOfLoops(), 0) << "loop false plays once";
    listen(1.3);
    EXPECT_TRUE(soundkit::pumpUntil([&] { return finished == 1; }));
    EXPECT_FALSE(manager()->isBackgroundMusicPlaying());
    manager()->playBackgroundMusic(other, true);
    EXPECT_EQ(player()->getNumberOfLoops(), -1);
    listen(2.5);
    EXPECT_TRUE(manager()->isBackgroundMusicPlaying()) << "endless";
    EXPECT_EQ(finished, 1);
}

TEST_F(Music, PlayingTheLoadedFileRestartsIt) {
    SimpleAudioEngine* engine = SimpleAudioEngine::sharedEngine();
    engine->playBackgroundMusic(music, true);
    listen(0.5);
    EXPECT_GT(player()->getCurrentTime(), 0.3);
    LongAudioPlayer* before = player();
    engine->playBackgroundMusic(music, true);
    EXPECT_EQ(player(), before) << "the same file keeps its player";
    EXPECT_LT(player()->getCurrentTime(), 0.05);
    engine->playBackgroundMusic(other, true);
    EXPECT_EQ(manager()->backgroundMusic()->audioSourceFilePath(), other);
    EXPECT_GT(tone(listen(0.2), 330.0), 1e-3);
}

TEST_F(Music, MuteKeepsMusicFromStarting) {
    SimpleAudioEngine* engine = SimpleAudioEngine::sharedEngine();
    engine->setMute(true);
    engine->playBackgroundMusic(music, true);
    EXPECT_FALSE(engine->isBackgroundMusicPlaying()) << "loaded, not played";
    engine->pauseBackgroundMusic();
    engine->resumeBackgroundMusic();
    EXPECT_FALSE(engine->isBackgroundMusicPlaying());
    engine->setMute(false);
    engine->setBackgroundMusicVolume(0.5f);
    EXPECT_FLOAT_EQ(engine->backgroundMusicVolume(), 0.5f);
}

TEST_F(Music, ModesChooseTheCategory) {
    struct Case {
        int mode;
        bool otherAudio;
        const char* category;
        bool willPlay;
    };
    const Case cases[] = {
        {0, false, AudioSession::CategoryAmbient, false},    {1, false, AudioSession::CategorySoloAmbient, true},
        {2, false, AudioSession::CategorySoloAmbient, true}, {2, true, AudioSession::CategoryAmbient, false},
        {3, false, AudioSession::CategoryPlayback, true},    {4, false, AudioSession::CategoryPlayAndRecord, true},
        {7, true, AudioSession::CategoryAmbient, false},
    };
    QJAudioManager* m = QJAudioManager::sharedManager();
    for (const Case& c : cases) {
        AudioSession::sharedInstance()->setOtherAudioPlaying(c.otherAudio);
        m->setMode(c.mode);
        EXPECT_EQ(m->audioSessionCategory(), c.category) << c.mode;
        EXPECT_EQ(AudioSession::sharedInstance()->getCategory(), c.category) << c.mode;
        EXPECT_EQ(m->willPlayBackgroundMusic(), c.willPlay) << c.mode;
    }
    AudioSession::sharedInstance()->setRoute("");
    EXPECT_TRUE(m->isDeviceMuted());
    EXPECT_EQ(m->audioSourceForChannel(2), nullptr);
    QJAudioManager::end();
}

TEST_F(Music, InterruptionDetachesAndRestoresTheContext) {
    QJAudioManager::setActivationRetryDelay(0.0);
    QJAudioManager* m = QJAudioManager::sharedManager();
    AudioSession* session = AudioSession::sharedInstance();
    session->interrupt(true);
    EXPECT_FALSE(SharedALContext::hasCurrentContext());
    EXPECT_FALSE(session->isActive());
    // Activation keeps failing: ten retries, then the context comes back anyway.
    session->failNextActivations(100);
    const int attempts = session->activationAttempts();
    session->interrupt(false);
    EXPECT_EQ(session->activationAttempts() - attempts, 11);
    EXPECT_TRUE(SharedALContext::hasCurrentContext());
    // A play that fails without a context lets the manager restore it.
    session->failNextActivations(0);
    session->interrupt(true);
    ASSERT_FALSE(SharedALContext::hasCurrentContext());
    NotificationCenter::defaultCenter()->postNotification(kQJN_BadAlContext);
    EXPECT_TRUE(SharedALContext::hasCurrentContext());
    EXPECT_TRUE(session->isActive());
    (void)m;
    QJAudioManager::end();
}

TEST_F(Music, AsynchronousCreationHappensOnce) {
    ASSERT_EQ(QJAudioManager::existingManager(), nullptr);
    int initialised = 0;
    NotificationCenter::defaultCenter()->addObserver(&initialised, kQJN_AudioManagerInitialised,
                                                     [&](const Notification&) { ++initialised; });
    const int stateBefore = QJAudioManager::sharedManagerState();
    QJAudioManager::initAsynchronously(1);
    if (stateBefore == QJAudioManager::kAMStateUninitialised) {
        QJAudioManager::initAsynchronously(3); // ignored while initialising or initialised
        QJAudioManager* m = QJAudioManager::sharedManager();
        EXPECT_EQ(m->mode(), 1);
        EXPECT_EQ(initialised, 1);
        EXPECT_EQ(QJAudioManager::sharedManagerState(), QJAudioManager::kAMStateInitialised);
    }
    NotificationCenter::defaultCenter()->removeObserver(&initialised);
    QJAudioManager::end();
    EXPECT_EQ(QJAudioManager::sharedManagerState(), QJAudioManager::kAMStateInitialised) << "end keeps the state";
}

} // namespace

namespace {

TEST_F(Music, ResignHandlingFollowsTheApplication) {
    SimpleAudioEngine* engine = SimpleAudioEngine::sharedEngine();
    QJAudioManager* m = manager();
    m->setResignBehavior(QJAudioManager::kAMRBStop, true);
    engine->playBackgroundMusic(music, true);
    ASSERT_TRUE(engine->isBackgroundMusicPlaying());
    AppLifecycle::willResignActive();
    EXPECT_EQ(AudioSession::sharedInstance()->getCategory(), AudioSession::CategoryAmbient);
    EXPECT_FALSE(engine->isBackgroundMusicPlaying()) << "behaviour 2 stops every channel";
    AppLifecycle::didBecomeActive();
    EXPECT_EQ(AudioSession::sharedInstance()->getCategory(), AudioSession::CategorySoloAmbient) << "mode again";
    EXPECT_FALSE(engine->isBackgroundMusicPlaying());
    ApplicationNotifications::postWillTerminate();
    EXPECT_TRUE(m->backgroundMusic()->audioSourcePlayer() != nullptr);
}

} // namespace
