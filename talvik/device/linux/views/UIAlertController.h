#pragma once

#include <functional>

#include "device/linux/views/UIViewController.h"

namespace talvik2d {
namespace viewkit {

class UIButton;
class UITextField;

// A titled message with buttons, shown in a window of its own over everything; a button closes it and then
// runs its handler.
class UIAlertController : public UIViewController {
public:
    enum class Style { DEFAULT, CANCEL, DESTRUCTIVE };
    static std::shared_ptr<UIAlertController> make(const std::string& title, const std::string& message);
    void addAction(const std::string& title, Style style, const std::function<void()>& handler);
    // Shows it in its own window.
    void show();
    const std::string& message() const { return _message; }
    std::vector<std::string> actionTitles() const;
    // Taps the action with the title (tests and keyboard shortcuts); false when there is none.
    bool tapAction(const std::string& title);
    std::vector<std::shared_ptr<UIButton>> actionButtons() const { return _buttons; }
    // A text field under the message, given to the configuration before the alert shows; the fields keep
    // their text after the alert closed, so an action's handler reads them.
    void addTextField(const std::function<void(UITextField&)>& configure);
    const std::vector<std::shared_ptr<UITextField>>& textFields() const { return _fields; }

    void loadView() override;

private:
    struct Action {
        std::string title;
        Style style;
        std::function<void()> handler;
    };
    void run(size_t index);
    std::string _message;
    std::vector<Action> _actions;
    std::vector<std::shared_ptr<UIButton>> _buttons;
    std::vector<std::shared_ptr<UITextField>> _fields;
};

} // namespace viewkit
} // namespace talvik2d
