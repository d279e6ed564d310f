// The strategy tab's comment board, a comment's thread and their input bar, against the fake platform.
#include "PublisherTestSupport.h"
#include "kit/GLTestContext.h"
#include "kit/ImageCompare.h"
#include "kit/SceneRenderKit.h"

#include "device/linux/views/UIKeyboard.h"
#include "device/linux/views/UINavigationController.h"
#include "device/linux/views/UIWindow.h"
#include "device/linux/views/ViewSnapshot.h"
#include "device/linux/views/ViewOverlay.h"
#include "publisher/channel/PublisherJson.h"
#include "publisher/channel/ZezerOduz.h"
#include "publisher/channel/screens/UIViewExtension.h"
#include "publisher/channel/screens/XWShowLabel.h"
#include "publisher/channel/screens/XWSuWebVC.h"
#include "publisher/usercenter/XWPingTwoVC.h"
#include "publisher/usercenter/XWPingVC.h"
#include "publisher/usercenter/XWSuTabBarVC.h"
#include "publisher/usercenter/ZVNHelperBtn.h"

using namespace talvik2d;
using namespace talvik2d::publisher;
using namespace talvik2d::viewkit;
using pubtest::param;

namespace {

Value parsed(const std::string& json) {
    Value v;
    EXPECT_TRUE(parseJson(json, &v)) << json;
    return v;
}

// The file name of an image ("" for none).
std::string fileName(const ImagePtr& image) {
    if (!image) return "";
    const std::string& path = image->path();
    return path.substr(path.rfind('/') + 1);
}
std::string imageName(const std::shared_ptr<UIImageView>& view) { return fileName(view->image()); }

testing::AssertionResult framed(const Rect& actual, const Rect& expected) {
    if (actual.equals(expected)) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "frame (" << actual.origin.x << ", " << actual.origin.y << ", "
                                       << actual.size.width << ", " << actual.size.height << "), expected ("
                                       << expected.origin.x << ", " << expected.origin.y << ", " << expected.size.width
                                       << ", " << expected.size.height << ")";
}

const char* kTwoComments = R"({"a":1,"c":{"lists":[
    {"id":41,"full_name":"玩家甲","content":"好玩","createtime":"12-01","good":7,"isgood":0,"level":0},
    {"id":"42","full_name":"玩家乙","content":"一般","createtime":"12-02","good":"3","isgood":"1","level":2,
     "goldcoin":20}],"now_page":1,"total_page":1}})";

// Records the bar's requests to its page.
struct BarPage : XWInputViewDelegate {
    bool answersSendButton() const override { return answers; }
    void inputViewDidClickSendButton(XWInputView* bar) override { sent.push_back(bar->plainText()); }
    void inputViewDidChange(XWInputView*) override { ++changes; }
    bool answers = true;
    std::vector<std::string> sent;
    int changes = 0;
};

class CommentsTest : public pubtest::WithChannelPeer<pubtest::PublisherTest> {
protected:
    void SetUp() override {
        PublisherTest::SetUp();
        pubtest::resetScreens();
        UIScreen::mainScreen()->setSize(Size(320, 480));
        UIScreen::mainScreen()->setBottomSafeAreaInset(0);
        // Unlike the emoji keyboard's, so the tests see which one is up.
        UIKeyboard::setSystemHeight(260);
        ASSERT_GT(peer->port(), 0);
        // Requests an earlier test left unread.
        while (!peer->nextRecord(30).isNull()) {
        }
        peer->useAsApi();
        writeBundleFile("XW.plist", plistOf({{"DORVEX_GAMEID", "g7"}, {"DORVEX_APPID", "a9"}, {"DORVEX_AGENT", "ag"}}));
        // The pictures the rows name, so the tests see which one shows.
        testkit::RgbaImage dot;
        dot.width = dot.height = 2;
        dot.pixels.assign(16, 200);
        for (const char* name :
             {"xw_tab_ping_good0.png", "xw_tab_ping_good1.png", "xw_tab_ping_gold1.png", "xw_tab_ping_gold2.png",
              "xw_tab_ping_gold3.png", "xw_noPic.png", "xw_tab_emoji0.png", "xw_tab_emoji1.png"}) {
            writeBundleFile(name, "");
            ASSERT_TRUE(testkit::writePng(_dir + "/bundle/" + name, dot));
        }
        ZezerOduz* state = ZezerOduz::sharedInstance();
        state->setUserName(std::string("player1"));
        state->isHideSuspend = false;
    }
    void TearDown() override {
        pubtest::resetScreens();
        UIKeyboard::hide();
        UIKeyboard::setSystemHeight(216);
        UIScreen::mainScreen()->setSize(Size());
        UIScreen::mainScreen()->setBottomSafeAreaInset(0);
        PublisherTest::TearDown();
    }
    Value recordOf(const std::string& path) { return pubtest::recordOf(*peer, path); }
    bool waitToast(const ViewPtr& view, const std::string& text) {
        return pubtest::pump([&] { return pubtest::lastToast(view) == text; });
    }
    // The board as the player reaches it: the helper's centre, the strategy tab, its second segment.
    std::shared_ptr<XWPingVC> openBoard(const std::string& reply = kTwoComments) {
        peer->setReply("sdkhomexiao/index", R"({"a":1,"c":{"uinfo":{"user_login":"u1"},"coupon":{}}})");
        peer->setReply("Sdkdetail/gonglue", R"({"lists":[],"now_page":1,"total_page":1})");
        peer->setReply("Sdkcomments/get", reply);
        ZVNHelperBtn::shared()->doShowHelperVC();
        tabs = std::dynamic_pointer_cast<XWSuTabBarVC>(
            UIApplication::sharedApplication()->windows().back()->rootViewController());
        if (!tabs) return nullptr;
        tabs->setSelectedIndex(3);
        auto nav = std::dynamic_pointer_cast<UINavigationController>(tabs->viewControllers()[3]);
        strategy = std::dynamic_pointer_cast<XWSuStrategyVC>(nav->viewControllers()[0]);
        std::static_pointer_cast<UIButton>(strategy->topView->viewWithTag(11))->sendTap();
        return std::dynamic_pointer_cast<XWPingVC>(strategy->childViewControllers()[1]);
    }
    static std::shared_ptr<XWPingCell> cellOf(const std::shared_ptr<XWPingVC>& board, long row) {
        board->tableView()->layoutSubviews();
        return std::dynamic_pointer_cast<XWPingCell>(board->tableView()->cellForRowAtIndex(row));
    }
    std::shared_ptr<XWSuTabBarVC> tabs;
    std::shared_ptr<XWSuStrategyVC> strategy;
};

