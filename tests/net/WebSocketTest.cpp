#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "net/NetTestSupport.h"
#include "net/WebSocket.h"
#include "runtime/AutoreleasePool.h"
#include "runtime/Director.h"
#include "runtime/EventCustom.h"
#include "runtime/EventDispatcher.h"

using namespace talvik2d;
using namespace talvik2d::network;

namespace {

// Records every event as text; can destroy its socket inside a chosen event.
class WebSocketRecorder : public WebSocket::Delegate {
public:
    void onOpen(WebSocket* ws) override {
        events.push_back("open");
        stateAtOpen = ws->getReadyState();
        if (destroyIn == "open") ws->destroy();
    }
    void onMessage(WebSocket* ws, const WebSocket::Data& data) override {
        if (data.isBinary) {
            events.push_back("binary:" + std::string(data.bytes, static_cast<size_t>(data.len)));
        } else {
            events.push_back("text:" + std::string(data.bytes, static_cast<size_t>(data.len)));
            terminated = data.bytes[data.len] == '\0';
        }
        if (destroyIn == "message") ws->destroy();
    }
    void onClose(WebSocket* ws) override {
        events.push_back("close");
        if (destroyIn == "close") ws->destroy();
    }
    void onError(WebSocket*, const WebSocket::ErrorCode& code) override {
        events.push_back("error:" + std::to_string(static_cast<int>(code)));
    }
    bool has(const std::string& event) const {
        for (const std::string& e : events) {
            if (e == event) return true;
        }
        return false;
    }
    int count(const std::string& event) const {
        int n = 0;
        for (const std::string& e : events) n += e == event;
        return n;
    }
    std::vector<std::string> events;
    WebSocket::State stateAtOpen = WebSocket::State::CLOSED;
    bool terminated = false;
    std::string destroyIn;
};

TEST(WebSocketUrlTest, HostPortAndPathComeFromTheUrl) {
    struct Case {
        const char* url;
        const char* host;
        int port;
        const char* path;
        bool secure;
    };
    const std::vector<Case> cases = {
        {"ws://h", "h", 80, "/", false},        {"h:9000", "h", 9000, "/", false},
        {"ws://h/a/b", "h", 80, "/a/b", false}, {"ws://h1:8080/chat?room=1", "h1", 8080, "/chat?room=1", false},
        {"wss://h", "h", 443, "/", true},       {"wss://h:8443/x", "h", 8443, "/x", true},
        {"ws://h/p:1", "h", 80, "/p:1", false}, {"ws://h:-5/", "", 80, "", false},
        {"WSS://H:8443/x", "h", 8443, "/x", true}, {"ws://u:p@h:9/", "h", 9, "/", false},
        {"ws://[::1]:9/", "[::1]", 9, "/", false}, {"ftp://h/", "", 80, "", false},
    };
    for (const Case& c : cases) {
        WebSocket ws;
        // An empty host: a URL the parser refuses (a port that is no number), nothing read from it.
        EXPECT_EQ(ws.parseUrl(c.url), *c.host != '\0') << c.url;
        EXPECT_EQ(ws.getHost(), c.host) << c.url;
        EXPECT_EQ(ws.getPort(), c.port) << c.url;
        EXPECT_EQ(ws.getPath(), c.path) << c.url;
        EXPECT_EQ(ws.isSecure(), c.secure) << c.url;
    }
}

class WebSocketTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_GT(peer.port(), 0); }
    std::string wsUrl(const std::string& path = "/echo") const {
        return "ws://127.0.0.1:" + std::to_string(peer.port()) + path;
    }
    // Connects and waits for the open event.
    bool open(WebSocket& ws, WebSocketRecorder& recorder, const std::vector<std::string>* protocols = nullptr) {
        ws.init(recorder, wsUrl(), protocols);
        return nettest::pumpUntil([&] { return !recorder.events.empty(); }) && recorder.events[0] == "open";
    }
    // The last line of peerLinesUntil: the one wanted, or another when it never came.
    std::string lastPeerLineUntil(const std::string& wanted) {
        const std::vector<std::string> lines = peerLinesUntil(wanted);
        return lines.empty() ? std::string() : lines.back();
    }
    // The frame lines the peer printed until the one wanted (or a timeout).
    std::vector<std::string> peerLinesUntil(const std::string& wanted) {
        std::vector<std::string> lines;
        for (int i = 0; i < 50; ++i) {
            const std::string line = peer.readLine(5000);
            if (line.empty()) break;
            lines.push_back(line);
            if (line == wanted) break;
        }
        return lines;
    }
    nettest::PeerProcess peer{"ws_peer.py"};
};

