#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "net/HttpClient.h"
#include "net/NetTestSupport.h"
#include "net/UrlSession.h"
#include "net/WebSocket.h"
#include "runtime/Director.h"
#include "runtime/DirectorPresence.h"
#include "runtime/Scheduler.h"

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

// Holds the scheduler it was made under, as a script's request does: a completion of its request left on that
// scheduler would keep the request, this target and the scheduler alive for good.
class SchedulerHoldingTarget : public Ref {
public:
    explicit SchedulerHoldingTarget(int* heard) : _heard(heard), _scheduler(Director::getInstance()->getScheduler()) {
        _scheduler->retain();
    }
    ~SchedulerHoldingTarget() override { _scheduler->release(); }
    void onResponse(HttpClient*, HttpResponse*) { ++*_heard; }

private:
    int* _heard;
    Scheduler* _scheduler;
};

// The game ends with a reply on its way: handed over before the end (queued on the director's scheduler) or
// after it (waiting for a director that never comes, until the application ends). Either way the reply is
// never heard, neither by the ended game nor by the next one, and its records are let go.
TEST_F(WorkerHandOffTest, AnHttpReplyLeftWhenTheGameEndsIsDroppedWithItsRecords) {
    struct Case {
        const char* name;
        bool queued;   // send (the client's queue thread) or sendImmediate (a thread of its own)
        bool endFirst; // the director ends before the transfer is done
    };
    const std::vector<Case> cases = {
        {"queued-before", true, false},
        {"alone-before", false, false},
        {"queued-after", true, true},
        {"alone-after", false, true},
    };
    HttpClient* client = HttpClient::getInstance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Director::getInstance();
        int heard = 0;
        auto* target = new SchedulerHoldingTarget(&heard);
        auto* request = new HttpRequest();
        const std::string gate = std::string("ended-") + c.name;
        request->setUrl(peer->url("/gate/" + gate));
        request->setResponseCallback(target, static_cast<HttpResponseSelector>(&SchedulerHoldingTarget::onResponse));
        target->release(); // the request's now
        // The test keeps its reference to read the count at the end.
        if (c.queued)
            client->send(request);
        else
            client->sendImmediate(request);
        ASSERT_EQ(peer->readLine(), "waiting " + gate);

        if (c.endFirst) {
            nettest::endCurrentDirector();
            const size_t before = completionsWaitingForADirector();
            EXPECT_NE(nettest::rawGet(peer->port(), "/open/" + gate).find("open"), std::string::npos);
            ASSERT_TRUE(nettest::waitForCompletionsWaitingForADirector(before + 1));
            // What the application does as it ends.
            dropCompletionsWaitingForADirector();
            EXPECT_EQ(completionsWaitingForADirector(), 0u);
        } else {
            Scheduler* scheduler = Director::getInstance()->getScheduler();
            const size_t before = scheduler->postedFunctionCount();
            EXPECT_NE(nettest::rawGet(peer->port(), "/open/" + gate).find("open"), std::string::npos);
            ASSERT_TRUE(nettest::waitFor([&] { return scheduler->postedFunctionCount() > before; }));
            nettest::endCurrentDirector();
        }
        // Only the test's reference is left: the response's and the client's went, and the target and the
        // scheduler it held go with the request.
        EXPECT_EQ(request->getReferenceCount(), 1u);
        EXPECT_EQ(heard, 0);
        request->release();

        // The next game hears its own replies, and none of the ended one's.
        Director::getInstance();
        std::vector<std::string> tags;
        auto* next = new HttpRequest();
        next->setUrl(peer->url("/status/200"));
        next->setTag(std::string("next-") + c.name);
        next->setResponseCallback(
            [&tags](HttpClient*, HttpResponse* response) { tags.push_back(response->getRequest()->getTag()); });
        if (c.queued)
            client->send(next);
        else
            client->sendImmediate(next);
        next->release();
        EXPECT_TRUE(nettest::pumpUntil([&] { return !tags.empty(); }));
        EXPECT_EQ(tags, std::vector<std::string>{std::string("next-") + c.name});
        EXPECT_EQ(heard, 0);
    }
}

