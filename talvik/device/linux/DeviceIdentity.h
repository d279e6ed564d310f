#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace talvik2d {

// One address of a network interface.
struct InterfaceAddress {
    std::string name; // "eth0"
    bool up = false;
    bool ipv6 = false;
    std::string address; // text form
};

// The device's identity and network facts on Linux: a vendor id made once per install (kept in the user
// defaults), an advertising id and tracking consent that are settings (none and refused unless set), the
// interface list from getifaddrs and the default route from /proc/net/route (both replaceable for tests).
// The default-route interface plays the Wi-Fi role; there is no radio and no carrier.
class DeviceIdentity {
public:
    using InterfaceLister = std::function<bool(std::vector<InterfaceAddress>* out)>;
    // The name of the interface of the default route; empty when there is none.
    using RouteFinder = std::function<std::string()>;

    static DeviceIdentity* getInstance();

    // Upper-case UUID text (36 characters), the same for the life of the install.
    std::string vendorId();
    // The advertising id when tracking is allowed and one is set, else the all-zero UUID.
    std::string advertisingId();
    bool trackingAuthorised();
    void setAdvertising(const std::string& advertisingId, bool trackingAllowed);

    // False when the list cannot be read.
    bool interfaceAddresses(std::vector<InterfaceAddress>* out);
    std::string defaultRouteInterface();
    void setInterfaceLister(const InterfaceLister& lister);
    void setRouteFinder(const RouteFinder& finder);

    // uname: "Linux", the kernel release, the machine.
    std::string systemName();
    std::string systemVersion();
    std::string machine();

    // A new random (version 4) UUID in upper-case text with hyphens.
    static std::string newUuid();

private:
    std::mutex _mutex;
    std::string _advertisingId;
    bool _trackingAllowed = false;
    InterfaceLister _lister;
    RouteFinder _routeFinder;
};

} // namespace talvik2d
