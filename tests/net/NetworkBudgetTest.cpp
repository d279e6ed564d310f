// Many connections at once, fed large messages by fast loopback peers while the game's frames wait: what they hold
// together stays within the process's network budget, the connections whose data would pass it fail as one fails
// past its own bound, and the process grows by about the budget, whatever the count of connections.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "net/Downloader.h"
#include "net/HttpClient.h"
#include "net/NetTestSupport.h"
#include "net/NetworkBudget.h"
#include "net/SIOClient.h"
#include "net/SocketIO.h"
#include "net/WebSocket.h"
#include "runtime/Director.h"
#include "runtime/Scheduler.h"

namespace network_budget_test {

using namespace talvik2d;
using namespace talvik2d::network;

constexpr size_t kMiB = size_t(1) << 20;

// What one connection ended with: the sizes of the messages delivered (each checked whole) and its other events.
struct Outcome {
    std::vector<size_t> delivered;
    bool whole = true;  // every delivered message was the peer's letters, none cut
    std::string events; // "open", "error", "close" in their order, a run of messages as one "message"
    bool ended = false; // closed, or failed for good
    void note(const std::string& event) {
        if (event == "message" && events.size() >= 7 && events.compare(events.size() - 7, 7, "message") == 0) return;
        events += events.empty() ? event : " " + event;
    }
    void take(const char* bytes, size_t length, size_t skip, size_t tail) {
        delivered.push_back(length);
        for (size_t i = skip; i + tail < length; i += 4096) whole = whole && bytes[i] == 'a';
        whole = whole && length > skip + tail && bytes[length - tail - 1] == 'a';
    }
};

class WebSocketOutcome : public WebSocket::Delegate {
public:
    void onOpen(WebSocket*) override { outcome.note("open"); }
    void onMessage(WebSocket*, const WebSocket::Data& data) override {
        outcome.note("message");
        outcome.take(data.bytes, static_cast<size_t>(data.len), 0, 0);
    }
    void onClose(WebSocket*) override {
        outcome.note("close");
        outcome.ended = true;
    }
    void onError(WebSocket*, const WebSocket::ErrorCode&) override { outcome.note("error"); }
    Outcome outcome;
};

class SocketIOOutcome : public SocketIO::SIODelegate {
public:
    void messageReceived(SIOClient*, const std::string&) override {}
    void clientClosed(SIOClient*) override {
        outcome.note("disconnect");
        outcome.ended = true;
    }
    void errorReceived(SIOClient*, const std::string&) override { outcome.note("error"); }
    void eventReceived(SIOClient*, const std::string& name, const std::string& data) override {
        if (name != "ev") {
            outcome.note(name);
            return;
        }
        outcome.note("message");
        outcome.take(data.data(), data.size(), 1, 1); // a JSON text: the letters between quotes
    }
    Outcome outcome;
};

// Waits, running no frame, until what the connections hold has stayed the same for a while: everything the peers
// sent was taken in or refused.
void waitUntilTheNetworkRests() {
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    size_t posted = scheduler->postedFunctionCount(), held = NetworkBudget::held();
    int still = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (still < 4 && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        const size_t nowPosted = scheduler->postedFunctionCount(), nowHeld = NetworkBudget::held();
        still = nowPosted == posted && nowHeld == held ? still + 1 : 0;
        posted = nowPosted;
        held = nowHeld;
    }
}

// Frames run until each connection has ended or delivered all its messages.
template <class Delegates> void runFramesUntilEachEnded(const Delegates& delegates, int messages) {
    nettest::pumpUntil(
        [&] {
            for (const auto& d : delegates)
                if (!d->outcome.ended && d->outcome.delivered.size() < size_t(messages)) return false;
            return true;
        },
        60000);
}

struct Case {
    const char* kind;
    int connections;
    size_t messageBytes; // each message (or body)
    int messages;        // each connection's
    size_t budget;
};

struct Outcomes {
    std::vector<Outcome> outcomes;
    size_t growth = 0;
};

Outcomes runWebSockets(const Case& c) {
    nettest::PeerProcess peer("ws_peer.py");
    Outcomes run;
    if (peer.port() <= 0) return run;
    std::vector<std::unique_ptr<WebSocketOutcome>> delegates;
    std::vector<std::unique_ptr<WebSocket>> sockets;
    const std::string url = "ws://127.0.0.1:" + std::to_string(peer.port()) + "/flood/" +
                            std::to_string(c.messageBytes) + "/" + std::to_string(c.messages);
    for (int i = 0; i < c.connections; ++i) {
        delegates.push_back(std::make_unique<WebSocketOutcome>());
        sockets.push_back(std::make_unique<WebSocket>());
        sockets.back()->init(*delegates.back(), url);
    }
    // Every flood ends (sent whole, or cut by a connection that failed) before any frame runs.
    int flooded = 0;
    for (int i = 0; i < 400 && flooded < c.connections; ++i) {
        const std::string line = peer.readLine(1000);
        flooded += line.rfind("flooded ", 0) == 0;
    }
    waitUntilTheNetworkRests();
    runFramesUntilEachEnded(delegates, c.messages);
    for (auto& ws : sockets) ws->close();
    for (const auto& d : delegates) run.outcomes.push_back(d->outcome);
    return run;
}

Outcomes runSocketIO(const Case& c) {
    // One peer a connection: clients of one host and port share one connection.
    std::vector<std::unique_ptr<nettest::PeerProcess>> peers;
    std::vector<std::unique_ptr<SocketIOOutcome>> delegates;
    std::vector<SIOClient*> clients;
    Outcomes run;
    for (int i = 0; i < c.connections; ++i) {
        peers.push_back(std::make_unique<nettest::PeerProcess>("socketio_peer.py", std::vector<std::string>{"v10"}));
        if (peers.back()->port() <= 0) return run;
        delegates.push_back(std::make_unique<SocketIOOutcome>());
        clients.push_back(SocketIO::connect(peers.back()->url("/"), *delegates.back()));
        clients.back()->retain();
    }
    nettest::pumpUntil([&] {
        for (const auto& d : delegates)
            if (d->outcome.events != "connect") return false;
        return true;
    });
    for (SIOClient* client : clients)
        client->emit("big", std::to_string(c.messageBytes) + "," + std::to_string(c.messages));
    // The emits go out on the transports' threads; then no frame runs while the events arrive.
    waitUntilTheNetworkRests();
    runFramesUntilEachEnded(delegates, c.messages);
    for (size_t i = 0; i < clients.size(); ++i) {
        if (!delegates[i]->outcome.ended) clients[i]->disconnect();
        clients[i]->setDelegate(nullptr);
        clients[i]->release();
    }
    for (const auto& d : delegates) run.outcomes.push_back(d->outcome);
    return run;
}

// The body a flood of zeros gave one transfer.
template <class Bytes> void takeZeros(Outcome& outcome, const Bytes& body) {
    outcome.delivered.push_back(body.size());
    for (size_t at = 0; at < body.size(); at += 4096) outcome.whole = outcome.whole && body[at] == 0;
}

// Transfers of one body each from an HTTP peer answering with c.messageBytes zeros: `start` begins transfer i of
// the URL, its end noted in outcomes[i].
Outcomes runBodies(const Case& c,
                   const std::function<void(const std::string& url, int i, std::vector<Outcome>& outcomes)>& start) {
    const std::string root = nettest::freshTempDir(std::string("budget-") + c.kind);
    std::ofstream(root + "/big") << "";
    std::ofstream(root + "/_faults.json") << "{\"big\": {\"flood\": " << c.messageBytes << "}}";
    nettest::PeerProcess peer("http_peer.py", {"--root", root});
    Outcomes run;
    if (peer.port() <= 0) return run;
    std::vector<Outcome> outcomes(static_cast<size_t>(c.connections));
    for (int i = 0; i < c.connections; ++i) start(peer.url("/files/big"), i, outcomes);
    // The transfers end (whole or refused) before any frame runs.
    waitUntilTheNetworkRests();
    nettest::pumpUntil(
        [&] {
            for (const Outcome& o : outcomes)
                if (!o.ended) return false;
            return true;
        },
        60000);
    run.outcomes = outcomes;
    return run;
}

Outcomes runHttp(const Case& c) {
    return runBodies(c, [](const std::string& url, int i, std::vector<Outcome>& outcomes) {
        auto* request = new HttpRequest();
        request->setUrl(url);
        request->setRequestType(HttpRequest::Type::GET);
        Outcome* outcome = &outcomes[static_cast<size_t>(i)];
        request->setResponseCallback([outcome](HttpClient*, HttpResponse* response) {
            if (response->isSucceeded())
                takeZeros(*outcome, *response->getResponseData());
            else
                outcome->note("error");
            outcome->ended = true;
        });
        HttpClient::getInstance()->sendImmediate(request);
        request->release();
    });
}

Outcomes runDownloads(const Case& c) {
    DownloaderHints hints;
    hints.countOfMaxProcessingTasks = 0; // all at once
    Downloader downloader(hints);
    std::vector<Outcome>* results = nullptr;
    downloader.onDataTaskSucceeded = [&](const DownloadTask& task, std::vector<unsigned char>& data) {
        Outcome& outcome = (*results)[std::stoul(task.identifier)];
        takeZeros(outcome, data);
        outcome.ended = true;
    };
    downloader.onError = [&](const DownloadTask& task, int, int, const std::string&) {
        Outcome& outcome = (*results)[std::stoul(task.identifier)];
        outcome.note("error");
        outcome.ended = true;
    };
    return runBodies(c, [&](const std::string& url, int i, std::vector<Outcome>& outcomes) {
        results = &outcomes;
        downloader.createDataTask(url, std::to_string(i));
    });
}

TEST(NetworkBudgetTest, ManyConnectionsFedLargeMessagesHoldNoMoreThanTheBudgetTogether) {
    const Case cases[] = {
        {"WebSocket", 20, 6 * kMiB, 3, 48 * kMiB},
        // Short enough for the copies one delivery makes as it decodes a packet to stay a few MiB.
        {"Socket.IO", 5, 2 * kMiB, 12, 32 * kMiB},
        {"HTTP", 20, 8 * kMiB, 1, 48 * kMiB},
        {"download", 20, 8 * kMiB, 1, 48 * kMiB},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        NetworkBudget::setLimit(c.budget);
        NetworkBudget::resetPeak();
        ASSERT_TRUE(nettest::resetPeakResident());
        const size_t before = nettest::presentResident();
        const std::string kind = c.kind;
        Outcomes run = kind == "WebSocket"   ? runWebSockets(c)
                       : kind == "Socket.IO" ? runSocketIO(c)
                       : kind == "HTTP"      ? runHttp(c)
                                             : runDownloads(c);
        const size_t growth = nettest::peakResidentGrowthSince(before);
        NetworkBudget::setLimit(NetworkBudget::kDefaultBytes);
        std::printf("network budget: %s grew the process by %zu MiB (budget %zu MiB, held at most %zu MiB)\n", c.kind,
                    growth / kMiB, c.budget / kMiB, NetworkBudget::peak() / kMiB);
        ASSERT_EQ(run.outcomes.size(), size_t(c.connections));
        int failed = 0;
        size_t deliveredBytes = 0;
        for (const Outcome& o : run.outcomes) {
            SCOPED_TRACE(o.events);
            EXPECT_TRUE(o.whole);
            for (size_t size : o.delivered) {
                EXPECT_GE(size, c.messageBytes) << "a message cut short"; // Socket.IO's carry their event's text too
                deliveredBytes += size;
            }
            if (o.delivered.size() == size_t(c.messages)) continue;
            ++failed;
            // As one connection fails past its own bound: what came before the failure, then the error and the close.
            const std::string start = kind == "WebSocket" ? "open" : kind == "Socket.IO" ? "connect" : "";
            const std::string end = kind == "WebSocket"   ? "error close"
                                    : kind == "Socket.IO" ? "error disconnect"
                                                          : "error";
            const std::string spaced = start.empty() ? "" : start + " ";
            EXPECT_TRUE(o.events == spaced + end || o.events == spaced + "message " + end);
        }
        // Every message delivered was held at once (no frame ran while they came): together within the budget, with
        // some delivered and the connections whose data would have passed it failed.
        EXPECT_GT(deliveredBytes, 0u);
        EXPECT_LE(deliveredBytes, c.budget);
        EXPECT_GT(failed, 0);
        EXPECT_LE(NetworkBudget::peak(), c.budget);
        EXPECT_EQ(NetworkBudget::held(), 0u) << "what the connections held was given back";
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
        // The sanitizers' shadow and the address checker's quarantine of freed blocks would be counted too.
        EXPECT_LT(growth, c.budget + 48 * kMiB) << growth / kMiB << " MiB";
#else
        (void)growth;
#endif
    }
}

} // namespace network_budget_test

