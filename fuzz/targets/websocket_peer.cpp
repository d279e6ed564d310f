// A server on 127.0.0.1 that answers the WebSocket client's upgrade and then sends the input as its frames.
// Byte 0: bit 0, the server accepts permessage-deflate; bit 1, it resets the connection after the frames instead
// of sending a close; bit 2, it sends neither (it only stops writing); bit 3, its answer to the extension offer is
// the input's first line instead (what follows byte 1 up to a line feed; carriage returns dropped). Byte 1: the
// size of the pieces the frames are written in (0: all at once). The rest: the frames, as they go on the wire.
// The client sends a message of each kind once open, so that what the answer negotiated compresses them.
// The client's promise: onOpen first (an upgrade answered with the server's own line may fail instead: onError,
// then onClose), messages after it and within the message bound, at most one onError and only before onClose,
// one onClose, nothing after it; and the process goes on whatever the answer and the frames hold.
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "LoopbackPeer.h"
#include "net/WebSocket.h"
#include "runtime/Director.h"
#include "runtime/Scheduler.h"

using loopbackpeer::acceptKey;
using loopbackpeer::millisecondsLeft;
using loopbackpeer::writeAll;
using talvik2d::network::WebSocket;

namespace {

constexpr size_t kMessageBound = size_t(1) << 20;
// Far past what an input takes (a few milliseconds): reaching it is a hang.
constexpr auto kInputDeadline = std::chrono::seconds(20);

[[noreturn]] void fail(const char* why) {
    std::fprintf(stderr, "websocket_peer: %s\n", why);
    std::abort();
}

// The server's side of one connection.
void serve(int listener, const uint8_t* data, size_t size, std::chrono::steady_clock::time_point deadline) {
    pollfd waiting{listener, POLLIN, 0};
    if (::poll(&waiting, 1, millisecondsLeft(deadline)) <= 0) fail("the client never connected");
    const int fd = ::accept(listener, nullptr, nullptr);
    if (fd < 0) fail("accept failed");
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    std::string request;
    char buffer[4096];
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 16384) {
        pollfd readable{fd, POLLIN, 0};
        if (::poll(&readable, 1, millisecondsLeft(deadline)) <= 0) fail("the upgrade never came");
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) fail("the client left before its upgrade");
        request.append(buffer, static_cast<size_t>(n));
    }
    const size_t keyAt = request.find("Sec-WebSocket-Key: ");
    if (keyAt == std::string::npos) fail("an upgrade without a key");
    const size_t keyStart = keyAt + 19;
    const std::string key = request.substr(keyStart, request.find("\r\n", keyStart) - keyStart);
    std::string reply = "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                        "Sec-WebSocket-Accept: " +
                        acceptKey(key) + "\r\nSec-WebSocket-Protocol: default-protocol\r\n";
    size_t frames = 2;
    if (data[0] & 8) {
        std::string answer;
        for (; frames < size && data[frames] != '\n'; ++frames) {
            if (data[frames] != '\r') answer += static_cast<char>(data[frames]);
        }
        frames = std::min(size, frames + 1);
        reply += "Sec-WebSocket-Extensions: " + answer + "\r\n";
    } else if (data[0] & 1) {
        reply += "Sec-WebSocket-Extensions: permessage-deflate\r\n";
    }
    reply += "\r\n";
    bool open = writeAll(fd, reinterpret_cast<const uint8_t*>(reply.data()), reply.size());
    const size_t piece = data[1] ? data[1] : size;
    for (size_t at = frames; open && at < size; at += piece) open = writeAll(fd, data + at, std::min(piece, size - at));
    if (data[0] & 2) {
        const linger reset{1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        ::close(fd);
        return;
    }
    static const uint8_t closeFrame[] = {0x88, 0x02, 0x03, 0xe8};
    if (open && !(data[0] & 4)) writeAll(fd, closeFrame, sizeof closeFrame);
    // What the client sends (its close among it) is read until it goes, so that nothing it has not read yet is
    // thrown away by a reset.
    ::shutdown(fd, SHUT_WR);
    for (;;) {
        pollfd readable{fd, POLLIN, 0};
        if (::poll(&readable, 1, millisecondsLeft(deadline)) <= 0) fail("the client never closed");
        if (::recv(fd, buffer, sizeof buffer, 0) <= 0) break;
    }
    ::close(fd);
}

class Checker : public WebSocket::Delegate {
public:
    void onOpen(WebSocket* ws) override {
        if (opened || errored || closed) fail("onOpen after another event");
        opened = true;
        std::string text;
        for (int i = 0; i < 300; ++i) text += "tile " + std::to_string(i % 7) + "; ";
        ws->send(text);
        const unsigned char bytes[] = {0, 1, 2, 3, 0, 1, 2, 3};
        ws->send(bytes, sizeof bytes);
    }
    void onMessage(WebSocket*, const WebSocket::Data& data) override {
        if (!opened || errored || closed) fail("a message outside the open connection");
        if (data.len < 0 || static_cast<size_t>(data.len) > kMessageBound) fail("a message past the bound");
        if (!data.isBinary && data.bytes[data.len] != '\0') fail("a text message without its terminator");
    }
    void onClose(WebSocket*) override {
        if (closed) fail("a second onClose");
        closed = true;
    }
    void onError(WebSocket*, const WebSocket::ErrorCode&) override {
        if (errored || closed) fail("onError after onError or onClose");
        errored = true;
    }
    bool opened = false;
    bool errored = false;
    bool closed = false;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    static const bool configured = [] {
        WebSocket::setMaxMessageSize(kMessageBound);
        WebSocket::setConnectTimeout(10);
        return true;
    }();
    (void)configured;
    int port = 0;
    const int listener = loopbackpeer::listenOnLoopback(1, &port);
    if (listener < 0) fail("no listening socket on 127.0.0.1");
    const auto deadline = std::chrono::steady_clock::now() + kInputDeadline;
    std::thread server(serve, listener, data, size, deadline);
    talvik2d::Scheduler* scheduler = talvik2d::Director::getInstance()->getScheduler();
    Checker checker;
    {
        WebSocket ws;
        ws.init(checker, "ws://127.0.0.1:" + std::to_string(port) + "/");
        while (!checker.closed) {
            if (std::chrono::steady_clock::now() > deadline) fail("the connection never closed");
            scheduler->update(0);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (!checker.opened && !(data[0] & 8)) fail("closed without opening: the server answered the upgrade");
        if (!checker.opened && !checker.errored) fail("closed without opening or an error");
        // Anything still posted must find the socket closed: nothing is heard after onClose.
        scheduler->update(0);
    }
    scheduler->update(0);
    server.join();
    ::close(listener);
    return 0;
}
