#include "runtime/Json.h"

#include "runtime/RapidJsonCheck.h"

#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>

#include <cctype>
#include <cmath>
#include <cstdio>

namespace talvik2d {

const std::string& JsonValue::asString() const {
    static const std::string empty;
    return isString() ? _string : empty;
}

const JsonValue* JsonValue::find(const std::string& key) const {
    for (const auto& member : _members) {
        if (member.first == key) return &member.second;
    }
    return nullptr;
}

JsonValue JsonValue::boolean(bool value) {
    JsonValue v(Type::BOOL);
    v._bool = value;
    return v;
}

JsonValue JsonValue::number(double value) {
    JsonValue v(Type::NUMBER);
    v._number = value;
    return v;
}

JsonValue JsonValue::integer(int64_t value) {
    JsonValue v = number(static_cast<double>(value));
    v._isInteger = true;
    v._integer = value;
    return v;
}

JsonValue JsonValue::string(std::string text) {
    JsonValue v(Type::STRING);
    v._string = std::move(text);
    return v;
}

namespace {

// Nesting depth and exponent lengths, outside strings. The parser is used recursively (its iterative
// form grows a stack from null, which is undefined behaviour), so the depth is bounded first.
const char* jsonScanRefusal(const char* text, size_t length) {
    bool inString = false;
    int depth = 0;
    for (size_t i = 0; i < length; ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kJsonMaxDepth) return "nested too deeply";
        } else if (c == ']' || c == '}') {
            --depth;
        } else if ((c == 'e' || c == 'E') && i > 0 &&
                   (std::isdigit(static_cast<unsigned char>(text[i - 1])) || text[i - 1] == '.')) {
            size_t j = i + 1;
            if (j < length && (text[j] == '+' || text[j] == '-')) ++j;
            size_t digits = 0;
            while (j < length && std::isdigit(static_cast<unsigned char>(text[j]))) {
                ++j;
                ++digits;
            }
            if (digits > kJsonMaxExponentDigits) return "a number's exponent is too long";
        }
    }
    return nullptr;
}

// Builds the tree as the reader reports it; the open containers are kept on a stack of our own.
class JsonTreeBuilder : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, JsonTreeBuilder> {
public:
    bool Null() { return add(JsonValue()); }
    bool Bool(bool b) { return add(JsonValue::boolean(b)); }
    bool Int(int i) { return add(JsonValue::integer(i)); }
    bool Uint(unsigned u) { return add(JsonValue::integer(u)); }
    bool Int64(int64_t i) { return add(JsonValue::integer(i)); }
    bool Uint64(uint64_t u) {
        return add(u <= uint64_t(INT64_MAX) ? JsonValue::integer(int64_t(u)) : JsonValue::number(double(u)));
    }
    bool Double(double d) { return add(JsonValue::number(d)); }
    bool String(const char* s, rapidjson::SizeType length, bool) { return add(JsonValue::string({s, length})); }
    bool Key(const char* s, rapidjson::SizeType length, bool) {
        _open.back().mutableMembers().emplace_back(std::string(s, length), JsonValue());
        return true;
    }
    bool StartObject() {
        _open.emplace_back(JsonValue::Type::OBJECT);
        return true;
    }
    bool StartArray() {
        _open.emplace_back(JsonValue::Type::ARRAY);
        return true;
    }
    bool EndObject(rapidjson::SizeType) { return close(); }
    bool EndArray(rapidjson::SizeType) { return close(); }

    JsonValue root;

private:
    bool add(JsonValue value) {
        if (_open.empty()) {
            root = std::move(value);
        } else if (_open.back().isArray()) {
            _open.back().mutableItems().push_back(std::move(value));
        } else {
            _open.back().mutableMembers().back().second = std::move(value);
        }
        return true;
    }
    bool close() {
        JsonValue done = std::move(_open.back());
        _open.pop_back();
        return add(std::move(done));
    }

