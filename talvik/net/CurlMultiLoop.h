#pragma once

#include <functional>

namespace talvik2d {
namespace network {

// One libcurl multi handle driven by one worker thread: the transfer loop the downloaders share.
// Easy handles are CURL* kept as void*, so this header stays free of curl's.
class CurlMultiLoop {
public:
    CurlMultiLoop();
    ~CurlMultiLoop();
    CurlMultiLoop(const CurlMultiLoop&) = delete;
    CurlMultiLoop& operator=(const CurlMultiLoop&) = delete;

    // The multi code, 0 on success.
    int add(void* easy);
    void remove(void* easy);
    // Waits for socket activity for at most libcurl's suggested time (1 s when it has none); false on failure.
    bool wait();
    // Runs the transfers; false on a failure of the multi interface.
    bool perform();
    // Calls done(easy, result code) for every finished transfer, after removing it from the loop.
    void takeFinished(const std::function<void(void* easy, int result)>& done);
    // Ends a wait from another thread.
    void wakeup();
    static const char* multiErrorText(int code);
    static const char* easyErrorText(int code);

private:
    void* _multi;
};

} // namespace network
} // namespace talvik2d
