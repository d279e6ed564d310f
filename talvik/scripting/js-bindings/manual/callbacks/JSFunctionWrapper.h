#pragma once

// A script function kept with its this-object for engine callbacks (held by a shared pointer inside the
// function objects that bindings build). Scripting code only: includes the engine's headers.
#include <jsapi.h>

#include "scripting/js-bindings/manual/objects/JSBHeldValues.h"

namespace talvik2d {

class JSFunctionWrapper {
public:
    // Owned by jsb._root; rooted by the wrapper itself when that cannot be found or made.
    JSFunctionWrapper(JSContext* cx, JS::HandleObject thisObject, JS::HandleValue function);
    // Owned by the given owner; an owner that is no object means rooted by the wrapper itself.
    JSFunctionWrapper(JSContext* cx, JS::HandleObject thisObject, JS::HandleValue function, JS::HandleValue owner);
    ~JSFunctionWrapper() = default;
    JSFunctionWrapper(const JSFunctionWrapper&) = delete;
    JSFunctionWrapper& operator=(const JSFunctionWrapper&) = delete;

    // Calls the function with the this-object in the host global's realm. An exception it throws is reported
    // (file:line:message) and false returned; a function that is gone calls nothing and gives false.
    bool callWithArgs(unsigned argc, const JS::Value* argv, JS::MutableHandleValue out);

    JS::Value function() const { return _values.get(JSBHeldValues::FUNCTION); }
    JS::Value thisValue() const { return _values.get(JSBHeldValues::THIS); }
    JS::Value owner() const { return _values.owner(); }

private:
    void store(JS::HandleObject thisObject, JS::HandleValue function);

    JSContext* _cx;
    JSBHeldValues _values;
};

} // namespace talvik2d
