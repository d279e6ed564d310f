// The web view on the browser engine and the general web page, against a page server on 127.0.0.1 and a
// private X server (the engine draws into an offscreen window of a display).
#include "PublisherTestSupport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "device/XvfbServer.h"
#include "device/linux/URLOpener.h"
#include "device/linux/views/UIButton.h"
#include "device/linux/views/UINavigationController.h"
#include "device/linux/views/UIWebView.h"
#include "device/linux/views/UIWindow.h"
#include "kit/GLTestContext.h"
#include "kit/ImageCompare.h"
#include "kit/SceneRenderKit.h"
#include "publisher/channel/PublisherJson.h"
#include "publisher/channel/ZezerOduz.h"
#include "publisher/channel/PublisherSettings.h"
#include "publisher/channel/screens/XWSuWebVC.h"
#include "publisher/channel/screens/XWWebPayVC.h"
#include "runtime/Director.h"
#include "runtime/Scheduler.h"
#include "scene/graph/LayerColor.h"
#include "scene/graph/Scene.h"

using namespace talvik2d;
using namespace talvik2d::publisher;
using namespace talvik2d::viewkit;

namespace {

// The display lives as long as the process: the engine's connection to it must never see it go.
bool startDisplay(std::string* error) {
    static testkit::XvfbServer* server = nullptr;
    static bool started = false;
    if (!server) {
        server = new testkit::XvfbServer();
        started = server->start();
        std::atexit([] { server->stop(); });
    }
    if (!started) *error = server->error();
    return started;
}

// The page server (tests/publisher/peers/page_peer.py): the paths asked for, in order.
class PagePeer {
public:
    PagePeer() : _peer("page_peer.py") {}
    std::string url(const std::string& path) const { return _peer.url(path); }
    // The next request ({"path", "referer"}) or none after the timeout.
    Value next(int timeoutMs = 8000) {
        const std::string line = _peer.readLine(timeoutMs);
        Value record;
        if (line.empty() || !parseJson(line, &record)) return Value();
        return record;
    }
    std::string nextPath(int timeoutMs = 8000) { return pubtest::textAt(next(timeoutMs), "path"); }
    // Whether nothing is asked for within the time, the engine pumped meanwhile.
    bool quiet(int timeoutMs = 300) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < deadline) {
            if (!next(20).isNull()) return false;
            Director::getInstance()->getScheduler()->update(1.0f / 60);
        }
        return true;
    }
    // The request of the path, skipping others (a web process's first start is slow on a loaded machine).
    // The engine's messages keep flowing meanwhile: its processes talk to this one through the frame loop.
    Value request(const std::string& path, int timeoutMs = 20000) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < deadline) {
            const Value record = next(20);
            if (!record.isNull() && pubtest::textAt(record, "path") == path) return record;
            Director::getInstance()->getScheduler()->update(1.0f / 60);
        }
        return Value();
    }
    bool requested(const std::string& path) { return pubtest::textAt(request(path), "path") == path; }
    // Forgets what earlier tests asked for.
    void drain() {
        while (!next(50).isNull()) {
        }
    }

private:
    nettest::PeerProcess _peer;
};

// A loopback port nothing listens on (taken from the system, then let go).
int closedPort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    close(fd);
    return port;
}

