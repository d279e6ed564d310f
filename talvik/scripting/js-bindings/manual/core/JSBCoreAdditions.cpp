// The registrar of core's hand-written additions, after the generated module: the place table's register
// functions (auto/core/core.places) and the small classes' registrars, in the order no table line gives.
#include "scripting/js-bindings/manual/core/JSBCoreAdditions.h"

#include <cstring>

#include <js/CompilationAndEvaluation.h>
#include <js/SourceText.h>

#include "scripting/js-bindings/manual/objects/JSBFinalizeHook.h"
#include "core_places.hpp"
#include "host_places.hpp"
#include "math_functions.hpp"
#include "scripting/js-bindings/manual/objects/JSBNativeRefs.h"
#include "scripting/js-bindings/manual/objects/JSBProxy.h"
#include "scripting/js-bindings/manual/callbacks/JSTouchDelegate.h"
#include "scripting/js-bindings/manual/host/ScriptErrorReport.h"
#include "scripting/js-bindings/manual/conversions/__JSPlistDelegator.h"
#include "scripting/js-bindings/manual/core/JSBPolygonAndKeyboard.h"

namespace talvik2d {

constexpr unsigned kJSBCoreAdditionsRP = JSPROP_READONLY | JSPROP_PERMANENT;

void js_talvik2dx_core_register_manual(JSContext* cx, JS::HandleObject global) {
    JS::RootedObject zq(cx), jsb(cx);
    if (!jsb_get_or_create_object(cx, global, "zq", &zq) || !jsb_get_or_create_object(cx, global, "jsb", &jsb)) {
        jsb_report_pending_exception(cx);
        return;
    }

    JSB_FinalizeHook_register(cx, jsb);

    jsb_register_references_and_delegates(cx, zq);
    jsb_register_point_functions(cx, zq);
    jsb_register_plist_parser_functions(cx, zq);
    jsb_register_event_listener_creation(cx, zq);
    jsb_register_scheduling(cx);
    jsb_register_polygon_and_keyboard(cx, zq, jsb);
    jsb_register_component_js(cx, zq);
    jsb_register_action_additions(cx, zq);
    jsb_register_render_texture_save(cx);
    jsb_define_render_texture_formats(cx, zq);
    jsb_register_label_menu_additions(cx, zq);
    jsb_register_scene_world_additions(cx);
    jsb_register_tmx_layer_tiles(cx);
    jsb_register_node_and_file_additions(cx);

    JS::RootedObject math(cx), console(cx);
    if (jsb_get_or_create_object(cx, zq, "math", &math)) {
        jsb_register_math_functions(cx, math);
        jsb_register_obb_globals(cx, global, math);
    }
    if (jsb_get_or_create_object(cx, global, "console", &console)) jsb_register_console_log(cx, console);
    JS_DefineFunction(cx, global, "garbageCollect", js_talvik2dx_garbageCollect, 1, kJSBCoreAdditionsRP);
    // A failed definition leaves its exception for the start-up to report.
    jsb_report_pending_exception(cx);
}

JS::Value jsb_eval_string(JSContext* cx, JS::HandleObject global, const char* source) {
    if (!cx || !global || !source) return JS::UndefinedValue();
    JSAutoRealm realm(cx, global);
    JS::CompileOptions options(cx);
    options.setFileAndLine("(string)", 1);
    JS::SourceText<mozilla::Utf8Unit> text;
    JS::RootedValue result(cx);
    if (!text.init(cx, source, std::strlen(source), JS::SourceOwnership::Borrowed) ||
        !JS::Evaluate(cx, options, text, &result)) {
        jsb_report_pending_exception(cx);
        return JS::UndefinedValue();
    }
    return result;
}

// By hand: a global function outside any class, lending the host's own collector call.
bool js_talvik2dx_garbageCollect(JSContext* cx, unsigned argc, JS::Value* vp) { return JSB_core_forceGC(cx, argc, vp); }

} // namespace talvik2d
