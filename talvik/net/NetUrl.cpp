#include "net/NetUrl.h"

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

} // namespace network
} // namespace talvik2d
