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
#include "publisher/usercenter/XWSuAccountForms.h"
#include "publisher/usercenter/XWSuTabBarVC.h"
#include "publisher/usercenter/XWSuUserVC.h"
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

class UserCentrePagesTest : public pubtest::PublisherTest {
protected:
    static void SetUpTestSuite() { peer = new pubtest::ChannelPeer(); }
    static void TearDownTestSuite() {
        delete peer;
        peer = nullptr;
    }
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
    static pubtest::ChannelPeer* peer;
};

pubtest::ChannelPeer* UserCentrePagesTest::peer = nullptr;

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

} // namespace
