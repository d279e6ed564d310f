#pragma once

// The native side of a script XMLHttpRequest: a class of the global object outside the class tables.
#include <jsapi.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "runtime/Ref.h"

namespace talvik2d {

class Scheduler;

namespace network {
class HttpCancellation;
class HttpClient;
class HttpRequest;
class HttpResponse;
} // namespace network

// The native side of a script XMLHttpRequest: settings, callbacks (kept on the script object) and the last
// response. Requests go through HttpClient::sendImmediate; the response arrives on the engine thread.
class MinXmlHttpRequest : public Ref {
public:
    enum class ResponseKind : int { TEXT = 0, ARRAY_BUFFER = 1, JSON = 4 };
    // The callbacks, in the order of their reserved slots on the script object.
    enum Callback { ONLOADSTART, ONABORT, ONERROR, ONLOAD, ONLOADEND, ONTIMEOUT, ONREADYSTATECHANGE, CALLBACK_COUNT };

    explicit MinXmlHttpRequest(JSContext* cx);
    ~MinXmlHttpRequest() override;

    // False (why set, nothing changed) when the method is no token or the URL is refused (RequestText::url).
    bool open(const std::string& method, const std::string& url, bool async, std::string* why);
    // False when the body is not one a request can carry (the call then fails).
    void send(const std::vector<char>* body);
    void abort();
    // False (why set) when the name is no token or the value holds a control byte (RequestText::headerLine).
    bool addRequestHeader(const std::string& name, const std::string& value, std::string* why);
    void handleRequestResponse(network::HttpClient* client, network::HttpResponse* response);
    void parseHeaderLine(const std::string& line);
    void callScriptCallback(Callback which);
    void update(float dt);

    std::map<std::string, std::string>& responseHeaders() { return _responseHeaders; }
    int readyState() const { return _readyState; }
    int64_t status() const { return _status; }
    const std::string& statusText() const { return _statusText; }
    const std::vector<char>& data() const { return _data; }
    bool hasError() const { return _errorFlag; }
    ResponseKind responseKind() const { return _responseKind; }
    void setResponseKind(ResponseKind kind) { _responseKind = kind; }
    unsigned long long timeout() const { return _timeout; }
    void setTimeout(unsigned long long milliseconds) { _timeout = milliseconds; }
    bool withCredentials() const { return _withCredentials; }
    void setWithCredentials(bool value) { _withCredentials = value; }

private:
    void setRequestBody(const char* bytes, size_t length);
    void applyRequestHeaders();
    void sendRequest();
    network::HttpRequest* freshRequest();
    // Ends the transfer under way, if any: a request the script was told of (timed out, aborted) keeps no
    // connection or thread.
    void stopTransfer();

    std::string _url;
    JSContext* _cx;
    std::string _meth;
    std::vector<char> _data; // the last body, with one NUL after it
    int _readyState = 0;
    int64_t _status = 0;
    std::string _statusText;
    ResponseKind _responseKind = ResponseKind::TEXT;
    unsigned long long _timeout = 0;
    float _elapsedTime = 0;                                     // seconds of real time since the send
    std::chrono::steady_clock::time_point _sentAt;
    bool _isAsync = false;
    network::HttpRequest* _httpRequest;                   // null once handed to the client
    std::shared_ptr<network::HttpCancellation> _transfer; // the request handed over last, until its answer
    bool _withCredentials = true;
    bool _errorFlag = false;
    std::map<std::string, std::string> _responseHeaders;
    std::map<std::string, std::string> _requestHeaders;
    bool _isAborted = false;
    Scheduler* _scheduler;
};

} // namespace talvik2d
