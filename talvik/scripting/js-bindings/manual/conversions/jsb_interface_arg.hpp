#pragma once

// The `iface<T>` argument kind's check: the runtime the generated bindings call, not a binding of its own: no table
// form describes it.
#include "scripting/js-bindings/manual/host/jsb_runtime.hpp"

namespace talvik2d {
namespace jsb {

// An object whose native implements the interface T (no script class of its own), the table kind iface<T>:
// null gives null, a live object that does not implement it is refused, one without a native is
// "Invalid Native Object". Tables that use the kind include this header.
template <class T> struct Interface {};
template <class T> struct Arg<Interface<T>> {
    Arg<Ref*> object;
    T* value = nullptr;
    Converted from(JSContext* cx, JS::HandleValue v) {
        Converted result = object.from(cx, v);
        if (result != Converted::Ok || !object.get()) return result;
        value = dynamic_cast<T*>(object.get());
        return value ? Converted::Ok : Converted::Failed;
    }
    T* get() const { return value; }
};

} // namespace jsb
} // namespace talvik2d
