// The engine-side simple audio interface and its platform half.
#include <gtest/gtest.h>

#include <vector>

#include "device/FileUtils.h"
#include "sound/LoopbackKit.h"
#include "sound/QJBufferManager.h"
#include "sound/QJSoundEngine.h"
#include "sound/QJSoundSource.h"
#include "sound/SimpleAudioEngine_objc.h"

using namespace talvik2d;

namespace {

using SimpleAudio = soundkit::LoopbackTest;

TEST_F(SimpleAudio, VolumesAreClamped) {
    Sonavik::SimpleAudioEngine* audio = Sonavik::SimpleAudioEngine::getInstance();
    struct Case {
        float given, stored;
    };
    for (const Case& c : {Case{1.7f, 1.0f}, Case{-0.3f, 0.0f}, Case{0.4f, 0.4f}}) {
        audio->setBackgroundMusicVolume(c.given);
        EXPECT_FLOAT_EQ(audio->getBackgroundMusicVolume(), c.stored);
        audio->setEffectsVolume(c.given);
        EXPECT_FLOAT_EQ(audio->getEffectsVolume(), c.stored);
    }
}

TEST_F(SimpleAudio, MissingFilesAreRefused) {
    Sonavik::SimpleAudioEngine* audio = Sonavik::SimpleAudioEngine::getInstance();
    const unsigned int id = audio->playEffect((soundkit::fixtureDir() + "/none.wav").c_str());
    EXPECT_EQ(id, 267312043u);
    audio->stopEffect(id);
    audio->pauseEffect(id);
    audio->resumeEffect(id);
    EXPECT_EQ(audio->playEffect("relative/none.wav"), 267312043u);
}

TEST_F(SimpleAudio, LockedSourcesLeaveNoneForEffects) {
    const std::string path = soundkit::writeTone("sa-lock.wav", soundkit::FileKind::WAV16, 8000, 0.5, {440.0});
    SimpleAudioEngine* engine = SimpleAudioEngine::sharedEngine();
    std::vector<QJSoundSource*> held;
    for (int i = 0; i < engine->soundEngine()->sourceTotal(); ++i) held.push_back(engine->soundSourceForFile(path));
    for (QJSoundSource* source : held) ASSERT_NE(source, nullptr);
    EXPECT_EQ(engine->soundSourceForFile(path), nullptr);
    EXPECT_EQ(Sonavik::SimpleAudioEngine::getInstance()->playEffect(path.c_str()), 267313068u);
    held.back()->release();
    held.pop_back();
    EXPECT_LT(Sonavik::SimpleAudioEngine::getInstance()->playEffect(path.c_str()), 267312043u);
    for (QJSoundSource* source : held) source->release();
}

TEST_F(SimpleAudio, PathsResolveBeforeTheBufferManager) {
    const std::string path = soundkit::writeTone("sa-shared.wav", soundkit::FileKind::WAV16, 8000, 0.5, {440.0});
    FileUtils* files = FileUtils::getInstance();
    const std::vector<std::string> before = files->getSearchPaths();
    files->addSearchPath(soundkit::fixtureDir());
    Sonavik::SimpleAudioEngine* audio = Sonavik::SimpleAudioEngine::getInstance();
    audio->preloadEffect("sa-shared.wav");
    audio->preloadEffect(path.c_str());
    QJBufferManager* buffers = SimpleAudioEngine::sharedEngine()->bufferManager();
    EXPECT_EQ(buffers->bufferForFile(path, false), 0);
    EXPECT_EQ(buffers->bufferForFile("sa-shared.wav", false), -1) << "only the full path is mapped";
    audio->unloadEffect("sa-shared.wav");
    EXPECT_EQ(buffers->bufferForFile(path, false), -1);
    files->setSearchPaths(before);
    files->purgeCachedEntries();
}

TEST_F(SimpleAudio, PausedEffectsResumeEndedOnesStaySilent) {
    const std::string longer = soundkit::writeTone("sa-long.wav", soundkit::FileKind::WAV16, 44100, 2.0, {440.0});
    const std::string blip = soundkit::writeTone("sa-blip.wav", soundkit::FileKind::WAV16, 44100, 0.05, {880.0});
    Sonavik::SimpleAudioEngine* audio = Sonavik::SimpleAudioEngine::getInstance();
    audio->playEffect(longer.c_str());
    audio->playEffect(blip.c_str());
    soundkit::render(0.1); // the blip ends
    audio->pauseAllEffects();
    soundkit::render(0.02);
    EXPECT_LT(soundkit::peak(soundkit::render(0.05).mix()), 1e-4);
    audio->resumeAllEffects();
    const std::vector<float> mix = soundkit::render(0.2).mix();
    EXPECT_GT(soundkit::goertzel(mix, 44100, 440.0), 1e-3);
    EXPECT_LT(soundkit::goertzel(mix, 44100, 880.0), 1e-6) << "the ended blip stays silent";
}

TEST_F(SimpleAudio, EndThenCallsWorkAgain) {
    const std::string path = soundkit::writeTone("sa-again.wav", soundkit::FileKind::WAV16, 44100, 0.5, {440.0});
    Sonavik::SimpleAudioEngine::getInstance()->playEffect(path.c_str());
    Sonavik::SimpleAudioEngine::end();
    EXPECT_FALSE(SharedALContext::isOpen()) << "end closed the device";
    Sonavik::SimpleAudioEngine* audio = Sonavik::SimpleAudioEngine::getInstance();
    ASSERT_NE(audio, nullptr);
    const unsigned int id = audio->playEffect(path.c_str());
    EXPECT_LT(id, 267312043u);
    EXPECT_GT(soundkit::goertzel(soundkit::render(0.2).mix(), 44100, 440.0), 1e-3);
}

} // namespace
