#pragma once

// Result kinds beyond the runtime's conversions, included by the tables that use them.
#include <jsapi.h>

#include "scripting/js-bindings/manual/host/jsb_runtime.hpp"

namespace talvik2d {
namespace jsb {

// A native object of no script class (a library's own): scripts get a fresh empty object that stands for it,
// or null for none; the object leads back to nothing.
inline bool retOpaque(Call& c, const void* native) {
    if (!native) {
        c.rval().setNull();
        return true;
    }
    JSObject* object = JS_NewPlainObject(c.cx());
    if (!object) return false;
    c.rval().setObject(*object);
    return true;
}

// A value the table's expression made itself (a record snapshot): null made because the engine ran out of
// memory leaves its exception for the script.
inline bool retValue(Call& c, const JS::Value& v) {
    if (v.isNull() && JS_IsExceptionPending(c.cx())) return false;
    c.rval().set(v);
    return true;
}

} // namespace jsb
} // namespace talvik2d
