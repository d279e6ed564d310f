// The channel SDK's screens against the fake platform: toasts, helpers, the sign-in window's pages and
// steps, the facade and the package's adapter.
#include "PublisherTestSupport.h"
#include "kit/VirtualTime.h"

#include "device/linux/DeviceIdentity.h"
#include "device/linux/ChannelAggregation.h"
#include "device/linux/NotificationCenter.h"
#include "device/linux/views/ProgressHUD.h"
#include "device/linux/views/UIAlertController.h"
#include "device/linux/views/UIWindow.h"
#include "device/linux/views/ViewAnimation.h"
#include "device/linux/views/ViewOverlay.h"
#include "publisher/channel/PublisherSettings.h"
#include "publisher/channel/ZezerOduz.h"
#include "publisher/channel/screens/ChannelAdapter.h"
#include "publisher/channel/screens/DorvexSDK.h"
#include "publisher/channel/screens/FormKit.h"
#include "publisher/channel/screens/ServerURLOpener.h"
#include "publisher/channel/screens/UIViewExtension.h"
#include "publisher/channel/screens/XWLoginRzView.h"
#include "publisher/channel/screens/XWLoginVC.h"
#include "publisher/channel/screens/XWPwdLoginView.h"
#include "publisher/channel/screens/XWSdkInitUtil.h"
#include "publisher/channel/screens/XWSubView.h"
#include "publisher/channel/screens/XWSuWebVC.h"
#include "publisher/channel/screens/ZVNMessage.h"
#include "publisher/usercenter/ZVNHelperBtn.h"
#include "runtime/Director.h"
#include "runtime/Scheduler.h"

using namespace talvik2d;
using namespace talvik2d::publisher;
using namespace talvik2d::viewkit;

