#include "runtime/Ref.h"

#include "runtime/AutoreleasePool.h"
#include "runtime/ScriptEngineRegistry.h"

namespace talvik2d {

namespace {
unsigned int g_lastObjectId = 0;
}

Ref::Ref() : _referenceCount(1), _ID(++g_lastObjectId) {}

Ref::~Ref() {
    ScriptEngineProtocol* engine = ScriptEngineRegistry::getInstalledEngine();
    if (!engine) return;
    if (_scriptID != 0 || engine->getScriptKind() == ScriptKind::JAVASCRIPT) engine->removeScriptObject(this);
}

Ref* Ref::autorelease() {
    AutoreleasePoolStack::getInstance()->getCurrentPool()->addObject(this);
    return this;
}

} // namespace talvik2d