    std::vector<JsonValue> _open;
};

} // namespace

bool parseJson(const char* text, size_t length, JsonValue* out, std::string* error) {
    *out = JsonValue();
    if (const char* refusal = jsonScanRefusal(text, length)) {
        if (error) *error = refusal;
        return false;
    }
    // Parsed in place, so neither strings nor numbers go through the reader's own stack.
    std::vector<char> buffer(text, text + length);
    buffer.push_back('\0');
    rapidjson::InsituStringStream stream(buffer.data());
    rapidjson::Reader reader;
    JsonTreeBuilder builder;
    rapidjson::ParseResult result;
    try {
        result = reader.Parse<rapidjson::kParseInsituFlag>(stream, builder);
    } catch (const RapidJsonCheckFailure&) {
        if (error) *error = "the parser's own check failed";
        return false;
    }
    // A zero byte inside the text ends the in-place stream early: what follows must not be ignored.
    if (!result && error) {
        *error =
            std::string(rapidjson::GetParseError_En(result.Code())) + " at offset " + std::to_string(result.Offset());
    } else if (result && stream.Tell() < length) {
        if (error) *error = "a zero byte inside the text";
        return false;
    }
    if (!result) return false;
    *out = std::move(builder.root);
    return true;
}

void appendJsonString(std::string& out, const char* text, size_t length, JsonStringStyle style) {
    out += '"';
    for (size_t i = 0; i < length; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += style.rawLineFeeds ? "\n" : "\\n";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                out += escaped;
            } else if (style.escapeLineSeparators && c == 0xE2 && i + 2 < length &&
                       static_cast<unsigned char>(text[i + 1]) == 0x80 &&
                       (static_cast<unsigned char>(text[i + 2]) == 0xA8 ||
                        static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
                out += static_cast<unsigned char>(text[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
                i += 2;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    out += '"';
}

namespace {

// Recursion is bounded: parsed values are at most kJsonMaxDepth deep, and values built in code are shallow.
void writeJsonValue(std::string& out, const JsonValue& value, int indent, int depth) {
    const auto lineBreak = [&](int level) {
        if (indent <= 0) return;
        out += '\n';
        out.append(size_t(level) * size_t(indent), ' ');
    };
    switch (value.type()) {
    case JsonValue::Type::NUL:
        out += "null";
        break;
    case JsonValue::Type::BOOL:
        out += value.asBool() ? "true" : "false";
        break;
    case JsonValue::Type::NUMBER: {
        char number[32];
        if (value.isInteger())
            std::snprintf(number, sizeof number, "%lld", static_cast<long long>(value.asInt64()));
        else if (std::isfinite(value.asDouble()))
            std::snprintf(number, sizeof number, "%.17g", value.asDouble());
        else
            std::snprintf(number, sizeof number, "null");
        out += number;
        break;
    }
    case JsonValue::Type::STRING:
        appendJsonString(out, value.asString());
        break;
    case JsonValue::Type::ARRAY: {
        out += '[';
        bool first = true;
        for (const JsonValue& item : value.items()) {
            if (!first) out += ',';
            first = false;
            lineBreak(depth + 1);
            writeJsonValue(out, item, indent, depth + 1);
        }
        if (!value.items().empty()) lineBreak(depth);
        out += ']';
        break;
    }
    case JsonValue::Type::OBJECT: {
        out += '{';
        bool first = true;
        for (const auto& m : value.members()) {
            if (!first) out += ',';
            first = false;
            lineBreak(depth + 1);
            appendJsonString(out, m.first);
            out += indent > 0 ? ": " : ":";
            writeJsonValue(out, m.second, indent, depth + 1);
        }
        if (!value.members().empty()) lineBreak(depth);
        out += '}';
        break;
    }
    }
}

} // namespace

std::string writeJson(const JsonValue& value, int indent) {
    std::string out;
    writeJsonValue(out, value, indent, 0);
    return out;
}

} // namespace talvik2d
