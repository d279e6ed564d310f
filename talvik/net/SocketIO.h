#pragma once

#include <map>
#include <string>

namespace talvik2d {
namespace network {

class SIOClient;
class SIOClientImpl;

// The registry of open Socket.IO connections, one per host and port.
class SocketIO {
public:
    class SIODelegate {
    public:
        virtual ~SIODelegate() {}
        virtual void clientConnected(SIOClient*) {}
        virtual void messageReceived(SIOClient* client, const std::string& data) = 0;
        virtual void clientClosed(SIOClient* client) = 0;
        virtual void errorReceived(SIOClient* client, const std::string& data) = 0;
        virtual void eventReceived(SIOClient* client, const std::string& eventName, const std::string& data) = 0;
    };

    static SocketIO* getInstance();

    // Where a URL's client connects, as NetUrl reads the URL: the host after any user part, the port given or
    // the scheme's (80, 443), TLS for https:// and wss://, the path (the namespace) and the query apart.
    struct Address {
        std::string host;
        int port = 0;
        bool secure = false;
        std::string path;
        std::string query;
    };
    // False (why set) for a URL RequestText::url refuses, or of a scheme but http, https, ws and wss (a text
    // without one reads as http).
    static bool readUrl(const std::string& uri, Address* out, std::string* why = nullptr);

    // A client for the URL's host, port and path (readUrl), with its owner reference for the caller. The query
    // goes in the handshake's and the transport's requests (the connection's first client's query serves its
    // later ones). Path and query go percent-encoded (RequestText::url); a URL readUrl refuses gives null, with
    // why set, and nothing is sent.
    static SIOClient* connect(const std::string& uri, SIODelegate& delegate, std::string* why = nullptr);
    // Makes later TLS connections trust only the certificates of this PEM file (empty: the system's).
    static void setCaFile(const std::string& caFile);
    static std::string getCaFile();

    SIOClientImpl* findConnection(const std::string& key) const;
    void registerConnection(const std::string& key, SIOClientImpl* conn);
    void unregisterConnection(const std::string& key);

    virtual ~SocketIO();

private:
    SocketIO() = default;
    std::map<std::string, SIOClientImpl*> _sockets;
};

} // namespace network
} // namespace talvik2d
