#include "net/SocketIOPacket.h"

#include "runtime/Json.h"

#include <algorithm>
#include <cctype>

#include "net/SocketIOPacketV10x.h"

namespace talvik2d {
namespace network {

SocketIOPacket::SocketIOPacket()
    : _types({"disconnect", "connect", "heartbeat", "message", "json", "event", "ack", "error", "noop"}) {}

SocketIOPacket::~SocketIOPacket() = default;

SocketIOPacket* SocketIOPacket::createForType(const std::string& type, ProtocolVersion version) {
    SocketIOPacket* packet = version == ProtocolVersion::V10x ? new SocketIOPacketV10x() : new SocketIOPacket();
    packet->_type = type;
    return packet;
}

int SocketIOPacket::typeCode() const {
    const auto found = std::find(_types.begin(), _types.end(), _type);
    return found == _types.end() ? 0 : static_cast<int>(found - _types.begin());
}

std::string SocketIOPacket::encodePayload() const {
    if (_type == "message") return _args.empty() ? std::string() : _args[0];
    std::string text = "{\"name\":";
    appendJsonString(text, _name);
    text += ",\"args\":[";
    for (size_t i = 0; i < _args.size(); ++i) {
        if (i) text += ',';
        appendJsonString(text, _args[i]);
    }
    text += "]}";
    return text;
}

std::string SocketIOPacket::encode() const {
    std::string text = std::to_string(typeCode());
    text += _separator;
    if (_type != "ack") text += _pId + (_ack == "data" ? "+" : "");
    text += _separator;
    if (!_endpoint.empty() && _endpoint != "/" && _type != "ack" && _type != "heartbeat" && _type != "disconnect") {
        text += _endpoint + _endpointseparator;
    }
    text += _separator;
    if (!_args.empty()) {
        if (_type == "ack") text += _pId + (_ack == "data" ? "+" : "") + "+";
        text += encodePayload();
    }
    return text;
}

static int socketIODigit(const std::string& text, size_t at) {
    return at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])) ? text[at] - '0' : 0;
}

SocketIOFrame SocketIOPacket::decodeV09x(const std::string& text) {
    SocketIOFrame frame;
    const std::string whole = text.substr(0, text.find('\0'));
    if (whole.empty()) return frame;
    frame.type = socketIODigit(whole, 0);
    std::string body = whole.substr(1);
    frame.body = body;
    size_t colon = body.find(':');
    if (colon != std::string::npos) body.erase(0, colon + 1);
    colon = body.find(':');
    if (colon != std::string::npos) body.erase(0, colon + 1); // the message id, unused
    colon = body.find(':');
    std::string endpoint;
    if (colon != std::string::npos) {
        endpoint = body.substr(0, colon);
        body.erase(0, colon + 1);
    } else {
        endpoint = body; // "1::/chat": the endpoint is all there is
        body.clear();
    }
    frame.endpoint = endpoint.empty() ? "/" : endpoint;
    frame.data = body;
    if (frame.type == 5) {
        // {"name":"<name>","args":[<arguments>]}
        const std::string& data = frame.data;
        const size_t p = data.find(':');
        const size_t q = data.find(',');
        if (p != std::string::npos && q != std::string::npos && q > p) {
            const size_t nameStart = std::min(p + 2, q);
            const size_t nameEnd = q > nameStart && data[q - 1] == '"' ? q - 1 : q;
            frame.eventName = data.substr(nameStart, nameEnd - nameStart);
            const size_t open = data.find('[', q);
            const size_t close = data.rfind(']');
            if (open != std::string::npos && close != std::string::npos && close > open) {
                frame.data = data.substr(open + 1, close - open - 1);
            } else {
                frame.data.clear();
            }
        }
    }
    return frame;
}

SocketIOFrame SocketIOPacket::decodeV10x(const std::string& text) {
    SocketIOFrame frame;
    const std::string whole = text.substr(0, text.find('\0'));
    if (whole.empty()) return frame;
    frame.type = socketIODigit(whole, 0);
    frame.body = whole.substr(1);
    if (frame.type != 4 || frame.body.empty()) return frame;
    std::string body = frame.body;
    frame.socketType = socketIODigit(body, 0);
    const size_t slash = body.find('/');
    const size_t bracket = body.find('[');
    if (slash != std::string::npos && (bracket == std::string::npos || slash < bracket)) {
        size_t end = bracket == std::string::npos ? body.size() : bracket;
        if (end > slash && body[end - 1] == ',') --end;
        frame.endpoint = body.substr(slash, end - slash);
    }
    if (frame.endpoint.empty()) frame.endpoint = "/";
    body.erase(0, 1);
    if (frame.endpoint != "/") {
        const size_t at = body.find(frame.endpoint);
        if (at != std::string::npos) body.erase(0, std::min(body.size(), at + frame.endpoint.size()));
        if (!body.empty() && body[0] == ',') body.erase(0, 1);
    }
    frame.data = body;
    if (frame.socketType == 2) {
        // ["<name>",<arguments>]
        const size_t i = body.find('"');
        const size_t j = i == std::string::npos ? std::string::npos : body.find('"', i + 1);
        if (j == std::string::npos) {
            frame.eventName.clear();
            frame.data.clear();
            return frame;
        }
        frame.eventName = body.substr(i + 1, j - i - 1);
        const size_t close = body.rfind(']');
        const size_t start = std::min(body.size(), j + 2);
        frame.data = close != std::string::npos && close > start ? body.substr(start, close - start) : std::string();
    }
    return frame;
}

} // namespace network
} // namespace talvik2d
