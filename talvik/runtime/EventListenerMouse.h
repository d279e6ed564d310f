#pragma once

#include <functional>

#include "runtime/EventListener.h"

namespace talvik2d {

class EventMouse;

// Hears mouse downs, ups, moves and scrolls; registering needs no callback.
class EventListenerMouse : public EventListener {
public:
    static const ListenerID LISTENER_ID;

    static EventListenerMouse* create();

    EventListenerMouse();
    ~EventListenerMouse() override;
    bool init();

    bool checkAvailable() override;
    EventListenerMouse* clone() override;

    std::function<void(EventMouse*)> onMouseDown;
    std::function<void(EventMouse*)> onMouseUp;
    std::function<void(EventMouse*)> onMouseMove;
    std::function<void(EventMouse*)> onMouseScroll;
};

} // namespace talvik2d
