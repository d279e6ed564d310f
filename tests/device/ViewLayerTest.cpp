// The view layer drawn above the game: hit testing and touch routing, cell reuse, paging, text input,
// animations on virtual time, controllers, and what the frames show.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "device/linux/views/CountDownButton.h"
#include "device/linux/views/RefreshControl.h"
#include "device/linux/views/UIAlertController.h"
#include "device/linux/views/UIButton.h"
#include "device/linux/views/UINavigationController.h"
#include "device/linux/views/UIPasteboard.h"
#include "device/linux/views/UITabBarController.h"
#include "device/linux/views/UITableView.h"
#include "device/linux/views/UITextField.h"
#include "device/linux/views/UIWindow.h"
#include "device/linux/views/ViewAnimation.h"
#include "device/linux/views/ViewOverlay.h"
#include "device/linux/views/ViewPainter.h"
#include "device/linux/views/ViewSnapshot.h"
#include "kit/ImageCompare.h"
#include "kit/SceneRenderKit.h"
#include "kit/VirtualTime.h"
#include "runtime/Director.h"
#include "runtime/EventDispatcher.h"
#include "runtime/EventListenerTouchOneByOne.h"
#include "runtime/Scheduler.h"
#include "device/Image.h"
#include "scene/extras/RenderTexture.h"
#include "scene/graph/LayerColor.h"
#include "scene/graph/Scene.h"

using namespace talvik2d;
using namespace talvik2d::viewkit;

namespace {

class ViewLayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        UIApplication::sharedApplication()->reset();
        ViewAnimation::resetAll();
        UIScreen::mainScreen()->setSize(Size(480, 320));
        UIScreen::mainScreen()->setBottomSafeAreaInset(0);
    }
    void TearDown() override {
        UIApplication::sharedApplication()->reset();
        ViewAnimation::resetAll();
        UIScreen::mainScreen()->setSize(Size());
    }
    static WindowPtr shownWindow(const Rect& frame, const UIColor& background) {
        WindowPtr w = UIWindow::make(frame);
        w->setBackgroundColor(background);
        w->makeKeyAndVisible();
        return w;
    }
};

TEST_F(ViewLayerTest, TouchesGoToTheFrontWindowAndPassThroughClearAreas) {
    const WindowPtr game = UIApplication::sharedApplication()->mainWindow();
    auto button = UIButton::make(Rect(10, 10, 100, 40));
    int taps = 0;
    button->onTap = [&taps](UIButton*) { ++taps; };
    game->addSubview(button);
    // A dimmed window over everything takes every touch, even where it has no view.
    const WindowPtr modal = shownWindow(Rect(0, 0, 480, 320), UIColor::black(0.5f));
    EXPECT_TRUE(ViewOverlay::tap(Vec2(50, 30)));
    EXPECT_EQ(taps, 0);
    modal->setWindowHidden(true);
    EXPECT_TRUE(ViewOverlay::tap(Vec2(50, 30)));
    EXPECT_EQ(taps, 1);
    // The clear main window lets the game have what no view of it takes.
    EXPECT_FALSE(ViewOverlay::tap(Vec2(300, 200)));
    // Hidden, transparent and non-interactive views take nothing.
    button->setAlpha(0);
    EXPECT_FALSE(ViewOverlay::tap(Vec2(50, 30)));
    button->setAlpha(1);
    button->setUserInteractionEnabled(false);
    EXPECT_FALSE(ViewOverlay::tap(Vec2(50, 30)));
    button->setUserInteractionEnabled(true);
    // A touch that leaves the button before it ends is no tap; a translated button is hit where it shows.
    EXPECT_TRUE(ViewOverlay::drag(Vec2(50, 30), Vec2(300, 200)));
    EXPECT_EQ(taps, 1);
    button->setTranslation(Vec2(200, 0));
    EXPECT_FALSE(ViewOverlay::tap(Vec2(50, 30)));
    EXPECT_TRUE(ViewOverlay::tap(Vec2(250, 30)));
    EXPECT_EQ(taps, 2);
}

