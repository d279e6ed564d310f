// What a frame frees stays with the process for the next frame: the heap's top is not handed back to the kernel
// and faulted in again a frame later.
#include <gtest/gtest.h>

#include <malloc.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "device/linux/FrameHeap.h"

namespace {

TEST(FrameHeap, WhatAFrameFreesStaysInTheHeap) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || !defined(__GLIBC__)
    GTEST_SKIP() << "the sanitizers' allocators keep heaps of their own";
#else
    // The C library's defaults, whatever this process freed before.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    mallopt(M_TRIM_THRESHOLD, 128 * 1024);
    talvik2d::keepHeapBetweenFrames();
    const auto heapTop = [] { return static_cast<char*>(sbrk(0)); };

    const struct {
        const char* what;
        size_t blocks, bytes;
    } frames[] = {
        {"the driver's bins at 10,000 sprites", 72, 64 * 1024},
        {"a vertex buffer's storage", 1, 1000 * 1000},
        {"the bins at 50,000 sprites", 360, 64 * 1024},
        {"a large buffer", 1, 24 * 1024 * 1024},
    };
    for (const auto& frame : frames) {
        SCOPED_TRACE(frame.what);
        for (int round = 0; round < 3; ++round) {
            std::vector<char*> blocks;
            for (size_t i = 0; i < frame.blocks; ++i) {
                blocks.push_back(static_cast<char*>(std::malloc(frame.bytes)));
                ASSERT_NE(blocks.back(), nullptr);
                std::memset(blocks.back(), 1, frame.bytes);
            }
            char* const top = heapTop();
            // From the heap, not mapped for the block alone (and unmapped when it is freed).
            for (char* block : blocks) EXPECT_LT(block, top);
            for (size_t i = blocks.size(); i-- > 0;) std::free(blocks[i]);
            EXPECT_EQ(heapTop(), top) << "round " << round;
        }
    }
#endif
}

} // namespace
