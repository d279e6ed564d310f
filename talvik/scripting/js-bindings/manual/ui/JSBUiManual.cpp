#include "scripting/js-bindings/manual/ui/JSBUiManual.h"

#include <js/Conversions.h>

#include "scripting/js-bindings/manual/jsb_runtime.hpp"
#include "scripting/js-bindings/manual/ScriptErrorReport.h"
#include "widgets/LayoutParameter.h"

namespace talvik2d {

namespace {

const char* const kSource = "scripting/js-bindings/manual/ui/jsb_talvik2dx_ui_manual";
const char* const kSides[] = {"left", "top", "right", "bottom"};

// The engine's number conversion; NaN is a margin like any other.
bool marginFrom(JSContext* cx, const JS::HandleValueArray& values, ui::Margin* out) {
    double n[4] = {};
    for (size_t i = 0; i < 4; ++i) {
        if (!JS::ToNumber(cx, values[i], &n[i])) return false;
    }
    *out = ui::Margin(static_cast<float>(n[0]), static_cast<float>(n[1]), static_cast<float>(n[2]),
                      static_cast<float>(n[3]));
    return true;
}

bool setMargin(JSContext* cx, unsigned argc, JS::Value* vp) {
    jsb::Call c(cx, argc, vp, "js_talvik2dx_LayoutParameter_setMargin", kSource);
    auto* parameter = c.selfOrNull<ui::LayoutParameter>();
    if (!parameter) return c.report(__LINE__, "Invalid Native Object");
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    ui::Margin margin;
    bool read = false;
    if (argc == 1) {
        JS::RootedValueArray<4> sides(cx);
        if (args[0].isObject()) {
            JS::RootedObject obj(cx, &args[0].toObject());
            read = true;
            for (size_t i = 0; i < 4 && read; ++i) read = JS_GetProperty(cx, obj, kSides[i], sides[i]);
        }
        read = read && marginFrom(cx, sides, &margin);
    } else if (argc == 4) {
        read = marginFrom(cx, JS::HandleValueArray::fromMarkedLocation(4, args.array()), &margin);
    } else {
        JS_ReportErrorUTF8(cx, "Invalid number of arguments");
        return false;
    }
    // A margin that cannot be read is reported, never a silent end of the script.
    if (!read) return c.report(__LINE__, "js_talvik2dx_LayoutParameter_setMargin : Error processing arguments");
    parameter->setMargin(margin);
    return c.done();
}

bool getMargin(JSContext* cx, unsigned argc, JS::Value* vp) {
    jsb::Call c(cx, argc, vp, "js_talvik2dx_LayoutParameter_getMargin", kSource);
    auto* parameter = c.selfOrNull<ui::LayoutParameter>();
    if (!parameter) return c.report(__LINE__, "Invalid Native Object");
    if (argc != 0) {
        JS_ReportErrorUTF8(cx, "Invalid number of arguments");
        return false;
    }
    JS::RootedObject obj(cx, JS_NewPlainObject(cx));
    if (!obj) return false;
    const ui::Margin& margin = parameter->getMargin();
    const float sides[] = {margin.left, margin.top, margin.right, margin.bottom};
    for (size_t i = 0; i < 4; ++i) {
        JS::RootedValue value(cx, JS::DoubleValue(JS::CanonicalizeNaN(sides[i])));
        if (!JS_DefineProperty(cx, obj, kSides[i], value, JSPROP_ENUMERATE | JSPROP_PERMANENT)) return false;
    }
    c.rval().setObject(*obj);
    return true;
}

const JSFunctionSpec kParameterFunctions[] = {JS_FN("setMargin", setMargin, 1, JSPROP_ENUMERATE | JSPROP_PERMANENT),
                                              JS_FN("getMargin", getMargin, 0, JSPROP_ENUMERATE | JSPROP_PERMANENT),
                                              JS_FS_END};

} // namespace

void js_talvik2dx_ui_register_manual(JSContext* cx, JS::HandleObject /*global*/) {
    JS::RootedObject proto(cx, jsb::prototypeOf<ui::LayoutParameter>());
    if (!proto) return;
    if (!JS_DefineFunctions(cx, proto, kParameterFunctions)) jsb_report_pending_exception(cx);
}

} // namespace talvik2d
