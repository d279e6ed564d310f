#pragma once

#include <string>

#include "runtime/Value.h"

namespace talvik2d {
namespace publisher {

// The SDK's 70 addresses: entry 0 the API base URL (ends with "/"), 1 and 2 the box app's scheme and
// rebate page, 3 the API host followed by "://", 4 the box download page, 5 to 69 the API paths. Entries
// 0, 3 and 4 come from the settings (empty when unset).
class UrlTable {
public:
    static constexpr int kCount = 70;
    enum Entry {
        kApiBase = 0,
        kBoxScheme = 1,
        kRebatePage = 2,
        kRefererHost = 3,
        kBoxDownload = 4,
        kSubAccountLog = 5,
        kOneRegister = 6,
        kPhoneLogin = 7,
        kAutoLogin = 8,
        kForgetPassword = 9,
        kSmsCode = 10,
        kPasswordLogin = 11,
        kRegister = 12,
        kIdCheck = 13,
        kNotice = 14,
        kSetRole = 15,
        kSubAccounts = 16,
        kMySubAccounts = 17,
        kAddSubAccount = 18,
        kLogout = 19,
        kSetTime = 20,
        kAccountPage = 21,
        kReadNews = 22,
        kCoinsByWx = 23,
        kCoinsByAlipay = 24,
        kEditSubAccount = 25,
        kBindPhone = 26,
        kUnbindPhone = 27,
        kWxPay = 63,
        kWxPayOther = 64,
        kAlipayApp = 65,
        kAlipayAppOther = 66,
        kPayResult = 67,
        kVoucherPay = 56,
        kStarCoinPay = 57,
        kCoinPay = 58,
        kCoinBalance = 59,
        kSdkInfo = 60,
        kPayCoupons = 53,
        kPayWays = 54,
    };

    static std::string entry(int index);
    // The SDK version sent with some requests.
    static constexpr const char* kSdkVersion = "3";
};

// Readable log text of a map or list, Chinese shown as it is: "{\n\tkey : value,\n...}" without the last
// comma. Members that are secrets are shown as "***": "password", "tk", "sid", "sign" everywhere, and on
// the sign-in, registration, identity and password paths (given as path) also "b", "c" and "id".
std::string describe(const Value& value, const std::string& path = std::string());
// True for the paths whose bodies carry credentials or identity data; their bodies are never logged.
bool isCredentialPath(const std::string& path);

} // namespace publisher
} // namespace talvik2d
