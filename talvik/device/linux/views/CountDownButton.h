#pragma once

#include <functional>

#include "device/linux/views/UIButton.h"

namespace talvik2d {
namespace viewkit {

// A button that counts seconds down on the scheduler: each second the change callback's text becomes its
// title, and at the end the finished callback's.
class CountDownButton : public UIButton {
public:
    static std::shared_ptr<CountDownButton> make(const Rect& frame = Rect()) {
        return std::make_shared<CountDownButton>(frame);
    }
    explicit CountDownButton(const Rect& frame = Rect()) : UIButton(frame) {}
    ~CountDownButton() override;

    std::function<std::string(CountDownButton*, int secondsLeft)> onChange;
    std::function<std::string(CountDownButton*, int seconds)> onFinished;
    void startCountDown(int seconds);
    void stopCountDown();
    bool isCounting() const { return _timer != 0; }
    int secondsLeft() const { return _left; }

private:
    void tick();
    uint64_t _timer = 0;
    int _seconds = 0;
    int _left = 0;
};

} // namespace viewkit
} // namespace talvik2d
