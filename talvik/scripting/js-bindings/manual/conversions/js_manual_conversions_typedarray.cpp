// Conversions of typed arrays and array-buffer views.
#include "scripting/js-bindings/manual/conversions/js_manual_conversions.h"

#include <cmath>
#include <cstring>
#include <type_traits>

#include <js/Array.h>
#include <js/Conversions.h>
#include <js/GCAPI.h>
#include <js/experimental/TypedData.h>

#include "scripting/js-bindings/manual/host/ScriptErrorReport.h"

namespace talvik2d {

namespace {

const char* const kJsManualConversionsTypedarraySource = "scripting/js-bindings/manual/js_manual_conversions";

bool isSupportedElementType(JS::Scalar::Type type) {
    switch (type) {
    case JS::Scalar::Int8:
    case JS::Scalar::Uint8:
    case JS::Scalar::Int16:
    case JS::Scalar::Uint16:
    case JS::Scalar::Int32:
    case JS::Scalar::Uint32:
    case JS::Scalar::Float32:
        return true;
    default:
        return false;
    }
}

template <typename T>
bool convertSequence(JSContext* cx, JS::HandleObject array, uint32_t length, std::vector<uint8_t>* out) {
    out->assign(size_t(length) * sizeof(T), 0);
    JS::RootedValue element(cx);
    for (uint32_t i = 0; i < length; ++i) {
        if (!JS_GetElement(cx, array, i, &element)) return false;
        T value;
        if constexpr (std::is_same_v<T, float>) {
            double d;
            if (!JS::ToNumber(cx, element, &d)) return false;
            value = static_cast<float>(d);
        } else {
            if (!jsval_to_int32(cx, element, &value)) return false;
        }
        std::memcpy(out->data() + size_t(i) * sizeof(T), &value, sizeof(T));
    }
    return true;
}

} // namespace

bool jsb_typedarray_argument(JSContext* cx, JS::HandleValue v, JS::Scalar::Type type, JS::MutableHandleObject array,
                             std::vector<uint8_t>* sequence, size_t* count) {
    const char* function = "JSB_jsval_typedarray_to_dataptr";
    JS::RootedObject obj(cx);
    if (!JS_ValueToObject(cx, v, &obj) || !obj)
        JSB_REPORT_ERROR_AND_RETURN(cx, kJsManualConversionsTypedarraySource, function,
                                    "Error converting value to object");
    if (JS_IsTypedArrayObject(obj)) {
        if (JS_GetArrayBufferViewType(obj) != type)
            JSB_REPORT_ERROR_AND_RETURN(cx, kJsManualConversionsTypedarraySource, function,
                                        "TypedArray type different than expected type");
        if (!isSupportedElementType(type))
            JSB_REPORT_ERROR_AND_RETURN(cx, kJsManualConversionsTypedarraySource, function,
                                        "Unsupported typedarray type");
        array.set(obj);
        *count = JS_GetTypedArrayLength(obj);
        return true;
    }
    bool isArray = false;
    if (!JS::IsArrayObject(cx, obj, &isArray)) return false;
    if (!isArray)
        JSB_REPORT_ERROR_AND_RETURN(cx, kJsManualConversionsTypedarraySource, function,
                                    "Object shall be a TypedArray or Sequence");
    if (type != JS::Scalar::Int32 && type != JS::Scalar::Float32)
        JSB_REPORT_ERROR_AND_RETURN(cx, kJsManualConversionsTypedarraySource, function, "Unsupported typedarray type");
    uint32_t length = 0;
    if (!jsb_array_length(cx, obj, &length)) return false;
    bool converted = type == JS::Scalar::Float32 ? convertSequence<float>(cx, obj, length, sequence)
                                                 : convertSequence<int32_t>(cx, obj, length, sequence);
    if (!converted) return false;
    array.set(nullptr);
    *count = length;
    return true;
}

bool jsb_arraybufferview_argument(JSContext* cx, JS::HandleValue v, JS::MutableHandleObject view) {
    const char* function = "JSB_get_arraybufferview_dataptr";
    JS::RootedObject obj(cx);
    if (!JS_ValueToObject(cx, v, &obj) || !obj)
        JSB_REPORT_ERROR_AND_RETURN(cx, kJsManualConversionsTypedarraySource, function,
                                    "Error converting value to object");
    if (!JS_IsArrayBufferViewObject(obj))
        JSB_REPORT_ERROR_AND_RETURN(cx, kJsManualConversionsTypedarraySource, function,
                                    "Not an ArrayBufferView object");
    view.set(obj);
    return true;
}

void* jsb_arraybufferview_data(JSObject* view, size_t* byteLength, const JS::AutoRequireNoGC& nogc) {
    bool shared = false;
    void* data = JS_GetArrayBufferViewData(view, &shared, nogc);
    *byteLength = data ? JS_GetArrayBufferViewByteLength(view) : 0;
    return data;
}

size_t jsb_typedarray_length(JSObject* array) { return JS_GetTypedArrayLength(array); }

bool JSB_jsval_typedarray_to_dataptr(JSContext* cx, JS::HandleValue v, size_t* count, void** data,
                                     JS::Scalar::Type type, std::vector<uint8_t>* sequence) {
    JS::RootedObject array(cx);
    size_t elements = 0;
    if (!jsb_typedarray_argument(cx, v, type, &array, sequence, &elements)) return false;
    if (array) {
        JS::AutoCheckCannotGC nogc;
        size_t bytes = 0;
        *data = jsb_arraybufferview_data(array, &bytes, nogc);
        if (!*data) elements = 0;
    } else {
        *data = sequence->data();
    }
    *count = elements;
    return true;
}

bool JSB_get_arraybufferview_dataptr(JSContext* cx, JS::HandleValue v, size_t* count, void** data) {
    JS::RootedObject view(cx);
    if (!jsb_arraybufferview_argument(cx, v, &view)) return false;
    JS::AutoCheckCannotGC nogc;
    *data = jsb_arraybufferview_data(view, count, nogc);
    return true;
}

// Native pointers as two 32-bit words, high half first.

JS::Value opaque_to_jsval(JSContext* cx, void* pointer) {
    JS::RootedObject array(cx, JS_NewUint32Array(cx, 2));
    if (!array) return JS::NullValue();
    const uint64_t bits = reinterpret_cast<uintptr_t>(pointer);
    const uint32_t words[2] = {static_cast<uint32_t>(bits >> 32), static_cast<uint32_t>(bits)};
    JS::AutoCheckCannotGC nogc;
    bool shared = false;
    uint32_t* data = JS_GetUint32ArrayData(array, &shared, nogc);
    if (!data) return JS::NullValue();
    std::memcpy(data, words, sizeof words);
    return JS::ObjectValue(*array);
}

bool jsval_to_opaque(JSContext* cx, JS::HandleValue v, void** out) {
    const char* function = "jsval_to_opaque";
    JS::RootedObject obj(cx);
    if (!JS_ValueToObject(cx, v, &obj) || !obj)
        JSB_REPORT_ERROR_AND_RETURN(cx, kJsManualConversionsTypedarraySource, function,
                                    "Error converting value to object");
    if (!JS_IsTypedArrayObject(obj))
        JSB_REPORT_ERROR_AND_RETURN(cx, kJsManualConversionsTypedarraySource, function, "Not a TypedArray object");
    uint32_t words[2];
    bool eightBytes = false;
    {
        JS::AutoCheckCannotGC nogc;
        size_t bytes = 0;
        const void* data = jsb_arraybufferview_data(obj, &bytes, nogc);
        eightBytes = data && bytes == sizeof words;
        if (eightBytes) std::memcpy(words, data, sizeof words);
    }
    if (!eightBytes)
        JSB_REPORT_ERROR_AND_RETURN(cx, kJsManualConversionsTypedarraySource, function, "Invalid Typed Array length");
    *out = reinterpret_cast<void*>(static_cast<uintptr_t>((uint64_t(words[0]) << 32) | words[1]));
    return true;
}

} // namespace talvik2d
