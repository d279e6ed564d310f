#include "net/SocketIOHandshake.h"

#include <climits>
#include <cstdlib>

#include "runtime/Json.h"
#include "runtime/SaturatedInt.h"

namespace talvik2d {
namespace network {

// The session id goes into the transport's request target as it is: only bytes a URL carries unescaped.
static bool socketIOSessionIdIsSafe(const std::string& sid) {
    if (sid.empty()) return false;
    for (const unsigned char c : sid) {
        const bool safe = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                          c == '.' || c == '_' || c == '~';
        if (!safe) return false;
    }
    return true;
}

static int socketIOLeadingInt(const std::string& text) {
    const long value = std::strtol(text.c_str(), nullptr, 10);
    return value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : static_cast<int>(value);
}

SocketIOHandshake SocketIOHandshake::parse(const std::string& body) {
    SocketIOHandshake reply;
    if (!body.empty() && body.back() == '}') {
        reply.v10x = true;
        const size_t open = body.find('{');
        if (open == std::string::npos) return reply;
        const std::string json = body.substr(open);
        JsonValue document;
        if (!parseJson(json, &document) || !document.isObject()) return reply;
        const JsonValue* sid = document.find("sid");
        if (!sid || !sid->isString()) return reply;
        reply.sid = sid->asString();
        auto milliseconds = [&](const char* key) {
            const JsonValue* member = document.find(key);
            if (!member || !member->isNumber()) return 0;
            const double value = member->asDouble();
            if (!(value >= 0) || value > 1e12) return 0;
            return static_cast<int>(saturated<long long>(value) / 1000);
        };
        reply.heartbeat = milliseconds("pingInterval");
        reply.timeout = milliseconds("pingTimeout");
        reply.valid = socketIOSessionIdIsSafe(reply.sid);
        return reply;
    }
    std::string rest = body;
    const size_t colon = rest.find(':');
    if (colon == std::string::npos) return reply; // no session: not a handshake
    reply.sid = rest.substr(0, colon);
    rest.erase(0, colon + 1);
    reply.heartbeat = socketIOLeadingInt(rest);
    const size_t next = rest.find(':');
    reply.timeout = next == std::string::npos ? 0 : socketIOLeadingInt(rest.substr(next + 1));
    reply.valid = socketIOSessionIdIsSafe(reply.sid);
    return reply;
}

} // namespace network
} // namespace talvik2d
