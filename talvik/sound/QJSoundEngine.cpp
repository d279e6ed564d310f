#include "sound/QJSoundEngine.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <cstdlib>

#include "device/linux/NotificationCenter.h"
#include "device/linux/SharedALContext.h"
#include "sound/QJAsynchBufferLoader.h"
#include "sound/QJAudioFileDecoder.h"
#include "sound/QJNotifications.h"
#include "sound/QJSoundSource.h"
#include "sound/QJUtilities.h"

namespace talvik2d {

namespace {

float s_soundEngineMixerRate = 0.0f;
bool s_soundEngineMixerRateSet = false;

void postBadContextIfNoneCurrent() {
    if (!SharedALContext::hasCurrentContext()) NotificationCenter::defaultCenter()->postNotification(kQJN_BadAlContext);
}

} // namespace

void QJSoundEngine::setMixerSampleRate(float rate) {
    s_soundEngineMixerRate = rate;
    s_soundEngineMixerRateSet = true;
}

float QJSoundEngine::mixerSampleRate() { return s_soundEngineMixerRate; }

QJSoundEngine::QJSoundEngine() {
    _buffers.resize(kInitialBuffers);
    if (_initOpenAL()) {
        int all = _sourceTotal;
        _setUpSourceGroups(&all, 1);
        _functioning = true;
        _preMuteGain = masterGain();
        _mute = false;
        _enabled = true;
        _testGetGain();
    } else {
        _functioning = false;
    }
}

QJSoundEngine::~QJSoundEngine() {
    waitForAsynchLoad();
    if (!_ownsContext) return;
    stopAllSounds();
    _sourceGroups.clear();
    for (int i = 0; i < _sourceTotal; ++i) {
        ALuint source = _sources[i].sourceId;
        alSourcei(source, AL_BUFFER, 0);
        alDeleteSources(1, &source);
        _lastErrorCode = alGetError();
    }
    for (BufferInfo& info : _buffers) {
        ALuint buffer = info.bufferId;
        if (buffer) alDeleteBuffers(1, &buffer);
    }
    _buffers.clear();
    _sources.clear();
    SharedALContext::release();
}

bool QJSoundEngine::_initOpenAL() {
    _context = nullptr;
    if (!s_soundEngineMixerRateSet) setMixerSampleRate(44100.0f);
    // The mixer-rate extension does not exist on this OpenAL; the rate is only recorded.
    if (!SharedALContext::acquire()) return false;
    _ownsContext = true;
    _context = SharedALContext::context();
    _generateBuffers(0, static_cast<int>(_buffers.size()) - 1);
    _generateSources();
    alGetError();
    return true;
}

void QJSoundEngine::_generateSources() {
    _sources.assign(kMaxSources, SourceInfo());
    alGetError();
    _sourceTotal = 0;
    for (int i = 0; i < kMaxSources; ++i) {
        ALuint source = 0;
        alGenSources(1, &source);
        if (alGetError() != AL_NO_ERROR) break;
        _sources[i].sourceId = source;
        alSourcei(source, AL_BUFFER, 0);
        if (alGetError() != AL_NO_ERROR) break;
        _sources[i].usable = true;
        ++_sourceTotal;
    }
    for (int i = _sourceTotal; i < kMaxSources; ++i) _sources[i].usable = false;
}

void QJSoundEngine::_generateBuffers(int firstIndex, int lastIndex) {
    for (int i = firstIndex; i <= lastIndex && i < static_cast<int>(_buffers.size()); ++i) {
        alGetError();
        ALuint buffer = 0;
        alGenBuffers(1, &buffer);
        _buffers[i].bufferId = buffer;
        _buffers[i].data = nullptr;
        _buffers[i].state = alGetError() != AL_NO_ERROR ? 2 : 0;
    }
}

void QJSoundEngine::_testGetGain() {
    if (_sourceTotal == 0) return;
    ALuint source = _sources[0].sourceId;
    alSourcef(source, AL_GAIN, 0.0f);
    alSourcef(source, AL_GAIN, 0.7f);
    ALfloat read = 0.0f;
    alGetSourcef(source, AL_GAIN, &read);
    _getGainWorks = read == 0.7f;
}

void QJSoundEngine::setAsynchLoadProgress(float progress) {
    _asynchLoadProgress.store(progress);
    std::lock_guard<std::mutex> lock(_progressListenerLock);
    if (_progressListener) _progressListener(progress);
}

void QJSoundEngine::setAsynchLoadProgressListener(const std::function<void(float)>& listener) {
    std::lock_guard<std::mutex> lock(_progressListenerLock);
    _progressListener = listener;
}

int QJSoundEngine::bufferTotal() {
    std::lock_guard<std::recursive_mutex> lock(_mutexBufferLoad);
    return static_cast<int>(_buffers.size());
}

unsigned int QJSoundEngine::sourceNameAt(int sourceIndex) const {
    if (sourceIndex < 0 || sourceIndex >= _sourceTotal) return 0;
    return _sources[sourceIndex].sourceId;
}

bool QJSoundEngine::sourceIsPlaying(unsigned int sourceId) {
    ALint state = 0;
    alGetSourcei(sourceId, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
}

// --- Source groups

bool QJSoundEngine::defineSourceGroups(const std::vector<int>& definitions) {
    return defineSourceGroups(definitions.data(), static_cast<int>(definitions.size()));
}

bool QJSoundEngine::defineSourceGroups(const int* definitions, int total) {
    return _redefineSourceGroups(definitions, total);
}

bool QJSoundEngine::_redefineSourceGroups(const int* definitions, int total) {
    // Sizes past the created sources would index past the source table.
    long sum = 0;
    for (int i = 0; i < total; ++i) {
        if (definitions[i] < 0) return false;
        sum += definitions[i];
    }
    if (total < 0 || sum > _sourceTotal) return false;
    if (!_sourceGroups.empty()) {
        stopAllSounds();
        _sourceGroups.clear();
    }
    return _setUpSourceGroups(definitions, total);
}

bool QJSoundEngine::_setUpSourceGroups(const int* definitions, int total) {
    _sourceGroups.assign(static_cast<size_t>(total), SourceGroup());
    int next = 0;
    for (int i = 0; i < total; ++i) {
        SourceGroup& group = _sourceGroups[i];
        group.startIndex = 0;
        group.blocked = false;
        group.nonInterruptible = false;
        group.totalSources = definitions[i];
        group.sourceStatuses.resize(static_cast<size_t>(definitions[i]));
        for (int j = 0; j < definitions[i]; ++j) group.sourceStatuses[j] = (next++) << 1;
    }
    return true;
}

void QJSoundEngine::setSourceGroupNonInterruptible(int groupId, bool nonInterruptible) {
    if (groupId >= 0 && groupId < sourceGroupTotal()) _sourceGroups[groupId].nonInterruptible = nonInterruptible;
}

void QJSoundEngine::setSourceGroupEnabled(int groupId, bool enabled) {
    if (groupId < 0 || groupId >= sourceGroupTotal()) return;
    _sourceGroups[groupId].blocked = enabled;
    if (enabled) stopSourceGroup(groupId);
}

bool QJSoundEngine::sourceGroupEnabled(int groupId) const {
    if (groupId < 0 || groupId >= sourceGroupTotal()) return false;
    return _sourceGroups[groupId].blocked;
}

void QJSoundEngine::stopSourceGroup(int groupId) {
    if (!_functioning || groupId < 0 || groupId >= sourceGroupTotal()) return;
    for (int status : _sourceGroups[groupId].sourceStatuses) alSourceStop(_sources[status >> 1].sourceId);
    alGetError();
}

void QJSoundEngine::_lockSource(int sourceIndex, bool lock) {
    for (SourceGroup& group : _sourceGroups) {
        for (int& status : group.sourceStatuses) {
            if ((status >> 1) == sourceIndex) {
                status = lock ? (status | 1) : (status & ~1);
                return;
            }
        }
    }
}

int QJSoundEngine::_getSourceIndexForSourceGroup(int sourceGroupId) {
    if (sourceGroupId < 0 || sourceGroupId >= sourceGroupTotal()) return static_cast<int>(kNoSourceSoundId);
    SourceGroup& group = _sourceGroups[sourceGroupId];
    if (group.totalSources == 0) return static_cast<int>(kNoSourceSoundId);
    group.currentIndex = group.startIndex;
    do {
        const int status = group.sourceStatuses[group.currentIndex];
        if ((status & 1) == 0) {
            const int sourceIndex = status >> 1;
            if (!group.nonInterruptible || !sourceIsPlaying(_sources[sourceIndex].sourceId)) {
                group.startIndex = group.currentIndex + 1;
                if (group.startIndex >= group.totalSources) group.startIndex = 0;
                return sourceIndex;
            }
        }
        group.currentIndex = (group.currentIndex + 1) % group.totalSources;
    } while (group.currentIndex != group.startIndex);
    return static_cast<int>(kNoSourceSoundId);
}

// --- Playing

unsigned int QJSoundEngine::playSound(int soundId, int sourceGroupId, float pitch, float pan, float gain, bool loop) {
    ALuint bufferId = 0;
    {
        std::lock_guard<std::recursive_mutex> lock(_mutexBufferLoad);
        if (!_enabled || !_functioning || soundId < 0 || soundId >= static_cast<int>(_buffers.size()) ||
            _buffers[soundId].state != 1)
            return kRefusedSoundId;
        bufferId = _buffers[soundId].bufferId;
    }
    if (sourceGroupId < 0 || sourceGroupId >= sourceGroupTotal() || _sourceGroups[sourceGroupId].blocked)
        return kRefusedSoundId;
    const int sourceIndex = _getSourceIndexForSourceGroup(sourceGroupId);
    if (sourceIndex == static_cast<int>(kNoSourceSoundId)) return kNoSourceSoundId;
    const ALuint source = _sources[sourceIndex].sourceId;
    alGetError();
    if (sourceIsPlaying(source)) alSourceStop(source);
    alSourcei(source, AL_BUFFER, static_cast<ALint>(bufferId));
    alSourcef(source, AL_PITCH, pitch);
    alSourcei(source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    alSourcef(source, AL_GAIN, gain);
    alSource3f(source, AL_POSITION, pan, 0.0f, 0.0f);
    alGetError();
    alSourcePlay(source);
    _lastErrorCode = alGetError();
    if (_lastErrorCode == AL_NO_ERROR) {
        _sources[sourceIndex].attachedBufferId = bufferId;
        return source;
    }
    postBadContextIfNoneCurrent();
    return kNoSourceSoundId;
}

void QJSoundEngine::stopSound(unsigned int sourceId) {
    if (!_functioning) return;
    alSourceStop(sourceId);
    alGetError();
}

void QJSoundEngine::pauseSound(unsigned int sourceId) {
    if (!_functioning) return;
    alSourcePause(sourceId);
    alGetError();
}

void QJSoundEngine::resumeSound(unsigned int sourceId) {
    if (!_functioning) return;
    ALint state = 0;
    alGetSourcei(sourceId, AL_SOURCE_STATE, &state);
    if (state == AL_PAUSED) alSourcePlay(sourceId);
    alGetError();
}

void QJSoundEngine::stopAllSounds() {
    for (int i = 0; i < _sourceTotal; ++i) alSourceStop(_sources[i].sourceId);
    alGetError();
}

void QJSoundEngine::pauseAllSounds() {
    for (int i = 0; i < _sourceTotal; ++i) pauseSound(_sources[i].sourceId);
}

void QJSoundEngine::resumeAllSounds() {
    for (int i = 0; i < _sourceTotal; ++i) resumeSound(_sources[i].sourceId);
}

QJSoundSource* QJSoundEngine::soundSourceForSound(int soundId, int sourceGroupId) {
    if (!_functioning) return nullptr;
    const int sourceIndex = _getSourceIndexForSourceGroup(sourceGroupId);
    if (sourceIndex == static_cast<int>(kNoSourceSoundId)) return nullptr;
    auto* soundSource = new QJSoundSource(_sources[sourceIndex].sourceId, sourceIndex, this);
    _lockSource(sourceIndex, true);
    if (!_soundSourceAttachToBuffer(soundSource, soundId)) {
        soundSource->release();
        return nullptr;
    }
    soundSource->setPitch(1.0f);
    soundSource->setPan(0.0f);
    soundSource->setGain(1.0f);
    soundSource->setLooping(false);
    return soundSource;
}

bool QJSoundEngine::_soundSourceAttachToBuffer(QJSoundSource* soundSource, int soundId) {
    ALuint bufferId = 0;
    {
        std::lock_guard<std::recursive_mutex> lock(_mutexBufferLoad);
        if (soundId < 0 || soundId >= static_cast<int>(_buffers.size())) return false;
        bufferId = _buffers[soundId].bufferId;
    }
    const ALuint source = soundSource->sourceId();
    if (sourceIsPlaying(source)) alSourceStop(source);
    alGetError();
    alSourcei(source, AL_BUFFER, static_cast<ALint>(bufferId));
    _lastErrorCode = alGetError();
    if (_lastErrorCode != AL_NO_ERROR) return false;
    _sources[soundSource->sourceIndex()].attachedBufferId = bufferId;
    soundSource->_setSoundIdValue(soundId);
    return true;
}

void QJSoundEngine::_soundSourcePreRelease(QJSoundSource* soundSource) {
    _lockSource(static_cast<int>(soundSource->sourceIndex()), false);
}

// --- Gain, mute and enable

float QJSoundEngine::masterGain() {
    if (_mute) return _preMuteGain;
    ALfloat gain = 1.0f;
    alGetListenerf(AL_GAIN, &gain);
    return gain;
}

void QJSoundEngine::setMasterGain(float gain) {
    if (_mute)
        _preMuteGain = gain;
    else
        alListenerf(AL_GAIN, gain);
}

void QJSoundEngine::setMute(bool mute) {
    if (mute == _mute) return;
    if (mute) {
        _preMuteGain = masterGain();
        alListenerf(AL_GAIN, 0.0f);
    } else {
        alListenerf(AL_GAIN, _preMuteGain);
    }
    _mute = mute;
}

void QJSoundEngine::setEnabled(bool enabled) {
    if (enabled == _enabled) return;
    _enabled = enabled;
    if (!enabled) stopAllSounds();
}

// --- Buffers

bool QJSoundEngine::loadBuffer(int soundId, const std::string& filePath) {
    const std::string path = QJUtilities::fullPathFromRelativePath(filePath);
    if (path.empty()) return false;
    int size = 0, format = 0, frequency = 0;
    void* data = QJAudioFileDecoder::loadAudioData(path, &size, &format, &frequency);
    const bool loaded = loadBufferFromData(soundId, data, format, size, frequency);
    std::free(data);
    return loaded;
}

bool QJSoundEngine::_resizeBuffers(int increment) {
    const int oldTotal = static_cast<int>(_buffers.size());
    _buffers.resize(static_cast<size_t>(oldTotal + increment));
    _generateBuffers(oldTotal, oldTotal + increment - 1);
    return true;
}

bool QJSoundEngine::loadBufferFromData(int soundId, const void* soundData, int format, int size, int freq) {
    std::lock_guard<std::recursive_mutex> lock(_mutexBufferLoad);
    if (soundId < 0 || !_functioning) return false;
    const int total = static_cast<int>(_buffers.size());
    if (soundId >= total) {
        const int needed = soundId + 1 - total;
        const int increment = ((needed + kBufferGrowth - 1) / kBufferGrowth) * kBufferGrowth;
        if (!_resizeBuffers(increment)) return false;
    }
    BufferInfo& info = _buffers[soundId];
    if (!soundData) {
        info.state = 2;
        return false;
    }
    if (info.state != 0 && !unloadBuffer(soundId)) return false;
    alGetError();
    alBufferData(info.bufferId, format, soundData, size, freq);
    _lastErrorCode = alGetError();
    if (_lastErrorCode != AL_NO_ERROR) {
        info.state = 2;
        return false;
    }
    info.format = format;
    info.size = size;
    info.frequency = freq;
    info.state = 1;
    return true;
}

bool QJSoundEngine::unloadBuffer(int soundId) {
    std::lock_guard<std::recursive_mutex> lock(_mutexBufferLoad);
    if (soundId < 0 || soundId >= static_cast<int>(_buffers.size())) return false;
    BufferInfo& info = _buffers[soundId];
    for (int i = 0; i < _sourceTotal; ++i) {
        if (_sources[i].attachedBufferId != info.bufferId) continue;
        alSourceStop(_sources[i].sourceId);
        alSourcei(_sources[i].sourceId, AL_BUFFER, 0);
        _lastErrorCode = alGetError();
        if (_lastErrorCode == AL_NO_ERROR) _sources[i].attachedBufferId = 0;
    }
    ALuint buffer = info.bufferId;
    alDeleteBuffers(1, &buffer);
    _lastErrorCode = alGetError();
    if (_lastErrorCode != AL_NO_ERROR) {
        info.state = 2;
        return false;
    }
    alGenBuffers(1, &buffer);
    _lastErrorCode = alGetError();
    if (_lastErrorCode != AL_NO_ERROR) {
        info.state = 2;
        return false;
    }
    info.bufferId = buffer;
    info.state = 0;
    return true;
}

bool QJSoundEngine::validateBufferId(int soundId) {
    std::lock_guard<std::recursive_mutex> lock(_mutexBufferLoad);
    return soundId >= 0 && soundId < static_cast<int>(_buffers.size()) && _buffers[soundId].state == 1;
}

float QJSoundEngine::bufferDurationInSeconds(int soundId) {
    std::lock_guard<std::recursive_mutex> lock(_mutexBufferLoad);
    if (!validateBufferId(soundId)) return -1.0f;
    const BufferInfo& info = _buffers[soundId];
    float factor = 0.0f;
    switch (info.format) {
    case AL_FORMAT_MONO8:
        factor = 1.0f;
        break;
    case AL_FORMAT_MONO16:
    case AL_FORMAT_STEREO8:
        factor = 0.5f;
        break;
    case AL_FORMAT_STEREO16:
        factor = 0.25f;
        break;
    default:
        factor = 0.0f;
        break;
    }
    return factor * static_cast<float>(info.size) / static_cast<float>(info.frequency);
}

int QJSoundEngine::bufferSizeInBytes(int soundId) {
    std::lock_guard<std::recursive_mutex> lock(_mutexBufferLoad);
    return validateBufferId(soundId) ? _buffers[soundId].size : -1;
}

int QJSoundEngine::bufferFrequencyInHertz(int soundId) {
    std::lock_guard<std::recursive_mutex> lock(_mutexBufferLoad);
    return validateBufferId(soundId) ? _buffers[soundId].frequency : -1;
}

void QJSoundEngine::loadBuffersAsynchronously(const std::vector<QJBufferLoadRequest>& requests) {
    std::lock_guard<std::mutex> lock(_asynchLock);
    setAsynchLoadProgress(0.0f);
    if (_asynchThread.joinable()) _asynchThread.join();
    _asynchThread = std::thread([requests, this] { QJAsynchBufferLoader(requests, this).main(); });
}

void QJSoundEngine::waitForAsynchLoad() {
    std::lock_guard<std::mutex> lock(_asynchLock);
    if (_asynchThread.joinable()) _asynchThread.join();
}

} // namespace talvik2d
