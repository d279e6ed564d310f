// Hand-written node setters and conversions, file functions (string lists, whole files as bytes), program,
// program-state and texture functions: their calling forms and failure texts differ from what the tables generate.
#include "core_places.hpp"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <js/Array.h>
#include <js/experimental/TypedData.h>

#include "device/FileUtils.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/Texture2D.h"
#include "runtime/Data.h"
#include "scene/graph/Node.h"
#include "scripting/js-bindings/manual/host/ScriptErrorReport.h"
#include "scripting/js-bindings/manual/host/jsb_runtime.hpp"

namespace talvik2d {

namespace nodefiles {

const char* const kNodeFileAdditionsSource = "scripting/js-bindings/manual/talvik2d_specifics";

// The native behind `this` when it is a T, held by the call; null otherwise (the caller picks the report).
template <class T> __attribute__((always_inline)) inline T* nodeFileThis(jsb::Call& c) { return c.selfOrNull<T>(); }

bool nodeFilePlainError(JSContext* cx, const char* text) {
    JS_ReportErrorUTF8(cx, "%s", text);
    return false;
}

bool nodeFileCountError(JSContext* cx, const char* prefix, unsigned given, unsigned expected) {
    JS_ReportErrorUTF8(cx, "%swrong number of arguments: %u, was expecting %u", prefix, given, expected);
    return false;
}

// ---- node setters and conversions ----

// Numbers other than NaN, which the float conversion refuses.
bool bothPlainNumbers(const JS::Value& a, const JS::Value& b) {
    return a.isNumber() && b.isNumber() && !std::isnan(a.toNumber()) && !std::isnan(b.toNumber());
}

// Two numbers or one object: the value is built either way and handed to the setter. The full path: other
// values, a `this` the common path cannot answer, collector stress.
template <class V, void (*Apply)(Node*, const V&)>
__attribute__((noinline)) bool nodeTwoFormSetterFull(JSContext* cx, unsigned argc, JS::Value* vp, const char* name) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    jsb::Call c(cx, argc, vp, name, kNodeFileAdditionsSource);
    Node* node = nodeFileThis<Node>(c);
    if (!node) return nodeFilePlainError(cx, "Invalid Native Object");
    V value;
    if (argc == 2 && bothPlainNumbers(args[0], args[1])) {
        // The usual call: numbers convert without running script code or failing.
        value = V(static_cast<float>(args[0].toNumber()), static_cast<float>(args[1].toNumber()));
    } else if (argc == 2) {
        // Both are converted; either failing fails the call with the same bare text as the object form.
        jsb::Arg<float> first, second;
        if (c.tryConvert(first, second) != jsb::Tried::Ok) return c.report(__LINE__, "Error processing arguments");
        value = V(first.get(), second.get());
    } else if (argc == 1) {
        jsb::Arg<V> one;
        if (one.from(cx, args[0]) != jsb::Converted::Ok) return c.report(__LINE__, "Error processing arguments");
        value = one.get();
    } else {
        return nodeFileCountError(cx, "", argc, 1);
    }
    Apply(node, value);
    return c.done();
}

template <class V, void (*Apply)(Node*, const V&)>
bool nodeTwoFormSetter(JSContext* cx, unsigned argc, JS::Value* vp, const char* name) {
    if (jsb::NumberCall<Node, 2> quick(argc, vp); quick) {
        Apply(quick.self(), V(static_cast<float>(quick.number(0)), static_cast<float>(quick.number(1))));
        return quick.done();
    }
    return nodeTwoFormSetterFull<V, Apply>(cx, argc, vp, name);
}

void nodeApplyPosition(Node* node, const Vec2& value) { node->setPosition(value); }
void nodeApplyContentSize(Node* node, const Size& value) { node->setContentSize(value); }
void nodeApplyAnchorPoint(Node* node, const Vec2& value) { node->setAnchorPoint(value); }

// No point converts (0, 0).
template <bool AR> bool nodeToWorld(JSContext* cx, unsigned argc, JS::Value* vp, const char* name) {
    jsb::Call c(cx, argc, vp, name, kNodeFileAdditionsSource);
    Node* node = c.self<Node>(__LINE__);
    if (!node) return false;
    if (argc > 1) {
        JS_ReportErrorUTF8(cx, "%s : wrong number of arguments: %u, was expecting 0 or 1", name, argc);
        return false;
    }
    jsb::Arg<Vec2> point;
    if (argc == 1 && !c.convert(__LINE__, point)) return false;
    return c.ret(AR ? node->convertToWorldSpaceAR(point.get()) : node->convertToWorldSpace(point.get()));
}

// ---- files ----

// The file functions report under their binding name with the plain texts.
FileUtils* fileUtilsThis(JSContext* cx, const JS::CallArgs& args, const char* name, int line) {
    JS::HandleValue self = args.thisv();
    FileUtils* files = self.isObject() ? jsb::nativeAs<FileUtils>(jsb_proxy_for_js(&self.toObject())) : nullptr;
    if (!files) jsb_report_binding_error(cx, kNodeFileAdditionsSource, line, name, "Invalid Native Object");
    return files;
}

// The strings of an array; other elements are skipped. Null, undefined and non-arrays are refused.
bool jsval_to_string_vector(JSContext* cx, JS::HandleValue v, std::vector<std::string>* out) {
    const char* name = "jsval_to_string_vector";
    JS::RootedObject obj(cx);
    if (!v.isNullOrUndefined() && !JS_ValueToObject(cx, v, &obj))
        JSB_REPORT_ERROR_AND_RETURN(cx, kNodeFileAdditionsSource, name, "Error converting value to object");
    bool isArray = false;
    if (!obj || !JS::IsArrayObject(cx, obj, &isArray) || !isArray)
        JSB_REPORT_ERROR_AND_RETURN(cx, kNodeFileAdditionsSource, name, "Object must be an array");
    uint32_t length = 0;
    if (!jsb_array_length(cx, obj, &length)) return false;
    JS::RootedValue element(cx);
    for (uint32_t i = 0; i < length; ++i) {
        if (!JS_GetElement(cx, obj, i, &element)) {
            JS_ClearPendingException(cx);
            continue;
        }
        if (!element.isString()) continue;
        std::string text;
        if (jsval_to_std_string(cx, element, &text)) out->push_back(text);
    }
    return true;
}

template <void (FileUtils::*Set)(const std::vector<std::string>&)>
bool fileUtilsSetList(JSContext* cx, unsigned argc, JS::Value* vp, const char* name) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    FileUtils* files = fileUtilsThis(cx, args, name, __LINE__);
    if (!files) return false;
    if (argc != 1) return nodeFileCountError(cx, "", argc, 1);
    std::vector<std::string> list;
    if (!jsval_to_string_vector(cx, args[0], &list))
        JSB_REPORT_ERROR_AND_RETURN(cx, kNodeFileAdditionsSource, name, "Error processing arguments");
    (files->*Set)(list);
    args.rval().setUndefined();
    return true;
}

