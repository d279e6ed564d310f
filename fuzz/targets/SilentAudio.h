#pragma once
// Sound components built from fuzzed files talk to this engine: it plays nothing and opens no device.
#include "editor-support/scene-editor/components/ComAudio.h"
#include "sound/SimpleAudioEngine.h"

namespace fuzzaudio {

class SilentAudio : public Sonavik::SimpleAudioEngine {
public:
    void preloadBackgroundMusic(const char*) override {}
    void playBackgroundMusic(const char*, bool) override {}
    void stopBackgroundMusic(bool) override {}
    void pauseBackgroundMusic() override {}
    void resumeBackgroundMusic() override {}
    void rewindBackgroundMusic() override {}
    bool willPlayBackgroundMusic() override { return false; }
    bool isBackgroundMusicPlaying() override { return false; }
    float getBackgroundMusicVolume() override { return 1; }
    void setBackgroundMusicVolume(float) override {}
    float getEffectsVolume() override { return 1; }
    void setEffectsVolume(float) override {}
    unsigned int playEffect(const char*, bool, float, float, float) override { return 0; }
    void pauseEffect(unsigned int) override {}
    void pauseAllEffects() override {}
    void resumeEffect(unsigned int) override {}
    void resumeAllEffects() override {}
    void stopEffect(unsigned int) override {}
    void stopAllEffects() override {}
    void preloadEffect(const char*) override {}
    void unloadEffect(const char*) override {}
};

inline void silence() {
    static SilentAudio engine;
    talvik2d::ComAudio::setAudioEngine(&engine);
}

} // namespace fuzzaudio
