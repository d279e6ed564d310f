#include "publisher/channel/DecodeGzipBase64.h"

#include <climits>
#include <cstdint>

#include "publisher/channel/PublisherJson.h"
#include "publisher/channel/PublisherSettings.h"
#include "publisher/channel/zvnLFCGzipUtillity.h"
#include "runtime/Base64.h"
#include "runtime/Log.h"
#include "runtime/StringUtils.h"
#include "publisher/bridge/PublisherLog.h"

namespace talvik2d {
namespace publisher {

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The integer value of a part: blanks, a sign, digits up to the first other character; clamped to 32 bits.
int32_t partValue(const std::u16string& part) {
    size_t at = part.find_first_not_of(u" \t\r\n");
    if (at == std::u16string::npos) return 0;
    bool negative = false;
    if (part[at] == '+' || part[at] == '-') negative = part[at++] == '-';
    int64_t value = 0;
    for (; at < part.size() && part[at] >= '0' && part[at] <= '9'; ++at) {
        value = value * 10 + (part[at] - '0');
        if (value > INT32_MAX) return negative ? INT32_MIN : INT32_MAX;
    }
    return static_cast<int32_t>(negative ? -value : value);
}

} // namespace

std::string DecodeGzipBase64::keyTable() {
    const std::string key = PublisherSettings::getInstance()->text(PublisherSettings::kScrambleKey);
    if (key.size() != kKeySize) return std::string();
    for (unsigned char c : key)
        if (c < 0x20 || c > 0x7E) return std::string();
    return key;
}

std::vector<std::string> DecodeGzipBase64::getArray() { return getArrayFromStr(keyTable()); }

std::vector<std::string> DecodeGzipBase64::getArrayFromStr(const std::string& text) {
    std::vector<std::string> parts;
    for (char c : text) parts.emplace_back(1, c);
    return parts;
}

std::string DecodeGzipBase64::base64WithLineBreaks(const std::string& bytes) {
    std::string out;
    size_t column = 0;
    auto put = [&](char c) {
        if (column == 64) {
            out += "\r\n";
            column = 0;
        }
        out += c;
        ++column;
    };
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const uint32_t a = static_cast<unsigned char>(bytes[i]);
        const uint32_t b = i + 1 < bytes.size() ? static_cast<unsigned char>(bytes[i + 1]) : 0;
        const uint32_t c = i + 2 < bytes.size() ? static_cast<unsigned char>(bytes[i + 2]) : 0;
        const uint32_t group = (a << 16) | (b << 8) | c;
        put(kAlphabet[(group >> 18) & 63]);
        put(kAlphabet[(group >> 12) & 63]);
        put(i + 1 < bytes.size() ? kAlphabet[(group >> 6) & 63] : '=');
        put(i + 2 < bytes.size() ? kAlphabet[group & 63] : '=');
    }
    return out;
}

bool DecodeGzipBase64::base64DecodeStrict(const std::string& text, std::string* bytes) {
    if (text.size() % 4 != 0) return false;
    std::string out;
    for (size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        int values[4];
        int padding = 0;
        for (int j = 0; j < 4; ++j) {
            const char c = text[i + j];
            if (c == '=' && last && j >= 2) {
                values[j] = 0;
                ++padding;
                continue;
            }
            if (padding) return false; // data after "="
            values[j] = base64Sextet(static_cast<unsigned char>(c));
            if (values[j] < 0) return false;
        }
        const uint32_t group = (uint32_t(values[0]) << 18) | (uint32_t(values[1]) << 12) | (uint32_t(values[2]) << 6) |
                               uint32_t(values[3]);
        out += static_cast<char>((group >> 16) & 0xFF);
        if (padding < 2) out += static_cast<char>((group >> 8) & 0xFF);
        if (padding < 1) out += static_cast<char>(group & 0xFF);
    }
    *bytes = std::move(out);
    return true;
}

std::string DecodeGzipBase64::scramble(const std::string& text, const std::string& key) {
    std::string out = "x";
    for (size_t i = 0; i < text.size(); ++i) {
        if (i) out += '_';
        out += std::to_string(static_cast<unsigned char>(text[i]) + static_cast<unsigned char>(key[i % kKeySize]));
    }
    return out + "y";
}

bool DecodeGzipBase64::unscramble(const std::string& text, const std::string& key, std::string* out) {
    std::u16string units;
    if (!StringUtils::convertUtf8ToUtf16(text, units) || units.size() < 2 || key.size() != kKeySize) return false;
    // The markers are dropped unread: the first and last code units.
    const std::u16string inner = units.substr(1, units.size() - 2);
    out->clear();
    size_t index = 0, at = 0;
    for (;;) {
        const size_t end = inner.find(u'_', at);
        const std::u16string part = inner.substr(at, end == std::u16string::npos ? std::u16string::npos : end - at);
        const uint32_t unit =
            (static_cast<uint32_t>(partValue(part)) - static_cast<unsigned char>(key[index % kKeySize])) & 0xFFFF;
        // Only ASCII can be base64; anything else fails the decoding that follows.
        if (unit >= 0x80) return false;
        *out += static_cast<char>(unit);
        ++index;
        if (end == std::u16string::npos) break;
        at = end + 1;
    }
    return true;
}

bool DecodeGzipBase64::codingJSON(const ValueMap& parameters, std::string* body) {
    const std::string key = keyTable();
    if (key.empty()) {
        log("DecodeGzipBase64: the scramble key table is not set");
        return false;
    }
    const std::string json = writeJson(Value(parameters));
    return zvnLFCGzipUtillity::gzipData(scramble(base64WithLineBreaks(json), key), body);
}

bool DecodeGzipBase64::decodingJSON(const std::string& body, Value* reply) {
    std::string text;
    if (!zvnLFCGzipUtillity::uncompressZippedData(body, &text)) return false;
    const std::string key = keyTable();
    std::string base64, json;
    if (!unscramble(text, key, &base64) || !base64DecodeStrict(base64, &json)) return false;
    std::u16string scratch;
    if (!StringUtils::convertUtf8ToUtf16(json, scratch)) return false;
    std::string reason;
    if (!parseJson(json, reply, &reason)) {
        log("JSON序列化失败----%s", reason.c_str());
        return false;
    }
    return true;
}

} // namespace publisher
} // namespace talvik2d
