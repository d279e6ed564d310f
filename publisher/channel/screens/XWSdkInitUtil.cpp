#include "publisher/channel/screens/XWSdkInitUtil.h"

#include "device/linux/views/UIButton.h"
#include "device/linux/views/UILabel.h"
#include "device/linux/views/UIWindow.h"
#include "publisher/channel/PublisherJson.h"
#include "publisher/channel/RequestHelpers.h"
#include "publisher/channel/URLEncode.h"
#include "publisher/channel/XWPayAPI.h"
#include "publisher/channel/screens/ServerURLOpener.h"
#include "publisher/channel/screens/UIViewExtension.h"
#include "runtime/Log.h"
#include "publisher/bridge/PublisherLog.h"

namespace talvik2d {
namespace publisher {

using namespace viewkit;

XWSdkInitUtil* XWSdkInitUtil::sharedInstance() {
    static XWSdkInitUtil* util = new XWSdkInitUtil();
    return util;
}

void XWSdkInitUtil::reset() {
    updateUrl.reset();
    if (auto prompt = _prompt.lock()) prompt->removeFromSuperview();
    _prompt.reset();
}

void XWSdkInitUtil::initDidFinishLaunchingWithOptions() {
    XWPayAPI::doGetSdkInfo(
        [](const Value& data) {
            XWSdkInitUtil* util = XWSdkInitUtil::sharedInstance();
            util->updateUrl = replyText(&data, "url");
            if (util->updateUrl && URLEncode::isURL(*util->updateUrl)) util->showAlterView();
        },
        [](const Value& message) { log("errorStr = %s", textForm(&message).c_str()); });
}

void XWSdkInitUtil::showAlterView() {
    if (auto shown = _prompt.lock()) {
        if (shown->superview()) return;
    }
    const WindowPtr key = UIApplication::sharedApplication()->keyWindow();
    if (!key) return;
    auto prompt = ViewFromXibAs<XWUpdateView>("XWUpdateView");
    if (!prompt) prompt = XWUpdateView::make();
    const Rect screen = UIScreen::mainScreen()->bounds();
    prompt->setCenter(Vec2(screen.size.width * 0.5f, screen.size.height * 0.5f));
    key->addSubview(prompt);
    _prompt = prompt;
}

std::shared_ptr<XWUpdateView> XWUpdateView::make() { return std::make_shared<XWUpdateView>(); }

XWUpdateView::XWUpdateView() : UIView(Rect(0, 0, 280, 150)) {
    setBackgroundColor(UIColor::white());
    setCornerRadius(8);
}

void XWUpdateView::goToUrl() {
    const auto& url = XWSdkInitUtil::sharedInstance()->updateUrl;
    if (url) openServerURL(*url);
}

} // namespace publisher
} // namespace talvik2d
