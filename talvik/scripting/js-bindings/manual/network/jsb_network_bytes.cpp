// The bytes of an ArrayBuffer or view for the network classes: the runtime the generated bindings call, not a
// binding of its own: no table form describes it.
#include "scripting/js-bindings/manual/network/jsb_network_bytes.h"

#include <js/ArrayBuffer.h>
#include <js/experimental/TypedData.h>

#include <js/Conversions.h>

#include <cstring>

#include "scripting/js-bindings/manual/conversions/js_manual_conversions.h"

namespace talvik2d {

bool jsb_network_bytes_of(JSContext*, JS::HandleObject obj, std::vector<unsigned char>* bytes) {
    JS::AutoCheckCannotGC nogc;
    bool shared = false;
    if (JS::IsArrayBufferObject(obj)) {
        const size_t length = JS::GetArrayBufferByteLength(obj);
        const uint8_t* data = JS::GetArrayBufferData(obj, &shared, nogc);
        bytes->assign(data, data + (data ? length : 0));
        return true;
    }
    if (JS_IsArrayBufferViewObject(obj)) {
        const size_t length = JS_GetArrayBufferViewByteLength(obj);
        const auto* data = static_cast<const uint8_t*>(JS_GetArrayBufferViewData(obj, &shared, nogc));
        bytes->assign(data, data + (data ? length : 0));
        return true;
    }
    return false;
}

bool jsb_network_request_text(JSContext* cx, JS::HandleValue value, std::string* out, bool anyValue) {
    JS::RootedValue text(cx, value);
    if (anyValue && !value.isString() && !value.isNumber()) {
        JSString* string = JS::ToString(cx, value);
        if (!string) return false;
        text.setString(string);
    }
    return jsval_to_std_string_whole(cx, text, out, true);
}

JSObject* jsb_network_new_array_buffer(JSContext* cx, const void* bytes, size_t length) {
    JS::RootedObject buffer(cx, JS::NewArrayBuffer(cx, length));
    if (!buffer) return nullptr;
    if (length > 0) {
        JS::AutoCheckCannotGC nogc;
        bool shared = false;
        std::memcpy(JS::GetArrayBufferData(buffer, &shared, nogc), bytes, length);
    }
    return buffer;
}

} // namespace talvik2d
