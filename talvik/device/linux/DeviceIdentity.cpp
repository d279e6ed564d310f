#include "device/linux/DeviceIdentity.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/random.h>
#include <sys/utsname.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>

#include "device/linux/UserDefaults.h"

namespace talvik2d {

namespace {

constexpr const char* kVendorKey = "talvik.identifierForVendor";
constexpr const char* kZeroUuid = "00000000-0000-0000-0000-000000000000";

bool systemInterfaces(std::vector<InterfaceAddress>* out) {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return false;
    for (ifaddrs* item = list; item; item = item->ifa_next) {
        if (!item->ifa_addr || !item->ifa_name) continue;
        const int family = item->ifa_addr->sa_family;
        if (family != AF_INET && family != AF_INET6) continue;
        char text[INET6_ADDRSTRLEN] = {};
        const void* raw = family == AF_INET
                              ? static_cast<const void*>(&reinterpret_cast<sockaddr_in*>(item->ifa_addr)->sin_addr)
                              : static_cast<const void*>(&reinterpret_cast<sockaddr_in6*>(item->ifa_addr)->sin6_addr);
        if (!::inet_ntop(family, raw, text, sizeof text)) continue;
        InterfaceAddress address;
        address.name = item->ifa_name;
        address.up = (item->ifa_flags & IFF_UP) != 0;
        address.ipv6 = family == AF_INET6;
        address.address = text;
        out->push_back(address);
    }
    ::freeifaddrs(list);
    return true;
}

// The interface whose route has destination 0.0.0.0 and is up (flag 1).
std::string systemDefaultRoute() {
    std::ifstream routes("/proc/net/route");
    std::string line;
    std::getline(routes, line); // the header
    while (std::getline(routes, line)) {
        std::istringstream fields(line);
        std::string name, destination, gateway, flags;
        if (!(fields >> name >> destination >> gateway >> flags)) continue;
        if (destination == "00000000" && (std::strtoul(flags.c_str(), nullptr, 16) & 1)) return name;
    }
    return std::string();
}

std::string utsField(int which) {
    utsname info{};
    if (::uname(&info) != 0) return std::string();
    return which == 0 ? info.sysname : which == 1 ? info.release : info.machine;
}

} // namespace

DeviceIdentity* DeviceIdentity::getInstance() {
    static DeviceIdentity* identity = new DeviceIdentity();
    return identity;
}

std::string DeviceIdentity::newUuid() {
    unsigned char bytes[16];
    if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
        std::random_device device;
        for (unsigned char& b : bytes) b = static_cast<unsigned char>(device());
    }
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
    char text[37];
    std::snprintf(text, sizeof text, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", bytes[0],
                  bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8], bytes[9], bytes[10],
                  bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    return text;
}

std::string DeviceIdentity::vendorId() {
    std::lock_guard<std::mutex> lock(_mutex);
    std::string id;
    if (UserDefaults::standard()->getString(kVendorKey, &id) && id.size() == 36) return id;
    id = newUuid();
    UserDefaults::standard()->setString(kVendorKey, id);
    return id;
}

std::string DeviceIdentity::advertisingId() {
    std::lock_guard<std::mutex> lock(_mutex);
    return _trackingAllowed && !_advertisingId.empty() ? _advertisingId : std::string(kZeroUuid);
}

bool DeviceIdentity::trackingAuthorised() {
    std::lock_guard<std::mutex> lock(_mutex);
    return _trackingAllowed;
}

void DeviceIdentity::setAdvertising(const std::string& advertisingId, bool trackingAllowed) {
    std::lock_guard<std::mutex> lock(_mutex);
    _advertisingId = advertisingId;
    _trackingAllowed = trackingAllowed;
}

bool DeviceIdentity::interfaceAddresses(std::vector<InterfaceAddress>* out) {
    InterfaceLister lister;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        lister = _lister;
    }
    out->clear();
    return lister ? lister(out) : systemInterfaces(out);
}

std::string DeviceIdentity::defaultRouteInterface() {
    RouteFinder finder;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        finder = _routeFinder;
    }
    return finder ? finder() : systemDefaultRoute();
}

void DeviceIdentity::setInterfaceLister(const InterfaceLister& lister) {
    std::lock_guard<std::mutex> lock(_mutex);
    _lister = lister;
}

void DeviceIdentity::setRouteFinder(const RouteFinder& finder) {
    std::lock_guard<std::mutex> lock(_mutex);
    _routeFinder = finder;
}

std::string DeviceIdentity::systemName() { return utsField(0); }
std::string DeviceIdentity::systemVersion() { return utsField(1); }
std::string DeviceIdentity::machine() { return utsField(2); }

} // namespace talvik2d
