// Particle scripts: lex, parse, compile and translate into a system, then a few steps with small quotas.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "extensions/particle-universe/PUParticleSystem3D.h"
#include "extensions/particle-universe/PUScriptCompiler.h"
#include "extensions/particle-universe/PUScriptTranslator.h"
#include "extensions/particle-universe/PUSettings.h"
#include "runtime/AutoreleasePool.h"
#include "runtime/RandomSource.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static unsigned long long inputs = 0;
    talvik2d::PUSettings& settings = talvik2d::PUSettings::get();
    settings.maxParticleQuota = 64;
    settings.maxEmittedQuota = 4;
    settings.maxEmissionPerRequest = 256;
    settings.maxEmittedNesting = 2;
    std::srand(1);
    talvik2d::RandomSource::getEngine().seed(1);
    // Each input its own path: the compiler caches a tree per path for the process.
    const std::string path = "fuzz/pu_script/" + std::to_string(++inputs);
    const std::string text(reinterpret_cast<const char*>(data), size);
    bool first = false;
    const talvik2d::PUAbstractNodeList* nodes =
        talvik2d::PUScriptCompiler::getInstance()->compileText(text, path, first);
    if (nodes && !nodes->empty()) {
        talvik2d::PUParticleSystem3D* system = talvik2d::PUParticleSystem3D::create();
        system->retain();
        talvik2d::PUTranslateManager::getInstance()->translateSystemNodes(system, *nodes);
        system->startParticleSystem();
        for (talvik2d::Node* child : system->getChildren()) {
            auto* technique = dynamic_cast<talvik2d::PUParticleSystem3D*>(child);
            if (!technique) continue;
            for (float dt : {0.016f, 0.5f, 0.0f, 2.0f}) technique->forceUpdate(dt);
            (void)technique->getAliveParticleCount();
            talvik2d::PUParticleSystem3D* copy = technique->clone();
            copy->forceUpdate(0.1f);
        }
        system->stopParticleSystem();
        system->release();
    }
    talvik2d::AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    talvik2d::PUScriptCompiler::getInstance()->removeCached(path);
    return 0;
}
