#include "scripting/js-bindings/manual/JSBPropertyKeys.h"

#include <js/Realm.h>
#include <js/String.h>
#include <js/shadow/Object.h>
#include <jsfriendapi.h>
#include <mozilla/Maybe.h>

namespace talvik2d {

namespace {
// clang-format off
const char* const kJSBPropertyKeyNames[] = {
    "x", "y", "z", "w", "width", "height", "r", "g", "b", "a", "c", "d", "tx", "ty", "timestamp", "src", "dst",
    "location", "size", "type", "vertexAttrib", "attribSizeBytes", "name"};
// clang-format on
static_assert(sizeof(kJSBPropertyKeyNames) / sizeof(kJSBPropertyKeyNames[0]) == static_cast<size_t>(JSBKey::COUNT),
              "one name per key");
} // namespace

namespace {

// Record templates: a private object per static name table and realm whose layout new records copy.
struct RecordTemplate {
    const JSBKey* names = nullptr;
    size_t count = 0;
    JS::Realm* realm = nullptr;
    mozilla::Maybe<JS::PersistentRootedObject> object;
    // Whether names[i] is stored in slot i of every record with the template's shape (checked when the
    // template is made): records are then filled by storing into their slots.
    bool slotsInOrder = false;
};
constexpr size_t kRecordTemplates = 16;
RecordTemplate s_recordTemplates[kRecordTemplates];

void dropRecordTemplates() {
    for (RecordTemplate& t : s_recordTemplates) {
        t.object.reset();
        t.names = nullptr;
        t.realm = nullptr;
    }
}

// Null (no exception pending) when no template can be made: callers then define each property.
JSObject* recordTemplate(JSContext* cx, const JSBKey* names, size_t count) {
    JS::Realm* realm = JS::GetCurrentRealmOrNull(cx);
    if (!realm) return nullptr;
    RecordTemplate* slot = nullptr;
    for (RecordTemplate& t : s_recordTemplates) {
        if (t.names == names && t.count == count) {
            if (t.realm == realm) return *t.object;
            slot = &t; // a template of an earlier realm: replaced, so that realm is not kept alive
            break;
        }
        if (!t.names && !slot) slot = &t;
    }
    if (!slot) return nullptr;
    JS::RootedObject probe(cx, JS_NewPlainObject(cx));
    JS::RootedObject proto(cx);
    if (!probe || !JS_GetPrototype(cx, probe, &proto)) {
        JS_ClearPendingException(cx);
        return nullptr;
    }
    JS::RootedObject made(cx, JS_NewObjectWithoutMetadata(cx, JS::GetClass(probe), proto));
    // Each property's value is its place plus one: a mark that shows where the engine stored it.
    for (size_t i = 0; made && i < count; ++i) {
        JS::RootedValue mark(cx, JS::Int32Value(static_cast<int32_t>(i) + 1));
        if (!jsb_define_permanent(cx, made, names[i], mark)) made = nullptr;
    }
    if (!made) {
        JS_ClearPendingException(cx);
        return nullptr;
    }
    const auto* shadow = reinterpret_cast<const JS::shadow::Object*>(made.get());
    bool inOrder = true;
    for (size_t i = 0; inOrder && i < count; ++i)
        inOrder = shadow->slotRef(i) == JS::Int32Value(static_cast<int32_t>(i) + 1);
    slot->object.reset();
    slot->object.emplace(cx, made);
    slot->names = names;
    slot->count = count;
    slot->realm = realm;
    slot->slotsInOrder = inOrder;
    return made;
}

// The template of the current realm for the table, made on first use; null as recordTemplate gives it.
RecordTemplate* recordTemplateEntry(JSContext* cx, const JSBKey* names, size_t count) {
    if (!recordTemplate(cx, names, count)) return nullptr;
    for (RecordTemplate& t : s_recordTemplates)
        if (t.names == names && t.count == count) return &t;
    return nullptr;
}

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

JSObject* jsb_new_permanent_record(JSContext* cx, const JSBKey* names, const JS::Value* values, size_t count) {
    JS::RootedObject obj(cx, JS_NewPlainObject(cx));
    if (!obj) return nullptr;
    RecordTemplate* entry = JSBPropertyKeys::has(cx) ? recordTemplateEntry(cx, names, count) : nullptr;
    JS::RootedObject from(cx, entry ? entry->object->get() : nullptr);
    JS::RootedValue value(cx);
    if (from) {
        if (!JS_InitializePropertiesFromCompatibleNativeObject(cx, obj, from)) return nullptr;
        auto* shadow = reinterpret_cast<JS::shadow::Object*>(obj.get());
        const auto* model = reinterpret_cast<const JS::shadow::Object*>(from.get());
        if (entry->slotsInOrder && shadow->shape == model->shape) {
            // The record has the template's shape, so its slots hold the marks in the names' order. The
            // values are no collector things and the marks they replace are none either: no barrier is due.
            for (size_t i = 0; i < count; ++i) shadow->slotRef(i) = values[i];
            return obj;
        }
        for (size_t i = 0; i < count; ++i) {
            value = values[i];
            if (!JS_SetPropertyById(cx, obj, JSBPropertyKeys::key(names[i]), value)) return nullptr;
        }
        return obj;
    }
    for (size_t i = 0; i < count; ++i) {
        value = values[i];
        if (!jsb_define_permanent(cx, obj, names[i], value)) return nullptr;
    }
    return obj;
}

bool jsb_read_record_numbers(JSObject* obj, const JSBKey* names, size_t count, double* out) {
    const auto* shadow = reinterpret_cast<const JS::shadow::Object*>(obj);
    for (const RecordTemplate& t : s_recordTemplates) {
        if (!t.names) return false; // templates fill the table from its start
        if (t.names != names || t.count != count || !t.slotsInOrder) continue;
        // The same shape as a template: the same own data properties in the same slots, so reading a slot
        // is what reading the property gives.
        if (reinterpret_cast<const JS::shadow::Object*>(t.object->get())->shape != shadow->shape) continue;
        for (size_t i = 0; i < count; ++i) {
            const JS::Value& v = shadow->slotRef(i);
            if (!v.isNumber()) return false;
            out[i] = v.toNumber();
        }
        return true;
    }
    return false;
}

} // namespace talvik2d