// A card of 200 x 100 centred at (240, 160), turned about its centre, with a button in its top-left corner.
TEST_F(ViewLayerTest, RotatedViewsAreHitAndConvertWhereTheyShow) {
    const WindowPtr window = shownWindow(Rect(0, 0, 480, 320), UIColor::black(0.5f));
    auto card = UIView::make(Rect(140, 110, 200, 100));
    auto button = UIButton::make(Rect(0, 0, 40, 40));
    int taps = 0;
    button->onTap = [&taps](UIButton*) { ++taps; };
    card->addSubview(button);
    window->addSubview(card);
    constexpr float kQuarter = 1.5707963f;
    enum Hit { WINDOW, CARD, BUTTON };
    struct Case {
        const char* name;
        float rotation;
        Vec2 point;
        Hit hit;
    } cases[] = {
        {"unturned, the card's right end", 0, Vec2(330, 160), CARD},
        {"unturned, the button", 0, Vec2(145, 115), BUTTON},
        {"quarter, above the unturned card", kQuarter, Vec2(240, 100), CARD},
        {"quarter, the unturned card's right end", kQuarter, Vec2(330, 160), WINDOW},
        {"quarter, the button turned to the top right", kQuarter, Vec2(285, 65), BUTTON},
        {"quarter, where the button was", kQuarter, Vec2(145, 115), WINDOW},
        {"-45, the centre", -kQuarter / 2, Vec2(240, 160), CARD},
        {"-45, the unturned card's right end", -kQuarter / 2, Vec2(330, 160), WINDOW},
        {"-45, beyond the unturned card's top", -kQuarter / 2, Vec2(300, 100), CARD},
        {"-45, the button turned to the left", -kQuarter / 2, Vec2(162, 195), BUTTON},
        {"-45, where the button was", -kQuarter / 2, Vec2(150, 120), WINDOW},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        card->setRotation(c.rotation);
        const ViewPtr hit = UIApplication::sharedApplication()->hitTest(c.point);
        const ViewPtr expected = c.hit == BUTTON ? ViewPtr(button) : c.hit == CARD ? card : ViewPtr(window);
        EXPECT_EQ(hit, expected);
        // The touch reaches the button in its own coordinates, so only a tap inside it counts.
        const int before = taps;
        EXPECT_TRUE(ViewOverlay::tap(c.point));
        EXPECT_EQ(taps - before, c.hit == BUTTON ? 1 : 0);
    }
    // The card's top-left corner, turned a quarter clockwise, lies at the top right; and back again.
    card->setRotation(kQuarter);
    struct Corner {
        Vec2 local, screen;
    } corners[] = {{Vec2(0, 0), Vec2(290, 60)}, {Vec2(200, 100), Vec2(190, 260)}, {Vec2(100, 50), Vec2(240, 160)}};
    for (const Corner& c : corners) {
        const Vec2 screen = card->convertToScreen(c.local);
        EXPECT_NEAR(screen.x, c.screen.x, 1e-3f);
        EXPECT_NEAR(screen.y, c.screen.y, 1e-3f);
        const Vec2 back = card->convertFromScreen(c.screen);
        EXPECT_NEAR(back.x, c.local.x, 1e-3f);
        EXPECT_NEAR(back.y, c.local.y, 1e-3f);
    }
    const Rect box = card->frameOnScreen();
    EXPECT_NEAR(box.origin.x, 190, 1e-3f);
    EXPECT_NEAR(box.origin.y, 60, 1e-3f);
    EXPECT_NEAR(box.size.width, 100, 1e-3f);
    EXPECT_NEAR(box.size.height, 200, 1e-3f);
}

// A view that builds its subviews in its constructor, as cells do.
class Panel : public UIView {
public:
    explicit Panel(const Rect& frame) : UIView(frame) {
        inner = UIButton::make(Rect(5, 5, 20, 10));
        auto deep = UIView::make(Rect(0, 0, 10, 10));
        inner->addSubview(deep);
        addSubview(inner);
    }
    std::shared_ptr<UIButton> inner;
};

TEST_F(ViewLayerTest, SubviewsAddedInAConstructorKnowTheirParentOnceItIsShown) {
    const WindowPtr game = UIApplication::sharedApplication()->mainWindow();
    auto panel = std::make_shared<Panel>(Rect(100, 50, 60, 40));
    EXPECT_EQ(panel->inner->superview(), nullptr);
    game->addSubview(panel);
    EXPECT_EQ(panel->inner->superview(), panel);
    ASSERT_EQ(panel->inner->subviews().size(), 1u);
    EXPECT_EQ(panel->inner->subviews()[0]->superview(), panel->inner);
    EXPECT_EQ(panel->inner->convertToScreen(Vec2(1, 2)), Vec2(106, 57));
    int taps = 0;
    panel->inner->onTap = [&taps](UIButton*) { ++taps; };
    EXPECT_TRUE(ViewOverlay::tap(Vec2(110, 60)));
    EXPECT_EQ(taps, 1);
}

TEST_F(ViewLayerTest, GameListenersGetOnlyTouchesNoWindowTakes) {
    Director* director = Director::getInstance();
    // A view of its own: the director's view (and its default frame buffer) stays the GL tests'.
    auto* view = new testkit::HeadlessView(480, 320);
    view->setDesignResolutionSize(480, 320, ResolutionPolicy::EXACT_FIT);
    ViewOverlay::install(director);
    EventDispatcher* dispatcher = director->getEventDispatcher();
    const bool wasEnabled = dispatcher->isEnabled();
    dispatcher->setEnabled(true);
    auto* listener = EventListenerTouchOneByOne::create();
    int gameBegan = 0, gameEnded = 0;
    listener->onTouchBegan = [&gameBegan](Touch*, Event*) {
        ++gameBegan;
        return true;
    };
    listener->onTouchEnded = [&gameEnded](Touch*, Event*) { ++gameEnded; };
    director->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
    auto button = UIButton::make(Rect(0, 0, 100, 100));
    int taps = 0;
    button->onTap = [&taps](UIButton*) { ++taps; };
    UIApplication::sharedApplication()->mainWindow()->addSubview(button);

    const intptr_t ids[1] = {7};
    const float onX[1] = {50}, onY[1] = {50}, offX[1] = {400}, offY[1] = {300};
    view->handleTouchesBegin(1, ids, onX, onY);
    view->handleTouchesMove(1, ids, offX, offY);
    view->handleTouchesEnd(1, ids, onX, onY);
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(gameBegan, 0);
    EXPECT_EQ(gameEnded, 0);
    view->handleTouchesBegin(1, ids, offX, offY);
    view->handleTouchesEnd(1, ids, offX, offY);
    EXPECT_EQ(gameBegan, 1);
    EXPECT_EQ(gameEnded, 1);
    EXPECT_EQ(taps, 1);
    dispatcher->removeEventListener(listener);
    dispatcher->setEnabled(wasEnabled);
    ViewOverlay::uninstall(director);
    view->release();
}

