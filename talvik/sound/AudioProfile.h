#pragma once

#include <cstdint>
#include <string>

namespace talvik2d {
namespace experimental {

// How often one kind of sound may play: at most maxInstances at once (0: no limit), at least minDelay
// seconds between two starts (up to 0.0001: no delay).
class AudioProfile {
public:
    std::string name;
    uint32_t maxInstances = 0;
    double minDelay = 0.0;
};

} // namespace experimental
} // namespace talvik2d
