// An HTTP server's reply: a peer on 127.0.0.1 answers every request with the input's bytes (status lines,
// interim replies, headers, chunked or encoded bodies, trailers) and closes the connection. Every address goes
// to the peer (it is the proxy of all of them), so redirects come back to it and never leave the machine.
//   byte 0, bit 0: the client: 0 the HTTP client (what XMLHttpRequest and the game's requests use), 1 the
//                  downloader (remote images, hot updates: a header request, then the content request)
//   byte 0, bit 1: 1 small header bounds for the HTTP client (4 KiB, 64 lines), so that the bound is met often
//   byte 1: the size of the pieces the reply is written in (0: all at once)
// What the client keeps must hold to its bounds, and no header a script or the cookie store sees may hold CR,
// LF or NUL.
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "FuzzInput.h"
#include "net/CookieStore.h"
#include "net/Downloader.h"
#include "net/HttpClient.h"
#include "runtime/Director.h"
#include "runtime/Scheduler.h"

using namespace talvik2d::network;

namespace {

constexpr size_t kMaxBody = size_t(1) << 20;

// The peer: one connection at a time, each answered with the reply of the input being run.
class ReplyPeer {
public:
    bool start() {
        _listener = ::socket(AF_INET, SOCK_STREAM, 0);
        if (_listener < 0) return false;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(_listener, 16) != 0 ||
            ::getsockname(_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return false;
        _port = ntohs(address.sin_port);
        std::thread([this] { serve(); }).detach();
        return true;
    }
    int port() const { return _port; }
    void setReply(std::string reply, size_t piece) {
        std::lock_guard<std::mutex> lock(_mutex);
        _reply = std::move(reply);
        _piece = piece;
    }

private:
    void serve() {
        for (;;) {
            const int connection = ::accept(_listener, nullptr, nullptr);
            if (connection < 0) continue;
            answer(connection);
            ::close(connection);
        }
    }
    void answer(int connection) {
        timeval wait{5, 0};
        ::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        const int one = 1;
        ::setsockopt(connection, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        // The whole request first (GET and HEAD carry no body): nothing unread, so the close is a clean end.
        std::string request;
        char buffer[4096];
        while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
            const ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
            if (got <= 0) return;
            request.append(buffer, static_cast<size_t>(got));
        }
        std::string reply;
        size_t piece;
        {
            std::lock_guard<std::mutex> lock(_mutex);
            reply = _reply;
            piece = _piece ? _piece : reply.size();
        }
        for (size_t at = 0; at < reply.size(); at += piece) {
            const size_t count = std::min(piece, reply.size() - at);
            if (::send(connection, reply.data() + at, count, MSG_NOSIGNAL) != static_cast<ssize_t>(count)) return;
        }
        // The reply ends with the connection (a client that keeps it, as after a HEAD, finds it closed).
        ::shutdown(connection, SHUT_WR);
    }

    int _listener = -1;
    int _port = 0;
    std::mutex _mutex;
    std::string _reply;
    size_t _piece = 0;
};

bool holdsLineBreakOrNul(const std::string& text) { return text.find_first_of(std::string("\r\n\0", 3)) != std::string::npos; }

bool isToken(const std::string& name) {
    static const std::string separators = "\"(),/:;<=>?@[\\]{}";
    return !name.empty() && std::all_of(name.begin(), name.end(), [](unsigned char c) {
        return c > 0x20 && c < 0x7f && separators.find(static_cast<char>(c)) == std::string::npos;
    });
}

void runHttpClient(const std::string& url, size_t maxHeaderBytes, size_t maxHeaderLines) {
    HttpClient* client = HttpClient::getInstance();
    static const std::string cookieFile = fuzzinput::scratchPath("-cookies.txt");
    client->enableCookies(cookieFile);
    client->visitCookieStore([](CookieStore& store) {
        store = CookieStore();
        store.setFileName(cookieFile);
    });
    client->setMaxResponseBodySize(kMaxBody);
    client->setMaxResponseHeaderBytes(maxHeaderBytes);
    client->setMaxResponseHeaderLines(maxHeaderLines);

    auto* request = new HttpRequest();
    request->setUrl(url);
    request->setRequestType(HttpRequest::Type::GET);
    request->setTimeoutSeconds(10);
    auto* response = new HttpResponse(request);
    char message[256] = {};
    client->processResponse(response, message);

    // The block the script reads (XMLHttpRequest splits it at line breaks): a status line of the client's own,
    // then one "Name: value" line per field, nothing else.
    const std::vector<char>& header = *response->getResponseHeader();
    const std::string block(header.begin(), header.end());
    if (!response->isSucceeded() && !block.empty()) std::abort(); // a failure hands over no header
    if (block.find('\r') != std::string::npos || block.find('\0') != std::string::npos) std::abort();
    if (block.size() > maxHeaderBytes + 64) std::abort(); // within the bound (and the status line made here)
    size_t start = block.find('\n');
    size_t lines = 0;
    while (start != std::string::npos) {
        const size_t end = block.find('\n', start + 1);
        const std::string line = block.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1);
        const size_t colon = line.find(": ");
        if (colon == std::string::npos || !isToken(line.substr(0, colon))) std::abort();
        ++lines;
        start = end;
    }
    if (lines > maxHeaderLines) std::abort();
    if (response->getResponseData()->size() > kMaxBody) std::abort();

