// The 3D module's functions no table form says: asynchronous sprite creation that keeps its callback for a later
// frame, and lookups under names and reports of their own (auto/3d/3d.places defines them on the classes).
#include "scripting/js-bindings/manual/3d/JSB3DManual.h"
#include "scripting/js-bindings/manual/3d/JSB3DRecords.h"

#include <memory>
#include <string>
#include <vector>

#include <js/Array.h>

#include "3d_auto.hpp"
#include "mesh3d/Animate3D.h"
#include "mesh3d/Animation3D.h"
#include "mesh3d/Bundle3D.h"
#include "mesh3d/Mesh.h"
#include "mesh3d/MeshVertexAttrib.h"
#include "mesh3d/Ray.h"
#include "mesh3d/Sprite3D.h"
#include "mesh3d/Terrain.h"
#include "renderer/TextureCube.h"
#include "runtime/Log.h"
#include "scripting/js-bindings/manual/objects/JSBHeldValues.h"
#include "scripting/js-bindings/manual/callbacks/JSFunctionWrapper.h"
#include "scripting/js-bindings/manual/host/ScriptErrorReport.h"
#include "scripting/js-bindings/manual/conversions/js_manual_conversions.h"
#include "scripting/js-bindings/manual/host/jsb_runtime.hpp"

