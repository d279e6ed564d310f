#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace talvik2d {

// One value of a parsed JSON text; objects keep their members in the order written.
class JsonValue {
public:
    enum class Type { NUL, BOOL, NUMBER, STRING, ARRAY, OBJECT };
    using Members = std::vector<std::pair<std::string, JsonValue>>;

    JsonValue() = default;
    explicit JsonValue(Type type) : _type(type) {}

    Type type() const { return _type; }
    bool isNull() const { return _type == Type::NUL; }
    bool isBool() const { return _type == Type::BOOL; }
    bool isNumber() const { return _type == Type::NUMBER; }
    bool isString() const { return _type == Type::STRING; }
    bool isArray() const { return _type == Type::ARRAY; }
    bool isObject() const { return _type == Type::OBJECT; }
    // A number written as an integer that fits 64 bits: asInt64 gives it exactly.
    bool isInteger() const { return _type == Type::NUMBER && _isInteger; }

    bool asBool(bool fallback = false) const { return isBool() ? _bool : fallback; }
    double asDouble(double fallback = 0) const { return isNumber() ? _number : fallback; }
    int64_t asInt64(int64_t fallback = 0) const { return isInteger() ? _integer : fallback; }
    // The text of a string value; empty for any other value.
    const std::string& asString() const;

    // Elements of an array, members of an object; empty for any other value.
    const std::vector<JsonValue>& items() const { return _items; }
    const Members& members() const { return _members; }
    size_t size() const { return isArray() ? _items.size() : isObject() ? _members.size() : 0; }
    // The first member of that name, or null (also when this is not an object).
    const JsonValue* find(const std::string& key) const;

    static JsonValue boolean(bool value);
    static JsonValue number(double value);
    static JsonValue integer(int64_t value);
    static JsonValue string(std::string text);
    std::vector<JsonValue>& mutableItems() { return _items; }
    Members& mutableMembers() { return _members; }

private:
    Type _type = Type::NUL;
    bool _bool = false;
    bool _isInteger = false;
    double _number = 0;
    int64_t _integer = 0;
    std::string _string;
    std::vector<JsonValue> _items;
    Members _members;
};

// The engine's one way to read JSON text (UTF-8, one value, white space around it allowed). Refuses,
// besides malformed text, nesting deeper than kJsonMaxDepth and numbers whose exponent has more than
// kJsonMaxExponentDigits digits (the parser underneath mishandles those). False leaves *out null and says
// why in *error when given.
constexpr int kJsonMaxDepth = 512;
constexpr size_t kJsonMaxExponentDigits = 4;
bool parseJson(const char* text, size_t length, JsonValue* out, std::string* error = nullptr);
inline bool parseJson(const std::string& text, JsonValue* out, std::string* error = nullptr) {
    return parseJson(text.data(), text.size(), out, error);
}

// Appends the text as a JSON string literal, quotes included. Bytes of 0x80 and up pass as they came (the
// text is taken to be UTF-8 and not checked); quotes, backslashes and control characters are escaped.
struct JsonStringStyle {
    bool rawLineFeeds = false;         // line feeds travel as they are
    bool escapeLineSeparators = false; // U+2028 and U+2029 as \u escapes (they end lines in script source)
};
void appendJsonString(std::string& out, const char* text, size_t length, JsonStringStyle style = {});
inline void appendJsonString(std::string& out, const std::string& text, JsonStringStyle style = {}) {
    appendJsonString(out, text.data(), text.size(), style);
}

// The value as JSON text that parseJson reads back to the same value: compact when indent is 0, else one
// member or element a line, indented by that many spaces a level. Numbers that are not finite are written
// as null (JSON has no spelling for them).
std::string writeJson(const JsonValue& value, int indent = 0);

} // namespace talvik2d
