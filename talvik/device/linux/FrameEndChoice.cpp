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

namespace {

int coresHere() {
    int cores = 0;
    cpu_set_t set;
    if (::sched_getaffinity(0, sizeof set, &set) == 0) cores = CPU_COUNT(&set);
    if (cores <= 0) cores = static_cast<int>(::sysconf(_SC_NPROCESSORS_ONLN));
    return cores;
}

// LP_NUM_THREADS, or -1 when it is not set to a count.
int toldDriverThreads() {
    if (const char* told = std::getenv("LP_NUM_THREADS")) {
        char* end = nullptr;
        const long value = std::strtol(told, &end, 10);
        if (end != told && value >= 0) return static_cast<int>(value);
    }
    return -1;
}

} // namespace

bool FrameEndChoice::waitAtOnceHere(const std::string& renderer) {
    return waitAtOnce(renderer, coresHere(), toldDriverThreads());
}

int FrameEndChoice::driverThreadsHere() {
    const int told = toldDriverThreads();
    if (told >= 0) return told;
    const int cores = coresHere();
    return cores > 1 ? cores : 0;
}

FrameEndAdapter FrameEndAdapter::fixed(bool atOnce) {
    FrameEndAdapter adapter(atOnce);
    adapter._fixed = true;
    return adapter;
}

void FrameEndAdapter::frameEnded(double work, double wait) {
    ++(_atOnce ? _framesAtOnce : _framesHandedOver);
    if (_fixed || !_candidate) return;
    if (_atOnce)
        atOnceFrameEnded(work, wait);
    else
        handedOverFrameEnded(work); // handed over, the work holds the wait for the frame before
}

void FrameEndAdapter::atOnceFrameEnded(double work, double wait) {
    // The first frame waited for at once after frames handed over still waited for the one before it.
    if (_handedOver > 0) {
        _handedOver = 0;
        return;
    }
    ++_sinceHandedOver;
    _work += work;
    _wait += wait;
    if (++_samples < kSamples) return;
    const double works = _work, waits = _wait;
    _samples = 0;
    _work = _wait = 0;
    if (works > kHandOverAt * waits) {
        handOver(false);
        return;
    }
    if (works <= kTryAt * waits) return;
    _atOncePeriod = (works + waits) / kSamples;
    // Handed-over frames timed lately (before this probe, or by a trial) answer; else a trial times them.
    if (_handedOverPeriod > 0 && _sinceHandedOver <= kProbeEvery) {
        if (_handedOverPeriod <= kHandedOverFaster * _atOncePeriod) handOver(false);
        return;
    }
    handOver(true);
}

void FrameEndAdapter::handedOverFrameEnded(double period) {
    // The first frame handed over after frames waited for at once had no frame before it to wait for.
    if (++_handedOver > 1) {
        _period += period;
        if (++_periods == kSamples) {
            _handedOverPeriod = _period / kSamples;
            _periods = 0;
            _period = 0;
            if (_trial) {
                _trial = false;
                if (_handedOverPeriod > kHandedOverFaster * _atOncePeriod) {
                    waitAtOnceAgain();
                    return;
                }
            }
        }
    }
    // A probe: a few frames waited for at once measure W and D again.
    if (_handedOver >= kProbeEvery) waitAtOnceAgain();
}

void FrameEndAdapter::handOver(bool trial) {
    _atOnce = false;
    _trial = trial;
    _handedOver = 0;
    _periods = 0;
    _period = 0;
}

void FrameEndAdapter::waitAtOnceAgain() {
    _atOnce = true;
    _samples = 0;
    _work = _wait = 0;
    _sinceHandedOver = 0;
}

} // namespace talvik2d
