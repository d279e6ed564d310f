#include "net/RequestText.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "net/NetUrl.h"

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

std::string RequestText::percentEncoded(const std::string& text, bool (*raw)(unsigned char)) {
    static const char hex[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(text.size());
    for (const unsigned char c : text) {
        if (raw(c)) {
            encoded += static_cast<char>(c);
        } else {
            encoded += '%';
            encoded += hex[c >> 4];
            encoded += hex[c & 15];
        }
    }
    return encoded;
}

std::string RequestText::encodeTarget(const std::string& text) {
    return percentEncoded(text, [](unsigned char c) {
        static const std::string marks = "\"<>`{}";
        return c > 0x20 && c < 0x7f && marks.find(static_cast<char>(c)) == std::string::npos;
    });
}

RequestText RequestText::target(const std::string& text) { return RequestText(encodeTarget(text)); }

// The first byte of a URL's user or host part that no request may carry raw, or -1: a control byte (a NUL too), a
// space, or the backslash a browser's parser ends the host at while libcurl's reads on.
static int requestTextBadAuthorityByte(const std::string& part) {
    for (const unsigned char c : part) {
        if (requestTextIsControl(c) || c == ' ' || c == '\\') return c;
    }
    return -1;
}

static std::string requestTextDecoded(const std::string& text) {
    std::string decoded;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            decoded += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            decoded += text[i];
        }
    }
    return decoded;
}

bool RequestText::url(const std::string& text, RequestText* out, std::string* why, NetUrl* parts) {
    if (text.empty()) {
        *out = RequestText();
        return true;
    }
    // Every byte encoded first (the parser refuses a raw control byte or space anywhere); where such a byte lay
    // in the scheme or the port, the parser refuses the URL, where it lay in the user or the host the decoded
    // part shows it.
    const std::string encoded = encodeTarget(text);
    NetUrl read;
    if (!NetUrl::read(encoded, &read, why)) return false;
    for (const std::string* part : {&read.user, &read.password, &read.host}) {
        const int bad = requestTextBadAuthorityByte(requestTextDecoded(*part));
        if (bad >= 0) {
            if (why) *why = "Invalid URL: " + requestTextShown(static_cast<unsigned char>(bad)) + " in its host part";
            return false;
        }
    }
    *out = RequestText(encoded);
    if (parts) *parts = std::move(read);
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
