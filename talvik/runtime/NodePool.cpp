#include "runtime/NodePool.h"

#include <mutex>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define TALVIK_POOL_POISON(at, bytes) ASAN_POISON_MEMORY_REGION(at, bytes)
#define TALVIK_POOL_UNPOISON(at, bytes) ASAN_UNPOISON_MEMORY_REGION(at, bytes)
#else
#define TALVIK_POOL_POISON(at, bytes) ((void)(at), (void)(bytes))
#define TALVIK_POOL_UNPOISON(at, bytes) ((void)(at), (void)(bytes))
#endif

namespace talvik2d {

namespace {

constexpr size_t kClassCount = NodePool::kMaxPooledSize / NodePool::kAlignment;

struct FreeBlock {
    FreeBlock* next;
};

// Ahead of a chunk's blocks, one alignment unit long: the chunks of every class in one list, for
// releaseUnsized.
struct ChunkHeader {
    ChunkHeader* next;
    size_t sizeClass;
    size_t bytes; // of blocks, after the header
};
static_assert(sizeof(ChunkHeader) <= NodePool::kAlignment, "the header fits one alignment unit");

struct SizeClass {
    FreeBlock* free;
    char* carve; // the next block never handed out, in the newest chunk
    char* carveEnd;
    size_t freeCount;
    size_t carved;
};

// Plain data: usable by nodes made or freed while statics are constructed or destroyed.
std::mutex g_lock;
SizeClass g_classes[kClassCount];
ChunkHeader* g_chunks = nullptr;

size_t blockSizeOf(size_t sizeClass) { return (sizeClass + 1) * NodePool::kAlignment; }

bool pooled(size_t size, size_t alignment) {
    return size > 0 && size <= NodePool::kMaxPooledSize && alignment <= NodePool::kAlignment;
}

size_t classOf(size_t size) { return (size - 1) / NodePool::kAlignment; }

void* globalAllocate(size_t size, size_t alignment) noexcept {
    return ::operator new(size, std::align_val_t(alignment < NodePool::kAlignment ? NodePool::kAlignment : alignment),
                          std::nothrow);
}

void globalRelease(void* block, size_t alignment) noexcept {
    ::operator delete(block, std::align_val_t(alignment < NodePool::kAlignment ? NodePool::kAlignment : alignment));
}

// With the lock held.
bool addChunk(size_t sizeClass) {
    const size_t block = blockSizeOf(sizeClass);
    size_t blocks = NodePool::kChunkBytes / block;
    if (blocks < 4) blocks = 4;
    const size_t bytes = blocks * block;
    void* memory = ::operator new(NodePool::kAlignment + bytes, std::align_val_t(NodePool::kAlignment), std::nothrow);
    if (!memory) return false;
    auto* header = static_cast<ChunkHeader*>(memory);
    header->next = g_chunks;
    header->sizeClass = sizeClass;
    header->bytes = bytes;
    g_chunks = header;
    SizeClass& cls = g_classes[sizeClass];
    cls.carve = static_cast<char*>(memory) + NodePool::kAlignment;
    cls.carveEnd = cls.carve + bytes;
    TALVIK_POOL_POISON(cls.carve, bytes);
    return true;
}

// With the lock held.
void pushFree(size_t sizeClass, void* block) {
    SizeClass& cls = g_classes[sizeClass];
    auto* node = static_cast<FreeBlock*>(block);
    node->next = cls.free;
    cls.free = node;
    ++cls.freeCount;
    // The link stays readable to the pool only.
    TALVIK_POOL_POISON(block, blockSizeOf(sizeClass));
}

} // namespace

void* NodePool::allocate(size_t size, size_t alignment) noexcept {
    if (!pooled(size, alignment)) return globalAllocate(size, alignment);
    const size_t sizeClass = classOf(size);
    const size_t block = blockSizeOf(sizeClass);
    std::lock_guard<std::mutex> hold(g_lock);
    SizeClass& cls = g_classes[sizeClass];
    if (cls.free) {
        FreeBlock* taken = cls.free;
        TALVIK_POOL_UNPOISON(taken, block);
        cls.free = taken->next;
        --cls.freeCount;
        return taken;
    }
    if (cls.carve == cls.carveEnd && !addChunk(sizeClass)) return nullptr;
    void* taken = cls.carve;
    cls.carve += block;
    ++cls.carved;
    TALVIK_POOL_UNPOISON(taken, block);
    return taken;
}

void NodePool::release(void* block, size_t size, size_t alignment) noexcept {
    if (!block) return;
    if (!pooled(size, alignment)) return globalRelease(block, alignment);
    std::lock_guard<std::mutex> hold(g_lock);
    pushFree(classOf(size), block);
}

void NodePool::releaseUnsized(void* block, size_t alignment) noexcept {
    if (!block) return;
    {
        std::lock_guard<std::mutex> hold(g_lock);
        const char* at = static_cast<const char*>(block);
        for (ChunkHeader* chunk = g_chunks; chunk; chunk = chunk->next) {
            const char* first = reinterpret_cast<const char*>(chunk) + kAlignment;
            if (at >= first && at < first + chunk->bytes) {
                pushFree(chunk->sizeClass, block);
                return;
            }
        }
    }
    globalRelease(block, alignment);
}

size_t NodePool::freeBlocks(size_t size) {
    if (!pooled(size, kAlignment)) return 0;
    std::lock_guard<std::mutex> hold(g_lock);
    return g_classes[classOf(size)].freeCount;
}

size_t NodePool::carvedBlocks(size_t size) {
    if (!pooled(size, kAlignment)) return 0;
    std::lock_guard<std::mutex> hold(g_lock);
    return g_classes[classOf(size)].carved;
}

} // namespace talvik2d
