#include "publisher/channel/ResultModels.h"

#include "publisher/channel/PublisherJson.h"

namespace talvik2d {
namespace publisher {

namespace {

Value take(const ValueMap& map, const char* key) {
    const Value* found = member(map, key);
    return found ? *found : Value();
}

} // namespace

XWBaseResponse XWBaseResponse::responseWithDic(const ValueMap&) { return XWBaseResponse(); }

LoginResult LoginResult::responseWithDic(const ValueMap& reply) {
    LoginResult r;
    r.code = take(reply, "z");
    r.userName = take(reply, "b");
    r.urserPwd = take(reply, "c");
    r.sign = take(reply, "d");
    r.sinceTime = take(reply, "e");
    r.mesage = take(reply, "x");
    r.sid = take(reply, "sid");
    r.rz = take(reply, "rz");
    r.isCancel = take(reply, "ic");
    r.isck = take(reply, "isck");
    r.isMustRZ = booleanOf(member(reply, "frz"));
    r.rzStatus = take(reply, "nrz");
    r.lmitTime = take(reply, "lmit");
    return r;
}

RegisterResult RegisterResult::responseWithDic(const ValueMap& reply) {
    RegisterResult r;
    r.code = take(reply, "z");
    r.userName = take(reply, "b");
    r.userPwd = take(reply, "c");
    r.mesage = take(reply, "d");
    return r;
}

rzResult rzResult::responseWithDic(const ValueMap& reply) {
    rzResult r;
    r.code = take(reply, "z");
    r.mesage = take(reply, "b");
    r.isMustRZ = booleanOf(member(reply, "frz"));
    r.rzStatus = take(reply, "nrz");
    r.lmitTime = take(reply, "lmit");
    return r;
}

GetNotice GetNotice::responseWithDic(const ValueMap& reply) {
    GetNotice r;
    r.code = take(reply, "code");
    r.mesage = take(reply, "msg");
    const Value* data = member(reply, "data");
    const ValueMap& inner = data && data->getType() == Value::Type::MAP ? data->asValueMap() : ValueMapNull;
    r.content = take(inner, "content");
    const Value* status = member(inner, "status");
    // A missing status reads as a text whose integer value is 0.
    r.status = status ? textForm(status) : std::string("(null)");
    r.noticeId = take(inner, "id");
    return r;
}

PtbPay PtbPay::responseWithDic(const ValueMap& reply) {
    PtbPay r;
    r.code = take(reply, "z");
    r.mesage = take(reply, "c");
    r.orderID = take(reply, "b");
    return r;
}

NotifyServer NotifyServer::responseWithDic(const ValueMap& reply) {
    NotifyServer r;
    r.code = take(reply, "z");
    r.messge = take(reply, "b");
    r.url = take(reply, "c");
    return r;
}

AlipayInfo AlipayInfo::responseWithDic(const ValueMap& reply) {
    AlipayInfo r;
    r.signStr = take(reply, "c");
    return r;
}

} // namespace publisher
} // namespace talvik2d
