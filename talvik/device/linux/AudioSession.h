#pragma once

#include <mutex>
#include <string>

namespace talvik2d {

// The process's audio session: a category, an active state and the interruptions another program's
// sound would cause. Linux has no such service, so this one only records what is asked of it; tests
// inject interruptions, failing activations, other audio and the route.
class AudioSession {
public:
    // Told of interruptions as they begin and end.
    class Delegate {
    public:
        virtual ~Delegate() = default;
        virtual void beginInterruption() {}
        virtual void endInterruption() {}
    };

    static constexpr const char* CategoryAmbient = "AVAudioSessionCategoryAmbient";
    static constexpr const char* CategorySoloAmbient = "AVAudioSessionCategorySoloAmbient";
    static constexpr const char* CategoryPlayback = "AVAudioSessionCategoryPlayback";
    static constexpr const char* CategoryPlayAndRecord = "AVAudioSessionCategoryPlayAndRecord";
    // Posted on the default notification centre with "AVAudioSessionInterruptionTypeKey": 1 began, 0 ended.
    static constexpr const char* InterruptionNotification = "AVAudioSessionInterruptionNotification";
    static constexpr const char* InterruptionTypeKey = "AVAudioSessionInterruptionTypeKey";

    static AudioSession* sharedInstance();

    bool setCategory(const std::string& category);
    std::string getCategory();
    bool setActive(bool active);
    bool isActive();
    bool isOtherAudioPlaying();
    // The name of the current route; empty when there is none.
    std::string getRoute();

    void setDelegate(Delegate* delegate);
    Delegate* getDelegate();

    // For tests and the platform glue.
    void setOtherAudioPlaying(bool playing);
    void setRoute(const std::string& route);
    void failNextActivations(int count);
    void failNextCategoryChanges(int count);
    // An interruption begins or ends: the delegate is told, then the notification is posted.
    void interrupt(bool began);
    int activationAttempts();
    // Back to a fresh session (tests).
    void reset();

private:
    std::mutex _mutex;
    std::string _category = CategorySoloAmbient;
    bool _active = false;
    bool _otherAudio = false;
    std::string _route = "Speaker";
    int _failActivations = 0;
    int _failCategories = 0;
    int _activationAttempts = 0;
    Delegate* _delegate = nullptr;
};

} // namespace talvik2d
