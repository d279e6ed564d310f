// The user centre opened from the helper button: the tab bar, the account page, the message centre and the
// guides list with their paging, against the fake platform.
#include "PublisherTestSupport.h"
#include "kit/VirtualTime.h"

#include "device/linux/views/UIAlertController.h"
#include "device/linux/views/UINavigationController.h"
#include "device/linux/views/UIPasteboard.h"
#include "device/linux/views/UIWindow.h"
#include "publisher/channel/PublisherJson.h"
#include "publisher/channel/ZezerOduz.h"
#include "publisher/channel/screens/XWLoginRzView.h"
#include "publisher/channel/screens/XWSuWebVC.h"
#include "publisher/usercenter/XWStrategyVC.h"
#include "publisher/channel/screens/XWSuPtbVC.h"
#include "publisher/usercenter/XWSuBillVC.h"
#include "publisher/usercenter/XWSuCouponVC.h"
#include "publisher/usercenter/XWSuOrderVC.h"
#include "publisher/usercenter/XWSuSubNameVC.h"
#include "device/linux/URLOpener.h"
#include "device/linux/views/DropDownMenu.h"
#include "device/linux/views/ViewOverlay.h"
#include "device/linux/views/UITextField.h"
#include <sys/stat.h>
#include <fstream>
#include "publisher/usercenter/XWSuAccountForms.h"
#include "publisher/usercenter/XWSuTabBarVC.h"
#include "publisher/usercenter/XWSuUserVC.h"
#include "publisher/usercenter/XWGiftVC.h"
#include "publisher/usercenter/XWServerVC.h"
#include "publisher/usercenter/XWWelfareVC.h"
#include "publisher/channel/screens/ZVNMessage.h"
#include "publisher/channel/screens/UIViewExtension.h"
#include <cmath>
#include "publisher/usercenter/XWUserMsgVC.h"
#include "publisher/usercenter/ZVNHelperBtn.h"

using namespace talvik2d;
using namespace talvik2d::publisher;
using namespace talvik2d::viewkit;
using pubtest::param;

namespace {

const char* kAccountReply = R"({"a":1,"c":{"uinfo":{"avatar":"","vippic":"http://127.0.0.1:1/v.png",
    "paypic":"","nicename":"小明","user_login":"u1","money":"12.5","djq":3,"starcoin":"0","ismobile":1,
    "mobile":"138****5678","id_card":"1","weidu":"1"},"coupon":{"money":"20","count":2}}})";

class UserCentrePagesTest : public pubtest::WithChannelPeer<pubtest::PublisherTest> {
protected:
    void SetUp() override {
        PublisherTest::SetUp();
        pubtest::resetScreens();
        UIScreen::mainScreen()->setSize(Size(320, 480));
        ASSERT_GT(peer->port(), 0);
        peer->useAsApi();
        writeBundleFile("XW.plist", plistOf({{"DORVEX_GAMEID", "g7"}, {"DORVEX_APPID", "a9"}, {"DORVEX_AGENT", "ag"}}));
        ZezerOduz* state = ZezerOduz::sharedInstance();
        state->setUserName(std::string("player1"));
        state->xiaohao_id = "s5";
        state->xiaohao_nickName = "小号一";
        state->isHideSuspend = false;
    }
    void TearDown() override {
        pubtest::resetScreens();
        UIScreen::mainScreen()->setSize(Size());
        PublisherTest::TearDown();
    }
    Value recordOf(const std::string& path) { return pubtest::recordOf(*peer, path); }
    bool waitToast(const ViewPtr& view, const std::string& text) {
        return pubtest::pump([&] { return pubtest::lastToast(view) == text; });
    }
    // The user centre as the helper button's tap opens it, its account page loaded with the reply.
    std::shared_ptr<XWSuTabBarVC> openCentre(const std::string& accountReply = kAccountReply,
                                             const std::string& fault = "") {
        peer->setReply("sdkhomexiao/index", accountReply, fault);
        ZVNHelperBtn::shared()->doShowHelperVC();
        const WindowPtr front = UIApplication::sharedApplication()->windows().back();
        auto tabs = std::dynamic_pointer_cast<XWSuTabBarVC>(front->rootViewController());
        if (tabs) recordOf("sdkhomexiao/index");
        return tabs;
    }
    bool centreOpen(const std::shared_ptr<XWSuTabBarVC>& tabs) const {
        for (const WindowPtr& w : UIApplication::sharedApplication()->windows())
            if (w->rootViewController() == tabs) return w->isVisible();
        return false;
    }
    static std::shared_ptr<XWUserMsgVC> messagesOn(const std::shared_ptr<XWSuUserVC>& account) {
        auto nav = account->navigationController();
        return nav ? std::dynamic_pointer_cast<XWUserMsgVC>(nav->topViewController()) : nullptr;
    }
};

TEST_F(UserCentrePagesTest, TheHelpersTapOpensFiveTabsAndTheAccountPageAsksForItsAccount) {
    peer->setReply("sdkhomexiao/index", kAccountReply);
    ZVNHelperBtn::show();
    ZVNHelperBtn::shared()->doShowHelperVC();
    EXPECT_TRUE(ZVNHelperBtn::shared()->hidden());
    const Value request = recordOf("sdkhomexiao/index");
    EXPECT_EQ(param(request, "username"), "player1");
    EXPECT_EQ(param(request, "appid"), "a9");
    EXPECT_EQ(param(request, "gid"), "g7");
    EXPECT_EQ(param(request, "xiaohao_id"), "s5");
    auto tabs = std::dynamic_pointer_cast<XWSuTabBarVC>(
        UIApplication::sharedApplication()->windows().back()->rootViewController());
    ASSERT_TRUE(tabs);
    std::vector<std::string> titles;
    for (const auto& button : tabs->tabButtons()) titles.push_back(button->currentTitle());
    EXPECT_EQ(titles, (std::vector<std::string>{"我的", "福利", "任务", "攻略", "客服"}));
    // The tasks tab carries the signed address, its members in their order.
    const std::string& tasks = tabs->tasksVC->url;
    const std::vector<std::string> order = {
        "username=player1", "&device=ios", "&imel=", "&gameid=g7", "&logintime=", "&sign="};
    size_t at = tasks.find("Agreement/rw?");
    ASSERT_NE(at, std::string::npos);
    for (const std::string& part : order) {
        const size_t next = tasks.find(part, at);
        EXPECT_NE(next, std::string::npos) << part;
        at = next;
    }
    EXPECT_NE(tabs->serviceVC->url.find("sdkservicesdk/sdk_kefu_index?username=player1&type=ios"), std::string::npos);
}

