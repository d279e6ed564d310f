#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

#include "runtime/RandomSource.h"

using talvik2d::RandomSource;

namespace {

TEST(RandomSource, OneEngineCreatedOnceUnderConcurrentFirstCalls) {
    std::vector<std::mt19937*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i) threads.emplace_back([&seen, i] { seen[i] = &RandomSource::getEngine(); });
    for (std::thread& t : threads) t.join();
    for (std::mt19937* engine : seen) EXPECT_EQ(engine, &RandomSource::getEngine());

    // Draws advance the shared state: the next outputs are not all the same.
    std::set<uint32_t> outputs;
    for (int i = 0; i < 16; ++i) outputs.insert(RandomSource::getEngine()());
    EXPECT_GT(outputs.size(), 1u);
}

} // namespace