template <const std::vector<std::string>& (FileUtils::*Get)() const>
bool fileUtilsGetList(JSContext* cx, unsigned argc, JS::Value* vp, const char* name) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    FileUtils* files = fileUtilsThis(cx, args, name, __LINE__);
    if (!files) return false;
    if (argc != 0) return nodeFileCountError(cx, "", argc, 0);
    JS::RootedObject array(cx, JS::NewArrayObject(cx, 0));
    if (!array) return false;
    JS::RootedValue element(cx);
    uint32_t index = 0;
    for (const std::string& text : (files->*Get)()) {
        element = std_string_to_jsval(cx, text);
        if (!JS_SetElement(cx, array, index++, element)) break;
    }
    JS_ClearPendingException(cx);
    args.rval().setObject(*array);
    return true;
}

// By hand: the bytes come back as a Uint8Array, and an empty file is a "get file(...) data fails" report.
bool js_talvik2dx_ZQFileUtils_getDataFromFile(JSContext* cx, unsigned argc, JS::Value* vp) {
    const char* name = "js_talvik2dx_ZQFileUtils_getDataFromFile";
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    FileUtils* files = fileUtilsThis(cx, args, name, __LINE__);
    if (!files) return false;
    if (argc != 1) return nodeFileCountError(cx, "", argc, 1);
    std::string path;
    if (!jsval_to_std_string(cx, args[0], &path))
        JSB_REPORT_ERROR_AND_RETURN(cx, kNodeFileAdditionsSource, name, "Error processing arguments");
    Data data = files->getDataFromFile(path);
    JS::RootedObject array(cx);
    if (!data.isNull() && data.getSize() > 0) array = JS_NewUint8Array(cx, static_cast<size_t>(data.getSize()));
    if (!array) {
        JS_ClearPendingException(cx);
        JS_ReportErrorUTF8(cx, "get file(%s) data fails", path.c_str());
        return false;
    }
    {
        JS::AutoCheckCannotGC nogc;
        bool shared = false;
        std::memcpy(JS_GetUint8ArrayData(array, &shared, nogc), data.getBytes(), static_cast<size_t>(data.getSize()));
    }
    args.rval().setObject(*array);
    return true;
}