TEST_F(ViewLayerTest, TableViewsReuseCellsAndSelectTheRowUnderATap) {
    const WindowPtr window = shownWindow(Rect(0, 0, 480, 320), UIColor::white());
    auto table = UITableView::make(Rect(0, 0, 300, 220));
    table->numberOfRows = [] { return 100L; };
    table->registerCell("row", [] { return std::make_shared<UITableViewCell>("row"); });
    table->cellForRow = [](UITableView* t, long) { return t->dequeueReusableCell("row"); };
    long selected = -1;
    table->didSelectRow = [&selected](UITableView*, long row) { selected = row; };
    window->addSubview(table);
    table->layoutSubviews();
    EXPECT_EQ(table->visibleCells().size(), 5u);
    // Scrolling through all hundred rows makes no more cells than fit at once plus one.
    for (int y = 0; y <= 4400 - 220; y += 30) {
        table->setContentOffset(Vec2(0, static_cast<float>(y)));
        table->layoutSubviews();
    }
    table->setContentOffset(Vec2(0, 5000));
    table->layoutSubviews();
    EXPECT_LE(table->cellsMade(), 7);
    EXPECT_TRUE(table->cellForRowAtIndex(99));
    EXPECT_FALSE(table->cellForRowAtIndex(0));
    EXPECT_EQ(table->contentOffset().y, 4400 - 220); // clamped at the end
    table->setContentOffset(Vec2(0, 1000));          // rows 22.7 to 27.7
    table->layoutSubviews();
    EXPECT_TRUE(ViewOverlay::tap(Vec2(10, 50))); // 1050 / 44 = row 23
    EXPECT_EQ(selected, 23);
    // A drag that starts on a cell scrolls the table instead.
    selected = -1;
    EXPECT_TRUE(ViewOverlay::drag(Vec2(10, 200), Vec2(10, 100)));
    EXPECT_EQ(table->contentOffset().y, 1100);
    EXPECT_EQ(selected, -1);
    // Fewer rows after a reload: the cells of vanished rows go back to the pool.
    table->numberOfRows = [] { return 2L; };
    table->reloadData();
    table->layoutSubviews();
    EXPECT_EQ(table->visibleCells().size(), 2u);
    EXPECT_EQ(table->contentOffset().y, 0);
}

TEST_F(ViewLayerTest, PagedScrollViewsRestOnAWholePage) {
    const WindowPtr window = shownWindow(Rect(0, 0, 480, 320), UIColor::white());
    auto pages = UIScrollView::make(Rect(0, 0, 300, 200));
    pages->setContentSize(Size(900, 0));
    pages->pagingEnabled = true;
    int rests = 0;
    pages->onDidEndDecelerating = [&rests](UIScrollView*) { ++rests; };
    window->addSubview(pages);
    // Dragging 200 points left comes to rest on page 1, 100 points on page 0 again.
    EXPECT_TRUE(ViewOverlay::drag(Vec2(250, 100), Vec2(50, 100)));
    EXPECT_EQ(pages->contentOffset().x, 300);
    EXPECT_TRUE(ViewOverlay::drag(Vec2(250, 100), Vec2(150, 100)));
    EXPECT_EQ(pages->contentOffset().x, 300);
    EXPECT_TRUE(ViewOverlay::drag(Vec2(10, 100), Vec2(290, 100)));
    EXPECT_EQ(pages->contentOffset().x, 0);
    // Never past the content, however far the drag goes.
    EXPECT_TRUE(ViewOverlay::drag(Vec2(290, 100), Vec2(-2000, 100), 30));
    EXPECT_EQ(pages->contentOffset().x, 600);
    EXPECT_EQ(rests, 4);
}