class WebPageTest : public pubtest::PublisherTest {
protected:
    static void SetUpTestSuite() { peer = new PagePeer(); }
    static void TearDownTestSuite() {
        delete peer;
        peer = nullptr;
    }
    void SetUp() override {
        PublisherTest::SetUp();
        pubtest::resetScreens();
        std::string error;
        ASSERT_TRUE(startDisplay(&error)) << error;
        ASSERT_TRUE(UIWebView::engineAvailable(&error)) << error;
        peer->drain();
        savedOpener = URLOpener::getProgram();
        opened = _dir + "/opened";
        const std::string opener = _dir + "/opener";
        std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"" << opened << "\"\n";
        chmod(opener.c_str(), 0755);
        URLOpener::setProgram(opener);
    }
    void TearDown() override {
        URLOpener::setProgram(savedOpener);
        pubtest::resetScreens();
        pubtest::pump([] { return UIWebView::livePages() == 0; }, 2000);
        PublisherTest::TearDown();
    }
    // What the opener program was given, one address a line.
    std::string openedText() { return nettest::readFileText(opened); }
    bool waitOpened(const std::string& text) {
        return pubtest::pump([&] { return openedText() == text; }, 5000);
    }
    // A view with its delegate's events recorded ("start", "finish", "fail").
    std::shared_ptr<UIWebView> recordingView(std::vector<std::string>& events,
                                             const Rect& frame = Rect(0, 0, 200, 120)) {
        auto web = UIWebView::make(frame);
        web->didStartLoad = [&events] { events.push_back("start"); };
        web->didFinishLoad = [&events] { events.push_back("finish"); };
        web->didFailLoad = [&events](const std::string&) { events.push_back("fail"); };
        return web;
    }
    static bool waitFor(const std::function<bool()>& done) { return pubtest::pump(done, 15000); }
    static void click(const std::shared_ptr<UIWebView>& web, const std::string& id) {
        web->evaluateJavaScript("document.getElementById('" + id + "').click()");
    }
    std::string savedOpener, opened;
    static PagePeer* peer;
};

PagePeer* WebPageTest::peer = nullptr;

TEST_F(WebPageTest, AddressesLoadOnlyOverHttpAndHttps) {
    const struct {
        const char* url;
        bool loadable;
    } cases[] = {
        {"http://127.0.0.1/a", true},   {"https://h/x?y=1", true},
        {"HTTP://h/", false},           {"http://", false},
        {"http:///etc/passwd", false},  {"file:///etc/passwd", false},
        {"javascript:alert(1)", false}, {"sarneBox://open", false},
        {"dorvex://rw", false},         {"http://h/a b", false},
        {"data:text/html,x", false},
    };
    for (const auto& c : cases) EXPECT_EQ(UIWebView::isLoadableURL(c.url), c.loadable) << c.url;
}

TEST_F(WebPageTest, APageLoadsReportsItsTitleAndEndsOnce) {
    std::vector<std::string> events;
    auto web = recordingView(events);
    std::vector<std::string> titles;
    web->titleChanged = [&titles](const std::string& title) { titles.push_back(title); };
    std::vector<std::string> asked;
    web->shouldStartLoad = [&asked](const std::string& url, WebNavigationType) {
        asked.push_back(url);
        return true;
    };
    web->loadRequest(URLRequest{peer->url("/page/first"), {}});
    EXPECT_TRUE(peer->requested("/page/first"));
    ASSERT_TRUE(waitFor([&] { return events.size() == 2; }));
    EXPECT_EQ(events, (std::vector<std::string>{"start", "finish"}));
    ASSERT_TRUE(waitFor([&] { return web->title() == "first"; }));
    EXPECT_EQ(titles.back(), "first");
    EXPECT_EQ(web->currentURL(), peer->url("/page/first"));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], peer->url("/page/first"));
    EXPECT_FALSE(web->canGoBack());

    // A page the server does not have still finishes (the server's own page); a refused connection fails.
    events.clear();
    web->loadRequest(URLRequest{"http://127.0.0.1:" + std::to_string(closedPort()) + "/none", {}});
    ASSERT_TRUE(waitFor([&] { return !events.empty() && events.back() == "fail"; }));
    EXPECT_EQ(std::count(events.begin(), events.end(), "finish"), 0);
}

TEST_F(WebPageTest, AScriptMessageReachesTheGameAsJson) {
    std::vector<std::string> events;
    auto web = recordingView(events);
    std::vector<std::string> messages;
    web->addScriptMessageHandler("game", [&messages](const std::string& json) { messages.push_back(json); });
    web->loadRequest(URLRequest{peer->url("/message"), {}});
    ASSERT_TRUE(waitFor([&] { return !messages.empty(); }));
    Value value;
    ASSERT_TRUE(parseJson(messages[0], &value)) << messages[0];
    EXPECT_EQ(pubtest::textAt(value, "kind"), "ready");
    ASSERT_NE(member(value, "n"), nullptr);
    EXPECT_EQ(member(value, "n")->asInt(), 3);
    // A script's result comes back as text.
    std::string result;
    web->evaluateJavaScript("document.title + ':' + (6 * 7)",
                            [&result](bool ok, const std::string& text) { result = ok ? text : "failed"; });
    ASSERT_TRUE(waitFor([&] { return !result.empty(); }));
    EXPECT_EQ(result, "message:42");
}

