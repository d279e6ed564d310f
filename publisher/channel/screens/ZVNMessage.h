#pragma once

#include <optional>
#include <string>

#include "device/linux/views/UIWindow.h"

namespace talvik2d {
namespace publisher {

// The channel SDK's toasts: a black rounded box with white bold text over a view, which fades out after a
// moment and removes itself.
class ZVNMessage {
public:
    // Nothing when the text or the parent is missing.
    static void showMessage(const std::optional<std::string>& text, const viewkit::ViewPtr& superView);
    // On the front window.
    static void showMessage(const std::optional<std::string>& text);
    // Width of the text on one line in the regular system font of the size (13 when not positive); an empty
    // text measures as "无".
    static float getWidthWithText(const std::string& text, float height, float fontSize);
};

// The window that covers the screen at the front.
class ZVNWindowManager {
public:
    static viewkit::WindowPtr topWindow();
};

// The marketing name of an old phone model from its machine name, else the machine name.
class DeveicePlatform {
public:
    static std::string platform();
    static std::string platformForMachine(const std::string& machine);
};

} // namespace publisher
} // namespace talvik2d