TEST_F(UserCentrePagesTest, TheAccountPageShowsEachReplyShape) {
    struct Case {
        const char* name;
        std::string reply;
        std::string fault;
        std::string nick, account, subName, money, vouchers, couponMoney, couponCount, badge, phoneTitle, phone,
            identity;
        bool vipShown;
        float payPicLeft;
        std::string toast;
    };
    const std::vector<Case> cases = {
        {"full", kAccountReply, "", "小明", "账号：u1", "小号名：小号一", "12.5", "3", "￥20", "共2张", "1",
         "更换手机号", "138****5678", "已认证", true, 60, ""},
        {"empty badge and nickname, nothing bound",
         R"({"a":1,"c":{"uinfo":{"vippic":"","nicename":"","user_login":"u2","ismobile":0,"id_card":0},"coupon":{}}})",
         "", "昵称", "账号：u2", "小号名：小号一", "(null)", "(null)", "￥(null)", "共(null)张", "", "手机绑定",
         "去绑定", "未认证", false, 5, ""},
        {"members of the wrong shape", R"({"a":"1","c":{"uinfo":[1,2],"coupon":"x"}})", "", "昵称", "账号：(null)",
         "小号名：小号一", "(null)", "(null)", "￥(null)", "共(null)张", "", "手机绑定", "去绑定", "未认证", false, 5,
         ""},
        {"refused", R"({"a":0,"b":"账号异常"})", "", "昵称", "", "", "0", "0", "", "", "", "手机绑定", "去绑定",
         "未认证", false, 5, "账号异常"},
        {"transport failure", R"({"a":1})", "drop", "昵称", "", "", "0", "0", "", "", "", "手机绑定", "去绑定",
         "未认证", false, 5, "服务器错误"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pubtest::resetScreens();
        auto tabs = openCentre(c.reply, c.fault);
        ASSERT_TRUE(tabs);
        auto page = tabs->userVC;
        if (!c.toast.empty()) {
            ASSERT_TRUE(waitToast(page->view(), c.toast));
        } else {
            ASSERT_TRUE(pubtest::pump([&] { return page->nameL->text() == c.account; }));
        }
        EXPECT_EQ(page->nickL->text(), c.nick);
        EXPECT_EQ(page->xiaohao_nickL->text(), c.subName);
        EXPECT_EQ(page->ptbL->text(), c.money);
        EXPECT_EQ(page->djqL->text(), c.vouchers);
        EXPECT_EQ(page->couponMoneyL->text(), c.couponMoney);
        EXPECT_EQ(page->couponNumL->text(), c.couponCount);
        EXPECT_EQ(page->msgNumL->hidden(), c.badge.empty());
        if (!c.badge.empty()) {
            EXPECT_EQ(page->msgNumL->text(), c.badge);
        }
        EXPECT_EQ(page->mobileTitleL->text(), c.phoneTitle);
        EXPECT_EQ(page->mobileL->text(), c.phone);
        EXPECT_EQ(page->rzL->text(), c.identity);
        EXPECT_EQ(!page->vipPic->hidden(), c.vipShown);
        EXPECT_EQ(page->payPicLeft, c.payPicLeft);
        EXPECT_EQ(page->versionL->text(), "版本号：3");
    }
}

TEST_F(UserCentrePagesTest, PhoneIdentityAndPasswordDialogsFollowTheStatuses) {
    const std::string unbound = R"({"a":1,"c":{"uinfo":{"user_login":"u1","ismobile":0,"id_card":1},"coupon":{}}})";
    auto tabs = openCentre(unbound);
    ASSERT_TRUE(tabs);
    auto page = tabs->userVC;
    ASSERT_TRUE(pubtest::pump([&] { return page->nameL->text() == "账号：u1"; }));
    // No phone: the password form is refused; identity verified: its form never opens.
    page->forgetRow->sendTap();
    EXPECT_EQ(pubtest::lastToast(page->view()), "请先绑定手机号");
    EXPECT_EQ(page->coverView()->superview(), nullptr);
    page->rzRow->sendTap();
    EXPECT_EQ(page->coverView()->superview(), nullptr);
    // The phone row opens the bind form on a cover; a bind shows the masked number, and the row then unbinds.
    page->mobileRow->sendTap();
    ASSERT_EQ(page->coverView()->superview(), page->view());
    EXPECT_EQ(page->bangView()->superview(), page->coverView());
    page->bangView()->backBlock("139****0000");
    EXPECT_EQ(pubtest::lastToast(page->view()), "绑定成功");
    EXPECT_EQ(page->mobileTitleL->text(), "更换手机号");
    EXPECT_EQ(page->mobileL->text(), "139****0000");
    page->bangView()->removeFromSuperview();
    page->coverView()->removeFromSuperview();
    page->mobileRow->sendTap();
    EXPECT_EQ(page->jieView()->superview(), page->coverView());
    page->jieView()->backBlock();
    EXPECT_EQ(pubtest::lastToast(page->view()), "解绑成功");
    EXPECT_EQ(page->mobileL->text(), "去绑定");
    page->jieView()->removeFromSuperview();
    page->coverView()->removeFromSuperview();
    // With a phone the password form opens on the cover.
    page->setIsBang(true);
    page->forgetRow->sendTap();
    EXPECT_EQ(page->forgetView()->superview(), page->coverView());
}

TEST_F(UserCentrePagesTest, CopyingPutsTheAccountOnThePasteboardAndSaysSoAfterATenthOfASecond) {
    auto tabs = openCentre();
    ASSERT_TRUE(tabs);
    auto page = tabs->userVC;
    ASSERT_TRUE(pubtest::pump([&] { return page->nameL->text() == "账号：u1"; }));
    const unsigned before = UIPasteboard::generalPasteboard()->changeCount();
    page->copyBtn->sendTap();
    EXPECT_EQ(UIPasteboard::generalPasteboard()->string(), std::optional<std::string>("账号：u1\n小号一"));
    EXPECT_EQ(UIPasteboard::generalPasteboard()->changeCount(), before + 1);
    EXPECT_EQ(pubtest::lastToast(page->view()), "");
    testkit::advanceVirtualSeconds(0.12f);
    EXPECT_EQ(pubtest::lastToast(page->view()), "账号复制成功");
}

TEST_F(UserCentrePagesTest, SwitchesKeepAutomaticSignInAndHideTheHelperForTheRun) {
    auto tabs = openCentre();
    ASSERT_TRUE(tabs);
    auto page = tabs->userVC;
    ZezerOduz* state = ZezerOduz::sharedInstance();
    EXPECT_EQ(page->autoLoginBtn->isSelected(), !state->isNotAutoLogin());
    page->autoLoginBtn->sendTap();
    EXPECT_EQ(state->isNotAutoLogin(), !page->autoLoginBtn->isSelected());

    // Cancelling the question changes nothing; confirming hides the helper until the game starts again.
    ASSERT_TRUE(page->suspendStatusBtn->isSelected());
    page->suspendStatusBtn->sendTap();
    auto alert = std::dynamic_pointer_cast<UIAlertController>(
        UIApplication::sharedApplication()->windows().back()->rootViewController());
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), "确定关闭悬浮窗？关闭后需要重新启动游戏才能显示悬浮窗");
    EXPECT_EQ(alert->actionTitles(), (std::vector<std::string>{"确定", "取消"}));
    alert->tapAction("取消");
    EXPECT_TRUE(page->suspendStatusBtn->isSelected());
    EXPECT_FALSE(state->isHideSuspend);
    page->suspendStatusBtn->sendTap();
    alert = std::dynamic_pointer_cast<UIAlertController>(
        UIApplication::sharedApplication()->windows().back()->rootViewController());
    ASSERT_TRUE(alert);
    alert->tapAction("确定");
    EXPECT_FALSE(page->suspendStatusBtn->isSelected());
    EXPECT_TRUE(state->isHideSuspend);
    page->suspendStatusBtn->sendTap();
    EXPECT_TRUE(page->suspendStatusBtn->isSelected());
    EXPECT_TRUE(state->isHideSuspend);
    page->backBtn->sendTap();
    EXPECT_FALSE(centreOpen(tabs));
    EXPECT_TRUE(ZVNHelperBtn::shared()->hidden());
}

TEST_F(UserCentrePagesTest, ClosingShowsTheHelperAgainAndOnlyASignOutClosesTheTabBarItself) {
    struct Case {
        const char* name;
        std::function<void(XWSuTabBarVC&)> close;
        bool helperShown;
        std::vector<std::string> reported;
    };
    const std::vector<Case> cases = {
        {"account back", [](XWSuTabBarVC& t) { t.userVC->backBtn->sendTap(); }, true, {}},
        {"tasks tab back",
         [](XWSuTabBarVC& t) {
             t.setSelectedIndex(2);
             t.tasksVC->popAction();
         },
         true,
         {}},
        {"strategy back",
         [](XWSuTabBarVC& t) {
             t.setSelectedIndex(3);
             auto nav = std::dynamic_pointer_cast<UINavigationController>(t.viewControllers()[3]);
             std::static_pointer_cast<XWSuStrategyVC>(nav->viewControllers()[0])->backBtn->sendTap();
         },
         true,
         {}},
        {"sign-out", [](XWSuTabBarVC& t) { t.userVC->logoutBtn->sendTap(); }, false, {"注销 -9"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pubtest::resetScreens();
        auto helper = ZVNHelperBtn::shared();
        std::vector<std::string> reported;
        helper->FailedBlock = [&](const std::string& message, const std::string& code) {
            reported.push_back(message + " " + code);
        };
        helper->startTimer();
        ASSERT_NE(helper->timer, 0u);
        auto tabs = openCentre();
        ASSERT_TRUE(tabs);
        // Asked of the tab bar by anything else, a dismissal is ignored.
        tabs->dismissViewController();
        EXPECT_TRUE(centreOpen(tabs));
        c.close(*tabs);
        EXPECT_FALSE(centreOpen(tabs));
        EXPECT_EQ(!helper->hidden(), c.helperShown);
        EXPECT_EQ(reported, c.reported);
        EXPECT_EQ(helper->timer != 0, reported.empty());
    }
}

TEST_F(UserCentrePagesTest, ReadingAnUnreadMessageMarksItOnceAndLowersTheBadge) {
    auto tabs = openCentre();
    ASSERT_TRUE(tabs);
    auto account = tabs->userVC;
    ASSERT_TRUE(pubtest::pump([&] { return account->msgNumL->text() == "1"; }));
    peer->setReply("Mynews/listnews", R"({"a":1,"nowpage":1,"allnum":1,"c":[
        {"id":7,"status":"0","title":"欢迎","content":"新消息","addtime":"2026-12-01","url":"https://h/m7"},
        {"id":8,"status":"1","title":"旧的","content":"看过","addtime":"2026-11-01","url":"https://h/m8"}]})");
    std::static_pointer_cast<UIButton>(account->btnsView->viewWithTag(11))->sendTap();
    auto messages = messagesOn(account);
    ASSERT_TRUE(messages);
    const Value list = recordOf("Mynews/listnews");
    EXPECT_EQ(param(list, "username"), "player1");
    EXPECT_EQ(param(list, "pagecode"), "1");
    ASSERT_TRUE(pubtest::pump([&] { return messages->numberOfRows() == 2; }));
    pubtest::pump([] { return false; }, 30);
    messages->tableView()->layoutSubviews();
    ASSERT_EQ(messages->tableView()->visibleCells().size(), 2u);
    auto unread = std::dynamic_pointer_cast<XWUserMsgCell>(messages->tableView()->cellForRowAtIndex(0));
    ASSERT_TRUE(unread);
    EXPECT_FALSE(unread->pointView->hidden());
    EXPECT_EQ(unread->nameL->text(), "欢迎");
    // One page of one: the footer says so at once.
    ASSERT_TRUE(messages->refreshFooter());
    EXPECT_EQ(messages->refreshFooter()->state(), RefreshFooter::State::NoMoreData);
    EXPECT_EQ(messages->refreshFooter()->stateLabel()->text(), "已全部加载完毕");

    // A read message opens its page and asks nothing; the next request seen is the unread one's.
    peer->setReply("Mynews/news", R"({"a":1})");
    messages->didSelectRow(1);
    auto web = std::dynamic_pointer_cast<XWSuWebVC>(account->navigationController()->topViewController());
    ASSERT_TRUE(web);
    EXPECT_EQ(web->url, "https://h/m8");
    account->navigationController()->popViewController(false);
    messages->didSelectRow(0);
    const Value read = recordOf("Mynews/news");
    EXPECT_EQ(param(read, "id"), "7");
    EXPECT_EQ(param(read, "username"), "player1");
    ASSERT_TRUE(pubtest::pump([&] { return unread->pointView->hidden(); }));
    EXPECT_TRUE(account->msgNumL->hidden());
    EXPECT_TRUE(messages->models[0].isRead());
}

