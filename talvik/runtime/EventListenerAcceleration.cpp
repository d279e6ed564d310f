#include "runtime/EventListenerAcceleration.h"

#include "runtime/EventAcceleration.h"
#include "runtime/KeptCallback.h"

namespace talvik2d {

const EventListener::ListenerID EventListenerAcceleration::LISTENER_ID = "__zq_acceleration";

EventListenerAcceleration*
EventListenerAcceleration::create(const std::function<void(Acceleration*, Event*)>& callback) {
    return createListener<EventListenerAcceleration>(callback);
}

EventListenerAcceleration::EventListenerAcceleration() = default;

EventListenerAcceleration::~EventListenerAcceleration() = default;

bool EventListenerAcceleration::init(const std::function<void(Acceleration*, Event*)>& callback) {
    if (!EventListener::init(Type::ACCELERATION, LISTENER_ID, [this](Event* event) {
            auto* accEvent = dynamic_cast<EventAcceleration*>(event);
            // A listener made with an empty callback has nothing to call.
            if (accEvent) callKeptCallback(onAccelerationEvent, &accEvent->getAcceleration(), event);
        }))
        return false;
    onAccelerationEvent = callback;
    return true;
}

bool EventListenerAcceleration::checkAvailable() { return true; }

EventListenerAcceleration* EventListenerAcceleration::clone() { return create(onAccelerationEvent); }

} // namespace talvik2d