TEST_F(WebPageTest, HeadersGoWithTheRequest) {
    std::vector<std::string> events;
    auto web = recordingView(events);
    web->loadRequest(
        URLRequest{peer->url("/referer"), {{"X-Page-Check", "k1"}, {"Referer", "https://pay.example.test/"}}});
    const Value seen = peer->request("/referer");
    EXPECT_EQ(pubtest::textAt(seen, "check"), "k1");
    EXPECT_EQ(pubtest::textAt(seen, "referer"), "https://pay.example.test/");
    ASSERT_TRUE(waitFor([&] { return web->title() == pubtest::textAt(seen, "referer"); }));
}

TEST_F(WebPageTest, OtherSchemesGoToTheOpenerAndThePageStays) {
    std::vector<std::string> events;
    auto web = recordingView(events);
    std::vector<std::string> handed;
    web->openExternally = [&handed](const std::string& url) { handed.push_back(url); };
    // Asked for directly: nothing loads.
    for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "sarneBox://open"})
        web->loadRequest(URLRequest{url, {}});
    EXPECT_EQ(handed, (std::vector<std::string>{"file:///etc/passwd", "javascript:alert(1)", "sarneBox://open"}));
    EXPECT_FALSE(web->isLoading());
    // Followed from a page: handed over, and the page does not navigate.
    handed.clear();
    web->loadRequest(URLRequest{peer->url("/page/links"), {}});
    ASSERT_TRUE(waitFor([&] { return !events.empty() && events.back() == "finish"; }));
    EXPECT_TRUE(peer->requested("/page/links"));
    click(web, "ftp");
    ASSERT_TRUE(waitFor([&] { return handed.size() == 1; }));
    click(web, "boxapp");
    ASSERT_TRUE(waitFor([&] { return handed.size() == 2; }));
    // The engine writes schemes in lower case, as they compare.
    EXPECT_EQ(handed, (std::vector<std::string>{"ftp://127.0.0.1/x", "sarnebox://open"}));
    EXPECT_EQ(web->currentURL(), peer->url("/page/links"));
    // A refusal of the delegate holds for http too.
    web->shouldStartLoad = [](const std::string& url, WebNavigationType) {
        return url.find("-next") == std::string::npos;
    };
    click(web, "next");
    pubtest::pump([] { return false; }, 300);
    EXPECT_EQ(web->currentURL(), peer->url("/page/links"));
    EXPECT_TRUE(peer->quiet());
}

TEST_F(WebPageTest, APageThatClosesItselfSaysSoAndAClosedViewHearsNothingMore) {
    std::vector<std::string> events;
    auto web = recordingView(events);
    bool closed = false;
    web->didClose = [&closed] { closed = true; };
    web->loadRequest(URLRequest{peer->url("/close"), {}});
    ASSERT_TRUE(waitFor([&] { return closed; }));
    // The owner ends the view inside the engine's callback: its page ends at the next pump.
    auto second = recordingView(events);
    second->didFinishLoad = [&second, &events] {
        events.push_back("finish2");
        second.reset();
    };
    second->loadRequest(URLRequest{peer->url("/page/second"), {}});
    ASSERT_TRUE(waitFor([&] { return !second; }));
    // A view dropped while it loads reports nothing.
    events.clear();
    web->loadRequest(URLRequest{peer->url("/page/dropped"), {}});
    web.reset();
    ASSERT_TRUE(waitFor([] { return UIWebView::livePages() == 0; }));
    pubtest::pump([] { return false; }, 300);
    EXPECT_TRUE(events.empty());
}

