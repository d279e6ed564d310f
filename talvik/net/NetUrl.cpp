#include "net/NetUrl.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "net/CurlLibrary.h"
#include "net/RequestText.h"

namespace talvik2d {
namespace network {

static std::string netUrlLower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

namespace {
struct NetUrlHandleFree {
    void operator()(CURLU* handle) const { curlLibrary().url_cleanup(handle); }
};
using NetUrlHandle = std::unique_ptr<CURLU, NetUrlHandleFree>;

// One part, empty when the URL has none.
std::string netUrlPart(CURLU* handle, CURLUPart part, unsigned int flags = 0) {
    char* value = nullptr;
    if (curlLibrary().url_get(handle, part, &value, flags) != CURLUE_OK || !value) return std::string();
    std::string text(value);
    curlLibrary().free(value);
    return text;
}
} // namespace

bool NetUrl::read(const std::string& checkedText, NetUrl* out, std::string* why) {
    NetUrlHandle handle(curlLibrary().url());
    if (!handle) {
        if (why) *why = "Invalid URL: out of memory";
        return false;
    }
    // The flags a transfer's own reading of CURLOPT_URL uses: what is read here is what it connects to.
    const CURLUcode code = curlLibrary().url_set(handle.get(), CURLUPART_URL, checkedText.c_str(),
                                                 CURLU_GUESS_SCHEME | CURLU_NON_SUPPORT_SCHEME);
    if (code != CURLUE_OK) {
        if (why) {
            *why = code == CURLUE_NO_HOST ? std::string("Invalid URL: no host")
                                          : std::string("Invalid URL: ") + curlLibrary().url_strerror(code);
        }
        return false;
    }
    NetUrl url;
    url.scheme = netUrlLower(netUrlPart(handle.get(), CURLUPART_SCHEME));
    url.user = netUrlPart(handle.get(), CURLUPART_USER);
    url.password = netUrlPart(handle.get(), CURLUPART_PASSWORD);
    url.host = netUrlLower(netUrlPart(handle.get(), CURLUPART_HOST));
    if (url.host.empty()) {
        // file:///path and its like: nothing to connect to.
        if (why) *why = "Invalid URL: no host";
        return false;
    }
    const std::string port = netUrlPart(handle.get(), CURLUPART_PORT);
    url.port = port.empty() ? 0 : std::atoi(port.c_str());
    url.path = netUrlPart(handle.get(), CURLUPART_PATH);
    if (url.path.empty() || url.path[0] != '/') url.path = "/" + url.path;
    url.query = netUrlPart(handle.get(), CURLUPART_QUERY);
    url.pathAndQuery = url.query.empty() ? url.path : url.path + "?" + url.query;
    *out = std::move(url);
    return true;
}

NetUrl NetUrl::parse(const std::string& text) {
    RequestText checked;
    NetUrl url;
    if (!RequestText::url(text, &checked, nullptr, &url)) return NetUrl();
    return url;
}

std::string NetUrl::encodePath(const std::string& name) {
    return RequestText::percentEncoded(name, [](unsigned char c) {
        static const std::string kept = "/-._~!$&'()*+,;=:@";
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
               kept.find(static_cast<char>(c)) != std::string::npos;
    });
}

int NetUrl::portOrDefault() const {
    if (port > 0) return port;
    if (scheme == "https" || scheme == "wss") return 443;
    if (scheme == "http" || scheme == "ws") return 80;
    return 0;
}

static std::string netUrlUnbracketed(const std::string& host) {
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') return host.substr(1, host.size() - 2);
    return host;
}

std::string NetUrl::address() const { return netUrlUnbracketed(host); }

static bool netUrlLoopbackAddress(const sockaddr* address) {
    if (address->sa_family == AF_INET)
        return (ntohl(reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr) >> 24) == 127;
    if (address->sa_family != AF_INET6) return false;
    const in6_addr& v6 = reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr;
    return IN6_IS_ADDR_LOOPBACK(&v6) || (IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127);
}

bool NetUrl::isLoopbackAddress(const std::string& text) {
    const std::string name = netUrlUnbracketed(text);
    sockaddr_in v4{};
    sockaddr_in6 v6{};
    if (inet_pton(AF_INET, name.c_str(), &v4.sin_addr) == 1) {
        v4.sin_family = AF_INET;
        return netUrlLoopbackAddress(reinterpret_cast<const sockaddr*>(&v4));
    }
    if (inet_pton(AF_INET6, name.c_str(), &v6.sin6_addr) == 1) {
        v6.sin6_family = AF_INET6;
        return netUrlLoopbackAddress(reinterpret_cast<const sockaddr*>(&v6));
    }
    return false;
}

bool NetUrl::resolvesToLoopbackOnly(const std::string& host) {
    const std::string name = netUrlUnbracketed(host);
    if (name.empty()) return false;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0 || !found) return false;
    bool loopback = true;
    for (const addrinfo* at = found; at; at = at->ai_next) loopback = loopback && netUrlLoopbackAddress(at->ai_addr);
    freeaddrinfo(found);
    return loopback;
}

} // namespace network
} // namespace talvik2d
