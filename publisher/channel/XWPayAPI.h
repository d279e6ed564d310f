#pragma once

#include <functional>
#include <optional>
#include <string>

#include "publisher/channel/ResultModels.h"

namespace talvik2d {
namespace publisher {

// The payment requests of the pay window, the coin recharge page and the start-up. The amounts are the
// caller's texts, sent as they are: the platform must recompute every amount, discount and coupon value
// itself and trust none of them.
class XWPayAPI {
public:
    struct Order {
        std::string money, realMoney;
        std::optional<std::string> cid; // absent: "cid" is not sent
        std::string sb;                 // "1" subsidy on, "0" off
        std::string orderNumber;
        std::string discount; // "%.2f" text
        std::string roleId, serverId, productName, productDesc, cpExtend;
    };
    using Failed = std::function<void(const Value& message)>;
    using FailedWithCode = std::function<void(const Value& message, const Value& code)>;

    static void doAlipayAppPay(const Order& order, const std::string& path,
                               const std::function<void(const AlipayInfo&)>& success, const Failed& failed);
    static void doWxPay(const Order& order, const std::string& path,
                        const std::function<void(const NotifyServer&)>& success, const Failed& failed);
    static void doPtbPay(const Order& order, const std::function<void(const PtbPay&)>& success,
                         const FailedWithCode& failed);
    static void doDjqPay(const Order& order, const std::function<void(const DiscountPayWay&)>& success,
                         const FailedWithCode& failed);
    static void doStarsPay(const Order& order, const std::function<void(const DiscountPayWay&)>& success,
                           const FailedWithCode& failed);
    static void doBuyPtbByAlipayWithMoney(const std::string& money,
                                          const std::function<void(const AlipayInfo&)>& success, const Failed& failed);
    static void doBuyPtbByWxWithMoney(const std::string& money, const std::function<void(const NotifyServer&)>& success,
                                      const Failed& failed);
    // Success gets the reply's "data"; a code other than 1 calls neither callback.
    static void doGetSdkInfo(const std::function<void(const Value& data)>& success, const Failed& failed);
};

} // namespace publisher
} // namespace talvik2d
