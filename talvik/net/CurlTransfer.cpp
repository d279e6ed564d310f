#include "net/CurlTransfer.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <mutex>

#include "net/CurlLibrary.h"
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

bool HeaderLineBound::take(size_t length) {
    _bytes += length;
    ++_lines;
    if ((_maxBytes && _bytes > _maxBytes) || (_maxLines && _lines > _maxLines)) _exceeded = true;
    return !_exceeded;
}

std::string HeaderLineBound::refusal() const {
    if (_maxLines && _lines > _maxLines) return "Response header lines past " + std::to_string(_maxLines) + " lines";
    return "Response header lines past " + std::to_string(_maxBytes) + " bytes";
}

bool CurlHopGuard::attach(void* curlHandle) {
    _curl = curlHandle;
    _reachedHttps = false;
    _refusal.clear();
    CURL* curl = static_cast<CURL*>(curlHandle);
    bool ok = curlLibrary().easy_setopt(curl, CURLOPT_PREREQFUNCTION, &CurlHopGuard::beforeRequest) == CURLE_OK;
    ok &= curlLibrary().easy_setopt(curl, CURLOPT_PREREQDATA, this) == CURLE_OK;
    return ok;
}

int CurlHopGuard::beforeRequest(void* self, char* primaryIp, char*, int, int) {
    auto* guard = static_cast<CurlHopGuard*>(self);
    CURL* curl = static_cast<CURL*>(guard->_curl);
    char* current = nullptr;
    curlLibrary().easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &current);
    const std::string url = current ? current : "";
    std::string scheme = url.substr(0, url.find(':'));
    for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (scheme == "https") {
        guard->_reachedHttps = true;
    } else if (guard->_reachedHttps) {
        // What went over TLS (a body, cookies, credentials) must not follow a redirect onto plain http.
        guard->_refusal = "Refused a redirect from https to http: " + url;
        return CURL_PREREQFUNC_ABORT;
    }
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
