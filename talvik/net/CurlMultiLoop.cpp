#include "net/CurlMultiLoop.h"

#include "net/CurlLibrary.h"
#include "net/CurlTransfer.h"

namespace talvik2d {
namespace network {

CurlMultiLoop::CurlMultiLoop() {
    CurlTransfer::globalInit();
    _multi = curlLibrary().multi_init();
}

CurlMultiLoop::~CurlMultiLoop() { curlLibrary().multi_cleanup(static_cast<CURLM*>(_multi)); }

int CurlMultiLoop::add(void* easy) {
    return curlLibrary().multi_add_handle(static_cast<CURLM*>(_multi), static_cast<CURL*>(easy));
}

void CurlMultiLoop::remove(void* easy) {
    curlLibrary().multi_remove_handle(static_cast<CURLM*>(_multi), static_cast<CURL*>(easy));
}

bool CurlMultiLoop::wait() {
    long timeoutMs = -1;
    curlLibrary().multi_timeout(static_cast<CURLM*>(_multi), &timeoutMs);
    if (timeoutMs < 0 || timeoutMs > 1000) timeoutMs = 1000;
    // curl_multi_poll sleeps even without sockets and can be woken, so the worker never spins.
    return curlLibrary().multi_poll(static_cast<CURLM*>(_multi), nullptr, 0, static_cast<int>(timeoutMs), nullptr) ==
           CURLM_OK;
}

bool CurlMultiLoop::perform() {
    int running = 0;
    CURLMcode code;
    do {
        code = curlLibrary().multi_perform(static_cast<CURLM*>(_multi), &running);
    } while (code == CURLM_CALL_MULTI_PERFORM);
    return code == CURLM_OK;
}

void CurlMultiLoop::takeFinished(const std::function<void(void* easy, int result)>& done) {
    int left = 0;
    while (CURLMsg* message = curlLibrary().multi_info_read(static_cast<CURLM*>(_multi), &left)) {
        if (message->msg != CURLMSG_DONE) continue;
        CURL* easy = message->easy_handle;
        const int result = message->data.result;
        curlLibrary().multi_remove_handle(static_cast<CURLM*>(_multi), easy);
        done(easy, result);
    }
}

void CurlMultiLoop::wakeup() { curlLibrary().multi_wakeup(static_cast<CURLM*>(_multi)); }

const char* CurlMultiLoop::multiErrorText(int code) {
    return curlLibrary().multi_strerror(static_cast<CURLMcode>(code));
}

const char* CurlMultiLoop::easyErrorText(int code) { return curlLibrary().easy_strerror(static_cast<CURLcode>(code)); }

} // namespace network
} // namespace talvik2d