TEST_F(UserCentrePagesTest, PagingAsksForEveryPageEvenAfterAFailedOne) {
    auto tabs = openCentre();
    ASSERT_TRUE(tabs);
    peer->setReply("Mynews/listnews", R"({"a":1,"nowpage":"1","allnum":"3","c":[{"id":1,"title":"p1"}]})");
    std::static_pointer_cast<UIButton>(tabs->userVC->btnsView->viewWithTag(11))->sendTap();
    auto messages = messagesOn(tabs->userVC);
    ASSERT_TRUE(messages);
    recordOf("Mynews/listnews");
    ASSERT_TRUE(pubtest::pump([&] { return messages->numberOfRows() == 1 && messages->refreshFooter(); }));
    pubtest::pump([] { return false; }, 30);
    EXPECT_EQ(messages->refreshFooter()->state(), RefreshFooter::State::Idle);

    struct Step {
        const char* name;
        std::string reply, fault, pagecode;
        long rows;
        int page;
        RefreshFooter::State footer;
    };
    const std::vector<Step> steps = {
        {"page 2 fails", R"({})", "500", "2", 1, 1, RefreshFooter::State::Idle},
        {"page 2 again", R"({"nowpage":2,"c":[{"id":2}]})", "", "2", 2, 2, RefreshFooter::State::Idle},
        {"page 3 not a list", R"({"nowpage":3,"c":{"id":3}})", "", "3", 2, 3, RefreshFooter::State::NoMoreData},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        peer->setReply("Mynews/listnews", s.reply, s.fault);
        // Pulled past the end of the short list.
        messages->tableView()->touchesBegan(Vec2(100, 300));
        messages->tableView()->touchesEnded(Vec2(100, 200));
        EXPECT_EQ(messages->refreshFooter()->state(), RefreshFooter::State::Refreshing);
        EXPECT_EQ(param(recordOf("Mynews/listnews"), "pagecode"), s.pagecode);
        ASSERT_TRUE(
            pubtest::pump([&] { return messages->refreshFooter()->state() != RefreshFooter::State::Refreshing; }));
        EXPECT_EQ(messages->numberOfRows(), s.rows);
        EXPECT_EQ(messages->page, s.page);
        EXPECT_EQ(messages->refreshFooter()->state(), s.footer);
    }
}

TEST_F(UserCentrePagesTest, ARefusedFirstPageSaysWhyAndAPageClosedBeforeItsReplyIsLeftAlone) {
    auto tabs = openCentre();
    ASSERT_TRUE(tabs);
    peer->setReply("Mynews/listnews", R"({"a":0,"b":"暂无消息"})");
    std::static_pointer_cast<UIButton>(tabs->userVC->btnsView->viewWithTag(11))->sendTap();
    auto messages = messagesOn(tabs->userVC);
    ASSERT_TRUE(messages);
    ASSERT_TRUE(waitToast(messages->view(), "暂无消息"));
    EXPECT_FALSE(messages->refreshFooter());
    EXPECT_EQ(messages->numberOfRows(), 0);

    // Closed while its list is on the way: the reply finds no page.
    peer->setReply("Mynews/listnews", R"({"a":1,"nowpage":1,"allnum":1,"c":[{"id":1}]})", "slow");
    std::weak_ptr<UIViewController> gone;
    {
        auto second = std::make_shared<XWUserMsgVC>();
        second->view();
        gone = second;
    }
    EXPECT_TRUE(gone.expired());
    recordOf("Mynews/listnews");
    pubtest::pump([] { return false; }, 100);
}

TEST_F(UserCentrePagesTest, TheGuidesShowTheirEmptyStateAndTheSegmentsTurnThePages) {
    peer->setReply("Sdkdetail/gonglue", R"({"lists":[],"now_page":1,"total_page":1})");
    auto tabs = openCentre();
    ASSERT_TRUE(tabs);
    tabs->setSelectedIndex(3);
    auto nav = std::dynamic_pointer_cast<UINavigationController>(tabs->viewControllers()[3]);
    auto strategy = std::static_pointer_cast<XWSuStrategyVC>(nav->viewControllers()[0]);
    auto guides = std::dynamic_pointer_cast<XWStrategyVC>(strategy->childViewControllers()[0]);
    ASSERT_TRUE(guides);
    const Value request = recordOf("Sdkdetail/gonglue");
    EXPECT_EQ(param(request, "gid"), "g7");
    EXPECT_EQ(param(request, "type"), "ios");
    EXPECT_EQ(param(request, "pagecode"), "1");
    ASSERT_TRUE(pubtest::pump([&] { return guides->tempView()->superview() == guides->view(); }));
    EXPECT_EQ(guides->tempView()->center(), guides->tableView()->center());
    EXPECT_TRUE(guides->showRefreshFooter());

    auto first = std::static_pointer_cast<UIButton>(strategy->topView->viewWithTag(10));
    auto second = std::static_pointer_cast<UIButton>(strategy->topView->viewWithTag(11));
    EXPECT_TRUE(first->isSelected());
    first->sendTap(); // the selected segment: nothing moves
    EXPECT_EQ(strategy->scrollView->contentOffset().x, 0);
    second->sendTap();
    EXPECT_TRUE(second->isSelected());
    EXPECT_FALSE(first->isSelected());
    EXPECT_EQ(strategy->scrollView->contentOffset().x, strategy->scrollView->frame().size.width);
    EXPECT_TRUE(strategy->childViewControllers()[1]->isViewLoaded());
    // A swipe back selects the guides again.
    strategy->scrollView->touchesBegan(Vec2(50, 300));
    strategy->scrollView->touchesEnded(Vec2(300, 300));
    EXPECT_EQ(strategy->scrollView->contentOffset().x, 0);
    EXPECT_TRUE(first->isSelected());
    EXPECT_FALSE(second->isSelected());
}

TEST_F(UserCentrePagesTest, GuidesAppendTheirNextPageAndOpenTheArticle) {
    peer->setReply("Sdkdetail/gonglue",
                   R"({"lists":[{"post_title":"开荒","post_date":"12-01","openurl":"https://h/g1"}],
        "now_page":1,"total_page":"2"})");
    auto guides = std::make_shared<XWStrategyVC>();
    auto nav = XWNavigationController::make(guides);
    nav->view();
    guides->view()->setFrame(Rect(0, 0, 320, 400));
    recordOf("Sdkdetail/gonglue");
    ASSERT_TRUE(pubtest::pump([&] { return guides->numberOfRows() == 1; }));
    EXPECT_EQ(guides->tempView()->superview(), nullptr);
    peer->setReply("Sdkdetail/gonglue", R"({"lists":[{"post_title":"进阶"}],"now_page":2,"total_page":9})");
    guides->tableViewDidTriggerFooterRefresh();
    EXPECT_EQ(param(recordOf("Sdkdetail/gonglue"), "pagecode"), "2");
    ASSERT_TRUE(pubtest::pump([&] { return guides->numberOfRows() == 2; }));
    EXPECT_EQ(guides->totalPage, 2);
    guides->tableView()->layoutSubviews();
    auto cell = std::dynamic_pointer_cast<XWStrategyCell>(guides->tableView()->cellForRowAtIndex(0));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->nameL->text(), "开荒");
    EXPECT_EQ(cell->timeL->text(), "发布时间：12-01");
    guides->didSelectRow(0);
    auto web = std::dynamic_pointer_cast<XWSuWebVC>(nav->topViewController());
    ASSERT_TRUE(web);
    EXPECT_EQ(web->url, "https://h/g1");
    EXPECT_EQ(web->name, "");
}

// The account page's ledgers, reservations, coupons and sub-accounts, each a page pushed on the centre.
class UserCentreListsTest : public UserCentrePagesTest {
protected:
    void SetUp() override {
        UserCentrePagesTest::SetUp();
        savedOpener = URLOpener::getProgram();
        opened = _dir + "/opened";
        const std::string opener = _dir + "/opener";
        std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"" << opened << "\"\n";
        chmod(opener.c_str(), 0755);
        URLOpener::setProgram(opener);
        ZezerOduz::sharedInstance()->iosWapBoxUrl = std::string("https://box.example.test/down");
        tabs = openCentre();
    }
    void TearDown() override {
        URLOpener::setProgram(savedOpener);
        UserCentrePagesTest::TearDown();
    }
    template <class Page> std::shared_ptr<Page> top() const {
        auto nav = tabs ? tabs->userVC->navigationController() : nullptr;
        return nav ? std::dynamic_pointer_cast<Page>(nav->topViewController()) : nullptr;
    }
    // No request of the path within a short while.
    bool quiet(const std::string& path) {
        const Value record = pubtest::recordOf(*peer, path, 300);
        return record.isNull();
    }
    static std::string cellText(const std::shared_ptr<UITableView>& table, long row,
                                std::shared_ptr<UILabel> XWSuBillCell::*label) {
        table->layoutSubviews();
        auto cell = std::dynamic_pointer_cast<XWSuBillCell>(table->cellForRowAtIndex(row));
        return cell ? ((*cell).*label)->text() : "no cell";
    }
    bool waitOpened(const std::string& text) {
        return pubtest::pump([&] { return nettest::readFileText(opened) == text; }, 5000);
    }
    std::shared_ptr<XWSuTabBarVC> tabs;
    std::string savedOpener, opened;
};

