#include "sound/AudioCache.h"

#include <AL/al.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "device/linux/AudioFileReader.h"
#include "runtime/Director.h"
#include "runtime/Scheduler.h"

namespace talvik2d {
namespace experimental {

namespace {
constexpr const char* kAudioCacheTask = "void talvik2d::experimental::AudioCache::readDataTask()";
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

bool AudioCache::decodeInMemory(AudioFileReader& reader) {
    const int bytesPerFrame = _bytesPerFrame;
    const int64_t totalFrames = _dataSize / bytesPerFrame;
    std::vector<int16_t> pcm(static_cast<size_t>(_dataSize) / 2);
    alGetError();
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    ALenum error = alGetError();
    if (error != AL_NO_ERROR) {
        printf("%s: attaching audio to buffer fail: %x\n", kAudioCacheTask, error);
        return false;
    }
    _bufferId = buffer;
    _hasBuffer = true;
    const int64_t chunk = _chunkFrames;
    int64_t frames = 0;
    while (frames < totalFrames && !_destroyed) {
        const int64_t want = std::min(chunk, totalFrames - frames);
        const int64_t got = reader.readFrames16(pcm.data() + frames * (bytesPerFrame / 2), want);
        frames += want; // frames the reader did not deliver stay silent
        _bytesRead = frames * bytesPerFrame;
        if (got < want) break;
    }
    if (_destroyed) return false;
    // This OpenAL cannot play from our memory: the whole sound is copied in before it counts as ready.
    alBufferData(buffer, _format, pcm.data(), _dataSize, _sampleRate);
    error = alGetError();
    if (error != AL_NO_ERROR) {
        printf("%s: attaching audio to buffer fail: %x\n", kAudioCacheTask, error);
        return false;
    }
    _bytesRead = static_cast<int64_t>(_dataSize);
    return true;
}

void AudioCache::decodeStreamBuffers(AudioFileReader& reader) {
    const unsigned int frames = static_cast<unsigned int>(_sampleRate * 0.1);
    _streamFrames = frames;
    _streamBufferBytes = frames * static_cast<unsigned int>(_bytesPerFrame);
    for (int i = 0; i < kStreamBufferCount; ++i) {
        _streamBuffers[i].assign(static_cast<size_t>(_streamBufferBytes / 2), 0);
        const int64_t got = reader.readFrames16(_streamBuffers[i].data(), frames);
        _streamBufferSizes[i] = static_cast<int>(got * _bytesPerFrame);
    }
}

void AudioCache::readDataTask() {
    bool ok = false;
    {
        std::lock_guard<std::mutex> reading(_readMutex);
        AudioFileReader reader;
        if (_destroyed) {
            // Uncached before the task ran.
        } else if (!reader.open(_fullPath)) {
            printf("%s: ExtAudioFileOpenURL FAILED, Error = %ld\n", kAudioCacheTask, -1L);
        } else if (reader.getChannels() > 2) {
            printf("%s: Unsupported Format, channel count is greater than stereo\n", kAudioCacheTask);
        } else if (reader.getChannels() < 1 || reader.getSampleRate() <= 0) {
            printf("%s: ExtAudioFileGetProperty(kExtAudioFileProperty_FileDataFormat) FAILED, Error = %ld\n",
                   kAudioCacheTask, -1L);
        } else {
            const int channels = reader.getChannels();
            _bytesPerFrame = 2 * channels;
            const int64_t frames = reader.getFrames();
            _dataSize = static_cast<int>(frames * _bytesPerFrame);
            _format = channels > 1 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
            _sampleRate = static_cast<int>(reader.getSampleRate());
            _duration = static_cast<float>(frames) / static_cast<float>(reader.getSampleRate());
            _chunkFrames = static_cast<int64_t>(reader.getSampleRate() * 0.1 * 3);
            if (_dataSize > kMaxInMemoryBytes) {
                decodeStreamBuffers(reader);
                ok = true;
            } else {
                ok = decodeInMemory(reader);
            }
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