TEST_F(WebSocketTest, EchoesTextAndBinaryAndOffersTheProtocols) {
    WebSocket ws;
    WebSocketRecorder recorder;
    const std::vector<std::string> protocols = {"chat", "superchat"};
    ASSERT_TRUE(open(ws, recorder, &protocols));
    EXPECT_EQ(peer.readLine(), "handshake path=/echo protocols=chat, superchat");
    EXPECT_EQ(recorder.stateAtOpen, WebSocket::State::OPEN);
    ws.send("hello");
    const unsigned char bytes[] = {'b', 0, 'x'};
    ws.send(bytes, 3);
    ws.send(bytes, 0);
    ASSERT_TRUE(nettest::pumpUntil([&] { return recorder.events.size() >= 4; }));
    EXPECT_EQ(recorder.events[1], "text:hello");
    EXPECT_TRUE(recorder.terminated);
    EXPECT_EQ(recorder.events[2], std::string("binary:b\0x", 10));
    EXPECT_EQ(recorder.events[3], "binary:");
    ws.close();
    EXPECT_EQ(recorder.events.back(), "close"); // before close returns
    EXPECT_EQ(ws.getReadyState(), WebSocket::State::CLOSED);
    ws.close();
    ws.send("after close");
    EXPECT_EQ(recorder.count("close"), 1);
}

TEST_F(WebSocketTest, WithoutProtocolsTheDefaultOneIsOffered) {
    WebSocket ws;
    WebSocketRecorder recorder;
    ws.send("before open is dropped");
    ASSERT_TRUE(open(ws, recorder));
    EXPECT_EQ(peer.readLine(), "handshake path=/echo protocols=default-protocol");
    ws.send("x");
    EXPECT_EQ(peerLinesUntil("frame opcode=1 fin=1 len=1"), std::vector<std::string>{"frame opcode=1 fin=1 len=1"});
    ws.close();
}

TEST_F(WebSocketTest, LongMessagesGoOutInPiecesOf65536Bytes) {
    WebSocket ws;
    WebSocketRecorder recorder;
    ASSERT_TRUE(open(ws, recorder));
    peer.readLine(); // handshake
    ws.send(std::string(65536 + 4464, 'a'));
    EXPECT_EQ(peerLinesUntil("frame opcode=0 fin=1 len=4464"),
              (std::vector<std::string>{"frame opcode=1 fin=0 len=65536", "frame opcode=0 fin=1 len=4464"}));
    const std::vector<unsigned char> exact(65536, 7);
    ws.send(exact.data(), static_cast<unsigned int>(exact.size()));
    EXPECT_EQ(peerLinesUntil("frame opcode=2 fin=1 len=65536"),
              std::vector<std::string>{"frame opcode=2 fin=1 len=65536"});
    const std::vector<unsigned char> big(150000, 9);
    ws.send(big.data(), static_cast<unsigned int>(big.size()));
    EXPECT_EQ(peerLinesUntil("frame opcode=0 fin=1 len=18928"),
              (std::vector<std::string>{"frame opcode=2 fin=0 len=65536", "frame opcode=0 fin=0 len=65536",
                                        "frame opcode=0 fin=1 len=18928"}));
    // The echoes come back whole.
    ASSERT_TRUE(nettest::pumpUntil([&] { return recorder.events.size() >= 4; }));
    EXPECT_EQ(recorder.events[1], "text:" + std::string(70000, 'a'));
    EXPECT_EQ(recorder.events[3].size(), std::string("binary:").size() + 150000);
    ws.close();
}

