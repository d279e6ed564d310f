#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace talvik2d {
namespace experimental {

class AudioCache;

// One playback of one decoded sound on one OpenAL source lent by the implementation. An in-memory
// sound plays from the entry's buffer; a streamed one from three 0.1 s buffers that its own thread
// refills from the file, looping and seeking on request.
class AudioPlayer {
public:
    using FinishCallback = std::function<void(int, const std::string&)>;

    AudioPlayer();
    // Ends and joins the streaming thread and deletes the stream buffers.
    ~AudioPlayer();
    AudioPlayer(const AudioPlayer&) = delete;
    AudioPlayer& operator=(const AudioPlayer&) = delete;

    bool play2d(const std::shared_ptr<AudioCache>& cache);
    // Stops the source and marks the player for removal.
    void destroy();
    bool setLoop(bool loop);
    bool setTime(float seconds);

    // The streaming thread's wait between refills (75 ms); tests lengthen it to show that stop wakes it.
    static void setStreamWaitMilliseconds(int milliseconds);
    // Whether the streaming thread has left its loop (tests).
    bool streamThreadEnded() const { return _streamThreadEnded; }
    // Waits for the streaming thread to leave its loop; false when it did not within the time (tests).
    bool waitForStreamThreadEnd(int milliseconds);
    // On the game clock: wakes the streaming thread and waits (up to the bound) for a whole refill pass, so the
    // frames never play the queue dry however fast they come.
    void catchUpStream(int boundMilliseconds);

    std::shared_ptr<AudioCache> _audioCache;
    std::atomic<float> _volume{0.0f};
    std::atomic<bool> _loop{false};
    FinishCallback _finishCallback;
    std::atomic<bool> _isDestroyed{false};
    std::atomic<bool> _removeByAudioEngine{false};
    std::atomic<bool> _ready{false};
    unsigned int _alSource = 0;
    // Main thread: the implementation still counts the source as this player's.
    bool _holdsSource = false;
    std::atomic<float> _currTime{0.0f};
    std::atomic<bool> _streamingSource{false};
    unsigned int _bufferIds[3] = {0, 0, 0};
    std::atomic<bool> _timeDirty{false};

private:
    void rotateBufferThread(int offsetFrame);

    std::thread _rotateBufferThread;
    std::condition_variable _sleepCondition;
    std::mutex _sleepMutex;
    // Under _sleepMutex: the refill passes made, a wake asked for by catchUpStream, and whether the thread sleeps.
    uint64_t _streamPasses = 0;
    bool _wakeStream = false;
    bool _streamWaiting = false;
    std::condition_variable _passCondition;
    std::atomic<bool> _streamThreadEnded{false};
    std::mutex _endMutex;
    std::condition_variable _endCondition;
};

} // namespace experimental
} // namespace talvik2d
