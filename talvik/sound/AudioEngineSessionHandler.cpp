#include "sound/AudioEngineSessionHandler.h"

#include <cstdio>

#include "device/linux/AppLifecycle.h"
#include "device/linux/ApplicationNotifications.h"
#include "device/linux/AudioSession.h"
#include "device/linux/NotificationCenter.h"
#include "device/linux/SharedALContext.h"

namespace talvik2d {
namespace experimental {

AudioEngineSessionHandler::AudioEngineSessionHandler() {
    ApplicationNotifications::install();
    NotificationCenter* center = NotificationCenter::defaultCenter();
    center->addObserver(this, AudioSession::InterruptionNotification, [this](const Notification& notification) {
        auto type = notification.userInfo.find(AudioSession::InterruptionTypeKey);
        if (type != notification.userInfo.end()) handleInterruption(type->second);
    });
    center->addObserver(this, ApplicationNotifications::DidBecomeActive,
                        [this](const Notification&) { handleDidBecomeActive(); });
}

AudioEngineSessionHandler::~AudioEngineSessionHandler() { NotificationCenter::defaultCenter()->removeObserver(this); }

void AudioEngineSessionHandler::handleInterruption(long type) {
    if (type == 1) {
        SharedALContext::detach();
    } else if (type == 0) {
        if (AppLifecycle::isActive()) {
            AudioSession::sharedInstance()->setActive(true);
            SharedALContext::makeCurrent();
        } else {
            _resumeOnBecomingActive = true;
        }
    }
}

void AudioEngineSessionHandler::handleDidBecomeActive() {
    if (!_resumeOnBecomingActive) return;
    _resumeOnBecomingActive = false;
    if (!AudioSession::sharedInstance()->setCategory(AudioSession::CategoryAmbient)) {
        puts("Fail to set audio session.");
        return;
    }
    AudioSession::sharedInstance()->setActive(true);
    SharedALContext::makeCurrent();
}

} // namespace experimental
} // namespace talvik2d
