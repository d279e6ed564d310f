#include "sound/SimpleAudioEngine_objc.h"

#include <mutex>

#include "sound/QJAudioManager.h"
#include "sound/QJBufferManager.h"
#include "sound/QJLongAudioSource.h"
#include "sound/QJSoundEngine.h"

namespace talvik2d {

namespace {

std::mutex& simpleAudioEngineClassLock() {
    static std::mutex* lock = new std::mutex();
    return *lock;
}

SimpleAudioEngine* s_sharedSimpleAudioEngine = nullptr;

} // namespace

SimpleAudioEngine* SimpleAudioEngine::sharedEngine() {
    std::lock_guard<std::mutex> lock(simpleAudioEngineClassLock());
    if (!s_sharedSimpleAudioEngine) s_sharedSimpleAudioEngine = new SimpleAudioEngine();
    return s_sharedSimpleAudioEngine;
}

void SimpleAudioEngine::end() {
    SimpleAudioEngine* engine;
    {
        std::lock_guard<std::mutex> lock(simpleAudioEngineClassLock());
        engine = s_sharedSimpleAudioEngine;
        s_sharedSimpleAudioEngine = nullptr;
    }
    if (engine) engine->_audioManager = nullptr;
    QJAudioManager::end();
    if (engine) {
        engine->_bufferManager.reset();
        delete engine;
    }
}

SimpleAudioEngine::SimpleAudioEngine() {
    _audioManager = QJAudioManager::sharedManager();
    _soundEngine = _audioManager->soundEngine();
    _bufferManager = std::make_unique<QJBufferManager>(_soundEngine);
}

SimpleAudioEngine::~SimpleAudioEngine() {
    _audioManager = nullptr;
    _soundEngine = nullptr;
}

void SimpleAudioEngine::preloadBackgroundMusic(const std::string& filePath) {
    _audioManager->preloadBackgroundMusic(filePath);
}

void SimpleAudioEngine::playBackgroundMusic(const std::string& filePath) { playBackgroundMusic(filePath, true); }

void SimpleAudioEngine::playBackgroundMusic(const std::string& filePath, bool loop) {
    _audioManager->playBackgroundMusic(filePath, loop);
}

void SimpleAudioEngine::stopBackgroundMusic() { _audioManager->stopBackgroundMusic(); }
void SimpleAudioEngine::pauseBackgroundMusic() { _audioManager->pauseBackgroundMusic(); }
void SimpleAudioEngine::resumeBackgroundMusic() { _audioManager->resumeBackgroundMusic(); }
void SimpleAudioEngine::rewindBackgroundMusic() { _audioManager->rewindBackgroundMusic(); }
bool SimpleAudioEngine::isBackgroundMusicPlaying() { return _audioManager->isBackgroundMusicPlaying(); }
bool SimpleAudioEngine::willPlayBackgroundMusic() { return _audioManager->willPlayBackgroundMusic(); }

unsigned int SimpleAudioEngine::playEffect(const std::string& filePath, bool loop) {
    return playEffect(filePath, loop, 1.0f, 0.0f, 1.0f);
}

unsigned int SimpleAudioEngine::playEffect(const std::string& filePath, bool loop, float pitch, float pan, float gain) {
    const int soundId = _bufferManager->bufferForFile(filePath, true);
    if (soundId == -1) return kRefusedSoundId;
    return _soundEngine->playSound(soundId, 0, pitch, pan, gain, loop);
}

void SimpleAudioEngine::stopEffect(unsigned int soundId) { _soundEngine->stopSound(soundId); }
void SimpleAudioEngine::pauseEffect(unsigned int soundId) { _soundEngine->pauseSound(soundId); }
void SimpleAudioEngine::resumeEffect(unsigned int soundId) { _soundEngine->resumeSound(soundId); }
void SimpleAudioEngine::stopAllEffects() { _soundEngine->stopAllSounds(); }
void SimpleAudioEngine::pauseAllEffects() { _soundEngine->pauseAllSounds(); }
void SimpleAudioEngine::resumeAllEffects() { _soundEngine->resumeAllSounds(); }

void SimpleAudioEngine::preloadEffect(const std::string& filePath) { _bufferManager->bufferForFile(filePath, true); }

void SimpleAudioEngine::unloadEffect(const std::string& filePath) { _bufferManager->releaseBufferForFile(filePath); }

void SimpleAudioEngine::setMute(bool mute) {
    if (mute == _mute) return;
    _mute = mute;
    _audioManager->setMute(mute);
}

void SimpleAudioEngine::setEnabled(bool enabled) {
    if (enabled == _enabled) return;
    _enabled = enabled;
    _audioManager->setEnabled(enabled);
}

float SimpleAudioEngine::backgroundMusicVolume() { return _audioManager->backgroundMusic()->volume(); }

void SimpleAudioEngine::setBackgroundMusicVolume(float volume) { _audioManager->backgroundMusic()->setVolume(volume); }

float SimpleAudioEngine::effectsVolume() { return _soundEngine->masterGain(); }

void SimpleAudioEngine::setEffectsVolume(float volume) { _soundEngine->setMasterGain(volume); }

QJSoundSource* SimpleAudioEngine::soundSourceForFile(const std::string& filePath) {
    const int soundId = _bufferManager->bufferForFile(filePath, true);
    if (soundId == -1) return nullptr;
    return _soundEngine->soundSourceForSound(soundId, 0);
}

} // namespace talvik2d