TEST_F(UserCentreListsTest, VoucherLedgerTabsAndFilterSendTheirScreen) {
    ASSERT_TRUE(tabs);
    peer->setReply("Sdkhome/getdjqlog",
                   R"({"a":1,"c":{"lists":[{"time":"12-01","remark":"充值","money":"6"},)"
                   R"({"time":"12-02","remark":"兑换","money":"3.5"}],"now_page":1,"total_page":2}})");
    tabs->userVC->billBtn->sendTap();
    auto bills = top<XWSuBillVC>();
    ASSERT_TRUE(bills);
    const Value first = recordOf("Sdkhome/getdjqlog");
    EXPECT_EQ(param(first, "screen"), "0");
    EXPECT_EQ(param(first, "pagecode"), "1");
    EXPECT_EQ(param(first, "username"), "player1");
    EXPECT_EQ(param(first, "appid"), "a9");
    EXPECT_EQ(param(first, "type"), "ios");
    ASSERT_TRUE(pubtest::pump([&] { return bills->numberOfRows() == 2; }));
    EXPECT_EQ(bills->navTitleL->text(), "代金券明细");
    EXPECT_EQ(bills->showL->text(), "代金券");
    EXPECT_EQ(bills->menu()->title(), "后台代充");
    EXPECT_FALSE(bills->menu()->hidden());
    EXPECT_EQ(cellText(bills->tableView(), 1, &XWSuBillCell::numL), "+3.5");
    EXPECT_EQ(cellText(bills->tableView(), 0, &XWSuBillCell::extL), "充值");

    // The selected tab again: nothing.
    bills->oneBtn->sendTap();
    EXPECT_TRUE(quiet("Sdkhome/getdjqlog"));
    // Spending: its own path and options, screen 1, amounts signed "-".
    peer->setReply("Sdkhome/paydjqlog", R"({"a":1,"c":{"lists":[{"time":"12-03","remark":"游戏","money":"6"}],)"
                                        R"("now_page":1,"total_page":1}})");
    bills->twoBtn->sendTap();
    EXPECT_EQ(param(recordOf("Sdkhome/paydjqlog"), "screen"), "1");
    ASSERT_TRUE(pubtest::pump([&] { return bills->numberOfRows() == 1; }));
    EXPECT_EQ(cellText(bills->tableView(), 0, &XWSuBillCell::numL), "-6");
    EXPECT_EQ(bills->menu()->title(), "游戏充值");
    // The filter: a tap opens two options under the control, the second sends 2 and closes the list.
    const Rect menuOnScreen = bills->menu()->frameOnScreen();
    ASSERT_TRUE(ViewOverlay::tap(Vec2(menuOnScreen.origin.x + 50, menuOnScreen.origin.y + 15)));
    ASSERT_TRUE(bills->menu()->isOpen());
    const auto options = bills->menu()->optionButtons();
    ASSERT_EQ(options.size(), 2u);
    EXPECT_EQ(options[1]->currentTitle(), "代理撤回");
    EXPECT_NEAR(options[0]->frameOnScreen().origin.y, bills->menu()->frameOnScreen().origin.y + 30, 0.5f);
    options[1]->sendTap();
    EXPECT_FALSE(bills->menu()->isOpen());
    EXPECT_EQ(param(recordOf("Sdkhome/paydjqlog"), "screen"), "2");
    EXPECT_EQ(bills->menu()->title(), "代理撤回");

    // A refused first page says why and keeps the rows.
    peer->setReply("Sdkhome/paydjqlog", R"({"a":0,"b":"查询过于频繁"})");
    bills->chooseOption(0);
    ASSERT_TRUE(waitToast(bills->view(), "查询过于频繁"));
    EXPECT_EQ(bills->numberOfRows(), 1);
}

TEST_F(UserCentreListsTest, EachLedgerHasItsPathsAndMenu) {
    ASSERT_TRUE(tabs);
    const struct {
        const char* name;
        std::shared_ptr<UIButton> XWSuUserVC::*button;
        const char *title, *firstPath, *secondPath;
        bool menuFirst, menuSecond;
    } cases[] = {
        {"coins", &XWSuUserVC::ptbBtn, "平台币明细", "Userexpand/getptblog", "Userexpand/payptblog", false, false},
        {"stars", &XWSuUserVC::starsBtn, "星币明细", "Sdkhome/getstarcoinlog", "Sdkhome/paystarcoinlog", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        peer->setReply(c.firstPath, R"({"a":1,"c":{"lists":[],"now_page":1,"total_page":1}})");
        peer->setReply(c.secondPath, R"({"a":1,"c":{"lists":[],"now_page":1,"total_page":1}})");
        ((*tabs->userVC).*c.button)->sendTap();
        auto bills = top<XWSuBillVC>();
        ASSERT_TRUE(bills);
        EXPECT_EQ(param(recordOf(c.firstPath), "screen"), "0");
        EXPECT_EQ(bills->navTitleL->text(), c.title);
        const auto menuShown = [&] { return bills->menu()->superview() != nullptr && !bills->menu()->hidden(); };
        EXPECT_EQ(menuShown(), c.menuFirst);
        bills->twoBtn->sendTap();
        EXPECT_EQ(param(recordOf(c.secondPath), "screen"), "1");
        EXPECT_EQ(menuShown(), c.menuSecond);
        bills->navigationController()->popViewController(false);
    }
}

// Coins are bought from their balance: "充值" opens the recharge page with the account's balance, whose newer
// balance comes back to the account page; a tap elsewhere on the coin balance still opens its ledger.
TEST_F(UserCentreListsTest, TheCoinBalanceOpensTheRechargePage) {
    ASSERT_TRUE(tabs);
    ASSERT_TRUE(pubtest::pump([&] { return tabs->userVC->ptbL->text() == "12.5"; }));
    peer->setReply("Ttbpay/getTTB", R"({"z":1,"b":"40"})");
    const Rect onScreen = tabs->userVC->rechargeBtn->frameOnScreen();
    ASSERT_TRUE(ViewOverlay::tap(
        Vec2(onScreen.origin.x + onScreen.size.width / 2, onScreen.origin.y + onScreen.size.height / 2)));
    auto recharge = top<XWSuPtbVC>();
    ASSERT_TRUE(recharge);
    EXPECT_EQ(recharge->ptbL->text(), "12.5");
    ASSERT_TRUE(pubtest::pump([&] { return tabs->userVC->ptbL->text() == "40"; }));
    EXPECT_EQ(recharge->ptbL->text(), "40");
    recharge->navigationController()->popViewController(false);

    peer->setReply("Userexpand/getptblog", R"({"a":1,"c":{"lists":[],"now_page":1,"total_page":1}})");
    tabs->userVC->ptbBtn->sendTap();
    auto bills = top<XWSuBillVC>();
    ASSERT_TRUE(bills);
    EXPECT_EQ(bills->navTitleL->text(), "平台币明细");
}

TEST_F(UserCentreListsTest, ARefusedNextPageIsAskedForAgain) {
    ASSERT_TRUE(tabs);
    peer->setReply("Sdkhome/getdjqlog", R"({"a":1,"c":{"lists":[{"money":"1"}],"now_page":1,"total_page":3}})");
    tabs->userVC->billBtn->sendTap();
    auto bills = top<XWSuBillVC>();
    ASSERT_TRUE(bills);
    recordOf("Sdkhome/getdjqlog");
    ASSERT_TRUE(pubtest::pump([&] { return bills->numberOfRows() == 1 && bills->refreshFooter(); }));
    peer->setReply("Sdkhome/getdjqlog", R"({"a":0,"b":"稍后再试"})");
    bills->tableViewDidTriggerFooterRefresh();
    EXPECT_EQ(param(recordOf("Sdkhome/getdjqlog"), "pagecode"), "2");
    ASSERT_TRUE(waitToast(bills->view(), "稍后再试"));
    EXPECT_EQ(bills->page, 1);
    peer->setReply("Sdkhome/getdjqlog", R"({"a":1,"c":{"lists":[{"money":"2"}],"now_page":2}})");
    bills->tableViewDidTriggerFooterRefresh();
    EXPECT_EQ(param(recordOf("Sdkhome/getdjqlog"), "pagecode"), "2");
    ASSERT_TRUE(pubtest::pump([&] { return bills->numberOfRows() == 2; }));
    EXPECT_EQ(bills->totalPage, 3);
}

TEST_F(UserCentreListsTest, ReservationsShowTagsAndBadgesAndLeadToTheBox) {
    ASSERT_TRUE(tabs);
    peer->setReply("Sdkhome/bookinglist",
                   R"({"lists":[{"id":4,"gamename":"山海","welfare":"送VIP","gamesize":"1.2G","downloadnum":350,)"
                   R"("fuli":["a","b","c","d","e"],"box_discount":"0.1折","pic1":""},)"
                   R"({"id":5,"gamename":"江湖","fuli":["x"],"box_discount":""}],"now_page":1,"total_page":1})");
    std::static_pointer_cast<UIButton>(tabs->userVC->btnsView->viewWithTag(13))->sendTap();
    auto orders = top<XWSuOrderVC>();
    ASSERT_TRUE(orders);
    const Value record = recordOf("Sdkhome/bookinglist");
    EXPECT_EQ(param(record, "pagecode"), "1");
    EXPECT_EQ(param(record, "type"), "ios");
    EXPECT_TRUE(pubtest::hasParam(record, "cpsId"));
    ASSERT_TRUE(pubtest::pump([&] { return orders->numberOfRows() == 2; }));
    EXPECT_EQ(orders->navTitleL->text(), "游戏预约");
    orders->tableView()->layoutSubviews();
    auto cell = std::dynamic_pointer_cast<XWSuOrderCell>(orders->tableView()->cellForRowAtIndex(0));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->showL->text(), "送VIP 1.2G 350人在玩");
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(cell->viewWithTag(10 + i)->hidden());
    EXPECT_EQ(std::static_pointer_cast<UILabel>(cell->viewWithTag(12))->text(), " c ");
    EXPECT_FALSE(cell->tagL->hidden());
    EXPECT_EQ(cell->tagL->text(), "  0.1折  ");
    EXPECT_EQ(cell->tagL->roundedCorners(), 2u | 4u);
    // The same cell given the second game: one tag, no badge.
    cell->setModel(orders->models[1]);
    EXPECT_FALSE(cell->viewWithTag(10)->hidden());
    EXPECT_TRUE(cell->viewWithTag(11)->hidden());
    EXPECT_TRUE(cell->viewWithTag(12)->hidden());
    EXPECT_TRUE(cell->tagL->hidden());
    orders->didSelectRow(1);
    ASSERT_TRUE(waitOpened("https://box.example.test/down\n"));

    peer->setReply("Sdkhome/mybookinglist", R"({"lists":"none"})");
    orders->navBtn()->sendTap();
    auto mine = top<XWSuMyOrderVC>();
    ASSERT_TRUE(mine);
    EXPECT_EQ(mine->navTitleL->text(), "我的预约");
    EXPECT_EQ(param(recordOf("Sdkhome/mybookinglist"), "pagecode"), "1");
    ASSERT_TRUE(pubtest::pump([&] { return static_cast<bool>(mine->refreshFooter()); }));
    EXPECT_EQ(mine->numberOfRows(), 0);
}

