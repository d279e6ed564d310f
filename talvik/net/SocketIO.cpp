#include "net/SocketIO.h"

#include <mutex>

#include "net/NetUrl.h"
#include "net/SIOClient.h"
#include "net/SIOClientImpl.h"
#include "net/RequestText.h"

namespace talvik2d {
namespace network {

static SocketIO* s_socketIO = nullptr;
static std::string& socketIOCaFile() {
    static std::string file;
    return file;
}

SocketIO* SocketIO::getInstance() {
    if (!s_socketIO) s_socketIO = new (std::nothrow) SocketIO();
    return s_socketIO;
}

SocketIO::~SocketIO() {
    for (auto& entry : _sockets) entry.second->release();
}

void SocketIO::setCaFile(const std::string& caFile) { socketIOCaFile() = caFile; }

std::string SocketIO::getCaFile() { return socketIOCaFile(); }

SIOClientImpl* SocketIO::findConnection(const std::string& key) const {
    auto found = _sockets.find(key);
    return found == _sockets.end() ? nullptr : found->second;
}

void SocketIO::registerConnection(const std::string& key, SIOClientImpl* conn) {
    conn->retain();
    auto found = _sockets.find(key);
    if (found != _sockets.end()) {
        SIOClientImpl* old = found->second;
        found->second = conn;
        old->release();
    } else {
        _sockets[key] = conn;
    }
}

void SocketIO::unregisterConnection(const std::string& key) {
    auto found = _sockets.find(key);
    if (found == _sockets.end()) return;
    SIOClientImpl* conn = found->second;
    _sockets.erase(found);
    conn->release();
}

bool SocketIO::readUrl(const std::string& uri, Address* out, std::string* why) {
    RequestText checked;
    NetUrl parts;
    if (!RequestText::url(uri, &checked, why, &parts)) return false;
    if (!parts.isHttp() && parts.scheme != "ws" && parts.scheme != "wss") {
        if (why) *why = "Invalid URL: Socket.IO speaks http, https, ws or wss, not " + parts.scheme;
        return false;
    }
    RequestText checkedHost;
    if (!RequestText::host(parts.host, &checkedHost, why)) return false;
    // A fragment is never sent, the query is the connection's, the path alone names the namespace; the user part
    // goes nowhere.
    out->host = parts.host;
    out->port = parts.portOrDefault();
    out->secure = parts.isSecure();
    out->path = parts.path;
    out->query = parts.query;
    return true;
}

SIOClient* SocketIO::connect(const std::string& uri, SIODelegate& delegate, std::string* why) {
    Address address;
    if (!readUrl(uri, &address, why)) return nullptr;
    const std::string& host = address.host;
    const int port = address.port;
    const std::string& path = address.path;
    const std::string key = host + ":" + std::to_string(port);

    SocketIO* registry = getInstance();
    SIOClientImpl* socket = registry->findConnection(key);
    if (socket && !socket->findClient(path)) {
        auto* client = new SIOClient(host, port, path, socket, delegate);
        socket->addClient(path, client);
        socket->joinEndpoint(path);
        return client;
    }
    if (socket) socket->findClient(path)->disconnect();
    socket = new SIOClientImpl(host, port, address.secure, address.query);
    auto* client = new SIOClient(host, port, path, socket, delegate);
    socket->addClient(path, client);
    socket->startHandshake();
    // The handshake's request holds the connection until its reply is handled; an open transport holds it until
    // it closes.
    return client;
}

} // namespace network
} // namespace talvik2d