TEST(EmojiDeletion, TheEmojiEndingAtTheCursorGoesWhole) {
    struct Case {
        const char* name;
        std::string text;
        size_t cursor, units;
    } cases[] = {
        {"letter", "ab", 2, 1},
        {"skin tone", "a\U0001F44D\U0001F3FB", 5, 4},
        {"flag", "a\U0001F1E8\U0001F1F3", 5, 4},
        {"second flag", "\U0001F1E8\U0001F1F3\U0001F1FA\U0001F1F8", 8, 4},
        {"presentation selector", "x\u2600\uFE0F", 3, 2},
        {"plain emoji", "a\U0001F600", 3, 2},
        {"letter after an emoji", "\U0001F600a", 3, 1},
        {"two thumbs, the second", "\U0001F44D\U0001F3FB\U0001F44D", 6, 2},
        {"two thumbs, the first", "\U0001F44D\U0001F3FB\U0001F44D", 4, 4},
        {"extended range", "\U0001F914", 2, 2},
        {"lone indicator after a pair", "\U0001F1E8\U0001F1F3\U0001F1FA", 6, 1},
        {"Chinese", "好", 1, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(emojiUnitsEndingAt(c.text, c.cursor), c.units) << c.name;
}

// The bar alone on a page of a window, with a page that records its requests.
class InputBarTest : public CommentsTest {
protected:
    void SetUp() override {
        CommentsTest::SetUp();
        makePage(480);
    }
    void makePage(float pageHeight) {
        if (window) window->setWindowHidden(true);
        window = UIWindow::make(Rect(0, 0, 320, 480));
        root = std::make_shared<UIViewController>();
        window->setRootViewController(root);
        page = UIView::make(Rect(0, 0, 320, pageHeight));
        root->view()->addSubview(page);
        behind = UIButton::make(Rect(0, 100, 320, 100));
        behind->onTap = [this](UIButton*) { ++behindTaps; };
        page->addSubview(behind);
        bar = XWInputView::make();
        owner = std::make_shared<BarPage>();
        bar->delegate = owner;
        page->addSubview(bar);
        bar->setFrame(Rect(0, pageHeight - 44, 320, 44));
        window->makeKeyAndVisible();
        window->layoutSubviews();
        bar->layoutSubviews();
    }
    float lineHeight() { return measureText("", UIFont::system(16), bar->textView()->frame().size.width).height; }
    // Taps the text area through the overlay, as a finger does.
    void tapText() {
        const Rect f = bar->textView()->frameOnScreen();
        ASSERT_TRUE(ViewOverlay::tap(Vec2(f.origin.x + f.size.width / 2, f.origin.y + f.size.height / 2)));
    }
    WindowPtr window;
    std::shared_ptr<UIViewController> root;
    ViewPtr page;
    std::shared_ptr<UIButton> behind;
    int behindTaps = 0;
    std::shared_ptr<XWInputView> bar;
    std::shared_ptr<BarPage> owner;
};

TEST_F(InputBarTest, TheBarRestsAtOneLineAndGrowsWithItsTextUpToFourLines) {
    EXPECT_EQ(bar->heightThatFits(), 44);
    EXPECT_EQ(bar->keyboardType, XWInputView::kSystem);
    tapText();
    ASSERT_TRUE(bar->isFirstResponder());
    EXPECT_FALSE(bar->keepsPreModeTextViewWillEdited);
    const float line = lineHeight();
    ASSERT_GT(line, 10);
    EXPECT_FLOAT_EQ(bar->heightWithLine(1), line);
    EXPECT_FLOAT_EQ(bar->heightWithLine(3), 3 * line + 10);
    // Pasted lines are taken: the bar grows a line and 5 points each time, and stops at four.
    std::string text = "1";
    for (int lines = 1; lines <= 6; ++lines) {
        SCOPED_TRACE(lines);
        bar->textView()->setText("");
        bar->textView()->insertText(text);
        const int shown = std::min(lines, 4);
        EXPECT_FLOAT_EQ(bar->frame().size.height, static_cast<float>(shown) * line + 5.0f * (shown - 1) + 25);
        // It grows upwards: the bottom stays on the keyboard.
        EXPECT_FLOAT_EQ(bar->frame().getMaxY(), 480 - UIKeyboard::systemHeight());
        EXPECT_EQ(bar->plainText(), text);
        text += "\n" + std::to_string(lines + 1);
    }
    EXPECT_GT(owner->changes, 0);
}

TEST_F(InputBarTest, TheReturnKeySendsAndNeverBreaksALine) {
    tapText();
    ViewOverlay::typeText("你好");
    EXPECT_EQ(bar->plainText(), "你好");
    ViewOverlay::typeText("\n");
    EXPECT_EQ(owner->sent, std::vector<std::string>{"你好"});
    EXPECT_EQ(bar->plainText(), "你好");
    bar->sendBtn->sendTap();
    EXPECT_EQ(owner->sent.size(), 2u);
    // A page that does not answer: nothing is sent and still no line break.
    owner->answers = false;
    ViewOverlay::typeText("\n");
    bar->doSendBtnClick();
    EXPECT_EQ(owner->sent.size(), 2u);
    EXPECT_EQ(bar->plainText(), "你好");
}

TEST_F(InputBarTest, TheEmojiKeysInsertReplaceAndDeleteWholeEmoji) {
    bar->emojiBtn->sendTap();
    ASSERT_TRUE(bar->isFirstResponder());
    EXPECT_EQ(bar->keyboardType, XWInputView::kEmoji);
    auto sticker = bar->stickerKeyboard();
    EXPECT_EQ(UIKeyboard::inputView(), sticker);
    EXPECT_EQ(sticker->superview().get(), window.get());
    EXPECT_EQ(fileName(bar->emojiBtn->currentImage()), "xw_tab_emoji1.png");

    struct Step {
        const char* name;
        std::string before;
        UITextView::Range selection;
        std::function<void()> key;
        std::string after;
        size_t cursor;
    };
    const std::string thumb = "\U0001F44D\U0001F3FB";
    const std::vector<Step> steps = {
        {"delete a thumb with its tone", "a" + thumb, {5, 0}, [&] { sticker->deleteKey()->sendTap(); }, "a", 1},
        {"delete a flag", "a\U0001F1E8\U0001F1F3", {5, 0}, [&] { sticker->deleteKey()->sendTap(); }, "a", 1},
        {"delete a letter", "ab", {2, 0}, [&] { sticker->deleteKey()->sendTap(); }, "a", 1},
        {"delete at the start", "ab", {0, 0}, [&] { sticker->deleteKey()->sendTap(); }, "ab", 0},
        {"delete a selection", "abcd", {1, 2}, [&] { sticker->deleteKey()->sendTap(); }, "ad", 1},
        {"selection from the start", "abcd", {0, 2}, [&] { sticker->deleteKey()->sendTap(); }, "cd", 0},
        {"an emoji replaces the selection",
         "abcd",
         {1, 2},
         [&] { sticker->keys()[0]->sendTap(); },
         "a" + EmojiKeyboard::emoji()[0] + "d",
         3},
        {"an emoji at the cursor",
         "ab",
         {1, 0},
         [&] { sticker->keys()[1]->sendTap(); },
         "a" + EmojiKeyboard::emoji()[1] + "b",
         3},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        bar->textView()->setText(s.before);
        bar->textView()->setSelectedRange(s.selection);
        s.key();
        EXPECT_EQ(bar->plainText(), s.after);
        EXPECT_EQ(bar->textView()->selectedRange(), (UITextView::Range{s.cursor, 0}));
    }
    // The keyboard's send key asks the page, as the button does.
    sticker->sendKey()->sendTap();
    EXPECT_EQ(owner->sent.size(), 1u);
    // The emoji key toggles back to the system keyboard.
    bar->emojiBtn->sendTap();
    EXPECT_EQ(bar->keyboardType, XWInputView::kSystem);
    EXPECT_EQ(UIKeyboard::inputView(), nullptr);
    EXPECT_FALSE(sticker->superview());
    EXPECT_EQ(fileName(bar->emojiBtn->currentImage()), "xw_tab_emoji0.png");
}

TEST_F(InputBarTest, ATouchOutsideTheBarOnlyPutsTheKeyboardAway) {
    ASSERT_TRUE(ViewOverlay::tap(Vec2(160, 150)));
    EXPECT_EQ(behindTaps, 1);
    tapText();
    ASSERT_TRUE(bar->isFirstResponder());
    ViewOverlay::typeText("留着");
    ASSERT_TRUE(ViewOverlay::tap(Vec2(160, 150)));
    EXPECT_EQ(behindTaps, 1);
    EXPECT_FALSE(bar->isFirstResponder());
    EXPECT_FALSE(UIKeyboard::isShown());
    EXPECT_TRUE(bar->keepsPreModeTextViewWillEdited);
    EXPECT_EQ(bar->keyboardType, XWInputView::kNone);
    EXPECT_TRUE(framed(bar->frame(), Rect(0, 436, 320, 44)));
    EXPECT_EQ(bar->plainText(), "留着");
    // At rest again, the page's touches are its own.
    ASSERT_TRUE(ViewOverlay::tap(Vec2(160, 150)));
    EXPECT_EQ(behindTaps, 2);
}

TEST_F(InputBarTest, TheBarSitsOnTheKeyboardInsideAndOutsideTheTabBar) {
    struct Case {
        const char* name;
        float inset, pageHeight, restingY;
    } cases[] = {
        {"full screen", 0, 480, 436},
        {"full screen, with an inset", 34, 480, 402},
        {"above the tab bar", 0, 480 - 49, 480 - 49 - 44},
        {"above the taller tab bar", 34, 480 - 83, 480 - 83 - 44},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UIScreen::mainScreen()->setBottomSafeAreaInset(c.inset);
        makePage(c.pageHeight);
        tapText();
        ASSERT_TRUE(bar->isFirstResponder());
        // Its bottom touches the keyboard's top on the screen, whatever lies under the page.
        EXPECT_FLOAT_EQ(bar->frameOnScreen().getMaxY(), 480 - UIKeyboard::systemHeight());
        EXPECT_FLOAT_EQ(bar->frame().size.height, lineHeight() + 25);
        // The filler under it reaches the screen's bottom.
        ASSERT_TRUE(bar->bottomBGView->superview());
        EXPECT_FLOAT_EQ(bar->bottomBGView->frame().origin.y, bar->frame().getMaxY());
        bar->emojiBtn->sendTap();
        EXPECT_FLOAT_EQ(bar->frameOnScreen().getMaxY(), 480 - EmojiKeyboard::fittingHeight());
        bar->resignFirstResponder();
        EXPECT_TRUE(framed(bar->frame(), Rect(0, c.restingY, 320, 44)));
        EXPECT_FALSE(bar->bottomBGView->superview());
    }
}

TEST_F(CommentsTest, TheBoardAsksByPopularityFirstAndByTheChosenOrderAfter) {
    auto board = openBoard();
    ASSERT_TRUE(board);
    const Value first = recordOf("Sdkcomments/get");
    EXPECT_EQ(param(first, "px"), "1");
    EXPECT_EQ(param(first, "pagecode"), "1");
    EXPECT_EQ(param(first, "username"), "player1");
    EXPECT_EQ(param(first, "gid"), "g7");
    EXPECT_EQ(param(first, "appid"), "a9");
    EXPECT_EQ(board->menu->title(), "按热度");
    ASSERT_TRUE(pubtest::pump([&] { return board->numberOfRows() == 2; }));
    EXPECT_TRUE(board->showRefreshFooter());
    EXPECT_TRUE(board->showRefreshHeader());
    // Laid out in the tab: banner, title bar, table, the bar at the bottom.
    const float h = board->view()->bounds().size.height;
    EXPECT_TRUE(framed(board->picView->frame(), Rect(0, 0, 320, 44)));
    EXPECT_TRUE(framed(board->topView->frame(), Rect(0, 54, 320, 30)));
    EXPECT_TRUE(framed(board->inputView()->frame(), Rect(0, h - 44, 320, 44)));
    EXPECT_TRUE(framed(board->tableView()->frame(), Rect(0, 84, 320, h - 44 - 84)));
    EXPECT_FLOAT_EQ(board->view()->frameOnScreen().getMaxY(), 480 - 49);

    peer->setReply("Sdkcomments/get", R"({"a":1,"c":{"lists":[{"id":9,"content":"新"}],"now_page":1,"total_page":1}})");
    board->menu->open();
    ASSERT_EQ(board->menu->optionButtons().size(), 2u);
    EXPECT_EQ(board->menu->optionButtons()[0]->currentTitle(), "按时间");
    board->menu->optionButtons()[0]->sendTap();
    const Value byTime = recordOf("Sdkcomments/get");
    EXPECT_EQ(param(byTime, "px"), "0");
    EXPECT_EQ(param(byTime, "pagecode"), "1");
    EXPECT_EQ(board->flag, 0);
    EXPECT_EQ(board->menu->title(), "按时间");
    ASSERT_TRUE(pubtest::pump([&] { return board->numberOfRows() == 1; }));
    EXPECT_EQ(board->rows[0]->Id, 9);
}

TEST_F(CommentsTest, RowsShowTheirLikesRibbonsAndBadges) {
    struct Case {
        const char* name;
        std::string json;
        std::string goodIcon;
        bool likeEnabled;
        std::string count;
        bool ribbonHidden;
        std::string goldPic, goldText, goldColour;
        bool vipHidden, payHidden;
        float payLeft;
    } cases[] = {
        {"liked, no level", R"({"isgood":1,"good":5,"level":0})", "xw_tab_ping_good1.png", false, "5", true, "", "", "",
         true, true, 5},
        {"level 1, both badges",
         R"({"isgood":0,"good":"7","level":1,"goldcoin":"10","vippic":"http://127.0.0.1:1/v.png",
            "paypic":{"pic":"http://127.0.0.1:1/p.png"}})",
         "xw_tab_ping_good0.png", true, "7", false, "xw_tab_ping_gold1.png", "奖励10金币", "#6137E7", false, false, 60},
        {"level 3, title badge only", R"({"level":3,"goldcoin":30,"paypic":{"pic":"x"},"vippic":""})",
         "xw_tab_ping_good0.png", true, "0", false, "xw_tab_ping_gold3.png", "奖励30金币", "#e6a04d", true, false, 5},
        {"wrong shapes", R"({"good":[1],"isgood":{},"level":"abc","paypic":[],"vippic":7,"content":{}})",
         "xw_tab_ping_good0.png", true, "0", true, "", "", "", false, true, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto cell = std::make_shared<XWPingCell>();
        cell->setModel(XWPingModel::fromReply(parsed(c.json)));
        EXPECT_EQ(imageName(cell->goodIcon), c.goodIcon);
        EXPECT_EQ(cell->goodBtn->isEnabled(), c.likeEnabled);
        EXPECT_EQ(cell->numberL->text(), c.count);
        EXPECT_EQ(cell->goldView->hidden(), c.ribbonHidden);
        if (!c.ribbonHidden) {
            EXPECT_EQ(imageName(cell->goldPicView), c.goldPic);
            EXPECT_EQ(cell->goldL->text(), c.goldText);
            EXPECT_EQ(cell->goldL->textColor(), colorWithHexString(c.goldColour));
        }
        EXPECT_EQ(cell->vipPic->hidden(), c.vipHidden);
        EXPECT_EQ(cell->payPic->hidden(), c.payHidden);
        if (!c.payHidden) {
            EXPECT_EQ(cell->payPicLeft, c.payLeft);
        }
        EXPECT_EQ(imageName(cell->iconView), "xw_noPic.png");
    }
}

// A row of the board drawn: its level ribbon's picture (a red square here) lies turned by -45 degrees,
// a diamond about the square's centre, and its text turns with it.
TEST_F(CommentsTest, TheLevelRibbonIsDrawnTurnedAcrossTheCard) {
    if (!testkit::sharedGLContext()) GTEST_SKIP() << "no offscreen GL context";
    pubtest::frameTarget();
    testkit::RgbaImage red;
    red.width = red.height = 4;
    for (int i = 0; i < 16; ++i) red.pixels.insert(red.pixels.end(), {255, 0, 0, 255});
    ASSERT_TRUE(testkit::writePng(_dir + "/bundle/xw_tab_ping_gold2.png", red));
    auto board = openBoard(R"({"a":1,"c":{"lists":[{"id":42,"full_name":"Ann","content":"fine","createtime":"12-02",
        "good":3,"isgood":1,"level":2,"goldcoin":20}],"now_page":1,"total_page":1}})");
    ASSERT_TRUE(board);
    ASSERT_TRUE(pubtest::pump([&] { return board->numberOfRows() == 1; }));
    const auto cell = cellOf(board, 0);
    ASSERT_TRUE(cell);
    ASSERT_FALSE(cell->goldView->hidden());
    // Latin text: the picture must not depend on which CJK faces the machine has.
    cell->goldL->setText("20 coins");
    const std::string path = _dir + "/row.png";
    ASSERT_TRUE(ViewSnapshot::capture(cell.get(), path));
    testkit::RgbaImage image;
    ASSERT_TRUE(testkit::readPng(path, image));
    // The picture's centre in the row: the card at (12, 6), the ribbon 100 from its right end, 24 above
    // its bottom.
    const Rect row = cell->bounds();
    const int cx = static_cast<int>(12 + (row.size.width - 24) - 100 + 10);
    const int cy = static_cast<int>(6 + (row.size.height - 12) - 24 + 10);
    struct Pixel {
        const char* name;
        int dx, dy;
        bool red;
    } pixels[] = {
        {"centre", 0, 0, true},
        {"the diamond's top, above the square", 0, -12, true},
        {"the diamond's left point, left of the square", -12, 0, true},
        {"the diamond's bottom, below the square", 0, 12, true},
        {"the square's top-left corner", -8, -8, false},
        {"the square's top-right corner", 8, -8, false},
        {"the square's bottom-right corner", 8, 8, false},
    };
    for (const Pixel& p : pixels) {
        SCOPED_TRACE(p.name);
        const uint8_t* at = &image.pixels[(static_cast<size_t>(cy + p.dy) * image.width + cx + p.dx) * 4];
        const bool isRed = at[0] > 200 && at[1] < 60 && at[2] < 60;
        EXPECT_EQ(isRed, p.red) << "rgb " << int(at[0]) << " " << int(at[1]) << " " << int(at[2]);
    }
    EXPECT_TRUE(testkit::matchesGoldenImage("views/comment_row_ribbon", image, 3, 0.01));
}

