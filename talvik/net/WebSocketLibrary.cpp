#include "net/WebSocketLibrary.h"

#include "device/linux/SharedLibrary.h"

namespace talvik2d {
namespace network {

const WebSocketLibrary& webSocketLibrary() {
    static const WebSocketLibrary library = [] {
        WebSocketLibrary table;
        void* handle = SharedLibrary::require(TALVIK_WEBSOCKETS_LIBRARY);
#define TALVIK_WEBSOCKET_RESOLVE(name)                                                                                 \
    table.name = reinterpret_cast<decltype(table.name)>(                                                               \
        SharedLibrary::requireSymbol(handle, TALVIK_WEBSOCKETS_LIBRARY, "lws_" #name));
        TALVIK_WEBSOCKET_FUNCTIONS(TALVIK_WEBSOCKET_RESOLVE)
#undef TALVIK_WEBSOCKET_RESOLVE
        return table;
    }();
    return library;
}

} // namespace network
} // namespace talvik2d
