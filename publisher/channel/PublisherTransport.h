#pragma once

#include <functional>
#include <string>
#include <vector>

namespace talvik2d {
namespace publisher {

// What came back for one request of the publisher's clients.
struct TransportReply {
    bool transferred = false; // false: refused, not connected, timed out or dropped
    long status = 0;
    std::string contentType; // media type in lower case, without parameters
    std::string body;
    std::string error; // why it was not transferred
};

// The one way the publisher's clients reach the network: the engine's HTTP client, one thread per request
// so several may be in flight, the reply handed to the callback once on the main thread. Only https with
// peer and host verification goes out ("ca_file" adds a trust anchor); plain http only to the loopback
// host and only when "allow_loopback_http" is set (tests). A refused address fails without a transfer.
class PublisherTransport {
public:
    enum class Method { Get, Post };
    using Completion = std::function<void(const TransportReply& reply)>;

    static void send(Method method, const std::string& url, const std::string& body,
                     const std::vector<std::string>& headers, long timeoutSeconds, const Completion& completion);
    // The address policy above.
    static bool isAllowedUrl(const std::string& url);
    // application/x-www-form-urlencoded text of the fields (sorted by key).
    static std::string formEncode(const std::vector<std::pair<std::string, std::string>>& fields);
    static std::string percentEncode(const std::string& text, const char* alsoKeep);
};

} // namespace publisher
} // namespace talvik2d
