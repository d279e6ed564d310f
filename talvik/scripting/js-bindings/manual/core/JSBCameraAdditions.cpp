// Camera functions whose arguments the tables cannot express: isVisibleInFrustum takes a box as {min, max},
// two points read as one value; unproject takes a point, or a viewport size and a point followed by anything.
#include "core_auto.hpp"
#include "scene/graph/AABB.h"
#include "scene/graph/Camera.h"
#include "scripting/js-bindings/manual/conversions/js_manual_conversions.h"
#include "scripting/js-bindings/manual/host/jsb_runtime.hpp"

// By hand: the box is one {min, max} value holding two points, which no kind reads.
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

// By hand: a point alone, or a viewport size and a point with anything after them; forms count exactly.
bool js_talvik2dx_Camera_unproject(JSContext* cx, unsigned argc, JS::Value* vp) {
    talvik2d::jsb::Call c(cx, argc, vp, "js_talvik2dx_Camera_unproject", js_talvik2dx_log_source);
    auto* self = c.self<talvik2d::Camera>(__LINE__);
    if (!self) return false;
    if (argc == 0) return c.wrongCount(1);
    talvik2d::jsb::Arg<talvik2d::Vec3> point;
    // A point alone is unprojected in the window.
    if (argc == 1) return c.convert(__LINE__, point) && c.ret(self->unproject(point.get()));
    talvik2d::jsb::Arg<talvik2d::Size> viewport;
    if (!c.convert(__LINE__, viewport, point)) return false;
    talvik2d::Vec3 out;
    self->unproject(viewport.get(), &point.get(), &out);
    return c.ret(out);
}