namespace talvik2d {

// Named rather than anonymous: the scripting sources are compiled in unity batches.
namespace manual3d {

const char* const kSource = "scripting/js-bindings/manual/3d/jsb_talvik2dx_3d_manual";
constexpr unsigned kFlags = JSPROP_ENUMERATE | JSPROP_PERMANENT;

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

// By hand: paths that do not convert are empty paths, and the callback, its target and the user data wait
// for a later frame; no table form says either.
bool js_talvik2dx_Sprite3D_createAsync(JSContext* cx, unsigned argc, JS::Value* vp) {
    jsb::Call c(cx, argc, vp, "js_talvik2dx_Sprite3D_createAsync", kSource);
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (argc != 4 && argc != 5) return wrongCount(cx);
    const unsigned callbackAt = argc - 3;
    // Null or undefined: the sprite is made and nobody is told.
    if (!c.callbackArgument(__LINE__, callbackAt, true)) return false;
    std::string modelPath, texturePath;
    // A path that does not convert is the empty path: the creation goes on and reports no sprite.
    if (!jsval_to_std_string(cx, args[0], &modelPath)) JS_ClearPendingException(cx);
    if (argc == 5 && !jsval_to_std_string(cx, args[1], &texturePath)) JS_ClearPendingException(cx);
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

// By hand: registered on the class under a name of no table prefix, with a bare count report and an unnamed
// refusal.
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

// By hand: its reports put the binding name in the message (logged under another), and the count report is
// bare.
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

// By hand: its reports name the module-prefixed binding while it logs under the plain one, and the record's
// properties are writable and configurable, unlike a table snapshot's.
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

// By hand: two forms under one bare count report, and an unnamed refusal; a table's forms report by name.
bool js_talvik2dx_Terrain_create(JSContext* cx, unsigned argc, JS::Value* vp) {
    jsb::Call c(cx, argc, vp, "js_talvik2dx_Terrain_create", kSource);
    if (argc != 1 && argc != 2) return wrongCount(cx);
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    TerrainData data;
    int32_t crackFix = static_cast<int32_t>(CrackFixMode::EdgeStitching);
    if (!jsval_to_TerrainData(cx, args[0], &data) || (argc == 2 && !jsval_to_int32(cx, args[1], &crackFix)))
        return c.report(__LINE__, "Error processing arguments");
    c.rval().set(jsb::objectValue(cx, Terrain::create(data, static_cast<CrackFixMode>(crackFix))));
    return true;
}

// By hand: the binding name is in the message itself, logged under the manual source, and the result is not
// a new object.
bool js_talvik2dx_3d_Animation3D_create(JSContext* cx, unsigned argc, JS::Value* vp) {
    jsb::Call c(cx, argc, vp, "js_talvik2dx_3d_Animation3D_create", kSource);
    if (argc != 1 && argc != 2) {
        JS_ReportErrorUTF8(cx, "js_talvik2dx_3d_Animation3D_create : wrong number of arguments");
        return false;
    }
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    std::string file, name;
    if (!jsval_to_std_string(cx, args[0], &file) || (argc == 2 && !jsval_to_std_string(cx, args[1], &name)))
        return c.report(__LINE__, "js_talvik2dx_3d_Animation3D_create : Error processing arguments");
    c.rval().set(jsb::objectValue(cx, Animation3D::create(file, name)));
    return true;
}

// By hand: every argument is read before any is refused, and its reports carry no binding name.
bool js_talvik2dx_ZQTextureCube_setTexParameters(JSContext* cx, unsigned argc, JS::Value* vp) {
    jsb::Call c(cx, argc, vp, "js_talvik2dx_ZQTextureCube_setTexParameters", kSource);
    auto* cube = c.selfOrNull<TextureCube>();
    if (!cube) {
        JS_ReportErrorUTF8(cx, "Invalid Native Object");
        return false;
    }
    if (argc != 4) {
        JS_ReportErrorUTF8(cx, "wrong number of arguments: %u, was expecting %d", argc, 4);
        return false;
    }
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    uint32_t values[4] = {};
    bool ok = true;
    // Every argument is read before any is looked at.
    for (unsigned i = 0; i < 4; ++i) ok = jsval_to_uint32(cx, args[i], &values[i]) && ok;
    if (!ok) return c.report(__LINE__, "Error processing arguments");
    cube->setTexParameters(Texture2D::TextureSamplingParams{values[0], values[1], values[2], values[3]});
    c.rval().setUndefined();
    return true;
}

// By hand: the count is checked before `this`, with a bare report; table forms check `this` first.
bool js_talvik2dx_Terrain_getHeightData(JSContext* cx, unsigned argc, JS::Value* vp) {
    jsb::Call c(cx, argc, vp, "js_talvik2dx_Terrain_getHeightData", kSource);
    if (argc != 0) return wrongCount(cx);
    auto* terrain = c.selfOrNull<Terrain>();
    if (!terrain) return c.report(__LINE__, "js_talvik2dx_Terrain_getHeightData : Invalid Native Object");
    const std::vector<float> heights = terrain->getHeightData();
    JS::RootedObject array(cx, JS::NewArrayObject(cx, heights.size()));
    if (!array) return false;
    JS::RootedValue height(cx);
    for (size_t i = 0; i < heights.size(); ++i) {
        height.setNumber(static_cast<double>(heights[i]));
        if (!JS_SetElement(cx, array, static_cast<uint32_t>(i), height)) return false;
    }
    c.rval().setObject(*array);
    return true;
}

} // namespace manual3d

namespace manual3d {

// Reads one property; false (nothing pending) when the value is no object.
bool property(JSContext* cx, JS::HandleValue object, const char* name, JS::MutableHandleValue out) {
    if (!object.isObject()) return false;
    JS::RootedObject holder(cx, &object.toObject());
    return JS_GetProperty(cx, holder, name, out);
}

} // namespace manual3d

bool jsval_to_DetailMap(JSContext* cx, JS::HandleValue v, DetailMap* out) {
    JS::RootedValue file(cx), size(cx);
    std::string path;
    float tiling = 0;
    if (!manual3d::property(cx, v, "file", &file) || !manual3d::property(cx, v, "size", &size) ||
        !jsval_to_std_string(cx, file, &path) || !jsb::fromScript(cx, size, &tiling))
        return jsb_report_binding_error(cx, manual3d::kSource, __LINE__, "jsval_to_DetailMap",
                                        "Error processing arguments");
    out->file = std::move(path);
    out->size = tiling;
    return true;
}

bool jsval_to_TerrainData(JSContext* cx, JS::HandleValue v, TerrainData* out) {
    using manual3d::property;
    JS::RootedValue heightMap(cx), alphaMap(cx), chunkSize(cx), mapHeight(cx), mapScale(cx), detailMap(cx);
    TerrainData data;
    float height = 0, scale = 0;
    if (!property(cx, v, "heightMap", &heightMap) || !property(cx, v, "alphaMap", &alphaMap) ||
        !property(cx, v, "chunkSize", &chunkSize) || !property(cx, v, "mapHeight", &mapHeight) ||
        !property(cx, v, "mapScale", &mapScale) || !property(cx, v, "detailMap", &detailMap) ||
        !jsval_to_std_string(cx, heightMap, &data.heightMap) ||
        // Left out, undefined or null: no alpha map, as an empty name says.
        (!alphaMap.isNullOrUndefined() && !jsval_to_std_string(cx, alphaMap, &data.alphaMap)) ||
        !jsval_to_Size(cx, chunkSize, &data.chunkSize) || !jsb::fromScript(cx, mapScale, &scale) ||
        !jsb::fromScript(cx, mapHeight, &height))
        return jsb_report_binding_error(cx, manual3d::kSource, __LINE__, "jsval_to_TerrainData",
                                        "Error processing arguments");
    data.mapHeight = height;
    data.mapScale = scale;
    data.skirtHeightRatio = 1.0f;
    uint32_t length = 0;
    if (detailMap.isObject()) {
        JS::RootedObject list(cx, &detailMap.toObject());
        // Only four elements are ever read, so no length is too long; one that cannot be read is none.
        if (!JS::GetArrayLength(cx, list, &length)) {
            JS_ClearPendingException(cx);
            length = 0;
        }
        // A description has four slots: more maps are left out.
        if (length > static_cast<uint32_t>(TerrainData::kMaxDetailMaps)) {
            log("jsval_to_TerrainData: %u detail maps, the first %d are used", length, TerrainData::kMaxDetailMaps);
            length = TerrainData::kMaxDetailMaps;
        }
        JS::RootedValue element(cx);
        for (uint32_t i = 0; i < length; ++i) {
            DetailMap map;
            // A bad element keeps the slot's defaults and is logged; the description still converts, so
            // nothing may stay pending.
            if (!JS_GetElement(cx, list, i, &element) || !jsval_to_DetailMap(cx, element, &map)) {
                JS_ClearPendingException(cx);
                map = DetailMap();
            }
            data.detailMaps[i] = map;
        }
    }
    data.detailMapAmount = static_cast<int>(length);
    *out = std::move(data);
    return true;
}

} // namespace talvik2d

// ---- the generated module's hand-written bodies ----

// By hand: every call is refused, after reading a fifth argument as the native would; no form refuses all.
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

namespace talvik2d {
namespace manual3d {

// A curve as a fresh array of {time, value: [components]}: the cache's memory never reaches a script.
template <int N> bool curveValue(JSContext* cx, const AnimationCurve<N>* curve, JS::MutableHandleValue out) {
    if (!curve) {
        out.setNull();
        return true;
    }
    const int count = curve->getKeyCount();
    JS::RootedObject keys(cx, JS::NewArrayObject(cx, static_cast<size_t>(count)));
    if (!keys) return false;
    JS::RootedObject key(cx), components(cx);
    JS::RootedValue value(cx);
    for (int i = 0; i < count; ++i) {
        key = JS_NewPlainObject(cx);
        components = JS::NewArrayObject(cx, N);
        if (!key || !components) return false;
        const float* values = curve->getKeyValue(i);
        for (int k = 0; k < N; ++k) {
            value.setNumber(static_cast<double>(values[k]));
            if (!JS_SetElement(cx, components, static_cast<uint32_t>(k), value)) return false;
        }
        value.setNumber(static_cast<double>(curve->getKeyTime(i)));
        if (!JS_DefineProperty(cx, key, "time", value, JSPROP_ENUMERATE) ||
            !JS_DefineProperty(cx, key, "value", components, JSPROP_ENUMERATE) ||
            !JS_SetElement(cx, keys, static_cast<uint32_t>(i), key))
            return false;
    }
    out.setObject(*keys);
    return true;
}

// Animate3D's init and create: the animation alone, or with a start time and a duration. A form whose
// arguments do not convert is a wrong count; a null animation is refused.
template <class Call3> bool animateForms(jsb::Call& c, unsigned argc, Call3 call) {
    if (argc == 1) {
        jsb::Arg<Animation3D*> animation;
        switch (c.tryConvert(animation)) {
        case jsb::Tried::Abort:
            return false;
        case jsb::Tried::Mismatch:
            break;
        case jsb::Tried::Ok:
            if (!animation.get()) return c.refuse(__LINE__);
            return call(animation.get(), nullptr, nullptr);
        }
    }
    if (argc == 3) {
        jsb::Arg<Animation3D*> animation;
        jsb::Arg<float> from, duration;
        switch (c.tryConvert(animation, from, duration)) {
        case jsb::Tried::Abort:
            return false;
        case jsb::Tried::Mismatch:
            break;
        case jsb::Tried::Ok: {
            if (!animation.get()) return c.refuse(__LINE__);
            const float start = from.get(), length = duration.get();
            return call(animation.get(), &start, &length);
        }
        }
    }
    return c.wrongCount();
}

} // namespace manual3d
} // namespace talvik2d

namespace talvik2d {

JS::Value boneCurveToScript(JSContext* cx, const Animation3D::Curve* curve) {
    if (!curve) return JS::NullValue();
    JS::RootedObject result(cx, JS_NewPlainObject(cx));
    JS::RootedValue translate(cx), rotate(cx), scale(cx);
    if (!result || !manual3d::curveValue(cx, curve->translateCurve, &translate) ||
        !manual3d::curveValue(cx, curve->rotCurve, &rotate) || !manual3d::curveValue(cx, curve->scaleCurve, &scale) ||
        !JS_DefineProperty(cx, result, "translateCurve", translate, JSPROP_ENUMERATE) ||
        !JS_DefineProperty(cx, result, "rotCurve", rotate, JSPROP_ENUMERATE) ||
        !JS_DefineProperty(cx, result, "scaleCurve", scale, JSPROP_ENUMERATE))
        return JS::NullValue();
    return JS::ObjectValue(*result);
}

} // namespace talvik2d

// By hand: a null animation is refused but a form that does not convert is a wrong count; table overloads
// move on to the next form for both.
bool js_talvik2dx_3d_Animate3D_init(JSContext* cx, unsigned argc, JS::Value* vp) {
    talvik2d::jsb::Call c(cx, argc, vp, "js_talvik2dx_3d_Animate3D_init", js_talvik2dx_3d_log_source);
    auto* self = c.self<talvik2d::Animate3D>(__LINE__);
    if (!self) return false;
    return talvik2d::manual3d::animateForms(
        c, argc, [&](talvik2d::Animation3D* animation, const float* from, const float* duration) {
            return c.ret(from ? self->init(animation, *from, *duration) : self->init(animation));
        });
}

// By hand: as init, the null refusal beside the wrong count of forms that do not convert.
bool js_talvik2dx_3d_Animate3D_create(JSContext* cx, unsigned argc, JS::Value* vp) {
    talvik2d::jsb::Call c(cx, argc, vp, "js_talvik2dx_3d_Animate3D_create", js_talvik2dx_3d_log_source);
    return talvik2d::manual3d::animateForms(
        c, argc, [&](talvik2d::Animation3D* animation, const float* from, const float* duration) {
            return c.retNew(from ? talvik2d::Animate3D::create(animation, *from, *duration)
                                 : talvik2d::Animate3D::create(animation),
                            "talvik2d::Animate3D");
        });
}

// By hand: the crack-fix mode is not read once the description failed; a table form reads every argument.
bool js_talvik2dx_3d_Terrain_initWithTerrainData(JSContext* cx, unsigned argc, JS::Value* vp) {
    talvik2d::jsb::Call c(cx, argc, vp, "js_talvik2dx_3d_Terrain_initWithTerrainData", js_talvik2dx_3d_log_source);
    auto* self = c.self<talvik2d::Terrain>(__LINE__);
    if (!self) return false;
    if (argc != 2) return c.wrongCount(2);
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    talvik2d::TerrainData data;
    int32_t crackFix = 0;
    if (!talvik2d::jsval_to_TerrainData(cx, args[0], &data) || !talvik2d::jsval_to_int32(cx, args[1], &crackFix))
        return c.refuse(__LINE__);
    return c.ret(self->initWithTerrainData(data, static_cast<talvik2d::CrackFixMode>(crackFix)));
}

// By hand: a ray or point that does not convert is a wrong count unless it threw, and the point it fills
// stays the binding's.
bool js_talvik2dx_3d_Terrain_getIntersectionPoint(JSContext* cx, unsigned argc, JS::Value* vp) {
    talvik2d::jsb::Call c(cx, argc, vp, "js_talvik2dx_3d_Terrain_getIntersectionPoint", js_talvik2dx_3d_log_source);
    auto* self = c.self<talvik2d::Terrain>(__LINE__);
    if (!self) return false;
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    talvik2d::Ray ray;
    if (argc == 1 || argc == 2) {
        if (!talvik2d::jsval_to_Ray(cx, args[0], &ray)) {
            if (JS_IsExceptionPending(cx)) return false;
        } else if (argc == 1) {
            return c.ret(self->getIntersectionPoint(ray));
        } else {
            // The point it fills stays the binding's: the script gets only whether the ray hit.
            talvik2d::Vec3 point;
            if (talvik2d::jsval_to_Vec3(cx, args[1], &point)) return c.ret(self->getIntersectionPoint(ray, point));
            if (JS_IsExceptionPending(cx)) return false;
        }
    }
    return c.wrongCount();
}
