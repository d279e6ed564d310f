#pragma once

// A script callback with its this-object and one extra value, anchored to an owner script object.
// Scripting code only: includes the engine's headers.
#include <jsapi.h>

#include "runtime/Ref.h"
#include "scripting/js-bindings/manual/objects/JSBHeldValues.h"

namespace talvik2d {

class JSCallbackWrapper : public Ref {
public:
    // Owned by jsb._root (rooted by the wrapper itself when that cannot be found or made).
    JSCallbackWrapper();
    // Owned by the given owner; an owner that is no object means rooted by the wrapper itself.
    explicit JSCallbackWrapper(JS::HandleValue owner);
    ~JSCallbackWrapper() override = default;

    // Undefined and null leave the field as it was.
    void setCallbackFunction(JS::HandleValue function);
    void setCallbackThis(JS::HandleValue thisValue);
    void setExtraData(JS::HandleValue data);

    // Null until set.
    JS::Value getJSCallbackFunc() const;
    JS::Value getJSCallbackThis() const;
    JS::Value getJSExtraData() const;
    JS::Value getOwner() const { return _values.owner(); }

protected:
    void setField(JSBHeldValues::Slot slot, JS::HandleValue value);
    JS::Value field(JSBHeldValues::Slot slot) const;

    JSBHeldValues _values;
};

} // namespace talvik2d
