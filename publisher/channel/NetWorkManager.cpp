#include "publisher/channel/NetWorkManager.h"

#include "publisher/channel/DecodeGzipBase64.h"
#include "publisher/channel/PublisherSettings.h"
#include "publisher/channel/PublisherTransport.h"
#include "publisher/channel/UrlTable.h"

namespace talvik2d {
namespace publisher {

NetWorkManager* NetWorkManager::sharedInstance() {
    static NetWorkManager* manager = new NetWorkManager();
    return manager;
}

void NetWorkManager::PostCouponURL(const std::string& path, const ValueMap& parameters, const Success& success,
                                   const Failure& failure) {
    POST(UrlTable::entry(UrlTable::kApiBase) + path, parameters, success, failure);
}

void NetWorkManager::POST(const std::string& url, const ValueMap& parameters, const Success& success,
                          const Failure& failure) {
    std::string body;
    // A map that cannot be encoded still goes out, with an empty body.
    DecodeGzipBase64::codingJSON(parameters, &body);
    const long timeout = PublisherSettings::getInstance()->number(PublisherSettings::kApiTimeout, kTimeoutSeconds);
    PublisherTransport::send(PublisherTransport::Method::Post, url, body, {"Content-Type: text/html"}, timeout,
                             [success, failure](const TransportReply& reply) {
                                 if (reply.transferred && !reply.body.empty()) {
                                     Value decoded;
                                     const bool ok = DecodeGzipBase64::decodingJSON(reply.body, &decoded);
                                     if (success) success(ok ? &decoded : nullptr);
                                 } else if (failure) {
                                     failure(reply.transferred ? std::string("empty reply") : reply.error);
                                 }
                             });
}

} // namespace publisher
} // namespace talvik2d