TEST_F(ViewLayerTest, PullingDownRefreshesOnceAndReachingTheEndLoadsMoreOnce) {
    const WindowPtr window = shownWindow(Rect(0, 0, 480, 320), UIColor::white());
    auto table = UITableView::make(Rect(0, 0, 300, 220));
    long rows = 10;
    table->numberOfRows = [&rows] { return rows; };
    window->addSubview(table);
    table->reloadData();
    int refreshes = 0, loads = 0;
    auto header = RefreshHeader::attach(table, [&refreshes] { ++refreshes; });
    auto footer = RefreshFooter::attach(table, [&loads] { ++loads; });
    footer->setNoMoreDataText("done");

    // A short pull springs back; a full one refreshes, and pulling again while refreshing does nothing.
    EXPECT_TRUE(ViewOverlay::drag(Vec2(10, 20), Vec2(10, 60)));
    EXPECT_EQ(refreshes, 0);
    EXPECT_EQ(table->contentOffset().y, 0);
    EXPECT_TRUE(ViewOverlay::drag(Vec2(10, 20), Vec2(10, 90)));
    EXPECT_EQ(refreshes, 1);
    EXPECT_TRUE(header->isRefreshing());
    EXPECT_EQ(table->contentOffset().y, -RefreshHeader::kHeight); // the header shows while it works
    EXPECT_TRUE(ViewOverlay::drag(Vec2(10, 20), Vec2(10, 120)));
    EXPECT_EQ(refreshes, 1);
    header->endRefreshing();
    EXPECT_EQ(table->contentOffset().y, 0);

    // 440 points of rows in 220: the footer below them loads once it is scrolled fully into view.
    table->setContentOffset(Vec2(0, 220));
    EXPECT_EQ(loads, 0);
    EXPECT_EQ(footer->frame().origin.y, 440);
    table->setContentOffset(Vec2(0, 220 + RefreshFooter::kHeight));
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(footer->state(), RefreshFooter::State::Refreshing);
    table->setContentOffset(Vec2(0, 0));
    table->setContentOffset(Vec2(0, 1000));
    EXPECT_EQ(loads, 1);
    // More rows came: the footer moves below them and can load again.
    rows = 20;
    table->reloadData();
    footer->endRefreshing();
    EXPECT_EQ(footer->frame().origin.y, 880);
    table->setContentOffset(Vec2(0, 1000));
    EXPECT_EQ(loads, 2);
    footer->endRefreshingWithNoMoreData();
    EXPECT_EQ(footer->stateLabel()->text(), "done");
    table->setContentOffset(Vec2(0, 0));
    table->setContentOffset(Vec2(0, 1000));
    EXPECT_EQ(loads, 2);
    footer->resetNoMoreData();
    EXPECT_EQ(footer->state(), RefreshFooter::State::Idle);

    // Content shorter than the view loads on a pull past its end; detached controls never act again.
    rows = 2;
    table->reloadData();
    EXPECT_TRUE(ViewOverlay::drag(Vec2(10, 200), Vec2(10, 150)));
    EXPECT_EQ(loads, 3);
    footer->detach();
    header->detach();
    footer->endRefreshing();
    EXPECT_TRUE(ViewOverlay::drag(Vec2(10, 200), Vec2(10, 150)));
    EXPECT_TRUE(ViewOverlay::drag(Vec2(10, 20), Vec2(10, 120)));
    EXPECT_EQ(loads, 3);
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(footer->superview(), nullptr);
}

TEST_F(ViewLayerTest, TabsOfNavigationsLoadOnSelectionAndHideTheirBarUnderPushedPages) {
    const WindowPtr window = shownWindow(Rect(0, 0, 480, 320), UIColor::white());
    auto tabs = std::make_shared<UITabBarController>();
    auto first = UINavigationController::make(std::make_shared<UIViewController>());
    auto second = UINavigationController::make(std::make_shared<UIViewController>());
    tabs->setViewControllers({first, second});
    window->setRootViewController(tabs);
    // A tab's navigation is loaded before it is told it appears (its bar is laid out then).
    EXPECT_FALSE(second->isViewLoaded());
    tabs->setSelectedIndex(1);
    EXPECT_TRUE(second->isViewLoaded());
    EXPECT_EQ(second->view()->frame().size.height, 320 - 49);
    auto pushed = std::make_shared<UIViewController>();
    pushed->hidesBottomBarWhenPushed = true;
    second->pushViewController(pushed, false);
    EXPECT_TRUE(tabs->tabBar()->hidden());
    EXPECT_EQ(second->view()->frame().size.height, 320);
    second->popViewController(false);
    EXPECT_FALSE(tabs->tabBar()->hidden());
    EXPECT_EQ(second->view()->frame().size.height, 320 - 49);
    // A page that keeps the bar keeps it.
    second->pushViewController(std::make_shared<UIViewController>(), false);
    EXPECT_FALSE(tabs->tabBar()->hidden());
}

TEST(PasteboardTest, KeepsTheLastCopiedTextAndCountsChanges) {
    UIPasteboard* board = UIPasteboard::generalPasteboard();
    board->clear();
    const unsigned start = board->changeCount();
    EXPECT_EQ(board->string(), std::nullopt);
    board->setString("");
    EXPECT_EQ(board->string(), std::optional<std::string>(""));
    board->setString("账号：u1\n小号");
    board->setString("账号：u1\n小号");
    EXPECT_EQ(board->string(), std::optional<std::string>("账号：u1\n小号"));
    EXPECT_EQ(board->changeCount(), start + 3);
    board->clear();
    EXPECT_EQ(board->string(), std::nullopt);
}

