// Hand-written body of the FileUtils binding whose argument needs a check the tables cannot state.
#include "core_auto.hpp"
#include "device/FileUtils.h"
#include "scripting/js-bindings/manual/host/jsb_runtime.hpp"

// The native deletes the current instance before it installs the new one: its own script object and an
// object of another class are refused, and the old instance's script object is unbound first.
// By hand: the current instance's script objects are unbound before the native deletes it.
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
