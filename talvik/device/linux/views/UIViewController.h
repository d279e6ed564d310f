#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "device/linux/views/UIView.h"

namespace talvik2d {
namespace viewkit {

class UINavigationController;

// Owns a view, made on first use by loadView and then viewDidLoad; appearance calls come from whoever shows
// it (a window, a navigation or tab-bar controller, a parent).
class UIViewController : public std::enable_shared_from_this<UIViewController> {
public:
    UIViewController();
    virtual ~UIViewController();
    UIViewController(const UIViewController&) = delete;
    UIViewController& operator=(const UIViewController&) = delete;

    ViewPtr view();
    bool isViewLoaded() const { return static_cast<bool>(_view); }

    virtual void loadView();
    virtual void viewDidLoad() {}
    virtual void viewWillAppear() {}
    virtual void viewDidAppear() {}
    virtual void viewWillDisappear() {}
    virtual void viewDidDisappear() {}
    virtual bool shouldAutorotate() const { return true; }

    void addChildViewController(const std::shared_ptr<UIViewController>& child);
    void removeFromParentViewController();
    const std::vector<std::shared_ptr<UIViewController>>& childViewControllers() const { return _children; }
    std::shared_ptr<UIViewController> parentViewController() const { return _parent.lock(); }

    // The navigation controller it is in (itself or through its parents), none when none.
    std::shared_ptr<UINavigationController> navigationController() const;

    // Shows a controller above this one's window in a window of its own (alerts); dismissing closes it.
    void presentViewController(const std::shared_ptr<UIViewController>& controller);
    // Closes the presentation this controller is, or is inside of; nothing when there is none.
    virtual void dismissViewController();
    // Closes this controller's own presentation, whatever an override of dismissViewController decides.
    void closePresentation();
    bool isPresented() const { return static_cast<bool>(_presentedWindow); }

    std::string title;
    // What the navigation bar shows for this controller: a left item, a right item, and a view in place of
    // the title.
    ViewPtr leftBarItem;
    ViewPtr rightBarItem;
    ViewPtr titleView;
    bool hidesBottomBarWhenPushed = false;

protected:
    void setView(const ViewPtr& view) { _view = view; }

private:
    friend class UINavigationController;
    ViewPtr _view;
    std::vector<std::shared_ptr<UIViewController>> _children;
    std::weak_ptr<UIViewController> _parent;
    std::weak_ptr<UINavigationController> _navigation;
    std::shared_ptr<UIView> _presentedWindow;
};

using ControllerPtr = std::shared_ptr<UIViewController>;

} // namespace viewkit
} // namespace talvik2d
