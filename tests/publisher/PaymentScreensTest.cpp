// The payment screens against the fake platform and the app-pay provider peer: the pay window's amounts,
// discounts, subsidy and coupons, every ending, the pay plug and its result URLs, the web pay page, the
// result poll and the coin recharge page.
#include "PublisherTestSupport.h"
#include "kit/GLTestContext.h"
#include "kit/ImageCompare.h"
#include "kit/SceneRenderKit.h"
#include "kit/VirtualTime.h"

#include "device/linux/ApplicationNotifications.h"
#include "device/linux/ChannelAggregation.h"
#include "device/linux/NotificationCenter.h"
#include "device/linux/views/ProgressHUD.h"
#include "device/linux/views/UIWindow.h"
#include "device/linux/views/ViewAnimation.h"
#include "device/linux/views/ViewSnapshot.h"
#include "publisher/channel/AppPayProvider.h"
#include "publisher/channel/PublisherJson.h"
#include "publisher/channel/PublisherSettings.h"
#include "publisher/channel/ZezerOduz.h"
#include "publisher/channel/screens/ChannelAdapter.h"
#include "publisher/channel/screens/DorvexSDK.h"
#include "publisher/channel/screens/XWBaseVC.h"
#include "publisher/channel/screens/XWPayPlug.h"
#include "publisher/channel/screens/XWPayVC.h"
#include "publisher/channel/screens/XWSuPtbVC.h"
#include "publisher/channel/screens/XWWebPayVC.h"
#include "publisher/usercenter/XWCouponsVC.h"

using namespace talvik2d;
using namespace talvik2d::publisher;
using namespace talvik2d::viewkit;
using pubtest::hasParam;
using pubtest::param;

namespace {

struct Ending {
    std::string kind, message, code, money;
};

class PaymentTest : public pubtest::PublisherTest {
protected:
    static void SetUpTestSuite() {
        peer = new pubtest::ChannelPeer();
        provider = new pubtest::PayProviderPeer();
    }
    static void TearDownTestSuite() {
        delete peer;
        delete provider;
        peer = nullptr;
        provider = nullptr;
    }
    void SetUp() override {
        PublisherTest::SetUp();
        pubtest::resetScreens();
        UIScreen::mainScreen()->setSize(Size(480, 320));
        UIApplication::sharedApplication()->mainWindow();
        ASSERT_GT(peer->port(), 0);
        ASSERT_GT(provider->port(), 0);
        peer->useAsApi();
        provider->useAsProvider();
        provider->script("9000");
        writeBundleFile("XW.plist", plistOf({{"DORVEX_GAMEID", "g7"}, {"DORVEX_APPID", "a9"}, {"DORVEX_AGENT", "ag"}}));
        ZezerOduz::sharedInstance()->setUserName(std::string("player1"));
        peer->setReply("Pay/getUserSuccess", R"({"z":0})");
        peer->setReply("payxiao/getcoupons", R"({"code":0})");
    }
    void TearDown() override {
        pubtest::resetScreens();
        UIScreen::mainScreen()->setSize(Size());
        PublisherTest::TearDown();
    }
    Value recordOf(const std::string& path, int timeoutMs = 8000) { return pubtest::recordOf(*peer, path, timeoutMs); }
    // Opens the window on the amount with the pay-way reply and waits until its list is in and row 0 applied.
    std::shared_ptr<XWPayVC> open(const std::string& money, const std::string& payWays) {
        peer->setReply("PayBillion/getPayWayios", payWays);
        const bool opened = XWPayVC::loadToPayVCWithroleid(
            "r1", "s1", money, "cp-9", "Gems", "60 gems",
            [this](const std::string& status, const std::string& amount) {
                endings.push_back({"success", status, "", amount});
            },
            [this](const std::string& message, const std::string& code, const std::string& amount) {
                endings.push_back({"failed", message, code, amount});
            });
        EXPECT_TRUE(opened);
        auto vc = XWPayVC::current();
        EXPECT_TRUE(vc);
        if (!vc) return vc;
        vc->view(); // loads
        const Value ways = recordOf("PayBillion/getPayWayios");
        EXPECT_EQ(param(ways, "zz"), "player1");
        EXPECT_EQ(param(ways, "z"), "a9");
        EXPECT_EQ(param(ways, "b"), "g7");
        EXPECT_TRUE(pubtest::pump([&] { return !ProgressHUD::HUDForView(vc->view()); }));
        testkit::advanceVirtualSeconds(0.05f);
        return vc;
    }
    // The window's pay-way cell of a row, laid out.
    static std::shared_ptr<XWPayCell> payCell(const std::shared_ptr<XWPayVC>& vc, long row) {
        vc->tableView->layoutSubviews();
        return std::dynamic_pointer_cast<XWPayCell>(vc->tableView->cellForRowAtIndex(row));
    }
    // Whether a visible window shows the controller.
    static bool onScreen(const ControllerPtr& controller) {
        for (const WindowPtr& w : UIApplication::sharedApplication()->windows())
            if (controller && w->isVisible() && w->rootViewController() == controller) return true;
        return false;
    }
    bool pumpEndings(size_t count) {
        return pubtest::pump([&] { return endings.size() >= count; });
    }

