#include "net/HttpAsynConnection.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "net/CurlLibrary.h"
#include "net/CurlMultiLoop.h"
#include "net/CurlTransfer.h"
#include "net/HttpRequest.h"
#include "net/RequestText.h"
#include "runtime/Log.h"

namespace talvik2d {
namespace network {

// Returning less than was handed over ends the transfer.
static size_t httpConnectionHeader(char* data, size_t size, size_t count, void* user) {
    return static_cast<HttpAsynConnection*>(user)->onHeaderLine(data, size * count) ? size * count : 0;
}

static size_t httpConnectionData(char* data, size_t size, size_t count, void* user) {
    return static_cast<HttpAsynConnection*>(user)->onBodyData(data, size * count) ? size * count : 0;
}

// Pieces grow with the body (a small reply takes little), up to this size.
static constexpr size_t kLargestBodyPiece = size_t(1) << 20;

bool HttpAsynConnection::onBodyData(const char* data, size_t length) {
    if (maxBodyBytes && length > maxBodyBytes - _bodySize) {
        bodyTooLarge = true;
        return false;
    }
    if (_bodyPieces.empty() || _bodyPieces.back().capacity() - _bodyPieces.back().size() < length) {
        size_t room = std::max(length, std::min(kLargestBodyPiece, std::max<size_t>(16384, _bodySize)));
        // A declared length (within the bound) is taken at once: one buffer, handed over as it is, never copied.
        if (_bodyPieces.empty() && maxBodyBytes && _declaredLength > 0)
            room = std::max(room, std::min(_declaredLength, maxBodyBytes) + 1);
        if (!_bodyShare.grow(room)) {
            overBudget = true;
            return false;
        }
        _bodyPieces.emplace_back();
        _bodyPieces.back().reserve(room);
    }
    _bodyPieces.back().insert(_bodyPieces.back().end(), data, data + length);
    _bodySize += length;
    return true;
}

void HttpAsynConnection::clearBody() {
    std::vector<std::vector<char>>().swap(_bodyPieces);
    _bodySize = 0;
    _bodyShare.release();
}

bool HttpAsynConnection::takeBody(std::vector<char>* out, NetworkBudgetShare* share) {
    if (_bodyPieces.size() == 1 && _bodyPieces[0].capacity() > _bodySize) {
        out->swap(_bodyPieces[0]);
        *share = std::move(_bodyShare);
        clearBody();
        return true;
    }
    // The whole body is made while its pieces are still held: both count until the pieces go.
    if (!_bodyShare.grow(_bodySize + 1)) {
        clearBody();
        overBudget = true;
        connError = NetworkBudget::refusal("Response body");
        log("HTTP: the response of %s was dropped: %s", srcURL.c_str(), connError.c_str());
        return false;
    }
    std::vector<char> body;
    body.reserve(_bodySize + 1);
    for (std::vector<char>& piece : _bodyPieces) {
        body.insert(body.end(), piece.begin(), piece.end());
        std::vector<char>().swap(piece);
    }
    *share = std::move(_bodyShare);
    share->resize(body.capacity());
    clearBody();
    out->swap(body);
    return true;
}

static std::string httpConnectionLower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

const char* HttpAsynConnection::reasonPhrase(long code) {
    switch (code) {
    case 100:
        return "continue";
    case 101:
        return "switching protocols";
    case 200:
        return "OK";
    case 201:
        return "created";
    case 202:
        return "accepted";
    case 204:
        return "no content";
    case 206:
        return "partial content";
    case 301:
        return "moved permanently";
    case 302:
        return "found";
    case 303:
        return "see other";
    case 304:
        return "not modified";
    case 307:
        return "temporarily redirected";
    case 308:
        return "permanent redirect";
    case 400:
        return "bad request";
    case 401:
        return "unauthorized";
    case 403:
        return "forbidden";
    case 404:
        return "not found";
    case 405:
        return "method not allowed";
    case 408:
        return "request timed out";
    case 409:
        return "conflict";
    case 410:
        return "no longer exists";
    case 413:
        return "request too large";
    case 416:
        return "requested range not satisfiable";
    case 429:
        return "too many requests";
    case 500:
        return "internal server error";
    case 501:
        return "unimplemented";
    case 502:
        return "bad gateway";
    case 503:
        return "service unavailable";
    case 504:
        return "gateway timed out";
    default:
        break;
    }
    if (code >= 100 && code < 200) return "informational";
    if (code >= 200 && code < 300) return "success";
    if (code >= 300 && code < 400) return "redirected";
    if (code >= 400 && code < 500) return "client error";
    return "server error";
}

// RFC 9110 5.6.2: a field name is a token.
static bool httpConnectionIsToken(const std::string& name) {
    // Not destroyed at the process's end: a transfer's thread may still read it then.
    static constexpr std::string_view separators = "\"(),/:;<=>?@[\\]{}";
    return !name.empty() && std::all_of(name.begin(), name.end(), [](unsigned char c) {
        return c > 0x20 && c < 0x7f && separators.find(static_cast<char>(c)) == std::string_view::npos;
    });
}

// A field value as it is handed on: CR, LF and NUL inside it become spaces (RFC 9110 5.5), so no second header
// line can be made of one; the blanks around it are not part of it.
static std::string httpConnectionFieldValue(const std::string& text) {
    std::string value = text;
    for (char& c : value) {
        if (c == '\r' || c == '\n' || c == '\0') c = ' ';
    }
    const size_t first = value.find_first_not_of(" \t");
    if (first == std::string::npos) return std::string();
    return value.substr(first, value.find_last_not_of(" \t") - first + 1);
}

bool HttpAsynConnection::onHeaderLine(const char* data, size_t length) {
    if (!_headerBound.take(data, length)) {
        headerTooLarge = true;
        return false;
    }
    std::string line(data, length);
    if (!line.empty() && line.back() == '\n') line.pop_back();
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const bool folded = !line.empty() && (line[0] == ' ' || line[0] == '\t');
    if (folded) {
        // An obsolete line folding continues the field before it (RFC 9112 5.2).
        const std::string more = httpConnectionFieldValue(line);
        if (_foldTarget && !more.empty()) {
            std::string& value = responseHeader.back().second;
            value += value.empty() ? more : " " + more;
            if (httpConnectionLower(responseHeader.back().first) == "set-cookie") setCookies.back() = value;
        }
        return true;
    }
    _foldTarget = false;
    if (line.empty()) return true;
    if (line.compare(0, 5, "HTTP/") == 0) {
        // A new response (a redirect's target, or after an interim one): only the last one is kept.
        responseHeader.clear();
        setCookies.clear();
        clearBody();
        _declaredLength = 0;
        const size_t space = line.find(' ');
        responseCode = space == std::string::npos ? 0 : std::strtol(line.c_str() + space + 1, nullptr, 10);
        statusString = reasonPhrase(responseCode);
        return true;
    }
    const size_t colon = line.find(':');
    if (colon == std::string::npos) return true;
    std::string name = line.substr(0, colon);
    if (!httpConnectionIsToken(name)) return true; // not a field (RFC 9112 5.1 allows no blank before the colon)
    std::string value = httpConnectionFieldValue(line.substr(colon + 1));
    if (httpConnectionLower(name) == "set-cookie") setCookies.push_back(value);
    if (httpConnectionLower(name) == "content-length" && !value.empty() &&
        std::isdigit(static_cast<unsigned char>(value[0])))
        _declaredLength = std::strtoull(value.c_str(), nullptr, 10);
    responseHeader.emplace_back(std::move(name), std::move(value));
    _foldTarget = true;
    return true;
}

bool HttpAsynConnection::buildHeaderLines(const std::vector<std::string>& lines, std::vector<RequestText>* out,
                                          std::string* why) {
    std::vector<std::pair<std::string, std::string>> fields;
    for (const std::string& line : lines) {
        const size_t colon = line.find(':');
        std::string name = colon == std::string::npos ? line : line.substr(0, colon);
        std::string value = colon == std::string::npos ? line : line.substr(colon + 1);
        auto same = std::find_if(fields.begin(), fields.end(), [&](const auto& field) {
            return httpConnectionLower(field.first) == httpConnectionLower(name);
        });
        if (same != fields.end())
            same->second = value;
        else
            fields.emplace_back(std::move(name), std::move(value));
    }
    out->clear();
    for (const auto& field : fields) {
        RequestText line;
        if (!RequestText::curlHeaderLine(field.first, field.second, &line, why)) return false;
        out->push_back(std::move(line));
    }
    return true;
}

bool HttpAsynConnection::startRequest(HttpRequest* request) {
    CurlTransfer::globalInit();
    log("Starting to load %s", srcURL.c_str());
    finish = false;
    clearBody();
    connError.clear();
    _headerBound = HeaderLineBound(maxHeaderBytes, maxHeaderLines);
    _foldTarget = false;
    headerTooLarge = false;
    cancelled = false;

    // A PUT always goes as a form body, whatever content type the header lines gave.
    std::vector<std::string> given = request->getHeaders();
    const HttpRequest::Type type = request->getRequestType();
    if (type == HttpRequest::Type::PUT) {
        given.erase(std::remove_if(given.begin(), given.end(),
                                   [](const std::string& line) {
                                       const std::string name = httpConnectionLower(line.substr(0, line.find(':')));
                                       return name == "content-type";
                                   }),
                    given.end());
        given.push_back("Content-Type: application/x-www-form-urlencoded");
    }
    std::vector<RequestText> lines;
    if (!buildHeaderLines(given, &lines, &connError)) {
        finish = true;
        return false;
    }
    if (type == HttpRequest::Type::POST || type == HttpRequest::Type::PUT)
        lines.push_back(RequestText::curlNoHeader("Expect"));
    CURL* curl = curlLibrary().easy_init();
    if (!curl) {
        connError = "Could not create a transfer";
        finish = true;
        return false;
    }
    CurlTransferOptions options;
    options.url = srcURL;
    options.caFile = sslFile;
    options.connectTimeout = timeoutSeconds;
    options.lowSpeedTime = timeoutSeconds;
    options.maxRedirects = kMaxRedirects;
    options.totalTimeout = totalTimeoutSeconds;
    char errorText[CURL_ERROR_SIZE] = {};
    std::string refusedUrl;
    bool ok = CurlTransfer::applyCommonOptions(curl, options, &refusedUrl);
    CurlHopGuard guard;
    guard.cookies = cookiesFor;
    guard.rule = addressRule;
    ok &= guard.attach(curl);
    curlLibrary().easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    curlLibrary().easy_setopt(curl, CURLOPT_HEADERFUNCTION, httpConnectionHeader);
    curlLibrary().easy_setopt(curl, CURLOPT_HEADERDATA, this);
    curlLibrary().easy_setopt(curl, CURLOPT_WRITEFUNCTION, httpConnectionData);
    curlLibrary().easy_setopt(curl, CURLOPT_WRITEDATA, this);
    curlLibrary().easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, ""); // decoded bodies, as the platform hands them over
    bodyTooLarge = false;
    overBudget = false;
    // A declared length past the bound fails at once; a body without one is counted as it arrives.
    if (maxBodyBytes) curlLibrary().easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(maxBodyBytes));

