// The 3D physics module's functions no table form says: description objects read over defaults and point
// lists where elements that are no point read as zero (auto/physics3d/physics3d.places defines them on the classes).
#include "scripting/js-bindings/manual/physics3d/JSBPhysics3DManual.h"

#include <memory>
#include <string>
#include <vector>

#include <js/Array.h>
#include <js/Conversions.h>

#include "physics3d-navigation/physics3d/Physics3DComponent.h"
#include "physics3d-navigation/physics3d/Physics3DConstraint.h"
#include "physics3d-navigation/physics3d/Physics3DObject.h"
#include "physics3d-navigation/physics3d/Physics3DShape.h"
#include "physics3d-navigation/physics3d/Physics3DWorld.h"
#include "physics3d_auto.hpp"
#include "scripting/js-bindings/manual/callbacks/JSFunctionWrapper.h"
#include "scripting/js-bindings/manual/host/ScriptErrorReport.h"
#include "scripting/js-bindings/manual/conversions/js_manual_conversions.h"
#include "scripting/js-bindings/manual/host/jsb_runtime.hpp"
#include "runtime/SaturatedInt.h"

namespace talvik2d {

// Named rather than anonymous: the scripting sources are compiled in unity batches.
namespace manualphysics3d {

const char* const kSource = "scripting/js-bindings/manual/physics3d/jsb_talvik2dx_physics3d_manual";
constexpr unsigned kFlags = JSPROP_ENUMERATE | JSPROP_PERMANENT;

bool wrongCount(JSContext* cx, const char* name) {
    JS_ReportErrorUTF8(cx, "%s : wrong number of arguments", name);
    return false;
}

std::string processing(const char* name) { return std::string(name) + " : Error processing arguments"; }

// A description object read over the defaults; values that do not convert keep them.
void readDescription(JSContext* cx, JS::HandleValue value, Physics3DRigidBodyDescription* info) {
    if (!value.isObject()) return;
    JS::RootedObject object(cx, &value.toObject());
    JS::RootedValue field(cx);
    if (JS_GetProperty(cx, object, "mass", &field) && field.isNumber())
        info->mass = static_cast<float>(field.toNumber());
    if (JS_GetProperty(cx, object, "shape", &field)) {
        jsb::Arg<Physics3DShape*> shape;
        info->shape = shape.from(cx, field) == jsb::Converted::Ok ? shape.get() : nullptr;
    }
    if (JS_GetProperty(cx, object, "localInertia", &field)) {
        Vec3 inertia;
        if (!field.isUndefined() && !jsval_to_Vec3(cx, field, &inertia)) inertia = Vec3();
        info->localInertia = inertia;
    }
    if (JS_GetProperty(cx, object, "originalTransform", &field)) {
        Mat4 transform;
        if (!field.isUndefined() && !jsval_to_Mat4(cx, field, &transform)) transform = Mat4();
        info->originalTransform = transform;
    }
    if (JS_GetProperty(cx, object, "disableSleep", &field) && field.isBoolean()) info->disableSleep = field.toBoolean();
    // The readers never fail: a conversion's own report is not the caller's.
    JS_ClearPendingException(cx);
}

// A script array of {x, y, z}; elements that are no point read as (0, 0, 0). Null is the empty list; any
// other value is refused.
bool readPoints(JSContext* cx, JS::HandleValue value, std::vector<Vec3>* points) {
    points->clear();
    if (value.isNull()) return true;
    bool isArray = false;
    if (!value.isObject() || !JS::IsArrayObject(cx, value, &isArray) || !isArray) return false;
    JS::RootedObject array(cx, &value.toObject());
    uint32_t length = 0;
    if (!jsb_array_length(cx, array, &length)) return false;
    points->reserve(length);
    JS::RootedValue element(cx);
    for (uint32_t i = 0; i < length; ++i) {
        Vec3 point;
        if (!JS_GetElement(cx, array, i, &element)) return false;
        if (!element.isObject() || !jsval_to_Vec3(cx, element, &point)) {
            JS_ClearPendingException(cx);
            point = Vec3();
        }
        points->push_back(point);
    }
    return true;
}

// The convex-hull members: a script array of {x, y, z} and a point count that must not pass it.
bool hullArguments(JSContext* cx, unsigned argc, JS::Value* vp, std::vector<Vec3>* points, int32_t* count) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (!readPoints(cx, args[0], points)) return false;
    if (!jsval_to_int32(cx, args[1], count)) return false;
    return *count >= 0 && static_cast<size_t>(*count) <= points->size();
}

// A height field's arguments, converted.
struct HeightField {
    int32_t width = 0, length = 0;
    std::vector<float> heights;
    std::vector<unsigned char> bytes;
    double heightScale = 0, minHeight = 0, maxHeight = 0;
    bool useFloatData = false, flipQuadEdges = false, useDiamondSubdivision = false;
    const void* data() const {
        return useFloatData ? static_cast<const void*>(heights.data()) : static_cast<const void*>(bytes.data());
    }
};

bool readNumber(JSContext* cx, JS::HandleValue v, double* out) { return jsb::fromScript(cx, v, out); }

// Every argument converted; the heights must cover width x length samples. Heights asked for as bytes are
// given to the library as bytes (each number cut to 0..255).
bool readHeightField(JSContext* cx, const JS::CallArgs& args, HeightField* field) {
    bool ok = jsval_to_int32(cx, args[0], &field->width);
    ok = jsval_to_int32(cx, args[1], &field->length) && ok;
    ok = jsval_to_std_vector_float(cx, args[2], &field->heights) && ok;
    ok = readNumber(cx, args[3], &field->heightScale) && ok;
    ok = readNumber(cx, args[4], &field->minHeight) && ok;
    ok = readNumber(cx, args[5], &field->maxHeight) && ok;
    field->useFloatData = jsb::truthy(args[6]);
    field->flipQuadEdges = jsb::truthy(args[7]);
    field->useDiamondSubdivision = args.length() > 8 && jsb::truthy(args[8]);
    if (!ok || field->width <= 0 || field->length <= 0) return false;
    const uint64_t samples = static_cast<uint64_t>(field->width) * static_cast<uint64_t>(field->length);
    if (samples > field->heights.size()) return false;
    if (!field->useFloatData) {
        field->bytes.reserve(static_cast<size_t>(samples));
        for (size_t i = 0; i < samples; ++i) {
            const float h = field->heights[i];
            field->bytes.push_back(saturatedByte(h <= 0.0f ? 0.0f : (h >= 255.0f ? 255.0f : h)));
        }
    }
    return true;
}

// By hand: a description record read over defaults (its values that do not convert keep them), no table kind.
bool js_talvik2dx_PhysicsSprite3D_create(JSContext* cx, unsigned argc, JS::Value* vp) {
    const char* const name = "js_talvik2dx_physics3d_PhysicsSprite3D_create";
    jsb::Call c(cx, argc, vp, "js_talvik2dx_PhysicsSprite3D_create", kSource);
    if (argc < 2 || argc > 4) return wrongCount(cx, name);
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    std::string path;
    Physics3DRigidBodyDescription info;
    Vec3 translation;
    Quaternion rotation(0.0f, 0.0f, 0.0f, 0.0f);
    bool ok = jsval_to_std_string(cx, args[0], &path);
    // The description's shape is held for the call: a getter may drop the script's last reference.
    jsb::Hold keepShape;
    readDescription(cx, args[1], &info);
    if (info.shape && !keepShape.take(info.shape)) info.shape = nullptr;
    if (argc >= 3) ok = jsval_to_Vec3(cx, args[2], &translation) && ok;
    if (argc == 4) ok = jsval_to_Quaternion(cx, args[3], &rotation) && ok;
    if (!ok) return c.report(__LINE__, processing(name));
    return c.ret(PhysicsSprite3D::create(path, &info, translation, rotation));
}

// By hand: a description record read over defaults (its values that do not convert keep them), no table kind.
bool js_talvik2dx_physics3d_Physics3DRigidBody_create(JSContext* cx, unsigned argc, JS::Value* vp) {
    jsb::Call c(cx, argc, vp, "js_talvik2dx_physics3d_Physics3DRigidBody_create", kSource);
    if (argc != 1) return wrongCount(cx, "js_talvik2dx_physics3d_Physics3DRigidBody_create");
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    Physics3DRigidBodyDescription info;
    jsb::Hold keepShape;
    readDescription(cx, args[0], &info);
    if (info.shape && !keepShape.take(info.shape)) info.shape = nullptr;
    return c.ret(Physics3DRigidBody::create(&info));
}

// createMesh and initMesh: the points and a triangle count they must cover.
bool meshArguments(JSContext* cx, const JS::CallArgs& args, std::vector<Vec3>* points, int32_t* triangles) {
    if (!readPoints(cx, args[0], points)) return false;
    if (!jsval_to_int32(cx, args[1], triangles)) return false;
    return *triangles >= 0 && static_cast<uint64_t>(*triangles) * 3 <= points->size();
}

// By hand: a lenient list of {x, y, z} (strangers read as zero) sized by a count, no table kind.
bool js_talvik2dx_physics3d_Physics3dShape_createMesh(JSContext* cx, unsigned argc, JS::Value* vp) {
    const char* const name = "js_talvik2dx_physics3d_Physics3dShape_createMesh";
    jsb::Call c(cx, argc, vp, name, kSource);
    if (argc != 2) return wrongCount(cx, name);
    std::vector<Vec3> points;
    int32_t triangles = 0;
    if (!meshArguments(cx, JS::CallArgsFromVp(argc, vp), &points, &triangles))
        return c.report(__LINE__, processing(name));
    return c.ret(Physics3DShape::createMesh(points.empty() ? nullptr : points.data(), triangles));
}

// By hand: a lenient list of {x, y, z} (strangers read as zero) sized by a count, no table kind.
bool js_talvik2dx_physics3d_Physics3dShape_initMesh(JSContext* cx, unsigned argc, JS::Value* vp) {
    const char* const name = "js_talvik2dx_physics3d_Physics3DShape_initMesh";
    jsb::Call c(cx, argc, vp, "js_talvik2dx_physics3d_Physics3dShape_initMesh", kSource);
    if (argc != 2) return wrongCount(cx, name);
    auto* shape = c.selfOrNull<Physics3DShape>();
    if (!shape) return c.report(__LINE__, std::string(name) + " : Invalid Native Object");
    std::vector<Vec3> points;
    int32_t triangles = 0;
    if (!meshArguments(cx, JS::CallArgsFromVp(argc, vp), &points, &triangles))
        return c.report(__LINE__, processing(name));
    return c.ret(shape->initMesh(points.empty() ? nullptr : points.data(), triangles));
}

// By hand: a height list sized by two counts and given as bytes or reals, no table kind.
bool js_talvik2dx_physics3d_Physics3dShape_createHeightfield(JSContext* cx, unsigned argc, JS::Value* vp) {
    const char* const name = "js_talvik2dx_physics3d_Physics3DShape_createHeightfield";
    jsb::Call c(cx, argc, vp, "js_talvik2dx_physics3d_Physics3dShape_createHeightfield", kSource);
    if (argc != 8 && argc != 9) return wrongCount(cx, name);
    HeightField f;
    if (!readHeightField(cx, JS::CallArgsFromVp(argc, vp), &f)) return c.report(__LINE__, processing(name));
    return c.ret(Physics3DShape::createHeightfield(f.width, f.length, f.data(), static_cast<float>(f.heightScale),
                                                   static_cast<float>(f.minHeight), static_cast<float>(f.maxHeight),
                                                   f.useFloatData, f.flipQuadEdges, f.useDiamondSubdivision));
}

// By hand: a height list sized by two counts and given as bytes or reals, no table kind.
bool js_talvik2dx_physics3d_Physics3dShape_initHeightfield(JSContext* cx, unsigned argc, JS::Value* vp) {
    const char* const name = "js_talvik2dx_physics3d_Physics3DShape_initHeightfield";
    jsb::Call c(cx, argc, vp, "js_talvik2dx_physics3d_Physics3dShape_initHeightfield", kSource);
    if (argc != 8 && argc != 9) return wrongCount(cx, name);
    auto* shape = c.selfOrNull<Physics3DShape>();
    if (!shape) return c.report(__LINE__, std::string(name) + " : Invalid Native Object");
    HeightField f;
    if (!readHeightField(cx, JS::CallArgsFromVp(argc, vp), &f)) return c.report(__LINE__, processing(name));
    return c.ret(shape->initHeightfield(f.width, f.length, f.data(), static_cast<float>(f.heightScale),
                                        static_cast<float>(f.minHeight), static_cast<float>(f.maxHeight),
                                        f.useFloatData, f.flipQuadEdges, f.useDiamondSubdivision));
}

JS::Value collisionInfoValue(JSContext* cx, const Physics3DCollisionInfo& info) {
    JS::RootedObject result(cx, JS_NewPlainObject(cx));
    if (!result) return JS::NullValue();
    JS::RootedValue a(cx, jsb::objectValue(cx, info.objA));
    JS::RootedValue b(cx, jsb::objectValue(cx, info.objB));
    JS::RootedObject list(cx, JS::NewArrayObject(cx, info.collisionPointList.size()));
    if (!list || !JS_DefineProperty(cx, result, "objA", a, kFlags) || !JS_DefineProperty(cx, result, "objB", b, kFlags))
        return JS::NullValue();
    JS::RootedObject point(cx);
    JS::RootedValue v(cx);
    for (size_t i = 0; i < info.collisionPointList.size(); ++i) {
        const Physics3DContactPoint& p = info.collisionPointList[i];
        point = JS_NewPlainObject(cx);
        if (!point) return JS::NullValue();
        const std::pair<const char*, const Vec3*> fields[] = {{"localPositionOnA", &p.localPositionOnA},
                                                              {"localPositionOnB", &p.localPositionOnB},
                                                              {"worldPositionOnA", &p.worldPositionOnA},
                                                              {"worldPositionOnB", &p.worldPositionOnB},
                                                              {"worldNormalOnB", &p.worldNormalOnB}};
        for (const auto& field : fields) {
            v.set(Vec3_to_jsval(cx, *field.second));
            if (v.isNull() || !JS_DefineProperty(cx, point, field.first, v, kFlags)) return JS::NullValue();
        }
        v.setObject(*point);
        if (!JS_DefineElement(cx, list, static_cast<uint32_t>(i), v, kFlags)) return JS::NullValue();
    }
    v.setObject(*list);
    if (!JS_DefineProperty(cx, result, "collisionPointList", v, kFlags)) return JS::NullValue();
    return JS::ObjectValue(*result);
}

// By hand: the callback's collision record is built per call, no callback kind of the tables.
bool jsb_talvik2d_Physics3DObject_setCollisionCallback(JSContext* cx, unsigned argc, JS::Value* vp) {
    const char* const name = "jsb_talvik2d_Physics3DObject_setCollisionCallback";
    jsb::Call c(cx, argc, vp, name, kSource);
    if (argc != 2) return wrongCount(cx, name);
    auto* object = c.selfOrNull<Physics3DObject>();
    if (!object) return c.report(__LINE__, std::string(name) + " : Invalid Native Object");
    // Null or undefined takes the callback away.
    if (!c.callbackArgument(__LINE__, 0, true)) return false;
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    JS::RootedObject target(cx, args[1].isObject() ? &args[1].toObject() : nullptr);
    auto wrapper = std::make_shared<JSFunctionWrapper>(cx, target, args[0]);
    object->setCollisionCallback([wrapper](const Physics3DCollisionInfo& info) {
        ScriptingCore* core = ScriptingCore::getInstance();
        JSContext* context = core ? core->getContext() : nullptr;
        if (!context || !core->getGlobalObject()) return;
        JSAutoRealm realm(context, core->getGlobalObject());
        JS::RootedValue argument(context, collisionInfoValue(context, info));
        JS::RootedValue ignored(context);
        // The wrapper reports what the function throws; the next callback still runs.
        wrapper->callWithArgs(1, argument.address(), &ignored);
    });
    return c.done();
}

// By hand: the hit record is filled by the library and made into a plain object, no result kind.
bool js_talvik2dx_physics3d_Physics3DWorld_rayCast(JSContext* cx, unsigned argc, JS::Value* vp) {
    const char* const name = "js_talvik2dx_physics3d_Physics3DWorld_rayCast";
    jsb::Call c(cx, argc, vp, name, kSource);
    auto* world = c.selfOrNull<Physics3DWorld>();
    if (!world) return c.report(__LINE__, std::string(name) + " : Invalid Native Object");
    if (argc < 2) {
        JS_ReportErrorUTF8(cx, "%s : wrong number of arguments: %u, was expecting %d", name, argc, 2);
        return false;
    }
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    Vec3 from, to;
    bool ok = jsval_to_Vec3(cx, args[0], &from);
    ok = jsval_to_Vec3(cx, args[1], &to) && ok;
    if (!ok) return c.report(__LINE__, processing(name));
    Physics3DRayHit hit;
    if (!world->rayCast(from, to, &hit)) {
        c.rval().setBoolean(false);
        return true;
    }
    JS::RootedObject result(cx, JS_NewPlainObject(cx));
    if (!result) return false;
    JS::RootedValue position(cx, Vec3_to_jsval(cx, hit.hitPosition));
    JS::RootedValue normal(cx, Vec3_to_jsval(cx, hit.hitNormal));
    JS::RootedValue object(cx, hit.hitObj ? jsb::objectValue(cx, hit.hitObj) : JS::UndefinedValue());
    if (!JS_DefineProperty(cx, result, "hitPosition", position, kFlags) ||
        !JS_DefineProperty(cx, result, "hitNormal", normal, kFlags) ||
        !JS_DefineProperty(cx, result, "hitObj", object, kFlags)) {
        c.rval().setNull();
        return true;
    }
    c.rval().setObject(*result);
    return true;
}

} // namespace manualphysics3d

} // namespace talvik2d

