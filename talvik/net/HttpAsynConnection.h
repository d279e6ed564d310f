#pragma once

#include <string>
#include <utility>
#include <vector>

#include "net/CurlTransfer.h"

namespace talvik2d {
namespace network {

class HttpRequest;

// One synchronous HTTP transfer on the calling thread (libcurl's easy interface): the Linux stand-in for
// the platform's URL connection. Keeps the status, headers and body of the last response only.
class HttpAsynConnection {
public:
    std::string srcURL;
    std::string sslFile; // CA file, the only anchor when set
    long timeoutSeconds = 30;
    long totalTimeoutSeconds = 0;     // the whole transfer, 0 = no limit
    CurlHopGuard::Cookies cookiesFor; // the Cookie header of each hop, when set
    CurlHopGuard::Rule addressRule;   // a rule every hop must pass besides never leaving https, when set
    size_t maxBodyBytes = 0;          // a longer (decoded) body fails the transfer; 0: no bound

    std::vector<std::pair<std::string, std::string>> responseHeader;
    std::vector<char> responseData;
    long responseCode = 0;
    std::string statusString;
    std::vector<std::string> setCookies; // Set-Cookie values of the last response
    std::string effectiveUrl;
    std::string connError; // set when the transfer failed
    bool finish = false;
    bool bodyTooLarge = false;

    // Runs the request to its end; false with connError set on a transport failure.
    bool startRequest(HttpRequest* request);
    // "HTTP/1.1 <code> <reason>" and one "Name: value" line per header, without the final line break.
    std::string headerBlock() const;

    // The header lines a request would send, or false when one holds CR, LF or NUL.
    static bool buildHeaderLines(const std::vector<std::string>& lines, std::vector<std::string>* out);
    static const char* reasonPhrase(long code);

    void onHeaderLine(const char* data, size_t length);
};

} // namespace network
} // namespace talvik2d