TEST_F(WebSocketTest, AMessageInThreeFragmentsArrivesOnceJoined) {
    WebSocket ws;
    WebSocketRecorder recorder;
    ASSERT_TRUE(open(ws, recorder));
    ws.send("fragments");
    ws.send("bye"); // the peer closes: onClose follows without close()
    ASSERT_TRUE(nettest::pumpUntil([&] { return recorder.has("close"); }));
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"open", "text:abcdefghi", "close"}));
    EXPECT_TRUE(recorder.terminated);
    EXPECT_EQ(ws.getReadyState(), WebSocket::State::CLOSED);
}

TEST_F(WebSocketTest, AFailedConnectionGivesOneErrorThenOneClose) {
    for (const std::string& url : {std::string("ws://127.0.0.1:1/"), wsUrl("/reject")}) {
        SCOPED_TRACE(url);
        WebSocket ws;
        WebSocketRecorder recorder;
        ws.init(recorder, url);
        ASSERT_TRUE(nettest::pumpUntil([&] { return recorder.has("close"); }));
        nettest::pumpUntil([] { return false; }, 200); // nothing more may follow
        EXPECT_EQ(recorder.events, (std::vector<std::string>{"error:1", "close"}));
    }
}

// A handshake the library cannot send whole fails as an unreachable server does, before anything is sent: a path
// past what it keeps of the request line (it went out cut, without its HTTP version, and was heard as open), or a
// handshake past its header room. The longest path that fits arrives whole.
TEST_F(WebSocketTest, AHandshakeTheLibraryCannotSendWholeFailsBeforeAnythingIsSent) {
    const std::string query = "/echo?";
    struct Case {
        const char* name;
        std::string path;
        bool opens;
    };
    const std::vector<Case> cases = {
        {"the longest path", query + std::string(WebSocket::kLongestPath - query.size(), 'a'), true},
        {"one byte longer", query + std::string(WebSocket::kLongestPath - query.size() + 1, 'a'), false},
        {"past the header room", query + std::string(5000, 'a'), false},
        {"a short one", "/echo?" + std::string(2000, 'a'), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            WebSocket ws;
            WebSocketRecorder recorder;
            ws.init(recorder, wsUrl(c.path));
            ASSERT_TRUE(nettest::pumpUntil([&] { return !recorder.events.empty(); }));
            if (c.opens) {
                EXPECT_EQ(recorder.events[0], "open");
                EXPECT_EQ(peer.readLine(), "handshake path=" + c.path + " protocols=default-protocol");
                ws.close();
                peerLinesUntil("close code=1000");
                continue;
            }
            ASSERT_TRUE(nettest::pumpUntil([&] { return recorder.has("close"); }));
            EXPECT_EQ(recorder.events, (std::vector<std::string>{"error:1", "close"}));
        }
        // The peer heard nothing of it: the next line it prints is the next connection's.
        WebSocket next;
        WebSocketRecorder recorder;
        ASSERT_TRUE(open(next, recorder));
        EXPECT_EQ(peer.readLine(), "handshake path=/echo protocols=default-protocol");
        next.close();
        peerLinesUntil("close code=1000");
    }
}

TEST_F(WebSocketTest, OurCloseSendsACloseFrameWithTheNormalCode) {
    for (const bool now : {true, false}) {
        SCOPED_TRACE(now ? "close" : "requestClose");
        WebSocket ws;
        WebSocketRecorder recorder;
        ASSERT_TRUE(open(ws, recorder));
        EXPECT_EQ(peer.readLine(), "handshake path=/echo protocols=default-protocol");
        if (now) {
            ws.close();
        } else {
            ws.requestClose();
            ASSERT_TRUE(nettest::pumpUntil([&] { return recorder.has("close"); }));
        }
        EXPECT_EQ(peerLinesUntil("close code=1000"),
                  (std::vector<std::string>{"frame opcode=8 fin=1 len=2", "close code=1000"}));
        EXPECT_EQ(recorder.events, (std::vector<std::string>{"open", "close"}));
    }
}

