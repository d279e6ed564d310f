#pragma once

#include "device/linux/views/UIViewController.h"

namespace talvik2d {
namespace viewkit {

class UILabel;
class UIButton;

// A stack of controllers: the top one's view fills the area under the bar (the whole view when the bar is
// hidden); the bar shows the top's title and, above the root, a back button that pops.
class UINavigationController : public UIViewController {
public:
    static std::shared_ptr<UINavigationController> make(const ControllerPtr& root);

    void loadView() override;
    void pushViewController(const ControllerPtr& controller, bool animated);
    ControllerPtr popViewController(bool animated);
    void popToRootViewController(bool animated);
    const std::vector<ControllerPtr>& viewControllers() const { return _stack; }
    ControllerPtr topViewController() const { return _stack.empty() ? nullptr : _stack.back(); }

    void setNavigationBarHidden(bool hidden);
    // Shows the top controller's bar items and title again after they changed.
    void updateBar() { layout(); }
    bool navigationBarHidden() const { return _barHidden; }
    ViewPtr navigationBar() const { return _bar; }

    void viewWillAppear() override;
    void viewDidAppear() override;

private:
    void layout();
    void showTop(const ControllerPtr& previous, bool animated, bool forward);

    std::vector<ControllerPtr> _stack;
    ViewPtr _bar;
    std::shared_ptr<UILabel> _titleLabel;
    std::shared_ptr<UIButton> _backButton;
    std::vector<ViewPtr> _barItems;
    bool _barHidden = false;
};

} // namespace viewkit
} // namespace talvik2d