TEST_F(CommentsTest, ALikeCountsOnceAndARefusedOneChangesNothing) {
    auto board = openBoard();
    ASSERT_TRUE(board);
    ASSERT_TRUE(pubtest::pump([&] { return board->numberOfRows() == 2; }));
    auto cell = cellOf(board, 0);
    ASSERT_TRUE(cell);
    ASSERT_TRUE(cell->goodBtn->isEnabled());

    peer->setReply("Sdkcomments/good", R"({"a":0,"b":"稍后再试"})");
    cell->goodBtn->sendTap();
    Value like = recordOf("Sdkcomments/good");
    const Value* params = member(like, "params");
    ASSERT_TRUE(params && params->getType() == Value::Type::MAP);
    EXPECT_EQ(params->asValueMap().size(), 3u);
    EXPECT_EQ(param(like, "comments_id"), "41");
    EXPECT_EQ(param(like, "username"), "player1");
    EXPECT_EQ(param(like, "appid"), "a9");
    pubtest::pump([] { return false; }, 200);
    EXPECT_EQ(board->rows[0]->good, 7);
    EXPECT_TRUE(cell->goodBtn->isEnabled());
    EXPECT_EQ(pubtest::lastToast(board->view()), "");

    peer->setReply("Sdkcomments/good", R"({"a":1})");
    cell->goodBtn->sendTap();
    recordOf("Sdkcomments/good");
    ASSERT_TRUE(pubtest::pump([&] { return board->rows[0]->good == 8; }));
    EXPECT_EQ(board->rows[0]->isgood, 1);
    EXPECT_EQ(cell->numberL->text(), "8");
    EXPECT_FALSE(cell->goodBtn->isEnabled());
    EXPECT_EQ(imageName(cell->goodIcon), "xw_tab_ping_good1.png");
    // A disabled button asks nothing more.
    cell->goodBtn->sendTap();
    EXPECT_TRUE(pubtest::recordOf(*peer, "Sdkcomments/good", 300).isNull());

    // A like whose row shows another comment by the time it is answered counts for its own record only.
    peer->setReply("Sdkcomments/good", R"({"a":1})", "slow");
    auto other = std::make_shared<XWPingCell>();
    const PingPtr first = XWPingModel::fromReply(parsed(R"({"id":1,"good":1})"));
    const PingPtr second = XWPingModel::fromReply(parsed(R"({"id":2,"good":4})"));
    other->setModel(first);
    other->doGoodBtnClick();
    other->setModel(second);
    recordOf("Sdkcomments/good");
    ASSERT_TRUE(pubtest::pump([&] { return first->good == 2; }));
    EXPECT_EQ(other->numberL->text(), "4");
    EXPECT_TRUE(other->goodBtn->isEnabled());
}