TEST_F(UserCentreListsTest, CouponsAreClaimedOneByOneOrAllAtOnce) {
    ASSERT_TRUE(tabs);
    peer->setReply(
        "Sdkdetailxiao/couponlists",
        R"({"a":1,"c":{"data":[{"cid":11,"coupon_money":"5","pay_money":"50","gamename":"山海","time":"12-31",)"
        R"("is_get":"1"},{"cid":12,"coupon_money":"10","pay_money":"100","gamename":"山海","is_get":"0"},)"
        R"({"cid":13,"coupon_money":"20","pay_money":"200","is_get":0}]}})");
    ZezerOduz::sharedInstance()->xiaohao_id = "5";
    tabs->userVC->couponBtn->sendTap();
    auto centre = top<XWSuCouponVC>();
    ASSERT_TRUE(centre);
    const Value list = recordOf("Sdkdetailxiao/couponlists");
    EXPECT_FALSE(pubtest::hasParam(list, "pagecode"));
    EXPECT_EQ(param(list, "xiaohao_id"), "5");
    ASSERT_TRUE(pubtest::pump([&] { return centre->numberOfRows() == 3 && centre->refreshFooter(); }));
    pubtest::pump([] { return false; }, 30);
    EXPECT_EQ(centre->refreshFooter()->state(), RefreshFooter::State::NoMoreData);
    EXPECT_EQ(centre->heightForRow(0), 0);
    EXPECT_EQ(centre->heightForRow(1), 110);
    centre->tableView()->layoutSubviews();
    auto cell = std::dynamic_pointer_cast<XWSuCouponCell>(centre->tableView()->cellForRowAtIndex(1));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->manL->text(), "满100元可用");
    EXPECT_EQ(cell->showL->text(), "适用于《山海》");
    // A claimed row cannot be tapped.
    centre->didSelectRow(0);
    EXPECT_TRUE(quiet("Sdkdetailxiao/getcoupon"));

    peer->setReply("Sdkdetailxiao/getcoupon", R"({"a":0,"b":"已领完"})");
    centre->didSelectRow(2);
    EXPECT_EQ(param(recordOf("Sdkdetailxiao/getcoupon"), "cid"), "13");
    ASSERT_TRUE(waitToast(centre->view(), "已领完"));
    EXPECT_EQ(centre->heightForRow(2), 110);
    peer->setReply("Sdkdetailxiao/getcoupon", R"({"a":1})");
    centre->didSelectRow(1);
    EXPECT_EQ(param(recordOf("Sdkdetailxiao/getcoupon"), "cid"), "12");
    ASSERT_TRUE(waitToast(centre->view(), "领取成功"));
    EXPECT_EQ(centre->heightForRow(1), 0);
    EXPECT_EQ(centre->heightForRow(2), 110);
    EXPECT_TRUE(quiet("Sdkdetailxiao/couponlists"));

    // All at once: a transport failure keeps the list, a success empties it.
    peer->setReply("Sdkdetailxiao/getcouponall", R"({})", "drop");
    centre->allBtn->sendTap();
    ASSERT_TRUE(waitToast(centre->view(), "服务器错误"));
    EXPECT_EQ(centre->numberOfRows(), 3);
    peer->setReply("Sdkdetailxiao/getcouponall", R"({"a":1})");
    centre->getAllCoupons();
    EXPECT_EQ(param(recordOf("Sdkdetailxiao/getcouponall"), "gid"), "g7");
    ASSERT_TRUE(pubtest::pump([&] { return centre->numberOfRows() == 0; }));
    // A claim of one that ends after the list emptied changes nothing.
    peer->setReply("Sdkdetailxiao/getcoupon", R"({"a":1})");
    centre->models.push_back(XWSuCouponModel());
    centre->models.back().cid = 99;
    centre->didSelectRow(0);
    centre->models.clear();
    recordOf("Sdkdetailxiao/getcoupon");
    pubtest::pump([] { return false; }, 200);
    EXPECT_EQ(centre->numberOfRows(), 0);
    centre->goToBox();
    ASSERT_TRUE(waitOpened("https://box.example.test/down\n"));
}

TEST_F(UserCentreListsTest, MyCouponsTabsSendTheirStatusAndTheCellsTheirBackground) {
    ASSERT_TRUE(tabs);
    peer->setReply("Sdkdetailxiao/couponlists", R"({"a":1,"c":{"data":[]}})");
    tabs->userVC->goToCouponVc();
    auto centre = top<XWSuCouponVC>();
    ASSERT_TRUE(centre);
    EXPECT_EQ(centre->navBtn()->currentTitle(), "我的抵扣券");
    peer->setReply("Sdkhomexiao/mycoupon", R"({"lists":[{"cid":1,"coupon_money":"5","pay_money":"50",)"
                                           R"("gamename":"山海","end_time":"12-31"}],"now_page":1,"total_page":1})");
    centre->navBtn()->sendTap();
    auto mine = top<XWSuMyCouponVC>();
    ASSERT_TRUE(mine);
    const Value first = recordOf("Sdkhomexiao/mycoupon");
    EXPECT_EQ(param(first, "status"), "1");
    EXPECT_EQ(param(first, "pagecode"), "1");
    EXPECT_EQ(param(first, "appid"), "a9");
    ASSERT_TRUE(pubtest::pump([&] { return mine->numberOfRows() == 1; }));
    mine->tableView()->layoutSubviews();
    auto cell = std::dynamic_pointer_cast<XWSuMyCouponCell>(mine->tableView()->cellForRowAtIndex(0));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->moneyL->text(), "¥5");
    ASSERT_FALSE(cell->money.runs.empty());
    EXPECT_EQ(cell->money.runs[0].offset, 0u);
    EXPECT_EQ(cell->money.runs[0].length, std::string("¥").size());
    EXPECT_EQ(cell->money.runs[0].font.size, 20);
    EXPECT_EQ(cell->manL->text(), "满50可用");
    EXPECT_EQ(cell->showL->text(), "满50减5");
    EXPECT_EQ(cell->timeL->text(), "12-31到期");
    EXPECT_EQ(cell->bgName, "xw_tab_myCouponBg1.png");

    auto selected = std::static_pointer_cast<UIButton>(mine->topView()->viewWithTag(10));
    EXPECT_FALSE(selected->isEnabled());
    selected->sendTap();
    EXPECT_TRUE(quiet("Sdkhomexiao/mycoupon"));
    auto unusable = std::static_pointer_cast<UIButton>(mine->topView()->viewWithTag(12));
    mine->btnClick(unusable.get());
    EXPECT_EQ(param(recordOf("Sdkhomexiao/mycoupon"), "status"), "0");
    EXPECT_FALSE(unusable->isEnabled());
    EXPECT_TRUE(selected->isEnabled());
    ASSERT_TRUE(pubtest::pump([&] {
        mine->tableView()->layoutSubviews();
        auto c = std::dynamic_pointer_cast<XWSuMyCouponCell>(mine->tableView()->cellForRowAtIndex(0));
        return c && c->bgName == "xw_tab_myCouponBg0.png";
    }));
}