namespace {

using pubtest::lastToast;
using pubtest::toastsOn;

class ScreensTest : public pubtest::PublisherTest {
protected:
    void SetUp() override {
        PublisherTest::SetUp();
        pubtest::resetScreens();
        UIScreen::mainScreen()->setSize(Size(480, 320));
        UIApplication::sharedApplication()->mainWindow();
    }
    void TearDown() override {
        pubtest::resetScreens();
        UIScreen::mainScreen()->setSize(Size());
        PublisherTest::TearDown();
    }
};

TEST_F(ScreensTest, ToastsSitTwoThirdsDownAndLiveTwoPointThreeSeconds) {
    auto parent = UIView::make(Rect(0, 0, 480, 320));
    ZVNMessage::showMessage(std::string("short"), parent);
    auto toasts = toastsOn(parent);
    ASSERT_EQ(toasts.size(), 1u);
    const Size text = measureText("short", UIFont::boldSystem(16));
    const Rect box = toasts[0].first;
    EXPECT_FLOAT_EQ(box.size.width, text.width + 20);
    EXPECT_FLOAT_EQ(box.size.height, text.height + 20);
    EXPECT_FLOAT_EQ(box.origin.x, (480 - text.width - 20) * 0.5f);
    EXPECT_FLOAT_EQ(box.origin.y, (320 - text.height - 20) / 3 * 2);
    // A text wider than the parent less 40 wraps inside a box 20 wider than that.
    const std::string wide(400, 'w');
    ZVNMessage::showMessage(wide, parent);
    toasts = toastsOn(parent);
    ASSERT_EQ(toasts.size(), 2u);
    EXPECT_LE(toasts[1].first.size.width, 480 - 40 + 20);
    EXPECT_GT(toasts[1].first.size.height, text.height * 2 + 20);
    // The empty text still makes a box; no text or no parent makes none.
    ZVNMessage::showMessage(std::string(), parent);
    ZVNMessage::showMessage(std::nullopt, parent);
    ZVNMessage::showMessage(std::string("x"), nullptr);
    EXPECT_EQ(toastsOn(parent).size(), 3u);
    EXPECT_EQ(toastsOn(parent)[2].first.size.width, 20);
    // Shown at once, fading after 0.3 s for 2 s, then gone.
    testkit::advanceVirtualSeconds(0.25f);
    EXPECT_FLOAT_EQ(ViewAnimation::presentedAlpha(parent->subviews()[0].get(), 0), 1);
    testkit::advanceVirtualSeconds(2.0f);
    EXPECT_EQ(toastsOn(parent).size(), 3u);
    testkit::advanceVirtualSeconds(0.1f);
    EXPECT_EQ(toastsOn(parent).size(), 0u);
}

TEST_F(ScreensTest, TheFrontWindowIsTheKeyOneOnlyWhenItCoversTheScreen) {
    const WindowPtr game = UIApplication::sharedApplication()->mainWindow();
    EXPECT_EQ(ZVNWindowManager::topWindow(), game);
    // A small key window (a floating panel) is skipped for the full-screen one behind it.
    const WindowPtr small = UIWindow::make(Rect(0, 0, 100, 100));
    small->makeKeyAndVisible();
    EXPECT_EQ(ZVNWindowManager::topWindow(), game);
    const WindowPtr full = UIWindow::make(Rect(0, 0, 480, 320));
    full->setWindowHidden(false);
    EXPECT_EQ(ZVNWindowManager::topWindow(), full);
    full->setOpaque(false);
    EXPECT_EQ(ZVNWindowManager::topWindow(), game);
    game->setOpaque(false);
    EXPECT_EQ(ZVNWindowManager::topWindow(), small); // none qualifies: the key window
    // Toasts without a parent go to the front window.
    game->setOpaque(true);
    ZVNMessage::showMessage(std::string("hello"));
    EXPECT_EQ(lastToast(game), "hello");
}

TEST_F(ScreensTest, HexColoursAndMachineNames) {
    struct {
        const char* text;
        float r, g, b, a;
    } colours[] = {
        {"#FF8800", 1, 136 / 255.0f, 0, 1},
        {"  ff8800\n", 1, 136 / 255.0f, 0, 1},
        {"0Xff8800", 1, 136 / 255.0f, 0, 1},
        {"0X#FF8800", 1, 136 / 255.0f, 0, 1},
        {"#F80", 0, 0, 0, 0},
        {"12345", 0, 0, 0, 0},
        {"#FF88001", 0, 0, 0, 0},
        {"G08800", 0, 136 / 255.0f, 0, 1},
        {"F-8800", 15 / 255.0f, 136 / 255.0f, 0, 1},
    };
    for (const auto& c : colours) {
        const UIColor got = colorWithHexString(c.text);
        EXPECT_FLOAT_EQ(got.r, c.r) << c.text;
        EXPECT_FLOAT_EQ(got.g, c.g) << c.text;
        EXPECT_FLOAT_EQ(got.b, c.b) << c.text;
        EXPECT_FLOAT_EQ(got.a, c.a) << c.text;
    }
    const std::pair<const char*, const char*> machines[] = {
        {"iPhone3,3", "iPhone 4"},  {"iPhone4,1", "iPhone 4S"},
        {"iPhone5,2", "iPhone 5"},  {"iPhone5,4", "iPhone 5C"},
        {"iPhone6,9", "iPhone 5S"}, {"iPhone7,1", "iPhone 6 Plus"},
        {"iPhone7,2", "iPhone 6"},  {"x86_64", "Simulator"},
        {"iPhone9,1", "iPhone9,1"}, {"", ""},
    };
    for (const auto& m : machines) EXPECT_EQ(DeveicePlatform::platformForMachine(m.first), m.second) << m.first;
    auto view = UIView::make(Rect(5, 5, 30, 10));
    frame::setRight(*view, 100);
    EXPECT_EQ(view->frame().origin.x, 70);
    frame::setBottom(*view, 50);
    EXPECT_EQ(view->frame().origin.y, 40);
    setShadowWithRadius(*view, 4);
    EXPECT_EQ(view->cornerRadius(), 4);
    EXPECT_EQ(view->shadow.radius, 3);
    EXPECT_FLOAT_EQ(view->shadow.opacity, 0.9f);
    EXPECT_EQ(ZVNMessage::getWidthWithText("", 20, 0), ZVNMessage::getWidthWithText("无", 20, 13));
}

TEST_F(ScreensTest, ServerAddressesOpenOnlyForWebAndBoxSchemes) {
    for (const char* ok : {"http://example.invalid/a", "HTTPS://example.invalid", "sarneBox://open?x=1"})
        EXPECT_TRUE(isOpenableServerURL(ok)) << ok;
    for (const char* bad : {"file:///etc/passwd", "javascript:alert(1)", "sarneBox://", "-x http://a", "http://a b",
                            "dorvex://rw", "", "ftp://host"})
        EXPECT_FALSE(isOpenableServerURL(bad)) << bad;
}

// The forms test their rules in a fixed order and stop at the first.
TEST_F(ScreensTest, FormsRefuseInTheirOrder) {
    const std::string emoji = "\xF0\x9F\x98\x80"; // two UTF-16 units
    auto pwd = XWPwdLoginView::make();
    std::vector<std::pair<std::string, std::string>> sent;
    pwd->loginBlock = [&sent](const std::string& n, const std::string& p) { sent.emplace_back(n, p); };
    struct Case {
        std::string name, password;
        bool agreed;
        const char* toast;
    };
    const Case pwdCases[] = {
        {"abcde", "", false, "用户名不少于6位"},       {"abcdef", "", false, "请输入密码"},
        {"abcdef", "x", false, "请确认用户协议"},      {"ab" + emoji + emoji, "x", true, nullptr}, // 6 units
        {"abc" + emoji, "x", true, "用户名不少于6位"},                                             // 5 units
    };
    for (const Case& c : pwdCases) {
        pwd->nameF->setText(c.name);
        pwd->pwdF->setText(c.password);
        pwd->protocolBtn->setSelected(c.agreed);
        const size_t before = sent.size();
        pwd->loginBtn->sendTap();
        if (c.toast) {
            EXPECT_EQ(lastToast(pwd), c.toast) << c.name;
            EXPECT_EQ(sent.size(), before);
        } else {
            ASSERT_EQ(sent.size(), before + 1) << c.name;
            EXPECT_EQ(sent.back().first, c.name);
        }
    }
    auto phone = XWPhoneLoginView::make();
    int phoneSent = 0;
    phone->loginBlock = [&phoneSent](const std::string&, const std::string&) { ++phoneSent; };
    const Case phoneCases[] = {
        {"123", "", false, "请确认用户协议"},        {"1380013800", "1", true, "请检查手机号"},
        {"138001380000", "1", true, "请检查手机号"}, {"1380013800a", "", true, "输入验证码"},
        {"1380013800a", "9", true, nullptr},
    };
    for (const Case& c : phoneCases) {
        phone->phoneF->setText(c.name);
        phone->codeF->setText(c.password);
        phone->protocolBtn->setSelected(c.agreed);
        const int before = phoneSent;
        phone->loginBtn->sendTap();
        if (c.toast) {
            EXPECT_EQ(lastToast(phone), c.toast) << c.name;
        }
        EXPECT_EQ(phoneSent, before + (c.toast ? 0 : 1)) << c.name;
    }
    auto reg = XWRandomLoginView::make();
    int regSent = 0;
    reg->loginBlock = [&regSent](const std::string&, const std::string&) { ++regSent; };
    const Case regCases[] = {
        {"abc", "1", false, "请确认用户协议"},
        {"abcde", "123456", true, "用户名不少于6位"},
        {"abcdef", "12345", true, "密码不能少于6位"},
        {"abcdef", "1234" + emoji, true, nullptr},
    };
    for (const Case& c : regCases) {
        reg->nameF->setText(c.name);
        reg->pwdF->setText(c.password);
        reg->protocolBtn->setSelected(c.agreed);
        const int before = regSent;
        reg->loginBtn->sendTap();
        if (c.toast) {
            EXPECT_EQ(lastToast(reg), c.toast) << c.name;
        }
        EXPECT_EQ(regSent, before + (c.toast ? 0 : 1)) << c.name;
    }
    // The eye button shows the password in the clear and hides it again.
    EXPECT_TRUE(reg->pwdF->isSecureTextEntry());
    reg->eyeBtn->sendTap();
    EXPECT_FALSE(reg->pwdF->isSecureTextEntry());
    reg->eyeBtn->sendTap();
    EXPECT_TRUE(reg->pwdF->isSecureTextEntry());
}

TEST_F(ScreensTest, PageButtonsSwipesAndAgreementLinks) {
    PublisherSettings::getInstance()->set(PublisherSettings::kApiBaseUrl, "https://api.invalid/");
    XWLoginVC::loadAlterLoginVCResultSuccess(
        [](const std::string&, const std::string&, const std::string&, const std::string&) {},
        [](const std::string&, const std::string&) {});
    auto vc = XWLoginVC::current();
    ASSERT_TRUE(vc);
    testkit::advanceVirtualSeconds(0.6f); // the panel has sprung in
    const Rect area = vc->scrollView->frameOnScreen();
    const Vec2 right(area.getMaxX() - 20, area.getMinY() + 150), left(area.getMinX() + 20, area.getMinY() + 150);
    // Two swipes to the left rest on the third page and select its button.
    EXPECT_TRUE(ViewOverlay::drag(right, left));
    EXPECT_EQ(vc->nowBtn->tag(), 11);
    EXPECT_TRUE(ViewOverlay::drag(right, left));
    EXPECT_EQ(vc->nowBtn->tag(), 12);
    EXPECT_EQ(vc->scrollView->contentOffset().x, 600);
    EXPECT_EQ(vc->indicator->center().x, vc->nowBtn->center().x);
    // Tapping the selected button again changes nothing; another one scrolls to its page.
    vc->scrollView->setContentOffset(Vec2(590, 0));
    vc->nowBtn->sendTap();
    EXPECT_EQ(vc->scrollView->contentOffset().x, 590);
    std::static_pointer_cast<UIButton>(vc->btnsView->viewWithTag(10))->sendTap();
    EXPECT_EQ(vc->scrollView->contentOffset().x, 0);
    EXPECT_FALSE(vc->btnsView->viewWithTag(12)->hidden());
    // The two links push the platform's pages with their titles.
    const auto top = [&vc] {
        return std::dynamic_pointer_cast<XWSuWebVC>(vc->navigationController()->topViewController());
    };
    vc->pwdView()->agreementLink->sendTap();
    ASSERT_TRUE(top());
    EXPECT_EQ(top()->name, "用户协议");
    EXPECT_EQ(top()->url, "https://api.invalid/Agreement/xieyi");
    EXPECT_TRUE(top()->isShowSuperVc);
    vc->navigationController()->popViewController(false);
    vc->randomView()->privacyLink->sendTap();
    ASSERT_TRUE(top());
    EXPECT_EQ(top()->name, "隐私协议");
    EXPECT_EQ(top()->url, "https://api.invalid/User/yinsi");
    vc->keyWindow->setWindowHidden(true);
    vc->keyWindow->setRootViewController(nullptr);
    vc->keyWindow.reset();
}

class SignInTest : public pubtest::WithChannelPeer<ScreensTest> {
protected:
    void SetUp() override {
        ScreensTest::SetUp();
        ASSERT_GT(peer->port(), 0);
        peer->useAsApi();
        writeBundleFile("XW.plist", plistOf({{"DORVEX_GAMEID", "g7"}, {"DORVEX_APPID", "a9"}, {"DORVEX_AGENT", "ag"}}));
        peer->setReply("login/dologin", R"({"z":1,"b":"player1","c":"secret1","d":"sig","sid":"S1","rz":0,)"
                                        R"("isck":"1","nrz":"2","tk":"tok"})");
        peer->setReply("Sdkmsg/getmsg", R"({"code":1,"data":{"id":"n7","status":"0","content":"Hello"}})");
        peer->setReply("loginxiao/xiaohao", R"({"data":[{"id":11,"nickname":"Alt","username":"sub_a","sign":"sgA",)"
                                            R"("login_time":"1700","lasttime":1},{"id":12,"nickname":"Main",)"
                                            R"("username":"sub_b","sign":"sgB","login_time":"1800"}]})");
        peer->setReply("Index/adddllog", R"({"a":1})");
        peer->setReply("login/setTime", R"({"z":1})");
        peer->setReply("Service/getkefu", R"({"code":1,"data":{}})");
        peer->setReply("login/oneRegister", R"({"z":0})");
    }
    // Requests the peer saw, by path, until the one wanted (none after the time-out).
    talvik2d::Value recordOf(const std::string& path, int timeoutMs = 8000) {
        for (int i = 0; i < 20; ++i) {
            const talvik2d::Value record = peer->nextRecord(timeoutMs);
            if (record.isNull()) return record;
            if (pubtest::textAt(record, "path") == path) return record;
        }
        return talvik2d::Value();
    }
    static std::string param(const talvik2d::Value& record, const char* key) {
        const talvik2d::Value* params = member(record, "params");
        return params ? pubtest::textAt(*params, key) : std::string();
    }
    // Drains the records already printed.
    void drain() {
        while (!peer->nextRecord(100).isNull()) {
        }
    }

