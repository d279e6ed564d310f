// The registration of the gl object: the generated entry points, the hand-written ones and the constants,
// in one callback no table line orders.
#include "scripting/js-bindings/manual/gl/jsb_opengl_registration.h"

#include <jsapi.h>

#include "gl_functions.hpp"
#include "scripting/js-bindings/manual/gl/GLNode.h"
#include "scripting/js-bindings/manual/host/ScriptErrorReport.h"
#include "scripting/js-bindings/manual/objects/JSBNativeRefs.h"

namespace talvik2d {

void jsb_opengl_register(JSContext* cx, JS::Handle<JSObject*> global) {
    JS::RootedObject gl(cx, JS_NewPlainObject(cx));
    JS::RootedValue glValue(cx);
    if (gl) glValue.setObject(*gl);
    JS::RootedObject zq(cx);
    if (!gl || !JS_SetProperty(cx, global, "gl", glValue) || !jsb_get_or_create_object(cx, global, "zq", &zq)) {
        jsb_report_pending_exception(cx);
        return;
    }
    // The functions of the entry-point tables (auto/gl), in their order.
    jsb_opengl_define_functions(cx, gl);
    js_talvik2dx_GLNode_register(cx, zq);
    // A failed definition leaves its exception for the start-up to see in the log.
    jsb_report_pending_exception(cx);
}

} // namespace talvik2d
