#pragma once

#include <cstdint>

namespace talvik2d {

// A software rasterizer bins every triangle handed to it and holds the bins until the whole scene (everything
// since the last flush) is rasterized: a frame of many sprites drawn in a few large calls holds all of its
// triangles binned at once, a few hundred bytes each. Paced, the renderer hands the driver a bounded count of
// triangles at a time (a flush with a fence after each chunk) and waits, before the driver holds more than a
// few chunks undrawn, for the oldest of them: the driver's memory stays that of a few chunks whatever the
// sprite count, and the rasterizer starts on a chunk while the next one is binned. The surface's context
// installs it where the rasterizer bins (the renderer cannot tell); without it every draw goes whole.
class DriverPacing {
public:
    struct Fences {
        // Hands everything drawn so far to the driver (a flush) and returns a fence after it; null where there
        // are no fences.
        void* (*fence)(void* owner) = nullptr;
        // Waits for a fence from fence() and frees it.
        void (*wait)(void* owner, void* fence) = nullptr;
        void* owner = nullptr;
    };

    // Triangles a chunk for each of the rasterizer's threads (two at least): every chunk the driver draws is a
    // scene of its own, and a scene costs each thread a wake-up and a pass over its tiles whatever it holds, so
    // a chunk of fewer triangles a thread than this makes the frame slower on many cores. Two cores' chunks keep
    // the driver's bins well under a sprite's other memory.
    static constexpr int kChunkTrianglesAThread = 512;
    // Chunks handed over and not yet known drawn, at most: the rasterizer draws one while the next is binned (a
    // second one in flight bought two cores 5% of a frame for a third more of the driver's memory).
    static constexpr int kChunksInFlight = 1;
    // Past this many rasterizer threads nothing is paced: the chunks that keep the threads' scene costs small are
    // then most of a large frame (15 threads: two chunks hold 15,360 triangles), so they bound little of the
    // driver's memory and still cost the frame a tenth at 50,000 sprites.
    static constexpr int kMostRasterizerThreads = 8;
    // The chunk for a rasterizer of that many threads (0: it draws on the thread that flushes); 0 where draws are
    // not paced.
    static int chunkTrianglesFor(int rasterizerThreads);

    // Pacing from now on through those fences.
    static void install(const Fences& fences, int chunkTriangles, int chunksInFlight = kChunksInFlight);
    // Waits for the fences still held, then lets draws go whole again. Called before the fences' owner goes.
    static void uninstall();
    static bool isInstalled();
    // Whether the fences paced through are that owner's.
    static bool isInstalledFor(const void* owner);

    // The triangles a draw may hand over before the chunk is full (a count past any draw when not paced).
    static int roomTriangles();
    // That many triangles were drawn: a full chunk is handed over, the oldest held waited for past the bound.
    static void drawn(int triangles);

    // Everything drawn so far was handed to the driver another way (a frame's end): the next chunk starts empty,
    // so that every frame is cut the same way.
    static void flushed();

    // Chunks handed to the driver, and the waits for one of them, since install.
    static uint64_t chunksHandedOver();
    static uint64_t chunkWaits();
    // The most chunks ever held handed over and not waited for, once the bound was kept.
    static int mostChunksInFlight();

private:
    static void handOver();
};

} // namespace talvik2d
