#pragma once

#include <string>

#include "scene/extras/ParticleSystem.h"
#include "scene/graph/Component.h"

namespace Sonavik {
class SimpleAudioEngine;
}

namespace talvik2d {

// The editor's sound component: one file with a loop flag, every request passed to the simple audio
// engine. As a playable, start plays its file as an effect and stop stops that effect.
class ComAudio : public Component, public PlayableProtocol {
public:
    static const char* const COMPONENT_NAME;

    static ComAudio* create();
    static Ref* createInstance();

    // The engine the components talk to; null restores the shared simple audio engine.
    static void setAudioEngine(Sonavik::SimpleAudioEngine* engine);
    static Sonavik::SimpleAudioEngine* audioEngine();

    bool init() override;
    // Reads an EditorComponentRecord.
    bool deserialize(void* record) override;
    void onEnter() override {}
    void onExit() override;
    void onAdd() override {}
    void onRemove() override;

    void start() override;
    void stop() override;

    void setFile(const char* path) { _file = path ? path : ""; }
    const char* getFile() const { return _file.c_str(); }
    void setLoop(bool loop) { _loop = loop; }
    bool isLoop() const { return _loop; }

    // Ends the engine the component talks to (audioEngine()).
    void end();
    void preloadBackgroundMusic(const char* path);
    void playBackgroundMusic(const char* path, bool loop);
    void playBackgroundMusic(const char* path);
    void playBackgroundMusic();
    void stopBackgroundMusic(bool releaseData);
    void stopBackgroundMusic();
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    void rewindBackgroundMusic();
    bool willPlayBackgroundMusic();
    bool isBackgroundMusicPlaying();
    float getBackgroundMusicVolume();
    void setBackgroundMusicVolume(float volume);
    float getEffectsVolume();
    void setEffectsVolume(float volume);
    unsigned int playEffect(const char* path, bool loop);
    unsigned int playEffect(const char* path);
    unsigned int playEffect();
    void pauseEffect(unsigned int soundId);
    void pauseAllEffects();
    void resumeEffect(unsigned int soundId);
    void resumeAllEffects();
    void stopEffect(unsigned int soundId);
    void stopAllEffects();
    void preloadEffect(const char* path);
    void unloadEffect(const char* path);

protected:
    // Scripts' `new` makes one without create.
    ComAudio();

private:
    void silence();

    std::string _file;
    bool _loop = false;
    unsigned int _startedSoundId = 0;
};

} // namespace talvik2d
