#include "publisher/usercenter/XWSuUserVC.h"

#include "device/linux/views/UIAlertController.h"
#include "device/linux/views/UINavigationController.h"
#include "device/linux/views/UIPasteboard.h"
#include "device/linux/views/UIWindow.h"
#include "device/linux/views/ViewAnimation.h"
#include "publisher/channel/NetWorkManager.h"
#include "publisher/channel/PublisherJson.h"
#include "publisher/channel/PublisherSettings.h"
#include "publisher/channel/RequestHelpers.h"
#include "publisher/channel/UrlTable.h"
#include "publisher/channel/ZezerOduz.h"
#include "publisher/channel/screens/ButtonAction.h"
#include "publisher/channel/screens/ServerURLOpener.h"
#include "publisher/channel/screens/UIViewExtension.h"
#include "publisher/channel/screens/XWLoginRzView.h"
#include "publisher/channel/screens/XWShowLabel.h"
#include "publisher/channel/screens/XWSuPtbVC.h"
#include "publisher/channel/screens/XWSuWebVC.h"
#include "publisher/usercenter/XWSuBillVC.h"
#include "publisher/usercenter/XWSuCouponVC.h"
#include "publisher/usercenter/XWSuOrderVC.h"
#include "publisher/usercenter/XWSuSubNameVC.h"
#include "publisher/channel/screens/ZVNMessage.h"
#include "publisher/usercenter/XWSuAccountForms.h"
#include "publisher/usercenter/XWRefreshViewController.h"
#include "publisher/usercenter/XWUserMsgVC.h"
#include "publisher/usercenter/ZVNHelperBtn.h"

