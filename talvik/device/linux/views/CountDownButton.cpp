#include "device/linux/views/CountDownButton.h"

#include "device/linux/views/ViewAnimation.h"

namespace talvik2d {
namespace viewkit {

CountDownButton::~CountDownButton() { stopCountDown(); }

void CountDownButton::startCountDown(int seconds) {
    stopCountDown();
    _seconds = _left = seconds;
    if (seconds <= 0) {
        if (onFinished) setTitle(onFinished(this, _seconds));
        return;
    }
    std::weak_ptr<UIView> self = weak_from_this();
    _timer = ViewAnimation::after(1, [self] {
        if (auto button = std::static_pointer_cast<CountDownButton>(self.lock())) button->tick();
    });
}

void CountDownButton::stopCountDown() {
    if (_timer) ViewAnimation::cancel(_timer);
    _timer = 0;
}

void CountDownButton::tick() {
    _timer = 0;
    --_left;
    if (_left <= 0) {
        _left = 0;
        if (onFinished) setTitle(onFinished(this, _seconds));
        return;
    }
    if (onChange) setTitle(onChange(this, _left));
    std::weak_ptr<UIView> self = weak_from_this();
    _timer = ViewAnimation::after(1, [self] {
        if (auto button = std::static_pointer_cast<CountDownButton>(self.lock())) button->tick();
    });
}

} // namespace viewkit
} // namespace talvik2d