// One message assembles to at most the bound, across its frames and the library's pieces: past it the connection
// closes with 1009 and the owner hears an error, then the close; a message at the bound arrives.
TEST_F(WebSocketTest, AMessagePastTheBoundClosesWith1009) {
    struct Case {
        const char* name;
        size_t bound;
        std::string send; // "fragments" comes back as "abcdefghi" in three frames; anything else as it went
        bool delivered;
    };
    const std::vector<Case> cases = {
        {"three frames at the bound", 9, "fragments", true},
        {"three frames past it", 8, "fragments", false},
        {"one frame in many pieces at the bound", 70000, std::string(70000, 'a'), true},
        {"one frame in many pieces past it", 65536, std::string(70000, 'a'), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WebSocket ws;
        WebSocketRecorder recorder;
        ASSERT_TRUE(open(ws, recorder));
        WebSocket::setMaxMessageSize(c.bound);
        ws.send(c.send);
        const bool ended = nettest::pumpUntil([&] { return recorder.events.size() >= (c.delivered ? 2u : 3u); });
        WebSocket::setMaxMessageSize(WebSocket::kDefaultMaxMessageSize);
        ASSERT_TRUE(ended) << ::testing::PrintToString(recorder.events);
        if (c.delivered) {
            EXPECT_EQ(recorder.events[1], "text:" + (c.send == "fragments" ? std::string("abcdefghi") : c.send));
            ws.close();
            EXPECT_EQ(peerLinesUntil("close code=1000").back(), "close code=1000");
        } else {
            EXPECT_EQ(recorder.events, (std::vector<std::string>{"open", "error:2", "close"}));
            EXPECT_EQ(peerLinesUntil("close code=1009").back(), "close code=1009");
            EXPECT_EQ(ws.getReadyState(), WebSocket::State::CLOSED);
        }
    }
}

TEST_F(WebSocketTest, BothDeflateExtensionsAreOfferedAndACompressedExchangeWorks) {
    WebSocket ws;
    WebSocketRecorder recorder;
    ws.init(recorder, wsUrl("/deflate"));
    ASSERT_TRUE(nettest::pumpUntil([&] { return !recorder.events.empty(); }));
    ASSERT_EQ(recorder.events[0], "open");
    EXPECT_EQ(peer.readLine(), "handshake path=/deflate protocols=default-protocol");
    EXPECT_EQ(peer.readLine(), "extensions offered=permessage-deflate; client_max_window_bits,deflate_frame");
    std::string text;
    for (int i = 0; i < 2000; ++i) text += "tile " + std::to_string(i % 10) + ";";
    ws.send(text);
    std::string inflated = peer.readLine(); // the frame line first
    if (inflated.compare(0, 6, "frame ") == 0) inflated = peer.readLine();
    // Compressed on the wire (the frame's first reserved bit set), whole once inflated.
    EXPECT_EQ(inflated.substr(0, 20), "inflated rsv1=1 wire") << inflated;
    EXPECT_NE(inflated.find(" len=" + std::to_string(text.size())), std::string::npos) << inflated;
    const size_t wireAt = inflated.find("wire=");
    ASSERT_NE(wireAt, std::string::npos) << inflated;
    const size_t wire = std::strtoul(inflated.c_str() + wireAt + 5, nullptr, 10);
    EXPECT_LT(wire, text.size() / 10);
    // The peer's answer comes compressed and is inflated by the client.
    ASSERT_TRUE(nettest::pumpUntil([&] { return recorder.events.size() >= 2; }));
    EXPECT_EQ(recorder.events[1], "text:" + text);
    ws.close();
}

// On a connection that agreed on per-message deflate the server may still send any message uncompressed: each
// message, compressed or not, whole or in fragments with a ping between them, arrives once, and so does the close
// behind them.
TEST_F(WebSocketTest, OnADeflateConnectionEveryMessageArrivesOnceCompressedOrNot) {
    struct Case {
        const char* steps;
        std::vector<std::string> messages;
        bool pinged; // with a pause behind the pings, so that a pong goes out before the close comes
    };
    const std::vector<Case> cases = {
        {"Ut:two", {"text:two"}, false},
        {"Ct:one,Ut:two,Ub:three,Ct:four", {"text:one", "text:two", "binary:three", "text:four"}, false},
        {"Ub:a%00b,Eb:,Ut:b", {std::string("binary:a\0b", 10), "binary:", "text:b"}, false},
        {"Lt:200000,Ct:z,Kt:100000,Lt:70000",
         {"text:" + std::string(200000, 'a'), "text:z", "text:" + std::string(100000, 'a'),
          "text:" + std::string(70000, 'a')},
         false},
        {"Ft:fragmented,Ct:x,Gt:squeezed,Ut:y", {"text:fragmented", "text:x", "text:squeezed", "text:y"}, false},
        {"Gt:tile%20tile%20tile%20tile,Ft:plain%20pieces", {"text:tile tile tile tile", "text:plain pieces"}, false},
        {"Ft:plain,Gt:squeezed,W:300,Ut:z", {"text:plain", "text:squeezed", "text:z"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.steps);
        WebSocket ws;
        WebSocketRecorder recorder;
        std::vector<std::string> expected = {"open"};
        expected.insert(expected.end(), c.messages.begin(), c.messages.end());
        expected.push_back("close");
        ws.init(recorder, wsUrl(std::string("/mixed/") + c.steps));
        auto tooMany = [&] { return recorder.events.size() > expected.size() + 5; };
        EXPECT_TRUE(nettest::pumpUntil([&] { return recorder.has("close") || tooMany(); }, 30000));
        if (!tooMany()) nettest::pumpUntil(tooMany, 200); // nothing more may follow
        ws.close();
        if (tooMany()) recorder.events.resize(expected.size() + 5);
        EXPECT_EQ(recorder.events, expected);
        // The deflate extension was offered (and the peer agreed: it compresses what it marks so).
        const std::string handshake = "handshake path=/mixed/" + std::string(c.steps) + " protocols=default-protocol";
        EXPECT_EQ(peerLinesUntil(handshake).back(), handshake);
        EXPECT_EQ(peer.readLine(), "extensions offered=permessage-deflate; client_max_window_bits,deflate_frame");
        if (!c.pinged) continue;
        // The pings between the fragments were answered (the last one at least, as RFC 6455 allows), not taken for
        // message bytes.
        const std::vector<std::string> lines = peerLinesUntil("frame opcode=10 fin=1 len=2");
        EXPECT_EQ(lines.back(), "frame opcode=10 fin=1 len=2") << ::testing::PrintToString(lines);
    }
}

// What a server sends right after the upgrade, as raw bytes (/raw/ of the peer): a frame the client cannot take
// fails the connection, the owner hears an error then the close, and the process goes on; what it can take arrives.
TEST_F(WebSocketTest, NoFrameAServerSendsEndsTheProcess) {
    // One binary frame, compressed, of 211 bytes that inflate to 202,212 zeros (after two bytes of the fuzz
    // target's own: deflate, and the bytes sent whole).
    const std::string fixture = nettest::readFileText(std::string(TALVIK_FIXTURES_DIR) +
                                                      "/fuzz/websocket_peer/T6-websocket-1.bin");
    ASSERT_EQ(fixture.size(), 217u);
    const std::string zeros = nettest::hexOf(fixture.substr(2));
    const std::string inflatedZeros = "binary:" + std::string(202212, '\0');
    struct Case {
        const char* name;
        std::string mode; // p: no extension; d: deflate
        std::string hex;
        const char* end;  // close: the peer closes after the bytes; reset: it resets; hold: nothing more
        size_t bound;
        std::vector<std::string> events;
        int closeCode; // what the client's close frame carries, 0: none goes out
    };
    const std::vector<Case> cases = {
        {"a message whose end fills the inflate's room", "d", zeros, "close", WebSocket::kDefaultMaxMessageSize,
         {"open", inflatedZeros, "close"}, 0},
        {"the same past the bound as it inflates", "d", zeros, "hold", 100000, {"open", "error:2", "close"}, 1009},
        {"data that does not inflate", "d", "c105ffffffffff", "hold", WebSocket::kDefaultMaxMessageSize,
         {"open", "error:2", "close"}, 1007},
        {"a continuation with RSV1", "d", "4105ca48cdc9c9c00657c840900000", "hold",
         WebSocket::kDefaultMaxMessageSize, {"open", "error:2", "close"}, 1002},
        {"RSV2 on a deflate connection", "d", "a1026162", "hold", WebSocket::kDefaultMaxMessageSize,
         {"open", "error:2", "close"}, 1002},
        {"RSV1 without deflate", "p", "c1026162", "hold", WebSocket::kDefaultMaxMessageSize,
         {"open", "error:1", "close"}, 0},
        {"a stream ended by a final block, then another message", "d", "c1074bcb2c2a2e0100c1082a4e4dcecf4b0100",
         "close", WebSocket::kDefaultMaxMessageSize, {"open", "text:first", "text:second", "close"}, 0},
        {"a reset after the upgrade", "p", "", "reset", WebSocket::kDefaultMaxMessageSize,
         {"open", "error:1", "close"}, 0},
        {"a reset after the upgrade on a deflate connection", "d", "", "reset", WebSocket::kDefaultMaxMessageSize,
         {"open", "error:1", "close"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WebSocket::setMaxMessageSize(c.bound);
        WebSocket ws;
        WebSocketRecorder recorder;
        const std::string path = "/raw/" + c.mode + "/" + c.hex + "/" + c.end;
        ws.init(recorder, wsUrl(path));
        auto tooMany = [&] { return recorder.events.size() > c.events.size(); };
        const bool closed = nettest::pumpUntil([&] { return recorder.has("close") || tooMany(); }, 30000);
        WebSocket::setMaxMessageSize(WebSocket::kDefaultMaxMessageSize);
        EXPECT_TRUE(closed);
        nettest::pumpUntil(tooMany, 200); // nothing more may follow
        ws.close();
        if (recorder.events != c.events) {
            for (std::string& event : recorder.events) event = event.substr(0, 40) + " (" + std::to_string(event.size()) + ")";
            ADD_FAILURE() << ::testing::PrintToString(recorder.events);
        }
        const std::string handshake = "handshake path=" + path + " protocols=default-protocol";
        EXPECT_EQ(lastPeerLineUntil(handshake), handshake);
        if (c.closeCode) {
            const std::string code = "close code=" + std::to_string(c.closeCode);
            EXPECT_EQ(lastPeerLineUntil(code), code);
        }
    }
}

// The deflate parameters a server may answer with are the four of RFC 7692: the library's own settings (buffer
// sizes, compression and memory levels) stay ours whatever the answer names; and an answer naming a deflate
// extension twice (both names, or one name again) gets one: the library has room for one only.
TEST_F(WebSocketTest, AServerAnswerSetsOnlyTheDeflateParameters) {
    for (const char* answer : {"d%3B%20compression_level%3D0%3B%20mem_level%3D1", "d%2C%20deflate-frame",
                               "d%2C%20permessage-deflate%2C%20deflate-frame"}) {
        SCOPED_TRACE(answer);
        WebSocket ws;
        WebSocketRecorder recorder;
        const std::string path = std::string("/raw/") + answer + "//hold";
        ws.init(recorder, wsUrl(path));
        ASSERT_TRUE(nettest::pumpUntil([&] { return !recorder.events.empty(); }));
        ASSERT_EQ(recorder.events[0], "open");
        const std::string handshake = "handshake path=" + path + " protocols=default-protocol";
        EXPECT_EQ(lastPeerLineUntil(handshake), handshake);
        const std::string text(20000, 'a');
        ws.send(text);
        std::string inflated = peer.readLine(); // the frame line first
        if (inflated.compare(0, 6, "frame ") == 0) inflated = peer.readLine();
        // Compressed once, at our level: a few dozen bytes on the wire, where level 0 would store all of it.
        EXPECT_EQ(inflated.compare(0, 20, "inflated rsv1=1 wire"), 0) << inflated;
        EXPECT_NE(inflated.find(" len=20000"), std::string::npos) << inflated;
        const size_t wireAt = inflated.find("wire=");
        EXPECT_LT(wireAt == std::string::npos ? 0 : std::strtoul(inflated.c_str() + wireAt + 5, nullptr, 10), 1000u)
            << inflated;
        ws.close();
    }
}

TEST_F(WebSocketTest, DirectorResetClosesEverySocketEvenOneReleasedInItsClose) {
    auto* first = new WebSocket();
    WebSocket second;
    WebSocketRecorder firstRecorder, secondRecorder;
    firstRecorder.destroyIn = "close";
    ASSERT_TRUE(open(*first, firstRecorder));
    ASSERT_TRUE(open(second, secondRecorder));
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    const bool wasEnabled = dispatcher->isEnabled();
    dispatcher->setEnabled(true); // a director without a view keeps its dispatcher off
    dispatcher->dispatchCustomEvent("director_reset");
    dispatcher->setEnabled(wasEnabled);
    EXPECT_EQ(firstRecorder.events, (std::vector<std::string>{"open", "close"}));
    EXPECT_EQ(secondRecorder.events, (std::vector<std::string>{"open", "close"}));
    nettest::pumpUntil([] { return false; }, 200);
    EXPECT_EQ(secondRecorder.count("close"), 1);
}

// A socket the game keeps past the dispatcher's letting go of its reset listener (a restart's reset, a script
// that removes the reset's listeners) leaves alone, when it goes, the listeners made since: one made where its
// freed listener lay (the allocator hands that block to the next listener made) is no listener of the socket's.
TEST(WebSocketListenerTest, ASocketFreedAfterTheDispatcherLetGoOfItsListenerLeavesNewListenersAlone) {
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    const bool wasEnabled = dispatcher->isEnabled();
    dispatcher->setEnabled(true); // a director without a view keeps its dispatcher off
    constexpr int kListeners = 4;
    int heard[kListeners] = {};
    {
        WebSocket ws;
        AutoreleasePoolStack::getInstance()->getCurrentPool()->clear(); // the frame that made it ended
        dispatcher->removeCustomEventListeners(Director::EVENT_RESET);
        for (int i = 0; i < kListeners; ++i)
            ASSERT_NE(dispatcher->addCustomEventListener("ws-test-next-game", [&heard, i](EventCustom*) { ++heard[i]; }),
                      nullptr);
    }
    dispatcher->dispatchCustomEvent("ws-test-next-game");
    dispatcher->removeCustomEventListeners("ws-test-next-game");
    dispatcher->setEnabled(wasEnabled);
    for (int i = 0; i < kListeners; ++i) EXPECT_EQ(heard[i], 1) << "listener " << i;
}

TEST_F(WebSocketTest, ASocketReleasedInsideItsMessageGoesAfterTheCall) {
    auto* ws = new WebSocket();
    WebSocketRecorder recorder;
    recorder.destroyIn = "message";
    ASSERT_TRUE(open(*ws, recorder));
    ws->send("one");
    ws->send("two");
    ASSERT_TRUE(nettest::pumpUntil([&] { return recorder.events.size() >= 2; }));
    nettest::pumpUntil([] { return false; }, 300); // later events of the destroyed socket do nothing
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"open", "text:one"}));
}

TEST(WebSocketTlsTest, AServerThatNeverAnswersTheHandshakeClosesRightAfterTheError) {
    nettest::PeerProcess silent("ws_peer.py", {"silent"});
    ASSERT_GT(silent.port(), 0);
    WebSocket ws;
    WebSocketRecorder recorder;
    ws.init(recorder, "wss://127.0.0.1:" + std::to_string(silent.port()) + "/");
    ASSERT_TRUE(nettest::pumpUntil([&] { return recorder.has("error:1"); }, 30000));
    // The close follows the error at once, not after another library timeout.
    EXPECT_TRUE(nettest::pumpUntil([&] { return recorder.has("close"); }, 2000));
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"error:1", "close"}));
}