TEST_F(UserCentreListsTest, SubAccountsAreListedAddedAndRenamed) {
    ASSERT_TRUE(tabs);
    peer->setReply("Sdkhome/myxiaohao", R"({"a":1,"c":[{"nickname":"一号","username":"s_1","lasttime":"1",)"
                                        R"("rolename":"剑客","rolelevel":"30","zonename":"一区"},)"
                                        R"({"nickname":"二号","username":"s_2","lasttime":"0"}]})");
    tabs->userVC->goToSubNameVC();
    auto subs = top<XWSuSubNameVC>();
    ASSERT_TRUE(subs);
    const Value list = recordOf("Sdkhome/myxiaohao");
    EXPECT_EQ(param(list, "gid"), "g7");
    EXPECT_EQ(param(list, "username"), "player1");
    ASSERT_TRUE(pubtest::pump([&] { return subs->dataSource.size() == 2; }));
    subs->tableView->layoutSubviews();
    auto cell = std::dynamic_pointer_cast<XWSuSuNameCell>(subs->tableView->cellForRowAtIndex(0));
    ASSERT_TRUE(cell);
    EXPECT_FALSE(cell->lastL->hidden());
    EXPECT_EQ(cell->roleL->text(), "角色名：剑客");
    EXPECT_TRUE(cell->titlesView->hidden());
    EXPECT_EQ(subs->tableView->rectForRow(0).size.height, 66);
    cell->btn->sendTap();
    EXPECT_EQ(subs->tableView->rectForRow(0).size.height, 96);
    subs->tableView->layoutSubviews();
    cell = std::dynamic_pointer_cast<XWSuSuNameCell>(subs->tableView->cellForRowAtIndex(0));
    EXPECT_FALSE(cell->titlesView->hidden());
    cell->btn->sendTap();
    EXPECT_EQ(subs->tableView->rectForRow(0).size.height, 66);
    subs->tableView->layoutSubviews();
    auto second = std::dynamic_pointer_cast<XWSuSuNameCell>(subs->tableView->cellForRowAtIndex(1));
    ASSERT_TRUE(second);
    EXPECT_TRUE(second->lastL->hidden());

    // Names: 1 to 8 UTF-16 units (an emoji counts two).
    const struct {
        const char* name;
        bool valid;
    } names[] = {
        {"", false}, {"八个字符八个字符", true}, {"九个字符九个字符九", false}, {"😀😀😀😀", true}, {"😀😀😀😀a", false}};
    for (const auto& n : names) EXPECT_EQ(XWSuSubNameVC::isValidName(n.name), n.valid) << n.name;
    subs->addSubName();
    auto dialog = subs->openDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->title, "添加新小号");
    ASSERT_EQ(dialog->textFields().size(), 1u);
    EXPECT_EQ(dialog->textFields()[0]->placeholder(), "名称不能超过8个字符");
    dialog->textFields()[0]->setText("九个字符九个字符九");
    dialog->tapAction("确认");
    ASSERT_TRUE(waitToast(subs->view(), "请输入有效字符"));
    EXPECT_TRUE(quiet("loginxiao/addxiaohao"));
    peer->setReply("loginxiao/addxiaohao", R"({"code":0,"msg":"数量已满"})");
    subs->addSubName();
    subs->openDialog()->textFields()[0]->setText("三号");
    subs->openDialog()->tapAction("确认");
    const Value added = recordOf("loginxiao/addxiaohao");
    EXPECT_EQ(param(added, "x"), "三号");
    EXPECT_EQ(param(added, "z"), "player1");
    ASSERT_TRUE(waitToast(subs->view(), "小号数量已满"));

    peer->setReply("Sdkhome/editxiaohao", R"({"a":1})");
    subs->tableView->selectRow(1);
    ASSERT_TRUE(subs->openDialog());
    EXPECT_EQ(subs->openDialog()->title, "修改小号昵称");
    subs->openDialog()->textFields()[0]->setText("新名");
    subs->openDialog()->tapAction("确认");
    const Value renamed = recordOf("Sdkhome/editxiaohao");
    EXPECT_EQ(param(renamed, "xiaohao"), "s_2");
    EXPECT_EQ(param(renamed, "nickname"), "新名");
    // A rename reloads the list.
    recordOf("Sdkhome/myxiaohao");

    bool signedOut = false;
    subs->logoutBlock = [&signedOut] { signedOut = true; };
    subs->logoutBtn->sendTap();
    EXPECT_TRUE(signedOut);
}

