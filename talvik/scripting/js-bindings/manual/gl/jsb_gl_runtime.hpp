#pragma once

// What the generated "gl" wrappers (auto/gl) share: their results, the element count of the array forms,
// the view sizes, the texts GL writes and the renderer's cached state; the hand-written ones report views too small
// here too. Scripting code only.
#include <GLES2/gl2.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include <jsapi.h>

#include "renderer/GLStateCache.h"
#include "scripting/js-bindings/manual/conversions/js_manual_conversions.h"
#include "scripting/js-bindings/manual/gl/JSBGLArguments.h"
#include "scripting/js-bindings/manual/host/ScriptErrorReport.h"

namespace talvik2d {
namespace gl {

// GLenum and GLuint results: unsigned; GLint and GLboolean: integers.
inline JS::Value resultValue(JSContext* cx, GLuint value) { return uint32_to_jsval(cx, value); }
inline JS::Value resultValue(JSContext*, GLint value) { return JS::Int32Value(value); }
inline JS::Value resultValue(JSContext*, GLboolean value) { return JS::Int32Value(value); }

// Whether an array of `available` elements holds `perCount` elements for each of `count` (none for a count
// of 0 or less, which is GL's own error); reports "Array too small" when it does not.
inline bool enoughElements(JSContext* cx, const char* source, const char* binding, size_t available, GLsizei count,
                           unsigned perCount) {
    const uint64_t needed = count > 0 ? uint64_t(count) * perCount : 0;
    if (needed <= available) return true;
    JSB_REPORT_ERROR_AND_RETURN(cx, source, binding, "Array too small: %zu elements, %llu needed", available,
                                static_cast<unsigned long long>(needed));
}

// Reports a view too small for what GL would read or write.
inline bool reportViewTooSmall(JSContext* cx, const char* source, const char* binding, size_t bytes, uint64_t needed) {
    JSB_REPORT_ERROR_AND_RETURN(cx, source, binding, "ArrayBufferView too small: %zu bytes, %llu needed", bytes,
                                static_cast<unsigned long long>(needed));
}

// Whether a view of `available` bytes holds the `bytes` GL reads (none for a size of 0 or less, GL's own error).
inline bool viewHolds(JSContext* cx, const char* source, const char* binding, size_t available, GLsizei bytes) {
    if (bytes <= 0 || static_cast<uint64_t>(bytes) <= available) return true;
    return reportViewTooSmall(cx, source, binding, available, static_cast<uint64_t>(bytes));
}

// Whether a view of `available` bytes holds the width x height rectangle of format and type as GL's pack
// (GL writes) or unpack (GL reads) state lays it out; reports "Unsupported pixel format or type" for a format
// and type whose size is not known here, or the view too small (jsb_opengl_functions.cpp).
bool pixelsFit(JSContext* cx, const char* source, const char* binding, GLsizei width, GLsizei height, GLenum format,
               GLenum type, bool pack, size_t available);

// A zeroed text buffer; null when memory runs out (buffers are sized by GL and must not throw).
inline std::unique_ptr<GLchar[]> newTextBuffer(size_t length) {
    std::unique_ptr<GLchar[]> buffer(new (std::nothrow) GLchar[length]);
    if (buffer) std::memset(buffer.get(), 0, length);
    return buffer;
}

// A text GL writes as the result: `length` counts its terminating NUL (no text for 0 or less); write(text)
// has GL fill the buffer of that length.
template <typename Write> bool textResult(JSContext* cx, const JS::CallArgs& args, GLint length, Write write) {
    if (length <= 0) {
        args.rval().setString(JS_GetEmptyString(cx));
        return true;
    }
    std::unique_ptr<GLchar[]> text = newTextBuffer(static_cast<size_t>(length));
    if (!text) {
        JS_ReportOutOfMemory(cx);
        return false;
    }
    write(text.get());
    text[length - 1] = '\0';
    args.rval().set(c_string_to_jsval(cx, text.get()));
    return true;
}

// State the engine's GL state cache keeps: once a script may have changed it, the cache asks GL again.
struct ForgetCachedState {
    ForgetCachedState() = default;
    ForgetCachedState(const ForgetCachedState&) = delete;
    ForgetCachedState& operator=(const ForgetCachedState&) = delete;
    ~ForgetCachedState() { GL::forgetDepthAndCullState(); }
};

} // namespace gl
} // namespace talvik2d
