#include "device/linux/NotificationCenter.h"

#include <algorithm>

namespace talvik2d {

NotificationCenter* NotificationCenter::defaultCenter() {
    static NotificationCenter* center = new NotificationCenter();
    return center;
}

void NotificationCenter::addObserver(const void* observer, const std::string& name, const Handler& handler) {
    std::lock_guard<std::mutex> lock(_mutex);
    _registrations.push_back({observer, name, std::make_shared<Handler>(handler)});
}

void NotificationCenter::removeObserver(const void* observer) {
    std::lock_guard<std::mutex> lock(_mutex);
    _registrations.erase(std::remove_if(_registrations.begin(), _registrations.end(),
                                        [&](const Registration& r) { return r.observer == observer; }),
                         _registrations.end());
}

void NotificationCenter::removeObserver(const void* observer, const std::string& name) {
    std::lock_guard<std::mutex> lock(_mutex);
    _registrations.erase(
        std::remove_if(_registrations.begin(), _registrations.end(),
                       [&](const Registration& r) { return r.observer == observer && r.name == name; }),
        _registrations.end());
}

void NotificationCenter::postNotification(const std::string& name, const void* object,
                                          const std::map<std::string, long>& userInfo) {
    postNotification(name, object, userInfo, {});
}

void NotificationCenter::postNotification(const std::string& name, const void* object,
                                          const std::map<std::string, long>& userInfo,
                                          const std::map<std::string, std::string>& textInfo) {
    // Handlers run without the lock, so they may add and remove observers.
    std::vector<std::shared_ptr<Handler>> handlers;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        for (const Registration& r : _registrations)
            if (r.name == name) handlers.push_back(r.handler);
    }
    Notification notification{name, object, userInfo, textInfo};
    for (const auto& handler : handlers) (*handler)(notification);
}

size_t NotificationCenter::observerCount(const std::string& name) {
    std::lock_guard<std::mutex> lock(_mutex);
    return static_cast<size_t>(std::count_if(_registrations.begin(), _registrations.end(),
                                             [&](const Registration& r) { return r.name == name; }));
}

} // namespace talvik2d
