// Camera.isVisibleInFrustum takes a box as {min, max}, two points the tables cannot read as one value.
#include "core_auto.hpp"
#include "scene/graph/AABB.h"
#include "scene/graph/Camera.h"
#include "scripting/js-bindings/manual/js_manual_conversions.h"
#include "scripting/js-bindings/manual/jsb_runtime.hpp"

bool js_talvik2dx_Camera_isVisibleInFrustum(JSContext* cx, unsigned argc, JS::Value* vp) {
    talvik2d::jsb::Call c(cx, argc, vp, "js_talvik2dx_Camera_isVisibleInFrustum", js_talvik2dx_log_source);
    auto* self = c.self<talvik2d::Camera>(__LINE__);
    if (!self) return false;
    if (argc != 1) return c.wrongCount(1);
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    talvik2d::Vec3 min, max;
    bool ok = args[0].isObject();
    if (ok) {
        JS::RootedObject box(cx, &args[0].toObject());
        JS::RootedValue corner(cx);
        ok = JS_GetProperty(cx, box, "min", &corner) && talvik2d::jsval_to_Vec3(cx, corner, &min) &&
             JS_GetProperty(cx, box, "max", &corner) && talvik2d::jsval_to_Vec3(cx, corner, &max);
    }
    if (!ok) return c.report(__LINE__, "js_talvik2dx_Camera_isVisibleInFrustum : Error processing arguments");
    return c.ret(self->isVisibleInFrustum(talvik2d::AABB(min, max)));
}
