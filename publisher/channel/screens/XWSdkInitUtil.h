#pragma once

#include <memory>
#include <optional>
#include <string>

#include "device/linux/views/UIView.h"

namespace talvik2d {
namespace publisher {

// The SDK's start: asks the platform for the SDK information; an update address in it means the SDK is out
// of date, and the update prompt shows.
class XWSdkInitUtil {
public:
    static XWSdkInitUtil* sharedInstance();
    void initDidFinishLaunchingWithOptions();
    // Shows the update prompt on the key window, unless one is shown already (one prompt, however many
    // sign-ins are refused).
    void showAlterView();
    std::optional<std::string> updateUrl;
    // The prompt on screen, none when none (tests).
    viewkit::ViewPtr shownPrompt() const { return _prompt.lock(); }
    void reset();

private:
    std::weak_ptr<viewkit::UIView> _prompt;
};

// The update prompt: a text and one button, which opens the update address outside the application.
class XWUpdateView : public viewkit::UIView {
public:
    static std::shared_ptr<XWUpdateView> make();
    XWUpdateView();
    void goToUrl();
    std::shared_ptr<viewkit::UIView> updateButton;
};

} // namespace publisher
} // namespace talvik2d
