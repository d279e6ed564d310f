#pragma once

#include <functional>
#include <string>
#include <vector>

namespace talvik2d {
namespace publisher {

// The channel SDK's entry: start, sign-in, sign-out, role report and returning URLs. It holds nothing; the
// sign-in state lives in the shared state and the helper button.
class DorvexSDK {
public:
    using LoginSuccess = std::function<void(const std::string& loginTime, const std::string& userName,
                                            const std::string& sign, const std::string& identityStatus)>;
    using LoginFailed = std::function<void(int code, const std::string& message)>;

    static void didFinishLaunching();
    static void loadLoginViewResultSuccess(const LoginSuccess& success, const LoginFailed& failed);
    static void LoginOut();
    // 1 accepted, 0 failed, 2 incomplete role data.
    static void SetUserInfoDataWithRoleId(const std::string& roleId, const std::string& roleName,
                                          const std::string& roleLevel, const std::string& zoneId,
                                          const std::string& zoneName, const std::string& attach,
                                          const std::function<void(int)>& block);
    using PaySuccess = std::function<void(const std::string& status, const std::string& money)>;
    using PayFailed = std::function<void(const std::string& message, int code, const std::string& money)>;
    // Opens the pay window; the ending comes to one of the callbacks (nothing when the window is closed by
    // its back button or the amount is not a number).
    static void loadToPayVCWithroleid(const std::string& roleId, const std::string& money, const std::string& serverId,
                                      const std::string& productName, const std::string& productDesc,
                                      const std::string& attach, const PaySuccess& success, const PayFailed& faild);
    // The three URL callbacks of the application route the same way.
    static void handleOpenURL(const std::string& url);
    // 26 portrait and both landscapes, 2 portrait, 24 both landscapes.
    static unsigned supportedInterfaceOrientations(const std::vector<std::string>& supported);
    static unsigned supportedInterfaceOrientationsForWindow();

    // The quick sign-in link asks the player first; the account is stored on "确定" only.
    static constexpr const char* kQuickLoginNotification = "SendQuickLogin";
};

} // namespace publisher
} // namespace talvik2d
