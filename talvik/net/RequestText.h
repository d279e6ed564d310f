#pragma once

#include <string>
#include <vector>

namespace talvik2d {
namespace network {

struct NetUrl;

// Text that goes into a request as the peer reads it (a URL, a request target, a method, a header line, a
// WebSocket protocol), made only by the checks below: what a script hands over never adds a header line, never
// goes out cut at a NUL, and never carries a byte a browser would not send. Every setting that hands request
// bytes to libcurl or libwebsockets takes one (checkedCString), so no request is built around the check.
class RequestText {
public:
    RequestText() = default;

    // An absolute URL: the scheme, user, host and port may hold no control byte, space or DEL (refused), the
    // path, query and fragment have their control bytes, spaces, DEL, bytes past ASCII and the few marks a URL
    // never carries raw ("<>`{} and a quote) percent-encoded, as a browser's URL parser writes them. Its parts
    // are read by NetUrl::read (given back in parts when asked): a URL that reader refuses, that names no host,
    // or whose user or host holds a backslash (a browser ends the host there, libcurl does not) is refused. An
    // empty text is taken as it is (callers refuse it themselves), without parts.
    static bool url(const std::string& text, RequestText* out, std::string* why, NetUrl* parts = nullptr);
    // A request target ("/path?query"): encoded as a URL's path and query.
    static RequestText target(const std::string& text);
    // A method, a header's name or a WebSocket protocol: an HTTP token (letters, digits and !#$%&'*+-.^_`|~).
    static bool token(const std::string& text, RequestText* out, std::string* why);
    // "Name: value": the name a token, the value without NUL, CR, LF or another control byte (a tab is allowed).
    static bool headerLine(const std::string& name, const std::string& value, RequestText* out, std::string* why);
    // A host, or "host:port", as the Host header and a connection take it: no control byte, space, DEL or
    // "/?#@\\".
    static bool host(const std::string& text, RequestText* out, std::string* why);
    // Tokens joined with ", " (a WebSocket's offered protocols); each must be one.
    static bool tokenList(const std::vector<std::string>& names, RequestText* out, std::string* why);
    // A header line as libcurl takes it ("Name:value", or "Name;" for an empty value, libcurl's way of sending
    // an empty header), after the same checks.
    static bool curlHeaderLine(const std::string& name, const std::string& value, RequestText* out, std::string* why);

    // "Name:", libcurl's way of leaving out a header it would add itself; for the engine's own names only.
    static RequestText curlNoHeader(const char* name) { return RequestText(std::string(name) + ":"); }
    // A header's value alone (a Cookie header made by the engine), under the same rule.
    static bool fieldValue(const std::string& value, RequestText* out, std::string* why);

    static bool isToken(const std::string& text);
    // True when the value may be a header's: no control byte but a tab, no DEL.
    static bool isFieldValue(const std::string& text);
    // The path and query (and fragment) part encoded as above; the rest of a URL is the caller's.
    static std::string encodeTarget(const std::string& text);
    // Each byte for which raw is false written as "%XX" (upper-case hex), the others as they are.
    static std::string percentEncoded(const std::string& text, bool (*raw)(unsigned char));

    const std::string& text() const { return _text; }
    // What is handed to a C library: the whole text (it holds no NUL).
    const char* checkedCString() const { return _text.c_str(); }
    bool empty() const { return _text.empty(); }

private:
    explicit RequestText(std::string text) : _text(std::move(text)) {}
    std::string _text;
};

} // namespace network
} // namespace talvik2d
