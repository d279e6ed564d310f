#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <string>
#include <unordered_map>

#include "sound/AudioProfile.h"

namespace talvik2d {
namespace experimental {

class AudioEngineImpl;
class AudioWorkerPool;

// The audio engine's static face: integer ids for sounds started with play2d, the engine-wide instance
// limit and the limits of named profiles, and a pool of four decoding workers. Main thread.
class AudioEngine {
public:
    enum class AudioState { ERROR = -1, INITIALIZING = 0, PLAYING = 1, PAUSED = 2 };

    static const int INVALID_AUDIO_ID = -1;
    static const float TIME_UNKNOWN;

    struct ProfileState {
        AudioProfile profile;
        std::list<int> audioIds;
        double lastPlayTime = 0.0;
    };

    struct AudioInstanceInfo {
        const std::string* filePath = nullptr;
        ProfileState* profileState = nullptr;
        float volume = 1.0f;
        bool loop = false;
        float duration = -1.0f;
        AudioState state = AudioState::INITIALIZING;
    };

    AudioEngine() = delete;

    static bool lazyInit();
    // Stops the workers, deletes the implementation and forgets every id and profile.
    static void end();

    static int play2d(const std::string& filePath, bool loop = false, float volume = 1.0f,
                      const AudioProfile* profile = nullptr);
    static void setLoop(int audioId, bool loop);
    static bool isLoop(int audioId);
    static void setVolume(int audioId, float volume);
    static float getVolume(int audioId);
    static void pause(int audioId);
    static void pauseAll();
    static void resume(int audioId);
    static void resumeAll();
    static void stop(int audioId);
    static void stopAll();
    static bool setCurrentTime(int audioId, float seconds);
    static float getCurrentTime(int audioId);
    static float getDuration(int audioId);
    static AudioState getState(int audioId);
    static void setFinishCallback(int audioId, const std::function<void(int, const std::string&)>& callback);
    static int getMaxAudioInstance();
    static bool setMaxAudioInstance(int maxInstances);
    static void uncache(const std::string& filePath);
    static void uncacheAll();
    static AudioProfile* getProfile(int audioId);
    static AudioProfile* getProfile(const std::string& profileName);
    static AudioProfile* getDefaultProfile();
    static void preload(const std::string& filePath, const std::function<void(bool)>& callback = nullptr);

    static void submitTask(const std::function<void()>& task);
    static void removeAudioId(int audioId);

    // The clock of the minimum delays (seconds); tests inject their own. Null restores the wall clock.
    static void setClock(const std::function<double()>& clock);
    // The implementation while one exists (tests).
    static AudioEngineImpl* getImpl() { return _audioEngineImpl; }

    // For the implementation: the path of an id ("" when unregistered) and its start.
    static std::string _pathOf(int audioId);
    static void _setPlaying(int audioId, int generation);
    // Counts implementations, so a late start report of an ended one changes nothing.
    static int _generation() { return _implGeneration; }

private:
    static double now();

    static uint32_t _maxInstances;
    static std::unordered_map<int, AudioInstanceInfo> _audioIDInfoMap;
    static std::unordered_map<std::string, std::list<int>> _audioPathIDMap;
    static std::unordered_map<std::string, ProfileState> _audioPathProfileHelperMap;
    static ProfileState* _defaultProfileHelper;
    static AudioEngineImpl* _audioEngineImpl;
    static AudioWorkerPool* _threadPool;
    static std::function<double()> _clock;
    static int _implGeneration;
};

} // namespace experimental
} // namespace talvik2d
