#pragma once

#include <string>

namespace talvik2d {
namespace network {

// An absolute URL as libcurl's URL parser reads it: the parser of the library that sends HTTP requests gives
// every road (HTTP, downloads, WebSocket, Socket.IO) its parts, so the host a check looks at is the host the
// connection goes to. A text without a scheme reads as libcurl's transfers read it (a guessed one, mostly http).
struct NetUrl {
    std::string scheme;   // lower-cased
    std::string user;     // as written (percent-encoded), empty when none
    std::string password; // as written, empty when none
    std::string host;     // lower-cased and percent-decoded; an IPv6 literal keeps its brackets ("[::1]")
    int port = 0;         // 0 when the text gives none
    std::string path;     // starts with "/", dot segments removed, as written otherwise
    std::string query;    // without its "?", empty when none
    std::string pathAndQuery; // what goes on a request line

    // Reads a text that RequestText::url has checked (a raw one with a control byte or a space is refused);
    // false, with why, when the parser refuses it or it names no host.
    static bool read(const std::string& checkedText, NetUrl* out, std::string* why);
    // The parts of any text, through RequestText::url's check first: empty parts when it is refused.
    static NetUrl parse(const std::string& text);

    bool isHttp() const { return scheme == "http" || scheme == "https"; }
    bool isSecure() const { return scheme == "https" || scheme == "wss"; }
    // The port, or the scheme's own (443 for https and wss, 80 for http and ws, 0 for another scheme).
    int portOrDefault() const;
    // The host as a socket is connected to it: an IPv6 literal without its brackets.
    std::string address() const;
    // "host:port" as a Host header carries it (an IPv6 literal in brackets), the port given or the default.
    std::string hostAndPort() const { return host + ":" + std::to_string(portOrDefault()); }

    // A file's relative name as a URL's path: every byte but letters, digits, "/" and "-._~!$&'()*+,;=:@"
    // percent-encoded ("a#b.txt" -> "a%23b.txt", "%41" -> "%2541"), so it names that file whatever it holds.
    static std::string encodePath(const std::string& name);

    // True when the host (a name, an address, "[v6]") resolves and every address it gives is on the loopback:
    // a name that merely starts with "127." is anyone's host. Blocks while the name is looked up.
    static bool resolvesToLoopbackOnly(const std::string& host);
    // True for a numeric address (v4 or v6, as inet_pton reads it, brackets allowed) on the loopback.
    static bool isLoopbackAddress(const std::string& address);
};

} // namespace network
} // namespace talvik2d
