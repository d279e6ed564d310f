#include "net/SocketIOHandshake.h"

#include <rapidjson/document.h>

#include <cctype>
#include <climits>
#include <cstdlib>

namespace talvik2d {
namespace network {

bool SocketIOHandshake::hasOverlongExponent(const std::string& json, size_t maxDigits) {
    bool inString = false;
    for (size_t i = 0; i < json.size(); ++i) {
        const char c = json[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if ((c == 'e' || c == 'E') && i > 0 &&
                   (std::isdigit(static_cast<unsigned char>(json[i - 1])) || json[i - 1] == '.')) {
            size_t j = i + 1;
            if (j < json.size() && (json[j] == '+' || json[j] == '-')) ++j;
            size_t digits = 0;
            while (j < json.size() && std::isdigit(static_cast<unsigned char>(json[j]))) {
                ++j;
                ++digits;
            }
            if (digits > maxDigits) return true;
        }
    }
    return false;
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
        if (hasOverlongExponent(json)) return reply;
        rapidjson::Document document;
        document.Parse<rapidjson::kParseIterativeFlag>(json.c_str(), json.size());
        if (document.HasParseError() || !document.IsObject()) return reply;
        auto sid = document.FindMember("sid");
        if (sid == document.MemberEnd() || !sid->value.IsString()) return reply;
        reply.sid.assign(sid->value.GetString(), sid->value.GetStringLength());
        auto milliseconds = [&](const char* key) {
            auto member = document.FindMember(key);
            if (member == document.MemberEnd() || !member->value.IsNumber()) return 0;
            const double value = member->value.GetDouble();
            if (!(value >= 0) || value > 1e12) return 0;
            return static_cast<int>(static_cast<long long>(value) / 1000);
        };
        reply.heartbeat = milliseconds("pingInterval");
        reply.timeout = milliseconds("pingTimeout");
        reply.valid = true;
        return reply;
    }
    std::string rest = body;
    const size_t colon = rest.find(':');
    if (colon != std::string::npos) {
        reply.sid = rest.substr(0, colon);
        rest.erase(0, colon + 1);
    }
    reply.heartbeat = socketIOLeadingInt(rest);
    const size_t next = rest.find(':');
    reply.timeout = next == std::string::npos ? 0 : socketIOLeadingInt(rest.substr(next + 1));
    reply.valid = true;
    return reply;
}

} // namespace network
} // namespace talvik2d
