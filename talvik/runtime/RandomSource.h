#pragma once

#include <random>

namespace talvik2d {

// The process-wide random engine, for the standard distributions.
class RandomSource {
public:
    // Created and seeded from "/dev/urandom" once, on the first call (safe under concurrent first calls);
    // draws from it are not synchronised.
    static std::mt19937& getEngine();
};

} // namespace talvik2d
