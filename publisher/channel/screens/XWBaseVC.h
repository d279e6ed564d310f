#pragma once

#include <functional>

#include "device/linux/views/UIImage.h"
#include "device/linux/views/UILabel.h"
#include "device/linux/views/UINavigationController.h"
#include "device/linux/views/UITextField.h"

namespace talvik2d {
namespace publisher {

// The base of the SDK's pages: a back button on the left of the bar, a title label, a composite title
// view, and fields whose return key only ends editing.
class XWBaseVC : public viewkit::UIViewController {
public:
    static constexpr int kTitleViewTag = 10001;

    void viewDidLoad() override;
    void viewWillAppear() override;
    void setTitle(const std::string& text);
    void createLeftItem();
    void hiddenLeftBtn();
    virtual void popAction();
    void hiddenNavBar(bool hidden);
    void SetBarTitleViewWithTitle(const std::string& title, const viewkit::ImagePtr& image);
    // Makes the page the delegate of the field: the return key ends editing and inserts nothing.
    void adoptTextField(const std::shared_ptr<viewkit::UITextField>& field);
    // Ends editing in the whole page.
    void endEditing();

    std::shared_ptr<viewkit::UILabel> titlelable;
};

// The navigation of the sign-in window and the user centre: every page above the root gets a back button
// and hides the tab bar; pushes are always animated.
class XWNavigationController : public viewkit::UINavigationController {
public:
    static std::shared_ptr<XWNavigationController> make(const viewkit::ControllerPtr& root);
    void viewDidLoad() override;
    void push(const viewkit::ControllerPtr& controller, bool animated);
    void addbackBtn(const viewkit::ControllerPtr& controller);
    void backBtnClick();
};

// The payment window's navigation: the top page answers the rotation question.
class XWBaseNav : public viewkit::UINavigationController {
public:
    static std::shared_ptr<XWBaseNav> make(const viewkit::ControllerPtr& root);
    bool shouldAutorotate() const override;
};

// The sign-in notice: a read-only text and a close button.
class XWNoticeVC : public viewkit::UIViewController {
public:
    void loadView() override;
    void doCloseBtnClick();
    std::shared_ptr<viewkit::UILabel> textView;
    std::shared_ptr<viewkit::UIButton> closeButton;
    std::function<void(XWNoticeVC*)> noticeHiddenBlock;
};

// Ends editing in the view and everything in it.
void endEditingIn(const viewkit::ViewPtr& view);

} // namespace publisher
} // namespace talvik2d
