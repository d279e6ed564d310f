#pragma once

#include <memory>
#include <vector>

#include "device/linux/views/UIView.h"

namespace talvik2d {
namespace viewkit {

class UIViewController;

// The screen the views cover, in points (the game's design size unless set), and the bottom safe-area
// inset, a setting: a device with an inset has the taller bars.
class UIScreen {
public:
    static UIScreen* mainScreen();
    Rect bounds() const;
    void setSize(const Size& size) { _size = size; }
    float bottomSafeAreaInset() const { return _bottomInset; }
    void setBottomSafeAreaInset(float inset) { _bottomInset = inset; }
    // 88 and 83 with an inset, 64 and 49 without.
    float navigationBarBottom() const { return _bottomInset > 0 ? 88 : 64; }
    float tabBarHeight() const { return _bottomInset > 0 ? 83 : 49; }

private:
    Size _size;
    float _bottomInset = 0;
};

// A root of views on the screen. A visible window is in the window stack (UIApplication), drawn above the
// game in the stack's order; its root view controller's view fills it.
class UIWindow : public UIView {
public:
    static std::shared_ptr<UIWindow> make(const Rect& frame);
    explicit UIWindow(const Rect& frame);
    ~UIWindow() override;

    // Showing puts the window at the front of the stack, hiding takes it out.
    void setWindowHidden(bool hidden);
    bool isVisible() const { return _visible; }
    void makeKeyAndVisible();
    void makeKeyWindow();

    void setRootViewController(const std::shared_ptr<UIViewController>& controller);
    std::shared_ptr<UIViewController> rootViewController() const { return _root; }

    void layoutSubviews() override;

    // The view that takes text input in this window (a text field), none when none.
    std::weak_ptr<UIView> firstResponder;

private:
    std::shared_ptr<UIViewController> _root;
    bool _visible = false;
};

using WindowPtr = std::shared_ptr<UIWindow>;

// The application's windows from back to front and its key window.
class UIApplication {
public:
    static UIApplication* sharedApplication();
    const std::vector<WindowPtr>& windows() const { return _windows; }
    WindowPtr keyWindow() const { return _key.lock(); }
    // The front-most visible window whose hit test takes the point, and the view it hits.
    ViewPtr hitTest(const Vec2& screenPoint, WindowPtr* window = nullptr);
    // The game's own window: full screen, clear (touches where no view is go to the game), at the back;
    // made and made key on first use.
    WindowPtr mainWindow();
    // Closes every window (tests, a relaunch).
    void reset();

private:
    friend class UIWindow;
    void bringToFront(const WindowPtr& window);
    void remove(const UIWindow* window);
    void makeKey(const WindowPtr& window);

    std::vector<WindowPtr> _windows;
    std::weak_ptr<UIWindow> _key;
    WindowPtr _main;
};

} // namespace viewkit
} // namespace talvik2d