    struct Outcome {
        int successes = 0, failures = 0;
        std::string loginTime, userName, sign, rz, message;
        int code = 0;
    };
    void openWindow(Outcome* outcome) {
        DorvexSDK::loadLoginViewResultSuccess(
            [outcome](const std::string& t, const std::string& u, const std::string& s, const std::string& rz) {
                ++outcome->successes;
                outcome->loginTime = t;
                outcome->userName = u;
                outcome->sign = s;
                outcome->rz = rz;
            },
            [outcome](int code, const std::string& message) {
                ++outcome->failures;
                outcome->code = code;
                outcome->message = message;
            });
    }
    // From a sent sign-in to the chooser's list.
    void waitForChooser(const std::shared_ptr<XWLoginVC>& vc) {
        ASSERT_TRUE(pubtest::pump([&vc] { return static_cast<bool>(vc->loginData); }));
        testkit::advanceVirtualSeconds(1.05f); // the wait before the notice
        ASSERT_TRUE(pubtest::pump([&vc] {
            return vc->noticeVC || (vc->subNameView()->superview() && !vc->subNameView()->dataSource.empty());
        }));
    }
    void closeNoticeIfShown(const std::shared_ptr<XWLoginVC>& vc) {
        if (vc->noticeVC) vc->noticeVC->closeButton->sendTap();
        ASSERT_TRUE(pubtest::pump([&vc] { return !vc->subNameView()->dataSource.empty(); }));
    }
};

TEST_F(SignInTest, ATypedSignInWalksThroughNoticeAndSubAccountToSuccess) {
    drain();
    Outcome outcome;
    openWindow(&outcome);
    auto vc = XWLoginVC::current();
    ASSERT_TRUE(vc);
    EXPECT_EQ(UIApplication::sharedApplication()->keyWindow(), vc->keyWindow);
    EXPECT_TRUE(ZVNHelperBtn::shared()->hidden());
    // Waiting on the first page: no stored account signs in by itself.
    EXPECT_EQ(vc->nowBtn->tag(), 10);
    vc->doTypeBtnClick(std::static_pointer_cast<UIButton>(vc->btnsView->viewWithTag(11)).get());
    EXPECT_EQ(vc->scrollView->contentOffset().x, 300);
    auto page = vc->pwdView();
    page->nameF->setText("player1");
    page->pwdF->setText("secret1");
    page->protocolBtn->setSelected(true);
    page->loginBtn->sendTap();
    EXPECT_TRUE(ProgressHUD::HUDForView(vc->loginView));
    const talvik2d::Value signIn = recordOf("login/dologin");
    EXPECT_EQ(param(signIn, "z"), "player1");
    EXPECT_EQ(param(signIn, "b"), "secret1");
    waitForChooser(vc);
    ASSERT_TRUE(vc->noticeVC);
    EXPECT_EQ(vc->noticeVC->textView->text(), "Hello");
    EXPECT_TRUE(vc->loginView->hidden());
    EXPECT_EQ(ZezerOduz::sharedInstance()->noticeId(), std::optional<std::string>("n7"));
    closeNoticeIfShown(vc);
    EXPECT_FALSE(vc->loginView->hidden());
    // The rows show the nicknames, the last used one marked.
    auto chooser = vc->subNameView();
    chooser->tableView->layoutSubviews();
    auto first = std::static_pointer_cast<XWSubViewCell>(chooser->tableView->cellForRowAtIndex(0));
    auto second = std::static_pointer_cast<XWSubViewCell>(chooser->tableView->cellForRowAtIndex(1));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->nameL->text(), "Alt");
    EXPECT_FALSE(first->lastL->hidden());
    EXPECT_TRUE(second->lastL->hidden());
    chooser->tableView->selectRow(0);
    const talvik2d::Value log = recordOf("Index/adddllog");
    EXPECT_EQ(param(log, "xh"), "sub_a");
    EXPECT_EQ(param(log, "username"), "player1");
    // The advertising identifier as the platform gives it now (all zeros while tracking is off), as the sign-in
    // sends it: not the keychain identifier the pay requests fall back on.
    EXPECT_EQ(param(log, "imeil"), talvik2d::DeviceIdentity::getInstance()->advertisingId());
    EXPECT_NE(param(log, "imeil"), ZezerOduz::sharedInstance()->idfaStr());
    ASSERT_TRUE(pubtest::pump([&outcome] { return outcome.successes > 0; }));
    EXPECT_EQ(outcome.userName, "sub_a");
    EXPECT_EQ(outcome.sign, "sgA");
    EXPECT_EQ(outcome.loginTime, "1700");
    EXPECT_EQ(outcome.rz, "2");
    ZezerOduz* state = ZezerOduz::sharedInstance();
    EXPECT_EQ(state->loginStyle(), 1u);
    EXPECT_EQ(state->subUserName(), std::optional<std::string>("sub_a"));
    EXPECT_EQ(state->xiaohao_id, std::optional<std::string>("11"));
    EXPECT_EQ(state->passWord(), std::optional<std::string>("secret1"));
    // The window fades and closes; the helper button shows and the online time goes every 120 s.
    const WindowPtr signInWindow = vc->keyWindow;
    testkit::advanceVirtualSeconds(0.4f);
    EXPECT_FALSE(vc->keyWindow);
    EXPECT_FALSE(signInWindow->isVisible());
    EXPECT_FALSE(ZVNHelperBtn::shared()->hidden());
    EXPECT_EQ(ZVNHelperBtn::shared()->window(), UIApplication::sharedApplication()->mainWindow().get());
    EXPECT_EQ(UIApplication::sharedApplication()->windows().size(), 1u);
    drain();
    testkit::advanceVirtualSeconds(119);
    EXPECT_TRUE(peer->nextRecord(300).isNull());
    testkit::advanceVirtualSeconds(1.2f);
    const talvik2d::Value tick = recordOf("login/setTime");
    EXPECT_EQ(param(tick, "n"), "player1");
    EXPECT_EQ(param(tick, "g"), "g7");
    testkit::advanceVirtualSeconds(120);
    EXPECT_FALSE(recordOf("login/setTime").isNull());
    EXPECT_EQ(outcome.failures, 0);
}