    client->visitCookieStore([&](CookieStore& store) {
        const std::vector<CookieRecord> cookies = store.getCookies();
        if (cookies.size() > CookieStore::kMaxCookies) std::abort();
        std::vector<std::string> domains;
        for (const CookieRecord& record : cookies) {
            if (holdsLineBreakOrNul(record.domain) || holdsLineBreakOrNul(record.path) ||
                holdsLineBreakOrNul(record.name) || holdsLineBreakOrNul(record.value) ||
                holdsLineBreakOrNul(record.expires))
                std::abort();
            if (record.name.size() + record.value.size() > CookieStore::kMaxCookieBytes) std::abort();
            domains.push_back(record.domain);
        }
        std::sort(domains.begin(), domains.end());
        for (auto at = domains.begin(); at != domains.end();) {
            const auto next = std::upper_bound(at, domains.end(), *at);
            // A domain's count (a host-only and a domain cookie of one name are two domains here).
            if (next - at > static_cast<long>(CookieStore::kMaxCookiesPerDomain)) std::abort();
            at = next;
        }
        const std::string cookie = store.cookieHeaderForUrl(url);
        if (cookie.size() > CookieStore::kMaxCookieHeaderBytes || holdsLineBreakOrNul(cookie)) std::abort();
    });
    response->release();
    request->release();
}

void runDownloader(const std::string& url) {
    static Downloader* downloader = [] {
        DownloaderHints hints;
        hints.maxDataTaskBytes = kMaxBody;
        hints.timeoutInSeconds = 10;
        return new Downloader(hints, Downloader::Backend::CURL);
    }();
    bool done = false;
    downloader->onDataTaskSucceeded = [&](const DownloadTask&, std::vector<unsigned char>& data) {
        if (data.size() > kMaxBody) std::abort();
        done = true;
    };
    downloader->onError = [&](const DownloadTask&, int, int, const std::string& message) {
        if (message.empty()) std::abort(); // a failure says why
        done = true;
    };
    downloader->createDataTask(url, "fuzz");
    // The downloader reports from its scheduler timer: updates run until the task ended (the peer closes each
    // connection as soon as it answered, so nothing waits on a timeout).
    talvik2d::Scheduler* scheduler = talvik2d::Director::getInstance()->getScheduler();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done) {
        if (std::chrono::steady_clock::now() > deadline) std::abort(); // a download that does not end
        scheduler->update(0.11f);
        if (!done) std::this_thread::yield();
    }
    downloader->onDataTaskSucceeded = nullptr;
    downloader->onError = nullptr;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ReplyPeer* peer = [] {
        auto* made = new ReplyPeer();
        if (!made->start()) return static_cast<ReplyPeer*>(nullptr);
        // Every address a redirect names comes to the peer: nothing leaves the machine, nothing is looked up.
        const std::string proxy = "http://127.0.0.1:" + std::to_string(made->port());
        for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"})
            setenv(name, proxy.c_str(), 1);
        unsetenv("no_proxy");
        unsetenv("NO_PROXY");
        return made;
    }();
    if (!peer || size < 2) return 0;
    const uint8_t mode = data[0];
    peer->setReply(std::string(reinterpret_cast<const char*>(data) + 2, size - 2), data[1]);
    const std::string url = "http://127.0.0.1:" + std::to_string(peer->port()) + "/fuzz/page?q=1";
    const bool small = mode & 2;
    if (mode & 1)
        runDownloader(url);
    else
        runHttpClient(url, small ? 4096 : talvik2d::network::HeaderLineBound::kDefaultMaxBytes,
                      small ? 64 : talvik2d::network::HeaderLineBound::kDefaultMaxLines);
    return 0;
}
