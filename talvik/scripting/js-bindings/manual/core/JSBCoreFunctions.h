#pragma once

#include <jsapi.h>

namespace talvik2d {

// The script host's own global functions (defined by ScriptingCore::registerDefaultClasses).
bool JSB_core_executeScript(JSContext* cx, unsigned argc, JS::Value* vp);
bool JSB_core_log(JSContext* cx, unsigned argc, JS::Value* vp);
bool JSB_core_forceGC(JSContext* cx, unsigned argc, JS::Value* vp);
bool JSB_core_dumpRoot(JSContext* cx, unsigned argc, JS::Value* vp);
bool JSB_core_getPlatform(JSContext* cx, unsigned argc, JS::Value* vp);
bool JSB_core_getOS(JSContext* cx, unsigned argc, JS::Value* vp);
bool JSB_core_getVersion(JSContext* cx, unsigned argc, JS::Value* vp);
bool JSB_core_restartVM(JSContext* cx, unsigned argc, JS::Value* vp);
bool JSB_cleanScript(JSContext* cx, unsigned argc, JS::Value* vp);
bool JSB_core_isObjectValid(JSContext* cx, unsigned argc, JS::Value* vp);
bool JSB_core_close(JSContext* cx, unsigned argc, JS::Value* vp);
// jsb.newBoundObject(prototype): the this-object of a script subclass, of its nearest bound ancestor's class.
bool JSB_core_newBoundObject(JSContext* cx, unsigned argc, JS::Value* vp);

} // namespace talvik2d
