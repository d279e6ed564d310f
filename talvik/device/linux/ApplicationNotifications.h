#pragma once

namespace talvik2d {

// Posts the application's activity changes on the default notification centre under the names the
// audio layers observe ("UIApplicationWillResignActiveNotification", "UIApplicationDidBecomeActiveNotification",
// "UIApplicationWillTerminateNotification"), fed by the application life cycle.
class ApplicationNotifications {
public:
    static constexpr const char* WillResignActive = "UIApplicationWillResignActiveNotification";
    static constexpr const char* DidBecomeActive = "UIApplicationDidBecomeActiveNotification";
    static constexpr const char* WillTerminate = "UIApplicationWillTerminateNotification";

    // Starts forwarding the life cycle's transitions; idempotent.
    static void install();
    static void postWillTerminate();
};

} // namespace talvik2d
