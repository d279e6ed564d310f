#include "publisher/channel/URLEncode.h"

#include <chrono>
#include <cstdio>
#include <random>

#include "device/linux/AppBundle.h"
#include "device/linux/DeviceIdentity.h"
#include "publisher/channel/XWKeyChain.h"
#include "runtime/MD5.h"

namespace talvik2d {
namespace publisher {

namespace {

using Wide = __int128;

struct Decimal {
    Wide mantissa = 0;
    int scale = 0; // value = mantissa / 10^scale
};

constexpr int kMaxDigits = 30;

Wide power10(int n) {
    Wide p = 1;
    while (n-- > 0) p *= 10;
    return p;
}

bool parseDecimal(const std::string& text, Decimal* out) {
    size_t at = 0;
    bool negative = false;
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) negative = text[at++] == '-';
    int digits = 0, scale = 0;
    bool point = false;
    Wide mantissa = 0;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (c == '.' && !point) {
            point = true;
            continue;
        }
        if (c < '0' || c > '9') return false;
        if (++digits > kMaxDigits) return false;
        mantissa = mantissa * 10 + (c - '0');
        if (point) ++scale;
    }
    if (!digits) return false;
    out->mantissa = negative ? -mantissa : mantissa;
    out->scale = scale;
    return true;
}

// Floor division by a power of ten.
Wide floorDivide(Wide value, Wide divisor) {
    Wide q = value / divisor;
    if (value % divisor != 0 && value < 0) --q;
    return q;
}

// Hundredths rounded down.
Wide toHundredths(const Decimal& d) {
    if (d.scale <= 2) return d.mantissa * power10(2 - d.scale);
    return floorDivide(d.mantissa, power10(d.scale - 2));
}

std::string wideText(Wide value) {
    if (value == 0) return "0";
    const bool negative = value < 0;
    std::string digits;
    while (value != 0) {
        const int digit = static_cast<int>(value % 10);
        digits.insert(digits.begin(), static_cast<char>('0' + (digit < 0 ? -digit : digit)));
        value /= 10;
    }
    return negative ? "-" + digits : digits;
}

std::string shortestMoney(Wide hundredths) {
    const bool negative = hundredths < 0;
    const Wide magnitude = negative ? -hundredths : hundredths;
    std::string text = wideText(magnitude / 100);
    const int cents = static_cast<int>(magnitude % 100);
    if (cents) {
        char fraction[4];
        std::snprintf(fraction, sizeof fraction, "%02d", cents);
        std::string part = fraction;
        if (part.back() == '0') part.pop_back();
        text += "." + part;
    }
    return negative ? "-" + text : text;
}

} // namespace

std::string URLEncode::md5String(const std::string& text) { return md5HexLower(text.c_str()); }

std::string URLEncode::stringFromBytes(const unsigned char* bytes, long length) {
    std::string out;
    static const char digits[] = "0123456789abcdef";
    for (long i = 0; bytes && i < length; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

std::string URLEncode::trimmedWhitespaceAndNewlineString(const std::string& text) {
    const char* blanks = " \t\n\r\v\f";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

std::string URLEncode::getImagePath(const std::string& name) {
    const std::string folder = std::string(kBundleName) + ".bundle";
    return AppBundle::getInstance()->exists(folder) ? folder + "/" + name : name;
}

bool URLEncode::isURL(const std::string& text) {
    size_t at = 0;
    while (at < text.size() && ((text[at] >= 'a' && text[at] <= 'z') || (text[at] >= 'A' && text[at] <= 'Z'))) ++at;
    if (at == 0 || text.compare(at, 3, "://") != 0) return false;
    for (size_t i = at + 3; i < text.size(); ++i) {
        const char c = text[i];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') return false;
    }
    return true;
}

std::string URLEncode::getBundlePath() {
    AppBundle* bundle = AppBundle::getInstance();
    const std::string folder = std::string(kBundleName) + ".bundle";
    if (bundle->exists(folder)) return bundle->getRoot() + folder;
    return bundle->getRoot();
}

std::string URLEncode::getOrderNumber() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const long long milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
    static std::mt19937 random{std::random_device{}()};
    const uint32_t a = static_cast<uint32_t>(random());
    const uint32_t tail = static_cast<uint32_t>(a + 1000u) % 10000u;
    return std::to_string(milliseconds) + std::to_string(tail);
}

std::string URLEncode::getNowTimeTimestamp() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const long long milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
    return std::to_string((milliseconds + 500) / 1000);
}

bool URLEncode::isNumber(const std::string& text) {
    if (text.empty()) return false;
    for (char c : text)
        if (!(c == '.' || (c >= '0' && c <= '9'))) return false;
    return true;
}

std::string URLEncode::calculateMoney(const std::string& first, const std::string& second, const std::string& way) {
    Decimal a, b;
    if (!parseDecimal(first, &a) || !parseDecimal(second, &b)) return "NaN";
    Decimal result;
    if (way == "-") {
        const int scale = a.scale > b.scale ? a.scale : b.scale;
        result.mantissa = a.mantissa * power10(scale - a.scale) - b.mantissa * power10(scale - b.scale);
        result.scale = scale;
    } else if (way == "*") {
        result.mantissa = a.mantissa * b.mantissa;
        result.scale = a.scale + b.scale;
    } else {
        return "NaN";
    }
    return shortestMoney(toHundredths(result));
}

bool URLEncode::moneyToFen(const std::string& text, int64_t* fen) {
    Decimal d;
    if (!parseDecimal(text, &d)) return false;
    const Wide hundredths = toHundredths(d);
    if (hundredths > INT64_MAX || hundredths < INT64_MIN) return false;
    *fen = static_cast<int64_t>(hundredths);
    return true;
}

std::string URLEncode::fenToText(int64_t fen, int decimals) {
    const bool negative = fen < 0;
    const Wide magnitude = negative ? -static_cast<Wide>(fen) : static_cast<Wide>(fen);
    char cents[4];
    std::snprintf(cents, sizeof cents, "%02d", static_cast<int>(magnitude % 100));
    std::string text = wideText(magnitude / 100) + "." + cents;
    for (int i = 2; i < decimals; ++i) text += '0';
    return negative ? "-" + text : text;
}

std::string URLEncode::createUUID() {
    std::string uuid;
    if (XWKeyChain::load(kUuidKey, &uuid) && !uuid.empty()) return uuid;
    uuid = DeviceIdentity::newUuid();
    XWKeyChain::save(kUuidKey, uuid);
    return uuid;
}

} // namespace publisher
} // namespace talvik2d
