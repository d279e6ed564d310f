// JSON text through the engine's one JSON entry, and the same bytes as a Socket.IO handshake reply.
#include <cstddef>
#include <cstdint>
#include <string>

#include "net/SocketIOHandshake.h"
#include "runtime/Json.h"

namespace {

size_t walk(const talvik2d::JsonValue& value) {
    size_t count = 1 + value.asString().size();
    for (const auto& item : value.items()) count += walk(item);
    for (const auto& member : value.members()) count += member.first.size() + walk(member.second);
    return count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    talvik2d::JsonValue value;
    std::string error;
    if (talvik2d::parseJson(text, &value, &error)) {
        volatile size_t sink = walk(value);
        (void)sink;
    }
    const talvik2d::network::SocketIOHandshake reply = talvik2d::network::SocketIOHandshake::parse(text);
    volatile size_t sink = reply.sid.size();
    (void)sink;
    return 0;
}
