#include "device/linux/ALStreamer.h"

#include <AL/al.h>

#include "device/linux/AudioFileReader.h"

namespace talvik2d {

ALStreamer::ALStreamer(AudioFileReader* reader, int framesPerBuffer, int format, int sampleRate, int bytesPerFrame)
    : _reader(reader), _framesPerBuffer(framesPerBuffer > 0 ? framesPerBuffer : 1), _format(format),
      _sampleRate(sampleRate), _bytesPerFrame(bytesPerFrame),
      _scratch(static_cast<size_t>(_framesPerBuffer) * static_cast<size_t>(bytesPerFrame / 2)) {}

int64_t ALStreamer::decode(const std::function<bool()>& shouldLoop) {
    int64_t got = _reader->readFrames16(_scratch.data(), _framesPerBuffer);
    if (got == 0 && shouldLoop && shouldLoop()) {
        _reader->seekFrame(0);
        got = _reader->readFrames16(_scratch.data(), _framesPerBuffer);
    }
    return got;
}

int ALStreamer::fillAndQueue(unsigned source, const unsigned* buffers, int count, bool loop) {
    int queued = 0;
    for (int i = 0; i < count; ++i) {
        int64_t got = decode([loop] { return loop; });
        if (got == 0) break;
        ALuint buffer = buffers[i];
        alBufferData(buffer, _format, _scratch.data(), static_cast<ALsizei>(got * _bytesPerFrame), _sampleRate);
        alSourceQueueBuffers(source, 1, &buffer);
        _queuedFrames.push_back(got);
        ++queued;
    }
    return queued;
}

bool ALStreamer::refillProcessed(unsigned source, const std::function<bool()>& shouldLoop,
                                 const std::function<void()>& beforeEach) {
    ALint processed = 0;
    alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
    for (; processed > 0; --processed) {
        if (beforeEach) beforeEach();
        int64_t got = decode(shouldLoop);
        if (got == 0) return false;
        ALuint buffer = 0;
        alSourceUnqueueBuffers(source, 1, &buffer);
        if (!_queuedFrames.empty()) {
            _playedFrames += _queuedFrames.front();
            _queuedFrames.pop_front();
        }
        alBufferData(buffer, _format, _scratch.data(), static_cast<ALsizei>(got * _bytesPerFrame), _sampleRate);
        alSourceQueueBuffers(source, 1, &buffer);
        _queuedFrames.push_back(got);
    }
    return true;
}

void ALStreamer::resetPosition(int64_t playedFrames) { _playedFrames = playedFrames; }

void ALStreamer::unqueueAll(unsigned source) {
    alSourceStop(source);
    ALint queued = 0;
    alGetSourcei(source, AL_BUFFERS_QUEUED, &queued);
    for (; queued > 0; --queued) {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(source, 1, &buffer);
    }
    _queuedFrames.clear();
}

} // namespace talvik2d
