#pragma once

namespace talvik2d {

// Caps on the counts that particle scripts choose: a hostile file gets no unbounded allocation.
struct PUSettings {
    unsigned int maxParticleQuota = 100000;      // visual records per technique
    unsigned int maxEmittedQuota = 1000;         // records per emitted technique or emitter
    unsigned int maxEmissionPerRequest = 100000; // particles one emitter asks for in one frame
    unsigned int maxEmittedNesting = 3;          // emitted techniques inside emitted techniques
    // A system's total, over its techniques and every copy they emit: each cap above is reached many times over
    // by a file of many techniques, or of techniques that emit techniques.
    unsigned int maxSystemRecords = 200000;         // records of every pool together
    unsigned int maxSystemEmittedTechniques = 2000; // technique copies the pools hold together
    unsigned int maxTechniques = 32;                // techniques a system script may hold
    static PUSettings& get();
};

} // namespace talvik2d
