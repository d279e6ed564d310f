// The API client and the form client against the fake channel platform on 127.0.0.1.
#include "PublisherTestSupport.h"

#include "publisher/channel/NetWorkManager.h"
#include "publisher/channel/PublisherJson.h"
#include "publisher/channel/PublisherSettings.h"
#include "publisher/channel/UrlTable.h"
#include "publisher/channel/ZVNZavNetTool.h"

using namespace talvik2d;
using namespace talvik2d::publisher;
using pubtest::ChannelPeer;
using pubtest::PublisherTest;

namespace {

// One request's outcome: which callback ran, how often, with what.
struct Outcome {
    int successes = 0;
    int failures = 0;
    bool decoded = false;
    Value reply;
    std::string error;
    bool done() const { return successes + failures > 0; }
};

Outcome post(const std::string& path, const ValueMap& parameters) {
    auto outcome = std::make_shared<Outcome>();
    NetWorkManager::sharedInstance()->PostCouponURL(
        path, parameters,
        [outcome](const Value* reply) {
            ++outcome->successes;
            outcome->decoded = reply != nullptr;
            if (reply) outcome->reply = *reply;
        },
        [outcome](const std::string& error) {
            ++outcome->failures;
            outcome->error = error;
        });
    EXPECT_TRUE(pubtest::pump([&] { return outcome->done(); }));
    // Nothing arrives a second time.
    pubtest::pump([] { return false; }, 30);
    return *outcome;
}

class ApiClientTest : public pubtest::WithChannelPeer<PublisherTest> {
protected:
    void SetUp() override {
        PublisherTest::SetUp();
        ASSERT_GT(peer->port(), 0);
        peer->useAsApi();
    }
};

TEST_F(ApiClientTest, PostsTheScrambledBodyToTheBaseUrlAndPath) {
    peer->setReply("login/dologin", "{\"z\":1,\"x\":\"欢迎\",\"sid\":\"s\"}");
    const Outcome outcome = post("login/dologin", {{"z", Value("player")}, {"b", Value("p\"w")}, {"n", Value(3)}});
    const Value record = peer->nextRecord();
    EXPECT_EQ(pubtest::textAt(record, "kind"), "api");
    EXPECT_EQ(pubtest::textAt(record, "path"), "login/dologin"); // no "//"
    EXPECT_EQ(pubtest::textAt(record, "content_type"), "text/html");
    EXPECT_EQ(*member(record, "params"),
              Value(ValueMap{{"z", Value("player")}, {"b", Value("p\"w")}, {"n", Value(3)}}));
    EXPECT_EQ(outcome.successes, 1);
    EXPECT_EQ(outcome.failures, 0);
    ASSERT_TRUE(outcome.decoded);
    EXPECT_EQ(pubtest::textAt(outcome.reply, "x"), "欢迎");
}

TEST_F(ApiClientTest, EveryPathOfTheCatalogueArrivesWithItsParameters) {
    for (int index = UrlTable::kSubAccountLog; index < UrlTable::kCount; ++index) {
        const std::string path = UrlTable::entry(index);
        const ValueMap parameters{{"i", Value(index)}, {"p", Value(path)}};
        const Outcome outcome = post(path, parameters);
        EXPECT_EQ(outcome.successes, 1) << path;
        const Value record = peer->nextRecord();
        EXPECT_EQ(pubtest::textAt(record, "path"), path);
        EXPECT_EQ(*member(record, "params"), Value(parameters)) << path;
    }
}

TEST_F(ApiClientTest, FaultsOfTheReplyReachTheRightCallback) {
    struct Case {
        const char* fault;
        bool success;
        bool decoded;
    } cases[] = {
        {"500", true, true},        {"empty", false, false}, {"notgzip", true, false}, {"bomb", true, false},
        {"truncated", true, false}, {"lines", true, false},  {"range", true, false},   {"short", true, false},
        {"badutf8", true, false},   {"drop", false, false},
    };
    for (const Case& c : cases) {
        // Long enough for line breaks in the "lines" fault.
        peer->setReply("Sdkmsg/getmsg", "{\"code\":1,\"msg\":\"" + std::string(100, 'm') + "\"}", c.fault);
        const Outcome outcome = post("Sdkmsg/getmsg", {{"z", Value("u")}});
        peer->nextRecord();
        EXPECT_EQ(outcome.successes, c.success ? 1 : 0) << c.fault;
        EXPECT_EQ(outcome.failures, c.success ? 0 : 1) << c.fault;
        EXPECT_EQ(outcome.decoded, c.decoded) << c.fault;
        if (c.decoded) {
            EXPECT_EQ(integerOf(member(outcome.reply, "code")), 1) << c.fault;
        }
    }
}

TEST_F(ApiClientTest, ASlowReplyTimesOut) {
    PublisherSettings::getInstance()->set(PublisherSettings::kApiTimeout, "1");
    peer->setReply("login/setTime", "{\"z\":1}", "slow");
    const Outcome outcome = post("login/setTime", {});
    peer->nextRecord();
    EXPECT_EQ(outcome.failures, 1);
    EXPECT_EQ(outcome.successes, 0);
    EXPECT_FALSE(outcome.error.empty());
}

TEST_F(ApiClientTest, PlainHttpGoesOnlyToLoopbackAndOnlyWhenAllowed) {
    PublisherSettings* settings = PublisherSettings::getInstance();
    settings->set(PublisherSettings::kApiBaseUrl, "http://192.0.2.1/sdkapicoupon2/");
    Outcome outcome = post("login/dologin", {{"b", Value("pw")}});
    EXPECT_EQ(outcome.failures, 1);
    EXPECT_NE(outcome.error.find("refused"), std::string::npos);
    settings->set(PublisherSettings::kApiBaseUrl, "http://127.0.0.1@192.0.2.1/x/");
    EXPECT_EQ(post("login/dologin", {}).failures, 1);
    peer->useAsApi();
    settings->set(PublisherSettings::kAllowLoopbackHttp, "0");
    outcome = post("login/dologin", {});
    EXPECT_EQ(outcome.failures, 1);
    EXPECT_NE(outcome.error.find("refused"), std::string::npos);
}

TEST_F(ApiClientTest, TheFormClientWantsJsonOfAnAcceptedType) {
    ZVNZavNetTool* tool = ZVNZavNetTool::sharedTool();
    struct Case {
        const char* fault;
        const char* contentType;
        bool success;
    } cases[] = {
        {"", "", true}, {"", "text/html", true}, {"", "text/plain", false}, {"500", "", false}, {"notjson", "", false},
    };
    for (const Case& c : cases) {
        peer->setReply("Sdkhome/yzm", "{\"a\":1,\"b\":\"短信\"}", c.fault, c.contentType);
        int successes = 0, failures = 0;
        Value reply;
        tool->PostWithURLString(
            "Sdkhome/yzm", {{"sj", Value("13800000000")}, {"type", Value("8")}, {"x", Value("a b&c=d")}},
            [&](const Value& value) {
                ++successes;
                reply = value;
            },
            [&](const std::string&) { ++failures; });
        ASSERT_TRUE(pubtest::pump([&] { return successes + failures > 0; })) << c.fault << c.contentType;
        EXPECT_EQ(successes, c.success ? 1 : 0) << c.fault << c.contentType;
        EXPECT_EQ(failures, c.success ? 0 : 1) << c.fault << c.contentType;
        if (c.success) {
            EXPECT_EQ(pubtest::textAt(reply, "b"), "短信");
        }
        const Value record = peer->nextRecord();
        EXPECT_EQ(pubtest::textAt(record, "kind"), "form");
        EXPECT_EQ(pubtest::textAt(record, "content_type"), "application/x-www-form-urlencoded");
        EXPECT_EQ(*member(record, "params"),
                  Value(ValueMap{{"sj", Value("13800000000")}, {"type", Value("8")}, {"x", Value("a b&c=d")}}));
    }
    // Method 2 sends nothing and calls nothing.
    bool called = false;
    tool->requestWithURLString(
        UrlTable::entry(0) + "Sdkhome/yzm", {}, 2, [&](const Value&) { called = true; },
        [&](const std::string&) { called = true; });
    pubtest::pump([] { return false; }, 200);
    EXPECT_FALSE(called);
    EXPECT_TRUE(peer->nextRecord(300).isNull());
}

class ApiClientTlsTest : public PublisherTest {};

TEST_F(ApiClientTlsTest, ASelfSignedPeerIsRefusedUnlessItsAuthorityIsTheSetting) {
    std::string ca, cert, key;
    ASSERT_TRUE(nettest::makeTestCertificates(nettest::freshTempDir("publisher-tls"), &ca, &cert, &key));
    ChannelPeer tlsPeer({cert, key});
    ASSERT_GT(tlsPeer.port(), 0);
    tlsPeer.useAsApi("https");
    PublisherSettings::getInstance()->set(PublisherSettings::kAllowLoopbackHttp, "0");
    Outcome outcome = post("login/dologin", {{"b", Value("pw")}});
    EXPECT_EQ(outcome.failures, 1);
    EXPECT_EQ(outcome.successes, 0);
    PublisherSettings::getInstance()->set(PublisherSettings::kCaFile, ca);
    outcome = post("login/dologin", {{"b", Value("pw")}});
    EXPECT_EQ(outcome.successes, 1);
    ASSERT_TRUE(outcome.decoded);
    EXPECT_EQ(integerOf(member(outcome.reply, "z")), 1);
    EXPECT_EQ(pubtest::textAt(tlsPeer.nextRecord(), "path"), "login/dologin");
}

// A redirect is held to the policy of the first address on every hop: from https nothing goes on to plain http
// (the body would be readable there), and the loopback http that tests allow goes on to no other host.
TEST_F(ApiClientTlsTest, ARedirectNeverTakesTheBodyToAnAddressThePolicyRefuses) {
    std::string ca, cert, key;
    ASSERT_TRUE(nettest::makeTestCertificates(nettest::freshTempDir("publisher-redirect"), &ca, &cert, &key));
    nettest::PeerProcess tlsPeer("../../net/peers/http_peer.py", {cert, key});
    ChannelPeer plainPeer;
    nettest::PeerProcess otherHost("../../net/peers/http_peer.py", {"--host", "127.0.0.2", "--print-requests"});
    ASSERT_GT(tlsPeer.port(), 0);
    ASSERT_GT(plainPeer.port(), 0);
    ASSERT_GT(otherHost.port(), 0);
    PublisherSettings* settings = PublisherSettings::getInstance();
    settings->set(PublisherSettings::kCaFile, ca);
    const std::string otherUrl = "http://127.0.0.2:" + std::to_string(otherHost.port()) + "/echo";
    for (const char* code : {"301", "302", "303", "307", "308"}) {
        SCOPED_TRACE(code);
        // The API path is appended to the base: the https peer sends the request on to the plain one's API.
        plainPeer.useAsApi();
        settings->set(PublisherSettings::kApiBaseUrl,
                      tlsPeer.url("/redirect-to?code=" + std::string(code) + "&to=", "https") + plainPeer.url("/api/"));
        Outcome outcome = post("login/dologin", {{"b", Value("pw")}});
        EXPECT_EQ(outcome.failures, 1);
        EXPECT_EQ(outcome.successes, 0);
        EXPECT_NE(outcome.error.find("https to http"), std::string::npos) << outcome.error;
        EXPECT_TRUE(plainPeer.nextRecord(200).isNull()) << "the body reached plain http";

        plainPeer.useAsApi();
        plainPeer.setReply("login/dologin", "{\"z\":1}", std::string("redirect ") + code + " " + otherUrl);
        outcome = post("login/dologin", {{"b", Value("pw")}});
        EXPECT_EQ(outcome.failures, 1);
        EXPECT_NE(outcome.error.find("refused"), std::string::npos) << outcome.error;
        EXPECT_EQ(otherHost.readLine(200), "") << "the request reached another host";
    }
}

} // namespace
