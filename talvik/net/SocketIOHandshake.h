#pragma once

#include <string>

namespace talvik2d {
namespace network {

// What a Socket.IO handshake reply says: the generation, the session and the timings in seconds.
struct SocketIOHandshake {
    bool valid = false;
    bool v10x = false;
    std::string sid;
    int heartbeat = 0;
    int timeout = 0;

    // A 1.x reply ends with "}" and carries a JSON object; an older one is "sid:heartbeat:close:transports".
    // Valid only with a session id of letters, digits and "-._~" (it is written into the transport's URL).
    static SocketIOHandshake parse(const std::string& body);
};

} // namespace network
} // namespace talvik2d
