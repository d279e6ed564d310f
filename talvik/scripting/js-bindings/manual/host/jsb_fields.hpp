#pragma once

// The fields of plain records as accessor properties: what a table's `field` lines generate. Each getter
// and setter carries its own name ("js_get_<Class>_<field>") in its messages; a `this` that is no record of
// the class is "<name> : Invalid native object." with no log line.
#include <jsapi.h>

#include <string>
#include <vector>

#include "scripting/js-bindings/manual/conversions/js_manual_conversions.h"
#include "scripting/js-bindings/manual/host/jsb_runtime.hpp"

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

// How each kind of field crosses: get answers the field's value, set assigns a script value to it or reports
// why not (and leaves it).
struct FloatField {
    template <class F> static bool get(Call& c, const F& v) {
        c.rval().setNumber(static_cast<double>(v));
        return true;
    }
    template <class F> static bool set(Call& c, JS::HandleValue v, const char* name, F* out) {
        double number = 0;
        if (!fields::assignedNumber(c, v, name, &number)) return false;
        *out = static_cast<F>(number);
        return true;
    }
};

// Truncated and saturated to 32 bits.
struct IndexField {
    static bool get(Call& c, int v) {
        c.rval().setInt32(v);
        return true;
    }
    static bool set(Call& c, JS::HandleValue v, const char* name, int* out) {
        double number = 0;
        if (!fields::assignedNumber(c, v, name, &number)) return false;
        *out = saturatedInt(number);
        return true;
    }
};

struct TruthField {
    static bool get(Call& c, bool v) {
        c.rval().setBoolean(v);
        return true;
    }
    static bool set(Call&, JS::HandleValue v, const char*, bool* out) {
        *out = fields::truth(v);
        return true;
    }
};

// By the string rule (numbers and booleans convert; null, undefined and objects are refused).
struct TextField {
    static bool get(Call& c, const std::string& v);
    static bool set(Call& c, JS::HandleValue v, const char* name, std::string* out);
};

// A refused list's report ends with a period.
struct TextsField {
    static bool get(Call& c, const std::vector<std::string>& v);
    static bool set(Call& c, JS::HandleValue v, const char* name, std::vector<std::string>* out);
};

template <class Kind, class T, class F>
bool fieldGet(JSContext* cx, unsigned argc, JS::Value* vp, const char* name, const char* source, F T::*field) {
    Call c(cx, argc, vp, name, source);
    T* self = fields::self<T>(c, name);
    return self && Kind::get(c, self->*field);
}

template <class Kind, class T, class F>
bool fieldSet(JSContext* cx, unsigned argc, JS::Value* vp, const char* name, const char* source, F T::*field) {
    Call c(cx, argc, vp, name, source);
    T* self = fields::self<T>(c, name);
    return self && Kind::set(c, fields::assigned(cx, argc, vp), name, &(self->*field));
}

} // namespace jsb
} // namespace talvik2d
