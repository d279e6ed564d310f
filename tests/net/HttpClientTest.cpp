#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "net/CurlTransfer.h"
#include "net/HttpClient.h"
#include "net/NetTestSupport.h"
#include "runtime/Director.h"
#include "runtime/Scheduler.h"

using namespace talvik2d;
using namespace talvik2d::network;

namespace {

struct Delivered {
    std::string tag;
    bool succeeded = false;
    int64_t code = 0;
    std::string body;
    std::string header;
    std::string error;
    std::thread::id thread;
};

class HttpClientTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { peer = new nettest::PeerProcess("http_peer.py"); }
    static void TearDownTestSuite() {
        delete peer;
        peer = nullptr;
    }
    void SetUp() override { ASSERT_GT(peer->port(), 0); }

    HttpRequest* makeRequest(const std::string& url, const std::string& tag,
                             HttpRequest::Type type = HttpRequest::Type::GET) {
        auto* request = new HttpRequest();
        request->setUrl(url);
        request->setTag(tag);
        request->setRequestType(type);
        request->setResponseCallback([this](HttpClient*, HttpResponse* response) {
            Delivered d;
            d.tag = response->getRequest()->getTag();
            d.succeeded = response->isSucceeded();
            d.code = response->getResponseCode();
            d.body.assign(response->getResponseData()->begin(), response->getResponseData()->end());
            d.header.assign(response->getResponseHeader()->begin(), response->getResponseHeader()->end());
            d.error = response->getErrorBuffer();
            d.thread = std::this_thread::get_id();
            delivered.push_back(d);
        });
        return request;
    }
    // Sends and hands the caller's reference over, as callers do.
    void sendQueued(HttpRequest* request) {
        HttpClient::getInstance()->send(request);
        request->release();
    }
    void sendNow(HttpRequest* request) {
        HttpClient::getInstance()->sendImmediate(request);
        request->release();
    }
    bool waitFor(size_t count, int timeoutMs = 15000) {
        return nettest::pumpUntil([&] { return delivered.size() >= count; }, timeoutMs);
    }
    Delivered one(const std::string& url, HttpRequest::Type type = HttpRequest::Type::GET,
                  const std::vector<std::string>& headers = {}, const std::string& body = "") {
        HttpRequest* request = makeRequest(url, "one", type);
        request->setHeaders(headers);
        if (!body.empty()) request->setRequestData(body.data(), body.size());
        const size_t before = delivered.size();
        sendNow(request);
        EXPECT_TRUE(waitFor(before + 1));
        return delivered.back();
    }

    static nettest::PeerProcess* peer;
    std::vector<Delivered> delivered;
};

nettest::PeerProcess* HttpClientTest::peer = nullptr;

TEST_F(HttpClientTest, QueuedRequestsCompleteOneAfterAnotherInOrderOnTheEngineThread) {
    sendQueued(makeRequest(peer->url("/slow?ms=300&say=first"), "first"));
    sendQueued(makeRequest(peer->url("/status/201"), "second"));
    sendQueued(makeRequest(peer->url("/slow?ms=50&say=third"), "third"));
    ASSERT_TRUE(waitFor(3));
    ASSERT_EQ(delivered.size(), 3u);
    EXPECT_EQ(delivered[0].tag, "first");
    EXPECT_EQ(delivered[0].body, "first");
    EXPECT_EQ(delivered[1].tag, "second");
    EXPECT_EQ(delivered[1].code, 201);
    EXPECT_EQ(delivered[2].tag, "third");
    for (const Delivered& d : delivered) EXPECT_EQ(d.thread, std::this_thread::get_id());
}

TEST_F(HttpClientTest, AnImmediateRequestOvertakesASlowQueuedOne) {
    sendQueued(makeRequest(peer->url("/slow?ms=1500"), "slow"));
    sendNow(makeRequest(peer->url("/status/200"), "fast"));
    ASSERT_TRUE(waitFor(2));
    EXPECT_EQ(delivered[0].tag, "fast");
    EXPECT_EQ(delivered[1].tag, "slow");
}

TEST_F(HttpClientTest, ResponsesArriveOnlyInsideASchedulerUpdate) {
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    const size_t posted = scheduler->postedFunctionCount();
    sendNow(makeRequest(peer->url("/status/200"), "a"));
    // Without updates nothing is delivered, even once the response has been handed to the engine thread.
    ASSERT_TRUE(nettest::waitFor([&] { return scheduler->postedFunctionCount() > posted; }, 30000));
    EXPECT_TRUE(delivered.empty());
    scheduler->update(0.016f);
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].thread, std::this_thread::get_id());
}

