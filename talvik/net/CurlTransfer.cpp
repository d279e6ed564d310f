#include "net/CurlTransfer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <mutex>

#include "net/CurlLibrary.h"
#include "net/NetUrl.h"
#include "net/RequestText.h"

namespace talvik2d {
namespace network {

namespace {
std::atomic<std::thread::id> s_globalInitThread{std::thread::id()};
}

void CurlTransfer::globalInit() {
    static std::once_flag once;
    std::call_once(once, [] {
        curlLibrary().global_init(CURL_GLOBAL_DEFAULT);
        s_globalInitThread = std::this_thread::get_id();
    });
}

std::thread::id CurlTransfer::globalInitThread() { return s_globalInitThread; }

bool CurlTransfer::applyCommonOptions(void* curlHandle, const CurlTransferOptions& options, std::string* why) {
    CURL* curl = static_cast<CURL*>(curlHandle);
    RequestText url;
    if (!RequestText::url(options.url, &url, why)) return false;
    bool ok = curlLibrary().easy_setopt(curl, CURLOPT_URL, url.checkedCString()) == CURLE_OK;
    ok &= curlLibrary().easy_setopt(curl, CURLOPT_NOSIGNAL, 1L) == CURLE_OK;
    // libcurl would otherwise fetch file://, scp:// and the like, also through a redirect.
    ok &= curlLibrary().easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK;
    ok &= curlLibrary().easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https") == CURLE_OK;
    ok &= curlLibrary().easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK;
    ok &= curlLibrary().easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK;
    if (!options.caFile.empty()) {
        ok &= curlLibrary().easy_setopt(curl, CURLOPT_CAINFO, options.caFile.c_str()) == CURLE_OK;
        ok &= curlLibrary().easy_setopt(curl, CURLOPT_CAPATH, nullptr) == CURLE_OK;
    }
    ok &= curlLibrary().easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK;
    ok &= curlLibrary().easy_setopt(curl, CURLOPT_MAXREDIRS, options.maxRedirects) == CURLE_OK;
    if (options.connectTimeout > 0) {
        ok &= curlLibrary().easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, options.connectTimeout) == CURLE_OK;
    }
    if (options.totalTimeout > 0) {
        ok &= curlLibrary().easy_setopt(curl, CURLOPT_TIMEOUT, options.totalTimeout) == CURLE_OK;
    }
    if (options.lowSpeedTime > 0) {
        ok &= curlLibrary().easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, std::max(options.lowSpeedLimit, 1L)) == CURLE_OK;
        ok &= curlLibrary().easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, options.lowSpeedTime) == CURLE_OK;
    }
    return ok;
}

// True for a "Location:" line with a CR before its line break.
static bool headerLineCutLocation(const char* line, size_t length) {
    static const char name[] = "location:";
    if (length < sizeof name - 1) return false;
    for (size_t i = 0; i < sizeof name - 1; ++i) {
        if (std::tolower(static_cast<unsigned char>(line[i])) != name[i]) return false;
    }
    size_t end = length;
    if (end > 0 && line[end - 1] == '\n') --end;
    if (end > 0 && line[end - 1] == '\r') --end;
    return std::memchr(line, '\r', end) != nullptr;
}

bool HeaderLineBound::take(const char* line, size_t length) {
    if (headerLineCutLocation(line, length)) {
        _cutLocation = true;
        _exceeded = true;
        return false;
    }
    _bytes += length;
    ++_lines;
    if ((_maxBytes && _bytes > _maxBytes) || (_maxLines && _lines > _maxLines)) _exceeded = true;
    return !_exceeded;
}

std::string HeaderLineBound::refusal() const {
    if (_cutLocation) return "Refused a redirect whose Location holds a CR";
    if (_maxLines && _lines > _maxLines) return "Response header lines past " + std::to_string(_maxLines) + " lines";
    return "Response header lines past " + std::to_string(_maxBytes) + " bytes";
}

