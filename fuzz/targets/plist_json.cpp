// Property lists turned into JSON text for scripts. Whatever the text, the conversion must not fail
// unsafely; and a text the engine's own reader takes as a property list must give text that is JSON
// (dates and data contribute nothing by design, which leaves a key without a value: such lists are left out).
#include <cstddef>
#include <cctype>
#include <cstdint>
#include <string>

#include "device/PropertyList.h"
#include "runtime/Value.h"
#include "scripting/js-bindings/manual/conversions/__JSPlistDelegator.h"

namespace {

// JSON's grammar alone (numbers of any size, as the script engine's parser takes them).
class JsonGrammar {
public:
    explicit JsonGrammar(const std::string& text) : _s(text) {}
    bool wholeText() {
        space();
        if (!value(0)) return false;
        space();
        return _i == _s.size();
    }

private:
    bool value(int depth) {
        if (depth > 512 || _i >= _s.size()) return false;
        switch (_s[_i]) {
        case '{':
            return container('}', depth, true);
        case '[':
            return container(']', depth, false);
        case '"':
            return string();
        case 't':
            return word("true");
        case 'f':
            return word("false");
        case 'n':
            return word("null");
        default:
            return number();
        }
    }
    bool container(char close, int depth, bool keyed) {
        ++_i;
        space();
        if (peek() == close) return ++_i, true;
        while (true) {
            if (keyed) {
                if (peek() != '"' || !string()) return false;
                space();
                if (peek() != ':') return false;
                ++_i;
                space();
            }
            if (!value(depth + 1)) return false;
            space();
            if (peek() == close) return ++_i, true;
            if (peek() != ',') return false;
            ++_i;
            space();
        }
    }
    bool string() {
        ++_i;
        while (_i < _s.size()) {
            const auto c = static_cast<unsigned char>(_s[_i++]);
            if (c == '"') return true;
            if (c < 0x20) return false;
            if (c == '\\') {
                if (_i >= _s.size()) return false;
                const char e = _s[_i++];
                if (e == 'u') {
                    for (int k = 0; k < 4; ++k)
                        if (_i >= _s.size() || !std::isxdigit(static_cast<unsigned char>(_s[_i++]))) return false;
                } else if (std::string("\"\\/bfnrt").find(e) == std::string::npos) {
                    return false;
                }
            }
        }
        return false;
    }
    bool number() {
        const size_t start = _i;
        if (peek() == '-') ++_i;
        if (!digits()) return false;
        if (_s[start + (_s[start] == '-')] == '0' && _i - start - (_s[start] == '-') > 1) return false;
        if (peek() == '.' && (++_i, !digits())) return false;
        if (peek() == 'e' || peek() == 'E') {
            ++_i;
            if (peek() == '+' || peek() == '-') ++_i;
            if (!digits()) return false;
        }
        return true;
    }
    bool digits() {
        const size_t start = _i;
        while (_i < _s.size() && _s[_i] >= '0' && _s[_i] <= '9') ++_i;
        return _i > start;
    }
    bool word(const char* w) {
        const std::string text(w);
        if (_s.compare(_i, text.size(), text) != 0) return false;
        _i += text.size();
        return true;
    }
    void space() {
        while (_i < _s.size() && (_s[_i] == ' ' || _s[_i] == '\t' || _s[_i] == '\n' || _s[_i] == '\r')) ++_i;
    }
    char peek() const { return _i < _s.size() ? _s[_i] : '\0'; }

    const std::string& _s;
    size_t _i = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string json =
        talvik2d::__JSPlistDelegator::getInstance()->parse(std::string(reinterpret_cast<const char*>(data), size));
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (text.find("<date") != std::string::npos || text.find("<data") != std::string::npos) return 0;
    talvik2d::Value value;
    // Binary lists never reach the converter (it reads XML); only XML lists are compared.
    const bool xmlList = size > 0 && data[0] != 'b' && talvik2d::PropertyList::parse(data, size, value);
    if (!xmlList || json.empty()) return 0;
    // The script binding turns raw line feeds into spaces before the JSON parser sees the text.
    for (char& c : json)
        if (c == '\n') c = ' ';
    if (!JsonGrammar(json).wholeText()) __builtin_trap();
    return 0;
}
