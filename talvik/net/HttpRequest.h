#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "net/NetworkWork.h"
#include "runtime/Ref.h"

namespace talvik2d {
namespace network {

class HttpClient;
class HttpResponse;

using HttpResponseCallback = std::function<void(HttpClient*, HttpResponse*)>;
using HttpResponseSelector = void (Ref::*)(HttpClient*, HttpResponse*);
// Checked on the client's thread for every address a request goes to, redirects included, with the address
// connected to; false (with why set) ends the request there, before anything is sent.
using HttpAddressRule = std::function<bool(const std::string& url, const std::string& address, std::string* why)>;

// Ends a request's transfer from any thread (the script's timeout or abort): the transfer stops at once and
// gives back its connection and thread; the response then arrives as a failure.
class HttpCancellation {
public:
    void cancel() {
        std::lock_guard<std::mutex> lock(_mutex);
        _cancelled = true;
        if (_wake) _wake();
    }
    bool isCancelled() {
        std::lock_guard<std::mutex> lock(_mutex);
        return _cancelled;
    }
    // The running transfer's wake-up (its thread), or none once it ended; cancel() calls it under the lock,
    // so a transfer that has detached is never woken.
    void setWake(const std::function<void()>& wake) {
        std::lock_guard<std::mutex> lock(_mutex);
        _wake = wake;
    }
    // When the transfer ended, answered or failed, on the clock a script's timeout counts: an answer that came in
    // time is heard even when the game's frames (a paused director) delivered it late.
    using Clock = std::chrono::steady_clock;
    void markAnswered() {
        std::lock_guard<std::mutex> lock(_mutex);
        _answeredAt = Clock::now();
        _answered = true;
    }
    bool answeredBy(Clock::time_point deadline) {
        std::lock_guard<std::mutex> lock(_mutex);
        return _answered && _answeredAt <= deadline;
    }

private:
    std::mutex _mutex;
    bool _cancelled = false;
    bool _answered = false;
    Clock::time_point _answeredAt;
    std::function<void()> _wake;
};

// One HTTP request: filled by the caller, then only read by the client's threads. A member of NetworkWork:
// ended, its transfer is cancelled and its response never delivered (no callback, no target called).
class HttpRequest : public Ref, public NetworkWork {
public:
    enum class Type : int { GET = 0, POST = 1, PUT = 2, DELETE = 3, UNKNOWN = 4 };

    HttpRequest() = default;
    ~HttpRequest() override {
        if (_target) _target->release();
    }

    void setRequestType(Type type) { _requestType = type; }
    Type getRequestType() const { return _requestType; }

    void setUrl(const std::string& url) { _url = url; }
    const std::string& getUrl() const { return _url; }

    void setRequestData(const char* data, size_t length) { _requestData.assign(data, data + length); }
    char* getRequestData() { return _requestData.empty() ? nullptr : _requestData.data(); }
    size_t getRequestDataSize() const { return _requestData.size(); }

    void setTag(const std::string& tag) { _tag = tag; }
    const std::string& getTag() const { return _tag; }

    void setUserData(void* userData) { _userData = userData; }
    void* getUserData() const { return _userData; }

    void setResponseCallback(Ref* target, HttpResponseSelector selector) {
        if (target) target->retain();
        if (_target) _target->release();
        _target = target;
        _selector = selector;
    }
    void setResponseCallback(const HttpResponseCallback& callback) { _callback = callback; }

    Ref* getTarget() const { return _target; }
    HttpResponseSelector getSelector() const { return _selector; }
    const HttpResponseCallback& getCallback() const { return _callback; }

    void setHeaders(const std::vector<std::string>& headers) { _headers = headers; }
    const std::vector<std::string>& getHeaders() const { return _headers; }
    // This request's own timeout in seconds (connect, stall and the whole transfer); 0 keeps the client's.
    void setTimeoutSeconds(long seconds) { _timeoutSeconds = seconds; }
    long getTimeoutSeconds() const { return _timeoutSeconds; }
    // This request's own trust anchor (a PEM file); empty keeps the client's.
    void setSslCaFile(const std::string& caFile) { _sslCaFile = caFile; }
    const std::string& getSslCaFile() const { return _sslCaFile; }
    void setAddressRule(const HttpAddressRule& rule) { _addressRule = rule; }
    const HttpAddressRule& getAddressRule() const { return _addressRule; }
    // Stops the transfer (safe from any thread, also before or after it runs).
    void cancel() { _cancellation->cancel(); }
    const std::shared_ptr<HttpCancellation>& getCancellation() const { return _cancellation; }
    // Ended with the game's network work: its response is dropped undelivered. Engine thread.
    bool isEnded() const { return _ended; }

private:
    void endWork() override {
        _ended = true;
        cancel();
    }

    Type _requestType = Type::UNKNOWN;
    std::string _url;
    std::vector<char> _requestData;
    std::string _tag;
    Ref* _target = nullptr;
    HttpResponseSelector _selector = nullptr;
    HttpResponseCallback _callback;
    void* _userData = nullptr;
    std::vector<std::string> _headers;
    long _timeoutSeconds = 0;
    std::string _sslCaFile;
    HttpAddressRule _addressRule;
    std::shared_ptr<HttpCancellation> _cancellation = std::make_shared<HttpCancellation>();
    bool _ended = false;
};

} // namespace network
} // namespace talvik2d
