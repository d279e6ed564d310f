#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "runtime/Ref.h"
#include "runtime/RefPtr.h"

namespace talvik2d {

class Scheduler;

namespace experimental {

class AudioCache;
class AudioEngineSessionHandler;
class AudioPlayer;

// The audio engine's OpenAL half: 24 sources of the shared context, one decoded entry per file path,
// one player per audio id, and an update every 0.05 s on the main thread (every frame on the game clock)
// that reaps finished and stopped players and calls finish callbacks.
class AudioEngineImpl : public Ref {
public:
    static constexpr int kMaxSources = 24;

    AudioEngineImpl();
    ~AudioEngineImpl() override;

    bool init();
    int play2d(const std::string& filePath, bool loop, float volume);
    void _play2d(const std::shared_ptr<AudioCache>& cache, int audioId);
    void update(float dt);
    // A frame of a paused director, on the game clock: the output goes on as a device would.
    void mixThroughPause(float seconds);

    void setVolume(int audioId, float volume);
    void setLoop(int audioId, bool loop);
    bool pause(int audioId);
    bool resume(int audioId);
    void stop(int audioId);
    void stopAll();
    float getDuration(int audioId);
    float getCurrentTime(int audioId);
    bool setCurrentTime(int audioId, float seconds);
    void setFinishCallback(int audioId, const std::function<void(int, const std::string&)>& callback);

    std::shared_ptr<AudioCache> preload(const std::string& filePath, const std::function<void(bool)>& callback);
    void uncache(const std::string& filePath);
    void uncacheAll();

    // For tests: the player of an id (null when none) and whether the update is scheduled.
    AudioPlayer* getPlayer(int audioId);
    bool isUpdateScheduled() const { return !_lazyInitLoop; }
    // The seconds of game time the updates have stepped on the game clock.
    double getGameSeconds() const { return _gameSeconds; }
    int sourcesInUse() const;

private:
    void releaseSource(AudioPlayer* player);
    void startUpdates(bool gameClock);
    void stopUpdates();
    // Asks the entry to start the player once it is playable.
    void startWhenReady(const std::shared_ptr<AudioCache>& cache, int audioId);
    // On the game clock: whether the update of the frame a call belongs to has mixed its step already.
    bool frameMixed() const;

    unsigned int _alSources[kMaxSources] = {};
    std::unordered_map<unsigned int, bool> _alSourceUsed;
    std::unordered_map<std::string, std::shared_ptr<AudioCache>> _audioCaches;
    std::unordered_map<int, AudioPlayer*> _audioPlayers;
    std::mutex _threadMutex;
    bool _lazyInitLoop = true;
    bool _updatesEveryFrame = false;
    double _gameSeconds = 0.0;
    // On the game clock a sound starts after its frame's step is mixed: it plays from that frame on. The
    // scheduler's update of the last mix, and the sounds played before their frame was mixed.
    uint64_t _mixedUpdate = 0;
    std::vector<std::pair<int, std::weak_ptr<AudioCache>>> _startsAfterMix;
    int _currentAudioID = 0;
    // Held: the engine may end after the director that made the scheduler (the player ends it first).
    RefPtr<Scheduler> _scheduler;
    bool _hasContext = false;
    std::unique_ptr<AudioEngineSessionHandler> _sessionHandler;
};

} // namespace experimental
} // namespace talvik2d
