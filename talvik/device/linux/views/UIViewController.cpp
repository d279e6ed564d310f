#include "device/linux/views/UIViewController.h"

#include <algorithm>

#include "device/linux/views/UINavigationController.h"
#include "device/linux/views/UIWindow.h"

namespace talvik2d {
namespace viewkit {

UIViewController::UIViewController() = default;
UIViewController::~UIViewController() = default;

ViewPtr UIViewController::view() {
    if (!_view) {
        loadView();
        if (!_view) _view = UIView::make(UIScreen::mainScreen()->bounds());
        viewDidLoad();
    }
    return _view;
}

void UIViewController::loadView() {
    _view = UIView::make(UIScreen::mainScreen()->bounds());
    _view->setBackgroundColor(UIColor::white());
}

void UIViewController::addChildViewController(const std::shared_ptr<UIViewController>& child) {
    if (!child || child.get() == this) return;
    child->removeFromParentViewController();
    _children.push_back(child);
    child->_parent = weak_from_this();
}

void UIViewController::removeFromParentViewController() {
    const ControllerPtr parent = _parent.lock();
    _parent.reset();
    if (!parent) return;
    auto& list = parent->_children;
    const auto found =
        std::find_if(list.begin(), list.end(), [this](const ControllerPtr& c) { return c.get() == this; });
    if (found == list.end()) return;
    const ControllerPtr keep = *found;
    list.erase(found);
}

std::shared_ptr<UINavigationController> UIViewController::navigationController() const {
    for (const UIViewController* c = this; c;) {
        if (auto nav = c->_navigation.lock()) return nav;
        const ControllerPtr parent = c->_parent.lock();
        if (!parent) break;
        if (auto nav = std::dynamic_pointer_cast<UINavigationController>(parent)) return nav;
        c = parent.get();
    }
    return nullptr;
}

void UIViewController::presentViewController(const std::shared_ptr<UIViewController>& controller) {
    if (!controller) return;
    const WindowPtr window = UIWindow::make(UIScreen::mainScreen()->bounds());
    window->setRootViewController(controller);
    controller->_presentedWindow = window;
    window->makeKeyAndVisible();
}

void UIViewController::dismissViewController() {
    // A controller inside a presented one (a navigation controller's page, a tab) closes that presentation.
    if (_presentedWindow) {
        closePresentation();
        return;
    }
    for (auto holder = parentViewController(); holder; holder = holder->parentViewController()) {
        if (holder->_presentedWindow) {
            holder->closePresentation();
            return;
        }
    }
}

void UIViewController::closePresentation() {
    const ViewPtr window = std::move(_presentedWindow);
    if (auto w = std::dynamic_pointer_cast<UIWindow>(window)) {
        viewWillDisappear();
        w->setWindowHidden(true);
        viewDidDisappear();
        w->setRootViewController(nullptr);
    }
}

} // namespace viewkit
} // namespace talvik2d
