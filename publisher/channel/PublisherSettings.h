#pragma once

#include <map>
#include <mutex>
#include <string>

namespace talvik2d {
namespace publisher {

// The publisher's settings: addresses, codes and keys that belong to the deployment, never to the game
// folder or the source tree, and none with a built-in value. Read from the file named by
// $TALVIK_PUBLISHER_SETTINGS (else $XDG_CONFIG_HOME/talvik/publisher.conf, else
// ~/.config/talvik/publisher.conf): "key = value" lines, "#" comments. Values are never logged.
class PublisherSettings {
public:
    // Keys.
    static constexpr const char* kApiBaseUrl = "api_base_url"; // ends with "/"
    static constexpr const char* kApiHost = "api_host";        // the web-pay page's referer host
    static constexpr const char* kBoxDownloadUrl = "box_download_url";
    static constexpr const char* kStatisticsBaseUrl = "statistics_base_url";
    static constexpr const char* kChannelCode = "channel_code"; // the statistics' "channel_code"
    static constexpr const char* kScrambleKey = "scramble_key"; // the 64 characters of the key table
    static constexpr const char* kUserCentreSignKey = "usercenter_sign_key";
    static constexpr const char* kProductCode = "product_code"; // the shell's, shared with the package
    static constexpr const char* kProductKey = "product_key";
    static constexpr const char* kChatRobotUrl = "chat_robot_url";
    static constexpr const char* kCaFile = "ca_file";                        // extra trust anchor (PEM)
    static constexpr const char* kAllowLoopbackHttp = "allow_loopback_http"; // "1": http to 127.0.0.1 (tests)
    static constexpr const char* kApiTimeout = "api_timeout_seconds";
    static constexpr const char* kStatisticsTimeout = "statistics_timeout_seconds";
    static constexpr const char* kAdvertisingId = "advertising_id";
    static constexpr const char* kTrackingConsent = "tracking_consent"; // "1": allowed
    // Configuration values of the channel-aggregation package: "package.<key>".
    static constexpr const char* kPackagePrefix = "package.";

    static PublisherSettings* getInstance();

    // Reads the file again (replacing what is held); false when it cannot be read.
    bool load(const std::string& path);
    void loadDefaultFile();
    void set(const std::string& key, const std::string& value);
    void clear();

    // False when the key has no value.
    bool get(const std::string& key, std::string* value);
    std::string text(const std::string& key);
    long number(const std::string& key, long fallback);
    bool flag(const std::string& key);
    std::map<std::string, std::string> withPrefix(const std::string& prefix);

private:
    std::mutex _mutex;
    std::map<std::string, std::string> _values;
};

} // namespace publisher
} // namespace talvik2d