TEST_F(HttpClientTest, RepliesGoToTheDirectorThatIsCurrentWhenTheyArriveNotTheOneTheClientStartedUnder) {
    HttpClient::getInstance(); // made, and its queue thread started, under the first director
    sendQueued(makeRequest(peer->url("/gate/queued"), "queued"));
    sendNow(makeRequest(peer->url("/gate/alone"), "alone"));
    std::vector<std::string> waiting = {peer->readLine(), peer->readLine()};
    std::sort(waiting.begin(), waiting.end());
    ASSERT_EQ(waiting, (std::vector<std::string>{"waiting alone", "waiting queued"}));

    nettest::endCurrentDirector();
    // One reply is let out while there is no director at all, the other after the next one is made.
    EXPECT_NE(nettest::rawGet(peer->port(), "/open/alone").find("open"), std::string::npos);
    Director* second = Director::getInstance();
    EXPECT_NE(second, nullptr);
    EXPECT_NE(nettest::rawGet(peer->port(), "/open/queued").find("open"), std::string::npos);

    ASSERT_TRUE(waitFor(2));
    std::vector<std::string> bodies;
    for (const Delivered& d : delivered) {
        EXPECT_TRUE(d.succeeded) << d.tag << ": " << d.error;
        EXPECT_EQ(d.thread, std::this_thread::get_id());
        bodies.push_back(d.tag + "=" + d.body);
    }
    std::sort(bodies.begin(), bodies.end());
    EXPECT_EQ(bodies, (std::vector<std::string>{"alone=gated alone", "queued=gated queued"}));

    // The queue keeps working for the new director.
    sendQueued(makeRequest(peer->url("/status/200"), "after"));
    ASSERT_TRUE(waitFor(3));
    EXPECT_EQ(delivered.back().tag, "after");
}

