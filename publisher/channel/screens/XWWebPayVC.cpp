#include "publisher/channel/screens/XWWebPayVC.h"

#include "device/linux/ApplicationNotifications.h"
#include "device/linux/NotificationCenter.h"
#include "device/linux/views/UIWindow.h"
#include "publisher/channel/PublisherTransport.h"
#include "publisher/channel/UrlTable.h"
#include "publisher/channel/screens/ServerURLOpener.h"
#include "runtime/Log.h"
#include "publisher/bridge/PublisherLog.h"

namespace talvik2d {
namespace publisher {

using namespace viewkit;

XWWebPayVC::XWWebPayVC() = default;

XWWebPayVC::~XWWebPayVC() {
    NotificationCenter::defaultCenter()->removeObserver(this);
    log("web销毁了");
}

void XWWebPayVC::viewDidLoad() {
    XWBaseVC::viewDidLoad();
    NotificationCenter::defaultCenter()->addObserver(this, ApplicationNotifications::DidBecomeActive,
                                                     [this](const Notification&) { cancelBtnClick(); });
    view()->setBackgroundColor(UIColor::white());
    view()->addSubview(webView());
    // The indicator, then the load.
    const Rect screen = UIScreen::mainScreen()->bounds();
    avi = UIView::make(Rect(screen.size.width / 2 - 50, screen.size.height / 2 - 80, 100, 100));
    avi->setBackgroundColor(UIColor::rgb(255, 0, 0, 0.6f));
    avi->setCornerRadius(50);
    view()->addSubview(avi);
    loaded = makeRequest();
    URLRequest request{loaded.url, {}, loaded.timeoutSeconds};
    for (const std::string& header : loaded.headers) {
        const size_t colon = header.find(": ");
        if (colon != std::string::npos) request.headers.emplace_back(header.substr(0, colon), header.substr(colon + 2));
    }
    webView()->loadRequest(request);
}

std::shared_ptr<UIWebView> XWWebPayVC::webView() {
    if (_webView) return _webView;
    _webView = UIWebView::make(view()->bounds());
    _webView->setBackgroundColor(UIColor::white());
    std::weak_ptr<UIViewController> weak = weak_from_this();
    const auto self = [weak] { return std::static_pointer_cast<XWWebPayVC>(weak.lock()); };
    _webView->shouldStartLoad = [self](const std::string& address, WebNavigationType) {
        auto page = self();
        return page && page->shouldStartLoad(address);
    };
    // Other schemes (the pay app's) go to the opener, which takes only its own.
    _webView->openExternally = [](const std::string& address) { openServerURL(address); };
    _webView->didStartLoad = [] { log("开始加载"); };
    _webView->didFinishLoad = [self] {
        auto page = self();
        if (!page) return;
        if (page->avi) page->avi->setHidden(true);
        if (page->loadObserver) page->loadObserver(true);
    };
    _webView->didFailLoad = [self](const std::string&) {
        log("加载失败");
        if (auto page = self(); page && page->loadObserver) page->loadObserver(false);
    };
    return _webView;
}

void XWWebPayVC::viewWillAppear() {
    XWBaseVC::viewWillAppear();
    setTitle(navTitle);
}

void XWWebPayVC::popAction() { cancelBtnClick(); }

void XWWebPayVC::cancelBtnClick() {
    if (!webViewCallBack) return;
    const auto callback = webViewCallBack;
    callback(this);
}

bool XWWebPayVC::shouldStartLoad(const std::string&) const { return true; }

std::string XWWebPayVC::escapeAddress(const std::string& text) {
    // The characters a query may hold as they stand; everything else, "%" and "#" too, is escaped.
    return PublisherTransport::percentEncode(text, "!$&'()*+,;=:@/?");
}

WebPayRequest XWWebPayVC::makeRequest() const {
    WebPayRequest request;
    if (!isGFWXH5) {
        request.url = url;
        return request;
    }
    request.url = escapeAddress(url);
    request.timeoutSeconds = timeoutSeconds;
    request.method = "GET";
    request.headers.push_back("Referer: " + UrlTable::entry(UrlTable::kRefererHost));
    return request;
}

} // namespace publisher
} // namespace talvik2d
