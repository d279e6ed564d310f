// Property lists to script values: the runtime the generated bindings call, not a binding of its own: no table form
// describes it. Its two script functions are placed by auto/core/core.places.
#include "scripting/js-bindings/manual/conversions/__JSPlistDelegator.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include <js/JSON.h>

#include "runtime/Json.h"
#include "scripting/js-bindings/manual/objects/JSBProxy.h"
#include "scripting/js-bindings/manual/host/ScriptErrorReport.h"
#include "scripting/js-bindings/manual/conversions/js_manual_conversions.h"

namespace talvik2d {

namespace {

const char* kJSPlistDelegatorSource = "scripting/js-bindings/manual/talvik2d_specifics";

// A JSON string of the UTF-8 text. Line feeds are kept as they are.
void appendQuoted(std::string& out, const std::string& text) {
    appendJsonString(out, text, JsonStringStyle{true, true});
}

bool isJsonSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// JSON's number grammar, with the blanks JSON allows around a value.
bool isJsonNumber(const std::string& text) {
    size_t i = 0;
    size_t end = text.size();
    while (i < end && isJsonSpace(text[i])) ++i;
    while (end > i && isJsonSpace(text[end - 1])) --end;
    if (i < end && text[i] == '-') ++i;
    if (i >= end || !isDigit(text[i])) return false;
    if (text[i] == '0') {
        ++i;
    } else {
        while (i < end && isDigit(text[i])) ++i;
    }
    if (i < end && text[i] == '.') {
        ++i;
        if (i >= end || !isDigit(text[i])) return false;
        while (i < end && isDigit(text[i])) ++i;
    }
    if (i < end && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < end && (text[i] == '+' || text[i] == '-')) ++i;
        if (i >= end || !isDigit(text[i])) return false;
        while (i < end && isDigit(text[i])) ++i;
    }
    return i == end;
}

} // namespace

__JSPlistDelegator* __JSPlistDelegator::getInstance() {
    static __JSPlistDelegator* instance = new (std::nothrow) __JSPlistDelegator();
    return instance;
}

std::string __JSPlistDelegator::parse(const std::string& text) {
    _result.clear();
    _currentValue.clear();
    _isStoringCharacters = false;
    _malformed = false;
    SAXParser parser;
    parser.init("UTF-8");
    parser.setDelegator(this);
    parser.parse(text.data(), text.size());
    return _malformed ? std::string() : _result;
}

void __JSPlistDelegator::startElement(void*, const char* name, const char**) {
    _isStoringCharacters = true;
    _currentValue.clear();
    if (!_result.empty()) {
        const char last = _result.back();
        if (last != '{' && last != '[' && last != ':') _result += ',';
    }
    if (std::strcmp(name, "dict") == 0) {
        _result += '{';
    } else if (std::strcmp(name, "array") == 0) {
        _result += '[';
    }
}

void __JSPlistDelegator::endElement(void*, const char* name) {
    _isStoringCharacters = false;
    if (std::strcmp(name, "dict") == 0) {
        _result += '}';
    } else if (std::strcmp(name, "array") == 0) {
        _result += ']';
    } else if (std::strcmp(name, "key") == 0) {
        appendQuoted(_result, _currentValue);
        _result += ':';
    } else if (std::strcmp(name, "string") == 0) {
        appendQuoted(_result, _currentValue);
    } else if (std::strcmp(name, "true") == 0 || std::strcmp(name, "false") == 0) {
        _result += name;
    } else if (std::strcmp(name, "real") == 0 || std::strcmp(name, "integer") == 0) {
        // Numbers pass as written; anything else would be structure, so the document is refused instead.
        if (isJsonNumber(_currentValue)) {
            _result += _currentValue;
        } else {
            _malformed = true;
        }
    }
}

void __JSPlistDelegator::textHandler(void*, const char* s, size_t len) {
    if (_isStoringCharacters) _currentValue.append(s, len);
}

// By hand: the parser is the delegator's own, its script object found or made, the count unchecked.
bool js_talvik2dx_PlistParser_getInstance(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    __JSPlistDelegator* delegator = __JSPlistDelegator::getInstance();
    JSObject* obj = nullptr;
    if (delegator) {
        SAXParser* parser = delegator->getParser();
        obj = jsb_get_or_new_jsobject(cx, parser, jsb_type_for_native(parser), "talvik2d::SAXParser");
    }
    if (JS_IsExceptionPending(cx)) return false;
    args.rval().setObjectOrNull(obj);
    return true;
}

// By hand: the plist becomes JSON text parsed for the result; a parse error is logged, not thrown.
bool js_PlistParser_parse(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (argc != 1)
        JSB_REPORT_ERROR_AND_RETURN(cx, kJSPlistDelegatorSource, "js_PlistParser_parse",
                                    "js_PlistParser_parse : wrong number of arguments: %d, was expecting %d",
                                    static_cast<int>(argc), 1);
    std::string text;
    if (!jsval_to_std_string(cx, args[0], &text))
        JSB_REPORT_ERROR_AND_RETURN(cx, kJSPlistDelegatorSource, "js_PlistParser_parse", "%s",
                                    "Error processing arguments");
    __JSPlistDelegator* delegator = __JSPlistDelegator::getInstance();
    std::string json = delegator ? delegator->parse(text) : std::string();
    std::replace(json.begin(), json.end(), '\n', ' ');

    JS::RootedValue jsonValue(cx, std_string_to_jsval(cx, json));
    JS::RootedValue parsed(cx);
    bool ok = false;
    if (jsonValue.isString()) {
        JS::RootedString jsonString(cx, jsonValue.toString());
        ok = JS_ParseJSON(cx, jsonString, &parsed);
    }
    if (!ok) {
        // The parser's own SyntaxError gives way to the binding's message, which is logged, not thrown.
        JS_ClearPendingException(cx);
        JS_ReportErrorUTF8(cx, "%s", "js_PlistParser_parse : parse error");
        jsb_report_pending_exception(cx);
        parsed.setUndefined();
    }
    args.rval().set(parsed);
    return true;
}

} // namespace talvik2d
