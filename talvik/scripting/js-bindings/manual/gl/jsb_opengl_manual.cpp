// The hand-written "gl" functions the entry-point tables (auto/gl) cannot say: records and lists made from
// filled values, and results whose shape GL's state decides.
#include "scripting/js-bindings/manual/gl/jsb_opengl_manual.h"

#include <GLES2/gl2.h>

#include <cstring>
#include <memory>
#include <new>

#include <js/Array.h>
#include <js/experimental/TypedData.h>

#include "gl_functions.hpp"
#include "scripting/js-bindings/manual/gl/JSBGLArguments.h"
#include "scripting/js-bindings/manual/gl/jsb_gl_runtime.hpp"

namespace talvik2d {

namespace {

const char* const kJsbOpenglManualSource = "scripting/js-bindings/manual/jsb_opengl_manual";

constexpr unsigned kRecordAttributes = JSPROP_ENUMERATE | JSPROP_PERMANENT;

template <GLenum MaxLengthParameter, void (*GetActive)(GLuint, GLuint, GLsizei, GLsizei*, GLint*, GLenum*, GLchar*)>
bool activeVariable(JSContext* cx, unsigned argc, JS::Value* vp, const char* binding) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    JSBGLArguments<GLint, GLint> arguments(cx);
    if (!arguments.read(cx, args, kJsbOpenglManualSource, binding)) return false;
    GLuint program = static_cast<GLuint>(arguments.at<0>().value);
    GLint maxLength = 0;
    glGetProgramiv(program, MaxLengthParameter, &maxLength);
    size_t bufferLength = maxLength > 0 ? static_cast<size_t>(maxLength) : 1;
    std::unique_ptr<GLchar[]> name = gl::newTextBuffer(bufferLength);
    if (!name) {
        JS_ReportOutOfMemory(cx);
        return false;
    }
    GLint size = -1;
    GLenum type = static_cast<GLenum>(-1);
    GetActive(program, static_cast<GLuint>(arguments.at<1>().value), static_cast<GLsizei>(bufferLength), nullptr, &size,
              &type, name.get());
    name[bufferLength - 1] = '\0';
    JS::RootedObject record(cx, JS_NewPlainObject(cx));
    if (!record) return false;
    JS::RootedValue nameValue(cx, c_string_to_jsval(cx, name.get()));
    if (!JS_DefineProperty(cx, record, "size", size, kRecordAttributes) ||
        !JS_DefineProperty(cx, record, "type", static_cast<int32_t>(type), kRecordAttributes) ||
        !JS_DefineProperty(cx, record, "name", nameValue, kRecordAttributes))
        return false;
    args.rval().setObject(*record);
    return true;
}

template <typename T> struct UniformArray;
template <> struct UniformArray<GLfloat> {
    static JSObject* create(JSContext* cx, size_t n) { return JS_NewFloat32Array(cx, n); }
    static GLfloat* data(JSObject* array, bool* shared, const JS::AutoRequireNoGC& nogc) {
        return JS_GetFloat32ArrayData(array, shared, nogc);
    }
    static void read(GLuint program, GLint location, GLfloat* values) { glGetUniformfv(program, location, values); }
};
template <> struct UniformArray<GLint> {
    static JSObject* create(JSContext* cx, size_t n) { return JS_NewInt32Array(cx, n); }
    static GLint* data(JSObject* array, bool* shared, const JS::AutoRequireNoGC& nogc) {
        return JS_GetInt32ArrayData(array, shared, nogc);
    }
    static void read(GLuint program, GLint location, GLint* values) { glGetUniformiv(program, location, values); }
};

// A uniform's value as a new typed array of `count` elements.
template <typename T> JSObject* uniformValue(JSContext* cx, GLuint program, GLint location, size_t count) {
    T values[16] = {};
    UniformArray<T>::read(program, location, values);
    JSObject* array = UniformArray<T>::create(cx, count);
    if (!array) return nullptr;
    JS::AutoCheckCannotGC nogc;
    bool shared = false;
    std::memcpy(UniformArray<T>::data(array, &shared, nogc), values, count * sizeof(T));
    return array;
}

// The uniform types whose values "_getUniform" returns, with their element counts.
struct UniformShape {
    GLenum type;
    size_t count;
    bool isFloat;
};
const UniformShape kUniformShapes[] = {
    {GL_FLOAT, 1, true},      {GL_FLOAT_VEC2, 2, true}, {GL_FLOAT_VEC3, 3, true},  {GL_FLOAT_VEC4, 4, true},
    {GL_FLOAT_MAT2, 4, true}, {GL_FLOAT_MAT3, 9, true}, {GL_FLOAT_MAT4, 16, true}, {GL_INT, 1, false},
    {GL_INT_VEC2, 2, false},  {GL_INT_VEC3, 3, false},  {GL_INT_VEC4, 4, false},
};

} // namespace

// By hand: the active variables answer a record {size, type, name} made from three filled values.
bool JSB_glGetActiveAttrib(JSContext* cx, unsigned argc, JS::Value* vp) {
    return activeVariable<GL_ACTIVE_ATTRIBUTE_MAX_LENGTH, &glGetActiveAttrib>(cx, argc, vp, "JSB_glGetActiveAttrib");
}
bool JSB_glGetActiveUniform(JSContext* cx, unsigned argc, JS::Value* vp) {
    return activeVariable<GL_ACTIVE_UNIFORM_MAX_LENGTH, &glGetActiveUniform>(cx, argc, vp, "JSB_glGetActiveUniform");
}

