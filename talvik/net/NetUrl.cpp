#include "net/NetUrl.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace talvik2d {
namespace network {

static std::string netUrlLower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

NetUrl NetUrl::parse(const std::string& text) {
    NetUrl url;
    size_t rest = 0;
    const size_t colon = text.find("://");
    if (colon != std::string::npos && colon > 0 && std::all_of(text.begin(), text.begin() + colon, [](unsigned char c) {
            return std::isalnum(c) || c == '+' || c == '-' || c == '.';
        })) {
        url.scheme = netUrlLower(text.substr(0, colon));
        rest = colon + 3;
    }
    const size_t authorityEnd = text.find_first_of("/?#", rest);
    std::string authority =
        text.substr(rest, authorityEnd == std::string::npos ? std::string::npos : authorityEnd - rest);
    const size_t at = authority.rfind('@');
    if (at != std::string::npos) authority = authority.substr(at + 1);
    size_t portColon = std::string::npos;
    if (!authority.empty() && authority[0] == '[') {
        const size_t close = authority.find(']');
        if (close != std::string::npos && close + 1 < authority.size() && authority[close + 1] == ':')
            portColon = close + 1;
    } else {
        portColon = authority.rfind(':');
    }
    if (portColon != std::string::npos) {
        const std::string portText = authority.substr(portColon + 1);
        if (!portText.empty() && portText.size() <= 5 && std::all_of(portText.begin(), portText.end(), ::isdigit)) {
            url.port = std::atoi(portText.c_str());
        }
        authority = authority.substr(0, portColon);
    }
    url.host = netUrlLower(authority);
    if (authorityEnd == std::string::npos) {
        url.path = "/";
        url.pathAndQuery = "/";
        return url;
    }
    const std::string tail = text.substr(authorityEnd);
    const size_t fragment = tail.find('#');
    url.pathAndQuery = tail.substr(0, fragment);
    if (url.pathAndQuery.empty() || url.pathAndQuery[0] != '/') url.pathAndQuery = "/" + url.pathAndQuery;
    url.path = url.pathAndQuery.substr(0, url.pathAndQuery.find('?'));
    return url;
}

static bool netUrlLoopbackAddress(const sockaddr* address) {
    if (address->sa_family == AF_INET)
        return (ntohl(reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr) >> 24) == 127;
    if (address->sa_family != AF_INET6) return false;
    const in6_addr& v6 = reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr;
    return IN6_IS_ADDR_LOOPBACK(&v6) || (IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127);
}

bool NetUrl::resolvesToLoopbackOnly(const std::string& host) {
    std::string name = host;
    if (name.size() >= 2 && name.front() == '[' && name.back() == ']') name = name.substr(1, name.size() - 2);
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
