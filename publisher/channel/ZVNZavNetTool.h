#pragma once

#include <functional>
#include <string>

#include "runtime/Value.h"

namespace talvik2d {
namespace publisher {

// The plain form client: the parameters as form fields (a POST body or a GET query), a JSON reply.
// Success needs a status of 200 to 299, an accepted content type and a body that parses as JSON; anything
// else is a failure (logged by its reason, never by the body). Callbacks once, on the main thread.
class ZVNZavNetTool {
public:
    using Success = std::function<void(const Value& reply)>;
    using Failure = std::function<void(const std::string& error)>;

    static constexpr long kTimeoutSeconds = 60;

    static ZVNZavNetTool* sharedTool();

    // method 0 POST, 1 GET; any other sends nothing and calls neither callback.
    void requestWithURLString(const std::string& url, const ValueMap& parameters, int method, const Success& success,
                              const Failure& failure);
    // POST to the API base URL followed by the path.
    void PostWithURLString(const std::string& path, const ValueMap& parameters, const Success& success,
                           const Failure& failure);
};

} // namespace publisher
} // namespace talvik2d
