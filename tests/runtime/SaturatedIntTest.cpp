#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "runtime/SaturatedInt.h"

using namespace talvik2d;

namespace {

// Each integer type's conversion over the numbers a script may hand it: the infinities, NaN, the type's ends,
// one past each end, and plain values in between. long double holds every end exactly, so the expectation is
// computed apart from the conversion under test.
template <class Int> void checkTable(const char* type) {
    SCOPED_TRACE(type);
    using L = std::numeric_limits<Int>;
    const long double top = static_cast<long double>(L::max());
    const long double bottom = static_cast<long double>(L::min());
    const auto expected = [&](double value) -> long double {
        if (std::isnan(value)) return 0;
        const long double whole = std::trunc(static_cast<long double>(value));
        return whole > top ? top : whole < bottom ? bottom : whole;
    };
    const std::vector<double> values = {
        std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity(),
        std::numeric_limits<double>::quiet_NaN(),
        static_cast<double>(L::max()),
        static_cast<double>(L::min()),
        // One past each end (for the wide types, the next double out: a step of one is lost there).
        std::nextafter(static_cast<double>(L::max()) + 1.0, std::numeric_limits<double>::infinity()),
        static_cast<double>(L::max()) + 1.0,
        static_cast<double>(L::min()) - 1.0,
        std::nextafter(static_cast<double>(L::min()) - 1.0, -std::numeric_limits<double>::infinity()),
        std::numeric_limits<double>::max(),
        -std::numeric_limits<double>::max(),
        0.0,
        -0.0,
        0.75,
        -0.75,
        41.9,
        -41.9,
        1e-300,
    };
    for (double value : values) {
        const Int got = saturated<Int>(value);
        EXPECT_EQ(static_cast<long double>(got), expected(value)) << "saturated(" << value << ")";
    }
}

} // namespace

TEST(SaturatedInt, EveryTypeClampsAtItsEndsAndTakesNaNAsZero) {
    checkTable<int8_t>("int8_t");
    checkTable<uint8_t>("uint8_t");
    checkTable<int16_t>("int16_t");
    checkTable<uint16_t>("uint16_t");
    checkTable<int32_t>("int32_t");
    checkTable<uint32_t>("uint32_t");
    checkTable<int64_t>("int64_t");
    checkTable<uint64_t>("uint64_t");
}

TEST(SaturatedInt, TheNamedFormsFollowTheirTypes) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double value;
        int asInt;
        int byte;
        int lowByte;
        int orZero;
    };
    const std::vector<Case> cases = {
        {inf, INT_MAX, 255, 0xFF, 0},
        {-inf, INT_MIN, 0, 0x00, 0},
        {nan, 0, 0, 0, 0},
        {2147483648.0, INT_MAX, 255, 0xFF, 0},
        {-2147483649.0, INT_MIN, 0, 0x00, 0},
        {2147483647.0, INT_MAX, 255, 0xFF, 0},
        {-2147483647.0, -INT_MAX, 0, 0x01, 0},
        {-2147483646.0, -INT_MAX + 1, 0, 0x02, -INT_MAX + 1},
        {256.5, 256, 255, 0x00, 256},
        {-1.5, -1, 0, 0xFF, -1},
        {300.0, 300, 255, 300 & 0xFF, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.value));
        EXPECT_EQ(saturatedInt(c.value), c.asInt);
        EXPECT_EQ(saturatedByte(c.value), c.byte);
        EXPECT_EQ(lowByteOf(c.value), c.lowByte);
        EXPECT_EQ(intOrZero(c.value), c.orZero);
    }
}
