// A game's sign-in from its script to the platform and back, and what the screen shows on the way.
#include "PublisherTestSupport.h"
#include "ScriptTestFixture.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>

#include <filesystem>

#include "device/linux/ChannelAggregation.h"
#include "device/linux/views/UINavigationController.h"
#include "device/linux/views/UIWindow.h"
#include "device/linux/views/ViewAnimation.h"
#include "device/linux/views/ViewOverlay.h"
#include "device/linux/views/ViewSnapshot.h"
#include "kit/DirectorKit.h"
#include "kit/GLTestContext.h"
#include "kit/ImageCompare.h"
#include "kit/SceneRenderKit.h"
#include "kit/VirtualTime.h"
#include "publisher/bridge/RootViewController.h"
#include "publisher/channel/ZezerOduz.h"
#include "publisher/channel/screens/ChannelAdapter.h"
#include "publisher/channel/screens/XWLoginVC.h"
#include "publisher/channel/screens/XWPwdLoginView.h"
#include "publisher/channel/screens/XWSdkInitUtil.h"
#include "publisher/channel/screens/XWSubView.h"
#include "publisher/channel/screens/XWSuPtbVC.h"
#include "publisher/channel/screens/XWBaseVC.h"
#include "publisher/usercenter/XWPingTwoVC.h"
#include "publisher/usercenter/XWPingVC.h"
#include "publisher/usercenter/XWServerVC.h"
#include "publisher/usercenter/XWSuBillVC.h"
#include "publisher/usercenter/XWWelfareVC.h"
#include "publisher/usercenter/XWSuCouponVC.h"
#include "publisher/usercenter/XWSuSubNameVC.h"
#include "publisher/usercenter/XWSuTabBarVC.h"
#include "publisher/usercenter/XWSuUserVC.h"
#include "publisher/usercenter/XWUserMsgVC.h"
#include "publisher/usercenter/ZVNHelperBtn.h"
#include "runtime/Director.h"
#include "runtime/Scheduler.h"
#include "scene/graph/LayerColor.h"
#include "scene/graph/Scene.h"
#include "scripting/js-bindings/manual/platform/JavaScriptObjCBridge.h"

using namespace talvik2d;
using namespace talvik2d::publisher;
using namespace talvik2d::viewkit;

namespace {

// The part of a picture under a view's frame on the screen.
testkit::RgbaImage cropTo(const testkit::RgbaImage& image, const Rect& frame) {
    const int x0 = std::max(0, int(frame.origin.x)), y0 = std::max(0, int(frame.origin.y));
    const int x1 = std::min(image.width, int(std::ceil(frame.origin.x + frame.size.width)));
    const int y1 = std::min(image.height, int(std::ceil(frame.origin.y + frame.size.height)));
    testkit::RgbaImage part;
    part.width = std::max(0, x1 - x0);
    part.height = std::max(0, y1 - y0);
    for (int y = y0; y < y0 + part.height; ++y)
        part.pixels.insert(part.pixels.end(), image.pixels.begin() + (size_t(y) * image.width + x0) * 4,
                           image.pixels.begin() + (size_t(y) * image.width + x1) * 4);
    return part;
}

void setSignInReplies(pubtest::ChannelPeer* peer) {
    peer->setReply("login/dologin", R"({"z":1,"b":"player1","c":"secret1","d":"sig","sid":"S1","rz":0,"nrz":"0"})");
    peer->setReply("Sdkmsg/getmsg", R"({"code":0})");
    peer->setReply("loginxiao/xiaohao", R"({"data":[{"id":21,"nickname":"Knight","username":"sub_k","sign":"sgK",)"
                                        R"("login_time":"1900"}]})");
    peer->setReply("Index/adddllog", R"({"a":1})");
    peer->setReply("Service/getkefu", R"({"code":1,"data":{}})");
    peer->setReply("login/oneRegister", R"({"z":1,"b":"guest_4821"})");
}

// The password page filled in: agree, sign in, and choose the first sub-account once the list is in.
void signInWithTheFirstSubAccount(const std::shared_ptr<XWLoginVC>& vc) {
    vc->pwdView()->protocolBtn->sendTap();
    vc->pwdView()->loginBtn->sendTap();
    ASSERT_TRUE(pubtest::pump([&vc] { return static_cast<bool>(vc->loginData); }));
    testkit::advanceVirtualSeconds(1.05f);
    ASSERT_TRUE(pubtest::pump([&vc] { return !vc->subNameView()->dataSource.empty(); }));
    vc->subNameView()->tableView->selectRow(0);
}

class ScriptSignInTest : public pubtest::WithChannelPeer<scripttest::ScriptTest> {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        pubtest::resetPublisherState(nettest::freshTempDir("publisher-script-sign-in"));
        pubtest::resetScreens();
        UIScreen::mainScreen()->setSize(Size(480, 320));
        peer->useAsApi();
        setSignInReplies(peer);
        core()->addRegistrationCallback(js_talvik2dx_JSObjCBridge_register);
        startHost();
        RootViewController::install();
        ChannelAdapter::install(Director::getInstance());
        evalToString("var events = [];"
                     "var jsbHelper = {event: {emit: function (name, o) {"
                     "  events.push(name + ' ' + o.uid + ' ' + o.token); }}};"
                     "var bridge = new JavaScriptObjCBridge();");
    }
    void TearDown() override {
        ChannelAdapter::uninstall(Director::getInstance());
        RootViewController::uninstall();
        pubtest::resetScreens();
        UIScreen::mainScreen()->setSize(Size());
        pubtest::pump([] { return false; }, 50);
        ScriptTest::TearDown();
    }
};

