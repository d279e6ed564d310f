#include "sound/AudioPlayer.h"

#include <AL/al.h>

#include <chrono>
#include <cstdio>
#include <exception>

#include "device/linux/ALStreamer.h"
#include "device/linux/AudioFileReader.h"
#include "sound/AudioCache.h"
#include "runtime/Log.h"
#include "runtime/SaturatedInt.h"

namespace talvik2d {
namespace experimental {

namespace {
std::atomic<int> s_audioPlayerStreamWait{75};
} // namespace

void AudioPlayer::setStreamWaitMilliseconds(int milliseconds) { s_audioPlayerStreamWait = milliseconds; }

AudioPlayer::AudioPlayer() = default;

AudioPlayer::~AudioPlayer() {
    if (_streamingSource) {
        {
            std::lock_guard<std::mutex> lock(_sleepMutex);
            _isDestroyed = true;
        }
        _sleepCondition.notify_all();
        if (_rotateBufferThread.joinable()) _rotateBufferThread.join();
        alDeleteBuffers(3, _bufferIds);
    }
}

bool AudioPlayer::play2d(const std::shared_ptr<AudioCache>& cache) {
    // Held throughout: once stopped, the source may already be lent to another player.
    std::unique_lock<std::mutex> lock(_sleepMutex);
    if (!cache->isReady() || _isDestroyed) {
        _removeByAudioEngine = true;
        return false;
    }
    _audioCache = cache;
    alSourcei(_alSource, AL_BUFFER, 0);
    alSourcef(_alSource, AL_PITCH, 1.0f);
    alSourcef(_alSource, AL_GAIN, _volume);
    alSourcei(_alSource, AL_LOOPING, AL_FALSE);

    int offsetFrames = 0;
    if (cache->isStreamed()) {
        alGetError();
        alGenBuffers(3, _bufferIds);
        ALenum error = alGetError();
        if (error != AL_NO_ERROR) {
            log("AudioEngine: no OpenAL buffers for a stream (error %x)", error);
            _removeByAudioEngine = true;
            return false;
        }
        _streamingSource = true; // the destructor deletes the buffers from here on
        for (int i = 0; i < 3; ++i) {
            alBufferData(_bufferIds[i], cache->getFormat(), cache->getStreamBuffer(i), cache->getStreamBufferSize(i),
                         cache->getSampleRate());
            offsetFrames += cache->getStreamBufferSize(i) / cache->getBytesPerFrame();
        }
    } else if (_loop) {
        alSourcei(_alSource, AL_LOOPING, AL_TRUE);
    }

    if (_streamingSource) {
        alSourceQueueBuffers(_alSource, 3, _bufferIds);
        // The thread goes on from the frames the entry actually decoded into its three buffers.
        _rotateBufferThread = std::thread(&AudioPlayer::rotateBufferThread, this, offsetFrames);
    } else {
        alSourcei(_alSource, AL_BUFFER, static_cast<ALint>(cache->getBufferId()));
    }
    alGetError();
    alSourcePlay(_alSource);
    lock.unlock();

    ALenum error = alGetError();
    if (error != AL_NO_ERROR) {
        log("AudioEngine: OpenAL cannot play a source (error %x)", error);
        _removeByAudioEngine = true;
        return false;
    }
    _ready = true;
    return true;
}

void AudioPlayer::rotateBufferThread(int offsetFrame) {
    // The player's own thread: a failure ends the stream (the source plays out what is queued), never the process.
    try {
        AudioFileReader reader;
        AudioCache& cache = *_audioCache;
        if (!reader.open(cache.getFullPath())) {
            log("AudioEngine: cannot load %s", cache.getFullPath().c_str()); // gone since it was decoded
        } else {
            if (offsetFrame != 0) reader.seekFrame(offsetFrame);
            ALStreamer streamer(&reader, static_cast<int>(cache.getStreamFrames()), cache.getFormat(),
                                cache.getSampleRate(), cache.getBytesPerFrame());
            for (int i = 0; i < 3; ++i) streamer.noteQueued(cache.getStreamBufferSize(i) / cache.getBytesPerFrame());
            const float duration = cache.getDuration();
            auto beforeEach = [&] {
                if (_timeDirty.exchange(false)) {
                    reader.seekFrame(saturated<int64_t>(_currTime * cache.getSampleRate()));
                } else {
                    float time = _currTime + 0.1f;
                    if (time > duration) time = _loop ? 0.0f : duration;
                    _currTime = time;
                }
            };
            bool refilling = true;
            while (!_isDestroyed) {
                ALint state = 0;
                alGetSourcei(_alSource, AL_SOURCE_STATE, &state);
                if (refilling && state == AL_PLAYING &&
                    !streamer.refillProcessed(
                        _alSource, [this] { return _loop.load(); }, beforeEach)) {
                    // The end without looping: the source plays out what is queued.
                    _currTime = duration;
                    _isDestroyed = true;
                    refilling = false;
                }
                std::unique_lock<std::mutex> lock(_sleepMutex);
                ++_streamPasses;
                _passCondition.notify_all();
                if (_isDestroyed) break;
                _streamWaiting = true;
                _sleepCondition.wait_for(lock, std::chrono::milliseconds(s_audioPlayerStreamWait.load()),
                                         [this] { return _wakeStream || _isDestroyed; });
                _streamWaiting = false;
                _wakeStream = false;
            }
        }
    } catch (const std::exception& error) {
        log("AudioEngine: a stream ended early: %s", error.what());
        _isDestroyed = true;
    }
    {
        std::lock_guard<std::mutex> lock(_sleepMutex);
        _passCondition.notify_all();
    }
    std::lock_guard<std::mutex> lock(_endMutex);
    _streamThreadEnded = true;
    _endCondition.notify_all();
}

void AudioPlayer::catchUpStream(int boundMilliseconds) {
    if (!_streamingSource || _streamThreadEnded) return;
    std::unique_lock<std::mutex> lock(_sleepMutex);
    // A pass running now may have looked at the queue before the output moved: then the next one counts (the
    // wake asked for makes it start at once).
    const uint64_t until = _streamPasses + (_streamWaiting ? 1 : 2);
    _wakeStream = true;
    _sleepCondition.notify_all();
    _passCondition.wait_for(lock, std::chrono::milliseconds(boundMilliseconds),
                            [&] { return _streamPasses >= until || _isDestroyed || _streamThreadEnded; });
}

bool AudioPlayer::waitForStreamThreadEnd(int milliseconds) {
    std::unique_lock<std::mutex> lock(_endMutex);
    return _endCondition.wait_for(lock, std::chrono::milliseconds(milliseconds),
                                  [this] { return _streamThreadEnded.load(); });
}

void AudioPlayer::destroy() {
    {
        std::lock_guard<std::mutex> lock(_sleepMutex);
        if (!_isDestroyed || _ready) {
            alSourceStop(_alSource);
            alSourcei(_alSource, AL_BUFFER, 0);
        }
        _isDestroyed = true;
        if (_streamingSource) _sleepCondition.notify_all();
        // Every stopped player is reaped by the next update, streamed ones included.
        _removeByAudioEngine = true;
        _ready = false;
    }
    // Once this returns the source may be lent to another player: the thread must be done with it.
    if (_rotateBufferThread.joinable()) _rotateBufferThread.join();
}

bool AudioPlayer::setLoop(bool loop) {
    if (_isDestroyed) return false;
    _loop = loop;
    return true;
}

bool AudioPlayer::setTime(float seconds) {
    if (seconds < 0.0f || _isDestroyed || !_audioCache || seconds >= _audioCache->getDuration()) return false;
    _currTime = seconds;
    _timeDirty = true;
    return true;
}

} // namespace experimental
} // namespace talvik2d
