#include "renderer/DriverPacing.h"

#include <algorithm>

#include "renderer/GLDispatch.h"

namespace talvik2d {

namespace {

struct Pacing {
    bool installed = false;
    DriverPacing::Fences fences;
    int chunkTriangles = DriverPacing::kChunkTriangles;
    int inFlight = DriverPacing::kChunksInFlight;
    // Triangles drawn since the last chunk was handed over.
    int pending = 0;
    // Fences of the chunks handed over, oldest first (none are kept where there are no fences).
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

void DriverPacing::install(const Fences& fences, int chunkTriangles, int chunksInFlight) {
    uninstall();
    Pacing& p = pacing();
    p.installed = true;
    p.fences = fences;
    if (!p.fences.fence || !p.fences.wait) p.fences.fence = nullptr;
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

void DriverPacing::drawTriangles(int indexCount, uintptr_t byteOffset) {
    GLDispatch& gl = glDispatch();
    Pacing& p = pacing();
    if (!p.installed) {
        gl.DrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_SHORT, reinterpret_cast<const void*>(byteOffset));
        return;
    }
    while (indexCount > 0) {
        const int room = 3 * (p.chunkTriangles - p.pending);
        const int count = std::min(indexCount, room);
        gl.DrawElements(GL_TRIANGLES, count, GL_UNSIGNED_SHORT, reinterpret_cast<const void*>(byteOffset));
        p.pending += count / 3;
        indexCount -= count;
        byteOffset += static_cast<uintptr_t>(count) * sizeof(unsigned short);
        if (p.pending >= p.chunkTriangles) handOver();
    }
}

void DriverPacing::handOver() {
    Pacing& p = pacing();
    p.pending = 0;
    ++p.handedOver;
    void* fence = p.fences.fence ? p.fences.fence(p.fences.owner) : nullptr;
    if (!fence) {
        glDispatch().Flush();
        return;
    }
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