TEST_F(ScriptSignInTest, AScriptsLoginOpensTheWindowAndCbLoginCarriesTheChosenSubAccount) {
    evalToString("bridge.callStaticMethod('RootViewController', 'jsbHelper:', '{\"act\":\"login\"}');");
    auto vc = XWLoginVC::current();
    ASSERT_TRUE(vc);
    // The player types on the password page and taps the button.
    vc->doTypeBtnClick(std::static_pointer_cast<UIButton>(vc->btnsView->viewWithTag(11)).get());
    ViewOverlay::tap(vc->pwdView()->nameF->frameOnScreen().origin + Vec2(5, 5));
    ViewOverlay::typeText("player1");
    ViewOverlay::tap(vc->pwdView()->pwdF->frameOnScreen().origin + Vec2(5, 5));
    ViewOverlay::typeText("secret1");
    EXPECT_EQ(vc->pwdView()->nameF->text(), "player1");
    EXPECT_EQ(vc->pwdView()->pwdF->text(), "secret1");
    ASSERT_NO_FATAL_FAILURE(signInWithTheFirstSubAccount(vc));
    ASSERT_TRUE(pubtest::pump([this] { return evalToString("events.length") == "1"; }));
    EXPECT_EQ(evalToString("events.join('|')"), "cbLogin sub_k sgK");
    EXPECT_EQ(ChannelAggregation::getInstance()->userId(), "sub_k");
    // The script's sign-out reaches it as cbLogout.
    evalToString("events = []; bridge.callStaticMethod('RootViewController', 'jsbHelper:', '{\"act\":\"logout\"}');");
    ASSERT_TRUE(pubtest::pump([this] { return evalToString("events.length") == "1"; }));
    EXPECT_EQ(evalToString("events[0].split(' ')[0]"), "cbLogout");
    EXPECT_EQ(ZezerOduz::sharedInstance()->loginStyle(), 2u);
}

// The sign-in window drawn over a running scene, and the registration picture. The director keeps its view
// and off-screen target for the rest of the run: ending it would leave the HTTP client with its old scheduler.
class SignInPictureTest : public pubtest::WithChannelPeer<testing::Test> {
protected:
    void SetUp() override {
        if (!testkit::sharedGLContext()) GTEST_SKIP() << "no offscreen GL context";
        director = Director::getInstance();
        _target = pubtest::frameTarget();
        ASSERT_TRUE(_target->isComplete());
        _dir = nettest::freshTempDir("publisher-sign-in-picture");
        pubtest::resetPublisherState(_dir);
        pubtest::resetScreens();
        UIScreen::mainScreen()->setSize(Size());
        peer->useAsApi();
        setSignInReplies(peer);
        ViewOverlay::install(director);
        ChannelAggregation::getInstance()->setAdapter(ChannelAdapter::getInstance());
        ViewSnapshot::setAlbumFolder(_dir + "/album");
    }
    void TearDown() override {
        if (!director) return;
        ViewOverlay::uninstall(director);
        pubtest::resetScreens();
        ViewSnapshot::setAlbumFolder("");
        pubtest::pump([] { return false; }, 50);
    }
    void drawFrame(Scene* scene = nullptr) {
        if (scene) {
            if (director->getRunningScene())
                director->replaceScene(scene);
            else
                director->runWithScene(scene);
        }
        director->mainLoop(1.0f / 60.0f);
    }
    testkit::RgbaImage readFrame() const { return _target->read(); }
    // The game's sign-in window over the game scene, its opening animations over.
    std::shared_ptr<XWLoginVC> openSignInOverTheGame() {
        drawFrame(gameScene());
        ChannelAggregation::getInstance()->login();
        auto vc = XWLoginVC::current();
        if (vc)
            for (int i = 0; i < 40; ++i) drawFrame();
        return vc;
    }
    // The user centre over the game on its strategy tab, the comment page chosen; none when a step fails.
    std::shared_ptr<XWPingVC> openCommentBoard(std::shared_ptr<UINavigationController>* navOut = nullptr) {
        drawFrame(gameScene());
        ZVNHelperBtn::shared()->doShowHelperVC();
        auto tabs = std::dynamic_pointer_cast<XWSuTabBarVC>(
            UIApplication::sharedApplication()->windows().back()->rootViewController());
        if (!tabs) return nullptr;
        tabs->setSelectedIndex(3);
        auto nav = std::dynamic_pointer_cast<UINavigationController>(tabs->viewControllers()[3]);
        auto strategy = nav ? std::dynamic_pointer_cast<XWSuStrategyVC>(nav->viewControllers()[0]) : nullptr;
        if (!strategy) return nullptr;
        if (navOut) *navOut = nav;
        std::static_pointer_cast<UIButton>(strategy->topView->viewWithTag(11))->sendTap();
        return std::dynamic_pointer_cast<XWPingVC>(strategy->childViewControllers()[1]);
    }
    Scene* gameScene() {
        Scene* scene = Scene::create();
        scene->addChild(LayerColor::create(Rgba8Color(40, 160, 60, 255)));
        return scene;
    }
    Director* director = nullptr;
    testkit::OffscreenTarget* _target = nullptr;
    std::string _dir;
};

