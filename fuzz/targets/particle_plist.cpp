// Particle property lists: the reader (embedded textures included), then a few simulation steps.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "device/PropertyList.h"
#include "runtime/AutoreleasePool.h"
#include "runtime/Value.h"
#include "scene/extras/ParticleSystem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    talvik2d::Value root;
    if (!talvik2d::PropertyList::parse(data, size, root) || root.getType() != talvik2d::Value::Type::MAP) return 0;
    auto* system = new talvik2d::ParticleSystem();
    if (system->initWithDictionary(root.asValueMap(), "")) {
        std::srand(1);
        for (float dt : {0.016f, 0.5f, -0.1f, 0.0f, 2.0f}) system->update(dt);
    }
    system->release();
    talvik2d::AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    return 0;
}
