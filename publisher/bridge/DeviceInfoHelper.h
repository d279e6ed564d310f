#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "runtime/Value.h"

namespace talvik2d {
namespace publisher {

// The device and application facts the script bridge answers with.
class DeviceInfoHelper {
public:
    static DeviceInfoHelper* sharedHelper();

    // The advertising id when tracking is allowed (and it is not zeros), else the vendor id, else the UUID
    // of the secure store; cached for the process.
    std::string nativeId();
    // {"ip", "ip6"} of the network's interface; empty when offline.
    ValueMap ipAddresses();
    std::string manufacturer() const { return "Apple"; }
    std::string model();
    // No radio here: none.
    std::optional<std::string> carrierName() const { return std::nullopt; }
    // "no network", or "Wifi" for the default route's interface.
    std::string networkType();
    std::string osVersion();
    std::string appVersion();
    std::optional<std::string> appName();
    static std::string JSONStringFromObject(const Value& object);

    // The secure store's UUID (item named by the Info.plist "pidpre"), with "uuidRef" in the user defaults
    // as its second source; 32 hexadecimal characters without hyphens.
    static std::string loadUUIDData();
    static void saveUUIDData(const std::string& uuid);
    // "<interface>/ipv4" and "<interface>/ipv6" of every interface that is up; false when the list fails.
    static bool loadIPAddress(std::map<std::string, std::string>* addresses);

    // Forgets the cached id (a relaunch, for tests).
    void resetCache();

private:
    static std::string uuidItemKey();

    std::mutex _mutex;
    std::string _cachedId;
};

} // namespace publisher
} // namespace talvik2d
