#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

namespace talvik2d {

class AudioFileReader;

// Feeds a streaming OpenAL source from a reader: each buffer the source has finished is refilled with
// the next frames and queued again, wrapping to the first frame when the caller says to loop. Shared by
// the audio engine's streamed players and the long-sound player. One scratch block, reused.
class ALStreamer {
public:
    // format and sampleRate are the OpenAL buffer format and rate of the decoded 16-bit frames.
    ALStreamer(AudioFileReader* reader, int framesPerBuffer, int format, int sampleRate, int bytesPerFrame);

    // Decodes into each given buffer and queues it on the source; the buffers queued (fewer at the end
    // of a sound that does not loop).
    int fillAndQueue(unsigned source, const unsigned* buffers, int count, bool loop);
    // Notes buffers queued by the caller itself (their frame counts), so positions stay right.
    void noteQueued(int64_t frames) { _queuedFrames.push_back(frames); }

    // For each processed buffer: beforeEach() (may seek the reader), decode, unqueue, fill and queue
    // again. shouldLoop() is asked when the reader reaches its end. False once the end was reached
    // without looping: nothing more is queued.
    bool refillProcessed(unsigned source, const std::function<bool()>& shouldLoop,
                         const std::function<void()>& beforeEach = nullptr);

    // Frames of the buffers the source has finished since the last reset.
    int64_t getPlayedFrames() const { return _playedFrames; }
    void resetPosition(int64_t playedFrames = 0);
    // Unqueues every buffer of the source (stopped) and forgets their frames.
    void unqueueAll(unsigned source);

private:
    int64_t decode(const std::function<bool()>& shouldLoop);

    AudioFileReader* _reader;
    int _framesPerBuffer;
    int _format;
    int _sampleRate;
    int _bytesPerFrame;
    std::vector<int16_t> _scratch;
    std::deque<int64_t> _queuedFrames;
    int64_t _playedFrames = 0;
};

} // namespace talvik2d
