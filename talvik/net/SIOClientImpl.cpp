#include "net/SIOClientImpl.h"

#include <memory>
#include <vector>

#include "net/HttpClient.h"
#include "net/SIOClient.h"
#include "net/SocketIO.h"
#include "net/SocketIOHandshake.h"
#include "runtime/Director.h"
#include "runtime/Scheduler.h"

namespace talvik2d {
namespace network {

// Holds a reference for the length of a scope, so that a release inside a notification takes effect after it.
class SIOKeepAlive {
public:
    explicit SIOKeepAlive(Ref* ref) : _ref(ref) {
        if (_ref) _ref->retain();
    }
    ~SIOKeepAlive() {
        if (_ref) _ref->release();
    }
    SIOKeepAlive(const SIOKeepAlive&) = delete;
    SIOKeepAlive& operator=(const SIOKeepAlive&) = delete;

private:
    Ref* _ref;
};

SIOClientImpl::SIOClientImpl(const std::string& host, int port, bool secure, const std::string& query)
    : _port(port), _host(host), _uri(host + ":" + std::to_string(port)), _query(query), _secure(secure) {}

SIOClientImpl::~SIOClientImpl() {
    if (_connected) shutdown();
    if (_ws) _ws->destroy(); // deferred when the socket is inside one of its notifications
    for (auto& entry : _clients) {
        entry.second->detachConnection();
        entry.second->release();
    }
}

void SIOClientImpl::startHandshake() {
    const std::string url =
        std::string(_secure ? "https://" : "http://") + _uri + "/socket.io/1/?EIO=2&transport=polling&b64=true" +
        (_query.empty() ? "" : "&" + _query);
    auto* request = new HttpRequest();
    request->setUrl(url);
    request->setRequestType(HttpRequest::Type::GET);
    request->setResponseCallback(this, static_cast<HttpResponseSelector>(&SIOClientImpl::handleHandshakeReply));
    request->setTag("handshake");
    // A transfer of its own: on the client's one queue a silent server would hold every later handshake.
    HttpClient::getInstance()->sendImmediate(request);
    request->release();
    // Until the reply is handled only its request holds the connection: a reply the game never handles (it ended
    // first) lets the connection and its clients go with it. An answered handshake takes the reference back.
    if (!_creationReleased) {
        _creationReleased = true;
        release();
    }
}

void SIOClientImpl::tellClientsError(const std::string& text) {
    // A snapshot: a delegate may disconnect its client, or others, inside the call.
    std::vector<SIOClient*> clients;
    for (auto& entry : _clients) clients.push_back(entry.second);
    for (SIOClient* client : clients) {
        SIOKeepAlive keepClient(client);
        if (client->getDelegate()) client->getDelegate()->errorReceived(client, text);
    }
}

void SIOClientImpl::failHandshake(const std::string& text) {
    SIOKeepAlive keep(this);
    tellClientsError(text);
    // Nothing uses a connection whose handshake failed: its clients lose it and it goes.
    for (auto& entry : _clients) {
        entry.second->detachConnection();
        entry.second->release();
    }
    _clients.clear();
    if (!_creationReleased) {
        _creationReleased = true;
        release();
    }
}

void SIOClientImpl::handleHandshakeReply(HttpClient*, HttpResponse* response) {
    if (!response->isSucceeded()) {
        failHandshake(response->getErrorBuffer());
        return;
    }
    // An error page (a 404 from a server without Socket.IO, a proxy's 502) is no handshake, whatever it says.
    if (response->getResponseCode() != 200) {
        failHandshake("Handshake refused with HTTP status " + std::to_string(response->getResponseCode()));
        return;
    }
    const std::vector<char>& data = *response->getResponseData();
    const std::string body(data.begin(), data.end());
    if (body.empty()) {
        failHandshake("Empty handshake reply");
        return;
    }
    const SocketIOHandshake reply = SocketIOHandshake::parse(body);
    if (!reply.valid) {
        failHandshake("Invalid handshake reply");
        return;
    }
    // An id the transport's request line cannot carry whole is no handshake either: it would go out cut.
    if (transportPath(reply.v10x, reply.sid).size() > WebSocket::kLongestPath) {
        failHandshake("Handshake session id too long for the transport's request");
        return;
    }
    // Kept until the transport closes (onClose), as the request lets go after this call.
    retain();
    _creationReleased = false;
    _version = reply.v10x ? SocketIOPacket::ProtocolVersion::V10x : SocketIOPacket::ProtocolVersion::V09x;
    _sid = reply.sid;
    _heartbeat = reply.heartbeat;
    _timeout = reply.timeout;
    openTransport();
}

std::string SIOClientImpl::transportPath(bool v10x, const std::string& sid) const {
    if (v10x)
        return "/socket.io/1/websocket/?EIO=2&transport=websocket&sid=" + sid + (_query.empty() ? "" : "&" + _query);
    return "/socket.io/1/websocket/" + sid + (_query.empty() ? "" : "?" + _query);
}

void SIOClientImpl::openTransport() {
    const std::string address = std::string(_secure ? "wss://" : "") + _uri +
                                transportPath(_version == SocketIOPacket::ProtocolVersion::V10x, _sid);
    _ws = new WebSocket();
    if (_secure) _ws->setCaFile(SocketIO::getCaFile());
    std::string why;
    if (!_ws->init(*this, address, nullptr, &why)) {
        // Never sent: the connection goes as a refused handshake does, its clients told why.
        _ws->destroy();
        _ws = nullptr;
        _creationReleased = true;
        SIOKeepAlive keep(this);
        release();
        failHandshake(why);
    }
}

void SIOClientImpl::addClient(const std::string& endpoint, SIOClient* client) {
    client->retain();
    auto found = _clients.find(endpoint);
    if (found != _clients.end()) {
        SIOClient* old = found->second;
        found->second = client;
        old->release();
    } else {
        _clients[endpoint] = client;
    }
}

SIOClient* SIOClientImpl::findClient(const std::string& endpoint) const {
    auto found = _clients.find(endpoint);
    return found == _clients.end() ? nullptr : found->second;
}

void SIOClientImpl::joinEndpoint(const std::string& endpoint) {
    std::unique_ptr<SocketIOPacket> packet(SocketIOPacket::createForType("connect", _version));
    packet->setEndpoint(endpoint);
    sendPacket(packet.get());
}

void SIOClientImpl::leaveEndpoint(const std::string& endpoint) {
    SIOKeepAlive keep(this);
    auto found = _clients.find(endpoint);
    if (found != _clients.end()) {
        SIOClient* client = found->second;
        _clients.erase(found);
        client->detachConnection();
        client->release();
    }
    if (_clients.empty() || endpoint == "/") {
        if (_connected) shutdown();
    } else if (_ws) {
        _ws->send((_version == SocketIOPacket::ProtocolVersion::V09x ? "0::" : "41") + endpoint);
    }
}

void SIOClientImpl::sendMessage(const std::string& endpoint, const std::string& s) {
    if (_version == SocketIOPacket::ProtocolVersion::V10x) {
        sendEvent(endpoint, "message", s);
        return;
    }
    std::unique_ptr<SocketIOPacket> packet(SocketIOPacket::createForType("message", _version));
    packet->setEndpoint(endpoint);
    packet->addArgument(s);
    sendPacket(packet.get());
}

void SIOClientImpl::sendEvent(const std::string& endpoint, const std::string& eventname, const std::string& args) {
    std::unique_ptr<SocketIOPacket> packet(SocketIOPacket::createForType("event", _version));
    packet->setEndpoint(endpoint == "/" ? "" : endpoint);
    packet->setEvent(eventname);
    packet->addArgument(args);
    sendPacket(packet.get());
}

void SIOClientImpl::sendHeartbeat(float) {
    std::unique_ptr<SocketIOPacket> packet(SocketIOPacket::createForType("heartbeat", _version));
    sendPacket(packet.get());
}

void SIOClientImpl::sendPacket(SocketIOPacket* packet) {
    const std::string text = packet->encode();
    if (_connected && _ws) _ws->send(text);
}

void SIOClientImpl::shutdown() {
    SIOKeepAlive keep(this);
    if (_ws && _ws->getReadyState() == WebSocket::State::OPEN) {
        _ws->send(_version == SocketIOPacket::ProtocolVersion::V09x ? "0::" : "41");
    }
    Director::getInstance()->getScheduler()->unscheduleAllForTarget(this);
    if (_ws) _ws->close();
    if (_connected) {
        _connected = false;
        SocketIO::getInstance()->unregisterConnection(_uri);
    }
}

void SIOClientImpl::onOpen(WebSocket*) {
    SIOKeepAlive keep(this);
    _connected = true;
    SocketIO::getInstance()->registerConnection(_uri, this);
    if (_version == SocketIOPacket::ProtocolVersion::V10x) _ws->send("5");
    Director::getInstance()->getScheduler()->schedule(static_cast<SchedulerSelector>(&SIOClientImpl::sendHeartbeat),
                                                      this, static_cast<float>(_heartbeat) * 0.9f, false);
    std::vector<SIOClient*> clients;
    for (auto& entry : _clients) clients.push_back(entry.second);
    for (SIOClient* client : clients) {
        SIOKeepAlive keepClient(client);
        client->onOpen();
    }
}

void SIOClientImpl::onMessage(WebSocket*, const WebSocket::Data& data) {
    SIOKeepAlive keep(this);
    std::string text(data.bytes, static_cast<size_t>(data.len > 0 ? data.len : 0));
    text = text.substr(0, text.find('\0'));
    if (_version == SocketIOPacket::ProtocolVersion::V09x)
        handleV09x(text);
    else
        handleV10x(text);
}

void SIOClientImpl::handleV09x(const std::string& text) {
    const SocketIOFrame frame = SocketIOPacket::decodeV09x(text);
    if (text.empty()) return;
    SIOClient* client = findClient(frame.endpoint);
    SIOKeepAlive keepClient(client);
    switch (frame.type) {
    case 0:
        leaveEndpoint(frame.endpoint);
        if (client) {
            client->receivedDisconnect();
            client->dispatchEvent("disconnect", frame.data);
        }
        break;
    case 1:
        if (client) {
            client->onConnect();
            client->dispatchEvent("connect", frame.data);
        }
        break;
    case 3:
    case 4:
        if (client) {
            if (client->getDelegate()) client->getDelegate()->messageReceived(client, frame.data);
            client->dispatchEvent(frame.type == 3 ? "message" : "json", frame.data);
        }
        break;
    case 5:
        if (client) client->dispatchEvent(frame.eventName, frame.data);
        break;
    case 7:
        if (client) client->dispatchEvent("error", frame.data);
        break;
    default:
        break;
    }
}

void SIOClientImpl::handleV10x(const std::string& text) {
    const SocketIOFrame frame = SocketIOPacket::decodeV10x(text);
    if (text.empty()) return;
    switch (frame.type) {
    case 2:
        if (_ws) _ws->send("3" + frame.body);
        return;
    case 3:
        if (frame.body == "probe" && _ws) _ws->send("5");
        return;
    case 4:
        break;
    default:
        return;
    }
    if (frame.socketType < 0) return;
    SIOClient* client = findClient(frame.endpoint);
    SIOKeepAlive keepClient(client);
    switch (frame.socketType) {
    case 0:
        if (client) {
            client->onConnect();
            client->dispatchEvent("connect", frame.data);
        }
        break;
    case 1:
        leaveEndpoint(frame.endpoint);
        if (client) {
            client->receivedDisconnect();
            client->dispatchEvent("disconnect", frame.data);
        }
        break;
    case 2:
        if (client) {
            client->dispatchEvent(frame.eventName, frame.data);
            if (client->getDelegate()) client->getDelegate()->messageReceived(client, frame.data);
        }
        break;
    case 4:
        if (client) client->dispatchEvent("error", frame.data);
        break;
    default:
        break;
    }
}

void SIOClientImpl::onClose(WebSocket*) {
    SIOKeepAlive keep(this);
    std::vector<SIOClient*> clients;
    for (auto& entry : _clients) clients.push_back(entry.second);
    for (SIOClient* client : clients) {
        SIOKeepAlive keepClient(client);
        client->onClose();
    }
    // A transport closed by the server leaves nothing to send on: the heartbeat and the registry entry go.
    if (_connected) {
        Director::getInstance()->getScheduler()->unscheduleAllForTarget(this);
        _connected = false;
        SocketIO::getInstance()->unregisterConnection(_uri);
    }
    if (!_creationReleased) {
        _creationReleased = true;
        release();
    }
}

void SIOClientImpl::onError(WebSocket*, const WebSocket::ErrorCode&) {
    // An open transport that fails (a frame refused, a bound passed, a reset) is an error the clients hear, before
    // the close that follows; one that never opened reaches them as its close alone.
    if (!_connected) return;
    SIOKeepAlive keep(this);
    tellClientsError("Connection failed");
}

} // namespace network
} // namespace talvik2d
