#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace talvik2d {

class ALStreamer;
class AudioFileReader;

// Plays one long sound file from disk on its own OpenAL source of the shared context, streamed by its
// own thread: play, pause, stop, loop counts, volume and position, and a finish handler delivered on the
// engine thread (through the director's scheduler) when the last pass ends.
class LongAudioPlayer {
public:
    using FinishHandler = std::function<void(bool successfully)>;

    LongAudioPlayer();
    ~LongAudioPlayer();
    LongAudioPlayer(const LongAudioPlayer&) = delete;
    LongAudioPlayer& operator=(const LongAudioPlayer&) = delete;

    // Opens the file; false (and nothing to play) when it cannot be read or has more than two channels.
    bool initWithContentsOfFile(const std::string& path);
    // Queues the first buffers; false without a sound.
    bool prepareToPlay();
    bool play();
    // Keeps the position.
    void pause();
    // Keeps the position; the next play continues from it.
    void stop();
    bool isPlaying() const { return _playing; }

    double getDuration() const { return _duration; }
    double getCurrentTime();
    void setCurrentTime(double seconds);

    // -1 endless, 0 once, n: n + 1 passes.
    void setNumberOfLoops(long loops);
    long getNumberOfLoops() const { return _numberOfLoops; }
    void setVolume(float volume);
    float getVolume() const { return _volume; }

    void setFinishHandler(const FinishHandler& handler) { _finishHandler = handler; }
    // Whether every buffer the source finished has been refilled, or nothing is left to refill (tests).
    bool isStreamCaughtUp();
    // The streaming thread's wait between refills (50 ms); tests shorten it.
    static void setStreamWaitMilliseconds(int milliseconds);
    // The OpenAL source (tests read its state and gain).
    unsigned getSource() const { return _source; }

private:
    void streamLoop();
    void requeueFromLocked(int64_t frame);
    bool shouldLoopLocked();
    void startThreadLocked();

    std::unique_ptr<AudioFileReader> _reader;
    std::unique_ptr<ALStreamer> _streamer;
    unsigned _source = 0;
    unsigned _buffers[3] = {0, 0, 0};
    bool _hasSource = false;
    int _format = 0;
    int _sampleRate = 0;
    int64_t _frames = 0;
    double _duration = 0.0;
    int64_t _startFrame = 0;
    long _numberOfLoops = 0;
    long _loopsLeft = 0;
    float _volume = 1.0f;
    bool _prepared = false;
    bool _drained = false;
    std::atomic<bool> _playing{false};

    std::mutex _mutex;
    std::condition_variable _wake;
    bool _quit = false;
    std::thread _thread;
    FinishHandler _finishHandler;
    std::shared_ptr<std::atomic<bool>> _alive;
};

} // namespace talvik2d
