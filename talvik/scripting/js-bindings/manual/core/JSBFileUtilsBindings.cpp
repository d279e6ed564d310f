// Hand-written bodies of two FileUtils bindings whose arguments need checks the tables cannot state.
#include "core_auto.hpp"
#include "device/FileUtils.h"
#include "scripting/js-bindings/manual/host/jsb_runtime.hpp"

// (data, size): the size is checked against the bytes of the text, never read beyond them.
bool js_talvik2dx_FileUtils_getValueMapFromData(JSContext* cx, unsigned argc, JS::Value* vp) {
    talvik2d::jsb::Call c(cx, argc, vp, "js_talvik2dx_FileUtils_getValueMapFromData", js_talvik2dx_log_source);
    auto* self = c.self<talvik2d::FileUtils>(__LINE__);
    if (!self) return false;
    if (argc != 2) return c.wrongCount(2);
    talvik2d::jsb::Arg<std::string> data;
    talvik2d::jsb::Arg<int> size;
    if (!c.convert(__LINE__, data, size)) return false;
    if (size.get() < 0 || static_cast<size_t>(size.get()) > data.get().size()) {
        return c.report(__LINE__, "js_talvik2dx_FileUtils_getValueMapFromData : Error processing arguments");
    }
    return c.ret(self->getValueMapFromData(data.get().data(), size.get()));
}

// The native deletes the current instance before it installs the new one: its own script object and an
// object of another class are refused, and the old instance's script object is unbound first.
bool js_talvik2dx_FileUtils_setDelegate(JSContext* cx, unsigned argc, JS::Value* vp) {
    talvik2d::jsb::Call c(cx, argc, vp, "js_talvik2dx_FileUtils_setDelegate", js_talvik2dx_log_source);
    if (argc != 1) return c.wrongCount();
    talvik2d::jsb::Arg<talvik2d::FileUtils*> delegate;
    if (!c.convert(__LINE__, delegate)) return false;
    talvik2d::FileUtils* current = talvik2d::FileUtils::getInstance();
    if (delegate.get() && delegate.get() == current) {
        return c.report(__LINE__, "js_talvik2dx_FileUtils_setDelegate : Error processing arguments");
    }
    if (current) talvik2d::jsb_proxy_remove_all_for_native(talvik2d::jsb::nativeKey(current));
    talvik2d::FileUtils::setDelegate(delegate.get());
    return c.done();
}
