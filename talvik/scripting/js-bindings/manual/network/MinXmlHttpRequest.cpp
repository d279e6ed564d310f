// The native side of a script XMLHttpRequest: a class of the global object with callbacks kept across
// frames on its script object, outside the class tables.
#include "scripting/js-bindings/manual/network/MinXmlHttpRequest.h"

#include <js/Object.h>

#include <algorithm>
#include <chrono>
#include <cctype>
#include <cstdio>
#include <sstream>

#include "net/HttpClient.h"
#include "net/HttpRequest.h"
#include "net/RequestText.h"
#include "runtime/CallWatchdog.h"
#include "runtime/Director.h"
#include "runtime/Scheduler.h"
#include "scripting/js-bindings/manual/objects/JSBProxy.h"
#include "scripting/js-bindings/manual/host/ScriptErrorReport.h"
#include "scripting/js-bindings/manual/host/ScriptingCore.h"

namespace talvik2d {

using network::HttpClient;
using network::HttpRequest;
using network::HttpResponse;

MinXmlHttpRequest::MinXmlHttpRequest(JSContext* cx) : _cx(cx), _httpRequest(new HttpRequest()) {
    _scheduler = Director::getInstance()->getScheduler();
    _scheduler->retain();
}

MinXmlHttpRequest::~MinXmlHttpRequest() {
    _scheduler->unscheduleAllForTarget(this); // the timeout update must not outlive the object
    _scheduler->release();
    if (_httpRequest) _httpRequest->release();
}

HttpRequest* MinXmlHttpRequest::freshRequest() {
    // The record handed to the client is no longer ours: a reused object gets a new one.
    if (!_httpRequest) _httpRequest = new HttpRequest();
    return _httpRequest;
}

// True when the text holds a byte no request carries raw (a control byte, a space, DEL).
static bool xmlHttpRequestHasControl(const std::string& text) {
    return std::any_of(text.begin(), text.end(), [](unsigned char c) { return c <= 0x20 || c == 0x7f; });
}

bool MinXmlHttpRequest::open(const std::string& method, const std::string& given, bool async, std::string* why) {
    // Checked before anything changes: a method that is no token, or a URL whose host part holds a control
    // byte, fails the call; the path and query go percent-encoded. Another URL the check refuses (no host, a
    // backslash in its host part, one the parser cannot read) is kept as given: send() then fails it as an
    // unreachable server fails, and nothing is sent.
    network::RequestText checkedMethod, checkedUrl;
    if (!network::RequestText::token(method, &checkedMethod, why)) {
        if (why) *why = "Invalid method: " + *why;
        return false;
    }
    std::string refusal;
    const bool taken = network::RequestText::url(given, &checkedUrl, &refusal);
    if (!taken && xmlHttpRequestHasControl(given)) {
        if (why) *why = refusal;
        return false;
    }
    const std::string& url = taken ? checkedUrl.text() : given;
    _url = url;
    _meth = method;
    _readyState = 1;
    _isAsync = async;
    if (url.size() > 5 && url.compare(url.size() - 5, 5, ".json") == 0) _responseKind = ResponseKind::JSON;
    HttpRequest::Type type = HttpRequest::Type::UNKNOWN;
    if (method == "get" || method == "GET")
        type = HttpRequest::Type::GET;
    else if (method == "post" || method == "POST")
        type = HttpRequest::Type::POST;
    else if (method == "put" || method == "PUT")
        type = HttpRequest::Type::PUT;
    else if (method == "delete" || method == "DELETE")
        type = HttpRequest::Type::DELETE;
    HttpRequest* request = freshRequest();
    request->setRequestType(type);
    request->setUrl(url);
    std::printf("[XMLHttpRequest] %s %s\n", method.c_str(), url.c_str());
    std::fflush(stdout);
    _status = 0;
    _isAborted = false;
    return true;
}

bool MinXmlHttpRequest::addRequestHeader(const std::string& name, const std::string& value, std::string* why) {
    network::RequestText line;
    if (!network::RequestText::headerLine(name, value, &line, why)) return false;
    auto found = _requestHeaders.find(name);
    if (found != _requestHeaders.end())
        found->second += "," + value;
    else
        _requestHeaders[name] = value;
    return true;
}

void MinXmlHttpRequest::setRequestBody(const char* bytes, size_t length) {
    if (length == 0) return;
    if (_meth == "post" || _meth == "POST" || _meth == "put" || _meth == "PUT") {
        freshRequest()->setRequestData(bytes, length);
    }
}

void MinXmlHttpRequest::applyRequestHeaders() {
    std::vector<std::string> lines;
    for (const auto& header : _requestHeaders) lines.push_back(header.first + ": " + header.second);
    if (!lines.empty()) freshRequest()->setHeaders(lines);
}

void MinXmlHttpRequest::sendRequest() {
    HttpRequest* request = freshRequest();
    request->setResponseCallback(this,
                                 static_cast<network::HttpResponseSelector>(&MinXmlHttpRequest::handleRequestResponse));
    stopTransfer(); // a request sent again: the one before is no longer heard
    _transfer = request->getCancellation();
    HttpClient::getInstance()->sendImmediate(request);
    request->release();
    _httpRequest = nullptr;
}

void MinXmlHttpRequest::stopTransfer() {
    if (_transfer) _transfer->cancel();
    _transfer.reset();
}

void MinXmlHttpRequest::send(const std::vector<char>* body) {
    retain();
    _responseHeaders.clear();
    _errorFlag = false;
    HttpRequest* request = freshRequest();
    if (request->getUrl().empty() && !_url.empty()) open(_meth, _url, _isAsync, nullptr);
    if (body) setRequestBody(body->data(), body->size());
    applyRequestHeaders();
    sendRequest();
    callScriptCallback(ONLOADSTART);
    if (_timeout != 0) {
        // The request waits on the world, not on the game: its time is the machine's, whatever the frames'
        // clock does (a fixed step, a time scale), counted from this send.
        _sentAt = network::HttpCancellation::Clock::now();
        _elapsedTime = 0;
        _scheduler->scheduleUpdate<MinXmlHttpRequest>(this, 0, false);
    }
    release();
}

void MinXmlHttpRequest::abort() {
    retain();
    _isAborted = true;
    _readyState = 0;
    stopTransfer();
    callScriptCallback(ONABORT);
    release();
}

void MinXmlHttpRequest::parseHeaderLine(const std::string& line) {
    const size_t colon = line.find(':');
    if (colon != std::string::npos) {
        std::string name = line.substr(0, colon);
        std::string value = line.substr(colon + 1);
        if (!value.empty() && value.back() == '\n') value.pop_back();
        if (!value.empty() && value[0] == ' ') value.erase(0, 1);
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        // A field the reply repeats is one value, its lines joined as a browser joins them.
        const auto [field, added] = _responseHeaders.emplace(name, value);
        if (!added) field->second += ", " + value;
        return;
    }
    std::vector<std::string> words;
    std::istringstream stream(line);
    for (std::string word; std::getline(stream, word, ' ');) words.push_back(word);
    for (size_t i = 0; i < words.size(); ++i) {
        if (words[i].find("HTTP") == std::string::npos) continue;
        const std::string code = i + 1 < words.size() ? words[i + 1] : "";
        const std::string reason = i + 2 < words.size() ? words[i + 2] : "";
        _statusText = code + " " + reason;
    }
}

void MinXmlHttpRequest::handleRequestResponse(HttpClient*, HttpResponse* response) {
    // The answer to a request given up since (aborted, timed out, sent again) is not heard: it must neither
    // stand for a later request nor stop a timeout still counting.
    if (!_transfer || !response->getRequest() || response->getRequest()->getCancellation() != _transfer) return;
    _transfer.reset();
    retain();
    _elapsedTime = 0;
    _scheduler->unscheduleAllForTarget(this);
    if (_isAborted || _readyState == 0) {
        release();
        return;
    }
    if (!response->isSucceeded() && (response->getResponseCode() == 0 || response->getResponseCode() == -1)) {
        _errorFlag = true;
        _status = 0;
        _statusText.clear();
        callScriptCallback(ONERROR);
        callScriptCallback(ONLOADEND);
        release();
        return;
    }
    const std::vector<char>& header = *response->getResponseHeader();
    std::string block(header.begin(), header.end());
    std::istringstream lines(block);
    for (std::string line; std::getline(lines, line, '\n');) parseHeaderLine(line);
    _status = response->getResponseCode();
    _readyState = 4;
    // Taken over, not copied: a large body is held once (the client left room for the NUL).
    _data.swap(*response->getResponseData());
    _data.push_back('\0');
    callScriptCallback(ONREADYSTATECHANGE);
    callScriptCallback(ONLOAD);
    callScriptCallback(ONLOADEND);
    release();
}

void MinXmlHttpRequest::update(float /*dt*/) {
    using Clock = network::HttpCancellation::Clock;
    const Clock::time_point now = Clock::now();
    _elapsedTime = std::chrono::duration<float>(now - _sentAt).count();
    if (_elapsedTime * 1000 >= static_cast<float>(_timeout)) {
        // An answer that came before the deadline is on its way to this frame's delivery: it is heard, not the
        // timeout (frames the director held back, paused, came after it).
        const Clock::time_point deadline = _sentAt + std::chrono::milliseconds(_timeout);
        if (_transfer && _transfer->answeredBy(deadline)) return;
        retain();
        _scheduler->unscheduleAllForTarget(this);
        _elapsedTime = 0;
        _readyState = 0;
        stopTransfer();
        callScriptCallback(ONTIMEOUT);
        release();
    }
}

void MinXmlHttpRequest::callScriptCallback(Callback which) {
    JSBProxy* proxy = jsb_proxy_for_native(this);
    if (!proxy || !proxy->obj) return;
    JS::RootedObject obj(_cx, proxy->obj);
    JSAutoRealm realm(_cx, obj);
    JS::RootedValue callback(_cx, JS::GetReservedSlot(obj, JSB_FIRST_OWN_SLOT + which));
    if (!callback.isObject()) return;
    JS::RootedValue result(_cx);
    CallWatchdog::Call call;
    jsb_call_reporting(_cx, JS::UndefinedHandleValue, callback, JS::HandleValueArray::empty(), &result);
}

} // namespace talvik2d
