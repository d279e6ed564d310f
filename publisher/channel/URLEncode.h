#pragma once

#include <cstdint>
#include <string>

namespace talvik2d {
namespace publisher {

// The SDK's text helpers: digests, bundle paths, order numbers, time stamps, number and URL tests, money
// arithmetic and the device UUID.
class URLEncode {
public:
    // MD5 of the UTF-8 bytes up to the first NUL, 32 lower-case hexadecimal digits.
    static std::string md5String(const std::string& text);
    static std::string stringFromBytes(const unsigned char* bytes, long length);
    static std::string trimmedWhitespaceAndNewlineString(const std::string& text);
    // "XWSDK.bundle/<name>" when the bundle holds that folder, else the name.
    static std::string getImagePath(const std::string& name);
    static bool isURL(const std::string& text);

    // The resource bundle's path, else the application bundle's own.
    static std::string getBundlePath();
    // Milliseconds since 1970 followed by (a + 1000) mod 10000 of a random 32-bit a.
    static std::string getOrderNumber();
    static std::string getNowTimeTimestamp();
    static bool isNumber(const std::string& text);

    // Decimal arithmetic on decimal texts, exact, the result rounded down to two places and written
    // without trailing zeros: way "-" is first - second, "*" first * second. "NaN" for a text that is not a
    // decimal number or an unknown way.
    static std::string calculateMoney(const std::string& first, const std::string& second, const std::string& way);
    // A money text in yuan as integer hundredths (fen), rounded down; false when it is not a decimal number.
    static bool moneyToFen(const std::string& text, int64_t* fen);
    // Hundredths as a yuan text with the given number of decimals (2 or more).
    static std::string fenToText(int64_t fen, int decimals);

    // The device UUID kept in the secure store under "com.dorvexsdk.app.game"; made and stored when absent.
    static std::string createUUID();

    static constexpr const char* kBundleName = "XWSDK";
    static constexpr const char* kUuidKey = "com.dorvexsdk.app.game";
};

} // namespace publisher
} // namespace talvik2d