// By hand: the bytes are a Uint8Array, which no kind reads.
bool js_talvik2dx_ZQFileUtils_writeDataToFile(JSContext* cx, unsigned argc, JS::Value* vp) {
    jsb::Call c(cx, argc, vp, "js_talvik2dx_ZQFileUtils_writeDataToFile", kNodeFileAdditionsSource);
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    FileUtils* files = c.self<FileUtils>(__LINE__);
    if (!files) return false;
    if (argc != 2) return c.wrongCount(2);
    JSObject* bytes = args[0].isObject() && JS_IsUint8Array(&args[0].toObject()) ? &args[0].toObject() : nullptr;
    std::string path;
    bool pathOk = jsval_to_std_string(cx, args[1], &path);
    if (!bytes || !pathOk)
        return c.report(__LINE__, "js_talvik2dx_ZQFileUtils_writeDataToFile : Error processing arguments");
    Data data;
    {
        JS::AutoCheckCannotGC nogc;
        bool shared = false;
        size_t length = JS_GetTypedArrayByteLength(bytes);
        data.copy(JS_GetUint8ArrayData(bytes, &shared, nogc), static_cast<ssize_t>(length));
    }
    return c.ret(files->writeDataToFile(data, path));
}

// ---- programs ----

// Programs report the plain texts: the log line names the binding.
GLProgram* programThis(jsb::Call& c, int line) {
    GLProgram* program = nodeFileThis<GLProgram>(c);
    if (!program) c.report(line, "Invalid Native Object");
    return program;
}

// By hand: one to four values pick the native of that many; other counts do nothing, unreported.
bool js_talvik2dx_ZQGLProgram_setUniformLocationWith4f(JSContext* cx, unsigned argc, JS::Value* vp) {
    jsb::Call c(cx, argc, vp, "js_talvik2dx_ZQGLProgram_setUniformLocationWith4f", kNodeFileAdditionsSource);
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    GLProgram* program = programThis(c, __LINE__);
    if (!program) return false;
    // Only a location with one to four values sets anything; other counts are quietly ignored.
    if (argc < 2 || argc > 5) return c.done();
    int32_t location = 0;
    float f[4] = {};
    bool ok = jsval_to_int32(cx, args[0], &location);
    for (unsigned i = 1; ok && i < argc; ++i) ok = jsb::fromScript(cx, args[i], &f[i - 1]);
    if (!ok) return c.report(__LINE__, "Error processing arguments");
    switch (argc) {
    case 2:
        program->setUniformLocationWith1f(location, f[0]);
        break;
    case 3:
        program->setUniformLocationWith2f(location, f[0], f[1]);
        break;
    case 4:
        program->setUniformLocationWith3f(location, f[0], f[1], f[2]);
        break;
    default:
        program->setUniformLocationWith4f(location, f[0], f[1], f[2], f[3]);
        break;
    }
    return c.done();
}

