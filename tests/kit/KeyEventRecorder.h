#pragma once

#include <string>
#include <vector>

#include "runtime/Director.h"
#include "runtime/EventDispatcher.h"
#include "runtime/EventListenerKeyboard.h"

namespace testkit {

// A keyboard listener on the director's dispatcher (fixed priority) while it lives; it records each event as
// "down <code>" or "up <code>", in order.
class KeyEventRecorder {
public:
    KeyEventRecorder() {
        _listener = talvik2d::EventListenerKeyboard::create();
        _listener->onKeyPressed = [this](int32_t code, talvik2d::Event*) { keys.push_back(name("down", code)); };
        _listener->onKeyReleased = [this](int32_t code, talvik2d::Event*) { keys.push_back(name("up", code)); };
        talvik2d::Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(_listener, 1);
    }
    ~KeyEventRecorder() { talvik2d::Director::getInstance()->getEventDispatcher()->removeEventListener(_listener); }
    KeyEventRecorder(const KeyEventRecorder&) = delete;
    KeyEventRecorder& operator=(const KeyEventRecorder&) = delete;

    std::vector<std::string> keys;

private:
    static std::string name(const char* what, int32_t code) { return std::string(what) + " " + std::to_string(code); }
    talvik2d::EventListenerKeyboard* _listener = nullptr;
};

} // namespace testkit
