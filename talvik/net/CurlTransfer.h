#pragma once

#include <string>

namespace talvik2d {
namespace network {

// The most redirects one transfer follows (one more fails it), where a caller sets no other bound.
constexpr long kMaxRedirects = 10;

// The libcurl settings every transfer of the engine shares (HTTP client, downloaders); the handle is a
// CURL* kept as void* so that this header stays free of curl's.
struct CurlTransferOptions {
    std::string url;
    std::string caFile;      // when set, the only trust anchor
    long connectTimeout = 0; // seconds, 0 = libcurl's default
    long lowSpeedTime = 0;   // seconds below 1 byte/s before failing, 0 = never
    long totalTimeout = 0;   // seconds for the whole transfer, 0 = no limit
    long maxRedirects = -1;  // -1 = unlimited
};

class CurlTransfer {
public:
    // curl_global_init, once per process, thread-safe.
    static void globalInit();
    // URL, protocols (http and https only, redirects included), TLS verification, timeouts, redirects.
    // Returns false when a setting is refused by libcurl.
    static bool applyCommonOptions(void* curlHandle, const CurlTransferOptions& options);
};

} // namespace network
} // namespace talvik2d