TEST_F(SignInTest, TheNoticeShowsOncePerIdUnlessAlwaysShown) {
    struct Case {
        const char* notice;
        const char* storedId;
        bool shown;
    } cases[] = {
        {R"({"code":1,"data":{"id":"n7","status":"0","content":"Hi"}})", "n7", false},
        {R"({"code":1,"data":{"id":"n7","status":"1","content":"Hi"}})", "n7", true},
        {R"({"code":1,"data":{"id":"n8","status":"0","content":"Hi"}})", "n7", true},
        {R"({"code":1,"data":{"id":"n9","status":"1","content":null}})", "n7", false},
        {R"({"code":0})", "n7", false},
    };
    for (const Case& c : cases) {
        pubtest::resetScreens();
        UIApplication::sharedApplication()->mainWindow();
        ZezerOduz::sharedInstance()->setNoticeId(std::string(c.storedId));
        peer->setReply("Sdkmsg/getmsg", c.notice);
        Outcome outcome;
        openWindow(&outcome);
        auto vc = XWLoginVC::current();
        ASSERT_TRUE(vc);
        vc->pwdLoginWithName("player1", "secret1");
        waitForChooser(vc);
        EXPECT_EQ(static_cast<bool>(vc->noticeVC), c.shown) << c.notice;
        // A notice not shown stores no id.
        if (!c.shown) {
            EXPECT_EQ(ZezerOduz::sharedInstance()->noticeId(), std::optional<std::string>(c.storedId));
        }
        vc->keyWindow->setWindowHidden(true);
        vc->keyWindow->setRootViewController(nullptr);
        vc->keyWindow.reset();
    }
}

