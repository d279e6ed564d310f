#pragma once

#include <functional>
#include <string>

#include "runtime/Value.h"

namespace talvik2d {
namespace publisher {

// The channel platform's API client: the parameter map goes as a scrambled, gzip-compressed body
// ("Content-Type: text/html") to the API base URL followed by the path. Any reply with a body goes to the
// success callback, decoded (null when it cannot be decoded), whatever its status or type; no body at all
// (refused address, transport failure, time-out, empty reply) goes to the failure callback. Exactly one of
// them runs, once, on the main thread. Bodies are never logged.
class NetWorkManager {
public:
    using Success = std::function<void(const Value* reply)>;
    using Failure = std::function<void(const std::string& error)>;

    static constexpr long kTimeoutSeconds = 10;

    static NetWorkManager* sharedInstance();

    void PostCouponURL(const std::string& path, const ValueMap& parameters, const Success& success,
                       const Failure& failure);
    void POST(const std::string& url, const ValueMap& parameters, const Success& success, const Failure& failure);
};

} // namespace publisher
} // namespace talvik2d
