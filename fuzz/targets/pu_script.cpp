// Particle scripts: lex, parse, compile and translate into a system, then a few steps with small quotas, each
// technique's render filling its arrays after every step (on an offscreen context when one can be had). A script
// whose first line is "//caps" runs at the caps a game gets instead, so that the totals are reached.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "extensions/particle-universe/PUParticleSystem3D.h"
#include "extensions/particle-universe/PUScriptCompiler.h"
#include "extensions/particle-universe/PUScriptTranslator.h"
#include "extensions/particle-universe/PUSettings.h"
#include "OffscreenGL.h"
#include "renderer/Renderer.h"
#include "runtime/AutoreleasePool.h"
#include "runtime/RandomSource.h"

namespace {

// The renders make their buffers through GL; without a context the steps still run, undrawn.
talvik2d::Renderer* drawingRenderer() {
    static talvik2d::Renderer* renderer = fuzzgl::makeContextCurrent() ? new talvik2d::Renderer() : nullptr;
    if (renderer) fuzzgl::makeContextCurrent();
    return renderer;
}

// The vertex fill of every render, the emitted techniques' included; the commands are dropped undrawn.
void fillRenders(talvik2d::PUParticleSystem3D* technique) {
    talvik2d::Renderer* renderer = drawingRenderer();
    if (!renderer) return;
    technique->draw(renderer, talvik2d::Mat4(), 0);
    renderer->clean();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static unsigned long long inputs = 0;
    talvik2d::PUSettings& settings = talvik2d::PUSettings::get();
    static const std::string kAtTheCaps = "//caps";
    settings = talvik2d::PUSettings();
    if (size < kAtTheCaps.size() || std::memcmp(data, kAtTheCaps.data(), kAtTheCaps.size()) != 0) {
        settings.maxParticleQuota = 64;
        settings.maxEmittedQuota = 4;
        settings.maxEmissionPerRequest = 256;
        settings.maxEmittedNesting = 2;
    }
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
        // A held list: a ribbon trail puts the nodes it follows on its technique's parent while stepping.
        for (talvik2d::PUParticleSystem3D* technique : system->childSystems()) {
            for (float dt : {0.016f, 0.5f, 0.0f, 2.0f}) {
                technique->forceUpdate(dt);
                fillRenders(technique);
            }
            (void)technique->getAliveParticleCount();
            talvik2d::PUParticleSystem3D* copy = technique->clone();
            copy->forceUpdate(0.1f);
            fillRenders(copy);
        }
        system->stopParticleSystem();
        system->release();
    }
    talvik2d::AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    talvik2d::PUScriptCompiler::getInstance()->removeCached(path);
    return 0;
}