// The engine draws the page at the view's size; the view shows that picture in its frame.
TEST_F(WebPageTest, TheEngineDrawsThePageAtTheViewsSize) {
    auto window = UIWindow::make(Rect(0, 0, 480, 320));
    auto web = UIWebView::make(Rect(40, 60, 200, 100));
    window->addSubview(web);
    window->makeKeyAndVisible();
    bool finished = false;
    web->didFinishLoad = [&finished] { finished = true; };
    web->loadRequest(URLRequest{peer->url("/colour/3366cc"), {}});
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    const auto at = [&](int x, int y) {
        const uint8_t* p = &rgba[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4];
        return std::vector<int>{p[0], p[1], p[2], p[3]};
    };
    const std::vector<int> page{0x33, 0x66, 0xcc, 255};
    ASSERT_TRUE(waitFor([&] { return finished && web->pagePicture(rgba, w, h) && w > 0 && at(w / 2, h / 2) == page; }));
    EXPECT_EQ(w, 200);
    EXPECT_EQ(h, 100);
    EXPECT_EQ(at(0, 0), page);
    EXPECT_EQ(at(199, 99), page);
    window->setWindowHidden(true);
}

// The general web page in a navigation controller of its own window.
class GeneralWebPageTest : public WebPageTest {
protected:
    std::shared_ptr<XWSuWebVC> open(const std::string& path, bool pushed) {
        auto page = std::make_shared<XWSuWebVC>();
        page->name = "页面";
        page->url = peer->url(path);
        page->isShowSuperVc = pushed;
        page->loadObserver = [this](bool finished) { loads.push_back(finished); };
        auto root = std::make_shared<XWBaseVC>();
        nav = XWNavigationController::make(pushed ? ControllerPtr(root) : ControllerPtr(page));
        window = UIWindow::make(Rect(0, 0, 320, 480));
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
        if (pushed) nav->push(page, false);
        return page;
    }
    bool waitLoads(size_t n) {
        return waitFor([&] { return loads.size() == n; });
    }
    // The page pushed over a root page, in a window of its own.
    void pushInWindow(const ControllerPtr& page) {
        nav = XWNavigationController::make(std::make_shared<XWBaseVC>());
        window = UIWindow::make(Rect(0, 0, 320, 480));
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
        nav->push(page, false);
    }
    std::shared_ptr<XWNavigationController> nav;
    WindowPtr window;
    std::vector<bool> loads;
};

TEST_F(GeneralWebPageTest, TwoLinksTwoBacksThenThePagePops) {
    auto page = open("/page/a", true);
    ASSERT_EQ(nav->topViewController(), page);
    ASSERT_TRUE(waitLoads(1));
    EXPECT_TRUE(peer->requested("/page/a"));
    click(page->webView, "next");
    ASSERT_TRUE(waitLoads(2));
    click(page->webView, "next");
    ASSERT_TRUE(waitLoads(3));
    EXPECT_EQ(page->webView->currentURL(), peer->url("/page/a-next-next"));
    page->goBack();
    ASSERT_TRUE(waitLoads(4));
    EXPECT_EQ(page->webView->currentURL(), peer->url("/page/a-next"));
    page->goBack();
    ASSERT_TRUE(waitLoads(5));
    EXPECT_EQ(page->webView->currentURL(), peer->url("/page/a"));
    EXPECT_EQ(nav->topViewController(), page);
    page->goBack();
    EXPECT_NE(nav->topViewController(), page);
    EXPECT_EQ(nav->viewControllers().size(), 1u);
}

TEST_F(GeneralWebPageTest, ATabRootClosesItsPresentationWhenItsHistoryIsDone) {
    auto presenter = std::make_shared<XWBaseVC>();
    auto host = UIWindow::make(Rect(0, 0, 320, 480));
    host->setRootViewController(presenter);
    host->makeKeyAndVisible();
    auto page = std::make_shared<XWSuWebVC>();
    page->url = peer->url("/page/root");
    page->loadObserver = [this](bool finished) { loads.push_back(finished); };
    auto centre = XWNavigationController::make(page);
    presenter->presentViewController(centre);
    ASSERT_TRUE(centre->isPresented());
    ASSERT_TRUE(waitLoads(1));
    click(page->webView, "next");
    ASSERT_TRUE(waitLoads(2));
    page->goBack();
    ASSERT_TRUE(waitLoads(3));
    EXPECT_EQ(page->webView->currentURL(), peer->url("/page/root"));
    EXPECT_TRUE(centre->isPresented());
    page->goBack();
    EXPECT_FALSE(centre->isPresented());
}