TEST_F(SignInTest, AStoredAccountSignsInByItselfUnlessSwitchedOff) {
    ZezerOduz* state = ZezerOduz::sharedInstance();
    state->setUserName(std::string("player1"));
    state->setPassWord(std::string("pw-stored"));
    struct Case {
        unsigned style;
        bool off;
        bool signsIn;
    } cases[] = {{1, false, true}, {2, false, false}, {1, true, false}, {0, false, false}};
    for (const Case& c : cases) {
        pubtest::resetScreens();
        UIApplication::sharedApplication()->mainWindow();
        drain();
        state->setLoginStyle(c.style);
        state->setIsNotAutoLogin(c.off);
        Outcome outcome;
        openWindow(&outcome);
        auto vc = XWLoginVC::current();
        ASSERT_TRUE(vc);
        const talvik2d::Value record = recordOf("login/dologin", c.signsIn ? 8000 : 400);
        EXPECT_EQ(!record.isNull(), c.signsIn) << c.style << c.off;
        if (c.signsIn) {
            EXPECT_EQ(param(record, "b"), "pw-stored");
        }
        pubtest::pump([&vc] { return static_cast<bool>(vc->loginData); }, c.signsIn ? 8000 : 50);
        vc->keyWindow->setWindowHidden(true);
        vc->keyWindow->setRootViewController(nullptr);
        vc->keyWindow.reset();
    }
}

TEST_F(SignInTest, ARefusedSignInKeepsTheWindowAndReportsEachTime) {
    peer->setReply("login/dologin", R"({"z":0,"x":"密码错误"})");
    Outcome outcome;
    openWindow(&outcome);
    auto vc = XWLoginVC::current();
    for (int attempt = 1; attempt <= 2; ++attempt) {
        vc->pwdLoginWithName("player1", "wrong");
        ASSERT_TRUE(pubtest::pump([&outcome, attempt] { return outcome.failures == attempt; }));
        EXPECT_EQ(outcome.code, 0);
        EXPECT_EQ(outcome.message, "密码错误");
        EXPECT_EQ(lastToast(vc->loginView), "密码错误");
        EXPECT_FALSE(ProgressHUD::HUDForView(vc->loginView));
    }
    EXPECT_TRUE(XWLoginVC::current());
    EXPECT_EQ(ZezerOduz::sharedInstance()->loginStyle(), 0u);
    // A reply that comes after the window went away changes nothing.
    peer->setReply("login/dologin", R"({"z":1,"b":"late","c":"late"})", "slow");
    vc->pwdLoginWithName("player1", "secret1");
    std::weak_ptr<XWLoginVC> weak = vc;
    vc->keyWindow->setWindowHidden(true);
    vc->keyWindow->setRootViewController(nullptr);
    vc->keyWindow.reset();
    vc.reset();
    EXPECT_TRUE(weak.expired());
    pubtest::pump([] { return false; }, 3500);
    EXPECT_NE(ZezerOduz::sharedInstance()->userName(), std::optional<std::string>("late"));
}

