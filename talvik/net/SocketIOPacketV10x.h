#pragma once

#include "net/SocketIOPacket.h"

namespace talvik2d {
namespace network {

// A Socket.IO 1.x packet: engine digit, socket digit, namespace and a JSON array.
class SocketIOPacketV10x : public SocketIOPacket {
public:
    SocketIOPacketV10x();

    int typeCode() const override;
    std::string encodePayload() const override;

private:
    std::vector<std::string> _typesMessage;
};

} // namespace network
} // namespace talvik2d