TEST_F(CommentsTest, ARefusedFirstPageSaysWhyAndKeepsTheRows) {
    auto board = openBoard();
    ASSERT_TRUE(board);
    ASSERT_TRUE(pubtest::pump([&] { return board->numberOfRows() == 2; }));
    peer->setReply("Sdkcomments/get", R"({"a":0,"b":"评论已关闭"})");
    board->refreshHeader()->beginRefreshing();
    recordOf("Sdkcomments/get");
    ASSERT_TRUE(waitToast(board->view(), "评论已关闭"));
    EXPECT_EQ(board->numberOfRows(), 2);
    ASSERT_TRUE(pubtest::pump([&] { return !board->refreshHeader()->isRefreshing(); }));
    // A failed one ends the pull without a word.
    peer->setReply("Sdkcomments/get", "{}", "500");
    board->refreshHeader()->beginRefreshing();
    recordOf("Sdkcomments/get");
    ASSERT_TRUE(pubtest::pump([&] { return !board->refreshHeader()->isRefreshing(); }));
    EXPECT_EQ(board->numberOfRows(), 2);
}

TEST_F(CommentsTest, NextPagesNeverSkipOneAfterAFailureOrARefusal) {
    auto board = openBoard(R"({"a":1,"c":{"lists":[{"id":1}],"now_page":1,"total_page":"3"}})");
    ASSERT_TRUE(board);
    recordOf("Sdkcomments/get");
    ASSERT_TRUE(pubtest::pump([&] { return board->numberOfRows() == 1; }));
    pubtest::pump([] { return false; }, 50);
    struct Step {
        const char* name;
        std::string reply, fault, pagecode;
        long rows;
        int page;
        RefreshFooter::State footer;
    };
    const std::vector<Step> steps = {
        {"page 2 fails", "{}", "500", "2", 1, 1, RefreshFooter::State::Idle},
        {"page 2 refused", R"({"a":0,"b":"忙"})", "", "2", 1, 1, RefreshFooter::State::Idle},
        {"page 2", R"({"a":1,"c":{"lists":[{"id":2}],"now_page":2}})", "", "2", 2, 2, RefreshFooter::State::Idle},
        {"page 3", R"({"a":1,"c":{"lists":[{"id":3}],"now_page":"3"}})", "", "3", 3, 3,
         RefreshFooter::State::NoMoreData},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        peer->setReply("Sdkcomments/get", s.reply, s.fault);
        board->refreshFooter()->beginRefreshing();
        EXPECT_EQ(param(recordOf("Sdkcomments/get"), "pagecode"), s.pagecode);
        ASSERT_TRUE(pubtest::pump([&] { return board->refreshFooter()->state() != RefreshFooter::State::Refreshing; }));
        EXPECT_EQ(board->numberOfRows(), s.rows);
        EXPECT_EQ(board->page, s.page);
        EXPECT_EQ(board->refreshFooter()->state(), s.footer);
    }
}

