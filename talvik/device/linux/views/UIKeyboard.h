#pragma once

#include <memory>
#include <string>

#include "device/linux/NotificationCenter.h"
#include "device/linux/views/UIView.h"

namespace talvik2d {
namespace viewkit {

class UIWindow;

// The on-screen keyboard of the view layer: shown at the bottom of the screen while a text view takes
// input, either the system keyboard (drawn by nobody: a height only, a setting) or the text view's own input
// view, which is put in the window. Each show and hide posts the will-show and will-hide notifications with
// the keyboard's end frame on the screen and the animation duration.
class UIKeyboard {
public:
    static constexpr const char* kWillShowNotification = "UIKeyboardWillShowNotification";
    static constexpr const char* kWillHideNotification = "UIKeyboardWillHideNotification";
    static constexpr float kDuration = 0.25f;

    static void setSystemHeight(float height);
    static float systemHeight();
    // Shows the input view (none: the system keyboard) at the bottom of the window's screen, in place of
    // whatever was shown.
    static void show(UIWindow* window, const ViewPtr& inputView);
    static void hide();
    static bool isShown();
    // The shown input view (none for the system keyboard or while hidden).
    static ViewPtr inputView();

    // What the notifications carry.
    static Rect endFrame(const Notification& notification);
    static float duration(const Notification& notification);
};

} // namespace viewkit
} // namespace talvik2d
