#include "sound/AudioCache.h"

#include <AL/al.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <exception>

#include "device/LoadReport.h"
#include "device/linux/AudioFileReader.h"
#include "runtime/Director.h"
#include "runtime/Scheduler.h"
#include "runtime/Log.h"
#include "runtime/SaturatedInt.h"

namespace talvik2d {
namespace experimental {


bool AudioCache::playableHeader(AudioFileReader& reader, const std::string& fullPath) {
    return reader.open(fullPath) && reader.getChannels() >= 1 && reader.getChannels() <= 2 &&
           reader.getSampleRate() > 0;
}

AudioCache::AudioCache() = default;

AudioCache::~AudioCache() { destroy(); }

void AudioCache::destroy() {
    if (_destroyed.exchange(true)) return;
    // A running decode holds the read mutex until it has stopped writing.
    { std::lock_guard<std::mutex> wait(_readMutex); }
    if (_hasBuffer.exchange(false)) {
        ALuint buffer = _bufferId;
        alDeleteBuffers(1, &buffer);
    }
    // Players start under this mutex, reading the stream buffers.
    std::lock_guard<std::mutex> lock(_playCallbacksMutex);
    for (auto& block : _streamBuffers) std::vector<int16_t>().swap(block);
    _playCallbacks.clear();
}

bool AudioCache::decodeInMemory(AudioFileReader& reader, int64_t claimedFrames) {
    const int bytesPerFrame = _bytesPerFrame;
    const int samplesPerFrame = bytesPerFrame / 2;
    alGetError();
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    ALenum error = alGetError();
    if (error != AL_NO_ERROR) {
        log("AudioEngine: no OpenAL buffer for %s (error %x)", _fullPath.c_str(), error);
        return false;
    }
    _bufferId = buffer;
    _hasBuffer = true;
    // The header's length is a claim: the memory grows as frames arrive, up to it, and the sound is as long as
    // what was decoded.
    const int64_t chunk = _chunkFrames;
    std::vector<int16_t> pcm;
    int64_t frames = 0;
    while (frames < claimedFrames && !_destroyed) {
        const int64_t want = std::min(chunk, claimedFrames - frames);
        pcm.resize(static_cast<size_t>((frames + want) * samplesPerFrame));
        const int64_t got = reader.readFrames16(pcm.data() + frames * samplesPerFrame, want);
        frames += got;
        _bytesRead = frames * bytesPerFrame;
        if (got < want) break;
    }
    if (_destroyed) return false;
    if (frames == 0 && claimedFrames > 0) return false; // no frame decodes
    pcm.resize(static_cast<size_t>(frames * samplesPerFrame));
    _dataSize = static_cast<int>(frames * bytesPerFrame);
    _duration = static_cast<float>(frames) / static_cast<float>(_sampleRate);
    // This OpenAL cannot play from our memory: the whole sound is copied in before it counts as ready.
    alBufferData(buffer, _format, pcm.data(), _dataSize, _sampleRate);
    error = alGetError();
    if (error != AL_NO_ERROR) {
        log("AudioEngine: the OpenAL buffer of %s refused its samples (error %x)", _fullPath.c_str(), error);
        return false;
    }
    _bytesRead = static_cast<int64_t>(_dataSize);
    return true;
}

bool AudioCache::decodeStreamBuffers(AudioFileReader& reader) {
    // At least one frame a buffer, however low the rate: a refill always moves on.
    const unsigned int frames = std::max(1u, saturated<unsigned>(_sampleRate * 0.1));
    _streamFrames = frames;
    _streamBufferBytes = frames * static_cast<unsigned int>(_bytesPerFrame);
    int64_t decoded = 0;
    for (int i = 0; i < kStreamBufferCount; ++i) {
        _streamBuffers[i].assign(static_cast<size_t>(_streamBufferBytes / 2), 0);
        const int64_t got = reader.readFrames16(_streamBuffers[i].data(), frames);
        _streamBufferSizes[i] = static_cast<int>(got * _bytesPerFrame);
        decoded += got;
    }
    return decoded > 0;
}

bool AudioCache::decode(AudioFileReader& reader) {
    // Mono and stereo at a rate: anything else is no sound this engine plays.
    if (!playableHeader(reader, _fullPath)) return false;
    const int channels = reader.getChannels();
    _bytesPerFrame = 2 * channels;
    // Any count a header may give, up to "unknown" (the largest one): sizes are worked out without overflow.
    const int64_t frames = std::max<int64_t>(reader.getFrames(), 0);
    const bool inMemory = frames <= kMaxInMemoryBytes / _bytesPerFrame;
    _dataSize = frames <= INT32_MAX / _bytesPerFrame ? static_cast<int>(frames * _bytesPerFrame) : INT32_MAX;
    _format = channels > 1 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
    _sampleRate = saturatedInt(reader.getSampleRate());
    _duration = static_cast<float>(frames) / static_cast<float>(reader.getSampleRate());
    _chunkFrames = std::max<int64_t>(1, saturated<int64_t>(reader.getSampleRate() * 0.1 * 3));
    return inMemory ? decodeInMemory(reader, frames) : decodeStreamBuffers(reader);
}

void AudioCache::readDataTask() {
    bool ok = false;
    {
        std::lock_guard<std::mutex> reading(_readMutex);
        AudioFileReader reader;
        // Uncached before the task ran: nothing to do.
        if (!_destroyed) {
            // A worker thread: whatever goes wrong ends as a failed load, never past this task.
            try {
                ok = decode(reader);
            } catch (const std::exception&) {
                ok = false;
            }
            // The file is named once, by the name the game gave.
            if (!ok && !_destroyed) LoadReport::cannotLoad("AudioEngine", _name.empty() ? _fullPath : _name);
        }
    }
    {
        std::lock_guard<std::mutex> lock(_playCallbacksMutex);
        if (ok && !_destroyed)
            _ready = true;
        else
            _loadFailed = true;
    }
    _loaded.notify_all();
    invokingPlayCallbacks();
    invokingLoadCallbacks();
}

bool AudioCache::waitForLoad(double boundSeconds) {
    std::unique_lock<std::mutex> lock(_playCallbacksMutex);
    return _loaded.wait_for(lock, std::chrono::duration<double>(boundSeconds),
                            [this] { return _ready || _loadFailed; });
}

void AudioCache::addPlayCallback(const std::function<void()>& callback) {
    std::lock_guard<std::mutex> lock(_playCallbacksMutex);
    if (_ready)
        callback();
    else if (!_loadFailed)
        _playCallbacks.push_back(callback);
}

void AudioCache::invokingPlayCallbacks() {
    std::lock_guard<std::mutex> lock(_playCallbacksMutex);
    std::vector<std::function<void()>> callbacks;
    callbacks.swap(_playCallbacks);
    if (_destroyed) return;
    for (const auto& callback : callbacks) callback();
}

void AudioCache::addLoadCallback(const std::function<void(bool)>& callback) {
    if (_ready)
        callback(true);
    else if (_loadFailed)
        callback(false);
    else
        _loadCallbacks.push_back(callback);
}

void AudioCache::invokingLoadCallbacks() {
    // A late delivery finds the entry gone or destroyed and does nothing.
    std::weak_ptr<AudioCache> entry = weak_from_this();
    // Called from the loading thread too: never through getInstance, which could make a director there.
    Director::performInEngineThread([entry] {
        std::shared_ptr<AudioCache> self = entry.lock();
        if (!self || self->_destroyed) return;
        std::vector<std::function<void(bool)>> callbacks;
        callbacks.swap(self->_loadCallbacks);
        const bool ready = self->_ready;
        for (const auto& callback : callbacks) callback(ready);
    });
}

} // namespace experimental
} // namespace talvik2d
