#include "runtime/EventListener.h"

namespace talvik2d {

const EventListener::ListenerID EventListener::GAME_CONTROLLER_LISTENER_ID = "__zq_controller";

EventListener::EventListener() = default;

EventListener::~EventListener() = default;

bool EventListener::init(Type type, const ListenerID& listenerID, const std::function<void(Event*)>& callback) {
    // A dispatcher lists this listener under its id and node: starting it over would unregister it while it is
    // still listed, and the dispatcher would free it there.
    if (_isRegistered) return false;
    _onEvent = callback;
    _type = type;
    _listenerID = listenerID;
    _isRegistered = false;
    _paused = true;
    _isEnabled = true;
    return true;
}

} // namespace talvik2d