namespace network_budget_test {

// A WebSocket that failed on a message (past the process's budget, past its own bound: 1009) gives back its share
// of the budget when it fails, not when its owner lets it go: a failed socket the game keeps holds nothing.
TEST(NetworkBudgetTest, AFailedWebSocketGivesBackItsShareWhenItFails) {
    struct Case {
        const char* name;
        size_t budget;
        size_t messageBound;
    };
    const Case cases[] = {
        {"past the budget", 4 * kMiB, WebSocket::kDefaultMaxMessageSize},
        {"past its own bound", NetworkBudget::kDefaultBytes, 3 * kMiB},
    };
    nettest::PeerProcess peer("ws_peer.py");
    ASSERT_GT(peer.port(), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NetworkBudget::setLimit(c.budget);
        WebSocket::setMaxMessageSize(c.messageBound);
        const size_t before = NetworkBudget::held();
        WebSocketOutcome delegate;
        WebSocket ws;
        ws.init(delegate,
                "ws://127.0.0.1:" + std::to_string(peer.port()) + "/flood/" + std::to_string(8 * kMiB) + "/1");
        EXPECT_TRUE(nettest::pumpUntil([&] { return delegate.outcome.ended; }, 30000));
        EXPECT_EQ(delegate.outcome.events, "open error close");
        // The socket is still there: what it held went back as it failed.
        EXPECT_EQ(NetworkBudget::held(), before);
        NetworkBudget::setLimit(NetworkBudget::kDefaultBytes);
        WebSocket::setMaxMessageSize(WebSocket::kDefaultMaxMessageSize);
    }
}

} // namespace network_budget_test
