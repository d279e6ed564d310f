#include "publisher/channel/screens/XWSuWebVC.h"

#include "device/linux/views/UIButton.h"
#include "publisher/channel/ZezerOduz.h"
#include "publisher/channel/screens/ServerURLOpener.h"
#include "publisher/channel/screens/UIViewExtension.h"
#include "runtime/Log.h"
#include "publisher/bridge/PublisherLog.h"

namespace talvik2d {
namespace publisher {

using namespace viewkit;

void XWSuWebVC::viewDidLoad() {
    XWBaseVC::viewDidLoad();
    view()->setBackgroundColor(UIColor::white());
    webView = UIWebView::make(view()->bounds());
    view()->addSubview(webView);
    std::weak_ptr<UIViewController> weak = weak_from_this();
    const auto self = [weak] { return std::static_pointer_cast<XWSuWebVC>(weak.lock()); };
    webView->shouldStartLoad = [self](const std::string& address, WebNavigationType) {
        auto page = self();
        return page && page->shouldStartLoad(address);
    };
    webView->openExternally = [](const std::string& address) { openServerURL(address); };
    webView->didStartLoad = [] { log("开始加载"); };
    webView->didFinishLoad = [self] {
        if (auto page = self(); page && page->loadObserver) page->loadObserver(true);
    };
    webView->didFailLoad = [self](const std::string&) {
        log("加载失败");
        if (auto page = self(); page && page->loadObserver) page->loadObserver(false);
    };
    if (isShowMore) {
        moreBtn = UIButton::make(Rect(0, 0, 25, 25));
        moreBtn->setImage(sdkImageNamed("xw_tab_webMore"));
        moreBtn->onTap = [self](UIButton*) {
            if (auto page = self()) page->goToSafari();
        };
        rightBarItem = moreBtn;
    }
    webView->loadRequest(URLRequest{url, {}});
}

void XWSuWebVC::viewWillAppear() {
    XWBaseVC::viewWillAppear();
    hiddenNavBar(false);
    setTitle(name);
    if (webView) webView->setFrame(view()->bounds());
}

bool XWSuWebVC::shouldStartLoad(const std::string& address) {
    // By prefix: an address that only mentions the box link elsewhere (a query) is a page like any other.
    if (address.compare(0, std::char_traits<char>::length(kBoxLinkPrefix), kBoxLinkPrefix) != 0) return true;
    const auto& box = ZezerOduz::sharedInstance()->iosWapBoxUrl;
    if (box && !box->empty()) openServerURL(*box);
    return false;
}

void XWSuWebVC::goToSafari() { openServerURL(url); }

void XWSuWebVC::goBack() {
    if (webView && webView->canGoBack()) {
        webView->goBack();
        return;
    }
    const auto nav = navigationController();
    if (!nav) return;
    if (isShowSuperVc) {
        nav->popViewController(true);
        return;
    }
    // The root of a tab: closing the centre brings the helper button back (the tab bar sees to it).
    nav->dismissViewController();
}

} // namespace publisher
} // namespace talvik2d
