#include "device/linux/ApplicationNotifications.h"

#include <mutex>

#include "device/linux/AppLifecycle.h"
#include "device/linux/NotificationCenter.h"

namespace talvik2d {

namespace {

class ApplicationNotificationForwarder : public AppLifecycle::Observer {
public:
    void applicationWillResignActive() override {
        NotificationCenter::defaultCenter()->postNotification(ApplicationNotifications::WillResignActive);
    }
    void applicationDidBecomeActive() override {
        NotificationCenter::defaultCenter()->postNotification(ApplicationNotifications::DidBecomeActive);
    }
};

} // namespace

void ApplicationNotifications::install() {
    static std::once_flag once;
    std::call_once(once, [] { AppLifecycle::addObserver(new ApplicationNotificationForwarder()); });
}

void ApplicationNotifications::postWillTerminate() {
    NotificationCenter::defaultCenter()->postNotification(WillTerminate);
}

} // namespace talvik2d
