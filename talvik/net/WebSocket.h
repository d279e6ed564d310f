#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "net/NetworkBudget.h"
#include "net/NetworkWork.h"
#include "net/RequestText.h"
#include "runtime/KeptListener.h"

struct lws;
struct lws_context;
struct lws_protocols;
struct lws_extension;

namespace talvik2d {

class EventDispatcher;
class EventListenerCustom;

namespace network {

struct WebSocketMessage;
struct WebSocketFrame;
struct WebSocketInflater;

// A WebSocket client connection with its own service thread; every event reaches the delegate on the
// engine thread. A member of NetworkWork: ended, it closes as close() does.
class WebSocket : public NetworkWork {
public:
    enum class State : int { CONNECTING = 0, OPEN = 1, CLOSING = 2, CLOSED = 3 };
    enum class ErrorCode : int { TIME_OUT = 0, CONNECTION_FAILURE = 1, UNKNOWN = 2 };

    struct Data {
        char* bytes = nullptr;
        ssize_t len = 0;
        ssize_t issued = 0;
        bool isBinary = false;
        WebSocketFrame* pendingFrame = nullptr;
    };

    class Delegate {
    public:
        virtual ~Delegate() {}
        virtual void onOpen(WebSocket* ws) = 0;
        virtual void onMessage(WebSocket* ws, const Data& data) = 0;
        virtual void onClose(WebSocket* ws) = 0;
        virtual void onError(WebSocket* ws, const ErrorCode& error) = 0;
    };

    // The most bytes one received message may assemble to (every socket, Socket.IO's too), a compressed one
    // counted as it inflates: a longer one is dropped as it grows past the bound, the connection closes with 1009
    // and the delegate hears onError then onClose. 0: no bound.
    // The same bound holds what waits for the owner: the messages received and not yet delivered on the engine
    // thread (each counted with its hand-over's own cost), so a server sending faster than the game takes them
    // fails the connection the same way (1009, onError, onClose) instead of growing without end. A message is
    // always taken while nothing waits. Both are held to the process's NetworkBudget too, with every other
    // connection's: a message that would take the connections past it fails its connection the same way.
    static constexpr size_t kDefaultMaxMessageSize = size_t(64) << 20;
    static void setMaxMessageSize(size_t bytes);
    static size_t getMaxMessageSize();

    // The longest a connection may take from init to open (the TCP connect, TLS and the upgrade's answer): past
    // it the delegate hears onError with TIME_OUT, then onClose. 0: no bound (a silent server holds it forever).
    static constexpr int kDefaultConnectTimeoutSeconds = 30;
    static void setConnectTimeout(int seconds);
    static int getConnectTimeout();

    // The longest path (its query included) a handshake sends whole: the library keeps 2,047 bytes of the request
    // line ("GET ", the path, " HTTP/1.1", CR LF) and would send a longer one cut, without its version. A longer
    // path fails the connection as an unreachable server does (onError, onClose), before anything is sent.
    static constexpr size_t kLongestPath = 2032;

    WebSocket();
    ~WebSocket() override;

    // Starts connecting; "wss://" URLs use TLS with peer and host verification. The URL's path and query go
    // percent-encoded (RequestText::url); a URL whose host part holds a control byte or a space, or a protocol
    // that is no token, is refused: false (why set), nothing is sent and the delegate hears nothing.
    bool init(Delegate& delegate, const std::string& url, const std::vector<std::string>* protocols = nullptr,
              std::string* why = nullptr);
    // The only trust anchor of a wss connection when set (a PEM file); call before init.
    void setCaFile(const std::string& caFile) { _caFile = caFile; }

    void send(const std::string& message);
    void send(const unsigned char* binaryMessage, unsigned int len);
    // Closes now: the service thread ends and onClose is called before this returns.
    void close();
    // Asks the service thread to end; onClose follows on the engine thread.
    void requestClose();
    // The state as the owner has heard it: it moves when onOpen, onError or onClose is delivered (or close() is
    // called), never in the middle of the owner's own code on the engine thread.
    State getReadyState() const { return _ownerState; }

    // Deletes the instance, or, inside one of its own notifications, right after that notification returns.
    void destroy();