TEST_F(ViewLayerTest, TypingReachesTheKeyWindowsFirstResponder) {
    const WindowPtr window = shownWindow(Rect(0, 0, 480, 320), UIColor::white());
    auto name = UITextField::make(Rect(10, 10, 200, 30));
    auto secret = UITextField::make(Rect(10, 50, 200, 30));
    secret->setSecureTextEntry(true);
    window->addSubview(name);
    window->addSubview(secret);
    int returns = 0;
    name->onReturn = [&returns](UITextField*) { ++returns; };
    ViewOverlay::typeText("lost"); // nobody has the keyboard yet
    EXPECT_TRUE(ViewOverlay::tap(Vec2(20, 20)));
    ViewOverlay::typeText("ab\xC3\xA9");
    ViewOverlay::typeText("\n");
    EXPECT_EQ(name->text(), "ab\xC3\xA9");
    EXPECT_EQ(returns, 1);
    ViewOverlay::deleteBackward(); // the two-byte character goes whole
    EXPECT_EQ(name->text(), "ab");
    EXPECT_TRUE(ViewOverlay::tap(Vec2(20, 60)));
    ViewOverlay::typeText("p\xF0\x9F\x98\x80w");
    EXPECT_EQ(secret->text(), "p\xF0\x9F\x98\x80w");
    EXPECT_EQ(secret->displayedText(), "\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2");
    EXPECT_EQ(name->text(), "ab");
    // A refused change leaves the text.
    secret->shouldChange = [](const std::string& proposed) { return proposed.size() < 7; };
    ViewOverlay::typeText("xyz");
    EXPECT_EQ(secret->text(), "p\xF0\x9F\x98\x80w");
}

TEST_F(ViewLayerTest, AnimationsAndDelaysRunOnVirtualTime) {
    auto view = UIView::make(Rect(0, 0, 10, 10));
    int done = 0;
    ViewAnimation::animate(
        2, 0.5f, [&view] { view->setAlpha(0); }, [&done](bool finished) { done += finished; },
        ViewAnimation::Curve::LINEAR);
    EXPECT_EQ(view->alpha(), 0);                                // the model value at once
    EXPECT_EQ(ViewAnimation::presentedAlpha(view.get(), 0), 1); // the shown one still at the start
    testkit::advanceVirtualSeconds(1.5f);
    EXPECT_NEAR(ViewAnimation::presentedAlpha(view.get(), 0), 0.5f, 0.02f);
    EXPECT_EQ(done, 0);
    testkit::advanceVirtualSeconds(1.05f);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(ViewAnimation::runningCount(), 0u);
    // Delayed work: once, at its time; a cancelled one never.
    int fired = 0;
    ViewAnimation::after(1, [&fired] { ++fired; });
    const uint64_t cancelled = ViewAnimation::after(1, [&fired] { fired += 100; });
    ViewAnimation::cancel(cancelled);
    testkit::advanceVirtualSeconds(0.9f);
    EXPECT_EQ(fired, 0);
    testkit::advanceVirtualSeconds(0.2f);
    EXPECT_EQ(fired, 1);
    testkit::advanceVirtualSeconds(3);
    EXPECT_EQ(fired, 1);
    // A view that goes away takes its animations with it; the completion still runs.
    ViewAnimation::animate(
        1, 0, [&view] { view->setFrame(Rect(100, 0, 10, 10)); }, [&done](bool) { ++done; });
    view.reset();
    testkit::advanceVirtualSeconds(1.1f);
    EXPECT_EQ(done, 2);
}

TEST_F(ViewLayerTest, CountDownButtonsChangeTheirTitleEverySecond) {
    auto button = CountDownButton::make(Rect(0, 0, 80, 30));
    button->onChange = [](CountDownButton*, int left) { return std::to_string(left) + "s"; };
    button->onFinished = [](CountDownButton*, int) { return std::string("again"); };
    button->setTitle("start");
    button->startCountDown(3);
    EXPECT_EQ(button->currentTitle(), "start");
    testkit::advanceVirtualSeconds(1.02f);
    EXPECT_EQ(button->currentTitle(), "2s");
    testkit::advanceVirtualSeconds(1);
    EXPECT_EQ(button->currentTitle(), "1s");
    testkit::advanceVirtualSeconds(1);
    EXPECT_EQ(button->currentTitle(), "again");
    EXPECT_FALSE(button->isCounting());
}

