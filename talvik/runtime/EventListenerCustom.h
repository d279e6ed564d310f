#pragma once

#include <functional>
#include <string>

#include "runtime/EventListener.h"

namespace talvik2d {

class EventCustom;

// Hears the custom events of one name; the name is its listener id.
class EventListenerCustom : public EventListener {
public:
    static EventListenerCustom* create(const std::string& eventName, const std::function<void(EventCustom*)>& callback);

    EventListenerCustom();
    ~EventListenerCustom() override;
    bool init(const ListenerID& listenerId, const std::function<void(EventCustom*)>& callback);

    bool checkAvailable() override;
    EventListenerCustom* clone() override;

protected:
    std::function<void(EventCustom*)> _onCustomEvent;
};

} // namespace talvik2d
