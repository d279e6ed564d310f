// A game's network work is ended as a whole: a restart leaves no request, socket or download of the old game
// holding descriptors, threads or the network budget, and none of their callbacks reaches the new game.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <type_traits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "kit/PlayerRun.h"
#include "net/Downloader.h"
#include "net/HttpClient.h"
#include "net/HttpRequest.h"
#include "net/NetTestSupport.h"
#include "net/NetworkBudget.h"
#include "net/NetworkWork.h"
#include "net/SIOClient.h"
#include "net/SocketIO.h"
#include "net/WebSocket.h"
#include "runtime/Director.h"
#include "runtime/Scheduler.h"

namespace {

using namespace talvik2d;
using namespace talvik2d::network;

// Entries of a /proc folder (descriptors, threads) the smaller of two listings in a row: one listing is no
// snapshot of a process whose threads come and go.
size_t countEntries(const std::string& folder) {
    auto once = [&] {
        size_t count = 0;
        if (DIR* dir = opendir(folder.c_str())) {
            while (dirent* entry = readdir(dir)) count += entry->d_name[0] != '.';
            closedir(dir);
        }
        return count;
    };
    const size_t first = once();
    return std::min(first, once());
}

// Waits until both counts are at most their levels (or the time ran out); the last counts.
std::pair<size_t, size_t> waitForLevels(const std::string& proc, size_t descriptors, size_t threads, int seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    std::pair<size_t, size_t> now;
    for (;;) {
        now = {countEntries(proc + "/fd"), countEntries(proc + "/task")};
        if ((now.first <= descriptors && now.second <= threads) || std::chrono::steady_clock::now() > deadline)
            return now;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

class Silent : public WebSocket::Delegate {
public:
    void onOpen(WebSocket*) override { ++opened; }
    void onMessage(WebSocket*, const WebSocket::Data&) override {}
    void onClose(WebSocket*) override {}
    void onError(WebSocket*, const WebSocket::ErrorCode&) override {}
    int opened = 0;
};

// Every kind of member, its transfers never ending, ended by the registry round after round: nothing stays
// (descriptors, threads, budget, members) and no response of an ended request is delivered.
TEST(NetworkWorkTest, EndingTheRegistryEndsEveryKindOfMemberAndGivesBackAllItHeld) {
    nettest::PeerProcess peer("request_bytes_peer.py", {"quiet"});
    ASSERT_GT(peer.port(), 0);
    const std::string http = "http://127.0.0.1:" + std::to_string(peer.port());
    HttpClient::getInstance(); // its own record is a member for good
    const size_t members = NetworkWork::count();
    // One round first: the libraries' own once-only state is made before the levels are taken.
    size_t descriptors = 0, threads = 0, delivered = 0;
    for (int round = 0; round < 100; ++round) {
        // A member of the round before may still be ending (its thread winding down on a busy machine): the
        // round counts its own members from a settled registry.
        ASSERT_TRUE(nettest::pumpUntil([&] { return NetworkWork::count() == members; }, 20000))
            << "round " << round << ": " << NetworkWork::count() - members << " members of earlier rounds stay";
        std::vector<HttpRequest*> requests;
        for (int i = 0; i < 3; ++i) {
            auto* request = new HttpRequest();
            request->setUrl(http + "/endless");
            request->setRequestType(HttpRequest::Type::GET);
            request->setResponseCallback([&delivered](HttpClient*, HttpResponse*) { ++delivered; });
            HttpClient::getInstance()->sendImmediate(request);
            request->release();
        }
        auto* ws = new WebSocket();
        Silent silent;
        ws->init(silent, "ws://127.0.0.1:" + std::to_string(peer.port()) + "/ws");
        auto downloader = std::make_unique<Downloader>();
        int downloads = 0;
        downloader->onError = [&downloads](const DownloadTask&, int, int, const std::string&) { ++downloads; };
        downloader->onDataTaskSucceeded = [&downloads](const DownloadTask&, std::vector<unsigned char>&) {
            ++downloads;
        };
        downloader->createDataTask(http + "/endless");
        // Bodies are arriving (they hold part of the budget) and the socket is open.
        ASSERT_TRUE(nettest::pumpUntil([&] { return silent.opened == 1 && NetworkBudget::held() > 0; }, 20000))
            << "round " << round << ": " << silent.opened << " opened, " << NetworkBudget::held() << " bytes held";
        EXPECT_EQ(NetworkWork::count(), members + 5); // the three requests, the socket, the downloader
        NetworkWork::endAll();
        nettest::pumpUntil([] { return false; }, 30);
        EXPECT_EQ(downloads, 0);
        downloader.reset();
        delete ws;
        if (round == 0) {
            nettest::pumpUntil([] { return false; }, 500);
            const auto levels = waitForLevels("/proc/self", 0, 0, 2);
            descriptors = levels.first;
            threads = levels.second;
        }
    }
    ASSERT_TRUE(
        nettest::pumpUntil([&] { return NetworkBudget::held() == 0 && NetworkWork::count() == members; }, 20000))
        << NetworkBudget::held() << " bytes held, " << NetworkWork::count() << " members";
    const auto now = waitForLevels("/proc/self", descriptors, threads, 20);
    EXPECT_LE(now.first, descriptors);
    EXPECT_LE(now.second, threads);
    nettest::pumpUntil([] { return false; }, 200);
    EXPECT_EQ(delivered, 0u) << "an ended request's response was delivered";
}

class QuietSocketIO : public SocketIO::SIODelegate {
public:
    void messageReceived(SIOClient*, const std::string&) override {}
    void clientClosed(SIOClient*) override {}
    void errorReceived(SIOClient*, const std::string&) override {}
    void eventReceived(SIOClient*, const std::string& name, const std::string&) override { connected += name == "connect"; }
    int connected = 0;
};

// The application's end, round after round, with every kind of member busy on a thread of its own: requests
// sent at once and queued whose bodies never end, a WebSocket, a Socket.IO connection (its handshake in flight
// in one round, its transport open in the next) and both kinds of downloader; every third round has no socket,
// whose end (its thread joined) would give the others the time to end before the registry's end returned. When
// the end returns no member's thread runs any more: none hands the engine anything afterwards (the application's
// end frees, after it, what such a thread would read), and no thread is left counted.
TEST(NetworkWorkTest, TheApplicationsEndWaitsForTheThreadsOfEveryKindOfMember) {
    nettest::PeerProcess peer("request_bytes_peer.py", {"quiet"});
    ASSERT_GT(peer.port(), 0);
    const std::string http = "http://127.0.0.1:" + std::to_string(peer.port());
    HttpClient::getInstance();
    const size_t members = NetworkWork::count();
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    for (int round = 0; round < 15; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const bool sockets = round % 3 != 2, transportOpen = round % 3 == 1;
        // What the round before ended has let go (its last records are released on the engine thread).
        ASSERT_TRUE(nettest::pumpUntil([&] { return NetworkWork::count() == members; }, 20000))
            << NetworkWork::count() << " members";
        for (int i = 0; i < 3; ++i) {
            auto* request = new HttpRequest();
            request->setUrl(http + "/endless");
            request->setRequestType(HttpRequest::Type::GET);
            if (i == 0)
                HttpClient::getInstance()->send(request);
            else
                HttpClient::getInstance()->sendImmediate(request);
            request->release();
        }
        std::unique_ptr<WebSocket> ws;
        Silent silent;
        QuietSocketIO sio;
        SIOClient* client = nullptr;
        if (sockets) {
            ws = std::make_unique<WebSocket>();
            ws->init(silent, "ws://127.0.0.1:" + std::to_string(peer.port()) + "/ws");
            client = SocketIO::connect(http + "/room", sio); // its join is answered
            ASSERT_NE(client, nullptr);
            client->retain();
        }
        std::vector<std::unique_ptr<Downloader>> downloaders;
        for (const Downloader::Backend backend : {Downloader::Backend::CURL, Downloader::Backend::URL_SESSION}) {
            downloaders.push_back(std::make_unique<Downloader>(DownloaderHints(), backend));
            downloaders.back()->createDataTask(http + "/endless");
        }
        ASSERT_TRUE(nettest::pumpUntil(
            [&] {
                return NetworkBudget::held() > 0 && (!sockets || silent.opened == 1) &&
                       (!transportOpen || sio.connected > 0);
            },
            20000))
            << silent.opened << " opened, " << NetworkBudget::held() << " bytes held, " << sio.connected
            << " connected";
        ASSERT_TRUE(NetworkWork::endAllAndWait(std::chrono::seconds(20))) << NetworkWork::threads() << " threads";
        EXPECT_EQ(NetworkWork::threads(), 0u);
        const size_t posted = scheduler->postedFunctionCount();
        nettest::waitFor([] { return false; }, 100); // runs nothing of the engine's
        EXPECT_EQ(scheduler->postedFunctionCount(), posted) << "a member's thread handed work over after the end";
        if (client) {
            client->disconnect();
            client->release();
        }
        downloaders.clear();
        ws.reset();
    }
}

// The registry's end alone ends a downloader: kept alive after it (as a script may keep one), its endless transfer
// stops, its worker thread ends and its share of the budget comes back, with no callback; only then is it let go.
TEST(NetworkWorkTest, AnEndedDownloaderStopsWhileItIsStillKept) {
    nettest::PeerProcess peer("request_bytes_peer.py", {"quiet"});
    ASSERT_GT(peer.port(), 0);
    const std::string http = "http://127.0.0.1:" + std::to_string(peer.port());
    ASSERT_TRUE(nettest::pumpUntil([] { return NetworkBudget::held() == 0; }, 20000));
    const size_t threadsBefore = waitForLevels("/proc/self", 0, 0, 1).second;
    auto downloader = std::make_unique<Downloader>();
    int heard = 0;
    downloader->onError = [&heard](const DownloadTask&, int, int, const std::string&) { ++heard; };
    downloader->onDataTaskSucceeded = [&heard](const DownloadTask&, std::vector<unsigned char>&) { ++heard; };
    downloader->createDataTask(http + "/endless");
    ASSERT_TRUE(nettest::pumpUntil([] { return NetworkBudget::held() > 0; }, 20000));
    NetworkWork::endAll();
    EXPECT_TRUE(nettest::pumpUntil([] { return NetworkBudget::held() == 0; }, 20000))
        << NetworkBudget::held() << " bytes still held by the ended downloader";
    const auto levels = waitForLevels("/proc/self", ~size_t(0), threadsBefore, 20);
    EXPECT_LE(levels.second, threadsBefore) << "the ended downloader's thread goes on";
    nettest::pumpUntil([] { return false; }, 200);
    EXPECT_EQ(heard, 0);
    downloader.reset();
}

// Every source that opens a connection or a transfer (a libcurl handle, a libwebsockets context) belongs to a
// member of the registry: its class is a NetworkWork, or it runs the transfers of one (the short list says
// which). Found from the sources, so a new kind cannot miss the registry.
TEST(NetworkWorkTest, EveryPlaceThatOpensAConnectionBelongsToAMember) {
    static_assert(std::is_base_of<NetworkWork, HttpRequest>::value, "every HTTP request is a member");
    static_assert(std::is_base_of<NetworkWork, WebSocket>::value, "every WebSocket is a member");
    const std::map<std::string, std::string> runsForAMember = {
        {"talvik/net/HttpAsynConnection.cpp", "runs the transfer of an HttpRequest"},
        {"talvik/net/UrlSession.cpp", "runs the transfers of a DownloaderAppleImpl"},
    };
    namespace fs = std::filesystem;
    const fs::path root = fs::path(TALVIK_FIXTURES_DIR) / ".." / "..";
    size_t found = 0;
    for (const char* top : {"talvik", "extensions", "app"}) {
        for (const auto& entry : fs::recursive_directory_iterator(root / top)) {
            if (!entry.is_regular_file() || entry.path().extension() != ".cpp") continue;
            const std::string name = fs::relative(entry.path(), root).string();
            if (name.find("CurlLibrary") != std::string::npos || name.find("WebSocketLibrary") != std::string::npos)
                continue; // the tables of the libraries' functions
            const std::string text = nettest::readFileText(entry.path().string());
            if (text.find("easy_init(") == std::string::npos && text.find("create_context(") == std::string::npos)
                continue;
            ++found;
            fs::path header = entry.path();
            header.replace_extension(".h");
            const std::string declared = fs::exists(header) ? nettest::readFileText(header.string()) : "";
            const bool member = declared.find("public NetworkWork") != std::string::npos;
            EXPECT_TRUE(member || runsForAMember.count(name)) << name << " opens connections outside the registry";
        }
    }
    EXPECT_GE(found, 4u);
}

#ifdef TALVIK_PLAYER

// A game that restarts itself 100 times with requests in flight whose bodies never end: afterwards the
// player's descriptors and threads are back to their level before the first request.
TEST(NetworkWorkTest, RestartsWithRequestsInFlightLeaveNothingOfTheOldGames) {
    nettest::PeerProcess peer("request_bytes_peer.py", {"quiet"});
    ASSERT_GT(peer.port(), 0);
    const std::string game = nettest::freshTempDir("restarts-in-flight");
    const std::string go = game + "/go.txt";
    std::string script = R"JS(
var files = zq.FileUtils.getInstance(), director = zq.Director.getInstance();
var mark = files.getWritablePath() + "starts.txt";
var n = files.isFileExist(mark) ? parseInt(files.getStringFromFile(mark), 10) : 0;
files.writeStringToFile(String(n + 1), mark);
var scene = new zq.Scene();
director.runWithScene(scene);
if (n === 0) log("level");
else if (n > 100) log("measure");
else {
    for (var i = 0; i < 3; ++i) {
        var x = new XMLHttpRequest();
        x.open("GET", "http://127.0.0.1:__PORT__/endless");
        x.onloadend = function () { log("an old game's request reached a new game"); };
        x.send();
    }
    var ws = new WebSocket("ws://127.0.0.1:__PORT__/ws");
    ws.onclose = function () {};
}
scene.update = function () {
    if (n === 0 && !files.isFileExist("__GO__")) return;
    if (n <= 100) { scene.unscheduleUpdate(); __restartVM(); }
};
scene.scheduleUpdate();
)JS";
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"__PORT__", std::to_string(peer.port())},
                                   std::pair<std::string, std::string>{"__GO__", go}}) {
        for (size_t at = script.find(from); at != std::string::npos; at = script.find(from, at))
            script.replace(at, from.size(), to);
    }
    std::ofstream(game + "/main.js") << script;
    testkit::ScopedDataHome home(nettest::freshTempDir("restarts-in-flight-data"));
    testkit::PlayerProcess player(TALVIK_PLAYER, game, {"--frames", "1000000000", "--size", "16x16"});
    ASSERT_TRUE(player.started());
    ASSERT_TRUE(player.waitForOutput("level\n", std::chrono::seconds(60))) << player.output();
    const std::string proc = "/proc/" + std::to_string(player.pid());
    nettest::waitFor([] { return false; }, 500);
    const size_t descriptors = countEntries(proc + "/fd"), threads = countEntries(proc + "/task");
    std::ofstream(go) << "go";
    ASSERT_TRUE(player.waitForOutput("measure\n", std::chrono::seconds(240))) << player.output();
    // The libraries the first request loads keep a few of their own; each restart used to add six and two.
    const auto now = waitForLevels(proc, descriptors + 6, threads + 2, 30);
    EXPECT_LE(now.first, descriptors + 6) << "descriptors before: " << descriptors;
    EXPECT_LE(now.second, threads + 2) << "threads before: " << threads;
    EXPECT_EQ(player.output().find("reached a new game"), std::string::npos) << player.output();
    for (const char* report : {"ERROR: AddressSanitizer", "runtime error:"})
        EXPECT_EQ(player.output().find(report), std::string::npos) << player.output();
    player.sendSignal(SIGTERM);
    player.waitForEnd();
}

