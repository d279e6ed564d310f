// The property keys the conversions read and write: the runtime the generated bindings call, not a binding of its
// own: no table form describes it.
#include "scripting/js-bindings/manual/host/JSBPropertyKeys.h"

#include <js/CompilationAndEvaluation.h>
#include <js/Realm.h>
#include <js/String.h>
#include <js/shadow/Object.h>
#include <jsfriendapi.h>
#include <mozilla/Maybe.h>

#include <string>

namespace talvik2d {

namespace {

#define JSB_KEY_NAME(key) #key,
const char* const kJSBPropertyKeyNames[] = {JSB_PROPERTY_KEYS(JSB_KEY_NAME)};
#undef JSB_KEY_NAME

// Record templates: per static name table and realm, a private object whose layout new records copy, and a
// private object with the layout a script's literal of the same names gets (`{x: a, y: b}`).
struct RecordTemplate {
    const JSBKey* names = nullptr;
    size_t count = 0;
    JS::Realm* realm = nullptr;
    mozilla::Maybe<JS::PersistentRootedObject> object;
    mozilla::Maybe<JS::PersistentRootedObject> literal;
    // Whether names[i] is stored in slot i of every record with the template's shape (checked when the
    // template is made): records are then filled by storing into their slots.
    bool slotsInOrder = false;
    // The same for objects with the literal's shape: they are then read from their slots.
    bool literalInOrder = false;
};
constexpr size_t kRecordTemplates = 16;
constexpr size_t kMaxRecordNames = 8; // the longest table has six names
RecordTemplate s_recordTemplates[kRecordTemplates];

void dropRecordTemplates() {
    jsb_record_read_hint = JSBRecordReadHint();
    for (RecordTemplate& t : s_recordTemplates) {
        t.object.reset();
        t.literal.reset();
        t.names = nullptr;
        t.realm = nullptr;
    }
}

// Whether the object's first slots hold the marks 1, 2, ... that show the names' order.
bool marksInOrder(JSObject* obj, size_t count) {
    const auto* shadow = reinterpret_cast<const JS::shadow::Object*>(obj);
    for (size_t i = 0; i < count; ++i)
        if (shadow->slotRef(i) != JS::Int32Value(static_cast<int32_t>(i) + 1)) return false;
    return true;
}

JSObject* makeTemplateObject(JSContext* cx, const JSBKey* names, size_t count) {
    JS::RootedObject probe(cx, JS_NewPlainObject(cx));
    JS::RootedObject proto(cx);
    if (!probe || !JS_GetPrototype(cx, probe, &proto)) return nullptr;
    JS::RootedObject made(cx, JS_NewObjectWithoutMetadata(cx, JS::GetClass(probe), proto));
    // Each property's value is its place plus one: a mark that shows where the engine stored it.
    for (size_t i = 0; made && i < count; ++i) {
        JS::RootedValue mark(cx, JS::Int32Value(static_cast<int32_t>(i) + 1));
        if (!jsb_define_permanent(cx, made, names[i], mark)) return nullptr;
    }
    return made;
}

// An object made by a literal of the names, as game code writes points, holding the marks. Compiled from
// our own text, so nothing a game changed (globals, prototypes' setters) takes part.
JSObject* makeLiteralObject(JSContext* cx, const JSBKey* names, size_t count) {
    constexpr size_t kMaxNames = kMaxRecordNames;
    if (count == 0 || count > kMaxNames) return nullptr;
    static const char* const kArgs[kMaxNames] = {"a0", "a1", "a2", "a3", "a4", "a5", "a6", "a7"};
    std::string body = "return {";
    for (size_t i = 0; i < count; ++i) {
        if (i) body += ',';
        body += JSBPropertyKeys::name(names[i]);
        body += ':';
        body += kArgs[i];
    }
    body += "};";
    JS::CompileOptions options(cx);
    options.setFileAndLine("(record literal)", 1);
    JS::RootedObjectVector scope(cx);
    JS::RootedFunction fn(
        cx, JS::CompileFunctionUtf8(cx, scope, options, "record", count, kArgs, body.data(), body.size()));
    if (!fn) return nullptr;
    JS::RootedValueArray<kMaxNames> marks(cx);
    for (size_t i = 0; i < count; ++i) marks[i].setInt32(static_cast<int32_t>(i) + 1);
    JS::RootedValue result(cx);
    if (!JS_CallFunction(cx, nullptr, fn, JS::HandleValueArray::subarray(marks, 0, count), &result) ||
        !result.isObject())
        return nullptr;
    return &result.toObject();
}

// The templates of the current realm for the table, made on first use; null (no exception pending) when
// none can be made: callers then define and read each property.
RecordTemplate* recordTemplateEntry(JSContext* cx, const JSBKey* names, size_t count) {
    JS::Realm* realm = JS::GetCurrentRealmOrNull(cx);
    if (!realm) return nullptr;
    RecordTemplate* slot = nullptr;
    for (RecordTemplate& t : s_recordTemplates) {
        if (t.names == names && t.count == count) {
            if (t.realm == realm) return &t;
            slot = &t; // a template of an earlier realm: replaced, so that realm is not kept alive
            break;
        }
        if (!t.names && !slot) slot = &t;
    }
    // Making the literal runs script code, which must not meet an exception of the caller's.
    if (!slot || JS_IsExceptionPending(cx)) return nullptr;
    JS::RootedObject made(cx, makeTemplateObject(cx, names, count));
    if (!made) {
        JS_ClearPendingException(cx);
        return nullptr;
    }
    // Without the literal, records are still made from the template; literals are then read by name.
    JS::RootedObject literal(cx, makeLiteralObject(cx, names, count));
    if (!literal) JS_ClearPendingException(cx);
    // The hint may name this slot's objects, which are replaced now.
    jsb_record_read_hint = JSBRecordReadHint();
    slot->object.reset();
    slot->object.emplace(cx, made);
    slot->literal.reset();
    if (literal) slot->literal.emplace(cx, literal);
    slot->names = names;
    slot->count = count;
    slot->realm = realm;
    slot->slotsInOrder = marksInOrder(made, count);
    slot->literalInOrder = literal && marksInOrder(literal, count);
    return slot;
}

const JS::shadow::Shape* shapeOf(JSObject* obj) { return reinterpret_cast<const JS::shadow::Object*>(obj)->shape; }

} // namespace

JSContext* JSBPropertyKeys::s_cx = nullptr;
jsid JSBPropertyKeys::s_keys[static_cast<size_t>(JSBKey::COUNT)];

bool JSBPropertyKeys::attach(JSContext* cx) {
    s_cx = nullptr;
    for (size_t i = 0; i < static_cast<size_t>(JSBKey::COUNT); ++i) {
        JSString* atom = JS_AtomizeAndPinString(cx, kJSBPropertyKeyNames[i]);
        if (!atom) {
            JS_ClearPendingException(cx);
            return false;
        }
        s_keys[i] = JS::PropertyKey::fromPinnedString(atom);
    }
    s_cx = cx;
    return true;
}

void JSBPropertyKeys::detach(JSContext* cx) {
    if (cx != s_cx) return;
    dropRecordTemplates();
    s_cx = nullptr;
    for (jsid& key : s_keys) key = JS::PropertyKey::Void();
}

const char* JSBPropertyKeys::name(JSBKey k) { return kJSBPropertyKeyNames[static_cast<size_t>(k)]; }

bool jsb_get_property(JSContext* cx, JS::HandleObject obj, JSBKey k, JS::MutableHandleValue out) {
    if (JSBPropertyKeys::has(cx)) return JS_GetPropertyById(cx, obj, JSBPropertyKeys::key(k), out);
    return JS_GetProperty(cx, obj, JSBPropertyKeys::name(k), out);
}

bool jsb_define_permanent(JSContext* cx, JS::HandleObject obj, JSBKey k, JS::HandleValue value) {
    constexpr unsigned attributes = JSPROP_ENUMERATE | JSPROP_PERMANENT;
    if (JSBPropertyKeys::has(cx)) return JS_DefinePropertyById(cx, obj, JSBPropertyKeys::key(k), value, attributes);
    return JS_DefineProperty(cx, obj, JSBPropertyKeys::name(k), value, attributes);
}

namespace {

// The entry that served the last call: calls in a row mostly use one table (entries are static storage,
// and a dropped or replaced one no longer names the table or the realm).
RecordTemplate* s_lastMade = nullptr;

RecordTemplate* madeEntry(JSContext* cx, const JSBKey* names, size_t count) {
    JS::Realm* realm = JS::GetCurrentRealmOrNull(cx);
    RecordTemplate* t = s_lastMade;
    if (realm && t && t->names == names && t->count == count && t->realm == realm) return t;
    t = recordTemplateEntry(cx, names, count);
    if (t) s_lastMade = t;
    return t;
}

// Whether obj has the layout of the entry's template or literal, whose names sit in its first slots.
// literalInOrder is only set with a literal.
bool sharesRecordLayout(const RecordTemplate& t, const JS::shadow::Shape* shape) {
    return (t.slotsInOrder && shape == shapeOf(*t.object)) || (t.literalInOrder && shape == shapeOf(*t.literal));
}

} // namespace

JSObject* jsb_new_permanent_record(JSContext* cx, const JSBKey* names, const JS::Value* values, size_t count) {
    RecordTemplate* entry = JSBPropertyKeys::has(cx) ? madeEntry(cx, names, count) : nullptr;
    JS::RootedObject obj(cx, JS_NewPlainObject(cx));
    if (!obj) return nullptr;
    if (entry) {
        JS::HandleObject from = *entry->object;
        if (!JS_InitializePropertiesFromCompatibleNativeObject(cx, obj, from)) return nullptr;
        if (entry->slotsInOrder && shapeOf(obj) == shapeOf(from)) {
            // The record has the template's shape, so its slots hold the marks in the names' order. The
            // values are no collector things and the marks they replace are none either: no barrier is due.
            auto* shadow = reinterpret_cast<JS::shadow::Object*>(obj.get());
            for (size_t i = 0; i < count; ++i) shadow->slotRef(i) = values[i];
            return obj;
        }
        JS::RootedValue value(cx);
        for (size_t i = 0; i < count; ++i) {
            value = values[i];
            if (!JS_SetPropertyById(cx, obj, JSBPropertyKeys::key(names[i]), value)) return nullptr;
        }
        return obj;
    }
    JS::RootedValue value(cx);
    for (size_t i = 0; i < count; ++i) {
        value = values[i];
        if (!jsb_define_permanent(cx, obj, names[i], value)) return nullptr;
    }
    return obj;
}

JSBRecordReadHint jsb_record_read_hint;

bool jsb_read_record_numbers_slow(JSContext* cx, JS::HandleObject obj, const JSBKey* names, size_t count, double* out) {
    if (!JSBPropertyKeys::has(cx) || count > kMaxRecordNames) return false;
    // A layout includes its realm, so an object of another realm never matches an entry's; only then is the
    // entry looked up (and made) for the current realm.
    const RecordTemplate* t = nullptr;
    for (const RecordTemplate& e : s_recordTemplates) {
        if (e.names == names && e.count == count) {
            t = &e;
            break;
        }
    }
    if (!t || !sharesRecordLayout(*t, shapeOf(obj))) {
        t = recordTemplateEntry(cx, names, count);
        if (!t || !sharesRecordLayout(*t, shapeOf(obj))) return false;
    }
    JSBRecordReadHint& hint = jsb_record_read_hint;
    hint.names = t->names;
    hint.count = t->count;
    hint.layouts[0] = t->slotsInOrder ? t->object->address() : nullptr;
    hint.layouts[1] = t->literalInOrder ? t->literal->address() : nullptr;
    return jsb_read_record_numbers(cx, obj, names, count, out);
}

} // namespace talvik2d
