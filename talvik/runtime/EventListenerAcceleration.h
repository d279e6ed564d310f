#pragma once

#include <functional>

#include "runtime/EventListener.h"

namespace talvik2d {

class Acceleration;

// Hears accelerometer samples through the one callback it is created with.
class EventListenerAcceleration : public EventListener {
public:
    static const ListenerID LISTENER_ID;

    static EventListenerAcceleration* create(const std::function<void(Acceleration*, Event*)>& callback);

    EventListenerAcceleration();
    ~EventListenerAcceleration() override;
    bool init(const std::function<void(Acceleration*, Event*)>& callback);

    bool checkAvailable() override;
    EventListenerAcceleration* clone() override;

private:
    std::function<void(Acceleration*, Event*)> onAccelerationEvent;
};

} // namespace talvik2d