TEST_F(ViewLayerTest, ControllersStackPresentAndSizeTheirBars) {
    struct Case {
        float inset, navBottom, tabHeight;
    } cases[] = {{0, 64, 49}, {34, 88, 83}};
    for (const Case& c : cases) {
        UIScreen::mainScreen()->setBottomSafeAreaInset(c.inset);
        auto root = std::make_shared<UIViewController>();
        auto nav = UINavigationController::make(root);
        const WindowPtr window = shownWindow(Rect(0, 0, 480, 320), UIColor::white());
        window->setRootViewController(nav);
        EXPECT_EQ(root->view()->frame().origin.y, c.navBottom);
        auto pushed = std::make_shared<UIViewController>();
        nav->pushViewController(pushed, false);
        EXPECT_EQ(nav->topViewController(), pushed);
        EXPECT_FALSE(root->view()->superview());
        nav->popViewController(false);
        EXPECT_EQ(nav->topViewController(), root);
        EXPECT_TRUE(root->view()->superview());
        EXPECT_EQ(nav->popViewController(false), nullptr); // the root stays

        auto tabs = std::make_shared<UITabBarController>();
        auto first = std::make_shared<UIViewController>(), second = std::make_shared<UIViewController>();
        tabs->setViewControllers({first, second});
        window->setRootViewController(tabs);
        EXPECT_EQ(tabs->tabBar()->frame().size.height, c.tabHeight);
        EXPECT_EQ(tabs->tabBar()->frame().origin.y, 320 - c.tabHeight);
        tabs->tabButtons()[1]->sendTap();
        EXPECT_EQ(tabs->selectedIndex(), 1u);
        EXPECT_TRUE(second->view()->superview());
        EXPECT_FALSE(first->view()->superview());
        window->setWindowHidden(true);
    }
    // An alert's window is key while shown; a button closes it and then runs its handler.
    auto alert = UIAlertController::make("title", "message");
    bool handled = false;
    alert->addAction("no", UIAlertController::Style::CANCEL, nullptr);
    size_t windowsInHandler = 0;
    alert->addAction("yes", UIAlertController::Style::DEFAULT, [&handled, &windowsInHandler] {
        handled = true;
        windowsInHandler = UIApplication::sharedApplication()->windows().size();
    });
    const size_t before = UIApplication::sharedApplication()->windows().size();
    alert->show();
    EXPECT_EQ(UIApplication::sharedApplication()->windows().size(), before + 1);
    EXPECT_EQ(UIApplication::sharedApplication()->keyWindow()->rootViewController(), alert);
    alert->actionButtons()[1]->sendTap();
    EXPECT_TRUE(handled);
    EXPECT_EQ(windowsInHandler, before); // closed before the handler ran
}

// What the frames show: a dimmed window over a running scene with a rounded panel, a label and a child
// clipped to the panel.
class ViewLayerRenderTest : public testkit::SceneRenderTest {
protected:
    void SetUp() override {
        SceneRenderTest::SetUp();
        if (IsSkipped()) return;
        UIApplication::sharedApplication()->reset();
        ViewAnimation::resetAll();
        UIScreen::mainScreen()->setSize(Size());
        ViewOverlay::install(director);
    }
    void TearDown() override {
        if (director) ViewOverlay::uninstall(director);
        UIApplication::sharedApplication()->reset();
        ViewAnimation::resetAll();
        SceneRenderTest::TearDown();
    }
};

TEST_F(ViewLayerRenderTest, WindowsDrawAboveTheSceneClippedToTheirParents) {
    Scene* scene = Scene::create();
    scene->addChild(LayerColor::create(Rgba8Color(0, 0, 255, 255)));
    drawFrame(scene);
    const WindowPtr window = UIWindow::make(UIScreen::mainScreen()->bounds());
    window->setBackgroundColor(UIColor::black(0.5f));
    window->makeKeyAndVisible();
    auto panel = UIView::make(Rect(140, 60, 200, 200));
    panel->setBackgroundColor(UIColor::white());
    panel->setCornerRadius(16);
    panel->setClipsToBounds(true);
    auto bar = UIView::make(Rect(-50, 150, 400, 30)); // wider than the panel: clipped at its edges
    bar->setBackgroundColor(UIColor::rgb(255, 126, 0));
    panel->addSubview(bar);
    auto label = UILabel::make(Rect(0, 20, 200, 40));
    label->setText("Sign in");
    label->setFont(UIFont::boldSystem(24));
    label->setTextAlignment(TextAlignment::CENTER);
    panel->addSubview(label);
    window->addSubview(panel);
    drawFrame();
    const testkit::RgbaImage image = readFrame();
    ASSERT_EQ(image.width, 480);
    const auto near = [&image](int x, int y, int r, int g, int b) {
        const uint8_t* p = &image.pixels[(static_cast<size_t>(y) * image.width + x) * 4];
        return std::abs(p[0] - r) <= 2 && std::abs(p[1] - g) <= 2 && std::abs(p[2] - b) <= 2;
    };
    EXPECT_TRUE(near(20, 20, 0, 0, 128));       // the scene, dimmed
    EXPECT_TRUE(near(240, 120, 255, 255, 255)); // the panel
    EXPECT_TRUE(near(142, 62, 0, 0, 128));      // outside the rounded corner
    EXPECT_TRUE(near(240, 225, 255, 126, 0));   // the bar inside the panel
    EXPECT_TRUE(near(120, 225, 0, 0, 128));     // the bar's clipped end
    EXPECT_TRUE(testkit::matchesGoldenImage("views/panel_over_scene", image, 2, 0.002));
    // Hidden, the window leaves the scene as it was.
    window->setWindowHidden(true);
    drawFrame();
    const testkit::RgbaImage plain = readFrame();
    const uint8_t* p = &plain.pixels[(120 * 480 + 240) * 4];
    EXPECT_EQ(p[2], 255);
}

