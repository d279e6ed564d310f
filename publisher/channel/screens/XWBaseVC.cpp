#include "publisher/channel/screens/XWBaseVC.h"

#include "device/linux/views/UIButton.h"
#include "device/linux/views/UIImageView.h"
#include "device/linux/views/UIWindow.h"
#include "publisher/channel/screens/UIViewExtension.h"

namespace talvik2d {
namespace publisher {

using namespace viewkit;

void endEditingIn(const ViewPtr& view) {
    if (!view) return;
    if (auto field = std::dynamic_pointer_cast<UITextField>(view)) {
        if (field->isFirstResponder()) field->resignFirstResponder();
    }
    for (const ViewPtr& child : view->subviews()) endEditingIn(child);
}

void XWBaseVC::viewDidLoad() { createLeftItem(); }

void XWBaseVC::viewWillAppear() {
    titlelable = UILabel::make(Rect(0, 0, 95, 30));
    titlelable->setTextAlignment(TextAlignment::CENTER);
    titlelable->setFont(UIFont::boldSystem(20));
    titlelable->setTextColor(UIColor::black());
}

void XWBaseVC::setTitle(const std::string& text) {
    if (!titlelable) return;
    titlelable->setText(text);
    titleView = titlelable;
    if (auto nav = navigationController()) nav->updateBar();
}

void XWBaseVC::createLeftItem() {
    auto container = UIView::make(Rect(15, 0, 70, 30));
    container->setBackgroundColor(UIColor::clear());
    auto back = UIButton::make(Rect(0, 2, 30, 25));
    back->setImage(sdkImageNamed("XW_nav_back"));
    std::weak_ptr<UIViewController> self = weak_from_this();
    back->onTap = [self](UIButton*) {
        if (auto page = std::static_pointer_cast<XWBaseVC>(self.lock())) page->popAction();
    };
    container->addSubview(back);
    leftBarItem = container;
    if (auto nav = navigationController()) nav->updateBar();
}

void XWBaseVC::hiddenLeftBtn() {
    leftBarItem = UIView::make(Rect(0, 0, 0, 0));
    if (auto nav = navigationController()) nav->updateBar();
}

void XWBaseVC::popAction() {
    hiddenLeftBtn();
    const auto nav = navigationController();
    if (!nav) return;
    if (ViewPtr titleViewOnBar = nav->navigationBar()->viewWithTag(kTitleViewTag)) {
        titleViewOnBar->removeFromSuperview();
        if (titleView == titleViewOnBar) titleView = nullptr;
    }
    if (nav->viewControllers().size() == 1)
        nav->dismissViewController();
    else
        nav->popViewController(true);
}

void XWBaseVC::hiddenNavBar(bool hidden) {
    if (auto nav = navigationController()) nav->setNavigationBarHidden(hidden);
}

void XWBaseVC::SetBarTitleViewWithTitle(const std::string& title, const ImagePtr& image) {
    auto composite = UIView::make(Rect(0, 0, 120, 30));
    composite->setBackgroundColor(UIColor::clear());
    composite->setTag(kTitleViewTag);
    auto label = UILabel::make(Rect(25, 0, 95, 30));
    label->setText(title);
    label->setFont(UIFont::boldSystem(20));
    label->setTextAlignment(TextAlignment::CENTER);
    label->setTextColor(UIColor::black());
    composite->addSubview(label);
    auto icon = UIImageView::make(Rect(0, 0, 20, 20));
    icon->setImage(image);
    icon->setCenter(Vec2(10, label->center().y));
    composite->addSubview(icon);
    titleView = composite;
    if (auto nav = navigationController()) nav->updateBar();
}

void XWBaseVC::adoptTextField(const std::shared_ptr<UITextField>& field) {
    if (!field) return;
    std::weak_ptr<UITextField> weakField = field;
    field->onReturn = [weakField](UITextField*) {
        if (auto f = weakField.lock()) f->resignFirstResponder();
    };
}

void XWBaseVC::endEditing() {
    if (isViewLoaded()) endEditingIn(view());
}

std::shared_ptr<XWNavigationController> XWNavigationController::make(const ControllerPtr& root) {
    auto nav = std::make_shared<XWNavigationController>();
    if (root) nav->pushViewController(root, false);
    return nav;
}

void XWNavigationController::viewDidLoad() {
    navigationBar()->setBackgroundColor(UIColor::white());
    navigationBar()->setBorderColor(colorWithHexString("#f0f0f0"));
}

void XWNavigationController::push(const ControllerPtr& controller, bool) {
    if (!controller) return;
    if (!viewControllers().empty()) {
        addbackBtn(controller);
        controller->hidesBottomBarWhenPushed = true;
    }
    pushViewController(controller, true);
}

void XWNavigationController::addbackBtn(const ControllerPtr& controller) {
    auto back = UIButton::make(Rect(0, 0, 25, 25));
    back->setImage(sdkImageNamed("XW_nav_back.png"));
    std::weak_ptr<UIViewController> self = weak_from_this();
    back->onTap = [self](UIButton*) {
        if (auto nav = std::static_pointer_cast<XWNavigationController>(self.lock())) nav->backBtnClick();
    };
    controller->leftBarItem = back;
}

void XWNavigationController::backBtnClick() { popViewController(true); }

std::shared_ptr<XWBaseNav> XWBaseNav::make(const ControllerPtr& root) {
    auto nav = std::make_shared<XWBaseNav>();
    if (root) nav->pushViewController(root, false);
    return nav;
}

bool XWBaseNav::shouldAutorotate() const {
    const ControllerPtr top = topViewController();
    return top ? top->shouldAutorotate() : true;
}

void XWNoticeVC::loadView() {
    const Rect screen = UIScreen::mainScreen()->bounds();
    auto root = UIView::make(screen);
    root->setBackgroundColor(UIColor::clear());
    auto panel = UIView::make(Rect((screen.size.width - 300) / 2, (screen.size.height - 270) / 2, 300, 270));
    panel->setBackgroundColor(UIColor::white());
    panel->setCornerRadius(8);
    panel->setClipsToBounds(true);
    auto heading = UILabel::make(Rect(0, 10, 300, 30));
    heading->setText("公告");
    heading->setFont(UIFont::boldSystem(17));
    heading->setTextAlignment(TextAlignment::CENTER);
    panel->addSubview(heading);
    textView = UILabel::make(Rect(15, 45, 270, 170));
    textView->setNumberOfLines(0);
    textView->setFont(UIFont::system(14));
    textView->setUserInteractionEnabled(false); // read-only
    panel->addSubview(textView);
    closeButton = UIButton::make(Rect(100, 225, 100, 34));
    closeButton->setTitle("关闭");
    closeButton->setBackgroundColor(colorWithHexString("#ff7e00"));
    closeButton->setCornerRadius(4);
    std::weak_ptr<UIViewController> self = weak_from_this();
    closeButton->onTap = [self](UIButton*) {
        if (auto page = std::static_pointer_cast<XWNoticeVC>(self.lock())) page->doCloseBtnClick();
    };
    panel->addSubview(closeButton);
    root->addSubview(panel);
    setView(root);
}

void XWNoticeVC::doCloseBtnClick() {
    if (noticeHiddenBlock) {
        const std::function<void(XWNoticeVC*)> block = noticeHiddenBlock;
        block(this);
    }
}

} // namespace publisher
} // namespace talvik2d
