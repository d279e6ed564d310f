#include "net/SIOClient.h"

#include "net/SIOClientImpl.h"

namespace talvik2d {
namespace network {

SIOClient::SIOClient(const std::string& host, int port, const std::string& path, SIOClientImpl* impl,
                     SocketIO::SIODelegate& delegate)
    : _port(port), _host(host), _path(path), _socket(impl), _delegate(&delegate) {}

SIOClient::~SIOClient() {
    if (_connected && _socket) _socket->leaveEndpoint(_path);
}

void SIOClient::releaseOwnerReference() {
    if (_ownerReleased) return; // the close step and disconnect each give it up, only the first counts
    _ownerReleased = true;
    release();
}

// A client whose owner let its delegate go (its handshake failed, or it closed) tells no one.
void SIOClient::send(const std::string& s) {
    if (_connected && _socket)
        _socket->sendMessage(_path, s);
    else if (_delegate)
        _delegate->errorReceived(this, "Client not yet connected");
}

void SIOClient::emit(const std::string& eventname, const std::string& args) {
    if (_connected && _socket)
        _socket->sendEvent(_path, eventname, args);
    else if (_delegate)
        _delegate->errorReceived(this, "Client not yet connected");
}

void SIOClient::disconnect() {
    retain(); // the owner reference may be the last one
    _connected = false;
    if (_socket) _socket->leaveEndpoint(_path);
    releaseOwnerReference();
    release();
}

void SIOClient::dispatchEvent(const std::string& eventName, const std::string& data) {
    if (_delegate) _delegate->eventReceived(this, eventName, data);
}

void SIOClient::onOpen() {
    if (_path != "/" && _socket) _socket->joinEndpoint(_path);
}

void SIOClient::onConnect() { _connected = true; }

void SIOClient::receivedDisconnect() { _connected = false; }

void SIOClient::onClose() {
    retain();
    _connected = false;
    if (_delegate) _delegate->clientClosed(this);
    releaseOwnerReference();
    release();
}

void SIOClient::detachConnection() { _socket = nullptr; }

} // namespace network
} // namespace talvik2d
