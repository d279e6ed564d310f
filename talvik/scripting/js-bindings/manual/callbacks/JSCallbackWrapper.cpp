// Script callbacks anchored to an owner script object: the runtime the generated bindings call, not a binding of its
// own: no table form describes it.
#include "scripting/js-bindings/manual/callbacks/JSCallbackWrapper.h"

namespace talvik2d {

JSCallbackWrapper::JSCallbackWrapper() = default;

JSCallbackWrapper::JSCallbackWrapper(JS::HandleValue owner) : _values(owner) {}

void JSCallbackWrapper::setField(JSBHeldValues::Slot slot, JS::HandleValue value) {
    if (!value.isNullOrUndefined()) _values.set(slot, value);
}

JS::Value JSCallbackWrapper::field(JSBHeldValues::Slot slot) const {
    JS::Value value = _values.get(slot);
    return value.isUndefined() ? JS::NullValue() : value;
}

void JSCallbackWrapper::setCallbackFunction(JS::HandleValue function) { setField(JSBHeldValues::FUNCTION, function); }

void JSCallbackWrapper::setCallbackThis(JS::HandleValue thisValue) { setField(JSBHeldValues::THIS, thisValue); }

void JSCallbackWrapper::setExtraData(JS::HandleValue data) { setField(JSBHeldValues::EXTRA, data); }

JS::Value JSCallbackWrapper::getJSCallbackFunc() const { return field(JSBHeldValues::FUNCTION); }

JS::Value JSCallbackWrapper::getJSCallbackThis() const { return field(JSBHeldValues::THIS); }

JS::Value JSCallbackWrapper::getJSExtraData() const { return field(JSBHeldValues::EXTRA); }

} // namespace talvik2d
