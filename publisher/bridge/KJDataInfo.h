#pragma once

#include <mutex>
#include <optional>
#include <string>

namespace talvik2d {
namespace publisher {

// The values later statistics reports repeat. The identity values are read and written under a lock
// (completions may run elsewhere); the role values on the main thread only.
class KJDataInfo {
public:
    static KJDataInfo* defaultInstance();

    std::optional<std::string> productCode();
    void setProductCode(const std::optional<std::string>& value);
    std::optional<std::string> sdkChannelId();
    void setSdkChannelId(const std::optional<std::string>& value);
    std::optional<std::string> sdkChannelUID();
    std::optional<std::string> sdkUserNick();
    void setUser(const std::string& uid, const std::string& nick);

    std::optional<std::string> gameRoleID, gameRoleName, serverId, serverName, gameUserLevel, vipLevel;

    void reset();

private:
    std::mutex _mutex;
    std::optional<std::string> _productCode, _sdkChannelId, _sdkChannelUID, _sdkUserNick;
};

} // namespace publisher
} // namespace talvik2d