// A server that accepts the connection and never answers the upgrade (or the TLS handshake): the connection fails
// at its connect timeout, not before and not long after, an error then the close; the timeout is not a stall timer
// (a connection that opened in time stays open).
TEST(WebSocketTimeoutTest, AnUpgradeNeverAnsweredFailsAtTheConnectTimeout) {
    nettest::PeerProcess silent("ws_peer.py", {"silent"});
    nettest::PeerProcess echo("ws_peer.py");
    ASSERT_GT(silent.port(), 0);
    ASSERT_GT(echo.port(), 0);
    WebSocket::setConnectTimeout(1);
    for (const char* scheme : {"ws", "wss"}) {
        SCOPED_TRACE(scheme);
        WebSocket hanging, answered;
        WebSocketRecorder hangingRecorder, answeredRecorder;
        const auto start = std::chrono::steady_clock::now();
        hanging.init(hangingRecorder, std::string(scheme) + "://127.0.0.1:" + std::to_string(silent.port()) + "/");
        answered.init(answeredRecorder, "ws://127.0.0.1:" + std::to_string(echo.port()) + "/echo");
        EXPECT_TRUE(nettest::pumpUntil([&] { return hangingRecorder.has("error:0"); }, 30000));
        const long long waitedMs =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        EXPECT_TRUE(nettest::pumpUntil([&] { return hangingRecorder.has("close"); }, 30000));
        nettest::pumpUntil([] { return false; }, 1200); // past the timeout for the open one too
        EXPECT_GE(waitedMs, 900);                       // it did wait for the deadline
        EXPECT_LT(waitedMs, 2000);                      // and failed at it, not at some later wake-up
        EXPECT_EQ(hangingRecorder.events, (std::vector<std::string>{"error:0", "close"}));
        EXPECT_EQ(answeredRecorder.events, std::vector<std::string>{"open"});
        answered.send("still open");
        EXPECT_TRUE(nettest::pumpUntil([&] { return answeredRecorder.has("text:still open"); }));
        answered.close();
    }
    WebSocket::setConnectTimeout(WebSocket::kDefaultConnectTimeoutSeconds);
}

