#include "runtime/EventListenerMouse.h"

#include "runtime/EventMouse.h"
#include "runtime/KeptCallback.h"

namespace talvik2d {

const EventListener::ListenerID EventListenerMouse::LISTENER_ID = "__zq_mouse";

EventListenerMouse* EventListenerMouse::create() { return createListener<EventListenerMouse>(); }

EventListenerMouse::EventListenerMouse() = default;

EventListenerMouse::~EventListenerMouse() = default;

bool EventListenerMouse::init() {
    return EventListener::init(Type::MOUSE, LISTENER_ID, [this](Event* event) {
        auto* mouseEvent = dynamic_cast<EventMouse*>(event);
        if (!mouseEvent) return;
        const std::function<void(EventMouse*)>* callback = nullptr;
        switch (mouseEvent->getMouseEventType()) {
        case EventMouse::MouseEventType::MOUSE_DOWN:
            callback = &onMouseDown;
            break;
        case EventMouse::MouseEventType::MOUSE_UP:
            callback = &onMouseUp;
            break;
        case EventMouse::MouseEventType::MOUSE_MOVE:
            callback = &onMouseMove;
            break;
        case EventMouse::MouseEventType::MOUSE_SCROLL:
            callback = &onMouseScroll;
            break;
        default:
            break;
        }
        if (callback) callKeptCallback(*callback, mouseEvent);
    });
}

bool EventListenerMouse::checkAvailable() { return true; }

EventListenerMouse* EventListenerMouse::clone() {
    auto* ret = create();
    if (!ret) return nullptr;
    ret->onMouseDown = onMouseDown;
    ret->onMouseUp = onMouseUp;
    ret->onMouseMove = onMouseMove;
    ret->onMouseScroll = onMouseScroll;
    return ret;
}

} // namespace talvik2d
