#include "device/CuttingDisplay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace testkit {

namespace {

bool sendAll(int fd, const char* bytes, size_t n) {
    while (n > 0) {
        const ssize_t sent = ::send(fd, bytes, n, MSG_NOSIGNAL);
        if (sent <= 0) return false;
        bytes += sent;
        n -= static_cast<size_t>(sent);
    }
    return true;
}

} // namespace

bool CuttingDisplay::start(const std::string& serverDisplay, size_t cut) {
    const size_t colon = serverDisplay.find(':');
    if (colon == std::string::npos) return false;
    const std::string number = serverDisplay.substr(colon + 1, serverDisplay.find('.', colon) - colon - 1);
    _upstream = "/tmp/.X11-unix/X" + number;
    _cut = cut;
    _listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (_listener < 0) return false;
    const int yes = 1;
    ::setsockopt(_listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    // Display M listens on port 6000 + M; the test's servers take no port (-nolisten tcp).
    for (int tries = 0, port = 100 + ::getpid() % 300; tries < 300; ++tries, port = 100 + (port - 99) % 300) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(6000 + port));
        if (::bind(_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
            _display = "127.0.0.1:" + std::to_string(port);
            break;
        }
    }
    if (_display.empty() || ::listen(_listener, 8) != 0) return false;
    _thread = std::thread([this] { run(); });
    return true;
}

void CuttingDisplay::stop() {
    _stop = true;
    if (_thread.joinable()) _thread.join();
    closeAll();
}

void CuttingDisplay::run() {
    std::vector<char> buffer(1 << 16);
    while (!_stop && !_wasCut) {
        std::vector<pollfd> fds{{_listener, POLLIN, 0}};
        for (const Link& link : _links) {
            fds.push_back({link.client, POLLIN, 0});
            fds.push_back({link.server, POLLIN, 0});
        }
        if (::poll(fds.data(), fds.size(), 50) <= 0) continue;
        const size_t polled = _links.size();
        if (fds[0].revents & POLLIN) accept();
        for (size_t i = 0; i < polled && !_wasCut; ++i) {
            Link& link = _links[i];
            if (link.client < 0) continue;
            if (fds[1 + 2 * i].revents & (POLLIN | POLLHUP | POLLERR)) {
                const ssize_t n = ::recv(link.client, buffer.data(), buffer.size(), MSG_DONTWAIT);
                if (n <= 0 && !(n < 0 && errno == EAGAIN)) {
                    drop(link);
                    continue;
                }
                if (n > 0 && !sendAll(link.server, buffer.data(), static_cast<size_t>(n))) {
                    drop(link);
                    continue;
                }
            }
            if (fds[2 + 2 * i].revents & (POLLIN | POLLHUP | POLLERR)) {
                const size_t room = std::min(buffer.size(), _cut - _served);
                const ssize_t n = ::recv(link.server, buffer.data(), room, MSG_DONTWAIT);
                if (n < 0 && errno == EAGAIN) continue;
                if (n <= 0) {
                    drop(link);
                    continue;
                }
                noteSetup(link, buffer.data(), static_cast<size_t>(n));
                sendAll(link.client, buffer.data(), static_cast<size_t>(n));
                _served += static_cast<size_t>(n);
                if (_served >= _cut) _wasCut = true;
            }
        }
    }
    if (_wasCut) closeAll(); // the display is gone: its connections and its port
}

void CuttingDisplay::accept() {
    const int client = ::accept4(_listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) return;
    const int server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", _upstream.c_str());
    if (server < 0 || ::connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(client);
        if (server >= 0) ::close(server);
        return;
    }
    _links.push_back({client, server});
}

// The set-up reply's header holds its length after the first 8 bytes, in 4-byte units.
void CuttingDisplay::noteSetup(Link& link, const char* bytes, size_t n) {
    if (link.received == 0) _starts.push_back(link.start = _served);
    const size_t before = link.received;
    link.received += n;
    if (before >= 8) return;
    for (size_t i = 0; i < n && before + i < 8; ++i) link.header[before + i] = static_cast<unsigned char>(bytes[i]);
    if (link.received >= 8) _setupEnds.push_back(link.start + 8 + 4 * (link.header[6] | (link.header[7] << 8)));
}

void CuttingDisplay::drop(Link& link) {
    ::close(link.client);
    ::close(link.server);
    link.client = link.server = -1;
}

void CuttingDisplay::closeAll() {
    for (Link& link : _links)
        if (link.client >= 0) drop(link);
    if (_listener >= 0) ::close(_listener);
    _listener = -1;
}

} // namespace testkit
