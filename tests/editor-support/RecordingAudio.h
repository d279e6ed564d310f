#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "sound/SimpleAudioEngine.h"

namespace editortest {

// Writes down every request as "name(arguments)".
class RecordingAudio : public Sonavik::SimpleAudioEngine {
public:
    std::vector<std::string> calls;
    unsigned int nextId = 100;

    void preloadBackgroundMusic(const char* p) override { note("preloadBackgroundMusic", p); }
    void playBackgroundMusic(const char* p, bool loop) override { note("playBackgroundMusic", p, loop); }
    void stopBackgroundMusic(bool release) override { note("stopBackgroundMusic", nullptr, release); }
    void pauseBackgroundMusic() override { note("pauseBackgroundMusic"); }
    void resumeBackgroundMusic() override { note("resumeBackgroundMusic"); }
    void rewindBackgroundMusic() override { note("rewindBackgroundMusic"); }
    bool willPlayBackgroundMusic() override { return note("willPlayBackgroundMusic"), true; }
    bool isBackgroundMusicPlaying() override { return note("isBackgroundMusicPlaying"), true; }
    float getBackgroundMusicVolume() override { return note("getBackgroundMusicVolume"), 0.25f; }
    void setBackgroundMusicVolume(float v) override { note("setBackgroundMusicVolume", nullptr, -1, v); }
    float getEffectsVolume() override { return note("getEffectsVolume"), 0.5f; }
    void setEffectsVolume(float v) override { note("setEffectsVolume", nullptr, -1, v); }
    unsigned int playEffect(const char* p, bool loop, float pitch, float pan, float gain) override {
        calls.push_back("playEffect(" + std::string(p) + "," + std::to_string(loop) + "," + num(pitch) + "," +
                        num(pan) + "," + num(gain) + ")");
        return nextId++;
    }
    void pauseEffect(unsigned int id) override { note("pauseEffect", nullptr, -1, -1, id); }
    void pauseAllEffects() override { note("pauseAllEffects"); }
    void resumeEffect(unsigned int id) override { note("resumeEffect", nullptr, -1, -1, id); }
    void resumeAllEffects() override { note("resumeAllEffects"); }
    void stopEffect(unsigned int id) override { note("stopEffect", nullptr, -1, -1, id); }
    void stopAllEffects() override { note("stopAllEffects"); }
    void preloadEffect(const char* p) override { note("preloadEffect", p); }
    void unloadEffect(const char* p) override { note("unloadEffect", p); }
    void endInstance() override { note("end"); }

private:
    static std::string num(float v) {
        char text[32];
        std::snprintf(text, sizeof text, "%g", static_cast<double>(v));
        return text;
    }
    void note(const char* name, const char* path = nullptr, int flag = -1, float value = -1, long id = -1) {
        std::string args;
        auto add = [&](const std::string& a) { args += (args.empty() ? "" : ",") + a; };
        if (path) add(path);
        if (flag >= 0) add(std::to_string(flag));
        if (value >= 0) add(num(value));
        if (id >= 0) add(std::to_string(id));
        calls.push_back(std::string(name) + "(" + args + ")");
    }
};

} // namespace editortest
