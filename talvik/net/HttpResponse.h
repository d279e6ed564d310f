#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "net/HttpRequest.h"
#include "net/NetworkBudget.h"

namespace talvik2d {
namespace network {

// The answer to one HttpRequest, written by one worker thread and read on the engine thread.
class HttpResponse : public Ref {
public:
    explicit HttpResponse(HttpRequest* request) : _request(request) {
        if (_request) _request->retain();
    }
    ~HttpResponse() override {
        if (_request) _request->release();
    }

    HttpRequest* getRequest() const { return _request; }
    bool isSucceeded() const { return _succeeded; }
    void setSucceeded(bool value) { _succeeded = value; }
    std::vector<char>* getResponseData() { return &_responseData; }
    std::vector<char>* getResponseHeader() { return &_responseHeader; }
    int64_t getResponseCode() const { return _responseCode; }
    void setResponseCode(int64_t code) { _responseCode = code; }
    // The body's part of the process's network budget: held until the response goes, after its delivery.
    NetworkBudgetShare* getBodyShare() { return &_bodyShare; }
    const std::string& getErrorBuffer() const { return _errorBuffer; }
    void setErrorBuffer(const std::string& text) { _errorBuffer = text; }

private:
    HttpRequest* _request;
    bool _succeeded = false;
    std::vector<char> _responseData;
    std::vector<char> _responseHeader;
    int64_t _responseCode = 0;
    std::string _errorBuffer;
    NetworkBudgetShare _bodyShare;
};

} // namespace network
} // namespace talvik2d