    static pubtest::ChannelPeer* peer;
    static pubtest::PayProviderPeer* provider;
    std::vector<Ending> endings;
};

pubtest::ChannelPeer* PaymentTest::peer = nullptr;
pubtest::PayProviderPeer* PaymentTest::provider = nullptr;

const char* const kThreeWays = R"({"code":1,"data":[{"z":1,"b":"平台币","c":0},{"z":5,"b":"支付宝","c":1},)"
                               R"({"z":4,"b":"代金券","c":1}],"djq":"12","ttb":"300","starcoin":0,)"
                               R"("discount":"0.98","billion":true,"b_discount":"0.9","coupon":false})";

TEST(PayMoney, WholeUnitsComeFromExactHundredthsRoundedUp) {
    struct Case {
        const char* yuan;
        int64_t coinsUp, coinsNearest, yuanUp;
    };
    const Case cases[] = {
        {"0.10", 1, 1, 1}, {"5.88", 59, 59, 6}, {"6", 60, 60, 6},    {"5.01", 51, 50, 6},
        {"0", 0, 0, 0},    {"0.01", 1, 0, 1},   {"9.8", 98, 98, 10}, {"x", 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.yuan);
        EXPECT_EQ(paymoney::coinsUp(c.yuan), c.coinsUp);
        EXPECT_EQ(paymoney::coinsNearest(c.yuan), c.coinsNearest);
        EXPECT_EQ(paymoney::yuanUp(c.yuan), c.yuanUp);
    }
}

TEST(PayMoney, TypedRechargeAmountsTakeOneDecimalPlaceAtMost) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"12", "12.0"}, {"0", "0.0"},  {"12.3", "12.3"}, {"012", "12.0"}, {"12.", "12.0"},
        {"12a", ""},    {"12.35", ""}, {"1.2.3", ""},    {"", ""},        {".5", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        const auto amount = XWSuPtbVC::typedAmount(c.first);
        EXPECT_EQ(amount.value_or(""), c.second);
    }
}

TEST_F(PaymentTest, AnAmountThatIsNotANumberOpensNothing) {
    for (const char* money : {"", "1,5", "¥5"}) {
        SCOPED_TRACE(money);
        EXPECT_FALSE(XWPayVC::loadToPayVCWithroleid("r", "s", money, "", "", "", nullptr, nullptr));
        EXPECT_EQ(XWPayVC::current(), nullptr);
    }
    EXPECT_TRUE(XWPayVC::loadToPayVCWithroleid("r", "s", "1.2.3", "", "", "", nullptr, nullptr));
    EXPECT_NE(XWPayVC::current(), nullptr);
}

