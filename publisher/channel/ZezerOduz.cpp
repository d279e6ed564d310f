#include "publisher/channel/ZezerOduz.h"

#include "device/linux/AppBundle.h"
#include "device/linux/DeviceIdentity.h"
#include "device/linux/UserDefaults.h"
#include "publisher/channel/PublisherJson.h"
#include "publisher/channel/URLEncode.h"
#include "publisher/channel/XWKeyChain.h"

namespace talvik2d {
namespace publisher {

namespace {

std::optional<std::string> defaultsText(const char* key) {
    std::string value;
    if (!UserDefaults::standard()->getString(key, &value)) return std::nullopt;
    return value;
}

void setDefaultsText(const char* key, const std::optional<std::string>& value) {
    if (value)
        UserDefaults::standard()->setString(key, *value);
    else
        UserDefaults::standard()->remove(key);
}

std::optional<std::string> secureText(const char* key) {
    std::string value;
    if (!XWKeyChain::load(key, &value)) return std::nullopt;
    return value;
}

void setSecureText(const char* key, const std::optional<std::string>& value) {
    if (value)
        XWKeyChain::save(key, *value);
    else
        XWKeyChain::remove(key);
}

} // namespace

ZezerOduz* ZezerOduz::sharedInstance() {
    // Thread-safe one-time creation (a function-local static).
    static ZezerOduz* shared = new ZezerOduz();
    return shared;
}

ValueMap ZezerOduz::getXWPlist() { return AppBundle::getInstance()->readPlist("XW.plist"); }

std::optional<std::string> ZezerOduz::plistText(const char* key) {
    const ValueMap plist = getXWPlist();
    const Value* value = member(plist, key);
    if (!value || value->isNull() || value->getType() == Value::Type::MAP || value->getType() == Value::Type::VECTOR)
        return std::nullopt;
    return textForm(value);
}

std::optional<std::string> ZezerOduz::gameID() {
    if (!_gameID) _gameID = plistText("DORVEX_GAMEID");
    return _gameID;
}

std::optional<std::string> ZezerOduz::appID() {
    if (!_appID) _appID = plistText("DORVEX_APPID");
    return _appID;
}

std::optional<std::string> ZezerOduz::chanelid() {
    if (_chanelid) return _chanelid;
    const std::vector<std::string> entries = AppBundle::getInstance()->listFolder("XWAppInfo/Channel");
    if (!entries.empty()) {
        std::string name;
        for (char c : entries.front())
            if (c != ' ' && c != '\n') name += c;
        if (!name.empty()) return _chanelid = name;
    }
    _chanelid = plistText("DORVEX_AGENT");
    return _chanelid;
}

std::string ZezerOduz::version() { return DeviceIdentity::getInstance()->systemVersion(); }

std::string ZezerOduz::idfaStr() {
    if (!_idfa) {
        DeviceIdentity* identity = DeviceIdentity::getInstance();
        _idfa = identity->trackingAuthorised() ? identity->advertisingId() : URLEncode::createUUID();
    }
    return *_idfa;
}

unsigned ZezerOduz::loginStyle() {
    return static_cast<unsigned>(UserDefaults::standard()->getInteger("XW_LoginStyle"));
}
void ZezerOduz::setLoginStyle(unsigned style) { UserDefaults::standard()->setInteger("XW_LoginStyle", style); }
std::optional<std::string> ZezerOduz::userName() { return defaultsText("XW_username"); }
void ZezerOduz::setUserName(const std::optional<std::string>& value) { setDefaultsText("XW_username", value); }
std::optional<std::string> ZezerOduz::passWord() { return secureText("XW_pwd"); }
void ZezerOduz::setPassWord(const std::optional<std::string>& value) { setSecureText("XW_pwd", value); }
std::optional<std::string> ZezerOduz::sid() { return secureText("XW_sid"); }
void ZezerOduz::setSid(const std::optional<std::string>& value) { setSecureText("XW_sid", value); }
std::optional<std::string> ZezerOduz::isRz() { return defaultsText("XW_isRz"); }
void ZezerOduz::setIsRz(const std::optional<std::string>& value) { setDefaultsText("XW_isRz", value); }
std::optional<std::string> ZezerOduz::subUserName() { return defaultsText("XW_subUserName"); }
void ZezerOduz::setSubUserName(const std::optional<std::string>& value) { setDefaultsText("XW_subUserName", value); }
std::optional<std::string> ZezerOduz::loginToken() { return secureText("XW_loginToken"); }
void ZezerOduz::setLoginToken(const std::optional<std::string>& value) { setSecureText("XW_loginToken", value); }
bool ZezerOduz::isNotAutoLogin() { return UserDefaults::standard()->getBool("XW_isNotAutoLogin"); }
void ZezerOduz::setIsNotAutoLogin(bool value) { UserDefaults::standard()->setBool("XW_isNotAutoLogin", value); }
std::optional<std::string> ZezerOduz::noticeId() { return defaultsText("XW_noticeId"); }
void ZezerOduz::setNoticeId(const std::optional<std::string>& value) { setDefaultsText("XW_noticeId", value); }

void ZezerOduz::resetForRelaunch() {
    _gameID.reset();
    _appID.reset();
    _chanelid.reset();
    _idfa.reset();
    xiaohao_id.reset();
    xiaohao_nickName.reset();
    iosWapBoxUrl.reset();
    isHideSuspend = false;
}

} // namespace publisher
} // namespace talvik2d
