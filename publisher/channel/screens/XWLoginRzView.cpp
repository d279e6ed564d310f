#include "publisher/channel/screens/XWLoginRzView.h"

#include "publisher/channel/PublisherJson.h"
#include "publisher/channel/URLEncode.h"
#include "publisher/channel/XWLoginAPI.h"
#include "publisher/channel/ZezerOduz.h"
#include "publisher/channel/screens/ServerURLOpener.h"
#include "publisher/channel/screens/UIViewExtension.h"
#include "publisher/channel/screens/ZVNMessage.h"
#include "runtime/Log.h"
#include "publisher/bridge/PublisherLog.h"

namespace talvik2d {
namespace publisher {

using namespace viewkit;
using namespace formkit;

std::shared_ptr<XWLoginRzView> XWLoginRzView::make() {
    auto form = std::make_shared<XWLoginRzView>();
    form->awakeFromNib();
    return form;
}

XWLoginRzView::XWLoginRzView() : FormPage(Rect(0, 0, 300, 310)) {}

void XWLoginRzView::awakeFromNib() {
    auto heading = UILabel::make(Rect(0, 12, 300, 30));
    heading->setText("实名认证");
    heading->setFont(UIFont::boldSystem(17));
    heading->setTextAlignment(TextAlignment::CENTER);
    addSubview(heading);
    nameF = field(Rect(20, 56, 260, 44), "请输入真实姓名");
    codeF = field(Rect(20, 112, 260, 44), "请输入身份证号");
    addSubview(nameF);
    addSubview(codeF);
    chainFields(nameF, codeF);
    std::weak_ptr<UIView> self = weak_from_this();
    const auto on = [self](void (XWLoginRzView::*method)()) {
        return [self, method](UIButton*) {
            if (auto f = std::static_pointer_cast<XWLoginRzView>(self.lock())) ((*f).*method)();
        };
    };
    detailBtn = link(Rect(20, 164, 150, 30), "防沉迷系统详情", 0);
    detailBtn->onTap = on(&XWLoginRzView::showDetail);
    addSubview(detailBtn);
    receiveBtn = link(Rect(170, 164, 110, 30), "领取奖励", 0);
    receiveBtn->onTap = on(&XWLoginRzView::doReceive);
    addSubview(receiveBtn);
    closeBtn = UIButton::make(Rect(15, 246, 127.5f, 44));
    closeBtn->setTitle("关闭");
    closeBtn->setTitleColor(colorWithHexString("#999999"));
    closeBtn->setBorderWidth(1);
    closeBtn->setBorderColor(colorWithHexString("#999999"));
    closeBtn->setCornerRadius(4);
    closeBtn->onTap = on(&XWLoginRzView::doClose);
    addSubview(closeBtn);
    commitBtn = primaryButton(Rect(rzBtnLeft, 246, 127.5f, 44), "提交");
    commitBtn->onTap = on(&XWLoginRzView::doCommit);
    addSubview(commitBtn);
}

void XWLoginRzView::setLoginData(const std::shared_ptr<LoginResult>& data) {
    loginData = data;
    const bool must = data && data->isMustRZ;
    closeBtn->setHidden(must);
    rzBtnLeft = must ? 15 : 157.5f;
    Rect f = commitBtn->frame();
    f.origin.x = rzBtnLeft;
    f.size.width = must ? 270 : 127.5f;
    commitBtn->setFrame(f);
}

bool XWLoginRzView::isOK() {
    const ViewPtr self = shared_from_this();
    if (nameF->text().empty()) {
        ZVNMessage::showMessage(std::string("请输入姓名"), self);
        return false;
    }
    if (codeF->text().empty()) {
        ZVNMessage::showMessage(std::string("请输入身份证号"), self);
        return false;
    }
    return true;
}

void XWLoginRzView::leave() {
    nameF->setText("");
    codeF->setText("");
    if (isShowCover) {
        if (ViewPtr cover = superview()) cover->removeFromSuperview();
    }
    removeFromSuperview();
}

void XWLoginRzView::doCommit() {
    endEditing();
    if (!isOK()) return;
    std::weak_ptr<UIView> self = weak_from_this();
    XWLoginAPI::postRealNameToServerWithRealName(
        nameF->text(), codeF->text(),
        [self](const rzResult& s) {
            auto form = std::static_pointer_cast<XWLoginRzView>(self.lock());
            if (!form) return;
            ZezerOduz::sharedInstance()->setIsRz(textOf(s.rzStatus));
            if (form->loginData) {
                form->loginData->isMustRZ = s.isMustRZ;
                form->loginData->lmitTime = s.lmitTime;
                form->loginData->rzStatus = s.rzStatus;
            }
            const std::shared_ptr<UIView> keep = form;
            if (form->rzBlock) form->rzBlock();
            form->leave();
        },
        [self](const Value& message) {
            if (auto form = self.lock()) ZVNMessage::showMessage(textForm(&message), form);
        });
}

void XWLoginRzView::doClose() {
    const std::shared_ptr<UIView> keep = shared_from_this();
    nameF->setText("");
    codeF->setText("");
    if (isShowCover) {
        leave();
        return;
    }
    if (rzBlock) rzBlock();
    removeFromSuperview();
}

void XWLoginRzView::showDetail() {
    if (goToDetail) goToDetail();
}

void XWLoginRzView::doReceive() {
    const auto url = ZezerOduz::sharedInstance()->iosWapBoxUrl;
    if (!url || url->empty()) return;
    if (receiveBlock) {
        // A copy: the owner may replace the callback while it runs.
        const auto show = receiveBlock;
        show(*url);
        return;
    }
    openServerURL(*url);
}

std::shared_ptr<XWLoginWebView> XWLoginWebView::make() { return std::make_shared<XWLoginWebView>(); }

XWLoginWebView::XWLoginWebView() : UIView(Rect(0, 0, 300, 310)) {
    setBackgroundColor(UIColor::white());
    titleL = UILabel::make(Rect(50, 0, 200, 44));
    titleL->setTextAlignment(TextAlignment::CENTER);
    titleL->setFont(UIFont::boldSystem(16));
    backBtn = UIButton::make(Rect(0, 0, 50, 44));
    backBtn->setTitle("<");
    backBtn->setTitleColor(UIColor::black());
    moreBtn = UIButton::make(Rect(250, 0, 50, 44));
    moreBtn->setTitle("...");
    moreBtn->setTitleColor(UIColor::black());
}

void XWLoginWebView::setName(const std::string& name) {
    if (!titleL->superview()) {
        addSubview(titleL);
        addSubview(backBtn);
        addSubview(moreBtn);
        std::weak_ptr<UIView> self = weak_from_this();
        backBtn->onTap = [self](UIButton*) {
            if (auto page = std::static_pointer_cast<XWLoginWebView>(self.lock())) page->goBack();
        };
        moreBtn->onTap = [self](UIButton*) {
            if (auto page = std::static_pointer_cast<XWLoginWebView>(self.lock())) page->doMoreBtnClick();
        };
    }
    titleL->setText(name);
}

void XWLoginWebView::setUrl(const std::string& url) {
    _url = url;
    if (!webView) {
        webView = UIWebView::make(Rect(0, 44, frame().size.width, frame().size.height - 44));
        webView->setOpaque(false);
        webView->openExternally = [](const std::string& address) { openServerURL(address); };
        webView->didStartLoad = [] { log("开始加载"); };
        webView->didFailLoad = [](const std::string&) { log("加载失败"); };
        insertSubviewAtIndex(webView, 0);
    }
    webView->loadRequest(URLRequest{url, {}});
}

void XWLoginWebView::setIsShowMore(bool show) { moreBtn->setHidden(!show); }

void XWLoginWebView::goBack() { removeFromSuperview(); }

void XWLoginWebView::doMoreBtnClick() {
    if (URLEncode::isURL(_url)) openServerURL(_url);
}

} // namespace publisher
} // namespace talvik2d