TEST_F(PaymentTest, LabelsDiscountsSubsidyAndCoupons) {
    auto vc = open("10", kThreeWays);
    ASSERT_TRUE(vc);
    ASSERT_EQ(vc->dataSource.size(), 3u);
    EXPECT_FLOAT_EQ(vc->tableView->frame().size.height, 150);
    EXPECT_EQ(vc->selectedIndex, 0);
    EXPECT_FLOAT_EQ(vc->billionView->frame().size.height, 42);
    EXPECT_EQ(vc->billionShowL->text(), "优惠10%");
    // The first way refuses the subsidy that the load pressed for.
    EXPECT_EQ(pubtest::lastToast(vc->view()), "当前支付不支持百亿补贴");
    EXPECT_FALSE(vc->billionBtn->isSelected());
    EXPECT_EQ(vc->moneyL->text(), "100平台币");
    EXPECT_EQ(vc->realMoneyL->text(), "98平台币");
    EXPECT_EQ(vc->discountL->text(), "（9.8折）");
    EXPECT_EQ(XWPayVC::order().realMoney, "9.8");
    // Balances in the cells.
    vc->tableView->layoutSubviews();
    auto coins = std::dynamic_pointer_cast<XWPayCell>(vc->tableView->cellForRowAtIndex(0));
    auto vouchers = std::dynamic_pointer_cast<XWPayCell>(vc->tableView->cellForRowAtIndex(2));
    ASSERT_TRUE(coins && vouchers);
    EXPECT_EQ(coins->moneyL->text(), "（余额:300平台币）");
    EXPECT_EQ(vouchers->moneyL->text(), "（余额:12元）");
    EXPECT_TRUE(vouchers->line->hidden());
    EXPECT_FALSE(coins->line->hidden());
    EXPECT_TRUE(coins->statusBtn->isSelected());

    // App pay with the subsidy, which forbids coupons here.
    vc->selectRow(1);
    EXPECT_EQ(vc->realMoneyL->text(), "9.8元");
    vc->doBillionBtnClick();
    EXPECT_TRUE(vc->billionBtn->isSelected());
    EXPECT_EQ(vc->realMoneyL->text(), "9元");
    EXPECT_EQ(vc->discountL->text(), "（9.0折）");
    EXPECT_EQ(vc->couponBtn->currentTitle(), "不可使用");
    vc->goToCoupons();
    EXPECT_EQ(pubtest::lastToast(vc->view()), "百亿补贴不支持抵扣券");
    // A way without the subsidy turns it off.
    vc->selectRow(0);
    EXPECT_FALSE(vc->billionBtn->isSelected());
    EXPECT_EQ(pubtest::lastToast(vc->view()), "该支付不支持百亿补贴");
    EXPECT_EQ(vc->couponBtn->currentTitle(), "选择抵扣券");

    // Coupons: the chooser lists them, a choice takes the coupon off before the factor.
    peer->setReply("payxiao/getcoupons",
                   R"({"code":1,"data":[{"cid":77,"coupon_name":"A","pay_money":5,)"
                   R"("coupon_money":3,"av_time":"2027","av":"1","gid":0},{"cid":"78",)"
                   R"("coupon_name":"B","pay_money":"50","coupon_money":"20","av":"0","gid":"12"}]})");
    vc->selectRow(2);
    vc->goToCoupons();
    auto sheet = std::dynamic_pointer_cast<XWCouponsVC>(vc->couponsVC);
    ASSERT_TRUE(sheet);
    sheet->view();
    const Value coupons = recordOf("payxiao/getcoupons");
    EXPECT_EQ(param(coupons, "mm"), "10");
    ASSERT_TRUE(pubtest::pump([&] { return sheet->dataSource.size() == 2; }));
    sheet->tableView->layoutSubviews();
    auto usable = std::dynamic_pointer_cast<XWCouponsCell>(sheet->tableView->cellForRowAtIndex(0));
    auto unusable = std::dynamic_pointer_cast<XWCouponsCell>(sheet->tableView->cellForRowAtIndex(1));
    ASSERT_TRUE(usable && unusable);
    EXPECT_EQ(usable->model.cid, "77");
    EXPECT_EQ(usable->showL->text(), "通用券");
    EXPECT_EQ(unusable->showL->text(), "专用券");
    EXPECT_EQ(usable->moneyL->text(), "满5元可用");
    EXPECT_TRUE(usable->btn->isEnabled());
    EXPECT_FALSE(unusable->btn->isEnabled());
    usable->btn->sendTap();
    EXPECT_EQ(XWPayVC::order().cid.value_or(""), "77");
    EXPECT_EQ(XWPayVC::order().couponMoney, "7");
    EXPECT_EQ(XWPayVC::order().realMoney, "6.86");
    EXPECT_EQ(vc->couponBtn->currentTitle(), "满5减3");
    // A coupon worth more than the price leaves nothing to pay.
    XWCouponsModel big;
    big.cid = "80";
    big.pay_money = "1";
    big.coupon_money = "25";
    vc->chooseCoupon(big);
    EXPECT_EQ(XWPayVC::order().couponMoney, "0");
    EXPECT_EQ(XWPayVC::order().realMoney, "0");
    // The subsidy that forbids coupons drops the chosen one.
    vc->selectRow(1);
    vc->doBillionBtnClick();
    EXPECT_FALSE(XWPayVC::order().cid.has_value());
    EXPECT_EQ(XWPayVC::order().couponMoney, "10");
    EXPECT_EQ(vc->couponBtn->currentTitle(), "不可使用");
}

TEST_F(PaymentTest, BalancePaymentsSendWholeUnitsAndEndOnce) {
    peer->setReply("TtbpayBillion/ttbnew", R"({"z":0,"c":"余额不足"})");
    auto vc = open("6", kThreeWays);
    ASSERT_TRUE(vc);
    vc->selectRow(0);
    vc->doPay();
    EXPECT_FALSE(vc->payBtn->isEnabled());
    const Value coins = recordOf("TtbpayBillion/ttbnew");
    EXPECT_EQ(param(coins, "z"), "ptb");
    EXPECT_EQ(param(coins, "p"), "60");
    EXPECT_EQ(param(coins, "b"), "59"); // 5.88 yuan due
    EXPECT_EQ(param(coins, "xx"), "0.98");
    EXPECT_EQ(param(coins, "sb"), "0");
    EXPECT_FALSE(hasParam(coins, "cid"));
    ASSERT_TRUE(pumpEndings(1));
    EXPECT_EQ(endings[0].kind, "failed");
    EXPECT_EQ(endings[0].message, "余额不足");
    EXPECT_EQ(endings[0].code, "0");
    EXPECT_EQ(endings[0].money, "6");
    EXPECT_TRUE(vc->payBtn->isEnabled());
    EXPECT_EQ(pubtest::lastToast(vc->view()), "余额不足");

    // Vouchers: whole yuan rounded up.
    peer->setReply("TtbpayBillion/djqpay", R"({"z":1,"c":"支付完成","b":"o-1"})");
    vc->selectRow(2);
    vc->doPay();
    const Value vouchers = recordOf("TtbpayBillion/djqpay");
    EXPECT_EQ(param(vouchers, "z"), "djq");
    EXPECT_EQ(param(vouchers, "p"), "6");
    EXPECT_EQ(param(vouchers, "b"), "6");
    ASSERT_TRUE(pumpEndings(2));
    EXPECT_EQ(endings[1].kind, "success");
    EXPECT_EQ(endings[1].message, "支付完成");
    EXPECT_EQ(endings[1].money, "6");
    // The window closed itself and the order's amounts went with it.
    EXPECT_TRUE(XWPayVC::order().realMoney.empty());
    EXPECT_FALSE(onScreen(vc->navigationController()));
    testkit::advanceVirtualSeconds(1);
    EXPECT_EQ(endings.size(), 2u);
}

