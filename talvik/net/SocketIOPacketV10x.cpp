#include "net/SocketIOPacketV10x.h"

#include "runtime/Json.h"

#include <algorithm>

namespace talvik2d {
namespace network {

SocketIOPacketV10x::SocketIOPacketV10x()
    : _typesMessage({"connect", "disconnect", "event", "ack", "error", "binarevent", "binaryack"}) {
    _separator = "";
    _endpointseparator = ",";
    _types = {"disconnected", "connected", "heartbeat", "pong", "message", "upgrade", "noop"};
}

int SocketIOPacketV10x::typeCode() const {
    const auto message = std::find(_typesMessage.begin(), _typesMessage.end(), _type);
    if (message != _typesMessage.end()) return 40 + static_cast<int>(message - _typesMessage.begin());
    const auto engine = std::find(_types.begin(), _types.end(), _type);
    return engine == _types.end() ? 7 : static_cast<int>(engine - _types.begin());
}

std::string SocketIOPacketV10x::encodePayload() const {
    std::string text = "[";
    appendJsonString(text, _name);
    for (const std::string& arg : _args) {
        text += ',';
        appendJsonString(text, arg);
    }
    text += ']';
    return text;
}

} // namespace network
} // namespace talvik2d