TEST_F(SignInTest, AnOutdatedSdkRefusesWithMinusTenAndOnePrompt) {
    peer->setReply("Service/getkefu", R"({"code":1,"data":{"url":"https://update.invalid/sdk"}})");
    DorvexSDK::didFinishLaunching();
    XWSdkInitUtil* init = XWSdkInitUtil::sharedInstance();
    ASSERT_TRUE(pubtest::pump([init] { return static_cast<bool>(init->updateUrl); }));
    ASSERT_TRUE(init->shownPrompt());
    for (int i = 1; i <= 3; ++i) {
        Outcome outcome;
        openWindow(&outcome);
        EXPECT_EQ(outcome.code, -10);
        EXPECT_EQ(outcome.message, "SDK需要更新");
        EXPECT_FALSE(XWLoginVC::current());
    }
    int prompts = 0;
    for (const ViewPtr& v : UIApplication::sharedApplication()->mainWindow()->subviews())
        prompts += std::dynamic_pointer_cast<XWUpdateView>(v) != nullptr;
    EXPECT_EQ(prompts, 1);
    // An address without a scheme is no update.
    pubtest::resetScreens();
    UIApplication::sharedApplication()->mainWindow();
    peer->setReply("Service/getkefu", R"({"code":1,"data":{"url":"update.invalid"}})");
    DorvexSDK::didFinishLaunching();
    ASSERT_TRUE(pubtest::pump([init] { return static_cast<bool>(init->updateUrl); }));
    EXPECT_FALSE(init->shownPrompt());
    Outcome outcome;
    openWindow(&outcome);
    EXPECT_EQ(outcome.failures, 0);
    EXPECT_TRUE(XWLoginVC::current());
}

TEST_F(SignInTest, TheCodeButtonCountsDownAfterAnAcceptedRequest) {
    auto page = XWPhoneLoginView::make();
    UIApplication::sharedApplication()->mainWindow()->addSubview(page);
    page->phoneF->setText("1380013800");
    page->codeBtn->sendTap();
    EXPECT_EQ(lastToast(page), "请检查手机号");
    peer->setReply("Sdkhome/yzm", R"({"a":1,"b":"ignored"})");
    page->phoneF->setText("13800138000");
    page->codeBtn->sendTap();
    ASSERT_TRUE(pubtest::pump([&page] { return !page->codeBtn->isEnabled(); }));
    EXPECT_EQ(lastToast(page), "验证码已发送");
    EXPECT_EQ(page->codeBtn->currentTitle(), "剩余30秒");
    testkit::advanceVirtualSeconds(1.02f);
    EXPECT_EQ(page->codeBtn->currentTitle(), "剩余29秒");
    testkit::advanceVirtualSeconds(29);
    EXPECT_EQ(page->codeBtn->currentTitle(), "重新获取");
    EXPECT_TRUE(page->codeBtn->isEnabled());
    peer->setReply("Sdkhome/yzm", R"({"a":0,"b":"太频繁"})");
    page->codeBtn->sendTap();
    ASSERT_TRUE(pubtest::pump([&page] { return lastToast(page) == "太频繁"; }));
    EXPECT_EQ(page->codeBtn->currentTitle(), "获取验证码");
    EXPECT_TRUE(page->codeBtn->isEnabled());
}

TEST_F(SignInTest, SubAccountsAreAddedByNameAndARefusedChoiceClosesTheChooser) {
    ZezerOduz::sharedInstance()->setUserName(std::string("player1"));
    auto chooser = XWSubView::make();
    UIApplication::sharedApplication()->mainWindow()->addSubview(chooser);
    chooser->loadData();
    ASSERT_TRUE(pubtest::pump([&chooser] { return chooser->dataSource.size() == 2; }));
    drain();
    struct Case {
        std::string name;
        bool sent;
    } cases[] = {{"", false},
                 {"abcdefgh", true},
                 {"abcdefghi", false},
                 {"\xF0\x9F\x98\x80\xF0\x9F\x98\x80"
                  "abcd",
                  true}};
    peer->setReply("loginxiao/addxiaohao", R"({"code":1,"data":[{"id":3,"nickname":"New","username":"sub_n"}]})");
    for (const Case& c : cases) {
        chooser->addSub();
        auto alert = std::dynamic_pointer_cast<UIAlertController>(chooser->shownAlert.lock());
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->actionTitles(), (std::vector<std::string>{"取消", "确认"}));
        chooser->addField->setText(c.name);
        alert->tapAction("确认");
        if (c.sent) {
            const talvik2d::Value add = recordOf("loginxiao/addxiaohao");
            EXPECT_EQ(param(add, "x"), c.name);
            ASSERT_TRUE(pubtest::pump([&chooser] { return chooser->dataSource.size() == 1; }));
            EXPECT_EQ(chooser->dataSource[0].nickname, "New"); // the whole list is replaced
            chooser->loadData();
            ASSERT_TRUE(pubtest::pump([&chooser] { return chooser->dataSource.size() == 2; }));
            drain();
        } else {
            EXPECT_EQ(lastToast(chooser), "请输入有效字符") << c.name;
        }
    }
    peer->setReply("Index/adddllog", R"({"b":"小号已封禁"})");
    int chosen = 0;
    chooser->loginBlock = [&chosen](const XWSubViewModel&) { ++chosen; };
    chooser->tableView->selectRow(1);
    ASSERT_TRUE(pubtest::pump([&chooser] { return static_cast<bool>(chooser->shownAlert.lock()); }));
    auto refusal = std::dynamic_pointer_cast<UIAlertController>(chooser->shownAlert.lock());
    ASSERT_TRUE(pubtest::pump([&refusal] { return refusal->message() == "小号已封禁"; }));
    refusal->tapAction("确定");
    EXPECT_TRUE(chooser->dataSource.empty());
    EXPECT_FALSE(chooser->superview());
    EXPECT_EQ(chosen, 0);
}

