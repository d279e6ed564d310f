#include "net/WebSocket.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <cstring>

#include <zlib.h>

#include "net/NetUrl.h"
#include "net/WebSocketLibrary.h"
#include "runtime/Director.h"
#include "runtime/EventDispatcher.h"
#include "runtime/EventListenerCustom.h"
#include "runtime/KeptListener.h"
#include "runtime/Log.h"
#include "runtime/Scheduler.h"

namespace talvik2d {
namespace network {

static constexpr size_t kWebSocketPieceSize = 65536;
static std::atomic<size_t> s_maxMessageSize{WebSocket::kDefaultMaxMessageSize};
static std::atomic<int> s_connectTimeoutSeconds{WebSocket::kDefaultConnectTimeoutSeconds};
// What the library's header buffer takes of a handshake's path, host (twice: host and origin) and protocols.
static constexpr size_t kWebSocketHandshakeRoom = 3072;
// What handing one message to the engine thread takes besides its bytes (the task, its captures, its slot in the
// scheduler's list, the allocator's own): a flood of tiny messages is counted by what it holds.
static constexpr size_t kWebSocketHandOverCost = 256;

struct WebSocketMessage {
    enum Kind { TEXT = 0, BINARY = 1 };
    Kind kind = TEXT;
    WebSocket::Data* data = nullptr;
};

struct WebSocketFrame {
    std::vector<unsigned char> buffer; // LWS_PRE bytes of room for the frame header, then the payload
    unsigned char* payload = nullptr;
    size_t payloadLength = 0;
    size_t frameLength = 0;
};

static void webSocketFreeMessage(WebSocketMessage* message) {
    if (message->data) {
        delete message->data->pendingFrame;
        delete[] message->data->bytes;
        delete message->data;
    }
    delete message;
}

static void webSocketDiscardLog(int, const char* line) {
    if (std::getenv("TALVIK_WS_DEBUG")) std::fputs(line, stderr);
}

// The inflate stream of a connection's compressed messages (raw deflate, the largest window: it reads every
// window size a server may choose).
struct WebSocketInflater {
    z_stream stream{};
    bool ready = false;
    bool ended = false; // the server's stream ended (a final block) with nothing after it in this message
    ~WebSocketInflater() {
        if (ready) inflateEnd(&stream);
    }
};

// Where the library's deflate option table has the parameters a server may answer with; those after them
// (buffer sizes, compression and memory levels) are the application's own settings.
static constexpr int kDeflateServerParameters = 4;
static constexpr unsigned kReservedBit1 = 0x40;
static constexpr unsigned kReservedBits23 = 0x30;

struct WebSocketCallbacks {
    // The library's per-message deflate negotiates and compresses what we send; what arrives passes through it
    // as it came (in and out the same) and the socket inflates it itself, within the message bound: the library's
    // own inflate asserts (and ends the process) on a message whose end fills its output room.
    static int onDeflate(lws_context* context, const lws_extension* ext, lws* wsi,
                         lws_extension_callback_reasons reason, void* user, void* in, size_t len) {
        auto* ws = static_cast<WebSocket*>(webSocketLibrary().context_user(context));
        switch (reason) {
        case LWS_EXT_CB_PAYLOAD_RX:
            return 0;
        case LWS_EXT_CB_OPTION_SET:
            // A server's answer could otherwise set our buffers' sizes (a gigabyte, or a shift past the int).
            if (static_cast<lws_ext_option_arg*>(in)->option_index >= kDeflateServerParameters) return 0;
            break;
        case LWS_EXT_CB_CLIENT_CONSTRUCT: {
            if (!ws) return 1;
            // `user` is the slot of the connection's next extension state. The library has room for one active
            // extension only, yet it records each extension a server's answer names before constructing it: a
            // second name (the other deflate, the same one again) lands on the first one's state, the slot just
            // before this one. That state is put back and the second refused: one deflate a connection.
            auto* slot = static_cast<void**>(user);
            if (ws->_deflate) {
                slot[-1] = ws->_deflateState;
                return 1;
            }
            const int result =
                webSocketLibrary().extension_callback_pm_deflate(context, ext, wsi, reason, user, in, len);
            ws->_deflate = result == 0;
            ws->_deflateState = result == 0 ? *slot : nullptr;
            ws->_deflateExtension = ext;
            return result;
        }
        case LWS_EXT_CB_DESTROY:
            if (ws && user == ws->_deflateState) ws->_deflateState = nullptr;
            break;
        default:
            break;
        }
        return webSocketLibrary().extension_callback_pm_deflate(context, ext, wsi, reason, user, in, len);
    }

