#include "device/linux/views/UIWindow.h"

#include <algorithm>

#include "device/linux/views/UIViewController.h"
#include "device/GLView.h"
#include "runtime/Director.h"

namespace talvik2d {
namespace viewkit {

UIScreen* UIScreen::mainScreen() {
    static UIScreen* screen = new UIScreen();
    return screen;
}

Rect UIScreen::bounds() const {
    if (_size.width > 0 && _size.height > 0) return Rect(Vec2(), _size);
    // The game's design size: its points are the screen's.
    Director* director = Director::getInstance();
    if (GLView* view = director->getOpenGLView()) {
        const Size design = view->getDesignResolutionSize();
        if (design.width > 0 && design.height > 0) return Rect(Vec2(), design);
    }
    return Rect(Vec2(), director->getWinSize());
}

std::shared_ptr<UIWindow> UIWindow::make(const Rect& frame) { return std::make_shared<UIWindow>(frame); }

UIWindow::UIWindow(const Rect& frame) : UIView(frame) { setBackgroundColor(UIColor::clear()); }

UIWindow::~UIWindow() = default;

void UIWindow::setWindowHidden(bool hidden) {
    if (hidden) {
        _visible = false;
        UIApplication::sharedApplication()->remove(this);
    } else {
        _visible = true;
        UIApplication::sharedApplication()->bringToFront(std::static_pointer_cast<UIWindow>(shared_from_this()));
    }
}

void UIWindow::makeKeyAndVisible() {
    setWindowHidden(false);
    makeKeyWindow();
}

void UIWindow::makeKeyWindow() {
    UIApplication::sharedApplication()->makeKey(std::static_pointer_cast<UIWindow>(shared_from_this()));
}

void UIWindow::setRootViewController(const std::shared_ptr<UIViewController>& controller) {
    if (_root == controller) return;
    if (_root) _root->view()->removeFromSuperview();
    _root = controller;
    if (!_root) return;
    const ViewPtr view = _root->view();
    view->setFrame(bounds());
    addSubview(view);
    _root->viewWillAppear();
    _root->viewDidAppear();
}

void UIWindow::layoutSubviews() {
    if (_root) _root->view()->setFrame(bounds());
}

UIApplication* UIApplication::sharedApplication() {
    static UIApplication* app = new UIApplication();
    return app;
}

void UIApplication::bringToFront(const WindowPtr& window) {
    remove(window.get());
    _windows.push_back(window);
}

void UIApplication::remove(const UIWindow* window) {
    const auto found =
        std::find_if(_windows.begin(), _windows.end(), [window](const WindowPtr& w) { return w.get() == window; });
    if (found == _windows.end()) return;
    const WindowPtr keep = *found;
    _windows.erase(found);
    if (_key.lock().get() == window) {
        // The key passes to the front-most window left.
        _key.reset();
        if (!_windows.empty()) _key = _windows.back();
    }
}

void UIApplication::makeKey(const WindowPtr& window) { _key = window; }

ViewPtr UIApplication::hitTest(const Vec2& screenPoint, WindowPtr* hitWindow) {
    const std::vector<WindowPtr> windows = _windows;
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        const WindowPtr& window = *it;
        if (window->hidden()) continue;
        const Vec2 local = window->convertFromSuperview(screenPoint);
        ViewPtr hit = window->hitTest(local);
        if (!hit) continue;
        // A clear window lets through what none of its views takes.
        if (hit.get() == window.get() && window->backgroundColor().a <= 0) continue;
        if (hitWindow) *hitWindow = window;
        return hit;
    }
    return nullptr;
}

WindowPtr UIApplication::mainWindow() {
    if (!_main) {
        _main = UIWindow::make(UIScreen::mainScreen()->bounds());
        _main->setWindowHidden(false);
        // At the back of whatever is shown already.
        remove(_main.get());
        _windows.insert(_windows.begin(), _main);
        if (!_key.lock()) _key = _main;
    }
    return _main;
}

void UIApplication::reset() {
    _main.reset();
    const std::vector<WindowPtr> windows = _windows;
    _windows.clear();
    _key.reset();
    // Their controllers go too: a controller that holds its own window (an alert, the sign-in window) would
    // otherwise keep both alive.
    for (const WindowPtr& w : windows) {
        w->setWindowHidden(true);
        w->setRootViewController(nullptr);
    }
}

} // namespace viewkit
} // namespace talvik2d
