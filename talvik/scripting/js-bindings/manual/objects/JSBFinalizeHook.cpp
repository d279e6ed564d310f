// jsb.FinalizeHook: the runtime the generated bindings call, not a binding of its own: no table form describes it.
#include "scripting/js-bindings/manual/objects/JSBFinalizeHook.h"

#include "runtime/Ref.h"
#include "scripting/js-bindings/manual/objects/JSBProxy.h"

namespace talvik2d {

namespace {

const JSClassOps kFinalizeHookOps = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &JSB_FinalizeHook_finalize,
                                     nullptr, nullptr, nullptr};

const JSClass kFinalizeHookClass = {
    "FinalizeHook",    JSCLASS_HAS_RESERVED_SLOTS(JSB_FINALIZE_HOOK_SLOT + 1) | JSCLASS_FOREGROUND_FINALIZE,
    &kFinalizeHookOps, JS_NULL_CLASS_SPEC,
    JS_NULL_CLASS_EXT, JS_NULL_OBJECT_OPS};

} // namespace

void JSB_FinalizeHook_register(JSContext* cx, JS::HandleObject ns) {
    JS_InitClass(cx, ns, nullptr, &kFinalizeHookClass, &JSB_FinalizeHook_constructor, 0, nullptr, nullptr, nullptr,
                 nullptr);
}

bool JSB_FinalizeHook_constructor(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    // The object's prototype comes from new.target, which a plain call does not have.
    if (!args.isConstructing()) {
        JS_ReportErrorUTF8(cx, "%s", "FinalizeHook: the constructor needs 'new'");
        return false;
    }
    JS::RootedObject hook(cx, JS_NewObjectForConstructor(cx, &kFinalizeHookClass, args));
    if (!hook) return false;
    if (args.get(0).isObject()) {
        JS::RootedObject owner(cx, &args[0].toObject());
        jsb_finalize_hook_map_set(hook, owner);
    }
    args.rval().setObject(*hook);
    return true;
}

void JSB_FinalizeHook_finalize(JS::GCContext*, JSObject* obj) {
    JSBFinalizedOwner owner = jsb_finalize_hook_map_take(obj);
    // Plain value natives are owned by their script objects, never by a reference count. A hook gives back only
    // a reference the owner's script took: any other belongs to the engine or the frame's autorelease pool.
    if (!owner.native || !owner.isRef || !owner.scriptHeld) return;
    auto* native = static_cast<Ref*>(owner.native);
    if (native->getReferenceCount() == 1) {
        native->autorelease();
    } else {
        native->release();
    }
}

} // namespace talvik2d