    static int onEvent(lws* wsi, lws_callback_reasons reason, void*, void* in, size_t len) {
        lws_context* context = webSocketLibrary().get_context(wsi);
        auto* ws = context ? static_cast<WebSocket*>(webSocketLibrary().context_user(context)) : nullptr;
        if (!ws) return 0;
        switch (reason) {
        case LWS_CALLBACK_CLIENT_CONNECTION_ERROR:
            ws->onConnectionError();
            // The library waits for its next own timer, not for the service timeout: the loop must see this now.
            webSocketLibrary().cancel_service(context);
            break;
        case LWS_CALLBACK_CLIENT_ESTABLISHED:
            ws->_wsInstance = wsi;
            ws->onConnectionOpened();
            break;
        case LWS_CALLBACK_WS_PEER_INITIATED_CLOSE:
            ws->_peerClosed = true;
            break;
        case LWS_CALLBACK_CLOSED:
        case LWS_CALLBACK_CLIENT_CLOSED:
        case LWS_CALLBACK_PROTOCOL_DESTROY:
            // Lost without a close of either side (a reset, a frame the library refused): a failure, as browsers
            // report it, before the close.
            if (reason != LWS_CALLBACK_PROTOCOL_DESTROY && ws->_established && !ws->_peerClosed &&
                !ws->_sendingClose && !ws->_quit)
                ws->onConnectionError();
            ws->onConnectionClosed();
            webSocketLibrary().cancel_service(context);
            break;
        case LWS_CALLBACK_CLIENT_RECEIVE:
            ws->_wsInstance = wsi;
            ws->onClientReceivedData(in, len);
            break;
        case LWS_CALLBACK_TIMER:
            ws->checkConnectDeadline(wsi);
            break;
        case LWS_CALLBACK_WSI_DESTROY:
            // A server answer whose deflate parameters the library refuses fails the upgrade after the deflate
            // state was made but before the library counts it as the connection's: it would never be freed.
            if (ws->_deflateState) {
                webSocketLibrary().extension_callback_pm_deflate(context, ws->_deflateExtension, wsi,
                                                                 LWS_EXT_CB_DESTROY, ws->_deflateState, nullptr, 0);
                ws->_deflateState = nullptr;
            }
            break;
        case LWS_CALLBACK_CLIENT_WRITEABLE:
            ws->_wsInstance = wsi;
            if (ws->_sendingClose) return -1; // the library then writes the close frame set by close_reason
            ws->onConnectionWritable();
            break;
        default:
            break;
        }
        return 0;
    }
};

void WebSocket::setMaxMessageSize(size_t bytes) { s_maxMessageSize = bytes; }

size_t WebSocket::getMaxMessageSize() { return s_maxMessageSize; }

void WebSocket::setConnectTimeout(int seconds) { s_connectTimeoutSeconds = seconds > 0 ? seconds : 0; }

int WebSocket::getConnectTimeout() { return s_connectTimeoutSeconds; }

WebSocket::WebSocket()
    : _isDestroyed(std::make_shared<bool>(false)), _waitingBytes(std::make_shared<std::atomic<size_t>>(0)) {
    _receivedData.reserve(4096);
    std::shared_ptr<bool> destroyed = _isDestroyed;
    // Kept while the socket lives, with the dispatcher it was made with: the dispatcher lets go of it at a reset,
    // or when a script removes every listener, and a freed one's address, taken by a new listener, would be what
    // the destructor removes.
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    _resetListener.keep(dispatcher,
                        dispatcher->addCustomEventListener("director_reset", [this, destroyed](EventCustom*) {
                            if (!*destroyed) close();
                        }));
}

WebSocket::~WebSocket() {
    _quit = true;
    wakeService();
    if (_thread.joinable()) _thread.join();
    for (WebSocketMessage* message : _outgoing) webSocketFreeMessage(message);
    _outgoing.clear();
    if (_wsProtocols) {
        for (lws_protocols* p = _wsProtocols; p->name; ++p) std::free(const_cast<char*>(p->name));
        delete[] _wsProtocols;
    }
    _resetListener.reset();
    *_isDestroyed = true;
}

void WebSocket::destroy() {
    if (_notifying > 0) {
        _destroyPending = true;
        return;
    }
    delete this;
}

template <class F> void WebSocket::notify(F&& call) {
    ++_notifying;
    call();
    if (--_notifying == 0 && _destroyPending) delete this;
}

bool WebSocket::parseUrl(const std::string& url, std::string* why) {
    RequestText checked;
    NetUrl parts;
    if (!RequestText::url(url, &checked, why, &parts)) return false;
    // A text without a scheme reads as http, as a transfer reads it; http and https name ws and wss.
    if (parts.scheme != "ws" && parts.scheme != "wss" && !parts.isHttp()) {
        if (why) *why = "Invalid URL: a WebSocket speaks ws or wss, not " + parts.scheme;
        return false;
    }
    _secure = parts.isSecure();
    _port = parts.portOrDefault();
    // A fragment is never sent; the path and query come encoded already.
    _target = RequestText::target(parts.pathAndQuery);
    _path = _target.text();
    _host = parts.host;
    return RequestText::host(parts.address(), &_checkedHost, why) &&
           RequestText::host(parts.hostAndPort(), &_hostHeader, why);
}

bool WebSocket::init(Delegate& delegate, const std::string& url, const std::vector<std::string>* protocols,
                     std::string* why) {
    _delegate = &delegate;
    // What the script gave is checked before anything is made: a URL or a protocol a request cannot carry
    // whole fails the call, and the socket never connects.
    if (!parseUrl(url, why)) return false;
    _protocolNames.clear();
    if (protocols) {
        for (const std::string& name : *protocols) {
            if (!name.empty()) _protocolNames.push_back(name);
        }
    }
    if (_protocolNames.empty()) _protocolNames.push_back("default-protocol");
    if (!RequestText::tokenList(_protocolNames, &_protocols, why)) {
        if (why) *why = "Invalid protocol: " + *why;
        return false;
    }
    _protocolsText = _protocols.text();
    _wsProtocols = new lws_protocols[_protocolNames.size() + 1]();
    for (size_t i = 0; i < _protocolNames.size(); ++i) {
        _wsProtocols[i].name = strdup(_protocolNames[i].c_str());
        _wsProtocols[i].callback = WebSocketCallbacks::onEvent;
        _wsProtocols[i].per_session_data_size = 0;
        _wsProtocols[i].rx_buffer_size = kWebSocketPieceSize;
    }
    _thread = std::thread([this] { serviceLoop(); });
    return true;
}

void WebSocket::setState(State state) {
    std::lock_guard<std::mutex> lock(_stateMutex);
    _readyState = state;
}

WebSocket::State WebSocket::connectionState() {
    std::lock_guard<std::mutex> lock(_stateMutex);
    return _readyState;
}

void WebSocket::wakeService() {
    std::lock_guard<std::mutex> lock(_queueMutex);
    if (_wsContext) webSocketLibrary().cancel_service(_wsContext);
}

bool WebSocket::canSend() {
    // Open as the owner heard it and still open on the wire: a message queued behind a closed connection would only
    // wait there until the socket is deleted.
    return getReadyState() == State::OPEN && connectionState() == State::OPEN;
}

void WebSocket::send(const std::string& message) {
    if (!canSend()) return;
    auto* data = new Data();
    data->bytes = new char[message.size() + 1];
    std::memcpy(data->bytes, message.data(), message.size());
    data->bytes[message.size()] = '\0';
    data->len = static_cast<ssize_t>(message.size());
    auto* queued = new WebSocketMessage();
    queued->kind = WebSocketMessage::TEXT;
    queued->data = data;
    {
        std::lock_guard<std::mutex> lock(_queueMutex);
        _outgoing.push_back(queued);
        if (_wsContext) webSocketLibrary().cancel_service(_wsContext);
    }
}

void WebSocket::send(const unsigned char* binaryMessage, unsigned int len) {
    if (!canSend()) return;
    auto* data = new Data();
    data->bytes = new char[len == 0 ? 1 : len];
    if (len == 0)
        data->bytes[0] = 0;
    else
        std::memcpy(data->bytes, binaryMessage, len);
    data->len = len;
    data->isBinary = true;
    auto* queued = new WebSocketMessage();
    queued->kind = WebSocketMessage::BINARY;
    queued->data = data;
    {
        std::lock_guard<std::mutex> lock(_queueMutex);
        _outgoing.push_back(queued);
        if (_wsContext) webSocketLibrary().cancel_service(_wsContext);
    }
}

void WebSocket::close() {
    // Once the owner has heard onClose it hears nothing more; what the service thread posted after is dropped.
    if (_ownerState == State::CLOSED) return;
    _ownerState = State::CLOSED;
    setState(State::CLOSED);
    if (!_thread.joinable() && !_delegate) return;
    _quit = true;
    wakeService();
    if (_thread.joinable()) _thread.join();
    if (_delegate) notify([this] { _delegate->onClose(this); });
}

void WebSocket::requestClose() {
    _quit = true;
    wakeService();
}

void WebSocket::serviceLoop() {
    static std::once_flag logOnce;
    std::call_once(logOnce, [] {
        // The library formats every line it logs into one buffer shared by all threads, so two sockets connecting
        // at once write it together: unless asked for (TALVIK_WS_DEBUG) it formats nothing at all.
        const int levels = std::getenv("TALVIK_WS_DEBUG")
                               ? LLL_ERR | LLL_WARN | LLL_NOTICE | LLL_HEADER | LLL_EXT | LLL_CLIENT | LLL_LATENCY
                               : 0;
        webSocketLibrary().set_log_level(levels, webSocketDiscardLog);
    });
    // A longer handshake fails inside the library, which then keeps the connection it made, and a longer path
    // would go out cut: both fail here the same way, as a server that cannot be reached.
    const size_t hostHeaderSize = _hostHeader.text().size();
    if (_path.size() > kLongestPath ||
        _path.size() + 2 * hostHeaderSize + _protocolsText.size() > kWebSocketHandshakeRoom) {
        onConnectionError();
        onConnectionClosed();
        return;
    }
    lws_context_creation_info info;
    std::memset(&info, 0, sizeof info);
    info.port = CONTEXT_PORT_NO_LISTEN;
    info.protocols = _wsProtocols;
    info.gid = -1;
    info.uid = -1;
    info.user = this;
    // Both names are per-message deflate; the server picks one or none.
    static const lws_extension extensions[] = {
        {"permessage-deflate", WebSocketCallbacks::onDeflate, "permessage-deflate; client_max_window_bits"},
        {"deflate-frame", WebSocketCallbacks::onDeflate, "deflate_frame"},
        {nullptr, nullptr, nullptr},
    };
    info.extensions = extensions;
    // Plain connections never set up TLS (each TLS context loads the whole system trust store).
    info.options = _secure ? LWS_SERVER_OPTION_DO_SSL_GLOBAL_INIT : 0;
    if (!_caFile.empty()) info.client_ssl_ca_filepath = _caFile.c_str();
    lws_context* context = webSocketLibrary().create_context(&info);
    if (context) {
        {
            std::lock_guard<std::mutex> lock(_queueMutex);
            _wsContext = context;
        }
        {
            std::lock_guard<std::mutex> lock(_stateMutex);
            if (_readyState != State::CLOSED) _readyState = State::CONNECTING;
        }
        lws_client_connect_info connect;
        std::memset(&connect, 0, sizeof connect);
        connect.context = context;
        connect.address = _checkedHost.checkedCString();
        connect.port = _port;
        connect.ssl_connection = _secure ? LCCSCF_USE_SSL : 0;
        connect.path = _target.checkedCString();
        connect.host = _hostHeader.checkedCString();
        connect.origin = _hostHeader.checkedCString();
        connect.protocol = _protocols.checkedCString();
        connect.local_protocol_name = _wsProtocols[0].name;
        connect.ietf_version_or_minus_one = -1;
        const int timeoutSeconds = getConnectTimeout();
        if (timeoutSeconds > 0)
            _connectDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
        lws* connecting = webSocketLibrary().client_connect_via_info(&connect);
        if (!connecting) {
            onConnectionError();
        } else if (timeoutSeconds > 0) {
            // The library keeps waiting for an upgrade that is never answered: its timer wakes the loop at the
            // deadline, which then fails the connection.
            webSocketLibrary().set_timer_usecs(connecting, static_cast<lws_usec_t>(timeoutSeconds) * 1000000);
        }
    }
    while (!_quit) {
        const State state = connectionState();
        if (state == State::CONNECTING) checkConnectDeadline(nullptr);
        if (context && (state == State::CONNECTING || state == State::OPEN)) {
            bool pending;
            {
                std::lock_guard<std::mutex> lock(_queueMutex);
                pending = !_outgoing.empty();
            }
            if (pending && _wsInstance && state == State::OPEN) webSocketLibrary().callback_on_writable(_wsInstance);
            webSocketLibrary().service(context, 50);
        } else {
            _quit = true;
        }
    }
    if (context) {
        // What was queued before a close still goes out (a goodbye packet, say), for a short while at most.
        const auto flushUntil = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
        while (_established && _wsInstance && std::chrono::steady_clock::now() < flushUntil) {
            {
                std::lock_guard<std::mutex> lock(_queueMutex);
                if (_outgoing.empty()) break;
            }
            webSocketLibrary().callback_on_writable(_wsInstance);
            webSocketLibrary().cancel_service(context);
            webSocketLibrary().service(context, 0);
        }
        // A close of ours tells the peer with a close frame (normal closure) and waits briefly for its answer.
        if (_established && _wsInstance) {
            _sendingClose = true;
            webSocketLibrary().close_reason(_wsInstance, static_cast<lws_close_status>(_closeStatus), nullptr, 0);
            webSocketLibrary().callback_on_writable(_wsInstance);
            const auto closeUntil = std::chrono::steady_clock::now() + std::chrono::milliseconds(1000);
            while (_established && std::chrono::steady_clock::now() < closeUntil) {
                webSocketLibrary().set_timer_usecs(_wsInstance, 50000); // a wake-up: service waits for events only
                webSocketLibrary().service(context, 50);
            }
        }
        {
            std::lock_guard<std::mutex> lock(_queueMutex);
            _wsContext = nullptr;
        }
        webSocketLibrary().context_destroy(context);
    }
}

void WebSocket::onConnectionOpened() {
    _established = true;
    webSocketLibrary().callback_on_writable(_wsInstance);
    setState(State::OPEN);
    std::shared_ptr<bool> destroyed = _isDestroyed;
    Director::performInEngineThread([this, destroyed] {
        if (*destroyed || _ownerState == State::CLOSED) return;
        if (_ownerState == State::CONNECTING) _ownerState = State::OPEN;
        notify([this] { _delegate->onOpen(this); });
    });
}

void WebSocket::checkConnectDeadline(lws* timerWsi) {
    if (_connectDeadline == std::chrono::steady_clock::time_point{} || _established) return;
    const auto now = std::chrono::steady_clock::now();
    if (now < _connectDeadline) {
        // A timer a little early is set again, or nothing would wake the loop at the deadline.
        if (timerWsi) {
            const auto left = std::chrono::duration_cast<std::chrono::microseconds>(_connectDeadline - now).count();
            webSocketLibrary().set_timer_usecs(timerWsi, static_cast<lws_usec_t>(left) + 1000);
        }
        return;
    }
    if (connectionState() != State::CONNECTING) return;
    onConnectionError(ErrorCode::TIME_OUT);
    if (_wsContext) webSocketLibrary().cancel_service(_wsContext);
}

void WebSocket::onConnectionError(ErrorCode code) {
    {
        std::lock_guard<std::mutex> lock(_stateMutex);
        // One connection fails once: a refused start may also report through the callback.
        if (_readyState == State::CLOSING || _readyState == State::CLOSED) return;
        _readyState = State::CLOSING;
    }
    std::shared_ptr<bool> destroyed = _isDestroyed;
    Director::performInEngineThread([this, destroyed, code] {
        if (*destroyed || _ownerState == State::CLOSED) return;
        _ownerState = State::CLOSING;
        notify([this, &code] { _delegate->onError(this, code); });
    });
}

void WebSocket::onConnectionClosed() {
    _established = false;
    {
        std::lock_guard<std::mutex> lock(_stateMutex);
        if (_readyState == State::CLOSED) return;
        _readyState = State::CLOSED;
    }
    _quit = true;
    std::shared_ptr<bool> destroyed = _isDestroyed;
    Director::performInEngineThread([this, destroyed] {
        if (*destroyed) return;
        if (_thread.joinable()) _thread.join();
        if (_ownerState == State::CLOSED) return;
        _ownerState = State::CLOSED;
        notify([this] { _delegate->onClose(this); });
    });
}

bool WebSocket::failConnection(int status, const char* reason) {
    std::vector<char>().swap(_receivedData);
    _assembling.release();
    webSocketLibrary().close_reason(_wsInstance, static_cast<lws_close_status>(status),
                                    reinterpret_cast<unsigned char*>(const_cast<char*>(reason)), std::strlen(reason));
    // The service loop ends on the error and closes with this status; until then nothing more is taken in.
    _closeStatus = status;
    _sendingClose = true;
    onConnectionError(ErrorCode::UNKNOWN);
    return false;
}

bool WebSocket::failOverBudget() {
    log("WebSocket: the connections' messages would pass the process's %zu bytes; closing with 1009",
        NetworkBudget::getLimit());
    return failConnection(LWS_CLOSE_STATUS_MESSAGE_TOO_LARGE, "message too large");
}

bool WebSocket::takeMessageBytes(const char* bytes, size_t len, size_t following) {
    const size_t limit = getMaxMessageSize();
    if (limit && len > limit - std::min(limit, _receivedData.size())) {
        // A peer could otherwise make us hold any amount: what came so far goes, and so does the connection.
        log("WebSocket: a message grew past %zu bytes; closing with 1009", limit);
        return failConnection(LWS_CLOSE_STATUS_MESSAGE_TOO_LARGE, "message too large");
    }
    if (len == 0) return true;
    const size_t needed = _receivedData.size() + len;
    if (needed > _receivedData.capacity()) {
        // The rest of the frame at once (each doubling would leave the room before it with the allocator), else
        // doubling as a vector would; never past the bound (and a byte for a text's terminator, so that handing it
        // over never doubles it once more), and only within what the process's connections may hold together.
        // (Without a bound a frame's declared length is no reason to reserve anything.)
        const size_t frameEnd = limit ? std::min(following, limit) + needed : needed;
        size_t room = std::max({needed + 1, frameEnd + 1, _receivedData.capacity() * 2, size_t(4096)});
        if (limit) room = std::max(needed + 1, std::min(room, limit + 1));
        if (!_assembling.resize(room)) return failOverBudget();
        _receivedData.reserve(room);
    }
    _receivedData.insert(_receivedData.end(), bytes, bytes + len);
    return true;
}

bool WebSocket::inflateMessagePiece(const unsigned char* bytes, size_t len, bool last) {
    if (!_inflater) {
        _inflater = std::make_unique<WebSocketInflater>();
        _inflater->ready = inflateInit2(&_inflater->stream, -MAX_WBITS) == Z_OK;
    }
    if (!_inflater->ready) return failConnection(LWS_CLOSE_STATUS_UNEXPECTED_CONDITION, "no inflater");
    z_stream& stream = _inflater->stream;
    // The sender stripped this from the end of each message's flush.
    static const unsigned char trailer[] = {0x00, 0x00, 0xff, 0xff};
    unsigned char out[16384];
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1) {
            // A stream the server ended with a final block takes no trailer: it would start a broken next one.
            if (!last || _inflater->ended) break;
            bytes = trailer;
            len = sizeof trailer;
        }
        if (len > 0) _inflater->ended = false;
        stream.next_in = const_cast<unsigned char*>(bytes);
        stream.avail_in = static_cast<uInt>(len);
        for (;;) {
            stream.next_out = out;
            stream.avail_out = sizeof out;
            const int result = inflate(&stream, Z_SYNC_FLUSH);
            const size_t produced = sizeof out - stream.avail_out;
            if (produced && !takeMessageBytes(reinterpret_cast<const char*>(out), produced)) return false;
            if (result == Z_STREAM_END) {
                // A final block ends the server's stream; what follows in the message starts a new one.
                inflateReset(&stream);
                _inflater->ended = stream.avail_in == 0;
                if (pass == 1) break;
                continue;
            }
            if (result == Z_BUF_ERROR) break; // nothing more to take in or give out
            if (result != Z_OK) {
                log("WebSocket: a compressed message does not inflate; closing with 1007");
                return failConnection(LWS_CLOSE_STATUS_INVALID_PAYLOAD, "bad compressed data");
            }
            if (stream.avail_in == 0 && stream.avail_out > 0) break; // all taken in, all given out
        }
    }
    if (last) _inflater->ended = false;
    return true;
}