    if (type == HttpRequest::Type::POST || type == HttpRequest::Type::PUT) {
        curlLibrary().easy_setopt(curl, CURLOPT_POST, 1L);
        curlLibrary().easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE,
                                  static_cast<curl_off_t>(request->getRequestDataSize()));
        curlLibrary().easy_setopt(curl, CURLOPT_POSTFIELDS, request->getRequestData() ? request->getRequestData() : "");
        if (type == HttpRequest::Type::PUT) curlLibrary().easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "PUT");
    } else if (type == HttpRequest::Type::DELETE) {
        curlLibrary().easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "DELETE");
    }
    curl_slist* headerList = nullptr;
    for (const RequestText& line : lines) headerList = curlLibrary().slist_append(headerList, line.checkedCString());
    curlLibrary().easy_setopt(curl, CURLOPT_HTTPHEADER, headerList);

    const CURLcode result = ok ? static_cast<CURLcode>(perform(curl)) : CURLE_BAD_FUNCTION_ARGUMENT;
    if (result != CURLE_OK) {
        bodyTooLarge = bodyTooLarge || result == CURLE_FILESIZE_EXCEEDED;
        connError = !refusedUrl.empty() ? refusedUrl : errorText[0] ? errorText : curlLibrary().easy_strerror(result);
        if (!guard.refusal().empty()) {
            connError = guard.refusal();
            log("HTTP: %s", connError.c_str());
        }
        if (bodyTooLarge) {
            connError = "Response body larger than " + std::to_string(maxBodyBytes) + " bytes";
            log("HTTP: the response of %s is larger than %zu bytes and was dropped", srcURL.c_str(), maxBodyBytes);
        }
        if (overBudget) {
            connError = NetworkBudget::refusal("Response body");
            log("HTTP: the response of %s was dropped: %s", srcURL.c_str(), connError.c_str());
        }
        if (headerTooLarge) {
            connError = _headerBound.refusal();
            log("HTTP: the response of %s was dropped: %s", srcURL.c_str(), connError.c_str());
        }
        if (cancelled) connError = "Request cancelled";
        responseHeader.clear();
        clearBody();
        setCookies.clear();
    } else {
        char* effective = nullptr;
        curlLibrary().easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &effective);
        effectiveUrl = effective ? effective : srcURL;
        curlLibrary().easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &responseCode);
        statusString = reasonPhrase(responseCode);
    }
    curlLibrary().slist_free_all(headerList);
    curlLibrary().easy_cleanup(curl);
    finish = true;
    return result == CURLE_OK;
}

int HttpAsynConnection::perform(void* handle) {
    // A multi handle of its own, so that a cancellation from the engine thread wakes the transfer at once.
    CurlMultiLoop loop;
    if (loop.add(handle) != 0) return CURLE_FAILED_INIT;
    if (cancellation) cancellation->setWake([&loop] { loop.wakeup(); });
    int result = -1;
    while (result < 0) {
        if (cancellation && cancellation->isCancelled()) {
            cancelled = true;
            result = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
        if (!loop.perform()) {
            result = CURLE_FAILED_INIT;
            break;
        }
        loop.takeFinished([&result](void*, int code) { result = code; });
        if (result < 0 && !loop.wait()) result = CURLE_FAILED_INIT;
    }
    if (cancellation) cancellation->setWake(nullptr);
    loop.remove(handle);
    return result;
}

std::string HttpAsynConnection::headerBlock() const {
    std::string block = "HTTP/1.1 " + std::to_string(responseCode) + " " + statusString + "\n";
    for (const auto& field : responseHeader) block += field.first + ": " + field.second + "\n";
    block.pop_back();
    return block;
}

} // namespace network
} // namespace talvik2d
