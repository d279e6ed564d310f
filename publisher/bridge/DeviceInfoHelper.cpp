#include "publisher/bridge/DeviceInfoHelper.h"

#include "device/linux/AppBundle.h"
#include "device/linux/DeviceIdentity.h"
#include "device/linux/UserDefaults.h"
#include "publisher/channel/PublisherJson.h"
#include "publisher/channel/XWKeyChain.h"
#include "runtime/Log.h"

namespace talvik2d {
namespace publisher {

namespace {

bool usable(const std::string& id) { return !id.empty() && id.compare(0, 8, "00000000") != 0; }

std::string infoText(const char* key) {
    std::string value;
    return AppBundle::getInstance()->infoText(key, &value) ? value : std::string("(null)");
}

} // namespace

DeviceInfoHelper* DeviceInfoHelper::sharedHelper() {
    static DeviceInfoHelper* helper = new DeviceInfoHelper();
    return helper;
}

std::string DeviceInfoHelper::nativeId() {
    DeviceIdentity* identity = DeviceIdentity::getInstance();
    std::lock_guard<std::mutex> lock(_mutex);
    if (identity->trackingAuthorised()) {
        const std::string advertising = identity->advertisingId();
        if (usable(advertising)) _cachedId = advertising;
    }
    if (!usable(_cachedId)) _cachedId = identity->vendorId();
    if (!usable(_cachedId)) _cachedId = loadUUIDData();
    return _cachedId;
}

void DeviceInfoHelper::resetCache() {
    std::lock_guard<std::mutex> lock(_mutex);
    _cachedId.clear();
}

std::string DeviceInfoHelper::uuidItemKey() {
    std::string key;
    // The item is named after the application's "pidpre"; one fixed name when the plist has none.
    return AppBundle::getInstance()->infoText("pidpre", &key) && !key.empty() ? key : std::string("talvik.uuid");
}

std::string DeviceInfoHelper::loadUUIDData() {
    std::string uuid;
    if (!XWKeyChain::load(uuidItemKey(), &uuid) || uuid.empty()) {
        if (!UserDefaults::standard()->getString("uuidRef", &uuid) || uuid.empty()) {
            uuid = DeviceIdentity::newUuid();
            UserDefaults::standard()->setString("uuidRef", uuid);
        }
        saveUUIDData(uuid);
    }
    std::string bare;
    for (char c : uuid)
        if (c != '-') bare += c;
    return bare;
}

void DeviceInfoHelper::saveUUIDData(const std::string& uuid) { XWKeyChain::save(uuidItemKey(), uuid); }

bool DeviceInfoHelper::loadIPAddress(std::map<std::string, std::string>* addresses) {
    std::vector<InterfaceAddress> list;
    addresses->clear();
    if (!DeviceIdentity::getInstance()->interfaceAddresses(&list)) return false;
    for (const InterfaceAddress& address : list) {
        if (!address.up || address.address.empty()) continue;
        (*addresses)[address.name + (address.ipv6 ? "/ipv6" : "/ipv4")] = address.address;
    }
    return true;
}

std::string DeviceInfoHelper::networkType() {
    return DeviceIdentity::getInstance()->defaultRouteInterface().empty() ? "no network" : "Wifi";
}

ValueMap DeviceInfoHelper::ipAddresses() {
    ValueMap result;
    const std::string route = DeviceIdentity::getInstance()->defaultRouteInterface();
    if (route.empty()) return result;
    std::map<std::string, std::string> addresses;
    if (!loadIPAddress(&addresses)) return result;
    auto v4 = addresses.find(route + "/ipv4");
    if (v4 != addresses.end()) result["ip"] = Value(v4->second);
    auto v6 = addresses.find(route + "/ipv6");
    if (v6 != addresses.end()) result["ip6"] = Value(v6->second);
    return result;
}

std::string DeviceInfoHelper::model() { return DeviceIdentity::getInstance()->machine(); }

std::string DeviceInfoHelper::osVersion() {
    DeviceIdentity* identity = DeviceIdentity::getInstance();
    return identity->systemName() + " " + identity->systemVersion();
}

std::string DeviceInfoHelper::appVersion() {
    return infoText("CFBundleShortVersionString") + "(" + infoText("CFBundleVersion") + ")";
}

std::optional<std::string> DeviceInfoHelper::appName() {
    std::string name;
    if (AppBundle::getInstance()->infoText("CFBundleDisplayName", &name)) return name;
    if (AppBundle::getInstance()->infoText("CFBundleName", &name)) return name;
    return std::nullopt;
}

std::string DeviceInfoHelper::JSONStringFromObject(const Value& object) { return writeJson(object); }

} // namespace publisher
} // namespace talvik2d
