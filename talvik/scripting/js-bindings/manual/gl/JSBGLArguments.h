#pragma once

// Argument reading of the "gl" script functions: one holder per OpenGL ES parameter type, the exact-count
// check and the conversions, reported the way every binding reports. Scripting code only.
#include <GLES2/gl2.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <tuple>
#include <utility>
#include <vector>

#include <jsapi.h>
#include <js/Conversions.h>
#include <js/GCAPI.h>

#include "scripting/js-bindings/manual/host/ScriptErrorReport.h"
#include "scripting/js-bindings/manual/conversions/js_manual_conversions.h"

namespace talvik2d {

namespace glargs {

template <typename T> struct Holder;

// A number argument: the value itself.
template <typename T> struct NumberHolder {
    explicit NumberHolder(JSContext*) {}
    T get(const JS::AutoRequireNoGC&) const { return value; }
    T value = 0;
};

// GLenum, GLuint, GLbitfield.
template <> struct Holder<GLuint> : NumberHolder<GLuint> {
    using NumberHolder::NumberHolder;
    bool convert(JSContext* cx, JS::HandleValue v) { return jsval_to_uint32(cx, v, &value); }
};

// GLint, GLsizei.
template <> struct Holder<GLint> : NumberHolder<GLint> {
    using NumberHolder::NumberHolder;
    bool convert(JSContext* cx, JS::HandleValue v) { return jsval_to_int32(cx, v, &value); }
};

// GLintptr, GLsizeiptr: the signed 32-bit rule, widened.
template <> struct Holder<GLintptr> : NumberHolder<GLintptr> {
    using NumberHolder::NumberHolder;
    bool convert(JSContext* cx, JS::HandleValue v) {
        int32_t number = 0;
        if (!jsval_to_int32(cx, v, &number)) return false;
        value = number;
        return true;
    }
};

// GLboolean: the 16-bit rule, its low byte.
template <> struct Holder<GLboolean> : NumberHolder<GLboolean> {
    using NumberHolder::NumberHolder;
    bool convert(JSContext* cx, JS::HandleValue v) {
        uint16_t number = 0;
        if (!jsval_to_uint16(cx, v, &number)) return false;
        value = static_cast<GLboolean>(number & 0xFFu);
        return true;
    }
};

// GLfloat, GLclampf.
template <> struct Holder<GLfloat> : NumberHolder<GLfloat> {
    using NumberHolder::NumberHolder;
    bool convert(JSContext* cx, JS::HandleValue v) {
        double number = 0;
        if (!JS::ToNumber(cx, v, &number) || std::isnan(number)) return false;
        value = static_cast<GLfloat>(number);
        return true;
    }
};

// Names: the text lives until the autorelease pool drains.
template <> struct Holder<const GLchar*> {
    explicit Holder(JSContext*) {}
    bool convert(JSContext* cx, JS::HandleValue v) { return jsval_to_charptr(cx, v, &value); }
    const GLchar* get(const JS::AutoRequireNoGC&) const { return value; }
    const GLchar* value = "";
};

// Data, pixels and indices: any array-buffer view, its storage taken at the call.
struct ViewHolder {
    explicit ViewHolder(JSContext* cx) : view(cx) {}
    bool convert(JSContext* cx, JS::HandleValue v) { return jsb_arraybufferview_argument(cx, v, &view); }
    size_t byteLength() const {
        JS::AutoCheckCannotGC nogc;
        size_t bytes = 0;
        jsb_arraybufferview_data(view, &bytes, nogc);
        return bytes;
    }
    void* data(const JS::AutoRequireNoGC& nogc) const {
        size_t bytes = 0;
        return jsb_arraybufferview_data(view, &bytes, nogc);
    }
    JS::RootedObject view;
};
template <> struct Holder<const void*> : ViewHolder {
    using ViewHolder::ViewHolder;
    const void* get(const JS::AutoRequireNoGC& nogc) const { return data(nogc); }
};
template <> struct Holder<void*> : ViewHolder {
    using ViewHolder::ViewHolder;
    void* get(const JS::AutoRequireNoGC& nogc) const { return data(nogc); }
};

// The vector forms: a typed array of exactly the element type, or a plain array converted for the call.
template <typename T, JS::Scalar::Type Type> struct ElementsHolder {
    explicit ElementsHolder(JSContext* cx) : array(cx) {}
    bool convert(JSContext* cx, JS::HandleValue v) {
        return jsb_typedarray_argument(cx, v, Type, &array, &sequence, &converted);
    }
    size_t count() const { return array ? jsb_typedarray_length(array) : converted; }
    const T* get(const JS::AutoRequireNoGC& nogc) const {
        if (!array) return reinterpret_cast<const T*>(sequence.data());
        size_t bytes = 0;
        return static_cast<const T*>(jsb_arraybufferview_data(array, &bytes, nogc));
    }
    JS::RootedObject array;
    std::vector<uint8_t> sequence;
    size_t converted = 0;
};
template <> struct Holder<const GLfloat*> : ElementsHolder<GLfloat, JS::Scalar::Float32> {
    using ElementsHolder::ElementsHolder;
};
template <> struct Holder<const GLint*> : ElementsHolder<GLint, JS::Scalar::Int32> {
    using ElementsHolder::ElementsHolder;
};

} // namespace glargs

// The converted arguments of one call, in the order of the OpenGL ES parameters they feed.
template <typename... Params> class JSBGLArguments {
public:
    explicit JSBGLArguments([[maybe_unused]] JSContext* cx) : _holders(holderFor<Params>(cx)...) {}

    // The exact count, then every conversion left to right (all of them, even after a failure). Reports
    // "Invalid number of arguments" or "Error processing arguments" for `binding`, with the binding's name
    // in front when `prefixed`.
    bool read(JSContext* cx, const JS::CallArgs& args, const char* source, const char* binding, bool prefixed = false) {
        const char* prefix = prefixed ? binding : "";
        const char* separator = prefixed ? ": " : "";
        if (args.length() != sizeof...(Params))
            JSB_REPORT_ERROR_AND_RETURN(cx, source, binding, "%s%sInvalid number of arguments", prefix, separator);
        if (!convertAll(cx, args, std::index_sequence_for<Params...>{}))
            JSB_REPORT_ERROR_AND_RETURN(cx, source, binding, "%s%sError processing arguments", prefix, separator);
        return true;
    }

    template <size_t I> auto& at() { return std::get<I>(_holders); }
    template <size_t I> auto get(const JS::AutoRequireNoGC& nogc) const { return std::get<I>(_holders).get(nogc); }

    // Calls fn with every argument; data pointers are taken here, with collections held off.
    template <typename Fn> auto apply(Fn fn) const {
        JS::AutoCheckCannotGC nogc;
        return applyWith(fn, nogc, std::index_sequence_for<Params...>{});
    }

private:
    template <typename P> static JSContext* holderFor(JSContext* cx) { return cx; }

    template <size_t... I>
    bool convertAll([[maybe_unused]] JSContext* cx, [[maybe_unused]] const JS::CallArgs& args,
                    std::index_sequence<I...>) {
        // Every conversion runs, but none while an earlier one left an exception pending: a conversion can
        // run script (valueOf), which must not happen over a pending exception.
        bool ok = true;
        ((ok = (!JS_IsExceptionPending(cx) && std::get<I>(_holders).convert(cx, args[I])) && ok), ...);
        return ok;
    }

    template <typename Fn, size_t... I>
    auto applyWith(Fn fn, const JS::AutoRequireNoGC& nogc, std::index_sequence<I...>) const {
        return fn(std::get<I>(_holders).get(nogc)...);
    }

    std::tuple<glargs::Holder<Params>...> _holders;
};

// The number of parameters of an OpenGL ES entry point: the declared length of the function serving it.
template <typename R, typename... P> constexpr unsigned jsb_gl_param_count(R (*)(P...)) { return sizeof...(P); }

} // namespace talvik2d
