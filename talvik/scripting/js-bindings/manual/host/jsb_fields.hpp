#pragma once

// The fields of plain records as accessor properties: what a table's `field` lines generate. Each getter
// and setter carries its own name ("js_get_<Class>_<field>") in its messages; a `this` that is no record of
// the class is "<name> : Invalid native object." with no log line.
#include <jsapi.h>

#include <js/Array.h>
#include <js/PropertyAndElement.h>

#include <string>
#include <type_traits>
#include <vector>

#include "scripting/js-bindings/manual/conversions/js_manual_conversions.h"
#include "scripting/js-bindings/manual/host/jsb_runtime.hpp"
#include "scripting/js-bindings/manual/objects/JSBProxy.h"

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
// The assigned array and its length; anything but an array, or a length that cannot be read, is refused with
// "<name> : Error processing arguments".
bool assignedArray(Call& c, JS::HandleValue v, const char* name, JS::MutableHandleObject array, uint32_t* length);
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

// A list of bound objects (Vector<T*>): answered as an array of their script objects; assigned from an array
// that replaces it whole, refused on an element that is no object of T (a failed element read is skipped);
// anything but an array is refused without a message.
struct ObjectsField {
    template <class F> static bool get(Call& c, const F& v) {
        const F objects = v; // a copy keeps every object while script objects are made
        JS::RootedObject array(c.cx(), JS::NewArrayObject(c.cx(), 0));
        if (!array) return false;
        JS::RootedValue element(c.cx());
        for (ssize_t i = 0; i < objects.size(); ++i) {
            element = objectValue(c.cx(), objects.at(i));
            if (!JS_SetElement(c.cx(), array, static_cast<uint32_t>(i), element)) break;
        }
        c.rval().setObject(*array);
        return true;
    }
    template <class F> static bool set(Call& c, JS::HandleValue v, const char* name, F* out) {
        using T = std::remove_pointer_t<std::decay_t<decltype(out->at(0))>>;
        JSContext* cx = c.cx();
        JS::RootedObject array(cx);
        uint32_t length = 0;
        if (!fields::assignedArray(c, v, name, &array, &length)) return false;
        F objects;
        JS::RootedValue element(cx);
        for (uint32_t i = 0; i < length; ++i) {
            if (!JS_GetElement(cx, array, i, &element)) {
                JS_ClearPendingException(cx);
                continue;
            }
            if (!element.isObject()) return c.report(__LINE__, std::string(name) + " : Error processing arguments");
            JSBProxy* proxy = jsb_proxy_for_js(&element.toObject());
            if (!proxy || !proxy->native) return c.report(__LINE__, "Invalid Native Object");
            T* object = nativeAs<T>(proxy);
            // A bound object of another class is refused too.
            if (!object) return c.report(__LINE__, std::string(name) + " : Error processing arguments");
            objects.pushBack(object);
        }
        *out = objects;
        return true;
    }
};

// Bound objects by name (Map<std::string, T*>): answered as a plain object of one property per name (the
// empty name left out); assigned from an object whose own string-keyed properties replace the map whole,
// each a T, else the map stays. null and undefined change nothing.
struct ObjectMapField {
    template <class F> static bool get(Call& c, const F& v) {
        JSContext* cx = c.cx();
        const F objects = v; // a copy keeps every object while script objects are made
        JS::RootedObject obj(cx, JS_NewPlainObject(cx));
        if (!obj) return false;
        JS::RootedValue value(cx), key(cx);
        JS::RootedId id(cx);
        for (const auto& entry : objects) {
            value = objectValue(cx, entry.second);
            if (value.isNull()) return false;
            if (entry.first.empty()) continue;
            key = std_string_to_jsval(cx, entry.first);
            if (!key.isString()) return c.notUtf8(__LINE__);
            if (!JS_ValueToId(cx, key, &id) || !JS_SetPropertyById(cx, obj, id, value)) return false;
        }
        c.rval().setObject(*obj);
        return true;
    }
    template <class F> static bool set(Call& c, JS::HandleValue v, const char* name, F* out) {
        using T = std::remove_pointer_t<std::decay_t<decltype(out->begin()->second)>>;
        JSContext* cx = c.cx();
        if (v.isNullOrUndefined()) return true;
        if (!v.isObject()) return c.report(__LINE__, std::string(name) + ": the js value is not an object.");
        JS::RootedObject obj(cx, &v.toObject());
        JS::Rooted<JS::IdVector> ids(cx, JS::IdVector(cx));
        if (!JS_Enumerate(cx, obj, &ids)) return false;
        F objects;
        JS::RootedValue value(cx);
        for (size_t i = 0; i < ids.length(); ++i) {
            if (!ids[i].isString()) continue;
            std::string key;
            JS::RootedValue keyValue(cx, JS::StringValue(ids[i].toString()));
            if (!jsval_to_std_string(cx, keyValue, &key)) return false;
            if (!JS_GetPropertyById(cx, obj, ids[i], &value)) return false;
            if (!value.isObject()) return c.report(__LINE__, std::string(name) + " : Error processing arguments.");
            T* object = nativeAs<T>(jsb_proxy_for_js(&value.toObject()));
            if (!object) return c.report(__LINE__, std::string(name) + " : Invalid Native Object.");
            objects.insert(key, object);
        }
        out->clear();
        for (const auto& entry : objects) out->insert(entry.first, entry.second);
        return true;
    }
};

// Points as {x, y} (std::vector<Vec2>); assigned from an array whose elements that are not points are left
// out; anything but an array is refused without a message.
struct PointsField {
    static bool get(Call& c, const std::vector<Vec2>& v);
    static bool set(Call& c, JS::HandleValue v, const char* name, std::vector<Vec2>* out);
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
