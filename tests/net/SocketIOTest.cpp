#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "net/HttpClient.h"
#include "net/NetTestSupport.h"
#include "net/SIOClient.h"
#include "net/SIOClientImpl.h"
#include "net/SocketIO.h"
#include "net/WebSocket.h"
#include "net/SocketIOHandshake.h"
#include "net/SocketIOPacket.h"
#include "runtime/Director.h"
#include "runtime/Scheduler.h"

using namespace talvik2d;
using namespace talvik2d::network;

namespace {

using Version = SocketIOPacket::ProtocolVersion;

std::string encoded(const std::string& type, Version version, const std::string& endpoint = "",
                    const std::string& name = "", const std::vector<std::string>& args = {}) {
    std::unique_ptr<SocketIOPacket> packet(SocketIOPacket::createForType(type, version));
    packet->setEndpoint(endpoint);
    packet->setEvent(name);
    for (const std::string& arg : args) packet->addArgument(arg);
    return packet->encode();
}

TEST(SocketIOPacketTest, PacketsEncodeToTheWireTexts) {
    EXPECT_EQ(encoded("heartbeat", Version::V09x), "2:::");
    EXPECT_EQ(encoded("heartbeat", Version::V10x), "2");
    EXPECT_EQ(encoded("connect", Version::V09x, "/chat"), "1::/chat:");
    EXPECT_EQ(encoded("connect", Version::V10x, "/chat"), "40/chat,");
    EXPECT_EQ(encoded("message", Version::V09x, "/", "", {"hi"}), "3:::hi");
    EXPECT_EQ(encoded("event", Version::V09x, "", "move", {"x"}), "5:::{\"name\":\"move\",\"args\":[\"x\"]}");
    EXPECT_EQ(encoded("event", Version::V10x, "", "move", {"x"}), "42[\"move\",\"x\"]");
    EXPECT_EQ(encoded("event", Version::V09x, "", "q\"", {"a\nb", ""}),
              "5:::{\"name\":\"q\\\"\",\"args\":[\"a\\nb\",\"\"]}");
    EXPECT_EQ(encoded("event", Version::V10x, "", "e", {"\x01", "\\"}), "42[\"e\",\"\\u0001\",\"\\\\\"]");
    EXPECT_EQ(encoded("event", Version::V09x, "/chat", "move", {"x"}), "5::/chat:{\"name\":\"move\",\"args\":[\"x\"]}");
    EXPECT_EQ(encoded("event", Version::V10x, "/chat", "move", {"x"}), "42/chat,[\"move\",\"x\"]");
    EXPECT_EQ(encoded("disconnect", Version::V10x, "/chat"), "41");
    // An argument is always one JSON string, whatever its text.
    EXPECT_EQ(encoded("event", Version::V10x, "", "e", {"{\"a\":\"\\\"\n\x01/\xc3\xa9\"}"}),
              "42[\"e\",\"{\\\"a\\\":\\\"\\\\\\\"\\n\\u0001/\xc3\xa9\\\"}\"]");
}

TEST(SocketIOPacketTest, FramesDecodeToEndpointNameAndData) {
    struct Case {
        bool v10;
        std::string frame;
        int type;
        int socketType;
        std::string endpoint, name, data;
    };
    const std::vector<Case> cases = {
        {true, "42[\"chat\",\"hello\"]", 4, 2, "/", "chat", "\"hello\""},
        {true, "42/room,[\"chat\",\"hello\"]", 4, 2, "/room", "chat", "\"hello\""},
        {true, "42[\"chat\"]", 4, 2, "/", "chat", ""},
        {true, "40/chat,", 4, 0, "/chat", "", ""},
        {true, "40", 4, 0, "/", "", ""},
        {true, "2data", 2, -1, "/", "", ""},
        {false, "5:::{\"name\":\"chat\",\"args\":[\"a\",\"b\"]}", 5, -1, "/", "chat", "\"a\",\"b\""},
        {false, "3:::hello", 3, -1, "/", "", "hello"},
        {false, "1::/chat", 1, -1, "/chat", "", ""},
        {false, "1::", 1, -1, "/", "", ""},
        // Hostile shapes: every position clamped to the text.
        {true, "4", 4, -1, "/", "", ""},
        {true, "42", 4, 2, "/", "", ""},
        {true, "42/x", 4, 2, "/x", "", ""},
        {true, "42[\"", 4, 2, "/", "", ""},
        {true, "42[\"a\"", 4, 2, "/", "a", ""},
        {true, "42/abc,", 4, 2, "/abc", "", ""},
        {true, std::string("42\0[\"x\"]", 8), 4, 2, "/", "", ""},
        {false, "5:::{\"name\":", 5, -1, "/", "", "{\"name\":"},
        {false, "5:::{,:", 5, -1, "/", "", "{,:"},
        {false, "5:::{:,", 5, -1, "/", "", ""},
        {false, "x", 0, -1, "/", "", ""},
        {false, "", 0, -1, "/", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        const SocketIOFrame frame = c.v10 ? SocketIOPacket::decodeV10x(c.frame) : SocketIOPacket::decodeV09x(c.frame);
        EXPECT_EQ(frame.type, c.type);
        EXPECT_EQ(frame.socketType, c.socketType);
        EXPECT_EQ(frame.endpoint, c.endpoint);
        EXPECT_EQ(frame.eventName, c.name);
        EXPECT_EQ(frame.data, c.data);
    }
}

TEST(SocketIOHandshakeTest, RepliesOfBothGenerations) {
    struct Case {
        std::string body;
        bool valid, v10;
        std::string sid;
        int heartbeat, timeout;
    };
    const std::vector<Case> cases = {
        {"97:0{\"sid\":\"abc\",\"upgrades\":[\"websocket\"],\"pingInterval\":25000,\"pingTimeout\":60000}", true, true,
         "abc", 25, 60},
        {"0{\"pingTimeout\":5000,\"sid\":\"x\",\"upgrades\":[\"a\",\"b\"],\"pingInterval\":1500}", true, true, "x", 1,
         5},
        {"abc:15:10:websocket", true, false, "abc", 15, 10},
        // No session, or one with bytes a URL does not carry as they are: no handshake.
        {"abc", false, false, "", 0, 0},
        {":15:10:websocket", false, false, "", 0, 0},
        {"a b:15:10:websocket", false, false, "", 0, 0},
        {"\t:", false, false, "", 0, 0},
        {"0{\"sid\":\"\",\"pingInterval\":1000}", false, true, "", 0, 0},
        {"0{\"sid\":\"a\\r\\nX: y\"}", false, true, "", 0, 0},
        {"0{\"sid\":\"a/b\"}", false, true, "", 0, 0},
        {"0{\"sid\":\"Zz09-._~\"}", true, true, "Zz09-._~", 0, 0},
        {"abc:x:y", true, false, "abc", 0, 0},
        {"0{\"sid\":5}", false, true, "", 0, 0},
        {"0{\"sid\":\"a\",\"pingInterval\":\"25000\"}", true, true, "a", 0, 0},
        {"0{\"sid\":\"a\",\"pingInterval\":1e400000000}", false, true, "", 0, 0},
        {"0{\"sid\":\"a\",\"pingInterval\":-3}", true, true, "a", 0, 0},
        {"}", false, true, "", 0, 0},
        {"0{\"sid\":\"a\"", false, false, "", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        const SocketIOHandshake reply = SocketIOHandshake::parse(c.body);
        EXPECT_EQ(reply.valid, c.valid);
        EXPECT_EQ(reply.v10x, c.v10);
        if (!c.valid) continue;
        EXPECT_EQ(reply.sid, c.sid);
        EXPECT_EQ(reply.heartbeat, c.heartbeat);
        EXPECT_EQ(reply.timeout, c.timeout);
    }
}

class SocketIORecorder : public SocketIO::SIODelegate {
public:
    void messageReceived(SIOClient* client, const std::string& data) override {
        events.push_back(client->getPath() + " message " + data);
    }
    void clientClosed(SIOClient* client) override { events.push_back(client->getPath() + " closed"); }
    void errorReceived(SIOClient* client, const std::string& data) override {
        events.push_back(client->getPath() + " error " + data);
    }
    void eventReceived(SIOClient* client, const std::string& name, const std::string& data) override {
        events.push_back(client->getPath() + " event " + name + " " + data);
        if (name == disconnectIn) client->disconnect();
    }
    bool has(const std::string& event) const {
        for (const std::string& e : events) {
            if (e == event) return true;
        }
        return false;
    }
    std::vector<std::string> events;
    std::string disconnectIn;
};

class SocketIOLiveTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override { ASSERT_GT(peer.port(), 0); }
    bool v10() const { return GetParam() == "v10"; }
    std::string url(const std::string& path = "", const std::string& scheme = "http://") const {
        return scheme + "127.0.0.1:" + std::to_string(peer.port()) + path;
    }
    // Reads the peer's lines until the wanted one; false when it never comes.
    bool peerSays(const std::string& wanted) {
        for (int i = 0; i < 100; ++i) {
            std::string line;
            // The engine keeps running while we wait, so that queued sends go out.
            nettest::pumpUntil([&] { return false; }, 20);
            line = peer.readLine(200);
            if (line == wanted) return true;
            if (!line.empty()) seen.push_back(line);
        }
        return false;
    }
    bool waitFor(SocketIORecorder& recorder, const std::string& event) {
        return nettest::pumpUntil([&] { return recorder.has(event); });
    }
    nettest::PeerProcess peer{"socketio_peer.py", {GetParam()}};
    std::vector<std::string> seen;
};

TEST_P(SocketIOLiveTest, HandshakeEventsEndpointsAndLeaving) {
    SocketIORecorder recorder;
    SIOClient* main = SocketIO::connect(url(), recorder);
    main->retain();
    main->emit("early", "x");
    EXPECT_EQ(recorder.events, std::vector<std::string>{"/ error Client not yet connected"});
    ASSERT_TRUE(peerSays("handshake /socket.io/1/?EIO=2&transport=polling&b64=true"));
    ASSERT_TRUE(peerSays(v10() ? "transport /socket.io/1/websocket/?EIO=2&transport=websocket&sid=sid10"
                               : "transport /socket.io/1/websocket/sid09"));
    if (v10()) {
        ASSERT_TRUE(peerSays("recv 5"));
    }
    ASSERT_TRUE(waitFor(recorder, "/ event connect "));

    main->emit("move", "x\"y");
    ASSERT_TRUE(
        peerSays(v10() ? "recv 42[\"move\",\"x\\\"y\"]" : "recv 5:::{\"name\":\"move\",\"args\":[\"x\\\"y\"]}"));
    ASSERT_TRUE(waitFor(recorder, "/ event echo \"x\\\"y\""));
    if (v10()) {
        EXPECT_TRUE(recorder.has("/ message \"x\\\"y\""));
    }

    main->send("hi");
    ASSERT_TRUE(peerSays(v10() ? "recv 42[\"message\",\"hi\"]" : "recv 3:::hi"));
    if (!v10()) {
        ASSERT_TRUE(waitFor(recorder, "/ event message hi"));
    }

    // A second namespace joins the open connection.
    SIOClient* chat = SocketIO::connect(url("/chat", "ws://"), recorder);
    ASSERT_TRUE(peerSays(v10() ? "recv 40/chat," : "recv 1::/chat:"));
    ASSERT_TRUE(waitFor(recorder, "/chat event connect "));
    chat->emit("move", "c");
    ASSERT_TRUE(
        peerSays(v10() ? "recv 42/chat,[\"move\",\"c\"]" : "recv 5::/chat:{\"name\":\"move\",\"args\":[\"c\"]}"));
    ASSERT_TRUE(waitFor(recorder, "/chat event echo \"c\""));

    // Leaving one of two endpoints sends only its disconnect; leaving the last one closes the connection.
    chat->disconnect();
    ASSERT_TRUE(peerSays(v10() ? "recv 41/chat" : "recv 0::/chat"));
    const std::string key = "127.0.0.1:" + std::to_string(peer.port());
    EXPECT_NE(SocketIO::getInstance()->findConnection(key), nullptr);
    main->disconnect();
    ASSERT_TRUE(peerSays(v10() ? "recv 41" : "recv 0::"));
    EXPECT_EQ(SocketIO::getInstance()->findConnection(key), nullptr);
    main->emit("after", "x");
    EXPECT_EQ(recorder.events.back(), "/ error Client not yet connected");
    main->release();
}

TEST_P(SocketIOLiveTest, HeartbeatsFollowTheSchedulerClock) {
    SocketIORecorder recorder;
    SIOClient* client = SocketIO::connect(url(), recorder);
    ASSERT_TRUE(waitFor(recorder, "/ event connect "));
    const std::string key = "127.0.0.1:" + std::to_string(peer.port());
    ASSERT_NE(SocketIO::getInstance()->findConnection(key), nullptr);
    EXPECT_EQ(SocketIO::getInstance()->findConnection(key)->getHeartbeat(), 1);
    // The peer asks for a heartbeat every second: 0.9 s of scheduler time, whatever the wall clock says.
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    scheduler->update(0.5f);
    scheduler->update(0.5f);
    ASSERT_TRUE(peerSays(v10() ? "recv 2" : "recv 2:::"));
    if (v10()) {
        client->emit("pingme", "");
        ASSERT_TRUE(peerSays("recv 3data"));
        ASSERT_TRUE(peerSays("recv 5"));
    }
    client->disconnect();
}

TEST_P(SocketIOLiveTest, AClientReleasedInsideItsDisconnectEvent) {
    SocketIORecorder recorder;
    recorder.disconnectIn = "disconnect";
    SIOClient* main = SocketIO::connect(url(), recorder);
    ASSERT_TRUE(waitFor(recorder, "/ event connect "));
    SocketIO::connect(url("/chat"), recorder);
    ASSERT_TRUE(waitFor(recorder, "/chat event connect "));
    SocketIO::getInstance()->findConnection("127.0.0.1:" + std::to_string(peer.port()))->sendEvent("/chat", "bye", "");
    ASSERT_TRUE(waitFor(recorder, "/chat event disconnect "));
    main->disconnect();
    ASSERT_TRUE(peerSays(v10() ? "recv 41" : "recv 0::"));
}

// Socket.IO rides the bounded transport: an event past the message bound is never delivered and the connection
// closes, which the client hears.
TEST_P(SocketIOLiveTest, AnEventPastTheMessageBoundClosesTheConnection) {
    SocketIORecorder recorder;
    SIOClient* main = SocketIO::connect(url(), recorder);
    main->retain();
    ASSERT_TRUE(waitFor(recorder, "/ event connect "));
    main->emit("move", "small");
    ASSERT_TRUE(waitFor(recorder, "/ event echo \"small\""));
    WebSocket::setMaxMessageSize(1000);
    main->emit("move", std::string(2000, 'x'));
    const bool closed = waitFor(recorder, "/ closed");
    WebSocket::setMaxMessageSize(WebSocket::kDefaultMaxMessageSize);
    EXPECT_TRUE(closed) << ::testing::PrintToString(recorder.events);
    for (const std::string& e : recorder.events) EXPECT_EQ(e.find("xxx"), std::string::npos) << e;
    main->release();
}

// The transport agrees on per-message deflate, and the server may still send a message uncompressed: each event
// reaches the client once, compressed or not, and the close behind them arrives.
TEST_P(SocketIOLiveTest, OnADeflateTransportUncompressedEventsArriveOnce) {
    SocketIORecorder recorder;
    SIOClient* main = SocketIO::connect(url(), recorder);
    main->retain();
    ASSERT_TRUE(peerSays("deflate=15"));
    ASSERT_TRUE(waitFor(recorder, "/ event connect "));
    main->emit("plain", "once");
    const bool closed =
        nettest::pumpUntil([&] { return recorder.has("/ closed") || recorder.events.size() > 50; }, 30000);
    if (recorder.events.size() > 50) recorder.events.resize(50);
    EXPECT_TRUE(closed) << ::testing::PrintToString(recorder.events);
    nettest::pumpUntil([] { return false; }, 200); // nothing more may follow
    std::vector<std::string> expected = {"/ event connect ", "/ event echo \"once\""};
    if (v10()) expected.push_back("/ message \"once\"");
    expected.push_back("/ event echo \"after\"");
    if (v10()) expected.push_back("/ message \"after\"");
    expected.push_back("/ closed");
    EXPECT_EQ(recorder.events, expected);
    main->release();
}

// Socket.IO's transport is the WebSocket client, deflate agreed: a compressed frame that once ended the process, or
// one that does not inflate, leaves the process running and the client hears its connection close (the one that
// does not inflate fails the open transport: an error first).
TEST_P(SocketIOLiveTest, NoFrameTheServerSendsEndsTheProcess) {
    // One binary frame of 211 compressed bytes whose end fills the inflate's room (after the two bytes that are
    // the fuzz target's own).
    const std::string fixture =
        nettest::readFileText(std::string(TALVIK_FIXTURES_DIR) + "/fuzz/websocket_peer/T6-websocket-1.bin");
    ASSERT_EQ(fixture.size(), 217u);
    const std::string frameHex = nettest::hexOf(fixture.substr(2));
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {frameHex + " close", {"/ event connect ", "/ closed"}},
        {"c105ffffffffff hold", {"/ event connect ", "/ error Connection failed", "/ closed"}},
    };
    for (const auto& [raw, expected] : cases) {
        SCOPED_TRACE(raw.substr(raw.size() - 5));
        SocketIORecorder recorder;
        SIOClient* main = SocketIO::connect(url(), recorder);
        main->retain();
        ASSERT_TRUE(peerSays("deflate=15"));
        ASSERT_TRUE(waitFor(recorder, "/ event connect "));
        main->emit("raw", raw);
        EXPECT_TRUE(waitFor(recorder, "/ closed")) << ::testing::PrintToString(recorder.events);
        nettest::pumpUntil([] { return false; }, 200); // nothing more may follow
        EXPECT_EQ(recorder.events, expected);
        main->release();
    }
}

// A URL's query goes in the handshake's and the transport's requests (a server that wants a token refuses
// both without it), and the namespace is joined by its path alone.
TEST_P(SocketIOLiveTest, AUrlsQueryGoesWithTheHandshakeAndTheTransportAndTheNamespaceIsItsPath) {
    nettest::PeerProcess needy("socketio_peer.py", {"need", GetParam(), "token=abc"});
    ASSERT_GT(needy.port(), 0);
    SocketIORecorder recorder;
    SIOClient* client =
        SocketIO::connect("http://127.0.0.1:" + std::to_string(needy.port()) + "/ns?token=abc#part", recorder);
    client->retain();
    ASSERT_TRUE(nettest::pumpUntil([&] { return recorder.has("/ns event connect ") || recorder.has("/ns closed"); },
                                   15000))
        << ::testing::PrintToString(recorder.events);
    EXPECT_TRUE(recorder.has("/ns event connect ")) << ::testing::PrintToString(recorder.events);
    EXPECT_EQ(client->getPath(), "/ns");
    std::vector<std::string> lines;
    for (std::string line = needy.readLine(2000); !line.empty(); line = needy.readLine(300)) lines.push_back(line);
    const std::vector<std::string> wanted = {
        "handshake /socket.io/1/?EIO=2&transport=polling&b64=true&token=abc",
        v10() ? "transport /socket.io/1/websocket/?EIO=2&transport=websocket&sid=sid10&token=abc"
              : "transport /socket.io/1/websocket/sid09?token=abc",
        v10() ? "recv 40/ns," : "recv 1::/ns:"};
    for (const std::string& line : wanted)
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line << ::testing::PrintToString(lines);
    client->disconnect();
    client->release();
    nettest::pumpUntil([] { return false; }, 200);
}

INSTANTIATE_TEST_SUITE_P(Generations, SocketIOLiveTest, ::testing::Values("v09", "v10"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

TEST(SocketIOFailureTest, AFailedHandshakeGivesEachClientOneError) {
    SocketIORecorder recorder;
    SIOClient* client = SocketIO::connect("127.0.0.1:1/", recorder);
    ASSERT_TRUE(nettest::pumpUntil([&] { return !recorder.events.empty(); }));
    nettest::pumpUntil([] { return false; }, 300);
    EXPECT_FALSE(client->hasConnection());
    client->disconnect(); // the caller's owner reference
    ASSERT_EQ(recorder.events.size(), 1u);
    EXPECT_EQ(recorder.events[0].rfind("/ error ", 0), 0u);
    EXPECT_GT(recorder.events[0].size(), std::string("/ error ").size());
}

// A handshake whose reply the game never handles (the reply waits in the scheduler and the game ends first) lets
// its connection go with the reply: the connection held itself until its transport closed, and one never opened
// kept it and its clients alive for ever.
TEST(SocketIOFailureTest, AHandshakeWhoseReplyTheGameNeverHandlesLetsItsConnectionGo) {
    SocketIORecorder recorder;
    talvik2d::Scheduler* scheduler = talvik2d::Director::getInstance()->getScheduler();
    const size_t posted = scheduler->postedFunctionCount();
    SIOClient* client = SocketIO::connect("127.0.0.1:1/", recorder);
    client->retain();
    ASSERT_TRUE(nettest::waitFor([&] { return scheduler->postedFunctionCount() > posted; }));
    EXPECT_TRUE(client->hasConnection());
    nettest::endCurrentDirector();
    EXPECT_FALSE(client->hasConnection());
    EXPECT_EQ(recorder.events, std::vector<std::string>{});
    client->disconnect(); // the caller's owner reference
    client->release();
}

// An owner may let its delegate go when the handshake fails (the script bindings do, and free it a little later):
// a send or an emit on the client before the owner's last reference goes tells no one instead of a missing
// delegate, and one with its delegate still there hears that the client is not connected.
TEST(SocketIOFailureTest, SendsAfterAFailedHandshakeTellOnlyADelegateStillThere) {
    struct Case {
        const char* what;
        bool dropDelegate;
        std::vector<std::string> after; // what the delegate hears of a send and an emit
    };
    const Case cases[] = {
        {"delegate let go", true, {}},
        {"delegate kept", false, {"/ error Client not yet connected", "/ error Client not yet connected"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SocketIORecorder recorder;
        SIOClient* client = SocketIO::connect("127.0.0.1:1/", recorder);
        ASSERT_TRUE(nettest::pumpUntil([&] { return !recorder.events.empty(); }));
        recorder.events.clear();
        if (c.dropDelegate) client->setDelegate(nullptr);
        client->send("after");
        client->emit("event", "after");
        EXPECT_EQ(recorder.events, c.after);
        client->disconnect();
    }
}

// Each connection's handshake is a transfer of its own: a server that accepts and never answers holds only its own.
TEST(SocketIOFailureTest, AHandshakeWaitsOnNoOtherConnection) {
    auto silent = std::make_unique<nettest::PeerProcess>("ws_peer.py", std::vector<std::string>{"silent"});
    nettest::PeerProcess good("socketio_peer.py", {"v10"});
    ASSERT_GT(silent->port(), 0);
    ASSERT_GT(good.port(), 0);
    SocketIORecorder hangingRecorder, goodRecorder;
    SIOClient* hanging = SocketIO::connect("http://127.0.0.1:" + std::to_string(silent->port()) + "/", hangingRecorder);
    hanging->retain();
    SIOClient* client = SocketIO::connect("http://127.0.0.1:" + std::to_string(good.port()) + "/", goodRecorder);
    // Well inside the HTTP client's 30 s connect timeout, which is what the silent one waits for.
    EXPECT_TRUE(nettest::pumpUntil([&] { return goodRecorder.has("/ event connect "); }, 20000))
        << ::testing::PrintToString(goodRecorder.events);
    EXPECT_EQ(hangingRecorder.events, std::vector<std::string>{});
    client->disconnect();
    // The silent server goes: its handshake fails and its client hears it once.
    silent.reset();
    EXPECT_TRUE(nettest::pumpUntil([&] { return !hangingRecorder.events.empty(); }, 30000));
    nettest::pumpUntil([] { return false; }, 200);
    ASSERT_EQ(hangingRecorder.events.size(), 1u);
    EXPECT_EQ(hangingRecorder.events[0].rfind("/ error ", 0), 0u);
    hanging->disconnect();
    hanging->release();
}

// A transport whose upgrade is never answered fails at the WebSocket's connect timeout: the client hears the close.
TEST(SocketIOFailureTest, ATransportNeverAnsweredClosesAtTheConnectTimeout) {
    nettest::PeerProcess peer("socketio_peer.py", {"mute"});
    ASSERT_GT(peer.port(), 0);
    WebSocket::setConnectTimeout(1);
    SocketIORecorder recorder;
    const auto start = std::chrono::steady_clock::now();
    SIOClient* client = SocketIO::connect("http://127.0.0.1:" + std::to_string(peer.port()) + "/", recorder);
    client->retain();
    const bool closed = nettest::pumpUntil([&] { return recorder.has("/ closed"); }, 30000);
    const long long waitedMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    WebSocket::setConnectTimeout(WebSocket::kDefaultConnectTimeoutSeconds);
    EXPECT_TRUE(closed) << ::testing::PrintToString(recorder.events);
    // The handshake comes first, then the transport's own second: at the deadline, not at some later wake-up.
    EXPECT_GE(waitedMs, 900);
    EXPECT_LT(waitedMs, 2000);
    nettest::pumpUntil([] { return false; }, 200);
    EXPECT_EQ(recorder.events, std::vector<std::string>{"/ closed"});
    client->release();
}

// A handshake reply whose header lines, or trailer lines, never end fails at the HTTP client's bound on them: one
// error, nothing else.
TEST(SocketIOFailureTest, AHandshakeReplyWithLinesWithoutEndFails) {
    for (const char* mode : {"headers", "trailers"}) {
        SCOPED_TRACE(mode);
        nettest::PeerProcess peer("ws_peer.py", {mode});
        ASSERT_GT(peer.port(), 0);
        SocketIORecorder recorder;
        SIOClient* client = SocketIO::connect("http://127.0.0.1:" + std::to_string(peer.port()) + "/", recorder);
        client->retain();
        EXPECT_TRUE(nettest::pumpUntil([&] { return !recorder.events.empty(); }, 30000));
        nettest::pumpUntil([] { return false; }, 200);
        ASSERT_EQ(recorder.events.size(), 1u) << ::testing::PrintToString(recorder.events);
        EXPECT_EQ(recorder.events[0].rfind("/ error ", 0), 0u) << recorder.events[0];
        client->disconnect();
        client->release();
    }
}

// The handshake reply of a fuzz input of the socketio_peer target: byte 1 gives its length, after two bytes.
std::string fuzzHandshakeReply(const char* name) {
    const std::string input =
        nettest::readFileText(std::string(TALVIK_FIXTURES_DIR) + "/fuzz/socketio_peer/" + name);
    if (input.size() < 2) return "";
    return input.substr(2, std::min<size_t>(static_cast<uint8_t>(input[1]), input.size() - 2));
}

// What a peer in "reply" mode printed after the handshake, until it has been quiet for a while.
std::vector<std::string> peerLinesAfterHandshake(nettest::PeerProcess& peer) {
    std::vector<std::string> lines;
    for (std::string line = peer.readLine(5000); !line.empty(); line = peer.readLine(300)) {
        if (line.rfind("handshake ", 0) != 0) lines.push_back(line);
    }
    return lines;
}

// A handshake that is no success fails with one error and opens no transport, over plain connections and TLS
// alike: a status other than 200 (a 404 page was read as an older reply, and a transport opened on its words),
// a body that is no handshake, a session id with bytes a URL does not carry as they are (it went into the
// upgrade request as it was: header lines of the server's choosing, a tab in the request line). The two ids
// found by fuzzing come from their fixtures.
// An id too long for the transport's request line to carry whole (it went out cut, without its HTTP version, and
// the transport was heard as open) fails the same way; the longest one that fits opens its transport.
TEST(SocketIOFailureTest, AHandshakeThatIsNoSuccessFailsWithOneErrorAndNoTransport) {
    const std::string v10Reply =
        "97:0{\"sid\":\"abc\",\"upgrades\":[\"websocket\"],\"pingInterval\":25000,\"pingTimeout\":60000}";
    const std::string v09Path = "/socket.io/1/websocket/";
    const std::string v10Path = "/socket.io/1/websocket/?EIO=2&transport=websocket&sid=";
    const std::string v09Longest(WebSocket::kLongestPath - v09Path.size(), 'a');
    const std::string v10Longest(WebSocket::kLongestPath - v10Path.size(), 'a');
    auto v10Body = [](const std::string& sid) { return "0{\"sid\":\"" + sid + "\",\"pingInterval\":1000}"; };
    struct Case {
        const char* name;
        int status;
        std::string body;
        bool overTls;
    };
    const std::vector<Case> cases = {
        {"a 404 page", 404, "404: Not Found", true},
        {"a 404 with an older reply", 404, "sid09:1:10:websocket", true},
        {"a 500 with a 1.x reply", 500, v10Reply, true},
        {"a 204", 204, "", false},
        // Any other success or redirect is no handshake either, whatever reply its body holds.
        {"a 201 with an older reply", 201, "sid09:1:10:websocket", false},
        {"a 204 with a 1.x reply", 204, v10Reply, false},
        {"a 301 with an older reply", 301, "sid09:1:10:websocket", false},
        {"a 302 with a 1.x reply", 302, v10Reply, false},
        {"no session", 200, "websocket", false},
        {"an empty 1.x session", 200, "0{\"sid\":\"\",\"pingInterval\":1000}", false},
        {"a 1.x session holding header lines", 200, fuzzHandshakeReply("T7-socketio_peer-1.bin"), true},
        {"an older session of a tab", 200, fuzzHandshakeReply("T7-socketio_peer-2.bin"), false},
        {"an older session with a space", 200, "a b:1:10:websocket", false},
        {"an older session with a line feed", 200, "a\nX-Injected: yes:1:10:websocket", false},
        {"a 1.x session with a path", 200, "0{\"sid\":\"../../x\",\"pingInterval\":1000}", false},
        {"an older session too long to be sent", 200, v09Longest + "a:1:10:websocket", false},
        {"a 1.x session too long to be sent", 200, v10Body(v10Longest + "a"), false},
    };
    ASSERT_NE(cases[10].body.find("\\r\\nX-Injected: yes"), std::string::npos);
    ASSERT_EQ(cases[11].body, "\t:");
    std::string ca, cert, key;
    ASSERT_TRUE(nettest::makeTestCertificates(nettest::freshTempDir("sio-refused"), &ca, &cert, &key));
    network::HttpClient::getInstance()->setSSLVerification(ca);
    SocketIO::setCaFile(ca);
    for (const Case& c : cases) {
        for (const bool tls : {false, true}) {
            if (tls && !c.overTls) continue;
            SCOPED_TRACE(std::string(c.name) + (tls ? " over TLS" : ""));
            std::vector<std::string> args = {"reply", std::to_string(c.status), nettest::hexOf(c.body)};
            if (tls) args.insert(args.end(), {cert, key});
            nettest::PeerProcess peer("socketio_peer.py", args);
            ASSERT_GT(peer.port(), 0);
            SocketIORecorder recorder;
            SIOClient* client =
                SocketIO::connect(std::string(tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(peer.port()) +
                                      "/",
                                  recorder);
            client->retain();
            EXPECT_TRUE(nettest::pumpUntil([&] { return !recorder.events.empty(); }, 30000));
            nettest::pumpUntil([] { return false; }, 300); // nothing more may follow
            EXPECT_EQ(peerLinesAfterHandshake(peer), std::vector<std::string>{});
            ASSERT_EQ(recorder.events.size(), 1u) << ::testing::PrintToString(recorder.events);
            EXPECT_EQ(recorder.events[0].rfind("/ error ", 0), 0u) << recorder.events[0];
            EXPECT_FALSE(client->hasConnection());
            client->disconnect();
            client->release();
        }
    }
    // Session ids of every byte a URL carries as it is still open their transport, in both generations.
    const std::vector<std::pair<std::string, std::string>> good = {
        {"Zz09-._~:1:10:websocket", "transport /socket.io/1/websocket/Zz09-._~"},
        {"0{\"sid\":\"Zz09-._~\",\"pingInterval\":1000}",
         "transport /socket.io/1/websocket/?EIO=2&transport=websocket&sid=Zz09-._~"},
        {v09Longest + ":1:10:websocket", "transport " + v09Path + v09Longest},
        {v10Body(v10Longest), "transport " + v10Path + v10Longest},
    };
    for (const auto& [body, transport] : good) {
        SCOPED_TRACE(body);
        nettest::PeerProcess peer("socketio_peer.py", {"reply", "200", nettest::hexOf(body)});
        ASSERT_GT(peer.port(), 0);
        SocketIORecorder recorder;
        SIOClient* client = SocketIO::connect("http://127.0.0.1:" + std::to_string(peer.port()) + "/", recorder);
        EXPECT_TRUE(nettest::pumpUntil([&] { return recorder.has("/ event connect "); }))
            << ::testing::PrintToString(recorder.events);
        const std::vector<std::string> lines = peerLinesAfterHandshake(peer);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0], transport);
        client->disconnect();
    }
    network::HttpClient::getInstance()->setSSLVerification("");
    SocketIO::setCaFile("");
}

// Counts the events of a flood instead of keeping them.
class SocketIOFloodRecorder : public SocketIO::SIODelegate {
public:
    void messageReceived(SIOClient*, const std::string&) override {}
    void clientClosed(SIOClient*) override { order.push_back("closed"); }
    void errorReceived(SIOClient*, const std::string&) override { order.push_back("error"); }
    void eventReceived(SIOClient*, const std::string& name, const std::string& data) override {
        if (name == "ev" && data == "1") {
            ++floodEvents;
            if (order.empty() || order.back() != "ev") order.push_back("ev");
        } else {
            order.push_back(name);
        }
    }
    bool closed() const { return !order.empty() && order.back() == "closed"; }
    size_t floodEvents = 0;
    std::vector<std::string> order; // the events, a run of flood events as one
};

// A server that sends events faster than the game takes them (here a game whose frames stall while they come):
// what waits between the socket and the game is bounded as one message is, so the connection fails (an error,
// then the close) instead of the process growing by every event sent, a gigabyte and more.
TEST(SocketIOFloodTest, AnEventFloodFailsTheConnectionAtTheBoundAndMemoryStaysNearItsStart) {
    constexpr size_t kFrames = 600000; // 7 MB on the wire, more than twice what the bound lets wait
    nettest::PeerProcess peer("socketio_peer.py", {"flood", std::to_string(kFrames)});
    ASSERT_GT(peer.port(), 0);
    SocketIOFloodRecorder recorder;
    SIOClient* client = SocketIO::connect("http://127.0.0.1:" + std::to_string(peer.port()) + "/", recorder);
    client->retain();
    ASSERT_TRUE(nettest::pumpUntil([&] { return !recorder.order.empty(); }));
    ASSERT_EQ(recorder.order, std::vector<std::string>{"connect"});
    ASSERT_TRUE(nettest::resetPeakResident());
    const size_t before = nettest::presentResident();
    client->emit("flood", "");
    // No frame runs until the peer has written all it could.
    std::string flooded;
    for (int i = 0; i < 120 && flooded.rfind("flooded ", 0) != 0; ++i) flooded = peer.readLine(1000);
    ASSERT_EQ(flooded.rfind("flooded ", 0), 0u) << flooded;
    // What the peer wrote may still be in the kernel's buffers: still no frame until the socket has taken all it
    // will take (nothing more is handed to the game for a while).
    talvik2d::Scheduler* scheduler = talvik2d::Director::getInstance()->getScheduler();
    size_t handed = scheduler->postedFunctionCount();
    for (int i = 0; i < 200; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const size_t now = scheduler->postedFunctionCount();
        if (now == handed) break;
        handed = now;
    }
    EXPECT_TRUE(nettest::pumpUntil([&] { return recorder.closed(); }, 60000))
        << ::testing::PrintToString(recorder.order);
    const size_t growth = nettest::peakResidentGrowthSince(before);
    EXPECT_EQ(recorder.order, (std::vector<std::string>{"connect", "ev", "error", "closed"}));
    // The bound's 64 MiB hold about a quarter of a million such events.
    EXPECT_GT(recorder.floodEvents, 1000u);
    EXPECT_LT(recorder.floodEvents, 400000u);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    // The sanitizers' shadow and the address checker's quarantine of freed blocks would be counted too.
    EXPECT_LT(growth, size_t(64) << 20) << (growth >> 20) << " MiB";
#else
    (void)growth;
#endif
    // A connection still open (the test failed) must not reach this recorder once it is gone.
    if (!recorder.closed()) client->disconnect();
    client->setDelegate(nullptr);
    client->release();
}

TEST(SocketIOTlsTest, HttpsUrlsConnectWithVerifiedTls) {
    std::string ca, cert, key;
    ASSERT_TRUE(nettest::makeTestCertificates(nettest::freshTempDir("sio-tls"), &ca, &cert, &key));
    nettest::PeerProcess peer("socketio_peer.py", {"v10", cert, key});
    ASSERT_GT(peer.port(), 0);
    const std::string url = "https://127.0.0.1:" + std::to_string(peer.port()) + "/";
    {
        // Without the anchor the handshake is refused: one error, nothing else.
        SocketIORecorder recorder;
        SIOClient* refused = SocketIO::connect(url, recorder);
        ASSERT_TRUE(nettest::pumpUntil([&] { return !recorder.events.empty(); }));
        nettest::pumpUntil([] { return false; }, 200);
        refused->disconnect();
        ASSERT_EQ(recorder.events.size(), 1u);
        EXPECT_EQ(recorder.events[0].rfind("/ error ", 0), 0u);
    }
    network::HttpClient::getInstance()->setSSLVerification(ca);
    SocketIO::setCaFile(ca);
    SocketIORecorder recorder;
    SIOClient* client = SocketIO::connect(url, recorder);
    EXPECT_TRUE(nettest::pumpUntil([&] { return recorder.has("/ event connect "); })) << recorder.events.size();
    client->disconnect();
    network::HttpClient::getInstance()->setSSLVerification("");
    SocketIO::setCaFile("");
}

} // namespace
