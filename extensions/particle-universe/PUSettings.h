#pragma once

namespace talvik2d {

// Caps on the counts that particle scripts choose: a hostile file gets no unbounded allocation.
struct PUSettings {
    unsigned int maxParticleQuota = 100000;      // visual records per technique
    unsigned int maxEmittedQuota = 1000;         // records per emitted technique or emitter
    unsigned int maxEmissionPerRequest = 100000; // particles one emitter asks for in one frame
    unsigned int maxEmittedNesting = 3;          // emitted techniques inside emitted techniques
    static PUSettings& get();
};

} // namespace talvik2d
