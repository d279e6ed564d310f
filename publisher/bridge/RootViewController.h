#pragma once

#include <string>

#include "runtime/Value.h"

namespace talvik2d {

struct Notification;

namespace publisher {

// The scripts' door to the publisher: "RootViewController" class methods of JavaScriptObjCBridge
// ("jsbHelper:", "eval:", "TGA:"), and the observer of the channel-aggregation package's notifications,
// which become the script events "cbLogin" and "cbLogout".
class RootViewController {
public:
    // Registers the class methods and the three observers (once; again after uninstall).
    static void install();
    static void uninstall();

    // One request; the reply text (or value) the script receives.
    static Value jsbHelper(const std::string& request);
    // Queues the game's own script text on the main queue.
    static void eval(const std::string& script);

    static void chagQpLoginResult(const Notification& notification);
    static void chagQpLogoutResult(const Notification& notification);
    static void chagQpRechargeResult(const Notification& notification);

    // The action bodies.
    static void loginGame();
    static void gameBuy(const Value& request);
    static void setNotify(const Value& request);
    static void setData(const Value& request);
    static std::string getBundleId();
    static std::string getBundleVersion();

    // The script line of a sign-in notification ("" when it gives no event).
    static std::string loginEventScript(const Notification& notification);
};

} // namespace publisher
} // namespace talvik2d