// The download file the worker has open, found among the process's descriptors; empty when none is open.
std::string openSessionFile() {
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        const std::filesystem::path target = std::filesystem::read_symlink(entry.path(), error);
        if (!error && target.filename().string().rfind("talvik-session-", 0) == 0) return target.string();
    }
    return std::string();
}

// A download done just before the game ends: the delegate, which the game no longer has, hears nothing, and the
// file it would have been handed is removed all the same.
TEST_F(WorkerHandOffTest, ADownloadLeftWhenTheGameEndsIsUnheardAndItsFileRemoved) {
    Director::getInstance();
    SessionRecorder recorder;
    std::shared_ptr<UrlSession> session = UrlSession::create(&recorder);
    std::shared_ptr<UrlSessionTask> task = session->downloadTask(peer->url("/gate/session-ended"), 10);
    task->resume();
    ASSERT_EQ(peer->readLine(), "waiting session-ended");
    const std::string path = openSessionFile();
    ASSERT_FALSE(path.empty());
    EXPECT_NE(nettest::rawGet(peer->port(), "/open/session-ended").find("open"), std::string::npos);
    // The delegate's events are handed over before the worker closes the file.
    ASSERT_TRUE(nettest::waitFor([] { return openSessionFile().empty(); }));
    nettest::endCurrentDirector();
    // The removal was handed over with them, or comes just after, to wait for a director: dropped either way.
    EXPECT_TRUE(nettest::waitFor([&] {
        dropCompletionsWaitingForADirector();
        return !std::filesystem::exists(path);
    }));
    EXPECT_TRUE(recorder.events.empty());
    session->invalidateAndCancel();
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

// A message handed over while no director exists waits for the next one; one handed over just before the game
// ends is dropped with the game, never heard (nor, under LeakSanitizer, left in memory). The socket outlives the
// change of director either way.
TEST(WorkerHandOffSocketTest, AMessageReachesTheNextDirectorUnlessItCameBeforeItsGameEnded) {
    struct Case {
        const char* message;
        bool beforeTheEnd;
        std::vector<std::string> events;
    };
    const std::vector<Case> cases = {
        {"between directors", false, {"open", "text:between directors", "text:after", "close"}},
        {"left behind", true, {"open", "text:after", "close"}},
    };
    nettest::PeerProcess ws_peer("ws_peer.py");
    ASSERT_GT(ws_peer.port(), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        Director::getInstance();
        SocketRecorder recorder;
        {
            WebSocket ws;
            ws.init(recorder, "ws://127.0.0.1:" + std::to_string(ws_peer.port()) + "/echo");
            ASSERT_TRUE(nettest::pumpUntil([&] { return !recorder.events.empty(); }));
            ASSERT_EQ(recorder.events, (std::vector<std::string>{"open"}));

            // Headless, the director's dispatcher is off: its end does not close the socket.
            if (c.beforeTheEnd) {
                Scheduler* scheduler = Director::getInstance()->getScheduler();
                const size_t before = scheduler->postedFunctionCount();
                ws.send(c.message);
                ASSERT_TRUE(nettest::waitFor([&] { return scheduler->postedFunctionCount() > before; }));
                nettest::endCurrentDirector();
            } else {
                nettest::endCurrentDirector();
                const size_t before = completionsWaitingForADirector();
                ws.send(c.message);
                ASSERT_TRUE(nettest::waitForCompletionsWaitingForADirector(before + 1));
            }
            EXPECT_FALSE(directorExists());

            Director::getInstance();
            ws.send("after");
            ASSERT_TRUE(nettest::pumpUntil([&] { return recorder.events.back() == "text:after"; }));
            for (const std::thread::id& thread : recorder.threads) EXPECT_EQ(thread, std::this_thread::get_id());
            ws.close();
            EXPECT_EQ(recorder.events, c.events);
            // The socket goes under the second director; its listener left the first one's dispatcher.
        }
        EXPECT_TRUE(directorExists());
    }
}

} // namespace
