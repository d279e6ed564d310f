#include "scripting/js-bindings/manual/JSBPropertyKeys.h"

#include <js/String.h>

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

} // namespace talvik2d
