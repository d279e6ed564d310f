#pragma once

#include <string>

namespace talvik2d {

class AppDelegate;
class GLView;

// The launch side of the shell: hands the publisher settings to the channel-aggregation package's stand-in,
// installs the script bridge and starts the statistics client, then boots the application.
class AppController {
public:
    struct Settings {
        std::string productKey;  // the channel SDK's product key (a build setting; no default)
        std::string productCode; // the channel SDK's product code (a build setting; no default)
        std::string channelCode; // the SDK's "com.pelorin.channl" value; empty when it has none
    };

    explicit AppController(const Settings& settings) : _settings(settings) {}

    // Installs the view in the director and boots the application; the delegate's answer.
    bool launch(AppDelegate& application, GLView* view);

    // What the statistics client was started with (after launch).
    const std::string& statisticsChannelCode() const { return _statisticsChannelCode; }

private:
    Settings _settings;
    std::string _statisticsChannelCode;
};

} // namespace talvik2d
