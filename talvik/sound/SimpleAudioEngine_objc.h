#pragma once

#include <memory>
#include <string>

#include "sound/QJAudioInterruptProtocol.h"

namespace talvik2d {

class QJAudioManager;
class QJBufferManager;
class QJSoundEngine;
class QJSoundSource;

// The platform half of the simple audio engine: music goes to the audio manager, effects through the
// buffer manager to the sound engine. Effect ids are source names (or kRefusedSoundId, kNoSourceSoundId).
class SimpleAudioEngine : public QJAudioInterruptProtocol {
public:
    // Created on first use (under a lock), with the audio manager, its sound engine and a buffer manager.
    static SimpleAudioEngine* sharedEngine();
    // Tears down the manager (and its sound engine), the buffer manager and the engine itself.
    static void end();

    ~SimpleAudioEngine() override;
    SimpleAudioEngine(const SimpleAudioEngine&) = delete;
    SimpleAudioEngine& operator=(const SimpleAudioEngine&) = delete;

    void preloadBackgroundMusic(const std::string& filePath);
    void playBackgroundMusic(const std::string& filePath);
    void playBackgroundMusic(const std::string& filePath, bool loop);
    void stopBackgroundMusic();
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    void rewindBackgroundMusic();
    bool isBackgroundMusicPlaying();
    bool willPlayBackgroundMusic();

    unsigned int playEffect(const std::string& filePath, bool loop);
    unsigned int playEffect(const std::string& filePath, bool loop, float pitch, float pan, float gain);
    void stopEffect(unsigned int soundId);
    void pauseEffect(unsigned int soundId);
    void resumeEffect(unsigned int soundId);
    void stopAllEffects();
    void pauseAllEffects();
    void resumeAllEffects();
    void preloadEffect(const std::string& filePath);
    void unloadEffect(const std::string& filePath);

    bool mute() const override { return _mute; }
    void setMute(bool mute) override;
    bool enabled() const override { return _enabled; }
    void setEnabled(bool enabled) override;

    float backgroundMusicVolume();
    void setBackgroundMusicVolume(float volume);
    float effectsVolume();
    void setEffectsVolume(float volume);

    // A source of group 0 bound to the file's buffer, which the caller drives and releases; null when the
    // file cannot be loaded or no source is free.
    QJSoundSource* soundSourceForFile(const std::string& filePath);

    QJAudioManager* audioManager() const { return _audioManager; }
    QJSoundEngine* soundEngine() const { return _soundEngine; }
    QJBufferManager* bufferManager() const { return _bufferManager.get(); }

private:
    SimpleAudioEngine();

    QJAudioManager* _audioManager = nullptr;
    QJSoundEngine* _soundEngine = nullptr;
    std::unique_ptr<QJBufferManager> _bufferManager;
    bool _mute = false;
    bool _enabled = true;
};

} // namespace talvik2d
