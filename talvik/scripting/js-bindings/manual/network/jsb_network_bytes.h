#pragma once

// The bytes of an ArrayBuffer or view for the network classes: the runtime the generated bindings call, not a
// binding of its own: no table form describes it.
#include <jsapi.h>

#include <string>
#include <vector>

namespace talvik2d {

// The bytes of an ArrayBuffer, or the bytes a typed array or data view shows; false for any other object.
bool jsb_network_bytes_of(JSContext* cx, JS::HandleObject obj, std::vector<unsigned char>* bytes);
// The UTF-8 of a string a request is made of (a URL, a header, a protocol), to its whole length: a NUL inside
// stays in it (for the request's check to refuse or encode), a lone surrogate becomes U+FFFD as a browser
// writes it. Another value is taken through ToString when `anyValue`, else refused. False: nothing taken (a
// pending exception when ToString threw).
bool jsb_network_request_text(JSContext* cx, JS::HandleValue value, std::string* out, bool anyValue = false);
// A new ArrayBuffer holding a copy of the bytes; null when it cannot be made.
JSObject* jsb_network_new_array_buffer(JSContext* cx, const void* bytes, size_t length);

} // namespace talvik2d
