#pragma once

#include <map>
#include <string>

#include "net/SocketIOPacket.h"
#include "net/WebSocket.h"
#include "runtime/Ref.h"

namespace talvik2d {
namespace network {

class HttpClient;
class HttpResponse;
class SIOClient;

// One Socket.IO connection to a host and port, shared by the clients of its namespaces.
class SIOClientImpl : public Ref, public WebSocket::Delegate {
public:
    // `query`: what the URL's query was (encoded, without "?"), sent with the handshake and the transport.
    SIOClientImpl(const std::string& host, int port, bool secure = false, const std::string& query = "");
    ~SIOClientImpl() override;

    void startHandshake();
    void handleHandshakeReply(HttpClient* sender, HttpResponse* response);
    void openTransport();

    void addClient(const std::string& endpoint, SIOClient* client);
    SIOClient* findClient(const std::string& endpoint) const;
    void joinEndpoint(const std::string& endpoint);
    void leaveEndpoint(const std::string& endpoint);

    void sendMessage(const std::string& endpoint, const std::string& s);
    void sendEvent(const std::string& endpoint, const std::string& eventname, const std::string& args);
    void sendHeartbeat(float dt);
    void sendPacket(SocketIOPacket* packet);
    void shutdown();

    void onOpen(WebSocket* ws) override;
    void onMessage(WebSocket* ws, const WebSocket::Data& data) override;
    void onClose(WebSocket* ws) override;
    void onError(WebSocket* ws, const WebSocket::ErrorCode& error) override;

    const std::string& getUri() const { return _uri; }
    bool isConnected() const { return _connected; }
    int getHeartbeat() const { return _heartbeat; }
    int getTimeout() const { return _timeout; }
    const std::string& getSessionId() const { return _sid; }
    SocketIOPacket::ProtocolVersion getVersion() const { return _version; }

private:
    // The path of the transport's upgrade request.
    std::string transportPath(bool v10x, const std::string& sid) const;
    void handleV09x(const std::string& text);
    void handleV10x(const std::string& text);
    void failHandshake(const std::string& text);
    void tellClientsError(const std::string& text);

    int _port;
    int _heartbeat = 0;
    int _timeout = 0;
    std::string _host;
    std::string _sid;
    std::string _uri;
    std::string _query;
    bool _connected = false;
    bool _secure;
    bool _creationReleased = false;
    SocketIOPacket::ProtocolVersion _version = SocketIOPacket::ProtocolVersion::V09x;
    WebSocket* _ws = nullptr;
    std::map<std::string, SIOClient*> _clients;
};

} // namespace network
} // namespace talvik2d
