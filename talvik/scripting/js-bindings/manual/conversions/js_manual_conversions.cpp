// Conversions of numbers, strings, arrays and the engine's variant values.
#include "scripting/js-bindings/manual/conversions/js_manual_conversions.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <js/Array.h>
#include <js/CharacterEncoding.h>
#include <js/Conversions.h>
#include <js/GCVector.h>

#include "runtime/Limits.h"
#include "runtime/SaturatedInt.h"
#include "runtime/StringUtils.h"
#include "runtime/__String.h"
#include "scripting/js-bindings/manual/host/ScriptErrorReport.h"
#include "scripting/js-bindings/manual/host/ScriptingCore.h"

namespace talvik2d {

namespace {

const char* kJsManualConversionsSource = "scripting/js-bindings/manual/js_manual_conversions";

bool toNumber(JSContext* cx, JS::HandleValue v, double* out) { return JS::ToNumber(cx, v, out) && !std::isnan(*out); }

int32_t clampToInt32(double d) { return saturatedInt(d); }

// The value's text parsed as a base-10 integer; the binding error report on failure.
bool textToLongLong(JSContext* cx, JS::HandleValue v, long long* out, const char* function) {
    JS::RootedString string(cx, JS::ToString(cx, v));
    if (!string)
        JSB_REPORT_ERROR_AND_RETURN(cx, kJsManualConversionsSource, function, "Error converting value to string");
    JS::UniqueChars text = JS_EncodeStringToUTF8(cx, string);
    if (!text) JSB_REPORT_ERROR_AND_RETURN(cx, kJsManualConversionsSource, function, "Error encoding string");
    *out = std::strtoll(text.get(), nullptr, 10);
    return true;
}

bool isArray(JSContext* cx, JS::HandleValue v, JS::MutableHandleObject array, uint32_t* length) {
    if (!v.isObject()) return false;
    bool result = false;
    if (!JS::IsArrayObject(cx, v, &result) || !result) return false;
    array.set(&v.toObject());
    return jsb_array_length(cx, array, length);
}

// Calls `each` on every element of the array that can be read (one whose getter throws is left out); false
// when `v` is no array or `each` refuses an element.
template <class Each> bool eachReadableElement(JSContext* cx, JS::HandleValue v, Each each) {
    JS::RootedObject array(cx);
    uint32_t length = 0;
    if (!isArray(cx, v, &array, &length)) return false;
    JS::RootedValue element(cx);
    for (uint32_t i = 0; i < length; ++i) {
        if (!JS_GetElement(cx, array, i, &element)) {
            JS_ClearPendingException(cx);
            continue;
        }
        if (!each(element)) return false;
    }
    return true;
}

// A new array of the items' values; a store that fails ends it there.
template <class Items, class ToValue> JS::Value listValue(JSContext* cx, const Items& items, ToValue toValue) {
    JS::RootedObject array(cx, JS::NewArrayObject(cx, items.size()));
    if (!array) return JS::NullValue();
    JS::RootedValue element(cx);
    for (size_t i = 0; i < items.size(); ++i) {
        element = toValue(items[i]);
        if (!JS_SetElement(cx, array, static_cast<uint32_t>(i), element)) break;
    }
    return JS::ObjectValue(*array);
}

JS::Value textValue(JSContext* cx, const char* format, ...) __attribute__((format(printf, 2, 3)));
JS::Value textValue(JSContext* cx, const char* format, ...) {
    char text[128];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return c_string_to_jsval(cx, text);
}

unsigned s_maxValueDepth = 64;

// The objects on the path from the converted value down to the current one: a value that contains
// itself, or nests deeper than the limit, refuses the whole conversion instead of exhausting the stack.
struct ValueWalk {
    explicit ValueWalk(JSContext* cx) : path(cx) {}
    JS::RootedVector<JSObject*> path;
    bool refused = false;
};

bool vectorToValues(JSContext* cx, JS::HandleValue v, ValueVector* out, ValueWalk& walk);
bool mapToValues(JSContext* cx, JS::HandleValue v, ValueMap* out, ValueWalk& walk);

// Enters an object of the walk; false (and the walk refused) on a cycle or past the depth limit.
bool enterValueObject(ValueWalk& walk, JSObject* obj) {
    if (walk.refused) return false;
    bool cycle = false;
    for (JSObject* onPath : walk.path)
        if (onPath == obj) cycle = true;
    if (cycle || walk.path.length() >= s_maxValueDepth || !walk.path.append(obj)) walk.refused = true;
    return !walk.refused;
}

bool finishValueWalk(JSContext* cx, const ValueWalk& walk, const char* function) {
    if (!walk.refused) return true;
    if (!JS_IsExceptionPending(cx))
        JS_ReportErrorUTF8(cx, "%s: the value contains itself or nests deeper than %u levels", function,
                           s_maxValueDepth);
    return false;
}

// One element or property into a Value; false when it is skipped (undefined, null, failed conversion).
bool elementToValue(JSContext* cx, JS::HandleValue v, Value* out, ValueWalk& walk) {
    if (v.isString()) {
        std::string text;
        if (!jsval_to_std_string(cx, v, &text)) return false;
        *out = Value(text);
        return true;
    }
    if (v.isNumber()) {
        *out = Value(v.toNumber());
        return true;
    }
    if (v.isBoolean()) {
        *out = Value(v.toBoolean());
        return true;
    }
    if (!v.isObject() || !enterValueObject(walk, &v.toObject())) return false;
    JS::RootedObject array(cx);
    uint32_t length = 0;
    bool converted;
    if (isArray(cx, v, &array, &length)) {
        ValueVector vector;
        converted = vectorToValues(cx, v, &vector, walk);
        if (converted) *out = Value(std::move(vector));
    } else {
        ValueMap map;
        converted = mapToValues(cx, v, &map, walk);
        if (converted) *out = Value(std::move(map));
    }
    walk.path.popBack();
    return converted && !walk.refused;
}

JS::Value elementToJsval(JSContext* cx, const Value& value) {
    if (value.getType() == Value::Type::NONE || value.getType() == Value::Type::BYTE) return JS::UndefinedValue();
    return Value_to_jsval(cx, value);
}

// Own enumerable properties of an object: calls visit(id, value) for each; false when stepping fails.
template <typename Visit> bool forEachProperty(JSContext* cx, JS::HandleObject obj, Visit visit) {
    JS::Rooted<JS::IdVector> ids(cx, JS::IdVector(cx));
    if (!JS_Enumerate(cx, obj, &ids)) return false;
    JS::RootedId id(cx);
    JS::RootedValue value(cx);
    for (size_t i = 0; i < ids.length(); ++i) {
        id = ids[i];
        if (!JS_GetPropertyById(cx, obj, id, &value)) {
            JS_ClearPendingException(cx);
            continue;
        }
        visit(id, value);
    }
    return true;
}

std::string idText(JSContext* cx, JS::HandleId id) {
    JS::RootedValue idValue(cx);
    std::string text;
    if (JS_IdToValue(cx, id, &idValue)) jsval_to_std_string(cx, idValue, &text);
    return text;
}

} // namespace

bool jsval_to_int32(JSContext* cx, JS::HandleValue v, int32_t* out) {
    double d;
    if (!toNumber(cx, v, &d)) return false;
    *out = clampToInt32(d);
    return true;
}

bool jsval_to_uint32(JSContext* cx, JS::HandleValue v, uint32_t* out) {
    double d;
    if (!toNumber(cx, v, &d)) return false;
    d = std::trunc(d);
    *out = d <= 0 ? 0u : d >= 4294967295.0 ? UINT32_MAX : saturated<uint32_t>(d);
    return true;
}

bool jsval_to_uint16(JSContext* cx, JS::HandleValue v, uint16_t* out) {
    double d;
    if (!toNumber(cx, v, &d)) return false;
    *out = static_cast<uint16_t>(static_cast<uint32_t>(clampToInt32(d)) & 0xFFFFu);
    return true;
}

bool jsval_to_ushort(JSContext* cx, JS::HandleValue v, unsigned short* out) {
    uint16_t value;
    if (!jsval_to_uint16(cx, v, &value)) return false;
    *out = value;
    return true;
}

bool jsval_to_ssize(JSContext* cx, JS::HandleValue v, ssize_t* out) {
    int32_t value = 0;
    bool ok = jsval_to_int32(cx, v, &value);
    *out = ok ? static_cast<ssize_t>(value) : 0;
    return ok;
}

bool jsval_to_long(JSContext* cx, JS::HandleValue v, long* out) {
    long long value = 0;
    if (!textToLongLong(cx, v, &value, "jsval_to_long")) return false;
    *out = static_cast<long>(value);
    return true;
}

bool jsval_to_long_long(JSContext* cx, JS::HandleValue v, long long* out) {
    return textToLongLong(cx, v, out, "jsval_to_long_long");
}

bool jsval_to_size_t(JSContext* cx, JS::HandleValue v, size_t* out) {
    if (!out) return false;
    long value;
    if (!jsval_to_long(cx, v, &value)) return false;
    *out = static_cast<size_t>(value);
    return true;
}

JS::Value int32_to_jsval(JSContext*, int32_t number) { return JS::Int32Value(number); }

JS::Value uint32_to_jsval(JSContext*, uint32_t number) {
    return number < 0x80000000u ? JS::Int32Value(static_cast<int32_t>(number)) : JS::DoubleValue(number);
}

JS::Value ushort_to_jsval(JSContext*, unsigned short number) { return JS::Int32Value(number); }

JS::Value ssize_to_jsval(JSContext*, ssize_t number) {
    return JS::Int32Value(static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(number))));
}

