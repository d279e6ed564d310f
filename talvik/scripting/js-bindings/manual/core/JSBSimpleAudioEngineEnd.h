#pragma once

#include "scripting/js-bindings/manual/JSBProxy.h"
#include "sound/SimpleAudioEngine.h"

namespace talvik2d {
namespace jsb {

// The engine is no Ref, so nothing drops its script object's proxy when it is deleted: done here first,
// and a script object kept from before reports "Invalid Native Object" instead of reaching freed memory.
inline void endSimpleAudioEngine() {
    jsb_proxy_remove_all_for_native(Sonavik::SimpleAudioEngine::getInstance());
    Sonavik::SimpleAudioEngine::end();
}

} // namespace jsb
} // namespace talvik2d