TEST_F(SignInPictureTest, TheWindowOpensOverTheRunningScene) {
    drawFrame(gameScene());
    EXPECT_EQ(ChannelAggregation::getInstance()->login(), 0);
    auto vc = XWLoginVC::current();
    ASSERT_TRUE(vc);
    // The frames step virtual time: the fade and the spring have ended after 0.6 s.
    for (int i = 0; i < 40; ++i) drawFrame();
    const testkit::RgbaImage image = readFrame();
    EXPECT_TRUE(testkit::matchesGoldenImage("views/sign_in_over_scene", image, 3, 0.01));
    // The panel sits in the middle; around it the game shows, darkened by half.
    const uint8_t* corner = &image.pixels[(10 * 480 + 10) * 4];
    EXPECT_NEAR(corner[1], 80, 3);
    const uint8_t* middle = &image.pixels[(160 * 480 + 240) * 4];
    EXPECT_GT(middle[0], 200);
}

TEST_F(SignInPictureTest, TheRegistrationPictureMasksThePasswordAndIsPrivate) {
    auto vc = openSignInOverTheGame();
    ASSERT_TRUE(vc);
    vc->doTypeBtnClick(std::static_pointer_cast<UIButton>(vc->btnsView->viewWithTag(12)).get());
    auto page = vc->randomView();
    ASSERT_TRUE(pubtest::pump([&page] { return page->nameF->text() == "guest_4821"; }));
    page->pwdF->setText("hunter22");
    // Two pictures, one with the password shown in the clear: both draw it masked (the eye button beside it
    // does change its title).
    const std::string masked = _dir + "/masked.png", shown = _dir + "/shown.png";
    ASSERT_TRUE(ViewSnapshot::capture(vc->keyWindow.get(), masked));
    page->showOrHidePwd();
    EXPECT_FALSE(page->pwdF->isSecureTextEntry());
    ASSERT_TRUE(ViewSnapshot::capture(vc->keyWindow.get(), shown));
    testkit::RgbaImage a, b;
    ASSERT_TRUE(testkit::readPng(masked, a));
    ASSERT_TRUE(testkit::readPng(shown, b));
    const Rect password = page->pwdF->frameOnScreen(), name = page->nameF->frameOnScreen();
    EXPECT_TRUE(testkit::imagesMatch(cropTo(a, password), cropTo(b, password), 0, "registration_masked"));
    struct stat info {};
    ASSERT_EQ(::stat(shown.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // The name does show: another name gives another picture.
    page->nameF->setText("guest_0000");
    ASSERT_TRUE(ViewSnapshot::capture(vc->keyWindow.get(), shown));
    ASSERT_TRUE(testkit::readPng(shown, b));
    EXPECT_GT(testkit::diffImages(cropTo(a, name), cropTo(b, name), 0).pixelsOver, 10);
    // Registering saves one picture to the album, toasts, and signs in a second later.
    page->protocolBtn->setSelected(true);
    page->loginBtn->sendTap();
    ASSERT_TRUE(pubtest::pump(
        [this] { return std::filesystem::exists(_dir + "/album") && !std::filesystem::is_empty(_dir + "/album"); }));
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(_dir + "/album")) {
        ++files;
        EXPECT_EQ(std::filesystem::status(entry.path()).permissions() & std::filesystem::perms::all,
                  std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    }
    EXPECT_EQ(files, 1);
    EXPECT_EQ(vc->name, "guest_0000");
    ASSERT_TRUE(pubtest::pump([&vc] { return static_cast<bool>(vc->loginData); }));
}

// After a sign-in the helper button shows over the game with the SDK's own pictures: half a button at the
// right edge, the whole one while dragged, the other half at the left edge once let go there.
TEST_F(SignInPictureTest, TheHelperButtonDrawsItsPictureDockedAndDragged) {
    auto vc = openSignInOverTheGame();
    ASSERT_TRUE(vc);
    vc->doTypeBtnClick(std::static_pointer_cast<UIButton>(vc->btnsView->viewWithTag(11)).get());
    vc->pwdView()->nameF->setText("player1");
    vc->pwdView()->pwdF->setText("secret1");
    ASSERT_NO_FATAL_FAILURE(signInWithTheFirstSubAccount(vc));
    // The sub-account's sign-in goes to the peer first: the button shows once its reply came.
    auto button = ZVNHelperBtn::shared();
    ASSERT_TRUE(pubtest::pump([&button] { return !button->hidden() && button->window(); }));
    for (int i = 0; i < 40; ++i) drawFrame();
    ASSERT_FALSE(button->hidden());
    ASSERT_TRUE(button->window());

    // The game's green, and the button's purple seen through its half transparency.
    const auto isGame = [](const uint8_t* p) { return p[1] > 140 && p[0] < 60 && p[2] < 80; };
    const auto isButton = [](const uint8_t* p) { return p[2] > p[1] + 20 && p[0] < 110; };
    const auto drawnIn = [&](const testkit::RgbaImage& image, const Rect& area) {
        const testkit::Region r{"button", int(area.origin.x), int(area.origin.y), int(area.origin.x + area.size.width),
                                int(area.origin.y + area.size.height)};
        return std::pair<int, int>{testkit::countIn(image, r, isButton), testkit::countIn(image, r, isGame)};
    };
    // Docked right: the visible half, 30 wide, the picture in its middle 60 rows.
    const Rect right(450, 45, 30, 60);
    testkit::RgbaImage frame = readFrame();
    const auto [rightDrawn, rightGame] = drawnIn(frame, right);
    EXPECT_GT(rightDrawn, 30 * 60 / 2) << "game pixels " << rightGame;
    const testkit::RgbaImage dockedRight = cropTo(frame, right);

    // Dragged into the screen: the whole round button.
    ViewOverlay::touchBegan(1, Vec2(465, 75));
    for (int step = 1; step <= 8; ++step) ViewOverlay::touchMoved(1, Vec2(465 - step * 30, 75 + step * 10));
    // It follows the finger in a short animation.
    for (int i = 0; i < 20; ++i) drawFrame();
    const Rect dragged = button->frameOnScreen();
    EXPECT_EQ(dragged.size.width, 60);
    frame = readFrame();

    const Rect whole(dragged.origin.x, dragged.origin.y + 15, 60, 60);
    const auto [wholeDrawn, wholeGame] = drawnIn(frame, whole);
    EXPECT_GT(wholeDrawn, 60 * 60 / 2) << "game pixels " << wholeGame;

    // Let go near the left edge: it docks there with the other half.
    ViewOverlay::touchMoved(1, Vec2(40, 160));
    ViewOverlay::touchEnded(1, Vec2(40, 160), false);
    for (int i = 0; i < 20; ++i) drawFrame();
    EXPECT_EQ(button->center().x, 0);
    const Rect left(0, button->frameOnScreen().origin.y + 15, 30, 60);
    frame = readFrame();
    const auto [leftDrawn, leftGame] = drawnIn(frame, left);
    EXPECT_GT(leftDrawn, 30 * 60 / 2) << "game pixels " << leftGame;
    // Each edge shows its own half: the same picture at both would draw the same pixels.
    EXPECT_GT(testkit::diffImages(dockedRight, cropTo(frame, left), 40).pixelsOver, 100);
}

TEST_F(SignInPictureTest, TheUserCentreCoversTheGameWithItsAccountPageAndMessages) {
    peer->setReply("sdkhomexiao/index", R"({"a":1,"c":{"uinfo":{"avatar":"","vippic":"","paypic":"",)"
                                        R"("nicename":"小明","user_login":"u1","money":"12.5","djq":"3",)"
                                        R"("starcoin":"0","ismobile":1,"mobile":"138****5678","id_card":0,)"
                                        R"("weidu":"2"},"coupon":{"money":"20","count":"2"}}})");
    ZezerOduz::sharedInstance()->xiaohao_nickName = "小号一";
    drawFrame(gameScene());
    ZVNHelperBtn::shared()->doShowHelperVC();
    auto tabs = std::dynamic_pointer_cast<XWSuTabBarVC>(
        UIApplication::sharedApplication()->windows().back()->rootViewController());
    ASSERT_TRUE(tabs);
    ASSERT_TRUE(pubtest::pump([&tabs] { return tabs->userVC->nameL->text() == "账号：u1"; }));
    for (int i = 0; i < 3; ++i) drawFrame();
    const testkit::RgbaImage account = readFrame();
    EXPECT_TRUE(testkit::matchesGoldenImage("views/user_centre_account", account, 3, 0.01));
    // Nothing of the green game shows through: the centre is opaque over the whole screen.
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{5, 5}, {470, 10}, {240, 300}, {5, 315}}) {
        const uint8_t* p = &account.pixels[(static_cast<size_t>(y) * 480 + static_cast<size_t>(x)) * 4];
        EXPECT_FALSE(p[1] > 140 && p[0] < 60 && p[2] < 80) << x << "," << y;
    }

    peer->setReply("Mynews/listnews", R"({"a":1,"nowpage":1,"allnum":1,"c":[)"
                                      R"({"id":7,"status":"0","title":"欢迎","content":"新消息","addtime":"12-01"},)"
                                      R"({"id":8,"status":"1","title":"旧的","content":"看过","addtime":"11-01"}]})");
    std::static_pointer_cast<UIButton>(tabs->userVC->btnsView->viewWithTag(11))->sendTap();
    auto messages = std::dynamic_pointer_cast<XWUserMsgVC>(tabs->userVC->navigationController()->topViewController());
    ASSERT_TRUE(messages);
    ASSERT_TRUE(pubtest::pump([&messages] { return messages->numberOfRows() == 2; }));
    for (int i = 0; i < 40; ++i) drawFrame();
    EXPECT_TRUE(testkit::matchesGoldenImage("views/user_centre_messages", readFrame(), 3, 0.01));
}

