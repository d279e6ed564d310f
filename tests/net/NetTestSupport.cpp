#include "net/NetTestSupport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "kit/ImageCompare.h"
#include <fstream>
#include <sstream>
#include <thread>

#include "net/HttpClient.h"
#include "runtime/AutoreleasePool.h"
#include "runtime/Director.h"
#include "runtime/DirectorPresence.h"
#include "runtime/Scheduler.h"

extern char** environ;

namespace nettest {

PeerProcess::PeerProcess(const std::string& script, const std::vector<std::string>& args) {
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    const std::string path = std::string(TALVIK_NET_PEERS_DIR) + "/" + script;
    std::vector<std::string> all = {"/usr/bin/python3", path};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : all) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) _pid = pid;
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    _stdin = in[1];
    _stdout = out[0];
    const std::string first = readLine(15000);
    _port = std::atoi(first.c_str());
}

PeerProcess::~PeerProcess() {
    if (_stdin >= 0) close(_stdin);
    if (_pid > 0) {
        int status = 0;
        for (int i = 0; i < 100 && waitpid(_pid, &status, WNOHANG) == 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (i == 99) {
                kill(_pid, SIGKILL);
                waitpid(_pid, &status, 0);
            }
        }
    }
    if (_stdout >= 0) close(_stdout);
}

std::string PeerProcess::url(const std::string& path, const std::string& scheme) const {
    return scheme + "://127.0.0.1:" + std::to_string(_port) + path;
}

std::string PeerProcess::readLine(int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const size_t newline = _pending.find('\n');
        if (newline != std::string::npos) {
            std::string line = _pending.substr(0, newline);
            _pending.erase(0, newline + 1);
            return line;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0 || _stdout < 0) return std::string();
        pollfd fd{_stdout, POLLIN, 0};
        if (poll(&fd, 1, static_cast<int>(left)) <= 0) continue;
        char buffer[4096];
        const ssize_t got = read(_stdout, buffer, sizeof buffer);
        if (got <= 0) return std::string();
        _pending.append(buffer, static_cast<size_t>(got));
    }
}

bool pumpUntil(const std::function<bool()>& done, int timeoutMs) {
    talvik2d::Scheduler* scheduler = talvik2d::Director::getInstance()->getScheduler();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        scheduler->update(1.0f / 60);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

std::string nonLoopbackAddress() {
    ifaddrs* all = nullptr;
    if (getifaddrs(&all) != 0) return std::string();
    std::string found;
    for (const ifaddrs* at = all; at && found.empty(); at = at->ifa_next) {
        if (!at->ifa_addr || at->ifa_addr->sa_family != AF_INET || !(at->ifa_flags & IFF_UP) ||
            (at->ifa_flags & IFF_LOOPBACK))
            continue;
        const in_addr address = reinterpret_cast<const sockaddr_in*>(at->ifa_addr)->sin_addr;
        if ((ntohl(address.s_addr) >> 24) == 127) continue;
        char text[INET_ADDRSTRLEN] = {};
        if (inet_ntop(AF_INET, &address, text, sizeof text)) found = text;
    }
    freeifaddrs(all);
    return found;
}

std::string freshTempDir(const std::string& name) {
    const std::filesystem::path dir = std::filesystem::path(testkit::testOutputDir()) / "net" / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}

static bool netTestRun(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

bool makeTestCertificates(const std::string& dir, std::string* caFile, std::string* certFile, std::string* keyFile) {
    *caFile = dir + "/ca.pem";
    *certFile = dir + "/server.pem";
    *keyFile = dir + "/server.key";
    const std::string ext = dir + "/ext.cnf";
    std::ofstream(ext) << "subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n";
    return netTestRun("openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=TestCA -keyout " + dir +
                      "/ca.key -out " + *caFile) &&
           netTestRun("openssl req -newkey rsa:2048 -nodes -subj /CN=127.0.0.1 -keyout " + *keyFile + " -out " + dir +
                      "/server.csr") &&
           netTestRun("openssl x509 -req -days 1 -in " + dir + "/server.csr -CA " + *caFile + " -CAkey " + dir +
                      "/ca.key -CAcreateserial -extfile " + ext + " -out " + *certFile);
}

std::string clientGet(const std::string& url) {
    using namespace talvik2d::network;
    std::string body;
    bool done = false;
    auto* request = new HttpRequest();
    request->setUrl(url);
    request->setRequestType(HttpRequest::Type::GET);
    request->setResponseCallback([&](HttpClient*, HttpResponse* response) {
        body.assign(response->getResponseData()->begin(), response->getResponseData()->end());
        done = true;
    });
    HttpClient::getInstance()->sendImmediate(request);
    request->release();
    EXPECT_TRUE(pumpUntil([&] { return done; }));
    return body;
}

std::string hexOf(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : bytes) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

std::string readFileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string rawGet(int port, const std::string& path) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return "";
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string reply;
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) {
        const std::string request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
        if (write(fd, request.data(), request.size()) == static_cast<ssize_t>(request.size())) {
            char buffer[512];
            ssize_t n;
            while ((n = read(fd, buffer, sizeof(buffer))) > 0) reply.append(buffer, static_cast<size_t>(n));
        }
    }
    close(fd);
    return reply;
}

int rawPeerCount(int port, const std::string& key) {
    const std::string reply = rawGet(port, "/stats");
    const size_t at = reply.find(" " + key + "=");
    return at == std::string::npos ? -1 : std::atoi(reply.c_str() + at + key.size() + 2);
}

static size_t countEntries(const char* dir) {
    size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        (void)entry;
        ++count;
    }
    return count;
}

size_t countThreads() { return countEntries("/proc/self/task"); }

// The iterator's own descriptor is counted too, the same every time.
size_t countOpenDescriptors() { return countEntries("/proc/self/fd"); }

bool resetPeakResident() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.close();
    return !clear.fail();
}

static size_t statusKilobytes(const std::string& key) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.compare(0, key.size(), key) == 0) return std::strtoull(line.c_str() + key.size(), nullptr, 10) * 1024;
    }
    return 0;
}

size_t peakResident() { return statusKilobytes("VmHWM:"); }

size_t presentResident() { return statusKilobytes("VmRSS:"); }

size_t peakResidentGrowthSince(size_t before) {
    const size_t peak = peakResident();
    return peak > before ? peak - before : 0;
}

void endCurrentDirector() {
    talvik2d::Director* current = talvik2d::Director::getInstance();
    current->end();
    current->mainLoop();
    talvik2d::AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
}

bool waitFor(const std::function<bool()>& done, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

bool waitForCompletionsWaitingForADirector(size_t count, int timeoutMs) {
    // Nothing to pump without a director: the workers' hand-over is watched.
    return waitFor([count] { return talvik2d::completionsWaitingForADirector() >= count; }, timeoutMs);
}

} // namespace nettest
