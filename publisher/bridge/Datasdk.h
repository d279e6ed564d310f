#pragma once

#include <cstdint>
#include <string>

#include "runtime/Value.h"

namespace talvik2d {
namespace publisher {

// The publisher's statistics client: start-up, sign-in, role and pay reports as JSON POSTs under the
// statistics base URL. Fire and forget: replies are only logged.
class Datasdk {
public:
    static Datasdk* defaultInstance();

    // productCode is not used: the report takes the Info.plist "KJGameId".
    void InitPost(const std::string& productCode, const std::string& channelCode);
    void LoginStartPost();
    void LoginFinishPost(const std::string& userId, const std::string& userNick);
    void SetdataPostWithState(const std::string& state, const std::string& roleId, const std::string& roleName,
                              const std::string& serverId, const std::string& serverName, const std::string& level,
                              const std::string& vipLevel);
    // amountFen: hundredths of a yuan, written in yuan with six decimals.
    void PayPostWithOrderID(const std::string& orderId, const std::string& goodsId, const std::string& productName,
                            unsigned count, int64_t amountFen);
    void postmassage(int result);

    // Adds the common fields.
    static ValueMap& PostDic(ValueMap& fields);
    // 0 sent, -1 not sent (the fields did not serialise).
    static int httpRequestAsyn(const ValueMap& fields, const std::string& path, bool isPost);
    static std::string extrasParamsForKJ(const std::string& extras, const std::string& cpOrderId);

    static constexpr long kTimeoutSeconds = 5;
};

} // namespace publisher
} // namespace talvik2d
