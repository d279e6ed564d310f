#include "publisher/channel/XWPayAPI.h"

#include "device/linux/DeviceIdentity.h"
#include "publisher/channel/NetWorkManager.h"
#include "publisher/channel/PublisherJson.h"
#include "publisher/channel/RequestHelpers.h"
#include "publisher/channel/UrlTable.h"
#include "publisher/channel/ZezerOduz.h"

namespace talvik2d {
namespace publisher {

namespace {

// The keys every order request shares.
ValueMap orderCommon(const char* way, const XWPayAPI::Order& order) {
    ValueMap p;
    p["os"] = Value("ios");
    p["z"] = Value(way);
    p["p"] = Value(order.money);
    p["b"] = Value(order.realMoney);
    p["xx"] = Value(order.discount);
    putText(p, "cid", order.cid);
    p["sb"] = Value(order.sb);
    putText(p, "tr", ZezerOduz::sharedInstance()->subUserName());
    return p;
}

// Alipay app pay and WeChat web pay: the user in "c", the order in "d", "e", "x", "y".
ValueMap outsideOrder(const char* way, const XWPayAPI::Order& order, const std::string& device) {
    ZezerOduz* state = ZezerOduz::sharedInstance();
    ValueMap p = orderCommon(way, order);
    putText(p, "c", state->userName());
    p["d"] = Value(order.roleId);
    p["e"] = Value(order.serverId);
    putText(p, "f", state->gameID());
    p["x"] = Value(order.orderNumber);
    p["y"] = Value(order.productDesc);
    putText(p, "j", state->appID());
    putText(p, "k", state->chanelid());
    p["h"] = Value(device);
    p["l"] = Value(order.productName);
    p["n"] = Value(order.cpExtend);
    return p;
}

// Balance payments: the device in "c", the user in "f", the role in "x", the server in "h".
ValueMap balanceOrder(const char* way, const XWPayAPI::Order& order) {
    ZezerOduz* state = ZezerOduz::sharedInstance();
    ValueMap p = orderCommon(way, order);
    p["c"] = Value(state->idfaStr());
    putText(p, "d", state->appID());
    putText(p, "e", state->chanelid());
    putText(p, "f", state->userName());
    p["x"] = Value(order.roleId);
    p["y"] = Value(order.cpExtend);
    putText(p, "j", state->gameID());
    p["k"] = Value(order.productName);
    p["h"] = Value(order.serverId);
    p["l"] = Value(order.productDesc);
    return p;
}

template <typename Model>
void postBalance(int entry, const ValueMap& p, const std::function<void(const Model&)>& success,
                 const XWPayAPI::FailedWithCode& failed) {
    NetWorkManager::sharedInstance()->PostCouponURL(
        UrlTable::entry(entry), p,
        [success, failed](const Value* reply) {
            if (replyStatus(reply, "z") == 1) {
                if (success) success(Model::responseWithDic(replyMap(reply)));
            } else if (failed) {
                failed(replyMember(reply, "c"), replyMember(reply, "z"));
            }
        },
        [failed](const std::string&) {
            if (failed) failed(Value(kServerErrorText), Value("501"));
        });
}

NetWorkManager::Failure serverError(const XWPayAPI::Failed& failed) {
    return [failed](const std::string&) {
        if (failed) failed(Value(kServerErrorText));
    };
}

ValueMap rechargeKeys(const char* way, const std::string& money) {
    ZezerOduz* state = ZezerOduz::sharedInstance();
    ValueMap p;
    p["z"] = Value(way);
    p["b"] = Value(money);
    putText(p, "c", state->userName());
    p["os"] = Value("ios");
    p["h"] = Value(DeviceIdentity::getInstance()->advertisingId());
    putText(p, "j", state->gameID());
    putText(p, "k", state->chanelid());
    return p;
}

} // namespace

void XWPayAPI::doAlipayAppPay(const Order& order, const std::string& path,
                              const std::function<void(const AlipayInfo&)>& success, const Failed& failed) {
    const ValueMap p = outsideOrder("zfb", order, ZezerOduz::sharedInstance()->idfaStr());
    NetWorkManager::sharedInstance()->PostCouponURL(
        path, p,
        [success, failed](const Value* reply) {
            const int64_t z = replyStatus(reply, "z");
            if (z == 1) {
                if (success) success(AlipayInfo::responseWithDic(replyMap(reply)));
            } else if (failed) {
                failed(z == 11 ? Value("11") : replyMember(reply, "b"));
            }
        },
        serverError(failed));
}

void XWPayAPI::doWxPay(const Order& order, const std::string& path,
                       const std::function<void(const NotifyServer&)>& success, const Failed& failed) {
    const ValueMap p = outsideOrder("wx", order, DeviceIdentity::getInstance()->advertisingId());
    NetWorkManager::sharedInstance()->PostCouponURL(
        path, p,
        [success, failed](const Value* reply) {
            if (!reply) {
                if (failed) failed(Value(kServerErrorText));
                return;
            }
            const int64_t code = replyStatus(reply, "code");
            if (code == 1) {
                NotifyServer server;
                server.url = replyMember(reply, "data");
                if (success) success(server);
            } else if (failed) {
                failed(code == 11 ? Value("11") : replyMember(reply, "msg"));
            }
        },
        serverError(failed));
}

void XWPayAPI::doPtbPay(const Order& order, const std::function<void(const PtbPay&)>& success,
                        const FailedWithCode& failed) {
    postBalance<PtbPay>(UrlTable::kCoinPay, balanceOrder("ptb", order), success, failed);
}

void XWPayAPI::doDjqPay(const Order& order, const std::function<void(const DiscountPayWay&)>& success,
                        const FailedWithCode& failed) {
    postBalance<PtbPay>(UrlTable::kVoucherPay, balanceOrder("djq", order), success, failed);
}

void XWPayAPI::doStarsPay(const Order& order, const std::function<void(const DiscountPayWay&)>& success,
                          const FailedWithCode& failed) {
    postBalance<PtbPay>(UrlTable::kStarCoinPay, balanceOrder("xb", order), success, failed);
}

void XWPayAPI::doBuyPtbByAlipayWithMoney(const std::string& money,
                                         const std::function<void(const AlipayInfo&)>& success, const Failed& failed) {
    NetWorkManager::sharedInstance()->PostCouponURL(
        UrlTable::entry(UrlTable::kCoinsByAlipay), rechargeKeys("zfb", money),
        [success, failed](const Value* reply) {
            if (replyStatus(reply, "z") == 1) {
                if (success) success(AlipayInfo::responseWithDic(replyMap(reply)));
            } else if (failed) {
                failed(replyMember(reply, "b"));
            }
        },
        serverError(failed));
}

void XWPayAPI::doBuyPtbByWxWithMoney(const std::string& money, const std::function<void(const NotifyServer&)>& success,
                                     const Failed& failed) {
    NetWorkManager::sharedInstance()->PostCouponURL(
        UrlTable::entry(UrlTable::kCoinsByWx), rechargeKeys("wx", money),
        [success, failed](const Value* reply) {
            if (replyStatus(reply, "z") == 1) {
                NotifyServer server;
                server.url = replyMember(reply, "c");
                server.messge = replyMember(reply, "b");
                if (success) success(server);
            } else if (failed) {
                failed(replyMember(reply, "b"));
            }
        },
        serverError(failed));
}

void XWPayAPI::doGetSdkInfo(const std::function<void(const Value& data)>& success, const Failed& failed) {
    ZezerOduz* state = ZezerOduz::sharedInstance();
    ValueMap p;
    putText(p, "z", state->appID());
    p["x"] = Value("ios");
    p["v"] = Value(UrlTable::kSdkVersion);
    putText(p, "g", state->gameID());
    putText(p, "f", state->chanelid());
    NetWorkManager::sharedInstance()->PostCouponURL(
        UrlTable::entry(UrlTable::kSdkInfo), p,
        [success](const Value* reply) {
            if (replyStatus(reply, "code") == 1 && success) success(replyMember(reply, "data"));
        },
        serverError(failed));
}

} // namespace publisher
} // namespace talvik2d
