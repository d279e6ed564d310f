// A URL means one thing on every road: the host the engine reads is the host the connection goes to, whatever
// the URL's user part, case, slashes or backslashes. Listeners on three loopback addresses show where each
// connection of each road went.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "kit/PlayerRun.h"
#include "net/Downloader.h"
#include "net/HttpClient.h"
#include "net/HttpRequest.h"
#include "net/HttpResponse.h"
#include "net/NetTestSupport.h"
#include "net/NetUrl.h"
#include "net/RequestText.h"
#include "net/SocketIO.h"

namespace {

using talvik2d::network::Downloader;
using talvik2d::network::DownloadTask;
using talvik2d::network::NetUrl;
using talvik2d::network::RequestText;
using talvik2d::network::SocketIO;

std::string urlCaseReplaced(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

TEST(UrlReadingTest, PartsAreTheTransferLibrarysAndABackslashInTheHostPartIsRefused) {
    struct Case {
        const char* url;
        const char* scheme; // nullptr: refused
        const char* user;
        const char* host;
        int port;
        const char* path;
        const char* query;
    };
    const std::vector<Case> cases = {
        {"http://h/a b?q=1", "http", "", "h", 0, "/a%20b", "q=1"},
        {"HTTPS://Host.Example:8443/x/../y", "https", "", "host.example", 8443, "/y", ""},
        {"ws://127.0.0.2:36747@127.0.0.1:41503/", "ws", "127.0.0.2", "127.0.0.1", 41503, "/", ""},
        {"ws://user:pw@good.com/", "ws", "user", "good.com", 0, "/", ""},
        {"WSS://[::1]:9000/chat?r", "wss", "", "[::1]", 9000, "/chat", "r"},
        {"ws:/host/p", "ws", "", "host", 0, "/p", ""},
        {"h:9000", "http", "", "h", 9000, "/", ""},
        {"http://%31%32%37.0.0.1/", "http", "", "127.0.0.1", 0, "/", ""},
        {"http://127.0.0.1:41503\\@127.0.0.2:36747/", nullptr, "", "", 0, "", ""},
        {"http://a%5Cb@c/", nullptr, "", "", 0, "", ""},
        {"http://u:p%00\\@c/", nullptr, "", "", 0, "", ""},
        {"http://u%00:p@c/", nullptr, "", "", 0, "", ""},
        {"http://a\\b/", nullptr, "", "", 0, "", ""},
        {"wss:good.com/", nullptr, "", "", 0, "", ""},
        {"http://", nullptr, "", "", 0, "", ""},
        {"file:///etc/hostname", nullptr, "", "", 0, "", ""},
        {"http://h:65536/", nullptr, "", "", 0, "", ""},
        {"http://a@b@c/", nullptr, "", "", 0, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        RequestText text;
        NetUrl parts;
        std::string why;
        ASSERT_EQ(RequestText::url(c.url, &text, &why, &parts), c.scheme != nullptr) << why;
        if (!c.scheme) {
            EXPECT_FALSE(why.empty());
            EXPECT_TRUE(NetUrl::parse(c.url).host.empty());
            continue;
        }
        EXPECT_EQ(parts.scheme, c.scheme);
        EXPECT_EQ(parts.user, c.user);
        EXPECT_EQ(parts.host, c.host);
        EXPECT_EQ(parts.port, c.port);
        EXPECT_EQ(parts.path, c.path);
        EXPECT_EQ(parts.query, c.query);
        EXPECT_EQ(NetUrl::parse(c.url).host, c.host);
    }
    EXPECT_EQ(NetUrl::encodePath("a#b.txt"), "a%23b.txt");
    EXPECT_EQ(NetUrl::encodePath("a?b.txt"), "a%3Fb.txt");
    EXPECT_EQ(NetUrl::encodePath("%2e%2e/%40x.txt"), "%252e%252e/%2540x.txt");
    EXPECT_EQ(NetUrl::encodePath("d/e f\\g@h:i.txt"), "d/e%20f%5Cg@h:i.txt");
}

TEST(UrlReadingTest, SocketIoConnectsToTheHostAfterTheUserPartAndTheSchemesPortWhenTheUrlGivesNone) {
    struct Case {
        const char* url;
        const char* host; // nullptr: refused
        int port;
        bool secure;
    };
    const std::vector<Case> cases = {
        {"http://h/", "h", 80, false},
        {"https://h/chat", "h", 443, true},
        {"ws://h", "h", 80, false},
        {"WSS://h?x=1", "h", 443, true},
        {"http://h:3000/", "h", 3000, false},
        {"http://127.0.0.2:36747@127.0.0.1:41503/", "127.0.0.1", 41503, false},
        {"http://[::1]/", "[::1]", 80, false},
        {"ftp://h/", nullptr, 0, false},
        {"http://127.0.0.1:41503\\@127.0.0.2:36747/", nullptr, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        SocketIO::Address address;
        ASSERT_EQ(SocketIO::readUrl(c.url, &address), c.host != nullptr);
        if (!c.host) continue;
        EXPECT_EQ(address.host, c.host);
        EXPECT_EQ(address.port, c.port);
        EXPECT_EQ(address.secure, c.secure);
    }
}

// Where each tag's request arrived ("127.0.0.2", ...), read from the peer until the request that ends the test.
std::map<std::string, std::set<std::string>> urlArrivals(nettest::PeerProcess& peer, const std::vector<std::string>& tags) {
    nettest::rawGet(peer.port(), "/end-of-test");
    std::map<std::string, std::set<std::string>> where;
    for (std::string line = peer.readLine(10000); !line.empty(); line = peer.readLine(10000)) {
        const std::string address = line.substr(0, line.find(' '));
        const std::string target = line.substr(line.find(' ') + 1);
        if (address == "127.0.0.1" && target == "/end-of-test") break;
        for (const std::string& tag : tags)
            if (target.size() >= tag.size() && target.compare(target.size() - tag.size(), tag.size(), tag) == 0)
                where[tag].insert(address);
    }
    return where;
}

// The three addresses' ports (and ::1's, when there), from the peer's first lines.
std::map<std::string, std::string> urlListenerPorts(nettest::PeerProcess& peer) {
    std::map<std::string, std::string> ports;
    for (std::string line = peer.readLine(); line.rfind("listen ", 0) == 0; line = peer.readLine()) {
        const std::string rest = line.substr(7);
        ports[rest.substr(0, rest.find(' '))] = rest.substr(rest.find(' ') + 1);
    }
    return ports;
}

// The URLs, __S__ standing for each road's scheme; the expected address, "" for none (the URL is refused).
struct RoadCase {
    std::string name;
    std::string url;
    std::string address;
};
std::vector<RoadCase> urlRoadCases(const std::map<std::string, std::string>& ports) {
    const std::string a1 = "127.0.0.1:" + ports.at("127.0.0.1"), a2 = "127.0.0.2:" + ports.at("127.0.0.2"),
                      a3 = "127.0.0.3:" + ports.at("127.0.0.3");
    std::vector<RoadCase> cases = {
        {"backslash", "__S__://" + a1 + "\\@" + a2 + "/", ""},
        {"user-is-an-address", "__S__://" + a2 + "@" + a1 + "/", "127.0.0.1"},
        {"user-and-password", "__S__://user:pw@" + a3 + "/", "127.0.0.3"},
        {"upper-case", "__U__://" + a2 + "/", "127.0.0.2"},
        {"one-slash", "__S__:/" + a3 + "/", "127.0.0.3"},
        {"no-slash", "__S__:" + a2 + "/", ""},
    };
    if (ports.count("[::1]")) cases.push_back({"v6", "__S__://[::1]:" + ports.at("[::1]") + "/", "[::1]"});
    return cases;
}

#ifdef TALVIK_PLAYER

// Each case on each script road; the tag of a road's case ends its path (its query for Socket.IO). "done" once
// every attempt ended; "<road> <case> threw" for a call that threw; "xhr-fail <i> <events> <status>" for the
// URLs with no host.
const char* const kScriptRoads = R"JS(
var cases = __CASES__;
var pending = 1;
function finish() { if (--pending === 0) { log("done"); close(); } }
function tagged(c, road, scheme) {
    var url = c.url.replace("__S__", scheme).replace("__U__", scheme.toUpperCase());
    return road === "sio" ? url + "?t=" + road + "-" + c.name : url + road + "-" + c.name;
}
function attempt(road, c, call) {
    try { call(); } catch (e) { log(road + " " + c.name + " threw"); finish(); }
}
cases.forEach(function (c) {
    attempt("xhr", c, function () {
        pending++;
        var x = new XMLHttpRequest();
        x.open("GET", tagged(c, "xhr", "http"));
        x.onloadend = finish;
        x.send();
    });
    attempt("image", c, function () {
        pending++;
        jsb.loadRemoteImg(tagged(c, "image", "http"), function () { finish(); });
    });
    attempt("ws", c, function () {
        pending++;
        var ws = new WebSocket(tagged(c, "ws", "ws"));
        ws.onclose = finish;
    });
    attempt("sio", c, function () {
        pending++;
        var sio = SocketIO.connect(tagged(c, "sio", "http")), ended = false;
        function end() { if (!ended) { ended = true; sio.disconnect(); finish(); } }
        sio.on("connect", end);
        sio.on("error", end);
        sio.on("disconnect", end);
    });
});
["http://", "file:///etc/hostname"].forEach(function (url, i) {
    var x = new XMLHttpRequest(), seen = [];
    try { x.open("GET", url); } catch (e) { log("xhr-fail " + i + " threw " + e.message); return; }
    pending++;
    x.onloadstart = function () { seen.push("loadstart"); };
    x.onerror = function () { seen.push("error"); };
    x.onload = function () { seen.push("load"); };
    x.onloadend = function () { seen.push("loadend"); log("xhr-fail " + i + " " + seen.join(",") + " " + x.status); finish(); };
    x.send();
    seen.push("sent");
});
finish();
)JS";

TEST(UrlReadingTest, EveryScriptRoadConnectsToTheHostTheUrlNamesOrToNone) {
    nettest::PeerProcess peer("address_peer.py");
    ASSERT_GT(peer.port(), 0);
    const std::map<std::string, std::string> ports = urlListenerPorts(peer);
    ASSERT_EQ(ports.count("127.0.0.3"), 1u);
    const std::vector<RoadCase> cases = urlRoadCases(ports);
    std::string list = "[";
    for (const RoadCase& c : cases) {
        std::string url;
        for (char ch : c.url) url += ch == '\\' ? std::string("\\\\") : std::string(1, ch);
        list += "{name: '" + c.name + "', url: '" + url + "'},";
    }
    list.back() = ']';
    const std::string game = nettest::freshTempDir("url-roads");
    std::ofstream(game + "/main.js") << urlCaseReplaced(kScriptRoads, "__CASES__", list);
    const std::string out =
        testkit::runPlayer(TALVIK_PLAYER, game, std::string(testkit::kFramesUntilTheGameCloses) + " --size 16x16", 90)
            .output;
    ASSERT_NE(out.find("done\n"), std::string::npos) << out;

    const std::vector<std::string> roads = {"xhr", "image", "ws", "sio"};
    std::vector<std::string> tags;
    for (const std::string& road : roads)
        for (const RoadCase& c : cases) tags.push_back(road + "-" + c.name);
    const auto where = urlArrivals(peer, tags);
    for (const std::string& road : roads) {
        for (const RoadCase& c : cases) {
            const std::string tag = road + "-" + c.name;
            SCOPED_TRACE(tag);
            const auto found = where.find(tag);
            const std::set<std::string> went = found == where.end() ? std::set<std::string>() : found->second;
            EXPECT_EQ(went, c.address.empty() ? std::set<std::string>() : std::set<std::string>{c.address}) << out;
            // A refused URL throws on the socket roads, and takes the failure path on the request roads.
            const bool threw = out.find(road + " " + c.name + " threw") != std::string::npos;
            EXPECT_EQ(threw, c.address.empty() && (road == "ws" || road == "sio")) << out;
        }
    }
    // No host: the request's failure path (its error after send returned), nothing thrown and nothing sent.
    EXPECT_NE(out.find("xhr-fail 0 loadstart,sent,error,loadend 0\n"), std::string::npos) << out;
    EXPECT_NE(out.find("xhr-fail 1 loadstart,sent,error,loadend 0\n"), std::string::npos) << out;
}

#endif

// The downloader (hot updates, remote images) on the same table, and redirects: a transfer that began on the
// loopback never goes on over plain http off it, and a Location holding a bare CR fails the transfer.
class UrlDownloadTest : public ::testing::Test {
protected:
    void SetUp() override { make(Downloader::Backend::CURL); }
    void make(Downloader::Backend backend) {
        outcomes.clear();
        downloader = std::make_unique<Downloader>(talvik2d::network::DownloaderHints(), backend);
        downloader->onDataTaskSucceeded = [this](const DownloadTask& task, std::vector<unsigned char>& data) {
            outcomes[task.identifier] = "ok " + std::string(data.begin(), data.end());
        };
        downloader->onError = [this](const DownloadTask& task, int, int, const std::string& message) {
            outcomes[task.identifier] = "error " + message;
        };
    }
    bool waitFor(size_t count) {
        return nettest::pumpUntil([&] { return outcomes.size() >= count; }, 30000);
    }
    std::unique_ptr<Downloader> downloader;
    std::map<std::string, std::string> outcomes;
};

TEST_F(UrlDownloadTest, EachUrlIsFetchedFromTheHostItNamesOrRefused) {
    nettest::PeerProcess peer("address_peer.py");
    ASSERT_GT(peer.port(), 0);
    const std::vector<RoadCase> cases = urlRoadCases(urlListenerPorts(peer));
    std::vector<std::string> tags;
    for (const RoadCase& c : cases) {
        tags.push_back("dl-" + c.name);
        downloader->createDataTask(urlCaseReplaced(urlCaseReplaced(c.url, "__S__", "http"), "__U__", "HTTP") + tags.back(), c.name);
    }
    ASSERT_TRUE(waitFor(cases.size()));
    const auto where = urlArrivals(peer, tags);
    for (const RoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto found = where.find("dl-" + c.name);
        EXPECT_EQ(found == where.end() ? std::set<std::string>() : found->second,
                  c.address.empty() ? std::set<std::string>() : std::set<std::string>{c.address});
        EXPECT_EQ(outcomes[c.name].rfind("ok ", 0) == 0, !c.address.empty()) << outcomes[c.name];
    }
}

TEST_F(UrlDownloadTest, ARedirectOffTheLoopbackOrWithABareCrInItsLocationFailsTheTransfer) {
    // This machine's own address off the loopback, where nothing listens: a connection there is refused at once,
    // so a transfer that tried one would fail with another message.
    const std::string away = nettest::nonLoopbackAddress();
    if (away.empty()) GTEST_SKIP() << "this machine has no address off the loopback";
    nettest::PeerProcess peer("address_peer.py");
    ASSERT_GT(peer.port(), 0);
    const std::string base = "http://127.0.0.1:" + std::to_string(peer.port());
    const std::string offUrl = "http://" + away + ":" + std::to_string(peer.port()) + "/echo";
    for (const auto backend : {Downloader::Backend::CURL, Downloader::Backend::URL_SESSION}) {
        SCOPED_TRACE(backend == Downloader::Backend::CURL ? "curl downloader" : "URL-session downloader");
        make(backend);
        // Control: a redirect that stays on the loopback is followed.
        downloader->createDataTask(base + "/redirect/" + nettest::hexOf(base + "/v/" + nettest::hexOf("kept")),
                                   "kept");
        downloader->createDataTask(base + "/redirect/" + nettest::hexOf(offUrl), "away");
        downloader->createDataTask(
            base + "/redirect/" + nettest::hexOf(base + "/v/" + nettest::hexOf("cut") + "\rX"), "cr");
        ASSERT_TRUE(waitFor(3));
        EXPECT_EQ(outcomes["kept"], "ok kept");
        EXPECT_NE(outcomes["away"].find("Refused a redirect off the loopback over plain http: " + offUrl),
                  std::string::npos)
            << outcomes["away"];
        EXPECT_NE(outcomes["cr"].find("Refused a redirect whose Location holds a CR"), std::string::npos)
            << outcomes["cr"];
    }

    // The HTTP client refuses the cut Location too.
    bool done = false;
    std::string error;
    auto* request = new talvik2d::network::HttpRequest();
    request->setUrl(base + "/redirect/" + nettest::hexOf(base + "/v/" + nettest::hexOf("cut") + "\rX"));
    request->setRequestType(talvik2d::network::HttpRequest::Type::GET);
    request->setResponseCallback([&](talvik2d::network::HttpClient*, talvik2d::network::HttpResponse* response) {
        error = response->isSucceeded() ? std::string("succeeded") : response->getErrorBuffer();
        done = true;
    });
    talvik2d::network::HttpClient::getInstance()->sendImmediate(request);
    request->release();
    ASSERT_TRUE(nettest::pumpUntil([&] { return done; }));
    EXPECT_EQ(error, "Refused a redirect whose Location holds a CR");
}

} // namespace
