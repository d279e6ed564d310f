#pragma once

#include <string>

namespace talvik2d {
namespace network {

// The pieces of an absolute URL that the network code needs; the host is lower-cased.
struct NetUrl {
    std::string scheme; // lower-cased, empty when the text has none
    std::string host;
    int port = 0;             // 0 when the text gives none
    std::string path;         // starts with "/", query and fragment removed
    std::string pathAndQuery; // what goes on a request line

    static NetUrl parse(const std::string& text);
    bool isHttp() const { return scheme == "http" || scheme == "https"; }
    bool isSecure() const { return scheme == "https" || scheme == "wss"; }

    // True when the host (a name, an address, "[v6]") resolves and every address it gives is on the loopback:
    // a name that merely starts with "127." is anyone's host. Blocks while the name is looked up.
    static bool resolvesToLoopbackOnly(const std::string& host);
};

} // namespace network
} // namespace talvik2d
