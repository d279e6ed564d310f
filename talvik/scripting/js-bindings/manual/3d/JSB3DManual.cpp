#include "scripting/js-bindings/manual/3d/JSB3DManual.h"

#include <memory>
#include <string>
#include <vector>

#include <js/Array.h>

#include "3d_auto.hpp"
#include "mesh3d/Bundle3D.h"
#include "mesh3d/Mesh.h"
#include "mesh3d/MeshVertexAttrib.h"
#include "mesh3d/Sprite3D.h"
#include "scripting/js-bindings/manual/JSBHeldValues.h"
#include "scripting/js-bindings/manual/JSFunctionWrapper.h"
#include "scripting/js-bindings/manual/ScriptErrorReport.h"
#include "scripting/js-bindings/manual/js_manual_conversions.h"
#include "scripting/js-bindings/manual/jsb_runtime.hpp"

namespace talvik2d {

// Named rather than anonymous: the scripting sources are compiled in unity batches.
namespace manual3d {

const char* const kSource = "scripting/js-bindings/manual/3d/jsb_talvik2dx_3d_manual";
constexpr unsigned kFlags = JSPROP_ENUMERATE | JSPROP_PERMANENT;
constexpr unsigned kFunctionFlags = JSPROP_READONLY | JSPROP_PERMANENT;

bool wrongCount(JSContext* cx) {
    JS_ReportErrorUTF8(cx, "wrong number of arguments");
    return false;
}

// What a script's asynchronous creation keeps until its callback ran: the function with its target, and
// the user data (held until then). A request the pool drops goes with the sprite that keeps it.
struct AsyncCreation {
    std::unique_ptr<JSFunctionWrapper> callback;
    std::unique_ptr<JSBHeldValues> userData;

