#include "publisher/channel/screens/XWPayVC.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "device/linux/views/ProgressHUD.h"
#include "device/linux/views/UIWindow.h"
#include "device/linux/views/ViewAnimation.h"
#include "publisher/channel/NetWorkManager.h"
#include "publisher/channel/PublisherJson.h"
#include "publisher/channel/RequestHelpers.h"
#include "publisher/channel/URLEncode.h"
#include "publisher/channel/UrlTable.h"
#include "publisher/channel/XWPayAPI.h"
#include "publisher/channel/ZezerOduz.h"
#include "publisher/channel/screens/ServerURLOpener.h"
#include "publisher/channel/screens/UIViewExtension.h"
#include "publisher/channel/screens/XWSuPtbVC.h"
#include "publisher/channel/screens/XWWebPayVC.h"
#include "publisher/channel/screens/ZVNMessage.h"
#include "publisher/usercenter/XWCouponsVC.h"
#include "publisher/usercenter/ZVNHelperBtn.h"
#include "runtime/Log.h"
#include "publisher/bridge/PublisherLog.h"

namespace talvik2d {
namespace publisher {

using namespace viewkit;

namespace paymoney {

namespace {
int64_t fenOf(const std::string& yuan) {
    int64_t fen = 0;
    if (!URLEncode::moneyToFen(yuan, &fen) || fen < 0) return 0;
    return fen;
}
} // namespace

int64_t coinsUp(const std::string& yuan) { return (fenOf(yuan) + 9) / 10; }
int64_t coinsNearest(const std::string& yuan) { return (fenOf(yuan) + 5) / 10; }
int64_t yuanUp(const std::string& yuan) { return (fenOf(yuan) + 99) / 100; }

std::string factorText(double factor) {
    char text[64];
    std::snprintf(text, sizeof text, "%f", factor);
    return text;
}

} // namespace paymoney

namespace {

constexpr float kPayPanelWidth = 340;
constexpr float kPayRowHeight = 50;
constexpr float kPollSeconds = 2;
constexpr int kPollCount = 30;

std::weak_ptr<XWPayVC>& currentPay() {
    static std::weak_ptr<XWPayVC> pay;
    return pay;
}

// A reply member read as a single-precision number (texts by their leading number).
double payFloatOf(const ValueMap& map, const char* key, double fallback) {
    const Value* v = member(map, key);
    if (!v) return fallback;
    switch (v->getType()) {
    case Value::Type::INTEGER:
    case Value::Type::FLOAT:
    case Value::Type::DOUBLE:
        return static_cast<float>(v->asDouble());
    case Value::Type::STRING:
        return std::strtof(v->asString().c_str(), nullptr);
    case Value::Type::BOOLEAN:
        return v->asBool() ? 1 : 0;
    default:
        return fallback;
    }
}

std::string payFormat(const char* pattern, double value) {
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

std::string payIntegerText(int64_t value) { return std::to_string(value); }

const char* payPathOf(unsigned code) {
    switch (code) {
    case 5:
        return "AlipayappBillion/apppay";
    case 31:
        return "AlipayappotherBillion/apppay";
    case 6:
        return "Wxh5Billion/h5pay";
    case 32:
        return "Wxh5otherBillion/h5pay";
    default:
        return "";
    }
}

} // namespace

PayOrderState& XWPayVC::order() {
    static PayOrderState state;
    return state;
}

std::shared_ptr<XWPayVC> XWPayVC::current() { return currentPay().lock(); }

bool XWPayVC::loadToPayVCWithroleid(const std::string& roleId, const std::string& serviceId,
                                    const std::string& aliPayMoney, const std::string& cpExtend,
                                    const std::string& productName, const std::string& productDesc,
                                    const Success& success, const Failed& faild) {
    PayOrderState& o = order();
    o.roleId = roleId;
    o.serverId = serviceId;
    o.money = o.couponMoney = o.realMoney = aliPayMoney;
    o.cpExtend = cpExtend;
    o.productName = productName;
    o.productDesc = productDesc;
    o.success = success;
    o.faild = faild;
    if (!URLEncode::isNumber(aliPayMoney)) {
        ZVNMessage::showMessage(std::string("金额格式异常"));
        return false;
    }
    ZVNHelperBtn::hide();
    auto vc = std::make_shared<XWPayVC>();
    currentPay() = vc;
    auto nav = XWBaseNav::make(vc);
    const WindowPtr top = ZVNWindowManager::topWindow();
    ControllerPtr presenter = top ? top->rootViewController() : nullptr;
    if (!presenter) presenter = std::make_shared<UIViewController>();
    presenter->presentViewController(nav);
    return true;
}

XWPayVC::~XWPayVC() {
    if (timer) ViewAnimation::cancel(timer);
}

void XWPayVC::loadView() {
    setView(UIView::make(UIScreen::mainScreen()->bounds()));
    view()->setBackgroundColor(colorWithHexString("#FAFAFA"));
}

void XWPayVC::viewDidLoad() {
    XWBaseVC::viewDidLoad();
    dataSource.clear();
    SetBarTitleViewWithTitle("充值中心", sdkImageNamed("dor_pay_titleIcon"));
    discount = billionDiscount = finalDiscount = 1.0;
    layoutPanel();
    fillLabels();
    requestPayWays();
}

void XWPayVC::layoutPanel() {
    const Rect b = view()->bounds();
    panel = UIView::make(Rect((b.size.width - kPayPanelWidth) / 2, 10, kPayPanelWidth, b.size.height - 20));
    panel->setBackgroundColor(UIColor::white());
    panel->setCornerRadius(5);
    view()->addSubview(panel);
    std::weak_ptr<UIViewController> self = weak_from_this();
    const auto bind = [self](void (XWPayVC::*action)()) {
        return [self, action](UIButton*) {
            if (auto vc = std::static_pointer_cast<XWPayVC>(self.lock())) ((*vc).*action)();
        };
    };
    productNameL = UILabel::make(Rect(15, 8, 310, 24));
    productNameL->setFont(UIFont::boldSystem(15));
    panel->addSubview(productNameL);
    moneyL = UILabel::make(Rect(15, 34, 120, 20));
    moneyL->setFont(UIFont::system(12));
    moneyL->setTextColor(colorWithHexString("#969696"));
    moneyStrike = UIView::make(Rect(0, 10, 0, 1));
    moneyStrike->setBackgroundColor(colorWithHexString("#969696"));
    moneyL->addSubview(moneyStrike);
    panel->addSubview(moneyL);
    realMoneyL = UILabel::make(Rect(140, 30, 110, 28));
    realMoneyL->setFont(UIFont::boldSystem(18));
    realMoneyL->setTextColor(colorWithHexString("#6137E7"));
    panel->addSubview(realMoneyL);
    discountL = UILabel::make(Rect(250, 30, 80, 28));
    discountL->setFont(UIFont::system(12));
    panel->addSubview(discountL);
    billionView = UIView::make(Rect(0, 60, kPayPanelWidth, 0));
    billionView->setClipsToBounds(true);
    billionBtn = UIButton::make(Rect(15, 6, 160, 30));
    billionBtn->setTitle("百亿补贴");
    billionBtn->setTitleColor(colorWithHexString("#666666"));
    billionBtn->setSelectedTitleColor(colorWithHexString("#6137E7"));
    billionBtn->onTap = bind(&XWPayVC::doBillionBtnClick);
    billionView->addSubview(billionBtn);
    billionShowL = UILabel::make(Rect(180, 6, 140, 30));
    billionShowL->setFont(UIFont::system(12));
    billionShowL->setTextColor(colorWithHexString("#FF4D4F"));
    billionView->addSubview(billionShowL);
    panel->addSubview(billionView);
    couponBtn = UIButton::make(Rect(15, 60, 310, 30));
    couponBtn->setTitle("选择抵扣券");
    couponBtn->setTitleColor(colorWithHexString("#6137E7"));
    couponBtn->onTap = bind(&XWPayVC::goToCoupons);
    panel->addSubview(couponBtn);
    tableView = UITableView::make(Rect(20, 94, 300, 0));
    tableView->rowHeight = kPayRowHeight;
    tableView->registerCell("XWPayCell", [] { return std::make_shared<XWPayCell>(); });
    tableView->numberOfRows = [self] {
        auto vc = std::static_pointer_cast<XWPayVC>(self.lock());
        return vc ? static_cast<long>(vc->dataSource.size()) : 0L;
    };
    tableView->cellForRow = [self](UITableView* table, long row) -> CellPtr {
        auto vc = std::static_pointer_cast<XWPayVC>(self.lock());
        auto cell = std::static_pointer_cast<XWPayCell>(table->dequeueReusableCell("XWPayCell"));
        if (!vc || !cell || row < 0 || static_cast<size_t>(row) >= vc->dataSource.size()) return cell;
        cell->setDic(vc->dataSource[static_cast<size_t>(row)]);
        const long code = static_cast<long>(integerOf(member(cell->dic, "z")));
        if (code == 1) {
            cell->moneyL->setText(payFormat("（余额:%.f平台币）", vc->ptb));
            cell->rechargeBtn->setHidden(!vc->coinsShort());
            cell->rechargeBtn->onTap = [self](UIButton*) {
                if (auto page = std::static_pointer_cast<XWPayVC>(self.lock())) page->goToRecharge();
            };
        }
        if (code == 4) cell->moneyL->setText(payFormat("（余额:%.f元）", vc->djq));
        if (code == 10) cell->moneyL->setText(payFormat("（余额:%.f元）", vc->xin));
        cell->line->setHidden(static_cast<size_t>(row) + 1 == vc->dataSource.size());
        cell->setCellSelected(row == vc->selectedIndex);
        return cell;
    };
    tableView->didSelectRow = [self](UITableView*, long row) {
        if (auto vc = std::static_pointer_cast<XWPayVC>(self.lock())) vc->selectRow(row);
    };
    panel->addSubview(tableView);
    payBtn = UIButton::make(Rect(20, panel->frame().size.height - 54, 300, 44));
    payBtn->setTitle("立即支付");
    payBtn->setBackgroundColor(colorWithHexString("#6137E7"));
    payBtn->setCornerRadius(22);
    payBtn->onTap = bind(&XWPayVC::doPay);
    panel->addSubview(payBtn);
}

void XWPayVC::setMoneyText(const std::string& text) {
    moneyL->setText(text);
    // One strike line over the whole text.
    const Size size = measureText(text, moneyL->font());
    moneyStrike->setFrame(Rect(0, moneyL->frame().size.height / 2, size.width, 1));
}

void XWPayVC::fillLabels() {
    const PayOrderState& o = order();
    productNameL->setText(o.productName);
    setMoneyText(o.money + "元");
    order().realMoney = URLEncode::calculateMoney(o.money, paymoney::factorText(discount), "*");
    realMoneyL->setText(order().realMoney + "元");
    discountL->setText(payFormat("（%.1f折）", discount * 10));
}

void XWPayVC::requestPayWays() {
    ProgressHUD::showHUDAddedTo(view(), true);
    ZezerOduz* state = ZezerOduz::sharedInstance();
    ValueMap p;
    putText(p, "zz", state->userName());
    putText(p, "z", state->appID());
    putText(p, "b", state->gameID());
    putText(p, "bb", state->chanelid());
    std::weak_ptr<UIViewController> self = weak_from_this();
    NetWorkManager::sharedInstance()->PostCouponURL(
        UrlTable::entry(UrlTable::kPayWays), p,
        [self](const Value* reply) {
            auto vc = std::static_pointer_cast<XWPayVC>(self.lock());
            if (!vc) return;
            log("结果 = %s", reply ? describe(*reply).c_str() : "(null)");
            ProgressHUD::hideHUDForView(vc->view(), true);
            if (replyStatus(reply, "code") != 1) {
                ZVNMessage::showMessage(replyText(reply, "msg"), vc->view());
                return;
            }
            const ValueMap& map = replyMap(reply);
            const Value* data = member(map, "data");
            if (!data || data->getType() != Value::Type::VECTOR) {
                ZVNMessage::showMessage(std::string("数据格式错误"), vc->view());
                return;
            }
            vc->dataSource.clear();
            for (const Value& way : data->asValueVector()) {
                if (way.getType() == Value::Type::MAP) vc->dataSource.push_back(way.asValueMap());
            }
            vc->djq = payFloatOf(map, "djq", 0);
            vc->ptb = payFloatOf(map, "ttb", 0);
            vc->xin = payFloatOf(map, "starcoin", 0);
            vc->discount = payFloatOf(map, "discount", 0);
            const bool billion = booleanOf(member(map, "billion"));
            Rect bv = vc->billionView->frame();
            bv.size.height = billion ? 42 : 0;
            vc->billionView->setFrame(bv);
            Rect cb = vc->couponBtn->frame();
            cb.origin.y = bv.origin.y + bv.size.height;
            vc->couponBtn->setFrame(cb);
            vc->billionDiscount = payFloatOf(map, "b_discount", 0);
            vc->isBillionSupportCoupon = booleanOf(member(map, "coupon"));
            vc->billionShowL->setText(payFormat("优惠%.f%%", (1 - vc->billionDiscount) * 100));
            Rect tf = vc->tableView->frame();
            tf.origin.y = cb.origin.y + cb.size.height + 4;
            tf.size.height = kPayRowHeight * static_cast<float>(vc->dataSource.size());
            vc->tableView->setFrame(tf);
            vc->tableView->reloadData();
            vc->fillLabels();
            std::weak_ptr<UIViewController> later = vc;
            ViewAnimation::after(0, [later, billion] {
                auto page = std::static_pointer_cast<XWPayVC>(later.lock());
                if (!page || page->dataSource.empty()) return;
                page->selectRow(0);
                if (billion) page->doBillionBtnClick();
            });
        },
        [self](const std::string&) {
            auto vc = std::static_pointer_cast<XWPayVC>(self.lock());
            if (!vc) return;
            ProgressHUD::hideHUDForView(vc->view(), true);
            ZVNMessage::showMessage(std::string(kServerErrorText), vc->view());
        });
}

bool XWPayVC::subsidyAllowedForSelection() const {
    if (selectedIndex < 0 || static_cast<size_t>(selectedIndex) >= dataSource.size()) return false;
    return integerOf(member(dataSource[static_cast<size_t>(selectedIndex)], "c")) == 1;
}

void XWPayVC::selectRow(long row) {
    if (row < 0 || static_cast<size_t>(row) >= dataSource.size()) return;
    selectedIndex = row;
    for (const CellPtr& cell : tableView->visibleCells()) {
        if (auto payCell = std::dynamic_pointer_cast<XWPayCell>(cell)) payCell->setCellSelected(cell->row == row);
    }
    applyPayWay();
}

void XWPayVC::applyPayWay() {
    if (selectedIndex < 0 || static_cast<size_t>(selectedIndex) >= dataSource.size()) return;
    PayOrderState& o = order();
    payStyle = static_cast<unsigned>(integerOf(member(dataSource[static_cast<size_t>(selectedIndex)], "z")));
    const bool allows = subsidyAllowedForSelection();
    if (!allows && billionBtn->isSelected()) {
        ZVNMessage::showMessage(std::string("该支付不支持百亿补贴"), view());
        billionBtn->setSelected(false);
    }
    bool couponsAllowed = true;
    if (allows && billionBtn->isSelected()) {
        finalDiscount = billionDiscount;
        if (isBillionSupportCoupon) {
            isShowCoupon = true;
        } else {
            isShowCoupon = false;
            couponBtn->setTitle("不可使用");
            couponBtn->setTitleColor(colorWithHexString("#969696"));
            o.cid.reset();
            o.couponMoney = o.money;
            couponsAllowed = false;
        }
    } else {
        isShowCoupon = true;
        finalDiscount = discount;
    }
    if (!o.cid && couponsAllowed && couponBtn->currentTitle() == "不可使用") {
        couponBtn->setTitle("选择抵扣券");
        couponBtn->setTitleColor(colorWithHexString("#6137E7"));
    }
    o.realMoney = URLEncode::calculateMoney(o.couponMoney, paymoney::factorText(finalDiscount), "*");
    switch (payStyle) {
    case 1:
        setMoneyText(payIntegerText(paymoney::coinsNearest(o.money)) + "平台币");
        realMoneyL->setText(payIntegerText(paymoney::coinsUp(o.realMoney)) + "平台币");
        break;
    case 4:
    case 10:
        setMoneyText(o.money + "元");
        realMoneyL->setText(payIntegerText(paymoney::yuanUp(o.realMoney)) + "元");
        break;
    default:
        setMoneyText(o.money + "元");
        realMoneyL->setText(o.realMoney + "元");
        break;
    }
    discountL->setText(payFormat("（%.1f折）", finalDiscount * 10));
    showCoinShortfall();
}

bool XWPayVC::coinsShort() const {
    const PayOrderState& o = order();
    // The amount due while the coin way is chosen; otherwise the price at the account's discount.
    const std::string due =
        payStyle == 1 ? o.realMoney : URLEncode::calculateMoney(o.couponMoney, paymoney::factorText(discount), "*");
    return ptb < static_cast<double>(paymoney::coinsUp(due));
}

void XWPayVC::showCoinShortfall() {
    const bool shortOfCoins = coinsShort();
    for (const CellPtr& cell : tableView->visibleCells()) {
        auto payCell = std::dynamic_pointer_cast<XWPayCell>(cell);
        if (payCell && integerOf(member(payCell->dic, "z")) == 1) payCell->rechargeBtn->setHidden(!shortOfCoins);
    }
}

void XWPayVC::goToRecharge() {
    auto page = std::make_shared<XWSuPtbVC>();
    page->dataDic["avatar"] = Value(std::string());
    page->dataDic["money"] = Value(payFormat("%.f", ptb));
    std::weak_ptr<UIViewController> self = weak_from_this();
    page->doRefreshBlock = [self](const std::string& balance) {
        auto vc = std::static_pointer_cast<XWPayVC>(self.lock());
        if (!vc) return;
        vc->ptb = std::strtof(balance.c_str(), nullptr);
        vc->tableView->reloadData();
    };
    if (auto nav = navigationController()) nav->pushViewController(page, true);
}

void XWPayVC::doBillionBtnClick() {
    if (selectedIndex < 0) return;
    if (!subsidyAllowedForSelection()) {
        ZVNMessage::showMessage(std::string("当前支付不支持百亿补贴"), view());
        return;
    }
    billionBtn->setSelected(!billionBtn->isSelected());
    applyPayWay();
}

void XWPayVC::goToCoupons() {
    if (selectedIndex < 0) return;
    if (!isShowCoupon) {
        ZVNMessage::showMessage(std::string("百亿补贴不支持抵扣券"), view());
        return;
    }
    finalDiscount = billionBtn->isSelected() && subsidyAllowedForSelection() ? billionDiscount : discount;
    auto sheet = std::make_shared<XWCouponsVC>();
    sheet->money = order().money;
    std::weak_ptr<UIViewController> self = weak_from_this();
    sheet->couponsBlock = [self](const XWCouponsModel& coupon) {
        if (auto vc = std::static_pointer_cast<XWPayVC>(self.lock())) vc->chooseCoupon(coupon);
    };
    couponsVC = sheet;
    presentViewController(sheet);
}

void XWPayVC::chooseCoupon(const XWCouponsModel& coupon) {
    PayOrderState& o = order();
    o.cid = coupon.cid;
    couponBtn->setTitle("满" + coupon.pay_money + "减" + coupon.coupon_money);
    std::string left = URLEncode::calculateMoney(o.money, coupon.coupon_money, "-");
    if (left == "NaN" || (!left.empty() && left[0] == '-')) left = "0";
    o.couponMoney = left;
    std::string due = URLEncode::calculateMoney(o.couponMoney, paymoney::factorText(finalDiscount), "*");
    if (due == "NaN" || (!due.empty() && due[0] == '-')) due = "0";
    o.realMoney = due;
    if (payStyle == 1)
        realMoneyL->setText(payIntegerText(paymoney::coinsUp(o.realMoney)) + "平台币");
    else
        realMoneyL->setText(o.realMoney + "元");
    showCoinShortfall();
}

void XWPayVC::doPay() {
    if (selectedIndex < 0) return;
    const PayOrderState& o = order();
    XWPayAPI::Order request;
    request.sb = billionBtn->isSelected() ? "1" : "0";
    request.discount = payFormat("%.2f", finalDiscount);
    request.cid = o.cid;
    request.roleId = o.roleId;
    request.serverId = o.serverId;
    request.productName = o.productName;
    request.productDesc = o.productDesc;
    request.cpExtend = o.cpExtend;
    request.money = o.money;
    request.realMoney = o.realMoney;
    std::weak_ptr<UIViewController> self = weak_from_this();
    const std::string money = o.money;
    const auto balanceOk = [self, money](const PtbPay& result) {
        auto vc = std::static_pointer_cast<XWPayVC>(self.lock());
        const std::string message = result.mesage.isNull() ? std::string() : textForm(&result.mesage);
        if (vc)
            vc->orderPaid(message);
        else if (order().success)
            order().success(message, money);
    };
    const auto balanceFail = [self, money](const Value& message, const Value& code) {
        auto vc = std::static_pointer_cast<XWPayVC>(self.lock());
        const std::string text = textForm(&message), codeText = textForm(&code);
        if (vc)
            vc->balanceFailed(text, codeText);
        else if (order().faild)
            order().faild(text, codeText, money);
    };
    const auto outsideFail = [self, money](const Value& message) {
        auto vc = std::static_pointer_cast<XWPayVC>(self.lock());
        const std::string text = textForm(&message);
        if (vc && text == "11") {
            vc->outsidePaidInFull();
            return;
        }
        if (vc)
            vc->outsideFailed(text);
        else if (order().faild)
            order().faild("无法通知服务器", "3", money);
    };
    switch (payStyle) {
    case 1:
        payBtn->setEnabled(false);
        request.orderNumber = URLEncode::getOrderNumber();
        request.money = payIntegerText(paymoney::coinsUp(o.money));
        request.realMoney = payIntegerText(paymoney::coinsUp(o.realMoney));
        XWPayAPI::doPtbPay(request, balanceOk, balanceFail);
        break;
    case 4:
    case 10:
        payBtn->setEnabled(false);
        request.realMoney = payIntegerText(paymoney::yuanUp(o.realMoney));
        if (payStyle == 4)
            XWPayAPI::doDjqPay(request, balanceOk, balanceFail);
        else
            XWPayAPI::doStarsPay(request, balanceOk, balanceFail);
        break;
    case 5:
    case 31:
        payBtn->setEnabled(false);
        request.orderNumber = URLEncode::getOrderNumber();
        XWPayAPI::doAlipayAppPay(
            request, payPathOf(payStyle),
            [self](const AlipayInfo& info) {
                XWPayPlug* plug = XWPayPlug::sharedInstance();
                plug->setPayWay(0);
                plug->setAlipayInfo(info);
                plug->doPay([self](unsigned, const std::string& status, const std::optional<PayError>& error) {
                    auto vc = std::static_pointer_cast<XWPayVC>(self.lock());
                    if (!vc) return;
                    auto n = vc->notice();
                    n->statusL->setText(status);
                    n->payStatus = status;
                    n->payError = error;
                    vc->showNotice();
                });
            },
            outsideFail);
        break;
    case 6:
    case 32:
        payBtn->setEnabled(false);
        request.orderNumber = URLEncode::getOrderNumber();
        XWPayAPI::doWxPay(
            request, payPathOf(payStyle),
            [self](const NotifyServer& server) {
                auto vc = std::static_pointer_cast<XWPayVC>(self.lock());
                if (!vc) return;
                auto page = std::make_shared<XWWebPayVC>();
                page->url = server.url.isNull() ? std::string() : textForm(&server.url);
                page->isGFWXH5 = true;
                page->navTitle = "微信支付";
                page->webViewCallBack = [self](XWWebPayVC* web) {
                    auto pay = std::static_pointer_cast<XWPayVC>(self.lock());
                    if (!pay) return;
                    const auto nav = pay->navigationController();
                    // Only the first report: the page leaves the stack with it.
                    if (!nav || nav->topViewController().get() != web) return;
                    pay->payBtn->setEnabled(true);
                    nav->popViewController(true);
                    auto n = pay->notice();
                    n->payError = PayError{"支付失败", 1, ""};
                    n->payStatus = "支付失败";
                    n->statusL->setText("支付中...");
                    pay->showNotice();
                    pay->loadTimer();
                };
                if (auto nav = vc->navigationController()) nav->pushViewController(page, true);
            },
            outsideFail);
        break;
    default:
        break;
    }
}

void XWPayVC::orderPaid(const std::string& message) {
    const PayOrderState o = order();
    if (o.success) o.success(message, o.money);
    popAction();
}

void XWPayVC::balanceFailed(const std::string& message, const std::string& code) {
    ZVNMessage::showMessage(message, view());
    payBtn->setEnabled(true);
    const PayOrderState& o = order();
    if (o.faild) o.faild(message, code, o.money);
}

void XWPayVC::outsideFailed(const std::string& message) {
    payBtn->setEnabled(true);
    ZVNMessage::showMessage(message, view());
    const PayOrderState& o = order();
    if (o.faild) o.faild("无法通知服务器", "3", o.money);
}

void XWPayVC::outsidePaidInFull() {
    payBtn->setEnabled(true);
    auto n = notice();
    n->payError.reset();
    n->payStatus = "支付成功";
    n->statusL->setText("支付成功");
    showNotice();
}

std::shared_ptr<XWPayNoticeView> XWPayVC::notice() {
    if (noticeView) return noticeView;
    noticeView = XWPayNoticeView::make();
    const Rect b = view()->bounds();
    noticeView->setCenter(Vec2(b.size.width / 2, b.size.height / 2));
    std::weak_ptr<UIViewController> self = weak_from_this();
    noticeView->goToGameBlock = [self](const std::optional<PayError>& error, const std::string& status) {
        if (auto vc = std::static_pointer_cast<XWPayVC>(self.lock())) vc->noticeDone(error, status, false);
    };
    noticeView->goToApplyBlock = [self](const std::optional<PayError>& error, const std::string& status) {
        if (auto vc = std::static_pointer_cast<XWPayVC>(self.lock())) vc->noticeDone(error, status, true);
    };
    return noticeView;
}

std::shared_ptr<UIView> XWPayVC::cover() {
    if (coverView) return coverView;
    coverView = UIView::make(view()->bounds());
    coverView->setBackgroundColor(UIColor::black(0.2f));
    return coverView;
}

void XWPayVC::showNotice() {
    auto c = cover();
    auto n = notice();
    if (n->superview().get() != c.get()) c->addSubview(n);
    if (const WindowPtr top = ZVNWindowManager::topWindow()) top->addSubview(c);
}

void XWPayVC::noticeDone(const std::optional<PayError>& error, const std::string& status, bool apply) {
    const auto keep = shared_from_this();
    pause();
    if (coverView) coverView->removeFromSuperview();
    const PayOrderState o = order();
    popAction();
    if (error) {
        if (o.faild) o.faild(status, "1", o.money);
    } else if (o.success) {
        o.success(status, o.money);
    }
    if (!apply) return;
    const std::string box = UrlTable::entry(UrlTable::kBoxScheme) + UrlTable::entry(UrlTable::kRebatePage);
    if (!openServerURL(box)) {
        const std::string download =
            UrlTable::entry(UrlTable::kBoxDownload) + "?ag=" + ZezerOduz::sharedInstance()->chanelid().value_or("");
        openServerURL(download);
    }
}

void XWPayVC::loadTimer() {
    pause();
    pollCounter = kPollCount;
    std::weak_ptr<UIViewController> self = weak_from_this();
    // Fires at once, then every two seconds.
    auto tickHolder = std::make_shared<std::function<void()>>();
    *tickHolder = [self, weakTick = std::weak_ptr<std::function<void()>>(tickHolder)] {
        auto vc = std::static_pointer_cast<XWPayVC>(self.lock());
        if (!vc) return;
        vc->timer = 0;
        if (vc->pollCounter < 0) return;
        ValueMap p;
        putText(p, "z", ZezerOduz::sharedInstance()->userName());
        ++vc->pollsSent;
        NetWorkManager::sharedInstance()->PostCouponURL(
            UrlTable::entry(UrlTable::kPayResult), p,
            [self](const Value* reply) {
                auto page = std::static_pointer_cast<XWPayVC>(self.lock());
                if (!page || replyStatus(reply, "z") != 1) return;
                auto n = page->notice();
                n->payError.reset();
                n->payStatus = "支付成功";
                n->statusL->setText("支付成功");
                page->pause();
            },
            [](const std::string& error) { log("error = %s", error.c_str()); });
        --vc->pollCounter;
        if (auto next = weakTick.lock()) vc->timer = ViewAnimation::after(kPollSeconds, *next);
    };
    // The page keeps the tick alive while it polls.
    pollTick = tickHolder;
    timer = ViewAnimation::after(0, *tickHolder);
}

void XWPayVC::pause() {
    if (timer) ViewAnimation::cancel(timer);
    timer = 0;
}

void XWPayVC::popAction() {
    pause();
    ProgressHUD::hideHUDForView(view(), true);
    if (!ZezerOduz::sharedInstance()->isHideSuspend) ZVNHelperBtn::show();
    PayOrderState& o = order();
    o.realMoney.clear();
    o.couponMoney.clear();
    o.cid.reset();
    XWBaseVC::popAction();
}

} // namespace publisher
} // namespace talvik2d
