#pragma once

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace bench {

// TALVIK_BENCH_ITERATIONS=N measures exactly N frames (the same on both sides, for instruction counts).
inline void fixedFrames(benchmark::internal::Benchmark* b) {
    if (const char* n = std::getenv("TALVIK_BENCH_ITERATIONS")) b->Iterations(std::atoi(n));
}

} // namespace bench
