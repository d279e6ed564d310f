#include "publisher/channel/screens/DorvexSDK.h"

#include <cstdlib>

#include "device/linux/AppBundle.h"
#include "device/linux/NotificationCenter.h"
#include "device/linux/views/UIAlertController.h"
#include "device/linux/views/ViewAnimation.h"
#include "publisher/channel/AppPayProvider.h"
#include "publisher/channel/URLEncode.h"
#include "publisher/channel/XWLoginAPI.h"
#include "publisher/channel/ZezerOduz.h"
#include "publisher/channel/screens/XWLoginVC.h"
#include "publisher/channel/screens/XWPayPlug.h"
#include "publisher/channel/screens/XWPayVC.h"
#include "publisher/channel/screens/XWSdkInitUtil.h"
#include "publisher/usercenter/ZVNHelperBtn.h"

namespace talvik2d {
namespace publisher {

using namespace viewkit;

void DorvexSDK::didFinishLaunching() { XWSdkInitUtil::sharedInstance()->initDidFinishLaunchingWithOptions(); }

void DorvexSDK::loadLoginViewResultSuccess(const LoginSuccess& success, const LoginFailed& failed) {
    XWSdkInitUtil* init = XWSdkInitUtil::sharedInstance();
    if (init->updateUrl && URLEncode::isURL(*init->updateUrl)) {
        if (failed) failed(-10, "SDK需要更新");
        init->showAlterView();
        return;
    }
    XWLoginVC::loadAlterLoginVCResultSuccess(
        [success](const std::string& t, const std::string& u, const std::string& s, const std::string& rz) {
            if (success) success(t, u, s, rz);
        },
        [failed](const std::string& message, const std::string& code) {
            if (failed) failed(std::atoi(code.c_str()), message);
        });
}

void DorvexSDK::LoginOut() {
    ZVNHelperBtn::hide();
    auto button = ZVNHelperBtn::shared();
    if (button->timer) button->cancelTimer();
    XWLoginAPI::LonginOutSendToService();
    ZezerOduz::sharedInstance()->setLoginStyle(2);
}

void DorvexSDK::SetUserInfoDataWithRoleId(const std::string& roleId, const std::string& roleName,
                                          const std::string& roleLevel, const std::string& zoneId,
                                          const std::string& zoneName, const std::string& attach,
                                          const std::function<void(int)>& block) {
    for (const std::string* value : {&roleId, &roleName, &roleLevel, &zoneId, &zoneName}) {
        if (value->empty()) {
            if (block) block(2);
            return;
        }
    }
    ValueMap info{{"roleId", Value(roleId)}, {"roleName", Value(roleName)}, {"roleLevel", Value(roleLevel)},
                  {"zoneId", Value(zoneId)}, {"zoneName", Value(zoneName)}, {"ext", Value(attach)}};
    XWLoginAPI::SetRoleInfoWithInfoDic(
        info,
        [block] {
            if (block) block(1);
        },
        [block](const Value&) {
            if (block) block(0);
        });
}

void DorvexSDK::loadToPayVCWithroleid(const std::string& roleId, const std::string& money, const std::string& serverId,
                                      const std::string& productName, const std::string& productDesc,
                                      const std::string& attach, const PaySuccess& success, const PayFailed& faild) {
    XWPayVC::loadToPayVCWithroleid(
        roleId, serverId, money, attach, productName, productDesc,
        [success](const std::string& status, const std::string& amount) {
            if (success) success(status, amount);
        },
        [faild](const std::string& message, const std::string& code, const std::string& amount) {
            if (faild) faild(message, std::atoi(code.c_str()), amount);
        });
}

namespace {

// The pieces of a URL that the routing reads: scheme and host (up to the first "/", "?" or "#").
bool schemeAndHost(const std::string& url, std::string* scheme, std::string* host) {
    const size_t colon = url.find("://");
    if (colon == std::string::npos || colon == 0) return false;
    *scheme = url.substr(0, colon);
    const size_t start = colon + 3;
    const size_t end = url.find_first_of("/?#", start);
    *host = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
    return true;
}

std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        const size_t at = text.find(separator, start);
        parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) break;
        start = at + 1;
    }
    return parts;
}

} // namespace

void DorvexSDK::handleOpenURL(const std::string& url) {
    std::string scheme, host;
    if (!schemeAndHost(url, &scheme, &host)) return;
    const std::string expected = "DorvexAliPayScheme" + ZezerOduz::sharedInstance()->gameID().value_or("");
    if (scheme != expected) return;
    if (host == "safepay") {
        AppPayProvider::getInstance()->processOrderWithPaymentResult(
            url, [](const ValueMap& result) { XWPayPlug::sharedInstance()->setAlipayResultDic(result); });
        return;
    }
    if (host.find("DOR_QUICK") == std::string::npos) return;
    // Any program can open the scheme: the account is stored only with all three parts and only after the
    // player confirms; the URL itself is never logged.
    const std::vector<std::string> parts = split(host, '&');
    if (parts.size() < 3 || parts[1].empty() || parts.back().empty()) return;
    const std::string user = parts[1], password = parts.back();
    auto alert = UIAlertController::make("提示", "是否使用账号 " + user + " 登录？");
    alert->addAction("取消", UIAlertController::Style::CANCEL, nullptr);
    alert->addAction("确定", UIAlertController::Style::DEFAULT, [user, password] {
        ZezerOduz* state = ZezerOduz::sharedInstance();
        state->setUserName(user);
        state->setPassWord(password);
        NotificationCenter::defaultCenter()->postNotification(kQuickLoginNotification, nullptr);
    });
    alert->show();
}

unsigned DorvexSDK::supportedInterfaceOrientations(const std::vector<std::string>& supported) {
    bool portrait = false, landscape = false;
    for (const std::string& entry : supported) {
        if (entry.find("Portrait") != std::string::npos) portrait = true;
        if (entry.find("Left") != std::string::npos || entry.find("Right") != std::string::npos) landscape = true;
    }
    if (portrait && landscape) return 26;
    if (portrait) return 2;
    return 24;
}

unsigned DorvexSDK::supportedInterfaceOrientationsForWindow() {
    std::vector<std::string> entries;
    const ValueMap info = AppBundle::getInstance()->infoPlist();
    const auto list = info.find("UISupportedInterfaceOrientations");
    if (list != info.end() && list->second.getType() == Value::Type::VECTOR) {
        for (const Value& v : list->second.asValueVector()) {
            if (v.getType() == Value::Type::STRING) entries.push_back(v.asString());
        }
    }
    return supportedInterfaceOrientations(entries);
}

} // namespace publisher
} // namespace talvik2d
