#pragma once

#include <string>

#include <sys/socket.h>
#include <unistd.h>

namespace testkit {

// A connected pair of stream sockets standing in for a console client: the console is handed `client`,
// the test reads what it sent from `peer` and writes input for it there.
struct ConsoleClient {
    ConsoleClient() {
        int fds[2] = {-1, -1};
        if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) == 0) {
            client = fds[0];
            peer = fds[1];
        }
    }
    ~ConsoleClient() {
        if (client >= 0) ::close(client);
        if (peer >= 0) ::close(peer);
    }
    ConsoleClient(const ConsoleClient&) = delete;
    ConsoleClient& operator=(const ConsoleClient&) = delete;

    bool connected() const { return client >= 0 && peer >= 0; }
    // Everything sent to the client so far, without waiting.
    std::string received() const {
        std::string out;
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::recv(peer, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n <= 0) break;
            out.append(buffer, static_cast<size_t>(n));
        }
        return out;
    }

    int client = -1; // -1 once something else closed it
    int peer = -1;
};

} // namespace testkit
