#include "device/linux/views/UITabBarController.h"

#include "device/linux/views/UIButton.h"
#include "device/linux/views/UINavigationController.h"
#include "device/linux/views/UIWindow.h"

namespace talvik2d {
namespace viewkit {

void UITabBarController::loadView() {
    setView(UIView::make(UIScreen::mainScreen()->bounds()));
    view()->setBackgroundColor(UIColor::white());
    _bar = UIView::make();
    _bar->setBackgroundColor(UIColor::rgb(248, 248, 248));
    view()->addSubview(_bar);
    rebuild();
}

void UITabBarController::setViewControllers(const std::vector<ControllerPtr>& controllers) {
    for (const ControllerPtr& c : _controllers) {
        if (c->isViewLoaded()) c->view()->removeFromSuperview();
        c->removeFromParentViewController();
    }
    _controllers = controllers;
    for (const ControllerPtr& c : _controllers) addChildViewController(c);
    _selected = 0;
    if (isViewLoaded()) rebuild();
}

ControllerPtr UITabBarController::selectedViewController() const {
    return _selected < _controllers.size() ? _controllers[_selected] : nullptr;
}

void UITabBarController::rebuild() {
    for (const auto& b : _buttons) b->removeFromSuperview();
    _buttons.clear();
    std::weak_ptr<UIViewController> self = weak_from_this();
    for (size_t i = 0; i < _controllers.size(); ++i) {
        auto button = UIButton::make();
        button->setTitle(_controllers[i]->title);
        button->setTitleColor(UIColor::rgb(146, 146, 146));
        button->setSelectedTitleColor(UIColor::rgb(0, 122, 255));
        button->setTitleFont(UIFont::system(11));
        button->onTap = [self, i](UIButton*) {
            auto tabs = std::static_pointer_cast<UITabBarController>(self.lock());
            if (!tabs || (tabs->shouldSelect && !tabs->shouldSelect(i))) return;
            tabs->setSelectedIndex(i);
        };
        _bar->addSubview(button);
        _buttons.push_back(button);
    }
    setSelectedIndex(_selected);
}

void UITabBarController::setSelectedIndex(size_t index) {
    if (index >= _controllers.size()) return;
    const ControllerPtr old = selectedViewController();
    _selected = index;
    if (!isViewLoaded()) return;
    if (old && old != _controllers[index] && old->isViewLoaded()) {
        old->viewWillDisappear();
        old->view()->removeFromSuperview();
        old->viewDidDisappear();
    }
    const ControllerPtr now = _controllers[index];
    // Loaded before it is told it appears: a navigation controller lays out its bar then.
    const ViewPtr page = now->view();
    now->viewWillAppear();
    view()->insertSubviewAtIndex(page, 0);
    layout();
    now->viewDidAppear();
}

void UITabBarController::relayout() {
    if (isViewLoaded()) layout();
}

void UITabBarController::layout() {
    const Rect b = view()->bounds();
    // A page pushed with hidesBottomBarWhenPushed has the whole height, without the bar.
    const auto nav = std::dynamic_pointer_cast<UINavigationController>(selectedViewController());
    const bool barHidden = nav && nav->viewControllers().size() > 1 && nav->topViewController()->hidesBottomBarWhenPushed;
    _bar->setHidden(barHidden);
    const float h = barHidden ? 0 : UIScreen::mainScreen()->tabBarHeight();
    _bar->setFrame(Rect(0, b.size.height - h, b.size.width, h));
    const float w = _buttons.empty() ? 0 : b.size.width / static_cast<float>(_buttons.size());
    for (size_t i = 0; i < _buttons.size(); ++i) {
        _buttons[i]->setFrame(Rect(w * static_cast<float>(i), 0, w, 49));
        _buttons[i]->setSelected(i == _selected);
    }
    if (const ControllerPtr c = selectedViewController())
        c->view()->setFrame(Rect(0, 0, b.size.width, b.size.height - h));
}

} // namespace viewkit
} // namespace talvik2d
