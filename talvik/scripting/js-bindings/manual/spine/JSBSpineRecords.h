#pragma once

// Plain script snapshots of skeleton-runtime records: a new object per call, whose properties are copies;
// writing to it changes nothing in the runtime. Null when an object or one of its properties cannot be made.
// The helper the snapshot table's functions are made of, and the snapshots no table line says.
#include <jsapi.h>

#include <cstring>

#include "editor-support/spine/spine.h"

namespace talvik2d {

constexpr unsigned kSnapshotFlags = JSPROP_ENUMERATE | JSPROP_PERMANENT;

// Written by hand: their objects are shared along the bone, data and queue chains.
JS::Value spBoneData_to_jsval(JSContext* cx, const spBoneData* data);
JS::Value spBone_to_jsval(JSContext* cx, const spBone* bone);
JS::Value spAnimation_to_jsval(JSContext* cx, const spAnimation* animation);
JS::Value spTrackEntry_to_jsval(JSContext* cx, const spTrackEntry* entry);

// One snapshot object, its properties defined in order; the first failure makes the whole of it null.
class Snapshot {
public:
    explicit Snapshot(JSContext* cx) : _cx(cx), _obj(cx, JS_NewPlainObject(cx)) { _ok = _obj != nullptr; }
    // An object made earlier and filled now (track entries that refer to each other).
    Snapshot(JSContext* cx, JSObject* made) : _cx(cx), _obj(cx, made), _ok(made != nullptr) {}

    Snapshot& value(const char* name, JS::HandleValue v) {
        if (_ok) _ok = JS_DefineProperty(_cx, _obj, name, v, kSnapshotFlags);
        return *this;
    }
    Snapshot& raw(const char* name, const JS::Value& v) {
        JS::RootedValue rooted(_cx, v);
        return value(name, rooted);
    }
    Snapshot& number(const char* name, double n) { return raw(name, JS::DoubleValue(JS::CanonicalizeNaN(n))); }
    Snapshot& integer(const char* name, int n) { return raw(name, JS::Int32Value(n)); }
    Snapshot& text(const char* name, const char* s) {
        if (!_ok) return *this;
        if (!s) return raw(name, JS::NullValue());
        JSString* str = JS_NewStringCopyUTF8N(_cx, JS::UTF8Chars(s, std::strlen(s)));
        if (!str) {
            _ok = false;
            return *this;
        }
        return raw(name, JS::StringValue(str));
    }
    // A nested snapshot: one that could not be made makes this one null too.
    Snapshot& object(const char* name, const JS::Value& v) {
        if (v.isNull()) _ok = false;
        return raw(name, v);
    }
    // A nested snapshot that may be absent (null is then the property's value).
    Snapshot& objectOrNull(const char* name, bool present, const JS::Value& v) {
        return present ? object(name, v) : raw(name, JS::NullValue());
    }
    Snapshot& undefined(const char* name) { return raw(name, JS::UndefinedValue()); }

    JS::Value result() const { return _ok ? JS::ObjectValue(*_obj) : JS::NullValue(); }

private:
    JSContext* _cx;
    JS::RootedObject _obj;
    bool _ok;
};

} // namespace talvik2d

// The records whose snapshot a table says (auto/spine/records.snap).
#include "records_snapshots.hpp"

// The event listener's record reaches scripts through the bindings' callback conversion (found by argument
// lookup: the record and the context are outside the engine's namespace). Declared here too: when the table's
// header is included first, the include above is empty.
namespace talvik2d {
JS::Value spEvent_to_jsval(JSContext* cx, const spEvent* event);
} // namespace talvik2d

inline JS::Value toScript(JSContext* cx, spEvent* event) { return talvik2d::spEvent_to_jsval(cx, event); }
