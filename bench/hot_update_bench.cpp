// A hot update of 3,000 and of 100,000 small assets (64 bytes each) from a peer on 127.0.0.1, from the call to
// update() to the installed version, with the frame loop running at 60 frames a second as a game's does. The peer
// is a small HTTP/1.1 server on threads of this program (keep-alive, HEAD and GET), so the figure is the client's.
// Beside the time: the longest frame (one scheduler step, where the manager's work on the game's thread runs)
// and the process's peak resident memory.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "BenchDirector.h"
#include "extensions/assets-manager/AssetsManagerEx.h"
#include "extensions/assets-manager/EventAssetsManagerEx.h"
#include "extensions/assets-manager/EventListenerAssetsManagerEx.h"
#include "runtime/AutoreleasePool.h"
#include "runtime/Director.h"
#include "runtime/EventDispatcher.h"
#include "runtime/MD5.h"
#include "runtime/Scheduler.h"

namespace {

using namespace talvik2d;
using extension::AssetsManagerEx;
using extension::EventAssetsManagerEx;
using extension::EventListenerAssetsManagerEx;

// The most resident memory the process has held, in MiB (VmHWM).
double peakResidentMiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.compare(0, 6, "VmHWM:") == 0) return std::atof(line.c_str() + 6) / 1024.0;
    return 0;
}

std::string assetBytes(int index) {
    std::string bytes = "asset " + std::to_string(index) + " ";
    bytes.resize(64, '.');
    return bytes;
}

std::string digest(const std::string& bytes) {
    MD5 md5;
    md5.update(bytes.data(), bytes.size());
    return md5.finishHex();
}