JS::Value long_to_jsval(JSContext* cx, long number) { return textValue(cx, "%ld", number); }
JS::Value ulong_to_jsval(JSContext* cx, unsigned long number) { return textValue(cx, "%lu", number); }
JS::Value long_long_to_jsval(JSContext* cx, long long number) { return textValue(cx, "%lld", number); }

// The string rule: a string as it is, a number as its text, nothing for any other value.
static JSString* stringRule(JSContext* cx, JS::HandleValue v) {
    if (v.isString()) return v.toString();
    return v.isNumber() ? JS::ToString(cx, v) : nullptr;
}

bool jsval_to_std_string(JSContext* cx, JS::HandleValue v, std::string* out) {
    JS::RootedString string(cx, stringRule(cx, v));
    if (!string) return false;
    JS::UniqueChars text = JS_EncodeStringToUTF8(cx, string);
    if (!text) return false;
    *out = text.get();
    return true;
}

bool jsval_to_charptr(JSContext* cx, JS::HandleValue v, const char** out) {
    JS::RootedString string(cx, JS::ToString(cx, v));
    if (!string) JSB_REPORT_ERROR_AND_RETURN(cx, kJsManualConversionsSource, "jsval_to_charptr", "invalid string");
    JS::UniqueChars text = JS_EncodeStringToUTF8(cx, string);
    __String* holder = text ? __String::create(text.get()) : nullptr;
    if (!holder)
        JSB_REPORT_ERROR_AND_RETURN(cx, kJsManualConversionsSource, "jsval_to_charptr",
                                    "Error creating string from UTF8");
    *out = holder->getCString();
    return true;
}

