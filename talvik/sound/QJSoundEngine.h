#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sound/QJAudioInterruptProtocol.h"
#include "sound/QJBufferLoadRequest.h"

namespace talvik2d {

class QJSoundSource;

// Returned instead of a source name when a sound is refused (no buffer, engine off, group blocked) or
// when no source could be taken or started.
constexpr unsigned int kRefusedSoundId = 0x0FEEDBAB;
constexpr unsigned int kNoSourceSoundId = 0x0FEEDFAC;

// Short sounds on OpenAL: up to 32 sources in source groups taken round-robin, a growing table of
// buffers indexed by sound id, a master gain with mute and enable switches. Engine thread, except the
// batch loads.
class QJSoundEngine : public QJAudioInterruptProtocol {
public:
    static constexpr int kMaxSources = 32;
    static constexpr int kInitialBuffers = 64;
    static constexpr int kBufferGrowth = 16;

    static void setMixerSampleRate(float rate);
    static float mixerSampleRate();

    QJSoundEngine();
    ~QJSoundEngine() override;
    QJSoundEngine(const QJSoundEngine&) = delete;
    QJSoundEngine& operator=(const QJSoundEngine&) = delete;

    void* openALContext() const { return _context; }
    bool functioning() const { return _functioning; }
    int lastErrorCode() const { return _lastErrorCode.load(); }
    bool getGainWorks() const { return _getGainWorks; }
    int sourceTotal() const { return _sourceTotal; }
    int sourceGroupTotal() const { return static_cast<int>(_sourceGroups.size()); }
    float asynchLoadProgress() const { return _asynchLoadProgress.load(); }
    void setAsynchLoadProgress(float progress);
    // Told of every progress change, on the thread that makes it (tests, loading screens).
    void setAsynchLoadProgressListener(const std::function<void(float)>& listener);
    int bufferTotal();

    // Source groups. A definition whose sizes add up to more than the created sources is refused (false)
    // and the groups stay as they were.
    bool defineSourceGroups(const std::vector<int>& definitions);
    bool defineSourceGroups(const int* definitions, int total);
    void setSourceGroupNonInterruptible(int groupId, bool nonInterruptible);
    // true blocks the group (and stops it); false lets it play.
    void setSourceGroupEnabled(int groupId, bool enabled);
    bool sourceGroupEnabled(int groupId) const;
    void stopSourceGroup(int groupId);

    // The source name the sound plays on, or kRefusedSoundId / kNoSourceSoundId.
    unsigned int playSound(int soundId, int sourceGroupId, float pitch, float pan, float gain, bool loop);
    void stopSound(unsigned int sourceId);
    void pauseSound(unsigned int sourceId);
    void resumeSound(unsigned int sourceId);
    void stopAllSounds();
    void pauseAllSounds();
    void resumeAllSounds();
    // A handle that locks one source of the group, bound to the sound; null when none could be taken.
    // The caller owns the returned reference (release it).
    QJSoundSource* soundSourceForSound(int soundId, int sourceGroupId);

    float masterGain();
    void setMasterGain(float gain);
    bool mute() const override { return _mute; }
    void setMute(bool mute) override;
    bool enabled() const override { return _enabled; }
    void setEnabled(bool enabled) override;

    // Decodes the file synchronously into the sound id's buffer; true when loaded.
    bool loadBuffer(int soundId, const std::string& filePath);
    bool loadBufferFromData(int soundId, const void* soundData, int format, int size, int freq);
    bool unloadBuffer(int soundId);
    bool validateBufferId(int soundId);
    float bufferDurationInSeconds(int soundId);
    int bufferSizeInBytes(int soundId);
    int bufferFrequencyInHertz(int soundId);
    // Loads on a worker thread; "kQJN_AsynchLoadComplete" is posted there at the end.
    void loadBuffersAsynchronously(const std::vector<QJBufferLoadRequest>& requests);
    // Waits for a batch load under way (tests, teardown).
    void waitForAsynchLoad();

    // The source name at a source index (tests and the sound sources).
    unsigned int sourceNameAt(int sourceIndex) const;

    // Internal operations shared with the sound sources.
    int _getSourceIndexForSourceGroup(int sourceGroupId);
    void _lockSource(int sourceIndex, bool lock);
    bool _soundSourceAttachToBuffer(QJSoundSource* soundSource, int soundId);
    void _soundSourcePreRelease(QJSoundSource* soundSource);

private:
    struct BufferInfo {
        unsigned int bufferId = 0;
        int state = 0; // 0 empty, 1 loaded, 2 failed
        void* data = nullptr;
        int format = 0;
        int size = 0;
        int frequency = 0;
    };
    struct SourceInfo {
        bool usable = false;
        unsigned int sourceId = 0;
        unsigned int attachedBufferId = 0;
    };
    struct SourceGroup {
        int startIndex = 0;
        int currentIndex = 0;
        int totalSources = 0;
        bool blocked = false;
        bool nonInterruptible = false;
        std::vector<int> sourceStatuses;
    };

    bool _initOpenAL();
    void _generateSources();
    void _generateBuffers(int firstIndex, int lastIndex);
    void _testGetGain();
    bool _resizeBuffers(int increment);
    bool _setUpSourceGroups(const int* definitions, int total);
    bool _redefineSourceGroups(const int* definitions, int total);
    bool sourceIsPlaying(unsigned int sourceId);

    std::vector<BufferInfo> _buffers;
    std::vector<SourceInfo> _sources;
    std::vector<SourceGroup> _sourceGroups;
    void* _context = nullptr;
    bool _ownsContext = false;
    float _preMuteGain = 1.0f;
    std::recursive_mutex _mutexBufferLoad;
    bool _mute = false;
    bool _enabled = false;
    std::atomic<int> _lastErrorCode{0};
    bool _functioning = false;
    std::atomic<float> _asynchLoadProgress{0.0f};
    bool _getGainWorks = false;
    int _sourceTotal = 0;

    std::mutex _progressListenerLock;
    std::function<void(float)> _progressListener;
    std::mutex _asynchLock;
    std::thread _asynchThread;
};

} // namespace talvik2d
