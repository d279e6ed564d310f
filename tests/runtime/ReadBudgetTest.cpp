// What a reader of an offset-based file may visit grows with the file's size up to a fixed ceiling; the first
// refusal names the file, and the file stays refused.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "kit/LogCapture.h"
#include "runtime/ReadBudget.h"

using namespace talvik2d;

namespace {

TEST(ReadBudget, UnitsGrowWithTheFileUpToTheCeiling) {
    const uint64_t floor = ReadBudget::kFloor, ceiling = ReadBudget::kCeiling;
    const struct {
        size_t size;
        uint64_t units;
    } cases[] = {
        {0, floor},
        {524, floor + 524 * ReadBudget::kPerByte},
        {size_t((ceiling - floor) / ReadBudget::kPerByte) - 1, ceiling - ReadBudget::kPerByte},
        {size_t((ceiling - floor) / ReadBudget::kPerByte), ceiling},
        {size_t(64) << 20, ceiling},
        {SIZE_MAX, ceiling}, // no overflow on the way
    };
    for (const auto& c : cases) EXPECT_EQ(ReadBudget::unitsFor(c.size), c.units) << c.size;
}

TEST(ReadBudget, RefusesPastItsUnitsOnceAndByName) {
    const struct {
        std::string fileName, named;
        uint64_t first; // units taken at once before the single ones
    } cases[] = {{"ui/a.bin", "ui/a.bin", 0}, {"", "a file read from memory", 0}, {"b.zxb", "b.zxb", 4000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.named);
        ReadBudget budget("Reader", c.fileName, 10);
        ASSERT_EQ(budget.limit(), ReadBudget::kFloor + 10 * ReadBudget::kPerByte);
        uint64_t taken = 0;
        const std::string log = testkit::capturedLog([&] {
            if (c.first && budget.take(c.first)) taken += c.first;
            while (budget.take()) ++taken;
            EXPECT_FALSE(budget.take(0)) << "a refused file stays refused";
            EXPECT_FALSE(budget.take());
        });
        EXPECT_EQ(taken, budget.limit());
        EXPECT_TRUE(budget.refused());
        const std::string line = "Reader: " + c.named + " refused: more than " + std::to_string(budget.limit()) +
                                 " records and visits for its 10 bytes\n";
        EXPECT_EQ(log, line);
    }
    // More than is left at once refuses the file, though single units were left.
    ReadBudget budget("Reader", "c.bin", 0);
    const std::string log = testkit::capturedLog([&] { EXPECT_FALSE(budget.take(budget.limit() + 1)); });
    EXPECT_TRUE(budget.refused());
    EXPECT_NE(log.find("Reader: c.bin refused"), std::string::npos);
}

} // namespace
