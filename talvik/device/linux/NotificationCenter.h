#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace talvik2d {

// One posted notification: its name, the object it is about and integer details.
struct Notification {
    std::string name;
    const void* object = nullptr;
    std::map<std::string, long> userInfo;
    // Text details (names not also in userInfo).
    std::map<std::string, std::string> textInfo;
};

// The process's notification centre: observers register a handler for a name; a post calls every
// handler of that name on the posting thread, in registration order.
class NotificationCenter {
public:
    using Handler = std::function<void(const Notification&)>;

    static NotificationCenter* defaultCenter();

    // observer identifies the registration for removal.
    void addObserver(const void* observer, const std::string& name, const Handler& handler);
    // Every registration of the observer.
    void removeObserver(const void* observer);
    void removeObserver(const void* observer, const std::string& name);

    void postNotification(const std::string& name, const void* object = nullptr,
                          const std::map<std::string, long>& userInfo = {});
    void postNotification(const std::string& name, const void* object, const std::map<std::string, long>& userInfo,
                          const std::map<std::string, std::string>& textInfo);
    // Registrations of that name (for tests).
    size_t observerCount(const std::string& name);

private:
    struct Registration {
        const void* observer;
        std::string name;
        std::shared_ptr<Handler> handler;
    };

    std::mutex _mutex;
    std::vector<Registration> _registrations;
};

} // namespace talvik2d
