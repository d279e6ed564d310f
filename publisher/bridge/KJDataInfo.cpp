#include "publisher/bridge/KJDataInfo.h"

namespace talvik2d {
namespace publisher {

KJDataInfo* KJDataInfo::defaultInstance() {
    static KJDataInfo* info = new KJDataInfo();
    return info;
}

std::optional<std::string> KJDataInfo::productCode() {
    std::lock_guard<std::mutex> lock(_mutex);
    return _productCode;
}

void KJDataInfo::setProductCode(const std::optional<std::string>& value) {
    std::lock_guard<std::mutex> lock(_mutex);
    _productCode = value;
}

std::optional<std::string> KJDataInfo::sdkChannelId() {
    std::lock_guard<std::mutex> lock(_mutex);
    return _sdkChannelId;
}

void KJDataInfo::setSdkChannelId(const std::optional<std::string>& value) {
    std::lock_guard<std::mutex> lock(_mutex);
    _sdkChannelId = value;
}

std::optional<std::string> KJDataInfo::sdkChannelUID() {
    std::lock_guard<std::mutex> lock(_mutex);
    return _sdkChannelUID;
}

std::optional<std::string> KJDataInfo::sdkUserNick() {
    std::lock_guard<std::mutex> lock(_mutex);
    return _sdkUserNick;
}

void KJDataInfo::setUser(const std::string& uid, const std::string& nick) {
    std::lock_guard<std::mutex> lock(_mutex);
    _sdkChannelUID = uid;
    _sdkUserNick = nick;
}

void KJDataInfo::reset() {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _productCode.reset();
        _sdkChannelId.reset();
        _sdkChannelUID.reset();
        _sdkUserNick.reset();
    }
    gameRoleID.reset();
    gameRoleName.reset();
    serverId.reset();
    serverName.reset();
    gameUserLevel.reset();
    vipLevel.reset();
}

} // namespace publisher
} // namespace talvik2d
