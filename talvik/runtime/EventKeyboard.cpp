#include "runtime/EventKeyboard.h"

namespace talvik2d {

EventKeyboard::EventKeyboard(int32_t keyCode, bool isPressed)
    : Event(Type::KEYBOARD), _keyCode(keyCode), _isPressed(isPressed) {}

EventKeyboard::~EventKeyboard() = default;

} // namespace talvik2d
