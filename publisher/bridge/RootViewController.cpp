#include "publisher/bridge/RootViewController.h"

#include <chrono>
#include <cstdlib>
#include <random>

#include "device/linux/AppBundle.h"
#include "device/linux/ChannelAggregation.h"
#include "device/linux/LocalNotifications.h"
#include "device/linux/NotificationCenter.h"
#include "publisher/bridge/Datasdk.h"
#include "publisher/bridge/DeviceInfoHelper.h"
#include "publisher/bridge/RoleInfo.h"
#include "publisher/bridge/ScriptBridgeUtil.h"
#include "publisher/channel/PublisherJson.h"
#include "publisher/channel/PublisherSettings.h"
#include "runtime/Director.h"
#include "runtime/Log.h"
#include "runtime/Scheduler.h"
#include "scripting/js-bindings/manual/host/ScriptingCore.h"
#include "scripting/js-bindings/manual/platform/JavaScriptObjCBridge.h"
#include "publisher/bridge/PublisherLog.h"

namespace talvik2d {
namespace publisher {

namespace {

using Bridge = JavaScriptObjCBridge;

// The observer's identity in the notification centre.
const int kObserver = 0;

constexpr int64_t kTenYears = int64_t(10) * 366 * 24 * 3600;

Bridge::Value toBridge(const Value& value) {
    switch (value.getType()) {
    case Value::Type::STRING:
        return Bridge::Value::string(value.asString());
    case Value::Type::BYTE:
    case Value::Type::INTEGER:
        return Bridge::Value::integer(value.asInt());
    case Value::Type::FLOAT:
    case Value::Type::DOUBLE:
        return Bridge::Value::number(value.asDouble());
    case Value::Type::BOOLEAN:
        return Bridge::Value::boolean(value.asBool());
    default:
        return Bridge::Value();
    }
}

Value text(const std::optional<std::string>& value) { return value ? Value(*value) : Value(); }

// A member's text form ("(null)" when missing).
std::string field(const Value& request, const char* key) { return textForm(member(request, key)); }

// The Info.plist value as stored (texts, numbers and booleans; none otherwise).
Value infoValue(const std::string& key) {
    const ValueMap info = AppBundle::getInstance()->infoPlist();
    const Value* value = member(info, key);
    return value ? *value : Value();
}

ChannelAggregation::RoleRecord roleRecordFromInfo() {
    const RoleInfo* role = RoleInfo::shareRoleInfo();
    ChannelAggregation::RoleRecord record;
    record.serverName = role->ryServerName;
    record.roleName = role->ryUserName;
    record.serverId = role->ryServerid;
    record.roleId = role->ryUserid;
    record.balance = role->UserBalance;
    record.vipLevel = role->vipLv;
    record.roleLevel = role->ryLv;
    record.createTime = role->createTime;
    return record;
}

std::string notificationSummary(const Notification& notification) {
    // Text details are left out: the sign-in notification carries the token.
    std::string summary = "{name = " + notification.name;
    for (const auto& entry : notification.userInfo)
        summary += "; " + entry.first + " = " + std::to_string(entry.second);
    return summary + "}";
}

long errorOf(const Notification& notification) {
    auto it = notification.userInfo.find("error");
    return it == notification.userInfo.end() ? 0 : it->second;
}

std::string textInfo(const Notification& notification, const char* key) {
    auto it = notification.textInfo.find(key);
    return it == notification.textInfo.end() ? std::string("(null)") : it->second;
}

void exitProcess() {
    const auto& hooks = ScriptingCore::getInstance()->getHooks();
    if (hooks.exitProcess)
        hooks.exitProcess(0);
    else
        std::exit(0);
}

} // namespace

void RootViewController::install() {
    uninstall();
    Bridge::registerClassMethod("RootViewController", "jsbHelper:", [](const Bridge::Arguments& args) {
        const std::string request = args[0].getType() == Bridge::Value::Type::String ? args[0].asString() : "";
        return toBridge(jsbHelper(request));
    });
    Bridge::registerClassMethod("RootViewController", "eval:", [](const Bridge::Arguments& args) {
        if (args[0].getType() == Bridge::Value::Type::String) eval(args[0].asString());
        return Bridge::Value();
    });
    Bridge::registerClassMethod("RootViewController",
                                "TGA:", [](const Bridge::Arguments&) { return Bridge::Value::string("ok"); });
    NotificationCenter* center = NotificationCenter::defaultCenter();
    center->addObserver(&kObserver, ChannelAggregation::kLoginNotification, &chagQpLoginResult);
    center->addObserver(&kObserver, ChannelAggregation::kLogoutNotification, &chagQpLogoutResult);
    center->addObserver(&kObserver, ChannelAggregation::kRechargeNotification, &chagQpRechargeResult);
}

void RootViewController::uninstall() {
    for (const char* method : {"jsbHelper:", "eval:", "TGA:"})
        Bridge::unregisterClassMethod("RootViewController", method);
    NotificationCenter::defaultCenter()->removeObserver(&kObserver);
}

void RootViewController::eval(const std::string& script) {
    markUsedByGame();
    ScriptBridgeUtil::evalScriptOnMainQueue(script);
}

Value RootViewController::jsbHelper(const std::string& requestText) {
    markUsedByGame();
    Value request;
    if (!ScriptBridgeUtil::objectFromJSONString(requestText, &request) || request.getType() != Value::Type::MAP)
        request = Value(ValueMap());
    const Value* actValue = member(request, "act");
    const std::string act =
        actValue && actValue->getType() == Value::Type::STRING ? actValue->asString() : std::string("\x01");

    DeviceInfoHelper* device = DeviceInfoHelper::sharedHelper();
    ChannelAggregation* package = ChannelAggregation::getInstance();
    if (act == "exit") {
        // After the calling script returned.
        Director::performInEngineThread(&exitProcess);
    } else if (act == "login") {
        loginGame();
    } else if (act == "setRoleData") {
    } else if (act == "pay") {
        gameBuy(request);
    } else if (act == "getChannel") {
        return infoValue("moskChannel");
    } else if (act == "setNotify") {
        setNotify(request);
    } else if (act == "getExtra") {
        const Value* key = member(request, "key");
        return key && key->getType() == Value::Type::STRING ? infoValue(key->asString()) : Value();
    } else if (act == "logout") {
        package->logout();
    } else if (act == "setData") {
        setData(request);
    } else if (act == "getBundleId") {
        return Value(getBundleId());
    } else if (act == "getBundleVersion") {
        return Value(getBundleVersion());
    } else if (act == "getNativeId") {
        return Value(device->nativeId());
    } else if (act == "getNativeIp") {
        return Value(DeviceInfoHelper::JSONStringFromObject(Value(device->ipAddresses())));
    } else if (act == "getNativePos") {
        return Value("");
    } else if (act == "getManufacturer") {
        return Value(device->manufacturer());
    } else if (act == "getModel") {
        return Value(device->model());
    } else if (act == "getCarrier") {
        return text(device->carrierName());
    } else if (act == "getNetwork") {
        return Value(device->networkType());
    } else if (act == "getOSVersion") {
        return Value(device->osVersion());
    } else if (act == "getAppVersion" || act == "getAppCode") {
        return Value(device->appVersion());
    } else if (act == "getAppName") {
        return text(device->appName());
    }
    ValueMap reply{{"res", Value("1")}};
    if (actValue) reply["act"] = *actValue;
    return Value(ScriptBridgeUtil::JSONStringFromObject(Value(reply)));
}

void RootViewController::loginGame() {
    const int code = ChannelAggregation::getInstance()->login();
    if (code != 0) log("%d", code);
    Datasdk::defaultInstance()->LoginStartPost();
}

void RootViewController::setData(const Value& request) {
    Value parsed;
    const Value* val = member(request, "val");
    if (!val || val->getType() != Value::Type::STRING ||
        !ScriptBridgeUtil::objectFromJSONString(val->asString(), &parsed))
        parsed = Value(ValueMap());
    RoleInfo* role = RoleInfo::shareRoleInfo();
    role->ryLv = field(parsed, "roleLevel");
    role->ryUserid = field(parsed, "roleId");
    role->ryUserName = field(parsed, "roleName");
    role->ryServerid = field(parsed, "zoneId");
    role->ryServerName = field(parsed, "zoneName");
    role->createTime = field(parsed, "roleCTime");
    role->UserBalance = field(parsed, "balance");
    role->vipLv = field(parsed, "vip");
    const ChannelAggregation::RoleRecord record = roleRecordFromInfo();

    const Value* keyValue = member(request, "key");
    const std::string key = keyValue && keyValue->getType() == Value::Type::STRING ? keyValue->asString() : "";
    ChannelAggregation* package = ChannelAggregation::getInstance();
    Datasdk* statistics = Datasdk::defaultInstance();
    if (key == "loginGameRole") statistics->LoginFinishPost(role->ryUserid, role->ryUserName);
    if (key == "loginGameRole" || key == "levelup" || key == "createrole") {
        const bool create = key == "createrole";
        package->reportRole(record, create);
        statistics->SetdataPostWithState(create ? "create" : "set", role->ryUserid, role->ryUserName, role->ryServerid,
                                         role->ryServerName, role->ryLv, role->vipLv);
    }
}

void RootViewController::gameBuy(const Value& request) {
    // "unitPrice" is in fen; the package is charged whole yuan, the fraction cut off.
    const int64_t fen = integerOf(member(request, "unitPrice"));
    const int64_t yuan = fen / 100;
    if (fen % 100 != 0)
        log("RootViewController: unitPrice %lld is not whole yuan; charged as %lld yuan", static_cast<long long>(fen),
            static_cast<long long>(yuan));
    ChannelAggregation::RoleRecord role;
    role.serverName = field(request, "zoneName");
    role.roleName = field(request, "userName");
    role.serverId = field(request, "serverId");
    role.roleId = field(request, "uid");
    role.vipLevel = field(request, "vip");
    role.roleLevel = field(request, "level");
    role.partyName = "ios";
    ChannelAggregation::OrderRecord order;
    order.goodsId = field(request, "proid");
    order.productName = field(request, "itemName");
    order.gameOrderId = field(request, "callBackInfo");
    order.count = 1;
    order.amountFen = yuan * 100;
    order.extraParameters = order.gameOrderId;
    const int code = ChannelAggregation::getInstance()->pay(order, role);
    if (code != 0) log("%d", code);
    Datasdk::defaultInstance()->PayPostWithOrderID(order.gameOrderId, order.goodsId, order.productName, 1,
                                                   order.amountFen);
}

void RootViewController::setNotify(const Value& request) {
    LocalNotification notification;
    int64_t delay = integerOf(member(request, "delay"));
    if (delay > kTenYears) delay = kTenYears;
    if (delay < -kTenYears) delay = -kTenYears;
    notification.fireDate =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count() +
        delay;
    notification.repeatDaily = member(request, "repeat") != nullptr;
    notification.body = field(request, "content");
    if (member(request, "randCont")) {
        Value list;
        const Value* content = member(request, "content");
        if (!content || content->getType() != Value::Type::STRING ||
            !ScriptBridgeUtil::objectFromJSONString(content->asString(), &list) ||
            list.getType() != Value::Type::VECTOR || list.asValueVector().empty()) {
            log("RootViewController: setNotify without a list to choose from; nothing scheduled");
            return;
        }
        static std::mt19937 random{std::random_device{}()};
        const ValueVector& items = list.asValueVector();
        notification.body = textForm(&items[static_cast<uint32_t>(random()) % items.size()]);
    }
    notification.actionTitle = "打开";
    notification.hasAction = false;
    notification.badgeNumber = 1;
    LocalNotifications::getInstance()->schedule(notification);
}

std::string RootViewController::getBundleId() {
    std::string value;
    return AppBundle::getInstance()->infoText("CFBundleIdentifier", &value) ? value : std::string();
}

std::string RootViewController::getBundleVersion() {
    std::string value;
    return AppBundle::getInstance()->infoText("CFBundleShortVersionString", &value) ? value : std::string();
}

std::string RootViewController::loginEventScript(const Notification& notification) {
    if (errorOf(notification) != 0) return std::string();
    PublisherSettings* settings = PublisherSettings::getInstance();
    ChannelAggregation* package = ChannelAggregation::getInstance();
    std::string channelShortName;
    const bool hasShortName = package->configValue("channelshortname", &channelShortName);
    auto token = notification.textInfo.find("user_token");
    const std::string productCode = settings->text(PublisherSettings::kProductCode);
    const std::string productKey = settings->text(PublisherSettings::kProductKey);
    const std::string uid = package->userId();
    const std::pair<const char*, std::optional<std::string>> members[] = {
        {"state", std::string("1")},
        {"uid", uid.empty() ? std::nullopt : std::optional<std::string>(uid)},
        {"token", token == notification.textInfo.end() ? std::nullopt : std::optional<std::string>(token->second)},
        {"productCode", productCode.empty() ? std::nullopt : std::optional<std::string>(productCode)},
        {"productKey", productKey.empty() ? std::nullopt : std::optional<std::string>(productKey)},
        {"channelShortName", hasShortName ? std::optional<std::string>(channelShortName) : std::nullopt},
    };
    // Members in this order, cut at the first one that is missing; every text escaped as JSON.
    std::string object = "{";
    for (const auto& entry : members) {
        if (!entry.second) break;
        if (object.size() > 1) object += ",";
        object += writeJson(Value(entry.first)) + ":" + writeJson(Value(*entry.second));
    }
    object += "}";
    return "jsbHelper.event.emit('cbLogin'," + object + ");";
}

void RootViewController::chagQpLoginResult(const Notification& notification) {
    markUsedByGame();
    log("登录成功通知%s", notificationSummary(notification).c_str());
    const std::string script = loginEventScript(notification);
    if (!script.empty()) ScriptBridgeUtil::evalScriptOnMainQueue(script);
}

void RootViewController::chagQpLogoutResult(const Notification& notification) {
    markUsedByGame();
    log("chagQpLogoutResult:");
    if (errorOf(notification) != 0) {
        log("注销失败");
        return;
    }
    log("注销成功");
    ScriptBridgeUtil::evalScriptOnMainQueue("jsbHelper.event.emit('cbLogout',{\"state\":\"1\"});");
}

void RootViewController::chagQpRechargeResult(const Notification& notification) {
    markUsedByGame();
    log("充值结果%s", notificationSummary(notification).c_str());
    const long error = errorOf(notification);
    const std::string orderId = textInfo(notification, "orderId"), cpOrderId = textInfo(notification, "cpOrderId");
    if (error == -401 || error == -400)
        log("充值失败数据%s,%s", orderId.c_str(), cpOrderId.c_str());
    else if (error == 0)
        log("充值成功数据：%s,%s", orderId.c_str(), cpOrderId.c_str());
}

} // namespace publisher
} // namespace talvik2d
