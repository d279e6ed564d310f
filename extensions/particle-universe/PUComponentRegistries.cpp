#include "PUAffector.h"
#include "PUEventHandler.h"
#include "PUObserver.h"

namespace talvik2d {

namespace {
template <class Map> PUScriptTranslator* translatorOf(const Map& types, const std::string& type) {
    auto found = types.find(type);
    return found == types.end() ? nullptr : found->second.second;
}
template <class T, class Map> T* createOf(const Map& types, const std::string& type) {
    auto found = types.find(type);
    if (found == types.end() || !found->second.first) return nullptr;
    T* made = found->second.first();
    if (made) made->autorelease();
    return made;
}
} // namespace

PUAffectorRegistry::PUAffectorRegistry() { puRegisterBuiltInAffectors(this); }

PUAffectorRegistry* PUAffectorRegistry::getInstance() {
    static PUAffectorRegistry instance;
    return &instance;
}

void PUAffectorRegistry::registerType(const std::string& type, Factory factory, PUScriptTranslator* translator) {
    _types[type] = {std::move(factory), translator};
}

PUScriptTranslator* PUAffectorRegistry::translatorFor(const std::string& type) const {
    return translatorOf(_types, type);
}

PUAffector* PUAffectorRegistry::makeAffector(const std::string& type) const {
    return createOf<PUAffector>(_types, type);
}

PUObserverRegistry::PUObserverRegistry() { puRegisterBuiltInObservers(this); }

PUObserverRegistry* PUObserverRegistry::getInstance() {
    static PUObserverRegistry instance;
    return &instance;
}

void PUObserverRegistry::registerType(const std::string& type, Factory factory, PUScriptTranslator* translator) {
    _types[type] = {std::move(factory), translator};
}

PUScriptTranslator* PUObserverRegistry::getTranslator(const std::string& type) const {
    return translatorOf(_types, type);
}

PUObserver* PUObserverRegistry::createObserver(const std::string& type) const {
    return createOf<PUObserver>(_types, type);
}

PUEventHandlerRegistry::PUEventHandlerRegistry() { puRegisterBuiltInEventHandlers(this); }

PUEventHandlerRegistry* PUEventHandlerRegistry::getInstance() {
    static PUEventHandlerRegistry instance;
    return &instance;
}

void PUEventHandlerRegistry::registerType(const std::string& type, Factory factory, PUScriptTranslator* translator) {
    _types[type] = {std::move(factory), translator};
}

PUScriptTranslator* PUEventHandlerRegistry::getTranslator(const std::string& type) const {
    return translatorOf(_types, type);
}

PUEventHandler* PUEventHandlerRegistry::createEventHandler(const std::string& type) const {
    return createOf<PUEventHandler>(_types, type);
}

} // namespace talvik2d
