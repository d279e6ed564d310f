#include "net/SocketIO.h"

#include <cstdlib>
#include <mutex>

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

SIOClient* SocketIO::connect(const std::string& uri, SIODelegate& delegate, std::string* why) {
    RequestText checked;
    if (!RequestText::url(uri, &checked, why)) return nullptr;
    std::string text = checked.text();
    bool secure = false;
    const size_t schemeEnd = text.find("//");
    if (schemeEnd != std::string::npos) {
        std::string scheme = text.substr(0, schemeEnd);
        for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        secure = scheme == "https:" || scheme == "wss:";
        text.erase(0, schemeEnd + 2);
    }
    // A fragment is never sent; the query is the connection's, the path alone names the namespace.
    text = text.substr(0, text.find('#'));
    const size_t question = text.find('?');
    const std::string query = question == std::string::npos ? std::string() : text.substr(question + 1);
    text = text.substr(0, question);
    const size_t colon = text.find(':');
    const size_t slash = text.find('/');
    int port = 0;
    if (colon != std::string::npos && (slash == std::string::npos || colon < slash)) {
        const long value = std::strtol(text.c_str() + colon + 1, nullptr, 10);
        port = value > 0 && value < 65536 ? static_cast<int>(value) : 0;
    }
    const std::string path = slash == std::string::npos ? "/" : "/" + text.substr(slash + 1);
    const std::string host =
        colon != std::string::npos && (slash == std::string::npos || colon < slash) ? text.substr(0, colon)
                                                                                  : text.substr(0, slash);
    RequestText checkedHost;
    if (!RequestText::host(host, &checkedHost, why)) return nullptr;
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
    socket = new SIOClientImpl(host, port, secure, query);
    auto* client = new SIOClient(host, port, path, socket, delegate);
    socket->addClient(path, client);
    socket->startHandshake();
    // The handshake's request holds the connection until its reply is handled; an open transport holds it until
    // it closes.
    return client;
}

} // namespace network
} // namespace talvik2d
