#include "runtime/RandomSource.h"

#include <cstdlib>

namespace talvik2d {

namespace {

uint32_t drawSeed() {
    // Constructing the device can throw when the file cannot be opened; a fixed seed then keeps the engine
    // usable rather than ending the process.
    try {
        std::random_device device("/dev/urandom");
        return static_cast<uint32_t>(device());
    } catch (...) {
        return std::mt19937::default_seed;
    }
}

// The engine's seed and the C library's (1 is where the C library starts unseeded).
uint32_t& engineSeed() {
    static uint32_t seed = drawSeed();
    return seed;
}
unsigned int s_cSeed = 1;

} // namespace

std::mt19937& RandomSource::getEngine() {
    static std::mt19937 engine(engineSeed());
    return engine;
}

void RandomSource::seed(uint32_t seed) {
    engineSeed() = seed;
    s_cSeed = seed;
    std::srand(seed);
    getEngine().seed(seed);
}

void RandomSource::rewind() {
    std::srand(s_cSeed);
    getEngine().seed(engineSeed());
}

} // namespace talvik2d
