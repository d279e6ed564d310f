#include "sound/QJAudioManager.h"

#include <AL/al.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "device/linux/ApplicationNotifications.h"
#include "device/linux/NotificationCenter.h"
#include "device/linux/SharedALContext.h"
#include "sound/QJAsynchInitialiser.h"
#include "sound/QJLongAudioSource.h"
#include "sound/QJNotifications.h"
#include "sound/QJSoundEngine.h"

namespace talvik2d {

namespace {

struct AudioManagerClassState {
    std::recursive_mutex lock;
    QJAudioManager* shared = nullptr;
    bool configured = false;
    int configuredMode = 2;
    int state = QJAudioManager::kAMStateUninitialised;
    std::thread initialiser;
    double retryDelay = 0.5;
};

AudioManagerClassState& audioManagerClass() {
    static AudioManagerClassState* state = new AudioManagerClassState();
    return *state;
}

} // namespace

QJAudioManager* QJAudioManager::sharedManager() {
    AudioManagerClassState& c = audioManagerClass();
    bool created = false;
    QJAudioManager* manager;
    {
        std::lock_guard<std::recursive_mutex> lock(c.lock);
        if (!c.shared) {
            c.shared = new QJAudioManager(c.configured ? c.configuredMode : 2);
            c.state = kAMStateInitialised;
            created = true;
        }
        manager = c.shared;
    }
    if (created) NotificationCenter::defaultCenter()->postNotification(kQJN_AudioManagerInitialised);
    return manager;
}

QJAudioManager* QJAudioManager::existingManager() {
    AudioManagerClassState& c = audioManagerClass();
    std::lock_guard<std::recursive_mutex> lock(c.lock);
    return c.shared;
}

int QJAudioManager::sharedManagerState() {
    AudioManagerClassState& c = audioManagerClass();
    std::lock_guard<std::recursive_mutex> lock(c.lock);
    return c.state;
}

void QJAudioManager::initAsynchronously(int mode) {
    AudioManagerClassState& c = audioManagerClass();
    std::lock_guard<std::recursive_mutex> lock(c.lock);
    if (c.state != kAMStateUninitialised) return;
    c.state = kAMStateInitialising;
    configure(mode);
    if (c.initialiser.joinable()) c.initialiser.join();
    c.initialiser = std::thread([] { QJAsynchInitialiser().main(); });
}

void QJAudioManager::configure(int mode) {
    AudioManagerClassState& c = audioManagerClass();
    std::lock_guard<std::recursive_mutex> lock(c.lock);
    c.configuredMode = mode;
    c.configured = true;
}

void QJAudioManager::end() {
    AudioManagerClassState& c = audioManagerClass();
    std::thread initialiser;
    {
        std::lock_guard<std::recursive_mutex> lock(c.lock);
        initialiser = std::move(c.initialiser);
    }
    // An asynchronous creation finishes before the manager goes.
    if (initialiser.joinable()) initialiser.join();
    QJAudioManager* manager;
    {
        std::lock_guard<std::recursive_mutex> lock(c.lock);
        manager = c.shared;
        c.shared = nullptr;
    }
    delete manager;
}

void QJAudioManager::setActivationRetryDelay(double seconds) {
    AudioManagerClassState& c = audioManagerClass();
    std::lock_guard<std::recursive_mutex> lock(c.lock);
    c.retryDelay = seconds;
}

QJAudioManager::QJAudioManager(int mode) {
    AudioSession::sharedInstance()->setDelegate(this);
    _mode = mode;
    setMode(mode);
    _soundEngine = std::make_unique<QJSoundEngine>();
    for (int i = 0; i < 2; ++i) {
        auto source = std::make_unique<QJLongAudioSource>();
        source->setBackgroundMusic(i == 0);
        _audioSourceChannels.push_back(std::move(source));
    }
    _backgroundMusic = _audioSourceChannels[0].get();
    _backgroundMusic->setDelegate(this);
    NotificationCenter::defaultCenter()->addObserver(this, kQJN_BadAlContext,
                                                     [this](const Notification&) { badAlContextHandler(); });
}

QJAudioManager::~QJAudioManager() {
    stopBackgroundMusic();
    NotificationCenter::defaultCenter()->removeObserver(this);
    if (AudioSession::sharedInstance()->getDelegate() == this) AudioSession::sharedInstance()->setDelegate(nullptr);
    audioSessionSetActive(false);
    _audioSourceChannels.clear();
    _soundEngine.reset();
}

void QJAudioManager::setMode(int mode) {
    _mode = mode;
    switch (mode) {
    case 0:
        _audioSessionCategory = AudioSession::CategoryAmbient;
        _willPlayBackgroundMusic = false;
        break;
    case 1:
        _audioSessionCategory = AudioSession::CategorySoloAmbient;
        _willPlayBackgroundMusic = true;
        break;
    case 3:
        _audioSessionCategory = AudioSession::CategoryPlayback;
        _willPlayBackgroundMusic = true;
        break;
    case 4:
        _audioSessionCategory = AudioSession::CategoryPlayAndRecord;
        _willPlayBackgroundMusic = true;
        break;
    default:
        if (isOtherAudioPlaying()) {
            _audioSessionCategory = AudioSession::CategoryAmbient;
            _willPlayBackgroundMusic = false;
        } else {
            _audioSessionCategory = AudioSession::CategorySoloAmbient;
            _willPlayBackgroundMusic = true;
        }
        break;
    }
    audioSessionSetCategory(_audioSessionCategory);
}

bool QJAudioManager::audioSessionSetCategory(const std::string& category) {
    return AudioSession::sharedInstance()->setCategory(category);
}

bool QJAudioManager::audioSessionSetActive(bool active) {
    if (!AudioSession::sharedInstance()->setActive(active)) return false;
    _audioSessionActive = active;
    return true;
}

bool QJAudioManager::isOtherAudioPlaying() { return AudioSession::sharedInstance()->isOtherAudioPlaying(); }

bool QJAudioManager::isDeviceMuted() { return AudioSession::sharedInstance()->getRoute().empty(); }

QJLongAudioSource* QJAudioManager::audioSourceForChannel(int channel) {
    if (channel < 0 || channel > 1) return nullptr;
    return _audioSourceChannels[channel].get();
}

QJLongAudioSource* QJAudioManager::audioSourceLoad(const std::string& filePath, int channel) {
    QJLongAudioSource* source = audioSourceForChannel(channel);
    if (source) source->load(filePath);
    return source;
}

void QJAudioManager::preloadBackgroundMusic(const std::string& filePath) { _backgroundMusic->load(filePath); }

void QJAudioManager::playBackgroundMusic(const std::string& filePath, bool loop) {
    _backgroundMusic->load(filePath);
    _backgroundMusic->setNumberOfLoops(loop ? -1 : 0);
    if (_willPlayBackgroundMusic && !_mute) _backgroundMusic->play();
}

void QJAudioManager::stopBackgroundMusic() { _backgroundMusic->stop(); }

void QJAudioManager::pauseBackgroundMusic() { _backgroundMusic->pause(); }

void QJAudioManager::rewindBackgroundMusic() { _backgroundMusic->rewind(); }

void QJAudioManager::resumeBackgroundMusic() {
    if (!_willPlayBackgroundMusic || _mute) return;
    if (_backgroundMusic->paused()) _backgroundMusic->resume();
}

bool QJAudioManager::isBackgroundMusicPlaying() { return _backgroundMusic->isPlaying(); }

void QJAudioManager::setMute(bool mute) {
    if (mute == _mute) return;
    _mute = mute;
    _soundEngine->setMute(mute);
    for (auto& channel : _audioSourceChannels) channel->setMute(mute);
}

void QJAudioManager::setEnabled(bool enabled) {
    if (enabled == _enabled) return;
    _enabled = enabled;
    _soundEngine->setEnabled(enabled);
    for (auto& channel : _audioSourceChannels) channel->setEnabled(enabled);
}

void QJAudioManager::qjAudioSourceDidFinishPlaying(QJLongAudioSource*) {
    if (_backgroundMusicCompletion) _backgroundMusicCompletion();
}

void QJAudioManager::setResignBehavior(int behavior, bool autoHandle) {
    if (autoHandle && !_isObservingAppEvents) {
        ApplicationNotifications::install();
        NotificationCenter* center = NotificationCenter::defaultCenter();
        center->addObserver(this, ApplicationNotifications::WillResignActive,
                            [this](const Notification&) { applicationWillResignActive(); });
        center->addObserver(this, ApplicationNotifications::DidBecomeActive,
                            [this](const Notification&) { applicationDidBecomeActive(); });
        center->addObserver(this, ApplicationNotifications::WillTerminate,
                            [this](const Notification&) { applicationWillTerminate(); });
        _isObservingAppEvents = true;
    }
    _resignBehavior = behavior;
}

void QJAudioManager::applicationWillResignActive() {
    _resigned = true;
    audioSessionSetCategory(AudioSession::CategoryAmbient);
    if (_resignBehavior == kAMRBStopPlay) {
        for (auto& channel : _audioSourceChannels) {
            channel->setSystemPaused(channel->isPlaying());
            channel->stop();
        }
    } else if (_resignBehavior == kAMRBStop) {
        for (auto& channel : _audioSourceChannels) channel->stop();
    }
}

void QJAudioManager::applicationDidBecomeActive() {
    if (!_resigned) return;
    _resigned = false;
    setMode(_mode);
    if (_resignBehavior == kAMRBStopPlay && _willPlayBackgroundMusic) {
        for (auto& channel : _audioSourceChannels) {
            if (!channel->systemPaused()) continue;
            channel->resume();
            channel->setSystemPaused(false);
        }
    }
}

void QJAudioManager::applicationWillTerminate() { stopBackgroundMusic(); }

void QJAudioManager::audioSessionInterrupted() {
    if (_interrupted) return;
    _interrupted = true;
    audioSessionSetActive(false);
    if (SharedALContext::hasCurrentContext()) {
        SharedALContext::detach();
        alGetError();
    }
}

void QJAudioManager::audioSessionResumed() {
    if (!_interrupted) return;
    _interrupted = false;
    double delay;
    {
        AudioManagerClassState& c = audioManagerClass();
        std::lock_guard<std::recursive_mutex> lock(c.lock);
        delay = c.retryDelay;
    }
    bool active = audioSessionSetActive(true);
    for (int retry = 0; !active && retry < 10; ++retry) {
        std::this_thread::sleep_for(std::chrono::duration<double>(delay));
        active = audioSessionSetActive(true);
    }
    if (!SharedALContext::hasCurrentContext()) {
        SharedALContext::makeCurrent();
        alGetError();
    }
}

void QJAudioManager::badAlContextHandler() {
    if (_interrupted && !SharedALContext::hasCurrentContext()) audioSessionResumed();
}

} // namespace talvik2d