static JS::Value utf16_to_jsval(JSContext* cx, const std::u16string& utf16) {
    if (utf16.empty()) return JS::StringValue(JS_GetEmptyString(cx));
    JS::HandleObject global = ScriptingCore::getInstance()->getGlobalObject();
    mozilla::Maybe<JSAutoRealm> realm;
    if (global) realm.emplace(cx, global);
    JSString* string = JS_NewUCStringCopyN(cx, utf16.data(), utf16.size());
    return string ? JS::StringValue(string) : JS::NullValue();
}

JS::Value c_string_to_jsval(JSContext* cx, const char* text, ssize_t length) {
    if (!text) return JS::NullValue();
    size_t size = length < 0 ? std::strlen(text) : static_cast<size_t>(length);
    if (size == 0) return JS::StringValue(JS_GetEmptyString(cx));
    std::u16string utf16;
    if (!StringUtils::convertUtf8ToUtf16(std::string(text, size), utf16) || utf16.empty()) return JS::NullValue();
    return utf16_to_jsval(cx, utf16);
}

bool jsval_to_std_string_whole(JSContext* cx, JS::HandleValue v, std::string* out, bool replaceLoneSurrogates) {
    JS::RootedString string(cx, stringRule(cx, v));
    if (!string) return false;
    JSLinearString* linear = JS_EnsureLinearString(cx, string);
    if (!linear) return false;
    const size_t length = JS::GetLinearStringLength(linear);
    std::string text;
    text.reserve(length);
    for (size_t i = 0; i < length; ++i) {
        uint32_t unit = JS::GetLinearStringCharAt(linear, i);
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < length) {
            const uint32_t low = JS::GetLinearStringCharAt(linear, i + 1);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        if (replaceLoneSurrogates && unit >= 0xD800 && unit <= 0xDFFF) unit = 0xFFFD;
        StringUtils::appendUtf8(unit, text); // a lone surrogate: the three bytes of its own value, or U+FFFD
    }
    *out = std::move(text);
    return true;
}

