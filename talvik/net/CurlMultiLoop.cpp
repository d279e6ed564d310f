#include "net/CurlMultiLoop.h"

#include <curl/curl.h>

#include "net/CurlTransfer.h"

namespace talvik2d {
namespace network {

CurlMultiLoop::CurlMultiLoop() {
    CurlTransfer::globalInit();
    _multi = curl_multi_init();
}

CurlMultiLoop::~CurlMultiLoop() { curl_multi_cleanup(static_cast<CURLM*>(_multi)); }

int CurlMultiLoop::add(void* easy) {
    return curl_multi_add_handle(static_cast<CURLM*>(_multi), static_cast<CURL*>(easy));
}

void CurlMultiLoop::remove(void* easy) {
    curl_multi_remove_handle(static_cast<CURLM*>(_multi), static_cast<CURL*>(easy));
}

bool CurlMultiLoop::wait() {
    long timeoutMs = -1;
    curl_multi_timeout(static_cast<CURLM*>(_multi), &timeoutMs);
    if (timeoutMs < 0 || timeoutMs > 1000) timeoutMs = 1000;
    // curl_multi_poll sleeps even without sockets and can be woken, so the worker never spins.
    return curl_multi_poll(static_cast<CURLM*>(_multi), nullptr, 0, static_cast<int>(timeoutMs), nullptr) == CURLM_OK;
}

bool CurlMultiLoop::perform() {
    int running = 0;
    CURLMcode code;
    do {
        code = curl_multi_perform(static_cast<CURLM*>(_multi), &running);
    } while (code == CURLM_CALL_MULTI_PERFORM);
    return code == CURLM_OK;
}

void CurlMultiLoop::takeFinished(const std::function<void(void* easy, int result)>& done) {
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(static_cast<CURLM*>(_multi), &left)) {
        if (message->msg != CURLMSG_DONE) continue;
        CURL* easy = message->easy_handle;
        const int result = message->data.result;
        curl_multi_remove_handle(static_cast<CURLM*>(_multi), easy);
        done(easy, result);
    }
}

void CurlMultiLoop::wakeup() { curl_multi_wakeup(static_cast<CURLM*>(_multi)); }

const char* CurlMultiLoop::multiErrorText(int code) { return curl_multi_strerror(static_cast<CURLMcode>(code)); }

const char* CurlMultiLoop::easyErrorText(int code) { return curl_easy_strerror(static_cast<CURLcode>(code)); }

} // namespace network
} // namespace talvik2d
