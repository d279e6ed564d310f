// The UI module's margins read with NaN kept and edit-box delegates that call back into script: forms no
// table kind gives.
#include "scripting/js-bindings/manual/ui/JSBUiManual.h"
#include "ui_places.hpp"

#include <js/Conversions.h>

#include <memory>

#include "scripting/js-bindings/manual/objects/JSBHeldValues.h"
#include "scripting/js-bindings/manual/host/ScriptErrorReport.h"
#include "scripting/js-bindings/manual/host/jsb_runtime.hpp"
#include "widgets/EditBox.h"
#include "widgets/LayoutParameter.h"

namespace talvik2d {

namespace uimanual {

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

// By hand: a record of four sides or four numbers, read by ToNumber with NaN kept: no structure kind reads that.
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

// By hand: the result is a record of four sides, and a wrong count is "Invalid number of arguments".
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

// The native delegate of an edit box that stands for a script object. The script value is held weakly under
// the box's script object (and traced, so it follows the collector), never as a raw pointer: a delegate that
// outlives its box's script object hears nothing. The box keeps this object as its user object.
class JSB_EditBoxDelegate : public Ref, public ui::EditBoxDelegate {
public:
    JSB_EditBoxDelegate(JS::HandleValue box, JS::HandleValue delegate) : _held(box) {
        _held.set(JSBHeldValues::EXTRA, delegate);
    }

    void editBoxEditingDidBegin(ui::EditBox* box) override { send(box, "editBoxEditingDidBegin", nullptr); }
    void editBoxEditingDidEnd(ui::EditBox* box) override { send(box, "editBoxEditingDidEnd", nullptr); }
    void editBoxTextChanged(ui::EditBox* box, const std::string& text) override {
        send(box, "editBoxTextChanged", &text);
    }
    void editBoxReturn(ui::EditBox* box) override { send(box, "editBoxReturn", nullptr); }

private:
    void send(ui::EditBox* box, const char* name, const std::string* text) {
        ScriptingCore* core = ScriptingCore::getInstance();
        JSContext* cx = core->getContext();
        if (!cx || !box || !_held.isAlive()) return;
        JSBProxy* proxy = jsb_proxy_for_native(jsb::nativeKey(box));
        if (!proxy || !proxy->obj) return;
        // The script may replace this delegate or drop the box from inside the call.
        jsb::Hold keepSelf, keepBox;
        keepSelf.take(this);
        keepBox.take(box);
        JSAutoRealm realm(cx, core->getGlobalObject());
        JS::RootedValue delegate(cx, _held.get(JSBHeldValues::EXTRA));
        if (!delegate.isObject()) return;
        JS::RootedValueArray<2> args(cx);
        args[0].setObject(*proxy->obj);
        unsigned argc = 1;
        if (text) {
            args[1].set(std_string_to_jsval(cx, *text));
            argc = 2;
        }
        core->callOwnerFunction(delegate, name, argc, args.begin());
    }

    JSBHeldValues _held;
};

// setDelegate(delegate): an object hears the box's events; null or undefined takes the delegate away.
// By hand: the delegate is a native that calls back into script, held under the box's script object.
bool setDelegate(JSContext* cx, unsigned argc, JS::Value* vp) {
    jsb::Call c(cx, argc, vp, "js_talvik2dx_ZQEditBox_setDelegate", kSource);
    auto* box = c.selfOrNull<ui::EditBox>();
    if (!box) return c.report(__LINE__, "Invalid Native Object");
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (argc != 1) {
        JS_ReportErrorUTF8(cx, "wrong number of arguments: %u, was expecting %d", argc, 1);
        return false;
    }
    // Anything but an object or nothing would be called later as a delegate: refused now.
    if (!args[0].isObject() && !args[0].isNullOrUndefined()) {
        return c.report(__LINE__, "js_talvik2dx_ZQEditBox_setDelegate : Error processing arguments");
    }
    JS::RootedObject self(cx, &args.thisv().toObject());
    if (!JS_SetProperty(cx, self, "_delegate", args[0])) return false;
    if (args[0].isNullOrUndefined()) {
        if (dynamic_cast<JSB_EditBoxDelegate*>(box->getUserObject())) box->setUserObject(nullptr);
        box->setDelegate(nullptr);
        return c.done();
    }
    auto* delegate = new (std::nothrow) JSB_EditBoxDelegate(args.thisv(), args[0]);
    if (!delegate) {
        JS_ReportOutOfMemory(cx);
        return false;
    }
    // The user object owns it; the previous delegate goes with the previous user object.
    box->setUserObject(delegate);
    box->setDelegate(delegate);
    delegate->release();
    return c.done();
}

} // namespace uimanual

} // namespace talvik2d
