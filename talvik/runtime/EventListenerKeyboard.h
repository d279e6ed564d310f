#pragma once

#include <cstdint>
#include <functional>

#include "runtime/EventListener.h"

namespace talvik2d {

// Hears key presses and releases; the key code is the sender's own.
class EventListenerKeyboard : public EventListener {
public:
    static const ListenerID LISTENER_ID;

    static EventListenerKeyboard* create();

    EventListenerKeyboard();
    ~EventListenerKeyboard() override;
    bool init();

    bool checkAvailable() override;
    EventListenerKeyboard* clone() override;

    std::function<void(int32_t, Event*)> onKeyPressed;
    std::function<void(int32_t, Event*)> onKeyReleased;
};

} // namespace talvik2d
