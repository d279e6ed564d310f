#include "publisher/channel/screens/ChannelAdapter.h"

#include "device/linux/views/UIWindow.h"
#include "device/linux/views/ViewOverlay.h"
#include "publisher/channel/URLEncode.h"
#include "publisher/channel/screens/DorvexSDK.h"
#include "publisher/channel/screens/XWShowLabel.h"
#include "scripting/js-bindings/manual/platform/JavaScriptObjCBridge.h"
#include "runtime/Director.h"
#include "runtime/Log.h"
#include "publisher/bridge/PublisherLog.h"

namespace talvik2d {
namespace publisher {

ChannelAdapter* ChannelAdapter::getInstance() {
    static ChannelAdapter* adapter = new ChannelAdapter();
    return adapter;
}

void ChannelAdapter::install(Director* director) {
    viewkit::ViewOverlay::install(director);
    ChannelAggregation::getInstance()->setAdapter(getInstance());
    // The scripts' splash, a class method of the statistics client's class on the platform.
    JavaScriptObjCBridge::registerClassMethod(
        "Datasdk", "setAppSplash:", [](const JavaScriptObjCBridge::Arguments& args) {
            markUsedByGame();
            if (!args.empty() && args[0].getType() == JavaScriptObjCBridge::Value::Type::String)
                setAppSplash(args[0].asString());
            return JavaScriptObjCBridge::Value();
        });
    DorvexSDK::didFinishLaunching();
}

void ChannelAdapter::uninstall(Director* director) {
    ChannelAggregation::getInstance()->setAdapter(nullptr);
    JavaScriptObjCBridge::unregisterClassMethod("Datasdk", "setAppSplash:");
    viewkit::ViewOverlay::uninstall(director);
}

void ChannelAdapter::reset() {
    _windowOpen = false;
    _nickName.clear();
    _identityStatus.clear();
}

void ChannelAdapter::login() {
    if (_windowOpen) return;
    _windowOpen = true;
    DorvexSDK::loadLoginViewResultSuccess(
        [](const std::string&, const std::string& userName, const std::string& sign, const std::string& rz) {
            ChannelAdapter* self = getInstance();
            self->_windowOpen = false;
            self->_nickName = userName;
            self->_identityStatus = rz;
            ChannelAggregation::getInstance()->completeLogin(0, userName, sign);
        },
        [](int code, const std::string&) {
            if (code != -9) return; // other failures leave the window to the player
            ChannelAdapter* self = getInstance();
            self->_windowOpen = false;
            ChannelAggregation::getInstance()->completeLogout(0);
        });
}

void ChannelAdapter::logout() {
    DorvexSDK::LoginOut();
    _windowOpen = false;
    ChannelAggregation::getInstance()->completeLogout(0);
}

void ChannelAdapter::reportRole(const ChannelAggregation::RoleRecord& role) {
    DorvexSDK::SetUserInfoDataWithRoleId(role.roleId, role.roleName, role.roleLevel, role.serverId, role.serverName, "",
                                         [](int code) { log("role report: %d", code); });
}

void ChannelAdapter::pay(const ChannelAggregation::OrderRecord& order, const ChannelAggregation::RoleRecord& role) {
    const std::string amount = URLEncode::fenToText(order.amountFen, 2);
    const std::string orderId = order.gameOrderId;
    DorvexSDK::loadToPayVCWithroleid(
        role.roleId, amount, role.serverId, order.productName, order.productName, orderId,
        [orderId](const std::string&, const std::string&) {
            ChannelAggregation::getInstance()->completeRecharge(0, orderId, orderId);
        },
        [orderId](const std::string&, int, const std::string&) {
            ChannelAggregation::getInstance()->completeRecharge(1, orderId, orderId);
        });
}

} // namespace publisher
} // namespace talvik2d
