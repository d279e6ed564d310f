#include "publisher/channel/XWLoginAPI.h"

#include <optional>

#include "device/linux/DeviceIdentity.h"
#include "publisher/channel/NetWorkManager.h"
#include "publisher/channel/PublisherJson.h"
#include "publisher/channel/RequestHelpers.h"
#include "publisher/channel/UrlTable.h"
#include "publisher/channel/ZVNZavNetTool.h"
#include "publisher/channel/ZezerOduz.h"

namespace talvik2d {
namespace publisher {

namespace {

std::string advertisingId() { return DeviceIdentity::getInstance()->advertisingId(); }

// The keys both sign-in requests share.
void signInKeys(ValueMap& p, ZezerOduz* state) {
    p["c"] = Value(state->phoneType());
    putText(p, "d", state->gameID());
    p["e"] = Value(advertisingId());
    putText(p, "f", state->chanelid());
    putText(p, "x", state->appID());
}

void post(int entry, const ValueMap& parameters, const NetWorkManager::Success& success,
          const NetWorkManager::Failure& failure) {
    NetWorkManager::sharedInstance()->PostCouponURL(UrlTable::entry(entry), parameters, success, failure);
}

// Both sign-ins: "z" = 1 stores the box address (and the phone sign-in's token) and succeeds.
void signIn(int entry, const ValueMap& parameters, bool storesToken,
            const std::function<void(const LoginResult&)>& success, const XWLoginAPI::LoginFailed& failed) {
    post(
        entry, parameters,
        [storesToken, success, failed](const Value* reply) {
            if (replyStatus(reply, "z") == 1) {
                ZezerOduz* shared = ZezerOduz::sharedInstance();
                if (storesToken) shared->setLoginToken(replyText(reply, "tk"));
                shared->iosWapBoxUrl = replyText(reply, "url");
                if (success) success(LoginResult::responseWithDic(replyMap(reply)));
            } else if (failed) {
                failed(replyMember(reply, "x"), replyMember(reply, "z"));
            }
        },
        [failed](const std::string&) {
            if (failed) failed(Value(kServerErrorText), Value("501"));
        });
}

} // namespace

void XWLoginAPI::doPhoneYzmLoginWithNumber(const std::string& phone, const std::string& code,
                                           const std::function<void(const LoginResult&)>& success,
                                           const LoginFailed& failed) {
    ZezerOduz* state = ZezerOduz::sharedInstance();
    ValueMap p;
    p["z"] = Value(phone);
    signInKeys(p, state);
    p["h"] = Value(state->version());
    p["i"] = Value(code);
    signIn(UrlTable::kPhoneLogin, p, true, success, failed);
}

void XWLoginAPI::LonginWithUsername(const std::string& userName, const std::string& password,
                                    const std::function<void(const LoginResult&)>& success, const LoginFailed& failed) {
    ZezerOduz* state = ZezerOduz::sharedInstance();
    ValueMap p;
    p["z"] = Value(userName);
    p["b"] = Value(password);
    signInKeys(p, state);
    signIn(UrlTable::kPasswordLogin, p, false, success, failed);
}

void XWLoginAPI::registerNewWithUsername(const std::string& userName, const std::string& password,
                                         const std::function<void(const RegisterResult&)>& success,
                                         const Failed& failed) {
    ZezerOduz* state = ZezerOduz::sharedInstance();
    ValueMap p;
    p["z"] = Value(userName);
    p["b"] = Value(password);
    signInKeys(p, state);
    p["h"] = Value(state->version());
    post(
        UrlTable::kRegister, p,
        [success, failed](const Value* reply) {
            if (replyStatus(reply, "z") == 1) {
                if (success) success(RegisterResult::responseWithDic(replyMap(reply)));
            } else if (failed) {
                failed(replyMember(reply, "d"));
            }
        },
        [failed](const std::string&) {
            if (failed) failed(Value(kServerErrorText));
        });
}

void XWLoginAPI::postRealNameToServerWithRealName(const std::string& realName, const std::string& idNumber,
                                                  const std::function<void(const rzResult&)>& success,
                                                  const Failed& failed) {
    ZezerOduz* state = ZezerOduz::sharedInstance();
    ValueMap p;
    p["id"] = Value(idNumber);
    p["r"] = Value(realName);
    putText(p, "i", state->userName());
    putText(p, "g", state->gameID());
    post(
        UrlTable::kIdCheck, p,
        [success, failed](const Value* reply) {
            if (replyStatus(reply, "z") == 1) {
                if (success) success(rzResult::responseWithDic(replyMap(reply)));
            } else if (failed) {
                failed(replyMember(reply, "b"));
            }
        },
        [failed](const std::string&) {
            if (failed) failed(Value(kServerErrorText));
        });
}

void XWLoginAPI::GetNoticeWithSuccess(const std::function<void(const GetNotice&)>& success, const LoginFailed& failed) {
    ZezerOduz* state = ZezerOduz::sharedInstance();
    ValueMap p;
    putText(p, "z", state->userName());
    putText(p, "b", state->chanelid());
    putText(p, "c", state->gameID());
    post(
        UrlTable::kNotice, p,
        [success, failed](const Value* reply) {
            if (replyStatus(reply, "code") == 1) {
                if (success) success(GetNotice::responseWithDic(replyMap(reply)));
            } else if (failed) {
                failed(Value("获取失败"), replyMember(reply, "code"));
            }
        },
        [failed](const std::string&) {
            if (failed) failed(Value(kServerErrorText), Value("501"));
        });
}

void XWLoginAPI::getSdkCodeWithNumber(const std::string& phone, const std::string& name, const std::string& type,
                                      const std::function<void(const XWBaseResponse&)>& success, const Failed& failed) {
    ValueMap p;
    p["sj"] = Value(phone);
    p["username"] = Value(name);
    p["type"] = Value(type);
    ZVNZavNetTool::sharedTool()->PostWithURLString(
        UrlTable::entry(UrlTable::kSmsCode), p,
        [success, failed](const Value& reply) {
            if (integerOf(member(reply, "a")) == 1) {
                XWBaseResponse response = XWBaseResponse::responseWithDic(replyMap(&reply));
                response.mesage = Value("验证码已发送");
                if (success) success(response);
            } else if (failed) {
                failed(replyMember(&reply, "b"));
            }
        },
        [failed](const std::string&) {
            if (failed) failed(Value(kServerErrorText));
        });
}

void XWLoginAPI::LonginOutSendToService() {
    ZezerOduz* state = ZezerOduz::sharedInstance();
    ValueMap p;
    putText(p, "z", state->userName());
    p["b"] = Value(state->phoneType());
    putText(p, "c", state->gameID());
    p["d"] = Value(advertisingId());
    putText(p, "e", state->chanelid());
    putText(p, "f", state->appID());
    p["h"] = Value(state->version());
    post(
        UrlTable::kLogout, p, [](const Value*) { ZezerOduz::sharedInstance()->setUserName(std::string()); },
        [](const std::string&) {});
}

void XWLoginAPI::SetRoleInfoWithInfoDic(const ValueMap& info, const std::function<void()>& success,
                                        const Failed& failed) {
    ZezerOduz* state = ZezerOduz::sharedInstance();
    ValueMap p;
    putText(p, "z", state->userName());
    putText(p, "b", state->gameID());
    const char* const keys[][2] = {{"c", "roleId"}, {"d", "roleName"}, {"e", "roleLevel"},
                                   {"f", "zoneId"}, {"x", "zoneName"}, {"h", "ext"}};
    for (const auto& key : keys) {
        const Value* value = member(info, key[1]);
        if (value) p[key[0]] = *value;
    }
    putText(p, "i", state->appID());
    putText(p, "xh", state->subUserName());
    post(
        UrlTable::kSetRole, p,
        [success, failed](const Value* reply) {
            if (replyStatus(reply, "code") == 1) {
                if (success) success();
            } else if (failed) {
                failed(Value("信息错误"));
            }
        },
        [failed](const std::string&) {
            if (failed) failed(Value(kServerErrorText));
        });
}

void XWLoginAPI::doUploadUserOlineTimeBlock(const std::function<void(const Value& message)>& callback) {
    ZezerOduz* state = ZezerOduz::sharedInstance();
    ValueMap p;
    putText(p, "n", state->userName());
    putText(p, "g", state->gameID());
    post(
        UrlTable::kSetTime, p,
        [callback](const Value* reply) {
            if (replyStatus(reply, "z") == -2 && callback) callback(replyMember(reply, "b"));
        },
        [](const std::string&) {});
}

} // namespace publisher
} // namespace talvik2d