bool CurlHopGuard::attach(void* curlHandle) {
    _curl = curlHandle;
    _reachedHttps = false;
    _hops = 0;
    _firstHopKept = false;
    _refusal.clear();
    CURL* curl = static_cast<CURL*>(curlHandle);
    bool ok = curlLibrary().easy_setopt(curl, CURLOPT_PREREQFUNCTION, &CurlHopGuard::beforeRequest) == CURLE_OK;
    ok &= curlLibrary().easy_setopt(curl, CURLOPT_PREREQDATA, this) == CURLE_OK;
    ok &= curlLibrary().easy_setopt(curl, CURLOPT_OPENSOCKETFUNCTION, &CurlHopGuard::openSocket) == CURLE_OK;
    ok &= curlLibrary().easy_setopt(curl, CURLOPT_OPENSOCKETDATA, this) == CURLE_OK;
    return ok;
}

bool CurlHopGuard::keepsFirstHopRule(const std::string& url, const std::string& scheme, bool loopback) {
    const bool kept = scheme == "https" || loopback;
    if (_hops == 0) {
        _firstHopKept = kept;
        return true;
    }
    if (!keepFirstHopRule || !_firstHopKept || kept) return true;
    _refusal = "Refused a redirect off the loopback over plain http: " + url;
    return false;
}

int CurlHopGuard::openSocket(void* self, int, curl_sockaddr* address) {
    auto* guard = static_cast<CurlHopGuard*>(self);
    if (guard->_hops > 0) {
        // libcurl's current URL is the hop's by now (it is set before the hop connects).
        char* current = nullptr;
        curlLibrary().easy_getinfo(static_cast<CURL*>(guard->_curl), CURLINFO_EFFECTIVE_URL, &current);
        const std::string url = current ? current : "";
        NetUrl hop;
        char text[INET6_ADDRSTRLEN] = {};
        const sockaddr* to = &address->addr;
        const void* raw = to->sa_family == AF_INET6
                              ? static_cast<const void*>(&reinterpret_cast<const sockaddr_in6*>(to)->sin6_addr)
                              : static_cast<const void*>(&reinterpret_cast<const sockaddr_in*>(to)->sin_addr);
        inet_ntop(to->sa_family, raw, text, sizeof text);
        if (!NetUrl::read(url, &hop, nullptr) ||
            !guard->keepsFirstHopRule(url, hop.scheme, NetUrl::isLoopbackAddress(text)))
            return CURL_SOCKET_BAD;
    }
    return ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

int CurlHopGuard::beforeRequest(void* self, char* primaryIp, char*, int, int) {
    auto* guard = static_cast<CurlHopGuard*>(self);
    CURL* curl = static_cast<CURL*>(guard->_curl);
    char* current = nullptr;
    curlLibrary().easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &current);
    const std::string url = current ? current : "";
    NetUrl hop;
    const bool https = NetUrl::read(url, &hop, nullptr) && hop.scheme == "https";
    if (https) {
        guard->_reachedHttps = true;
    } else if (guard->_reachedHttps) {
        // What went over TLS (a body, cookies, credentials) must not follow a redirect onto plain http.
        guard->_refusal = "Refused a redirect from https to http: " + url;
        return CURL_PREREQFUNC_ABORT;
    }
    // Checked again here: a hop over a connection kept from before opened no socket.
    const bool kept = guard->keepsFirstHopRule(url, https ? "https" : "http",
                                               NetUrl::isLoopbackAddress(primaryIp ? primaryIp : ""));
    ++guard->_hops;
    if (!kept) return CURL_PREREQFUNC_ABORT;
    std::string why;
    if (guard->rule && !guard->rule(url, primaryIp ? primaryIp : "", &why)) {
        guard->_refusal = why.empty() ? "Refused address: " + url : why;
        return CURL_PREREQFUNC_ABORT;
    }
    if (guard->cookies) {
        // Set for this hop only: the next hop gets its own (libcurl sends the option's text on every hop).
        // A value a header line cannot carry (a control byte a peer's cookie kept) sends no cookie at all.
        if (!RequestText::fieldValue(guard->cookies(url), &guard->_cookie, nullptr)) guard->_cookie = RequestText();
        curlLibrary().easy_setopt(curl, CURLOPT_COOKIE,
                                  guard->_cookie.empty() ? nullptr : guard->_cookie.checkedCString());
    }
    return CURL_PREREQFUNC_OK;
}

} // namespace network
} // namespace talvik2d
