#include "sound/SimpleAudioEngine.h"

#include <algorithm>
#include <new>
#include <string>

#include "device/FileUtils.h"
#include "device/LoadReport.h"
#include "runtime/ScriptEngineProtocol.h"
#include "runtime/ScriptEngineRegistry.h"
#include "sound/SimpleAudioEngine_objc.h"

namespace Sonavik {

namespace {

SimpleAudioEngine* s_simpleAudioEngineFacade = nullptr;

talvik2d::SimpleAudioEngine* platformEngine() { return talvik2d::SimpleAudioEngine::sharedEngine(); }

std::string fullPathOf(const char* filePath) {
    return talvik2d::FileUtils::getInstance()->fullPathForFilename(filePath ? filePath : "");
}

// The full path of a file to load or play: one the search paths do not find is named (the call goes on as
// it did, with the empty path).
std::string loadablePathOf(const char* filePath) {
    std::string fullPath = fullPathOf(filePath);
    if (fullPath.empty() && filePath && *filePath) talvik2d::LoadReport::cannotLoad("SimpleAudioEngine", filePath);
    return fullPath;
}

float clampUnitVolume(float volume) {
    return static_cast<float>(std::max(std::min(static_cast<double>(volume), 1.0), 0.0));
}

} // namespace

SimpleAudioEngine* SimpleAudioEngine::getInstance() {
    if (!s_simpleAudioEngineFacade) s_simpleAudioEngineFacade = new (std::nothrow) SimpleAudioEngine();
    return s_simpleAudioEngineFacade;
}

void SimpleAudioEngine::end() {
    // No Ref destructor tells the script host: a script object kept from before must not reach freed memory.
    if (s_simpleAudioEngineFacade) {
        if (talvik2d::ScriptEngineProtocol* engine = talvik2d::ScriptEngineRegistry::getInstalledEngine()) {
            engine->removeScriptObjectForNative(s_simpleAudioEngineFacade);
        }
    }
    delete s_simpleAudioEngineFacade;
    s_simpleAudioEngineFacade = nullptr;
    talvik2d::SimpleAudioEngine::end();
}

void SimpleAudioEngine::endInstance() {
    if (this == s_simpleAudioEngineFacade) end();
}

SimpleAudioEngine::~SimpleAudioEngine() {}

void SimpleAudioEngine::preloadBackgroundMusic(const char* filePath) {
    platformEngine()->preloadBackgroundMusic(loadablePathOf(filePath));
}

void SimpleAudioEngine::playBackgroundMusic(const char* filePath, bool loop) {
    platformEngine()->playBackgroundMusic(loadablePathOf(filePath), loop);
}

void SimpleAudioEngine::stopBackgroundMusic(bool) { platformEngine()->stopBackgroundMusic(); }
void SimpleAudioEngine::pauseBackgroundMusic() { platformEngine()->pauseBackgroundMusic(); }
void SimpleAudioEngine::resumeBackgroundMusic() { platformEngine()->resumeBackgroundMusic(); }
void SimpleAudioEngine::rewindBackgroundMusic() { platformEngine()->rewindBackgroundMusic(); }
bool SimpleAudioEngine::willPlayBackgroundMusic() { return platformEngine()->willPlayBackgroundMusic(); }
bool SimpleAudioEngine::isBackgroundMusicPlaying() { return platformEngine()->isBackgroundMusicPlaying(); }
float SimpleAudioEngine::getBackgroundMusicVolume() { return platformEngine()->backgroundMusicVolume(); }

void SimpleAudioEngine::setBackgroundMusicVolume(float volume) {
    platformEngine()->setBackgroundMusicVolume(clampUnitVolume(volume));
}

float SimpleAudioEngine::getEffectsVolume() { return platformEngine()->effectsVolume(); }

void SimpleAudioEngine::setEffectsVolume(float volume) { platformEngine()->setEffectsVolume(clampUnitVolume(volume)); }

unsigned int SimpleAudioEngine::playEffect(const char* filePath, bool loop, float pitch, float pan, float gain) {
    return platformEngine()->playEffect(loadablePathOf(filePath), loop, pitch, pan, gain);
}

void SimpleAudioEngine::pauseEffect(unsigned int soundId) { platformEngine()->pauseEffect(soundId); }
void SimpleAudioEngine::pauseAllEffects() { platformEngine()->pauseAllEffects(); }
void SimpleAudioEngine::resumeEffect(unsigned int soundId) { platformEngine()->resumeEffect(soundId); }
void SimpleAudioEngine::resumeAllEffects() { platformEngine()->resumeAllEffects(); }
void SimpleAudioEngine::stopEffect(unsigned int soundId) { platformEngine()->stopEffect(soundId); }
void SimpleAudioEngine::stopAllEffects() { platformEngine()->stopAllEffects(); }

void SimpleAudioEngine::preloadEffect(const char* filePath) {
    platformEngine()->preloadEffect(loadablePathOf(filePath));
}

void SimpleAudioEngine::unloadEffect(const char* filePath) { platformEngine()->unloadEffect(fullPathOf(filePath)); }

} // namespace Sonavik
