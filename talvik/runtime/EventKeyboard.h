#pragma once

#include <cstdint>

#include "runtime/Event.h"

namespace talvik2d {

// A key press or release. Key codes are the sender's own numbering and pass through unchanged.
class EventKeyboard : public Event {
public:
    EventKeyboard(int32_t keyCode, bool isPressed);
    ~EventKeyboard() override;

    int32_t getKeyCode() const { return _keyCode; }
    bool isPressed() const { return _isPressed; }

private:
    int32_t _keyCode;
    bool _isPressed;
};

} // namespace talvik2d
