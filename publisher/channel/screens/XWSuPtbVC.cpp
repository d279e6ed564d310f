#include "publisher/channel/screens/XWSuPtbVC.h"

#include <tuple>

#include "device/linux/views/ProgressHUD.h"
#include "device/linux/views/UIWindow.h"
#include "device/linux/views/ViewAnimation.h"
#include "publisher/channel/NetWorkManager.h"
#include "publisher/channel/PublisherJson.h"
#include "publisher/channel/RequestHelpers.h"
#include "publisher/channel/UrlTable.h"
#include "publisher/channel/XWPayAPI.h"
#include "publisher/channel/ZezerOduz.h"
#include "publisher/channel/screens/FormKit.h"
#include "publisher/channel/screens/UIViewExtension.h"
#include "publisher/channel/screens/XWPayPlug.h"
#include "publisher/channel/screens/XWWebPayVC.h"
#include "publisher/channel/screens/ZVNMessage.h"

namespace talvik2d {
namespace publisher {

using namespace viewkit;

namespace {
const char* const kSelectedBorder = "#6137E7";
const char* const kNormalBorder = "#DCDCDC";
// The page's margin and the space between its parts; the preset amounts' grid of 3 x 2.
constexpr float kMargin = 10;
constexpr float kGap = 10;
constexpr float kPresetGap = 6;
constexpr float kPresetHeight = 44;
constexpr float kCardHeight = 60;
constexpr float kFieldHeight = 40;
constexpr float kRowHeight = 44;
constexpr float kPresetsHeight = 2 * kPresetHeight + kPresetGap;
} // namespace

std::optional<std::string> XWSuPtbVC::typedAmount(const std::string& text) {
    const size_t dot = text.find('.');
    const std::string whole = text.substr(0, dot);
    const std::string fraction = dot == std::string::npos ? std::string() : text.substr(dot + 1);
    if (whole.empty() || fraction.size() > 1) return std::nullopt;
    for (char c : whole + fraction)
        if (c < '0' || c > '9') return std::nullopt;
    const size_t first = whole.find_first_not_of('0');
    const std::string digits = first == std::string::npos ? "0" : whole.substr(first);
    return digits + "." + (fraction.empty() ? "0" : fraction);
}

void XWSuPtbVC::loadView() {
    setView(UIView::make(UIScreen::mainScreen()->bounds()));
    view()->setBackgroundColor(colorWithHexString("#FAFAFA"));
}

void XWSuPtbVC::viewDidLoad() {
    XWBaseVC::viewDidLoad();
    std::weak_ptr<UIViewController> self = weak_from_this();
    moneyView = UIView::make(Rect(10, 10, 300, 60));
    moneyView->setBackgroundColor(UIColor::white());
    view()->addSubview(moneyView);
    iconView = UIImageView::make(Rect(10, 10, 40, 40));
    iconView->setCornerRadius(20);
    moneyView->addSubview(iconView);
    nameL = UILabel::make(Rect(60, 8, 220, 22));
    moneyView->addSubview(nameL);
    ptbL = UILabel::make(Rect(60, 30, 220, 22));
    ptbL->setTextColor(colorWithHexString(kSelectedBorder));
    moneyView->addSubview(ptbL);

    priceView = UIView::make(Rect(10, 80, 300, 100));
    view()->addSubview(priceView);
    for (int i = 0; i < 6; ++i) {
        auto button = UIButton::make(Rect(static_cast<float>(i % 3) * 100, static_cast<float>(i / 3) * 50, 94, 44));
        button->setTag(10 + i);
        button->setTitle(pricesArr[static_cast<size_t>(i)] + "元");
        button->setTitleColor(colorWithHexString("#333333"));
        button->setBackgroundColor(UIColor::white());
        button->setBorderWidth(1);
        button->setBorderColor(colorWithHexString(i == 0 ? kSelectedBorder : kNormalBorder));
        button->setCornerRadius(5);
        button->onTap = [self](UIButton* b) {
            if (auto vc = std::static_pointer_cast<XWSuPtbVC>(self.lock())) vc->doSelectedPriceBtn(b);
        };
        priceView->addSubview(button);
        if (i == 0) priceBtn = button;
    }
    money = pricesArr[0];
    priceF = formkit::field(Rect(10, 190, 300, 40), "请输入其他金额");
    adoptTextField(priceF);
    priceF->onBeginEditing = [self](UITextField*) {
        if (auto vc = std::static_pointer_cast<XWSuPtbVC>(self.lock())) vc->textFieldDidBeginEditing();
    };
    view()->addSubview(priceF);

    const auto payWay = [&](float y, const char* title, std::shared_ptr<UIView>* row,
                            std::shared_ptr<UIImageView>* icon) {
        *row = UIView::make(Rect(10, y, 300, 44));
        (*row)->setBackgroundColor(UIColor::white());
        auto button = UIButton::make(Rect(0, 0, 300, 44));
        button->setTitle(title);
        button->setTitleColor(colorWithHexString("#333333"));
        button->onTap = [self](UIButton* b) {
            if (auto vc = std::static_pointer_cast<XWSuPtbVC>(self.lock())) vc->payTypeBtnClick(b);
        };
        (*row)->addSubview(button);
        *icon = UIImageView::make(Rect(266, 12, 20, 20));
        (*row)->addSubview(*icon);
        view()->addSubview(*row);
        return button;
    };
    alipayBtn = payWay(240, "支付宝支付", &aliView, &alipayIcon);
    wxBtn = payWay(290, "微信支付", &wxView, &wxIcon);
    alipayBtn->setSelected(true);
    alipayIcon->setImage(sdkImageNamed("dor_pay_btnSelectedBg.png"));
    wxIcon->setImage(sdkImageNamed("dor_pay_btnNormalBg.png"));
    payBtn = UIButton::make(Rect(10, 344, 300, 44));
    payBtn->setTitle("立即充值");
    payBtn->setBackgroundColor(colorWithHexString(kSelectedBorder));
    payBtn->setCornerRadius(22);
    payBtn->onTap = [self](UIButton*) {
        if (auto vc = std::static_pointer_cast<XWSuPtbVC>(self.lock())) vc->doPay();
    };
    view()->addSubview(payBtn);
    layoutPage();

    const Value* avatar = member(dataDic, "avatar");
    setGameIconWithUrlStr(*iconView, avatar ? textForm(avatar) : std::string(), "xw_noPic.png");
    nameL->setText(ZezerOduz::sharedInstance()->userName().value_or(""));
    ptbL->setText(textForm(member(dataDic, "money")));
    nowBtn = alipayBtn;
    paySuccess();
}

void XWSuPtbVC::viewWillAppear() {
    XWBaseVC::viewWillAppear();
    setTitle("平台币充值");
    if (isLayout) return;
    isLayout = true;
    for (const auto& v : {moneyView, aliView, wxView}) setShadowWithCornerRadius(*v, 5, 5, Size(0, 0));
}

void XWSuPtbVC::viewDidAppear() {
    XWBaseVC::viewDidAppear();
    layoutPage();
}

void XWSuPtbVC::layoutPage() {
    if (!payBtn) return;
    const Size size = view()->bounds().size;
    // A page wider than high (a landscape screen) has room beside rather than below.
    const bool twoColumns = size.width > size.height;
    const float width = twoColumns ? (size.width - 3 * kMargin) / 2 : size.width - 2 * kMargin;
    const float left = kMargin;
    const float right = twoColumns ? 2 * kMargin + width : kMargin;
    float y = kMargin;
    moneyView->setFrame(Rect(left, y, width, kCardHeight));
    nameL->setFrame(Rect(60, 8, width - 70, 22));
    ptbL->setFrame(Rect(60, 30, width - 70, 22));
    y += kCardHeight + kGap;
    priceView->setFrame(Rect(left, y, width, kPresetsHeight));
    const float presetWidth = (width - 2 * kPresetGap) / 3;
    for (int i = 0; i < 6; ++i) {
        if (const ViewPtr preset = priceView->viewWithTag(10 + i))
            preset->setFrame(Rect(static_cast<float>(i % 3) * (presetWidth + kPresetGap),
                                  static_cast<float>(i / 3) * (kPresetHeight + kPresetGap), presetWidth,
                                  kPresetHeight));
    }
    y += kPresetsHeight + kGap;
    priceF->setFrame(Rect(left, y, width, kFieldHeight));
    y = twoColumns ? kMargin : y + kFieldHeight + kGap;
    for (const auto& [row, button, icon] :
         {std::tuple{aliView, alipayBtn, alipayIcon}, std::tuple{wxView, wxBtn, wxIcon}}) {
        row->setFrame(Rect(right, y, width, kRowHeight));
        button->setFrame(Rect(0, 0, width, kRowHeight));
        icon->setFrame(Rect(width - 34, 12, 20, 20));
        y += kRowHeight + kPresetGap;
    }
    payBtn->setFrame(Rect(right, y - kPresetGap + kGap, width, kRowHeight));
}

void XWSuPtbVC::doSelectedPriceBtn(UIButton* button) {
    if (priceF->isFirstResponder()) priceF->resignFirstResponder();
    if (!priceF->text().empty()) priceF->setText("");
    if (!button || button == priceBtn.get()) return;
    button->setBorderColor(colorWithHexString(kSelectedBorder));
    if (priceBtn) priceBtn->setBorderColor(colorWithHexString(kNormalBorder));
    priceBtn = std::static_pointer_cast<UIButton>(button->shared_from_this());
    money = pricesArr[static_cast<size_t>(button->tag() - 10)];
}

void XWSuPtbVC::textFieldDidBeginEditing() {
    if (priceBtn) priceBtn->setBorderColor(colorWithHexString(kNormalBorder));
    priceBtn = nullptr;
}

void XWSuPtbVC::payTypeBtnClick(UIButton* button) {
    if (!button || button == nowBtn.get()) return;
    button->setSelected(true);
    nowBtn->setSelected(false);
    const bool alipay = button == alipayBtn.get();
    alipayIcon->setImage(sdkImageNamed(alipay ? "dor_pay_btnSelectedBg.png" : "dor_pay_btnNormalBg.png"));
    wxIcon->setImage(sdkImageNamed(alipay ? "dor_pay_btnNormalBg.png" : "dor_pay_btnSelectedBg.png"));
    nowBtn = std::static_pointer_cast<UIButton>(button->shared_from_this());
}

void XWSuPtbVC::doPay() {
    endEditing();
    if (priceBtn) {
        money = pricesArr[static_cast<size_t>(priceBtn->tag() - 10)];
    } else {
        // More than one decimal place is refused rather than rounded: 12.35 is not 12.4.
        const auto typed = typedAmount(priceF->text());
        if (!typed) {
            ZVNMessage::showMessage(std::string("请输入有效金额"), view());
            return;
        }
        money = *typed;
    }
    ProgressHUD::showHUDAddedTo(view(), true);
    std::weak_ptr<UIViewController> self = weak_from_this();
    const auto failed = [self](const Value& message) {
        auto vc = std::static_pointer_cast<XWSuPtbVC>(self.lock());
        if (!vc) return;
        ProgressHUD::hideHUDForView(vc->view(), true);
        ZVNMessage::showMessage(textForm(&message), vc->view());
    };
    if (nowBtn == alipayBtn) {
        XWPayAPI::doBuyPtbByAlipayWithMoney(
            money,
            [self](const AlipayInfo& info) {
                auto vc = std::static_pointer_cast<XWSuPtbVC>(self.lock());
                if (!vc) return;
                ProgressHUD::hideHUDForView(vc->view(), true);
                XWPayPlug* plug = XWPayPlug::sharedInstance();
                plug->setPayWay(0);
                plug->setAlipayInfo(info);
                plug->doPay([self](unsigned, const std::string& status, const std::optional<PayError>&) {
                    auto page = std::static_pointer_cast<XWSuPtbVC>(self.lock());
                    if (!page) return;
                    ZVNMessage::showMessage(status, page->view());
                    if (status == "充值成功") page->paySuccess();
                });
            },
            failed);
        return;
    }
    XWPayAPI::doBuyPtbByWxWithMoney(
        money,
        [self](const NotifyServer& server) {
            auto vc = std::static_pointer_cast<XWSuPtbVC>(self.lock());
            if (!vc) return;
            ProgressHUD::hideHUDForView(vc->view(), true);
            auto page = std::make_shared<XWWebPayVC>();
            page->url = server.url.isNull() ? std::string() : textForm(&server.url);
            page->isGFWXH5 = true;
            page->navTitle = "微信支付";
            page->webViewCallBack = [self](XWWebPayVC* web) {
                auto owner = std::static_pointer_cast<XWSuPtbVC>(self.lock());
                if (!owner) return;
                const auto nav = owner->navigationController();
                if (!nav || nav->topViewController().get() != web) return;
                nav->popViewController(true);
                owner->paySuccess();
            };
            if (auto nav = vc->navigationController()) nav->pushViewController(page, true);
        },
        failed);
}

void XWSuPtbVC::paySuccess() {
    std::weak_ptr<UIViewController> self = weak_from_this();
    ViewAnimation::after(0, [self] {
        auto vc = std::static_pointer_cast<XWSuPtbVC>(self.lock());
        if (!vc) return;
        ZezerOduz* state = ZezerOduz::sharedInstance();
        ValueMap p;
        putText(p, "z", state->appID());
        putText(p, "b", state->userName());
        ++vc->balanceRequests;
        NetWorkManager::sharedInstance()->PostCouponURL(
            UrlTable::entry(UrlTable::kCoinBalance), p,
            [self](const Value* reply) {
                auto page = std::static_pointer_cast<XWSuPtbVC>(self.lock());
                if (!page || replyStatus(reply, "z") != 1) return;
                const std::string balance = textForm(reply ? member(*reply, "b") : nullptr);
                page->ptbL->setText(balance);
                if (page->doRefreshBlock) page->doRefreshBlock(balance);
            },
            nullptr);
    });
}

} // namespace publisher
} // namespace talvik2d
