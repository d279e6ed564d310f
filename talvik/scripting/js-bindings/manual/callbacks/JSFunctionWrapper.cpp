// Script functions kept for engine callbacks: the runtime the generated bindings call, not a binding of its own: no
// table form describes it.
#include "scripting/js-bindings/manual/callbacks/JSFunctionWrapper.h"

#include "runtime/CallWatchdog.h"
#include "scripting/js-bindings/manual/host/ScriptErrorReport.h"
#include "scripting/js-bindings/manual/host/ScriptingCore.h"

namespace talvik2d {

JSFunctionWrapper::JSFunctionWrapper(JSContext* cx, JS::HandleObject thisObject, JS::HandleValue function) : _cx(cx) {
    store(thisObject, function);
}

JSFunctionWrapper::JSFunctionWrapper(JSContext* cx, JS::HandleObject thisObject, JS::HandleValue function,
                                     JS::HandleValue owner)
    : _cx(cx), _values(owner) {
    store(thisObject, function);
}

void JSFunctionWrapper::store(JS::HandleObject thisObject, JS::HandleValue function) {
    if (thisObject) {
        JS::RootedValue thisValue(_cx, JS::ObjectValue(*thisObject));
        _values.set(JSBHeldValues::THIS, thisValue);
    }
    _values.set(JSBHeldValues::FUNCTION, function);
}

bool JSFunctionWrapper::callWithArgs(unsigned argc, const JS::Value* argv, JS::MutableHandleValue out) {
    ScriptingCore* core = ScriptingCore::getInstance();
    JSContext* cx = core->getContext();
    if (!cx || cx != _cx || !core->getGlobalObject()) return false;
    JSAutoRealm realm(cx, core->getGlobalObject());
    JS::RootedValue function(cx, this->function());
    if (function.isNullOrUndefined()) return false;
    JS::RootedValue thisValue(cx, this->thisValue());
    JS::RootedObject thisObject(cx, thisValue.isObject() ? &thisValue.toObject() : nullptr);
    CallWatchdog::Call call;
    if (call.refused()) return false;
    return jsb_call_reporting(cx, thisObject, function, JS::HandleValueArray::fromMarkedLocation(argc, argv), out);
}

} // namespace talvik2d