TEST_F(HttpClientTest, OutcomesOfTransfers) {
    struct Case {
        const char* name;
        std::string url;
        std::vector<std::string> headers;
        bool succeeded;
        int64_t code;
        const char* headerStart;
        const char* body;
    };
    const std::string closedPort = "http://127.0.0.1:1/status/200";
    const std::vector<Case> cases = {
        {"404 completes", peer->url("/status/404"), {}, true, 404, "HTTP/1.1 404 not found\n", "status 404"},
        {"200 says OK", peer->url("/status/200"), {}, true, 200, "HTTP/1.1 200 OK\n", "status 200"},
        {"closed port", closedPort, {}, false, -1, "", ""},
        {"file scheme refused", "file:///etc/hostname", {}, false, -1, "", ""},
        {"redirect to file refused", peer->url("/redirect-to?to=file:///etc/hostname"), {}, false, -1, "", ""},
        {"CR LF in a header refused", peer->url("/echo"), {"X-A: 1\r\nX-Injected: 2"}, false, -1, "", ""},
        {"NUL in a header refused", peer->url("/echo"), {std::string("X-A: 1\0X", 9)}, false, -1, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Delivered& d = one(c.url, HttpRequest::Type::GET, c.headers);
        EXPECT_EQ(d.succeeded, c.succeeded);
        EXPECT_EQ(d.code, c.code);
        EXPECT_EQ(d.header.substr(0, std::string(c.headerStart).size()), c.headerStart);
        EXPECT_EQ(d.body, c.body);
        if (!c.succeeded) {
            EXPECT_FALSE(d.error.empty());
            EXPECT_TRUE(d.header.empty());
        } else {
            EXPECT_TRUE(d.error.empty());
            EXPECT_NE(d.header.back(), '\n');
        }
    }
}

TEST_F(HttpClientTest, MethodsBodiesAndHeaderLines) {
    // PUT is always sent as a form body; a blank after the colon stays in the value.
    const Delivered& put =
        one(peer->url("/echo"), HttpRequest::Type::PUT, {"Content-Type: text/plain", "X-Lead:  two blanks"}, "k=v");
    EXPECT_NE(put.body.find("\"method\": \"PUT\""), std::string::npos) << put.body;
    EXPECT_NE(put.body.find("[\"Content-Type\", \"application/x-www-form-urlencoded\"]"), std::string::npos);
    EXPECT_EQ(put.body.find("text/plain"), std::string::npos);
    EXPECT_NE(put.body.find("\"body\": \"k=v\""), std::string::npos);

    const Delivered& post = one(peer->url("/echo"), HttpRequest::Type::POST, {"X-A: 1", "X-A: 2"}, "");
    EXPECT_NE(post.body.find("\"method\": \"POST\""), std::string::npos);
    EXPECT_NE(post.body.find("\"body\": \"\""), std::string::npos);
    EXPECT_NE(post.body.find("[\"X-A\", \"2\"]"), std::string::npos); // a later line replaces an earlier one
    EXPECT_EQ(post.body.find("[\"X-A\", \"1\"]"), std::string::npos);

    const Delivered& del = one(peer->url("/echo"), HttpRequest::Type::DELETE, {}, "ignored");
    EXPECT_NE(del.body.find("\"method\": \"DELETE\""), std::string::npos);
    EXPECT_NE(del.body.find("\"body\": \"\""), std::string::npos);

    const Delivered& zipped = one(peer->url("/gzip"));
    EXPECT_EQ(zipped.body.substr(0, 14), "unzipped text ");
}

TEST_F(HttpClientTest, ARedirectKeepsOnlyTheLastResponsesHeaders) {
    const Delivered& d = one(peer->url("/redirect/2"));
    EXPECT_TRUE(d.succeeded);
    EXPECT_EQ(d.code, 200);
    EXPECT_EQ(d.body, "final");
    EXPECT_NE(d.header.find("X-Final: yes"), std::string::npos);
    EXPECT_EQ(d.header.find("X-Hop"), std::string::npos);
    EXPECT_EQ(d.header.find("302"), std::string::npos);
}

TEST_F(HttpClientTest, RedirectsAndBodiesAreBounded) {
    HttpClient* client = HttpClient::getInstance();
    EXPECT_EQ(client->getMaxResponseBodySize(), size_t(64) << 20);
    struct Case {
        const char* name;
        std::string url;
        size_t maxBody;
        bool succeeded;
        size_t bodySize;
    };
    const std::vector<Case> cases = {
        {"ten redirects are followed", peer->url("/redirect/10"), 0, true, 5},
        {"the eleventh fails", peer->url("/redirect/11"), 0, false, 0},
        {"a redirect to itself fails", peer->url("/loop"), 0, false, 0},
        {"a declared length at the bound", peer->url("/file/100000"), 100000, true, 100000},
        {"a declared length past it", peer->url("/file/100001"), 100000, false, 0},
        {"an undeclared length at the bound", peer->url("/stream/100000"), 100000, true, 100000},
        {"an undeclared length past it", peer->url("/stream/100001"), 100000, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        client->setMaxResponseBodySize(c.maxBody ? c.maxBody : HttpClient::kDefaultMaxResponseBodySize);
        const Delivered& d = one(c.url);
        EXPECT_EQ(d.succeeded, c.succeeded);
        EXPECT_EQ(d.code, c.succeeded ? 200 : -1);
        EXPECT_EQ(d.body.size(), c.bodySize);
        if (!c.succeeded) {
            EXPECT_FALSE(d.error.empty());
        }
        if (!c.succeeded && c.maxBody) {
            EXPECT_EQ(d.error, "Response body larger than 100000 bytes");
        }
    }
    client->setMaxResponseBodySize(HttpClient::kDefaultMaxResponseBodySize);
}

// Header and trailer lines are counted together, in bytes and in lines: a peer that never ends them, or sends
// too many, fails the request with the bound it passed instead of holding it (and growing) for ever.
TEST_F(HttpClientTest, HeaderAndTrailerLinesAreBounded) {
    nettest::PeerProcess raw("raw_http_peer.py");
    ASSERT_GT(raw.port(), 0);
    HttpClient* client = HttpClient::getInstance();
    EXPECT_EQ(client->getMaxResponseHeaderBytes(), size_t(256) << 10);
    EXPECT_EQ(client->getMaxResponseHeaderLines(), 10000u);
    struct Case {
        const char* name;
        const char* path;
        bool succeeded;
        const char* error;
    };
    const Case cases[] = {
        {"trailers without end", "/endless-trailers", false, "Response header lines past 262144 bytes"},
        {"headers without end", "/endless-headers", false, "Response header lines past 262144 bytes"},
        {"many small lines", "/many-headers?n=20000", false, "Response header lines past 10000 lines"},
        {"many lines within the bound", "/many-headers?n=900", true, ""},
        {"a thousand short headers", "/many-headers?n=1000", true, ""},
        {"headers of 250 KiB", "/header-hops?hops=0&kb=250", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Delivered d = one(raw.url(c.path));
        EXPECT_EQ(d.succeeded, c.succeeded);
        EXPECT_EQ(d.error, c.error);
        EXPECT_EQ(d.code, c.succeeded ? 200 : -1);
        EXPECT_EQ(d.body, c.succeeded ? "done" : "");
        if (!c.succeeded) {
            EXPECT_EQ(d.header, "");
        }
    }
    // The bounds are the client's settings.
    client->setMaxResponseHeaderLines(500);
    const Delivered fewerLines = one(raw.url("/many-headers?n=1100"));
    client->setMaxResponseHeaderLines(20000);
    const Delivered moreLines = one(raw.url("/many-headers?n=15000"));
    client->setMaxResponseHeaderBytes(4096);
    const Delivered fewerBytes = one(raw.url("/many-headers?n=1100"));
    client->setMaxResponseHeaderBytes(HeaderLineBound::kDefaultMaxBytes);
    client->setMaxResponseHeaderLines(HeaderLineBound::kDefaultMaxLines);
    EXPECT_FALSE(fewerLines.succeeded);
    EXPECT_EQ(fewerLines.error, "Response header lines past 500 lines");
    EXPECT_TRUE(moreLines.succeeded) << moreLines.error;
    EXPECT_FALSE(fewerBytes.succeeded);
    EXPECT_EQ(fewerBytes.error, "Response header lines past 4096 bytes");
}

// One bound holds all the header lines of a request: interim replies and redirects do not start it anew, so a
// peer that keeps sending "102 Processing" (or small replies that pass the bound only together) fails the
// request, while a reply after a few interim ones, or a short redirect chain, loads.
TEST_F(HttpClientTest, TheHeaderBoundSpansInterimRepliesAndRedirects) {
    nettest::PeerProcess raw("raw_http_peer.py");
    ASSERT_GT(raw.port(), 0);
    struct Case {
        const char* name;
        const char* path;
        const char* error; // empty: loads
    };
    const Case cases[] = {
        {"a few interim replies, then the reply", "/interim?n=3&pad=100", ""},
        {"interim replies without end", "/endless-interim", "Response header lines past 10000 lines"},
        {"6,000 bare interim replies", "/interim?n=6000", "Response header lines past 10000 lines"},
        {"300 interim replies of 1 KB", "/interim?n=300&pad=1000", "Response header lines past 262144 bytes"},
        {"nine redirects and the reply, 20 KiB each", "/header-hops?hops=9&kb=20", ""},
        {"nine redirects and the reply, 30 KiB each", "/header-hops?hops=9&kb=30",
         "Response header lines past 262144 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Delivered d = one(raw.url(c.path));
        const bool loads = std::string(c.error).empty();
        EXPECT_EQ(d.succeeded, loads);
        EXPECT_EQ(d.error, c.error);
        EXPECT_EQ(d.code, loads ? 200 : -1);
        EXPECT_EQ(d.body, loads ? "done" : "");
    }
}

// What a header line holds reaches the caller as one field: CR, LF and NUL inside a value become spaces, a
// folded line continues the field before it (a colon in it included: it is no field of its own), a line without a
// field name is dropped.
TEST_F(HttpClientTest, AHeaderLineGivesOneFieldWithoutLineBreaks) {
    nettest::PeerProcess raw("raw_http_peer.py");
    ASSERT_GT(raw.port(), 0);
    const std::string reply = "HTTP/1.1 200 OK\r\n"
                              "X-A: one\rSet-Cookie: injected=1\r\n"
                              "X-Fold: first\r\n  second\r\n\tthird  \r\n"
                              "X-Note: a\r\n Set-Cookie: injected=1\r\n"
                              "X Bad: no field\r\n"
                              "X-Last: last\r\n"
                              "Content-Length: 2\r\n\r\nok";
    const Delivered d = one(raw.url("/reply?hex=" + nettest::hexOf(reply)));
    ASSERT_TRUE(d.succeeded) << d.error;
    EXPECT_EQ(d.body, "ok");
    EXPECT_EQ(d.header, "HTTP/1.1 200 OK\n"
                        "X-A: one Set-Cookie: injected=1\n"
                        "X-Fold: first second third\n"
                        "X-Note: a Set-Cookie: injected=1\n"
                        "X-Last: last\n"
                        "Content-Length: 2");
}

// A cancelled request ends its transfer at once: the peer sees the connection close, the request's thread
// and descriptors go, and the response arrives as a failure.
TEST_F(HttpClientTest, ACancelledRequestGivesBackItsConnectionAndThread) {
    nettest::PeerProcess raw("raw_http_peer.py");
    ASSERT_GT(raw.port(), 0);
    auto peerOpen = [&] { return nettest::rawPeerCount(raw.port(), "open"); };
    ASSERT_EQ(peerOpen(), 0);
    const size_t threads = nettest::countThreads();
    const size_t descriptors = nettest::countOpenDescriptors();
    std::vector<HttpRequest*> requests;
    for (int i = 0; i < 5; ++i) {
        HttpRequest* request = makeRequest(raw.url("/trickle"), "trickle " + std::to_string(i));
        request->retain();
        requests.push_back(request);
        sendNow(request);
    }
    const auto until = [](const std::function<bool()>& done) { return nettest::pumpUntil(done, 30000); };
    ASSERT_TRUE(until([&] { return peerOpen() == 5; }));
    EXPECT_GT(nettest::countThreads(), threads);
    for (HttpRequest* request : requests) request->cancel();
    EXPECT_TRUE(waitFor(5, 20000));
    // One deadline for all three, well before the 30 s a stalled transfer would take to fail by itself.
    EXPECT_TRUE(nettest::pumpUntil(
        [&] {
            return peerOpen() == 0 && nettest::countThreads() <= threads &&
                   nettest::countOpenDescriptors() <= descriptors;
        },
        20000))
        << peerOpen() << " connections open, " << nettest::countThreads() << " threads against " << threads << ", "
        << nettest::countOpenDescriptors() << " descriptors against " << descriptors;
    for (const Delivered& d : delivered) {
        EXPECT_FALSE(d.succeeded);
        EXPECT_EQ(d.code, -1);
        EXPECT_EQ(d.error, "Request cancelled");
    }
    // Cancelling one that has ended, or one cancelled before it ran, is harmless.
    for (HttpRequest* request : requests) {
        request->cancel();
        request->release();
    }
    HttpRequest* early = makeRequest(raw.url("/trickle"), "early");
    early->cancel();
    sendNow(early);
    ASSERT_TRUE(waitFor(6, 30000));
    EXPECT_EQ(delivered.back().error, "Request cancelled");
    EXPECT_EQ(peerOpen(), 0);
}

class Receiver : public Ref {
public:
    void onResponse(HttpClient*, HttpResponse* response) { codes.push_back(response->getResponseCode()); }
    std::vector<int64_t> codes;
};

TEST_F(HttpClientTest, DeliveryPrefersTheCallbackThenTheSelector) {
    auto* receiver = new Receiver();
    int callbackCalls = 0;
    auto* both = new HttpRequest();
    both->setUrl(peer->url("/status/202"));
    both->setResponseCallback(receiver, static_cast<HttpResponseSelector>(&Receiver::onResponse));
    both->setResponseCallback([&](HttpClient*, HttpResponse*) { ++callbackCalls; });
    auto* selectorOnly = new HttpRequest();
    selectorOnly->setUrl(peer->url("/status/203"));
    selectorOnly->setResponseCallback(receiver, static_cast<HttpResponseSelector>(&Receiver::onResponse));
    auto* neither = new HttpRequest();
    neither->setUrl(peer->url("/status/204"));
    sendQueued(both);
    sendQueued(selectorOnly);
    sendQueued(neither);
    sendQueued(makeRequest(peer->url("/status/200"), "last"));
    ASSERT_TRUE(waitFor(1));
    EXPECT_EQ(callbackCalls, 1);
    EXPECT_EQ(receiver->codes, std::vector<int64_t>{203});
    receiver->release(); // the requests held it; they are gone now
}

class HttpsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = new std::string(nettest::freshTempDir("https"));
        ca = new std::string();
        std::string cert, key;
        if (nettest::makeTestCertificates(*dir, ca, &cert, &key))
            peer = new nettest::PeerProcess("http_peer.py", {cert, key});
    }
    static void TearDownTestSuite() {
        delete peer;
        delete ca;
        delete dir;
        peer = nullptr;
    }
    void TearDown() override { HttpClient::getInstance()->setSSLVerification(""); }

    Delivered fetch(const std::string& url, HttpRequest::Type type = HttpRequest::Type::GET,
                    const std::string& body = "") {
        Delivered d;
        bool done = false;
        auto* request = new HttpRequest();
        request->setUrl(url);
        request->setRequestType(type);
        if (!body.empty()) request->setRequestData(body.data(), body.size());
        request->setResponseCallback([&](HttpClient*, HttpResponse* response) {
            d.succeeded = response->isSucceeded();
            d.code = response->getResponseCode();
            d.error = response->getErrorBuffer();
            d.body.assign(response->getResponseData()->begin(), response->getResponseData()->end());
            done = true;
        });
        HttpClient::getInstance()->sendImmediate(request);
        request->release();
        EXPECT_TRUE(nettest::pumpUntil([&] { return done; }));
        return d;
    }

    static std::string* dir;
    static std::string* ca;
    static nettest::PeerProcess* peer;
};

std::string* HttpsTest::dir = nullptr;
std::string* HttpsTest::ca = nullptr;
nettest::PeerProcess* HttpsTest::peer = nullptr;

TEST_F(HttpsTest, AnUnknownServerIsRefusedAndItsCertificateAsTheOnlyAnchorIsAccepted) {
    ASSERT_TRUE(peer && peer->port() > 0);
    const Delivered refused = fetch(peer->url("/status/200", "https"));
    EXPECT_FALSE(refused.succeeded);
    EXPECT_EQ(refused.code, -1);
    EXPECT_FALSE(refused.error.empty());

    HttpClient::getInstance()->setSSLVerification(*ca);
    const Delivered accepted = fetch(peer->url("/status/200", "https"));
    EXPECT_TRUE(accepted.succeeded) << accepted.error;
    EXPECT_EQ(accepted.code, 200);
    EXPECT_EQ(accepted.body, "status 200");

    // The anchor is the only one: another CA does not vouch for this server.
    std::string otherCa, cert, key;
    ASSERT_TRUE(nettest::makeTestCertificates(nettest::freshTempDir("https-other"), &otherCa, &cert, &key));
    HttpClient::getInstance()->setSSLVerification(otherCa);
    EXPECT_FALSE(fetch(peer->url("/status/200", "https")).succeeded);
}

// Once a request reached https, no redirect takes it (its body, its cookies) onto plain http, whatever the code;
// plain http may go on to another host.
TEST_F(HttpsTest, ARedirectNeverStepsDownFromHttpsToHttp) {
    ASSERT_TRUE(peer && peer->port() > 0);
    HttpClient::getInstance()->setSSLVerification(*ca);
    nettest::PeerProcess plain("http_peer.py", {"--print-requests"});
    nettest::PeerProcess otherHost("http_peer.py", {"--host", "127.0.0.2"});
    ASSERT_GT(plain.port(), 0);
    ASSERT_GT(otherHost.port(), 0);
    const std::string plainUrl = plain.url("/echo");
    const std::string otherUrl = "http://127.0.0.2:" + std::to_string(otherHost.port()) + "/echo";
    for (const char* code : {"301", "302", "303", "307", "308"}) {
        SCOPED_TRACE(code);
        const Delivered down = fetch(peer->url("/redirect-to?code=" + std::string(code) + "&to=" + plainUrl, "https"),
                                     HttpRequest::Type::POST, "password=secret");
        EXPECT_FALSE(down.succeeded);
        EXPECT_EQ(down.code, -1);
        EXPECT_EQ(down.error, "Refused a redirect from https to http: " + plainUrl);
        EXPECT_EQ(plain.readLine(200), "") << "the request reached plain http";

        const Delivered across = fetch(plain.url("/redirect-to?code=" + std::string(code) + "&to=" + otherUrl));
        EXPECT_TRUE(across.succeeded) << across.error;
        EXPECT_EQ(across.code, 200);
        EXPECT_NE(across.body.find("\"Host\", \"127.0.0.2:"), std::string::npos) << across.body;
        EXPECT_EQ(plain.readLine().compare(0, 25, "request GET /redirect-to?"), 0);
    }
    // Up from http to https and down again is a step down too.
    const std::string upThenDown = peer->url("/redirect-to?to=" + plainUrl, "https");
    const Delivered bounced = fetch(plain.url("/redirect-to?to=" + upThenDown));
    EXPECT_EQ(bounced.error, "Refused a redirect from https to http: " + plainUrl);
    EXPECT_EQ(plain.readLine().compare(0, 25, "request GET /redirect-to?"), 0);
    EXPECT_EQ(plain.readLine(200), "");
}

} // namespace
