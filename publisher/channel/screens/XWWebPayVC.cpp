#include "publisher/channel/screens/XWWebPayVC.h"

#include "device/linux/ApplicationNotifications.h"
#include "device/linux/NotificationCenter.h"
#include "device/linux/views/UIWindow.h"
#include "publisher/channel/PublisherTransport.h"
#include "publisher/channel/UrlTable.h"
#include "publisher/channel/screens/XWSuWebVC.h"
#include "runtime/Log.h"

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
    addressLabel = addAddressLabel(view());
    // The indicator, then the load.
    const Rect screen = UIScreen::mainScreen()->bounds();
    avi = UIView::make(Rect(screen.size.width / 2 - 50, screen.size.height / 2 - 80, 100, 100));
    avi->setBackgroundColor(UIColor::rgb(255, 0, 0, 0.6f));
    avi->setCornerRadius(50);
    view()->addSubview(avi);
    loaded = makeRequest();
    addressLabel->setText(loaded.url);
    log("开始加载");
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
    request.timeoutSeconds = 60;
    request.method = "GET";
    request.headers.push_back("Referer: " + UrlTable::entry(UrlTable::kRefererHost));
    return request;
}

} // namespace publisher
} // namespace talvik2d
