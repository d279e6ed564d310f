#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "device/linux/AudioSession.h"
#include "sound/QJAudioInterruptProtocol.h"
#include "sound/QJLongAudioSourceDelegate.h"

namespace talvik2d {

class QJLongAudioSource;
class QJSoundEngine;

// The centre of the simple audio library: picks the audio session's category from a mode, owns the
// effects engine and two long-sound channels (channel 0 is the background music), passes mute and
// enable down, and survives audio-session interruptions. Engine thread.
class QJAudioManager : public QJLongAudioSourceDelegate,
                       public QJAudioInterruptProtocol,
                       public AudioSession::Delegate {
public:
    enum State { kAMStateUninitialised = 0, kAMStateInitialising = 1, kAMStateInitialised = 2 };
    enum ResignBehavior { kAMRBDoNothing = 0, kAMRBStopPlay = 1, kAMRBStop = 2 };

    // Creates the manager on first use with the configured mode (2 when none) and posts
    // "kQJN_AudioManagerInitialised".
    static QJAudioManager* sharedManager();
    // The manager when one exists; never creates it.
    static QJAudioManager* existingManager();
    static int sharedManagerState();
    // Creates the manager on a worker thread; only while uninitialised.
    static void initAsynchronously(int mode);
    static void configure(int mode);
    // Deletes the manager (the state stays initialised).
    static void end();
    // The pause between activation retries after an interruption (0.5 s; tests shorten it).
    static void setActivationRetryDelay(double seconds);

    ~QJAudioManager() override;
    QJAudioManager(const QJAudioManager&) = delete;
    QJAudioManager& operator=(const QJAudioManager&) = delete;

    void setMode(int mode);
    int mode() const { return _mode; }
    const std::string& audioSessionCategory() const { return _audioSessionCategory; }
    bool audioSessionSetCategory(const std::string& category);
    bool audioSessionSetActive(bool active);
    bool isOtherAudioPlaying();
    bool isDeviceMuted();

    QJLongAudioSource* audioSourceForChannel(int channel);
    QJLongAudioSource* audioSourceLoad(const std::string& filePath, int channel);
    void preloadBackgroundMusic(const std::string& filePath);
    void playBackgroundMusic(const std::string& filePath, bool loop);
    void stopBackgroundMusic();
    void pauseBackgroundMusic();
    void rewindBackgroundMusic();
    void resumeBackgroundMusic();
    bool isBackgroundMusicPlaying();

    bool mute() const override { return _mute; }
    void setMute(bool mute) override;
    bool enabled() const override { return _enabled; }
    void setEnabled(bool enabled) override;

    QJSoundEngine* soundEngine() const { return _soundEngine.get(); }
    QJLongAudioSource* backgroundMusic() const { return _backgroundMusic; }
    bool willPlayBackgroundMusic() const { return _willPlayBackgroundMusic; }

    void setBackgroundMusicCompletionListener(const std::function<void()>& listener) {
        _backgroundMusicCompletion = listener;
    }
    void qjAudioSourceDidFinishPlaying(QJLongAudioSource* source) override;

    void setResignBehavior(int behavior, bool autoHandle);
    void applicationWillResignActive();
    void applicationDidBecomeActive();
    void applicationWillTerminate();

    void beginInterruption() override { audioSessionInterrupted(); }
    void endInterruption() override { audioSessionResumed(); }
    void audioSessionInterrupted();
    void audioSessionResumed();
    void badAlContextHandler();

private:
    explicit QJAudioManager(int mode);

    std::unique_ptr<QJSoundEngine> _soundEngine;
    QJLongAudioSource* _backgroundMusic = nullptr;
    std::vector<std::unique_ptr<QJLongAudioSource>> _audioSourceChannels;
    std::string _audioSessionCategory;
    int _mode = 2;
    std::function<void()> _backgroundMusicCompletion;
    bool _willPlayBackgroundMusic = false;
    bool _mute = false;
    bool _resigned = false;
    bool _interrupted = false;
    bool _audioSessionActive = false;
    bool _enabled = true;
    bool _isObservingAppEvents = false;
    int _resignBehavior = 0;
};

} // namespace talvik2d
