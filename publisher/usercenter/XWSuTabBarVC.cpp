#include "publisher/usercenter/XWSuTabBarVC.h"

#include <algorithm>

#include "device/linux/views/UIWindow.h"
#include "publisher/channel/ZezerOduz.h"
#include "publisher/channel/screens/UIViewExtension.h"
#include "publisher/channel/screens/XWBaseVC.h"
#include "publisher/channel/screens/XWSuWebVC.h"
#include "publisher/usercenter/UserCentreLinks.h"
#include "publisher/usercenter/XWGiftVC.h"
#include "publisher/usercenter/XWPingVC.h"
#include "publisher/usercenter/XWServerVC.h"
#include "publisher/usercenter/XWStrategyVC.h"
#include "publisher/usercenter/XWWelfareVC.h"
#include "publisher/usercenter/XWSuUserVC.h"
#include "publisher/usercenter/ZVNHelperBtn.h"

namespace talvik2d {
namespace publisher {

using namespace viewkit;

namespace {
// White, or the bar's purple when selected.
void setSegmentSelected(UIButton& segment, bool selected) {
    segment.setSelected(selected);
    segment.setBackgroundColor(selected ? colorWithHexString("#6137E7") : UIColor::white());
}

void showHelperUnlessSwitchedOff() {
    if (!ZezerOduz::sharedInstance()->isHideSuspend) ZVNHelperBtn::show();
}
} // namespace

std::shared_ptr<XWSuTabBarVC> presentUserCentre(const std::function<void()>& logout) {
    auto tabs = std::make_shared<XWSuTabBarVC>();
    tabs->logoutBlock = logout;
    // Presented from the front window's root: a window of its own above the game.
    auto presenter = std::make_shared<UIViewController>();
    presenter->presentViewController(tabs);
    tabs->view();
    return tabs;
}

void XWSuTabBarVC::viewDidLoad() {
    tabBar()->setBackgroundColor(UIColor::white());
    tabBar()->setBorderColor(UIColor::rgb(250, 250, 250));
    tabBar()->setBorderWidth(1);
    view()->setBackgroundColor(UIColor::white());
    addChildVcs();
}

void XWSuTabBarVC::addChildVcs() {
    userVC = std::make_shared<XWSuUserVC>();
    std::weak_ptr<UIViewController> weak = weak_from_this();
    userVC->logoutBlock = [weak] {
        if (auto tabs = std::static_pointer_cast<XWSuTabBarVC>(weak.lock())) tabs->signOut();
    };
    tasksVC = std::make_shared<XWSuWebVC>();
    tasksVC->name = "任务";
    tasksVC->url = usercentre::tasksUrl();
    serviceVC = std::make_shared<XWSuWebVC>();
    serviceVC->name = "客服";
    serviceVC->url = usercentre::serviceUrl();
    std::vector<ControllerPtr> pages;
    const struct {
        ControllerPtr page;
        const char* title;
        const char* image;
    } tabs[] = {
        {userVC, "我的", "xw_tabbar_one"},     {std::make_shared<XWSuWelfareVC>(), "福利", "xw_tabbar_two"},
        {tasksVC, "任务", "xw_tabbar_three"},  {std::make_shared<XWSuStrategyVC>(), "攻略", "xw_tabbar_four"},
        {serviceVC, "客服", "xw_tabbar_five"},
    };
    for (const auto& tab : tabs) {
        auto nav = XWNavigationController::make(tab.page);
        nav->title = tab.title;
        pages.push_back(nav);
    }
    setViewControllers(pages);
    const auto buttons = tabButtons();
    for (size_t i = 0; i < buttons.size() && i < pages.size(); ++i)
        addTab(pages[i], tabs[i].title, std::string(tabs[i].image) + "0", std::string(tabs[i].image) + "1");
}

void XWSuTabBarVC::addTab(const ControllerPtr& page, const std::string& title, const std::string& image,
                          const std::string& selectedImage) {
    const auto& pages = viewControllers();
    const auto buttons = tabButtons();
    for (size_t i = 0; i < pages.size() && i < buttons.size(); ++i) {
        if (pages[i] != page) continue;
        UIButton& button = *buttons[i];
        button.setTitle(title);
        button.setImage(sdkImageNamed(image));
        button.setSelectedImage(sdkImageNamed(selectedImage));
        button.setSelectedTitleColor(colorWithHexString(kSelectedTitleColor));
        layoutImageOverTitle(button);
    }
}

void XWSuTabBarVC::signOut() {
    isShouldDismiss = true;
    if (logoutBlock) logoutBlock();
    dismissViewController();
}

void XWSuTabBarVC::dismissViewController() {
    if (!isShouldDismiss) return;
    UITabBarController::dismissViewController();
}

void XWSuTabBarVC::viewDidDisappear() {
    UITabBarController::viewDidDisappear();
    // Closed by a page's back: the helper button comes back; after a sign-out it stays hidden.
    if (!isShouldDismiss) showHelperUnlessSwitchedOff();
}

void XWSegmentPagesVC::buildPages(const std::string& navTitle, float barWidth, const std::vector<std::string>& titles,
                                  const std::vector<ControllerPtr>& pages) {
    title = navTitle;
    backBtn = UIButton::make(Rect(0, 0, 25, 25));
    backBtn->setImage(sdkImageNamed("XW_nav_back.png"));
    std::weak_ptr<UIViewController> weak = weak_from_this();
    auto self = [weak] { return std::static_pointer_cast<XWSegmentPagesVC>(weak.lock()); };
    backBtn->onTap = [self](UIButton*) {
        if (auto page = self()) page->goBack();
    };
    leftBarItem = backBtn;
    view()->setBackgroundColor(colorWithHexString("#F9F9F9"));

    const float w = view()->bounds().size.width;
    topView = UIView::make(Rect(0, 0, barWidth, 36));
    frame::setCenterX(*topView, w / 2);
    topView->setBackgroundColor(UIColor::white());
    topView->setBorderWidth(1);
    topView->setBorderColor(colorWithHexString("#6137E7"));
    topView->setCornerRadius(18);
    topView->setClipsToBounds(true);
    const float segmentWidth = titles.empty() ? 0 : barWidth / static_cast<float>(titles.size());
    for (size_t i = 0; i < titles.size(); ++i) {
        auto segment = UIButton::make(Rect(segmentWidth * static_cast<float>(i), 0, segmentWidth, 36));
        segment->setTitle(titles[i]);
        segment->setTag(10 + static_cast<int>(i));
        segment->setTitleFont(UIFont::system(14));
        segment->setTitleColor(colorWithHexString("#333333"));
        segment->setSelectedTitleColor(UIColor::white());
        segment->onTap = [self](UIButton* b) {
            if (auto page = self()) page->doBtnClick(b);
        };
        topView->addSubview(segment);
        if (i == 0) nowBtn = segment;
        setSegmentSelected(*segment, i == 0);
    }
    view()->addSubview(topView);
    for (const ControllerPtr& page : pages) addChildViewController(page);

    scrollView = UIScrollView::make(Rect(0, 0, w, 0));
    scrollView->pagingEnabled = true;
    scrollView->bounces = false;
    scrollView->setBackgroundColor(UIColor::clear());
    scrollView->onDidEndDecelerating = [self](UIScrollView* scroll) {
        auto page = self();
        if (!page) return;
        page->showPage();
        const float width = scroll->frame().size.width;
        const int index = width > 0 ? static_cast<int>(scroll->contentOffset().x / width) : 0;
        if (auto segment = std::dynamic_pointer_cast<UIButton>(page->topView->viewWithTag(10 + index)))
            page->doBtnClick(segment.get());
    };
    view()->addSubview(scrollView);
    fitPages();
    showPage();
}

void XWSegmentPagesVC::showPage() {
    const float width = scrollView->frame().size.width;
    if (width <= 0) return;
    const float x = scrollView->contentOffset().x;
    const size_t index = static_cast<size_t>(x / width);
    if (index >= childViewControllers().size()) return;
    const ControllerPtr child = childViewControllers()[index];
    if (child->isViewLoaded() && child->view()->superview()) return;
    // Pages load on first display only.
    const ViewPtr page = child->view();
    page->setFrame(Rect(x, 0, width, scrollView->frame().size.height));
    scrollView->addSubview(page);
    // Laid out on the frame it now has.
    child->viewWillAppear();
}

void XWSegmentPagesVC::viewDidAppear() { fitPages(); }

void XWSegmentPagesVC::fitPages() {
    if (!scrollView || !topView) return;
    const UIScreen* screen = UIScreen::mainScreen();
    // The bar's top is measured from the top of the screen, the navigation bar included; this view starts
    // wherever the navigation put it (below its bar once shown).
    const float viewTop = view()->frameOnScreen().origin.y;
    const float barTop = screen->bottomSafeAreaInset() > 0 ? 109 : 85;
    const Rect bar = topView->frame();
    topView->setFrame(Rect(bar.origin.x, std::max(0.0f, barTop - viewTop), bar.size.width, bar.size.height));
    // The paging area ends at the tab bar's top.
    const float y = frame::bottom(*topView) + 21;
    const float tabTop = screen->bounds().size.height - screen->tabBarHeight();
    const float bottom = std::min(view()->bounds().size.height, tabTop - viewTop);
    const Rect area = scrollView->frame();
    const float height = std::max(0.0f, bottom - y);
    if (y == area.origin.y && height == area.size.height) return;
    scrollView->setFrame(Rect(area.origin.x, y, area.size.width, height));
    scrollView->setContentSize(Size(area.size.width * static_cast<float>(childViewControllers().size()), height));
    for (const ControllerPtr& child : childViewControllers()) {
        if (!child->isViewLoaded() || child->view()->superview() != scrollView) continue;
        const Rect page = child->view()->frame();
        child->view()->setFrame(Rect(page.origin.x, page.origin.y, page.size.width, height));
        child->viewWillAppear();
    }
}

void XWSegmentPagesVC::doBtnClick(UIButton* button) {
    auto current = nowBtn.lock();
    if (!button || button == current.get()) return;
    setSegmentSelected(*button, true);
    if (current) setSegmentSelected(*current, false);
    nowBtn = std::static_pointer_cast<UIButton>(button->shared_from_this());
    const Vec2 offset(scrollView->frame().size.width * static_cast<float>(button->tag() - 10),
                      scrollView->contentOffset().y);
    scrollView->setContentOffset(offset, true);
    showPage();
}

void XWSegmentPagesVC::goBack() {
    if (auto nav = navigationController()) nav->dismissViewController();
}

void XWSuStrategyVC::viewDidLoad() {
    buildPages("攻略", 240, {"攻略", "评论"}, {std::make_shared<XWStrategyVC>(), std::make_shared<XWPingVC>()});
}

void XWSuWelfareVC::viewDidLoad() {
    buildPages("福利", view()->bounds().size.width - 64, {"福利", "活动", "礼包", "开服"},
               {std::make_shared<XWWelfareVC>(), std::make_shared<XWActivityVC>(), std::make_shared<XWGiftVC>(),
                std::make_shared<XWServerVC>()});
}

} // namespace publisher
} // namespace talvik2d