// Serves "/project.manifest" and "/pkg/<i>.bin" from memory.
class LoopbackPeer {
public:
    LoopbackPeer() {
        _listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (_listener < 0 || ::bind(_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(_listener, 64) != 0 || ::getsockname(_listener, reinterpret_cast<sockaddr*>(&address), &length))
            return;
        _port = ntohs(address.sin_port);
        _acceptor = std::thread([this] { acceptLoop(); });
    }
    ~LoopbackPeer() {
        _stopping = true;
        ::shutdown(_listener, SHUT_RDWR);
        if (_acceptor.joinable()) _acceptor.join();
        {
            std::lock_guard<std::mutex> lock(_mutex);
            for (int fd : _connections) ::shutdown(fd, SHUT_RDWR);
        }
        for (std::thread& t : _threads) t.join();
        ::close(_listener);
    }
    int port() const { return _port; }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(_port) + path; }
    void setManifest(const std::string& text) { _manifest = text; }

private:
    void acceptLoop() {
        while (!_stopping) {
            const int fd = ::accept(_listener, nullptr, nullptr);
            if (fd < 0) break;
            std::lock_guard<std::mutex> lock(_mutex);
            _connections.push_back(fd);
            _threads.emplace_back([this, fd] { serve(fd); });
        }
    }
    void serve(int fd) {
        std::string pending;
        char buffer[8192];
        for (;;) {
            size_t end;
            while ((end = pending.find("\r\n\r\n")) == std::string::npos) {
                const ssize_t got = ::read(fd, buffer, sizeof buffer);
                if (got <= 0) {
                    ::close(fd);
                    return;
                }
                pending.append(buffer, static_cast<size_t>(got));
            }
            const std::string head = pending.substr(0, end);
            pending.erase(0, end + 4);
            const size_t space = head.find(' ');
            const std::string method = head.substr(0, space);
            const std::string path = head.substr(space + 1, head.find(' ', space + 1) - space - 1);
            std::string body;
            bool found = true;
            if (path == "/project.manifest") {
                body = _manifest;
            } else if (path.compare(0, 5, "/pkg/") == 0) {
                body = assetBytes(std::atoi(path.c_str() + 5));
            } else {
                found = false;
            }
            std::string reply = std::string(found ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.1 404 Not Found\r\n") +
                                "Content-Type: application/octet-stream\r\nAccept-Ranges: bytes\r\n"
                                "Content-Length: " +
                                std::to_string(body.size()) + "\r\n\r\n";
            if (method != "HEAD") reply += body;
            for (size_t sent = 0; sent < reply.size();) {
                const ssize_t put = ::send(fd, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
                if (put <= 0) {
                    ::close(fd);
                    return;
                }
                sent += static_cast<size_t>(put);
            }
        }
    }

    int _listener = -1;
    int _port = 0;
    std::atomic<bool> _stopping{false};
    std::string _manifest;
    std::thread _acceptor;
    std::mutex _mutex;
    std::vector<int> _connections;
    std::vector<std::thread> _threads;
};

std::string manifestText(const std::string& version, const LoopbackPeer& peer, int assets) {
    std::string text = "{\"version\":\"" + version + "\",\"packageUrl\":\"" + peer.url("/pkg/") +
                       "\",\"remoteManifestUrl\":\"" + peer.url("/project.manifest") +
                       "\",\"remoteVersionUrl\":\"\",\"assets\":{";
    for (int i = 0; i < assets; ++i) {
        const std::string name = std::to_string(i) + ".bin";
        text += (i ? ",\"" : "\"") + name + "\":{\"md5\":\"" + digest(assetBytes(i)) + "\",\"path\":\"" + name + "\"}";
    }
    return text + "},\"searchPaths\":[]}";
}

// One whole update into a fresh folder; false when it did not complete. longestFrame: the longest scheduler step.
bool updateOnce(const std::string& bundled, const std::string& store, std::string* why, double* longestFrame) {
    std::filesystem::remove_all(store);
    Director* director = Director::getInstance();
    auto* manager = new AssetsManagerEx(bundled, store);
    bool ended = false, completed = false;
    int downloaded = 0;
    auto* listener = EventListenerAssetsManagerEx::create(manager, [&](EventAssetsManagerEx* event) {
        switch (event->getEventCode()) {
        case EventAssetsManagerEx::EventCode::ASSET_DOWNLOADED:
            ++downloaded;
            break;
        case EventAssetsManagerEx::EventCode::UPDATE_COMPLETED:
            completed = ended = true;
            break;
        case EventAssetsManagerEx::EventCode::UPDATE_FAILED:
        case EventAssetsManagerEx::EventCode::MANIFEST_DOWNLOAD_FAILED:
        case EventAssetsManagerEx::EventCode::MANIFEST_PARSE_FAILED:
        case EventAssetsManagerEx::EventCode::LOCAL_MANIFEST_MISSING:
        case EventAssetsManagerEx::EventCode::UNZIP_FAILED:
            *why = "the update ended with event " + std::to_string(static_cast<int>(event->getEventCode()));
            ended = true;
            break;
        default:
            break;
        }
    });
    director->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
    const auto started = std::chrono::steady_clock::now();
    manager->update();
    // The frame loop of a game: one scheduler step every 1/60 s, or at once when a step took longer.
    const auto frame = std::chrono::microseconds(16667);
    auto next = started;
    const auto deadline = next + std::chrono::seconds(300);
    *longestFrame = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    while (!ended && std::chrono::steady_clock::now() < deadline) {
        const auto stepStart = std::chrono::steady_clock::now();
        director->getScheduler()->update(1.0f / 60);
        const auto stepEnd = std::chrono::steady_clock::now();
        *longestFrame = std::max(*longestFrame, std::chrono::duration<double, std::milli>(stepEnd - stepStart).count());
        next = std::max(next + frame, stepEnd);
        std::this_thread::sleep_until(next);
    }
    director->getEventDispatcher()->removeEventListener(listener);
    manager->release();
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    if (!ended) *why = "the update did not end within 300 s (" + std::to_string(downloaded) + " assets downloaded)";
    return completed;
}

void HotUpdateOfSmallAssets(benchmark::State& state) {
    if (!bench::offscreenDirector(64, 64)) {
        state.SkipWithError("no offscreen GL view");
        return;
    }
    Director::getInstance()->getEventDispatcher()->setEnabled(true);
    LoopbackPeer peer;
    if (!peer.port()) {
        state.SkipWithError("the loopback peer did not start");
        return;
    }
    const int assets = static_cast<int>(state.range(0));
    peer.setManifest(manifestText("2.0", peer, assets));
    const std::string folder = bench::scratchFolder("hot-update");
    const std::string bundled = folder + "/project.manifest";
    bench::writeText(bundled, manifestText("1.0", peer, 0));
    double longestFrame = 0;
    for (auto _ : state) {
        std::string why;
        if (!updateOnce(bundled, folder + "/store", &why, &longestFrame)) {
            state.SkipWithError(why.c_str());
            break;
        }
    }
    std::filesystem::remove_all(folder);
    state.counters["assets"] = assets;
    state.counters["longest_frame_ms"] = longestFrame;
    state.counters["peak_resident_mib"] = peakResidentMiB();
}
BENCHMARK(HotUpdateOfSmallAssets)->Arg(3000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The start after a run killed while it installed, its install manifest lost: the journal of the install's steps
// (range(0) MiB of them) checked whole and every step put back. Its cost is linear in the journal.
void StartAfterAKilledInstall(benchmark::State& state) {
    if (!bench::offscreenDirector(64, 64)) {
        state.SkipWithError("no offscreen GL view");
        return;
    }
    const std::string folder = bench::scratchFolder("killed-install");
    const std::string bundled = folder + "/project.manifest";
    bench::writeText(bundled, "{\"version\":\"1.0\",\"assets\":{}}");
    const std::string store = folder + "/store/";
    std::string journal;
    const size_t bytes = static_cast<size_t>(state.range(0)) << 20;
    for (size_t i = 0; journal.size() < bytes; ++i) {
        const std::string name = "res/a" + std::to_string(i) + ".png";
        journal += "{\"kind\":\"moved\",\"from\":\".update-staging/" + name + "\",\"to\":\"" + name + "\"}\n";
    }
    size_t steps = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove_all(store);
        std::filesystem::create_directories(store);
        bench::writeText(store + ".update-steps", journal);
        bench::writeText(store + "project.manifest.install", "{");
        state.ResumeTiming();
        auto* manager = new AssetsManagerEx(bundled, store);
        manager->release();
        state.PauseTiming();
        AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
        if (std::filesystem::exists(store + ".update-steps") || !std::filesystem::exists(store)) {
            state.SkipWithError("the journal was not followed");
            break;
        }
        state.ResumeTiming();
        ++steps;
    }
    std::filesystem::remove_all(folder);
    state.counters["journal_mib"] = static_cast<double>(state.range(0));
}
BENCHMARK(StartAfterAKilledInstall)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
