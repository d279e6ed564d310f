#include "net/RequestText.h"

#include <algorithm>
#include <cstdio>

namespace talvik2d {
namespace network {

static bool requestTextIsControl(unsigned char c) { return c < 0x20 || c == 0x7f; }

// "\x0D" for a byte a message should not print raw.
static std::string requestTextShown(unsigned char c) {
    char shown[8];
    std::snprintf(shown, sizeof shown, "\\x%02X", c);
    return shown;
}

bool RequestText::isToken(const std::string& text) {
    static const std::string marks = "!#$%&'*+-.^_`|~";
    return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
               marks.find(static_cast<char>(c)) != std::string::npos;
    });
}

bool RequestText::isFieldValue(const std::string& text) {
    return std::none_of(text.begin(), text.end(), [](unsigned char c) { return c != '\t' && requestTextIsControl(c); });
}

std::string RequestText::encodeTarget(const std::string& text) {
    static const char hex[] = "0123456789ABCDEF";
    static const std::string raw = "\"<>`{}";
    std::string encoded;
    encoded.reserve(text.size());
    for (const unsigned char c : text) {
        if (c <= 0x20 || c >= 0x7f || raw.find(static_cast<char>(c)) != std::string::npos) {
            encoded += '%';
            encoded += hex[c >> 4];
            encoded += hex[c & 15];
        } else {
            encoded += static_cast<char>(c);
        }
    }
    return encoded;
}

RequestText RequestText::target(const std::string& text) { return RequestText(encodeTarget(text)); }

bool RequestText::url(const std::string& text, RequestText* out, std::string* why) {
    // Where the authority ends: the first "/", "?" or "#" after "scheme://" (or the start when there is none).
    const size_t scheme = text.find("://");
    const size_t from = scheme == std::string::npos ? 0 : scheme + 3;
    const size_t end = std::min(text.size(), text.find_first_of("/?#", from));
    for (size_t i = 0; i < end; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (requestTextIsControl(c) || c == ' ') {
            if (why) *why = "Invalid URL: " + requestTextShown(c) + " in its host part";
            return false;
        }
    }
    // Only a scheme with nothing after it names no host: a text without one (a relative reference, a host libcurl
    // takes as http) is checked the same up to its first "/", "?" or "#".
    if (scheme != std::string::npos && end == from) {
        if (why) *why = "Invalid URL: no host";
        return false;
    }
    *out = RequestText(text.substr(0, end) + encodeTarget(text.substr(end)));
    return true;
}

bool RequestText::token(const std::string& text, RequestText* out, std::string* why) {
    if (!isToken(text)) {
        if (why) {
            const auto bad = std::find_if(text.begin(), text.end(), [](char c) { return !isToken(std::string(1, c)); });
            *why = bad == text.end() ? std::string("empty") : requestTextShown(static_cast<unsigned char>(*bad));
            *why = "not a token (" + *why + ")";
        }
        return false;
    }
    *out = RequestText(text);
    return true;
}

bool RequestText::host(const std::string& text, RequestText* out, std::string* why) {
    static const std::string marks = "/?#@\\";
    const auto bad = std::find_if(text.begin(), text.end(), [](unsigned char c) {
        return requestTextIsControl(c) || c == ' ' || marks.find(static_cast<char>(c)) != std::string::npos;
    });
    if (text.empty() || bad != text.end()) {
        if (why)
            *why = text.empty() ? std::string("Invalid URL: no host")
                                : "Invalid URL: " + requestTextShown(static_cast<unsigned char>(*bad)) + " in its host";
        return false;
    }
    *out = RequestText(text);
    return true;
}

bool RequestText::tokenList(const std::vector<std::string>& names, RequestText* out, std::string* why) {
    std::string joined;
    for (const std::string& name : names) {
        RequestText one;
        if (!token(name, &one, why)) return false;
        joined += (joined.empty() ? "" : ", ") + name;
    }
    *out = RequestText(joined);
    return true;
}

static bool requestTextCheckedLine(const std::string& name, const std::string& value, std::string* why) {
    if (!RequestText::isToken(name)) {
        if (why) *why = "Invalid header name";
        return false;
    }
    if (!RequestText::isFieldValue(value)) {
        const auto bad = std::find_if(value.begin(), value.end(),
                                      [](unsigned char c) { return c != '\t' && requestTextIsControl(c); });
        if (why) *why = "Invalid header value: " + requestTextShown(static_cast<unsigned char>(*bad)) + " in " + name;
        return false;
    }
    return true;
}

bool RequestText::fieldValue(const std::string& value, RequestText* out, std::string* why) {
    if (!requestTextCheckedLine("Value", value, why)) return false;
    *out = RequestText(value);
    return true;
}

bool RequestText::headerLine(const std::string& name, const std::string& value, RequestText* out, std::string* why) {
    if (!requestTextCheckedLine(name, value, why)) return false;
    *out = RequestText(name + ": " + value);
    return true;
}

bool RequestText::curlHeaderLine(const std::string& name, const std::string& value, RequestText* out,
                                 std::string* why) {
    if (!requestTextCheckedLine(name, value, why)) return false;
    // libcurl drops a header given as "Name:" with nothing after it; "Name;" sends it empty.
    *out = RequestText(value.empty() ? name + ";" : name + ":" + value);
    return true;
}

} // namespace network
} // namespace talvik2d