// Pixels of a frame, each within 2 of its colour.
struct Pixel {
    const char* name;
    int x, y;
    int r, g, b;
};
void expectPixels(const testkit::RgbaImage& image, const std::vector<Pixel>& pixels) {
    for (const Pixel& p : pixels) {
        SCOPED_TRACE(p.name);
        const uint8_t* at = &image.pixels[(static_cast<size_t>(p.y) * image.width + p.x) * 4];
        EXPECT_NEAR(at[0], p.r, 2);
        EXPECT_NEAR(at[1], p.g, 2);
        EXPECT_NEAR(at[2], p.b, 2);
    }
}

// A card turned by -45 degrees about its centre, with a red square in its top-left corner: its corners
// and the square are drawn where the rotation puts them, nothing where the unturned card was.
TEST_F(ViewLayerRenderTest, RotatedViewsDrawTurnedAboutTheirCentreWithTheirChildren) {
    Scene* scene = Scene::create();
    scene->addChild(LayerColor::create(Rgba8Color(0, 0, 255, 255)));
    drawFrame(scene);
    const WindowPtr window = UIWindow::make(UIScreen::mainScreen()->bounds());
    window->makeKeyAndVisible();
    auto card = UIView::make(Rect(140, 110, 200, 100));
    card->setBackgroundColor(UIColor::white());
    card->setRotation(-0.78539816f);
    auto square = UIView::make(Rect(0, 0, 40, 40));
    square->setBackgroundColor(UIColor::rgb(255, 0, 0));
    card->addSubview(square);
    window->addSubview(card);
    drawFrame();
    const testkit::RgbaImage image = readFrame();
    ASSERT_EQ(image.width, 480);
    const std::vector<Pixel> pixels = {
        {"centre", 240, 160, 255, 255, 255},
        {"the square, turned down to the left", 162, 195, 255, 0, 0},
        {"inside the top-left corner", 138, 194, 255, 0, 0},
        {"outside the top-left corner", 128, 197, 0, 0, 255},
        {"inside the top-right corner", 274, 60, 255, 255, 255},
        {"outside the top-right corner", 276, 48, 0, 0, 255},
        {"inside the bottom-right corner", 340, 127, 255, 255, 255},
        {"outside the bottom-right corner", 352, 123, 0, 0, 255},
        {"inside the bottom-left corner", 207, 260, 255, 255, 255},
        {"outside the bottom-left corner", 203, 272, 0, 0, 255},
        {"where the square was", 150, 120, 0, 0, 255},
        {"inside the unturned card only", 330, 200, 0, 0, 255},
        {"inside the turned card only", 300, 100, 255, 255, 255},
    };
    expectPixels(image, pixels);
    EXPECT_TRUE(testkit::matchesGoldenImage("views/rotated_card", image, 2, 0.002));
}

// Children of a view that clips with rounded corners show only inside its rounded shape, nested inside any
// outer clip, and its border is drawn above them; a rounded view that does not clip lets its child cover
// its corners and border as before. The window is green, the views' children red, borders purple.
TEST_F(ViewLayerRenderTest, RoundedClipsClipChildrenToTheirShapeAndDrawTheirBorderAbove) {
    Scene* scene = Scene::create();
    scene->addChild(LayerColor::create(Rgba8Color(0, 0, 255, 255)));
    drawFrame(scene);
    const WindowPtr window = UIWindow::make(UIScreen::mainScreen()->bounds());
    window->setBackgroundColor(UIColor::rgb(0, 255, 0));
    window->makeKeyAndVisible();
    const UIColor red = UIColor::rgb(255, 0, 0), purple = UIColor::rgb(128, 0, 255);
    const auto view = [](const Rect& frame, const UIColor& background, float radius, bool clips) {
        ViewPtr v = UIView::make(frame);
        v->setBackgroundColor(background);
        v->setCornerRadius(radius);
        v->setClipsToBounds(clips);
        return v;
    };
    // A clipping card with a border and a child that fills it.
    ViewPtr card = view(Rect(40, 40, 120, 120), UIColor::white(), 30, true);
    card->setBorderWidth(4);
    card->setBorderColor(purple);
    card->addSubview(view(Rect(0, 0, 120, 120), red, 0, false));
    window->addSubview(card);
    // A rounded clip inside a rectangular one that cuts its right half off.
    ViewPtr square = view(Rect(200, 40, 100, 100), UIColor::clear(), 0, true);
    ViewPtr inner = view(Rect(50, 0, 100, 100), UIColor::clear(), 30, true);
    inner->addSubview(view(Rect(0, 0, 100, 100), red, 0, false));
    square->addSubview(inner);
    window->addSubview(square);
    // A rectangular clip inside a rounded one: the top half of the rounded view, its corners cut.
    ViewPtr round = view(Rect(40, 180, 120, 120), UIColor::white(), 30, true);
    ViewPtr strip = view(Rect(0, 0, 120, 60), UIColor::clear(), 0, true);
    strip->addSubview(view(Rect(-50, -50, 300, 300), red, 0, false));
    round->addSubview(strip);
    window->addSubview(round);
    // Rounded, bordered, not clipping: the child covers the corners and the inner half of the border.
    ViewPtr open = view(Rect(200, 180, 120, 120), UIColor::white(), 30, false);
    open->setBorderWidth(4);
    open->setBorderColor(purple);
    open->addSubview(view(Rect(0, 0, 120, 120), red, 0, false));
    window->addSubview(open);
    drawFrame();
    const testkit::RgbaImage image = readFrame();
    ASSERT_EQ(image.width, 480);
    const std::vector<Pixel> pixels = {
        {"card: inside", 100, 100, 255, 0, 0},
        {"card: outside its top-left corner", 43, 43, 0, 255, 0},
        {"card: outside its bottom-right corner", 156, 156, 0, 255, 0},
        {"card: the border over the child, left", 40, 100, 128, 0, 255},
        {"card: the border over the child, top", 100, 41, 128, 0, 255},
        {"card: the border round the corner", 49, 49, 128, 0, 255},
        {"rounded in square: inside both", 270, 80, 255, 0, 0},
        {"rounded in square: along the top edge", 298, 42, 255, 0, 0},
        {"rounded in square: outside the rounded corner", 253, 43, 0, 255, 0},
        {"rounded in square: cut by the square", 320, 80, 0, 255, 0},
        {"square in rounded: inside both", 100, 200, 255, 0, 0},
        {"square in rounded: outside the rounded corner", 43, 183, 0, 255, 0},
        {"square in rounded: outside the top-right corner", 156, 183, 0, 255, 0},
        {"square in rounded: below the strip", 100, 260, 255, 255, 255},
        {"not clipping: the child over the corner", 203, 183, 255, 0, 0},
        {"not clipping: the child over the border's inner half", 201, 240, 255, 0, 0},
        {"not clipping: the border's outer half", 198, 240, 128, 0, 255},
    };
    expectPixels(image, pixels);
    EXPECT_TRUE(testkit::matchesGoldenImage("views/rounded_clips", image, 2, 0.002));
}

