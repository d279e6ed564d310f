#include "net/HttpClient.h"

#include <cstring>
#include <thread>

#include "net/CookieStore.h"
#include "net/CurlTransfer.h"
#include "net/HttpAsynConnection.h"
#include "runtime/Director.h"
#include "runtime/EngineTask.h"
#include "runtime/KeptCallback.h"

namespace talvik2d {
namespace network {

static HttpClient* s_httpClient = nullptr;

HttpClient* HttpClient::getInstance() {
    if (!s_httpClient) s_httpClient = new (std::nothrow) HttpClient();
    return s_httpClient;
}

HttpClient::HttpClient() : _requestSentinel(new HttpRequest()) { increaseThreadCount(); }

HttpClient::~HttpClient() {
    for (HttpResponse* response : _finishedRecords) delete response;
    delete _requestSentinel;
    if (!_cookieFilename.empty() && _cookie) _cookie->writeFile();
    if (s_httpClient == this) s_httpClient = nullptr;
}

void HttpClient::increaseThreadCount() {
    std::lock_guard<std::mutex> lock(_threadCountMutex);
    ++_threadCount;
}

void HttpClient::decreaseThreadCount() {
    bool last;
    {
        std::lock_guard<std::mutex> lock(_threadCountMutex);
        last = --_threadCount == 0;
    }
    if (last) delete this;
}

bool HttpClient::startNetworkThread() {
    if (_isInited) return true;
    CurlTransfer::globalInit();
    std::thread([this] { networkThread(); }).detach();
    _isInited = true;
    return true;
}

void HttpClient::send(HttpRequest* request) {
    startNetworkThread();
    if (!request) return;
    // Reference counts are not atomic: the response (which holds its request) is made here, on the engine
    // thread, the worker only fills it, and the completion that brings it back owns it and lets it go there.
    auto* response = new (std::nothrow) HttpResponse(request);
    if (!response) return;
    {
        std::lock_guard<std::mutex> lock(_requestQueueMutex);
        _requestQueue.push_back(Queued{response, NetworkWork::ThreadHold()});
    }
    _sleepCondition.notify_one();
}

void HttpClient::sendImmediate(HttpRequest* request) {
    if (!request) return;
    auto* response = new (std::nothrow) HttpResponse(request);
    if (!response) return;
    CurlTransfer::globalInit();
    std::thread([this, response, hold = NetworkWork::ThreadHold()]() mutable {
        networkThreadAlone(response);
        hold.release();
    }).detach();
}

void HttpClient::networkThread() {
    increaseThreadCount();
    for (;;) {
        std::unique_lock<std::mutex> lock(_requestQueueMutex);
        _sleepCondition.wait(lock, [this] { return !_requestQueue.empty(); });
        Queued next = std::move(_requestQueue.front());
        _requestQueue.erase(_requestQueue.begin());
        lock.unlock();
        HttpResponse* response = next.response;
        if (response->getRequest() == _requestSentinel) {
            _finishedRecords.push_back(response);
            break;
        }
        processResponse(response, _responseMessage);
        response->getRequest()->getCancellation()->markAnswered();
        // In the order sent: one thread hands them over one after another.
        Director::performInEngineThread([this, owned = OwnedRef<HttpResponse>(response)] { deliver(owned.get()); });
    }
    // Records left behind are released on the engine thread, where reference counts may change.
    std::vector<OwnedRef<HttpResponse>> left;
    std::vector<Queued> queued;
    {
        std::lock_guard<std::mutex> lock(_requestQueueMutex);
        queued.swap(_requestQueue);
    }
    for (Queued& entry : queued) left.emplace_back(entry.response);
    Director::performInEngineThread([left = std::move(left)] {});
    queued.clear();
    decreaseThreadCount();
}

void HttpClient::networkThreadAlone(HttpResponse* response) {
    increaseThreadCount();
    char responseMessage[256] = {};
    processResponse(response, responseMessage);
    response->getRequest()->getCancellation()->markAnswered();
    Director::performInEngineThread([this, owned = OwnedRef<HttpResponse>(response)] { deliver(owned.get()); });
    decreaseThreadCount();
}

void HttpClient::deliver(HttpResponse* response) {
    HttpRequest* request = response->getRequest();
    if (request->isEnded()) return; // its game ended: nothing of it reaches a later one
    if (request->getCallback()) {
        // The callback may give its request another one.
        callKeptCallback(request->getCallback(), this, response);
    } else if (request->getTarget() && request->getSelector()) {
        (request->getTarget()->*request->getSelector())(this, response);
    }
}

void HttpClient::processResponse(HttpResponse* response, char* responseMessage) {
    HttpRequest* request = response->getRequest();
    HttpAsynConnection connection;
    connection.srcURL = request->getUrl();
    connection.timeoutSeconds =
        request->getTimeoutSeconds() > 0 ? request->getTimeoutSeconds() : getTimeoutForConnect();
    connection.totalTimeoutSeconds = request->getTimeoutSeconds();
    connection.sslFile = request->getSslCaFile().empty() ? getSSLVerification() : request->getSslCaFile();
    connection.maxBodyBytes = getMaxResponseBodySize();
    connection.maxHeaderBytes = getMaxResponseHeaderBytes();
    connection.maxHeaderLines = getMaxResponseHeaderLines();
    connection.cancellation = request->getCancellation();
    connection.addressRule = request->getAddressRule();
    // Each hop gets the cookies of its own host and path, not those of the first address.
    connection.cookiesFor = [this](const std::string& url) {
        std::lock_guard<std::mutex> lock(_cookieFileMutex);
        return !_cookieFilename.empty() && _cookie ? _cookie->cookieHeaderForUrl(url) : std::string();
    };
    std::vector<char> body;
    if (!connection.startRequest(request) || !connection.takeBody(&body, response->getBodyShare())) {
        std::strncpy(responseMessage, connection.connError.c_str(), 255);
        responseMessage[255] = '\0';
        response->setResponseCode(-1);
        response->setSucceeded(false);
        response->setErrorBuffer(responseMessage);
        return;
    }
    response->setResponseCode(connection.responseCode);
    {
        std::lock_guard<std::mutex> lock(_cookieFileMutex);
        if (!_cookieFilename.empty() && _cookie) {
            for (const std::string& value : connection.setCookies)
                _cookie->addFromSetCookie(value, connection.effectiveUrl);
        }
    }
    const std::string block = connection.headerBlock();
    response->getResponseHeader()->insert(response->getResponseHeader()->end(), block.begin(), block.end());
    response->getResponseData()->swap(body);
    response->setSucceeded(true);
}

void HttpClient::setTimeoutForConnect(int seconds) {
    std::lock_guard<std::mutex> lock(_timeoutForConnectMutex);
    _timeoutForConnect = seconds;
}

int HttpClient::getTimeoutForConnect() {
    std::lock_guard<std::mutex> lock(_timeoutForConnectMutex);
    return _timeoutForConnect;
}

void HttpClient::setTimeoutForRead(int seconds) {
    std::lock_guard<std::mutex> lock(_timeoutForReadMutex);
    _timeoutForRead = seconds;
}

int HttpClient::getTimeoutForRead() {
    std::lock_guard<std::mutex> lock(_timeoutForReadMutex);
    return _timeoutForRead;
}

void HttpClient::enableCookies(const std::string& cookieFileName) {
    std::lock_guard<std::mutex> lock(_cookieFileMutex);
    _cookieFilename = cookieFileName;
    if (!_cookie) _cookie.reset(new CookieStore());
    _cookie->setFileName(cookieFileName);
}

std::string HttpClient::getCookieFilename() {
    std::lock_guard<std::mutex> lock(_cookieFileMutex);
    return _cookieFilename;
}

void HttpClient::visitCookieStore(const std::function<void(CookieStore&)>& visit) {
    std::lock_guard<std::mutex> lock(_cookieFileMutex);
    if (!_cookieFilename.empty() && _cookie) visit(*_cookie);
}

void HttpClient::setSSLVerification(const std::string& caFile) {
    std::lock_guard<std::mutex> lock(_sslCaFileMutex);
    _sslCaFilename = caFile;
}

std::string HttpClient::getSSLVerification() {
    std::lock_guard<std::mutex> lock(_sslCaFileMutex);
    return _sslCaFilename;
}

} // namespace network
} // namespace talvik2d
