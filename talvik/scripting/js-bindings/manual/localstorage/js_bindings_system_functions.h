#pragma once

// sys.localStorage for scripts: a persistent string-to-string store in "/data.sqlite" under the writable path.
// Scripting code only: includes the engine's headers.
#include <jsapi.h>

namespace talvik2d {

// The module's registration callback: makes sys and sys.localStorage on the global object and opens the store
// (again after a host restart when something closed it).
void js_system_register(JSContext* cx, JS::HandleObject global);

bool JSB_localStorageGetItem(JSContext* cx, unsigned argc, JS::Value* vp);
bool JSB_localStorageRemoveItem(JSContext* cx, unsigned argc, JS::Value* vp);
bool JSB_localStorageSetItem(JSContext* cx, unsigned argc, JS::Value* vp);
bool JSB_localStorageClear(JSContext* cx, unsigned argc, JS::Value* vp);

} // namespace talvik2d