TEST(WebSocketTlsTest, WssVerifiesTheServerAgainstItsAnchor) {
    std::string ca, cert, key;
    ASSERT_TRUE(nettest::makeTestCertificates(nettest::freshTempDir("wss"), &ca, &cert, &key));
    nettest::PeerProcess peer("ws_peer.py", {cert, key});
    ASSERT_GT(peer.port(), 0);
    const std::string url = "wss://127.0.0.1:" + std::to_string(peer.port()) + "/echo";
    {
        WebSocket ws;
        WebSocketRecorder recorder;
        ws.init(recorder, url);
        ASSERT_TRUE(nettest::pumpUntil([&] { return recorder.has("close"); }));
        EXPECT_EQ(recorder.events, (std::vector<std::string>{"error:1", "close"}));
    }
    WebSocket ws;
    WebSocketRecorder recorder;
    ws.setCaFile(ca);
    ws.init(recorder, url);
    ASSERT_TRUE(nettest::pumpUntil([&] { return !recorder.events.empty(); }));
    ASSERT_EQ(recorder.events[0], "open");
    ws.send("secure hello");
    ASSERT_TRUE(nettest::pumpUntil([&] { return recorder.events.size() >= 2; }));
    EXPECT_EQ(recorder.events[1], "text:secure hello");
    ws.close();
}

} // namespace
