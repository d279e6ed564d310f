// The older UI files' actions written by hand: the binary-layout entry points, which take loader structures no
// script value stands for, and the JSON entry that reads its text through the engine's JSON reader.
#include <string>

#include "editor-support/scene-editor/legacy/ActionManagerEx.h"
#include "editor-support/scene-editor/legacy/ActionObject.h"
#include "runtime/Json.h"
#include "scripting/js-bindings/manual/conversions/js_manual_conversions.h"
#include "scripting/js-bindings/manual/host/jsb_runtime.hpp"
#include "scripting/js-bindings/manual/talvikstudio/jsb_talvik2dx_studio_manual.h"
#include "studio_auto.hpp"

using talvik2d::ActionManagerEx;
using talvik2d::ActionObject;

namespace {

// An object argument without a native object is "Invalid Native Object"; anything else passes here.
bool legacyArgumentHasNative(JS::HandleValue v) {
    if (!v.isObject()) return true;
    talvik2d::JSBProxy* proxy = talvik2d::jsb_proxy_for_js(&v.toObject());
    return proxy && proxy->native;
}

} // namespace

// By hand: the loader structures it needs have no script value: it checks its objects, then refuses.
bool js_talvik2dx_studio_ActionObject_initWithBinary(JSContext* cx, unsigned argc, JS::Value* vp) {
    talvik2d::jsb::Call c(cx, argc, vp, "js_talvik2dx_studio_ActionObject_initWithBinary",
                          js_talvik2dx_studio_log_source);
    if (!c.self<ActionObject>(__LINE__)) return false;
    if (argc != 3) return c.wrongCount(3);
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (!legacyArgumentHasNative(args[0]) || !legacyArgumentHasNative(args[2]))
        return c.report(__LINE__, "Invalid Native Object");
    return c.refuse(__LINE__);
}

// By hand: the loader structures it needs have no script value: it checks its objects, then refuses.
bool js_talvik2dx_studio_ActionManagerEx_initWithBinary(JSContext* cx, unsigned argc, JS::Value* vp) {
    talvik2d::jsb::Call c(cx, argc, vp, "js_talvik2dx_studio_ActionManagerEx_initWithBinary",
                          js_talvik2dx_studio_log_source);
    if (!c.self<ActionManagerEx>(__LINE__)) return false;
    if (argc != 4) return c.wrongCount(4);
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    std::string fileName;
    if (!talvik2d::jsval_to_std_string(cx, args[0], &fileName) && JS_IsExceptionPending(cx)) return false;
    if (!legacyArgumentHasNative(args[1]) || !legacyArgumentHasNative(args[2]))
        return c.report(__LINE__, "Invalid Native Object");
    return c.refuse(__LINE__);
}

// (file name, JSON text, root of the loaded layout). Text the engine's reader refuses loads nothing for that
// file: the file's actions are replaced by none.
// By hand: the text is read by the engine's JSON reader, and the root is any engine object.
bool js_talvik2dx_studio_ActionManagerEx_initWithDictionaryEx(JSContext* cx, unsigned argc, JS::Value* vp) {
    talvik2d::jsb::Call c(cx, argc, vp, "js_talvik2dx_studio_ActionManagerEx_initWithDictionaryEx",
                          js_talvik2dx_studio_log_source);
    ActionManagerEx* self = c.selfOrNull<ActionManagerEx>();
    if (!self)
        return c.report(__LINE__, "js_talvik2dx_studio_ActionManagerEx_initWithDictionaryEx : Invalid Native Object");
    if (argc != 3) return c.wrongCount(3);
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    std::string fileName, text;
    bool converted = talvik2d::jsval_to_std_string(cx, args[0], &fileName);
    if (!converted && JS_IsExceptionPending(cx)) return false;
    converted = talvik2d::jsval_to_std_string(cx, args[1], &text) && converted;
    if (!converted && JS_IsExceptionPending(cx)) return false;
    talvik2d::JsonValue document;
    talvik2d::parseJson(text, &document);
    if (args[2].isObject()) {
        talvik2d::JSBProxy* proxy = talvik2d::jsb_proxy_for_js(&args[2].toObject());
        talvik2d::Ref* root = talvik2d::jsb::nativeAs<talvik2d::Ref>(proxy);
        if (!root) return c.report(__LINE__, "Invalid Native Object");
        if (converted) {
            talvik2d::jsb::Hold hold;
            if (!hold.take(root)) return c.report(__LINE__, "Invalid Native Object");
            self->initWithJson(fileName, document, root);
            return c.done();
        }
    }
    return c.refuse(__LINE__);
}
