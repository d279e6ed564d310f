#pragma once

// A scoped UTF-8 copy of a script string: the runtime the generated bindings call, not a binding of its own: no
// table form describes it.
#include <jsapi.h>

namespace talvik2d {

// A scoped UTF-8 copy of a script string; get() is never null.
class JSUtf8String {
public:
    JSUtf8String() = default;
    JSUtf8String(JS::HandleString string, JSContext* cx = nullptr) { set(string, cx); }
    JSUtf8String(JS::HandleValue value, JSContext* cx = nullptr) { setFromValue(value, cx); }
    JSUtf8String(const JSUtf8String&) = delete;
    JSUtf8String& operator=(const JSUtf8String&) = delete;

    // Without a context the host's is used.
    void set(JS::HandleString string, JSContext* cx = nullptr);
    // Strings only; any other value just drops the old copy.
    void setFromValue(JS::HandleValue value, JSContext* cx = nullptr);
    const char* get() const { return _text ? _text.get() : ""; }

private:
    JS::UniqueChars _text;
};

} // namespace talvik2d
