#pragma once

#include <string>
#include <vector>

namespace talvik2d {
namespace network {

// An incoming Socket.IO text frame taken apart.
struct SocketIOFrame {
    int type = 0;        // the first digit (engine level in 1.x)
    int socketType = -1; // 1.x messages only: the socket-level digit, -1 when none
    std::string endpoint = "/";
    std::string body; // what follows the type digit
    std::string data;
    std::string eventName;
};

// One outgoing Socket.IO packet of the older protocol; SocketIOPacketV10x writes the 1.x form.
class SocketIOPacket {
public:
    enum class ProtocolVersion : int { V09x = 0, V10x = 1 };

    SocketIOPacket();
    virtual ~SocketIOPacket();

    static SocketIOPacket* createForType(const std::string& type, ProtocolVersion version);

    void setEndpoint(const std::string& endpoint) { _endpoint = endpoint; }
    void setEvent(const std::string& name) { _name = name; }
    void addArgument(const std::string& argument) { _args.push_back(argument); }
    const std::string& getType() const { return _type; }

    virtual int typeCode() const;
    virtual std::string encodePayload() const;
    std::string encode() const;

    // Decoding, each clamped to the text: no position ever falls outside it.
    static SocketIOFrame decodeV09x(const std::string& text);
    static SocketIOFrame decodeV10x(const std::string& text);

protected:
    std::string _pId;
    std::string _ack;
    std::string _name;
    std::vector<std::string> _args;
    std::string _endpoint;
    std::string _endpointseparator;
    std::string _type;
    std::string _separator = ":";
    std::vector<std::string> _types;
};

} // namespace network
} // namespace talvik2d
