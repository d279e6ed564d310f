#include "runtime/EventListenerKeyboard.h"

#include "runtime/EventKeyboard.h"
#include "runtime/KeptCallback.h"

namespace talvik2d {

const EventListener::ListenerID EventListenerKeyboard::LISTENER_ID = "__zq_keyboard";

EventListenerKeyboard* EventListenerKeyboard::create() { return createListener<EventListenerKeyboard>(); }

EventListenerKeyboard::EventListenerKeyboard() = default;

EventListenerKeyboard::~EventListenerKeyboard() = default;

bool EventListenerKeyboard::init() {
    // An event filed under this id that is not a keyboard event (a script can build one) calls nothing.
    return EventListener::init(Type::KEYBOARD, LISTENER_ID, [this](Event* event) {
        auto* keyboardEvent = dynamic_cast<EventKeyboard*>(event);
        if (!keyboardEvent) return;
        if (keyboardEvent->isPressed()) {
            callKeptCallback(onKeyPressed, keyboardEvent->getKeyCode(), event);
        } else {
            callKeptCallback(onKeyReleased, keyboardEvent->getKeyCode(), event);
        }
    });
}

bool EventListenerKeyboard::checkAvailable() { return onKeyPressed != nullptr || onKeyReleased != nullptr; }

EventListenerKeyboard* EventListenerKeyboard::clone() {
    auto* ret = create();
    if (!ret) return nullptr;
    ret->onKeyPressed = onKeyPressed;
    ret->onKeyReleased = onKeyReleased;
    return ret;
}

} // namespace talvik2d
