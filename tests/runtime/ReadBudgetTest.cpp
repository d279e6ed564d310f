// What a reader of an offset-based file may visit grows with the file's size up to a fixed ceiling; the first
// refusal names the file, and the file stays refused.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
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

// A load and the files it opens draw on one budget: scopes inside the outermost share it, a refusal is logged
// once and holds until the outermost scope ends, and a reader outside any load is not held to it.
TEST(LoadBudget, NestedScopesShareOneBudgetOfFilesAndUnits) {
    const struct {
        const char* what;
        unsigned files;
        uint64_t units;
        unsigned opened; // files opened, one scope deeper each
        uint64_t taken;  // units taken in the innermost scope, one at a time
        bool refused;
        const char* log;
    } cases[] = {
        {"within", 3, 10, 3, 10, false, ""},
        {"one file past", 3, 10, 4, 0, true, "Reader: f3 refused: the load opens more than 3 files\n"},
        {"one unit past", 3, 10, 1, 11, true, "Reader: refused: the load makes more than 10 units of nodes and records\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LoadBudget::setLimits(c.files, c.units);
        bool refused = false;
        const std::string log = testkit::capturedLog([&] {
            LoadBudget::Scope outer;
            EXPECT_TRUE(outer.outermost());
            std::function<void(unsigned)> open = [&](unsigned i) {
                LoadBudget::Scope inner;
                EXPECT_FALSE(inner.outermost());
                if (i == c.opened) {
                    for (uint64_t u = 0; u < c.taken; ++u) LoadBudget::take("Reader");
                    return;
                }
                LoadBudget::openFile("Reader", "f" + std::to_string(i));
                open(i + 1);
            };
            open(0);
            refused = LoadBudget::refused();
            if (refused) {
                EXPECT_FALSE(LoadBudget::openFile("Reader", "late")) << "a refused load stays refused";
                EXPECT_FALSE(LoadBudget::take("Reader", 0));
            }
        });
        EXPECT_EQ(refused, c.refused);
        EXPECT_EQ(log, c.log);
        EXPECT_FALSE(LoadBudget::refused()) << "the next load starts afresh";
    }
    LoadBudget::setLimits(0, 0);
    EXPECT_EQ(LoadBudget::fileLimit(), LoadBudget::kMaxFiles);
    EXPECT_EQ(LoadBudget::unitLimit(), LoadBudget::kMaxUnits);
    // Outside a load nothing is counted.
    for (unsigned i = 0; i <= LoadBudget::kMaxFiles; ++i) ASSERT_TRUE(LoadBudget::openFile("Reader", "alone"));
    EXPECT_TRUE(LoadBudget::take("Reader", LoadBudget::kMaxUnits + 1));
}

} // namespace
