#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "net/NetTestSupport.h"
#include "net/UrlSession.h"
#include "net/WebSocket.h"
#include "runtime/Director.h"
#include "runtime/DirectorPresence.h"

using namespace talvik2d;
using namespace talvik2d::network;

// Worker threads finishing while no director exists: their completions wait for the next director and run
// on the engine thread, and no worker makes a director of its own.
namespace {

class SessionRecorder : public UrlSession::Delegate {
public:
    void didReceiveData(UrlSessionTask*, const std::vector<unsigned char>& data) override {
        body.append(data.begin(), data.end());
        threads.push_back(std::this_thread::get_id());
    }
    void didWriteData(UrlSessionTask*, int64_t, int64_t, int64_t) override {}
    void didResumeAtOffset(UrlSessionTask*, int64_t, int64_t) override {}
    void didFinishDownloadingToFile(UrlSessionTask*, const std::string& path) override {
        events.push_back("file");
        fileExistedWhenHandedOver = std::filesystem::exists(path);
        filePath = path;
        body = nettest::readFileText(path);
        threads.push_back(std::this_thread::get_id());
    }
    void didComplete(UrlSessionTask*, int errorCode, const std::string&) override {
        events.push_back("complete " + std::to_string(errorCode));
        threads.push_back(std::this_thread::get_id());
    }
    std::vector<std::string> events;
    std::vector<std::thread::id> threads;
    std::string body, filePath;
    bool fileExistedWhenHandedOver = false;
};

class WorkerHandOffTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { peer = new nettest::PeerProcess("http_peer.py"); }
    static void TearDownTestSuite() {
        delete peer;
        peer = nullptr;
    }
    void SetUp() override { ASSERT_GT(peer->port(), 0); }
    static nettest::PeerProcess* peer;
};

nettest::PeerProcess* WorkerHandOffTest::peer = nullptr;

TEST_F(WorkerHandOffTest, UrlSessionEventsOfATransferEndingWithoutADirectorReachTheNextOne) {
    struct Case {
        const char* name;
        bool download;
        std::vector<std::string> events;
    };
    const std::vector<Case> cases = {
        {"data", false, {"complete 0"}},
        {"download", true, {"file", "complete 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Director::getInstance();
        SessionRecorder recorder;
        std::shared_ptr<UrlSession> session = UrlSession::create(&recorder);
        const std::string gate = std::string("session-") + c.name;
        std::shared_ptr<UrlSessionTask> task = c.download ? session->downloadTask(peer->url("/gate/" + gate), 10)
                                                          : session->dataTask(peer->url("/gate/" + gate), 10);
        task->resume();
        ASSERT_EQ(peer->readLine(), "waiting " + gate);

        nettest::endCurrentDirector();
        const size_t before = completionsWaitingForADirector();
        EXPECT_NE(nettest::rawGet(peer->port(), "/open/" + gate).find("open"), std::string::npos);
        ASSERT_TRUE(nettest::waitForCompletionsWaitingForADirector(before + c.events.size()));
        EXPECT_FALSE(directorExists());
        EXPECT_TRUE(recorder.events.empty());

        Director::getInstance();
        ASSERT_TRUE(nettest::pumpUntil([&] { return recorder.events.size() >= c.events.size(); }));
        EXPECT_EQ(recorder.events, c.events);
        EXPECT_EQ(recorder.body, "gated " + gate);
        for (const std::thread::id& thread : recorder.threads) EXPECT_EQ(thread, std::this_thread::get_id());
        if (c.download) {
            EXPECT_TRUE(recorder.fileExistedWhenHandedOver);
            // Removed once the delegate had it, by the same hand-over.
            EXPECT_FALSE(std::filesystem::exists(recorder.filePath));
        }
        session->invalidateAndCancel();
    }
}

class SocketRecorder : public WebSocket::Delegate {
public:
    void onOpen(WebSocket* ws) override { heard("open", ws); }
    void onMessage(WebSocket* ws, const WebSocket::Data& data) override {
        heard("text:" + std::string(data.bytes, static_cast<size_t>(data.len)), ws);
        threads.push_back(std::this_thread::get_id());
    }
    void onClose(WebSocket* ws) override { heard("close", ws); }
    void onError(WebSocket* ws, const WebSocket::ErrorCode&) override { heard("error", ws); }
    // Each event with the state the owner reads in it.
    void heard(const std::string& event, WebSocket* ws) {
        events.push_back(event);
        states.push_back(ws->getReadyState());
    }
    std::vector<std::string> events;
    std::vector<WebSocket::State> states;
    std::vector<std::thread::id> threads;
};

// With no director, what the service thread hands over waits, so the connection has surely moved on before the
// owner looks: the owner's state moves only when it hears the event, never in the middle of its own code.
TEST(WorkerHandOffSocketTest, TheOwnerSeesTheStateMoveOnlyWhenItHearsTheEvent) {
    nettest::PeerProcess ws_peer("ws_peer.py");
    ASSERT_GT(ws_peer.port(), 0);
    Director::getInstance();
    SocketRecorder recorder;
    WebSocket ws;
    nettest::endCurrentDirector();
    size_t before = completionsWaitingForADirector();
    ws.init(recorder, "ws://127.0.0.1:" + std::to_string(ws_peer.port()) + "/echo");
    ASSERT_TRUE(nettest::waitForCompletionsWaitingForADirector(before + 1));
    EXPECT_EQ(ws.getReadyState(), WebSocket::State::CONNECTING);
    ws.send("before the owner heard open"); // dropped, as a send while connecting is
    Director::getInstance();
    ASSERT_TRUE(nettest::pumpUntil([&] { return !recorder.events.empty(); }));
    ws.send("after");
    ASSERT_TRUE(nettest::pumpUntil([&] { return recorder.events.size() >= 2; }));

    // The peer closes while no director exists: open to the owner until it hears the close.
    nettest::endCurrentDirector();
    before = completionsWaitingForADirector();
    ws.send("bye");
    ASSERT_TRUE(nettest::waitForCompletionsWaitingForADirector(before + 1));
    EXPECT_EQ(ws.getReadyState(), WebSocket::State::OPEN);
    Director::getInstance();
    ASSERT_TRUE(nettest::pumpUntil([&] { return recorder.events.size() >= 3; }));
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"open", "text:after", "close"}));
    EXPECT_EQ(recorder.states, (std::vector<WebSocket::State>{WebSocket::State::OPEN, WebSocket::State::OPEN,
                                                              WebSocket::State::CLOSED}));
    EXPECT_EQ(ws.getReadyState(), WebSocket::State::CLOSED);
}

