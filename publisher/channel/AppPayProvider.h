#pragma once

#include <functional>
#include <set>
#include <string>

#include "runtime/Value.h"

namespace talvik2d {
namespace publisher {

// The app-payment provider's client: the platform's order string goes to the provider's endpoint (the
// "pay_provider_url" setting) and the provider's result comes back as a "<scheme>://safepay/?..." URL
// through the application's URL callback, as a provider's app returning to the game would. Each URL
// carries a one-time ticket of the payment it ends: a URL another program opens with the same scheme has
// none and is refused. Neither the order string nor the result is logged.
class AppPayProvider {
public:
    static constexpr const char* kEndpointSetting = "pay_provider_url";
    // The provider's result: "resultStatus" (text), "memo", "result".
    using Result = ValueMap;
    using ResultCallback = std::function<void(const Result& result)>;
    using UrlHandler = std::function<void(const std::string& url)>;

    static AppPayProvider* getInstance();

    // Hands the order to the provider. The immediate callback gets the provider's first answer (the
    // outcome arrives later as the result URL). Without an endpoint the payment fails at once ("4000").
    void payOrder(const std::string& orderString, const std::string& fromScheme, const ResultCallback& immediate);
    // Reads a result URL this client issued and calls back with its result; false (and no call) for a URL
    // without a pending ticket: forged, replayed or malformed.
    bool processOrderWithPaymentResult(const std::string& url, const ResultCallback& callback);
    // Where result URLs go; the SDK facade's URL routing unless set.
    void setUrlHandler(const UrlHandler& handler) { _handler = handler; }
    size_t pendingCount() const { return _pending.size(); }
    void reset();

private:
    void finish(const std::string& fromScheme, const std::string& ticket, const Result& result);

    UrlHandler _handler;
    std::set<std::string> _pending;
};

} // namespace publisher
} // namespace talvik2d