TEST_F(SignInPictureTest, TheLedgerCouponsAndSubAccountPagesDrawOverTheGame) {
    peer->setReply("sdkhomexiao/index", R"({"a":1,"c":{"uinfo":{"avatar":"","vippic":"","paypic":"",)"
                                        R"("nicename":"小明","user_login":"u1","money":"12.5","djq":"3",)"
                                        R"("starcoin":"0","ismobile":1,"mobile":"138****5678","id_card":0,)"
                                        R"("weidu":"0"},"coupon":{"money":"20","count":"2"}}})");
    drawFrame(gameScene());
    ZVNHelperBtn::shared()->doShowHelperVC();
    auto tabs = std::dynamic_pointer_cast<XWSuTabBarVC>(
        UIApplication::sharedApplication()->windows().back()->rootViewController());
    ASSERT_TRUE(tabs);
    ASSERT_TRUE(pubtest::pump([&tabs] { return tabs->userVC->nameL->text() == "账号：u1"; }));
    const auto topPage = [&tabs] { return tabs->userVC->navigationController()->topViewController(); };

    // The voucher ledger with its filter open.
    peer->setReply("Sdkhome/getdjqlog",
                   R"({"a":1,"c":{"lists":[{"time":"12-01 10:00","remark":"后台代充","money":"6"},)"
                   R"({"time":"12-02 11:30","remark":"金币兑换","money":"3.5"}],)"
                   R"("now_page":1,"total_page":1}})");
    tabs->userVC->billBtn->sendTap();
    auto bills = std::dynamic_pointer_cast<XWSuBillVC>(topPage());
    ASSERT_TRUE(bills);
    ASSERT_TRUE(pubtest::pump([&bills] { return bills->numberOfRows() == 2; }));
    for (int i = 0; i < 40; ++i) drawFrame();
    bills->menu()->open();
    drawFrame();
    EXPECT_TRUE(testkit::matchesGoldenImage("views/user_centre_ledger", readFrame(), 3, 0.01));
    bills->menu()->close();
    bills->navigationController()->popViewController(false);

    // The coupon centre: one coupon claimed already takes no room.
    peer->setReply(
        "Sdkdetailxiao/couponlists",
        R"({"a":1,"c":{"data":[{"cid":1,"coupon_money":"5","pay_money":"50","gamename":"山海","time":"12-31",)"
        R"("is_get":"1"},{"cid":2,"coupon_money":"10","pay_money":"100","gamename":"山海","time":"12-31",)"
        R"("is_get":"0"}]}})");
    tabs->userVC->couponBtn->sendTap();
    auto coupons = std::dynamic_pointer_cast<XWSuCouponVC>(topPage());
    ASSERT_TRUE(coupons);
    ASSERT_TRUE(pubtest::pump([&coupons] { return coupons->numberOfRows() == 2; }));
    for (int i = 0; i < 40; ++i) drawFrame();
    EXPECT_TRUE(testkit::matchesGoldenImage("views/user_centre_coupons", readFrame(), 3, 0.01));
    coupons->navigationController()->popViewController(false);

    // Sub-accounts, the first with its role shown.
    peer->setReply("Sdkhome/myxiaohao", R"({"a":1,"c":[{"nickname":"一号","username":"s_1","lasttime":"1",)"
                                        R"("rolename":"剑客","rolelevel":"30","zonename":"一区"},)"
                                        R"({"nickname":"二号","username":"s_2","lasttime":"0"}]})");
    tabs->userVC->goToSubNameVC();
    auto subs = std::dynamic_pointer_cast<XWSuSubNameVC>(topPage());
    ASSERT_TRUE(subs);
    ASSERT_TRUE(pubtest::pump([&subs] { return subs->dataSource.size() == 2; }));
    subs->tableView->layoutSubviews();
    std::dynamic_pointer_cast<XWSuSuNameCell>(subs->tableView->cellForRowAtIndex(0))->btn->sendTap();
    for (int i = 0; i < 40; ++i) drawFrame();
    EXPECT_TRUE(testkit::matchesGoldenImage("views/user_centre_sub_accounts", readFrame(), 3, 0.01));
}