// Pictures of views: a snapshot's surface has a stencil, so a rounded clip clips as on the screen; a
// surface without one falls back to the rectangular clip and still shows the children.
TEST_F(ViewLayerRenderTest, RoundedClipsInPicturesClipRoundOrFallBackToTheRectangle) {
    drawFrame(Scene::create());
    const WindowPtr window = UIWindow::make(UIScreen::mainScreen()->bounds());
    window->setBackgroundColor(UIColor::rgb(0, 255, 0));
    window->makeKeyAndVisible();
    ViewPtr card = UIView::make(Rect(40, 40, 120, 120));
    card->setCornerRadius(30);
    card->setClipsToBounds(true);
    ViewPtr child = UIView::make(Rect(-20, -20, 100, 160)); // the card's left two thirds
    child->setBackgroundColor(UIColor::rgb(255, 0, 0));
    card->addSubview(child);
    window->addSubview(card);
    const int w = static_cast<int>(window->bounds().size.width), h = static_cast<int>(window->bounds().size.height);

    const std::string path = testkit::testOutputDir() + "/rounded_snapshot.png";
    ASSERT_TRUE(ViewSnapshot::capture(window.get(), path));
    testkit::RgbaImage snapshot;
    ASSERT_TRUE(testkit::readPng(path, snapshot));
    std::filesystem::remove(path);

    RenderTexture* plain = RenderTexture::create(w, h); // no stencil
    ASSERT_TRUE(plain);
    plain->retain();
    ViewPainter painter;
    plain->beginWithClear(0, 0, 0, 1);
    painter.paintView(window.get(), Vec2(), 1, static_cast<float>(h), director->getRenderer());
    plain->end();
    director->getRenderer()->render();
    Image* unstenciled = plain->newImage(true);
    plain->release();
    ASSERT_TRUE(unstenciled);
    testkit::RgbaImage fallback;
    fallback.width = unstenciled->getWidth();
    fallback.height = unstenciled->getHeight();
    fallback.pixels.assign(unstenciled->getData(), unstenciled->getData() + unstenciled->getDataLen());
    unstenciled->release();

    struct Case {
        const char* name;
        const testkit::RgbaImage* image;
        int cornerR, cornerG;
    } cases[] = {
        {"snapshot, with a stencil: the window in the corner", &snapshot, 0, 255},
        {"no stencil: the child in the square corner", &fallback, 255, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.image->width, w);
        ASSERT_EQ(c.image->pixels.size(), static_cast<size_t>(w) * h * 4);
        const auto at = [&c, w](int x, int y) { return &c.image->pixels[(static_cast<size_t>(y) * w + x) * 4]; };
        EXPECT_NEAR(at(100, 100)[0], 255, 2); // the child inside the card
        EXPECT_NEAR(at(100, 100)[1], 0, 2);
        EXPECT_NEAR(at(30, 100)[1], 255, 2); // clipped beyond the card's edge
        EXPECT_NEAR(at(140, 100)[0], 0, 2);  // the window through the card, nothing of its clip drawn
        EXPECT_NEAR(at(140, 100)[1], 255, 2);
        EXPECT_NEAR(at(43, 43)[0], c.cornerR, 2);
        EXPECT_NEAR(at(43, 43)[1], c.cornerG, 2);
    }
}

} // namespace
