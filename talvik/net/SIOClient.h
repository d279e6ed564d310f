#pragma once

#include <string>

#include "net/SocketIO.h"
#include "runtime/Ref.h"

namespace talvik2d {
namespace network {

// A caller's handle on one namespace path of a Socket.IO connection.
class SIOClient : public Ref {
public:
    SIOClient(const std::string& host, int port, const std::string& path, SIOClientImpl* impl,
              SocketIO::SIODelegate& delegate);
    ~SIOClient() override;

    void send(const std::string& s);
    void emit(const std::string& eventname, const std::string& args);
    // Leaves the endpoint and gives up the owner reference.
    void disconnect();
    void dispatchEvent(const std::string& eventName, const std::string& data);

    void setTag(const std::string& tag) { _tag = tag; }
    const std::string& getTag() const { return _tag; }
    const std::string& getPath() const { return _path; }
    bool isConnected() const { return _connected; }
    SocketIO::SIODelegate* getDelegate() const { return _delegate; }
    // False once the connection is gone or no longer serves this path.
    bool hasConnection() const { return _socket != nullptr; }
    // Swaps the receiver of the notifications; with a null one they are dropped.
    void setDelegate(SocketIO::SIODelegate* delegate) { _delegate = delegate; }

    // Called by the connection.
    void onOpen();
    void onConnect();
    void receivedDisconnect();
    void onClose();
    void setConnected(bool connected) { _connected = connected; }
    // The connection is gone or no longer serves this path.
    void detachConnection();

private:
    void releaseOwnerReference();

    int _port;
    std::string _host;
    std::string _path;
    std::string _tag;
    bool _connected = false;
    bool _ownerReleased = false;
    SIOClientImpl* _socket;
    SocketIO::SIODelegate* _delegate;
};

} // namespace network
} // namespace talvik2d
