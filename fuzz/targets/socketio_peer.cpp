// A Socket.IO server on 127.0.0.1: it answers the client's handshake with the input's bytes and, when the client
// goes on to its transport, answers the upgrade and sends the input's frames.
//   byte 0, bit 0: the handshake's status is 404 instead of 200 (the other bits are not read)
//   byte 1: the length of the handshake reply that follows (up to what follows)
//   the rest: the frames the server sends once the transport is open, one text frame a line
// The client's promise: what the server said never writes into the upgrade request (its request line is GET, a
// target of bytes a URL carries as they are and HTTP/1.1, and its header lines are the client's own); a handshake
// that is no success is one error and nothing after it; nothing is heard after a close, and a close comes once;
// and the process goes on whatever the replies hold.
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "LoopbackPeer.h"
#include "net/SIOClient.h"
#include "net/SocketIO.h"
#include "net/WebSocket.h"
#include "runtime/Director.h"
#include "runtime/Scheduler.h"

using loopbackpeer::acceptKey;
using loopbackpeer::millisecondsLeft;
using loopbackpeer::writeAll;
using talvik2d::network::SIOClient;
using talvik2d::network::SocketIO;
using talvik2d::network::WebSocket;

namespace {

// Far past what an input takes (well under a second): reaching it is a hang.
constexpr auto kInputDeadline = std::chrono::seconds(20);

[[noreturn]] void fail(const char* why, const std::string& detail = "") {
    std::fprintf(stderr, "socketio_peer: %s%s%s\n", why, detail.empty() ? "" : ": ", detail.c_str());
    std::abort();
}

std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool urlByte(unsigned char c) {
    return std::isalnum(c) || std::string("-._~/?=&%").find(static_cast<char>(c)) != std::string::npos;
}

// The header lines the WebSocket client writes into an upgrade request.
bool clientsOwnHeader(const std::string& name) {
    static const char* const names[] = {"host",   "upgrade",       "connection", "origin",
                                        "pragma", "cache-control", "user-agent", "accept-encoding"};
    const std::string key = lower(name);
    if (key.rfind("sec-websocket-", 0) == 0) return true;
    return std::find(std::begin(names), std::end(names), key) != std::end(names);
}

// The upgrade request holds nothing the server chose but its target's session id, in bytes a URL carries.
void checkUpgradeRequest(const std::string& request) {
    const size_t end = request.find("\r\n");
    const std::string first = request.substr(0, end);
    const std::string prefix = "GET /", suffix = " HTTP/1.1";
    if (first.size() < prefix.size() + suffix.size() || first.compare(0, prefix.size(), prefix) != 0 ||
        first.compare(first.size() - suffix.size(), suffix.size(), suffix) != 0)
        fail("an upgrade request line of another form", first);
    for (size_t i = 4; i < first.size() - suffix.size(); ++i) {
        if (!urlByte(static_cast<unsigned char>(first[i]))) fail("a byte no URL carries in the upgrade target", first);
    }
    for (size_t at = end + 2; at < request.size();) {
        const size_t next = request.find("\r\n", at);
        const std::string line = request.substr(at, next - at);
        if (line.empty()) break;
        const size_t colon = line.find(':');
        if (colon == std::string::npos || !clientsOwnHeader(line.substr(0, colon)))
            fail("a header line the client does not write", line);
        at = next == std::string::npos ? request.size() : next + 2;
    }
}

std::string textFrame(const std::string& payload) {
    std::string frame(1, '\x81');
    if (payload.size() < 126) {
        frame += static_cast<char>(payload.size());
    } else {
        frame += static_cast<char>(126);
        frame += static_cast<char>((payload.size() >> 8) & 0xff);
        frame += static_cast<char>(payload.size() & 0xff);
    }
    return frame + payload;
}

struct Reply {
    int status = 200;
    std::string handshake;
    std::vector<std::string> frames;
};

Reply replyOf(const uint8_t* data, size_t size) {
    Reply reply;
    reply.status = (data[0] & 1) ? 404 : 200;
    const std::string rest(reinterpret_cast<const char*>(data) + 2, size - 2);
    const size_t length = std::min<size_t>(data[1], rest.size());
    reply.handshake = rest.substr(0, length);
    for (size_t at = length; at < rest.size();) {
        const size_t next = std::min(rest.find('\n', at), rest.size());
        reply.frames.push_back(rest.substr(at, std::min<size_t>(next - at, 65535)));
        at = next + 1;
    }
    return reply;
}

// One connection: the handshake's or the transport's.
void serveConnection(int fd, const Reply& reply, std::chrono::steady_clock::time_point deadline) {
    std::string request;
    char buffer[4096];
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 16384) {
        pollfd readable{fd, POLLIN, 0};
        if (::poll(&readable, 1, millisecondsLeft(deadline)) <= 0) fail("a request that never came");
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) return; // a connection the client gave up
        request.append(buffer, static_cast<size_t>(n));
    }
    const bool upgrade = lower(request).find("\r\nupgrade: websocket") != std::string::npos;
    if (!upgrade) {
        const std::string status = reply.status == 200 ? "200 OK" : "404 Not Found";
        writeAll(fd, "HTTP/1.1 " + status + "\r\nContent-Type: text/plain\r\nContent-Length: " +
                         std::to_string(reply.handshake.size()) + "\r\nConnection: close\r\n\r\n" + reply.handshake);
        return;
    }
    if (reply.status != 200) fail("a transport opened after a handshake refused with 404");
    checkUpgradeRequest(request);
    const size_t keyAt = lower(request).find("\r\nsec-websocket-key: ");
    if (keyAt == std::string::npos) fail("an upgrade without a key");
    const size_t keyStart = keyAt + 21;
    const std::string key = request.substr(keyStart, request.find("\r\n", keyStart) - keyStart);
    bool open = writeAll(fd, "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                             "Sec-WebSocket-Accept: " +
                                 acceptKey(key) + "\r\nSec-WebSocket-Protocol: default-protocol\r\n\r\n");
    for (const std::string& frame : reply.frames) open = open && writeAll(fd, textFrame(frame));
    if (open) writeAll(fd, std::string("\x88\x02\x03\xe8", 4));
    // What the client sends (its close among it) is read until it goes.
    ::shutdown(fd, SHUT_WR);
    for (;;) {
        pollfd readable{fd, POLLIN, 0};
        if (::poll(&readable, 1, millisecondsLeft(deadline)) <= 0) fail("the client never closed its transport");
        if (::recv(fd, buffer, sizeof buffer, 0) <= 0) break;
    }
}

