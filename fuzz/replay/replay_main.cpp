// Runs fuzz targets on known inputs without the fuzzing engine: the sanitizer test build replays every
// target's reproducers and seeds (fuzz-replay TARGET PATH...; a folder stands for the files in it).
// Each file is held to a budget, so that a file that loads but costs out of all proportion fails too: the heap
// it takes beyond what was live before it, and the time the replaying thread spends on it.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "FuzzReplayTable.h"

namespace fs = std::filesystem;

// The sanitizer runtime's allocator interface (the replay is built with it only).
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                              void (*free_hook)(const volatile void*));
size_t __sanitizer_get_allocated_size(const volatile void* p);
}

// A file far past its budget is stopped where it stands instead of taking the machine: one allocation past the
// heap budget, or the process's resident size past 2 GB, ends the replay.
extern "C" const char* __asan_default_options() { return "max_allocation_size_mb=512:hard_rss_limit_mb=2048"; }

namespace {

// 512 MB of heap a file. Time is the replaying thread's own CPU time, so that waiting for a core on a loaded
// machine does not count; a file's budget is 2 s, and the limit gives a machine twice as slow as a developer's,
// or sharing its caches with other builds, that much again (FUZZ_REPLAY_SECONDS changes it).
constexpr size_t kHeapBudget = size_t(512) << 20;
constexpr double kSecondsBudget = 4.0;

// Live heap bytes and their peak, kept by the allocator's hooks (every thread's allocations count).
std::atomic<size_t> g_live{0};
std::atomic<size_t> g_peak{0};

void onMalloc(const volatile void*, size_t size) {
    const size_t live = g_live.fetch_add(size, std::memory_order_relaxed) + size;
    size_t peak = g_peak.load(std::memory_order_relaxed);
    while (live > peak && !g_peak.compare_exchange_weak(peak, live, std::memory_order_relaxed)) {
    }
}

void onFree(const volatile void* p) {
    if (p) g_live.fetch_sub(__sanitizer_get_allocated_size(p), std::memory_order_relaxed);
}

double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

std::vector<fs::path> inputsOf(const char* arg) {
    std::vector<fs::path> files;
    const fs::path path(arg);
    std::error_code error;
    if (fs::is_directory(path, error)) {
        for (const fs::directory_entry& entry : fs::directory_iterator(path, error)) {
            if (entry.is_regular_file()) files.push_back(entry.path());
        }
        std::sort(files.begin(), files.end());
    } else if (fs::is_regular_file(path, error)) {
        files.push_back(path);
    }
    return files;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: fuzz-replay TARGET [FILE|FOLDER]...\n");
        return 2;
    }
    const FuzzReplayTarget* target = nullptr;
    for (const FuzzReplayTarget& t : kFuzzReplayTargets) {
        if (std::strcmp(t.name, argv[1]) == 0) target = &t;
    }
    if (!target) {
        std::fprintf(stderr, "fuzz-replay: no target %s\n", argv[1]);
        return 2;
    }
    __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree);
    double secondsBudget = kSecondsBudget;
    if (const char* seconds = std::getenv("FUZZ_REPLAY_SECONDS")) secondsBudget = std::atof(seconds);
    size_t count = 0;
    int overBudget = 0;
    for (int i = 2; i < argc; ++i) {
        for (const fs::path& file : inputsOf(argv[i])) {
            std::ifstream in(file, std::ios::binary);
            std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            std::fprintf(stderr, "fuzz-replay %s: %s (%zu bytes)\n", target->name, file.c_str(), bytes.size());
            // The engine reads past no buffer it was not given: the copy is exactly the input's size.
            std::vector<uint8_t> exact(bytes);
            const size_t before = g_live.load();
            g_peak.store(before);
            const double started = threadSeconds();
            target->run(exact.empty() ? nullptr : exact.data(), exact.size());
            const double seconds = threadSeconds() - started;
            const size_t heap = g_peak.load() - before;
            const bool over = heap > kHeapBudget || seconds > secondsBudget;
            std::fprintf(stderr, "fuzz-replay %s: %s%.1f MB of heap (at most %zu), %.2f s (at most %.2f)\n",
                         target->name, over ? "OVER BUDGET: " : "", double(heap) / (1 << 20), kHeapBudget >> 20,
                         seconds, secondsBudget);
            if (over) ++overBudget;
            ++count;
        }
    }
    std::printf("fuzz-replay %s: %zu inputs, %d over budget\n", target->name, count, overBudget);
    return overBudget ? 1 : 0;
}
