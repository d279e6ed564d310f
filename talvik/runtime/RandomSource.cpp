#include "runtime/RandomSource.h"

#include <cstdint>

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

} // namespace

std::mt19937& RandomSource::getEngine() {
    static std::mt19937 engine(drawSeed());
    return engine;
}

} // namespace talvik2d