// By hand: a list sized by a query of the program first.
bool JSB_glGetAttachedShaders(JSContext* cx, unsigned argc, JS::Value* vp) {
    const char* binding = "JSB_glGetAttachedShaders";
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    JSBGLArguments<GLint> arguments(cx);
    if (!arguments.read(cx, args, kJsbOpenglManualSource, binding)) return false;
    GLuint program = static_cast<GLuint>(arguments.at<0>().value);
    GLint count = 0;
    glGetProgramiv(program, GL_ATTACHED_SHADERS, &count);
    size_t length = count > 0 ? static_cast<size_t>(count) : 0;
    std::unique_ptr<GLuint[]> shaders(new (std::nothrow) GLuint[length + 1]());
    if (!shaders) {
        JS_ReportOutOfMemory(cx);
        return false;
    }
    GLsizei written = 0;
    glGetAttachedShaders(program, static_cast<GLsizei>(length), &written, shaders.get());
    JS::RootedObject array(cx, JS::NewArrayObject(cx, length));
    if (!array) JSB_REPORT_ERROR_AND_RETURN(cx, kJsbOpenglManualSource, binding, "Error creating JS Object");
    for (size_t i = 0; i < length; ++i) {
        if (!JS_DefineElement(cx, array, static_cast<uint32_t>(i), static_cast<int32_t>(shaders[i]), JSPROP_ENUMERATE))
            return false;
    }
    args.rval().setObject(*array);
    return true;
}

std::vector<std::string> jsb_split_extension_names(const char* text) {
    std::vector<std::string> names;
    size_t length = std::strlen(text);
    size_t start = 0;
    for (size_t i = 0; i <= length; ++i) {
        if (i < length && text[i] != ' ' && text[i] != ',') continue;
        names.emplace_back(text + start, i - start);
        start = i + 1;
        ++i; // the character after a cut is never a cut itself
    }
    return names;
}

// By hand: GL's one text of names cut into a list.
bool JSB_glGetSupportedExtensions(JSContext* cx, unsigned argc, JS::Value* vp) {
    const char* binding = "JSB_glGetSupportedExtensions";
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    JSBGLArguments<> arguments(cx);
    if (!arguments.read(cx, args, kJsbOpenglManualSource, binding)) return false;
    JS::RootedObject array(cx, JS::NewArrayObject(cx, 0));
    if (!array) JSB_REPORT_ERROR_AND_RETURN(cx, kJsbOpenglManualSource, binding, "Error creating JS Object");
    const char* text = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (text) {
        std::vector<std::string> names = jsb_split_extension_names(text);
        JS::RootedValue name(cx);
        for (size_t i = 0; i < names.size(); ++i) {
            name = std_string_to_jsval(cx, names[i]);
            if (!JS_DefineElement(cx, array, static_cast<uint32_t>(i), name, JSPROP_ENUMERATE)) return false;
        }
    }
    args.rval().setObject(*array);
    return true;
}

// By hand: a filled float as the result, NaN canonicalised; its reports carry the binding name in front.
bool JSB_glGetTexParameterfv(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    JSBGLArguments<GLint, GLint> arguments(cx);
    if (!arguments.read(cx, args, kJsbOpenglManualSource, "JSB_glGetTexParameterfv", true)) return false;
    GLfloat value = 0;
    glGetTexParameterfv(static_cast<GLenum>(arguments.at<0>().value), static_cast<GLenum>(arguments.at<1>().value),
                        &value);
    args.rval().setDouble(JS::CanonicalizeNaN(static_cast<double>(value)));
    return true;
}

// By hand: the uniform's type, asked of the program, sets how many values come back.
bool JSB_glGetUniformfv(JSContext* cx, unsigned argc, JS::Value* vp) {
    const char* binding = "JSB_glGetUniformfv";
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    JSBGLArguments<GLint, GLint> arguments(cx);
    if (!arguments.read(cx, args, kJsbOpenglManualSource, binding, true)) return false;
    GLuint program = static_cast<GLuint>(arguments.at<0>().value);
    GLint location = arguments.at<1>().value;

    GLint activeUniforms = 0;
    GLint maxLength = 0;
    glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &activeUniforms);
    glGetProgramiv(program, GL_ACTIVE_UNIFORM_MAX_LENGTH, &maxLength);
    size_t nameLength = static_cast<size_t>(maxLength > 0 ? maxLength : 0) + 1;
    std::unique_ptr<GLchar[]> name = gl::newTextBuffer(nameLength);
    if (!name) {
        JS_ReportOutOfMemory(cx);
        return false;
    }
    GLint size = -1;
    GLenum type = static_cast<GLenum>(-1);
    bool found = false;
    for (GLint i = 0; i < activeUniforms && !found; ++i) {
        glGetActiveUniform(program, static_cast<GLuint>(i), static_cast<GLsizei>(nameLength - 1), nullptr, &size, &type,
                           name.get());
        found = glGetUniformLocation(program, name.get()) == location;
    }
    if (!found) type = static_cast<GLenum>(-1);
    name.reset();

    const UniformShape* shape = nullptr;
    for (const UniformShape& candidate : kUniformShapes)
        if (candidate.type == type) shape = &candidate;
    if (!shape)
        JSB_REPORT_ERROR_AND_RETURN(cx, kJsbOpenglManualSource, binding,
                                    "JSB_glGetUniformfv: Uniform Type not supported");
    JSObject* result = shape->isFloat ? uniformValue<GLfloat>(cx, program, location, shape->count)
                                      : uniformValue<GLint>(cx, program, location, shape->count);
    if (!result) return false;
    args.rval().setObject(*result);
    return true;
}

} // namespace talvik2d
