#include "publisher/bridge/Datasdk.h"

#include <chrono>
#include <random>
#include <thread>
#include <sstream>

#include "device/linux/AppBundle.h"
#include "device/linux/DeviceIdentity.h"
#include "publisher/bridge/KJDataInfo.h"
#include "publisher/channel/PublisherJson.h"
#include "publisher/channel/PublisherSettings.h"
#include "publisher/channel/PublisherTransport.h"
#include "publisher/channel/URLEncode.h"
#include "publisher/channel/UrlTable.h"
#include "runtime/Log.h"
#include "publisher/bridge/PublisherLog.h"

namespace talvik2d {
namespace publisher {

namespace {

constexpr const char* kUnknown = "无";

std::string orUnknown(const std::optional<std::string>& value) {
    return value && !value->empty() ? *value : std::string(kUnknown);
}

std::string orNull(const std::optional<std::string>& value) { return value ? *value : std::string("(null)"); }

// The user and platform fields of the role and pay reports.
void userFields(ValueMap& fields) {
    KJDataInfo* info = KJDataInfo::defaultInstance();
    const std::string uid = orUnknown(info->sdkChannelUID());
    const std::string nick = orUnknown(info->sdkUserNick());
    fields["user_id"] = Value(uid);
    fields["platform_id"] = Value(uid);
    fields["user_name"] = Value(nick);
    fields["platform_username"] = Value(nick);
}

std::string threadName() {
    std::ostringstream text;
    text << std::this_thread::get_id();
    return text.str();
}

} // namespace

Datasdk* Datasdk::defaultInstance() {
    static Datasdk* sdk = new Datasdk();
    return sdk;
}

ValueMap& Datasdk::PostDic(ValueMap& fields) {
    KJDataInfo* info = KJDataInfo::defaultInstance();
    DeviceIdentity* identity = DeviceIdentity::getInstance();
    if (const auto code = info->productCode()) fields["product_code"] = Value(*code);
    fields["channel_code"] = Value(PublisherSettings::getInstance()->text(PublisherSettings::kChannelCode));
    const std::string time = std::to_string(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count());
    fields["time"] = Value(time);
    const auto channel = info->sdkChannelId();
    fields["real_channel_code"] = Value(channel && !channel->empty() ? *channel : std::string("1200"));
    std::string vendor = identity->vendorId();
    if (vendor.empty()) vendor = "***";
    fields["device_id"] = Value(vendor);
    const std::string name = identity->systemName(), version = identity->systemVersion();
    fields["device_name"] = Value(name.empty() ? std::string("***") : name);
    fields["device_os_v"] = Value(version.empty() ? std::string("***") : version);
    fields["sdk_v"] = Value("1.0.0");
    fields["sdk_sub_v"] = Value("0");
    fields["channel_sdk_v"] = Value("***");
    std::string build;
    fields["product_v"] = Value(AppBundle::getInstance()->infoText("CFBundleVersion", &build) ? build : "0");
    static std::mt19937 random{std::random_device{}()};
    fields["session_id"] = Value(vendor + time + std::to_string(random() % 100000));
    fields["debug"] = Value("fail");
    fields["ad_id"] = Value(identity->advertisingId());
    return fields;
}

int Datasdk::httpRequestAsyn(const ValueMap& fields, const std::string& path, bool isPost) {
    const std::string url = PublisherTransport::percentEncode(
        PublisherSettings::getInstance()->text(PublisherSettings::kStatisticsBaseUrl) + path, "!$&'()*+,/:;=?@");
    const std::string described = describe(Value(fields));
    if (path == "/v2/sdk_init") {
        log("DataSDK-->初始化数据统计：%s", described.c_str());
    } else if (path == "/v2/user_login") {
        const Value* type = member(fields, "type");
        const bool success = type && type->getType() == Value::Type::STRING && type->asString() == "success";
        log(success ? "DataSDK-->登录完成数据统计：%s" : "DataSDK-->登录开始数据统计：%s", described.c_str());
    } else if (path == "/v2/role") {
        log("DataSDK-->角色上报数据统计：%s", described.c_str());
    } else if (path == "/v2/pay") {
        log("DataSDK-->支付数据统计：%s", described.c_str());
    }
    const std::string body = writeJson(Value(fields));
    const long timeout =
        PublisherSettings::getInstance()->number(PublisherSettings::kStatisticsTimeout, kTimeoutSeconds);
    PublisherTransport::send(isPost ? PublisherTransport::Method::Post : PublisherTransport::Method::Get, url, body, {},
                             timeout, [](const TransportReply& reply) {
                                 log("--block回调数据--%s---%d", threadName().c_str(),
                                     static_cast<int>(reply.body.size()));
                                 if (reply.transferred)
                                     log("请求-->%s", reply.body.c_str());
                                 else
                                     log("DataSDK-->统计请求失败");
                             });
    return 0;
}

void Datasdk::InitPost(const std::string&, const std::string& channelCode) {
    log("DataSDK-->初始化版本%s", "1.2.0");
    KJDataInfo* info = KJDataInfo::defaultInstance();
    info->setSdkChannelId(channelCode.empty() ? std::nullopt : std::optional<std::string>(channelCode));
    std::string gameId;
    const bool has = AppBundle::getInstance()->infoText("KJGameId", &gameId);
    info->setProductCode(has ? std::optional<std::string>(gameId) : std::nullopt);
    if (!has) {
        log("DataSDK-->plist中KJGameId未设置或错误");
        return;
    }
    if (gameId.size() >= 12) {
        log("DataSDK-->plist中KJGameId格式错误");
        return;
    }
    ValueMap fields{{"type", Value("success")}};
    postmassage(httpRequestAsyn(PostDic(fields), "/v2/sdk_init", true));
}

void Datasdk::LoginStartPost() {
    ValueMap fields{{"type", Value("start")}};
    postmassage(httpRequestAsyn(PostDic(fields), "/v2/user_login", true));
}

void Datasdk::LoginFinishPost(const std::string& userId, const std::string& userNick) {
    KJDataInfo::defaultInstance()->setUser(userId, userNick);
    ValueMap fields{{"type", Value("success")},
                    {"user_id", Value(userId)},
                    {"user_name", Value(userNick)},
                    {"platform_id", Value(userId)},
                    {"platform_username", Value(userNick)}};
    postmassage(httpRequestAsyn(PostDic(fields), "/v2/user_login", true));
}

void Datasdk::SetdataPostWithState(const std::string& state, const std::string& roleId, const std::string& roleName,
                                   const std::string& serverId, const std::string& serverName, const std::string& level,
                                   const std::string& vipLevel) {
    ValueMap fields;
    if (state == "create" || state == "set" || state == "levelup") fields["type"] = Value(state);
    KJDataInfo* info = KJDataInfo::defaultInstance();
    info->gameRoleID = roleId;
    info->gameRoleName = roleName;
    info->serverId = serverId;
    info->serverName = serverName;
    info->gameUserLevel = level;
    info->vipLevel = vipLevel;
    fields["role_id"] = Value(roleId);
    fields["role_name"] = Value(roleName);
    fields["server_id"] = Value(serverId);
    fields["server_name"] = Value(serverName);
    fields["level"] = Value(level);
    fields["vip_level"] = Value(vipLevel);
    userFields(fields);
    postmassage(httpRequestAsyn(PostDic(fields), "/v2/role", true));
}

void Datasdk::PayPostWithOrderID(const std::string& orderId, const std::string& goodsId, const std::string& productName,
                                 unsigned count, int64_t amountFen) {
    KJDataInfo* info = KJDataInfo::defaultInstance();
    ValueMap fields{{"type", Value("start")}};
    userFields(fields);
    fields["role_id"] = Value(orUnknown(info->gameRoleID));
    fields["role_name"] = Value(orUnknown(info->gameRoleName));
    fields["server_id"] = Value(orUnknown(info->serverId));
    fields["server_name"] = Value(orUnknown(info->serverName));
    fields["order_id"] = Value(orderId.empty() ? std::string("0") : orderId);
    fields["good_id"] = Value(goodsId);
    fields["good_name"] = Value(productName);
    fields["amount"] = Value(URLEncode::fenToText(amountFen, 6));
    fields["count"] = Value(std::to_string(count));
    fields["price"] = Value("1");
    postmassage(httpRequestAsyn(PostDic(fields), "/v2/pay", true));
}

void Datasdk::postmassage(int result) {
    switch (result) {
    case 0:
        log("DataSDK-->发送数据统计成功");
        break;
    case -1:
        log("DataSDK-->发送统计Json数据错误");
        break;
    case -2:
        log("DataSDK-->发送数据统计失败");
        break;
    default:
        log("DataSDK-->发送数据统计超时");
        break;
    }
}

std::string Datasdk::extrasParamsForKJ(const std::string& extras, const std::string& cpOrderId) {
    KJDataInfo* info = KJDataInfo::defaultInstance();
    const std::string joined = orNull(info->serverId) + "Data-S-DK" + orNull(info->gameRoleID) + "Data-S-DK" +
                               orNull(info->serverName) + "Data-S-DK" + orNull(info->gameRoleName) + "Data-S-DK" +
                               cpOrderId + "Data-S-DK";
    log("DataSDK-->透传拼接:%s", joined.c_str());
    std::string escaped = PublisherTransport::percentEncode(joined, "*?");
    for (size_t at = escaped.find("%20"); at != std::string::npos; at = escaped.find("%20", at + 1))
        escaped.replace(at, 3, "+");
    return escaped + extras;
}

} // namespace publisher
} // namespace talvik2d
