#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace talvik2d {

class AudioFileReader;

namespace experimental {

class AudioEngineImpl;
class AudioPlayer;

// The decoded form of one audio file, shared by every player of it. A sound of up to 1 MiB of PCM is
// decoded whole into one OpenAL buffer; a longer one keeps only its first three 0.1 s stream buffers
// and is streamed by its players. The header's length is only a claim: memory grows with the frames
// decoded, and a sound of which nothing decodes fails to load. Held by shared pointer, so a running decode task or player keeps the
// entry's memory alive; destroy() marks it gone for everyone.
class AudioCache : public std::enable_shared_from_this<AudioCache> {
public:
    static constexpr int64_t kMaxInMemoryBytes = 0x100000;
    static constexpr int kStreamBufferCount = 3;

    AudioCache();
    ~AudioCache();
    AudioCache(const AudioCache&) = delete;
    AudioCache& operator=(const AudioCache&) = delete;

    // The decode task (a worker thread).
    void readDataTask();
    // Runs at once when the sound is ready; queued until then; dropped after a failure.
    void addPlayCallback(const std::function<void()>& callback);
    // Main thread: at once with true or false when decoding is over, else when it ends (on the main thread).
    void addLoadCallback(const std::function<void(bool)>& callback);
    // Stops a running decode after its current chunk, waits for it to stop writing, frees the data and
    // keeps queued callbacks and late deliveries from touching the entry.
    void destroy();

    void setFullPath(const std::string& fullPath) { _fullPath = fullPath; }
    // The name the game gave, which a failed load names.
    void setName(const std::string& name) { _name = name; }
    // Opens the file's header: whether it is a sound of one or two channels at a rate.
    static bool playableHeader(AudioFileReader& reader, const std::string& fullPath);
    const std::string& getFullPath() const { return _fullPath; }
    bool isReady() const { return _ready; }
    bool isLoadFailed() const { return _loadFailed; }
    bool isDestroyed() const { return _destroyed; }
    // Waits until the decode task has run (ready or failed); false when it has not within the bound.
    bool waitForLoad(double boundSeconds);
    bool isStreamed() const { return _streamFrames != 0; }
    int getDataSize() const { return _dataSize; }
    int getFormat() const { return _format; }
    int getSampleRate() const { return _sampleRate; }
    float getDuration() const { return _duration; }
    int getBytesPerFrame() const { return _bytesPerFrame; }
    int64_t getBytesRead() const { return _bytesRead; }
    unsigned int getStreamFrames() const { return _streamFrames; }
    unsigned int getStreamBufferBytes() const { return _streamBufferBytes; }
    int getStreamBufferSize(int index) const { return _streamBufferSizes[index]; }
    const int16_t* getStreamBuffer(int index) const { return _streamBuffers[index].data(); }
    unsigned int getBufferId() const { return _bufferId; }
    // The frames of the first chunk an in-memory decode stores (0.3 s of the file's frames).
    int64_t getChunkFrames() const { return _chunkFrames; }

private:
    void invokingPlayCallbacks();
    void invokingLoadCallbacks();
    bool decode(AudioFileReader& reader);
    bool decodeInMemory(AudioFileReader& reader, int64_t claimedFrames);
    bool decodeStreamBuffers(AudioFileReader& reader);

    std::atomic<int> _dataSize{0};
    std::atomic<int> _format{0};
    std::atomic<int> _sampleRate{0};
    std::atomic<float> _duration{0.0f};
    std::atomic<int> _bytesPerFrame{0};
    std::atomic<unsigned int> _bufferId{0};
    std::atomic<int64_t> _bytesRead{0};
    std::atomic<int64_t> _chunkFrames{0};
    std::vector<int16_t> _streamBuffers[kStreamBufferCount];
    int _streamBufferSizes[kStreamBufferCount] = {0, 0, 0};
    std::atomic<unsigned int> _streamFrames{0};
    std::atomic<unsigned int> _streamBufferBytes{0};
    std::atomic<bool> _ready{false};
    std::atomic<bool> _loadFailed{false};
    std::atomic<bool> _destroyed{false};
    std::atomic<bool> _hasBuffer{false};

    std::mutex _playCallbacksMutex;
    std::condition_variable _loaded;
    std::vector<std::function<void()>> _playCallbacks;
    std::vector<std::function<void(bool)>> _loadCallbacks;
    std::mutex _readMutex;
    std::string _fullPath;
    std::string _name;
};

} // namespace experimental
} // namespace talvik2d