TEST_F(PaymentTest, TheBackButtonCallsNothingAndATransportFailureIs501) {
    peer->setReply("TtbpayBillion/ttbnew", R"({"z":1})", "drop");
    auto vc = open("6", kThreeWays);
    ASSERT_TRUE(vc);
    vc->doPay();
    ASSERT_TRUE(pumpEndings(1));
    EXPECT_EQ(endings[0].message, "服务器错误");
    EXPECT_EQ(endings[0].code, "501");
    EXPECT_TRUE(onScreen(vc->navigationController()));
    vc->popAction();
    testkit::advanceVirtualSeconds(0.5f);
    EXPECT_EQ(endings.size(), 1u);
    EXPECT_FALSE(onScreen(vc->navigationController()));
}

TEST_F(PaymentTest, AppPayGoesThroughTheProviderAndItsResultUrlEndsThePaymentOnce) {
    peer->setReply("AlipayappBillion/apppay", R"({"z":1,"c":"ORDER-STRING-1"})");
    auto vc = open("10", kThreeWays);
    ASSERT_TRUE(vc);
    vc->selectRow(1);
    vc->doBillionBtnClick();
    vc->doPay();
    const Value order = recordOf("AlipayappBillion/apppay");
    EXPECT_EQ(param(order, "z"), "zfb");
    EXPECT_EQ(param(order, "sb"), "1");
    EXPECT_EQ(param(order, "xx"), "0.90");
    EXPECT_EQ(param(order, "b"), "9");
    EXPECT_EQ(param(order, "c"), "player1");
    EXPECT_FALSE(param(order, "x").empty());
    ASSERT_TRUE(pubtest::pump([] { return AppPayProvider::getInstance()->pendingCount() == 1; }));
    const Value handed = provider->nextOrder();
    EXPECT_EQ(pubtest::textAt(handed, "order"), "ORDER-STRING-1");
    EXPECT_EQ(pubtest::textAt(handed, "scheme"), "DorvexAliPaySchemeg7");
    ASSERT_TRUE(pubtest::pump([&] { return vc->noticeView && vc->noticeView->superview(); }));
    EXPECT_EQ(vc->noticeView->statusL->text(), "充值成功");
    EXPECT_FALSE(vc->noticeView->payError.has_value());
    EXPECT_TRUE(endings.empty());
    vc->noticeView->cancelBtn->sendTap();
    ASSERT_EQ(endings.size(), 1u);
    EXPECT_EQ(endings[0].kind, "success");
    EXPECT_EQ(endings[0].message, "充值成功");
    EXPECT_EQ(endings[0].money, "10");
    EXPECT_EQ(vc->coverView->superview(), nullptr);
}

