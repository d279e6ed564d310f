#include "publisher/channel/UrlTable.h"

#include "publisher/channel/PublisherJson.h"
#include "publisher/channel/PublisherSettings.h"

namespace talvik2d {
namespace publisher {

namespace {

const char* const kFixed[UrlTable::kCount] = {
    nullptr,
    "sarneBox://",
    "fanliURL",
    nullptr,
    nullptr,
    "Index/adddllog",
    "login/oneRegister",
    "Login/telregister",
    "Login/auto_login",
    "Sdkhome/forgetpassword",
    "Sdkhome/yzm",
    "login/dologin",
    "login/register",
    "login/idcheck",
    "Sdkmsg/getmsg",
    "User/setRole",
    "loginxiao/xiaohao",
    "Sdkhome/myxiaohao",
    "loginxiao/addxiaohao",
    "login/logout",
    "login/setTime",
    "sdkhomexiao/index",
    "Mynews/news",
    "Wxh5ptb/wxpay",
    "Alipay/alipay",
    "Sdkhome/editxiaohao",
    "Sdkhome/bdtel",
    "Sdkhome/jiebang",
    "Userexpand/getptblog",
    "Userexpand/payptblog",
    "Sdkhome/getdjqlog",
    "Sdkhome/paydjqlog",
    "Sdkhome/getstarcoinlog",
    "Sdkhome/paystarcoinlog",
    "Sdkhome/bookinglist",
    "Sdkhome/mybookinglist",
    "Sdkdetailxiao/couponlists",
    "Sdkhomexiao/mycoupon",
    "Sdkdetailxiao/record",
    "Sdkdetailxiao/allRecord",
    "Sdkdetailxiao/getcoupon",
    "Sdkdetailxiao/getcouponall",
    "Sdkdetail/fuli",
    "Sdkdetail/gameActivity",
    "Sdkdetail1/card",
    "Card1/receive",
    "Server/lists2",
    "Sdkdetail/gonglue",
    "Sdkcomments/get",
    "Sdkcomments/listscomments",
    "Sdkcomments/commit",
    "Sdkcomments/good",
    "Mynews/listnews",
    "payxiao/getcoupons",
    "PayBillion/getPayWayios",
    "Ttbpay/getDJQ",
    "TtbpayBillion/djqpay",
    "TtbpayBillion/starcoinpay",
    "TtbpayBillion/ttbnew",
    "Ttbpay/getTTB",
    "Service/getkefu",
    "pay/payRecords",
    "H5pay/pay",
    "Wxh5Billion/h5pay",
    "Wxh5otherBillion/h5pay",
    "AlipayappBillion/apppay",
    "AlipayappotherBillion/apppay",
    "Pay/getUserSuccess",
    "Agreement/xieyi",
    "User/yinsi",
};

bool alwaysSecret(const std::string& key) { return key == "password" || key == "tk" || key == "sid" || key == "sign"; }

void describeInto(const Value& value, bool credentials, int depth, std::string& out);

std::string indent(int depth) { return std::string(static_cast<size_t>(depth), '\t'); }

void describeEntry(const std::string& key, const Value& value, bool credentials, int depth, std::string& out) {
    const bool secret = alwaysSecret(key) || (credentials && (key == "b" || key == "c" || key == "id"));
    if (secret) {
        out += "***";
        return;
    }
    describeInto(value, credentials, depth, out);
}

void describeInto(const Value& value, bool credentials, int depth, std::string& out) {
    if (value.getType() == Value::Type::MAP) {
        out += "{\n";
        for (const auto& entry : value.asValueMap()) {
            out += indent(depth + 1) + entry.first + " : ";
            describeEntry(entry.first, entry.second, credentials, depth + 1, out);
            out += ",\n";
        }
        out += indent(depth) + "}";
    } else if (value.getType() == Value::Type::VECTOR) {
        out += "[\n";
        for (const Value& item : value.asValueVector()) {
            out += indent(depth + 1);
            describeInto(item, credentials, depth + 1, out);
            out += ",\n";
        }
        out += indent(depth) + "]";
    } else {
        out += textForm(&value);
    }
}

} // namespace

std::string UrlTable::entry(int index) {
    if (index < 0 || index >= kCount) return std::string();
    PublisherSettings* settings = PublisherSettings::getInstance();
    if (index == kApiBase) return settings->text(PublisherSettings::kApiBaseUrl);
    if (index == kRefererHost) {
        const std::string host = settings->text(PublisherSettings::kApiHost);
        return host.empty() ? host : host + "://";
    }
    if (index == kBoxDownload) return settings->text(PublisherSettings::kBoxDownloadUrl);
    return kFixed[index];
}

bool isCredentialPath(const std::string& path) {
    static const char* const paths[] = {"Login/telregister", "login/dologin",  "login/register",
                                        "login/oneRegister", "login/idcheck",  "Sdkhome/forgetpassword",
                                        "Sdkhome/bdtel",     "Sdkhome/jiebang"};
    for (const char* p : paths)
        if (path == p) return true;
    return false;
}

std::string describe(const Value& value, const std::string& path) {
    std::string out;
    describeInto(value, isCredentialPath(path), 0, out);
    // The last comma of the whole text goes.
    const size_t comma = out.rfind(',');
    if (comma != std::string::npos && (value.getType() == Value::Type::MAP || value.getType() == Value::Type::VECTOR))
        out.erase(comma, 1);
    return out;
}

} // namespace publisher
} // namespace talvik2d
