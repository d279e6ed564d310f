#pragma once

#include <cstddef>

namespace talvik2d {

// Memory for scene nodes. Blocks come in size classes of 64 bytes up to kMaxPooledSize, carved one after
// another out of chunks, so nodes made one after another (a scene's sprites) lie side by side and a visit
// walks memory in order; a freed block goes on its class's free list for the next node of that size. Larger
// or more strictly aligned requests go to the global allocator. Chunks stay for the life of the process.
// Any thread may allocate and free: nodes are made on the game thread, but loaders may make or free one on
// theirs.
class NodePool {
public:
    static constexpr size_t kAlignment = 64;
    static constexpr size_t kMaxPooledSize = 4096;
    // A chunk holds at least this many bytes of blocks, and at least four blocks.
    static constexpr size_t kChunkBytes = 32 * 1024;

    // Null when memory runs out.
    static void* allocate(size_t size, size_t alignment) noexcept;
    // size and alignment as given to allocate.
    static void release(void* block, size_t size, size_t alignment) noexcept;
    // A block whose size is unknown (a constructor threw in a non-throwing new): found among the chunks.
    static void releaseUnsized(void* block, size_t alignment) noexcept;

    // Whether nodes' operator new uses the pool. Not under the address sanitizer: it finds leaked and
    // freed nodes only in blocks of its own allocator.
    static constexpr bool forNodes() {
#if defined(__SANITIZE_ADDRESS__)
        return false;
#else
        return true;
#endif
    }

    // Free blocks of the class that size falls in, and the blocks of that class carved so far.
    static size_t freeBlocks(size_t size);
    static size_t carvedBlocks(size_t size);
};

} // namespace talvik2d
