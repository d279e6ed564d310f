#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <thread>

#include "net/RequestText.h"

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
    long lowSpeedTime = 0;   // seconds below lowSpeedLimit before failing, 0 = never
    long lowSpeedLimit = 1;  // bytes a second
    long totalTimeout = 0;   // seconds for the whole transfer, 0 = no limit
    long maxRedirects = -1;  // -1 = unlimited
};

// Looks at every request of one transfer, redirects included, right before it is sent (after the connection
// is made, so the address is the one actually reached): a transfer never steps down from https to http, a
// caller's rule may refuse a hop, and the Cookie header is made for each hop's own host and path.
class CurlHopGuard {
public:
    // When set, a transfer whose first request went over https or plain http to a loopback address keeps every
    // later hop to that rule: a redirect to plain http off this machine fails it (the downloader's transfers).
    bool keepFirstHopRule = false;
    // The hop's URL and the address it connected to; false (with why set) refuses the hop.
    using Rule = std::function<bool(const std::string& url, const std::string& address, std::string* why)>;
    // The Cookie header value for a URL, empty for none.
    using Cookies = std::function<std::string(const std::string& url)>;

    Rule rule;
    Cookies cookies;

    // Installs the check on a handle (again after a reset); the guard outlives the transfer.
    bool attach(void* curlHandle);
    // Why a hop was refused; empty when none was.
    const std::string& refusal() const { return _refusal; }

private:
    static int beforeRequest(void* guard, char* primaryIp, char* localIp, int primaryPort, int localPort);
    // Before each new connection: a later hop's plain http connection off the loopback is never made at all.
    static int openSocket(void* guard, int purpose, struct curl_sockaddr* address);
    // False (refusal set) for a later hop that breaks the first hop's rule: plain http off the loopback.
    bool keepsFirstHopRule(const std::string& url, const std::string& scheme, bool loopback);

    void* _curl = nullptr;
    bool _reachedHttps = false;
    int _hops = 0;
    bool _firstHopKept = false; // the first request went over https or to a loopback address
    std::string _refusal;
    RequestText _cookie;
};

// The header and trailer lines of one request, counted together over all its responses (redirects and interim
// replies included, so a peer cannot go on for ever by starting a new reply): a peer that never ends them fails
// the transfer instead of growing it. Bytes as browsers bound them; the line count lies well above any real
// reply and bounds what tiny lines cost. A Location line holding a CR before its end fails the transfer too:
// libcurl would follow the target cut at that CR and report success.
class HeaderLineBound {
public:
    static constexpr size_t kDefaultMaxBytes = size_t(256) << 10;
    static constexpr size_t kDefaultMaxLines = 10000;

    HeaderLineBound(size_t maxBytes = kDefaultMaxBytes, size_t maxLines = kDefaultMaxLines)
        : _maxBytes(maxBytes), _maxLines(maxLines) {}
    // Counts one line as libcurl hands it over (line break included); false once past either bound (0: none),
    // or for a Location with a bare CR.
    bool take(const char* line, size_t length);
    bool exceeded() const { return _exceeded; }
    // Why the transfer failed, once exceeded.
    std::string refusal() const;

private:
    size_t _maxBytes;
    size_t _maxLines;
    size_t _bytes = 0;
    size_t _lines = 0;
    bool _exceeded = false;
    bool _cutLocation = false;
};

class CurlTransfer {
public:
    // Opens the library and runs its set-up (curl_global_init), once a process. Called on the thread that
    // starts a transfer's worker, before it starts: the set-up (the TLS library's with it) is not safe beside
    // other threads, and a worker still inside it when the game ends crashes the process's exit.
    static void globalInit();
    // The thread the set-up ran on; no thread's id while it has not run.
    static std::thread::id globalInitThread();
    // URL, protocols (http and https only, redirects included), TLS verification, timeouts, redirects.
    // Returns false when a setting is refused by libcurl, or the URL by RequestText::url (why then says so).
    static bool applyCommonOptions(void* curlHandle, const CurlTransferOptions& options, std::string* why = nullptr);
};

} // namespace network
} // namespace talvik2d
