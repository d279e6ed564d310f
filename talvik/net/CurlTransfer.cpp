#include "net/CurlTransfer.h"

#include <mutex>

#include "net/CurlLibrary.h"

namespace talvik2d {
namespace network {

void CurlTransfer::globalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curlLibrary().global_init(CURL_GLOBAL_DEFAULT); });
}

bool CurlTransfer::applyCommonOptions(void* curlHandle, const CurlTransferOptions& options) {
    CURL* curl = static_cast<CURL*>(curlHandle);
    bool ok = curlLibrary().easy_setopt(curl, CURLOPT_URL, options.url.c_str()) == CURLE_OK;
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
        ok &= curlLibrary().easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L) == CURLE_OK;
        ok &= curlLibrary().easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, options.lowSpeedTime) == CURLE_OK;
    }
    return ok;
}

} // namespace network
} // namespace talvik2d