void serve(int listener, const Reply* reply, const std::atomic<bool>* done,
           std::chrono::steady_clock::time_point deadline) {
    while (!*done) {
        pollfd waiting{listener, POLLIN, 0};
        if (::poll(&waiting, 1, 20) <= 0) continue;
        const int fd = ::accept(listener, nullptr, nullptr);
        if (fd < 0) continue;
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        serveConnection(fd, *reply, deadline);
        ::close(fd);
    }
}

class Checker : public SocketIO::SIODelegate {
public:
    void messageReceived(SIOClient*, const std::string&) override {
        if (closed) fail("a message after the close");
    }
    void clientClosed(SIOClient*) override {
        if (closed) fail("a second close");
        closed = true;
    }
    void errorReceived(SIOClient* client, const std::string&) override {
        if (closed) fail("an error after the close");
        ++errors;
        if (!client->hasConnection() && errors > 1) fail("a failed handshake heard twice");
    }
    void eventReceived(SIOClient*, const std::string&, const std::string&) override {
        if (closed) fail("an event after the close");
    }
    bool closed = false;
    int errors = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    static const bool configured = [] {
        WebSocket::setConnectTimeout(10);
        return true;
    }();
    (void)configured;
    int port = 0;
    const int listener = loopbackpeer::listenOnLoopback(4, &port);
    if (listener < 0) fail("no listening socket on 127.0.0.1");
    const Reply reply = replyOf(data, size);
    const auto deadline = std::chrono::steady_clock::now() + kInputDeadline;
    std::atomic<bool> done{false};
    std::thread server(serve, listener, &reply, &done, deadline);
    talvik2d::Scheduler* scheduler = talvik2d::Director::getInstance()->getScheduler();
    Checker checker;
    SIOClient* client =
        SocketIO::connect("http://127.0.0.1:" + std::to_string(port) + "/", checker);
    client->retain();
    // Ends with the close of a transport, or once the client has no connection left (its handshake failed, or the
    // server disconnected it).
    while (!checker.closed && client->hasConnection()) {
        if (std::chrono::steady_clock::now() > deadline) fail("the client never ended");
        scheduler->update(0);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!checker.closed && reply.status != 200 && checker.errors != 1) fail("a refused handshake not heard once");
    // Nothing may follow what ended it.
    for (int i = 0; i < 20; ++i) {
        scheduler->update(0);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    client->disconnect(); // the owner's reference, unless a close gave it up already
    client->setDelegate(nullptr);
    client->release();
    done = true;
    server.join();
    ::close(listener);
    return 0;
}
