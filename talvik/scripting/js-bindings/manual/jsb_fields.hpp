#pragma once

// The fields of plain records as accessor properties: what a table's `field` lines generate. Each getter
// and setter carries its own name ("js_get_<Class>_<field>") in its messages; a `this` that is no record of
// the class is "<name> : Invalid native object." with no log line.
#include <jsapi.h>

#include <string>
#include <vector>

#include "scripting/js-bindings/manual/js_manual_conversions.h"
#include "scripting/js-bindings/manual/jsb_runtime.hpp"

namespace talvik2d {
namespace jsb {

struct FieldSpec {
    const char* property;
    JSNative getter;
    JSNative setter;
};

// Defines the fields (up to the entry without a property) on the prototype registered for the native
// type, enumerable and permanent; nothing when the type is not registered.
void defineFields(JSContext* cx, const char* typeName, const FieldSpec* fields);

// Truncated toward zero and held to the 32-bit range; NaN is refused before.
int saturatedInt(double number);

namespace fields {
// The record behind `this`, held for the call; else the report above and null.
template <class T> T* self(Call& c, const char* name) {
    T* native = c.selfOrNull<T>();
    if (!native) JS_ReportErrorUTF8(c.cx(), "%s : Invalid native object.", name);
    return native;
}
// The assigned value; a setter's result is undefined.
JS::HandleValue assigned(JSContext* cx, unsigned argc, JS::Value* vp);
// Numbers only, integer or floating alike; NaN and other values change nothing and are refused.
bool assignedNumber(Call& c, JS::HandleValue v, const char* name, double* out);
// False, 0, NaN, null and undefined are false; anything else is true.
bool truth(JS::HandleValue v);
} // namespace fields

template <class T, class F>
bool fieldGetFloat(JSContext* cx, unsigned argc, JS::Value* vp, const char* name, const char* source, F T::*field) {
    Call c(cx, argc, vp, name, source);
    T* self = fields::self<T>(c, name);
    if (!self) return false;
    c.rval().setNumber(static_cast<double>(self->*field));
    return true;
}

template <class T, class F>
bool fieldSetFloat(JSContext* cx, unsigned argc, JS::Value* vp, const char* name, const char* source, F T::*field) {
    Call c(cx, argc, vp, name, source);
    T* self = fields::self<T>(c, name);
    if (!self) return false;
    double number = 0;
    if (!fields::assignedNumber(c, fields::assigned(cx, argc, vp), name, &number)) return false;
    self->*field = static_cast<F>(number);
    return true;
}

template <class T>
bool fieldGetIndex(JSContext* cx, unsigned argc, JS::Value* vp, const char* name, const char* source, int T::*field) {
    Call c(cx, argc, vp, name, source);
    T* self = fields::self<T>(c, name);
    if (!self) return false;
    c.rval().setInt32(self->*field);
    return true;
}

// Truncated and saturated to 32 bits.
template <class T>
bool fieldSetIndex(JSContext* cx, unsigned argc, JS::Value* vp, const char* name, const char* source, int T::*field) {
    Call c(cx, argc, vp, name, source);
    T* self = fields::self<T>(c, name);
    if (!self) return false;
    double number = 0;
    if (!fields::assignedNumber(c, fields::assigned(cx, argc, vp), name, &number)) return false;
    self->*field = saturatedInt(number);
    return true;
}

template <class T>
bool fieldGetTruth(JSContext* cx, unsigned argc, JS::Value* vp, const char* name, const char* source, bool T::*field) {
    Call c(cx, argc, vp, name, source);
    T* self = fields::self<T>(c, name);
    if (!self) return false;
    c.rval().setBoolean(self->*field);
    return true;
}

template <class T>
bool fieldSetTruth(JSContext* cx, unsigned argc, JS::Value* vp, const char* name, const char* source, bool T::*field) {
    Call c(cx, argc, vp, name, source);
    T* self = fields::self<T>(c, name);
    if (!self) return false;
    self->*field = fields::truth(fields::assigned(cx, argc, vp));
    return true;
}

template <class T>
bool fieldGetText(JSContext* cx, unsigned argc, JS::Value* vp, const char* name, const char* source,
                  std::string T::*field) {
    Call c(cx, argc, vp, name, source);
    T* self = fields::self<T>(c, name);
    if (!self) return false;
    JS::Value text = std_string_to_jsval(cx, self->*field);
    if (text.isNull()) return false;
    c.rval().set(text);
    return true;
}

// By the string rule (numbers and booleans convert; null, undefined and objects are refused).
template <class T>
bool fieldSetText(JSContext* cx, unsigned argc, JS::Value* vp, const char* name, const char* source,
                  std::string T::*field) {
    Call c(cx, argc, vp, name, source);
    T* self = fields::self<T>(c, name);
    if (!self) return false;
    std::string text;
    if (!jsval_to_std_string(cx, fields::assigned(cx, argc, vp), &text))
        return c.report(__LINE__, std::string(name) + " : Error processing arguments");
    self->*field = text;
    return true;
}

template <class T>
bool fieldGetTexts(JSContext* cx, unsigned argc, JS::Value* vp, const char* name, const char* source,
                   std::vector<std::string> T::*field) {
    Call c(cx, argc, vp, name, source);
    T* self = fields::self<T>(c, name);
    if (!self) return false;
    JS::Value texts = std_vector_string_to_jsval(cx, self->*field);
    if (texts.isNull()) return false;
    c.rval().set(texts);
    return true;
}

template <class T>
bool fieldSetTexts(JSContext* cx, unsigned argc, JS::Value* vp, const char* name, const char* source,
                   std::vector<std::string> T::*field) {
    Call c(cx, argc, vp, name, source);
    T* self = fields::self<T>(c, name);
    if (!self) return false;
    std::vector<std::string> texts;
    if (!jsval_to_std_vector_string(cx, fields::assigned(cx, argc, vp), &texts))
        return c.report(__LINE__, std::string(name) + " : Error processing arguments.");
    self->*field = std::move(texts);
    return true;
}

} // namespace jsb
} // namespace talvik2d