TEST_F(SignInPictureTest, TheWelfareTabAndItsServerOpeningsDrawOverTheGame) {
    peer->setReply("sdkhomexiao/index", R"({"a":1,"c":{"uinfo":{"user_login":"u1"},"coupon":{}}})");
    peer->setReply("Sdkdetail/fuli", R"({"a":1,"c":{"fanli":"单日充值满100元返利10%","vipList":[)"
                                     R"({"item1":"VIP1","item2":"100"},{"item1":"VIP2","item2":"500"},)"
                                     R"({"item1":"VIP3","item2":"1000"}],"box_content":"每日登录送元宝"}})");
    peer->setReply("Server/lists2", R"({"auto":0,"lists":[{"servername":"一区","day":"12-01","hour":"10:00",)"
                                    R"("status":1},{"servername":"二区","day":"12-08","hour":"10:00","status":0}],)"
                                    R"("now_page":1,"total_page":1})");
    drawFrame(gameScene());
    ZVNHelperBtn::shared()->doShowHelperVC();
    auto tabs = std::dynamic_pointer_cast<XWSuTabBarVC>(
        UIApplication::sharedApplication()->windows().back()->rootViewController());
    ASSERT_TRUE(tabs);
    tabs->setSelectedIndex(1);
    auto nav = std::dynamic_pointer_cast<UINavigationController>(tabs->viewControllers()[1]);
    auto welfare = std::dynamic_pointer_cast<XWSuWelfareVC>(nav->viewControllers()[0]);
    ASSERT_TRUE(welfare);
    auto page = std::dynamic_pointer_cast<XWWelfareVC>(welfare->childViewControllers()[0]);
    ASSERT_TRUE(pubtest::pump([&page] { return page->dataSource.size() == 4; }));
    for (int i = 0; i < 3; ++i) drawFrame();
    EXPECT_TRUE(testkit::matchesGoldenImage("views/user_centre_welfare", readFrame(), 3, 0.01));

    std::static_pointer_cast<UIButton>(welfare->topView->viewWithTag(13))->sendTap();
    auto servers = std::dynamic_pointer_cast<XWServerVC>(welfare->childViewControllers()[3]);
    ASSERT_TRUE(pubtest::pump([&servers] { return servers->numberOfRows() == 2; }));
    for (int i = 0; i < 40; ++i) drawFrame();
    EXPECT_TRUE(testkit::matchesGoldenImage("views/user_centre_servers", readFrame(), 3, 0.01));
}