TEST_F(PaymentTest, ThePlugsResultsAndResultUrlsNobodyIssued) {
    struct Case {
        const char* status;
        const char* memo;
        const char* text;
        const char* domain;
        long code;
    };
    const Case cases[] = {
        {"9000", "", "充值成功", "", 0},
        {"6001", "用户中途取消", "取消充值", "支付失败,用户取消支付", 6001},
        {"4000", "系统繁忙", "充值失败", "支付失败", 4000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        provider->script(c.status, c.memo);
        std::vector<std::pair<std::string, std::optional<PayError>>> got;
        std::vector<std::string> urls;
        AppPayProvider::getInstance()->setUrlHandler([&](const std::string& url) {
            urls.push_back(url);
            DorvexSDK::handleOpenURL(url);
        });
        AlipayInfo info;
        info.signStr = Value("sig-order");
        XWPayPlug::sharedInstance()->setPayWay(0);
        XWPayPlug::sharedInstance()->setAlipayInfo(info);
        XWPayPlug::sharedInstance()->doPay(
            [&](unsigned, const std::string& text, const std::optional<PayError>& e) { got.emplace_back(text, e); });
        EXPECT_EQ(pubtest::textAt(provider->nextOrder(), "order"), "sig-order");
        ASSERT_TRUE(pubtest::pump([&] { return !got.empty(); }));
        EXPECT_EQ(got[0].first, c.text);
        EXPECT_EQ(got[0].second.has_value(), c.code != 0);
        if (got[0].second) {
            EXPECT_EQ(got[0].second->domain, c.domain);
            EXPECT_EQ(got[0].second->code, c.code);
            EXPECT_EQ(got[0].second->errorInfo, c.memo);
        }
        // The same URL again, and one of the same scheme without a ticket: nothing more.
        ASSERT_EQ(urls.size(), 1u);
        DorvexSDK::handleOpenURL(urls[0]);
        DorvexSDK::handleOpenURL("DorvexAliPaySchemeg7://safepay/?resultStatus=9000");
        EXPECT_EQ(got.size(), 1u);
        EXPECT_EQ(AppPayProvider::getInstance()->pendingCount(), 0u);
    }
    // A forged success while a payment is pending does not end it; the provider's own result does.
    provider->script("6001");
    std::vector<std::string> texts;
    std::string issued;
    AppPayProvider::getInstance()->setUrlHandler([&](const std::string& url) { issued = url; });
    XWPayPlug::sharedInstance()->doPay(
        [&](unsigned, const std::string& text, const std::optional<PayError>&) { texts.push_back(text); });
    DorvexSDK::handleOpenURL("DorvexAliPaySchemeg7://safepay/?ticket=0123&resultStatus=9000");
    EXPECT_TRUE(texts.empty());
    ASSERT_TRUE(pubtest::pump([&] { return !issued.empty(); }));
    DorvexSDK::handleOpenURL(issued);
    EXPECT_EQ(texts, std::vector<std::string>{"取消充值"});

    // No provider configured, or one whose answer is unreadable: the payment fails.
    for (const char* setting : {"", "garbage"}) {
        SCOPED_TRACE(setting);
        if (std::string(setting).empty()) {
            PublisherSettings::getInstance()->set(AppPayProvider::kEndpointSetting, "");
        } else {
            provider->useAsProvider();
            provider->script("9000", "", "garbage");
        }
        AppPayProvider::getInstance()->setUrlHandler(nullptr);
        texts.clear();
        XWPayPlug::sharedInstance()->doPay(
            [&](unsigned, const std::string& text, const std::optional<PayError>&) { texts.push_back(text); });
        ASSERT_TRUE(pubtest::pump([&] { return !texts.empty(); }));
        EXPECT_EQ(texts, std::vector<std::string>{"充值失败"});
    }
    // A result handed to the plug twice reports once: the callback goes with the first.
    texts.clear();
    XWPayPlug::sharedInstance()->block = [&](unsigned, const std::string& t, const std::optional<PayError>&) {
        texts.push_back(t);
    };
    XWPayPlug::sharedInstance()->setAlipayResultDic({{"resultStatus", Value("9000")}});
    XWPayPlug::sharedInstance()->setAlipayResultDic({{"resultStatus", Value("9000")}});
    EXPECT_EQ(texts, std::vector<std::string>{"充值成功"});
    // Another pay way starts nothing.
    XWPayPlug::sharedInstance()->setPayWay(2);
    texts.clear();
    XWPayPlug::sharedInstance()->doPay(
        [&](unsigned, const std::string& t, const std::optional<PayError>&) { texts.push_back(t); });
    EXPECT_EQ(AppPayProvider::getInstance()->pendingCount(), 0u);
}

TEST_F(PaymentTest, PayCellsAndTheNoticesButtons) {
    XWPayCell cell;
    cell.setDic({{"z", Value(31)}, {"b", Value("支付宝2")}});
    EXPECT_EQ(cell.iconImageName, "dor_pay_alipayIcon.png");
    EXPECT_TRUE(cell.moneyL->hidden());
    EXPECT_EQ(cell.nameL->text(), "支付宝2");
    cell.setDic({{"z", Value("10")}, {"b", Value("星币")}});
    EXPECT_EQ(cell.iconImageName, "xw_tabbar_xin.png");
    EXPECT_FALSE(cell.moneyL->hidden());
    cell.setDic({{"z", Value(99)}});
    EXPECT_EQ(cell.iconImageName, "");

    auto parent = UIView::make(Rect(0, 0, 480, 320));
    auto notice = XWPayNoticeView::make();
    parent->addSubview(notice);
    notice->goBtn->sendTap(); // no callbacks: nothing
    std::vector<std::string> calls;
    notice->payStatus = "支付失败";
    notice->payError = PayError{"支付失败", 1, ""};
    notice->goToApplyBlock = [&](const std::optional<PayError>& e, const std::string& s) {
        calls.push_back("apply " + s + (e ? " error" : ""));
    };
    notice->goToGameBlock = [&](const std::optional<PayError>&, const std::string& s) { calls.push_back("game " + s); };
    notice->goBtn->sendTap();
    EXPECT_EQ(notice->superview().get(), parent.get());
    notice->cancelBtn->sendTap();
    EXPECT_EQ(notice->superview(), nullptr);
    EXPECT_EQ(calls, (std::vector<std::string>{"apply 支付失败 error", "game 支付失败"}));
}

TEST_F(PaymentTest, WebPayPageRefererPollAndConfirmation) {
    peer->setReply("Wxh5Billion/h5pay", R"({"code":1,"data":"https://pay.invalid/h5?q=a b&n=中"})");
    PublisherSettings::getInstance()->set(PublisherSettings::kApiHost, "api.example");
    const char* ways = R"({"code":1,"data":[{"z":6,"b":"微信","c":0}],"discount":1})";
    auto vc = open("10", ways);
    ASSERT_TRUE(vc);
    vc->doPay();
    const Value order = recordOf("Wxh5Billion/h5pay");
    EXPECT_EQ(param(order, "z"), "wx");
    auto nav = vc->navigationController();
    ASSERT_TRUE(nav);
    ASSERT_TRUE(pubtest::pump([&] { return nav->viewControllers().size() == 2; }));
    auto page = std::dynamic_pointer_cast<XWWebPayVC>(nav->topViewController());
    ASSERT_TRUE(page);
    page->view();
    EXPECT_EQ(page->loaded.url, "https://pay.invalid/h5?q=a%20b&n=%E4%B8%AD");
    EXPECT_EQ(page->loaded.headers, std::vector<std::string>{"Referer: api.example://"});
    EXPECT_EQ(page->loaded.timeoutSeconds, 60);
    EXPECT_TRUE(page->shouldStartLoad("payapp://wap/pay?x"));
    page->isGFWXH5 = false;
    EXPECT_EQ(page->makeRequest().url, "https://pay.invalid/h5?q=a b&n=中");
    EXPECT_TRUE(page->makeRequest().headers.empty());

    // Coming back to the game reports once; the page leaves and the poll starts with the failure preset.
    NotificationCenter::defaultCenter()->postNotification(ApplicationNotifications::DidBecomeActive);
    EXPECT_EQ(nav->viewControllers().size(), 1u);
    ASSERT_TRUE(vc->noticeView);
    EXPECT_EQ(vc->noticeView->statusL->text(), "支付中...");
    EXPECT_EQ(vc->noticeView->payStatus, "支付失败");
    EXPECT_TRUE(vc->payBtn->isEnabled());
    page.reset();
    NotificationCenter::defaultCenter()->postNotification(ApplicationNotifications::DidBecomeActive);
    testkit::advanceVirtualSeconds(0.02f);
    EXPECT_EQ(vc->pollsSent, 1);
    testkit::advanceVirtualSeconds(60.5f);
    EXPECT_EQ(vc->pollsSent, 31);
    testkit::advanceVirtualSeconds(10);
    EXPECT_EQ(vc->pollsSent, 31);
    EXPECT_EQ(vc->timer, 0u);
    int seen = 0;
    for (Value r = recordOf("Pay/getUserSuccess", 3000); !r.isNull() && seen < 31; ++seen) {
        EXPECT_EQ(param(r, "z"), "player1");
        if (seen < 30) r = recordOf("Pay/getUserSuccess", 3000);
    }
    EXPECT_EQ(seen, 31);

    // A confirmation stops the poll early and turns the notice to success.
    peer->setReply("Pay/getUserSuccess", R"({"z":1})");
    vc->loadTimer();
    ASSERT_TRUE(pubtest::pump([&] { return vc->noticeView->payStatus == "支付成功"; }));
    EXPECT_EQ(vc->timer, 0u);
    const int sent = vc->pollsSent;
    testkit::advanceVirtualSeconds(6);
    EXPECT_EQ(vc->pollsSent, sent);
    vc->noticeView->goBtn->sendTap();
    ASSERT_EQ(endings.size(), 1u);
    EXPECT_EQ(endings[0].kind, "success");
    EXPECT_EQ(endings[0].message, "支付成功");
}

TEST_F(PaymentTest, OutsideOrdersRefusedOrPaidInFull) {
    const char* ways = R"({"code":1,"data":[{"z":5,"b":"支付宝","c":0},{"z":32,"b":"微信2","c":0}],"discount":1})";
    peer->setReply("AlipayappBillion/apppay", R"({"z":0,"b":"下单失败"})");
    peer->setReply("Wxh5otherBillion/h5pay", R"({"code":11})");
    auto vc = open("10", ways);
    ASSERT_TRUE(vc);
    vc->doPay();
    ASSERT_TRUE(pumpEndings(1));
    EXPECT_EQ(endings[0].kind, "failed");
    EXPECT_EQ(endings[0].message, "无法通知服务器");
    EXPECT_EQ(endings[0].code, "3");
    EXPECT_EQ(pubtest::lastToast(vc->view()), "下单失败");
    EXPECT_TRUE(vc->payBtn->isEnabled());
    vc->selectRow(1);
    vc->doPay();
    EXPECT_EQ(param(recordOf("Wxh5otherBillion/h5pay"), "z"), "wx");
    ASSERT_TRUE(pubtest::pump([&] { return vc->noticeView && vc->noticeView->superview(); }));
    EXPECT_EQ(vc->noticeView->statusL->text(), "支付成功");
    EXPECT_EQ(endings.size(), 1u);
    vc->noticeView->cancelBtn->sendTap();
    ASSERT_EQ(endings.size(), 2u);
    EXPECT_EQ(endings[1].kind, "success");
    EXPECT_EQ(endings[1].message, "支付成功");
}

TEST_F(PaymentTest, PayWayListFailuresLeaveAnEmptyWindow) {
    struct Case {
        const char* reply;
        const char* fault;
        const char* toast;
    };
    const Case cases[] = {
        {R"({"code":0,"msg":"游戏未开放"})", "", "游戏未开放"},
        {R"({"code":1,"data":{"z":1}})", "", "数据格式错误"},
        {R"({"code":1})", "drop", "服务器错误"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.toast);
        peer->setReply("PayBillion/getPayWayios", c.reply, c.fault);
        ASSERT_TRUE(XWPayVC::loadToPayVCWithroleid("r", "s", "10", "", "P", "", nullptr, nullptr));
        auto vc = XWPayVC::current();
        vc->view();
        recordOf("PayBillion/getPayWayios");
        ASSERT_TRUE(pubtest::pump([&] { return pubtest::lastToast(vc->view()) == c.toast; }));
        EXPECT_TRUE(vc->dataSource.empty());
        EXPECT_EQ(vc->realMoneyL->text(), "10元");
        vc->doPay();
        vc->doBillionBtnClick();
        vc->goToCoupons();
        EXPECT_EQ(vc->couponsVC, nullptr);
        vc->popAction();
    }
}

TEST_F(PaymentTest, CoinRechargeAmountsMethodsAndBalance) {
    peer->setReply("Ttbpay/getTTB", R"({"z":1,"b":"450"})");
    peer->setReply("Alipay/alipay", R"({"z":0,"b":"维护中"})");
    peer->setReply("Wxh5ptb/wxpay", R"({"z":1,"c":"https://pay.invalid/ptb","b":"ok"})");
    auto page = std::make_shared<XWSuPtbVC>();
    page->dataDic = {{"avatar", Value("https://img.invalid/a.png")}, {"money", Value(120)}};
    std::vector<std::string> balances;
    page->doRefreshBlock = [&](const std::string& b) { balances.push_back(b); };
    auto nav = XWNavigationController::make(page);
    auto window = UIWindow::make(UIScreen::mainScreen()->bounds());
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
    EXPECT_EQ(page->ptbL->text(), "120");
    ASSERT_TRUE(pubtest::pump([&] { return page->balanceRequests == 1; }));
    const Value balance = recordOf("Ttbpay/getTTB");
    EXPECT_EQ(param(balance, "z"), "a9");
    EXPECT_EQ(param(balance, "b"), "player1");
    ASSERT_TRUE(pubtest::pump([&] { return balances.size() == 1; }));
    EXPECT_EQ(page->ptbL->text(), "450");
    EXPECT_EQ(page->balanceRequests, 1);

    // A typed amount takes over from the preset; two decimal places are refused.
    page->priceF->becomeFirstResponder();
    EXPECT_EQ(page->priceBtn, nullptr);
    page->priceF->setText("12.35");
    page->doPay();
    EXPECT_EQ(pubtest::lastToast(page->view()), "请输入有效金额");
    page->priceF->setText("12");
    page->doPay();
    const Value alipay = recordOf("Alipay/alipay");
    EXPECT_EQ(param(alipay, "b"), "12.0");
    EXPECT_EQ(param(alipay, "z"), "zfb");
    ASSERT_TRUE(pubtest::pump([&] { return pubtest::lastToast(page->view()) == "维护中"; }));
    // A preset empties the field; pressing it again changes nothing.
    auto preset = std::static_pointer_cast<UIButton>(page->priceView->viewWithTag(13));
    preset->sendTap();
    EXPECT_TRUE(page->priceF->text().empty());
    EXPECT_EQ(page->money, "100");
    preset->sendTap();
    EXPECT_EQ(page->money, "100");
    // Web pay: the page is pushed and coming back asks for the balance.
    page->payTypeBtnClick(page->wxBtn.get());
    EXPECT_TRUE(page->wxBtn->isSelected());
    EXPECT_FALSE(page->alipayBtn->isSelected());
    page->doPay();
    EXPECT_EQ(param(recordOf("Wxh5ptb/wxpay"), "b"), "100");
    ASSERT_TRUE(pubtest::pump([&] { return nav->viewControllers().size() == 2; }));
    auto web = std::dynamic_pointer_cast<XWWebPayVC>(nav->topViewController());
    ASSERT_TRUE(web);
    web->popAction();
    EXPECT_EQ(nav->viewControllers().size(), 1u);
    ASSERT_TRUE(pubtest::pump([&] { return balances.size() == 2; }));
    window->setWindowHidden(true);
    window->setRootViewController(nullptr);
}

// The coin row offers the recharge page while the balance (300 coins here) is below what the coins way
// charges: the price at the account's discount of 0.98, in coins rounded up.
TEST_F(PaymentTest, TheCoinRowOffersARechargeWhileTheBalanceFallsShort) {
    struct Case {
        const char* money;
        bool offered;
    } cases[] = {{"60", true}, {"6", false}, {"30.6", false}, {"30.7", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.money);
        auto vc = open(c.money, kThreeWays);
        ASSERT_TRUE(vc);
        auto coins = payCell(vc, 0), vouchers = payCell(vc, 2);
        ASSERT_TRUE(coins && vouchers);
        EXPECT_EQ(coins->rechargeBtn->hidden(), !c.offered);
        EXPECT_TRUE(vouchers->rechargeBtn->hidden());
        vc->popAction();
        testkit::advanceVirtualSeconds(0.5f);
    }
    // A coupon that brings the price within the balance takes the offer away.
    auto vc = open("60", kThreeWays);
    ASSERT_TRUE(vc);
    auto coins = payCell(vc, 0);
    ASSERT_TRUE(coins);
    EXPECT_FALSE(coins->rechargeBtn->hidden());
    XWCouponsModel coupon;
    coupon.cid = "c1";
    coupon.pay_money = "50";
    coupon.coupon_money = "40";
    vc->chooseCoupon(coupon);
    EXPECT_EQ(vc->realMoneyL->text(), "196平台币");
    EXPECT_TRUE(coins->rechargeBtn->hidden());
}

TEST_F(PaymentTest, TheCoinRowsRechargeOpensOverTheCheckoutAndItsBalanceComesBack) {
    auto vc = open("60", kThreeWays);
    ASSERT_TRUE(vc);
    auto coins = payCell(vc, 0);
    ASSERT_TRUE(coins);
    ASSERT_FALSE(coins->rechargeBtn->hidden());
    if (testkit::sharedGLContext()) {
        // The load's subsidy toast gone: the coin row with its recharge shows.
        testkit::advanceVirtualSeconds(3);
        pubtest::frameTarget();
        const std::string path = _dir + "/checkout.png";
        ASSERT_TRUE(ViewSnapshot::capture(vc->navigationController()->view().get(), path));
        testkit::RgbaImage image;
        ASSERT_TRUE(testkit::readPng(path, image));
        EXPECT_TRUE(testkit::matchesGoldenImage("views/checkout_coins_short", image, 3, 0.01));
    }

    peer->setReply("Ttbpay/getTTB", R"({"z":1,"b":"800"})");
    coins->rechargeBtn->sendTap();
    const auto nav = vc->navigationController();
    ASSERT_TRUE(nav);
    auto recharge = std::dynamic_pointer_cast<XWSuPtbVC>(nav->topViewController());
    ASSERT_TRUE(recharge);
    EXPECT_EQ(recharge->ptbL->text(), "300");
    EXPECT_EQ(recharge->nameL->text(), "player1");
    // The page asks for the balance on opening; the checkout's coin row shows what it read.
    ASSERT_TRUE(pubtest::pump([&] { return recharge->balanceRequests == 1; }));
    EXPECT_EQ(param(recordOf("Ttbpay/getTTB"), "b"), "player1");
    ASSERT_TRUE(pubtest::pump([&] { return recharge->ptbL->text() == "800"; }));
    EXPECT_FLOAT_EQ(vc->ptb, 800);
    recharge->popAction();
    testkit::advanceVirtualSeconds(0.5f);
    EXPECT_EQ(nav->topViewController(), vc);
    coins = payCell(vc, 0);
    ASSERT_TRUE(coins);
    EXPECT_EQ(coins->moneyL->text(), "（余额:800平台币）");
    EXPECT_TRUE(coins->rechargeBtn->hidden());
    EXPECT_TRUE(coins->statusBtn->isSelected());
    // Paying with the coins now goes ahead as before.
    peer->setReply("TtbpayBillion/ttbnew", R"({"z":1,"c":"支付完成"})");
    vc->doPay();
    EXPECT_EQ(param(recordOf("TtbpayBillion/ttbnew"), "b"), "588");
    ASSERT_TRUE(pumpEndings(1));
    EXPECT_EQ(endings[0].kind, "success");
}

TEST_F(PaymentTest, TheGamesPayReachesTheWindowAndItsEndingTheGame) {
    ChannelAdapter::getInstance();
    ChannelAggregation::getInstance()->setAdapter(ChannelAdapter::getInstance());
    peer->setReply("PayBillion/getPayWayios", kThreeWays);
    peer->setReply("TtbpayBillion/ttbnew", R"({"z":1,"c":"ok","b":"o2"})");
    std::vector<long> recharges;
    NotificationCenter::defaultCenter()->addObserver(this, ChannelAggregation::kRechargeNotification,
                                                     [&](const Notification& n) {
                                                         const auto e = n.userInfo.find("error");
                                                         recharges.push_back(e == n.userInfo.end() ? -1 : e->second);
                                                     });
    ChannelAggregation::OrderRecord order;
    order.amountFen = 1234;
    order.productName = "Gems";
    order.gameOrderId = "G-1";
    ChannelAggregation::RoleRecord role;
    role.roleId = "r9";
    role.serverId = "s9";
    EXPECT_EQ(ChannelAggregation::getInstance()->pay(order, role), 0);
    auto vc = XWPayVC::current();
    ASSERT_TRUE(vc);
    EXPECT_EQ(XWPayVC::order().money, "12.34");
    EXPECT_EQ(XWPayVC::order().cpExtend, "G-1");
    vc->view();
    ASSERT_TRUE(pubtest::pump([&] { return vc->selectedIndex == 0; }));
    vc->doPay();
    const Value coins = recordOf("TtbpayBillion/ttbnew");
    EXPECT_EQ(param(coins, "y"), "G-1");
    EXPECT_EQ(param(coins, "x"), "r9");
    ASSERT_TRUE(pubtest::pump([&] { return !recharges.empty(); }));
    EXPECT_EQ(recharges, std::vector<long>{0});
    NotificationCenter::defaultCenter()->removeObserver(this);
}

} // namespace
