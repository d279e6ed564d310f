#include "publisher/channel/screens/XWPayPlug.h"

#include <cstdlib>

#include "publisher/channel/AppPayProvider.h"
#include "publisher/channel/PublisherJson.h"
#include "publisher/channel/ZezerOduz.h"
#include "publisher/channel/screens/UIViewExtension.h"
#include "runtime/Log.h"
#include "publisher/bridge/PublisherLog.h"

namespace talvik2d {
namespace publisher {

using namespace viewkit;

XWPayPlug* XWPayPlug::sharedInstance() {
    static XWPayPlug* plug = new XWPayPlug();
    return plug;
}

void XWPayPlug::reset() {
    payWay = 0;
    alipayInfo = AlipayInfo();
    alipayResultDic.clear();
    block = nullptr;
}

void XWPayPlug::doPay(const Block& callback) {
    block = callback;
    if (payWay == 0) Alipay();
}

void XWPayPlug::Alipay() {
    const std::string order = alipayInfo.signStr.getType() == Value::Type::NONE ? "" : textForm(&alipayInfo.signStr);
    const std::string scheme = "DorvexAliPayScheme" + ZezerOduz::sharedInstance()->gameID().value_or("");
    AppPayProvider::getInstance()->payOrder(order, scheme, [](const ValueMap& result) {
        // Only the status: the rest may carry the signed order.
        const Value* status = member(result, "resultStatus");
        log("回调 = %s", textForm(status).c_str());
    });
}

void XWPayPlug::setAlipayResultDic(const ValueMap& result) {
    alipayResultDic = result;
    if (!block) return;
    const Block callback = std::move(block);
    block = nullptr;
    const std::string status = textForm(member(result, "resultStatus"));
    if (status == "9000") {
        callback(payWay, "充值成功", std::nullopt);
        return;
    }
    PayError error;
    error.domain = status == "6001" ? "支付失败,用户取消支付" : "支付失败";
    error.code = std::atol(status.c_str());
    const Value* memo = member(result, "memo");
    error.errorInfo = memo && memo->getType() == Value::Type::STRING ? memo->asString() : std::string();
    callback(payWay, status == "6001" ? "取消充值" : "充值失败", error);
}

XWPayCell::XWPayCell() : UITableViewCell("XWPayCell") {
    setFrame(Rect(0, 0, 300, 50));
    iconView = UIImageView::make(Rect(15, 13, 24, 24));
    addSubview(iconView);
    nameL = UILabel::make(Rect(48, 0, 110, 50));
    nameL->setFont(UIFont::system(14));
    addSubview(nameL);
    moneyL = UILabel::make(Rect(104, 0, 116, 50));
    moneyL->setFont(UIFont::system(12));
    moneyL->setTextColor(colorWithHexString("#969696"));
    addSubview(moneyL);
    rechargeBtn = outlinedButton(Rect(222, 16, 40, 18), "充值", 11, 9);
    rechargeBtn->setHidden(true);
    addSubview(rechargeBtn);
    statusBtn = UIButton::make(Rect(266, 15, 20, 20));
    statusBtn->setImage(sdkImageNamed("dor_pay_btnNormalBg.png"));
    statusBtn->setSelectedImage(sdkImageNamed("dor_pay_btnSelectedBg.png"));
    statusBtn->setUserInteractionEnabled(false);
    addSubview(statusBtn);
    line = UIView::make(Rect(15, 49, 285, 1));
    line->setBackgroundColor(colorWithHexString("#EEEEEE"));
    addSubview(line);
}

std::string XWPayCell::iconName(long code) {
    switch (code) {
    case 1:
        return "dor_pay_ptbIcon.png";
    case 4:
        return "dor_pay_djqIcon.png";
    case 5:
    case 31:
        return "dor_pay_alipayIcon.png";
    case 6:
    case 32:
        return "dor_pay_wxIcon.png";
    case 10:
        return "xw_tabbar_xin.png";
    default:
        return "";
    }
}

void XWPayCell::setDic(const ValueMap& value) {
    dic = value;
    const Value* name = member(dic, "b");
    nameL->setText(name ? textForm(name) : std::string());
    const long code = static_cast<long>(integerOf(member(dic, "z")));
    moneyL->setHidden(!(code == 1 || code == 4 || code == 10));
    rechargeBtn->setHidden(true);
    iconImageName = iconName(code);
    iconView->setImage(iconImageName.empty() ? nullptr : sdkImageNamed(iconImageName));
}

void XWPayCell::setCellSelected(bool selected) { statusBtn->setSelected(selected); }

std::shared_ptr<XWPayNoticeView> XWPayNoticeView::make() {
    auto notice = std::make_shared<XWPayNoticeView>();
    std::weak_ptr<XWPayNoticeView> self = notice;
    notice->cancelBtn->onTap = [self](UIButton*) {
        if (auto v = self.lock()) v->doCancel();
    };
    notice->goBtn->onTap = [self](UIButton*) {
        if (auto v = self.lock()) v->doGo();
    };
    return notice;
}

XWPayNoticeView::XWPayNoticeView() : UIView(Rect(0, 0, 280, 160)) {
    setBackgroundColor(UIColor::white());
    setCornerRadius(5);
    setClipsToBounds(true);
    statusL = UILabel::make(Rect(0, 30, 280, 40));
    statusL->setTextAlignment(TextAlignment::CENTER);
    statusL->setFont(UIFont::boldSystem(17));
    addSubview(statusL);
    cancelBtn = UIButton::make(Rect(20, 100, 110, 40));
    cancelBtn->setTitle("返回游戏");
    cancelBtn->setTitleColor(colorWithHexString("#666666"));
    cancelBtn->setBorderWidth(1);
    cancelBtn->setBorderColor(colorWithHexString("#DCDCDC"));
    cancelBtn->setCornerRadius(5);
    addSubview(cancelBtn);
    goBtn = UIButton::make(Rect(150, 100, 110, 40));
    goBtn->setTitle("申请返利");
    goBtn->setBackgroundColor(colorWithHexString("#6137E7"));
    goBtn->setCornerRadius(5);
    addSubview(goBtn);
}

void XWPayNoticeView::doCancel() {
    if (!goToGameBlock) return;
    const auto keep = shared_from_this();
    removeFromSuperview();
    const Block callback = goToGameBlock;
    callback(payError, payStatus);
}

void XWPayNoticeView::doGo() {
    if (!goToApplyBlock) return;
    const Block callback = goToApplyBlock;
    callback(payError, payStatus);
}

} // namespace publisher
} // namespace talvik2d
