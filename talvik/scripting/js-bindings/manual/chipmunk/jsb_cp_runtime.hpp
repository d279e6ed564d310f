#pragma once

// What every generated plain rigid-body function does: the exact count, argument and result conversions by
// the library's types, handles checked against the live objects by kind, and the failure reports. The
// generated source names the library function through its declared prototype and the checks it needs.
#include <jsapi.h>

#include <cmath>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "chipmunk_functions.hpp"
#include "scripting/js-bindings/manual/host/ScriptErrorReport.h"
#include "scripting/js-bindings/manual/chipmunk/JSBChipmunkClasses.h"
#include "scripting/js-bindings/manual/chipmunk/JSBChipmunkConversions.h"
#include "scripting/js-bindings/manual/chipmunk/JSBChipmunkObjects.h"
#include "scripting/js-bindings/manual/conversions/js_manual_conversions.h"

namespace talvik2d {
namespace jsb {
namespace cp {

extern const char* const kFunctionsSource;

// One call of a plain function.
struct Call {
    JSContext* cx;
    JS::CallArgs& args;
    const char* name;

    bool fail(int line, const char* message) const {
        return jsb_report_binding_error(cx, kFunctionsSource, line, name, "%s", message);
    }
    bool count(unsigned expected, int line) const {
        return args.length() == expected || fail(line, "Invalid number of arguments");
    }
    // Trailing parameters with defaults may be left out.
    bool count(unsigned least, unsigned most, int line) const {
        return (args.length() >= least && args.length() <= most) || fail(line, "Invalid number of arguments");
    }
    bool done() const {
        args.rval().setUndefined();
        return true;
    }
    bool doneNull() const {
        args.rval().setNull();
        return true;
    }
    // The script's own argument back (an add answers what it added).
    bool doneArgument(unsigned i) const {
        args.rval().set(args[i]);
        return true;
    }
    template <class T> bool done(T value) const;
    // A query's filled record, its shape as the script object of its class.
    bool doneRecord(const cpPointQueryInfo& info) const;
    bool doneRecord(const cpSegmentQueryInfo& info) const;
    // Library objects a function filled in, as a list: script objects of the class, or handles for kNoClass.
    template <class... T> bool doneList(ClassId cls, T*... objects) const {
        return list(cls, {static_cast<void*>(objects)...});
    }
    bool list(ClassId cls, std::initializer_list<void*> objects) const;
    // Calls the script function with the registered object of each listed library object still live of the
    // kinds; a throw is reported and the walk goes on.
    bool each(JS::HandleValue fn, const std::vector<void*>& objects, uint32_t kinds) const;
    // A library object as the script object of its class (null for none).
    bool doneObject(const void* object, ClassId cls) const {
        args.rval().set(objectFor(cx, const_cast<void*>(object), cls));
        return true;
    }
    // A constructor's new object, owning what the library made.
    bool made(JS::HandleObject obj, void* object) const {
        if (!object) return fail(__LINE__, "Error processing arguments");
        attach(obj, object, 0);
        args.rval().setObject(*obj);
        return true;
    }
};

// ---- arguments, by the library's parameter types ----
template <class T, class = void> struct Arg;

// An argument one conversion reads; it starts at zero.
template <class T, bool (*Read)(JSContext*, JS::HandleValue, T*)> struct ReadArg {
    T value{};
    bool read(JSContext* cx, JS::HandleValue v) { return Read(cx, v, &value); }
};
template <> struct Arg<double> : ReadArg<double, jsval_to_cpFloat> {};
template <> struct Arg<int> : ReadArg<int, jsval_to_int32> {};
// A body type stays the script's number until the check passed it: an enumeration may not hold 7.
struct BodyTypeNumber {
    int32_t number = CP_BODY_TYPE_DYNAMIC;
    operator int() const { return number; }
    operator cpBodyType() const { return static_cast<cpBodyType>(number); }
};
template <> struct Arg<cpBodyType> {
    BodyTypeNumber value;
    bool read(JSContext* cx, JS::HandleValue v) { return jsval_to_int32(cx, v, &value.number); }
};
// A flag: the low 8 bits of the 16-bit conversion.
template <> struct Arg<cpBool> {
    cpBool value = 0;
    bool read(JSContext* cx, JS::HandleValue v) {
        uint16_t number = 0;
        if (!jsval_to_uint16(cx, v, &number)) return false;
        value = static_cast<cpBool>(number & 0xFF);
        return true;
    }
};
// Category masks and timestamps.
template <> struct Arg<unsigned int> : ReadArg<unsigned int, jsval_to_uint32> {};
// Collision types and groups: the value's decimal text.
template <> struct Arg<uintptr_t> {
    uintptr_t value = 0;
    bool read(JSContext* cx, JS::HandleValue v) {
        long number = 0;
        if (!jsval_to_long(cx, v, &number)) return false;
        value = static_cast<uintptr_t>(number);
        return true;
    }
};
template <> struct Arg<const char*> : ReadArg<const char*, jsval_to_charptr> {};
template <> struct Arg<cpVect> : ReadArg<cpVect, jsval_to_cpVect> {};
template <> struct Arg<cpBB> : ReadArg<cpBB, jsval_to_cpBB> {};
template <> struct Arg<cpShapeFilter> : ReadArg<cpShapeFilter, jsval_to_cpShapeFilter> {};
template <> struct Arg<cpTransform> {
    cpTransform value{1, 0, 0, 1, 0, 0};
    bool read(JSContext* cx, JS::HandleValue v) { return jsval_to_cpTransform(cx, v, &value); }
};
// Library objects come as opaque handles; whether they are live is checked after every conversion ran.
template <class T> struct Arg<T*, std::enable_if_t<std::is_class_v<std::remove_const_t<T>>>> {
    T* value = nullptr;
    bool read(JSContext* cx, JS::HandleValue v) {
        void* pointer = nullptr;
        if (!jsval_to_opaque(cx, v, &pointer)) return false;
        value = static_cast<T*>(pointer);
        return true;
    }
    // A live object of one of the kinds; a nullable parameter also takes a handle holding zero.
    bool live(uint32_t kinds, bool nullable = false, bool destroyedToo = false) const {
        if (!value) return nullable;
        return lookup(value, kinds, destroyedToo) != nullptr;
    }
};

// Library objects as script objects of the classes (the handle their record names); whether they are live
// is checked after every conversion ran. Null stands for no object.
template <class T> struct Obj {
    T value = nullptr;
    bool read(JSContext*, JS::HandleValue v) {
        if (v.isNull()) return true;
        if (!v.isObject()) return false;
        const Record* record = recordOf(&v.toObject());
        if (!record) return false;
        value = static_cast<T>(record->handle);
        return true;
    }
    bool live(uint32_t kinds, bool nullable = false, bool destroyedToo = false) const {
        if (!value) return nullable;
        return lookup(value, kinds, destroyedToo) != nullptr;
    }
};

// `this` of a method checked at once, as a record of a live library object of the kinds: anything but an
// object, one that is not the classes', and a dead one are each refused with their own message.
template <class T> struct Self {
    T value = nullptr;
    bool read(const Call& call, uint32_t kinds, int line) {
        if (!call.args.thisv().isObject()) return call.fail(line, "Invalid jsthis object");
        const Record* record = recordOf(&call.args.thisv().toObject());
        if (!record) return call.fail(line, "Invalid private object");
        if (!lookup(record->handle, kinds)) return call.fail(line, "Invalid handle");
        value = static_cast<T>(record->handle);
        return true;
    }
};

// An object argument of a strict method: only one of the classes' objects, never null.
template <class T> struct Strict : Obj<T> {
    bool read(JSContext*, JS::HandleValue v) {
        const Record* record = v.isObject() ? recordOf(&v.toObject()) : nullptr;
        if (!record) return false;
        this->value = static_cast<T>(record->handle);
        return true;
    }
};

// The callbacks of the library's iterators: they only list what they are given.
template <class T> void collect(T* object, void* list) { static_cast<std::vector<void*>*>(list)->push_back(object); }
template <class O, class T> void collect(O*, T* object, void* list) {
    static_cast<std::vector<void*>*>(list)->push_back(object);
}

// Reals reaching a library object: NaN never, infinities only where the library takes them.
inline bool usable(double v, bool infinite) { return infinite ? !std::isnan(v) : std::isfinite(v); }
inline bool usable(cpVect v, bool) { return std::isfinite(v.x) && std::isfinite(v.y); }
inline bool usable(cpTransform t, bool) {
    return std::isfinite(t.a) && std::isfinite(t.b) && std::isfinite(t.c) && std::isfinite(t.d) &&
           std::isfinite(t.tx) && std::isfinite(t.ty);
}
inline bool usable(cpBB bb, bool) {
    return !std::isnan(bb.l) && !std::isnan(bb.b) && !std::isnan(bb.r) && !std::isnan(bb.t);
}

// ---- results, by the library's result types ----
inline JS::Value result(JSContext*, double v) { return cpFloat_to_jsval(v); }
inline JS::Value result(JSContext*, int v) { return JS::Int32Value(v); }
inline JS::Value result(JSContext*, cpBodyType v) { return JS::Int32Value(static_cast<int>(v)); }
inline JS::Value result(JSContext*, cpBool v) { return JS::Int32Value(v); }
inline JS::Value result(JSContext* cx, unsigned int v) { return uint32_to_jsval(cx, v); }
inline JS::Value result(JSContext* cx, uintptr_t v) { return long_to_jsval(cx, static_cast<long>(v)); }
inline JS::Value result(JSContext* cx, cpVect v) { return cpVect_to_jsval(cx, v); }
inline JS::Value result(JSContext* cx, cpBB v) { return cpBB_to_jsval(cx, v); }
inline JS::Value result(JSContext* cx, cpShapeFilter v) { return cpShapeFilter_to_jsval(cx, v); }
inline JS::Value result(JSContext* cx, cpTransform v) { return cpTransform_to_jsval(cx, v); }
template <class T, class = std::enable_if_t<std::is_class_v<std::remove_const_t<T>>>>
JS::Value result(JSContext* cx, T* v) {
    return opaque_to_jsval(cx, const_cast<std::remove_const_t<T>*>(v));
}

template <class T> bool Call::done(T value) const {
    args.rval().set(result(cx, value));
    return true;
}

} // namespace cp
} // namespace jsb
} // namespace talvik2d