TEST_F(SignInTest, TheIdentityFormFollowsTheServersRule) {
    struct Case {
        bool must;
        float left;
    } cases[] = {{true, 15}, {false, 157.5f}};
    for (const Case& c : cases) {
        auto form = XWLoginRzView::make();
        auto data = std::make_shared<LoginResult>();
        data->isMustRZ = c.must;
        form->setLoginData(data);
        EXPECT_EQ(form->closeBtn->hidden(), c.must);
        EXPECT_EQ(form->rzBtnLeft, c.left);
    }
    auto cover = UIView::make(Rect(0, 0, 480, 320));
    UIApplication::sharedApplication()->mainWindow()->addSubview(cover);
    auto form = XWLoginRzView::make();
    cover->addSubview(form);
    int done = 0;
    form->rzBlock = [&done] { ++done; };
    form->doCommit();
    EXPECT_EQ(lastToast(form), "请输入姓名");
    form->nameF->setText("张三");
    form->doCommit();
    EXPECT_EQ(lastToast(form), "请输入身份证号");
    peer->setReply("login/idcheck", R"({"z":0,"b":"号码有误"})");
    form->codeF->setText("110");
    form->doCommit();
    ASSERT_TRUE(pubtest::pump([&form] { return lastToast(form) == "号码有误"; }));
    EXPECT_EQ(form->nameF->text(), "张三"); // kept after a refusal
    EXPECT_EQ(done, 0);
    // Closing inside a cover removes both and runs nothing; without a cover it runs the completion.
    form->isShowCover = true;
    form->doClose();
    EXPECT_FALSE(cover->superview());
    EXPECT_EQ(done, 0);
    auto panel = UIView::make(Rect(0, 0, 300, 310));
    panel->addSubview(form);
    form->isShowCover = false;
    form->doClose();
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(form->superview());
}

TEST_F(SignInTest, AQuickSignInLinkIsStoredOnlyWithThreePartsAfterConfirming) {
    ZezerOduz* state = ZezerOduz::sharedInstance();
    state->setUserName(std::string("before"));
    state->setPassWord(std::string("pw-before"));
    int posted = 0;
    NotificationCenter::defaultCenter()->addObserver(&posted, DorvexSDK::kQuickLoginNotification,
                                                     [&posted](const Notification&) { ++posted; });
    const auto alertShown = [] {
        const WindowPtr key = UIApplication::sharedApplication()->keyWindow();
        return key ? std::dynamic_pointer_cast<UIAlertController>(key->rootViewController()) : nullptr;
    };
    for (const char* ignored :
         {"DorvexAliPayScheme9://DOR_QUICK&u&p", "other://DOR_QUICK&u&p", "DorvexAliPaySchemeg7://DOR_QUICK&only",
          "DorvexAliPaySchemeg7://plain&u&p", "DorvexAliPaySchemeg7://DOR_QUICK&&p"}) {
        DorvexSDK::handleOpenURL(ignored);
        EXPECT_FALSE(alertShown()) << ignored;
    }
    DorvexSDK::handleOpenURL("DorvexAliPaySchemeg7://DOR_QUICK&intruder&pw-x");
    auto alert = alertShown();
    ASSERT_TRUE(alert);
    EXPECT_EQ(state->userName(), std::optional<std::string>("before")); // nothing before the answer
    alert->tapAction("取消");
    EXPECT_EQ(state->userName(), std::optional<std::string>("before"));
    DorvexSDK::handleOpenURL("DorvexAliPaySchemeg7://DOR_QUICK&friend&mid&pw-f");
    alert = alertShown();
    ASSERT_TRUE(alert);
    alert->tapAction("确定");
    EXPECT_EQ(state->userName(), std::optional<std::string>("friend"));
    EXPECT_EQ(state->passWord(), std::optional<std::string>("pw-f"));
    EXPECT_EQ(posted, 1);
    NotificationCenter::defaultCenter()->removeObserver(&posted);
}

