#pragma once

// The property names the conversions read and write, as keys made once per context. Scripting code only:
// includes the engine's headers.
#include <cstddef>

#include <jsapi.h>
#include <js/shadow/Object.h>

namespace talvik2d {

// The one list of the names: each is a key and its own text.
// clang-format off
#define JSB_PROPERTY_KEYS(X) \
    X(x) X(y) X(z) X(w) X(width) X(height) X(r) X(g) X(b) X(a) X(c) X(d) X(tx) X(ty) X(timestamp) X(src) X(dst) \
    X(location) X(size) X(type) X(vertexAttrib) X(attribSizeBytes) X(name)
// clang-format on
#define JSB_KEY_ENTRY(key) key,
enum class JSBKey : unsigned char { JSB_PROPERTY_KEYS(JSB_KEY_ENTRY) COUNT };
#undef JSB_KEY_ENTRY

// The names are pinned atoms: the collector never frees or moves them, so their keys stay valid without
// rooting until the context is destroyed. A context the host did not attach has no table: the conversions
// then look properties up by name, with the same results.
class JSBPropertyKeys {
public:
    // Driven by the script host; false when the names cannot be made (the conversions use names then).
    static bool attach(JSContext* cx);
    static void detach(JSContext* cx);

    // Whether this context has the table; key() is only valid then.
    static bool has(JSContext* cx) { return cx && cx == s_cx; }
    static JS::HandleId key(JSBKey k) { return JS::HandleId::fromMarkedLocation(&s_keys[static_cast<size_t>(k)]); }
    static const char* name(JSBKey k);

private:
    static JSContext* s_cx;
    static jsid s_keys[static_cast<size_t>(JSBKey::COUNT)];
};

// A property of obj by key, or by name without a table.
bool jsb_get_property(JSContext* cx, JS::HandleObject obj, JSBKey k, JS::MutableHandleValue out);
// Defines an enumerable, permanent data property.
bool jsb_define_permanent(JSContext* cx, JS::HandleObject obj, JSBKey k, JS::HandleValue value);

// A new plain object with the named values as enumerable, permanent data properties, in that order; null
// when it cannot be made. `names` must be a static table, and the values must be numbers or others the
// collector does not trace (they are not rooted). With a key table the object's layout is copied from a
// template made once per table and realm: less than half the cost of a definition per property.
JSObject* jsb_new_permanent_record(JSContext* cx, const JSBKey* names, const JS::Value* values, size_t count);
// jsb_read_record_numbers past the hint: finds (or makes) the table's entry for the realm and sets the hint.
bool jsb_read_record_numbers_slow(JSContext* cx, JS::HandleObject obj, const JSBKey* names, size_t count, double* out);

// The table and layouts the last read matched, set by jsb_read_record_numbers_slow and cleared when the
// templates go. The layouts are the addresses of the rooted template objects: their shapes are read at
// each use, as a compacting collection moves shapes.
struct JSBRecordReadHint {
    const JSBKey* names = nullptr;
    size_t count = 0;
    JSObject* const* layouts[2] = {nullptr, nullptr};
};
extern JSBRecordReadHint jsb_record_read_hint;

enum class JSBRecordRead { Read, Refused, Unknown };

// jsb_read_record_numbers through the hint alone: Read, Refused (the layout matched but a property holds
// something else than a number) or Unknown (the slow path decides). Runs nothing, collects nothing: the
// object need not be rooted.
inline JSBRecordRead jsb_read_hinted_record_numbers(JSContext* cx, JSObject* obj, const JSBKey* names, size_t count,
                                                    double* out) {
    const JSBRecordReadHint& hint = jsb_record_read_hint;
    if (hint.names != names || hint.count != count || !JSBPropertyKeys::has(cx)) return JSBRecordRead::Unknown;
    using Shadow = JS::shadow::Object;
    const Shadow* shadow = reinterpret_cast<const Shadow*>(obj);
    auto sameLayout = [&](JSObject* const* layout) {
        return layout && shadow->shape == reinterpret_cast<const Shadow*>(*layout)->shape;
    };
    if (!sameLayout(hint.layouts[0]) && !sameLayout(hint.layouts[1])) return JSBRecordRead::Unknown;
    // The same layout: the same own data properties in the same slots (shared layouts never change), so
    // reading a slot is what reading the property gives.
    const size_t fixed = shadow->numFixedSlots();
    for (size_t i = 0; i < count; ++i) {
        const JS::Value& v = i < fixed ? shadow->fixedSlots()[i] : shadow->slots[i - fixed];
        if (!v.isNumber()) return JSBRecordRead::Refused;
    }
    for (size_t i = 0; i < count; ++i) {
        const JS::Value& v = i < fixed ? shadow->fixedSlots()[i] : shadow->slots[i - fixed];
        out[i] = v.toNumber();
    }
    return JSBRecordRead::Read;
}

// Whether obj has the layout of a record made by jsb_new_permanent_record for the same table, or of a
// script's object literal of exactly those names in that order, with numbers in every property; the numbers
// go to out then. Otherwise false, nothing read: the caller reads the properties. May make the realm's
// templates, so it can run script code and collect garbage.
inline bool jsb_read_record_numbers(JSContext* cx, JS::HandleObject obj, const JSBKey* names, size_t count,
                                    double* out) {
    const JSBRecordRead read = jsb_read_hinted_record_numbers(cx, obj, names, count, out);
    if (read == JSBRecordRead::Unknown) return jsb_read_record_numbers_slow(cx, obj, names, count, out);
    return read == JSBRecordRead::Read;
}

} // namespace talvik2d
