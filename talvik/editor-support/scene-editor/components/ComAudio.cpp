#include "editor-support/scene-editor/components/ComAudio.h"

#include <new>

#include "device/FileUtils.h"
#include "editor-support/scene-editor/components/EditorComponentRecord.h"
#include "editor-support/scene-editor/legacy/JsonValueHelper.h"
#include "editor-support/scene-editor/widget-readers/WidgetReader.h"
#include "sound/SimpleAudioEngine.h"

namespace talvik2d {

namespace {
Sonavik::SimpleAudioEngine* s_engine = nullptr;
}

const char* const ComAudio::COMPONENT_NAME = "ZQComAudio";

void ComAudio::setAudioEngine(Sonavik::SimpleAudioEngine* engine) { s_engine = engine; }

Sonavik::SimpleAudioEngine* ComAudio::audioEngine() {
    return s_engine ? s_engine : Sonavik::SimpleAudioEngine::getInstance();
}

ComAudio::ComAudio() { _name = COMPONENT_NAME; }

ComAudio* ComAudio::create() {
    auto* component = new (std::nothrow) ComAudio();
    if (!component) return nullptr;
    if (!component->init()) {
        delete component;
        return nullptr;
    }
    component->autorelease();
    return component;
}

Ref* ComAudio::createInstance() { return create(); }

bool ComAudio::init() { return true; }

void ComAudio::silence() {
    if (Sonavik::SimpleAudioEngine* engine = audioEngine()) {
        engine->stopBackgroundMusic(true);
        engine->stopAllEffects();
    }
}

void ComAudio::onExit() { silence(); }
void ComAudio::onRemove() { silence(); }

void ComAudio::start() { _startedSoundId = playEffect(); }
void ComAudio::stop() { stopEffect(_startedSoundId); }

// Every request is the engine's own, on the engine of the moment.
#define TALVIK_AUDIO_CALL(call)                                                                                        \
    do {                                                                                                               \
        if (Sonavik::SimpleAudioEngine* engine = audioEngine()) engine->call;                                          \
    } while (0)
#define TALVIK_AUDIO_VALUE(call, fallback)                                                                             \
    Sonavik::SimpleAudioEngine* engine = audioEngine();                                                                \
    return engine ? engine->call : (fallback)

// The engine the components were given ends, not the shared one behind it.
void ComAudio::end() {
    if (s_engine)
        s_engine->endInstance();
    else
        Sonavik::SimpleAudioEngine::end();
}

void ComAudio::preloadBackgroundMusic(const char* path) {
    TALVIK_AUDIO_CALL(preloadBackgroundMusic(path));
    setFile(path);
    _loop = false;
}
void ComAudio::playBackgroundMusic(const char* path, bool loop) { TALVIK_AUDIO_CALL(playBackgroundMusic(path, loop)); }
void ComAudio::playBackgroundMusic(const char* path) { TALVIK_AUDIO_CALL(playBackgroundMusic(path, false)); }
void ComAudio::playBackgroundMusic() { TALVIK_AUDIO_CALL(playBackgroundMusic(_file.c_str(), _loop)); }
void ComAudio::stopBackgroundMusic(bool releaseData) { TALVIK_AUDIO_CALL(stopBackgroundMusic(releaseData)); }
void ComAudio::stopBackgroundMusic() { TALVIK_AUDIO_CALL(stopBackgroundMusic(false)); }
void ComAudio::pauseBackgroundMusic() { TALVIK_AUDIO_CALL(pauseBackgroundMusic()); }
void ComAudio::resumeBackgroundMusic() { TALVIK_AUDIO_CALL(resumeBackgroundMusic()); }
void ComAudio::rewindBackgroundMusic() { TALVIK_AUDIO_CALL(rewindBackgroundMusic()); }
bool ComAudio::willPlayBackgroundMusic() { TALVIK_AUDIO_VALUE(willPlayBackgroundMusic(), false); }
bool ComAudio::isBackgroundMusicPlaying() { TALVIK_AUDIO_VALUE(isBackgroundMusicPlaying(), false); }
float ComAudio::getBackgroundMusicVolume() { TALVIK_AUDIO_VALUE(getBackgroundMusicVolume(), 0.0f); }
void ComAudio::setBackgroundMusicVolume(float volume) { TALVIK_AUDIO_CALL(setBackgroundMusicVolume(volume)); }
float ComAudio::getEffectsVolume() { TALVIK_AUDIO_VALUE(getEffectsVolume(), 0.0f); }
void ComAudio::setEffectsVolume(float volume) { TALVIK_AUDIO_CALL(setEffectsVolume(volume)); }
unsigned int ComAudio::playEffect(const char* path, bool loop) {
    TALVIK_AUDIO_VALUE(playEffect(path, loop, 1.0f, 0.0f, 1.0f), 0u);
}
unsigned int ComAudio::playEffect(const char* path) { return playEffect(path, false); }
unsigned int ComAudio::playEffect() { return playEffect(_file.c_str(), _loop); }
void ComAudio::pauseEffect(unsigned int soundId) { TALVIK_AUDIO_CALL(pauseEffect(soundId)); }
void ComAudio::pauseAllEffects() { TALVIK_AUDIO_CALL(pauseAllEffects()); }
void ComAudio::resumeEffect(unsigned int soundId) { TALVIK_AUDIO_CALL(resumeEffect(soundId)); }
void ComAudio::resumeAllEffects() { TALVIK_AUDIO_CALL(resumeAllEffects()); }
void ComAudio::stopEffect(unsigned int soundId) { TALVIK_AUDIO_CALL(stopEffect(soundId)); }
void ComAudio::stopAllEffects() { TALVIK_AUDIO_CALL(stopAllEffects()); }
void ComAudio::preloadEffect(const char* path) {
    TALVIK_AUDIO_CALL(preloadEffect(path));
    setFile(path);
    _loop = false;
}
void ComAudio::unloadEffect(const char* path) { TALVIK_AUDIO_CALL(unloadEffect(path)); }

#undef TALVIK_AUDIO_CALL
#undef TALVIK_AUDIO_VALUE

bool ComAudio::deserialize(void* data) {
    if (!data) return false;
    const auto& record = *static_cast<const EditorComponentRecord*>(data);
    ComponentFileRecord fields;
    if (!readComponentFileRecord(record, 4, &fields) || !fields.hasPath || fields.resourceType != 0) return false;
    const bool binary = !record.json;
    bool loop = false;
    if (record.json) {
        loop = JsonValueHelper::getInstance()->getInt(*record.json, "loop") != 0;
    } else {
        std::string text;
        record.memberText(5, &text);
        loop = talvikstudio::WidgetReader::getInstance()->intFromText(text.c_str()) != 0;
    }
    setName(fields.componentName.empty() ? fields.className : fields.componentName);
    if (fields.path.empty()) return binary;
    const std::string filePath = FileUtils::getInstance()->fullPathForFilename(fields.path);
    if (fields.className == "ZQBackgroundAudio") {
        preloadBackgroundMusic(filePath.c_str());
        _loop = loop;
        if (Sonavik::SimpleAudioEngine* engine = audioEngine()) engine->playBackgroundMusic(filePath.c_str(), loop);
        return true;
    }
    if (fields.className == COMPONENT_NAME) {
        preloadEffect(filePath.c_str());
        return true;
    }
    return binary;
}

} // namespace talvik2d