TEST_F(GeneralWebPageTest, BoxLinksOpenTheBoxAddressAndDoNotNavigate) {
    ZezerOduz::sharedInstance()->iosWapBoxUrl = std::string("https://box.example.test/wap");
    auto page = open("/page/boxes", true);
    ASSERT_TRUE(waitLoads(1));
    EXPECT_TRUE(peer->requested("/page/boxes"));
    click(page->webView, "box");
    ASSERT_TRUE(waitOpened("https://box.example.test/wap\n"));
    EXPECT_EQ(page->webView->currentURL(), peer->url("/page/boxes"));
    // The box application's own scheme goes to the opener as it stands; other schemes go nowhere.
    click(page->webView, "boxapp");
    ASSERT_TRUE(waitOpened("https://box.example.test/wap\nsarnebox://open\n"));
    click(page->webView, "ftp");
    pubtest::pump([] { return false; }, 300);
    EXPECT_EQ(openedText(), "https://box.example.test/wap\nsarnebox://open\n");
    // An address that mentions the box link only in its query is an ordinary page.
    EXPECT_TRUE(page->shouldStartLoad("https://h/x?next=dorvex://rw"));
    // Without a box address the link still does not navigate and nothing opens.
    ZezerOduz::sharedInstance()->iosWapBoxUrl.reset();
    EXPECT_FALSE(page->shouldStartLoad("dorvex://rw?go=1"));
    pubtest::pump([] { return false; }, 200);
    EXPECT_EQ(openedText(), "https://box.example.test/wap\nsarnebox://open\n");
    EXPECT_TRUE(peer->quiet());
}

TEST_F(GeneralWebPageTest, AFailedLoadLeavesThePageAndBackStillWorks) {
    auto page = std::make_shared<XWSuWebVC>();
    page->url = "http://127.0.0.1:" + std::to_string(closedPort()) + "/refused";
    page->isShowSuperVc = true;
    page->loadObserver = [this](bool finished) { loads.push_back(finished); };
    pushInWindow(page);
    ASSERT_TRUE(waitLoads(1));
    EXPECT_FALSE(loads[0]);
    EXPECT_EQ(nav->topViewController(), page);
    page->goBack();
    EXPECT_EQ(nav->viewControllers().size(), 1u);
}

TEST_F(GeneralWebPageTest, TheMoreButtonOpensThePageOutside) {
    auto page = std::make_shared<XWSuWebVC>();
    page->url = peer->url("/page/more");
    page->isShowMore = true;
    page->isShowSuperVc = true;
    pushInWindow(page);
    ASSERT_TRUE(page->moreBtn);
    EXPECT_TRUE(page->moreBtn->frame().size.equals(Size(25, 25)));
    EXPECT_EQ(page->moreBtn->superview(), nav->navigationBar());
    page->moreBtn->sendTap();
    ASSERT_TRUE(waitOpened(page->url + "\n"));
}

// The web pay page over the web view: what it asks of the pay address, its links and its failure.
class WebPayPageTest : public GeneralWebPageTest {
protected:
    std::shared_ptr<XWWebPayVC> open(const std::string& url, bool wechat,
                                     double timeout = XWWebPayVC::kTimeoutSeconds) {
        auto page = std::make_shared<XWWebPayVC>();
        page->url = url;
        page->isGFWXH5 = wechat;
        page->timeoutSeconds = timeout;
        page->navTitle = "微信支付";
        page->webViewCallBack = [this](XWWebPayVC*) {
            ++callbacks;
            if (nav->viewControllers().size() > 1) nav->popViewController(false);
        };
        page->loadObserver = [this](bool finished) { loads.push_back(finished); };
        pushInWindow(page);
        return page;
    }
    int callbacks = 0;
};

