#pragma once

#include <functional>
#include <memory>
#include <string>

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

// The strategy tab: a two-segment bar over a paging area with the guides and the comments.
class XWSuStrategyVC : public viewkit::UIViewController {
public:
    void viewDidLoad() override;
    void goBack();
    void doBtnClick(viewkit::UIButton* button);
    void showPage();

    std::shared_ptr<viewkit::UIView> topView;
    std::weak_ptr<viewkit::UIButton> nowBtn;
    std::shared_ptr<viewkit::UIScrollView> scrollView;
    std::shared_ptr<viewkit::UIButton> backBtn;
};

// Opens the user centre over the game (the helper button's tap); the logout callback runs on sign-out.
std::shared_ptr<XWSuTabBarVC> presentUserCentre(const std::function<void()>& logout);

} // namespace publisher
} // namespace talvik2d