bool WebSocket::onClientReceivedData(void* in, size_t len) {
    if (_sendingClose) return true; // closing: the owner has heard or will hear onClose, and no message after it
    const size_t remaining = webSocketLibrary().remaining_packet_payload(_wsInstance);
    const bool frameStarts = _frameStarts;
    _frameStarts = remaining == 0;
    if (frameStarts) {
        const unsigned reserved = webSocketLibrary().get_reserved_bits(_wsInstance);
        // RSV1 marks a compressed message, on its first frame only; RSV2 and RSV3 mean nothing here.
        if ((reserved & kReservedBits23) || ((reserved & kReservedBit1) && (_messageStarted || !_deflate)))
            return failConnection(LWS_CLOSE_STATUS_PROTOCOL_ERR, "reserved bits");
        if (!_messageStarted) _messageCompressed = (reserved & kReservedBit1) != 0;
    }
    _messageStarted = true;
    const bool last = remaining == 0 && webSocketLibrary().is_final_fragment(_wsInstance);
    if (_messageCompressed) {
        if (!inflateMessagePiece(static_cast<const unsigned char*>(in), in ? len : 0, last)) return false;
    } else if (!takeMessageBytes(static_cast<const char*>(in), in ? len : 0, remaining)) {
        return false;
    }
    if (!last) return true;
    _messageStarted = false;
    const ssize_t length = static_cast<ssize_t>(_receivedData.size());
    const bool binary = webSocketLibrary().frame_is_binary(_wsInstance) != 0;
    // A short message goes in a copy of its own size (the buffer it was assembled in keeps its room for the next):
    // handed over as it is, each would hold the whole room. A long one that fills most of it is handed over.
    std::vector<char> message;
    NetworkBudgetShare handed; // the message's part of the process's budget, until it was delivered or dropped
    const bool copied = _receivedData.size() < _receivedData.capacity() / 2;
    if (copied) {
        message.reserve(_receivedData.size() + 1);
        message.assign(_receivedData.begin(), _receivedData.end());
    } else {
        message = std::move(_receivedData);
        handed = std::move(_assembling);
    }
    // The room a long message made is not kept for the short ones after it.
    if (!copied || _receivedData.capacity() > kWebSocketPieceSize) {
        _receivedData = std::vector<char>();
        _assembling.release();
    } else {
        _receivedData.clear();
    }
    if (!binary) message.push_back('\0');
    const size_t cost = message.capacity() + kWebSocketHandOverCost;
    const size_t limit = getMaxMessageSize();
    const size_t waiting = _waitingBytes->load();
    if (limit && waiting > 0 && cost > limit - std::min(limit, waiting)) {
        log("WebSocket: messages waiting for the game passed %zu bytes; closing with 1009", limit);
        return failConnection(LWS_CLOSE_STATUS_MESSAGE_TOO_LARGE, "messages not taken");
    }
    if (!handed.resize(cost)) return failOverBudget();
    _waitingBytes->fetch_add(cost);
    std::shared_ptr<bool> destroyed = _isDestroyed;
    std::shared_ptr<std::atomic<size_t>> waitingBytes = _waitingBytes;
    // The hand-over owns the bytes: they go with it, heard or dropped with an ended game.
    Director::performInEngineThread([this, destroyed, waitingBytes, cost, message = std::move(message), length, binary,
                                     handed = std::move(handed)]() mutable {
        waitingBytes->fetch_sub(cost);
        if (*destroyed || _ownerState == State::CLOSED) return;
        Data data;
        data.bytes = message.data();
        data.len = length;
        data.isBinary = binary;
        notify([this, &data] { _delegate->onMessage(this, data); });
    });
    return true;
}