// ---- the generated module's hand-written bodies ----

// By hand: a lenient list of {x, y, z} (strangers read as zero) sized by a count, no table kind.
bool js_talvik2dx_physics3d_Physics3DShape_initConvexHull(JSContext* cx, unsigned argc, JS::Value* vp) {
    talvik2d::jsb::Call c(cx, argc, vp, "js_talvik2dx_physics3d_Physics3DShape_initConvexHull",
                          js_talvik2dx_physics3d_log_source);
    auto* shape = c.self<talvik2d::Physics3DShape>(__LINE__);
    if (!shape) return false;
    if (argc != 2) return c.wrongCount(2);
    std::vector<talvik2d::Vec3> points;
    int32_t count = 0;
    if (!talvik2d::manualphysics3d::hullArguments(cx, argc, vp, &points, &count)) return c.refuse(__LINE__);
    return c.ret(shape->initConvexHull(points.empty() ? nullptr : points.data(), count));
}

// By hand: a lenient list of {x, y, z} (strangers read as zero) sized by a count, no table kind.
bool js_talvik2dx_physics3d_Physics3DShape_createConvexHull(JSContext* cx, unsigned argc, JS::Value* vp) {
    talvik2d::jsb::Call c(cx, argc, vp, "js_talvik2dx_physics3d_Physics3DShape_createConvexHull",
                          js_talvik2dx_physics3d_log_source);
    if (argc != 2) return c.wrongCount();
    std::vector<talvik2d::Vec3> points;
    int32_t count = 0;
    if (!talvik2d::manualphysics3d::hullArguments(cx, argc, vp, &points, &count)) return c.refuse(__LINE__);
    return c.retNew(talvik2d::Physics3DShape::createConvexHull(points.empty() ? nullptr : points.data(), count),
                    "talvik2d::Physics3DShape");
}

// By hand: a description record read over defaults (its values that do not convert keep them), no table kind.
bool js_talvik2dx_physics3d_Physics3DRigidBody_init(JSContext* cx, unsigned argc, JS::Value* vp) {
    talvik2d::jsb::Call c(cx, argc, vp, "js_talvik2dx_physics3d_Physics3DRigidBody_init",
                          js_talvik2dx_physics3d_log_source);
    auto* body = c.self<talvik2d::Physics3DRigidBody>(__LINE__);
    if (!body) return false;
    if (argc != 1) return c.wrongCount(1);
    talvik2d::Physics3DRigidBodyDescription info;
    talvik2d::jsb::Hold keepShape;
    talvik2d::manualphysics3d::readDescription(cx, JS::CallArgsFromVp(argc, vp)[0], &info);
    if (info.shape && !keepShape.take(info.shape)) info.shape = nullptr;
    return c.ret(body->init(&info));
}
