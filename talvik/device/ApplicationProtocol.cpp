#include "device/ApplicationProtocol.h"

#include "runtime/AutoreleasePool.h"
#include "runtime/DirectorPresence.h"
#include "runtime/ScriptEngineRegistry.h"

namespace talvik2d {

ApplicationProtocol::~ApplicationProtocol() {
    // No director comes any more: what waits for one goes before the script engine it may hold objects of.
    dropCompletionsWaitingForADirector();
    ScriptEngineRegistry::destroyInstance();
    AutoreleasePoolStack::destroyInstance();
}

} // namespace talvik2d