// By hand: defined after `ctor`, retain and release with the program's other additions; a table line comes first.
bool js_talvik2dx_ZQGLProgram_getProgram(JSContext* cx, unsigned argc, JS::Value* vp) {
    jsb::Call c(cx, argc, vp, "js_talvik2dx_ZQGLProgram_getProgram", kNodeFileAdditionsSource);
    GLProgram* program = programThis(c, __LINE__);
    if (!program) return false;
    if (argc != 0) return nodeFileCountError(cx, "", argc, 0);
    return c.ret(program->getProgram());
}

// By hand: the size picks the 2, 3 or 4 matrix native, and a list too short sets nothing.
bool js_talvik2dx_ZQGLProgram_setUniformLocationWithMatrixfvUnion(JSContext* cx, unsigned argc, JS::Value* vp) {
    jsb::Call c(cx, argc, vp, "js_talvik2dx_ZQGLProgram_setUniformLocationWithMatrixfvUnion", kNodeFileAdditionsSource);
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    GLProgram* program = programThis(c, __LINE__);
    if (!program) return false;
    if (argc != 4) return nodeFileCountError(cx, "", argc, 4);
    int32_t location = 0, size = 0;
    uint32_t count = 0;
    std::vector<float> values;
    if (!jsval_to_int32(cx, args[0], &location) || !jsval_to_std_vector_float(cx, args[1], &values) ||
        !jsval_to_uint32(cx, args[2], &count) || !jsval_to_int32(cx, args[3], &size)) {
        return c.report(__LINE__, "Error processing arguments");
    }
    // GL reads size * size * count floats: fewer than that in the array sets nothing rather than reading past it.
    if (size < 2 || size > 4 || values.size() < static_cast<uint64_t>(size) * size * count) return c.done();
    if (size == 2)
        program->setUniformLocationWithMatrix2fv(location, values.data(), count);
    else if (size == 3)
        program->setUniformLocationWithMatrix3fv(location, values.data(), count);
    else
        program->setUniformLocationWithMatrix4fv(location, values.data(), count);
    return c.done();
}

// ---- program states and textures ----

// By hand: a number names the uniform by its text first, and both forms failing is a wrong count.
bool js_talvik2dx_GLProgramState_setUniformVec4(JSContext* cx, unsigned argc, JS::Value* vp) {
    jsb::Call c(cx, argc, vp, "js_talvik2dx_GLProgramState_setUniformVec4", kNodeFileAdditionsSource);
    GLProgramState* state = c.self<GLProgramState>(__LINE__);
    if (!state) return false;
    if (argc == 2) {
        JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
        std::string uniform;
        Vec4 value;
        // A number names the uniform by its text; other values fall to the location form.
        if (jsval_to_std_string(cx, args[0], &uniform) && jsval_to_Vec4(cx, args[1], &value)) {
            state->setUniformVec4(uniform, value);
            return c.done();
        }
        int32_t location = 0;
        if (!JS_IsExceptionPending(cx) && jsval_to_int32(cx, args[0], &location) &&
            jsval_to_Vec4(cx, args[1], &value)) {
            state->setUniformVec4(location, value);
            return c.done();
        }
    }
    return c.wrongCount(2);
}

// By hand: its conversion report names the ZQ binding, not the table's, beside bare `this` and count reports.
bool js_talvik2dx_ZQTexture2D_setTexParameters(JSContext* cx, unsigned argc, JS::Value* vp) {
    jsb::Call c(cx, argc, vp, "js_talvik2dx_ZQTexture2D_setTexParameters", kNodeFileAdditionsSource);
    Texture2D* texture = nodeFileThis<Texture2D>(c);
    if (!texture) return nodeFilePlainError(cx, "Invalid Native Object");
    if (argc != 4) return nodeFileCountError(cx, "", argc, 4);
    jsb::Arg<unsigned int> minFilter, magFilter, wrapS, wrapT;
    if (!c.convert(__LINE__, minFilter, magFilter, wrapS, wrapT)) return false;
    texture->setTexParameters({minFilter.get(), magFilter.get(), wrapS.get(), wrapT.get()});
    return c.done();
}

#define JSB_PLACES_NODEFILES
#include "core_places.inc"

} // namespace nodefiles

} // namespace talvik2d
