#include "runtime/EventListenerCustom.h"

#include "runtime/EventCustom.h"
#include "runtime/KeptCallback.h"

namespace talvik2d {

EventListenerCustom* EventListenerCustom::create(const std::string& eventName,
                                                 const std::function<void(EventCustom*)>& callback) {
    return createListener<EventListenerCustom>(eventName, callback);
}

EventListenerCustom::EventListenerCustom() = default;

EventListenerCustom::~EventListenerCustom() = default;

bool EventListenerCustom::init(const ListenerID& listenerId, const std::function<void(EventCustom*)>& callback) {
    _onCustomEvent = callback;
    return EventListener::init(Type::CUSTOM, listenerId, [this](Event* event) {
        auto* customEvent = dynamic_cast<EventCustom*>(event);
        if (customEvent) callKeptCallback(_onCustomEvent, customEvent);
    });
}

bool EventListenerCustom::checkAvailable() { return _onEvent != nullptr && _onCustomEvent != nullptr; }

EventListenerCustom* EventListenerCustom::clone() { return create(getListenerID(), _onCustomEvent); }

} // namespace talvik2d