namespace talvik2d {
namespace publisher {

using namespace viewkit;

namespace {
const UIColor kDarkGrey = UIColor::rgb(85, 85, 85);

std::shared_ptr<UILabel> label(const ViewPtr& parent, const Rect& frame, float size, const UIColor& color,
                               TextAlignment alignment = TextAlignment::LEFT, bool bold = false) {
    auto l = UILabel::make(frame);
    l->setFont(bold ? UIFont::boldSystem(size) : UIFont::system(size));
    l->setTextColor(color);
    l->setTextAlignment(alignment);
    parent->addSubview(l);
    return l;
}

// A small button drawn as the page's purple outline around its title.
std::shared_ptr<UIView> card(const ViewPtr& parent, const Rect& frame) {
    auto v = UIView::make(frame);
    v->setBackgroundColor(UIColor::white());
    parent->addSubview(v);
    return v;
}

// A row of a card: its title on the left; the whole row is the button.
std::shared_ptr<UIButton> row(const ViewPtr& parent, float y, const std::string& title) {
    auto b = UIButton::make(Rect(0, y, parent->frame().size.width, 44));
    b->setBackgroundColor(UIColor::clear());
    label(b, Rect(15, 0, 150, 44), 15, UIColor::rgb(51, 51, 51))->setText(title);
    parent->addSubview(b);
    return b;
}

// A switch drawn as a filled round box: purple when on.
std::shared_ptr<UIButton> switchIn(const ViewPtr& parent, float y) {
    auto s = UIButton::make(Rect(parent->frame().size.width - 66, y + 10, 50, 24));
    s->setCornerRadius(12);
    s->setImage(imageWithColor(UIColor::rgb(220, 220, 220)));
    s->setSelectedImage(imageWithColor(colorWithHexString("#6036E7")));
    s->setClipsToBounds(true);
    parent->addSubview(s);
    return s;
}

const Value& memberOr(const ValueMap& map, const char* key) {
    const Value* found = member(map, key);
    return found ? *found : Value::Null;
}
} // namespace

void XWSuUserVC::viewDidLoad() {
    buildScene();
    versionL->setText(std::string("版本号：") + kVersion);
    onePic->setImage(imageWithColor(colorWithHexString("#6036E7")));
    autoLoginBtn->setSelected(!ZezerOduz::sharedInstance()->isNotAutoLogin());
    loadData();
}

void XWSuUserVC::buildScene() {
    const float w = view()->bounds().size.width;
    view()->setBackgroundColor(colorWithHexString("#F5F5F5"));
    scrollView = UIScrollView::make(view()->bounds());
    scrollView->setBackgroundColor(UIColor::clear());
    view()->addSubview(scrollView);
    const ViewPtr content = scrollView;

    onePic = UIImageView::make(Rect(0, 0, w, 150));
    content->addSubview(onePic);
    backBtn = UIButton::make(Rect(15, 30, 25, 25));
    backBtn->setImage(sdkImageNamed("XW_nav_back.png"));
    backBtn->onTap = action(this, &XWSuUserVC::goBack);
    content->addSubview(backBtn);
    label(content, Rect(0, 30, w, 25), 18, UIColor::white(), TextAlignment::CENTER, true)->setText("我的");

    userView = card(content, Rect(15, 70, w - 30, 110));
    iconView = UIImageView::make(Rect(15, 15, 60, 60));
    iconView->setCornerRadius(30);
    iconView->setClipsToBounds(true);
    iconView->setImage(sdkImageNamed("xw_noPic.png"));
    userView->addSubview(iconView);
    nickL = label(userView, Rect(85, 15, w - 200, 22), 17, UIColor::black(), TextAlignment::LEFT, true);
    nickL->setText("昵称");
    vipPic = UIImageView::make(Rect(85, 41, 50, 18));
    vipPic->setHidden(true);
    payPic = UIImageView::make(Rect(85 + payPicLeft - 5, 41, 50, 18));
    payPic->setUserInteractionEnabled(true);
    userView->addSubview(vipPic);
    userView->addSubview(payPic);
    nameL = label(userView, Rect(85, 64, w - 200, 18), 13, kDarkGrey);
    xiaohao_nickL = label(userView, Rect(85, 84, w - 200, 18), 13, kDarkGrey);
    // The sub-account's name leads to their management.
    subNameBtn = UIButton::make(xiaohao_nickL->frame());
    subNameBtn->setBackgroundColor(UIColor::clear());
    subNameBtn->onTap = action(this, &XWSuUserVC::goToSubNameVC);
    userView->addSubview(subNameBtn);
    copyBtn = outlinedButton(Rect(w - 30 - 75, 64, 60, 26), "复制", 13, 13);
    copyBtn->onTap = action(this, &XWSuUserVC::doCopy);
    userView->addSubview(copyBtn);

    auto balances = card(content, Rect(15, 190, w - 30, 60));
    const float third = (w - 30) / 3;
    const char* captions[] = {"平台币", "代金券", "星币"};
    std::shared_ptr<UILabel>* values[] = {&ptbL, &djqL, &xinL};
    for (int i = 0; i < 3; ++i) {
        *values[i] = label(balances, Rect(third * i, 8, third, 24), 17, UIColor::black(), TextAlignment::CENTER, true);
        (*values[i])->setText("0");
        label(balances, Rect(third * i, 34, third, 18), 12, UIColor::rgb(153, 153, 153), TextAlignment::CENTER)
            ->setText(captions[i]);
    }
    // Each balance opens its ledger.
    std::shared_ptr<UIButton>* ledgerButtons[] = {&ptbBtn, &billBtn, &starsBtn};
    void (XWSuUserVC::*ledgers[])() = {&XWSuUserVC::goToPtbVc, &XWSuUserVC::goToBillVc, &XWSuUserVC::goToStarsVc};
    for (int i = 0; i < 3; ++i) {
        *ledgerButtons[i] = UIButton::make(Rect(third * i, 0, third, 60));
        (*ledgerButtons[i])->setBackgroundColor(UIColor::clear());
        (*ledgerButtons[i])->onTap = action(this, ledgers[i]);
        balances->addSubview(*ledgerButtons[i]);
    }
    // Coins are bought where their balance shows: a small "充值" over the coin third, above its ledger button.
    rechargeBtn = outlinedButton(Rect(third - 44, 4, 40, 18), "充值", 11, 9);
    rechargeBtn->onTap = action(this, &XWSuUserVC::goToRecharge);
    balances->addSubview(rechargeBtn);

    couponView = card(content, Rect(15, 260, w - 30, 50));
    label(couponView, Rect(15, 0, 80, 50), 15, UIColor::rgb(51, 51, 51))->setText("优惠券");
    couponMoneyL = label(couponView, Rect(95, 0, 120, 50), 14, colorWithHexString("#FF5A36"));
    couponNumL =
        label(couponView, Rect(w - 30 - 115, 0, 100, 50), 13, UIColor::rgb(153, 153, 153), TextAlignment::RIGHT);
    couponBtn = UIButton::make(Rect(0, 0, w - 30, 50));
    couponBtn->setBackgroundColor(UIColor::clear());
    couponBtn->onTap = action(this, &XWSuUserVC::goToCouponVc);
    couponView->addSubview(couponBtn);

    btnsView = card(content, Rect(15, 320, w - 30, 76));
    const float quarter = (w - 30) / 4;
    const char* shortcuts[] = {"游戏盒子", "消息", "客服", "预约"};
    const char* images[] = {"xw_su_box.png", "xw_su_msg.png", "xw_su_kefu.png", "xw_su_order.png"};
    for (int i = 0; i < 4; ++i) {
        auto b = UIButton::make(Rect(quarter * i, 0, quarter, 76));
        b->setTag(10 + i);
        b->setTitle(shortcuts[i]);
        b->setTitleFont(UIFont::system(12));
        b->setTitleColor(UIColor::rgb(51, 51, 51));
        b->setImage(sdkImageNamed(images[i]));
        btnsView->addSubview(b);
    }
    msgNumL = label(btnsView, Rect(quarter + quarter / 2 + 8, 8, 18, 18), 11, UIColor::white(), TextAlignment::CENTER);
    msgNumL->setBackgroundColor(UIColor::rgb(255, 59, 48));
    msgNumL->setCornerRadius(9);
    msgNumL->setClipsToBounds(true);
    msgNumL->setHidden(true);

    infoView = card(content, Rect(15, 406, w - 30, 132));
    mobileRow = row(infoView, 0, "");
    mobileTitleL = label(mobileRow, Rect(15, 0, 150, 44), 15, UIColor::rgb(51, 51, 51));
    mobileL = label(mobileRow, Rect(w - 30 - 175, 0, 160, 44), 14, colorWithHexString("#999999"), TextAlignment::RIGHT);
    mobileRow->onTap = action(this, &XWSuUserVC::showBangView);
    rzRow = row(infoView, 44, "实名认证");
    rzL = label(rzRow, Rect(w - 30 - 175, 0, 160, 44), 14, colorWithHexString("#999999"), TextAlignment::RIGHT);
    rzRow->onTap = action(this, &XWSuUserVC::goToRz);
    forgetRow = row(infoView, 88, "修改密码");
    forgetRow->onTap = action(this, &XWSuUserVC::showForgetView);
    setIsBang(false);
    setIsRz(false);

    setView = card(content, Rect(15, 548, w - 30, 132));
    row(setView, 0, "自动登录")->setUserInteractionEnabled(false);
    autoLoginBtn = switchIn(setView, 0);
    autoLoginBtn->onTap = action(this, &XWSuUserVC::doAutoLoginBtnClick);
    row(setView, 44, "悬浮窗")->setUserInteractionEnabled(false);
    suspendStatusBtn = switchIn(setView, 44);
    suspendStatusBtn->setSelected(true);
    suspendStatusBtn->onTap = action(this, &XWSuUserVC::doShowOrHideSuspenBtn);
    versionL = label(setView, Rect(15, 88, 150, 44), 13, UIColor::rgb(153, 153, 153));

    logoutBtn = UIButton::make(Rect(15, 695, w - 30, 44));
    logoutBtn->setTitle("退出登录");
    logoutBtn->setTitleColor(UIColor::white());
    logoutBtn->setBackgroundColor(colorWithHexString("#6036E7"));
    logoutBtn->setCornerRadius(22);
    logoutBtn->onTap = action(this, &XWSuUserVC::doLogout);
    content->addSubview(logoutBtn);
    scrollView->setContentSize(Size(w, 755));

    // The title badge opens the page on title levels.
    auto badgeTap = UIButton::make(Rect(0, 0, 50, 18));
    badgeTap->setBackgroundColor(UIColor::clear());
    badgeTap->onTap = action(this, &XWSuUserVC::goToWebVc);
    payPic->addSubview(badgeTap);
}

void XWSuUserVC::viewWillAppear() {
    if (auto nav = navigationController()) nav->setNavigationBarHidden(true);
    viewDidLayoutSubviews();
    if (!isFirst) {
        isFirst = true;
        return;
    }
    loadData();
}

void XWSuUserVC::viewWillDisappear() {
    if (auto nav = navigationController()) nav->setNavigationBarHidden(false);
}

void XWSuUserVC::viewDidLayoutSubviews() {
    if (isLayout || !userView) return;
    setShadowWithCornerRadius(*userView, 10, 3, Size(0, 2));
    for (const ViewPtr& v : {couponView, btnsView, infoView, setView}) setShadowWithRadius(*v, 10);
    for (int tag = 10; tag <= 13; ++tag) {
        if (auto b = std::dynamic_pointer_cast<UIButton>(btnsView->viewWithTag(tag))) {
            b->onTap = action(this, &XWSuUserVC::goToOtherVC);
            layoutImageOverTitle(*b);
        }
    }
    isLayout = true;
}

void XWSuUserVC::loadData() {
    ZezerOduz* state = ZezerOduz::sharedInstance();
    ValueMap fields;
    putText(fields, "username", state->userName());
    putText(fields, "appid", state->appID());
    putText(fields, "gid", state->gameID());
    putText(fields, "xiaohao_id", state->xiaohao_id);
    putText(fields, "cpsId", state->chanelid());
    std::weak_ptr<UIViewController> weak = weak_from_this();
    NetWorkManager::sharedInstance()->PostCouponURL(
        "sdkhomexiao/index", fields,
        [weak](const Value* reply) {
            auto page = std::static_pointer_cast<XWSuUserVC>(weak.lock());
            if (!page) return;
            if (replyStatus(reply, "a") != 1) {
                ZVNMessage::showMessage(replyText(reply, "b"), page->view());
                return;
            }
            const Value data = replyMember(reply, "c");
            page->dic = data.getType() == Value::Type::MAP ? data.asValueMap() : ValueMap();
            page->setUpUI();
        },
        [weak](const std::string&) {
            if (auto page = std::static_pointer_cast<XWSuUserVC>(weak.lock()))
                ZVNMessage::showMessage(std::string(kServerErrorText), page->view());
        });
}

void XWSuUserVC::setUpUI() {
    const Value& u = memberOr(dic, "uinfo");
    setGameIconWithUrlStr(*iconView, shownText(u, "avatar"), "xw_noPic.png");
    const std::string vip = shownText(u, "vippic");
    vipPic->setHidden(vip.empty());
    if (!vip.empty()) setGameIconWithUrlStr(*vipPic, vip, "");
    payPicLeft = vip.empty() ? 5 : 60;
    frame::setX(*payPic, 80 + payPicLeft);
    setGameIconWithUrlStr(*payPic, shownText(u, "paypic"), "");
    const std::optional<std::string>& subName = ZezerOduz::sharedInstance()->xiaohao_nickName;
    xiaohao_nickL->setText("小号名：" + subName.value_or("(null)"));
    const std::string nick = shownText(u, "nicename");
    nickL->setText(nick.empty() ? "昵称" : nick);
    nameL->setText("账号：" + textForm(member(u, "user_login")));
    ptbL->setText(textForm(member(u, "money")));
    djqL->setText(textForm(member(u, "djq")));
    xinL->setText(textForm(member(u, "starcoin")));
    setIsBang(booleanOf(member(u, "ismobile")));
    setIsRz(booleanOf(member(u, "id_card")));
    const Value& coupon = memberOr(dic, "coupon");
    couponMoneyL->setText(getPriceAttribute("￥" + textForm(member(coupon, "money")), UIFont::system(14)).text);
    couponNumL->setText("共" + textForm(member(coupon, "count")) + "张");
    const int64_t unread = integerOf(member(u, "weidu"));
    msgNumL->setHidden(unread <= 0);
    if (unread > 0) msgNumL->setText(std::to_string(unread));
}

void XWSuUserVC::setIsBang(bool value) {
    isBang = value;
    if (isBang) {
        mobileTitleL->setText("更换手机号");
        mobileL->setText(textForm(member(memberOr(dic, "uinfo"), "mobile")));
        mobileL->setTextColor(kDarkGrey);
    } else {
        mobileTitleL->setText("手机绑定");
        mobileL->setText("去绑定");
        mobileL->setTextColor(colorWithHexString("#999999"));
    }
}

void XWSuUserVC::setIsRz(bool value) {
    isRz = value;
    rzL->setText(isRz ? "已认证" : "未认证");
    rzL->setTextColor(isRz ? kDarkGrey : colorWithHexString("#999999"));
}

void XWSuUserVC::goToOtherVC(UIButton* button) {
    switch (button ? button->tag() : 0) {
    case 10:
        openServerURL(ZezerOduz::sharedInstance()->iosWapBoxUrl.value_or(""));
        break;
    case 11: {
        auto messages = std::make_shared<XWUserMsgVC>();
        std::weak_ptr<UILabel> badge = msgNumL;
        messages->refreshBlock = [badge] {
            auto l = badge.lock();
            if (!l) return;
            const Value shown(l->text());
            const int64_t count = integerOf(&shown);
            l->setText(std::to_string(count - 1));
            if (count == 1) l->setHidden(true);
        };
        pushPage(*this, messages);
        break;
    }
    case 12: {
        auto web = std::make_shared<XWSuWebVC>();
        web->name = "智能客服";
        web->url = PublisherSettings::getInstance()->text(PublisherSettings::kChatRobotUrl);
        web->isShowSuperVc = true;
        pushPage(*this, web);
        break;
    }
    default:
        pushPage(*this, std::make_shared<XWSuOrderVC>());
        break;
    }
}

void XWSuUserVC::pushBill(bool ptb, bool stars) {
    auto bills = std::make_shared<XWSuBillVC>();
    bills->isPtb = ptb;
    bills->isStars = stars;
    pushPage(*this, bills);
}

void XWSuUserVC::goToRecharge() {
    auto recharge = std::make_shared<XWSuPtbVC>();
    recharge->dataDic["avatar"] = Value(textForm(member(memberOr(dic, "uinfo"), "avatar")));
    recharge->dataDic["money"] = Value(ptbL->text());
    std::weak_ptr<UIViewController> weak = weak_from_this();
    recharge->doRefreshBlock = [weak](const std::string& balance) {
        if (auto page = std::static_pointer_cast<XWSuUserVC>(weak.lock())) page->ptbL->setText(balance);
    };
    pushPage(*this, recharge);
}

void XWSuUserVC::goToPtbVc() { pushBill(true, false); }
void XWSuUserVC::goToBillVc() { pushBill(false, false); }
void XWSuUserVC::goToStarsVc() { pushBill(false, true); }
void XWSuUserVC::goToCouponVc() { pushPage(*this, std::make_shared<XWSuCouponVC>()); }

void XWSuUserVC::goToSubNameVC() {
    auto subs = std::make_shared<XWSuSubNameVC>();
    subs->iconUrl = textForm(member(memberOr(dic, "uinfo"), "avatar"));
    std::weak_ptr<UIViewController> weak = weak_from_this();
    subs->logoutBlock = [weak] {
        auto page = std::static_pointer_cast<XWSuUserVC>(weak.lock());
        if (page && page->logoutBlock) page->logoutBlock();
    };
    pushPage(*this, subs);
}

void XWSuUserVC::goToWebVc() {
    auto web = std::make_shared<XWSuWebVC>();
    web->name = "用户头衔等级说明";
    web->url = UrlTable::entry(UrlTable::kApiBase) + "Agreement/tx";
    web->isShowSuperVc = true;
    pushPage(*this, web);
}

void XWSuUserVC::doCopy() {
    const std::string text = "账号：" + textForm(member(memberOr(dic, "uinfo"), "user_login")) + "\n" +
                             ZezerOduz::sharedInstance()->xiaohao_nickName.value_or("(null)");
    UIPasteboard::generalPasteboard()->setString(text);
    std::weak_ptr<UIView> page = view();
    ViewAnimation::after(0.1f, [page] {
        if (auto v = page.lock()) ZVNMessage::showMessage(std::string("账号复制成功"), v);
    });
}

void XWSuUserVC::doAutoLoginBtnClick(UIButton* button) {
    button->setSelected(!button->isSelected());
    ZezerOduz::sharedInstance()->setIsNotAutoLogin(!button->isSelected());
}

void XWSuUserVC::doShowOrHideSuspenBtn(UIButton* button) {
    if (!button->isSelected()) {
        button->setSelected(true);
        return;
    }
    auto alert = UIAlertController::make("温馨提示", "确定关闭悬浮窗？关闭后需要重新启动游戏才能显示悬浮窗");
    std::weak_ptr<UIViewController> weak = weak_from_this();
    alert->addAction("确定", UIAlertController::Style::DEFAULT, [weak] {
        auto page = std::static_pointer_cast<XWSuUserVC>(weak.lock());
        if (!page) return;
        page->suspendStatusBtn->setSelected(false);
        ZezerOduz::sharedInstance()->isHideSuspend = true;
    });
    alert->addAction("取消", UIAlertController::Style::CANCEL, nullptr);
    alert->show();
}

void XWSuUserVC::doLogout() {
    if (logoutBlock) logoutBlock();
}

void XWSuUserVC::goBack() {
    // Closing the centre brings the helper button back (the tab bar sees to it).
    if (auto nav = navigationController()) nav->dismissViewController();
}

std::shared_ptr<UIView> XWSuUserVC::coverView() {
    if (!_cover) {
        _cover = UIView::make(view()->frame());
        _cover->setBackgroundColor(UIColor::black(0.2f));
    }
    return _cover;
}

void XWSuUserVC::showDialog(const ViewPtr& dialog) {
    const ViewPtr cover = coverView();
    cover->setFrame(Rect(Vec2(), view()->bounds().size));
    cover->addSubview(dialog);
    dialog->setCenter(Vec2(cover->bounds().size.width / 2, cover->bounds().size.height / 2));
    view()->addSubview(cover);
}

std::shared_ptr<XWSuBangView> XWSuUserVC::bangView() {
    if (_bang) return _bang;
    _bang = XWSuBangView::make();
    std::weak_ptr<UIViewController> weak = weak_from_this();
    _bang->backBlock = [weak](const std::string& masked) {
        auto page = std::static_pointer_cast<XWSuUserVC>(weak.lock());
        if (!page) return;
        ZVNMessage::showMessage(std::string("绑定成功"), page->view());
        page->setIsBang(true);
        page->mobileL->setText(masked);
    };
    return _bang;
}

std::shared_ptr<XWSuJieView> XWSuUserVC::jieView() {
    if (_jie) return _jie;
    _jie = XWSuJieView::make();
    std::weak_ptr<UIViewController> weak = weak_from_this();
    _jie->backBlock = [weak] {
        auto page = std::static_pointer_cast<XWSuUserVC>(weak.lock());
        if (!page) return;
        ZVNMessage::showMessage(std::string("解绑成功"), page->view());
        page->setIsBang(false);
    };
    return _jie;
}

std::shared_ptr<XWSuForgetView> XWSuUserVC::forgetView() {
    if (!_forget) {
        _forget = XWSuForgetView::make();
        _forget->isShowCover = true;
    }
    return _forget;
}

std::shared_ptr<XWLoginWebView> XWSuUserVC::webView() {
    if (!_web) _web = XWLoginWebView::make();
    return _web;
}

std::shared_ptr<XWLoginRzView> XWSuUserVC::rzView() {
    if (_rz) return _rz;
    _rz = XWLoginRzView::make();
    _rz->isShowCover = true;
    std::weak_ptr<UIViewController> weak = weak_from_this();
    _rz->rzBlock = [weak] {
        auto page = std::static_pointer_cast<XWSuUserVC>(weak.lock());
        if (!page) return;
        ZVNMessage::showMessage(std::string("认证成功"), page->view());
        page->setIsRz(true);
    };
    _rz->goToDetail = [weak] {
        auto page = std::static_pointer_cast<XWSuUserVC>(weak.lock());
        if (!page) return;
        auto web = page->webView();
        web->setName("防沉迷系统详情");
        web->setUrl(UrlTable::entry(UrlTable::kApiBase) + "Agreement/Information2");
        web->setIsShowMore(false);
        page->rzView()->addSubview(web);
    };
    _rz->receiveBlock = [weak](const std::string& url) {
        auto page = std::static_pointer_cast<XWSuUserVC>(weak.lock());
        if (!page) return;
        auto web = page->webView();
        web->setName("实名奖励领取");
        web->setUrl(url);
        web->setIsShowMore(true);
        page->rzView()->addSubview(web);
    };
    return _rz;
}

void XWSuUserVC::showBangView() {
    if (isBang)
        showDialog(jieView());
    else
        showDialog(bangView());
}

void XWSuUserVC::goToRz() {
    if (isRz) return;
    showDialog(rzView());
}

void XWSuUserVC::showForgetView() {
    if (mobileL->text() == "去绑定") {
        ZVNMessage::showMessage(std::string("请先绑定手机号"), view());
        return;
    }
    showDialog(forgetView());
}

} // namespace publisher
} // namespace talvik2d