TEST_F(SignInTest, RoleReportsAndOrientations) {
    std::vector<int> codes;
    const auto keep = [&codes](int code) { codes.push_back(code); };
    DorvexSDK::SetUserInfoDataWithRoleId("r1", "name", "3", "z1", "", "", keep);
    EXPECT_EQ(codes, std::vector<int>{2});
    drain();
    peer->setReply("User/setRole", R"({"code":1})");
    DorvexSDK::SetUserInfoDataWithRoleId("r1", "name", "3", "z1", "zone", "", keep);
    const talvik2d::Value role = recordOf("User/setRole");
    EXPECT_FALSE(role.isNull());
    ASSERT_TRUE(pubtest::pump([&codes] { return codes.size() == 2; }));
    EXPECT_EQ(codes[1], 1);
    peer->setReply("User/setRole", R"({"code":0})");
    DorvexSDK::SetUserInfoDataWithRoleId("r1", "name", "3", "z1", "zone", "", keep);
    ASSERT_TRUE(pubtest::pump([&codes] { return codes.size() == 3; }));
    EXPECT_EQ(codes[2], 0);
    struct Case {
        std::vector<std::string> entries;
        unsigned mask;
    } cases[] = {
        {{"UIInterfaceOrientationPortrait", "UIInterfaceOrientationLandscapeLeft"}, 26},
        {{"UIInterfaceOrientationPortrait"}, 2},
        {{"UIInterfaceOrientationLandscapeRight", "UIInterfaceOrientationLandscapeLeft"}, 24},
        {{}, 24},
    };
    for (const Case& c : cases) EXPECT_EQ(DorvexSDK::supportedInterfaceOrientations(c.entries), c.mask);
}

TEST_F(SignInTest, ThePackagesSignInRunsThroughTheAdapter) {
    ChannelAggregation* package = ChannelAggregation::getInstance();
    package->setAdapter(ChannelAdapter::getInstance());
    std::vector<std::string> seen;
    NotificationCenter::defaultCenter()->addObserver(
        &seen, ChannelAggregation::kLoginNotification, [&seen](const Notification& n) {
            const auto token = n.textInfo.find("user_token");
            seen.push_back(token == n.textInfo.end() ? "-" : token->second);
        });
    EXPECT_EQ(package->login(), 0);
    auto vc = XWLoginVC::current();
    ASSERT_TRUE(vc);
    EXPECT_EQ(package->login(), 0); // a second request while the window is open opens nothing
    EXPECT_EQ(XWLoginVC::current(), vc);
    vc->pwdLoginWithName("player1", "secret1");
    waitForChooser(vc);
    closeNoticeIfShown(vc);
    vc->subNameView()->tableView->selectRow(1);
    ASSERT_TRUE(pubtest::pump([&seen] { return !seen.empty(); }));
    EXPECT_EQ(seen, std::vector<std::string>{"sgB"});
    EXPECT_EQ(package->userId(), "sub_b");
    EXPECT_EQ(ChannelAdapter::getInstance()->nickName(), "sub_b");
    EXPECT_FALSE(ChannelAdapter::getInstance()->windowOpen());
    // Signing out through the package ends the online time and stores the signed-out style.
    package->logout();
    EXPECT_EQ(ZezerOduz::sharedInstance()->loginStyle(), 2u);
    EXPECT_EQ(ZVNHelperBtn::shared()->timer, 0u);
    EXPECT_TRUE(ZVNHelperBtn::shared()->hidden());
    EXPECT_EQ(package->userId(), "");
    NotificationCenter::defaultCenter()->removeObserver(&seen);
}

TEST_F(SignInTest, APlayTimeRefusalCoversTheGameAndStopsTheReports) {
    peer->setReply("login/setTime", R"({"z":-2,"b":"时间到"})");
    ZezerOduz::sharedInstance()->setUserName(std::string("player1"));
    auto button = ZVNHelperBtn::shared();
    button->startTimer();
    button->startTimer(); // twice: still one timer
    drain();
    testkit::advanceVirtualSeconds(120.1f);
    EXPECT_FALSE(recordOf("login/setTime").isNull());
    const WindowPtr game = UIApplication::sharedApplication()->mainWindow();
    ASSERT_TRUE(pubtest::pump([&game] {
        for (const ViewPtr& v : game->subviews())
            if (std::dynamic_pointer_cast<XWGameOverView>(v)) return true;
        return false;
    }));
    EXPECT_TRUE(peer->nextRecord(200).isNull());
    // It swallows touches: nothing reaches the game.
    EXPECT_TRUE(ViewOverlay::tap(Vec2(5, 5)));
    testkit::advanceVirtualSeconds(240);
    EXPECT_TRUE(peer->nextRecord(300).isNull());
}

TEST_F(SignInTest, TheHelperButtonDocksAtTheNearestEdge) {
    auto button = ZVNHelperBtn::shared();
    button->keyWindowWidth = 400;
    button->keyWindowHeight = 800;
    struct Case {
        Vec2 centre;
        int code;
    } cases[] = {{Vec2(380, 790), 3}, {Vec2(380, 100), 2}, {Vec2(30, 20), 1},  {Vec2(30, 400), 0},
                 {Vec2(200, 780), 3}, {Vec2(200, 30), 1},  {Vec2(200, 400), 4}};
    for (const Case& c : cases) {
        button->setCenter(c.centre);
        EXPECT_EQ(button->checkingDirection(), c.code) << c.centre.x << "," << c.centre.y;
    }
    // Released away from the edges it stays and rests inside.
    button->setCenter(Vec2(200, 400));
    button->startAnimation(4);
    EXPECT_EQ(button->status, 1);
    EXPECT_EQ(button->center(), Vec2(200, 400));
    button->startAnimation(2);
    testkit::advanceVirtualSeconds(0.2f);
    EXPECT_EQ(button->center(), Vec2(400, 400));
    EXPECT_FLOAT_EQ(button->alpha(), 0.5f);
}

} // namespace
