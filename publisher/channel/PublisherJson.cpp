#include "publisher/channel/PublisherJson.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <vector>

#include "runtime/Json.h"
#include "runtime/StringUtils.h"

namespace talvik2d {
namespace publisher {

namespace {

constexpr int kMaxDepth = 200;

bool convert(const JsonValue& in, Value* out, int depth) {
    if (depth > kMaxDepth) return false;
    switch (in.type()) {
    case JsonValue::Type::OBJECT: {
        ValueMap map;
        for (const auto& member : in.members()) {
            Value item;
            if (!convert(member.second, &item, depth + 1)) return false;
            map[member.first] = std::move(item);
        }
        *out = Value(std::move(map));
        break;
    }
    case JsonValue::Type::ARRAY: {
        ValueVector list;
        for (const auto& element : in.items()) {
            Value item;
            if (!convert(element, &item, depth + 1)) return false;
            list.push_back(std::move(item));
        }
        *out = Value(std::move(list));
        break;
    }
    case JsonValue::Type::STRING:
        *out = Value(in.asString());
        break;
    case JsonValue::Type::BOOL:
        *out = Value(in.asBool());
        break;
    case JsonValue::Type::NUMBER:
        if (in.isInteger() && in.asInt64() >= INT32_MIN && in.asInt64() <= INT32_MAX)
            *out = Value(static_cast<int>(in.asInt64()));
        else
            *out = Value(in.asDouble());
        break;
    default:
        *out = Value();
        break;
    }
    return true;
}

void appendEscaped(const std::string& text, std::string& out) {
    static const char hex[] = "0123456789abcdef";
    out += '"';
    std::u16string units;
    std::string clean = text;
    if (!StringUtils::convertUtf8ToUtf16(text, units)) {
        // Each byte that does not start a valid sequence becomes U+FFFD.
        clean.clear();
        for (size_t i = 0; i < text.size();) {
            const unsigned char c = static_cast<unsigned char>(text[i]);
            size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
            std::u16string scratch;
            if (length && i + length <= text.size() &&
                StringUtils::convertUtf8ToUtf16(text.substr(i, length), scratch)) {
                clean.append(text, i, length);
                i += length;
            } else {
                clean += "\xEF\xBF\xBD";
                ++i;
            }
        }
    }
    for (size_t i = 0; i < clean.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(clean[i]);
        if (c == '"')
            out += "\\\"";
        else if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\t')
            out += "\\t";
        else if (c < 0x20) {
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else if (c == 0xE2 && i + 2 < clean.size() && static_cast<unsigned char>(clean[i + 1]) == 0x80 &&
                   (static_cast<unsigned char>(clean[i + 2]) == 0xA8 ||
                    static_cast<unsigned char>(clean[i + 2]) == 0xA9)) {
            out += static_cast<unsigned char>(clean[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
            i += 2;
        } else {
            out += static_cast<char>(c);
        }
    }
    out += '"';
}

std::string numberText(double number) {
    if (!std::isfinite(number)) return "null";
    if (number == std::floor(number) && std::fabs(number) < 9.0e15) {
        char text[32];
        std::snprintf(text, sizeof text, "%lld", static_cast<long long>(number));
        return text;
    }
    char text[64];
    auto result = std::to_chars(text, text + sizeof text, number);
    return std::string(text, result.ptr);
}

void write(const Value& value, std::string& out) {
    switch (value.getType()) {
    case Value::Type::NONE:
        out += "null";
        break;
    case Value::Type::BOOLEAN:
        out += value.asBool() ? "true" : "false";
        break;
    case Value::Type::BYTE:
    case Value::Type::INTEGER:
        out += std::to_string(value.asInt());
        break;
    case Value::Type::FLOAT:
    case Value::Type::DOUBLE:
        out += numberText(value.asDouble());
        break;
    case Value::Type::STRING:
        appendEscaped(value.asString(), out);
        break;
    case Value::Type::VECTOR: {
        out += '[';
        bool first = true;
        for (const Value& item : value.asValueVector()) {
            if (!first) out += ',';
            first = false;
            write(item, out);
        }
        out += ']';
        break;
    }
    case Value::Type::MAP: {
        out += '{';
        bool first = true;
        for (const auto& entry : value.asValueMap()) {
            if (!first) out += ',';
            first = false;
            appendEscaped(entry.first, out);
            out += ':';
            write(entry.second, out);
        }
        out += '}';
        break;
    }
    case Value::Type::INT_KEY_MAP: {
        out += '{';
        bool first = true;
        for (const auto& entry : value.asIntKeyMap()) {
            if (!first) out += ',';
            first = false;
            appendEscaped(std::to_string(entry.first), out);
            out += ':';
            write(entry.second, out);
        }
        out += '}';
        break;
    }
    }
}

} // namespace

bool parseJson(const std::string& text, Value* out, std::string* reason) {
    // Replies and requests are UTF-8 by contract: anything else is refused rather than passed on to scripts.
    std::u16string units;
    if (!StringUtils::convertUtf8ToUtf16(text, units)) {
        if (reason) *reason = "the text is not UTF-8";
        return false;
    }
    JsonValue document;
    if (!talvik2d::parseJson(text, &document, reason)) return false;
    if (!document.isObject() && !document.isArray()) {
        if (reason) *reason = "the top level is neither an object nor an array";
        return false;
    }
    Value converted;
    if (!convert(document, &converted, 0)) {
        if (reason) *reason = "nested too deeply";
        return false;
    }
    *out = std::move(converted);
    return true;
}

std::string writeJson(const Value& value) {
    std::string out;
    write(value, out);
    return out;
}

const Value* member(const ValueMap& map, const std::string& key) {
    auto it = map.find(key);
    return it == map.end() ? nullptr : &it->second;
}

const Value* member(const Value& object, const std::string& key) {
    return object.getType() == Value::Type::MAP ? member(object.asValueMap(), key) : nullptr;
}

std::string textForm(const Value* value) {
    if (!value) return "(null)";
    switch (value->getType()) {
    case Value::Type::NONE:
        return "<null>";
    case Value::Type::STRING:
        return value->asString();
    case Value::Type::BOOLEAN:
        return value->asBool() ? "1" : "0";
    case Value::Type::BYTE:
    case Value::Type::INTEGER:
        return std::to_string(value->asInt());
    case Value::Type::FLOAT:
    case Value::Type::DOUBLE:
        return numberText(value->asDouble());
    default:
        return writeJson(*value);
    }
}

int64_t integerOf(const Value* value) {
    if (!value) return 0;
    switch (value->getType()) {
    case Value::Type::BOOLEAN:
        return value->asBool() ? 1 : 0;
    case Value::Type::BYTE:
    case Value::Type::INTEGER:
        return value->asInt();
    case Value::Type::FLOAT:
    case Value::Type::DOUBLE: {
        const double number = value->asDouble();
        if (!std::isfinite(number)) return 0;
        if (number >= 9.2e18) return INT64_MAX;
        if (number <= -9.2e18) return INT64_MIN;
        return static_cast<int64_t>(number);
    }
    case Value::Type::STRING: {
        const std::string& text = value->asString();
        size_t at = text.find_first_not_of(" \t\r\n");
        if (at == std::string::npos) return 0;
        bool negative = false;
        if (text[at] == '+' || text[at] == '-') negative = text[at++] == '-';
        int64_t result = 0;
        for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
            if (result > (INT64_MAX - 9) / 10) return negative ? INT64_MIN : INT64_MAX;
            result = result * 10 + (text[at] - '0');
        }
        return negative ? -result : result;
    }
    default:
        return 0;
    }
}

bool booleanOf(const Value* value) {
    if (!value) return false;
    switch (value->getType()) {
    case Value::Type::BOOLEAN:
        return value->asBool();
    case Value::Type::BYTE:
    case Value::Type::INTEGER:
        return value->asInt() != 0;
    case Value::Type::FLOAT:
    case Value::Type::DOUBLE:
        return value->asDouble() != 0;
    case Value::Type::STRING: {
        const std::string& text = value->asString();
        size_t at = text.find_first_not_of(" \t\r\n");
        while (at < text.size() && text[at] == '0') ++at;
        if (at >= text.size()) return false;
        const char c = text[at];
        return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
    }
    default:
        return false;
    }
}

bool hasValue(const Value* value) {
    return value && !value->isNull() && !(value->getType() == Value::Type::STRING && value->asString().empty());
}

} // namespace publisher
} // namespace talvik2d
