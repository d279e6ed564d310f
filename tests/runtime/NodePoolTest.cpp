#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include "runtime/NodePool.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

using namespace talvik2d;

namespace {

constexpr size_t kAlign = NodePool::kAlignment;

uintptr_t address(const void* p) { return reinterpret_cast<uintptr_t>(p); }

// Takes blocks of the size until the class's free list is empty, so the next ones are carved; gives them back.
struct Drained {
    explicit Drained(size_t size) : size(size) {
        while (NodePool::freeBlocks(size) > 0) held.push_back(NodePool::allocate(size, kAlign));
    }
    ~Drained() {
        for (void* block : held) NodePool::release(block, size, kAlign);
    }
    size_t size;
    std::vector<void*> held;
};

TEST(NodePoolTest, BlocksMadeTogetherLieSideBySideAndAFreedBlockIsTheNextTaken) {
    // Sizes of one class share blocks of the class's size; each class carves its own chunks.
    for (size_t size : {size_t{1}, size_t{64}, size_t{65}, size_t{960}, size_t{1000}, NodePool::kMaxPooledSize}) {
        SCOPED_TRACE(size);
        const size_t block = (size + kAlign - 1) / kAlign * kAlign;
        Drained drained(size);
        const size_t carved = NodePool::carvedBlocks(size);
        std::vector<void*> blocks;
        for (int i = 0; i < 12; ++i) blocks.push_back(NodePool::allocate(size, kAlign));
        EXPECT_EQ(NodePool::carvedBlocks(size), carved + 12);
        int strides = 0;
        for (size_t i = 0; i < blocks.size(); ++i) {
            ASSERT_NE(blocks[i], nullptr);
            EXPECT_EQ(address(blocks[i]) % kAlign, 0u);
            std::memset(blocks[i], 0x5a, size);
            if (i > 0 && address(blocks[i]) == address(blocks[i - 1]) + block) ++strides;
        }
        // Only a chunk's end breaks the run: a chunk holds at least four blocks.
        EXPECT_GE(strides, size <= NodePool::kChunkBytes / 4 ? 10 : 8);

        NodePool::release(blocks[5], size, kAlign);
        NodePool::release(blocks[2], size, kAlign);
        EXPECT_EQ(NodePool::freeBlocks(size), 2u);
        EXPECT_EQ(NodePool::allocate(size, kAlign), blocks[2]);
        EXPECT_EQ(NodePool::allocate(size, kAlign), blocks[5]);
        EXPECT_EQ(NodePool::carvedBlocks(size), carved + 12);
        for (void* b : blocks) NodePool::release(b, size, kAlign);
        EXPECT_EQ(NodePool::freeBlocks(size), 12u);
    }
}

TEST(NodePoolTest, LargeOrStrictlyAlignedBlocksComeFromTheGlobalAllocator) {
    struct Case {
        size_t size;
        size_t alignment;
    };
    for (const Case& c : {Case{NodePool::kMaxPooledSize + 1, kAlign}, Case{100000, kAlign}, Case{256, 4 * kAlign}}) {
        SCOPED_TRACE(c.size);
        const size_t carved = NodePool::carvedBlocks(c.size);
        void* block = NodePool::allocate(c.size, c.alignment);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(address(block) % c.alignment, 0u);
        std::memset(block, 1, c.size);
        EXPECT_EQ(NodePool::carvedBlocks(c.size), carved);
        // The sanitizer build reports a block handed to the wrong allocator.
        NodePool::release(block, c.size, c.alignment);
    }
    // Unsized, a global block is told from a pooled one by the chunks it is not in.
    void* global = NodePool::allocate(NodePool::kMaxPooledSize * 2, kAlign);
    NodePool::releaseUnsized(global, kAlign);
}

TEST(NodePoolTest, AnUnsizedReleaseFindsTheBlocksClass) {
    const size_t size = 700;
    Drained drained(size);
    void* block = NodePool::allocate(size, kAlign);
    NodePool::releaseUnsized(block, kAlign);
    EXPECT_EQ(NodePool::freeBlocks(size), 1u);
    EXPECT_EQ(NodePool::allocate(size, kAlign), block);
    NodePool::release(block, size, kAlign);
}

#if defined(__SANITIZE_ADDRESS__)
TEST(NodePoolTest, AFreedOrUncarvedBlockIsPoisoned) {
    const size_t size = 500;
    Drained drained(size);
    void* block = NodePool::allocate(size, kAlign);
    EXPECT_FALSE(__asan_address_is_poisoned(block));
    NodePool::release(block, size, kAlign);
    EXPECT_TRUE(__asan_address_is_poisoned(block));
    EXPECT_TRUE(__asan_address_is_poisoned(static_cast<char*>(block) + size - 1));
    void* again = NodePool::allocate(size, kAlign);
    EXPECT_FALSE(__asan_address_is_poisoned(again));
    NodePool::release(again, size, kAlign);
}
#endif

TEST(NodePoolTest, ThreadsTakeAndGiveBackBlocksWithoutSharingOne) {
    constexpr int kThreads = 4;
    constexpr int kRounds = 2000;
    const size_t size = 320;
    std::vector<std::thread> threads;
    std::vector<int> damaged(kThreads, 0);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            std::vector<unsigned char*> mine;
            for (int round = 0; round < kRounds; ++round) {
                auto* block = static_cast<unsigned char*>(NodePool::allocate(size, kAlign));
                std::memset(block, t + 1, size);
                mine.push_back(block);
                // Frees as it goes, so blocks move between the threads through the free list.
                if (round % 3 == 2) {
                    for (unsigned char* held : mine) {
                        if (held[0] != t + 1 || held[size - 1] != t + 1) ++damaged[t];
                        NodePool::release(held, size, kAlign);
                    }
                    mine.clear();
                }
            }
            for (unsigned char* held : mine) NodePool::release(held, size, kAlign);
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(damaged[t], 0) << "thread " << t;
}

} // namespace
