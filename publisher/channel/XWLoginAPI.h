#pragma once

#include <functional>
#include <string>

#include "publisher/channel/ResultModels.h"

namespace talvik2d {
namespace publisher {

// The sign-in group's requests: each fills its short keys from the arguments and the shared state, sends
// them, reads the reply's status member and calls one of its callbacks once on the main thread.
class XWLoginAPI {
public:
    // Message texts and codes are passed as the reply gave them.
    using LoginFailed = std::function<void(const Value& message, const Value& code)>;
    using Failed = std::function<void(const Value& message)>;

    static void doPhoneYzmLoginWithNumber(const std::string& phone, const std::string& code,
                                          const std::function<void(const LoginResult&)>& success,
                                          const LoginFailed& failed);
    static void LonginWithUsername(const std::string& userName, const std::string& password,
                                   const std::function<void(const LoginResult&)>& success, const LoginFailed& failed);
    static void registerNewWithUsername(const std::string& userName, const std::string& password,
                                        const std::function<void(const RegisterResult&)>& success,
                                        const Failed& failed);
    static void postRealNameToServerWithRealName(const std::string& realName, const std::string& idNumber,
                                                 const std::function<void(const rzResult&)>& success,
                                                 const Failed& failed);
    static void GetNoticeWithSuccess(const std::function<void(const GetNotice&)>& success, const LoginFailed& failed);
    static void getSdkCodeWithNumber(const std::string& phone, const std::string& name, const std::string& type,
                                     const std::function<void(const XWBaseResponse&)>& success, const Failed& failed);
    static void LonginOutSendToService();
    // info: "roleId", "roleName", "roleLevel", "zoneId", "zoneName", "ext".
    static void SetRoleInfoWithInfoDic(const ValueMap& info, const std::function<void()>& success,
                                       const Failed& failed);
    // Called only when the platform answers "z" = -2 (the allowed play time is used up).
    static void doUploadUserOlineTimeBlock(const std::function<void(const Value& message)>& callback);
};

} // namespace publisher
} // namespace talvik2d