TEST_F(SignInPictureTest, TheCommentBoardAndItsThreadDrawOverTheGame) {
    peer->setReply("sdkhomexiao/index", R"({"a":1,"c":{"uinfo":{"user_login":"u1"},"coupon":{}}})");
    peer->setReply("Sdkdetail/gonglue", R"({"lists":[],"now_page":1,"total_page":1})");
    peer->setReply("Sdkcomments/get", R"({"a":1,"c":{"lists":[)"
                                      R"({"id":1,"full_name":"玩家甲","content":"这个游戏很好玩","createtime":"12-01",)"
                                      R"("good":7,"isgood":0,"level":0},)"
                                      R"({"id":2,"full_name":"玩家乙","content":"画面不错，玩法一般",)"
                                      R"("createtime":"12-02","good":3,"isgood":1,"level":2,"goldcoin":20}],)"
                                      R"("now_page":1,"total_page":1}})");
    peer->setReply("Sdkcomments/listscomments",
                   R"({"a":1,"c":{"lists":[{"id":5,"full_name":"玩家丙","content":"同意","createtime":"12-03"}],)"
                   R"("now_page":1,"total_page":1}})");
    std::shared_ptr<UINavigationController> nav;
    auto board = openCommentBoard(&nav);
    ASSERT_TRUE(board);
    ASSERT_TRUE(pubtest::pump([&board] { return board->numberOfRows() == 2; }));
    for (int i = 0; i < 40; ++i) drawFrame();
    EXPECT_TRUE(testkit::matchesGoldenImage("views/user_centre_comments", readFrame(), 3, 0.01));

    board->didSelectRow(1);
    auto thread = std::dynamic_pointer_cast<XWPingTwoVC>(nav->topViewController());
    ASSERT_TRUE(thread);
    ASSERT_TRUE(pubtest::pump([&thread] { return thread->numberOfRows() == 1; }));
    for (int i = 0; i < 40; ++i) drawFrame();
    EXPECT_TRUE(testkit::matchesGoldenImage("views/user_centre_comment_thread", readFrame(), 3, 0.01));
}

