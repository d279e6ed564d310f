// A scoped UTF-8 copy of a script string: the runtime the generated bindings call, not a binding of its own: no
// table form describes it.
#include "scripting/js-bindings/manual/conversions/JSUtf8String.h"

#include "scripting/js-bindings/manual/host/ScriptingCore.h"

namespace talvik2d {

void JSUtf8String::set(JS::HandleString string, JSContext* cx) {
    _text.reset();
    if (!cx) cx = ScriptingCore::getInstance()->getContext();
    if (!cx || !string) return;
    _text = JS_EncodeStringToUTF8(cx, string);
}

void JSUtf8String::setFromValue(JS::HandleValue value, JSContext* cx) {
    _text.reset();
    if (!value.isString()) return;
    if (!cx) cx = ScriptingCore::getInstance()->getContext();
    if (!cx) return;
    JS::RootedString string(cx, value.toString());
    set(string, cx);
}

} // namespace talvik2d
