#include "runtime/EventListenerFocus.h"

#include "runtime/EventFocus.h"
#include "runtime/KeptCallback.h"

namespace talvik2d {

const EventListener::ListenerID EventListenerFocus::LISTENER_ID = "__zq_focus_event";

EventListenerFocus* EventListenerFocus::create() { return createListener<EventListenerFocus>(); }

EventListenerFocus::EventListenerFocus() = default;

EventListenerFocus::~EventListenerFocus() = default;

bool EventListenerFocus::init() {
    return EventListener::init(Type::FOCUS, LISTENER_ID, [this](Event* event) {
        auto* focusEvent = dynamic_cast<EventFocus*>(event);
        // The callback may have been emptied after registration.
        if (focusEvent)
            callKeptCallback(onFocusChanged, focusEvent->getWidgetLoseFocus(), focusEvent->getWidgetGetFocus());
    });
}

bool EventListenerFocus::checkAvailable() { return onFocusChanged != nullptr; }

EventListenerFocus* EventListenerFocus::clone() {
    auto* ret = create();
    if (!ret) return nullptr;
    ret->onFocusChanged = onFocusChanged;
    return ret;
}

} // namespace talvik2d