// The strategy tab measures its bar from the top of the screen, the navigation bar included: the bar's top at 85
// (109 with a bottom inset), the comment page's banner 21 points below the bar, the input bar on the tab bar.
TEST_F(SignInPictureTest, TheStrategyTabsBarAndCommentPageSitWhereTheTabPutsThemAtEverySize) {
    struct Case {
        float width, height, inset;
        int barTop, bannerTop;
        bool rowsShow; // 480x320 leaves the list a single point between the page's fixed bars
    };
    const Case cases[] = {
        {480, 320, 0, 85, 142, false},
        {960, 640, 0, 85, 142, true},
        {960, 640, 34, 109, 166, true},
    };
    const auto isBackground = [](const uint8_t* p) {
        return std::abs(p[0] - 249) <= 12 && std::abs(p[1] - 249) <= 12 && std::abs(p[2] - 249) <= 12;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(int(c.width)) + "x" + std::to_string(int(c.height)) + " inset " +
                     std::to_string(int(c.inset)));
        pubtest::resetScreens();
        UIScreen::mainScreen()->setSize(Size(c.width, c.height));
        UIScreen::mainScreen()->setBottomSafeAreaInset(c.inset);
        ChannelAggregation::getInstance()->setAdapter(ChannelAdapter::getInstance());
        peer->setReply("sdkhomexiao/index", R"({"a":1,"c":{"uinfo":{"user_login":"u1"},"coupon":{}}})");
        peer->setReply("Sdkdetail/gonglue", R"({"lists":[],"now_page":1,"total_page":1})");
        peer->setReply("Sdkcomments/get", R"({"a":1,"c":{"lists":[)"
                                          R"({"id":1,"full_name":"玩家甲","content":"这个游戏很好玩",)"
                                          R"("createtime":"12-01","good":7,"isgood":0,"level":0}],)"
                                          R"("now_page":1,"total_page":1}})");
        auto board = openCommentBoard();
        ASSERT_TRUE(board);
        const WindowPtr window = UIApplication::sharedApplication()->windows().back();
        ASSERT_TRUE(pubtest::pump([&board] { return board->numberOfRows() == 1; }));
        for (int i = 0; i < 40; ++i) drawFrame();
        const std::string path = _dir + "/strategy.png";
        ASSERT_TRUE(ViewSnapshot::capture(window.get(), path));
        testkit::RgbaImage image;
        ASSERT_TRUE(testkit::readPng(path, image));
        ASSERT_EQ(image.width, int(c.width));
        ASSERT_EQ(image.height, int(c.height));
        const auto at = [&image](int x, int y) {
            return &image.pixels[(size_t(y) * size_t(image.width) + size_t(x)) * 4];
        };
        // Down the first segment (not selected: white), clear of its title and of the bar's round end: the
        // bar's rows.
        const int segmentX = int(c.width / 2) - 95;
        const int navigationBottom = int(UIScreen::mainScreen()->navigationBarBottom());
        int barTop = -1, barBottom = -1;
        for (int y = 0; y < image.height && (barTop < 0 || barBottom == y - 1); ++y) {
            const uint8_t* p = at(segmentX, y);
            if (y < navigationBottom || p[0] < 254 || p[1] < 254 || p[2] < 254) continue;
            if (barTop < 0) barTop = y;
            barBottom = y;
        }
        // The bar's border rows lie above the segments, one on each side of the 35 white rows.
        EXPECT_EQ(barTop, c.barTop);
        EXPECT_EQ(barBottom, c.barTop + 34);
        // Below the bar's bottom border the tab's grey, then the comment page's banner.
        int bannerTop = -1;
        for (int y = barBottom + 2; y < image.height && bannerTop < 0; ++y)
            if (!isBackground(at(int(c.width / 2), y))) bannerTop = y;
        EXPECT_EQ(bannerTop, c.bannerTop);
        // The input bar lies on the tab bar.
        const float tabTop = c.height - UIScreen::mainScreen()->tabBarHeight();
        const Rect input = board->inputView()->frameOnScreen();
        EXPECT_EQ(input.origin.y + input.size.height, tabTop);
        // Where there is room the comment row shows between the sort bar and the input bar, its name drawn.
        const auto cell = board->tableView()->cellForRowAtIndex(0);
        ASSERT_TRUE(cell);
        const Rect row = cell->frameOnScreen();
        const Rect list = board->tableView()->frameOnScreen();
        if (c.rowsShow) {
            EXPECT_GE(row.origin.y, list.origin.y);
            EXPECT_LE(row.origin.y + 58, input.origin.y);
            const testkit::Region name{"name", int(row.origin.x) + 60, int(row.origin.y) + 12, int(row.origin.x) + 160,
                                       int(row.origin.y) + 32};
            EXPECT_GT(testkit::countIn(image, name, [](const uint8_t* p) { return p[0] < 140 && p[1] < 140; }), 20);
        } else {
            EXPECT_LT(list.size.height, 2);
        }
    }
}