// close() tells the owner onClose at once; a message the service thread handed over before is not heard after it.
TEST(WorkerHandOffSocketTest, AfterCloseTheOwnerHearsNothingHandedOverBefore) {
    nettest::PeerProcess ws_peer("ws_peer.py");
    ASSERT_GT(ws_peer.port(), 0);
    Director::getInstance();
    SocketRecorder recorder;
    WebSocket ws;
    ws.init(recorder, "ws://127.0.0.1:" + std::to_string(ws_peer.port()) + "/echo");
    ASSERT_TRUE(nettest::pumpUntil([&] { return !recorder.events.empty(); }));
    nettest::endCurrentDirector();
    const size_t before = completionsWaitingForADirector();
    ws.send("echoed");
    ASSERT_TRUE(nettest::waitForCompletionsWaitingForADirector(before + 1));
    ws.close();
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"open", "close"}));
    // The next director's first update runs what waited for it.
    Director::getInstance()->getScheduler()->update(1.0f / 60);
    EXPECT_EQ(completionsWaitingForADirector(), 0u);
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"open", "close"}));
    EXPECT_EQ(ws.getReadyState(), WebSocket::State::CLOSED);
}

TEST(WorkerHandOffSocketTest, AMessageArrivingWithoutADirectorReachesTheNextOneAndTheSocketOutlivesTheChange) {
    nettest::PeerProcess ws_peer("ws_peer.py");
    ASSERT_GT(ws_peer.port(), 0);
    Director::getInstance();
    SocketRecorder recorder;
    {
        WebSocket ws;
        ws.init(recorder, "ws://127.0.0.1:" + std::to_string(ws_peer.port()) + "/echo");
        ASSERT_TRUE(nettest::pumpUntil([&] { return !recorder.events.empty(); }));
        ASSERT_EQ(recorder.events, (std::vector<std::string>{"open"}));

        // Headless, the director's dispatcher is off: its end does not close the socket.
        nettest::endCurrentDirector();
        const size_t before = completionsWaitingForADirector();
        ws.send("between directors");
        ASSERT_TRUE(nettest::waitForCompletionsWaitingForADirector(before + 1));
        EXPECT_FALSE(directorExists());

        Director::getInstance();
        ASSERT_TRUE(nettest::pumpUntil([&] { return recorder.events.size() >= 2; }));
        EXPECT_EQ(recorder.events[1], "text:between directors");
        ASSERT_EQ(recorder.threads.size(), 1u);
        EXPECT_EQ(recorder.threads[0], std::this_thread::get_id());
        ws.close();
        EXPECT_EQ(recorder.events.back(), "close");
        // The socket goes under the second director; its listener left the first one's dispatcher.
    }
    EXPECT_TRUE(directorExists());
}

} // namespace
