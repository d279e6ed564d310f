#pragma once

// A native object of no script class (a library's own): scripts get a fresh empty object that stands for it,
// or null for none; the object leads back to nothing.
#include <jsapi.h>

#include "scripting/js-bindings/manual/jsb_runtime.hpp"

namespace talvik2d {
namespace jsb {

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

} // namespace jsb
} // namespace talvik2d