    const std::string& getHost() const { return _host; }
    int getPort() const { return _port; }
    const std::string& getPath() const { return _path; }
    bool isSecure() const { return _secure; }
    // The protocol names offered, joined with ", ".
    const std::string& getProtocolsText() const { return _protocolsText; }
    // Host, port, path and TLS from a ws:// or wss:// URL (done by init), as NetUrl reads it: the user part is
    // not sent, the host is the one after it. False (why set) for a URL RequestText::url refuses or of another
    // scheme (http and https stand for ws and wss).
    bool parseUrl(const std::string& url, std::string* why = nullptr);

private:
    friend struct WebSocketCallbacks;

    void endWork() override { close(); }

    void serviceLoop();
    void onConnectionOpened();
    // Fails a connection still connecting once its deadline has passed (service thread); a timer of the
    // library's that fired early is set again.
    void checkConnectDeadline(lws* timerWsi);
    void onConnectionError(ErrorCode code = ErrorCode::CONNECTION_FAILURE);
    void onConnectionClosed();
    // False when the connection failed on this piece (a message past its bound, reserved bits it may not carry,
    // data that does not inflate): it is then closed.
    bool onClientReceivedData(void* in, size_t len);
    // Adds bytes to the message being received, within its bound; `following`: the bytes its frame still holds
    // after these (room for them is made at once, not by doubling).
    bool takeMessageBytes(const char* bytes, size_t len, size_t following = 0);
    // Inflates a piece of a compressed message into it; the message's last piece gets the flush trailer too.
    bool inflateMessagePiece(const unsigned char* bytes, size_t len, bool last);
    // Drops the message, tells the owner (onError, then onClose) and closes with this status.
    bool failConnection(int status, const char* reason);
    // The same with 1009, for data the process's NetworkBudget cannot take.
    bool failOverBudget();
    void onConnectionWritable();
    void setState(State state);
    // The connection's state as the service thread moves it.
    State connectionState();
    bool canSend();
    void wakeService();
    // Runs a delegate call; a destroy() inside it takes effect afterwards.
    template <class F> void notify(F&& call);

    std::mutex _stateMutex;
    State _readyState = State::CONNECTING; // the connection's, under _stateMutex
    State _ownerState = State::CONNECTING; // engine thread only
    std::string _host;
    int _port = 80;
    std::string _path;
    RequestText _target;     // _path, as it is sent
    RequestText _checkedHost; // _host, as it is connected to
    RequestText _hostHeader;  // "host:port", the Host and Origin headers
    RequestText _protocols;   // the offered protocols, as the header carries them
    std::vector<char> _receivedData;
    NetworkBudgetShare _assembling; // service thread only: _receivedData's room
    std::list<WebSocketMessage*> _outgoing;
    std::mutex _queueMutex; // guards _outgoing and _context's lifetime for wake-ups
    std::thread _thread;
    std::atomic<bool> _quit{false};
    lws* _wsInstance = nullptr;
    bool _established = false;                                // service thread only
    bool _deflate = false;                                    // service thread only: the server took deflate
    void* _deflateState = nullptr;                            // service thread only: the library's, for it
    const lws_extension* _deflateExtension = nullptr;         // service thread only: the one that made it
    std::unique_ptr<WebSocketInflater> _inflater;             // service thread only
    bool _frameStarts = true;                                 // service thread only: the next piece begins a frame
    bool _messageStarted = false;                             // service thread only
    bool _messageCompressed = false;                          // service thread only
    bool _peerClosed = false;                                 // service thread only: the server sent its close
    std::chrono::steady_clock::time_point _connectDeadline{}; // service thread only; empty: none
    bool _sendingClose = false;                               // service thread only
    int _closeStatus = 1000;                                  // service thread only: the status our close frame carries
    lws_context* _wsContext = nullptr;
    std::shared_ptr<bool> _isDestroyed;
    // Bytes of the messages handed to the engine thread and not yet delivered (or dropped) there.
    std::shared_ptr<std::atomic<size_t>> _waitingBytes;
    Delegate* _delegate = nullptr;
    bool _secure = false;
    std::string _caFile;
    std::vector<std::string> _protocolNames;
    std::string _protocolsText;
    lws_protocols* _wsProtocols = nullptr;
    // Removed from the dispatcher it was added to, even after the director changed.
    KeptListener<EventListenerCustom> _resetListener;
    int _notifying = 0;
    bool _destroyPending = false;
};

} // namespace network
} // namespace talvik2d