void WebSocket::onConnectionWritable() {
    std::lock_guard<std::mutex> lock(_queueMutex);
    if (_outgoing.empty()) return;
    WebSocketMessage* message = _outgoing.front();
    Data* data = message->data;
    const size_t remaining = static_cast<size_t>(data->len - data->issued);
    const size_t piece = std::min(remaining, kWebSocketPieceSize);
    if (!data->pendingFrame) {
        auto* frame = new (std::nothrow) WebSocketFrame();
        if (!frame) {
            webSocketFreeMessage(message);
            _outgoing.pop_front();
            return;
        }
        frame->buffer.resize(LWS_PRE + piece + 1);
        std::memcpy(frame->buffer.data() + LWS_PRE, data->bytes + data->issued, piece);
        frame->payload = frame->buffer.data() + LWS_PRE;
        frame->payloadLength = piece;
        frame->frameLength = piece;
        data->pendingFrame = frame;
    }
    WebSocketFrame* frame = data->pendingFrame;
    int flags;
    if (data->issued == 0) {
        flags = message->kind == WebSocketMessage::BINARY ? LWS_WRITE_BINARY : LWS_WRITE_TEXT;
        if (static_cast<size_t>(data->len) > kWebSocketPieceSize) flags |= LWS_WRITE_NO_FIN;
    } else {
        flags = LWS_WRITE_CONTINUATION;
        if (remaining > kWebSocketPieceSize) flags |= LWS_WRITE_NO_FIN;
    }
    const int written = webSocketLibrary().write(_wsInstance, frame->payload, frame->payloadLength,
                                                 static_cast<lws_write_protocol>(flags));
    if (written < 0) {
        webSocketFreeMessage(message);
        _outgoing.pop_front();
        _quit = true;
        return;
    }
    if (static_cast<size_t>(written) < frame->payloadLength) {
        frame->payload += written;
        frame->payloadLength -= static_cast<size_t>(written);
    } else if (piece < remaining) {
        data->issued += static_cast<ssize_t>(piece);
        delete frame;
        data->pendingFrame = nullptr;
    } else {
        webSocketFreeMessage(message);
        _outgoing.pop_front();
    }
    if (!_outgoing.empty()) webSocketLibrary().callback_on_writable(_wsInstance);
}

} // namespace network
} // namespace talvik2d
