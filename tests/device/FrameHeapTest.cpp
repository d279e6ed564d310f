// What a frame frees stays with the process for the next frame: the heap's top is not handed back to the kernel
// and faulted in again a frame later.
#include <gtest/gtest.h>

#include <malloc.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "device/linux/FrameHeap.h"
#include "kit/PlayerRun.h"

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

// Set for the part of ThreadsTakeFromTheOneHeap run in a process of its own: a thread takes its heap at its first
// allocation, and a test process has made threads (and heaps) before.
constexpr const char* kOneHeapChild = "TALVIK_ONE_HEAP_CHILD";

TEST(FrameHeapChild, AThreadTakesWhatTheMainThreadFreed) {
    if (!std::getenv(kOneHeapChild)) GTEST_SKIP() << "run by ThreadsTakeFromTheOneHeap in a process of its own";
    talvik2d::keepHeapBetweenFrames();
    // A helper thread's compile buffers, made after the main thread freed a frame's worth of bins.
    constexpr size_t kFreed = 8 * 1024 * 1024, kTaken = 4 * 1024 * 1024;
    char* freed = static_cast<char*>(std::malloc(kFreed));
    ASSERT_NE(freed, nullptr);
    std::memset(freed, 1, kFreed);
    std::free(freed);
    char* taken = nullptr;
    std::thread helper([&] {
        taken = static_cast<char*>(std::malloc(kTaken));
        if (taken) std::memset(taken, 2, kTaken);
    });
    helper.join();
    ASSERT_NE(taken, nullptr);
    // Out of the freed block, where a heap of the thread's own would be mapped apart and hold it on its own.
    EXPECT_GE(taken, freed);
    EXPECT_LE(taken + kTaken, freed + kFreed);
    std::free(taken);
}

TEST(FrameHeap, ThreadsTakeFromTheOneHeap) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || !defined(__GLIBC__)
    GTEST_SKIP() << "the sanitizers' allocators keep heaps of their own";
#else
    char self[4096] = {};
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    const testkit::PlayerRun run =
        testkit::runCommand("env -u GTEST_TOTAL_SHARDS -u GTEST_SHARD_INDEX " + std::string(kOneHeapChild) +
                            "=1 timeout 120 '" + std::string(self, static_cast<size_t>(n)) +
                            "' --gtest_filter=FrameHeapChild.* 2>&1");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(run.contains("[  PASSED  ] 1 test")) << run.output;
#endif
}

} // namespace