// The coin recharge page spreads over the screen's width at every size, in two columns on a landscape screen,
// every part below the navigation bar and on the screen.
TEST_F(SignInPictureTest, TheCoinRechargePageFillsTheScreenAtEverySize) {
    struct Case {
        float width, height;
        bool twoColumns;
    };
    const Case cases[] = {{480, 320, true}, {960, 640, true}, {320, 480, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(int(c.width)) + "x" + std::to_string(int(c.height)));
        pubtest::resetScreens();
        UIScreen::mainScreen()->setSize(Size(c.width, c.height));
        ChannelAggregation::getInstance()->setAdapter(ChannelAdapter::getInstance());
        peer->setReply("sdkhomexiao/index", R"({"a":1,"c":{"uinfo":{"user_login":"u1","money":"12.5"},"coupon":{}}})");
        peer->setReply("Ttbpay/getTTB", R"({"z":1,"b":"40"})");
        drawFrame(gameScene());
        ZVNHelperBtn::shared()->doShowHelperVC();
        const WindowPtr window = UIApplication::sharedApplication()->windows().back();
        auto tabs = std::dynamic_pointer_cast<XWSuTabBarVC>(window->rootViewController());
        ASSERT_TRUE(tabs);
        tabs->userVC->rechargeBtn->sendTap();
        auto recharge = std::dynamic_pointer_cast<XWSuPtbVC>(tabs->userVC->navigationController()->topViewController());
        ASSERT_TRUE(recharge);
        ASSERT_TRUE(pubtest::pump([&] { return recharge->ptbL->text() == "40"; }));
        for (int i = 0; i < 40; ++i) drawFrame();

        const float navigationBottom = UIScreen::mainScreen()->navigationBarBottom();
        const std::vector<std::pair<const char*, ViewPtr>> parts = {
            {"account", recharge->moneyView}, {"presets", recharge->priceView}, {"amount", recharge->priceF},
            {"alipay", recharge->aliView},    {"wechat", recharge->wxView},     {"pay", recharge->payBtn}};
        float leftmost = c.width, rightmost = 0;
        for (const auto& [name, part] : parts) {
            const Rect r = part->frameOnScreen();
            EXPECT_GE(r.origin.y, navigationBottom) << name;
            EXPECT_LE(r.origin.y + r.size.height, c.height) << name;
            leftmost = std::min(leftmost, r.origin.x);
            rightmost = std::max(rightmost, r.origin.x + r.size.width);
        }
        EXPECT_EQ(leftmost, 10);
        EXPECT_EQ(rightmost, c.width - 10);
        const Rect account = recharge->moneyView->frameOnScreen(), pay = recharge->payBtn->frameOnScreen();
        EXPECT_EQ(pay.origin.x > account.origin.x + account.size.width, c.twoColumns);

        const std::string path = _dir + "/recharge.png";
        ASSERT_TRUE(ViewSnapshot::capture(window.get(), path));
        testkit::RgbaImage image;
        ASSERT_TRUE(testkit::readPng(path, image));
        ASSERT_EQ(image.width, int(c.width));
        const auto at = [&image](float x, float y) {
            return &image.pixels[(size_t(y) * size_t(image.width) + size_t(x)) * 4];
        };
        // The white card and the purple pay button reach their ends; the page's grey lies beyond.
        const float cardY = account.origin.y + account.size.height / 2, payY = pay.origin.y + pay.size.height / 2;
        for (const float x : {account.origin.x + 2, account.origin.x + account.size.width - 2}) {
            const uint8_t* p = at(x, cardY);
            EXPECT_TRUE(p[0] == 255 && p[1] == 255 && p[2] == 255) << "card at " << x;
        }
        for (const float x : {pay.origin.x + 24, pay.origin.x + pay.size.width - 24}) {
            const uint8_t* p = at(x, payY);
            EXPECT_TRUE(p[0] < 120 && p[1] < 90 && p[2] > 200) << "pay button at " << x;
        }
        const uint8_t* beyond = at(c.width - 3, payY);
        EXPECT_FALSE(beyond[0] < 120 && beyond[1] < 90 && beyond[2] > 200);
    }
}

} // namespace
