#include "publisher/channel/PublisherTransport.h"

#include <algorithm>
#include <cctype>

#include "net/HttpClient.h"
#include "publisher/channel/PublisherSettings.h"
#include "runtime/Director.h"
#include "runtime/Scheduler.h"

namespace talvik2d {
namespace publisher {

namespace {

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// The Content-Type of a header block, lower case, parameters cut.
std::string contentTypeOf(const std::vector<char>& block) {
    const std::string text(block.begin(), block.end());
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        const size_t colon = line.find(':');
        if (colon == std::string::npos || lower(line.substr(0, colon)) != "content-type") continue;
        std::string value = line.substr(colon + 1);
        value = value.substr(0, value.find(';'));
        const size_t first = value.find_first_not_of(" \t");
        if (first == std::string::npos) return std::string();
        return lower(value.substr(first, value.find_last_not_of(" \t\r") - first + 1));
    }
    return std::string();
}

} // namespace

namespace {

bool allowedUrl(const std::string& url, bool loopbackHttp) {
    const std::string lowered = lower(url);
    if (lowered.compare(0, 8, "https://") == 0) return url.size() > 8;
    if (lowered.compare(0, 7, "http://") != 0) return false;
    if (!loopbackHttp) return false;
    const std::string rest = lowered.substr(7);
    const size_t end = rest.find_first_of("/?#");
    const std::string authority = rest.substr(0, end);
    if (authority.find('@') != std::string::npos) return false;
    std::string host = authority;
    if (!host.empty() && host[0] == '[') {
        host = host.substr(0, host.find(']') + 1);
    } else {
        host = host.substr(0, host.find(':'));
    }
    return host == "127.0.0.1" || host == "localhost" || host == "[::1]";
}

} // namespace

bool PublisherTransport::isAllowedUrl(const std::string& url) {
    return allowedUrl(url, PublisherSettings::getInstance()->flag(PublisherSettings::kAllowLoopbackHttp));
}

std::string PublisherTransport::percentEncode(const std::string& text, const char* alsoKeep) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' ||
            (alsoKeep && c && std::string(alsoKeep).find(static_cast<char>(c)) != std::string::npos)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string PublisherTransport::formEncode(const std::vector<std::pair<std::string, std::string>>& fields) {
    auto sorted = fields;
    std::sort(sorted.begin(), sorted.end());
    std::string out;
    for (const auto& field : sorted) {
        if (!out.empty()) out += '&';
        out += percentEncode(field.first, nullptr) + "=" + percentEncode(field.second, nullptr);
    }
    return out;
}

void PublisherTransport::send(Method method, const std::string& url, const std::string& body,
                              const std::vector<std::string>& headers, long timeoutSeconds,
                              const Completion& completion) {
    if (!isAllowedUrl(url)) {
        // Failed later, like any other failure, never inside the caller's call.
        TransportReply refused;
        refused.error = "refused: only https addresses are allowed";
        Director::getInstance()->getScheduler()->performFunctionInTalvikThread(
            [completion, refused] { completion(refused); });
        return;
    }
    auto* request = new network::HttpRequest();
    request->setRequestType(method == Method::Post ? network::HttpRequest::Type::POST
                                                   : network::HttpRequest::Type::GET);
    request->setUrl(url);
    if (method == Method::Post) request->setRequestData(body.data(), body.size());
    request->setHeaders(headers);
    request->setTimeoutSeconds(timeoutSeconds);
    request->setSslCaFile(PublisherSettings::getInstance()->text(PublisherSettings::kCaFile));
    // A redirect is held to the same policy as the first address: a signed-in body never leaves https.
    const bool loopbackHttp = PublisherSettings::getInstance()->flag(PublisherSettings::kAllowLoopbackHttp);
    request->setAddressRule([loopbackHttp](const std::string& hop, const std::string&, std::string* why) {
        if (allowedUrl(hop, loopbackHttp)) return true;
        *why = "refused: only https addresses are allowed (redirected to " + hop + ")";
        return false;
    });
    request->setResponseCallback([completion](network::HttpClient*, network::HttpResponse* response) {
        TransportReply reply;
        reply.transferred = response->isSucceeded();
        reply.status = static_cast<long>(response->getResponseCode());
        reply.contentType = contentTypeOf(*response->getResponseHeader());
        reply.body.assign(response->getResponseData()->begin(), response->getResponseData()->end());
        reply.error = response->getErrorBuffer();
        completion(reply);
    });
    network::HttpClient::getInstance()->sendImmediate(request);
    request->release();
}

} // namespace publisher
} // namespace talvik2d