TEST_F(CommentsTest, APullUpInTheTickOfTheFirstPageStillLoadsAfterItFails) {
    auto board = openBoard(R"({"a":1,"c":{"lists":[{"id":1}],"now_page":1,"total_page":2}})");
    ASSERT_TRUE(board);
    recordOf("Sdkcomments/get");
    // The first page has just been applied; its footer ending comes a tick later.
    ASSERT_TRUE(pubtest::pump([&] { return board->numberOfRows() == 1; }));
    ASSERT_TRUE(board->refreshFooter());
    peer->setReply("Sdkcomments/get", "{}", "500");
    board->refreshFooter()->beginRefreshing();
    EXPECT_EQ(param(recordOf("Sdkcomments/get"), "pagecode"), "2");
    ASSERT_TRUE(pubtest::pump([&] { return board->refreshFooter()->state() != RefreshFooter::State::Refreshing; }));
    EXPECT_EQ(board->page, 1);
    // Not "no more data": page 2 is still to come, and the next pull asks for it.
    EXPECT_EQ(board->refreshFooter()->state(), RefreshFooter::State::Idle);
    peer->setReply("Sdkcomments/get", R"({"a":1,"c":{"lists":[{"id":2}],"now_page":2}})");
    board->refreshFooter()->beginRefreshing();
    EXPECT_EQ(param(recordOf("Sdkcomments/get"), "pagecode"), "2");
    ASSERT_TRUE(pubtest::pump([&] { return board->numberOfRows() == 2; }));
}

