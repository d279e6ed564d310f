#pragma once

#include <cstdint>
#include <random>

namespace talvik2d {

// The process-wide random engine, for the standard distributions.
class RandomSource {
public:
    // Created and seeded from "/dev/urandom" once, on the first call (safe under concurrent first calls);
    // draws from it are not synchronised.
    static std::mt19937& getEngine();
    // Seeds every random source the engine owns, the C library's and this engine, with one seed.
    static void seed(uint32_t seed);
    // Both sources back where the game's launch left them (the seed given, else their own first seeds): a
    // restarted game draws the numbers a game that was never restarted draws.
    static void rewind();
};

} // namespace talvik2d
