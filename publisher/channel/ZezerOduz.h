#pragma once

#include <mutex>
#include <optional>
#include <string>

#include "runtime/Value.h"

namespace talvik2d {
namespace publisher {

// The channel SDK's shared values: the application's identity with the platform ("XW.plist" and the
// "XWAppInfo/Channel" folder of the bundle), device facts, the signed-in account (non-secret values in the
// user defaults under "XW_" keys, the password, the sign-in token and the session id in the secure store)
// and values of the current sign-in (memory only). A value that is none is std::nullopt. Main thread.
class ZezerOduz {
public:
    static ZezerOduz* sharedInstance();

    // Configuration, cached once found.
    std::optional<std::string> gameID();
    std::optional<std::string> appID();
    std::optional<std::string> chanelid();
    std::string phoneType() const { return "3"; }
    std::string version();
    // The advertising id when tracking is allowed, else the device UUID of the secure store; fixed for the
    // process's life.
    std::string idfaStr();
    ValueMap getXWPlist();

    // Account state, written through at once.
    unsigned loginStyle();
    void setLoginStyle(unsigned style);
    std::optional<std::string> userName();
    void setUserName(const std::optional<std::string>& value);
    std::optional<std::string> passWord();
    void setPassWord(const std::optional<std::string>& value);
    std::optional<std::string> sid();
    void setSid(const std::optional<std::string>& value);
    std::optional<std::string> isRz();
    void setIsRz(const std::optional<std::string>& value);
    std::optional<std::string> subUserName();
    void setSubUserName(const std::optional<std::string>& value);
    std::optional<std::string> loginToken();
    void setLoginToken(const std::optional<std::string>& value);
    bool isNotAutoLogin();
    void setIsNotAutoLogin(bool value);
    std::optional<std::string> noticeId();
    void setNoticeId(const std::optional<std::string>& value);

    // The current sign-in.
    std::optional<std::string> xiaohao_id;
    std::optional<std::string> xiaohao_nickName;
    std::optional<std::string> iosWapBoxUrl;
    bool isHideSuspend = false;

    // Forgets the cached configuration and the sign-in values (a relaunch, for tests).
    void resetForRelaunch();

private:
    std::optional<std::string> plistText(const char* key);

    std::optional<std::string> _gameID, _appID, _chanelid;
    std::optional<std::string> _idfa;
};

} // namespace publisher
} // namespace talvik2d
