#pragma once

// The bytes of an ArrayBuffer or view for the network classes: the runtime the generated bindings call, not a
// binding of its own: no table form describes it.
#include <jsapi.h>

#include <vector>

namespace talvik2d {

// The bytes of an ArrayBuffer, or the bytes a typed array or data view shows; false for any other object.
bool jsb_network_bytes_of(JSContext* cx, JS::HandleObject obj, std::vector<unsigned char>* bytes);
// A new ArrayBuffer holding a copy of the bytes; null when it cannot be made.
JSObject* jsb_network_new_array_buffer(JSContext* cx, const void* bytes, size_t length);

} // namespace talvik2d