    void finish(Sprite3D* sprite) {
        if (!callback) return;
        ScriptingCore* core = ScriptingCore::getInstance();
        JSContext* cx = core ? core->getContext() : nullptr;
        if (!cx || !core->getGlobalObject()) return;
        // The call may drop the last other reference to the sprite.
        jsb::Hold keep;
        keep.take(sprite);
        JSAutoRealm realm(cx, core->getGlobalObject());
        JS::RootedValueArray<2> args(cx);
        args[0].set(jsb::objectValue(cx, sprite));
        args[1].set(userData ? userData->get(JSBHeldValues::EXTRA) : JS::UndefinedValue());
        // Taken out first: the callback may start another creation, or end the host.
        std::unique_ptr<JSFunctionWrapper> function = std::move(callback);
        std::unique_ptr<JSBHeldValues> data = std::move(userData);
        JS::RootedValue ignored(cx);
        function->callWithArgs(2, args.begin(), &ignored);
    }
};

bool js_talvik2dx_Sprite3D_createAsync(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (argc != 4 && argc != 5) return wrongCount(cx);
    std::string modelPath, texturePath;
    // A path that does not convert is the empty path: the creation goes on and reports no sprite.
    if (!jsval_to_std_string(cx, args[0], &modelPath)) JS_ClearPendingException(cx);
    if (argc == 5 && !jsval_to_std_string(cx, args[1], &texturePath)) JS_ClearPendingException(cx);
    const unsigned callbackAt = argc - 3;
    JS::RootedObject target(cx, args[callbackAt + 1].isObject() ? &args[callbackAt + 1].toObject() : nullptr);
    auto creation = std::make_shared<AsyncCreation>();
    creation->callback = std::make_unique<JSFunctionWrapper>(cx, target, args[callbackAt]);
    creation->userData = std::make_unique<JSBHeldValues>();
    creation->userData->set(JSBHeldValues::EXTRA, args[argc - 1]);
    Sprite3D::createAsync(
        modelPath, texturePath, [creation](Sprite3D* sprite, void*) { creation->finish(sprite); }, nullptr);
    args.rval().setUndefined();
    return true;
}

bool js_talvik2dx_Bundle3D_getTrianglesList(JSContext* cx, unsigned argc, JS::Value* vp) {
    jsb::Call c(cx, argc, vp, "js_talvik2dx_Bundle3D_getTrianglesList", kSource);
    if (argc != 1) return wrongCount(cx);
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    std::string path;
    if (!jsval_to_std_string(cx, args[0], &path)) return c.report(__LINE__, "Error processing arguments");
    const std::vector<Vec3> points = Bundle3D::getTrianglesList(path);
    JS::RootedObject array(cx, JS::NewArrayObject(cx, points.size()));
    if (!array) return false;
    JS::RootedValue point(cx);
    for (size_t i = 0; i < points.size(); ++i) {
        point.set(jsb::toScript(cx, points[i]));
        if (point.isNull() || !JS_SetElement(cx, array, static_cast<uint32_t>(i), point)) return false;
    }
    args.rval().setObject(*array);
    return true;
}

bool js_talvik2dx_Sprite3D_getAABB(JSContext* cx, unsigned argc, JS::Value* vp) {
    jsb::Call c(cx, argc, vp, "js_talvik2dx_Sprite3D_getAABB", kSource);
    auto* sprite = c.selfOrNull<Sprite3D>();
    if (!sprite) return c.report(__LINE__, "js_talvik2dx_Sprite3D_getAABB : Invalid Native Object");
    if (argc != 0) return wrongCount(cx);
    const AABB box = sprite->getAABB();
    JS::RootedObject result(cx, JS_NewPlainObject(cx));
    if (!result) return false;
    JS::RootedValue min(cx, jsb::toScript(cx, box._min));
    JS::RootedValue max(cx, jsb::toScript(cx, box._max));
    if (min.isNull() || max.isNull() || !JS_DefineProperty(cx, result, "min", min, kFlags) ||
        !JS_DefineProperty(cx, result, "max", max, kFlags))
        return c.report(__LINE__, "js_talvik2dx_Sprite3D_getAABB : Error processing arguments");
    c.rval().setObject(*result);
    return true;
}

bool js_talvik2dx_Mesh_getMeshVertexAttribute(JSContext* cx, unsigned argc, JS::Value* vp) {
    jsb::Call c(cx, argc, vp, "js_talvik2dx_Mesh_getMeshVertexAttribute", kSource);
    auto* mesh = c.selfOrNull<Mesh>();
    if (!mesh) return c.report(__LINE__, "js_talvik2dx_3d_Mesh_getMeshVertexAttribute : Invalid Native Object");
    if (argc != 1) {
        JS_ReportErrorUTF8(
            cx, "js_talvik2dx_3d_Mesh_getMeshVertexAttribute : wrong number of arguments: %u, was expecting %d", argc,
            1);
        return false;
    }
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    int32_t index = 0;
    if (!jsval_to_int32(cx, args[0], &index))
        return c.report(__LINE__, "js_talvik2dx_3d_Mesh_getMeshVertexAttribute : Error processing arguments");
    // An index outside the mesh's attributes gives null.
    const MeshVertexAttrib* attribute = mesh->getMeshVertexAttribute(index);
    if (!attribute) {
        c.rval().setNull();
        return true;
    }
    JS::RootedObject result(cx, JS_NewPlainObject(cx));
    if (!result) return false;
    const struct {
        const char* name;
        double value;
    } fields[] = {{"size", static_cast<double>(attribute->size)},
                  {"type", static_cast<double>(attribute->type)},
                  {"vertexAttrib", static_cast<double>(attribute->vertexAttrib)},
                  {"attribSizeBytes", static_cast<double>(attribute->attribSizeBytes)}};
    JS::RootedValue value(cx);
    for (const auto& field : fields) {
        value.setNumber(field.value);
        if (!JS_DefineProperty(cx, result, field.name, value, JSPROP_ENUMERATE)) return false;
    }
    c.rval().setObject(*result);
    return true;
}

// Defines the functions on the named class object of the namespace, or on a registered prototype.
bool defineOnClass(JSContext* cx, JS::HandleObject ns, const char* className, const char* name, JSNative native,
                   unsigned length) {
    JS::RootedValue value(cx);
    if (!JS_GetProperty(cx, ns, className, &value) || !value.isObject()) return false;
    JS::RootedObject object(cx, &value.toObject());
    return JS_DefineFunction(cx, object, name, native, length, kFunctionFlags) != nullptr;
}

bool defineOnPrototype(JSContext* cx, JSObject* prototype, const char* name, JSNative native, unsigned length) {
    if (!prototype) return false;
    JS::RootedObject proto(cx, prototype);
    return JS_DefineFunction(cx, proto, name, native, length, kFunctionFlags) != nullptr;
}

} // namespace manual3d

void js_talvik2dx_3d_register_manual(JSContext* cx, JS::HandleObject global) {
    using namespace manual3d;
    JS::RootedObject ns(cx);
    if (!jsb::namespaceObject(cx, global, "jsb", &ns)) return;
    // The terrain, animation and cube-texture additions join when those classes are bound.
    const bool defined =
        defineOnClass(cx, ns, "Sprite3D", "createAsync", js_talvik2dx_Sprite3D_createAsync, 4) &&
        defineOnClass(cx, ns, "Bundle3D", "getTrianglesList", js_talvik2dx_Bundle3D_getTrianglesList, 1) &&
        defineOnPrototype(cx, jsb::prototypeOf<Sprite3D>(), "getAABB", js_talvik2dx_Sprite3D_getAABB, 0) &&
        defineOnPrototype(cx, jsb::prototypeOf<Mesh>(), "getMeshVertexAttribute",
                          js_talvik2dx_Mesh_getMeshVertexAttribute, 1);
    if (!defined && JS_IsExceptionPending(cx)) jsb_report_pending_exception(cx);
}

} // namespace talvik2d

// ---- the generated module's hand-written bodies ----

bool js_talvik2dx_3d_Bundle3D_destroyBundle(JSContext* cx, unsigned argc, JS::Value* vp) {
    talvik2d::jsb::Call c(cx, argc, vp, "js_talvik2dx_3d_Bundle3D_destroyBundle", js_talvik2dx_3d_log_source);
    if (argc != 1) return c.wrongCount();
    talvik2d::jsb::Arg<talvik2d::Bundle3D*> bundle;
    if (!c.convert(__LINE__, bundle)) return false;
    // A bundle that reached a script belongs to its script object: dropping the object's proxies frees it,
    // and later calls on the object find no native.
    if (bundle.get()) talvik2d::jsb::forgetNative(talvik2d::jsb::nativeKey(bundle.get()));
    return c.done();
}

bool js_talvik2dx_3d_Bundle3D_loadObj(JSContext* cx, unsigned argc, JS::Value* vp) {
    talvik2d::jsb::Call c(cx, argc, vp, "js_talvik2dx_3d_Bundle3D_loadObj", js_talvik2dx_3d_log_source);
    if (argc != 4 && argc != 5) return c.wrongCount();
    if (argc == 5) {
        // The directory is read as the native would, then the call is refused all the same.
        std::string directory;
        JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
        talvik2d::jsval_to_std_string(cx, args[4], &directory);
    }
    // The model records have no script form.
    return c.refuse(__LINE__);
}
