#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace talvik2d {

// A scheduled local notification. Linux has no delivery of its own: the schedule is recorded only.
struct LocalNotification {
    int64_t fireDate = 0; // seconds since 1970
    bool repeatDaily = false;
    std::string body;
    std::string actionTitle;
    bool hasAction = true;
    int badgeNumber = 0;
};

class LocalNotifications {
public:
    static LocalNotifications* getInstance();

    void schedule(const LocalNotification& notification);
    std::vector<LocalNotification> scheduled();
    void cancelAll();

private:
    std::mutex _mutex;
    std::vector<LocalNotification> _scheduled;
};

} // namespace talvik2d