TEST_F(WebPayPageTest, WeChatModeSendsTheEscapedAddressWithTheReferer) {
    PublisherSettings::getInstance()->set(PublisherSettings::kApiHost, "https://pay.example.test/h5");
    // WeChat mode escapes what an address may not hold; plain mode sends the address as it stands.
    struct Case {
        bool wechat;
        std::string query, seen, referer;
    } cases[] = {{true, "?q=a b&n=中", "/referer?q=a%20b&n=%E4%B8%AD", "https://pay.example.test/h5://"},
                 {false, "?q=a%20b", "/referer?q=a%20b", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wechat ? "wechat" : "plain");
        loads.clear();
        auto page = open(peer->url("/referer") + c.query, c.wechat);
        ASSERT_TRUE(waitLoads(1));
        EXPECT_TRUE(loads[0]);
        const Value seen = peer->request(c.seen);
        ASSERT_FALSE(seen.isNull());
        EXPECT_EQ(pubtest::textAt(seen, "referer"), c.referer);
        // The page shows it got the header (its title is the Referer), and the indicator stops.
        const std::string title = c.referer.empty() ? "none" : c.referer;
        EXPECT_TRUE(waitFor([&] { return page->webView()->title() == title; })) << page->webView()->title();
        EXPECT_TRUE(page->avi->hidden());
        EXPECT_EQ(page->webView()->superview(), page->view());
    }
}

TEST_F(WebPayPageTest, LinksOfAnySchemeAreAllowedButOnlyTheBoxGoesOutside) {
    auto page = open(peer->url("/page/pay"), true);
    ASSERT_TRUE(waitLoads(1));
    EXPECT_TRUE(peer->requested("/page/pay"));
    for (const char* address : {"weixin://wap/pay?prepay=1", "ftp://127.0.0.1/x", "https://h/x"})
        EXPECT_TRUE(page->shouldStartLoad(address)) << address;
    click(page->webView(), "boxapp");
    ASSERT_TRUE(waitOpened("sarnebox://open\n"));
    click(page->webView(), "ftp");
    click(page->webView(), "next");
    ASSERT_TRUE(waitLoads(2));
    EXPECT_EQ(page->webView()->currentURL(), peer->url("/page/pay-next"));
    EXPECT_EQ(openedText(), "sarnebox://open\n");
    EXPECT_EQ(callbacks, 0);
    // Back reports once, and the opener pops the page.
    page->popAction();
    EXPECT_EQ(callbacks, 1);
    EXPECT_EQ(nav->viewControllers().size(), 1u);
}

TEST_F(WebPayPageTest, AFailedLoadKeepsThePageTurningUntilThePlayerLeaves) {
    auto page = open("http://127.0.0.1:" + std::to_string(closedPort()) + "/pay", true);
    ASSERT_TRUE(waitLoads(1));
    EXPECT_FALSE(loads[0]);
    EXPECT_FALSE(page->avi->hidden());
    EXPECT_EQ(nav->topViewController(), page);
    EXPECT_EQ(callbacks, 0);
    page->popAction();
    EXPECT_EQ(callbacks, 1);
    EXPECT_EQ(nav->viewControllers().size(), 1u);
}

TEST_F(WebPayPageTest, AnUnansweredPayAddressFailsOnceItsTimeIsUp) {
    // The engine's first page, so the next request leaves at once.
    open(peer->url("/page/warm"), true);
    ASSERT_TRUE(waitLoads(1));
    // The peer takes the request and never answers; the page's limit (short here) ends the load.
    auto page = open(peer->url("/hang"), true, 3);
    EXPECT_TRUE(peer->requested("/hang"));
    ASSERT_TRUE(waitLoads(2));
    EXPECT_FALSE(loads[1]);
    // Reported once: the engine's own word on the cancelled load is not passed on.
    pubtest::pump([] { return false; }, 500);
    EXPECT_EQ(loads.size(), 2u);
    EXPECT_FALSE(page->avi->hidden());
    EXPECT_EQ(callbacks, 0);
}

TEST_F(WebPayPageTest, AnAddressWithABlankFailsInPlainModeAndIsEscapedInWeChatMode) {
    struct Case {
        bool wechat;
        bool finished;
        std::string seen;
    } cases[] = {{false, false, ""}, {true, true, "/referer?q=a%20b"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wechat ? "wechat" : "plain");
        loads.clear();
        open(peer->url("/referer") + "?q=a b", c.wechat);
        ASSERT_TRUE(waitLoads(1));
        EXPECT_EQ(loads[0], c.finished);
        // Nothing went to another program either.
        EXPECT_EQ(openedText(), "");
        if (c.seen.empty()) {
            EXPECT_TRUE(peer->quiet());
        } else {
            EXPECT_FALSE(peer->request(c.seen).isNull());
        }
    }
}

} // namespace
