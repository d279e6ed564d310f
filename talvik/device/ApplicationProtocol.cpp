#include "device/ApplicationProtocol.h"

#include "runtime/AutoreleasePool.h"
#include "runtime/ScriptEngineRegistry.h"

namespace talvik2d {

ApplicationProtocol::~ApplicationProtocol() {
    ScriptEngineRegistry::destroyInstance();
    AutoreleasePoolStack::destroyInstance();
}

} // namespace talvik2d