JS::Value std_string_whole_to_jsval(JSContext* cx, const std::string& text) {
    std::u16string units;
    std::u16string piece;
    size_t from = 0;
    const auto takeUpTo = [&](size_t end) {
        if (!StringUtils::convertUtf8ToUtf16(text.substr(from, end - from), piece)) return false;
        units += piece;
        return true;
    };
    for (size_t i = 0; i + 2 < text.size(); ++i) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const auto second = static_cast<unsigned char>(text[i + 1]);
        const auto third = static_cast<unsigned char>(text[i + 2]);
        if (lead != 0xED || (second & 0xE0) != 0xA0 || (third & 0xC0) != 0x80) continue;
        if (!takeUpTo(i)) return c_string_to_jsval(cx, text.data(), static_cast<ssize_t>(text.size()));
        units += static_cast<char16_t>(0xD000 | ((second & 0x3F) << 6) | (third & 0x3F));
        i += 2;
        from = i + 1;
    }
    if (!takeUpTo(text.size())) return c_string_to_jsval(cx, text.data(), static_cast<ssize_t>(text.size()));
    return utf16_to_jsval(cx, units);
}

JS::Value std_string_to_jsval(JSContext* cx, const std::string& text) {
    return c_string_to_jsval(cx, text.data(), static_cast<ssize_t>(text.size()));
}

bool jsval_to_std_vector_string(JSContext* cx, JS::HandleValue v, std::vector<std::string>* out) {
    return eachReadableElement(cx, v, [&](JS::HandleValue element) {
        std::string text;
        if (!element.isString() || !jsval_to_std_string(cx, element, &text)) {
            JS_ReportErrorUTF8(cx, "not supported type in array");
            return false;
        }
        out->push_back(text);
        return true;
    });
}

template <typename T>
static bool numberArray(JSContext* cx, JS::HandleValue v, std::vector<T>* out, T (*convert)(double)) {
    return eachReadableElement(cx, v, [&](JS::HandleValue element) {
        if (!element.isNumber()) {
            JS_ReportErrorUTF8(cx, "not supported type in array");
            return false;
        }
        out->push_back(convert(element.toNumber()));
        return true;
    });
}

bool jsval_to_std_vector_int(JSContext* cx, JS::HandleValue v, std::vector<int>* out) {
    return numberArray<int>(cx, v, out, [](double d) { return static_cast<int>(clampToInt32(d)); });
}

bool jsval_to_std_vector_float(JSContext* cx, JS::HandleValue v, std::vector<float>* out) {
    return numberArray<float>(cx, v, out, [](double d) { return static_cast<float>(d); });
}

JS::Value std_vector_string_to_jsval(JSContext* cx, const std::vector<std::string>& strings) {
    return listValue(cx, strings, [cx](const std::string& text) { return std_string_to_jsval(cx, text); });
}

JS::Value std_vector_float_to_jsval(JSContext* cx, const std::vector<float>& numbers) {
    return listValue(cx, numbers, [](float number) { return JS::CanonicalizedDoubleValue(number); });
}

namespace {

bool vectorToValues(JSContext* cx, JS::HandleValue v, ValueVector* out, ValueWalk& walk) {
    return eachReadableElement(cx, v, [&](JS::HandleValue element) {
        Value value;
        if (elementToValue(cx, element, &value, walk)) out->push_back(std::move(value));
        return !walk.refused;
    });
}

bool mapToValues(JSContext* cx, JS::HandleValue v, ValueMap* out, ValueWalk& walk) {
    if (v.isNullOrUndefined()) return true;
    if (!v.isObject()) return false;
    JS::RootedObject obj(cx, &v.toObject());
    bool stepped = forEachProperty(cx, obj, [&](JS::HandleId id, JS::HandleValue value) {
        if (!id.isString() || walk.refused) return;
        Value converted;
        if (elementToValue(cx, value, &converted, walk)) out->emplace(idText(cx, id), std::move(converted));
    });
    return stepped && !walk.refused;
}

} // namespace

bool jsval_to_Value(JSContext* cx, JS::HandleValue v, Value* out) {
    ValueWalk walk(cx);
    Value converted;
    if (elementToValue(cx, v, &converted, walk)) *out = std::move(converted);
    return finishValueWalk(cx, walk, "jsval_to_Value");
}

bool jsval_to_ValueVector(JSContext* cx, JS::HandleValue v, ValueVector* out) {
    ValueWalk walk(cx);
    if (v.isObject() && !enterValueObject(walk, &v.toObject())) return false;
    bool converted = vectorToValues(cx, v, out, walk);
    return finishValueWalk(cx, walk, "jsval_to_ValueVector") && converted;
}

bool jsvals_to_ValueVector(JSContext* cx, const JS::Value* values, unsigned count, ValueVector* out) {
    ValueWalk walk(cx);
    JS::RootedValue element(cx);
    for (unsigned i = 0; i < count && !walk.refused; ++i) {
        element = values[i];
        Value value;
        if (elementToValue(cx, element, &value, walk)) out->push_back(std::move(value));
    }
    return finishValueWalk(cx, walk, "jsvals_to_ValueVector");
}

