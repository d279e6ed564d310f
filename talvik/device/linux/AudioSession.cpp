#include "device/linux/AudioSession.h"

#include "device/linux/NotificationCenter.h"

namespace talvik2d {

AudioSession* AudioSession::sharedInstance() {
    static AudioSession* session = new AudioSession();
    return session;
}

bool AudioSession::setCategory(const std::string& category) {
    std::lock_guard<std::mutex> lock(_mutex);
    if (_failCategories > 0) {
        --_failCategories;
        return false;
    }
    _category = category;
    return true;
}

std::string AudioSession::getCategory() {
    std::lock_guard<std::mutex> lock(_mutex);
    return _category;
}

bool AudioSession::setActive(bool active) {
    std::lock_guard<std::mutex> lock(_mutex);
    ++_activationAttempts;
    if (active && _failActivations > 0) {
        --_failActivations;
        return false;
    }
    _active = active;
    return true;
}

bool AudioSession::isActive() {
    std::lock_guard<std::mutex> lock(_mutex);
    return _active;
}

bool AudioSession::isOtherAudioPlaying() {
    std::lock_guard<std::mutex> lock(_mutex);
    return _otherAudio;
}

std::string AudioSession::getRoute() {
    std::lock_guard<std::mutex> lock(_mutex);
    return _route;
}

void AudioSession::setDelegate(Delegate* delegate) {
    std::lock_guard<std::mutex> lock(_mutex);
    _delegate = delegate;
}

AudioSession::Delegate* AudioSession::getDelegate() {
    std::lock_guard<std::mutex> lock(_mutex);
    return _delegate;
}

void AudioSession::setOtherAudioPlaying(bool playing) {
    std::lock_guard<std::mutex> lock(_mutex);
    _otherAudio = playing;
}

void AudioSession::setRoute(const std::string& route) {
    std::lock_guard<std::mutex> lock(_mutex);
    _route = route;
}

void AudioSession::failNextActivations(int count) {
    std::lock_guard<std::mutex> lock(_mutex);
    _failActivations = count;
}

void AudioSession::failNextCategoryChanges(int count) {
    std::lock_guard<std::mutex> lock(_mutex);
    _failCategories = count;
}

void AudioSession::interrupt(bool began) {
    if (Delegate* delegate = getDelegate()) {
        if (began)
            delegate->beginInterruption();
        else
            delegate->endInterruption();
    }
    NotificationCenter::defaultCenter()->postNotification(InterruptionNotification, this,
                                                          {{InterruptionTypeKey, began ? 1 : 0}});
}

int AudioSession::activationAttempts() {
    std::lock_guard<std::mutex> lock(_mutex);
    return _activationAttempts;
}

void AudioSession::reset() {
    std::lock_guard<std::mutex> lock(_mutex);
    _category = CategorySoloAmbient;
    _active = false;
    _otherAudio = false;
    _route = "Speaker";
    _failActivations = 0;
    _failCategories = 0;
    _activationAttempts = 0;
}

} // namespace talvik2d
