#include "publisher/channel/ZVNZavNetTool.h"

#include "publisher/channel/PublisherJson.h"
#include "publisher/channel/PublisherTransport.h"
#include "publisher/channel/UrlTable.h"
#include "runtime/Log.h"
#include "publisher/bridge/PublisherLog.h"

namespace talvik2d {
namespace publisher {

namespace {

bool acceptedType(const std::string& type) {
    return type == "application/json" || type == "text/json" || type == "text/javascript" || type == "text/html";
}

} // namespace

ZVNZavNetTool* ZVNZavNetTool::sharedTool() {
    static ZVNZavNetTool* tool = new ZVNZavNetTool();
    return tool;
}

void ZVNZavNetTool::requestWithURLString(const std::string& url, const ValueMap& parameters, int method,
                                         const Success& success, const Failure& failure) {
    if (method != 0 && method != 1) return;
    std::vector<std::pair<std::string, std::string>> fields;
    for (const auto& entry : parameters) fields.emplace_back(entry.first, textForm(&entry.second));
    const std::string form = PublisherTransport::formEncode(fields);
    const bool post = method == 0;
    std::string address = url;
    if (!post && !form.empty()) address += (url.find('?') == std::string::npos ? "?" : "&") + form;
    PublisherTransport::send(
        post ? PublisherTransport::Method::Post : PublisherTransport::Method::Get, address, post ? form : std::string(),
        post ? std::vector<std::string>{"Content-Type: application/x-www-form-urlencoded"} : std::vector<std::string>{},
        kTimeoutSeconds, [post, success, failure](const TransportReply& reply) {
            std::string error;
            Value parsed;
            if (!reply.transferred) {
                error = reply.error;
            } else if (reply.status < 200 || reply.status > 299) {
                error = "status " + std::to_string(reply.status);
            } else if (!acceptedType(reply.contentType)) {
                error = "unacceptable content type " + reply.contentType;
            } else if (!parseJson(reply.body, &parsed, &error)) {
                error = "not JSON: " + error;
            }
            if (error.empty()) {
                if (success) success(parsed);
                return;
            }
            log(post ? "error = %s" : "%s", error.c_str());
            if (failure) failure(error);
        });
}

void ZVNZavNetTool::PostWithURLString(const std::string& path, const ValueMap& parameters, const Success& success,
                                      const Failure& failure) {
    requestWithURLString(UrlTable::entry(UrlTable::kApiBase) + path, parameters, 0, success,
                         [failure](const std::string& error) {
                             log("error = %s", error.c_str());
                             if (failure) failure(error);
                         });
}

} // namespace publisher
} // namespace talvik2d
