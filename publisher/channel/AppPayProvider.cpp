#include "publisher/channel/AppPayProvider.h"

#include <algorithm>
#include <map>
#include <random>
#include <vector>

#include "publisher/channel/PublisherJson.h"
#include "publisher/channel/PublisherSettings.h"
#include "publisher/channel/PublisherTransport.h"
#include "publisher/channel/screens/DorvexSDK.h"

namespace talvik2d {
namespace publisher {

namespace {

constexpr long kProviderTimeoutSeconds = 30;

std::string newTicket() {
    std::random_device device;
    static const char digits[] = "0123456789abcdef";
    std::string ticket;
    for (int i = 0; i < 8; ++i) {
        const unsigned word = device();
        for (int shift = 0; shift < 32; shift += 8) {
            ticket += digits[(word >> (shift + 4)) & 15];
            ticket += digits[(word >> shift) & 15];
        }
    }
    return ticket;
}

int providerHexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Form decoding: "+" is a blank, "%XY" a byte; a broken escape fails the whole text.
bool providerPercentDecode(const std::string& text, std::string* out) {
    out->clear();
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            *out += ' ';
        } else if (c == '%') {
            if (i + 2 >= text.size()) return false;
            const int high = providerHexValue(text[i + 1]), low = providerHexValue(text[i + 2]);
            if (high < 0 || low < 0) return false;
            *out += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            *out += c;
        }
    }
    return true;
}

bool providerParseQuery(const std::string& query, std::map<std::string, std::string>* fields) {
    size_t start = 0;
    while (start <= query.size()) {
        const size_t end = std::min(query.find('&', start), query.size());
        const std::string pair = query.substr(start, end - start);
        if (!pair.empty()) {
            const size_t equals = pair.find('=');
            std::string key, value;
            if (!providerPercentDecode(pair.substr(0, equals), &key)) return false;
            if (equals != std::string::npos && !providerPercentDecode(pair.substr(equals + 1), &value)) return false;
            if (fields->count(key)) return false; // a repeated member is not ours
            (*fields)[key] = value;
        }
        start = end + 1;
    }
    return true;
}

} // namespace

AppPayProvider* AppPayProvider::getInstance() {
    static AppPayProvider* provider = new AppPayProvider();
    return provider;
}

void AppPayProvider::reset() {
    _pending.clear();
    _handler = nullptr;
}

void AppPayProvider::payOrder(const std::string& orderString, const std::string& fromScheme,
                              const ResultCallback& immediate) {
    const std::string ticket = newTicket();
    _pending.insert(ticket);
    std::string endpoint;
    if (!PublisherSettings::getInstance()->get(kEndpointSetting, &endpoint) || endpoint.empty()) {
        const Result failed{{"resultStatus", Value("4000")}, {"memo", Value("未找到支付服务")}};
        if (immediate) immediate(failed);
        finish(fromScheme, ticket, failed);
        return;
    }
    const std::string body = PublisherTransport::formEncode({{"order", orderString}, {"scheme", fromScheme}});
    PublisherTransport::send(PublisherTransport::Method::Post, endpoint, body,
                             {"Content-Type: application/x-www-form-urlencoded"}, kProviderTimeoutSeconds,
                             [this, fromScheme, ticket, immediate](const TransportReply& reply) {
                                 Result result;
                                 Value parsed;
                                 if (reply.transferred && reply.status == 200 && parseJson(reply.body, &parsed) &&
                                     parsed.getType() == Value::Type::MAP) {
                                     const ValueMap& map = parsed.asValueMap();
                                     for (const char* key : {"resultStatus", "memo", "result"}) {
                                         const Value* v = member(map, key);
                                         if (v && v->getType() != Value::Type::NONE) result[key] = Value(textForm(v));
                                     }
                                 }
                                 if (result.find("resultStatus") == result.end()) {
                                     // No answer the client can read: the payment is not known to have happened.
                                     result = {{"resultStatus", Value("6002")}, {"memo", Value("网络连接出错")}};
                                 }
                                 if (immediate) immediate(result);
                                 finish(fromScheme, ticket, result);
                             });
}

void AppPayProvider::finish(const std::string& fromScheme, const std::string& ticket, const Result& result) {
    std::vector<std::pair<std::string, std::string>> fields{{"ticket", ticket}};
    for (const auto& entry : result) fields.emplace_back(entry.first, entry.second.asString());
    const std::string url = fromScheme + "://safepay/?" + PublisherTransport::formEncode(fields);
    if (_handler)
        _handler(url);
    else
        DorvexSDK::handleOpenURL(url);
}

bool AppPayProvider::processOrderWithPaymentResult(const std::string& url, const ResultCallback& callback) {
    const size_t question = url.find('?');
    if (question == std::string::npos) return false;
    std::map<std::string, std::string> fields;
    if (!providerParseQuery(url.substr(question + 1), &fields)) return false;
    const auto ticket = fields.find("ticket");
    if (ticket == fields.end() || !_pending.erase(ticket->second)) return false;
    Result result;
    for (const auto& field : fields) {
        if (field.first == "resultStatus" || field.first == "memo" || field.first == "result")
            result[field.first] = Value(field.second);
    }
    if (callback) callback(result);
    return true;
}

} // namespace publisher
} // namespace talvik2d