bool jsval_to_ValueMap(JSContext* cx, JS::HandleValue v, ValueMap* out) {
    ValueWalk walk(cx);
    if (v.isObject() && !enterValueObject(walk, &v.toObject())) return false;
    bool converted = mapToValues(cx, v, out, walk);
    return finishValueWalk(cx, walk, "jsval_to_ValueMap") && converted;
}

void jsb_set_max_value_depth(unsigned depth) { s_maxValueDepth = depth; }

unsigned jsb_get_max_value_depth() { return s_maxValueDepth; }

bool jsval_to_ValueMapIntKey(JSContext* cx, JS::HandleValue v, IntKeyValueMap* out) {
    if (v.isNullOrUndefined()) return true;
    if (!v.isObject()) return false;
    JS::RootedObject obj(cx, &v.toObject());
    ValueWalk walk(cx);
    if (!enterValueObject(walk, obj)) return false;
    bool stepped = forEachProperty(cx, obj, [&](JS::HandleId id, JS::HandleValue value) {
        if (!id.isInt() || walk.refused) return;
        Value converted;
        if (elementToValue(cx, value, &converted, walk)) out->emplace(id.toInt(), std::move(converted));
    });
    return finishValueWalk(cx, walk, "jsval_to_ValueMapIntKey") && stepped;
}

bool jsval_to_std_map_string_string(JSContext* cx, JS::HandleValue v, std::map<std::string, std::string>* out) {
    if (v.isNullOrUndefined()) return true;
    if (!v.isObject()) return false;
    JS::RootedObject obj(cx, &v.toObject());
    return forEachProperty(cx, obj, [&](JS::HandleId id, JS::HandleValue value) {
        std::string text;
        if (!id.isString() || !value.isString() || !jsval_to_std_string(cx, value, &text)) return;
        (*out)[idText(cx, id)] = text;
    });
}

JS::Value Value_to_jsval(JSContext* cx, const Value& value) {
    switch (value.getType()) {
    case Value::Type::INTEGER:
        return JS::Int32Value(value.asInt());
    case Value::Type::FLOAT:
    case Value::Type::DOUBLE:
        return JS::CanonicalizedDoubleValue(value.asDouble());
    case Value::Type::BOOLEAN:
        return JS::BooleanValue(value.asBool());
    case Value::Type::STRING:
        return std_string_to_jsval(cx, value.asString());
    case Value::Type::VECTOR:
        return ValueVector_to_jsval(cx, value.asValueVector());
    case Value::Type::MAP:
        return ValueMap_to_jsval(cx, value.asValueMap());
    case Value::Type::INT_KEY_MAP:
        return ValueMapIntKey_to_jsval(cx, value.asIntKeyMap());
    default:
        return JS::NullValue();
    }
}

JS::Value ValueVector_to_jsval(JSContext* cx, const ValueVector& vector) {
    return listValue(cx, vector, [cx](const Value& value) { return elementToJsval(cx, value); });
}

JS::Value ValueMap_to_jsval(JSContext* cx, const ValueMap& map) {
    JS::RootedObject obj(cx, JS::NewArrayObject(cx, 0));
    if (!obj) return JS::NullValue();
    JS::RootedValue element(cx);
    for (const auto& entry : map) {
        if (entry.first.empty()) continue;
        element = elementToJsval(cx, entry.second);
        if (!JS_SetProperty(cx, obj, entry.first.c_str(), element)) JS_ClearPendingException(cx);
    }
    return JS::ObjectValue(*obj);
}

JS::Value ValueMapIntKey_to_jsval(JSContext* cx, const IntKeyValueMap& map) {
    JS::RootedObject obj(cx, JS::NewArrayObject(cx, 0));
    if (!obj) return JS::NullValue();
    JS::RootedValue element(cx);
    for (const auto& entry : map) {
        element = elementToJsval(cx, entry.second);
        std::string name = std::to_string(entry.first);
        if (!JS_SetProperty(cx, obj, name.c_str(), element)) JS_ClearPendingException(cx);
    }
    return JS::ObjectValue(*obj);
}

bool jsb_array_length(JSContext* cx, JS::HandleObject array, uint32_t* length) {
    uint32_t n = 0;
    if (!JS::GetArrayLength(cx, array, &n)) return false;
    if (!withinLimit("Script array", "elements", n, limits::SCRIPT_ARRAY)) return false;
    *length = n;
    return true;
}

} // namespace talvik2d
