#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "device/linux/views/UIButton.h"
#include "device/linux/views/UIScrollView.h"
#include "device/linux/views/UITabBarController.h"

namespace talvik2d {
namespace publisher {

class XWSuUserVC;
class XWSuWebVC;

// The user centre: five tabs (account, welfare, tasks, strategy, customer service), each page in a
// navigation controller of its own, presented full screen over the game.
class XWSuTabBarVC : public viewkit::UITabBarController {
public:
    static constexpr const char* kSelectedTitleColor = "#4988FD";

    void viewDidLoad() override;
    void viewDidDisappear() override;
    bool shouldAutorotate() const override { return false; }
    // Ignored unless a sign-out asked for it: pages close the centre through their own navigation.
    void dismissViewController() override;
    void addChildVcs();
    void addTab(const viewkit::ControllerPtr& page, const std::string& title, const std::string& image,
                const std::string& selectedImage);
    // The account page's sign-out: reports it, then closes the centre leaving the helper button hidden.
    void signOut();

    bool isShouldDismiss = false;
    std::function<void()> logoutBlock;
    std::shared_ptr<XWSuUserVC> userVC;
    std::shared_ptr<XWSuWebVC> tasksVC, serviceVC;
};

// A tab of segments over a paging area, one child page per segment, each page loaded on its first display.
class XWSegmentPagesVC : public viewkit::UIViewController {
public:
    // Closes the user centre.
    void goBack();
    void doBtnClick(viewkit::UIButton* button);
    // Loads the page the paging area stands on, once.
    void showPage();
    // The bar of segments at its place on the screen and the paging area down to the tab bar, wherever the
    // navigation put this page.
    void viewDidAppear() override;
    void fitPages();

    std::shared_ptr<viewkit::UIView> topView;
    std::weak_ptr<viewkit::UIButton> nowBtn;
    std::shared_ptr<viewkit::UIScrollView> scrollView;
    std::shared_ptr<viewkit::UIButton> backBtn;

protected:
    // The title, the back button, the bar of segments (its width split between them) centred at the top,
    // the pages and the paging area down to the tab bar; then the first page.
    void buildPages(const std::string& navTitle, float barWidth, const std::vector<std::string>& titles,
                    const std::vector<viewkit::ControllerPtr>& pages);
};

// The strategy tab: the guides and the comments.
class XWSuStrategyVC : public XWSegmentPagesVC {
public:
    void viewDidLoad() override;
};

// The welfare tab: the welfare page, activities, gifts and server openings.
class XWSuWelfareVC : public XWSegmentPagesVC {
public:
    void viewDidLoad() override;
};

// Opens the user centre over the game (the helper button's tap); the logout callback runs on sign-out.
std::shared_ptr<XWSuTabBarVC> presentUserCentre(const std::function<void()>& logout);

} // namespace publisher
} // namespace talvik2d
