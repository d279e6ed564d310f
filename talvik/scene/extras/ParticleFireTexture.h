#pragma once

#include <cstddef>

namespace talvik2d {

class Texture2D;

// The built-in soft disc of the particle presets, cached under "/__firePngData".
class ParticleFireTexture {
public:
    static const char* const KEY;
    // The cached texture, decoded and cached on first use; null when decoding fails.
    static Texture2D* getTexture();
    static const unsigned char* getPngData(size_t* length);
};

} // namespace talvik2d
