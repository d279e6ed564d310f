#pragma once

#include <cstdint>
#include <deque>

namespace talvik2d {

// A software rasterizer bins every triangle handed to it and holds the bins until the whole scene (everything
// since the last flush) is rasterized: a frame of many sprites drawn in a few large calls holds all of its
// triangles binned at once, a few hundred bytes each. Paced, the draws hand the driver a bounded count of
// triangles at a time (a flush with a fence after each chunk) and wait, before the driver holds more than a
// few chunks undrawn, for the oldest of them: the driver's memory stays that of a few chunks whatever the
// sprite count, and the rasterizer starts on a chunk while the next one is binned. The surface installs it
// where the rasterizer bins (the renderer cannot tell); without it every draw goes to the driver whole.
class DriverPacing {
public:
    struct Fences {
        // A fence after everything drawn so far, handed to the driver (flushed); null where there are no fences.
        void* (*fence)(void* owner) = nullptr;
        // Waits for a fence from fence() and frees it.
        void (*wait)(void* owner, void* fence) = nullptr;
        void* owner = nullptr;
    };

    // Triangles a chunk: small enough that a few chunks' bins are little beside a sprite's own memory, large
    // enough that the flushes cost little beside the drawing.
    static constexpr int kChunkTriangles = 1024;
    // Chunks handed over and not yet known drawn, at most.
    static constexpr int kChunksInFlight = 2;

    // Pacing from now on through those fences (their functions null: flushes only, nothing waited for).
    static void install(const Fences& fences, int chunkTriangles = kChunkTriangles,
                        int chunksInFlight = kChunksInFlight);
    // Waits for the fences still held, then draws whole again. Called before the fences' owner goes.
    static void uninstall();
    static bool isInstalled();

    // glDrawElements of GL_TRIANGLES with unsigned short indices from the bound index buffer, in chunks when
    // paced.
    static void drawTriangles(int indexCount, uintptr_t byteOffset);

    // Chunks handed to the driver, and the waits for one of them, since install.
    static uint64_t chunksHandedOver();
    static uint64_t chunkWaits();
    // The most chunks ever held handed over and not known drawn.
    static int mostChunksInFlight();

private:
    static void handOver();
};

} // namespace talvik2d
