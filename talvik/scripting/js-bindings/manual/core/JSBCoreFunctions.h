#pragma once

// The script host's own global functions and core's small hand-written ones: functions of the global object and of
// zq, which no class table holds.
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
