#include "device/DriverPacing.h"

#include <algorithm>
#include <climits>
#include <deque>

namespace talvik2d {

namespace {

struct Pacing {
    bool installed = false;
    DriverPacing::Fences fences;
    int chunkTriangles = 0;
    int inFlight = DriverPacing::kChunksInFlight;
    // Triangles drawn since the last chunk was handed over.
    int pending = 0;
    // Fences of the chunks handed over, oldest first.
    std::deque<void*> held;
    uint64_t handedOver = 0;
    uint64_t waits = 0;
    int mostInFlight = 0;
};

Pacing& pacing() {
    static Pacing p;
    return p;
}

} // namespace

int DriverPacing::chunkTrianglesFor(int rasterizerThreads) {
    if (rasterizerThreads > kMostRasterizerThreads) return 0;
    return kChunkTrianglesAThread * std::max(2, rasterizerThreads);
}

void DriverPacing::install(const Fences& fences, int chunkTriangles, int chunksInFlight) {
    uninstall();
    Pacing& p = pacing();
    p.installed = fences.fence && fences.wait;
    p.fences = fences;
    p.chunkTriangles = std::max(1, chunkTriangles);
    p.inFlight = std::max(1, chunksInFlight);
    p.pending = 0;
    p.handedOver = p.waits = 0;
    p.mostInFlight = 0;
}

void DriverPacing::uninstall() {
    Pacing& p = pacing();
    for (void* fence : p.held) p.fences.wait(p.fences.owner, fence);
    p.held.clear();
    p.installed = false;
    p.fences = Fences{};
    p.pending = 0;
}

bool DriverPacing::isInstalled() { return pacing().installed; }

bool DriverPacing::isInstalledFor(const void* owner) { return pacing().installed && pacing().fences.owner == owner; }

int DriverPacing::roomTriangles() {
    const Pacing& p = pacing();
    return p.installed ? p.chunkTriangles - p.pending : INT_MAX / 3;
}

void DriverPacing::drawn(int triangles) {
    Pacing& p = pacing();
    if (!p.installed) return;
    p.pending += triangles;
    if (p.pending >= p.chunkTriangles) handOver();
}

void DriverPacing::flushed() { pacing().pending = 0; }

void DriverPacing::handOver() {
    Pacing& p = pacing();
    p.pending = 0;
    ++p.handedOver;
    void* fence = p.fences.fence(p.fences.owner);
    if (!fence) return; // flushed, with nothing to wait for
    p.held.push_back(fence);
    // One chunk more than the driver may hold: the oldest is waited for.
    if (static_cast<int>(p.held.size()) > p.inFlight) {
        ++p.waits;
        p.fences.wait(p.fences.owner, p.held.front());
        p.held.pop_front();
    }
    p.mostInFlight = std::max(p.mostInFlight, static_cast<int>(p.held.size()));
}

uint64_t DriverPacing::chunksHandedOver() { return pacing().handedOver; }
uint64_t DriverPacing::chunkWaits() { return pacing().waits; }
int DriverPacing::mostChunksInFlight() { return pacing().mostInFlight; }

} // namespace talvik2d
