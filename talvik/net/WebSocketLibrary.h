#pragma once

#include <libwebsockets.h>

namespace talvik2d {
namespace network {

// The web-socket library's functions the engine calls, each named as in the library without "lws_"; opened
// when a game first makes a web socket (see CurlLibrary.h).
#define TALVIK_WEBSOCKET_FUNCTIONS(X)                                                                                  \
    X(set_log_level)                                                                                                   \
    X(create_context)                                                                                                  \
    X(context_destroy)                                                                                                 \
    X(context_user)                                                                                                    \
    X(get_context)                                                                                                     \
    X(client_connect_via_info)                                                                                         \
    X(service)                                                                                                         \
    X(cancel_service)                                                                                                  \
    X(callback_on_writable)                                                                                            \
    X(write)                                                                                                           \
    X(remaining_packet_payload)                                                                                        \
    X(is_final_fragment)                                                                                               \
    X(frame_is_binary)                                                                                                 \
    X(close_reason)                                                                                                    \
    X(set_timer_usecs)                                                                                                 \
    X(get_reserved_bits)                                                                                               \
    X(extension_callback_pm_deflate)

struct WebSocketLibrary {
#define TALVIK_WEBSOCKET_ENTRY(name) decltype(&::lws_##name) name = nullptr;
    TALVIK_WEBSOCKET_FUNCTIONS(TALVIK_WEBSOCKET_ENTRY)
#undef TALVIK_WEBSOCKET_ENTRY
};

// The library, opened on the first call from any thread. Without it the process ends with a message.
const WebSocketLibrary& webSocketLibrary();

} // namespace network
} // namespace talvik2d