TEST_F(UserCentreListsTest, TheIdentityFormsDetailAndRewardShowInsideItAndTheRewardOpensOutsideOtherwise) {
    ASSERT_TRUE(tabs);
    tabs.reset();
    tabs = openCentre(R"({"a":1,"c":{"uinfo":{"user_login":"u1","ismobile":1,"id_card":0},"coupon":{}}})");
    ASSERT_TRUE(tabs);
    auto page = tabs->userVC;
    ASSERT_TRUE(pubtest::pump([&] { return page->nameL->text() == "账号：u1"; }));
    page->rzRow->sendTap();
    auto form = page->rzView();
    ASSERT_EQ(form->superview(), page->coverView());
    const auto pageOnForm = [&form]() -> std::shared_ptr<XWLoginWebView> {
        for (const ViewPtr& v : form->subviews())
            if (auto web = std::dynamic_pointer_cast<XWLoginWebView>(v)) return web;
        return nullptr;
    };
    struct Case {
        std::shared_ptr<UIButton> button;
        std::string title, url;
        bool more;
    };
    const std::vector<Case> cases = {
        {form->detailBtn, "防沉迷系统详情", peer->url("/api/") + "Agreement/Information2", false},
        {form->receiveBtn, "实名奖励领取", "https://box.example.test/down", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        c.button->sendTap();
        auto web = pageOnForm();
        ASSERT_TRUE(web);
        EXPECT_EQ(web->titleL->text(), c.title);
        EXPECT_EQ(web->url(), c.url);
        EXPECT_EQ(web->moreBtn->hidden(), !c.more);
        web->backBtn->sendTap();
        EXPECT_FALSE(pageOnForm());
    }
    // Shown inside the form, the reward opened nothing outside; its more button does.
    EXPECT_EQ(nettest::readFileText(opened), "");
    form->receiveBtn->sendTap();
    pageOnForm()->moreBtn->sendTap();
    ASSERT_TRUE(waitOpened("https://box.example.test/down\n"));
    pageOnForm()->backBtn->sendTap();

    // The sign-in window's form has no reward callback: the address opens outside; none, nothing opens.
    auto signInForm = XWLoginRzView::make();
    signInForm->receiveBtn->sendTap();
    ASSERT_TRUE(waitOpened("https://box.example.test/down\nhttps://box.example.test/down\n"));
    ZezerOduz::sharedInstance()->iosWapBoxUrl = std::string("");
    signInForm->receiveBtn->sendTap();
    form->receiveBtn->sendTap();
    pubtest::pump([] { return false; }, 200);
    EXPECT_EQ(nettest::readFileText(opened), "https://box.example.test/down\nhttps://box.example.test/down\n");
    EXPECT_FALSE(pageOnForm());
}

// The welfare tab: its welfare page, then the activities, gifts and server openings beside it.
class UserCentreWelfareTest : public UserCentrePagesTest {
protected:
    // The centre on its welfare tab, the welfare page loaded with the reply.
    std::shared_ptr<XWSuWelfareVC> openWelfare(const std::string& reply, const std::string& fault = "") {
        peer->setReply("Sdkdetail/fuli", reply, fault);
        tabs = openCentre();
        if (!tabs) return nullptr;
        tabs->setSelectedIndex(1);
        auto nav = std::dynamic_pointer_cast<UINavigationController>(tabs->viewControllers()[1]);
        return nav ? std::dynamic_pointer_cast<XWSuWelfareVC>(nav->viewControllers()[0]) : nullptr;
    }
    template <class Page> std::shared_ptr<Page> pageOf(const std::shared_ptr<XWSuWelfareVC>& welfare, size_t i) {
        return std::dynamic_pointer_cast<Page>(welfare->childViewControllers().at(i));
    }
    static std::string labelText(const CellPtr& cell, int tag) {
        auto label = cell ? std::dynamic_pointer_cast<UILabel>(cell->viewWithTag(tag)) : nullptr;
        return label ? label->text() : "no label";
    }
    static void pullUp(const std::shared_ptr<UITableView>& table) {
        table->touchesBegan(Vec2(100, 300));
        table->touchesEnded(Vec2(100, 200));
    }
    static std::string vipRows(int n) {
        std::string rows;
        for (int i = 1; i <= n; ++i)
            rows += (i > 1 ? "," : "") + std::string(R"({"item1":"VIP)") + std::to_string(i) + R"(","item2":)" +
                    std::to_string(i * 100) + "}";
        return rows;
    }
    bool quiet(const std::string& path) { return pubtest::recordOf(*peer, path, 300).isNull(); }
    std::shared_ptr<XWSuTabBarVC> tabs;
};

TEST_F(UserCentreWelfareTest, TheWelfarePageSizesItsTableAndTextByTheReply) {
    const std::string longText = "\n  " + std::string(600, 'w') + "  \n";
    struct Case {
        const char* name;
        int levels;
        std::string text;
        float tableH, tableBottom;
        bool vipButton, fuliButton;
    };
    const std::vector<Case> cases = {
        {"no levels, a short text", 0, "一行", 44, 0, false, false},
        {"three levels", 3, "两\n行\n字", 176, 36, true, false},
        {"five levels, a long text", 5, longText, 264, 36, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto welfare = openWelfare(R"({"a":1,"b":"","c":{"fanli":"充值返利10%","vipList":[)" + vipRows(c.levels) +
                                   R"(],"box_content":)" + writeJson(Value(c.text)) + "}}");
        ASSERT_TRUE(welfare);
        std::vector<std::string> titles;
        for (int tag = 10; tag < 14; ++tag)
            titles.push_back(std::static_pointer_cast<UIButton>(welfare->topView->viewWithTag(tag))->currentTitle());
        EXPECT_EQ(titles, (std::vector<std::string>{"福利", "活动", "礼包", "开服"}));
        // On the screen: 85 from its top, the navigation bar included.
        const Rect bar = welfare->topView->frameOnScreen();
        EXPECT_EQ(std::vector<float>({bar.origin.x, bar.origin.y, bar.size.width, bar.size.height}),
                  std::vector<float>({32, 85, 320 - 64, 36}));
        auto page = pageOf<XWWelfareVC>(welfare, 0);
        ASSERT_TRUE(page);
        const Value request = recordOf("Sdkdetail/fuli");
        EXPECT_EQ(param(request, "username"), "player1");
        EXPECT_EQ(param(request, "gid"), "g7");
        EXPECT_EQ(param(request, "appid"), "a9");
        EXPECT_TRUE(pubtest::hasParam(request, "cpsId"));
        ASSERT_TRUE(pubtest::pump([&] { return !page->dataSource.empty(); }));
        EXPECT_EQ(page->fanliL->text(), "充值返利10%");
        EXPECT_EQ(page->dataSource.size(), static_cast<size_t>(c.levels + 1));
        EXPECT_EQ(page->tableViewH, c.tableH);
        EXPECT_EQ(page->tableView->frame().size.height, c.tableH);
        EXPECT_EQ(page->tableViewBottom, c.tableBottom);
        EXPECT_EQ(!page->vipBtn->hidden(), c.vipButton);
        EXPECT_EQ(page->vipBtn->isSelected(), c.vipButton);
        EXPECT_EQ(!page->fuliBtn->hidden(), c.fuliButton);
        EXPECT_EQ(page->fuliL->text(), c.fuliButton ? std::string(600, 'w') : c.text);
        // The header row, then the levels in their order.
        page->tableView->layoutSubviews();
        auto header = std::dynamic_pointer_cast<XWWelfareVipCell>(page->tableView->cellForRowAtIndex(0));
        ASSERT_TRUE(header);
        EXPECT_TRUE(header->isFirst);
        EXPECT_EQ(labelText(header, 10), "等级");
        EXPECT_EQ(labelText(header, 11), "充值");
        if (c.levels > 0) {
            auto first = page->tableView->cellForRowAtIndex(1);
            EXPECT_EQ(labelText(first, 10), "VIP1");
            EXPECT_EQ(labelText(first, 11), "100");
            EXPECT_EQ(std::static_pointer_cast<UILabel>(first->viewWithTag(10))->backgroundColor(),
                      colorWithHexString("#F2F3F1"));
        }
        if (c.vipButton) {
            // Collapsed shows four rows; expanded all of them again.
            page->vipBtn->sendTap();
            EXPECT_EQ(page->tableViewH, 176);
            page->vipBtn->sendTap();
            EXPECT_EQ(page->tableViewH, c.tableH);
        }
        const float line = page->fuliL->font().lineHeight();
        if (c.fuliButton) {
            EXPECT_EQ(page->fuliH, std::ceil(line * 3));
            EXPECT_GE(page->fuliL->rows, 4);
            page->fuliBtn->sendTap();
            EXPECT_EQ(page->fuliH, static_cast<float>(page->fuliL->maxHeight));
            EXPECT_GT(page->fuliH, line * 4);
            page->fuliBtn->sendTap();
            EXPECT_EQ(page->fuliH, std::ceil(line * 3));
        } else {
            EXPECT_EQ(page->fuliBottom, 16);
            EXPECT_EQ(page->fuliH, static_cast<float>(page->fuliL->maxHeight));
            EXPECT_LE(page->fuliH, std::ceil(line * 3));
        }
        // The cards stand one under the other.
        EXPECT_LE(frame::bottom(*page->fanliView), frame::y(*page->vipView));
        EXPECT_LE(frame::bottom(*page->vipView), frame::y(*page->fuliView));
        pubtest::resetScreens();
    }
}

TEST_F(UserCentreWelfareTest, TheWelfarePageSaysWhyItStaysEmptyAndItsRebateLeadsToService) {
    struct Case {
        const char* name;
        std::string reply, fault, toast;
    } cases[] = {
        {"refused", R"({"a":0,"b":"活动未开启"})", "", "活动未开启"},
        {"transport", R"({})", "500", "服务器错误"},
        {"not json", R"({})", "notjson", "服务器错误"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto welfare = openWelfare(c.reply, c.fault);
        ASSERT_TRUE(welfare);
        auto page = pageOf<XWWelfareVC>(welfare, 0);
        ASSERT_TRUE(page);
        ASSERT_TRUE(waitToast(page->view(), c.toast));
        EXPECT_TRUE(page->dataSource.empty());
        EXPECT_EQ(page->fanliL->text(), "");
        pubtest::resetScreens();
    }
    // A reply whose members have the wrong shapes still shows the header row and nothing else.
    auto welfare = openWelfare(R"({"a":"1","c":{"fanli":7,"vipList":{"item1":"x"},"box_content":[1]}})");
    ASSERT_TRUE(welfare);
    auto page = pageOf<XWWelfareVC>(welfare, 0);
    ASSERT_TRUE(pubtest::pump([&] { return !page->dataSource.empty(); }));
    EXPECT_EQ(page->dataSource.size(), 1u);
    EXPECT_EQ(page->fanliL->text(), "7");
    EXPECT_TRUE(page->vipBtn->hidden());
    page->fanliBtn->sendTap();
    EXPECT_EQ(tabs->selectedIndex(), 4u);
}

TEST_F(UserCentreWelfareTest, SegmentsLoadEachPageOnceAndASwipeSelectsItsSegment) {
    peer->setReply("Sdkdetail1/card", R"([])");
    auto welfare = openWelfare(R"({"a":1,"c":{}})");
    ASSERT_TRUE(welfare);
    recordOf("Sdkdetail/fuli");
    auto first = std::static_pointer_cast<UIButton>(welfare->topView->viewWithTag(10));
    EXPECT_TRUE(first->isSelected());
    first->sendTap();
    EXPECT_EQ(welfare->scrollView->contentOffset().x, 0);
    for (size_t i = 1; i < 4; ++i) EXPECT_FALSE(welfare->childViewControllers()[i]->isViewLoaded()) << i;
    // Swiped twice to the left: the gifts, with their segment, and one request of them.
    welfare->scrollView->touchesBegan(Vec2(300, 300));
    welfare->scrollView->touchesEnded(Vec2(50, 300));
    welfare->scrollView->touchesBegan(Vec2(300, 300));
    welfare->scrollView->touchesEnded(Vec2(50, 300));
    const float width = welfare->scrollView->frame().size.width;
    EXPECT_EQ(welfare->scrollView->contentOffset().x, 2 * width);
    EXPECT_TRUE(std::static_pointer_cast<UIButton>(welfare->topView->viewWithTag(12))->isSelected());
    EXPECT_FALSE(first->isSelected());
    auto gifts = pageOf<XWGiftVC>(welfare, 2);
    ASSERT_TRUE(gifts && gifts->isViewLoaded());
    EXPECT_EQ(gifts->view()->frame().origin.x, 2 * width);
    EXPECT_EQ(param(recordOf("Sdkdetail1/card"), "lx"), "0");
    // Back on the gifts' segment: no second load.
    std::static_pointer_cast<UIButton>(welfare->topView->viewWithTag(12))->sendTap();
    EXPECT_TRUE(quiet("Sdkdetail1/card"));
    // Closing the centre with the tab's back button brings the helper back.
    welfare->backBtn->sendTap();
    EXPECT_FALSE(centreOpen(tabs));
    EXPECT_FALSE(ZVNHelperBtn::shared()->hidden());
}

TEST_F(UserCentreWelfareTest, GiftsAreListedByKindClaimedAndCopied) {
    auto gifts = std::make_shared<XWGiftVC>();
    peer->setReply("Sdkdetail1/card",
                   R"([{"id":31,"name":"新手礼包","status":0,"end_time":"12-31","excerpt":"金币"},)"
                   R"({"id":32,"name":"至尊礼包","status":"1","code":"GIFT-7&8","card_context":"宝石"}])");
    // Over the game in a window of its own, as the user centre is: claims and copies speak on it.
    auto window = UIWindow::make(UIScreen::mainScreen()->bounds());
    window->setRootViewController(gifts);
    window->makeKeyAndVisible();
    ASSERT_EQ(ZVNWindowManager::topWindow(), window);
    const Value list = recordOf("Sdkdetail1/card");
    EXPECT_EQ(param(list, "lx"), "0");
    EXPECT_EQ(param(list, "xiaohao_id"), "s5");
    EXPECT_EQ(param(list, "appid"), "a9");
    ASSERT_TRUE(pubtest::pump([&] { return gifts->numberOfRows() == 2; }));
    EXPECT_EQ(gifts->tableViewH, 240);
    EXPECT_EQ(gifts->tableView()->frame().size.height, 240);
    gifts->tableView()->layoutSubviews();
    auto open = std::dynamic_pointer_cast<XWGiftCell>(gifts->tableView()->cellForRowAtIndex(0));
    auto claimed = std::dynamic_pointer_cast<XWGiftCell>(gifts->tableView()->cellForRowAtIndex(1));
    ASSERT_TRUE(open && claimed);
    EXPECT_EQ(open->btn->currentTitle(), "领取");
    EXPECT_EQ(open->timeL->text(), "有效期至：12-31");
    EXPECT_EQ(open->showL->text(), "金币");
    EXPECT_EQ(claimed->btn->currentTitle(), "复制");
    EXPECT_EQ(claimed->showL->text(), "礼包码：GIFT-7&8");
    EXPECT_EQ(claimed->timeL->text(), "宝石");

    // Copying: exactly the code, and the toast a tenth of a second later.
    claimed->btn->sendTap();
    EXPECT_EQ(UIPasteboard::generalPasteboard()->string(), std::optional<std::string>("GIFT-7&8"));
    const ViewPtr top = ZVNWindowManager::topWindow();
    EXPECT_NE(pubtest::lastToast(top), "复制成功");
    testkit::advanceVirtualSeconds(0.12f);
    EXPECT_EQ(pubtest::lastToast(ZVNWindowManager::topWindow()), "复制成功");

    // A refused claim says why and reloads nothing; a granted one reloads the list.
    peer->setReply("Card1/receive", R"({"a":0,"b":"已领完"})");
    open->btn->sendTap();
    const Value claim = recordOf("Card1/receive");
    EXPECT_EQ(param(claim, "cardid"), "31");
    EXPECT_EQ(param(claim, "username"), "player1");
    EXPECT_EQ(param(claim, "xiaohao_id"), "s5");
    ASSERT_TRUE(pubtest::pump([] { return pubtest::lastToast(ZVNWindowManager::topWindow()) == "已领完"; }));
    EXPECT_TRUE(quiet("Sdkdetail1/card"));
    peer->setReply("Card1/receive", R"({"a":1,"b":"领取成功"})");
    peer->setReply("Sdkdetail1/card", R"([{"id":31,"name":"新手礼包","status":1,"code":"NEW-1"}])");
    open->btn->sendTap();
    recordOf("Card1/receive");
    ASSERT_TRUE(pubtest::pump([] { return pubtest::lastToast(ZVNWindowManager::topWindow()) == "领取成功"; }));
    EXPECT_EQ(param(recordOf("Sdkdetail1/card"), "lx"), "0");
    ASSERT_TRUE(pubtest::pump([&] { return gifts->numberOfRows() == 1; }));
    EXPECT_EQ(gifts->tableViewH, 120);

    // Another kind asks for its list; the kind shown asks for nothing; a list that is not an array keeps
    // what is shown.
    auto second = std::static_pointer_cast<UIButton>(gifts->btnsView->viewWithTag(11));
    peer->setReply("Sdkdetail1/card", R"({"lists":[]})");
    second->sendTap();
    EXPECT_TRUE(second->isSelected());
    EXPECT_FALSE(gifts->oneBtn->isSelected());
    EXPECT_EQ(param(recordOf("Sdkdetail1/card"), "lx"), "1");
    ASSERT_TRUE(waitToast(gifts->view(), "服务器错误"));
    EXPECT_EQ(gifts->numberOfRows(), 1);
    second->sendTap();
    EXPECT_TRUE(quiet("Sdkdetail1/card"));
    // A claim whose page closed before the reply reloads nothing and does not crash.
    peer->setReply("Card1/receive", R"({"a":1,"b":"晚到"})", "slow");
    gifts->tableView()->layoutSubviews();
    auto late = std::dynamic_pointer_cast<XWGiftCell>(gifts->tableView()->cellForRowAtIndex(0));
    ASSERT_TRUE(late);
    ValueMap unclaimed;
    unclaimed["id"] = Value(33);
    late->setDic(Value(unclaimed));
    late->btn->sendTap();
    std::weak_ptr<UIViewController> gone = gifts;
    window->setWindowHidden(true);
    window->setRootViewController(nullptr);
    gifts.reset();
    late.reset();
    EXPECT_TRUE(gone.expired());
    recordOf("Card1/receive");
    EXPECT_TRUE(quiet("Sdkdetail1/card"));
}

TEST_F(UserCentreWelfareTest, ActivitiesShowTheirEmptyStateTagsAndPages) {
    peer->setReply("Sdkdetail/gameActivity", R"({"lists":[],"now_page":1,"total_page":1})");
    auto activities = std::make_shared<XWActivityVC>();
    auto nav = XWNavigationController::make(activities);
    nav->view();
    activities->view()->setFrame(Rect(0, 0, 320, 400));
    activities->viewWillAppear();
    const Value request = recordOf("Sdkdetail/gameActivity");
    EXPECT_EQ(param(request, "type"), "ios");
    EXPECT_EQ(param(request, "pagecode"), "1");
    EXPECT_EQ(param(request, "gid"), "g7");
    ASSERT_TRUE(pubtest::pump([&] { return activities->tempView()->superview() == activities->view(); }));
    EXPECT_TRUE(activities->showRefreshHeader());
    ASSERT_TRUE(pubtest::pump([&] {
        return activities->refreshFooter() && activities->refreshFooter()->state() == RefreshFooter::State::NoMoreData;
    }));
    auto label = std::dynamic_pointer_cast<UILabel>(activities->tempView()->subviews().at(1));
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), "此游戏暂无活动，敬请期待哦~");

    // Pulled down: a page with posts takes the empty state away.
    peer->setReply("Sdkdetail/gameActivity",
                   R"({"lists":[{"flag":"热","flag_color":"#FF0000","post_title":"双倍","post_date":"12-01",)"
                   R"("pic1":"not a url","openurl":"https://h/a1"},{"flag":"新","flag_color":"blue",)"
                   R"("post_title":"登录有礼"}],"now_page":"1","total_page":"3"})");
    activities->refreshHeader()->beginRefreshing();
    EXPECT_EQ(param(recordOf("Sdkdetail/gameActivity"), "pagecode"), "1");
    // The rows show once the table reloads, on the tick after the reply.
    ASSERT_TRUE(pubtest::pump([&] {
        activities->tableView()->layoutSubviews();
        return activities->tableView()->cellForRowAtIndex(1) != nullptr;
    }));
    EXPECT_EQ(activities->tempView()->superview(), nullptr);
    auto hot = std::dynamic_pointer_cast<XWActivityCell>(activities->tableView()->cellForRowAtIndex(0));
    auto plain = std::dynamic_pointer_cast<XWActivityCell>(activities->tableView()->cellForRowAtIndex(1));
    ASSERT_TRUE(hot && plain);
    EXPECT_EQ(hot->tagL->text(), "热");
    EXPECT_EQ(hot->tagL->backgroundColor(), UIColor::rgb(255, 0, 0));
    EXPECT_EQ(plain->tagL->backgroundColor(), UIColor::clear());
    EXPECT_EQ(hot->nameL->text(), "双倍");
    EXPECT_EQ(hot->timeL->text(), "发布时间：12-01");
    EXPECT_EQ(hot->picView->image(), nullptr);

    // A failed next page is asked for again, not skipped.
    ASSERT_TRUE(pubtest::pump([&] { return activities->refreshFooter()->state() == RefreshFooter::State::Idle; }));
    peer->setReply("Sdkdetail/gameActivity", R"({})", "500");
    pullUp(activities->tableView());
    EXPECT_EQ(param(recordOf("Sdkdetail/gameActivity"), "pagecode"), "2");
    ASSERT_TRUE(pubtest::pump([&] { return activities->refreshFooter()->state() == RefreshFooter::State::Idle; }));
    EXPECT_EQ(activities->page, 1);
    peer->setReply("Sdkdetail/gameActivity", R"({"lists":[{"post_title":"第二页"}],"now_page":2,"total_page":9})");
    pullUp(activities->tableView());
    EXPECT_EQ(param(recordOf("Sdkdetail/gameActivity"), "pagecode"), "2");
    ASSERT_TRUE(pubtest::pump([&] { return activities->numberOfRows() == 3; }));
    // Only the first page sets the total.
    EXPECT_EQ(activities->totalPage, 3);
    activities->didSelectRow(0);
    auto web = std::dynamic_pointer_cast<XWSuWebVC>(nav->topViewController());
    ASSERT_TRUE(web);
    EXPECT_EQ(web->url, "https://h/a1");
    EXPECT_TRUE(web->isShowSuperVc);
}

TEST_F(UserCentreWelfareTest, ServerOpeningsShowTheirExplanationStatusesAndPages) {
    struct Case {
        const char* name;
        std::string reply;
        bool head;
        RefreshFooter::State footer;
    } cases[] = {
        {"dynamic, one page",
         R"({"auto":true,"lists":[{"servername":"一区","day":"12-01","hour":"10:00","status":1},)"
         R"({"servername":"二区","day":"12-02","hour":"20:00","status":"0"}],"now_page":1,"total_page":1})",
         true, RefreshFooter::State::NoMoreData},
        {"fixed, more pages",
         R"({"auto":0,"lists":[{"servername":"一区","day":"12-01","hour":"10:00","status":1},)"
         R"({"servername":"二区","status":0}],"now_page":"1","total_page":"2"})",
         false, RefreshFooter::State::Idle},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        peer->setReply("Server/lists2", c.reply);
        auto servers = std::make_shared<XWServerVC>();
        servers->view()->setFrame(Rect(0, 0, 320, 400));
        servers->viewWillAppear();
        const Value request = recordOf("Server/lists2");
        EXPECT_EQ(param(request, "gid"), "g7");
        EXPECT_EQ(param(request, "pagecode"), "1");
        EXPECT_FALSE(pubtest::hasParam(request, "username"));
        ASSERT_TRUE(pubtest::pump([&] { return servers->numberOfRows() == 2 && servers->refreshFooter(); }));
        // Finished once the table has reloaded, on the tick after the reply.
        ASSERT_TRUE(pubtest::pump([&] {
            servers->tableView()->layoutSubviews();
            return servers->tableView()->cellForRowAtIndex(1) && servers->refreshFooter()->state() == c.footer;
        }));
        EXPECT_FALSE(servers->showRefreshHeader());
        EXPECT_EQ(servers->showsHeadView(), c.head);
        EXPECT_EQ(servers->tableView()->frame().origin.y, c.head ? 80 : 0);
        if (c.head) {
            EXPECT_EQ(servers->headView()->frame().size.height, 80);
        }
        servers->tableView()->layoutSubviews();
        auto open = std::dynamic_pointer_cast<XWServerCell>(servers->tableView()->cellForRowAtIndex(0));
        auto coming = std::dynamic_pointer_cast<XWServerCell>(servers->tableView()->cellForRowAtIndex(1));
        ASSERT_TRUE(open && coming);
        EXPECT_EQ(open->serverL->text(), "一区");
        EXPECT_EQ(open->timeL->text(), "12-01 10:00");
        EXPECT_EQ(open->statusL->text(), "已开服");
        EXPECT_EQ(coming->statusL->text(), "未开服");
        EXPECT_EQ(coming->statusL->backgroundColor(), colorWithHexString("#6137E7"));
        EXPECT_FALSE(open->statusL->backgroundColor() == colorWithHexString("#6137E7"));
        if (c.footer != RefreshFooter::State::Idle) continue;
        // The next page, after a failed try at it, appends.
        pubtest::pump([] { return false; }, 30);
        peer->setReply("Server/lists2", R"({})", "500");
        pullUp(servers->tableView());
        EXPECT_EQ(param(recordOf("Server/lists2"), "pagecode"), "2");
        ASSERT_TRUE(pubtest::pump([&] { return servers->refreshFooter()->state() == RefreshFooter::State::Idle; }));
        peer->setReply("Server/lists2", R"({"lists":[{"servername":"三区"}],"now_page":2})");
        pullUp(servers->tableView());
        EXPECT_EQ(param(recordOf("Server/lists2"), "pagecode"), "2");
        ASSERT_TRUE(pubtest::pump([&] { return servers->numberOfRows() == 3; }));
        ASSERT_TRUE(
            pubtest::pump([&] { return servers->refreshFooter()->state() == RefreshFooter::State::NoMoreData; }));
    }
}

} // namespace
