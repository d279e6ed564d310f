#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "net/CookieStore.h"
#include "net/HttpClient.h"
#include "net/NetTestSupport.h"

using namespace talvik2d::network;

namespace {

using nettest::clientGet;

TEST(CookieStoreTest, CookiesGoOnlyWhereRfc6265SendsThem) {
    CookieStore store;
    store.setClockForTesting(1000000);
    ASSERT_TRUE(store.addFromSetCookie("host=1", "http://a.com/dir/page"));
    ASSERT_TRUE(store.addFromSetCookie("dom=2; Domain=.a.com; Path=/", "http://www.a.com/"));
    ASSERT_TRUE(store.addFromSetCookie("sec=3; Secure; Path=/", "https://a.com/"));
    ASSERT_TRUE(store.addFromSetCookie("old=4; Max-Age=10; Path=/only", "http://a.com/"));
    struct Case {
        const char* url;
        const char* header;
    };
    const std::vector<Case> cases = {
        {"http://a.com/dir/x", "host=1; dom=2"},
        {"http://a.com/dir", "host=1; dom=2"},
        {"http://a.com/directory", "dom=2"}, // "/dir" is no prefix of a path segment here
        {"http://sub.a.com/dir/x", "dom=2"}, // host-only cookies stay on their host
        {"https://a.com/dir/x", "host=1; dom=2; sec=3"},
        {"http://evil.com/?a.com", ""},
        {"http://evil.com/a.com/dir/x", ""},
        {"http://nota.com/", ""},
        {"http://a.com.evil.com/dir/x", ""},
        {"ftp://a.com/dir/x", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(store.cookieHeaderForUrl(c.url), c.header) << c.url;
    EXPECT_EQ(store.cookieHeaderForUrl("http://a.com/only"), "old=4; dom=2"); // longest path first
    store.setClockForTesting(1000011);
    EXPECT_EQ(store.cookieHeaderForUrl("http://a.com/only"), "dom=2"); // expired
    EXPECT_EQ(store.findCookieForUrl("http://evil.com/?a.com"), nullptr);
    ASSERT_NE(store.findCookieForUrl("http://a.com/dir/x"), nullptr);
    EXPECT_EQ(store.findCookieForUrl("http://a.com/dir/x")->name, "host");
}

TEST(CookieStoreTest, RefusedCookies) {
    CookieStore store;
    const std::vector<std::pair<std::string, std::string>> refused = {
        {"a=1; Domain=other.com", "http://a.com/"}, // not this server's domain
        {"a=1; Domain=com.", "http://a.com/"},
        {"a=1\tb", "http://a.com/"}, // control characters would break the file
        {std::string("a=1\0b", 5), "http://a.com/"},
        {"a=1; Secure", "http://a.com/"}, // secure cookies only from https
        {"novalue", "http://a.com/"},
        {"=1", "http://a.com/"},
        {"a=1", "file:///tmp/x"},
    };
    for (const auto& c : refused) EXPECT_FALSE(store.addFromSetCookie(c.first, c.second)) << c.first;
    EXPECT_TRUE(store.getCookies().empty());
}

TEST(CookieStoreTest, CookiesAreKeyedByDomainPathAndName) {
    CookieStore store;
    store.addFromSetCookie("a=1; Path=/", "http://a.com/");
    store.addFromSetCookie("b=2; Path=/", "http://a.com/");
    store.addFromSetCookie("a=3; Path=/", "http://a.com/");
    store.addFromSetCookie("a=4; Path=/x", "http://a.com/");
    ASSERT_EQ(store.getCookies().size(), 3u);
    EXPECT_EQ(store.getCookies()[0].value, "3");
    EXPECT_EQ(store.cookieHeaderForUrl("http://a.com/x/y"), "a=4; a=3; b=2");
    store.addFromSetCookie("a=gone; Path=/; Max-Age=0", "http://a.com/");
    EXPECT_EQ(store.cookieHeaderForUrl("http://a.com/"), "b=2");
}

// RFC 6265 5.3: a Domain that is a public suffix (a top-level domain, "co.uk", a hosting service's shared
// domain) sends the cookie nowhere else; from that very host it stays the host's own.
TEST(CookieStoreTest, ADomainThatIsAPublicSuffixIsRefused) {
    struct Case {
        const char* cookie;
        const char* url;
        bool kept;
        const char* domain; // as stored
        const char* sentTo; // a host that then gets it ("" for none)
        const char* notSentTo;
    };
    const Case cases[] = {
        {"a=1; Domain=com", "http://a.example.com/", false, "", "", "http://b.com/"},
        {"a=1; Domain=.COM", "http://a.example.com/", false, "", "", "http://b.com/"},
        {"a=1; Domain=co.uk", "http://www.example.co.uk/", false, "", "", "http://other.co.uk/"},
        {"a=1; Domain=github.io", "http://me.github.io/", false, "", "", "http://you.github.io/"},
        {"a=1; Domain=example.co.uk", "http://www.example.co.uk/", true, ".example.co.uk", "http://x.example.co.uk/",
         "http://other.co.uk/"},
        {"a=1; Domain=co.uk", "http://co.uk/", true, "co.uk", "http://co.uk/", "http://www.co.uk/"},
        {"a=1; Domain=localhost", "http://localhost/", true, "localhost", "http://localhost/", "http://a.localhost/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.cookie) + " from " + c.url);
        CookieStore store;
        EXPECT_EQ(store.addFromSetCookie(c.cookie, c.url), c.kept);
        ASSERT_EQ(store.getCookies().size(), c.kept ? 1u : 0u);
        if (c.kept) {
            EXPECT_EQ(store.getCookies()[0].domain, c.domain);
            EXPECT_EQ(store.cookieHeaderForUrl(c.sentTo), "a=1");
        }
        EXPECT_EQ(store.cookieHeaderForUrl(c.notSentTo), "");
    }
}

// Browsers' bounds: 180 cookies a domain and 3,000 in all, the oldest going first (an expired one of the
// domain before any); a cookie of name and value past 4 KiB is refused; a replaced cookie keeps its age.
TEST(CookieStoreTest, CookiesAreBoundedByDomainAndInAll) {
    CookieStore store;
    store.setClockForTesting(1000000);
    for (int i = 0; i < 200; ++i)
        ASSERT_TRUE(store.addFromSetCookie("c" + std::to_string(i) + "=v; Path=/", "http://one.com/"));
    ASSERT_TRUE(store.addFromSetCookie("c150=replaced; Path=/", "http://one.com/"));
    std::vector<CookieRecord> cookies = store.getCookies();
    ASSERT_EQ(cookies.size(), CookieStore::kMaxCookiesPerDomain);
    EXPECT_EQ(cookies.front().name, "c20");
    EXPECT_EQ(cookies[130].name, "c150");
    EXPECT_EQ(cookies[130].value, "replaced");
    EXPECT_EQ(cookies.back().name, "c199");

    // One cookie about to expire: when the domain is full, it goes before the oldest live one.
    store.addFromSetCookie("c150=soon; Path=/; Max-Age=10", "http://one.com/");
    store.setClockForTesting(1000020);
    ASSERT_TRUE(store.addFromSetCookie("next=v; Path=/", "http://one.com/"));
    cookies = store.getCookies();
    ASSERT_EQ(cookies.size(), CookieStore::kMaxCookiesPerDomain);
    EXPECT_EQ(cookies.front().name, "c20");
    EXPECT_TRUE(std::none_of(cookies.begin(), cookies.end(), [](const CookieRecord& r) { return r.name == "c150"; }));

    // Other domains of the same site and others: 3,000 in all, the oldest of any domain going.
    for (int d = 0; d < 20; ++d) {
        for (int i = 0; i < 150; ++i) {
            const std::string host = "http://h" + std::to_string(d) + ".two.com/";
            ASSERT_TRUE(store.addFromSetCookie("k" + std::to_string(i) + "=v; Path=/", host));
        }
    }
    cookies = store.getCookies();
    ASSERT_EQ(cookies.size(), CookieStore::kMaxCookies);
    EXPECT_EQ(cookies.front().domain, "h0.two.com");
    EXPECT_EQ(cookies.front().name, "k0");
    EXPECT_EQ(store.cookieHeaderForUrl("http://one.com/"), "");
    std::string all;
    for (int i = 0; i < 150; ++i) all += (i ? "; k" : "k") + std::to_string(i) + "=v";
    EXPECT_EQ(store.cookieHeaderForUrl("http://h19.two.com/"), all);

    const std::string big(4096 - 1, 'v');
    EXPECT_TRUE(store.addFromSetCookie("b=" + big, "http://three.com/"));
    EXPECT_FALSE(store.addFromSetCookie("b=" + big + "v", "http://three.com/"));
    EXPECT_EQ(store.cookieHeaderForUrl("http://three.com/"), "b=" + big);
}

// 20,000 cookies from one host: the store keeps its bound, each add and each request's lookup look at one
// domain's cookies only, and the Cookie header stays within its bound, the longest paths and oldest first.
TEST(CookieStoreTest, TheCookieHeaderIsBounded) {
    CookieStore store;
    for (int i = 0; i < 20000; ++i) {
        store.addFromSetCookie("n" + std::to_string(i) + "=" + std::string(40, 'x') + "; Path=/" +
                                   (i % 2 ? "deep" : ""),
                               "http://flood.com/");
    }
    EXPECT_EQ(store.getCookies().size(), CookieStore::kMaxCookiesPerDomain);
    const std::string header = store.cookieHeaderForUrl("http://flood.com/deep");
    EXPECT_LE(header.size(), CookieStore::kMaxCookieHeaderBytes);
    EXPECT_GT(header.size(), CookieStore::kMaxCookieHeaderBytes - 60);
    EXPECT_EQ(header.compare(0, 7, "n19821="), 0) << header.substr(0, 40); // the oldest kept of the deep ones
    EXPECT_NE(header.find("n19820="), std::string::npos) << "a cookie of the shorter path fits after the deep ones";
}

TEST(CookieStoreTest, TheFileHasTheHeaderAndOneTabbedLinePerCookie) {
    const std::string dir = nettest::freshTempDir("cookies");
    CookieStore store;
    store.setFileName(dir + "/empty.txt");
    ASSERT_TRUE(store.writeFile());
    const std::string header = "# Netscape HTTP Cookie File\n"
                               "# https://curl.se/docs/http-cookies.html\n"
                               "# This file was generated by talvik2d-x! Edit at your own risk.\n"
                               "# Test talvik2d-x cookie write.\n"
                               "\n";
    EXPECT_EQ(nettest::readFileText(dir + "/empty.txt"), header);

    store.setFileName(dir + "/two.txt");
    store.addFromSetCookie("s=1", "http://a.com/p/q");
    store.addFromSetCookie("d=2; Domain=a.com; Path=/; Secure; Expires=Wed, 09 Jun 2100 10:18:14 GMT",
                           "https://a.com/");
    ASSERT_TRUE(store.writeFile());
    EXPECT_EQ(nettest::readFileText(dir + "/two.txt"),
              header + "a.com\tFALSE\t/p\tFALSE\t0\ts\t1\n.a.com\tTRUE\t/\tTRUE\t4116219494\td\t2\n");
    store.setFileName(dir + "/missing/x.txt");
    EXPECT_FALSE(store.writeFile());
}

// Cookies set by one route come back on the next request to the same host, and to no other host.
TEST(CookieStoreTest, TheClientSendsStoredCookiesBack) {
    nettest::PeerProcess peer("http_peer.py");
    ASSERT_GT(peer.port(), 0);
    HttpClient* client = HttpClient::getInstance();
    client->enableCookies(nettest::freshTempDir("client-cookies") + "/cookies.txt");
    std::vector<std::string> bodies;
    auto fetch = [&](const std::string& url) {
        auto* request = new HttpRequest();
        request->setUrl(url);
        request->setRequestType(HttpRequest::Type::GET);
        request->setResponseCallback([&](HttpClient*, HttpResponse* response) {
            bodies.emplace_back(response->getResponseData()->begin(), response->getResponseData()->end());
        });
        const size_t before = bodies.size();
        client->send(request);
        request->release();
        EXPECT_TRUE(nettest::pumpUntil([&] { return bodies.size() > before; }));
        return bodies.back();
    };
    fetch(peer.url("/setcookie?c=sid%3Dabc%3B%20Path%3D%2F"));
    EXPECT_NE(fetch(peer.url("/echo")).find("[\"Cookie\", \"sid=abc\"]"), std::string::npos);
    // Same peer under another host name: the cookie stays with 127.0.0.1.
    const std::string other = "http://localhost:" + std::to_string(peer.port()) + "/echo";
    EXPECT_EQ(fetch(other).find("Cookie"), std::string::npos);
    size_t stored = 0;
    client->visitCookieStore([&](CookieStore& store) {
        stored = store.getCookies().size();
        store.updateOrAddCookie(CookieRecord{"127.0.0.1", false, "/", true, "secure", "x", "0"});
    });
    EXPECT_EQ(stored, 1u);
    // A secure cookie never goes over plain http.
    EXPECT_EQ(fetch(peer.url("/echo")).find("secure=x"), std::string::npos);
}

// A server that sets 200 cookies: the client keeps the domain's 180 newest and sends them within the Cookie
// header's bound.
TEST(CookieStoreTest, AServerFloodingCookiesGetsABoundedCookieHeaderBack) {
    nettest::PeerProcess raw("raw_http_peer.py", {"--host", "127.0.0.5"});
    nettest::PeerProcess echo("http_peer.py", {"--host", "127.0.0.5"});
    ASSERT_GT(raw.port(), 0);
    ASSERT_GT(echo.port(), 0);
    HttpClient* client = HttpClient::getInstance();
    client->enableCookies(nettest::freshTempDir("flood-cookies") + "/cookies.txt");
    std::string reply = "HTTP/1.1 200 OK\r\n";
    for (int i = 0; i < 200; ++i) reply += "Set-Cookie: f" + std::to_string(1000 + i) + "=" + std::string(45, 'v') + "\r\n";
    reply += "Content-Length: 2\r\n\r\nok";
    EXPECT_EQ(clientGet("http://127.0.0.5:" + std::to_string(raw.port()) + "/reply?hex=" + nettest::hexOf(reply)), "ok");
    size_t stored = 0;
    client->visitCookieStore([&](CookieStore& store) {
        const std::vector<CookieRecord> cookies = store.getCookies();
        stored = std::count_if(cookies.begin(), cookies.end(),
                               [](const CookieRecord& r) { return r.domain == "127.0.0.5"; });
    });
    EXPECT_EQ(stored, CookieStore::kMaxCookiesPerDomain);
    const std::string body = clientGet("http://127.0.0.5:" + std::to_string(echo.port()) + "/echo");
    const size_t start = body.find("[\"Cookie\", \"");
    ASSERT_NE(start, std::string::npos) << body;
    const std::string header = body.substr(start + 12, body.find('"', start + 12) - start - 12);
    EXPECT_LE(header.size(), CookieStore::kMaxCookieHeaderBytes);
    EXPECT_EQ(header.compare(0, 6, "f1020="), 0) << header.substr(0, 40); // the oldest twenty went
    EXPECT_EQ(header.find("f1019="), std::string::npos);
    EXPECT_EQ(header.size(), 154u * 53 - 2); // as many as fit, whole
}

// Through redirects every hop gets the cookies of its own host and path, never those of the first address.
TEST(CookieStoreTest, EachRedirectHopGetsOnlyTheCookiesOfItsHostAndPath) {
    nettest::PeerProcess first("http_peer.py", {"--host", "127.0.0.3"});
    nettest::PeerProcess other("http_peer.py", {"--host", "127.0.0.2"});
    ASSERT_GT(first.port(), 0);
    ASSERT_GT(other.port(), 0);
    HttpClient* client = HttpClient::getInstance();
    client->enableCookies(nettest::freshTempDir("hop-cookies") + "/cookies.txt");
    const std::string firstBase = "http://127.0.0.3:" + std::to_string(first.port());
    const std::string otherBase = "http://127.0.0.2:" + std::to_string(other.port());
    clientGet(firstBase + "/setcookie?c=hopsid%3D1%3B%20Path%3D%2F&c=hopdeep%3D2%3B%20Path%3D%2Fecho%2Fdeep");
    struct Case {
        const char* name;
        std::string url;
        std::string cookie; // the Cookie header the last hop received, empty for none
    };
    const std::vector<Case> cases = {
        {"no redirect", firstBase + "/echo", "hopsid=1"},
        {"to another host", firstBase + "/redirect-to?to=" + otherBase + "/echo", ""},
        {"to a deeper path", firstBase + "/redirect-to?to=/echo/deep/x", "hopdeep=2; hopsid=1"},
        {"from another host back", otherBase + "/redirect-to?to=" + firstBase + "/echo", "hopsid=1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string body = clientGet(c.url);
        EXPECT_NE(body.find("\"path\": \"/echo"), std::string::npos) << body;
        if (c.cookie.empty()) {
            EXPECT_EQ(body.find("Cookie"), std::string::npos) << body;
        } else {
            EXPECT_NE(body.find("[\"Cookie\", \"" + c.cookie + "\"]"), std::string::npos) << body;
        }
    }
}

} // namespace
