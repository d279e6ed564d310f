#pragma once

#include <functional>

#include "device/linux/views/UIViewController.h"

namespace talvik2d {
namespace viewkit {

class UIButton;

// Controllers behind a bar of buttons along the bottom (49 or 83 points high, by the screen's inset); the
// selected one's view fills the rest.
class UITabBarController : public UIViewController {
public:
    void loadView() override;
    void setViewControllers(const std::vector<ControllerPtr>& controllers);
    const std::vector<ControllerPtr>& viewControllers() const { return _controllers; }
    void setSelectedIndex(size_t index);
    size_t selectedIndex() const { return _selected; }
    ControllerPtr selectedViewController() const;
    ViewPtr tabBar() const { return _bar; }
    std::vector<std::shared_ptr<UIButton>> tabButtons() const { return _buttons; }
    // Lays the bar and the selected page out again (a page was pushed or popped in a tab).
    void relayout();
    // Asked before a tab is selected by a tap (false keeps the current one).
    std::function<bool(size_t index)> shouldSelect;

private:
    void rebuild();
    void layout();
    std::vector<ControllerPtr> _controllers;
    std::vector<std::shared_ptr<UIButton>> _buttons;
    ViewPtr _bar;
    size_t _selected = 0;
};

} // namespace viewkit
} // namespace talvik2d
