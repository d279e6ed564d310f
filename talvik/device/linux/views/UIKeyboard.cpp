#include "device/linux/views/UIKeyboard.h"

#include <cmath>

#include "device/linux/views/UIWindow.h"

namespace talvik2d {
namespace viewkit {

namespace {
float s_systemHeight = 216;
bool s_shown = false;
ViewPtr s_inputView;

void post(const char* name, const Rect& frame) {
    const auto points = [](float v) { return static_cast<long>(std::lround(v * 100)); };
    NotificationCenter::defaultCenter()->postNotification(name, nullptr,
                                                          {{"end_x", points(frame.origin.x)},
                                                           {"end_y", points(frame.origin.y)},
                                                           {"end_w", points(frame.size.width)},
                                                           {"end_h", points(frame.size.height)},
                                                           {"duration_ms", std::lround(UIKeyboard::kDuration * 1000)}});
}

float infoOf(const Notification& n, const char* key) {
    const auto found = n.userInfo.find(key);
    return found == n.userInfo.end() ? 0.0f : static_cast<float>(found->second) / 100.0f;
}
} // namespace

void UIKeyboard::setSystemHeight(float height) { s_systemHeight = height; }

float UIKeyboard::systemHeight() { return s_systemHeight; }

void UIKeyboard::show(UIWindow* window, const ViewPtr& inputView) {
    const Rect screen = UIScreen::mainScreen()->bounds();
    if (s_inputView && s_inputView != inputView) s_inputView->removeFromSuperview();
    s_inputView = inputView;
    const float height = inputView ? inputView->frame().size.height : s_systemHeight;
    const Rect frame(0, screen.size.height - height, screen.size.width, height);
    if (inputView && window) {
        // In the window's points: the window may not start at the screen's corner.
        inputView->setFrame(Rect(frame.origin - window->frame().origin, frame.size));
        window->addSubview(inputView);
    }
    s_shown = true;
    post(kWillShowNotification, frame);
}

void UIKeyboard::hide() {
    if (!s_shown) return;
    s_shown = false;
    const Rect screen = UIScreen::mainScreen()->bounds();
    const float height = s_inputView ? s_inputView->frame().size.height : s_systemHeight;
    if (s_inputView) s_inputView->removeFromSuperview();
    s_inputView.reset();
    post(kWillHideNotification, Rect(0, screen.size.height, screen.size.width, height));
}

bool UIKeyboard::isShown() { return s_shown; }

ViewPtr UIKeyboard::inputView() { return s_inputView; }

Rect UIKeyboard::endFrame(const Notification& n) {
    return Rect(infoOf(n, "end_x"), infoOf(n, "end_y"), infoOf(n, "end_w"), infoOf(n, "end_h"));
}

float UIKeyboard::duration(const Notification& n) {
    const auto found = n.userInfo.find("duration_ms");
    return found == n.userInfo.end() ? 0.0f : static_cast<float>(found->second) / 1000.0f;
}

} // namespace viewkit
} // namespace talvik2d
