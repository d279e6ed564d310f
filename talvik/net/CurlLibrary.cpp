#include "net/CurlLibrary.h"

#include "device/linux/SharedLibrary.h"

namespace talvik2d {
namespace network {

const CurlLibrary& curlLibrary() {
    static const CurlLibrary library = [] {
        CurlLibrary table;
        void* handle = SharedLibrary::require(TALVIK_CURL_LIBRARY);
#define TALVIK_CURL_RESOLVE(name)                                                                                      \
    table.name = reinterpret_cast<decltype(table.name)>(                                                               \
        SharedLibrary::requireSymbol(handle, TALVIK_CURL_LIBRARY, "curl_" #name));
        TALVIK_CURL_FUNCTIONS(TALVIK_CURL_RESOLVE)
#undef TALVIK_CURL_RESOLVE
        return table;
    }();
    return library;
}

} // namespace network
} // namespace talvik2d
