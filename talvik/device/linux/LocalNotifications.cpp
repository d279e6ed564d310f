#include "device/linux/LocalNotifications.h"

namespace talvik2d {

LocalNotifications* LocalNotifications::getInstance() {
    static LocalNotifications* notifications = new LocalNotifications();
    return notifications;
}

void LocalNotifications::schedule(const LocalNotification& notification) {
    std::lock_guard<std::mutex> lock(_mutex);
    _scheduled.push_back(notification);
}

std::vector<LocalNotification> LocalNotifications::scheduled() {
    std::lock_guard<std::mutex> lock(_mutex);
    return _scheduled;
}

void LocalNotifications::cancelAll() {
    std::lock_guard<std::mutex> lock(_mutex);
    _scheduled.clear();
}

} // namespace talvik2d