// A game that opens every kind of member in its last frames (requests whose bodies never end, a WebSocket, a
// Socket.IO connection, a remote image; and in every frame requests whose header lines never end, which their
// threads read line by line up to the player's end) and ends its director, played again and again: one run ends
// as the handshakes and connections are still under way, the next once the socket and the transport are open.
// The player ends each time with status 0 after the game's end, and nothing of the network's threads reads what
// the player's end frees (the sanitizer builds report such a read).
TEST(NetworkWorkTest, APlayerEndingWithEveryKindOfMemberAtWorkEndsClean) {
    nettest::PeerProcess peer("request_bytes_peer.py", {"quiet"});
    ASSERT_GT(peer.port(), 0);
    std::string script = R"JS(
var director = zq.Director.getInstance(), scene = new zq.Scene(), frames = 0, opened = 0, joined = 0;
var waitForOpen = zq.FileUtils.getInstance().getStringFromFile("wait.txt") === "yes";
director.runWithScene(scene);
scene.update = function () {
    // Replies whose header lines never end, read line by line by their threads up to the player's end.
    for (var h = 0; h < 8; ++h) {
        var lines = new XMLHttpRequest();
        lines.open("GET", "http://127.0.0.1:__LINES__/endless-headers");
        lines.send();
    }
    if (++frames === 2) {
        for (var i = 0; i < 3; ++i) {
            var x = new XMLHttpRequest();
            x.open("GET", "http://127.0.0.1:__PORT__/endless");
            x.send();
        }
        var ws = new WebSocket("ws://127.0.0.1:__PORT__/ws");
        ws.onopen = function () { opened++; };
        var sio = SocketIO.connect("http://127.0.0.1:__PORT__/room", {});
        sio.on("connect", function () { joined++; });
        jsb.loadRemoteImg("http://127.0.0.1:__PORT__/endless", function () {});
    }
    if (frames > 2 && (!waitForOpen || (opened && joined))) {
        scene.unscheduleUpdate();
        if (opened && joined) log("OPEN");
        log("END");
        director.end();
    }
};
scene.scheduleUpdate();
)JS";
    nettest::PeerProcess lines("raw_http_peer.py");
    ASSERT_GT(lines.port(), 0);
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"__PORT__", std::to_string(peer.port())},
                                   std::pair<std::string, std::string>{"__LINES__", std::to_string(lines.port())}}) {
        for (size_t at = script.find(from); at != std::string::npos; at = script.find(from, at))
            script.replace(at, from.size(), to);
    }
    testkit::ScopedDataHome home(nettest::freshTempDir("ending-at-work-data"));
    for (int run = 0; run < 6; ++run) {
        const bool waitForOpen = run % 2 == 1;
        SCOPED_TRACE(waitForOpen ? "ended with the socket and the transport open" : "ended as they connect");
        const std::string game = nettest::freshTempDir("ending-at-work-" + std::to_string(run));
        std::ofstream(game + "/main.js") << script;
        std::ofstream(game + "/wait.txt") << (waitForOpen ? "yes" : "no");
        const testkit::PlayerRun played =
            testkit::runPlayer(TALVIK_PLAYER, game, std::string(testkit::kFramesUntilTheGameCloses) + " --size 16x16", 90);
        ASSERT_EQ(played.exitCode, 0) << played.output;
        EXPECT_TRUE(played.contains("END\n")) << played.output;
        if (waitForOpen) {
            EXPECT_TRUE(played.contains("OPEN\n")) << played.output;
        }
        for (const char* report : {"ERROR: AddressSanitizer", "WARNING: ThreadSanitizer", "runtime error:"})
            EXPECT_FALSE(played.contains(report)) << played.output;
    }
}

#endif

} // namespace
