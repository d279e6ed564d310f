#pragma once

#include <string>

#include "runtime/Event.h"

namespace talvik2d {

// A named event; the name is also the listener id its listeners are filed under.
class EventCustom : public Event {
public:
    explicit EventCustom(const std::string& eventName);
    ~EventCustom() override;

    const std::string& getEventName() const { return _eventName; }

    // Belongs to the sender and the listeners; the event system never touches what it points to.
    void setUserData(void* data) { _userData = data; }
    void* getUserData() const { return _userData; }

private:
    std::string _eventName;
    void* _userData = nullptr;
};

} // namespace talvik2d
