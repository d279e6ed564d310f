#include "device/linux/LongAudioPlayer.h"

#include <AL/al.h>

#include <chrono>

#include "device/linux/ALStreamer.h"
#include "device/linux/AudioFileReader.h"
#include "device/linux/SharedALContext.h"
#include "runtime/Director.h"
#include "runtime/Scheduler.h"
#include "runtime/SaturatedInt.h"

namespace talvik2d {

namespace {
std::atomic<int> s_longAudioPlayerWait{50};
}

void LongAudioPlayer::setStreamWaitMilliseconds(int milliseconds) { s_longAudioPlayerWait = milliseconds; }

bool LongAudioPlayer::isStreamCaughtUp() {
    std::lock_guard<std::mutex> lock(_mutex);
    if (!_prepared || _drained || !_playing) return true;
    ALint processed = 0;
    alGetSourcei(_source, AL_BUFFERS_PROCESSED, &processed);
    return processed == 0;
}

LongAudioPlayer::LongAudioPlayer() : _alive(std::make_shared<std::atomic<bool>>(true)) {}

LongAudioPlayer::~LongAudioPlayer() {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _quit = true;
    }
    _wake.notify_all();
    if (_thread.joinable()) _thread.join();
    _alive->store(false);
    if (_hasSource) {
        alSourceStop(_source);
        alSourcei(_source, AL_BUFFER, 0);
        alDeleteSources(1, &_source);
        alDeleteBuffers(3, _buffers);
        SharedALContext::release();
    }
}

bool LongAudioPlayer::initWithContentsOfFile(const std::string& path) {
    auto reader = std::make_unique<AudioFileReader>();
    if (!reader->open(path) || reader->getChannels() < 1 || reader->getChannels() > 2 || reader->getFrames() <= 0)
        return false;
    if (!SharedALContext::acquire()) return false;
    alGetError();
    alGenSources(1, &_source);
    alGenBuffers(3, _buffers);
    if (alGetError() != AL_NO_ERROR) {
        SharedALContext::release();
        return false;
    }
    _hasSource = true;
    const int channels = reader->getChannels();
    _format = channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
    _sampleRate = saturatedInt(reader->getSampleRate());
    _frames = reader->getFrames();
    _duration = static_cast<double>(_frames) / reader->getSampleRate();
    _reader = std::move(reader);
    _streamer = std::make_unique<ALStreamer>(_reader.get(), _sampleRate / 10, _format, _sampleRate, 2 * channels);
    alSourcef(_source, AL_GAIN, _volume);
    return true;
}

bool LongAudioPlayer::shouldLoopLocked() {
    if (_loopsLeft < 0) return true;
    if (_loopsLeft == 0) return false;
    --_loopsLeft;
    return true;
}

void LongAudioPlayer::requeueFromLocked(int64_t frame) {
    _streamer->unqueueAll(_source);
    _reader->seekFrame(frame);
    _startFrame = frame;
    _streamer->resetPosition(0);
    _drained = _streamer->fillAndQueue(_source, _buffers, 3, false) < 3;
    _prepared = true;
}

bool LongAudioPlayer::prepareToPlay() {
    if (!_reader) return false;
    std::lock_guard<std::mutex> lock(_mutex);
    if (!_prepared) {
        _loopsLeft = _numberOfLoops;
        requeueFromLocked(_startFrame);
    }
    return true;
}

void LongAudioPlayer::startThreadLocked() {
    if (!_thread.joinable()) _thread = std::thread(&LongAudioPlayer::streamLoop, this);
}

bool LongAudioPlayer::play() {
    if (!_reader) return false;
    std::lock_guard<std::mutex> lock(_mutex);
    if (!_prepared) {
        _loopsLeft = _numberOfLoops;
        requeueFromLocked(_startFrame);
    }
    alSourcePlay(_source);
    _playing = true;
    startThreadLocked();
    _wake.notify_all();
    return true;
}

void LongAudioPlayer::pause() {
    if (!_reader) return;
    std::lock_guard<std::mutex> lock(_mutex);
    alSourcePause(_source);
    _playing = false;
}

void LongAudioPlayer::stop() {
    if (!_reader) return;
    std::lock_guard<std::mutex> lock(_mutex);
    if (_prepared) {
        // Keep the position for the next play.
        ALint offset = 0;
        alGetSourcei(_source, AL_SAMPLE_OFFSET, &offset);
        int64_t frame = (_startFrame + _streamer->getPlayedFrames() + offset) % _frames;
        _streamer->unqueueAll(_source);
        _startFrame = frame;
        _prepared = false;
    }
    _playing = false;
}

double LongAudioPlayer::getCurrentTime() {
    if (!_reader) return 0.0;
    std::lock_guard<std::mutex> lock(_mutex);
    int64_t frame = _startFrame;
    if (_prepared) {
        ALint offset = 0;
        alGetSourcei(_source, AL_SAMPLE_OFFSET, &offset);
        frame += _streamer->getPlayedFrames() + offset;
    }
    return static_cast<double>(frame % _frames) / _sampleRate;
}

void LongAudioPlayer::setCurrentTime(double seconds) {
    if (!_reader) return;
    std::lock_guard<std::mutex> lock(_mutex);
    int64_t frame = saturated<int64_t>(seconds * _sampleRate);
    if (frame < 0) frame = 0;
    if (frame >= _frames) frame = _frames - 1;
    if (!_prepared) {
        _startFrame = frame;
        return;
    }
    requeueFromLocked(frame);
    if (_playing) alSourcePlay(_source);
}

void LongAudioPlayer::setNumberOfLoops(long loops) {
    std::lock_guard<std::mutex> lock(_mutex);
    _numberOfLoops = loops;
    _loopsLeft = loops;
}

void LongAudioPlayer::setVolume(float volume) {
    std::lock_guard<std::mutex> lock(_mutex);
    _volume = volume;
    if (_hasSource) alSourcef(_source, AL_GAIN, volume);
}

void LongAudioPlayer::streamLoop() {
    std::unique_lock<std::mutex> lock(_mutex);
    while (!_quit) {
        if (_playing && _prepared) {
            if (!_drained && !_streamer->refillProcessed(_source, [this] { return shouldLoopLocked(); }))
                _drained = true;
            ALint state = 0;
            alGetSourcei(_source, AL_SOURCE_STATE, &state);
            if (state == AL_STOPPED) {
                if (!_drained) {
                    alSourcePlay(_source); // ran dry before a refill: carry on
                } else {
                    _streamer->unqueueAll(_source);
                    _prepared = false;
                    _playing = false;
                    _startFrame = 0;
                    _loopsLeft = _numberOfLoops;
                    if (_finishHandler) {
                        FinishHandler handler = _finishHandler;
                        std::shared_ptr<std::atomic<bool>> alive = _alive;
                        // From the stream thread: never through getInstance, which could make a director here.
                        Director::performInEngineThread([handler, alive] {
                            if (alive->load()) handler(true);
                        });
                    }
                }
            }
        }
        _wake.wait_for(lock, std::chrono::milliseconds(s_longAudioPlayerWait.load()));
    }
}

} // namespace talvik2d
