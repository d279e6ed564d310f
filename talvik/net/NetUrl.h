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
};

} // namespace network
} // namespace talvik2d
