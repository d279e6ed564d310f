#include "sound/AudioEngine.h"

#include <algorithm>
#include <new>

#include "device/FileUtils.h"
#include "device/LoadReport.h"
#include "device/linux/SharedALContext.h"
#include "runtime/Log.h"
#include "runtime/StringUtils.h"
#include "sound/AudioEngineImpl.h"
#include "sound/AudioWorkerPool.h"

namespace talvik2d {
namespace experimental {

const float AudioEngine::TIME_UNKNOWN = -1.0f;
uint32_t AudioEngine::_maxInstances = 24;
std::unordered_map<int, AudioEngine::AudioInstanceInfo> AudioEngine::_audioIDInfoMap;
std::unordered_map<std::string, std::list<int>> AudioEngine::_audioPathIDMap;
std::unordered_map<std::string, AudioEngine::ProfileState> AudioEngine::_audioPathProfileHelperMap;
AudioEngine::ProfileState* AudioEngine::_defaultProfileHelper = nullptr;
AudioEngineImpl* AudioEngine::_audioEngineImpl = nullptr;
AudioWorkerPool* AudioEngine::_threadPool = nullptr;
std::function<double()> AudioEngine::_clock;
int AudioEngine::_implGeneration = 0;

namespace {
float clampAudioVolume(float volume) { return std::max(0.0f, std::min(1.0f, volume)); }
} // namespace

double AudioEngine::now() {
    if (_clock) return _clock();
    // On the game clock a profile's minimum delay counts the game's time, so it refuses the same plays in
    // every run (one second on, as 0 means never played).
    if (_audioEngineImpl && SharedALContext::usesGameClock()) return 1.0 + _audioEngineImpl->getGameSeconds();
    return utils::currentTimeSeconds();
}

void AudioEngine::setClock(const std::function<double()>& clock) { _clock = clock; }

bool AudioEngine::lazyInit() {
    if (!_audioEngineImpl) {
        _audioEngineImpl = new (std::nothrow) AudioEngineImpl();
        if (!_audioEngineImpl) return false;
        if (!_audioEngineImpl->init()) {
            _audioEngineImpl->release();
            _audioEngineImpl = nullptr;
            return false;
        }
    }
    if (_audioEngineImpl && !_threadPool) _threadPool = new AudioWorkerPool(4, false);
    return true;
}

void AudioEngine::end() {
    delete _threadPool;
    _threadPool = nullptr;
    if (_audioEngineImpl) _audioEngineImpl->release();
    _audioEngineImpl = nullptr;
    ++_implGeneration;
    delete _defaultProfileHelper;
    _defaultProfileHelper = nullptr;
    // The next implementation knows none of these ids and counts from 0 again.
    _audioIDInfoMap.clear();
    _audioPathIDMap.clear();
    _audioPathProfileHelperMap.clear();
}

int AudioEngine::play2d(const std::string& filePath, bool loop, float volume, const AudioProfile* profile) {
    if (!lazyInit()) return INVALID_AUDIO_ID;
    if (!FileUtils::getInstance()->isFileExist(filePath)) {
        LoadReport::cannotLoad("AudioEngine", filePath);
        return INVALID_AUDIO_ID;
    }
    ProfileState* profileHelper = _defaultProfileHelper;
    if (profile && (!profileHelper || profile != &profileHelper->profile)) {
        profileHelper = &_audioPathProfileHelperMap[profile->name];
        profileHelper->profile = *profile;
    }
    if (_audioIDInfoMap.size() >= _maxInstances) {
        log("Fail to play %s cause by limited max instance of AudioEngine", filePath.c_str());
        return INVALID_AUDIO_ID;
    }
    if (profileHelper) {
        if (profileHelper->profile.maxInstances != 0 &&
            profileHelper->audioIds.size() >= profileHelper->profile.maxInstances) {
            log("Fail to play %s cause by limited max instance of AudioProfile", filePath.c_str());
            return INVALID_AUDIO_ID;
        }
        if (profileHelper->profile.minDelay > 0.0001) {
            const double current = now();
            if (profileHelper->lastPlayTime > 0.0001 &&
                current - profileHelper->lastPlayTime <= profileHelper->profile.minDelay) {
                log("Fail to play %s cause by limited minimum delay", filePath.c_str());
                return INVALID_AUDIO_ID;
            }
        }
    }
    volume = clampAudioVolume(volume);
    const int audioId = _audioEngineImpl->play2d(filePath, loop, volume);
    if (audioId == INVALID_AUDIO_ID) return INVALID_AUDIO_ID;
    _audioPathIDMap[filePath].push_back(audioId);
    auto it = _audioPathIDMap.find(filePath);
    AudioInstanceInfo& info = _audioIDInfoMap[audioId];
    info.volume = volume;
    info.loop = loop;
    info.filePath = &it->first;
    info.duration = TIME_UNKNOWN;
    info.state = AudioState::INITIALIZING;
    if (profileHelper) {
        profileHelper->lastPlayTime = now();
        profileHelper->audioIds.push_back(audioId);
    }
    info.profileState = profileHelper;
    return audioId;
}

void AudioEngine::setLoop(int audioId, bool loop) {
    auto it = _audioIDInfoMap.find(audioId);
    if (it == _audioIDInfoMap.end() || it->second.loop == loop) return;
    _audioEngineImpl->setLoop(audioId, loop);
    it->second.loop = loop;
}

bool AudioEngine::isLoop(int audioId) {
    auto it = _audioIDInfoMap.find(audioId);
    if (it != _audioIDInfoMap.end()) return it->second.loop;
    log("AudioEngine::isLoop-->The audio instance %d is non-existent", audioId);
    return false;
}

void AudioEngine::setVolume(int audioId, float volume) {
    auto it = _audioIDInfoMap.find(audioId);
    if (it == _audioIDInfoMap.end()) return;
    volume = clampAudioVolume(volume);
    if (it->second.volume == volume) return;
    _audioEngineImpl->setVolume(audioId, volume);
    it->second.volume = volume;
}

float AudioEngine::getVolume(int audioId) {
    auto it = _audioIDInfoMap.find(audioId);
    if (it != _audioIDInfoMap.end()) return it->second.volume;
    log("AudioEngine::getVolume-->The audio instance %d is non-existent", audioId);
    return 0.0f;
}

void AudioEngine::pause(int audioId) {
    auto it = _audioIDInfoMap.find(audioId);
    if (it == _audioIDInfoMap.end() || it->second.state != AudioState::PLAYING) return;
    _audioEngineImpl->pause(audioId);
    it->second.state = AudioState::PAUSED;
}

void AudioEngine::pauseAll() {
    for (auto& entry : _audioIDInfoMap) {
        if (entry.second.state != AudioState::PLAYING) continue;
        _audioEngineImpl->pause(entry.first);
        entry.second.state = AudioState::PAUSED;
    }
}

void AudioEngine::resume(int audioId) {
    auto it = _audioIDInfoMap.find(audioId);
    if (it == _audioIDInfoMap.end() || it->second.state != AudioState::PAUSED) return;
    _audioEngineImpl->resume(audioId);
    it->second.state = AudioState::PLAYING;
}

void AudioEngine::resumeAll() {
    for (auto& entry : _audioIDInfoMap) {
        if (entry.second.state != AudioState::PAUSED) continue;
        _audioEngineImpl->resume(entry.first);
        entry.second.state = AudioState::PLAYING;
    }
}

void AudioEngine::stop(int audioId) {
    if (_audioIDInfoMap.find(audioId) == _audioIDInfoMap.end()) return;
    _audioEngineImpl->stop(audioId);
    removeAudioId(audioId);
}

void AudioEngine::stopAll() {
    if (!_audioEngineImpl) return;
    _audioEngineImpl->stopAll();
    for (auto& entry : _audioIDInfoMap)
        if (entry.second.profileState) entry.second.profileState->audioIds.remove(entry.first);
    _audioPathIDMap.clear();
    _audioIDInfoMap.clear();
}

void AudioEngine::uncache(const std::string& filePath) {
    auto path = _audioPathIDMap.find(filePath);
    if (path != _audioPathIDMap.end()) {
        for (int audioId : path->second) {
            _audioEngineImpl->stop(audioId);
            auto info = _audioIDInfoMap.find(audioId);
            if (info != _audioIDInfoMap.end()) {
                if (info->second.profileState) info->second.profileState->audioIds.remove(audioId);
                _audioIDInfoMap.erase(info);
            }
        }
        _audioPathIDMap.erase(path);
    }
    if (_audioEngineImpl) _audioEngineImpl->uncache(filePath);
}

void AudioEngine::uncacheAll() {
    if (!_audioEngineImpl) return;
    stopAll();
    _audioEngineImpl->uncacheAll();
}

float AudioEngine::getDuration(int audioId) {
    auto it = _audioIDInfoMap.find(audioId);
    if (it == _audioIDInfoMap.end() || it->second.state == AudioState::INITIALIZING) return TIME_UNKNOWN;
    if (it->second.duration == TIME_UNKNOWN) it->second.duration = _audioEngineImpl->getDuration(audioId);
    return it->second.duration;
}

bool AudioEngine::setCurrentTime(int audioId, float seconds) {
    auto it = _audioIDInfoMap.find(audioId);
    if (it == _audioIDInfoMap.end() || it->second.state == AudioState::INITIALIZING) return false;
    return _audioEngineImpl->setCurrentTime(audioId, seconds);
}

float AudioEngine::getCurrentTime(int audioId) {
    auto it = _audioIDInfoMap.find(audioId);
    if (it == _audioIDInfoMap.end() || it->second.state == AudioState::INITIALIZING) return 0.0f;
    return _audioEngineImpl->getCurrentTime(audioId);
}

AudioEngine::AudioState AudioEngine::getState(int audioId) {
    auto it = _audioIDInfoMap.find(audioId);
    return it == _audioIDInfoMap.end() ? AudioState::ERROR : it->second.state;
}

void AudioEngine::setFinishCallback(int audioId, const std::function<void(int, const std::string&)>& callback) {
    if (_audioIDInfoMap.find(audioId) != _audioIDInfoMap.end()) _audioEngineImpl->setFinishCallback(audioId, callback);
}

int AudioEngine::getMaxAudioInstance() { return static_cast<int>(_maxInstances); }

bool AudioEngine::setMaxAudioInstance(int maxInstances) {
    if (maxInstances < 1 || maxInstances > 24) return false;
    _maxInstances = static_cast<uint32_t>(maxInstances);
    return true;
}

AudioProfile* AudioEngine::getProfile(int audioId) {
    auto it = _audioIDInfoMap.find(audioId);
    if (it == _audioIDInfoMap.end() || !it->second.profileState) return nullptr;
    return &it->second.profileState->profile;
}

AudioProfile* AudioEngine::getProfile(const std::string& profileName) {
    auto it = _audioPathProfileHelperMap.find(profileName);
    return it == _audioPathProfileHelperMap.end() ? nullptr : &it->second.profile;
}

AudioProfile* AudioEngine::getDefaultProfile() {
    if (!_defaultProfileHelper) _defaultProfileHelper = new ProfileState();
    return &_defaultProfileHelper->profile;
}

void AudioEngine::preload(const std::string& filePath, const std::function<void(bool)>& callback) {
    lazyInit();
    if (!_audioEngineImpl) return;
    if (!FileUtils::getInstance()->isFileExist(filePath)) {
        LoadReport::cannotLoad("AudioEngine", filePath);
        if (callback) callback(false);
        return;
    }
    _audioEngineImpl->preload(filePath, callback);
}

void AudioEngine::submitTask(const std::function<void()>& task) {
    if (!lazyInit() || !_audioEngineImpl || !_threadPool) return;
    _threadPool->submit(task);
}

void AudioEngine::removeAudioId(int audioId) {
    auto it = _audioIDInfoMap.find(audioId);
    if (it == _audioIDInfoMap.end()) return;
    if (it->second.profileState) it->second.profileState->audioIds.remove(audioId);
    auto path = _audioPathIDMap.find(*it->second.filePath);
    if (path != _audioPathIDMap.end()) path->second.remove(audioId);
    _audioIDInfoMap.erase(it);
}

std::string AudioEngine::_pathOf(int audioId) {
    auto it = _audioIDInfoMap.find(audioId);
    return it == _audioIDInfoMap.end() || !it->second.filePath ? std::string() : *it->second.filePath;
}

void AudioEngine::_setPlaying(int audioId, int generation) {
    if (generation != _implGeneration) return;
    auto it = _audioIDInfoMap.find(audioId);
    if (it != _audioIDInfoMap.end()) it->second.state = AudioState::PLAYING;
}

} // namespace experimental
} // namespace talvik2d