TEST_F(CommentsTest, SendingPostsTheBarsTextAndATransportFailureGivesItBack) {
    auto board = openBoard();
    ASSERT_TRUE(board);
    auto bar = board->inputView();
    EXPECT_EQ(bar->delegate.lock().get(), static_cast<XWInputViewDelegate*>(board.get()));
    // Empty: sent as it is, and the platform's word shown.
    peer->setReply("Sdkcomments/commit", R"({"a":0,"b":"内容不能为空"})");
    bar->doSendBtnClick();
    Value commit = recordOf("Sdkcomments/commit");
    EXPECT_TRUE(pubtest::hasParam(commit, "content"));
    EXPECT_EQ(param(commit, "content"), "");
    EXPECT_FALSE(pubtest::hasParam(commit, "pid"));
    EXPECT_EQ(param(commit, "gid"), "g7");
    ASSERT_TRUE(waitToast(board->view(), "内容不能为空"));

    struct Case {
        const char* name;
        std::string text, fault, reply, toast, left;
    } cases[] = {
        {"accepted", "好玩&px=0", "", R"({"a":1,"b":"评论成功"})", "评论成功", ""},
        {"lost on the way", "再来一次", "500", "{}", "服务器错误", "再来一次"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        peer->setReply("Sdkcomments/commit", c.reply, c.fault);
        bar->textView()->becomeFirstResponder();
        bar->textView()->insertText(c.text);
        bar->doSendBtnClick();
        // Cleared at once, the keyboard down.
        EXPECT_EQ(bar->plainText(), "");
        EXPECT_FALSE(bar->isFirstResponder());
        EXPECT_EQ(param(recordOf("Sdkcomments/commit"), "content"), c.text);
        ASSERT_TRUE(waitToast(board->view(), c.toast));
        EXPECT_EQ(bar->plainText(), c.left);
        EXPECT_EQ(board->numberOfRows(), 2);
        bar->clearText();
    }
}

TEST_F(CommentsTest, TheBannerAndATitleBadgeOpenTheirPages) {
    auto board = openBoard();
    ASSERT_TRUE(board);
    ASSERT_TRUE(pubtest::pump([&] { return board->numberOfRows() == 2; }));
    const std::string base = peer->url("/api/");
    struct Case {
        const char* name;
        std::function<void()> tap;
        std::string title, url;
    } cases[] = {
        {"banner", [&] { board->picView->onTap(); }, "评论规则", base + "Agreement/yz"},
        {"title badge", [&] { cellOf(board, 0)->goToWebVc(); }, "用户头衔等级说明", base + "Agreement/tx"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.tap();
        auto nav = board->navigationController();
        auto web = std::dynamic_pointer_cast<XWSuWebVC>(nav->topViewController());
        ASSERT_TRUE(web);
        EXPECT_EQ(web->name, c.title);
        EXPECT_EQ(web->url, c.url);
        EXPECT_TRUE(web->isShowSuperVc);
        nav->popViewController(false);
    }
}

TEST_F(CommentsTest, AThreadShowsItsCommentRepliesAndAnswersIt) {
    auto board = openBoard();
    ASSERT_TRUE(board);
    ASSERT_TRUE(pubtest::pump([&] { return board->numberOfRows() == 2; }));
    recordOf("Sdkcomments/get");
    peer->setReply(
        "Sdkcomments/listscomments",
        R"({"a":1,"c":{"lists":[{"id":50,"full_name":"丙","content":"同意"}],"now_page":1,"total_page":1}})");
    board->didSelectRow(0);
    auto nav = board->navigationController();
    auto thread = std::dynamic_pointer_cast<XWPingTwoVC>(nav->topViewController());
    ASSERT_TRUE(thread);
    EXPECT_EQ(thread->headModel, board->rows[0]);
    const Value list = recordOf("Sdkcomments/listscomments");
    EXPECT_EQ(param(list, "comments_id"), "41");
    EXPECT_EQ(param(list, "pagecode"), "1");
    EXPECT_FALSE(pubtest::hasParam(list, "px"));
    ASSERT_TRUE(pubtest::pump([&] { return thread->numberOfRows() == 1; }));
    // Shown once the push has ended.
    ASSERT_TRUE(pubtest::pump([&] { return thread->tableView()->tableHeaderView() != nullptr; }));
    EXPECT_TRUE(thread->showRefreshFooter());
    EXPECT_FALSE(thread->showRefreshHeader());
    EXPECT_EQ(thread->navTitleL->text(), "评论");

    // The head: the comment's text height plus 147.5, measured once per record.
    auto head = thread->headView();
    const float expected = getHeightWithText("好玩", 320 - 32, 13) + 147.5f;
    EXPECT_FLOAT_EQ(head->frame().size.height, expected);
    EXPECT_EQ(thread->tableView()->tableHeaderView(), head);
    EXPECT_FLOAT_EQ(thread->tableView()->rectForRow(0).origin.y, expected);
    board->rows[0]->content = std::string(400, 'x');
    EXPECT_FLOAT_EQ(static_cast<float>(board->rows[0]->headH()), expected);
    EXPECT_EQ(head->nameL->text(), "玩家甲");

    // Liked in the thread, the board's record counts it.
    peer->setReply("Sdkcomments/good", R"({"a":1})");
    head->goodBtn->sendTap();
    EXPECT_EQ(param(recordOf("Sdkcomments/good"), "comments_id"), "41");
    ASSERT_TRUE(pubtest::pump([&] { return board->rows[0]->good == 8; }));
    EXPECT_EQ(head->goodL->text(), "8");
    EXPECT_FALSE(head->goodBtn->isEnabled());

    // A reply names the comment it answers.
    peer->setReply("Sdkcomments/commit", R"({"a":1,"b":"回复成功"})");
    thread->inputView()->textView()->insertText("+1");
    thread->inputView()->doSendBtnClick();
    const Value commit = recordOf("Sdkcomments/commit");
    EXPECT_EQ(param(commit, "pid"), "41");
    EXPECT_EQ(param(commit, "content"), "+1");
    ASSERT_TRUE(waitToast(thread->view(), "回复成功"));
    EXPECT_EQ(thread->numberOfRows(), 1);
}

TEST_F(CommentsTest, AThreadIsLaidOutForBothBarHeightsAndItsLateRepliesFindNoPage) {
    for (const float inset : {0.0f, 34.0f}) {
        SCOPED_TRACE(inset);
        UIScreen::mainScreen()->setBottomSafeAreaInset(inset);
        auto board = openBoard();
        ASSERT_TRUE(board);
        ASSERT_TRUE(pubtest::pump([&] { return board->numberOfRows() == 2; }));
        peer->setReply("Sdkcomments/listscomments", R"({"a":0,"b":"暂无回复"})");
        board->didSelectRow(1);
        auto thread = std::dynamic_pointer_cast<XWPingTwoVC>(board->navigationController()->topViewController());
        ASSERT_TRUE(thread);
        EXPECT_EQ(param(recordOf("Sdkcomments/listscomments"), "comments_id"), "42");
        ASSERT_TRUE(waitToast(thread->view(), "暂无回复"));
        ASSERT_TRUE(pubtest::pump([&] { return thread->tableView()->tableHeaderView() != nullptr; }));
        EXPECT_EQ(thread->numberOfRows(), 0);
        EXPECT_FALSE(thread->showRefreshFooter());
        const float d = inset > 0 ? 34 : 0;
        const float h = thread->view()->bounds().size.height;
        EXPECT_FLOAT_EQ(thread->inputView()->frame().getMaxY(), h - d);
        EXPECT_FLOAT_EQ(thread->tableView()->frameOnScreen().origin.y, inset > 0 ? 88 : 64);
        EXPECT_FLOAT_EQ(thread->tableView()->frame().getMaxY(), h - d - 44);
        pubtest::resetScreens();
    }
    // Closed before its replies arrive: nothing is left to update and nothing breaks.
    UIScreen::mainScreen()->setBottomSafeAreaInset(0);
    peer->setReply("Sdkcomments/listscomments", R"({"a":1,"c":{"lists":[{"id":1}],"now_page":1,"total_page":1}})",
                   "slow");
    std::weak_ptr<UIViewController> gone;
    {
        auto thread = std::make_shared<XWPingTwoVC>();
        thread->setHeadModel(XWPingModel::fromReply(parsed(R"({"id":5})")));
        thread->view();
        gone = thread;
    }
    EXPECT_TRUE(gone.expired());
    recordOf("Sdkcomments/listscomments");
    pubtest::pump([] { return false; }, 700);
}

} // namespace
