#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "net/CurlTransfer.h"
#include "net/HttpRequest.h"
#include "net/HttpResponse.h"

namespace talvik2d {

namespace network {

class CookieStore;

// The process-wide HTTP client: one network thread for queued requests, one detached thread per
// immediate request; responses are delivered on the engine thread in a scheduler update.
class HttpClient {
public:
    static HttpClient* getInstance();

    // Queued: performed one after another on the network thread, delivered in order.
    void send(HttpRequest* request);
    // Performed at once on a thread of its own.
    void sendImmediate(HttpRequest* request);

    void setTimeoutForConnect(int seconds);
    int getTimeoutForConnect();
    void setTimeoutForRead(int seconds);
    int getTimeoutForRead();
    // The longest response body taken (after decoding); a longer one fails the request. 0: no bound.
    static constexpr size_t kDefaultMaxResponseBodySize = size_t(64) << 20;
    void setMaxResponseBodySize(size_t bytes) { _maxResponseBodySize = bytes; }
    size_t getMaxResponseBodySize() const { return _maxResponseBodySize; }
    // The most header and trailer bytes and lines one request takes, over all its responses; past either the
    // request fails. 0: no bound.
    void setMaxResponseHeaderBytes(size_t bytes) { _maxResponseHeaderBytes = bytes; }
    size_t getMaxResponseHeaderBytes() const { return _maxResponseHeaderBytes; }
    void setMaxResponseHeaderLines(size_t lines) { _maxResponseHeaderLines = lines; }
    size_t getMaxResponseHeaderLines() const { return _maxResponseHeaderLines; }
    // Turns the client's own cookie store on; the file is written when the client is destroyed.
    void enableCookies(const std::string& cookieFileName);
    std::string getCookieFilename();
    // A PEM file of certificates that becomes the only trust anchor of https requests; empty: the system's.
    void setSSLVerification(const std::string& caFile);
    std::string getSSLVerification();
    // Runs a function on the cookie store under its mutex (nothing when cookies are off).
    void visitCookieStore(const std::function<void(CookieStore&)>& visit);

    // Performs the response's request on the calling thread and fills the response.
    void processResponse(HttpResponse* response, char* responseMessage);

    void increaseThreadCount();
    void decreaseThreadCount();

protected:
    HttpClient();
    virtual ~HttpClient();

private:
    bool startNetworkThread();
    void networkThread();
    void networkThreadAlone(HttpResponse* response);
    void deliver(HttpResponse* response);

    bool _isInited = false;
    int _timeoutForConnect = 30;
    std::mutex _timeoutForConnectMutex;
    int _timeoutForRead = 60;
    std::mutex _timeoutForReadMutex;
    std::atomic<size_t> _maxResponseBodySize{kDefaultMaxResponseBodySize};
    std::atomic<size_t> _maxResponseHeaderBytes{HeaderLineBound::kDefaultMaxBytes};
    std::atomic<size_t> _maxResponseHeaderLines{HeaderLineBound::kDefaultMaxLines};
    int _threadCount = 0;
    std::mutex _threadCountMutex;
    // A queued response (it holds its request) and the queue thread's hold on it, given back once it is handed over.
    struct Queued {
        HttpResponse* response;
        NetworkWork::ThreadHold hold;
    };
    std::vector<Queued> _requestQueue;
    std::vector<HttpResponse*> _finishedRecords; // the sentinel's response, network thread only
    std::mutex _requestQueueMutex;
    std::string _cookieFilename;
    std::mutex _cookieFileMutex;
    std::string _sslCaFilename;
    std::mutex _sslCaFileMutex;
    std::unique_ptr<CookieStore> _cookie;
    std::condition_variable_any _sleepCondition;
    char _responseMessage[256] = {};
    HttpRequest* _requestSentinel;
};

} // namespace network
} // namespace talvik2d
