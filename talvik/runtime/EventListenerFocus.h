#pragma once

#include <functional>

#include "runtime/EventListener.h"

namespace talvik2d {

namespace ui {
class Widget;
}

// Hears focus moving from one widget to another.
class EventListenerFocus : public EventListener {
public:
    static const ListenerID LISTENER_ID;

    static EventListenerFocus* create();

    EventListenerFocus();
    ~EventListenerFocus() override;
    bool init();

    bool checkAvailable() override;
    EventListenerFocus* clone() override;

    // (widget losing focus, widget getting focus)
    std::function<void(ui::Widget*, ui::Widget*)> onFocusChanged;
};

} // namespace talvik2d
