#include "device/linux/views/UINavigationController.h"

#include "device/linux/views/UIButton.h"
#include "device/linux/views/UITabBarController.h"
#include "device/linux/views/UIWindow.h"
#include "device/linux/views/ViewAnimation.h"

namespace talvik2d {
namespace viewkit {

std::shared_ptr<UINavigationController> UINavigationController::make(const ControllerPtr& root) {
    auto nav = std::make_shared<UINavigationController>();
    if (root) {
        nav->_stack.push_back(root);
        root->_navigation = nav;
        nav->addChildViewController(root);
    }
    return nav;
}

void UINavigationController::loadView() {
    setView(UIView::make(UIScreen::mainScreen()->bounds()));
    view()->setBackgroundColor(UIColor::clear());
    _bar = UIView::make();
    _bar->setBackgroundColor(UIColor::rgb(248, 248, 248));
    _titleLabel = UILabel::make();
    _titleLabel->setTextAlignment(TextAlignment::CENTER);
    _titleLabel->setFont(UIFont::boldSystem(17));
    _bar->addSubview(_titleLabel);
    _backButton = UIButton::make();
    _backButton->setTitle("<");
    _backButton->setTitleColor(UIColor::rgb(0, 122, 255));
    std::weak_ptr<UIViewController> self = weak_from_this();
    _backButton->onTap = [self](UIButton*) {
        if (auto nav = std::static_pointer_cast<UINavigationController>(self.lock())) nav->popViewController(true);
    };
    _bar->addSubview(_backButton);
    view()->addSubview(_bar);
    if (const ControllerPtr top = topViewController()) view()->insertSubviewAtIndex(top->view(), 0);
    layout();
}

void UINavigationController::layout() {
    if (!isViewLoaded()) return;
    const Rect b = view()->bounds();
    const float barBottom = UIScreen::mainScreen()->navigationBarBottom();
    _bar->setHidden(_barHidden);
    _bar->setFrame(Rect(0, 0, b.size.width, barBottom));
    _titleLabel->setFrame(Rect(60, barBottom - 44, b.size.width - 120, 44));
    _backButton->setFrame(Rect(0, barBottom - 44, 60, 44));
    _backButton->setHidden(_stack.size() < 2);
    for (const ViewPtr& item : _barItems) item->removeFromSuperview();
    _barItems.clear();
    if (const ControllerPtr top = topViewController()) {
        _titleLabel->setText(top->titleView ? std::string() : top->title);
        if (top->leftBarItem) {
            _backButton->setHidden(true);
            Rect f = top->leftBarItem->frame();
            f.origin = Vec2(15, barBottom - 44 + (44 - f.size.height) / 2);
            top->leftBarItem->setFrame(f);
            _bar->addSubview(top->leftBarItem);
            _barItems.push_back(top->leftBarItem);
        }
        if (top->rightBarItem) {
            Rect f = top->rightBarItem->frame();
            f.origin = Vec2(b.size.width - 15 - f.size.width, barBottom - 44 + (44 - f.size.height) / 2);
            top->rightBarItem->setFrame(f);
            _bar->addSubview(top->rightBarItem);
            _barItems.push_back(top->rightBarItem);
        }
        if (top->titleView) {
            top->titleView->setCenter(Vec2(b.size.width / 2, barBottom - 22));
            _bar->addSubview(top->titleView);
            _barItems.push_back(top->titleView);
        }
        const float y = _barHidden ? 0 : barBottom;
        top->view()->setFrame(Rect(0, y, b.size.width, b.size.height - y));
    }
}

void UINavigationController::showTop(const ControllerPtr& previous, bool animated, bool forward) {
    const ControllerPtr top = topViewController();
    if (!isViewLoaded()) return;
    if (previous) previous->viewWillDisappear();
    if (top) {
        top->viewWillAppear();
        view()->insertSubviewAtIndex(top->view(), view()->subviews().size() - 1);
    }
    // The tab bar first: it hides or shows for the new top and sizes this view, which the top then fills.
    if (auto tabs = std::dynamic_pointer_cast<UITabBarController>(parentViewController())) tabs->relayout();
    layout();
    const float width = view()->bounds().size.width;
    const auto finish = [previous, top, forward](bool) {
        if (previous) {
            previous->view()->removeFromSuperview();
            previous->view()->setTranslation(Vec2());
            previous->viewDidDisappear();
        }
        if (top) top->viewDidAppear();
    };
    if (animated && top) {
        top->view()->setTranslation(Vec2(forward ? width : -width, 0));
        ViewAnimation::animate(
            0.3f, 0, [top] { top->view()->setTranslation(Vec2()); }, finish);
    } else {
        finish(true);
    }
}

void UINavigationController::pushViewController(const ControllerPtr& controller, bool animated) {
    if (!controller) return;
    const ControllerPtr previous = topViewController();
    _stack.push_back(controller);
    controller->_navigation = std::static_pointer_cast<UINavigationController>(shared_from_this());
    addChildViewController(controller);
    showTop(previous, animated, true);
}

ControllerPtr UINavigationController::popViewController(bool animated) {
    if (_stack.size() < 2) return nullptr;
    const ControllerPtr popped = _stack.back();
    _stack.pop_back();
    popped->_navigation.reset();
    showTop(popped, animated, false);
    popped->removeFromParentViewController();
    return popped;
}

void UINavigationController::popToRootViewController(bool animated) {
    while (_stack.size() > 2) {
        const ControllerPtr c = _stack.back();
        _stack.pop_back();
        c->_navigation.reset();
        c->view()->removeFromSuperview();
        c->removeFromParentViewController();
    }
    popViewController(animated);
}

void UINavigationController::setNavigationBarHidden(bool hidden) {
    _barHidden = hidden;
    layout();
}

void UINavigationController::viewWillAppear() {
    layout();
    if (const ControllerPtr top = topViewController()) top->viewWillAppear();
}

void UINavigationController::viewDidAppear() {
    if (const ControllerPtr top = topViewController()) top->viewDidAppear();
}

} // namespace viewkit
} // namespace talvik2d
