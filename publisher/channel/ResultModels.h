#pragma once

#include "runtime/Value.h"

namespace talvik2d {
namespace publisher {

// The typed replies of the sign-in and payment requests: plain value holders filled from a reply map.
// Members keep the form the reply gave them (a number stays a number); an absent member is the empty Value.

struct XWBaseResponse {
    Value code;
    Value mesage;
    // Reads nothing: the caller sets the message.
    static XWBaseResponse responseWithDic(const ValueMap& reply);
};

struct LoginResult : XWBaseResponse {
    Value userName, urserPwd, sign, sinceTime, sid, rz, isCancel, isck, rzStatus, lmitTime;
    bool isMustRZ = false;
    static LoginResult responseWithDic(const ValueMap& reply);
};

struct RegisterResult : XWBaseResponse {
    Value userName, userPwd, sign, sinceTime;
    static RegisterResult responseWithDic(const ValueMap& reply);
};

struct rzResult : XWBaseResponse {
    Value rzStatus, lmitTime;
    bool isMustRZ = false;
    static rzResult responseWithDic(const ValueMap& reply);
};

struct GetNotice : XWBaseResponse {
    Value content, noticeId;
    std::string status; // the text form of "status" of "data"
    static GetNotice responseWithDic(const ValueMap& reply);
};

struct PtbPay : XWBaseResponse {
    Value orderID;
    static PtbPay responseWithDic(const ValueMap& reply);
};

// The voucher and star-coin replies carry the same members.
using DiscountPayWay = PtbPay;

struct NotifyServer : XWBaseResponse {
    Value messge, url;
    static NotifyServer responseWithDic(const ValueMap& reply);
};

struct AlipayInfo : XWBaseResponse {
    Value signStr;
    static AlipayInfo responseWithDic(const ValueMap& reply);
};

} // namespace publisher
} // namespace talvik2d
