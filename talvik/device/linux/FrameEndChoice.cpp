#include "device/linux/FrameEndChoice.h"

#include <sched.h>
#include <unistd.h>

#include <cstdlib>

namespace talvik2d {

bool FrameEndChoice::waitAtOnce(const std::string& renderer, int cores, int driverThreads) {
    if (renderer.find("llvmpipe") == std::string::npos) return false;
    // One a core, as the rasterizer counts them (none on one core: it draws on the thread that flushes).
    const int threads = driverThreads >= 0 ? driverThreads : (cores > 1 ? cores : 0);
    return cores <= 2 && threads > 0 && threads >= cores;
}

bool FrameEndChoice::waitAtOnceHere(const std::string& renderer) {
    int cores = 0;
    cpu_set_t set;
    if (::sched_getaffinity(0, sizeof set, &set) == 0) cores = CPU_COUNT(&set);
    if (cores <= 0) cores = static_cast<int>(::sysconf(_SC_NPROCESSORS_ONLN));
    int threads = -1;
    if (const char* told = std::getenv("LP_NUM_THREADS")) {
        char* end = nullptr;
        const long value = std::strtol(told, &end, 10);
        if (end != told && value >= 0) threads = static_cast<int>(value);
    }
    return waitAtOnce(renderer, cores, threads);
}

FrameEndAdapter FrameEndAdapter::fixed(bool atOnce) {
    FrameEndAdapter adapter(atOnce);
    adapter._fixed = true;
    return adapter;
}

void FrameEndAdapter::frameEnded(double work, double wait) {
    if (_fixed || !_candidate) return;
    if (!_atOnce) {
        if (++_handedOver < kProbeEvery) return;
        // A probe: a few frames waited for at once measure W and D again.
        _atOnce = true;
        _samples = 0;
        _work = _wait = 0;
        return;
    }
    // The first frame waited for at once after frames handed over still waited for the one before it.
    if (_handedOver > 0) {
        _handedOver = 0;
        return;
    }
    _work += work;
    _wait += wait;
    if (++_samples < kSamples) return;
    if (_work > kHandOverAt * _wait) _atOnce = false;
    _samples = 0;
    _work = _wait = 0;
}

} // namespace talvik2d
