#include "device/linux/ApplicationNotifications.h"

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
    // Lives as long as the life cycle's observer list; adding it twice is ignored there.
    static ApplicationNotificationForwarder forwarder;
    AppLifecycle::addObserver(&forwarder);
}

void ApplicationNotifications::postWillTerminate() {
    NotificationCenter::defaultCenter()->postNotification(WillTerminate);
}

} // namespace talvik2d
